// The application object over QApplication, which the graphics layer creates on first use, and
// the forms over QDialog. A form's window sends its close requests and the keys that stand for its
// default and cancel buttons to the form, and reports the moves and resizes the user makes.
#include "Forms.h"

#include "Graphics.h"
#include "ScopeGuard.h"
#include "StdCtrls.h"
#include "Threads.h"
#include "TypInfo.h"
#include "WidgetsQt.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

namespace kp {

namespace {

// Linux keeps a link to the running executable under /proc/self/exe. The error_code overload
// reports failure without throwing, and the caller then gets an empty path.
std::string RunningProgramPath() {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

} // namespace

TApplication::TApplication() : TComponent(nullptr), FExeName(RunningProgramPath()) {
    // The title starts as the program's file name without directory and last extension:
    // "/opt/tools/report.bin" gives "report". An empty path gives an empty title.
    FTitle = std::filesystem::path(FExeName).stem().string();
    // One place creates the Qt application, for graphics and windows alike; a host that made its
    // own keeps it. It is never deleted: see EnsureGuiApplication.
    EnsureGuiApplication();
}

TApplication::~TApplication() {
    BeforeDestruction();
}

// Handles what is pending and returns at once, whereas HandleMessage sleeps until something
// arrives. Both end in FinishMessages, so clean-up and synchronising go on whichever of the two a
// loop is built on.
void TApplication::ProcessMessages() {
    QCoreApplication::processEvents();
    FinishMessages();
}

void TApplication::HandleMessage() {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    FinishMessages();
}

// Qt leaves deferred deletions alone when a program pumps processEvents in a loop of its own, as
// ShowModal does through HandleMessage. They are sent explicitly here, or freed widgets would pile
// up until an outer event loop ran.
void TApplication::FinishMessages() {
    // Widgets freed inside event handlers go once no handler runs any more.
    if (!InEventDispatch())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CheckSynchronize();
}

void TApplication::Terminate() {
    // The flag is what ShowModal looks at after each message; quit() alone would not end that
    // loop.
    FTerminated = true;
    // Ends an event loop the host runs through Qt, as the framework's quit message does.
    QCoreApplication::quit();
}

void TApplication::SetTitle(const std::string &value) {
    FTitle = value;
    // The display name is what window titles show; the application name keys settings paths.
    QGuiApplication::setApplicationDisplayName(QString::fromStdString(value));
}

// Without a display a message box would wait for an answer nobody can give, so the text goes to
// the error stream instead.
void TApplication::ShowException(const std::string &Message) {
    if (HeadlessPlatform()) {
        std::cerr << FTitle << ": " << Message << std::endl;
        return;
    }
    QMessageBox::critical(nullptr, QString::fromStdString(FTitle), QString::fromStdString(Message));
}

// ---------------------------------------------------------------------------------------------
// Forms

namespace {

// Translates a Qt key to the virtual key code that OnKeyDown handlers expect. 0 means the key has
// no counterpart here, and eventFilter then leaves the event alone without telling the form.
uint16_t VirtualKeyOf(const QKeyEvent &Event) {
    const int key = Event.key();
    // For digits and capital letters Qt's codes are the ASCII ones, and so are the virtual key
    // codes, so the value passes unchanged: Key_A is 65 in both.
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return static_cast<uint16_t>(key);
    // Both ranges run without gaps, so the distance from F1 carries over: F5 lies 4 after Key_F1
    // and becomes VK_F1 + 4.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return static_cast<uint16_t>(VK_F1 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    default:
        return 0;
    }
}

TShiftState KeyShiftOf(const QKeyEvent &Event) {
    TShiftState shift;
    if (Event.modifiers() & Qt::ShiftModifier)
        shift.Include(TShiftStateItem::ssShift);
    if (Event.modifiers() & Qt::ControlModifier)
        shift.Include(TShiftStateItem::ssCtrl);
    if (Event.modifiers() & Qt::AltModifier)
        shift.Include(TShiftStateItem::ssAlt);
    return shift;
}

// The window of a form.
class TFormWidget : public QDialog {
public:
    explicit TFormWidget(TForm *Form) : FForm(Form) {
        // The filter sits on the application, so it sees the events of widgets in all windows;
        // eventFilter has to sort out those that belong to this one. Qt removes the filter by
        // itself when this object is destroyed.
        QCoreApplication::instance()->installEventFilter(this);
    }
    // The form is going; a window whose deletion waits for the event under way hears nothing more.
    void Detach() { FForm = nullptr; }

protected:
    void closeEvent(QCloseEvent *Event) override {
        // The form decides: it hides the window itself, or keeps it.
        Event->ignore();
        if (FForm)
            DispatchEvent([this] { FForm->Close(); });
    }
    // Key preview: a key pressed in any widget of this window reaches the form first.
    bool eventFilter(QObject *Watched, QEvent *Event) override {
        if (!FForm || Event->type() != QEvent::KeyPress || !FForm->GetKeyPreview())
            return false;
        auto *widget = qobject_cast<QWidget *>(Watched);
        if (!widget || widget->window() != this)
            return false;
        // A key no widget takes travels up to the parents: the form sees it once, at the first.
        const bool passedUp = Event == FLastKey && FLastReceiver && widget != FLastReceiver &&
                              widget->isAncestorOf(FLastReceiver);
        FLastKey = Event;
        // Updated before the early return as well, so each step up is compared with the step just
        // below it. The QPointer turns null if that widget dies in between, and the stored event
        // address is compared but never dereferenced.
        FLastReceiver = widget;
        if (passedUp)
            return false;
        const auto &press = *static_cast<QKeyEvent *>(Event);
        uint16_t key = VirtualKeyOf(press);
        if (key == 0)
            return false;
        TForm *form = FForm;
        DispatchEvent([&] { form->KeyDown(key, KeyShiftOf(press)); });
        // A handler swallows the key by setting it to 0; the widget then does not get it.
        // Otherwise the event goes on to the widget as usual.
        return key == 0;
    }
    bool event(QEvent *Event) override {
        const QEvent::Type type = Event->type();
        if (FForm && (type == QEvent::WindowActivate || type == QEvent::WindowDeactivate)) {
            TForm *form = FForm;
            // The form and the event type are captured by value, so the handler call depends on
            // neither this window's fields nor the event object.
            DispatchEvent([form, type] {
                const TNotifyEvent &handler =
                    type == QEvent::WindowActivate ? form->OnActivate : form->OnDeactivate;
                if (handler)
                    handler(form);
            });
        }
        return QDialog::event(Event);
    }
    void keyPressEvent(QKeyEvent *Event) override {
        const int key = Event->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        // Other keys, and all keys once the form has detached, get Qt's treatment. Esc and Enter
        // are kept from QDialog, which has its own idea of a default button; when no matching
        // button is found they do nothing here.
        if (!FForm || (key != Qt::Key_Escape && !enter)) {
            QDialog::keyPressEvent(Event);
            return;
        }
        // As the framework's forms do: Esc clicks the cancel button, Enter the default one.
        if (TButton *button = FindKeyButton(FForm, enter))
            DispatchEvent([button] { button->Click(); });
    }
    // Esc reaches keyPressEvent; nothing else may close the window behind the form's back.
    void reject() override {}
    void moveEvent(QMoveEvent *Event) override {
        QDialog::moveEvent(Event);
        TakeGeometry();
    }
    void resizeEvent(QResizeEvent *Event) override {
        QDialog::resizeEvent(Event);
        TakeGeometry();
    }

private:
    // Searches depth first in the order of Controls(), and the first match wins. A hidden or
    // disabled container is skipped with everything in it, so a button on a hidden page cannot be
    // clicked from the keyboard.
    static TButton *FindKeyButton(TWinControl *Parent, bool Default) {
        for (TControl *c : Parent->Controls()) {
            if (!c->GetVisible() || !c->GetEnabled())
                continue;
            if (auto *button = dynamic_cast<TButton *>(c);
                button && (Default ? button->GetDefault() : button->GetCancel()))
                return button;
            if (auto *container = dynamic_cast<TWinControl *>(c))
                if (TButton *inner = FindKeyButton(container, Default))
                    return inner;
        }
        return nullptr;
    }
    // Carries the window's place back into the form. Events that arrive while the window is not
    // visible are dropped, so the bounds held by the form are not overwritten by what Qt assigns
    // to a window not yet shown. The position includes the frame, the size does not.
    void TakeGeometry() {
        if (!FForm || !isVisible())
            return;
        DispatchEvent([this] { FForm->SetBounds(pos().x(), pos().y(), width(), height()); });
    }

