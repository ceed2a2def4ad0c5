// The report's operations on its pages: previews into a host's viewer and into the preview window
// on the offscreen platform, the print road through a counting filter and for real through the
// private CUPS server's PDF queue (read back with pdfinfo and pdftotext), saving through the PDF
// and XLS filters (read back with qpdf, pdftotext and xlrd), the filter a name's extension chooses
// where none is placed, and as a page file, loading it back,
// the page-file routines, and the hooks the report gives its expression parser.
#include "ReportTestSupport.h"

#include "controls/KPRichText.h"
#include "engine/KPReport.h"
#include "filters/KPPDFFilter.h"
#include "filters/KPXLSFilter.h"
#include "foundation/KPConsts.h"
#include "foundation/KPPrinters.h"
#include "parser/KPParser.h"
#include "platform/MemDataSet.h"
#include "platform/Printers.h"
#include "platform/Streaming.h"
#include "preview/KPPreview.h"
#include "preview/KPPreviewForm.h"
#include "preview/KPPrintDialog.h"
#include "tests/support/KPLater.h"
#include "tests/support/KPPrintQueue.h"
#include "tests/support/KPTestText.h"

#include <filesystem>
#include <fstream>
#include <memory>

namespace kp::test {
namespace {

namespace fs = std::filesystem;

// A print filter that counts what it is given.
class TCountingFilter : public TKPCustomPrintFilter {
public:
    // Named: the print dialog lists filters by their labels.
    explicit TCountingFilter(TComponent *AOwner) : TKPCustomPrintFilter(AOwner) {
        // The name also ends up in saved form text: the definitions test expects the reference to
        // be written as Form1.Counter.
        SetName("Counter");
        SetShowProgress(false);
    }
    // Called from this class's own destructor because virtual calls made after its body ends would
    // reach the base versions, not the overrides below.
    ~TCountingFilter() override { BeforeDestruction(); }
    // Drawn and Texts add up over the filter's whole life and are not reset between prints. That
    // is why a second print of the same two pages is checked as 4.
    int Drawn = 0;
    std::vector<std::string> Texts;

protected:
    void InternalBeginDoc() override {}
    void InternalEndDoc() override {}
    void InternalNewPage() override {}
    // Called for each page printed. The cast picks out the text objects and passes over any other
    // kind, so Texts holds the captions in page order, then in object order within a page.
    void InternalDrawPage(TKPGraphicSurface *Page) override {
        ++Drawn;
        for (int i = 0; i < Page->GetObjectCount(); ++i)
            if (const auto *text = dynamic_cast<const TKPTextObject *>(Page->GetObjects(i)))
                Texts.push_back(text->Text);
    }
};

// Searches the screen's forms from the highest index down and returns the first that is a T. Null
// means no such form is open, and many tests rely on that to prove that no window was made.
template <typename T> T *OpenForm() {
    for (int i = Screen()->GetFormCount() - 1; i >= 0; --i)
        if (auto *form = dynamic_cast<T *>(Screen()->GetForms(i)))
            return form;
    return nullptr;
}

struct ReportOperationsTest : TReportFixture {
    // Puts the process-wide preview defaults into a known state, then builds a one-band report
    // with five records. At three rows a page, Row 1 to Row 3 fall on the first page and Row 4 and
    // Row 5 on the second. With DefaultShowModal off, Preview() returns to the test instead of
    // waiting for someone to close the window.
    void SetUp() override {
        LoadEnglishStrings();
        TReportFixture::SetUp();
        DefaultShowModal = false;
        DefaultWindowState = TWindowState::wsNormal;
        DefaultCaption.clear();
        auto *detail = AddBand(Report, TKPBandType::btDetail, 60, "Detail");
        Row = AddText(detail, 0, 150, "Row ");
        // The text shows the record number: one row in a detail band, three a page.
        Row->BeforeText = [this](TObject *, std::string &text, bool &) { text += IntToStr(Record); };
        HostRecords(Report, 5);
        // Runs once per preparation, so Runs tells whether an operation prepared the report or
        // reused its pages; refused attempts count too. Setting Record back to 0 makes a repeated
        // preparation number its rows from 1 again.
        Report->BeforePrint = [this](TObject *, bool &printIt) {
            ++Runs;
            Record = 0;
            printIt = !Refuse;
        };
    }
    // Undoes what outlives the fixture: windows still open and settings held in globals, which
    // would otherwise leak into the next test. The file dialog handler has to go because it
    // captures local variables of the test that set it.
    void TearDown() override {
        while (auto *window = OpenForm<TKPPreviewForm>())
            delete window;
        TReportFixture::TearDown();
        DefaultWindowState = TWindowState::wsMaximized;
        PrintParams()->SetFilter(nullptr);
        PrintParams()->SetOrientation(TKPPageOrientation::poPortrait);
        SetFileDialogHandler(nullptr);
    }
    // Pages are counted from 1 in the PDF but from 0 in the result, so texts[0] is page 1.
    // Trimming removes the white space around a page's text, which allows exact comparisons.
    std::vector<std::string> PdfTexts(const std::string &File, int Pages) const {
        std::vector<std::string> texts;
        for (int page = 1; page <= Pages; ++page)
            texts.push_back(Trim(PdfPageText(File, page)));
        return texts;
    }

