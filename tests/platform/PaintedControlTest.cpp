// The painted control and the scroll box on the offscreen platform: the widget shows what Paint
// draws and passes the mouse to the control; the scroll bars' widgets move the content.
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Menus.h"
#include "platform/StdCtrls.h"

#include "WidgetsQt.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace kp {
namespace {

class TRedControl : public TPaintedControl {
public:
    using TPaintedControl::TPaintedControl;
    // One log for all the handlers, in order of arrival, so a single comparison finds missing,
    // extra and swapped events.
    std::string Seen;
    void Click() override { Seen += "click "; }
    void DblClick() override { Seen += "double "; }
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override {
        Seen += std::string(Button == TMouseButton::mbRight ? "right " : "left ") +
                (Shift.Contains(TShiftStateItem::ssCtrl) ? "ctrl " : "") + std::to_string(X) + "," +
                std::to_string(Y) + " ";
    }

protected:
    // The canvas counts from the control's own corner, so the fill starts at 0,0 although the
    // control sits at 10,10 on its form.
    void Paint() override {
        GetCanvas()->GetBrush()->SetColor(clRed);
        GetCanvas()->FillRect(Rect(0, 0, GetWidth(), GetHeight()));
    }
};

void SendMouse(QWidget *Widget, QEvent::Type Type, Qt::MouseButton Button, QPoint At,
               Qt::KeyboardModifiers Keys = Qt::NoModifier) {
    // The button is passed both as the one that changed and as the one held down. sendEvent
    // delivers before it returns and does not take ownership, so the event can live on the stack
    // and the log can be read straight after.
    QMouseEvent event(Type, At, Widget->mapToGlobal(At), Button, Button, Keys);
    QCoreApplication::sendEvent(Widget, &event);
}

TEST(PaintedControlTest, TheWidgetShowsThePaintingAndPassesTheMouse) {
    TForm form(nullptr);
    // Create makes the form the owner, which frees the control; SetParent separately decides where
    // it is shown.
    auto *control = Create<TRedControl>(&form);
    control->SetParent(&form);
    control->SetBounds(10, 10, 40, 30);
    form.Show();
    QWidget *widget = WidgetOf(control);
    ASSERT_NE(widget, nullptr);
    const QImage shot = widget->grab().toImage();
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(Qt::red));
    // The press logs "left ctrl 3,4 ", the release over the control "click " and the double click
    // "double " without another MouseDown. The right button logs its press but no click, and the
    // last release at x 70 lies beyond the width of 40 and adds nothing.
    SendMouse(widget, QEvent::MouseButtonPress, Qt::LeftButton, {3, 4}, Qt::ControlModifier);
    SendMouse(widget, QEvent::MouseButtonRelease, Qt::LeftButton, {3, 4});
    SendMouse(widget, QEvent::MouseButtonDblClick, Qt::LeftButton, {3, 4});
    SendMouse(widget, QEvent::MouseButtonPress, Qt::RightButton, {7, 8});
    SendMouse(widget, QEvent::MouseButtonRelease, Qt::RightButton, {7, 8});
    SendMouse(widget, QEvent::MouseButtonRelease, Qt::LeftButton, {70, 8}); // let go outside
    EXPECT_EQ(control->Seen, "left ctrl 3,4 click double right 7,8 ");
}

TEST(PaintedControlTest, AScrollBoxScrollsItsChildrenByItsBars) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 300);
    auto *box = Create<TScrollBox>(&form);
    box->SetParent(&form);
    box->SetBounds(0, 0, 200, 100);
    auto *child = Create<TRedControl>(&form);
    child->SetParent(box);
    child->SetBounds(0, 0, 150, 400);
    EXPECT_TRUE(box->GetVertScrollBar()->IsScrollBarVisible());
    EXPECT_FALSE(box->GetHorzScrollBar()->IsScrollBarVisible());
    // The visible vertical bar takes its width from the client area. The range is the child's
    // lower edge, 400, and the last position is that less the visible height: 400 - 100 = 300.
    EXPECT_EQ(box->ClientWidth(), 200 - TScrollBox::ScrollBarSize);
    EXPECT_EQ(box->GetVertScrollBar()->GetRange(), 400);
    EXPECT_EQ(box->GetVertScrollBar()->MaxPosition(), 300);
    form.Show();
    const auto bars = WidgetOf(box)->findChildren<QScrollBar *>();
    QScrollBar *vertical = nullptr;
    // The box may have a widget for either direction, so the bar is picked by its orientation and
    // not by its place in the list.
    for (QScrollBar *bar : bars)
        if (bar->orientation() == Qt::Vertical)
            vertical = bar;
    ASSERT_NE(vertical, nullptr);
    EXPECT_TRUE(vertical->isVisible());
    EXPECT_EQ(vertical->maximum(), 300);
    // Setting the value raises the same change signal as a drag. The position moves the child
    // object itself, from top 0 to -120, and its widget has to follow.
    vertical->setValue(120); // the user drags the thumb
    EXPECT_EQ(box->GetVertScrollBar()->GetPosition(), 120);
    EXPECT_EQ(child->GetTop(), -120);
    EXPECT_EQ(WidgetOf(child)->y(), -120);
    // A position past the end is held at 300, and the widget's thumb must be moved along although
    // the change came from code.
    box->GetVertScrollBar()->SetPosition(1000);
    EXPECT_EQ(child->GetTop(), -300);
    EXPECT_EQ(vertical->value(), 300);
    // A smaller content brings the position back within range.
    child->SetHeight(150);
    // The content is now 150 high in a view of 100, so the last position is 50, and the old 300 is
    // cut down to it with the child moved to match.
    EXPECT_EQ(box->GetVertScrollBar()->GetPosition(), 50);
    EXPECT_EQ(child->GetTop(), -50);
}

