// The edits, combo boxes, check boxes, radio buttons and group boxes, and the form's title-bar
// buttons, activation events and the screen's pointer, on the offscreen platform: values set on
// the objects reach the widgets, and what the user does on a widget comes back into the object.
#include "platform/StdCtrls.h"
#include "platform/Buttons.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"

#include "GraphicsQt.h"
#include "WidgetsQt.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace kp {
namespace {

// What typing Text into the widget does.
void Type(QWidget *Widget, const std::string &Text) {
    // Each character is sent as its own key press, in order, so the widget has handled the whole
    // text when the function returns.
    for (const char c : Text) {
        // The key code is counted from Qt::Key_0, so '3' gives Qt::Key_0 + 3. The sum names the
        // right key for digits, which is what the tests here type. The event lives on the stack,
        // as sendEvent delivers it at once and does not take it over.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (c - '0'), Qt::NoModifier, QString(QChar(c)));
        QCoreApplication::sendEvent(Widget, &press);
    }
}

// The form is passed as the owner whatever the parent is, so a control inside a group box still
// belongs to the form. Without a Parent the control sits on the form itself.
template <typename C> C *Place(TForm &Form, TWinControl *Parent = nullptr) {
    auto *control = Create<C>(&Form);
    control->SetParent(Parent ? Parent : &Form);
    return control;
}

TEST(StdCtrlsTest, AnEditReportsEveryChangeOfItsText) {
    TForm form(nullptr);
    auto *edit = Place<TEdit>(form);
    std::vector<std::string> seen;
    // The handler reads the text back from the edit, so the list also shows that the new text is
    // already in place when the event comes.
    edit->OnChange = [&](TObject *) { seen.push_back(edit->GetText()); };
    edit->SetText("12");
    edit->SetText("12"); // no change, no event
    form.Show();
    // The text was set before the form was shown, so the widget has to take it over from the
    // object.
    auto *line = qobject_cast<QLineEdit *>(WidgetOf(edit));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text().toStdString(), "12");
    Type(line, "3");
    EXPECT_EQ(edit->GetText(), "123");
    // Three changes were tried and two are reported: the repeated "12" adds nothing, and the typed
    // key adds "123".
    EXPECT_EQ(seen, (std::vector<std::string>{"12", "123"}));
    edit->SetReadOnly(true);
    EXPECT_TRUE(line->isReadOnly());
}

TEST(StdCtrlsTest, AComboBoxKeepsItsChoiceWithinItsItems) {
    TForm form(nullptr);
    auto *box = Place<TComboBox>(form);
    box->SetStyle(TComboBoxStyle::csDropDownList);
    TObject tag;
    box->GetItems()->Add("Default");
    box->GetItems()->AddObject("Draft", &tag);
    int changes = 0;
    box->OnChange = [&](TObject *) { ++changes; };
    // The index is chosen before the form is shown; the widget has to start with it further down.
    box->SetItemIndex(1);
    EXPECT_EQ(box->GetText(), "Draft");
    box->SetItemIndex(5); // outside: ignored
    EXPECT_EQ(box->GetItemIndex(), 1);
    EXPECT_EQ(changes, 0); // a choice set in code is no user's
    form.Show();
    auto *widget = qobject_cast<QComboBox *>(WidgetOf(box));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->count(), 2);
    EXPECT_EQ(widget->currentIndex(), 1);
    EXPECT_FALSE(widget->isEditable());
    // The user's choice, as the widget reports it.
    emit widget->activated(0);
    // In Qt, activated stands for a choice by the user, while currentIndexChanged also follows
    // changes made in code. That difference is what lets the object count one change here and none
    // for SetItemIndex.
    EXPECT_EQ(box->GetItemIndex(), 0);
    EXPECT_EQ(changes, 1);
    box->GetItems()->Add("PDF");
    EXPECT_EQ(widget->count(), 3);
    // Emitting the signal by hand did not move the widget's own index, which was 1. Finding 0 here
    // means the object's choice was carried back to the widget, and that adding an item kept it.
    EXPECT_EQ(widget->currentIndex(), 0);
    box->GetItems()->Clear();
    // With no items left no index is valid, so the choice falls back to -1 instead of staying at
    // 0.
    EXPECT_EQ(box->GetItemIndex(), -1);
    EXPECT_EQ(widget->count(), 0);
}