    TForm *FForm;
    // Identity of the last key press seen and the widget it was offered to; together they tell a
    // key on its way up from a new one.
    const QEvent *FLastKey = nullptr;
    QPointer<QWidget> FLastReceiver;
};

// Shapes without an entry fall back to the arrow. SetCursor deals with crDefault itself, before it
// asks for a shape.
Qt::CursorShape QtCursorShapeOf(TCursor Cursor) {
    switch (Cursor) {
    case crHourGlass:
        return Qt::WaitCursor;
    case crCross:
        return Qt::CrossCursor;
    case crIBeam:
        return Qt::IBeamCursor;
    case crHandPoint:
        return Qt::PointingHandCursor;
    default:
        return Qt::ArrowCursor;
    }
}

// Styles whose window the user may not resize. SetBounds and ApplyWindowStyle both ask here, so a
// style added to the list is pinned on creation and on each later change of size.
bool FixedBorder(TFormBorderStyle Style) {
    return Style == TFormBorderStyle::bsDialog || Style == TFormBorderStyle::bsSingle ||
           Style == TFormBorderStyle::bsToolWindow;
}

// Builds the complete set of flags from nothing, so an icon taken away really disappears. A
// bsSizeable form with biSystemMenu and biMaximize gets the title, system menu, close and maximise
// hints; a bsDialog form with the same icons gets no maximise button.
Qt::WindowFlags WindowFlagsOf(TFormBorderStyle Border, TFormStyle Style, TBorderIcons Icons) {
    Qt::WindowFlags flags;
    switch (Border) {
    case TFormBorderStyle::bsNone:
        flags = Qt::Window | Qt::FramelessWindowHint;
        break;
    case TFormBorderStyle::bsDialog:
        flags = Qt::Dialog;
        break;
    case TFormBorderStyle::bsToolWindow:
    case TFormBorderStyle::bsSizeToolWin:
        flags = Qt::Tool;
        break;
    default:
        flags = Qt::Window;
        break;
    }
    if (Border != TFormBorderStyle::bsNone) {
        // The title bar shows what the style and the icons give, not Qt's defaults for the kind.
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        // The minimise and maximise buttons hang on this icon too: without biSystemMenu the title
        // bar has no buttons from this block, whatever else the set contains.
        if (Icons.Contains(TBorderIcon::biSystemMenu)) {
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            // Only the plain frames minimise and maximise.
            if (Border == TFormBorderStyle::bsSingle || Border == TFormBorderStyle::bsSizeable) {
                if (Icons.Contains(TBorderIcon::biMinimize))
                    flags |= Qt::WindowMinimizeButtonHint;
                if (Icons.Contains(TBorderIcon::biMaximize))
                    flags |= Qt::WindowMaximizeButtonHint;
            }
        }
    }
    if (Style == TFormStyle::fsStayOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    if (Icons.Contains(TBorderIcon::biHelp))
        flags |= Qt::WindowContextHelpButtonHint;
    return flags;
}

// The window a form opened now belongs to: its owner's form, else the modal window, else the
// active one; never the form itself or a window of its own.
QWidget *OwnerWindowOf(const TForm &Form, const QWidget &Window) {
    // Refuses null and any window that is, or lies below, the form's own. Making such a window the
    // parent would close a circle of parents in Qt.
    const auto usable = [&Window](QWidget *candidate) {
        for (QWidget *w = candidate; w; w = w->parentWidget())
            if (w == &Window)
                return false;
        return candidate != nullptr;
    };
    // Climbs the whole chain of owners, so a form owned by a component that is itself owned by a
    // control still finds that control's form. An owner without a usable window does not end the
    // search.
    for (TComponent *c = Form.Owner(); c; c = c->Owner())
        if (auto *control = dynamic_cast<TControl *>(c))
            if (QWidget *owner = WidgetOf(GetParentForm(control)); owner && usable(owner->window()))
                return owner->window();
    if (QWidget *modal = QApplication::activeModalWidget(); usable(modal))
        return modal;
    if (QWidget *active = QApplication::activeWindow(); usable(active))
        return active;
    return nullptr;
}

// A count, not a flag, so drivers may overlap: Driving() stays true until the last of them is
// gone.
int ModalDrivers = 0;

} // namespace

// FSelf is a shared cell holding the form's address. Code that may outlive the form, such as
// ShowModal's loop or a queued Release, keeps the cell and finds null in it once the destructor
// has run. The form also enters the screen's list here and leaves it in the destructor.
TForm::TForm(TComponent *AOwner) : TWidgetControl(AOwner), FSelf(std::make_shared<TForm *>(this)) {
    SetVisible(false);
    SetColor(clBtnFace);
    Screen()->FForms.push_back(this);
}

TForm::~TForm() {
    // Called here while the TForm part still exists; from the base class's destructor the call
    // would no longer reach this class's version, and OnDestroy would not run.
    BeforeDestruction();
    *FSelf = nullptr;
    auto &forms = Screen()->FForms;
    forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
}

// May run more than once, for instance ahead of the destructor and again from it. The flag lets
// OnDestroy fire a single time, and it is set before the call so that a handler which gets back
// here does not start over.
void TForm::BeforeDestruction() {
    if (!FDestroyHandled) {
        FDestroyHandled = true;
        if (OnDestroy) {
            try {
                OnDestroy(this);
            } catch (...) {
                ShowHandlerException(std::current_exception());
            }
        }
    }
    // The window may live on for a while after the form, so its pointer back is cut before the
    // base class does its part.
    if (auto *widget = static_cast<TFormWidget *>(WidgetOf(this)))
        widget->Detach();
    TWidgetControl::BeforeDestruction();
}

// The other half of SetActiveControl's FreeNotification: when the active control is removed the
// pointer is cleared, so VisibleChanged does not focus a dead control.
void TForm::Notification(TComponent *AComponent, TOperation Operation) {
    TWidgetControl::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FActiveControl)
        FActiveControl = nullptr;
}

void TForm::CreateWidget() {
    if (HandleAllocated())
        return;
    WidgetsNeeded();
    auto *widget = new TFormWidget(this);
    widget->setWindowTitle(QString::fromStdString(GetCaption()));
    widget->setAutoFillBackground(true);
    // The window must be attached before ApplyWindowStyle, which looks it up with WidgetOf and
    // returns without doing anything when there is none. The children come last, once there is a
    // styled window to hold them.
    AttachWidget(this, widget);
    ApplyWindowStyle();
    CreateChildWidgets(this);
}

void TForm::SetCaption(const std::string &Value) {
    TWidgetControl::SetCaption(Value);
    // With no window yet the stored caption is enough, because CreateWidget reads it.
    if (QWidget *widget = WidgetOf(this))
        widget->setWindowTitle(QString::fromStdString(Value));
}

void TForm::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    TWidgetControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    QWidget *widget = WidgetOf(this);
    // A fixed window has equal minimum and maximum sizes, which would block a new size set by the
    // program, so the limits move along with it. The sizes are read back from the form, not taken
    // from the arguments, so that what the base class settled on counts.
    if (widget && FixedBorder(FBorderStyle))
        widget->setFixedSize(GetWidth(), GetHeight());
}

