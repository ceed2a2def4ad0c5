// Worker threads, the hand-over of calls to the user-interface thread, and the application object.
// No test waits for a time: each waits for the event it expects.
#include "platform/Threads.h"
#include "platform/Forms.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMetaObject>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <string>

namespace {

using kp::TThread;

// A thread running the given body; the body reaches the thread through its argument.
class TLambdaThread : public TThread {
public:
    // Creation suspended is the default so that a test can set OnTerminate, OnDestroy or
    // SetFreeOnTerminate before Start; once the thread runs, setting them would race with it.
    explicit TLambdaThread(std::function<void(TLambdaThread &)> body, bool createSuspended = true)
        : TThread(createSuspended), FBody(std::move(body)) {}
    // The join happens here and not just in the base, because FBody and OnDestroy are destroyed
    // before the base destructor runs and Execute may still be using FBody. A thread that was
    // never started, or one that frees itself, is left out: WaitFor throws EThread for both, and
    // an exception leaving a destructor ends the program.
    ~TLambdaThread() override {
        if (GetStarted() && !GetFreeOnTerminate())
            WaitFor();
        if (OnDestroy)
            OnDestroy();
    }
    using TThread::SetReturnValue;
    // Optional. It is called from the destructor after any join, on whichever thread does the
    // deleting, so a flag it sets has to be atomic if another thread polls it.
    std::function<void()> OnDestroy;

protected:
    // An exception that the body lets through leaves Execute here and is later found in
    // GetFatalException.
    void Execute() override { FBody(*this); }

private:
    std::function<void(TLambdaThread &)> FBody;
};

// Gives the Message of the exception if it is an E, otherwise a fixed text that makes the caller's
// comparison fail readably. The pointer must not be null, since rethrowing a null exception_ptr is
// undefined.
template <typename E> std::string MessageOf(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const E &e) {
        return e.Message;
    } catch (...) {
        return "unexpected exception class";
    }
}

class ThreadsTest : public testing::Test {
protected:
    void SetUp() override { kp::Application(); }
};

TEST_F(ThreadsTest, SynchronizeRunsOnTheMainThreadAndReturnsItsException) {
    const std::thread::id mainThread = std::this_thread::get_id();
    std::thread::id ranOn;
    std::thread::id workerThread;
    std::string caught;
    // Declared after the variables it captures, so it is destroyed, and with that joined, before
    // they go. They need no atomics: the test reads them only after WaitFor.
    TLambdaThread thread([&](TLambdaThread &) {
        workerThread = std::this_thread::get_id();
        TThread::Synchronize([&] { ranOn = std::this_thread::get_id(); });
        try {
            // Thrown on the main thread, the exception comes out of Synchronize in the worker,
            // where the handler below can catch it.
            TThread::Synchronize([] { throw kp::EConvertError("bad value"); });
        } catch (const kp::EConvertError &e) {
            caught = e.Message;
        }
    });
    thread.Start();
    // WaitFor on the main thread keeps running the queued calls.
    thread.WaitFor();
    EXPECT_EQ(ranOn, mainThread);
    EXPECT_NE(workerThread, mainThread);
    EXPECT_EQ(caught, "bad value");
    // The body handled the exception itself, so nothing escaped Execute.
    EXPECT_FALSE(thread.GetFatalException());
}

TEST_F(ThreadsTest, QueuedCallsRunFromTheQtEventLoop) {
    QEventLoop loop;
    std::atomic<bool> ranOnMain{false};
    TLambdaThread thread(
        [&](TLambdaThread &) { TThread::Synchronize([&] { ranOnMain = kp::IsMainThread(); }); });
    // Quitting is tied to OnTerminate because it comes after the body, and so after the
    // synchronized call. It is handed to the main thread, which handles nothing between Start and
    // exec; a quit before exec would have no effect and the loop would never end.
    thread.OnTerminate = [&](kp::TObject *sender) {
        EXPECT_EQ(sender, &thread);
        loop.quit();
    };
    thread.Start();
    loop.exec();
    EXPECT_TRUE(ranOnMain);
    thread.WaitFor();
}

