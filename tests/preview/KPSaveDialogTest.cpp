// The save parameters and the save dialog on the offscreen platform: the parameters' road, the
// layout, the format list, the "..." button through a stand-in for the file dialog, and what the
// file name decides on OK.
#include "preview/KPSaveDialog.h"

#include "foundation/KPConsts.h"
#include "tests/preview/KPQuietFilter.h"
#include "tests/support/KPLater.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace kp {
namespace {

using test::TLater;

// A save filter that differs from others by label and file extension alone. The extension is kept
// as given, with or without its dot, so that tests can offer the dialog both spellings.
class TExtFilter : public test::TQuietFilter<TKPCustomSaveFilter> {
public:
    TExtFilter(const std::string &Label, const std::string &Ext) : TQuietFilter(Label) { DefaultExt = Ext; }
    ~TExtFilter() override { BeforeDestruction(); }
};

// The save parameters and the file dialog handler are shared by the whole program, so each test
// starts from a reset and leaves one behind.
class KPSaveDialogTest : public testing::Test {
protected:
    void SetUp() override {
        LoadEnglishStrings();
        Reset();
    }
    void TearDown() override {
        Reset();
        // A handler may hold references to a test's local variables, which are gone by now. It
        // must be dropped before another dialog could call it.
        SetFileDialogHandler(nullptr);
    }
    // Clear keeps the background flag and the filter, so they have to be set back separately.
    static void Reset() {
        SaveParams()->SetOptions({});
        SaveParams()->SetSaveInBackground(false);
        SaveParams()->SetFilter(nullptr);
        SaveParams()->Clear();
    }
    // Execute blocks, so the timer is armed first and Act has to close the dialog. The dialog is
    // declared before the timer and so outlives it, which keeps the reference in the lambda valid.
    static bool Run(const std::function<void(TKPSaveDialog &)> &Act) {
        const std::unique_ptr<TKPSaveDialog> dialog(Create<TKPSaveDialog>(nullptr));
        const TLater user([&] { Act(*dialog); });
        return dialog->Execute();
    }
    // Saves under Name with the entry Choice of the format list.
    static void SaveAs(const std::string &Name, int Choice) {
        // Choice 0 is the default entry; the filters follow from 1 in the order in which they were
        // constructed.
        EXPECT_TRUE(Run([&](TKPSaveDialog &d) {
            d.EditFileName->SetText(Name);
            d.ComboBoxFilters->Choose(Choice);
            d.ButtonSave->Click();
        }));
    }
};

TEST_F(KPSaveDialogTest, TheParametersRoad) {
    ASSERT_NE(SaveParams(), nullptr);
    TKPSaveParams fresh(nullptr);
    EXPECT_TRUE(fresh.GetOptions().Empty());
    EXPECT_FALSE(fresh.GetSaveInBackground());
    EXPECT_EQ(fresh.GetFilter(), nullptr);

    TExtFilter pdf("PDF", ".pdf");
    TKPSaveParams *params = SaveParams();
    params->SetFileName("a.pdf");
    params->SetOptions({TKPSaveDialogOption::rsoDisableSaveInBackground});
    params->SetSaveInBackground(true);
    params->SetFilter(&pdf);
    params->SetSaveRange(TKPSaveRange::rsrPageNums);
    params->SetHelpContext(3);
    params->Clear();
    EXPECT_EQ(params->GetFileName(), "");
    EXPECT_EQ(params->GetMinPage(), 1);
    EXPECT_EQ(params->GetMaxPage(), 9999);
    EXPECT_EQ(params->GetFromPage(), 1);
    EXPECT_EQ(params->GetToPage(), 9999);
    EXPECT_EQ(params->GetSaveRange(), TKPSaveRange::rsrAllPages);
    EXPECT_EQ(params->GetHelpContext(), 0);
    EXPECT_TRUE(params->GetSaveInBackground());
    EXPECT_EQ(params->GetFilter(), &pdf);
    // Clear left both the range's end and the last page at 9999. As they are equal, the end moves
    // along to 20.
    params->SetMaxPage(20);
    EXPECT_EQ(params->GetToPage(), 20);

    // The setup component has no state of its own in these checks: what it sets appears in the
    // shared parameters, and it returns the filter that was set there directly.
    TKPSaveDialogSetup setup(nullptr);
    setup.SetSaveInBackground(false);
    EXPECT_FALSE(params->GetSaveInBackground());
    EXPECT_EQ(setup.GetFilter(), &pdf);
    setup.SetFilter(nullptr);
    EXPECT_EQ(params->GetFilter(), nullptr);
    {
        // The inner block destroys the filter while the parameters still refer to it.
        TExtFilter gone("XLS", ".xls");
        setup.SetFilter(&gone);
    }
    EXPECT_EQ(params->GetFilter(), nullptr); // freed: it left the parameters
}

TEST_F(KPSaveDialogTest, TheLayoutAndTheEditorsAsLoaded) {
    TExtFilter pdf("PDF", ".pdf");
    TExtFilter unnamed("", "rtf");
    // With label and component name both empty the filter still gets a line, a blank one. The
    // print dialog leaves such a filter out of its list.
    unnamed.SetName("");
    SaveParams()->SetFileName("report");
    SaveParams()->SetFilter(&pdf);
    SaveParams()->SetOptions({TKPSaveDialogOption::rsoDisableSaveInBackground});
    SaveParams()->SetSaveInBackground(true);
    EXPECT_FALSE(Run([&](TKPSaveDialog &d) {
        EXPECT_EQ(d.GetCaption(), LS_SaveStr);
        EXPECT_EQ(d.ClientWidth(), 391);
        EXPECT_EQ(d.ClientHeight(), 244);
        EXPECT_EQ(d.EditFileName->GetBoundsRect(), Bounds(108, 12, 249, 21));
        EXPECT_EQ(d.SpeedButtonLookup->GetCaption(), "...");
        EXPECT_EQ(d.GroupBoxPages->GetBoundsRect(), Bounds(12, 68, 365, 101));
        EXPECT_EQ(d.EditToPage->GetParent(), d.GroupBoxPages);
        EXPECT_EQ(d.ButtonSave->GetCaption(), LS_SaveStr);
        EXPECT_EQ(d.CheckBoxSaveInBackground->GetCaption(), LS_SaveInBackground);
        EXPECT_EQ(d.GetActiveControl(), d.EditFileName);
        EXPECT_EQ(d.EditFileName->GetText(), "report");
        // Every save filter, an unlabelled one too; the current one chosen.
        TStrings *items = d.ComboBoxFilters->GetItems();
        ASSERT_EQ(items->Count(), 3);
        EXPECT_EQ(items->Get(0), LS_DefaultStr);
        EXPECT_EQ(items->GetObject(1), &pdf);
        EXPECT_EQ(items->Get(2), "");
        EXPECT_EQ(d.ComboBoxFilters->GetItemIndex(), 1);
        EXPECT_TRUE(d.CheckBoxSaveInBackground->GetChecked());
        // Disabling the box does not clear it: it shows the stored flag and merely stops the user
        // from changing it.
        EXPECT_FALSE(d.CheckBoxSaveInBackground->GetEnabled());
        EXPECT_TRUE(d.RadioButtonPagesAll->GetChecked());
        EXPECT_FALSE(d.RadioButtonPagesSelect->GetEnabled());
        EXPECT_TRUE(d.EditFromPage->GetEnabled());
        EXPECT_EQ(d.EditFromPage->GetColor(), clWindow);
        d.ButtonCancel->Click();
    }));
    EXPECT_EQ(SaveParams()->GetFileName(), "report"); // cancel changed nothing
}

TEST_F(KPSaveDialogTest, OkWritesTheRangeAndTheBackgroundFlag) {
    SaveParams()->SetOptions({TKPSaveDialogOption::rsoDisableSaveInBackground});
    SaveParams()->SetSaveInBackground(true);
    SaveParams()->SetMaxPage(20);
    EXPECT_TRUE(Run([&](TKPSaveDialog &d) {
        d.EditFileName->SetText("out.qdx");
        d.EditToPage->SetText("7");
        EXPECT_TRUE(d.RadioButtonPagesInterval->GetChecked()); // typing chose the interval
        // Text that is no number counts as 0, and it is stored as the first page without being
        // raised to 1.
        d.EditFromPage->SetText("x");
        d.ButtonSave->Click();
    }));
    EXPECT_EQ(SaveParams()->GetSaveRange(), TKPSaveRange::rsrPageNums);
    EXPECT_EQ(SaveParams()->GetFromPage(), 0);
    EXPECT_EQ(SaveParams()->GetToPage(), 7);
    EXPECT_TRUE(SaveParams()->GetSaveInBackground()); // disabled, still written back

    SaveParams()->Clear(); // the next save road: all pages
    // Clear put the last page back to 9999, so it is set again; the range's end follows it to 20,
    // the value expected below.
    SaveParams()->SetMaxPage(20);
    SaveAs("out.qdx", 0);
    EXPECT_EQ(SaveParams()->GetSaveRange(), TKPSaveRange::rsrAllPages);
    EXPECT_EQ(SaveParams()->GetFromPage(), 1);
    EXPECT_EQ(SaveParams()->GetToPage(), 20);
}

// An extension in the typed name settles the format. Only a name without one takes the extension
// of the chosen entry, or .qdx for the default entry.
TEST_F(KPSaveDialogTest, TheFileNameDecidesTheFormat) {
    TExtFilter pdf("PDF", ".pdf");
    TExtFilter xls("XLS", "xls");
    const struct {
        const char *Name;
        int Choice;
        const char *Saved;
        TKPCustomSaveFilter *Filter;
    } cases[] = {
        {"report.pdf", 2, "report.pdf", &pdf},    // the extension wins over the list
        {"report.XLS", 0, "report.XLS", &xls},    // whatever its case
        {"report.txt", 1, "report.txt", nullptr}, // no filter has it: the page file
        {"report", 0, "report.qdx", nullptr},     // no extension, the page file
        {"report", 1, "report.pdf", &pdf},        // no extension, the chosen filter's
        {"report", 2, "report.xls", &xls},        // a bare extension gets its dot
        {"/tmp/a.b/report", 0, "/tmp/a.b/report.qdx", nullptr},
    };
    // The parameters are not cleared between rows. "report.txt" follows a row that left the XLS
    // filter set, so OK has to write the null itself.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        SaveAs(c.Name, c.Choice);
        EXPECT_EQ(SaveParams()->GetFileName(), c.Saved);
        EXPECT_EQ(SaveParams()->GetFilter(), c.Filter);
    }
}

