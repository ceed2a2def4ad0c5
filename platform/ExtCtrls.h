// The timer (OnTimer runs every Interval milliseconds while the timer is enabled, from the
// user-interface thread's message processing: the event loop, ProcessMessages, HandleMessage), and
// the painted control: a custom control on screen, whose widget shows what its Paint draws on its
// canvas and passes the mouse to it.
#pragma once

#include "Classes.h"
#include "StdCtrls.h"
#include "Widgets.h"

#include <functional>
#include <memory>
#include <vector>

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

// A custom control shown in a window. Its widget paints the control's canvas (PaintWindow) and
// reports presses, clicks and double clicks; the right button opens the control's pop-up menu with
// the control as the menu's PopupComponent. Invalidate repaints the widget at the next message
// processing.
class TPaintedControl : public TWidgetControl<TCustomControl> {
public:
    explicit TPaintedControl(TComponent *AOwner);
    ~TPaintedControl() override;

    void Invalidate() override;
    void CreateWidget() override;
};

// A group box of radio buttons, one per item; ItemIndex is the checked one (-1: none).
class TRadioGroup : public TGroupBox {
public:
    explicit TRadioGroup(TComponent *AOwner);
    ~TRadioGroup() override;

    TStrings *GetItems() const { return FItems.get(); }
    void SetItems(TStrings *Value); // copies
    int GetItemIndex() const { return FItemIndex; }
    // Values outside the items give no choice.
    void SetItemIndex(int Value);
    // The button of item Index (made by the group).
    TRadioButton *GetButton(int Index) const;

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

private:
    void ItemsChanged();
    void ArrangeButtons();
    void ButtonClicked(TRadioButton *Button);

    std::unique_ptr<TStringList> FItems;
    std::vector<TRadioButton *> FButtons;
    int FItemIndex = -1;
};

void RegisterExtCtrlsClasses();

} // namespace kp