TEST(PaintedControlTest, MenuItemsOwnTheirSubItems) {
    TPopupMenu menu(nullptr);
    auto *item = Create<TMenuItem>(&menu);
    int clicks = 0;
    item->OnClick = [&](TObject *) { ++clicks; };
    menu.GetItems()->Add(item);
    item->Click();
    // A disabled item ignores Click, so the count stays at 1 after the second call.
    item->SetEnabled(false);
    item->Click();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(ShortCutToText(ShortCut('F', {TShiftStateItem::ssCtrl, TShiftStateItem::ssShift})),
              "Ctrl+Shift+F");
    {
        // The block ends the life of the form and of the control it owns while the menu still
        // refers to that control. The menu has to forget it, or it would keep a dangling pointer.
        TForm form(nullptr);
        auto *owner = Create<TRedControl>(&form);
        menu.SetPopupComponent(owner);
        EXPECT_EQ(menu.GetPopupComponent(), owner);
    }
    EXPECT_EQ(menu.GetPopupComponent(), nullptr);
    menu.Popup(10, 10); // nobody could choose offscreen: nothing opens
    // The item must leave the menu's list when it is deleted first, or the menu would later reach
    // freed memory.
    delete item;
    EXPECT_EQ(menu.GetItems()->Count(), 0);
}

TEST(PaintedControlTest, KeyPreviewShowsTheFormEveryKeyFirst) {
    TForm form(nullptr);
    auto *edit = Create<TEdit>(&form);
    edit->SetParent(&form);
    std::vector<uint16_t> seen;
    form.OnKeyDown = [&](TObject *, uint16_t &Key, TShiftState Shift) {
        seen.push_back(Key);
        if (Key == VK_NEXT && Shift.Contains(TShiftStateItem::ssCtrl))
            Key = 0; // handled: the edit never sees it
    };
    form.Show();
    QWidget *line = WidgetOf(edit);
    // The event goes straight to the line edit, as if it had the focus. The key code is what the
    // form's handler sees translated, while the text is what the edit inserts.
    const auto press = [&](int Key, Qt::KeyboardModifiers Keys, const QString &Text) {
        QKeyEvent event(QEvent::KeyPress, Key, Keys, Text);
        QCoreApplication::sendEvent(line, &event);
    };
    press(Qt::Key_A, Qt::NoModifier, "a");
    EXPECT_TRUE(seen.empty()); // no key preview yet
    form.SetKeyPreview(true);
    press(Qt::Key_A, Qt::NoModifier, "a");
    press(Qt::Key_PageDown, Qt::ControlModifier, "");
    press(Qt::Key_F3, Qt::NoModifier, "");
    // Qt's codes arrive as virtual key codes. The first "a" went in before the preview was on, so
    // it is missing here but counts in the edit's "aa"; the other two keys carry no text.
    EXPECT_EQ(seen, (std::vector<uint16_t>{'A', VK_NEXT, VK_F3}));
    EXPECT_EQ(edit->GetText(), "aa");
}

TEST(PaintedControlTest, PanelsSplittersAndWindowStates) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 400, 300);
    auto *panel = Create<TPanel>(&form);
    panel->SetParent(&form);
    panel->SetBounds(0, 0, 200, 100);
    panel->SetBorderWidth(1);
    // One pixel of border and one of bevel on each side make 2, so 200 by 100 leaves 2,2 to
    // 198,98.
    EXPECT_EQ(panel->GetClientRect(), Rect(2, 2, 198, 98)); // border and the raised bevel
    auto *top = Create<TPanel>(&form);
    top->SetParent(panel);
    top->SetHeight(30);
    top->SetAlign(TAlign::alTop);
    EXPECT_EQ(top->GetBoundsRect(), Rect(2, 2, 198, 32));
    auto *splitter = Create<TSplitter>(&form);
    splitter->SetParent(panel);
    // Its top of 32 equals the lower edge of the panel above, so it is aligned beneath that panel,
    // which is the one it resizes.
    splitter->SetBounds(0, 32, 10, 3);
    splitter->SetAlign(TAlign::alTop);
    splitter->MoveBy(12);
    // The height grows from 30 to 42, and the splitter follows to 2 + 42 = 44.
    EXPECT_EQ(top->GetHeight(), 42);
    EXPECT_EQ(splitter->GetTop(), 44);
    // 42 - 100 would be negative; the height stops at 1.
    splitter->MoveBy(-100);
    EXPECT_EQ(top->GetHeight(), 1);
    // The state is set before the form is shown, so it has to be kept and applied to the window by
    // Show.
    form.SetWindowState(TWindowState::wsMaximized);
    form.Show();
    EXPECT_TRUE(WidgetOf(&form)->isMaximized());
    EXPECT_EQ(form.GetWindowState(), TWindowState::wsMaximized);
    form.SetWindowState(TWindowState::wsNormal);
    EXPECT_EQ(form.GetWindowState(), TWindowState::wsNormal);
}

} // namespace
} // namespace kp
