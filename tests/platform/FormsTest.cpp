// The window classes on the offscreen platform: values set on the objects, the widgets read back
// through Qt, clicks and keys sent to the widgets, the close actions and the modal loop.
#include "platform/Forms.h"
#include "platform/Buttons.h"
#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/StdCtrls.h"
#include "platform/Threads.h"

#include "WidgetsQt.h"
#include "tests/support/KPTestText.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace kp {
namespace {

using namespace std::chrono_literals;

// Runs Call once the next messages are handled (a modal loop's, say).
void Later(std::function<void()> Call) {
    // The application has to exist before the next line, because instance() returns null until
    // then and the timer needs it as its context object. The zero timeout does not run Call here
    // but when an event loop next turns, so a test queues its action first and enters ShowModal
    // afterwards.
    EnsureGuiApplication();
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(Call));
}

// A form with an OK and a Cancel button.
struct TDialog {
    // Declared before the buttons on purpose: members are initialised in this order, and
    // MakeButton already uses Form as owner and parent while Ok and Cancel are being set up.
    TForm *Form = Create<TForm>(nullptr);
    TBitBtn *Ok = MakeButton(TBitBtnKind::bkOK, 10);
    TBitBtn *Cancel = MakeButton(TBitBtnKind::bkCancel, 100);
    // The buttons were created with the form as their owner, so they are not deleted separately
    // here.
    ~TDialog() { delete Form; }
    TBitBtn *MakeButton(TBitBtnKind Kind, int Left) {
        auto *button = Create<TBitBtn>(Form);
        button->SetParent(Form);
        button->SetKind(Kind);
        // With lefts of 10 and 100 and a width of 80 the two buttons span 10 to 90 and 100 to 180
        // and do not overlap.
        button->SetBounds(Left, 50, 80, 25);
        return button;
    }
};

TEST(FormsTest, AFormGetsItsWindowWhenShown) {
    TForm form(nullptr);
    form.SetCaption("Settings");
    form.SetBounds(20, 30, 300, 200);
    auto *label = Create<TLabel>(&form);
    label->SetParent(&form);
    label->SetCaption("Name");
    // Up to here the caption, bounds and parent are kept by the objects alone. The checks after
    // Show therefore prove that values set before a widget exists are carried over to it.
    EXPECT_FALSE(form.GetVisible());
    EXPECT_FALSE(form.HandleAllocated());
    EXPECT_FALSE(label->HandleAllocated());

    form.Show();
    // An ASSERT, since the widget pointer fetched next is dereferenced without a further check.
    ASSERT_TRUE(form.HandleAllocated());
    QWidget *window = WidgetOf(&form);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle().toStdString(), "Settings");
    EXPECT_EQ(window->size(), QSize(300, 200));
    auto *text = qobject_cast<QLabel *>(WidgetOf(label));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->parentWidget(), window);
    EXPECT_EQ(text->text().toStdString(), "Name");

    // The pointers fetched above are read again below, so these setters have to update the live
    // widgets and not replace them with new ones.
    form.SetCaption("Options");
    label->SetCaption("Full name");
    label->SetLeft(40);
    EXPECT_EQ(window->windowTitle().toStdString(), "Options");
    EXPECT_EQ(text->text().toStdString(), "Full name");
    EXPECT_EQ(text->geometry().left(), 40);

    // Placed on a form already shown, a control gets its widget at once; taken off, it loses it.
    auto *button = Create<TButton>(&form);
    button->SetParent(&form);
    EXPECT_TRUE(button->HandleAllocated());
    button->SetParent(nullptr);
    EXPECT_FALSE(button->HandleAllocated());

    // Hiding must leave the widget in existence: window is still dereferenced on the next line.
    form.Hide();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(form.GetVisible());
}

