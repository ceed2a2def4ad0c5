// The widgets of the window classes. One table maps each control on screen to its widget; the
// widget pointers are guarded, so a child whose widget went with its parent's finds it gone.
// Everything here runs on the user-interface thread.
#include "Widgets.h"

#include "Forms.h"
#include "Graphics.h"
#include "GraphicsQt.h"
#include "WidgetsQt.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>

#include <algorithm>
#include <vector>

#include <unordered_map>

namespace kp {

namespace {

// Keeps each control's Qt widget in step with the control, which holds the state. AttachWidget
// enters a widget in the table and SyncWidget copies the control's state onto it, both then and
// whenever a property of the control changes. DestroyWidget takes the entry out again, and the
// count of events under way decides whether the widget dies at once or later. The remaining
// functions translate Qt's mouse and alignment values and report exceptions that handlers let
// escape.
std::unordered_map<const TControl *, QPointer<QWidget>> &WidgetTable() {
    // Never destroyed: controls of static lifetime may ask after the program's statics are gone.
    static auto *table = new std::unordered_map<const TControl *, QPointer<QWidget>>;
    return *table;
}

// A count rather than a flag, because a handler can start another event inside its own: leaving
// the inner one goes from 2 to 1, and InEventDispatch stays true until the outermost has ended.
int EventDepth = 0;

// The control's colours go to the active and inactive groups only: the disabled group keeps the
// grey text a disabled control shows. An edit's colour is the field it types into.
QPalette PaletteOf(TControl &Control, const QWidget &Widget) {
    QPalette palette = Widget.palette();
    const QColor back = ToQColor(Control.GetColor());
    const QColor text = ToQColor(Control.GetFont()->GetColor());
    const bool field = qobject_cast<const QLineEdit *>(&Widget) || qobject_cast<const QComboBox *>(&Widget);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, back);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::ButtonText, text);
        if (field) {
            palette.setColor(group, QPalette::Base, back);
            palette.setColor(group, QPalette::Text, text);
        }
    }
    const QColor grey = ToQColor(clGrayText);
    palette.setColor(QPalette::Disabled, QPalette::Window, back);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(QPalette::Disabled, role, grey);
    if (field)
        palette.setColor(QPalette::Disabled, QPalette::Base, back);
    return palette;
}

} // namespace

void WidgetsNeeded() {
    EnsureGuiApplication();
    // The cast also fails for a plain QGuiApplication. Qt aborts the process when a widget is
    // built without a QApplication, so this raises first.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        throw EInvalidOperation("Windows need the Qt application to be a QApplication");
}

bool HeadlessPlatform() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

QWidget *WidgetOf(const TControl *Control) {
    const auto &table = WidgetTable();
    const auto it = table.find(Control);
    // Null has two causes: no entry, or an entry whose widget Qt has already deleted.
    return it == table.end() ? nullptr : it->second.data();
}

TControl *ControlOfWidget(const QWidget *Widget) {
    // Entries of deleted widgets hold null, so a null Widget would match one of them and return an
    // unrelated control.
    if (!Widget)
        return nullptr;
    for (const auto &[control, widget] : WidgetTable())
        if (widget.data() == Widget)
            return const_cast<TControl *>(control);
    return nullptr;
}

QWidget *ParentWidgetOf(const TControl *Control) {
    return Control->GetParent() ? WidgetOf(Control->GetParent()) : nullptr;
}

void AttachWidget(TControl *Control, QWidget *Widget) {
    // The entry must exist before SyncWidget runs, since that finds the widget through the table.
    WidgetTable()[Control] = Widget;
    SyncWidget(Control);
}

bool WidgetExists(const TControl *Control) {
    return WidgetOf(Control) != nullptr;
}

void DestroyWidget(const TControl *Control) {
    auto &table = WidgetTable();
    const auto it = table.find(Control);
    if (it == table.end())
        return;
    // Copied before the erase, which destroys the stored pointer and ends the iterator. With the
    // entry gone first, whatever the deletion sets off already finds the control without a widget.
    const QPointer<QWidget> widget = it->second;
    table.erase(it);
    if (!widget)
        return;
    if (InEventDispatch()) {
        // Qt still works with the widget (or a child of it) after the handler returns.
        widget->hide();
        widget->deleteLater();
        return;
    }
    // Child widgets die too; their controls' entries stay behind as null until each is destroyed
    // or attached anew.
    delete widget.data();
}

void CreateChildWidgets(TWinControl *Parent) {
    // Walks a copy of the list, so a CreateWidget that changes the parent's children cannot
    // invalidate the loop.
    for (TControl *child : std::vector<TControl *>(Parent->Controls()))
        if (auto *widgetControl = dynamic_cast<IWidgetControl *>(child))
            widgetControl->CreateWidget();
}

void SyncWidget(TControl *Control) {
    QWidget *widget = WidgetOf(Control);
    if (!widget)
        return;
    const QRect bounds(Control->GetLeft(), Control->GetTop(), Control->GetWidth(), Control->GetHeight());
    if (widget->isWindow()) {
        // A window's position is its frame's; its visibility is the form's to manage.
        if (widget->pos() != bounds.topLeft())
            widget->move(bounds.topLeft());
        if (widget->size() != bounds.size())
            widget->resize(bounds.size());
    } else {
        if (widget->geometry() != bounds)
            widget->setGeometry(bounds);
        widget->setVisible(Control->GetVisible());
    }
    widget->setEnabled(Control->GetEnabled());
    const QFont &font = ToQFont(*Control->GetFont());
    if (widget->font() != font)
        widget->setFont(font);
    widget->setPalette(PaletteOf(*Control, *widget));
}

