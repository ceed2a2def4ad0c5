// The timer (OnTimer runs every Interval milliseconds while the timer is enabled, from the
// user-interface thread's message processing: the event loop, ProcessMessages, HandleMessage), the
// painted control (a custom control on screen, whose widget shows what its Paint draws on its
// canvas and passes the mouse to it), the image control that shows a picture, and the panels,
// bevels, splitters and radio groups of dialogs.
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

// A picture shown at the control's top-left corner; with AutoSize the control takes the picture's
// size whenever the picture changes.
class TImage : public TWidgetControl<TControl> {
public:
    explicit TImage(TComponent *AOwner);
    ~TImage() override;

    TPicture *GetPicture() const { return FPicture.get(); }
    void SetPicture(TPicture *Value); // copies
    bool GetAutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);

    void CreateWidget() override;

private:
    void PictureChanged();
    void UpdateWidget();

    std::unique_ptr<TPicture> FPicture;
    bool FAutoSize = false;
};

enum class TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

// A container with a caption and up to two bevels, an outer and an inner one; its children are
// aligned inside the border and the bevels.
class TPanel : public TCaptionControl<TCustomControl> {
public:
    explicit TPanel(TComponent *AOwner);
    ~TPanel() override;

    TBevelCut GetBevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut Value);
    TBevelCut GetBevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut Value);
    int GetBorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int Value);
    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);

    TRect GetClientRect() override;
    void CreateWidget() override;

protected:
    void UpdateWidget() override;

private:
    TBevelCut FBevelOuter = TBevelCut::bvRaised;
    TBevelCut FBevelInner = TBevelCut::bvNone;
    int FBorderWidth = 0;
    TAlignment FAlignment = TAlignment::taCenter;
};

enum class TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum class TBevelStyle { bsLowered, bsRaised };

// A line or frame that separates controls.
class TBevel : public TWidgetControl<TControl> {
public:
    explicit TBevel(TComponent *AOwner);
    ~TBevel() override;

    TBevelShape GetShape() const { return FShape; }
    void SetShape(TBevelShape Value);
    TBevelStyle GetStyle() const { return FStyle; }
    void SetStyle(TBevelStyle Value);

    void CreateWidget() override;

private:
    void UpdateWidget();

    TBevelShape FShape = TBevelShape::bsBox;
    TBevelStyle FStyle = TBevelStyle::bsLowered;
};

// A bar the user drags to resize the control aligned just before it (above a top-aligned
// splitter, left of a left-aligned one).
class TSplitter : public TWidgetControl<TControl> {
public:
    explicit TSplitter(TComponent *AOwner);
    ~TSplitter() override;

    bool GetAutoSnap() const { return FAutoSnap; }
    void SetAutoSnap(bool Value) { FAutoSnap = Value; }
    // Moves the splitter by Delta pixels: the control it resizes grows by Delta (not below 1).
    void MoveBy(int Delta);

    void CreateWidget() override;

private:
    TControl *ResizedControl() const;

    bool FAutoSnap = true;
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