TEST_F(ThreadsTest, SynchronizeOnTheMainThreadRunsDirectly) {
    bool ran = false;
    TThread::Synchronize([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_THROW(TThread::Synchronize([] { throw kp::EAbort("stop"); }), kp::EAbort);
    // Direct calls do not go through the queue, so nothing is left over to run.
    EXPECT_FALSE(kp::CheckSynchronize());
}

TEST_F(ThreadsTest, FreeOnTerminateDeletesTheThreadAfterOnTerminate) {
    std::atomic<bool> destroyed{false};
    std::atomic<bool> terminatedOnMain{false};
    std::atomic<bool> destroyedBeforeOnTerminate{false};
    // The thread has to be on the heap because it deletes itself. After Start the pointer may
    // dangle at any moment, so the test goes on with its own flags only.
    auto *thread = new TLambdaThread([](TLambdaThread &) {});
    thread->SetFreeOnTerminate(true);
    thread->OnTerminate = [&](kp::TObject *) {
        destroyedBeforeOnTerminate = destroyed.load();
        terminatedOnMain = kp::IsMainThread();
    };
    thread->OnDestroy = [&] { destroyed = true; };
    thread->Start();
    // WaitFor is refused for a thread that frees itself, so the flag is polled. Handling messages
    // is essential: OnTerminate runs on this thread and the deletion comes after it.
    while (!destroyed)
        kp::Application()->ProcessMessages();
    EXPECT_TRUE(terminatedOnMain);
    EXPECT_FALSE(destroyedBeforeOnTerminate);
}

TEST_F(ThreadsTest, WaitForGivesReturnValueAndFatalException) {
    TLambdaThread thread([](TLambdaThread &self) {
        // Set before the throw, to show that the value survives an Execute that ends by an
        // exception.
        self.SetReturnValue(7);
        throw kp::EConvertError("escaped");
    });
    EXPECT_FALSE(thread.GetStarted());
    thread.Start();
    EXPECT_EQ(thread.WaitFor(), 7);
    EXPECT_TRUE(thread.GetFinished());
    // An assertion that stops the test, because MessageOf must not be given a null pointer.
    ASSERT_TRUE(thread.GetFatalException());
    EXPECT_EQ(MessageOf<kp::EConvertError>(thread.GetFatalException()), "escaped");
}

TEST_F(ThreadsTest, TerminateEndsAWorkerThatPollsTerminated) {
    // Makes sure that the body is running before Terminate is called. A thread terminated earlier
    // would skip Execute, and the return value 1 would never be set.
    std::promise<void> started;
    TLambdaThread thread([&](TLambdaThread &self) {
        started.set_value();
        while (!self.GetTerminated())
            std::this_thread::yield();
        self.SetReturnValue(1);
    });
    thread.Start();
    started.get_future().wait();
    EXPECT_FALSE(thread.GetTerminated());
    EXPECT_FALSE(thread.GetFinished());
    thread.Terminate();
    EXPECT_TRUE(thread.GetTerminated());
    EXPECT_EQ(thread.WaitFor(), 1);
}

TEST_F(ThreadsTest, TerminatedBeforeStartSkipsExecute) {
    bool executed = false;
    TLambdaThread thread([&](TLambdaThread &) { executed = true; });
    thread.Terminate();
    thread.Start();
    thread.WaitFor();
    EXPECT_FALSE(executed);
    EXPECT_TRUE(thread.GetFinished());
}

TEST_F(ThreadsTest, ThreadCreatedRunningStartsWithoutStart) {
    std::promise<int> result;
    // Create runs AfterConstruction once the final class exists: that starts the thread.
    const std::unique_ptr<TLambdaThread> thread(
        kp::Create<TLambdaThread>([&](TLambdaThread &) { result.set_value(42); }, false));
    // Blocks until the body has delivered its value, which proves that the thread ran without a
    // call to Start.
    EXPECT_EQ(result.get_future().get(), 42);
    EXPECT_TRUE(thread->GetStarted());
    EXPECT_THROW(thread->Start(), kp::EThread);
}

TEST_F(ThreadsTest, MisuseRaisesInsteadOfHanging) {
    TLambdaThread idle([](TLambdaThread &) {});
    EXPECT_THROW(idle.WaitFor(), kp::EThread);

    std::promise<void> release;
    // A shared future can be copied into the lambda; a plain future would make the lambda
    // move-only, which std::function does not accept.
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> destroyed{false};
    // The body waits for the release, so the thread cannot finish and delete itself while WaitFor
    // is still being called on it below.
    auto *selfFreeing = new TLambdaThread([released](TLambdaThread &) { released.wait(); });
    selfFreeing->SetFreeOnTerminate(true);
    selfFreeing->OnDestroy = [&] { destroyed = true; };
    selfFreeing->Start();
    EXPECT_THROW(selfFreeing->WaitFor(), kp::EThread);
    release.set_value();
    while (!destroyed)
        kp::Application()->ProcessMessages();

    std::string fromWorker;
    TLambdaThread checker([&](TLambdaThread &) {
        try {
            kp::CheckSynchronize();
        } catch (const kp::EThread &e) {
            fromWorker = e.Message;
        }
    });
    checker.Start();
    checker.WaitFor();
    EXPECT_FALSE(fromWorker.empty());
}

// A class that only relies on the base destructor: it must stop and join the running thread.
class TPollingThread : public TThread {
public:
    // The promise is held by reference and must outlive the thread.
    explicit TPollingThread(std::promise<void> &started) : FStarted(started) {}

protected:
    void Execute() override {
        FStarted.set_value();
        while (!GetTerminated())
            std::this_thread::yield();
    }

private:
    std::promise<void> &FStarted;
};

TEST_F(ThreadsTest, DestroyingARunningThreadTerminatesAndJoinsIt) {
    std::promise<void> started;
    auto *thread = new TPollingThread(started);
    thread->Start();
    started.get_future().wait();
    // Also keeps the promise valid: it is a local that goes only after the join.
    delete thread; // returns only once Execute has seen Terminated
}

TEST(ApplicationTest, WrapsTheQtApplication) {
    kp::TApplication *app = kp::Application();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(kp::Application(), app);
    EXPECT_NE(qobject_cast<QApplication *>(QCoreApplication::instance()), nullptr);
    EXPECT_TRUE(app->GetExeName().ends_with("/test_platform")) << app->GetExeName();
    EXPECT_EQ(app->GetTitle(), "test_platform");
    app->SetTitle("Reports");
    EXPECT_EQ(app->GetTitle(), "Reports");
    EXPECT_EQ(QGuiApplication::applicationDisplayName().toStdString(), "Reports");
    // The application object is shared by the tests of this process, so the title is put back for
    // whichever runs next.
    app->SetTitle("test_platform");
}

TEST(ApplicationTest, ProcessMessagesRunsPostedEvents) {
    // The application object brings the Qt application to life: it must exist before posting.
    kp::TApplication *app = kp::Application();
    bool ran = false;
    // Queued on purpose: a default call on the same thread would run at once and prove nothing
    // about ProcessMessages.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { ran = true; }, Qt::QueuedConnection);
    app->ProcessMessages();
    EXPECT_TRUE(ran);
}

// Terminating and choosing the platform change process-wide state: each runs in a child process.
TEST(ApplicationDeathTest, TerminateSetsTerminated) {
    // In this style the child starts the test program anew instead of just forking, so it has no
    // Qt application or threads left from earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            kp::TApplication *app = kp::Application();
            const bool before = app->GetTerminated();
            app->Terminate();
            std::exit(!before && app->GetTerminated() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(ApplicationDeathTest, OffscreenPlatformWithoutDisplay) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The variables are cleared in the child alone, and before Application(), which is where the
    // platform gets chosen.
    EXPECT_EXIT(
        {
            unsetenv("QT_QPA_PLATFORM");
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            kp::Application();
            std::exit(QGuiApplication::platformName() == "offscreen" ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// A platform that cannot start (a session's Wayland without its compositor, a display that does
// not answer) gives way to the next in line, down to offscreen, instead of ending the program.
TEST(ApplicationDeathTest, APlatformThatCannotStartFallsBack) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A null pointer means that the variable is unset.
    struct TCase {
        const char *Asked, *Wayland, *Display;
    };
    const TCase cases[] = {
        {nullptr, "kp-no-compositor", nullptr},
        {"wayland", "kp-no-compositor", nullptr},
        {nullptr, nullptr, ":kp-no-display"},
        {"xcb", nullptr, nullptr},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.Asked ? c.Asked : "-") + " " + (c.Wayland ? c.Wayland : "-"));
        EXPECT_EXIT(
            {
                const auto set = [](const char *Name, const char *Value) {
                    // Unsetting matters as much as setting: the child inherits the session's
                    // environment, and a working display there would hide the fallback.
                    Value ? setenv(Name, Value, 1) : unsetenv(Name);
                };
                set("QT_QPA_PLATFORM", c.Asked);
                set("WAYLAND_DISPLAY", c.Wayland);
                set("DISPLAY", c.Display);
                kp::Application();
                std::exit(QGuiApplication::platformName() == "offscreen" ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
    }
}

} // namespace