TEST(StdCtrlsTest, AnEditableComboBoxTakesTypedText) {
    TForm form(nullptr);
    auto *box = Place<TComboBox>(form);
    // The text is split at its line ends, which puts 50 at index 0 and 100 at index 1.
    box->GetItems()->SetText("50\n100\n");
    form.Show();
    auto *widget = qobject_cast<QComboBox *>(WidgetOf(box));
    ASSERT_TRUE(widget->isEditable());
    // An editable combo box takes its text in an inner line edit, so the keys go there. Text equal
    // to an item also selects that item, here index 1.
    Type(widget->lineEdit(), "100");
    EXPECT_EQ(box->GetText(), "100");
    EXPECT_EQ(box->GetItemIndex(), 1);
}

TEST(StdCtrlsTest, ChecksAndRadioButtonsFollowClicks) {
    TForm form(nullptr);
    auto *check = Place<TCheckBox>(form);
    auto *group = Place<TGroupBox>(form);
    auto *first = Place<TRadioButton>(form, group);
    auto *second = Place<TRadioButton>(form, group);
    auto *outside = Place<TRadioButton>(form);
    check->SetCaption("Background");
    group->SetCaption(" Pages ");
    // Two buttons are checked at the same time, one on the form and one in the group. That is
    // allowed because a choice is exclusive among the buttons of one parent.
    outside->SetChecked(true);
    first->SetChecked(true);
    int clicks = 0;
    check->OnClick = [&](TObject *) { ++clicks; };
    form.Show();
    auto *box = qobject_cast<QCheckBox *>(WidgetOf(check));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text().toStdString(), "Background");
    // QAbstractButton::click acts as a user's click does: it toggles the box and emits clicked,
    // which has to arrive as one OnClick.
    box->click();
    EXPECT_TRUE(check->GetChecked());
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(clicks, 1);
    // The way back, from object to widget. The clicks were compared before this line, so the test
    // does not say whether a change made in code raises OnClick.
    check->SetChecked(false);
    EXPECT_FALSE(box->isChecked());

    EXPECT_EQ(qobject_cast<QGroupBox *>(WidgetOf(group))->title().toStdString(), " Pages ");
    // Qt makes radio buttons exclusive among those with the same parent widget, so the widgets
    // have to be nested as the controls are.
    EXPECT_EQ(WidgetOf(first)->parentWidget(), WidgetOf(group));
    qobject_cast<QRadioButton *>(WidgetOf(second))->click();
    EXPECT_TRUE(second->GetChecked());
    EXPECT_FALSE(first->GetChecked());
    EXPECT_FALSE(qobject_cast<QRadioButton *>(WidgetOf(first))->isChecked());
    EXPECT_TRUE(outside->GetChecked()); // another parent, another choice
}

TEST(StdCtrlsTest, ARightAlignedLabelGrowsToTheLeft) {
    TForm form(nullptr);
    auto *label = Place<TLabel>(form);
    label->SetAlignment(TAlignment::taRightJustify);
    // The right edge lies at 264 + 40 = 304. When the caption needs a width w above 40, the left
    // edge has to move to 304 - w for the sum below to hold.
    label->SetBounds(264, 48, 40, 13);
    label->SetCaption("A much longer caption:");
    EXPECT_EQ(label->GetLeft() + label->GetWidth(), 304);
    EXPECT_GT(label->GetWidth(), 40);
    form.Show();
    EXPECT_TRUE(qobject_cast<QLabel *>(WidgetOf(label))->alignment() & Qt::AlignRight);
}