TEST(FormsTest, StyleAndBorderReachTheWindow) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 393, 129);
    form.SetFormStyle(TFormStyle::fsStayOnTop);
    form.SetBorderStyle(TFormBorderStyle::bsDialog);
    form.Show();
    QWidget *window = WidgetOf(&form);
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Equal minimum and maximum sizes are how Qt pins a window to one size, here the bounds given
    // before Show.
    EXPECT_EQ(window->minimumSize(), QSize(393, 129));
    EXPECT_EQ(window->maximumSize(), QSize(393, 129));

    form.SetFormStyle(TFormStyle::fsNormal);
    form.SetBorderStyle(TFormBorderStyle::bsSizeable);
    // Qt hides a window when its flags change, so a style set on a visible form has to show it
    // again.
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_NE(window->minimumSize(), window->maximumSize());
}

TEST(FormsTest, ScreenCentredPosition) {
    TForm form(nullptr);
    form.SetPosition(TPosition::poScreenCenter);
    // The zero left and top given here after the position must be overridden when the form is
    // shown.
    form.SetBounds(0, 0, 200, 100);
    form.Show();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // QRect's centre is computed from its inclusive edges: on a screen 800 wide starting at 0 it
    // is 399, which puts a form 200 wide at 299.
    EXPECT_EQ(form.GetLeft(), screen.center().x() - 100);
    EXPECT_EQ(form.GetTop(), screen.center().y() - 50);
}

// What one close action should leave behind. StillVisible is not looked at when Freed is true,
// because there is no form left to ask.
struct CloseCase {
    TCloseAction Action;
    bool StillVisible;
    bool Freed;
};

TEST(FormsTest, CloseActions) {
    const CloseCase cases[] = {
        {TCloseAction::caNone, true, false},
        {TCloseAction::caHide, false, false},
        {TCloseAction::caMinimize, true, false},
        {TCloseAction::caFree, false, true},
    };
    for (const CloseCase &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Action));
        // Both ways of closing must run OnClose exactly once and lead to the same outcome.
        for (const bool titleBar : {false, true}) {
            // On the heap because caFree makes the form delete itself; for the other actions the
            // end of the loop body deletes it.
            auto *form = Create<TForm>(nullptr);
            bool destroyed = false;
            int closes = 0;
            form->OnDestroy = [&](TObject *) { destroyed = true; };
            form->OnClose = [&](TObject *Sender, TCloseAction &Action) {
                EXPECT_EQ(Sender, form);
                // The handler receives caHide as the default and changes the outcome by writing to
                // the reference.
                EXPECT_EQ(Action, TCloseAction::caHide);
                Action = c.Action;
                ++closes;
            };
            form->Show();
            if (titleBar)
                WidgetOf(form)->close(); // what the window manager's close button does
            else
                form->Close();
            // Counted before the messages are processed, so OnClose has to run within the close
            // call itself.
            EXPECT_EQ(closes, 1);
            // A caFree form is looked for only after this call, which gives a deferred deletion
            // its chance to run.
            Application()->ProcessMessages();
            EXPECT_EQ(destroyed, c.Freed);
            // After caFree the form pointer dangles, so everything that touches it stays inside
            // this branch.
            if (!c.Freed) {
                EXPECT_EQ(form->GetVisible(), c.StillVisible);
                if (c.Action == TCloseAction::caMinimize) {
                    EXPECT_TRUE(WidgetOf(form)->isMinimized());
                }
                delete form;
                EXPECT_TRUE(destroyed);
            }
        }
    }
}

