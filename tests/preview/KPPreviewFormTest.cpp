// The preview window and the preview routines on the offscreen platform: the toolbar and its
// accelerators, the buttons the setup component enables, the zoom box and the page edit as the
// user types, the keys, the repeating page buttons, the split view, the find dialog, the print,
// save and send roads, the defaults a closing window writes, and opening page files.
#include "preview/KPPreviewForm.h"

#include "foundation/KPConsts.h"
#include "foundation/KPPrinters.h"
#include "platform/Dialogs.h"
#include "platform/SysUtils.h"
#include "preview/KPPrintDialog.h"
#include "preview/KPSaveDialog.h"
#include "tests/preview/KPQuietFilter.h"
#include "tests/support/KPLater.h"
#include "tests/support/KPTextPage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace kp {
namespace {

using test::TLater;

// A print filter that counts the pages it was given.
class TCountingFilter : public test::TQuietFilter<TKPCustomPrintFilter> {
public:
    // Progress display is switched off, so a print run in a test only draws pages and counts them.
    TCountingFilter() : TQuietFilter("Counter") { SetShowProgress(false); }
    // Called here because the object is still a TCountingFilter while this body runs; in a base
    // destructor, virtual calls would no longer reach this class's overrides.
    ~TCountingFilter() override { BeforeDestruction(); }
    // Goes up by one for each page drawn and is never reset, so a test that prints twice with one
    // filter reads the sum of both runs.
    int Drawn = 0;

protected:
    void InternalDrawPage(TKPGraphicSurface *) override { ++Drawn; }
};

// Each test gets a fresh, modeless window over a store of 30 pages. The Default* values are
// globals shared with other tests, so SetUp fixes them before the window is created and TearDown
// sets those a later test could trip over.
class KPPreviewFormTest : public testing::Test {
protected:
    void SetUp() override {
        LoadEnglishStrings();
        // An empty handler keeps message boxes away; the one it replaces is returned and kept so
        // TearDown can put it back.
        FOldMessages = SetShowMessageHandler([](const std::string &) {});
        DefaultZoomFactor = 100;
        DefaultShowModal = false;
        DefaultWindowState = TWindowState::wsNormal;
        DefaultCaption.clear();
        Window = Create<TKPPreviewForm>(nullptr);
        // A window that frees itself, as it does after Escape, clears the fixture's pointer here.
        // Without this, TearDown would delete the same window a second time.
        Window->OnDestroy = [this](TObject *) { Window = nullptr; };
        Window->GetPreview()->SetPages(Store(30));
    }
    void TearDown() override {
        // Window is null if the test already closed it, and deleting null does nothing.
        delete Window;
        // Runs what is still queued while the silent message handler is in place; the old handler
        // comes back only afterwards.
        Application()->ProcessMessages();
        SetShowMessageHandler(FOldMessages);
        SetFileDialogHandler(nullptr);
        // These are fixed values, not saved ones: a closing window writes its own state into
        // DefaultWindowState, so whatever the test left there is overwritten.
        DefaultWindowState = TWindowState::wsMaximized;
        DefaultZoomFactor = 100;
    }
    // Builds pages reading "Page 1" to "Page <Count>" and numbers them from 1. FOwner owns the
    // store; as a fixture member it is destroyed after TearDown, so the window is gone before its
    // pages are.
    TKPGraphicStorage *Store(int Count, const std::string &Title = "") {
        auto *store = new TKPGraphicStorage(&FOwner);
        for (int i = 0; i < Count; ++i)
            store->Add(test::TextPage("Page " + IntToStr(i + 1)));
        store->SetFirstPageNumber(1);
        store->SetLastPageNumber(Count);
        store->SetTitle(Title);
        return store;
    }
    TKPPreview *Viewer() const { return Window->GetPreview(); }
    // KeyDown takes the code by reference and sets it to 0 when the window uses the key. LastKey
    // keeps what is left: 0 means consumed, the original code means passed on.
    void Key(uint16_t Code, TShiftState Shift = {}) {
        uint16_t key = Code;
        Window->KeyDown(key, Shift);
        LastKey = key;
    }