// Given its designed bounds after its caption, an automatic label keeps the size its caption
// needs; the accelerator mark takes no room, and Qt underlines it for the control it focuses.
TEST(StdCtrlsTest, AnAutomaticLabelKeepsTheSizeOfItsCaption) {
    TForm form(nullptr);
    auto *label = Place<TLabel>(form);
    auto *edit = Place<TEdit>(form);
    label->SetCaption("Te&xt:");
    // The size measured from the caption, taken before any bounds are given. The 10 by 5 of the
    // next call should change the position and leave this size alone.
    const TSize sized{label->GetWidth(), label->GetHeight()};
    label->SetBounds(8, 16, 10, 5);
    EXPECT_EQ(label->GetBoundsRect(), Bounds(8, 16, sized.cx, sized.cy));
    // The width is compared with that of "Text:", so the & of the caption must not have been
    // measured.
    EXPECT_EQ(sized.cx, LabelTextExtent(*label->GetFont(), "Text:").cx);

    // Both controls are still without a shown form here, so the buddy has to be set when the
    // widgets appear.
    label->SetFocusControl(edit);
    form.Show();
    auto *shown = qobject_cast<QLabel *>(WidgetOf(label));
    EXPECT_EQ(shown->buddy(), WidgetOf(edit));
    EXPECT_EQ(shown->text(), "Te&xt:");
    // The label's own measure must agree with Qt's size hint; a smaller one would cut the text
    // off.
    EXPECT_EQ(shown->size(), shown->sizeHint());
    // Without a control to focus the mark is not shown.
    label->SetFocusControl(nullptr);
    EXPECT_EQ(shown->buddy(), nullptr);
    EXPECT_EQ(shown->text(), "Text:");
    label->SetFocusControl(edit);
    // The label is told that its focus control is going and drops the pointer, which would
    // otherwise point to freed memory.
    delete edit;
    EXPECT_EQ(label->GetFocusControl(), nullptr);

    // Without automatic sizing the same 10 by 5 is taken as given.
    label->SetAutoSize(false);
    label->SetBounds(8, 16, 10, 5);
    EXPECT_EQ(label->GetBoundsRect(), Bounds(8, 16, 10, 5));
}

// A disabled control draws its text in the grey of disabled text, whatever colours it was given.
TEST(StdCtrlsTest, DisabledControlsKeepTheDisabledColours) {
    TForm form(nullptr);
    auto *check = Place<TCheckBox>(form);
    auto *edit = Place<TEdit>(form);
    check->GetFont()->SetColor(clRed);
    edit->SetColor(clBtnFace);
    check->SetEnabled(false);
    edit->SetEnabled(false);
    form.Show();
    const QPalette palette = WidgetOf(check)->palette();
    // A QPalette holds separate colours for its active and disabled groups. The red of the font
    // stays in the active group, so the control has it back once it is enabled again.
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::ButtonText), QColor(255, 0, 0));
    EXPECT_EQ(palette.color(QPalette::Disabled, QPalette::ButtonText), ToQColor(clGrayText));
    EXPECT_EQ(palette.color(QPalette::Disabled, QPalette::WindowText), ToQColor(clGrayText));
    // An edit's colour is its field's.
    const QPalette field = WidgetOf(edit)->palette();
    EXPECT_EQ(field.color(QPalette::Active, QPalette::Base), ToQColor(clBtnFace));
    EXPECT_EQ(field.color(QPalette::Disabled, QPalette::Text), ToQColor(clGrayText));
}

// Tab runs through the controls by TabOrder, a container's controls after it; a control without
// TabStop is left out.
TEST(StdCtrlsTest, TabFollowsTabOrder) {
    // The variables are named for their place in the Tab order and made in another one, so an
    // order that merely followed creation would fail.
    TForm form(nullptr);
    auto *third = Place<TEdit>(form);
    auto *group = Place<TGroupBox>(form);
    auto *first = Place<TEdit>(form);
    auto *inner = Place<TCheckBox>(form, group);
    auto *skipped = Place<TEdit>(form);
    auto *last = Place<TButton>(form);
    third->SetTabOrder(2);
    group->SetTabOrder(1);
    first->SetTabOrder(0);
    skipped->SetTabOrder(3);
    skipped->SetTabStop(false);
    last->SetTabOrder(4);
    form.Show();
    std::vector<TControl *> order;
    // The focus chain is a ring that also holds widgets without Tab focus and widgets that belong
    // to no control, hence the two filters. The count of four ends the walk.
    for (QWidget *widget = WidgetOf(first); order.size() < 4; widget = widget->nextInFocusChain())
        if ((widget->focusPolicy() & Qt::TabFocus) && ControlOfWidget(widget))
            order.push_back(ControlOfWidget(widget));
    // The group has order 1 and its place is taken by inner, the check box in it. The skipped edit
    // has order 3, between third and last, so it would show up here if it were still a stop.
    EXPECT_EQ(order, (std::vector<TControl *>{first, inner, third, last}));
}

