// Worker threads and the hand-over to the user-interface thread. A TThread runs its Execute on a
// std::thread; Synchronize lets a worker run a call on the user-interface (main) thread and wait for
// it, the call's exception travelling back to the worker. Queued calls run when the main thread
// processes its messages (Application()->ProcessMessages or the Qt event loop), while it waits in
// TThread::WaitFor, or when a host pumping by hand calls CheckSynchronize.
#pragma once

#include "Classes.h"

#include <atomic>
#include <exception>
#include <functional>
#include <thread>

namespace kp {

class TThread : public TObject {
public:
    // A thread created running starts in AfterConstruction, which Create<T>(...) runs once the
    // most-derived constructor is done: before that, Execute's override does not exist yet. A
    // thread constructed any other way does not start until Start.
    explicit TThread(bool CreateSuspended = true);
    // A thread still running is told to terminate and waited for. A derived class whose Execute
    // reads its own members calls WaitFor in its destructor, before those members die.
    ~TThread() override;

    void AfterConstruction();
    // Raises EThread when the thread was already started.
    void Start();
    void Terminate() { FTerminated = true; }
    bool GetTerminated() const { return FTerminated; }
    // True once Execute and OnTerminate are over.
    bool GetFinished() const;
    bool GetStarted() const { return FStarted; }
    // Waits until the thread has finished and returns ReturnValue. On the main thread the wait
    // keeps running queued Synchronize calls, so a worker waiting for one cannot deadlock it.
    // Raises EThread for a thread never started, one that frees itself, or from the thread itself.
    int WaitFor();

    bool GetFreeOnTerminate() const { return FFreeOnTerminate; }
    // The thread object deletes itself once Execute and OnTerminate are over.
    void SetFreeOnTerminate(bool value) { FFreeOnTerminate = value; }
    int GetReturnValue() const { return FReturnValue; }
    // The exception that escaped Execute, or null.
    std::exception_ptr GetFatalException() const { return FFatalException; }

    // Runs on the user-interface thread after Execute ends.
    std::function<void(TObject *Sender)> OnTerminate;

    // Runs Method on the user-interface thread and waits for it; an exception it raises is
    // raised again in the caller. On the user-interface thread itself Method runs directly.
    static void Synchronize(const std::function<void()> &Method);
    // Hands Method to the user-interface thread and returns at once; it runs there the next time
    // that thread handles its queued calls. What it raises is dropped. On the user-interface
    // thread itself Method runs directly.
    static void Queue(std::function<void()> Method);

protected:
    virtual void Execute() = 0;
    void SetReturnValue(int value) { FReturnValue = value; }

private:
    void Run();
    // Not virtual: it runs after Execute, possibly while a destructor is already under way.
    void DoTerminate();
    void WaitUntilFinished();

    std::thread FThread;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFreeOnTerminate{false};
    bool FCreateSuspended;
    bool FStarted = false;
    bool FFinished = false; // guarded by the synchronisation lock
    int FReturnValue = 0;
    std::exception_ptr FFatalException;
};

// Runs the Synchronize calls queued so far; true when at least one ran. Main thread only (raises
// EThread elsewhere).
bool CheckSynchronize();
// True on the user-interface thread: the thread that loaded the library.
bool IsMainThread();

} // namespace kp