    TKPPreviewForm *Window = nullptr;
    uint16_t LastKey = 0;
    TComponent FOwner{nullptr};

private:
    TShowMessageHandler FOldMessages;
};

TEST_F(KPPreviewFormTest, TheToolbarAndItsAccelerators) {
    EXPECT_EQ(Window->GetCaption(), LS_PreviewStr);
    EXPECT_EQ(Window->GetWidth(), 815);
    EXPECT_EQ(Window->GetHeight(), 375);
    EXPECT_TRUE(Window->GetKeyPreview());
    EXPECT_EQ(Window->PanelTools->GetAlign(), TAlign::alTop);
    EXPECT_EQ(Window->PanelTools->GetHeight(), 23);
    // The container begins exactly where the 23 pixel toolbar ends, so this changes together with
    // the panel's height.
    EXPECT_EQ(Window->PanelContainer->GetTop(), 23);
    EXPECT_EQ(Window->SpeedButtonPrint->GetCaption(), "&Print");
    EXPECT_EQ(Window->SpeedButtonClose->GetCaption(), "&Close");
    EXPECT_EQ(Window->SpeedButtonSave->GetCaption(), "&Save");
    // The accelerator is E because S already belongs to "&Save"; two buttons with the same letter
    // would compete for one key.
    EXPECT_EQ(Window->SpeedButtonSend->GetCaption(), "S&end");
    EXPECT_EQ(Window->SpeedButtonSave->GetHint(), LS_SaveToFileStr);
    EXPECT_FALSE(Window->SpeedButtonZoomUp->GetShowHint());
    EXPECT_TRUE(Window->SpeedButtonNext->GetShowHint());
    // Bounds takes left, top, width and height, so this button covers 378 to 400 across and 1 to
    // 23 down, ending at the toolbar's lower edge.
    EXPECT_EQ(Window->SpeedButtonNext->GetBoundsRect(), Bounds(378, 1, 22, 22));
    EXPECT_EQ(Window->SpeedButtonNext->GetGlyph()->GetWidth(), 14);
    EXPECT_EQ(Window->SpeedButtonNext->GetGlyph()->GetHeight(), 12);
    EXPECT_EQ(Window->SpeedButtonSetup->GetGlyph()->GetWidth(), 17);
    EXPECT_EQ(Window->SpeedButtonCredit->GetGlyph()->GetWidth(), 20);
    // Eleven entries put the multiple-pages entry at index 10. The zoom box test picks entries by
    // index, so inserting one here shifts the indices used there.
    EXPECT_EQ(Window->ComboBoxZoom->GetItems()->Count(), 11);
    EXPECT_EQ(Window->ComboBoxZoom->GetItems()->Get(10), LS_MultiplePagesStr);
    EXPECT_EQ(Window->PanelPageCount->GetCaption(), "30");
    EXPECT_EQ(Window->EditPageNo->GetText(), "1");
    EXPECT_EQ(Window->ComboBoxZoom->GetText(), "100%");
    // Without a setup instance only the send button is off.
    EXPECT_FALSE(Window->SpeedButtonSend->GetEnabled());
    EXPECT_TRUE(Window->SpeedButtonPrint->GetEnabled());
    EXPECT_TRUE(Window->SpeedButtonSave->GetEnabled());
    EXPECT_TRUE(Window->SpeedButtonEdit->GetEnabled());
    // The first viewer is current, not active, until it is entered.
    EXPECT_FALSE(Viewer()->GetActive());
    // A click on a box counts as entering its viewer, which is what turns the current viewer into
    // the active one.
    Viewer()->GetBox(0)->Click();
    EXPECT_TRUE(Viewer()->GetActive());
}

TEST_F(KPPreviewFormTest, TheSetupInstanceEnablesTheButtons) {
    // No owner is given, so the unique_ptr alone frees it. While it lives, PreviewSetup() returns
    // it and a second instance outside the designer throws.
    auto setup = std::unique_ptr<TKPPreviewSetup>(Create<TKPPreviewSetup>(nullptr));
    EXPECT_EQ(PreviewSetup(), setup.get());
    EXPECT_THROW(Create<TKPPreviewSetup>(nullptr), Exception);
    try {
        Create<TKPPreviewSetup>(nullptr);
    } catch (const Exception &e) {
        EXPECT_STREQ(e.what(), "Only one instance of TKPPreviewSetup is allowed.");
    }
    setup->EnabledButtons = {TKPPreviewFormButtons::pbSave, TKPPreviewFormButtons::pbSend};
    // This window is created before OnSend and EditOptions are set, and the second one after, so
    // the two show how the same setup gives different buttons at creation.
    const auto first = std::unique_ptr<TKPPreviewForm>(Create<TKPPreviewForm>(nullptr));
    EXPECT_FALSE(first->SpeedButtonPrint->GetEnabled());
    EXPECT_TRUE(first->SpeedButtonSave->GetEnabled());
    // Being listed in EnabledButtons is not enough for the send button; it also needs a handler to
    // call.
    EXPECT_FALSE(first->SpeedButtonSend->GetEnabled()); // no OnSend
    EXPECT_FALSE(first->SpeedButtonEdit->GetEnabled()); // no edit options
    std::string sent;
    setup->BeforeSend = [&](TObject *Sender) { sent += Sender == first.get() ? "before " : "? "; };
    setup->OnSend = [&](TObject *) { sent += "send "; };
    setup->EditOptions = {TKPPreviewEditOptions::eoCanPointOut};
    const auto second = std::unique_ptr<TKPPreviewForm>(Create<TKPPreviewForm>(nullptr));
    EXPECT_TRUE(second->SpeedButtonSend->GetEnabled());
    EXPECT_TRUE(second->SpeedButtonEdit->GetEnabled());
    // The handler is called directly, which bypasses the button's disabled state. The string
    // checks two things at once: BeforeSend runs ahead of OnSend, and its sender is the window,
    // since another sender would add "? ".
    first->SpeedButtonSendClick(first.get());
    EXPECT_EQ(sent, "before send ");
    // Destroying the instance also withdraws it from PreviewSetup(), so later tests start without
    // a setup.
    setup.reset();
    EXPECT_EQ(PreviewSetup(), nullptr);

    // In the designer any number.
    TComponent designer(nullptr);
    // The owner has to be in design mode before the components are created. Both then exist side
    // by side, owned by it, and neither becomes the instance PreviewSetup() returns.
    designer.SetDesigning(true);
    Create<TKPPreviewSetup>(&designer);
    Create<TKPPreviewSetup>(&designer);
    EXPECT_EQ(PreviewSetup(), nullptr);
}

TEST_F(KPPreviewFormTest, TypingIntoTheZoomBox) {
    TComboBox *box = Window->ComboBoxZoom;
    // The box applies its text on each change, so half-typed numbers pass through it. "1" is below
    // the smallest zoom of 10 and leaves the factor at 100, while "15" is taken at once.
    box->TypeText("1");
    EXPECT_EQ(Viewer()->GetZoomFactor(), 100);
    box->TypeText("15");
    EXPECT_EQ(Viewer()->GetZoomFactor(), 15);
    box->TypeText("150");
    EXPECT_EQ(Viewer()->GetZoomFactor(), 150);
    EXPECT_EQ(box->GetText(), "150"); // not rewritten while the user types
    // A decimal comma is accepted and the percent sign is dropped, which gives 87.5. The text
    // "abc" that follows is no number and changes nothing.
    box->TypeText("87,5%");
    EXPECT_EQ(Viewer()->GetZoomFactor(), 87.5);
    box->TypeText("abc");
    EXPECT_EQ(Viewer()->GetZoomFactor(), 87.5);
    // RefreshZoom writes the viewer's factor back into the box, replacing the rejected "abc" and
    // showing a point where the user typed a comma.
    Window->RefreshZoom();
    EXPECT_EQ(box->GetText(), "87.5%");
    box->Choose(1);
    EXPECT_EQ(Viewer()->GetZoomFactor(), 200);
    // Index 8 is the full-width entry. Its factor depends on the viewer's size, so it is compared
    // with the viewer's own calculation and not with a number.
    box->Choose(8);
    EXPECT_EQ(Viewer()->GetZoomFactor(), Viewer()->GetZoomFactorFullWidth());
    box->Choose(10);
    EXPECT_TRUE(Viewer()->GetMultipleMode());
    // With three pages side by side, Page Down moves by three: from page 1 to page 4.
    Key(VK_NEXT);
    EXPECT_EQ(Viewer()->GetPageNumber(), 4);
    EXPECT_EQ(Window->EditPageNo->GetText(), "4");
    Window->SpeedButtonZoomUpClick(nullptr);
    // The step is 10 points on top of the factor in use, even when that factor was fitted to the
    // window and is not a round number.
    EXPECT_EQ(Viewer()->GetZoomFactor(), Viewer()->GetZoomFactorMultiplePages() + 10);
    // A step of 10 down from 15 would give 5, which is under the minimum. Two clicks are made to
    // show that the zoom ends at 10 and stays there.
    Viewer()->SetZoomFactor(15);
    Window->SpeedButtonZoomDownClick(nullptr);
    Window->SpeedButtonZoomDownClick(nullptr);
    EXPECT_EQ(Viewer()->GetZoomFactor(), 10);
    EXPECT_EQ(box->GetText(), "10%");
}

TEST_F(KPPreviewFormTest, TypingIntoThePageEdit) {
    TEdit *edit = Window->EditPageNo;
    // Setting the text acts like typing: "3" is a position counted from 1, so the page index
    // becomes 2.
    edit->SetText("3");
    EXPECT_EQ(Viewer()->GetPageIndex(), 2);
    EXPECT_EQ(edit->GetText(), "3");
    // With 30 pages, positions 1 to 30 are valid. Empty text, a letter, 0, 31 and a negative
    // number all leave the viewer on the third page.
    for (const char *ignored : {"", "x", "0", "31", "-2"}) {
        edit->SetText(ignored);
        EXPECT_EQ(Viewer()->GetPageIndex(), 2) << ignored;
    }
    // The store's own numbering does not matter: the edit shows positions.
    Viewer()->GetPages()->SetFirstPageNumber(100);
    Viewer()->GetPages()->SetLastPageNumber(129);
    // The store now numbers its pages 100 to 129, and moving from the third page to the fourth
    // must still show "4", not "103".
    Viewer()->NextPage();
    EXPECT_EQ(edit->GetText(), "4");
}

// One row of the key table: the key, whether Ctrl is held, and the page expected afterwards when
// starting from page 10.
struct KeyCase {
    uint16_t Key;
    bool Ctrl;
    int Page; // page number after the key, from page 10
};

TEST_F(KPPreviewFormTest, KeysPageAndScroll) {
    // The last three rows expect page 10 again: Ctrl with Page Up, Home without Ctrl, and Ctrl
    // with Left do not turn pages, yet the window still consumes them.
    const KeyCase cases[] = {
        {VK_PRIOR, false, 9}, {VK_NEXT, false, 11}, {VK_HOME, true, 1},  {VK_END, true, 30},
        {VK_PRIOR, true, 10}, {VK_HOME, false, 10}, {VK_LEFT, true, 10},
    };
    for (const KeyCase &c : cases) {
        // Every row starts from page 10 again, so the result of one key cannot carry over into the
        // next.
        Viewer()->SetPageNumber(10);
        Key(c.Key, c.Ctrl ? TShiftState{TShiftStateItem::ssCtrl} : TShiftState{});
        EXPECT_EQ(Viewer()->GetPageNumber(), c.Page) << c.Key;
        EXPECT_EQ(LastKey, 0); // consumed
    }
    // At 400 percent a page is taller than the viewer, which gives the vertical scroll bar a range
    // to move in.
    Viewer()->SetZoomFactor(400);
    Key(VK_DOWN);
    EXPECT_EQ(Viewer()->GetVertScrollBar()->GetPosition(), 10);
    // Down alone scrolls 10 pixels; with Ctrl it scrolls by the viewer's height, so the position
    // becomes 10 plus that height.
    Key(VK_DOWN, {TShiftStateItem::ssCtrl, TShiftStateItem::ssShift}); // Shift is ignored
    EXPECT_EQ(Viewer()->GetVertScrollBar()->GetPosition(), 10 + Viewer()->GetHeight());
    // Ctrl with Page Down goes to the bottom of the same page instead of turning to the next one.
    Key(VK_NEXT, {TShiftStateItem::ssCtrl});
    EXPECT_EQ(Viewer()->GetVertScrollBar()->GetPosition(), Viewer()->GetVertScrollBar()->MaxPosition());
    Key('X');
    EXPECT_EQ(LastKey, 'X'); // not the window's
}

TEST_F(KPPreviewFormTest, CtrlFAndCtrlF3OpenOneFindDialog) {
    // F without Ctrl is passed on and creates nothing; the dialog comes into being with the first
    // Ctrl+F.
    Key('F');
    EXPECT_EQ(LastKey, 'F');
    EXPECT_EQ(Window->GetFindDialog(), nullptr);
    Key('F', {TShiftStateItem::ssCtrl});
    // The pointer is kept to compare after the dialog is closed and reopened: Close only hides it,
    // and Ctrl+F3 must show this same object again.
    TfrmKPFindDialog *dialog = Window->GetFindDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->GetVisible());
    dialog->Close();
    Key(VK_F3, {TShiftStateItem::ssCtrl});
    EXPECT_EQ(Window->GetFindDialog(), dialog);
    EXPECT_TRUE(dialog->GetVisible());
    EXPECT_EQ(dialog->GetActiveControl(), dialog->EditTextToFind);
    // Its searches go to the current viewer.
    dialog->SetTextValue("page 12");
    // The pages read "Page 12" with a capital, so the hit also shows that case is ignored by
    // default. Only one of the 30 pages contains this text, so the viewer must land on page 12.
    dialog->BitBtnFindNext->Click();
    EXPECT_EQ(Viewer()->GetPageNumber(), 12);
}

