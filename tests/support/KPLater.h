// Test support: a call made from the user-interface thread's message processing, as a user's
// click or a window manager's request arrives while a window waits or a run ticks.
#pragma once

#include "platform/ExtCtrls.h"
#include "platform/Forms.h"

#include <functional>
#include <utility>

namespace kp::test {

// Runs Call once, from the first message processing after about Delay milliseconds. While it
// lives, modal forms wait for their result offscreen too.
class TLater {
public:
    explicit TLater(std::function<void()> ACall, int Delay = 1) : FCall(std::move(ACall)) {
        FTimer.SetInterval(Delay);
        FTimer.OnTimer = [this](TObject *) {
            FTimer.SetEnabled(false);
            FCall();
        };
    }

private:
    TModalDriver FDriver;
    std::function<void()> FCall;
    TTimer FTimer{nullptr};
};

} // namespace kp::test