void TForm::SetFormStyle(TFormStyle Value) {
    // Setting the same value again must not reach ApplyWindowStyle, which would hide and show a
    // visible window for nothing. The two setters below do the same.
    if (FFormStyle == Value)
        return;
    FFormStyle = Value;
    ApplyWindowStyle();
}

void TForm::SetBorderStyle(TFormBorderStyle Value) {
    if (FBorderStyle == Value)
        return;
    FBorderStyle = Value;
    ApplyWindowStyle();
}

void TForm::SetBorderIcons(TBorderIcons Value) {
    if (FBorderIcons == Value)
        return;
    FBorderIcons = Value;
    ApplyWindowStyle();
}

void TForm::ApplyWindowStyle() {
    QWidget *widget = WidgetOf(this);
    if (!widget)
        return;
    // Has to be read before setWindowFlags, which hides the window and so would make the answer
    // false.
    const bool shown = widget->isVisible();
    // New window flags hide a window; it is shown again with them.
    widget->setWindowFlags(WindowFlagsOf(FBorderStyle, FFormStyle, FBorderIcons));
    if (FixedBorder(FBorderStyle)) {
        widget->setFixedSize(GetWidth(), GetHeight());
    } else {
        // Lifts the limits an earlier fixed style may have left: going from bsDialog to bsSizeable
        // would otherwise keep the window at its old size.
        widget->setMinimumSize(0, 0);
        widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    SyncWidget(this);
    if (shown)
        widget->show();
}

// A visible window is asked directly, since the user can maximise or minimise it without the
// form's field being told. While it is hidden, the answer is the state last set by the program.
TWindowState TForm::GetWindowState() const {
    const QWidget *widget = WidgetOf(this);
    if (!widget || !widget->isVisible())
        return FWindowState;
    if (widget->isMaximized())
        return TWindowState::wsMaximized;
    return widget->isMinimized() ? TWindowState::wsMinimized : TWindowState::wsNormal;
}

void TForm::SetWindowState(TWindowState Value) {
    // Stored in any case: a hidden form has no window state to change yet, and VisibleChanged
    // applies the stored one after showing.
    FWindowState = Value;
    QWidget *widget = WidgetOf(this);
    if (widget && widget->isVisible())
        widget->setWindowState(Value == TWindowState::wsMaximized   ? Qt::WindowMaximized
                               : Value == TWindowState::wsMinimized ? Qt::WindowMinimized
                                                                    : Qt::WindowNoState);
}

// The key goes by reference through to the handler, and what the handler leaves in it is what
// eventFilter examines afterwards.
void TForm::KeyDown(uint16_t &Key, TShiftState Shift) {
    if (OnKeyDown)
        OnKeyDown(this, Key, Shift);
}

void TForm::SetActiveControl(TWinControl *Value) {
    if (FActiveControl == Value)
        return;
    FActiveControl = Value;
    // Asks to be told when the control is destroyed; Notification then drops the pointer.
    if (Value)
        Value->FreeNotification(this);
    // In a hidden form the choice is just remembered, and VisibleChanged gives the focus when the
    // window appears.
    if (Value && GetVisible())
        FocusWidget(Value);
}

void TForm::Show() {
    SetVisible(true);
    // Raises and activates the window; the focus stays with the active control.
    FocusWidget(this);
}

void TForm::Hide() {
    SetVisible(false);
}

// Show, Hide and SetVisible all take effect here. The order of showing matters: window first, then
// its parent, place, tab order and modality, and last the things that need a visible window.
void TForm::VisibleChanged() {
    TWidgetControl::VisibleChanged();
    if (!GetVisible()) {
        if (QWidget *widget = WidgetOf(this))
            widget->hide();
        return;
    }
    CreateWidget();
    QWidget *widget = WidgetOf(this);
    // Owned by the window it is opened from, it stays in front of that one and takes input while
    // that one is modal.
    if (QWidget *owner = OwnerWindowOf(*this, *widget); owner != widget->parentWidget())
        widget->setParent(owner, widget->windowFlags());
    PlaceOnScreen();
    ApplyTabOrder(this);
    // Qt takes up a change of modality when a window is shown, so this precedes show(). FModal
    // must therefore be set before Show(), as ShowModal does.
    widget->setWindowModality(FModal ? Qt::ApplicationModal : Qt::NonModal);
    widget->show();
    // SetWindowState acts on a visible window alone, so it cannot move above show().
    SetWindowState(FWindowState);
    if (FActiveControl)
        FocusWidget(FActiveControl);
}

void TForm::PlaceOnScreen() {
    QRect area;
    switch (FPosition) {
    case TPosition::poScreenCenter:
    case TPosition::poDesktopCenter:
    case TPosition::poMainFormCenter:
        // No form is the main one: the screen stands in for it.
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            area = screen->availableGeometry();
        break;
    case TPosition::poOwnerFormCenter:
        if (const QWidget *owner = WidgetOf(dynamic_cast<TForm *>(Owner())))
            area = owner->frameGeometry();
        else if (const QScreen *screen = QGuiApplication::primaryScreen())
            area = screen->availableGeometry();
        break;
    // Other positions keep the bounds the form already has.
    default:
        return;
    }
    if (area.isEmpty())
        return;
    // On a free area of 1920 by 1080 at 0,0 QRect's centre is 959,539, so a form of 400 by 300
    // goes to 759,389. A form larger than the area gets a position beyond its left or top edge.
    SetBounds(area.center().x() - GetWidth() / 2, area.center().y() - GetHeight() / 2, GetWidth(),
              GetHeight());
}

// Runs a message loop of its own until FModalResult is something other than mrNone and the closing
// was not refused. Buttons and Close() merely set that result; the loop notices it after the
// message has been handled.
TModalResult TForm::ShowModal() {
    if (GetVisible() || FModal)
        throw EInvalidOperation("Cannot make a visible window modal");
    WidgetsNeeded();
    // A copy of the shared cell, held on the stack. A handler may delete the form during any
    // message, and after that no member may be touched, FSelf included.
    const std::shared_ptr<TForm *> self = FSelf;
    FModalResult = mrNone;
    FModal = true;
    // A driver announces that something will answer the window, so with one alive the ordinary
    // loop runs even without a display.
    if (HeadlessPlatform() && !TModalDriver::Driving()) {
        // Nobody sees the window to answer it: it closes as the user's cancel would close it.
        FModalResult = mrCancel;
        EndModal();
        FModal = false;
        // Set again because EndModal puts the result back to mrNone when OnClose refuses; without
        // a user to try again, the refusal cannot hold the form open.
        FModalResult = mrCancel;
        return mrCancel;
    }
    Show();
    while (*self) {
        Application()->HandleMessage();
        // Checked straight after the messages, before the first use of a member. The caller gets
        // mrCancel for a form that vanished under it.
        if (!*self)
            return mrCancel;
        if (Application()->GetTerminated())
            FModalResult = mrCancel;
        // EndModal may take the result back, which is why the same test follows it: a result
        // refused with caNone sends the loop round again.
        if (FModalResult != mrNone)
            EndModal();
        if (FModalResult != mrNone)
            break;
    }
    if (!*self)
        return mrCancel;
    // Cleared before Hide(), so that from here on Close() treats the form as an ordinary one.
    FModal = false;
    Hide();
    return FModalResult;
}

// Lets OnClose judge a modal result. caNone clears the result and so keeps the loop going; caFree
// queues the deletion, which leaves the form alive for ShowModal to read the result from. Other
// actions need nothing, as ShowModal hides the form itself.
void TForm::EndModal() {
    TCloseAction action = TCloseAction::caHide;
    DoClose(action);
    if (action == TCloseAction::caNone)
        FModalResult = mrNone;
    else if (action == TCloseAction::caFree)
        Release();
}

void TForm::Close() {
    // For a modal form closing means answering with cancel. OnClose is not asked here, because
    // EndModal asks it when the loop sees the result; doing both would call the handler twice for
    // one close.
    if (FModal) {
        FModalResult = mrCancel;
        return;
    }
    TCloseAction action = TCloseAction::caHide;
    DoClose(action);
    switch (action) {
    case TCloseAction::caNone:
        break;
    case TCloseAction::caHide:
        Hide();
        break;
    case TCloseAction::caMinimize:
        if (QWidget *widget = WidgetOf(this))
            widget->showMinimized();
        break;
    case TCloseAction::caFree:
        Release();
        break;
    }
}

// Callers preset caHide, so a form without a handler is hidden, and a handler has to write only
// when it wants something else.
void TForm::DoClose(TCloseAction &Action) {
    if (OnClose)
        OnClose(this, Action);
}

// The form is often released from one of its own handlers, so it is hidden now and deleted from a
// queued call, after the present event is through. The lambda holds the shared cell: if the form
// is deleted earlier, or Release is called twice, the later call finds null and does nothing.
void TForm::Release() {
    Hide();
    // The call is queued on the application object, so that object has to exist first.
    EnsureGuiApplication();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self = FSelf] {
            if (TForm *form = *self)
                delete form;
        },
        Qt::QueuedConnection);
}