TEST(FormsTest, ShowModalEndsWithTheButtonsModalResult) {
    TDialog dialog;
    // While this object lives, ShowModal runs its loop on the offscreen platform too. The next
    // test leaves it out and gets mrCancel at once.
    const TModalDriver driver;
    // Queued before ShowModal, which does not return until the form has closed.
    Later([&] { qobject_cast<QPushButton *>(WidgetOf(dialog.Ok))->click(); });
    EXPECT_EQ(dialog.Form->ShowModal(), mrOk);
    EXPECT_FALSE(dialog.Form->GetVisible());
    EXPECT_FALSE(dialog.Form->GetModal());

    Later([&] { dialog.Form->Close(); });
    EXPECT_EQ(dialog.Form->ShowModal(), mrCancel);

    // OnClose may keep a modal form open.
    int refusals = 1;
    // With refusals at 1, the OK click is refused and a Cancel click is queued; refusals is then
    // 0, so the second close goes through. ShowModal returns mrCancel, the result of the click
    // that closed the form and not of the refused one.
    dialog.Form->OnClose = [&](TObject *, TCloseAction &Action) {
        if (refusals-- > 0) {
            Action = TCloseAction::caNone;
            Later([&] { dialog.Cancel->Click(); });
        }
    };
    Later([&] { dialog.Ok->Click(); });
    EXPECT_EQ(dialog.Form->ShowModal(), mrCancel);

    // A form that is already visible cannot be shown modally.
    dialog.Form->Show();
    EXPECT_THROW(dialog.Form->ShowModal(), EInvalidOperation);
}

// Offscreen nobody could answer a modal form: it closes at once, as a cancel closes it.
TEST(FormsTest, ShowModalOffscreenIsCancelledAtOnce) {
    TDialog dialog;
    int closes = 0;
    dialog.Form->OnClose = [&](TObject *, TCloseAction &Action) {
        // The modal result is in place before OnClose runs, so a handler can tell a cancel from
        // another answer.
        EXPECT_EQ(dialog.Form->GetModalResult(), mrCancel);
        EXPECT_EQ(Action, TCloseAction::caHide);
        ++closes;
    };
    EXPECT_EQ(dialog.Form->ShowModal(), mrCancel);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(dialog.Form->GetVisible());
    EXPECT_FALSE(dialog.Form->GetModal());

    // A form that frees itself on closing is gone once the messages are handled.
    bool destroyed = false;
    // Not deleted by the test: caFree does that, but only after ShowModal has read the result it
    // returns.
    auto *freed = Create<TForm>(nullptr);
    freed->OnClose = [](TObject *, TCloseAction &Action) { Action = TCloseAction::caFree; };
    freed->OnDestroy = [&](TObject *) { destroyed = true; };
    EXPECT_EQ(freed->ShowModal(), mrCancel);
    Application()->ProcessMessages();
    EXPECT_TRUE(destroyed);
}

TEST(FormsTest, EscAndEnterClickTheCancelAndDefaultButtons) {
    TDialog dialog;
    std::string clicked;
    dialog.Ok->OnClick = [&](TObject *) { clicked += "ok "; };
    dialog.Cancel->OnClick = [&](TObject *) { clicked += "cancel "; };
    dialog.Form->Show();
    // The keys go to the form's window and not to a button, so the form has to find the button to
    // click. Esc comes first, hence the order "cancel ok ", which also shows that each button was
    // clicked once.
    for (const int key : {Qt::Key_Escape, Qt::Key_Return}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(WidgetOf(dialog.Form), &press);
    }
    EXPECT_EQ(clicked, "cancel ok ");
    // Outside a modal loop a button's result is stored but does not close the form; the later
    // click leaves mrOk.
    EXPECT_TRUE(dialog.Form->GetVisible());
    EXPECT_EQ(dialog.Form->GetModalResult(), mrOk);
}

TEST(FormsTest, AClickHandlerMayFreeItsOwnForm) {
    auto *form = Create<TForm>(nullptr);
    auto *button = Create<TButton>(form);
    button->SetParent(form);
    bool destroyed = false;
    form->OnDestroy = [&](TObject *) { destroyed = true; };
    button->OnClick = [&](TObject *) { delete form; };
    form->Show();
    // The QPointer turns null when Qt destroys the widget, which lets the test follow the window
    // beyond the life of the form.
    QPointer<QWidget> window = WidgetOf(form);
    qobject_cast<QPushButton *>(WidgetOf(button))->click();
    EXPECT_TRUE(destroyed);
    // The form object is gone, yet its widget is only hidden: click() was still running inside the
    // button's widget when the handler deleted the form. The widgets go once messages are handled.
    EXPECT_FALSE(window->isVisible());
    Application()->ProcessMessages();
    EXPECT_TRUE(window.isNull());
}

