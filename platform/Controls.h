// The control layer: the classes every visual element derives from. A control has a parent (the
// windowed control that places and paints it) apart from its owner (the component that frees it):
// two trees, as in the framework. Controls here are plain objects; none has a Qt widget. Report
// controls live their whole life as such objects, and the window classes (Forms, StdCtrls) give
// themselves a widget only when they are shown.
//
// TControl         bounds, visibility, colour and font taken from the parent, alignment, anchors,
//                  size constraints, repaint requests
// TWinControl      an ordered list of child controls; the platform's alignment of them; frees its
//                  child controls first when it goes, whoever owns them
// TCustomControl   a canvas on a 96-dpi bitmap and a Paint step, so painting is testable as pixels
// TFrame           a container placed on other controls (report sites look through it)
// TCustomForm      the top-level container, where absolute positions stop
#pragma once

#include "Classes.h"
#include "Graphics.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kp {

class TWinControl;

// Counts every change of parent anywhere (a control inserted into or taken out of a container),
// from 1: code that keeps what it found up a parent chain asks whether any chain changed since.
namespace detail {
extern std::atomic<uint64_t> ControlTreeVersion;
}
inline uint64_t ControlTreeVersion() {
    return detail::ControlTreeVersion.load(std::memory_order_acquire);
}

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum class TAnchorKind { akLeft, akTop, akRight, akBottom };
using TAnchors = TSet<TAnchorKind>;

enum class TControlStyleItem {
    csAcceptsControls,
    csCaptureMouse,
    csDesignInteractive,
    csClickEvents,
    csFramed,
    csSetCaption,
    csOpaque,
    csDoubleClicks,
    csFixedWidth,
    csFixedHeight,
    csNoDesignVisible,
    csReplicatable,
    csNoStdEvents,
    csDisplayDragImage,
    csReflector,
    csActionClient,
    csMenuEvents
};
using TControlStyle = TSet<TControlStyleItem>;