TModalDriver::TModalDriver() {
    ++ModalDrivers;
}

TModalDriver::~TModalDriver() {
    --ModalDrivers;
}

bool TModalDriver::Driving() {
    return ModalDrivers > 0;
}

// ---------------------------------------------------------------------------------------------
// Scroll boxes

int TControlScrollBar::MaxPosition() const {
    const TRect client = FControl->GetClientRect();
    const int extent = FKind == TScrollBarKind::sbHorizontal ? client.Width() : client.Height();
    // The part of the range that does not fit: a range of 300 in a client width of 100 allows
    // positions 0 to 200. Content smaller than the box leaves 0.
    return std::max(0, FRange - extent);
}

void TControlScrollBar::SetPosition(int Value) {
    // With a maximum of 200, a request for 250 from position 50 becomes 200, and the content moves
    // by 50 - 200 = -150. Scrolling forward thus shifts the children left or up.
    const int position = std::clamp(Value, 0, MaxPosition());
    if (position == FPosition)
        return;
    const int delta = FPosition - position;
    // Stored before the children move. ContentExtent adds the position to each child's place, so
    // if the move sets off a new measurement, old position and new places together would give a
    // wrong range.
    FPosition = position;
    if (FKind == TScrollBarKind::sbHorizontal)
        FControl->ScrollBy(delta, 0);
    else
        FControl->ScrollBy(0, delta);
    FControl->UpdateWidgetBars();
}

