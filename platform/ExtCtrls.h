// The timer: OnTimer runs every Interval milliseconds while the timer is enabled, from the
// user-interface thread's message processing (the event loop, ProcessMessages, HandleMessage).
#pragma once

#include "Classes.h"

#include <functional>
#include <memory>

namespace kp {

class TTimer : public TComponent {
public:
    explicit TTimer(TComponent *AOwner);
    ~TTimer() override;

    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    int GetInterval() const { return FInterval; }
    // 0 stops the timer.
    void SetInterval(int Value);
    // Whether the platform timer is counting now.
    bool GetActive() const;

    std::function<void(TObject *Sender)> OnTimer;

private:
    void UpdateTimer();

    bool FEnabled = true;
    int FInterval = 1000;
    struct Impl;
    std::unique_ptr<Impl> FImpl;
};

void RegisterExtCtrlsClasses();

} // namespace kp