TEST(FormsTest, AnExceptionInAHandlerIsShownAndStaysOutOfQt) {
    TDialog dialog;
    // Qt's event code is not made for exceptions passing through it, so this one has to be caught
    // before click() returns.
    dialog.Ok->OnClick = [](TObject *) { throw Exception("no such file"); };
    dialog.Form->Show();
    testing::internal::CaptureStderr();
    qobject_cast<QPushButton *>(WidgetOf(dialog.Ok))->click();
    EXPECT_TRUE(Contains(testing::internal::GetCapturedStderr(), "no such file"));
}

TEST(FormsTest, LabelSizesItselfToItsText) {
    // No parent and no window: the label must be able to measure its text without a widget.
    TLabel label(nullptr);
    label.GetFont()->SetName("Arial");
    label.GetFont()->SetHeight(-12);
    label.SetCaption("Wait");
    const int shortWidth = label.GetWidth();
    const int height = label.GetHeight();
    label.SetCaption("Wait a little longer");
    EXPECT_GT(label.GetWidth(), shortWidth);
    EXPECT_EQ(label.GetHeight(), height);
    label.GetFont()->SetHeight(-24);
    EXPECT_GT(label.GetHeight(), height);

    // With automatic sizing off, the bounds given next outlast a change of caption.
    label.SetAutoSize(false);
    label.SetBounds(0, 0, 10, 10);
    label.SetCaption("Wait");
    EXPECT_EQ(label.GetWidth(), 10);
}

// What setting a kind should give a button. Default and Cancel name the buttons that Enter and Esc
// click.
struct KindCase {
    TBitBtnKind Kind;
    const char *Caption;
    TModalResult Result;
    bool Default, Cancel;
};

TEST(FormsTest, BitBtnKindsGiveCaptionResultRoleAndPicture) {
    const KindCase cases[] = {
        {TBitBtnKind::bkOK, "OK", mrOk, true, false},
        {TBitBtnKind::bkCancel, "Cancel", mrCancel, false, true},
        {TBitBtnKind::bkYes, "&Yes", mrYes, true, false},
        {TBitBtnKind::bkNo, "&No", mrNo, false, true},
        {TBitBtnKind::bkAbort, "Abort", mrAbort, false, false},
        {TBitBtnKind::bkRetry, "&Retry", mrRetry, false, false},
        {TBitBtnKind::bkIgnore, "&Ignore", mrIgnore, false, false},
        {TBitBtnKind::bkAll, "&All", mrAll, false, false},
        {TBitBtnKind::bkHelp, "&Help", mrNone, false, false},
        {TBitBtnKind::bkClose, "&Close", mrNone, false, false},
    };
    TForm form(nullptr);
    // Filled in the order of the table, so entries 0 and 1 are OK and Cancel in the comparison
    // after the loop. Moving rows of the table changes what is compared.
    std::vector<std::vector<uint32_t>> pictures;
    for (const KindCase &c : cases) {
        SCOPED_TRACE(c.Caption);
        auto *button = Create<TBitBtn>(&form);
        button->SetParent(&form);
        button->SetKind(c.Kind);
        EXPECT_EQ(button->GetCaption(), c.Caption);
        EXPECT_EQ(button->GetModalResult(), c.Result);
        EXPECT_EQ(button->GetDefault(), c.Default);
        EXPECT_EQ(button->GetCancel(), c.Cancel);
        TBitmap *glyph = button->GetGlyph();
        ASSERT_FALSE(glyph->GetEmpty());
        std::vector<uint32_t> pixels;
        for (int y = 0; y < glyph->GetHeight(); ++y)
            pixels.insert(pixels.end(), glyph->ScanLine(y), glyph->ScanLine(y) + glyph->GetWidth());
        pictures.push_back(pixels);
    }
    // The standard pictures of OK and Cancel are not the same.
    EXPECT_NE(pictures[0], pictures[1]);

    // The caption set after the kind stays; the picture reaches the widget.
    auto *cancel = Create<TBitBtn>(&form);
    cancel->SetParent(&form);
    cancel->SetKind(TBitBtnKind::bkCancel);
    // Has to follow SetKind, which writes the kind's own caption.
    cancel->SetCaption("Stop");
    form.Show();
    auto *widget = qobject_cast<QPushButton *>(WidgetOf(cancel));
    EXPECT_EQ(widget->text().toStdString(), "Stop");
    EXPECT_FALSE(widget->icon().isNull());

    // Going back to a custom kind drops the standard picture from the object and from the widget
    // already shown.
    cancel->SetKind(TBitBtnKind::bkCustom);
    EXPECT_TRUE(cancel->GetGlyph()->GetEmpty());
    EXPECT_TRUE(widget->icon().isNull());
}

