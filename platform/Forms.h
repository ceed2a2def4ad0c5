// The application object and, in time, the forms. TApplication stands for the running program
// over the Qt application, which it creates on first use (on the offscreen platform when there is
// no display, so command line hosts can prepare and save reports); it owns the forms created on it.
#pragma once

#include "Classes.h"

#include <atomic>
#include <string>

namespace kp {

class TApplication : public TComponent {
public:
    TApplication();
    // The forms it owns are widgets: they go first, while the Qt application still exists.
    ~TApplication() override;

    // Handles the window messages waiting now, and the calls worker threads have queued for the
    // user-interface thread; returns without waiting for more.
    void ProcessMessages();
    // Asks the program to end; long runs on the user-interface thread look at GetTerminated.
    void Terminate();
    bool GetTerminated() const { return FTerminated; }

    // The program's title, by default its file name without extension.
    const std::string &GetTitle() const { return FTitle; }
    void SetTitle(const std::string &value);
    // Full path of the running program.
    const std::string &GetExeName() const { return FExeName; }

    // Shows an error's message to the user: a message box on a display; on the offscreen
    // platform, where nobody could close one, a line on the standard error output.
    void ShowException(const std::string &Message);

private:
    std::atomic<bool> FTerminated{false};
    std::string FTitle;
    std::string FExeName;
};

// The process's application object, created with the Qt application on first use, which must be
// on the main thread (EThread otherwise).
TApplication *Application();

} // namespace kp