TEST_F(KPPreviewFormTest, HeldPageButtonsRepeat) {
    // The timer's handler is called by hand below, so the test covers two seconds of holding
    // without waiting for them.
    Window->SpeedButtonNext->MouseDown(TMouseButton::mbLeft, {}, 1, 1);
    EXPECT_EQ(Viewer()->GetPageNumber(), 2); // one step at once
    for (int tick = 0; tick < 20; ++tick)    // two seconds
        Window->TimerRepeatTimer(nullptr);
    // Twenty ticks turn only 14 further pages, from 2 to 16, so not every tick is a step. A change
    // to the repeat delay or rate changes this number.
    EXPECT_EQ(Viewer()->GetPageNumber(), 16); // about fifteen pages in all
    Window->SpeedButtonNext->MouseUp(TMouseButton::mbLeft, {}, 1, 1);
    // A tick that arrives after the button is released must do nothing; otherwise the pages would
    // run on.
    Window->TimerRepeatTimer(nullptr);
    EXPECT_EQ(Viewer()->GetPageNumber(), 16);
    // A short click moves one; the right button nothing.
    Window->SpeedButtonPrior->MouseDown(TMouseButton::mbLeft, {}, 1, 1);
    // A single tick after the press is still inside the initial delay, so only the press itself
    // counts: 16 becomes 15.
    Window->TimerRepeatTimer(nullptr);
    Window->SpeedButtonPrior->MouseUp(TMouseButton::mbLeft, {}, 1, 1);
    Window->SpeedButtonPrior->MouseDown(TMouseButton::mbRight, {}, 1, 1);
    EXPECT_EQ(Viewer()->GetPageNumber(), 15);
}