// While AutoScroll is on, UpdateScrollBars replaces this value at once with the measured extent; a
// range set by hand lasts only with AutoScroll off.
void TControlScrollBar::SetRange(int Value) {
    FRange = std::max(0, Value);
    FControl->UpdateScrollBars();
}

void TControlScrollBar::SetTracking(bool Value) {
    FTracking = Value;
    FControl->UpdateWidgetBars();
}

TScrollBox::TScrollBox(TComponent *AOwner)
    : TWidgetControl(AOwner),
      FHorzScrollBar(std::make_unique<TControlScrollBar>(this, TScrollBarKind::sbHorizontal)),
      FVertScrollBar(std::make_unique<TControlScrollBar>(this, TScrollBarKind::sbVertical)) {
    ControlStyleRef().Include(TControlStyleItem::csAcceptsControls);
    // Comes after both bars have been built in the initialiser list, since GetClientRect and
    // UpdateScrollBars use them without a null test.
    SetBounds(0, 0, 185, 41);
}

TScrollBox::~TScrollBox() {
    BeforeDestruction();
}

void TScrollBox::SetAutoScroll(bool Value) {
    if (FAutoScroll == Value)
        return;
    FAutoScroll = Value;
    UpdateScrollBars();
}

void TScrollBox::ScrollBy(int DeltaX, int DeltaY) {
    if (DeltaX == 0 && DeltaY == 0)
        return;
    // The content moves as a whole: no range is recomputed half-way.
    DisableAlign();
    // Goes over a copy of the list, so a change to the box's own list while bounds are being set
    // cannot upset the loop.
    for (TControl *child : std::vector<TControl *>(Controls()))
        child->SetBounds(child->GetLeft() + DeltaX, child->GetTop() + DeltaY, child->GetWidth(),
                         child->GetHeight());
    EnableAlign();
}

