// The progress window on the offscreen platform: its layout with one to N bars, Max and NextBar,
// the step text, Tick, the cancel button and the title bar while running, Finish and its close,
// and the end of the application.
#include "preview/KPFeedBack.h"

#include "foundation/KPConsts.h"
#include "platform/Threads.h"
#include "tests/support/KPLater.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace kp {
namespace {

using namespace std::chrono_literals;
using test::TLater;

// The strings are loaded first because the caption is passed from them. The caller owns the
// window, which is still hidden.
std::unique_ptr<TfrmKPFeedBack> Window(int StepCount) {
    LoadEnglishStrings();
    return std::unique_ptr<TfrmKPFeedBack>(Create<TfrmKPFeedBack>(LS_PrintingInProgressStr, StepCount));
}

TEST(KPFeedBackTest, TheDesignedLayout) {
    const auto window = Window(1);
    EXPECT_EQ(window->GetCaption(), LS_PrintingInProgressStr);
    EXPECT_EQ(window->GetWidth(), 393);
    EXPECT_EQ(window->GetHeight(), 129);
    EXPECT_EQ(window->GetBorderStyle(), TFormBorderStyle::bsDialog);
    EXPECT_EQ(window->GetFormStyle(), TFormStyle::fsStayOnTop);
    EXPECT_EQ(window->GetPosition(), TPosition::poMainFormCenter);
    EXPECT_EQ(window->GetColor(), clBtnFace);
    EXPECT_EQ(window->GetActiveControl(), window->BitBtnCancel);
    EXPECT_EQ(window->LabelStepName->GetCaption(), LS_WaitStr);
    EXPECT_EQ(window->LabelStepName->GetTop(), 12);
    EXPECT_EQ(window->LabelStepName->GetFont()->GetHeight(), 12);
    EXPECT_EQ(window->ProgressBar->GetBoundsRect(), Bounds(14, 28, 355, 17));
    // The range a bar has until Max is called.
    EXPECT_EQ(window->ProgressBar->GetMax(), 100);
    EXPECT_EQ(window->ProgressBar->GetStep(), 1);
    EXPECT_EQ(window->BitBtnCancel->GetBoundsRect(), Bounds(151, 65, 85, 25));
    EXPECT_EQ(window->BitBtnCancel->GetKind(), TBitBtnKind::bkCancel);
    EXPECT_EQ(window->BitBtnCancel->GetCaption(), LS_CancelStr);
    EXPECT_FALSE(window->TimerBlink->GetEnabled());
    EXPECT_EQ(window->TimerBlink->GetInterval(), 300);
    EXPECT_EQ(window->GetBarCount(), 1);
    EXPECT_FALSE(window->GetVisible()); // the owner shows it
}

TEST(KPFeedBackTest, ThreeBarsStackAndTheButtonMovesDown) {
    const auto window = Window(3);
    ASSERT_EQ(window->GetBarCount(), 3);
    // Each bar is 17 high with a gap of 2, so the tops go up by 19: 28, 47, 66.
    const int tops[] = {28, 47, 66};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(window->GetBar(i)->GetTop(), tops[i]);
        EXPECT_EQ(window->GetBar(i)->GetLeft(), 14);
        EXPECT_EQ(window->GetBar(i)->GetWidth(), 355);
        EXPECT_EQ(window->GetBar(i)->GetHeight(), 17);
        EXPECT_EQ(window->GetBar(i)->GetStep(), 1);
        EXPECT_EQ(window->GetBar(i)->GetParent(), window.get());
    }
    EXPECT_EQ(window->GetBar(1)->GetName(), "ProgressBar2");
    EXPECT_EQ(window->GetBar(2)->GetName(), "ProgressBar3");
    // Two extra bars of 19 each add 38: the height becomes 167 and the button's top 103.
    EXPECT_EQ(window->GetHeight(), 129 + 38);
    EXPECT_EQ(window->BitBtnCancel->GetTop(), 65 + 38);

    // A step count below one still gives one bar and the designed height.
    for (const int steps : {0, 1, -4}) {
        const auto single = Window(steps);
        EXPECT_EQ(single->GetBarCount(), 1);
        EXPECT_EQ(single->GetHeight(), 129);
    }
}