TEST_F(KPPreviewFormTest, TheViewSplitsAndJoins) {
    // The same button splits the view and joins it again, depending on how many viewers there are.
    Window->SpeedButtonViewsClick(nullptr);
    ASSERT_EQ(Window->GetPreviewCount(), 2);
    TKPPreview *second = Window->GetPreviews(1);
    // Both viewers show one store, but each keeps its own page number, as the key press further
    // down proves.
    EXPECT_EQ(second->GetPages(), Viewer()->GetPages());
    EXPECT_EQ(second->GetPageNumber(), 1);
    EXPECT_EQ(Window->GetPreview(), Window->GetPreviews(0)); // it does not become current
    EXPECT_EQ(Window->GetPreviews(0)->GetAlign(), TAlign::alTop);
    EXPECT_EQ(second->GetAlign(), TAlign::alClient);
    // The upper viewer gets half of the window's client height, rounded down; the lower one fills
    // what remains because it is aligned to the client area.
    EXPECT_EQ(Window->GetPreviews(0)->GetHeight(), Window->ClientHeight() / 2);
    second->GetBox(0)->Click();
    EXPECT_EQ(Window->GetPreview(), second);
    EXPECT_TRUE(second->GetActive());
    EXPECT_FALSE(Window->GetPreviews(0)->GetActive());
    Key(VK_NEXT); // keys go to the current viewer
    EXPECT_EQ(second->GetPageNumber(), 2);
    EXPECT_EQ(Window->GetPreviews(0)->GetPageNumber(), 1);
    // The second viewer is the current one when the view joins, so the window must hand that role,
    // and the active state, back to the first. From here on the viewers are fetched from the
    // window again and `second` is not used.
    Window->SpeedButtonViewsClick(nullptr);
    ASSERT_EQ(Window->GetPreviewCount(), 1);
    EXPECT_EQ(Window->GetPreview(), Window->GetPreviews(0));
    EXPECT_TRUE(Window->GetPreview()->GetActive());
    EXPECT_EQ(Window->GetPreview()->GetAlign(), TAlign::alClient);
}

