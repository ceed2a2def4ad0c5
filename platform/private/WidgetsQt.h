// The Qt side of the window classes, for platform units and their tests only: the widget of each
// control on screen, and the guard every call from a Qt event into the control objects goes
// through (it counts the events under way and keeps exceptions out of Qt).
#pragma once

#include "platform/Widgets.h"

#include <QMouseEvent>
#include <QWidget>

#include <exception>
#include <string>
#include <utility>

namespace kp {

// Makes sure the Qt application can make widgets (EInvalidOperation for a host's application
// without widgets).
void WidgetsNeeded();
// The offscreen (or minimal) platform: windows exist, but nobody sees or stacks them.
bool HeadlessPlatform();
// The control's widget, or null while it has none.
QWidget *WidgetOf(const TControl *Control);
// The control whose widget Widget is, or null.
TControl *ControlOfWidget(const QWidget *Widget);
// The widget the control's widget goes into: its parent's (null when the parent has none).
QWidget *ParentWidgetOf(const TControl *Control);
// Records Widget as the control's and puts the control's state onto it.
void AttachWidget(TControl *Control, QWidget *Widget);

// The mouse button of a Qt mouse event, and the keys and buttons held during it.
TMouseButton MouseButtonOf(Qt::MouseButton Button);
TShiftState ShiftStateOf(const QMouseEvent &Event);

// The horizontal alignment of a text.
Qt::Alignment QtAlignmentOf(TAlignment Alignment);

// A file dialog's filter ("Text|*.txt|All|*.*") as Qt writes it ("Text (*.txt);;All (*.*)").
QString QtFilterOf(const std::string &Filter);

// Whether Qt is delivering an event to the control objects now.
bool InEventDispatch();
void EnterEventDispatch();
void LeaveEventDispatch();
// Shows the message of an exception a handler let escape (nothing for a silent abort).
void ShowHandlerException(const std::exception_ptr &Error);

// Runs Handler for a Qt event: Qt must not see an exception, so one that escapes is shown.
template <typename F> void DispatchEvent(F &&Handler) {
    EnterEventDispatch();
    try {
        std::forward<F>(Handler)();
    } catch (...) {
        ShowHandlerException(std::current_exception());
    }
    LeaveEventDispatch();
}

} // namespace kp
