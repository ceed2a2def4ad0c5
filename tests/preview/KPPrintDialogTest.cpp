// The print parameters and the print dialog on the offscreen platform: the parameters' road
// (clear, last page, filter leaving, copies to the printer), the dialog's layout, its printer and
// filter lists, loading the editors from the options, and what OK and Cancel write back.
#include "preview/KPPrintDialog.h"

#include "foundation/KPConsts.h"
#include "foundation/KPPrinters.h"
#include "tests/preview/KPQuietFilter.h"
#include "tests/support/KPLabelPlace.h"
#include "tests/support/KPLater.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace kp {
namespace {

using test::TLater;
using TSaveOnlyFilter = test::TQuietFilter<TKPCustomSaveFilter>;
using O = TKPPrintDialogOption;

// A print filter with a choice of options, recording the order in which the dialog asks.
class TOptionsFilter : public test::TQuietFilter<TKPCustomPrintFilter> {
public:
    // With WithOptions false, GetOptions answers null although Choices is still filled. That is
    // how a test gets a print filter that has a label but offers nothing to choose.
    explicit TOptionsFilter(const std::string &Label, bool WithOptions = true)
        : TQuietFilter(Label), FWithOptions(WithOptions) {
        Choices.Add("Letter");
        Choices.Add("Fanfold");
        Choices.Add("A4");
    }
    // Called here, while Choices and the overrides of this class still exist. Once a base
    // destructor runs, the members are gone and virtual calls no longer reach this class.
    ~TOptionsFilter() override { BeforeDestruction(); }

    std::string GetOptionsLabel() override {
        Asked += "label ";
        return "Form";
    }
    // The query is logged even when the answer is null. The list stays a member of the filter, so
    // a caller gets a pointer that is good for as long as the filter lives.
    TStrings *GetOptions() override {
        Asked += "options ";
        return FWithOptions ? &Choices : nullptr;
    }
    int GetOptionIndex() override {
        Asked += "index ";
        return Index;
    }
    // Goes to Stored and leaves both Index and Asked as they were, so a test can tell the choice
    // that was handed back from the one the filter started with.
    void SetOptionIndex(int Value) override { Stored = Value; }
    void SetOrientation(TKPPageOrientation Value) override {
        Asked += "orientation ";
        Orientation = Value;
    }