TEST_F(KPPreviewFormTest, ThePrintRoad) {
    TCountingFilter counter;
    // PrintParams() is shared by the whole program and keeps this pointer to a local variable, so
    // the filter has to be taken out again before the test ends.
    PrintParams()->SetFilter(&counter);
    // The orientation is stored with the pages as a number; 2 must arrive in the print parameters
    // as poLandscape.
    Viewer()->GetPages()->SetOrientation(2);
    auto setup = std::unique_ptr<TKPPreviewSetup>(Create<TKPPreviewSetup>(nullptr));
    std::string road;
    setup->BeforePrint = [&](TObject *) { road += "before "; };
    setup->AfterPrint = [&](TObject *) { road += "after "; };
    // This global may still hold the result of an earlier print, so it is cleared to make both
    // checks below meaningful.
    SentToPrinter = false;
    {
        // Stands in for the user. It has to exist before the click, because the click does not
        // return until the print dialog is closed.
        const TLater user([] {
            for (int i = 0; i < Screen()->GetFormCount(); ++i)
                if (auto *dialog = dynamic_cast<TKPPrintDialog *>(Screen()->GetForms(i)))
                    dialog->ButtonCancel->Click();
        });
        Window->SpeedButtonPrintClick(nullptr);
    }
    // BeforePrint runs before the dialog opens, so a cancelled print has "before" but no "after".
    EXPECT_EQ(road, "before ");
    EXPECT_FALSE(SentToPrinter);
    {
        const TLater user([] {
            for (int i = 0; i < Screen()->GetFormCount(); ++i)
                if (auto *dialog = dynamic_cast<TKPPrintDialog *>(Screen()->GetForms(i))) {
                    // Both ends of the range are printed: pages 3, 4, 5, 6 and 7 make the five
                    // pages the filter counts.
                    dialog->EditFromPage->SetText("3");
                    dialog->EditToPage->SetText("7");
                    dialog->ButtonOk->Click();
                }
        });
        Window->SpeedButtonPrintClick(nullptr);
    }
    // The string still holds the "before " of the cancelled run, followed by the complete pair of
    // the second run.
    EXPECT_EQ(road, "before before after ");
    EXPECT_TRUE(SentToPrinter);
    EXPECT_EQ(counter.Drawn, 5);
    EXPECT_EQ(PrintParams()->GetMaxPage(), 30);
    EXPECT_EQ(PrintParams()->GetOrientation(), TKPPageOrientation::poLandscape);
    // Done before `counter` goes out of scope, since the shared parameters would otherwise point
    // to a destroyed filter.
    PrintParams()->SetFilter(nullptr);
    PrintParams()->SetOrientation(TKPPageOrientation::poPortrait);
}