TRect TScrollBox::GetClientRect() {
    // The room left beside the bars marked as shown. UpdateScrollBars must therefore settle FShown
    // before anything that asks for this, MaxPosition included.
    return Rect(0, 0, std::max(0, GetWidth() - (FVertScrollBar->FShown ? ScrollBarSize : 0)),
                std::max(0, GetHeight() - (FHorzScrollBar->FShown ? ScrollBarSize : 0)));
}

void TScrollBox::AlignControls(TControl *AControl, TRect &Rect) {
    TWidgetControl::AlignControls(AControl, Rect);
    // Follows the alignment, because the extent is measured from where the children ended up.
    UpdateScrollBars();
}

// Measures the far edge of the visible children as if nothing were scrolled. With position 50, a
// child at -30 and 100 wide gives -30 + 100 + 50 = 120. Without the position the range would
// shrink as the user scrolls.
int TScrollBox::ContentExtent(TScrollBarKind Kind) const {
    const bool horizontal = Kind == TScrollBarKind::sbHorizontal;
    const int position = horizontal ? FHorzScrollBar->FPosition : FVertScrollBar->FPosition;
    int extent = 0;
    for (const TControl *child : Controls())
        if (child->GetVisible())
            extent = std::max(extent, horizontal ? child->GetLeft() + child->GetWidth() + position
                                                 : child->GetTop() + child->GetHeight() + position);
    return extent;
}