TEST(KPFeedBackTest, MaxAndTickActOnTheCurrentBarOnly) {
    const auto window = Window(2);
    window->Show();
    window->Max(5);
    window->Tick();
    window->Tick();
    EXPECT_EQ(window->GetBar(0)->GetPosition(), 2);
    // From here Max and Tick act on the second bar; the first keeps its position 2 of 5.
    window->NextBar();
    window->Max(3);
    window->Tick();
    EXPECT_EQ(window->GetBar(0)->GetPosition(), 2);
    EXPECT_EQ(window->GetBar(0)->GetMax(), 5);
    EXPECT_EQ(window->GetBar(1)->GetPosition(), 1);
    EXPECT_EQ(window->GetBar(1)->GetMax(), 3);
    // Beyond the last bar: the list's index error.
    window->NextBar();
    // NextBar itself does not fail when it passes the end. The error comes with the next use, here
    // with index 2 in a list of two bars.
    EXPECT_THROW(window->Tick(), EListError);
    EXPECT_THROW(window->Max(1), EListError);
}

TEST(KPFeedBackTest, AnEmptyRangeTicksWithoutFailing) {
    const auto window = Window(1);
    window->Show();
    // -1 is left out because it has a meaning of its own, an unknown count. With 0 or another
    // negative value the bar stays at 0.
    for (const int max : {0, -2}) {
        window->Max(max);
        EXPECT_NO_THROW(window->Tick());
        EXPECT_EQ(window->ProgressBar->GetPosition(), 0);
    }
}

// Over records nobody has counted (-1), the bar steps once a page, as the step text names a new
// one, each step filling part of what is left.
TEST(KPFeedBackTest, AnUnknownCountStepsByPages) {
    const auto window = Window(1);
    window->Show();
    window->Max(-1);
    TProgressBar *bar = window->ProgressBar;
    std::vector<std::pair<int, int>> steps;
    // A new caption only marks a step; the next Tick carries it out. "Page 1" is set in the first
    // round, which still records 0 of 1, and the second round's Tick makes it 1 of 2. Repeating
    // the same text marks nothing, so the third round stays at 1 of 2.
    for (const char *page : {"Page 1", "Page 1", "Page 1", "Page 2", "Page 2", "Page 3"}) {
        window->Tick();
        window->StepCaption(page);
        steps.emplace_back(bar->GetPosition(), bar->GetMax());
    }
    // Carries out the step that "Page 3" marked in the last round: from 2 of 3 to 3 of 4. The
    // maximum stays one ahead of the position, so the bar never looks full.
    window->Tick();
    steps.emplace_back(bar->GetPosition(), bar->GetMax());
    const std::vector<std::pair<int, int>> expected{{0, 1}, {1, 2}, {1, 2}, {1, 2}, {2, 3}, {2, 3}, {3, 4}};
    EXPECT_EQ(steps, expected);
    // A known count steps by ticks again.
    window->Max(10);
    // Max has also set the position back, so one tick gives 1 and not 4.
    window->Tick();
    EXPECT_EQ(bar->GetPosition(), 1);
    EXPECT_EQ(bar->GetMax(), 10);
}

TEST(KPFeedBackTest, StepCaptionShowsAtOnce) {
    const auto window = Window(1);
    window->Show();
    window->StepCaption("Page 3");
    EXPECT_EQ(window->LabelStepName->GetCaption(), "Page 3");
}

TEST(KPFeedBackTest, TickHandlesTheMessagesWaiting) {
    const auto window = Window(1);
    window->Show();
    window->Max(10);
    bool clicked = false;
    window->OnCancel = [&](TObject *, bool &) { clicked = true; };
    // The click runs only when messages are handled, and in the loop below Tick alone does that.
    const TLater click([&] { window->BitBtnCancel->Click(); });
    // A limit for the failing case: if Tick handled no messages, the loop would otherwise never
    // end.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!clicked && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(2ms);
        window->Tick();
    }
    EXPECT_TRUE(clicked);
}

