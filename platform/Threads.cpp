// Threads and the Synchronize queue. One lock and one condition guard the queue of calls waiting
// for the main thread and the finished flags of all threads, so a main thread inside WaitFor wakes
// for either. Queued calls also post a wake-up to the Qt application, whose event loop then drains
// the queue.
#include "Threads.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace kp {

namespace {

// Static initialisation runs on the thread that loads the library: the program's main thread.
const std::thread::id MainThreadId = std::this_thread::get_id();

struct TSyncRequest {
    std::function<void()> Method;
    std::exception_ptr Error;
    bool Done = false;
    bool Queued = false; // nobody waits: the request is freed once it has run
};

struct TSyncState {
    std::mutex Lock;
    std::condition_variable Changed;
    std::deque<TSyncRequest *> Queue;
};

TSyncState &SyncState() {
    // Never destroyed: workers may still use it while the program's statics are torn down.
    static TSyncState *state = new TSyncState;
    return *state;
}

void WakeMainThread() {
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app, [] { CheckSynchronize(); }, Qt::QueuedConnection);
}

} // namespace

bool IsMainThread() {
    return std::this_thread::get_id() == MainThreadId;
}

bool CheckSynchronize() {
    if (!IsMainThread())
        throw EThread("CheckSynchronize called from a thread that is not the main thread");
    TSyncState &state = SyncState();
    std::deque<TSyncRequest *> pending;
    {
        std::lock_guard guard(state.Lock);
        pending.swap(state.Queue);
    }
    for (TSyncRequest *request : pending) {
        try {
            request->Method();
        } catch (...) {
            request->Error = std::current_exception();
        }
        if (request->Queued) {
            delete request;
            continue;
        }
        std::lock_guard guard(state.Lock);
        request->Done = true;
    }
    if (!pending.empty())
        state.Changed.notify_all();
    return !pending.empty();
}

void TThread::Synchronize(const std::function<void()> &Method) {
    if (IsMainThread()) {
        Method();
        return;
    }
    TSyncState &state = SyncState();
    TSyncRequest request{Method, nullptr, false};
    {
        std::lock_guard guard(state.Lock);
        state.Queue.push_back(&request);
    }
    state.Changed.notify_all();
    WakeMainThread();
    std::unique_lock lock(state.Lock);
    state.Changed.wait(lock, [&] { return request.Done; });
    lock.unlock();
    if (request.Error)
        std::rethrow_exception(request.Error);
}

void TThread::Queue(std::function<void()> Method) {
    if (IsMainThread()) {
        // A queued call has no caller waiting for it: its failure is dropped here as it is when
        // the call comes from the queue.
        try {
            Method();
        } catch (...) {
        }
        return;
    }
    TSyncState &state = SyncState();
    {
        std::lock_guard guard(state.Lock);
        state.Queue.push_back(new TSyncRequest{std::move(Method), nullptr, false, true});
    }
    state.Changed.notify_all();
    WakeMainThread();
}

TThread::TThread(bool CreateSuspended) : FCreateSuspended(CreateSuspended) {}

TThread::~TThread() {
    if (!FThread.joinable())
        return;
    // A thread freeing itself ends right after this destructor; nobody else may join it.
    if (FThread.get_id() == std::this_thread::get_id()) {
        FThread.detach();
        return;
    }
    Terminate();
    WaitUntilFinished();
}

void TThread::AfterConstruction() {
    if (!FCreateSuspended && !FStarted)
        Start();
}

void TThread::Start() {
    if (FStarted)
        throw EThread("Cannot call Start on a running or finished thread");
    FStarted = true;
    FThread = std::thread([this] { Run(); });
}

bool TThread::GetFinished() const {
    std::lock_guard guard(SyncState().Lock);
    return FFinished;
}

int TThread::WaitFor() {
    if (!FStarted)
        throw EThread("Cannot call WaitFor on a thread that was not started");
    if (FFreeOnTerminate)
        throw EThread("Cannot call WaitFor on a FreeOnTerminate thread");
    if (FThread.get_id() == std::this_thread::get_id())
        throw EThread("Cannot call WaitFor from the thread itself");
    WaitUntilFinished();
    return FReturnValue;
}

void TThread::WaitUntilFinished() {
    TSyncState &state = SyncState();
    const bool onMain = IsMainThread();
    std::unique_lock lock(state.Lock);
    while (!FFinished) {
        state.Changed.wait(lock, [&] { return FFinished || (onMain && !state.Queue.empty()); });
        if (FFinished)
            break;
        lock.unlock();
        CheckSynchronize();
        lock.lock();
    }
    lock.unlock();
    if (FThread.joinable())
        FThread.join();
}

void TThread::DoTerminate() {
    if (OnTerminate)
        Synchronize([this] { OnTerminate(this); });
}

void TThread::Run() {
    try {
        if (!FTerminated)
            Execute();
    } catch (...) {
        FFatalException = std::current_exception();
    }
    try {
        DoTerminate();
    } catch (...) {
        if (!FFatalException)
            FFatalException = std::current_exception();
    }
    // Read before finishing: once FFinished is set a waiter may delete this object.
    const bool freeIt = FFreeOnTerminate;
    TSyncState &state = SyncState();
    {
        std::lock_guard guard(state.Lock);
        FFinished = true;
    }
    state.Changed.notify_all();
    if (freeIt)
        delete this;
}

} // namespace kp