// Each border style shows the title-bar buttons it has: a dialog never minimises or maximises,
// and no system menu means no buttons at all.
TEST(StdCtrlsTest, BorderStylesGiveTheirTitleBarButtons) {
    using B = TFormBorderStyle;
    using I = TBorderIcon;
    // One row gives a border style and the icons asked for, then the three title-bar buttons
    // expected from them.
    struct TCase {
        B Border;
        TBorderIcons Icons;
        bool Close, Minimize, Maximize;
    };
    const TBorderIcons all{I::biSystemMenu, I::biMinimize, I::biMaximize};
    const TCase cases[] = {
        {B::bsDialog, all, true, false, false},
        {B::bsSingle, all, true, true, true},
        {B::bsSizeable, {I::biSystemMenu, I::biMinimize}, true, true, false},
        {B::bsSizeable, {I::biMinimize, I::biMaximize}, false, false, false},
        {B::bsToolWindow, all, true, false, false},
    };
    for (const TCase &c : cases) {
        // A failure is marked with the number of the border style. The two bsSizeable rows share
        // that number.
        SCOPED_TRACE(static_cast<int>(c.Border));
        TForm form(nullptr);
        form.SetBorderStyle(c.Border);
        form.SetBorderIcons(c.Icons);
        form.Show();
        const Qt::WindowFlags flags = WidgetOf(&form)->windowFlags();
        EXPECT_EQ(flags.testFlag(Qt::WindowCloseButtonHint), c.Close);
        EXPECT_EQ(flags.testFlag(Qt::WindowMinimizeButtonHint), c.Minimize);
        EXPECT_EQ(flags.testFlag(Qt::WindowMaximizeButtonHint), c.Maximize);
    }
}

// A file dialog's filter names each pattern once, also where the name shows it already.
TEST(StdCtrlsTest, FileFiltersNameTheirPatternsOnce) {
    // Names and patterns alternate between the bars. Several patterns of one name are split at ';'
    // and joined by blanks, and the pairs are joined by ";;" as Qt expects. In the last row the
    // name shows *.htm but the pattern is *.html, so a pattern counts as shown only when it
    // matches whole.
    const std::pair<std::string, QString> cases[] = {
        {"TavrelReport (*.qdx)|*.qdx", "TavrelReport (*.qdx)"},
        {"Text|*.txt|All|*.*", "Text (*.txt);;All (*.*)"},
        {"Pictures|*.png;*.bmp", "Pictures (*.png *.bmp)"},
        {"Web page (*.htm)|*.html", "Web page (*.htm) (*.html)"},
    };
    for (const auto &[filter, shown] : cases)
        EXPECT_EQ(QtFilterOf(filter), shown) << filter;
}

TEST(StdCtrlsTest, TheHelpButtonAndActivationReachTheForm) {
    TForm form(nullptr);
    form.SetBorderStyle(TFormBorderStyle::bsDialog);
    form.SetBorderIcons({TBorderIcon::biSystemMenu, TBorderIcon::biHelp});
    std::string events;
    form.OnActivate = [&](TObject *) { events += "activate "; };
    form.OnDeactivate = [&](TObject *) { events += "deactivate "; };
    form.Show();
    QWidget *window = WidgetOf(&form);
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    // The icons are changed while the window is shown, and the flag has to follow without another
    // call to Show.
    form.SetBorderIcons({TBorderIcon::biSystemMenu});
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    QEvent activate(QEvent::WindowActivate);
    QEvent deactivate(QEvent::WindowDeactivate);
    // The events are sent by hand, so the test does not depend on the platform activating the
    // window. The whole string is compared, so an activation raised by Show itself would be
    // noticed too.
    QCoreApplication::sendEvent(window, &activate);
    QCoreApplication::sendEvent(window, &deactivate);
    EXPECT_EQ(events, "activate deactivate ");
    form.SetClientWidth(430);
    form.SetClientHeight(267);
    // QWidget::size leaves out the window frame, so it can be compared with the client size
    // directly.
    EXPECT_EQ(window->size(), QSize(430, 267));
}

