// The application object and the forms. TApplication stands for the running program over the Qt
// application, which it creates on first use (on the offscreen platform when there is no display,
// so command line hosts can prepare and save reports); it owns the forms created on it. TForm is
// the top-level window of the window classes: a plain object until it is first shown, then a Qt
// dialog window with its controls' widgets inside.
#pragma once

#include "Classes.h"
#include "Widgets.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kp {

class TApplication : public TComponent {
public:
    TApplication();
    // The forms it owns are widgets: they go first, while the Qt application still exists.
    ~TApplication() override;

    // Handles the window messages waiting now, and the calls worker threads have queued for the
    // user-interface thread; returns without waiting for more.
    void ProcessMessages();
    // Waits for the next message or queued call and handles what has come.
    void HandleMessage();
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
    void FinishMessages();

    std::atomic<bool> FTerminated{false};
    std::string FTitle;
    std::string FExeName;
};

enum class TCloseAction { caNone, caHide, caFree, caMinimize };
enum class TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum class TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };
enum class TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSet<TBorderIcon>;
using TCloseEvent = std::function<void(TObject *Sender, TCloseAction &Action)>;

// A top-level window. Forms start hidden; Left, Top, Width and Height are the window's own, and
// the controls placed on it are positioned in its client area. The widget is made on the first
// Show (or ShowModal) and lives until the form dies.
class TForm : public TWidgetControl<TCustomForm> {
public:
    explicit TForm(TComponent *AOwner);
    ~TForm() override;

    void SetCaption(const std::string &Value) override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

    void Show();
    void Hide();
    // Shows the form modally and handles messages until ModalResult is set (a button with a
    // modal result, Close, the application ending); answers the result. Raises EInvalidOperation
    // for a form already visible. Offscreen, where nobody could answer it, the form closes at
    // once as if cancelled (mrCancel), unless a TModalDriver answers it.
    TModalResult ShowModal();
    // Asks to close: a modal form gets mrCancel; otherwise OnClose decides what happens (by
    // default the form is hidden).
    void Close();
    // Frees the form once the messages waiting now are handled (from inside its own handlers).
    void Release();
    bool GetModal() const { return FModal; }

    TModalResult GetModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult Value) { FModalResult = Value; }
    TFormStyle GetFormStyle() const { return FFormStyle; }
    void SetFormStyle(TFormStyle Value);
    TFormBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle Value);
    TPosition GetPosition() const { return FPosition; }
    void SetPosition(TPosition Value) { FPosition = Value; }
    // The title-bar buttons (biHelp: the help button).
    TBorderIcons GetBorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(TBorderIcons Value);
    // The size of the area inside the frame. A form's Width and Height are that area's already:
    // the frame around it is the window manager's.
    void SetClientWidth(int Value) { SetWidth(Value); }
    void SetClientHeight(int Value) { SetHeight(Value); }
    TWindowState GetWindowState() const;
    void SetWindowState(TWindowState Value);
    // The help file of the window; carried for hosts.
    const std::string &GetHelpFile() const { return FHelpFile; }
    void SetHelpFile(const std::string &Value) { FHelpFile = Value; }
    // With KeyPreview the form sees every key of its controls first: KeyDown runs OnKeyDown, and
    // a key the handler sets to 0 goes no further. A form class that handles keys itself
    // overrides KeyDown.
    bool GetKeyPreview() const { return FKeyPreview; }
    void SetKeyPreview(bool Value) { FKeyPreview = Value; }
    virtual void KeyDown(uint16_t &Key, TShiftState Shift);
    // Whether the form scales with the screen's font size; carried for hosts.
    bool GetScaled() const { return FScaled; }
    void SetScaled(bool Value) { FScaled = Value; }
    // The control that has the focus when the form is shown.
    TWinControl *GetActiveControl() const { return FActiveControl; }
    void SetActiveControl(TWinControl *Value);
    bool GetAutoScroll() const { return FAutoScroll; }
    void SetAutoScroll(bool Value) { FAutoScroll = Value; }

    void CreateWidget() override;

    TCloseEvent OnClose;
    TNotifyEvent OnDestroy;
    // The form's window becomes, or stops being, the active window of the application.
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TKeyEvent OnKeyDown;