TEST_F(KPPreviewFormTest, TheSaveRoadProposesTheTitleAndWritesThePageFile) {
    // The title has outer blanks, a tab, a colon and a slash, to show what is left of it when it
    // becomes a file name.
    Window->GetPreview()->SetPages(Store(4, "  Q1: Sales/Costs\t"));
    // The process id in the name keeps test runs that happen at the same time out of each other's
    // directory.
    const std::string dir =
        std::filesystem::temp_directory_path() / ("kppreviewform-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string target = dir + "/sales.qdx";
    std::string proposed;
    auto setup = std::unique_ptr<TKPPreviewSetup>(Create<TKPPreviewSetup>(nullptr));
    int after = 0;
    setup->AfterSave = [&](TObject *) { ++after; };
    {
        const TLater user([&] {
            for (int i = 0; i < Screen()->GetFormCount(); ++i)
                if (auto *dialog = dynamic_cast<TKPSaveDialog *>(Screen()->GetForms(i))) {
                    // The proposed name is read before it is overwritten with a path inside the
                    // temporary directory; otherwise the file would land in the current directory.
                    proposed = dialog->EditFileName->GetText();
                    dialog->EditFileName->SetText(target);
                    dialog->ButtonSave->Click();
                }
        });
        Window->SpeedButtonSaveClick(nullptr);
    }
    // The blanks at both ends are trimmed, and the colon and slash are dropped without a
    // replacement. The proposal is a full path in the current directory.
    EXPECT_EQ(proposed, ExpandFileName("Q1 SalesCosts"));
    EXPECT_EQ(after, 1);
    // Loading the file into a second store shows that real pages were written, not just that a
    // file exists.
    TKPGraphicStorage loaded(nullptr);
    loaded.LoadFromFile(target);
    EXPECT_EQ(loaded.GetPageCount(), 4);
    std::filesystem::remove_all(dir);
}

TEST_F(KPPreviewFormTest, ClosingFreesTheWindowAndKeepsItsStateAndBounds) {
    Window->SetWindowState(TWindowState::wsNormal);
    Window->Show();
    // Set to something other than the window's state, so that the wsNormal found later can only
    // come from the closing window.
    DefaultWindowState = TWindowState::wsMaximized;
    Key(VK_ESCAPE);
    // Closing does not free the window at once: that happens while messages are processed, and
    // OnDestroy then clears the fixture's pointer.
    Application()->ProcessMessages();
    EXPECT_EQ(Window, nullptr); // freed itself
    EXPECT_EQ(DefaultWindowState, TWindowState::wsNormal);
    EXPECT_EQ(DefaultWindowBounds.Width(), 815);
}

// The preview routines.

class KPPreviewRoutinesTest : public testing::Test {
protected:
    // The routines take their caption, zoom, window state and modality from these globals, so each
    // test starts from the same known values.
    void SetUp() override {
        LoadEnglishStrings();
        DefaultShowModal = false;
        DefaultWindowState = TWindowState::wsNormal;
        DefaultZoomFactor = 100;
        DefaultCaption.clear();
    }
    void TearDown() override {
        // Runs from the end because deleting a window takes it off the screen's list; counting
        // upward would skip the entry that moves into its place.
        for (int i = Screen()->GetFormCount() - 1; i >= 0; --i)
            if (auto *window = dynamic_cast<TKPPreviewForm *>(Screen()->GetForms(i)))
                delete window;
        DefaultWindowState = TWindowState::wsMaximized;
        DefaultZoomFactor = 100;
        SetFileDialogHandler(nullptr);
    }
    // Searches the screen's forms from the end and returns the first preview window found, or null
    // if none is open. The caller does not become its owner.
    static TKPPreviewForm *OpenWindow() {
        for (int i = Screen()->GetFormCount() - 1; i >= 0; --i)
            if (auto *window = dynamic_cast<TKPPreviewForm *>(Screen()->GetForms(i)))
                return window;
        return nullptr;
    }
    // The store has no owner, so it is freed with the last viewer that links it. A test passes it
    // to a preview routine and then leaves it alone.
    static TKPGraphicStorage *Store() {
        auto *store = new TKPGraphicStorage(nullptr);
        store->Add(test::TextPage("One"));
        store->Add(test::TextPage("Two"));
        return store;
    }
};

TEST_F(KPPreviewRoutinesTest, TheDefaultZoomOpensTheWindow) {
    // Values the viewer would refuse, such as 5, 0 and -4, open the window at 100; 250 is used as
    // given. -2 asks for the full page, and as that factor depends on the window, its Expected
    // value is not used.
    const struct {
        double Zoom;
        bool FullPage;
        double Expected;
    } cases[] = {{5, false, 100}, {0, false, 100}, {-4, false, 100}, {250, false, 250}, {-2, true, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Zoom);
        DefaultZoomFactor = c.Zoom;
        PreviewPages(Store());
        TKPPreviewForm *window = OpenWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->GetVisible());
        const double expected = c.FullPage ? window->GetPreview()->GetZoomFactorFullPage() : c.Expected;
        EXPECT_EQ(window->GetPreview()->GetZoomFactor(), expected);
        // Deleted inside the loop, so that the next round cannot find this window in place of its
        // own.
        delete window;
    }
}