void TScrollBox::UpdateScrollBars() {
    // Moving the content back into range can lead here again through ScrollBy and the alignment.
    // The nested call returns at once, and the outer one finishes with settled values.
    if (FUpdating)
        return;
    const TValueGuard updating(FUpdating, true);
    if (FAutoScroll) {
        FHorzScrollBar->FRange = ContentExtent(TScrollBarKind::sbHorizontal);
        FVertScrollBar->FRange = ContentExtent(TScrollBarKind::sbVertical);
    }
    // One bar's room can make the other needed.
    const int h = FHorzScrollBar->FRange;
    const int v = FVertScrollBar->FRange;
    // Take a box of 100 by 100, bars 16 wide and content 110 wide and 95 tall. The height fits at
    // first, the width does not, and the horizontal bar leaves 84 of height, so the vertical bar
    // is needed after all.
    bool vertical = v > GetHeight();
    const bool horizontal = h > GetWidth() - (vertical ? ScrollBarSize : 0);
    if (horizontal && !vertical)
        vertical = v > GetHeight() - ScrollBarSize;
    FHorzScrollBar->FShown = horizontal;
    FVertScrollBar->FShown = vertical;
    // Positions past the new ends come back, moving the content with them.
    for (TControlScrollBar *bar : {FHorzScrollBar.get(), FVertScrollBar.get()})
        bar->SetPosition(bar->FPosition);
    UpdateWidgetBars();
}

namespace {

// The scroll box's widget: its children's widgets and, above them, the two bars.
class TScrollBoxWidget : public QWidget {
public:
    TScrollBoxWidget(TScrollBox *Box, QWidget *Parent)
        : QWidget(Parent), Horizontal(new QScrollBar(Qt::Horizontal, this)),
          Vertical(new QScrollBar(Qt::Vertical, this)) {
        for (QScrollBar *bar : {Horizontal, Vertical}) {
            TControlScrollBar *own = bar == Horizontal ? Box->GetHorzScrollBar() : Box->GetVertScrollBar();
            QObject::connect(bar, &QScrollBar::valueChanged, this, [own](int value) {
                // A value the bar already has is no user's move and is dropped. The other values
                // go through SetPosition, which moves the content and then writes the result back
                // to the widget.
                if (value != own->GetPosition())
                    DispatchEvent([own, value] { own->SetPosition(value); });
            });
        }
    }
    QScrollBar *Horizontal;
    QScrollBar *Vertical;
};

void ShowBar(QScrollBar &Bar, const TControlScrollBar &Own, const QRect &Place, int Page) {
    // Setting the range or value makes Qt emit valueChanged, which would come back as if the user
    // had scrolled, so signals are held until the bar is complete.
    const QSignalBlocker quiet(&Bar);
    Bar.setVisible(Own.IsScrollBarVisible());
    Bar.setGeometry(Place);
    Bar.setRange(0, Own.MaxPosition());
    Bar.setPageStep(std::max(1, Page));
    Bar.setSingleStep(std::max(1, Own.GetIncrement()));
    Bar.setTracking(Own.GetTracking());
    // Follows setRange, since Qt limits a value to the range in force when it is set.
    Bar.setValue(Own.GetPosition());
    // Child widgets created later would lie above the bar, so it is brought to the front on each
    // update.
    Bar.raise();
}

} // namespace