TEST(FormsTest, ACloseButtonClosesItsForm) {
    TForm form(nullptr);
    auto *close = Create<TBitBtn>(&form);
    close->SetParent(&form);
    // This kind carries mrNone, so the form's closing comes from the kind itself and not from a
    // modal result.
    close->SetKind(TBitBtnKind::bkClose);
    form.Show();
    qobject_cast<QPushButton *>(WidgetOf(close))->click();
    EXPECT_FALSE(form.GetVisible());
}

TEST(FormsTest, ProgressBarRangePositionAndSteps) {
    TForm form(nullptr);
    auto *bar = Create<TProgressBar>(&form);
    bar->SetParent(&form);
    EXPECT_EQ(bar->GetMin(), 0);
    EXPECT_EQ(bar->GetMax(), 100);
    bar->SetStep(1);
    bar->SetMax(3);
    form.Show();
    auto *widget = qobject_cast<QProgressBar *>(WidgetOf(bar));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->maximum(), 3);
    bar->StepIt();
    bar->StepIt();
    EXPECT_EQ(bar->GetPosition(), 2);
    EXPECT_EQ(widget->value(), 2);
    bar->StepIt();
    EXPECT_EQ(bar->GetPosition(), 3);
    bar->StepIt(); // past the end: from the start again
    EXPECT_EQ(bar->GetPosition(), 0);
    // StepBy stops at the end of the range, 0 + 10 giving 3, whereas StepIt one step past the end
    // went back to 0.
    bar->StepBy(10);
    EXPECT_EQ(bar->GetPosition(), 3);
    bar->SetPosition(-5);
    EXPECT_EQ(bar->GetPosition(), 0);

    bar->SetPosition(3);
    bar->SetMax(2); // the position follows the range
    EXPECT_EQ(bar->GetPosition(), 2);

    // An empty range: allowed, shown empty, and stepping stays at the minimum.
    for (const int max : {0, -3}) {
        bar->SetMax(max);
        bar->StepIt();
        bar->StepBy(4);
        EXPECT_EQ(bar->GetPosition(), 0);
        EXPECT_EQ(widget->value(), 0);
        EXPECT_GT(widget->maximum(), widget->minimum()); // not Qt's busy bar
    }
}

TEST(FormsTest, TimerFiresWhileEnabledFromMessageProcessing) {
    TTimer timer(nullptr);
    // Disabled first, so that setting the interval below does not start the timer.
    timer.SetEnabled(false);
    int ticks = 0;
    timer.OnTimer = [&](TObject *Sender) {
        EXPECT_EQ(Sender, &timer);
        ++ticks;
    };
    timer.SetInterval(5);
    EXPECT_FALSE(timer.GetActive());
    timer.SetEnabled(true);
    EXPECT_TRUE(timer.GetActive());
    // Four intervals pass without any message being processed.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(ticks, 0); // only message processing runs it
    // Bounds the wait for two ticks, which are needed to show that the timer repeats.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (ticks < 2 && std::chrono::steady_clock::now() < deadline)
        Application()->HandleMessage();
    EXPECT_GE(ticks, 2);
    // An interval of 0 stops the timer although it is still enabled.
    timer.SetInterval(0);
    EXPECT_FALSE(timer.GetActive());
}

} // namespace
} // namespace kp