    TTextBox *Row = nullptr;
    // Preparations started since SetUp, refused ones included.
    int Runs = 0;
    // When true, BeforePrint turns the next preparation down.
    bool Refuse = false;
    TTempFolder Folder;
};

// --- Preview -----------------------------------------------------------------------------------

TEST_F(ReportOperationsTest, AViewerShowsThePagesPreparedAsForcePrepareSays) {
    // The viewer has no owner, so the unique_ptr is what frees it, at the end of the test body and
    // before TearDown runs.
    const std::unique_ptr<TKPPreview> viewer(Create<TKPPreview>(nullptr));
    viewer->SetBounds(0, 0, 600, 400);
    ASSERT_TRUE(Report->Preview(viewer.get()));
    // The viewer is linked to the report's own page store, not to a copy: the two pointers are
    // equal.
    EXPECT_EQ(viewer->GetPages(), Report->GetPages());
    EXPECT_EQ(2, viewer->GetPages()->GetPageCount());
    EXPECT_EQ(1, Runs);
    ASSERT_TRUE(Report->Preview(viewer.get())); // ForcePrepare: prepared anew
    EXPECT_EQ(2, Runs);
    Report->SetForcePrepare(false);
    ASSERT_TRUE(Report->Preview(viewer.get())); // the pages there
    EXPECT_EQ(2, Runs);
    Report->Clear();
    ASSERT_TRUE(Report->Preview(viewer.get())); // none there
    EXPECT_EQ(3, Runs);
    EXPECT_EQ(TKPReportState::rsReady, Report->GetReportState());
}

TEST_F(ReportOperationsTest, ARefusedPreparationShowsNothing) {
    // A refusal has to come back as false from all three forms of preview, leaving the viewer
    // without pages and the screen without a window.
    Refuse = true;
    const std::unique_ptr<TKPPreview> viewer(Create<TKPPreview>(nullptr));
    EXPECT_FALSE(Report->Preview(viewer.get()));
    EXPECT_EQ(nullptr, viewer->GetPages());
    EXPECT_FALSE(Report->Preview());
    // No simulated user is waiting here to close a modal window, so this call must return by
    // itself once the preparation is refused.
    EXPECT_FALSE(Report->PreviewModal());
    EXPECT_EQ(nullptr, OpenForm<TKPPreviewForm>());
}

TEST_F(ReportOperationsTest, TheWindowTakesTheDefaultsOrTheReportsOptionsAndOutlivesTheReport) {
    // The options are still untouched at this point, so the first window takes its caption from
    // this global.
    DefaultCaption = "Defaults";
    ASSERT_TRUE(Report->Preview());
    TKPPreviewForm *window = OpenForm<TKPPreviewForm>();
    ASSERT_NE(nullptr, window);
    EXPECT_TRUE(window->GetVisible());
    EXPECT_EQ(Report->GetPages(), window->GetPreview()->GetPages());
    EXPECT_EQ("Defaults", window->GetCaption());
    delete window;

    TKPPreviewOptions *options = Report->GetPreviewOptions();
    EXPECT_EQ(LS_PreviewStr, options->GetCaption());
    // Without this switch the global defaults would win, and the caption set next would not reach
    // the window.
    options->SetDefaults(TKPPreviewOptionsDefaults::pdIgnoreDefaults);
    options->SetCaption("Orders");
    options->SetFormStyle(TFormStyle::fsStayOnTop);
    options->SetWindowState(TWindowState::wsNormal);
    options->SetHelpContext(7);
    ASSERT_TRUE(Report->Preview());
    window = OpenForm<TKPPreviewForm>();
    ASSERT_NE(nullptr, window);
    EXPECT_EQ("Orders", window->GetCaption());
    EXPECT_EQ(TFormStyle::fsStayOnTop, window->GetFormStyle());
    EXPECT_EQ(7, window->GetHelpContext());

    // The window keeps the store through its link.
    delete Form;
    // The report went with its form. Clearing the pointer keeps the fixture from using or deleting
    // the form a second time.
    Form = nullptr;
    TKPGraphicStorage *pages = window->GetPreview()->GetPages();
    ASSERT_EQ(2, pages->GetPageCount());
    // Page indexes start at 0, so this is the second page, the one with rows 4 and 5. Reading it
    // proves that the store is still alive after its report is gone.
    EXPECT_TRUE(Contains(DumpPage(*pages->GetPages(1)), "\"Row 5\""));
}

TEST_F(ReportOperationsTest, PreviewModalIsModalWhateverTheOptionsSay) {
    TKPPreviewOptions *options = Report->GetPreviewOptions();
    options->SetDefaults(TKPPreviewOptionsDefaults::pdIgnoreDefaults);
    // Asks for the opposite of what is tested: PreviewModal has to override this option.
    options->SetShowModal(false);
    bool modal = false;
    {
        // The simulated user must be set up before PreviewModal, which does not return until the
        // window closes. The lambda then runs while the window is open, notes whether it is modal
        // and clicks its close button.
        const TLater user([&] {
            TKPPreviewForm *window = OpenForm<TKPPreviewForm>();
            ASSERT_NE(nullptr, window);
            modal = window->GetModal();
            window->SpeedButtonClose->Click();
        });
        ASSERT_TRUE(Report->PreviewModal());
    }
    EXPECT_TRUE(modal);
    Application()->ProcessMessages(); // the window frees itself
    EXPECT_EQ(nullptr, OpenForm<TKPPreviewForm>());
}

TEST_F(ReportOperationsTest, OperationsAreRefusedWhileTheReportPrepares) {
    TMessageCatcher messages;
    int refused = 0;
    // Fires at the start of each page, in the middle of the preparation. Each refusal is caught
    // inside the handler, so the preparation itself goes on and still succeeds.
    Report->OnPageStarting = [&](TObject *) {
        const std::string file = Folder.File("during.qdx");
        for (const auto &operation : std::vector<std::function<void()>>{
                 [&] { Report->Preview(); }, [&] { Report->Print(); }, [&] { Report->SaveToFile(file); }})
            try {
                operation();
            } catch (const EInvalidOperation &) {
                ++refused;
            }
    };
    ASSERT_TRUE(Prepare());
    EXPECT_EQ(6, refused); // three on each of two pages
    // The refusals reach the caller as exceptions alone: no message is shown, and the attempted
    // save leaves no file behind.
    EXPECT_TRUE(messages.Messages.empty());
    EXPECT_FALSE(fs::exists(Folder.File("during.qdx")));
}

TEST_F(ReportOperationsTest, ClosePreviewIsRecordedOnly) {
    ASSERT_TRUE(Report->Preview());
    // The call sets a flag that the host can read; the window stays open until TearDown deletes
    // it.
    Report->ClosePreview();
    EXPECT_TRUE(Report->GetClosePreviewRequested());
    EXPECT_NE(nullptr, OpenForm<TKPPreviewForm>());
}

// --- Print -------------------------------------------------------------------------------------

TEST_F(ReportOperationsTest, WithoutTheDialogEveryPageGoesToTheDefaultFilter) {
    auto *counter = Create<TCountingFilter>(Form);
    Report->SetDefaultFilter(counter);
    Report->SetPrintDialog(false);
    Report->Print();
    // Print hands the report's default filter to the shared print parameters, which keep it after
    // the run. TearDown clears it for that reason.
    EXPECT_EQ(counter, PrintParams()->GetFilter());
    EXPECT_EQ(2, counter->Drawn);
    EXPECT_EQ((std::vector<std::string>{"Row 1", "Row 2", "Row 3", "Row 4", "Row 5"}), counter->Texts);
    EXPECT_EQ(1, Runs);
    Report->Print(); // prepared pages are printed again as they are
    EXPECT_EQ(4, counter->Drawn);
    EXPECT_EQ(1, Runs);

    Refuse = true;
    // Needed to reach the refusal: with pages still in the store, Print would reuse them and never
    // ask BeforePrint.
    Report->Clear();
    Report->Print(); // the refused preparation stops the print silently
    EXPECT_EQ(4, counter->Drawn);
    delete counter; // the print parameters forget it
    EXPECT_EQ(nullptr, PrintParams()->GetFilter());
    EXPECT_EQ(nullptr, Report->GetDefaultFilter());
}

TEST_F(ReportOperationsTest, ThePrintDialogChoosesThePagesOrCancelsWithTheSilentAbort) {
    auto *counter = Create<TCountingFilter>(Form);
    Report->SetDefaultFilter(counter);
    Report->SetHelpContext(12);
    ASSERT_TRUE(Prepare());
    // Changed after the preparation on purpose. The new orientation must show up in the print
    // parameters below, while the two pages already prepared are kept.
    Report->GetPageSetup()->SetOrientation(TKPPageOrientation::poLandscape); // the pages stay
    {
        // Cancelling makes Print raise EAbort, so a caller can tell it from a finished print. The
        // cancel is also recorded on the report, and no page reaches the filter.
        const TLater user([] { OpenForm<TKPPrintDialog>()->ButtonCancel->Click(); });
        EXPECT_THROW(Report->Print(), EAbort);
    }
    EXPECT_TRUE(Report->GetCanceled());
    EXPECT_EQ(0, counter->Drawn);
    // The dialog is filled from the report: the highest page comes from the two prepared pages,
    // and the report's help context brings the help option with it.
    EXPECT_EQ(2, PrintParams()->GetMaxPage());
    EXPECT_EQ(12, PrintParams()->GetHelpContext());
    EXPECT_TRUE(PrintParams()->GetOptions().Contains(TKPPrintDialogOption::rpoHelp));
    EXPECT_EQ(TKPPageOrientation::poLandscape, PrintParams()->GetOrientation());
    {
        // A range from 2 to 2 lets one page through. Drawn was still 0 after the cancelled run, so
        // the 1 and the two texts below come from this print alone.
        const TLater user([] {
            TKPPrintDialog *dialog = OpenForm<TKPPrintDialog>();
            dialog->EditFromPage->SetText("2");
            dialog->EditToPage->SetText("2");
            dialog->ButtonOk->Click();
        });
        Report->Print();
    }
    EXPECT_EQ(1, counter->Drawn);
    EXPECT_EQ((std::vector<std::string>{"Row 4", "Row 5"}), counter->Texts);
}

TEST_F(ReportOperationsTest, ThePrintReachesThePdfQueueOnTheReportsPaper) {
    if (!HavePdfQueue())
        GTEST_SKIP() << "no PDF print queue (KP_TEST_PDF_QUEUE is set by tools/test.sh)";
    KPPrinter()->Refresh();
    KPPrinter()->SetPrinterName(Env("KP_TEST_PDF_QUEUE"));
    // Checks that the printer list really holds the queue before anything is sent, so that the job
    // cannot go to another printer.
    ASSERT_EQ(Env("KP_TEST_PDF_QUEUE"), KPPrinter()->GetPrinterName());
    Report->GetPageSetup()->SetPaperSize(TKPPaperSize::fpA5);
    // Twelve records are one more than a sheet holds, so row 12 lands alone on a second page.
    HostRecords(Report, 12); // an A5 sheet holds 11 rows of 60 pixels
    Report->SetPrintDialog(false);
    // The title is what WaitForPdf uses to find this job's output, so it must be unique and set
    // before printing.
    const std::string title = UniqueTitle("report_print");
    Printer()->SetTitle(title);
    Report->Print();
    const std::optional<fs::path> pdf = WaitForPdf(title);
    ASSERT_TRUE(pdf);
    const std::optional<PdfInfo> info = ReadPdfInfo(*pdf);
    ASSERT_TRUE(info);
    EXPECT_EQ(2, info->Pages);
    // The PDF measures in points, 72 to the inch. A5 is 148 by 210 mm: 148 / 25.4 * 72 is about
    // 420 and 210 / 25.4 * 72 about 595. The tolerance of 2 absorbs rounding.
    EXPECT_NEAR(420, info->Width, 2);
    EXPECT_NEAR(595, info->Height, 2);
    const std::vector<std::string> texts = PdfTexts(pdf->string(), 2);
    EXPECT_TRUE(Contains(texts[0], "Row 1"));
    EXPECT_TRUE(Contains(texts[1], "Row 12"));
    EXPECT_TRUE(Lacks(texts[0], "Row 12"));
    // The queue writes this file, not the test, so it does not go away with the temporary folder.
    RemoveFiles({*pdf});
}

// --- Save and load -----------------------------------------------------------------------------

TEST_F(ReportOperationsTest, APdfFileFromThePdfFilter) {
    // The filter is just placed on the form; nothing links it to the report, which is given a file
    // name and no more.
    auto *pdf = Create<TKPPDFFilter>(Form);
    pdf->SetShowProgress(false);
    const std::string file = Folder.File("report.pdf");
    Report->SaveToFile(file);
    // Nothing had been prepared yet, so saving did it, once.
    EXPECT_EQ(1, Runs);
    // qpdf exits with 0 when it finds neither errors nor warnings in the file's structure.
    const CommandResult check = RunCommand("qpdf --check '" + file + "'");
    EXPECT_EQ(0, check.Status) << check.Output;
    const std::optional<PdfInfo> info = ReadPdfInfo(file);
    ASSERT_TRUE(info);
    EXPECT_EQ(2, info->Pages);
    const std::vector<std::string> texts = PdfTexts(file, 2);
    EXPECT_EQ("Row 1\n\nRow 2\n\nRow 3", texts[0]);
    EXPECT_EQ("Row 4\n\nRow 5", texts[1]);
}

TEST_F(ReportOperationsTest, AnXlsWorkbookFromTheXlsFilter) {
    Create<TKPXLSFilter>(Form)->SetShowProgress(false);
    const std::string file = Folder.File("report.xls");
    Report->SaveToFile(file);
    // The script prints the workbook as text. Each report page becomes a sheet, hence two, and the
    // quotes in the expected strings make the match cover a whole cell: "Row 1" in quotes would
    // not match a Row 10.
    const CommandResult read =
        RunCommand("/usr/bin/python3 " KP_TEST_DATA_DIR "/../filters/xls_read.py book '" + file + "'");
    ASSERT_EQ(0, read.Status) << read.Output;
    EXPECT_TRUE(Contains(read.Output, "sheets 2")) << read.Output;
    for (const char *row : {"\"Row 1\"", "\"Row 3\"", "\"Row 5\""})
        EXPECT_TRUE(Contains(read.Output, row)) << read.Output;
}

// No filter placed: the name's extension chooses the library's filter for the run, each file is
// what its reader expects, and the filter made for it goes with the run.
TEST_F(ReportOperationsTest, ANameChoosesTheLibrarysFilterByItsExtension) {
    // Reads at most n bytes. A file shorter than n leaves the string partly filled, so the result
    // is cut to the count actually read.
    const auto head = [](const std::string &file, size_t n) {
        std::ifstream in(file, std::ios::binary);
        std::string bytes(n, '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(n));
        return bytes.substr(0, static_cast<size_t>(in.gcount()));
    };
    const struct {
        const char *Name;
        std::function<void(const std::string &)> Check;
    } cases[] = {
        {"saved.pdf",
         [this](const std::string &file) {
             const CommandResult check = RunCommand("qpdf --check '" + file + "'");
             EXPECT_EQ(0, check.Status) << check.Output;
             EXPECT_EQ("Row 1\n\nRow 2\n\nRow 3", PdfTexts(file, 2)[0]);
         }},
        {"saved.XLS",
         [](const std::string &file) {
             // The extension here is in capitals: the choice of filter does not depend on case.
             const CommandResult read = RunCommand(
                 "/usr/bin/python3 " KP_TEST_DATA_DIR "/../filters/xls_read.py book '" + file + "'");
             ASSERT_EQ(0, read.Status) << read.Output;
             EXPECT_TRUE(Contains(read.Output, "\"Row 5\"")) << read.Output;
         }},
        {"saved.htm", [&](const std::string &file) { EXPECT_TRUE(Contains(head(file, 4096), "Row 1")); }},
        {"saved.html", [&](const std::string &file) { EXPECT_TRUE(Contains(head(file, 4096), "Row 1")); }},
        {"saved.rtf", [&](const std::string &file) { EXPECT_EQ("{\\rtf", head(file, 5)); }},
        {"saved.qdx",
         [&](const std::string &file) {
             // A page file is checked by loading it into a second report and comparing the two
             // page dumps.
             TKPReport *other = NewReport("Other");
             other->LoadFromFile(file);
             EXPECT_EQ(Dump(), DumpStore(*other->GetPages()));
             delete other;
         }},
    };
    // Other tests' filters may still be alive (the tests run shuffled): count against the start.
    const auto filters = [] { return ActiveFilters() ? ActiveFilters()->Count() : 0; };
    // A null filter list counts as zero, so the comparison also works when no filter has been made
    // yet.
    const int before = filters();
    for (const auto &k : cases) {
        SCOPED_TRACE(k.Name);
        const std::string file = Folder.File(k.Name);
        Report->SaveToFile(file);
        ASSERT_TRUE(fs::exists(file));
        k.Check(file);
        EXPECT_EQ(before, filters()); // none of the run's own left behind
    }
}

TEST_F(ReportOperationsTest, AnExtensionNoFilterWritesIsRefusedBeforePreparing) {
    const std::string file = Folder.File("saved.txt");
    // Written as try and catch, not EXPECT_THROW, because the message is compared too. It must
    // name the report, the extension and the file.
    try {
        Report->SaveToFile(file);
        ADD_FAILURE() << "saved as .txt";
    } catch (const Exception &e) {
        EXPECT_EQ("Report1: no filter saves \".txt\" files (\"" + file + "\")", e.Message);
    }
    EXPECT_FALSE(fs::exists(file));
    // The extension is checked first, so the user does not sit through a preparation whose result
    // could not be saved.
    EXPECT_EQ(0, Runs);
}

TEST_F(ReportOperationsTest, APageFileLoadsBackWithItsSettings) {
    Report->SetFirstPageNumber(3);
    Report->SetTitle("Orders");
    Report->GetPageSetup()->SetOrientation(TKPPageOrientation::poLandscape);
    // Seven rows at five a page make two pages. Counted from 3, they are numbered 3 and 4, which
    // the page numbers below rely on.
    HostRecords(Report, 7); // five rows a page
    const std::string file = Folder.File("report.qdx");
    Report->SaveToFile(file); // no filter claims ".qdx"
    const std::string saved = Dump();

    TKPReport *other = NewReport("Other");
    // Set to something other than 3 beforehand, so that the 3 read after loading must have come
    // from the file.
    other->SetFirstPageNumber(1);
    other->LoadFromFile(file);
    EXPECT_EQ(TKPReportState::rsReady, other->GetReportState());
    EXPECT_EQ(3, other->GetFirstPageNumber());
    EXPECT_EQ(4, other->GetLastPageNumber());
    EXPECT_EQ("Orders", other->GetTitle());
    EXPECT_EQ(TKPPaperSize::fpCustom, other->GetPageSetup()->GetPaperSize());
    EXPECT_EQ(TKPPageOrientation::poLandscape, other->GetPageSetup()->GetOrientation());
    EXPECT_EQ(100, other->GetPageSetup()->GetPaperWidth());
    EXPECT_EQ(80, other->GetPageSetup()->GetPaperHeight());
    EXPECT_EQ(saved, DumpStore(*other->GetPages()));
    // Looks a page up by its number, not its index: with numbering from 3, number 4 is the second
    // page.
    EXPECT_NE(nullptr, other->PageByNumber(4));

    // Previewed as loaded: nothing prepares them again.
    other->SetForcePrepare(false);
    const std::unique_ptr<TKPPreview> viewer(Create<TKPPreview>(nullptr));
    ASSERT_TRUE(other->Preview(viewer.get()));
    // The viewer opens on the first page and reports that page's number, 3, not an index.
    EXPECT_EQ(3, viewer->GetPageNumber());
    EXPECT_EQ(saved, DumpStore(*viewer->GetPages()));
}

TEST_F(ReportOperationsTest, StreamsCarryThePagesToo) {
    TMemoryStream stream;
    Report->SaveToStream(stream);
    EXPECT_EQ(1, Runs);
    // Saving leaves the position at the end of the data, and loading reads from the current
    // position, so the stream has to be rewound.
    stream.SetPosition(0);
    TKPReport *other = NewReport("Other");
    other->LoadFromStream(stream);
    EXPECT_EQ(TKPReportState::rsReady, other->GetReportState());
    EXPECT_EQ(Dump(), DumpStore(*other->GetPages()));

    // A damaged stream leaves the report empty and not ready.
    TStringStream damaged("not a page file");
    EXPECT_THROW(other->LoadFromStream(damaged), Exception);
    EXPECT_EQ(TKPReportState::rsAbout, other->GetReportState());
    // The pages loaded successfully a moment ago must be gone as well; a failed load does not fall
    // back to them.
    EXPECT_EQ(0, other->GetPages()->GetPageCount());
}

TEST_F(ReportOperationsTest, AFailedOrCancelledPreparationIsNotSaved) {
    const std::string file = Folder.File("refused.qdx");
    // Preview answers a refusal with false, but the save operations return nothing, so they raise
    // EAbort instead.
    Refuse = true;
    EXPECT_THROW(Report->SaveToFile(file), EAbort);
    TMemoryStream stream;
    EXPECT_THROW(Report->SaveToStream(stream), EAbort);
    // The refusal comes before the first byte is written.
    EXPECT_EQ(0, stream.GetSize());

    // Cancelled on the first page's end: the pages written stay in the store, but are no report.
    Refuse = false;
    Report->OnPageEnding = [this](TObject *) { Report->Cancel(); };
    EXPECT_THROW(Report->SaveToFile(file), EAbort);
    // Having pages in the store is not enough to be saved: two are there, yet the save was
    // abandoned and no file was made.
    EXPECT_EQ(2, PageCount());
    EXPECT_FALSE(fs::exists(file));
}

// --- Page-file routines ------------------------------------------------------------------------

TEST_F(ReportOperationsTest, APageFilePreviewsThroughAReportOfItsOwn) {
    const std::string file = Folder.File("shown.qdx");
    try {
        // Nothing has been saved under this name yet, so the first call must fail with the message
        // that names the missing file.
        LoadReportFromFile(file);
        ADD_FAILURE() << "a missing file loaded";
    } catch (const Exception &e) {
        EXPECT_EQ(LS_FileNotFoundStr + " \"" + file + "\"", e.Message);
    }
    Report->SetFirstPageNumber(5);
    Report->SaveToFile(file);
    const std::string saved = Dump();
    // A pointer other than the default, so that the check can tell restoring the earlier one from
    // simply setting crDefault.
    Screen()->SetCursor(crHandPoint);
    LoadReportFromFile(file);
    EXPECT_EQ(crHandPoint, Screen()->GetCursor());
    TKPPreviewForm *window = OpenForm<TKPPreviewForm>();
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(saved, DumpStore(*window->GetPreview()->GetPages()));
    // The first page number travels in the file: the window's viewer starts at 5.
    EXPECT_EQ(5, window->GetPreview()->GetPageNumber());
    delete window;

    // A damaged file: the error comes through, the pointer is back, no window.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "not a page file";
    // The temporary stream above is closed at the end of its statement, so the bad content is on
    // disk before this call opens the file.
    EXPECT_THROW(LoadReportFromFile(file), Exception);
    EXPECT_EQ(crHandPoint, Screen()->GetCursor());
    EXPECT_EQ(nullptr, OpenForm<TKPPreviewForm>());
    // TearDown does not reset the pointer, so the test does.
    Screen()->SetCursor(crDefault);
}

TEST_F(ReportOperationsTest, TheDialogAsksForAPageFile) {
    const std::string file = Folder.File("chosen.qdx");
    Report->SaveToFile(file);
    std::string filter, title;
    bool choose = false;
    // Plays the user in the file dialog. It fills in the file name either way and leaves the
    // decision to the return value: false is a cancel, true an OK.
    SetFileDialogHandler([&](TOpenDialog &Dialog) {
        filter = Dialog.GetFilter();
        title = Dialog.GetTitle();
        Dialog.SetFileName(file);
        return choose;
    });
    LoadReportDialog();
    EXPECT_EQ("TavrelReport (*.qdx)|*.qdx", filter);
    EXPECT_EQ(LS_LoadReportStr, title);
    // A cancelled dialog opens no window, even though a valid file name was filled in.
    EXPECT_EQ(nullptr, OpenForm<TKPPreviewForm>());
    choose = true;
    LoadReportDialog();
    EXPECT_NE(nullptr, OpenForm<TKPPreviewForm>());
}

// --- Definitions -------------------------------------------------------------------------------

TEST_F(ReportOperationsTest, OptionsAndTheDefaultFilterGoIntoTheFormFile) {
    auto *counter = Create<TCountingFilter>(Form);
    RegisterClass<TCountingFilter, TKPCustomPrintFilter>("TCountingFilter");
    Report->SetDefaultFilter(counter);
    std::string text = ComponentToText(Report);
    // The filter belongs to the form, not to the report, so the reference is written with the
    // form's name in front.
    EXPECT_TRUE(Contains(text, "DefaultFilter = Form1.Counter")) << text;
    EXPECT_TRUE(Lacks(text, "PreviewOptions.Caption")) << text; // "Preview" is the default
    Report->GetPreviewOptions()->SetCaption("Orders");
    Report->GetPreviewOptions()->SetDefaults(TKPPreviewOptionsDefaults::pdIgnoreDefaults);
    Report->GetPreviewOptions()->SetBorderIcons({TBorderIcon::biSystemMenu});
    text = ComponentToText(Report);
    EXPECT_TRUE(Contains(text, "PreviewOptions.Caption = 'Orders'")) << text;
    EXPECT_TRUE(Contains(text, "PreviewOptions.Defaults = pdIgnoreDefaults")) << text;
    EXPECT_TRUE(Contains(text, "PreviewOptions.BorderIcons = [biSystemMenu]")) << text;
    // Replaces Report with one read from the text. Pointers taken from the old report are stale
    // after this, which is why the options are fetched again below.
    ReloadReport(text);
    ASSERT_NE(nullptr, Report);
    // The filter was not reloaded with the report: the written reference finds the same object,
    // still alive on the form.
    EXPECT_EQ(counter, Report->GetDefaultFilter());
    EXPECT_EQ("Orders", Report->GetPreviewOptions()->GetCaption());
    EXPECT_EQ(TBorderIcons{TBorderIcon::biSystemMenu}, Report->GetPreviewOptions()->GetBorderIcons());

    TKPPreviewOptions copy(nullptr);
    copy.Assign(Report->GetPreviewOptions());
    EXPECT_EQ("Orders", copy.GetCaption());
    EXPECT_EQ(TKPPreviewOptionsDefaults::pdIgnoreDefaults, copy.GetDefaults());
}

// A definition as a host may write it, properties in any order: once loaded it is sized as the
// controls size themselves, and what it saves loads and saves again to the same text.
TEST_F(ReportOperationsTest, ADefinitionSavesAgainToTheSameText) {
    // Reading creates objects by class name, so the rich text class must be registered before the
    // text is parsed.
    RegisterKPRichTextClasses();
    struct Case {
        const char *Name;
        const char *Control; // the body of object X inside a band
    };
    const Case cases[] = {
        {"a width after the font", "TKPLabel\n      Caption = 'Customers'\n      Font.Height = -20\n"
                                   "      ParentFont = False\n      Width = 0\n"},
        {"an alignment after the lines", "TKPRichText\n      Width = 185\n      Lines.Strings = (\n"
                                         "        'Plain text here')\n      Alignment = taCenter\n"},
        {"a font past what the platform draws",
         "TKPLabel\n      Caption = 'Big'\n      Font.Height = -20000\n"
         "      ParentFont = False\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // Puts the case's control into a band of fixed height. Each body brings its own line
        // breaks, so the closing end can follow directly.
        const std::string text =
            std::string("object Defined: TKPReport\n  object B: TKPBand\n    Height = 60\n"
                        "    object X: ") +
            c.Control + "    end\n  end\nend\n";
        // An owner on the stack frees the loaded report at the end of each pass. The second load
        // gets a separate owner, so two reports with the same name never share one.
        TComponent owner(nullptr);
        auto *loaded = TextToComponent(text, &owner);
        auto *control = dynamic_cast<TControl *>(loaded->FindComponent("X"));
        ASSERT_NE(nullptr, control);
        // The first case writes a width of 0 after the font. The control must still come out with
        // a real size, since a stored 0 does not stand.
        EXPECT_GT(control->GetWidth(), 0);
        EXPECT_GT(control->GetHeight(), 0);
        const std::string saved = ComponentToText(loaded);
        TComponent again(nullptr);
        // The second save is compared with the first, not with the text above, whose properties
        // may stand in another order. One save is enough to reach a form that no longer changes.
        EXPECT_EQ(saved, ComponentToText(TextToComponent(saved, &again)));
    }
}

// Controls placed on the report itself, beside its bands, are sized by their print captions
// while it prepares; afterwards they are back at rest, so a prepared report saves what it loaded.
TEST_F(ReportOperationsTest, ControlsOnTheReportItselfReturnToRestAfterPreparing) {
    RegisterKPRichTextClasses();
    const std::string text = "object Defined: TKPReport\n  ShowProgress = False\n"
                             "  object B: TKPBand\n    Height = 60\n  end\n"
                             "  object L: TKPLabel\n    Left = 140\n  end\n"
                             "  object X: TKPRichText\n    Left = 300\n  end\nend\n";
    TComponent owner(nullptr);
    auto *report = dynamic_cast<TKPReport *>(TextToComponent(text, &owner));
    ASSERT_NE(nullptr, report);
    const std::string saved = ComponentToText(report);
    // The bounds are copied as values before preparing, because preparing resizes the controls
    // themselves.
    const TRect label = dynamic_cast<TControl *>(report->FindComponent("L"))->GetBoundsRect();
    const TRect rich = dynamic_cast<TControl *>(report->FindComponent("X"))->GetBoundsRect();
    ASSERT_TRUE(report->Prepare());
    EXPECT_EQ(label, dynamic_cast<TControl *>(report->FindComponent("L"))->GetBoundsRect());
    EXPECT_EQ(rich, dynamic_cast<TControl *>(report->FindComponent("X"))->GetBoundsRect());
    // Goes beyond the two rectangles: no other saved property may differ after the preparation
    // either.
    EXPECT_EQ(saved, ComponentToText(report));
}

// A parser the report owns is written even when the file nested it in a band: the report's
// reference to it loads again, and the second save gives the first's text.
TEST_F(ReportOperationsTest, ANestedParserSurvivesTheSave) {
    RegisterKPParserClasses();
    const std::string text = "object Defined: TKPReport\n"
                             "  ExpressionParser = P\n"
                             "  object Detail: TKPBand\n"
                             "    Height = 40\n"
                             "    object P: TKPExpressionParser\n"
                             "    end\n"
                             "  end\n"
                             "end\n";
    auto *loaded = dynamic_cast<TKPReport *>(TextToComponent(text, Form));
    ASSERT_NE(nullptr, loaded);
    // In the text the reference comes before the parser it names, so it can be resolved only after
    // the nested object has been read.
    ASSERT_NE(nullptr, loaded->GetExpressionParser());
    const std::string saved = ComponentToText(loaded);
    // Both reports carry the same name and are loaded into the same form, so the first must be
    // gone before the second arrives.
    delete loaded;
    TKPReport *again = nullptr;
    // Should the load raise, the saved text is printed with the failure, since a reference to a
    // parser that was not written would show there.
    ASSERT_NO_THROW(again = dynamic_cast<TKPReport *>(TextToComponent(saved, Form))) << saved;
    ASSERT_NE(nullptr, again);
    // The parser is found among the report's own components, not merely inside the band, and the
    // reference points to that same object.
    EXPECT_EQ(again->FindComponent("P"), again->GetExpressionParser());
    EXPECT_EQ(saved, ComponentToText(again));
}

} // namespace
} // namespace kp::test