TEST_F(KPPreviewRoutinesTest, OptionsReachTheWindow) {
    // Starts as true to show that opening a preview clears it.
    SentToPrinter = true;
    PreviewPagesWithOptions(Store(), false, TFormStyle::fsStayOnTop, TPosition::poDesigned,
                            TWindowState::wsNormal, {TBorderIcon::biSystemMenu}, "help.chm", 12, "");
    TKPPreviewForm *window = OpenWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(SentToPrinter);
    EXPECT_EQ(window->GetCaption(), LS_PreviewStr); // an empty caption keeps the window's
    EXPECT_EQ(window->GetFormStyle(), TFormStyle::fsStayOnTop);
    EXPECT_EQ(window->GetBorderIcons(), TBorderIcons{TBorderIcon::biSystemMenu});
    EXPECT_EQ(window->GetHelpFile(), "help.chm");
    EXPECT_EQ(window->GetHelpContext(), 12);
    EXPECT_EQ(window->GetLeft(), 520); // as designed
    delete window;

    // PreviewPages takes no options and reads the globals instead: here the caption and the window
    // state set just before the call.
    DefaultCaption = "Sales";
    DefaultWindowState = TWindowState::wsMaximized;
    PreviewPages(Store());
    window = OpenWindow();
    EXPECT_EQ(window->GetCaption(), "Sales");
    EXPECT_EQ(window->GetWindowState(), TWindowState::wsMaximized);
}