TEST(StdCtrlsTest, TheScreenPointerOverridesAndComesBack) {
    Screen()->SetCursor(crHourGlass);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // The override belongs to the whole application and would stay for later tests. Going back to
    // crDefault takes it away, so Qt reports none instead of an arrow.
    Screen()->SetCursor(crDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Screen()->GetCursor(), crDefault);
}

TEST(StdCtrlsTest, SpeedButtonsOfAGroupGoDownOneAtATime) {
    TForm form(nullptr);
    auto *first = Place<TSpeedButton>(form);
    auto *second = Place<TSpeedButton>(form);
    auto *plain = Place<TSpeedButton>(form);
    // Sharing the index 1 makes these two exclude each other, while plain is put in no group.
    first->SetGroupIndex(1);
    second->SetGroupIndex(1);
    int clicks = 0;
    plain->OnClick = [&](TObject *) { ++clicks; };
    first->Click();
    EXPECT_TRUE(first->GetDown());
    first->Click(); // no AllowAllUp: it stays down
    EXPECT_TRUE(first->GetDown());
    // Setting one button of the group down in code releases the other, as a click would.
    second->SetDown(true);
    EXPECT_FALSE(first->GetDown());
    // With AllowAllUp set, a click on the button that is down releases it and the group is left
    // with none down.
    second->SetAllowAllUp(true);
    second->Click();
    EXPECT_FALSE(second->GetDown());
    plain->SetDown(true); // outside any group: never down
    EXPECT_FALSE(plain->GetDown());
    form.Show();
    auto *tool = qobject_cast<QToolButton *>(WidgetOf(plain));
    ASSERT_NE(tool, nullptr);
    tool->click();
    EXPECT_EQ(clicks, 1);
}

TEST(StdCtrlsTest, ARadioGroupHasAButtonPerItem) {
    TForm form(nullptr);
    auto *group = Place<TRadioGroup>(form);
    group->SetBounds(0, 0, 73, 49);
    group->GetItems()->Add("Up");
    group->GetItems()->Add("Down");
    group->SetItemIndex(1);
    // Button i stands for item i, so choosing item 1 checks the second button.
    EXPECT_TRUE(group->GetButton(1)->GetChecked());
    EXPECT_EQ(group->GetButton(0)->GetCaption(), "Up");
    int clicks = 0;
    group->OnClick = [&](TObject *) { ++clicks; };
    form.Show();
    // A click on a single button has to move the group's index and raise the group's own OnClick
    // once.
    qobject_cast<QRadioButton *>(WidgetOf(group->GetButton(0)))->click();
    EXPECT_EQ(group->GetItemIndex(), 0);
    EXPECT_EQ(clicks, 1);
    // An index past the items clears the choice to -1; the combo box above ignores such an index
    // and keeps its choice.
    group->SetItemIndex(7);
    EXPECT_EQ(group->GetItemIndex(), -1);
    group->GetItems()->Delete(1);
    // One item is left, so 0 is the last valid button and 1 raises an error instead of giving
    // null.
    EXPECT_THROW(group->GetButton(1), EListError);
}

TEST(StdCtrlsTest, FileDialogsWithoutAScreenAnswerCancelled) {
    TSaveDialog dialog(nullptr);
    dialog.SetFileName("report.pdf");
    // With nobody to answer, the dialog counts as cancelled, and a cancelled dialog keeps the file
    // name it was given.
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.GetFileName(), "report.pdf");
    // The handler answers in place of the user: true means accepted, and the name it sets is the
    // one the caller then reads.
    SetFileDialogHandler([](TOpenDialog &Dialog) {
        Dialog.SetFileName("/tmp/x.qdx");
        return true;
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.GetFileName(), "/tmp/x.qdx");
    // The handler is set for all dialogs and not for this one, so it has to be taken out before
    // other tests run.
    SetFileDialogHandler(nullptr);
}

} // namespace
} // namespace kp