void RepaintWidget(const TControl *Control) {
    if (QWidget *widget = WidgetOf(Control))
        widget->repaint();
}

void UpdateWidgetLater(const TControl *Control) {
    if (QWidget *widget = WidgetOf(Control))
        widget->update();
}

void FocusWidget(const TControl *Control) {
    QWidget *widget = WidgetOf(Control);
    if (!widget)
        return;
    if (!widget->isWindow()) {
        widget->setFocus();
        return;
    }
    // The window comes to the front; which of its controls has the focus is the form's to say
    // (its active control), else Qt's first in the Tab sequence.
    if (!HeadlessPlatform())
        widget->raise();
    widget->activateWindow();
}

namespace {

// The Tab sequence under Parent, depth first: a container's controls follow it.
void CollectTabSequence(const TWinControl *Parent, std::vector<QWidget *> &Sequence) {
    struct TEntry {
        int Order;
        TWinControl *Control;
        const IWidgetControl *WidgetControl;
        QWidget *Widget;
    };
    std::vector<TEntry> entries;
    for (TControl *child : Parent->Controls()) {
        const auto *widgetControl = dynamic_cast<const IWidgetControl *>(child);
        auto *winControl = dynamic_cast<TWinControl *>(child);
        QWidget *widget = widgetControl && winControl ? WidgetOf(child) : nullptr;
        if (!widget)
            continue;
        const int order = widgetControl->GetTabOrder();
        entries.push_back(
            {order < 0 ? static_cast<int>(entries.size()) : order, winControl, widgetControl, widget});
    }
    // Equal orders keep the order of creation.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TEntry &a, const TEntry &b) { return a.Order < b.Order; });
    for (const TEntry &entry : entries) {
        SyncTabStop(entry.Control, entry.WidgetControl->GetTabStop());
        Sequence.push_back(entry.Widget);
        CollectTabSequence(entry.Control, Sequence);
    }
}

} // namespace

void SyncTabStop(const TControl *Control, bool TabStop) {
    QWidget *widget = WidgetOf(Control);
    if (!widget || widget->focusPolicy() == Qt::NoFocus)
        return;
    const int policy = TabStop ? widget->focusPolicy() | Qt::TabFocus : widget->focusPolicy() & ~Qt::TabFocus;
    widget->setFocusPolicy(static_cast<Qt::FocusPolicy>(policy));
}

void ApplyTabOrder(TWinControl *Form) {
    std::vector<QWidget *> sequence;
    CollectTabSequence(Form, sequence);
    for (size_t i = 1; i < sequence.size(); ++i)
        QWidget::setTabOrder(sequence[i - 1], sequence[i]);
}

TMouseButton MouseButtonOf(Qt::MouseButton Button) {
    switch (Button) {
    case Qt::RightButton:
        return TMouseButton::mbRight;
    case Qt::MiddleButton:
        return TMouseButton::mbMiddle;
    default:
        return TMouseButton::mbLeft;
    }
}

TShiftState ShiftStateOf(const QMouseEvent &Event) {
    TShiftState shift;
    const Qt::KeyboardModifiers keys = Event.modifiers();
    if (keys & Qt::ShiftModifier)
        shift.Include(TShiftStateItem::ssShift);
    if (keys & Qt::ControlModifier)
        shift.Include(TShiftStateItem::ssCtrl);
    if (keys & Qt::AltModifier)
        shift.Include(TShiftStateItem::ssAlt);
    // On a release, buttons() no longer holds the released button, only button() does. Releasing
    // left while right is held gives ssLeft and ssRight; a plain move adds nothing through
    // button().
    const Qt::MouseButtons buttons = Event.buttons() | Event.button();
    if (buttons & Qt::LeftButton)
        shift.Include(TShiftStateItem::ssLeft);
    if (buttons & Qt::RightButton)
        shift.Include(TShiftStateItem::ssRight);
    if (buttons & Qt::MiddleButton)
        shift.Include(TShiftStateItem::ssMiddle);
    return shift;
}

Qt::Alignment QtAlignmentOf(TAlignment Alignment) {
    switch (Alignment) {
    case TAlignment::taRightJustify:
        return Qt::AlignRight;
    case TAlignment::taCenter:
        return Qt::AlignHCenter;
    default:
        return Qt::AlignLeft;
    }
}

bool InEventDispatch() {
    return EventDepth > 0;
}

void EnterEventDispatch() {
    ++EventDepth;
}

void LeaveEventDispatch() {
    --EventDepth;
}

// Error must hold an exception, and rethrowing it is how its type is recovered. DispatchEvent
// calls this before it leaves the event, so widgets destroyed while the message shows are still
// freed later.
void ShowHandlerException(const std::exception_ptr &Error) {
    try {
        std::rethrow_exception(Error);
    } catch (const EAbort &) {
    } catch (const std::exception &e) {
        Application()->ShowException(e.what());
    } catch (...) {
        Application()->ShowException("Unknown error");
    }
}

} // namespace kp