TEST_F(KPSaveDialogTest, TheLookupButtonOffersTheChosenFormat) {
    TExtFilter pdf("PDF", "pdf");
    std::string filter, ext, start;
    bool choose = true;
    // Stands in for the system's file dialog: it records what it was offered and returns choose as
    // the user's answer. It sets a name in both cases, so after a false answer the save dialog has
    // to ignore that name.
    SetFileDialogHandler([&](TOpenDialog &Dialog) {
        EXPECT_TRUE(Dialog.IsSaveDialog());
        filter = Dialog.GetFilter();
        ext = Dialog.GetDefaultExt();
        start = Dialog.GetFileName();
        Dialog.SetFileName("/tmp/chosen.pdf");
        return choose;
    });
    EXPECT_FALSE(Run([&](TKPSaveDialog &d) {
        d.EditFileName->SetText("draft");
        d.SpeedButtonLookup->Click();
        EXPECT_EQ(filter, "TavrelReport (*.qdx)|*.qdx");
        EXPECT_EQ(ext, ".qdx");
        EXPECT_EQ(start, "draft");
        // The answer goes into the edit unchanged, even though its extension belongs to a format
        // other than the one on offer.
        EXPECT_EQ(d.EditFileName->GetText(), "/tmp/chosen.pdf");
        d.ComboBoxFilters->Choose(1);
        choose = false; // cancelled: the name stays
        d.EditFileName->SetText("other");
        d.SpeedButtonLookup->Click();
        // The mask gets the dot that the filter's bare "pdf" lacks, while the default extension is
        // passed on just as the filter holds it.
        EXPECT_EQ(filter, "PDF (*.pdf)|*.pdf");
        EXPECT_EQ(ext, "pdf");
        EXPECT_EQ(d.EditFileName->GetText(), "other");
        d.Close();
    }));
}

} // namespace
} // namespace kp