using TNotifyEvent = std::function<void(TObject *Sender)>;

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TMouseButton { mbLeft, mbRight, mbMiddle };
enum class TShiftStateItem { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateItem>;
using TMouseEvent =
    std::function<void(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
// Keys by the framework's virtual key codes (letters and digits are their upper-case ASCII).
using TKeyEvent = std::function<void(TObject *Sender, uint16_t &Key, TShiftState Shift)>;
constexpr uint16_t VK_RETURN = 13;
constexpr uint16_t VK_ESCAPE = 27;
constexpr uint16_t VK_PRIOR = 33;
constexpr uint16_t VK_NEXT = 34;
constexpr uint16_t VK_END = 35;
constexpr uint16_t VK_HOME = 36;
constexpr uint16_t VK_LEFT = 37;
constexpr uint16_t VK_UP = 38;
constexpr uint16_t VK_RIGHT = 39;
constexpr uint16_t VK_DOWN = 40;
constexpr uint16_t VK_F1 = 112;
constexpr uint16_t VK_F3 = 114;

// Mouse pointers, by the framework's numbers.
using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crHandPoint = -21;

// Limits on a control's size; 0 means no limit. A change re-applies the owner control's bounds.
class TSizeConstraints : public TPersistent {
public:
    explicit TSizeConstraints(class TControl *AControl) : FControl(AControl) {}
    void Assign(TPersistent *Source) override;
    int GetMaxHeight() const { return FMaxHeight; }
    void SetMaxHeight(int value) { SetValue(FMaxHeight, value); }
    int GetMaxWidth() const { return FMaxWidth; }
    void SetMaxWidth(int value) { SetValue(FMaxWidth, value); }
    int GetMinHeight() const { return FMinHeight; }
    void SetMinHeight(int value) { SetValue(FMinHeight, value); }
    int GetMinWidth() const { return FMinWidth; }
    void SetMinWidth(int value) { SetValue(FMinWidth, value); }
    TControl *Control() const { return FControl; }
    // The width and height the limits allow: raised to the minimum, else lowered to the maximum.
    int ConstrainWidth(int width) const { return Constrain(width, FMinWidth, FMaxWidth); }
    int ConstrainHeight(int height) const { return Constrain(height, FMinHeight, FMaxHeight); }

    std::function<void(TObject *Sender)> OnChange;

private:
    static int Constrain(int value, int minimum, int maximum);
    void SetValue(int &field, int value);
    TControl *FControl;
    int FMaxHeight = 0;
    int FMaxWidth = 0;
    int FMinHeight = 0;
    int FMinWidth = 0;
};

// What a control implements to paint itself, with its children, onto any canvas with its top-left
// corner at (X, Y). Report sites use it to print a foreign control as a picture; a control that
// cannot paint raises and is left out.
class IPaintable {
public:
    virtual ~IPaintable() = default;
    virtual void PaintTo(TCanvas &Canvas, int X, int Y) = 0;
};

class TControl : public TComponent {
public:
    explicit TControl(TComponent *AOwner);
    ~TControl() override;

    // Parent: the windowed control that places this one. Setting it removes the control from its
    // old parent's list and appends it to the new one's.
    TWinControl *GetParent() const { return FParent; }
    virtual void SetParent(TWinControl *AParent);

    int GetLeft() const { return FLeft; }
    int GetTop() const { return FTop; }
    int GetWidth() const { return FWidth; }
    int GetHeight() const { return FHeight; }
    void SetLeft(int value) { SetBounds(value, FTop, FWidth, FHeight); }
    void SetTop(int value) { SetBounds(FLeft, value, FWidth, FHeight); }
    void SetWidth(int value) { SetBounds(FLeft, FTop, value, FHeight); }
    void SetHeight(int value) { SetBounds(FLeft, FTop, FWidth, value); }
    TRect GetBoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
    void SetBoundsRect(const TRect &r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
    // The platform's own bounds step: applies the size constraints, stores the bounds and, when
    // they changed, asks the parent to realign (RequestAlign) and runs Resize. Overrides that
    // need the platform's step call TControl::SetBounds by name.
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    // The area inside the control where its content goes; base: (0, 0, Width, Height).
    virtual TRect GetClientRect();
    TRect ClientRect() { return GetClientRect(); }
    int ClientWidth() { return GetClientRect().Width(); }
    int ClientHeight() { return GetClientRect().Height(); }

    bool GetVisible() const { return FVisible; }
    void SetVisible(bool value);
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool value);

    // Colour and font follow the parent's while ParentColor / ParentFont are set; setting the
    // colour or the font clears them.
    TColor GetColor() const { return FColor; }
    void SetColor(TColor value);
    bool GetParentColor() const { return FParentColor; }
    void SetParentColor(bool value);
    TFont *GetFont() const { return FFont.get(); }
    void SetFont(TFont *value); // copies
    bool GetParentFont() const { return FParentFont; }
    void SetParentFont(bool value);

    const TControlStyle &ControlStyle() const { return FControlStyle; }
    void SetControlStyle(const TControlStyle &value) { FControlStyle = value; }

    TAlign GetAlign() const { return FAlign; }
    void SetAlign(TAlign value);
    TAnchors GetAnchors() const { return FAnchors; }
    void SetAnchors(TAnchors value);
    TSizeConstraints *GetConstraints() const { return FConstraints.get(); }
    void SetConstraints(TSizeConstraints *value); // copies

    // Stored tests of the published Color and Font: only what is not taken from the parent.
    bool IsColorStored() const { return !FParentColor; }
    bool IsFontStored() const { return !FParentFont; }

    int GetHelpContext() const { return FHelpContext; }
    void SetHelpContext(int value) { FHelpContext = value; }

    // A repaint request. The base counts it; windows repaint their widget.
    virtual void Invalidate();
    int InvalidateCount() const { return FInvalidateCount; }

    // The platform's alignment: asks the parent to place this control by its Align and Anchors.
    virtual void RequestAlign();

    // The sum of Left and Top of this control and of its parents below the top-level form.
    TPoint AbsolutePosition() const;

    bool HasParent() const override { return true; }
    TComponent *GetParentComponent() const override;
    void SetParentComponent(TComponent *Value) override;

    // What the mouse does to the control, as a window's widget reports it (and as a test or a
    // host may call them): each runs its event.
    virtual void Click();
    virtual void DblClick();
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);

    // The text a pointer resting on the control shows, while ShowHint is set.
    const std::string &GetHint() const { return FHint; }
    void SetHint(const std::string &value) { FHint = value; }
    bool GetShowHint() const { return FShowHint; }
    void SetShowHint(bool value) { FShowHint = value; }
    // The context menu (a TPopupMenu of the window classes; not owned).
    TComponent *GetPopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TComponent *value);

    std::function<void(TObject *Sender)> OnResize;
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;

protected:
    void BeforeDestruction() override;
    void Notification(TComponent *AComponent, TOperation Operation) override;
    // Notifications the framework sends as messages: the colour or the font of this control
    // changed (its own, or its parent's while it follows the parent).
    virtual void ColorChanged();
    virtual void FontChanged();
    virtual void VisibleChanged();
    virtual void EnabledChanged();
    // Runs after a change of size.
    virtual void Resize();
    // Takes the colour and font of the new parent when following it (called by SetParent).
    void ParentChanged();
    void ParentColorChanged();
    void ParentFontChanged();
    TControlStyle &ControlStyleRef() { return FControlStyle; }

private:
    friend class TWinControl;
    void FontObjectChanged();