TEST_F(KPPreviewRoutinesTest, AModalWindowReturnsWhenClosed) {
    // Must be set up before the call below, which returns only when the modal window is closed. A
    // failing ASSERT inside leaves just this lambda, not the test.
    const TLater user([] {
        TKPPreviewForm *window = OpenWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->GetModal());
        window->SpeedButtonClose->Click();
    });
    PreviewPagesWithOptions(Store(), true, TFormStyle::fsNormal, TPosition::poScreenCenter,
                            TWindowState::wsNormal, DefaultBorderIcons, "", 0, "");
    Application()->ProcessMessages(); // the window frees itself
    EXPECT_EQ(OpenWindow(), nullptr);
}

// Offscreen nobody could close a modal window or dialog: each closes at once, as the user's
// cancel would, so a host without a display never waits.
TEST_F(KPPreviewRoutinesTest, OffscreenModalWindowsReturnAtOnce) {
    // Nothing is prepared here to close the window, unlike in the test above, so the call
    // returning at all is what is tested.
    PreviewPagesWithOptions(Store(), true, TFormStyle::fsNormal, TPosition::poScreenCenter,
                            TWindowState::wsNormal, DefaultBorderIcons, "", 0, "");
    Application()->ProcessMessages(); // the window frees itself
    EXPECT_EQ(OpenWindow(), nullptr);
    const std::unique_ptr<TKPPrintDialog> print(Create<TKPPrintDialog>(nullptr));
    EXPECT_FALSE(print->Execute());
    const std::unique_ptr<TKPSaveDialog> save(Create<TKPSaveDialog>(nullptr));
    EXPECT_FALSE(save->Execute());
}

TEST_F(KPPreviewRoutinesTest, PageFilesOpenInAWindow) {
    const std::string name =
        std::filesystem::temp_directory_path() / ("kppreview-" + std::to_string(getpid()) + ".qdx");
    // A try block is used instead of EXPECT_THROW because the message is checked too: the
    // localized text followed by the file name in quotes.
    try {
        PreviewFromFile(name);
        ADD_FAILURE() << "a missing file opened";
    } catch (const Exception &e) {
        EXPECT_EQ(std::string(e.what()), LS_FileNotFoundStr + " \"" + name + "\"");
    }
    EXPECT_EQ(OpenWindow(), nullptr);
    {
        // This store lives on the stack and is only written to disk. It is never given to a
        // viewer, which would try to free it with its last link.
        TKPGraphicStorage store(nullptr);
        store.Add(test::TextPage("Saved"));
        store.SaveToFile(name);
    }
    PreviewFromFile(name);
    TKPPreviewForm *window = OpenWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetPreview()->GetPages()->GetPageCount(), 1);
    delete window; // and the store with it: the leak checker sees it

    // A damaged file: the error comes through, no window opens, the pointer is back.
    std::ofstream(name, std::ios::binary | std::ios::trunc) << "not a page file";
    EXPECT_THROW(PreviewFromFile(name), Exception);
    EXPECT_EQ(OpenWindow(), nullptr);
    EXPECT_EQ(Screen()->GetCursor(), crDefault);

    // From the file dialog.
    {
        // Writes a valid page file again over the damaged one.
        TKPGraphicStorage store(nullptr);
        store.Add(test::TextPage("Chosen"));
        store.SaveToFile(name);
    }
    std::string filter, title;
    // Returning true stands for the user pressing OK. The handler refers to local variables of
    // this test, so TearDown has to remove it.
    SetFileDialogHandler([&](TOpenDialog &Dialog) {
        filter = Dialog.GetFilter();
        title = Dialog.GetTitle();
        EXPECT_FALSE(Dialog.IsSaveDialog());
        Dialog.SetFileName(name);
        return true;
    });
    PreviewFromFileDialog();
    EXPECT_EQ(filter, "TavrelReport (*.qdx)|*.qdx");
    EXPECT_EQ(title, LS_LoadReportStr);
    EXPECT_NE(OpenWindow(), nullptr);
    std::filesystem::remove(name);
}

TEST_F(KPPreviewRoutinesTest, StreamsOpenInAWindow) {
    TKPGraphicStorage store(nullptr);
    store.Add(test::TextPage("Streamed"));
    TMemoryStream stream;
    store.SaveToStream(stream);
    // Saving leaves the position at the end of the stream; without going back to the start there
    // would be nothing to read.
    stream.SetPosition(0);
    // The window outlives both `stream` and `store`, as TearDown deletes it after they are gone,
    // so it must show pages it has loaded for itself.
    PreviewFromStream(stream);
    TKPPreviewForm *window = OpenWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetPreview()->GetPages()->GetPageCount(), 1);
}

} // namespace
} // namespace kp
