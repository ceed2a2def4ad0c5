// The find dialog on the offscreen platform: its layout, the options both ways, the find button
// with and without a handler (the not-found message taken over by the test), the pointer during a
// search, and closing by cancel, Esc and lost activation.
#include "preview/KPFindDialog.h"

#include "foundation/KPConsts.h"
#include "platform/Dialogs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kp {
namespace {

using F = TKPFindOption;

// Each test gets a fresh dialog, and the messages it would show are collected in Messages, so no
// message box waits for a user.
class KPFindDialogTest : public testing::Test {
protected:
    void SetUp() override {
        LoadEnglishStrings();
        // The handler refers to this fixture, so it must not stay installed after the test. The
        // call returns the handler it replaces, which TearDown puts back.
        FOld = SetShowMessageHandler([this](const std::string &Msg) { Messages.push_back(Msg); });
        Dialog.reset(Create<TfrmKPFindDialog>(nullptr, 0));
    }
    void TearDown() override {
        // The dialog goes first, while the collecting handler is still in place, so a message
        // shown during its destruction would be collected too.
        Dialog.reset();
        SetShowMessageHandler(FOld);
    }

    std::unique_ptr<TfrmKPFindDialog> Dialog;
    std::vector<std::string> Messages;

private:
    TShowMessageHandler FOld;
};

TEST_F(KPFindDialogTest, TheLayout) {
    EXPECT_EQ(Dialog->GetCaption(), LS_FindCaptionStr);
    EXPECT_EQ(Dialog->ClientWidth(), 367);
    EXPECT_EQ(Dialog->ClientHeight(), 94);
    EXPECT_EQ(Dialog->GetBorderIcons(), TBorderIcons{TBorderIcon::biSystemMenu});
    EXPECT_EQ(Dialog->LabelTextToFind->GetCaption(), LS_TextToFindStr + ":");
    EXPECT_EQ(Dialog->EditTextToFind->GetBoundsRect(), Bounds(48, 12, 229, 21));
    EXPECT_EQ(Dialog->BitBtnFindNext->GetCaption(), LS_FindNextStr);
    EXPECT_TRUE(Dialog->BitBtnFindNext->GetDefault());
    EXPECT_TRUE(Dialog->BitBtnCancel->GetCancel());
    EXPECT_EQ(Dialog->RadioGroupDirection->GetBoundsRect(), Bounds(204, 36, 73, 49));
    EXPECT_EQ(Dialog->RadioGroupDirection->GetCaption(), " " + LS_DirectionCaptionStr + " ");
    ASSERT_EQ(Dialog->RadioGroupDirection->GetItems()->Count(), 2);
    EXPECT_EQ(Dialog->RadioGroupDirection->GetItems()->Get(0), LS_DirectionUpStr);
    // Entry 0 is up and entry 1 is down, so a new dialog searches forward.
    EXPECT_EQ(Dialog->RadioGroupDirection->GetItemIndex(), 1);
    EXPECT_EQ(Dialog->GetActiveControl(), Dialog->EditTextToFind);
    EXPECT_FALSE(Dialog->OnFind);
    // Creating a dialog directly does not set the global pointer.
    EXPECT_EQ(frmKPFindDialog, nullptr);
}

TEST_F(KPFindDialogTest, OptionsBothWays) {
    EXPECT_TRUE(Dialog->GetOptions().Empty());
    // The empty set comes last, after all three options were on, so the round also proves that
    // SetOptions clears what it is not given. The direction follows foFindBackward: index 0 with
    // it, index 1 without.
    for (const TKPFindOptions options :
         {TKPFindOptions{F::foWholeWords}, TKPFindOptions{F::foMatchCase, F::foFindBackward},
          TKPFindOptions{F::foWholeWords, F::foMatchCase, F::foFindBackward}, TKPFindOptions{}}) {
        Dialog->SetOptions(options);
        EXPECT_EQ(Dialog->GetOptions(), options);
        EXPECT_EQ(Dialog->RadioGroupDirection->GetItemIndex(), options.Contains(F::foFindBackward) ? 0 : 1);
    }
    // Choosing "up" by its button.
    Dialog->RadioGroupDirection->GetButton(0)->Click();
    EXPECT_TRUE(Dialog->GetOptions().Contains(F::foFindBackward));
    Dialog->SetTextValue("Total");
    EXPECT_EQ(Dialog->GetTextValue(), "Total");
    EXPECT_EQ(Dialog->EditTextToFind->GetText(), "Total");
}

TEST_F(KPFindDialogTest, TheFindButtonAsksTheHandler) {
    Dialog->Show();
    Dialog->SetTextValue("city");
    Dialog->CheckBoxMatchCase->Click();
    std::vector<std::string> asked;
    TCursor during = crDefault;
    bool answer = true;
    Dialog->OnFind = [&](TObject *Sender, const std::string &Text, TKPFindOptions Options, bool &Found) {
        EXPECT_EQ(Sender, Dialog.get());
        // Found starts as false, so a handler that does not touch it reports that nothing was
        // found.
        EXPECT_FALSE(Found);
        EXPECT_EQ(Options, TKPFindOptions{F::foMatchCase});
        asked.push_back(Text);
        // The pointer is read inside the handler because the hourglass lasts only as long as the
        // search.
        during = Screen()->GetCursor();
        Found = answer;
    };
    Dialog->BitBtnFindNext->Click();
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(during, crHourGlass);
    EXPECT_EQ(Screen()->GetCursor(), crDefault);
    EXPECT_TRUE(Messages.empty());
    EXPECT_TRUE(Dialog->GetVisible()); // it stays for the next press
    // The handler holds this variable by reference, so the next press gets the new answer without
    // a new handler.
    answer = false;
    Dialog->BitBtnFindNext->Click();
    EXPECT_EQ(Messages, std::vector<std::string>{LS_NotFoundStr});

    Dialog->OnFind = nullptr; // no handler: not found
    Dialog->BitBtnFindNext->Click();
    // The list still holds the message of the failed search before, so the second entry belongs to
    // the press without a handler.
    EXPECT_EQ(Messages.size(), 2u);
}

TEST_F(KPFindDialogTest, AFailingHandlerResetsThePointerAndShowsNoMessage) {
    Dialog->OnFind = [](TObject *, const std::string &, TKPFindOptions, bool &) {
        throw Exception("broken");
    };
    // The click method is called directly, so the exception comes straight to the test. The error
    // must leave the normal pointer behind and must not be reported as text not found.
    EXPECT_THROW(Dialog->BitBtnFindNextClick(Dialog.get()), Exception);
    EXPECT_EQ(Screen()->GetCursor(), crDefault);
    EXPECT_TRUE(Messages.empty());
}

TEST_F(KPFindDialogTest, CancelAndLostActivationHideIt) {
    Dialog->Show();
    Dialog->BitBtnCancel->Click();
    EXPECT_FALSE(Dialog->GetVisible());
    Dialog->Show();
    ASSERT_TRUE(Dialog->OnDeactivate);
    // The event is called by hand, so the test does not need a second window to take the
    // activation.
    Dialog->OnDeactivate(Dialog.get()); // a click into another window
    EXPECT_FALSE(Dialog->GetVisible());
    Dialog->SetTextValue("kept");
    Dialog->Show();
    // Hiding does not free the dialog. A text set while it was hidden is there when it is shown
    // again.
    EXPECT_EQ(Dialog->GetTextValue(), "kept");
}

} // namespace
} // namespace kp