void TScrollBox::UpdateWidgetBars() {
    // The cast holds because CreateWidget attaches a TScrollBoxWidget for the box; before that
    // there is no widget and nothing to update.
    auto *widget = static_cast<TScrollBoxWidget *>(WidgetOf(this));
    if (!widget)
        return;
    const TRect client = GetClientRect();
    // Each bar lies just outside the client area, and is as long as that area, so with both shown
    // the corner between them stays free. The page step is the visible extent.
    ShowBar(*widget->Horizontal, *FHorzScrollBar, QRect(0, client.Height(), client.Width(), ScrollBarSize),
            client.Width());
    ShowBar(*widget->Vertical, *FVertScrollBar, QRect(client.Width(), 0, ScrollBarSize, client.Height()),
            client.Height());
}

void TScrollBox::CreateWidget() {
    if (HandleAllocated())
        return;
    WidgetsNeeded();
    auto *widget = new TScrollBoxWidget(this, ParentWidgetOf(this));
    widget->setAutoFillBackground(true);
    AttachWidget(this, widget);
    CreateChildWidgets(this);
    // After the children, so that the bars are raised above them and take up the positions set
    // before the widget existed.
    UpdateWidgetBars();
}

// ---------------------------------------------------------------------------------------------
// The screen

TScreen::TScreen() : TComponent(nullptr) {}

TScreen::~TScreen() {
    BeforeDestruction();
}

void TScreen::SetCursor(TCursor Value) {
    if (FCursor == Value)
        return;
    FCursor = Value;
    EnsureGuiApplication();
    // One override at a time: a new pointer replaces the old one, the default drops it.
    if (Value == crDefault) {
        // Qt keeps override cursors on a stack, so one restore might uncover another; the loop
        // goes on until none is left.
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        return;
    }
    const QCursor cursor(QtCursorShapeOf(Value));
    // Changing the top entry keeps the stack from growing when one pointer follows another.
    if (QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(cursor);
    else
        QGuiApplication::setOverrideCursor(cursor);
}

TForm *TScreen::GetForms(int Index) const {
    // Valid indexes run from 0 to the count less one: with three forms, 3 already throws.
    if (Index < 0 || Index >= GetFormCount())
        throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
    return FForms[static_cast<size_t>(Index)];
}

TControl *TScreen::GetActiveControl() const {
    EnsureGuiApplication();
    return ControlOfWidget(QApplication::focusWidget());
}

TScreen *Screen() {
    // Never destroyed: forms of static lifetime still leave its list after the statics are gone.
    static TScreen *const instance = Create<TScreen>();
    return instance;
}

void RegisterFormsClasses() {
    // The initialiser of a function's static runs once, so repeated calls register nothing twice,
    // and a second thread waits until the first is done.
    static const bool done = [] {
        RegisterControlsClasses();
        // The window options that the preview components publish.
        RegisterEnum<TWindowState>("TWindowState", {"wsNormal", "wsMinimized", "wsMaximized"});
        RegisterEnum<TFormStyle>("TFormStyle", {"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"});
        RegisterEnum<TPosition>("TPosition", {"poDesigned", "poDefault", "poDefaultPosOnly",
                                              "poDefaultSizeOnly", "poScreenCenter", "poDesktopCenter",
                                              "poMainFormCenter", "poOwnerFormCenter"});
        RegisterEnum<TBorderIcon>("TBorderIcon", {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"});
        RegisterClass<TForm, TCustomForm>("TForm").Factory();
        RegisterClass<TScrollBox, TWinControl>("TScrollBox")
            .Factory()
            .Bool("AutoScroll", &TScrollBox::GetAutoScroll, &TScrollBox::SetAutoScroll, true);
        return true;
    }();
    (void)done;
}

TApplication *Application() {
    // Constructed inside the holder's initialisation, so the holder is destroyed before the Qt
    // statics that the application's construction brought to life.
    static const std::unique_ptr<TApplication> instance = [] {
        // If this throws, the static stays uninitialised and the next call tries again.
        // TApplication's constructor must not call Application() itself, since entering this
        // initialisation a second time is undefined.
        if (!IsMainThread())
            throw EThread("The application must be created on the main thread");
        return std::unique_ptr<TApplication>(Create<TApplication>());
    }();
    return instance.get();
}

} // namespace kp