protected:
    // Runs OnClose; a form class that decides itself what closing means overrides it.
    virtual void DoClose(TCloseAction &Action);
    void BeforeDestruction() override;
    void VisibleChanged() override;
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    void ApplyWindowStyle();
    void PlaceOnScreen();
    void EndModal();

    TModalResult FModalResult = mrNone;
    bool FModal = false;
    TFormStyle FFormStyle = TFormStyle::fsNormal;
    TFormBorderStyle FBorderStyle = TFormBorderStyle::bsSizeable;
    TPosition FPosition = TPosition::poDesigned;
    TBorderIcons FBorderIcons{TBorderIcon::biSystemMenu, TBorderIcon::biMinimize, TBorderIcon::biMaximize};
    bool FScaled = true;
    TWindowState FWindowState = TWindowState::wsNormal;
    std::string FHelpFile;
    bool FKeyPreview = false;
    TWinControl *FActiveControl = nullptr;
    bool FAutoScroll = true;
    bool FDestroyHandled = false;
    // Cleared when the form dies, so a release still pending finds it gone.
    std::shared_ptr<TForm *> FSelf;
};

// While one lives, modal forms on the offscreen platform wait for their result as on a display:
// held by a test that answers them itself (clicks from a timer, say).
class TModalDriver {
public:
    TModalDriver();
    ~TModalDriver();
    TModalDriver(const TModalDriver &) = delete;
    TModalDriver &operator=(const TModalDriver &) = delete;
    static bool Driving();
};

enum class TScrollBarKind { sbHorizontal, sbVertical };

class TScrollBox;

// One scroll bar of a scroll box. The range is the extent of the box's content (its children, as
// they stand at position 0); the bar shows when the range exceeds the box's client area, and the
// position runs from 0 to the range less that area. Moving the position moves the children.
class TControlScrollBar : public TPersistent {
public:
    TControlScrollBar(TScrollBox *Control, TScrollBarKind Kind) : FControl(Control), FKind(Kind) {}

    TScrollBarKind GetKind() const { return FKind; }
    int GetPosition() const { return FPosition; }
    // Held between 0 and the largest position.
    void SetPosition(int Value);
    int GetRange() const { return FRange; }
    // A range set by hand holds while the box does not scroll automatically.
    void SetRange(int Value);
    // Whether the content follows the thumb while it is dragged (else once it is let go).
    bool GetTracking() const { return FTracking; }
    void SetTracking(bool Value);
    int GetIncrement() const { return FIncrement; }
    void SetIncrement(int Value) { FIncrement = Value; }
    bool IsScrollBarVisible() const { return FShown; }
    // The largest position: the range less the client extent, at least 0.
    int MaxPosition() const;

private:
    friend class TScrollBox;

    TScrollBox *FControl;
    TScrollBarKind FKind;
    int FPosition = 0;
    int FRange = 0;
    bool FTracking = false;
    int FIncrement = 8;
    bool FShown = false;
};

// A container that scrolls its children: with AutoScroll the ranges follow the children's extent,
// and the scroll bars take their room from the client area. Children's bounds are relative to
// the visible area, so scrolling moves them.
class TScrollBox : public TWidgetControl<TWinControl> {
public:
    // The thickness of a scroll bar, in pixels.
    static constexpr int ScrollBarSize = 17;

    explicit TScrollBox(TComponent *AOwner);
    ~TScrollBox() override;

    TControlScrollBar *GetHorzScrollBar() const { return FHorzScrollBar.get(); }
    TControlScrollBar *GetVertScrollBar() const { return FVertScrollBar.get(); }
    bool GetAutoScroll() const { return FAutoScroll; }
    void SetAutoScroll(bool Value);
    // Moves every child by (DeltaX, DeltaY).
    void ScrollBy(int DeltaX, int DeltaY);

    TRect GetClientRect() override;
    void AlignControls(TControl *AControl, TRect &Rect) override;
    void CreateWidget() override;

private:
    friend class TControlScrollBar;
    // Recomputes the ranges (with AutoScroll), which bars show, and keeps the positions in range.
    void UpdateScrollBars();
    void UpdateWidgetBars();
    int ContentExtent(TScrollBarKind Kind) const;

    std::unique_ptr<TControlScrollBar> FHorzScrollBar;
    std::unique_ptr<TControlScrollBar> FVertScrollBar;
    bool FAutoScroll = true;
    bool FUpdating = false;
};

// The screen: the mouse pointer that the whole application shows.
class TScreen : public TComponent {
public:
    TScreen();
    ~TScreen() override;
    // crDefault gives each window its own pointer back.
    TCursor GetCursor() const { return FCursor; }
    void SetCursor(TCursor Value);
    // The control that has the keyboard focus now, or none.
    TControl *GetActiveControl() const;
    // The forms in existence, in order of creation.
    int GetFormCount() const { return static_cast<int>(FForms.size()); }
    TForm *GetForms(int Index) const; // raises EListError when out of range

private:
    friend class TForm;
    std::vector<TForm *> FForms;

    TCursor FCursor = crDefault;
};

// The process's screen object, made on first use (user-interface thread).
TScreen *Screen();

void RegisterFormsClasses();

// The process's application object, created with the Qt application on first use, which must be
// on the main thread (EThread otherwise).
TApplication *Application();

} // namespace kp
