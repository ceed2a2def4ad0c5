// The progress bar over QProgressBar.
#include "ComCtrls.h"

#include "TypInfo.h"
#include "WidgetsQt.h"

#include <QProgressBar>

#include <algorithm>

namespace kp {

TProgressBar::TProgressBar(TComponent *AOwner) : TWidgetControl(AOwner) {
    SetBounds(0, 0, 150, 16);
}

TProgressBar::~TProgressBar() {
    BeforeDestruction();
}

// Never below FMin, so the clamps that use it get ordered bounds: with Min 10 and Max 5 the range
// is 10..10 and the position can only be 10.
int TProgressBar::Top() const {
    return std::max(FMin, FMax);
}

void TProgressBar::SetMin(int Value) {
    FMin = Value;
    // Pulls the old position into the new range. SetPosition returns early when the position still
    // fits, so the widget is updated separately for the changed limit.
    SetPosition(FPosition);
    UpdateWidget();
}

void TProgressBar::SetMax(int Value) {
    FMax = Value;
    SetPosition(FPosition);
    UpdateWidget();
}

void TProgressBar::SetPosition(int Value) {
    const int position = std::clamp(Value, FMin, Top());
    if (position == FPosition)
        return;
    FPosition = position;
    UpdateWidget();
}

void TProgressBar::StepIt() {
    // Summed in 64 bits so that a position near the int limit cannot wrap. At position 95 with
    // step 10 and maximum 100, 105 is past the top and the bar restarts at the minimum; reaching
    // exactly 100 stays.
    const int64_t next = int64_t(FPosition) + FStep;
    SetPosition(next > Top() ? FMin : static_cast<int>(next));
}

void TProgressBar::StepBy(int Delta) {
    SetPosition(static_cast<int>(std::clamp<int64_t>(int64_t(FPosition) + Delta, FMin, Top())));
}

void TProgressBar::UpdateWidget() {
    auto *bar = static_cast<QProgressBar *>(WidgetOf(this));
    if (!bar)
        return;
    // Qt shows a busy bar for an empty range: an empty range shows as an empty bar instead.
    if (FMax > FMin)
        bar->setRange(FMin, FMax);
    else
        bar->setRange(0, 1);
    bar->setValue(FMax > FMin ? FPosition : 0);
}

void TProgressBar::CreateWidget() {
    if (HandleAllocated())
        return;
    WidgetsNeeded();
    auto *bar = new QProgressBar(ParentWidgetOf(this));
    bar->setTextVisible(false);
    AttachWidget(this, bar);
    // Hands over the limits and position set before the widget existed, since UpdateWidget does
    // nothing without one.
    UpdateWidget();
}

void RegisterComCtrlsClasses() {
    static const bool done = [] {
        RegisterControlsClasses();
        RegisterClass<TProgressBar, TWinControl>("TProgressBar")
            .Factory()
            .Int("Min", &TProgressBar::GetMin, &TProgressBar::SetMin, 0)
            .Int("Max", &TProgressBar::GetMax, &TProgressBar::SetMax, 100)
            .Int("Position", &TProgressBar::GetPosition, &TProgressBar::SetPosition, 0)
            .Int("Step", &TProgressBar::GetStep, &TProgressBar::SetStep, 10);
        return true;
    }();
    (void)done;
}

} // namespace kp