    TWinControl *FParent = nullptr;
    int FLeft = 0;
    int FTop = 0;
    int FWidth = 0;
    int FHeight = 0;
    bool FVisible = true;
    bool FEnabled = true;
    TColor FColor = clWindow;
    bool FParentColor = true;
    bool FParentFont = true;
    bool FTakingParentFont = false; // the font changes because the parent's did
    std::unique_ptr<TFont> FFont;
    TControlStyle FControlStyle;
    TAlign FAlign = TAlign::alNone;
    TAnchors FAnchors{TAnchorKind::akLeft, TAnchorKind::akTop};
    std::unique_ptr<TSizeConstraints> FConstraints;
    int FHelpContext = 0;
    int FInvalidateCount = 0;
    std::string FHint;
    bool FShowHint = false;
    TComponent *FPopupMenu = nullptr;
    // Size of the parent's client area when the bounds were last set: anchors move the control
    // by the change since then.
    TSize FAnchorParentSize{-1, -1};
};

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent *AOwner);
    ~TWinControl() override;

    // The child controls in their order (apart from the owner's Components).
    int ControlCount() const { return static_cast<int>(FControls.size()); }
    TControl *GetControl(int index) const; // raises EListError when out of range
    const std::vector<TControl *> &Controls() const { return FControls; }
    bool ContainsControl(const TControl *control) const;

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

    // The platform's alignment of the children: Realign places them all, AlignControls is the
    // step that does it for the client rectangle (overridden by containers that place their
    // children themselves). DisableAlign / EnableAlign defer it.
    virtual void Realign();
    virtual void AlignControls(TControl *AControl, TRect &Rect);
    void AlignControl(TControl *AControl);
    void DisableAlign() { ++FAlignLevel; }
    void EnableAlign();

    void PaintTo(TCanvas &Canvas, int X, int Y);

    void GetChildren(const std::function<void(TComponent *)> &Proc, TComponent *Root) override;

    // The control becomes (DoEnter) or stops being (DoExit) the one the user works with: each
    // runs its event.
    virtual void DoEnter();
    virtual void DoExit();
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

protected:
    void BeforeDestruction() override;
    void ColorChanged() override;
    void FontChanged() override;
    // Paints the control itself (not its children) onto Canvas at (X, Y); base: nothing.
    virtual void PaintSelfTo(TCanvas &Canvas, int X, int Y);

private:
    friend class TControl;
    void InsertControl(TControl *AControl);
    void RemoveControl(TControl *AControl);
    void ApplyAnchors(TControl *AControl, const TRect &client);

    std::vector<TControl *> FControls;
    int FAlignLevel = 0;
};

// A windowed control with a canvas of its own: a 32-bit bitmap of the control's size at 96 dots
// per inch. PaintWindow sizes the bitmap and runs Paint on it; tests read the pixels back.
class TCustomControl : public TWinControl, public IPaintable {
public:
    explicit TCustomControl(TComponent *AOwner);
    ~TCustomControl() override;

    TCanvas *GetCanvas();
    // Sizes the bitmap to the control (at least 1 x 1), fills it with the control's colour unless
    // the control is opaque (csOpaque: it paints every pixel itself), and runs Paint.
    TBitmap *PaintWindow();
    // The same for the part Area of the control (in its coordinates, cut to its bounds): the
    // bitmap holds only that part, so a huge control paints what shows of it.
    TBitmap *PaintArea(const TRect &Area);
    TBitmap *GetBitmap() const { return FBitmap.get(); }

    void PaintTo(TCanvas &Canvas, int X, int Y) override { TWinControl::PaintTo(Canvas, X, Y); }

protected:
    virtual void Paint() {}
    void PaintSelfTo(TCanvas &Canvas, int X, int Y) override;

private:
    std::unique_ptr<TBitmap> FBitmap;
};

// A container of controls that is itself placed on another control (a group of controls kept
// together). Report sites look through a frame to its first child.
class TFrame : public TWinControl, public IPaintable {
public:
    explicit TFrame(TComponent *AOwner);
    void PaintTo(TCanvas &Canvas, int X, int Y) override { TWinControl::PaintTo(Canvas, X, Y); }
};

// The top-level container: it has no parent, and absolute positions stop at it. A plain object;
// the window classes give it a widget.
class TCustomForm : public TWinControl {
public:
    explicit TCustomForm(TComponent *AOwner);
    const std::string &GetCaption() const { return FCaption; }
    virtual void SetCaption(const std::string &value) { FCaption = value; }
    void SetParent(TWinControl *AParent) override;
    // Written nested in the form: its controls and the owned components without a parent.
    void GetChildren(const std::function<void(TComponent *)> &Proc, TComponent *Root) override;

private:
    std::string FCaption;
};

// The nearest top-level form above (or at) the control, or nullptr.
TCustomForm *GetParentForm(const TControl *control);

void RegisterControlsClasses();

} // namespace kp
