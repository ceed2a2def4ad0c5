// The timer over QTimer, made while the timer runs.
#include "ExtCtrls.h"

#include "Graphics.h"
#include "TypInfo.h"
#include "WidgetsQt.h"

#include <QTimer>

namespace kp {

struct TTimer::Impl {
    std::unique_ptr<QTimer> Timer;
};

TTimer::TTimer(TComponent *AOwner) : TComponent(AOwner), FImpl(std::make_unique<Impl>()) {
    UpdateTimer();
}

TTimer::~TTimer() {
    BeforeDestruction();
    FImpl->Timer.reset();
}

void TTimer::SetEnabled(bool Value) {
    if (FEnabled == Value)
        return;
    FEnabled = Value;
    UpdateTimer();
}

void TTimer::SetInterval(int Value) {
    if (FInterval == Value)
        return;
    FInterval = Value;
    UpdateTimer();
}

bool TTimer::GetActive() const {
    return FImpl->Timer && FImpl->Timer->isActive();
}

void TTimer::UpdateTimer() {
    FImpl->Timer.reset();
    if (!FEnabled || FInterval <= 0)
        return;
    EnsureGuiApplication();
    FImpl->Timer = std::make_unique<QTimer>();
    QObject::connect(FImpl->Timer.get(), &QTimer::timeout, FImpl->Timer.get(), [this] {
        DispatchEvent([this] {
            if (OnTimer)
                OnTimer(this);
        });
    });
    FImpl->Timer->start(FInterval);
}

void RegisterExtCtrlsClasses() {
    static const bool done = [] {
        RegisterClass<TTimer, TComponent>("TTimer")
            .Factory()
            .Bool("Enabled", &TTimer::GetEnabled, &TTimer::SetEnabled, true)
            .Int("Interval", &TTimer::GetInterval, &TTimer::SetInterval, 1000)
            .Event("OnTimer", "TNotifyEvent", &TTimer::OnTimer);
        return true;
    }();
    (void)done;
}

} // namespace kp
