// The progress bar: a position between a minimum and a maximum, moved by steps. A maximum at or
// below the minimum is allowed (a run with nothing to do): the bar then stays empty and stepping
// leaves it at the minimum.
#pragma once

#include "Widgets.h"

namespace kp {

class TProgressBar : public TWidgetControl<TWinControl> {
public:
    explicit TProgressBar(TComponent *AOwner);
    ~TProgressBar() override;

    int GetMin() const { return FMin; }
    void SetMin(int Value);
    int GetMax() const { return FMax; }
    void SetMax(int Value);
    // Kept within the range.
    int GetPosition() const { return FPosition; }
    void SetPosition(int Value);
    int GetStep() const { return FStep; }
    void SetStep(int Value) { FStep = Value; }
    // Advances by Step; past the maximum the bar starts again from the minimum.
    void StepIt();
    // Advances by Delta, stopping at the ends.
    void StepBy(int Delta);

    void CreateWidget() override;

private:
    // The top of the range the position may take.
    int Top() const;
    void UpdateWidget();

    int FMin = 0;
    int FMax = 100;
    int FPosition = 0;
    int FStep = 10;
};

void RegisterComCtrlsClasses();

} // namespace kp