    TStringList Choices;
    // Each query adds its word and a space, so one string shows which calls came and in what
    // order. In "options orientation label options index " the options are asked for twice, before
    // and after the orientation is handed over, so a filter whose list depends on the orientation
    // knows it by the second time.
    std::string Asked;
    // Picks "Fanfold", not the first entry, so a dialog that merely selected entry 0 would fail
    // the check.
    int Index = 1;
    // Neither an entry of Choices nor the -1 that a combo box uses for no selection. If it is
    // still -2 after OK, SetOptionIndex was not called.
    int Stored = -2;
    TKPPageOrientation Orientation = TKPPageOrientation::poPortrait;

private:
    bool FWithOptions;
};

// Every test starts from the parameters' state at load time plus a Clear, and leaves it so.
class KPPrintDialogTest : public testing::Test {
protected:
    // The strings come first because the captions are compared with the LS_ values. The printer is
    // shared by the tests too and some of them change its copies, so its count is kept here for
    // TearDown to put back.
    void SetUp() override {
        LoadEnglishStrings();
        Reset();
        FCopies = KPPrinter()->GetCopies();
    }
    // Filters that a test declared locally are already destroyed at this point. This relies on the
    // parameters having let go of them, which AFreedFilterLeavesTheParameters checks.
    void TearDown() override {
        Reset();
        KPPrinter()->SetCopies(FCopies);
    }
    // Clear keeps the options, both check box values, the orientation and the filter, so these
    // five are set by hand. Clear then resets the rest: the pages, the range, the file name, the
    // help context and the copies.
    static void Reset() {
        TKPPrintParams *params = PrintParams();
        params->SetOptions(DefaultPrintDialogOptions);
        params->SetPrintToFile(false);
        params->SetPrintInBackground(false);
        params->SetOrientation(TKPPageOrientation::poPortrait);
        params->SetFilter(nullptr);
        params->Clear();
    }
    // Runs the dialog; Act plays the user while it is shown.
    static bool Run(TKPPrintDialog &Dialog, const std::function<void()> &Act) {
        // Execute returns once the dialog is closed, so the user's actions have to be lined up
        // before the call, and Act must end with something that closes the dialog. The object
        // needs a name: an unnamed temporary would be destroyed before Execute started.
        const TLater user([&] {
            EXPECT_TRUE(Dialog.GetVisible());
            Act();
        });
        // True after OK, false after Cancel or a plain Close.
        return Dialog.Execute();
    }
    // Created with a null owner, so the unique_ptr is what deletes the dialog at the end of the
    // test or of a loop pass.
    static std::unique_ptr<TKPPrintDialog> Dialog() {
        return std::unique_ptr<TKPPrintDialog>(Create<TKPPrintDialog>(nullptr));
    }

private:
    int FCopies = 1;
};

TEST_F(KPPrintDialogTest, TheParametersAsTheLibraryLoadsThem) {
    ASSERT_NE(PrintParams(), nullptr);
    // A new object is needed here, since SetUp has already run Clear on the shared one. Before any
    // Clear the last page and the copies are 0; afterwards they are 9999 and the printer's count.
    TKPPrintParams fresh(nullptr);
    // 47 is 32 + 8 + 4 + 2 + 1, so five options are on. The published default checked in
    // TheSetupComponentReadsAndWritesTheParameters is the same number, and the two have to change
    // together.
    EXPECT_EQ(fresh.GetOptions().Bits(), 47u);
    EXPECT_TRUE(fresh.GetOptions().Contains(O::rpoDisablePrintToFile));
    EXPECT_FALSE(fresh.GetOptions().Contains(O::rpoHelp));
    EXPECT_FALSE(fresh.GetPrintToFile());
    EXPECT_FALSE(fresh.GetPrintInBackground());
    EXPECT_EQ(fresh.GetFilter(), nullptr);
    EXPECT_EQ(fresh.GetMaxPage(), 0);
    EXPECT_EQ(fresh.GetCopies(), 0);
}

TEST_F(KPPrintDialogTest, ClearStartsARoadAndKeepsTheChoices) {
    TOptionsFilter filter("Draft");
    TKPPrintParams *params = PrintParams();
    params->SetOptions({O::rpoHelp});
    params->SetPrintToFile(true);
    params->SetPrintInBackground(true);
    params->SetOrientation(TKPPageOrientation::poLandscape);
    params->SetFilter(&filter);
    params->SetMinPage(3);
    params->SetMaxPage(7);
    params->SetFromPage(4);
    params->SetToPage(5);
    params->SetPrintRange(TKPPrintRange::rprSelection);
    params->SetFileName("out.prn");
    params->SetHelpContext(12);
    params->SetCopies(9);
    // The parameters hold 9 and the printer is given 2, so the comparison after Clear shows that
    // the count is fetched from the printer and not left over.
    KPPrinter()->SetCopies(2);
    params->Clear();
    EXPECT_EQ(params->GetMinPage(), 1);
    EXPECT_EQ(params->GetMaxPage(), 9999);
    EXPECT_EQ(params->GetFromPage(), 1);
    EXPECT_EQ(params->GetToPage(), 9999);
    EXPECT_EQ(params->GetPrintRange(), TKPPrintRange::rprAllPages);
    EXPECT_EQ(params->GetFileName(), "");
    EXPECT_EQ(params->GetHelpContext(), 0);
    EXPECT_EQ(params->GetCopies(), KPPrinter()->GetCopies());
    // From here on come the values that outlive Clear. Each was set to something other than what
    // Reset gives, so a Clear that touched them would show.
    EXPECT_EQ(params->GetOptions(), TKPPrintDialogOptions{O::rpoHelp});
    EXPECT_TRUE(params->GetPrintToFile());
    EXPECT_TRUE(params->GetPrintInBackground());
    EXPECT_EQ(params->GetOrientation(), TKPPageOrientation::poLandscape);
    EXPECT_EQ(params->GetFilter(), &filter);
}

TEST_F(KPPrintDialogTest, ARangeEndingAtTheLastPageKeepsEndingThere) {
    TKPPrintParams *params = PrintParams();
    // After Clear the range ends at 9999, which is also the last page, so it moves along to 12.
    // Below, 5 is not the last page 12, so raising the last page to 20 leaves the end at 5.
    params->SetMaxPage(12);
    EXPECT_EQ(params->GetToPage(), 12);
    EXPECT_EQ(params->GetMaxPage(), 12);
    params->SetToPage(5);
    params->SetMaxPage(20);
    EXPECT_EQ(params->GetToPage(), 5);
    EXPECT_EQ(params->GetMaxPage(), 20);
}

TEST_F(KPPrintDialogTest, AFreedFilterLeavesTheParameters) {
    auto filter = std::make_unique<TOptionsFilter>("Draft");
    PrintParams()->SetFilter(filter.get());
    TOptionsFilter other("Other");
    // The filter is destroyed while the parameters still point at it. They have to hear of it, or
    // GetFilter would hand out a dangling pointer.
    filter.reset();
    EXPECT_EQ(PrintParams()->GetFilter(), nullptr);
    // Changing the filter drops the watch on the old one.
    PrintParams()->SetFilter(&other);
    PrintParams()->SetFilter(nullptr);
    EXPECT_EQ(PrintParams()->GetFilter(), nullptr);
}

// The opposite direction to Clear: there the printer's count goes into the parameters, here the
// parameters' count goes to the printer. OK in the dialog has the same effect on the printer.
TEST_F(KPPrintDialogTest, ApplyGivesThePrinterTheCopies) {
    PrintParams()->SetCopies(3);
    PrintParams()->Apply();
    EXPECT_EQ(KPPrinter()->GetCopies(), 3);
}

TEST_F(KPPrintDialogTest, TheSetupComponentReadsAndWritesTheParameters) {
    TKPPrintDialogSetup setup(nullptr);
    TOptionsFilter filter("Draft");
    setup.SetOptions({O::rpoPageNums});
    setup.SetCopies(4);
    setup.SetPrintInBackground(true);
    setup.SetPrintToFile(true);
    setup.SetFilter(&filter);
    EXPECT_EQ(PrintParams()->GetOptions(), TKPPrintDialogOptions{O::rpoPageNums});
    EXPECT_EQ(PrintParams()->GetCopies(), 4);
    EXPECT_TRUE(PrintParams()->GetPrintInBackground());
    EXPECT_TRUE(PrintParams()->GetPrintToFile());
    EXPECT_EQ(setup.GetFilter(), &filter);
    // Changed behind the component's back: a setup that kept its own copy would still answer 4.
    PrintParams()->SetCopies(6);
    EXPECT_EQ(setup.GetCopies(), 6);

    // Registration comes before the lookup, so that GetPropInfo can find the published property by
    // its name.
    RegisterKPPrintDialogClasses();
    const TPropInfo *options = GetPropInfo(&setup, "Options");
    ASSERT_NE(options, nullptr);
    // In component streaming of the VCL kind a property equal to its declared default is not
    // written out. The number must therefore match what new parameters start with, or a stored
    // form would come back with other options.
    EXPECT_EQ(options->Default, 47);
}

// One expected control: the name it is found by, the name of its parent, and its place relative to
// that parent. Controls directly on the form have the form's own name, KPPrintDialog, as Parent.
struct LayoutRow {
    const char *Name;
    const char *Parent;
    TRect Bounds;
};

TEST_F(KPPrintDialogTest, TheLayoutIsBuiltInCode) {
    const auto dialog = Dialog();
    EXPECT_EQ(dialog->GetCaption(), LS_PrintStr);
    EXPECT_EQ(dialog->ClientWidth(), 430);
    EXPECT_EQ(dialog->ClientHeight(), 267);
    EXPECT_EQ(dialog->GetBorderStyle(), TFormBorderStyle::bsDialog);
    EXPECT_EQ(dialog->GetPosition(), TPosition::poScreenCenter);
    EXPECT_EQ(dialog->GetFont()->GetName(), "MS Sans Serif");
    EXPECT_EQ(dialog->GetFont()->GetHeight(), -11);
    // Bounds takes left, top, width and height. EditToPage starts at 164 and is 41 wide, so it
    // ends at 205, inside the 217 of GroupBoxPages.
    const LayoutRow rows[] = {
        {"GroupBoxPrinter", "KPPrintDialog", Bounds(8, 4, 413, 113)},
        {"LabelPrinterName", "GroupBoxPrinter", Bounds(12, 24, 31, 13)},
        {"ComboBoxPrinterNames", "GroupBoxPrinter", Bounds(68, 20, 329, 21)},
        {"ComboBoxFilters", "GroupBoxPrinter", Bounds(68, 44, 177, 21)},
        {"LabelOptions", "GroupBoxPrinter", Bounds(264, 48, 40, 13)},
        {"ComboBoxOptions", "GroupBoxPrinter", Bounds(308, 44, 89, 21)},
        {"CheckBoxPrintToFile", "GroupBoxPrinter", Bounds(12, 68, 325, 17)},
        {"CheckBoxPrintInBackground", "GroupBoxPrinter", Bounds(12, 88, 325, 17)},
        {"GroupBoxPages", "KPPrintDialog", Bounds(8, 120, 217, 101)},
        {"RadioButtonPagesInterval", "GroupBoxPages", Bounds(12, 48, 61, 17)},
        {"EditFromPage", "GroupBoxPages", Bounds(92, 44, 41, 21)},
        {"EditToPage", "GroupBoxPages", Bounds(164, 44, 41, 21)},
        {"GroupBoxCopies", "KPPrintDialog", Bounds(236, 120, 185, 101)},
        {"EditCopies", "GroupBoxCopies", Bounds(108, 20, 49, 21)},
        {"ButtonOk", "KPPrintDialog", Bounds(260, 232, 75, 25)},
        {"ButtonCancel", "KPPrintDialog", Bounds(344, 232, 75, 25)},
    };
    for (const LayoutRow &row : rows) {
        SCOPED_TRACE(row.Name);
        // An unknown name and a component that is no control both end up as null here, and the
        // ASSERT then stops the test before the pointer is used.
        auto *control = dynamic_cast<TControl *>(dialog->FindComponent(row.Name));
        ASSERT_NE(control, nullptr);
        // A label takes its size from its caption and so depends on the font at hand. LabelPlace
        // works out the expected rectangle for labels, while other controls must match the row
        // exactly.
        const auto *label = dynamic_cast<TLabel *>(control);
        EXPECT_EQ(control->GetBoundsRect(), label ? test::LabelPlace(*label, row.Bounds) : row.Bounds);
        EXPECT_EQ(control->GetParent()->GetName(), row.Parent);
    }
    EXPECT_EQ(dialog->GroupBoxPrinter->GetCaption(), " " + LS_PrinterStr + " ");
    EXPECT_EQ(dialog->LabelFilterName->GetCaption(), LS_UseFilterStr + ":");
    EXPECT_EQ(dialog->LabelCopies->GetCaption(), LS_NumberOfCopiesStr + ":");
    EXPECT_EQ(dialog->ButtonOk->GetCaption(), LS_OkStr);
    EXPECT_TRUE(dialog->ButtonOk->GetDefault());
    EXPECT_TRUE(dialog->ButtonCancel->GetCancel());
    EXPECT_EQ(dialog->LabelOptions->GetAlignment(), TAlignment::taRightJustify);
    // The state before Execute: label and box for the options stay hidden until a filter that has
    // options is selected.
    EXPECT_FALSE(dialog->LabelOptions->GetVisible());
    EXPECT_FALSE(dialog->ComboBoxOptions->GetVisible());
    EXPECT_TRUE(dialog->RadioButtonPagesAll->GetChecked());
    EXPECT_FALSE(dialog->EditFromPage->GetTabStop());
    EXPECT_EQ(dialog->ComboBoxPrinterNames->GetStyle(), TComboBoxStyle::csDropDownList);
}

TEST_F(KPPrintDialogTest, CancelLeavesEverythingAlone) {
    const std::function<void(TKPPrintDialog &)> cancels[] = {
        [](TKPPrintDialog &d) { d.ButtonCancel->Click(); },
        [](TKPPrintDialog &d) { d.Close(); },
    };
    for (const auto &cancel : cancels) {
        const auto dialog = Dialog();
        // The end of the range follows from 9999 to 8, which is the value expected below. The
        // parameters are not reset between the two passes, so the second also relies on the first
        // cancel having changed nothing.
        PrintParams()->SetMaxPage(8);
        const int copies = KPPrinter()->GetCopies();
        EXPECT_FALSE(Run(*dialog, [&] {
            // Typing a page also switches the choice to page numbers, so a dialog that wrote back
            // on Cancel would change the range as well as the first page.
            dialog->EditFromPage->SetText("3");
            dialog->EditCopies->SetText("5");
            dialog->CheckBoxPrintInBackground->Click();
            cancel(*dialog);
        }));
        EXPECT_EQ(PrintParams()->GetPrintRange(), TKPPrintRange::rprAllPages);
        EXPECT_EQ(PrintParams()->GetFromPage(), 1);
        EXPECT_EQ(PrintParams()->GetToPage(), 8);
        EXPECT_FALSE(PrintParams()->GetPrintInBackground());
        EXPECT_EQ(KPPrinter()->GetCopies(), copies);
    }
}

TEST_F(KPPrintDialogTest, TheEditorsShowTheParameters) {
    TKPPrintParams *params = PrintParams();
    params->SetPrintRange(TKPPrintRange::rprSelection);
    // A 0 appears as an empty edit, and an empty edit is read back as 0, so the value survives the
    // trip through the dialog.
    params->SetFromPage(0);
    params->SetToPage(7);
    params->SetCopies(2);
    params->SetPrintInBackground(true);
    const auto dialog = Dialog();
    EXPECT_FALSE(Run(*dialog, [&] {
        EXPECT_TRUE(dialog->RadioButtonPagesSelect->GetChecked());
        EXPECT_FALSE(dialog->RadioButtonPagesAll->GetChecked());
        EXPECT_EQ(dialog->EditFromPage->GetText(), ""); // 0 shows as nothing
        EXPECT_EQ(dialog->EditToPage->GetText(), "7");
        EXPECT_EQ(dialog->EditCopies->GetText(), "2");
        EXPECT_TRUE(dialog->CheckBoxPrintInBackground->GetChecked());
        EXPECT_EQ(dialog->GetActiveControl(), dialog->ComboBoxPrinterNames);
        dialog->ButtonCancel->Click();
    }));
}

// A set of options and what the dialog should make of it. The flags are filled by position in the
// table, so their order here must match the columns there.
struct OptionsCase {
    TKPPrintDialogOptions Options;
    bool ToFileVisible, ToFileEnabled, CopiesEnabled, BackgroundEnabled, PageNums, Selection, Help;
};

TEST_F(KPPrintDialogTest, TheOptionsDecideWhatTheEditorsOffer) {
    // Some options grant and others forbid, so the empty set is a mixed case: the print-to-file
    // box is hidden yet enabled, copies and background printing are available, and page numbers
    // and selection are not. The default set shows the print-to-file box but disables it.
    const OptionsCase cases[] = {
        {DefaultPrintDialogOptions, true, false, true, true, true, true, false},
        {{}, false, true, true, true, false, false, false},
        {{O::rpoPrintToFile, O::rpoDisableCopies, O::rpoHelp}, true, true, false, true, false, false, true},
        {{O::rpoPageNums, O::rpoDisablePrintInBackground}, false, true, true, false, true, false, false},
    };
    for (const OptionsCase &c : cases) {
        SCOPED_TRACE(c.Options.Bits());
        PrintParams()->SetOptions(c.Options);
        const auto dialog = Dialog();
        Run(*dialog, [&] {
            EXPECT_EQ(dialog->CheckBoxPrintToFile->GetVisible(), c.ToFileVisible);
            EXPECT_EQ(dialog->CheckBoxPrintToFile->GetEnabled(), c.ToFileEnabled);
            EXPECT_EQ(dialog->EditCopies->GetEnabled(), c.CopiesEnabled);
            EXPECT_EQ(dialog->CheckBoxPrintInBackground->GetEnabled(), c.BackgroundEnabled);
            EXPECT_EQ(dialog->RadioButtonPagesInterval->GetEnabled(), c.PageNums);
            EXPECT_EQ(dialog->EditFromPage->GetEnabled(), c.PageNums);
            EXPECT_EQ(dialog->EditToPage->GetEnabled(), c.PageNums);
            EXPECT_EQ(dialog->RadioButtonPagesSelect->GetEnabled(), c.Selection);
            EXPECT_EQ(dialog->GetBorderIcons().Contains(TBorderIcon::biHelp), c.Help);
            // The colour has to follow the enabled state, so that a blocked edit looks blocked.
            for (TEdit *edit : {dialog->EditFromPage, dialog->EditToPage, dialog->EditCopies})
                EXPECT_EQ(edit->GetColor(), edit->GetEnabled() ? clWindow : clBtnFace);
            dialog->ButtonCancel->Click();
        });
    }
}

TEST_F(KPPrintDialogTest, OkWritesTheEditorsBack) {
    PrintParams()->SetMaxPage(30);
    const auto dialog = Dialog();
    EXPECT_TRUE(Run(*dialog, [&] {
        dialog->EditFromPage->SetText("4");
        // Typing a page number chose the page numbers.
        EXPECT_TRUE(dialog->RadioButtonPagesInterval->GetChecked());
        dialog->EditToPage->SetText("11");
        dialog->EditCopies->SetText("3");
        dialog->CheckBoxPrintInBackground->Click();
        dialog->ButtonOk->Click();
    }));
    // The range is the result of typing alone; the test does not click a radio button.
    EXPECT_EQ(PrintParams()->GetPrintRange(), TKPPrintRange::rprPageNums);
    EXPECT_EQ(PrintParams()->GetFromPage(), 4);
    EXPECT_EQ(PrintParams()->GetToPage(), 11);
    EXPECT_EQ(PrintParams()->GetCopies(), 3);
    EXPECT_TRUE(PrintParams()->GetPrintInBackground());
    EXPECT_FALSE(PrintParams()->GetPrintToFile());
    EXPECT_EQ(KPPrinter()->GetCopies(), 3);
}

TEST_F(KPPrintDialogTest, AllPagesAndTheSelectionGiveTheirRanges) {
    PrintParams()->SetMaxPage(30);
    const std::function<void(TKPPrintDialog &)> choices[] = {
        [](TKPPrintDialog &) {}, // all pages: the edits do not count
        [](TKPPrintDialog &d) { d.RadioButtonPagesSelect->Click(); },
    };
    // All pages gives 1 to the last page, here 30, and a selection gives 1 to 1. The second pass
    // starts with the 1 to 30 left by the first, so its 1 to 1 must come from OK.
    const int expected[][2] = {{1, 30}, {1, 1}};
    for (int i = 0; i < 2; ++i) {
        const auto dialog = Dialog();
        EXPECT_TRUE(Run(*dialog, [&] {
            choices[i](*dialog);
            dialog->ButtonOk->Click();
        }));
        EXPECT_EQ(PrintParams()->GetPrintRange(),
                  i == 0 ? TKPPrintRange::rprAllPages : TKPPrintRange::rprSelection);
        EXPECT_EQ(PrintParams()->GetFromPage(), expected[i][0]);
        EXPECT_EQ(PrintParams()->GetToPage(), expected[i][1]);
    }
}

// The edits are read as plain decimals. The hexadecimal forms "0x10" and "$10" give 0, not 16,
// blanks around a number are ignored, and a minus sign is kept. 99999999999 does not fit an int
// and gives 0, not the largest int.
TEST_F(KPPrintDialogTest, TextsThatAreNoDecimalNumbersCountAsZero) {
    const struct {
        const char *Text;
        int Value;
    } cases[] = {{"abc", 0}, {"0x10", 0}, {"$10", 0}, {"", 0}, {" 12 ", 12}, {"-3", -3}, {"99999999999", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        // Puts the pages back to 1 and 9999, so a 0 cannot be left over from the case before.
        PrintParams()->Clear();
        const auto dialog = Dialog();
        EXPECT_TRUE(Run(*dialog, [&] {
            dialog->EditFromPage->SetText(c.Text);
            dialog->EditToPage->SetText(c.Text);
            dialog->EditCopies->SetText(c.Text);
            dialog->ButtonOk->Click();
        }));
        EXPECT_EQ(PrintParams()->GetFromPage(), c.Value);
        EXPECT_EQ(PrintParams()->GetToPage(), c.Value);
        EXPECT_EQ(PrintParams()->GetCopies(), c.Value);
    }
}

// Disabling the edit keeps the user from typing, but it is still loaded with the 2 and read again
// on OK.
TEST_F(KPPrintDialogTest, DisabledCopiesAreStillWrittenBack) {
    PrintParams()->SetOptions({O::rpoDisableCopies});
    PrintParams()->SetCopies(2);
    const auto dialog = Dialog();
    EXPECT_TRUE(Run(*dialog, [&] {
        EXPECT_FALSE(dialog->EditCopies->GetEnabled());
        EXPECT_EQ(dialog->EditCopies->GetColor(), clBtnFace);
        dialog->ButtonOk->Click();
    }));
    EXPECT_EQ(PrintParams()->GetCopies(), 2);
}

TEST_F(KPPrintDialogTest, WithoutPrintFiltersOnlyTheDefaultIsOffered) {
    // Two filters that must not be listed: one that saves but does not print, and a print filter
    // whose label and name are both empty.
    TSaveOnlyFilter save("PDF");
    TOptionsFilter unnamed("");
    unnamed.SetName("");
    const auto dialog = Dialog();
    EXPECT_TRUE(Run(*dialog, [&] {
        ASSERT_EQ(dialog->ComboBoxFilters->GetItems()->Count(), 1);
        EXPECT_EQ(dialog->ComboBoxFilters->GetText(), LS_DefaultStr);
        EXPECT_FALSE(dialog->ComboBoxFilters->GetEnabled());
        EXPECT_EQ(dialog->ComboBoxFilters->GetColor(), dialog->GetColor());
        EXPECT_FALSE(dialog->ComboBoxOptions->GetVisible());
        EXPECT_FALSE(dialog->LabelOptions->GetVisible());
        dialog->ButtonOk->Click();
    }));
    EXPECT_EQ(PrintParams()->GetFilter(), nullptr);
    // An empty log: the dialog did not ask the unlisted filter for anything.
    EXPECT_EQ(unnamed.Asked, "");
}

TEST_F(KPPrintDialogTest, AChosenFilterShowsItsOptionsAndStoresTheChoice) {
    // Neither filter is handed to the dialog's list; existing is enough. They appear in the order
    // of their construction after the default entry, so Plain is 1 and Draft is 2.
    TOptionsFilter plain("Plain", false);
    TOptionsFilter draft("Draft");
    PrintParams()->SetOrientation(TKPPageOrientation::poLandscape);
    PrintParams()->SetFilter(&draft);
    const auto dialog = Dialog();
    EXPECT_TRUE(Run(*dialog, [&] {
        TStrings *items = dialog->ComboBoxFilters->GetItems();
        ASSERT_EQ(items->Count(), 3);
        EXPECT_EQ(items->Get(0), LS_DefaultStr);
        EXPECT_EQ(items->GetObject(0), nullptr);
        EXPECT_EQ(items->GetObject(1), &plain);
        EXPECT_EQ(items->GetObject(2), &draft);
        EXPECT_EQ(dialog->ComboBoxFilters->GetItemIndex(), 2);
        EXPECT_TRUE(dialog->ComboBoxFilters->GetEnabled());
        // The orientation first, then what the options are.
        EXPECT_EQ(draft.Asked, "options orientation label options index ");
        EXPECT_EQ(draft.Orientation, TKPPageOrientation::poLandscape);
        EXPECT_TRUE(dialog->ComboBoxOptions->GetVisible());
        EXPECT_EQ(dialog->LabelOptions->GetCaption(), "Form:");
        // Sized by its caption, it stays beside the box of options.
        EXPECT_EQ(dialog->LabelOptions->GetBoundsRect(),
                  test::LabelPlace(*dialog->LabelOptions, Bounds(264, 48, 40, 13)));
        EXPECT_EQ(dialog->ComboBoxOptions->GetItems()->GetText(), draft.Choices.GetText());
        // The index comes from the filter's GetOptionIndex.
        EXPECT_EQ(dialog->ComboBoxOptions->GetItemIndex(), 1);

        dialog->ComboBoxFilters->Choose(1); // a filter without options hides them
        EXPECT_FALSE(dialog->ComboBoxOptions->GetVisible());
        dialog->ComboBoxFilters->Choose(2);
        EXPECT_TRUE(dialog->ComboBoxOptions->GetVisible());
        // Entry 2 is "A4". OK passes this index to the filter selected at that moment, so Draft
        // receives 2, while Plain, selected only in passing, keeps its -2.
        dialog->ComboBoxOptions->Choose(2);
        dialog->ButtonOk->Click();
    }));
    EXPECT_EQ(PrintParams()->GetFilter(), &draft);
    EXPECT_EQ(draft.Stored, 2);
    EXPECT_EQ(plain.Stored, -2);

    // Choosing the default entry drops the filter.
    const auto again = Dialog();
    EXPECT_TRUE(Run(*again, [&] {
        // The dialog opens with Draft, which the first OK left in the parameters. Entry 0 carries
        // a null object, and that is what the parameters hold after OK.
        again->ComboBoxFilters->Choose(0);
        EXPECT_FALSE(again->ComboBoxOptions->GetVisible());
        again->ButtonOk->Click();
    }));
    EXPECT_EQ(PrintParams()->GetFilter(), nullptr);
}

// The expected texts are built from what the printer wrapper reports, so the test does not depend
// on which printers a machine has.
TEST_F(KPPrintDialogTest, ThePrintersAreListedWithTheirPorts) {
    TKPPrinterWrapper *printer = KPPrinter();
    const auto dialog = Dialog();
    EXPECT_TRUE(Run(*dialog, [&] {
        TStrings *items = dialog->ComboBoxPrinterNames->GetItems();
        // The counts must agree before the loop, which uses the same index for the list and for
        // the printer's names and ports.
        ASSERT_EQ(items->Count(), printer->Printers()->Count());
        for (int i = 0; i < items->Count(); ++i) {
            const std::string name = printer->GetPrinterNames(i);
            const std::string port = printer->GetPrinterPorts(i);
            // The port is added only when it tells something new. A printer without a port, or
            // with one that equals its name, is listed by name alone.
            if (port.empty() || port == name)
                EXPECT_EQ(items->Get(i), name);
            else
                EXPECT_EQ(items->Get(i), name + " " + LS_AtStr + " " + port);
            if (name == printer->GetPrinterName()) {
                EXPECT_EQ(dialog->ComboBoxPrinterNames->GetItemIndex(), i);
            }
        }
        dialog->ButtonOk->Click();
    }));
    // With no printers the loop above ran zero times. Reporting a skip keeps that from looking
    // like a pass in which entries were compared.
    if (printer->Printers()->Count() == 0)
        GTEST_SKIP() << "no printer: the list is empty";
}

} // namespace
} // namespace kp