TEST(KPFeedBackTest, TheCancelButtonSetsTheFlagAndCallsTheOwner) {
    const auto window = Window(1);
    window->Show();
    window->BitBtnCancel->Click(); // no handler: only the flag
    EXPECT_TRUE(window->GetCancelFlag());

    const auto other = Window(1);
    other->Show();
    TObject *sender = nullptr;
    bool arrived = false;
    other->OnCancel = [&](TObject *Sender, bool &CancelIt) {
        sender = Sender;
        arrived = CancelIt;
    };
    other->BitBtnCancel->Click();
    // The sender is the window, not the button that was clicked.
    EXPECT_EQ(sender, other.get());
    // The flag is already true when the handler gets it.
    EXPECT_TRUE(arrived);
    EXPECT_TRUE(other->GetVisible()); // stopping is the owner's work
}

TEST(KPFeedBackTest, ClosingByTheTitleBarWhileRunningCancels) {
    const auto window = Window(1);
    window->Show();
    int cancels = 0;
    window->OnCancel = [&](TObject *, bool &) { ++cancels; };
    // While the work runs, Close counts as a request to cancel: the handler is called once and the
    // window stays open.
    window->Close();
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(window->GetCancelFlag());
    EXPECT_TRUE(window->GetVisible());
    EXPECT_FALSE(window->GetClosedFlag());
}

TEST(KPFeedBackTest, FinishWaitsForTheButtonWithoutCancelling) {
    const auto window = Window(1);
    window->Show();
    int cancels = 0;
    window->OnCancel = [&](TObject *, bool &) { ++cancels; };
    bool blinked = false;
    // Has to be set up before Finish, which returns only when the window is closed. The checks
    // inside therefore see the window in its finished state.
    const TLater click([&] {
        EXPECT_EQ(window->LabelStepName->GetCaption(), LS_FinishedStr);
        EXPECT_EQ(window->BitBtnCancel->GetKind(), TBitBtnKind::bkOK);
        EXPECT_EQ(window->BitBtnCancel->GetCaption(), LS_CloseStr);
        EXPECT_TRUE(window->BitBtnCancel->GetDefault());
        blinked = window->TimerBlink->GetEnabled();
        window->BitBtnCancel->Click();
    });
    window->Finish();
    EXPECT_TRUE(window->GetClosedFlag());
    EXPECT_TRUE(blinked);
    // The same button now only closes: neither the handler nor the cancel flag is touched.
    EXPECT_EQ(cancels, 0);
    EXPECT_FALSE(window->GetCancelFlag());
}

TEST(KPFeedBackTest, FinishEndsWhenTheWindowIsClosedByItsTitleBar) {
    const auto window = Window(1);
    window->Show();
    // The same call that cancels during the work closes the window once Finish is waiting.
    const TLater close([&] { window->Close(); });
    window->Finish();
    EXPECT_TRUE(window->GetClosedFlag());
    EXPECT_FALSE(window->GetVisible());
    EXPECT_FALSE(window->GetCancelFlag());
}

TEST(KPFeedBackTest, TheBlinkTimerTogglesTheStepText) {
    const auto window = Window(1);
    window->Show();
    // One millisecond instead of the designed 300, so that the first blink comes quickly.
    window->TimerBlink->SetInterval(1);
    const TLater close([&] {
        // Finish started the timer; wait for a blink inside the window's own loop.
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        // Stops at the first blink that hides the label, or at the deadline; the click after it
        // ends Finish either way.
        while (window->LabelStepName->GetVisible() && std::chrono::steady_clock::now() < deadline)
            Application()->HandleMessage();
        window->BitBtnCancel->Click();
    });
    window->Finish();
    // Still hidden, because the click came before another blink was handled and closing does not
    // show the label again.
    EXPECT_FALSE(window->LabelStepName->GetVisible());
}

// The end of the application is for good, so it is tried in a child process.
TEST(KPFeedBackDeathTest, TheEndOfTheApplicationEndsTickAndFinish) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit code is 0 only if Tick threw EAbort. Finish is called as well, since a Finish that
    // waited for a click here would keep the child from ever exiting.
    EXPECT_EXIT(
        {
            const auto window = Window(1);
            window->Show();
            Application()->Terminate();
            bool aborted = false;
            try {
                window->Tick();
            } catch (const EAbort &) {
                aborted = true;
            }
            window->Finish(); // returns at once
            std::exit(aborted ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace kp
