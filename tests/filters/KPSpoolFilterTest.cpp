// The spool filter, printing for real on the private CUPS server of the test command: the PDFs
// of the jobs are read back with pdfinfo (pages, sizes), pdftotext (texts on the right pages) and
// pdftoppm (where the ink is). Jobs that must not arrive are checked by a later job: the queue
// works in order, so once the later one is there, an earlier one would be too. Tests skip when
// the test command started no server.
#include "KPFilterTestUtil.h"

#include "filters/KPSpoolFilter.h"
#include "foundation/KPPrinters.h"
#include "platform/Printers.h"
#include "platform/Threads.h"
#include "tests/filters/PDFTestSupport.h"
#include "tests/support/KPPrintQueue.h"

#include <gtest/gtest.h>

#include <fstream>

namespace kp::test {
namespace {

namespace fs = std::filesystem;

constexpr int A4WidthPt = 595;
constexpr int A4HeightPt = 842;

class KPSpoolFilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HavePdfQueue())
            GTEST_SKIP() << "no PDF print queue (KP_TEST_PDF_QUEUE is set by tools/test.sh)";
        SelectQueue(Env("KP_TEST_PDF_QUEUE"));
        SpoolFilter()->OnError = nullptr;
    }
    void TearDown() override {
        SpoolFilter()->WaitFor();
        SpoolFilter()->OnError = nullptr;
        KPPrinter()->SetCopies(1);
        // A queue of the test's own is gone by now: the tests after this one find the shared
        // queue selected, not a printer that no longer exists.
        if (HavePdfQueue()) {
            KPPrinter()->Refresh();
            KPPrinter()->SetPrinterName(Env("KP_TEST_PDF_QUEUE"));
        }
    }

    static void SelectQueue(const std::string &Queue) {
        KPPrinter()->Refresh();
        KPPrinter()->SetPrinterName(Queue);
        ASSERT_EQ(KPPrinter()->GetPrinterName(), Queue);
    }

    // Sets the title the jobs of the next run carry and returns it.
    static std::string JobTitle(const std::string &Name) {
        const std::string title = UniqueTitle(Name);
        Printer()->SetTitle(title);
        return title;
    }

    // A job that arrives after every job sent before it.
    static void ExpectNoJobBefore(const std::string &Title, TKPGraphicStorage &Store) {
        const std::string marker = JobTitle("marker_after_" + Title);
        FilterPages(&Store, nullptr, 1, 1, false);
        const std::vector<fs::path> markers = WaitForPdfs(marker, 1);
        ASSERT_EQ(markers.size(), 1u);
        RemoveFiles(markers);
        const std::vector<fs::path> stray = WaitForPdfs(Title, 1, std::chrono::seconds(0));
        EXPECT_TRUE(stray.empty()) << "a job arrived for " << Title;
        RemoveFiles(stray);
    }

    TComponent FOwner{nullptr};
    TKPGraphicStorage FStore{&FOwner};
};

void FillNamedPages(TKPGraphicStorage &Store, int Count) {
    for (int i = 1; i <= Count; ++i)
        Store.Add(PaperPage("Page" + IntToStr(i)));
}

std::string Squeezed(std::string Text) {
    std::erase_if(Text, [](char c) { return c == ' ' || c == '\n' || c == '\f'; });
    return Text;
}

TEST_F(KPSpoolFilterTest, APreparedReportPrintsAsOneJobWithItsTextsOnTheirPages) {
    FillNamedPages(FStore, 3);
    const std::string title = JobTitle("three_pages");
    FilterPages(&FStore, nullptr, 1, -1, false);
    const std::vector<fs::path> pdfs = WaitForPdfs(title, 1);
    ASSERT_EQ(pdfs.size(), 1u);
    const PdfInfo info = *ReadPdfInfo(pdfs[0]);
    EXPECT_EQ(info.Pages, 3);
    for (int page = 1; page <= info.Pages; ++page) {
        SCOPED_TRACE(page);
        EXPECT_NEAR(info.Sizes[page - 1].Width, A4WidthPt, 1);
        EXPECT_NEAR(info.Sizes[page - 1].Height, A4HeightPt, 1);
        EXPECT_EQ(Squeezed(PdfPageText(pdfs[0], page)), "Page" + IntToStr(page));
    }
    RemoveFiles(pdfs);
}

TEST_F(KPSpoolFilterTest, APageRangePrintsOnlyThosePages) {
    FillNamedPages(FStore, 4);
    const std::string title = JobTitle("range");
    FilterPages(&FStore, nullptr, 2, 3, false);
    const std::vector<fs::path> pdfs = WaitForPdfs(title, 1);
    ASSERT_EQ(pdfs.size(), 1u);
    EXPECT_EQ(ReadPdfInfo(pdfs[0])->Pages, 2);
    EXPECT_EQ(Squeezed(PdfPageText(pdfs[0], 1)), "Page2");
    EXPECT_EQ(Squeezed(PdfPageText(pdfs[0], 2)), "Page3");
    RemoveFiles(pdfs);
}

TEST_F(KPSpoolFilterTest, EveryRunOfEqualPaperIsOneJobWithTheCopiesAndNoBlankPage) {
    const TTestPdfQueue queue;
    ASSERT_TRUE(queue.Added()) << queue.Error();
    SelectQueue(queue.Name());
    FStore.Add(PaperPage("First", A4Width, A4Height, 1));
    FStore.Add(PaperPage("Second", A4Width, A4Height, 1));
    FStore.Add(PaperPage("Wide", A4Width, A4Height, 2));
    FStore.Add(PaperPage("Small", 148, 210, 1));
    FStore.Add(PaperPage("Last", 148, 210, 1));
    const std::string title = JobTitle("paper_changes");
    KPPrinter()->SetCopies(2);
    FilterPages(&FStore, nullptr, 1, -1, false);

    struct Job {
        int Pages, Width, Height;
        std::vector<std::string> Texts; // per sheet, copies included
    };
    const Job expected[] = {
        {4, A4WidthPt, A4HeightPt, {"First", "Second", "First", "Second"}},
        {2, A4WidthPt, A4HeightPt, {"Wide", "Wide"}}, // the queue turns landscape onto the sheet
        {4, 420, 595, {"Small", "Last", "Small", "Last"}},
    };
    const std::vector<fs::path> pdfs = WaitForPdfs(title, 3);
    ASSERT_EQ(pdfs.size(), 3u);
    for (size_t j = 0; j < pdfs.size(); ++j) {
        SCOPED_TRACE(pdfs[j].string());
        const PdfInfo info = *ReadPdfInfo(pdfs[j]);
        ASSERT_EQ(info.Pages, expected[j].Pages);
        for (int page = 1; page <= info.Pages; ++page) {
            EXPECT_NEAR(info.Sizes[page - 1].Width, expected[j].Width, 2);
            EXPECT_NEAR(info.Sizes[page - 1].Height, expected[j].Height, 2);
            EXPECT_EQ(Squeezed(PdfPageText(pdfs[j], page)), expected[j].Texts[page - 1]);
        }
    }
    RemoveFiles(pdfs);
}

TEST_F(KPSpoolFilterTest, PrintsOnTheWorkerThread) {
    FillNamedPages(FStore, 2);
    const std::string title = JobTitle("background");
    std::string error;
    SpoolFilter()->OnError = [&](TObject *, const std::string &Message) { error = Message; };
    FilterPages(&FStore, nullptr, 1, -1, true);
    SpoolFilter()->WaitFor();
    EXPECT_EQ(error, "");
    const std::vector<fs::path> pdfs = WaitForPdfs(title, 1);
    ASSERT_EQ(pdfs.size(), 1u);
    EXPECT_EQ(ReadPdfInfo(pdfs[0])->Pages, 2);
    EXPECT_EQ(Squeezed(PdfPageText(pdfs[0], 2)), "Page2");
    RemoveFiles(pdfs);
}

// An object that runs a hook when it is painted. The pages stay in the store's cache, so the
// printed page is this very object.
class THookObject : public TKPPixelObject {
public:
    THookObject(TKPGraphicSurface *Page, std::function<void()> AHook)
        : TKPPixelObject(Page), Hook(std::move(AHook)) {}
    void PaintTo(TCanvas &Canvas, double ScaleX, double ScaleY, int OffsetX, int OffsetY) override {
        TKPPixelObject::PaintTo(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
        Hook();
    }
    std::function<void()> Hook;
};

TEST_F(KPSpoolFilterTest, CancelAfterTheFirstPagePrintsThatPage) {
    FillNamedPages(FStore, 3);
    new THookObject(FStore.GetPages(0), [] { SpoolFilter()->Canceled = true; });
    const std::string title = JobTitle("cancel");
    FilterPages(&FStore, nullptr, 1, -1, false);
    EXPECT_TRUE(SpoolFilter()->Canceled);
    const std::vector<fs::path> pdfs = WaitForPdfs(title, 1);
    ASSERT_EQ(pdfs.size(), 1u);
    EXPECT_EQ(ReadPdfInfo(pdfs[0])->Pages, 1);
    EXPECT_EQ(Squeezed(PdfPageText(pdfs[0], 1)), "Page1");
    RemoveFiles(pdfs);
}

TEST_F(KPSpoolFilterTest, AFailureInsideAPageDropsTheJobAndReachesTheHost) {
    FillNamedPages(FStore, 3);
    new THookObject(FStore.GetPages(1), [] { throw Exception("broken picture"); });
    for (const bool background : {false, true}) {
        SCOPED_TRACE(background);
        const std::string title = JobTitle(background ? "failure_background" : "failure");
        std::string error;
        SpoolFilter()->OnError = [&](TObject *, const std::string &Message) { error = Message; };
        try {
            FilterPages(&FStore, nullptr, 1, -1, background);
            SpoolFilter()->WaitFor();
        } catch (const Exception &e) {
            error = e.Message;
        }
        EXPECT_EQ(error, "broken picture");
        EXPECT_FALSE(Printer()->GetPrinting());
        ExpectNoJobBefore(title, FStore);
    }
}

TEST_F(KPSpoolFilterTest, AnEmptyRangeSendsNoJob) {
    FillNamedPages(FStore, 2);
    const std::string title = JobTitle("empty_range");
    FilterPages(&FStore, nullptr, 3, -1, false);
    EXPECT_FALSE(Printer()->GetPrinting());
    ExpectNoJobBefore(title, FStore);
}

// Ink of a one-inch square placed one inch from the page's corner, on sheets rendered at 72 dpi:
// the page's corner is the sheet's corner, whatever the printer cannot print. The queue's A4
// sheets have unprintable margins of different widths (36 pt left, 42 top, 18 right and bottom),
// and it turns a landscape page a quarter turn onto its portrait sheet (the page's left edge
// along the sheet's bottom).
TEST_F(KPSpoolFilterTest, PagesArePlacedOnTheSheetInBothOrientations) {
    const TTestPdfQueue queue("36 18 577 800");
    ASSERT_TRUE(queue.Added()) << queue.Error();
    SelectQueue(queue.Name());
    TKPPrinterMetrics metrics;
    KPPrinter()->LoadMetrics(metrics);
    ASSERT_NE(metrics.MarginLeft, metrics.MarginBottom);

    struct Placement {
        int Orientation;
        int Left, Top, Right, Bottom;
    };
    const Placement placements[] = {{1, 72, 72, 143, 143}, {2, 72, A4HeightPt - 144, 143, A4HeightPt - 73}};
    for (const Placement &p : placements) {
        SCOPED_TRACE(p.Orientation);
        TKPGraphicStorage store(&FOwner);
        TKPGraphicSurface *page = PaperPage("", A4Width, A4Height, p.Orientation);
        page->GetBrush()->SetColor(clBlack);
        page->FillRect(Rect(96, 96, 192, 192));
        store.Add(page);
        const std::string title = JobTitle("placement_" + IntToStr(p.Orientation));
        FilterPages(&store, nullptr, 1, -1, false);
        const std::vector<fs::path> pdfs = WaitForPdfs(title, 1);
        ASSERT_EQ(pdfs.size(), 1u);
        const std::optional<InkBounds> ink = ReadInk(pdfs[0], 72);
        ASSERT_TRUE(ink);
        EXPECT_NEAR(ink->Left, p.Left, 1);
        EXPECT_NEAR(ink->Top, p.Top, 1);
        EXPECT_NEAR(ink->Right, p.Right, 1);
        EXPECT_NEAR(ink->Bottom, p.Bottom, 1);
        RemoveFiles(pdfs);
    }
}

// A page of the given paper without texts (fonts differ between painters): one-pixel lines only.
TKPGraphicSurface *BlankPage(int Orientation) {
    TKPGraphicSurface *page = EmptyPaperPage(A4Width, A4Height, Orientation);
    page->GetPen()->SetColor(clBlack);
    page->GetPen()->SetWidth(1);
    page->GetBrush()->SetStyle(TBrushStyle::bsClear);
    return page;
}

// Every kind of one-pixel line, each in a place of its own. Without antialiasing the reader
// draws a slanted line over every pixel it touches (two or three thick), so lines do not cross
// and corners are blunt, where that would reach more than a pixel beyond the painted line.
TKPGraphicSurface *ThinLinePage(int Orientation) {
    TKPGraphicSurface *page = BlankPage(Orientation);
    page->MoveTo(100, 100); // horizontal, vertical, slanted both ways
    page->LineTo(400, 100);
    page->MoveTo(100, 130);
    page->LineTo(100, 330);
    page->MoveTo(130, 130);
    page->LineTo(330, 250);
    page->MoveTo(340, 330);
    page->LineTo(390, 140);
    page->Polyline({{400, 130}, {480, 180}, {520, 280}, {620, 320}}, 3);
    page->Polygon({{130, 450}, {180, 390}, {260, 390}, {300, 450}, {260, 510}, {180, 510}}, 5);
    page->Ellipse(350, 380, 550, 520);
    page->Rectangle(580, 380, 680, 520);
    page->GetPen()->SetStyle(TPenStyle::psDash);
    page->MoveTo(100, 560);
    page->LineTo(600, 560);
    page->GetPen()->SetStyle(TPenStyle::psDashDot);
    page->MoveTo(100, 580);
    page->LineTo(600, 580);
    page->GetPen()->SetStyle(TPenStyle::psSolid);
    page->GetBrush()->SetStyle(TBrushStyle::bsSolid);
    page->GetBrush()->SetColor(clBlack);
    page->FillRect(Rect(100, 620, 600, 680));
    page->GetPen()->SetColor(clWhite); // a white line over the dark fill
    page->MoveTo(110, 650);
    page->LineTo(590, 650);
    page->MoveTo(300, 625);
    page->LineTo(300, 676);
    return page;
}

// The painting turned as the queue turns a landscape page onto its portrait sheet: the page's
// left edge along the sheet's bottom.
std::unique_ptr<TBitmap> OntoPortraitSheet(const TBitmap &Page) {
    const int w = Page.GetWidth();
    const int h = Page.GetHeight();
    auto sheet = std::make_unique<TBitmap>(h, w);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            sheet->ScanLine(w - 1 - x)[y] = Page.ScanLine(y)[x];
    return sheet;
}

// The printed sheet, rendered at 96 dpi, shows each line where the library's own painting of the
// page has it (within a pixel), in both orientations: no line is lost, dotted or doubled.
TEST_F(KPSpoolFilterTest, OnePixelLinesPrintWhereThePagePaintsThem) {
    for (const int orientation : {1, 2}) {
        SCOPED_TRACE(orientation);
        TKPGraphicStorage store(&FOwner);
        TKPGraphicSurface *page = ThinLinePage(orientation);
        store.Add(page);
        const std::unique_ptr<TBitmap> painted = PaintPage(*page);
        const std::unique_ptr<TBitmap> turned = orientation == 2 ? OntoPortraitSheet(*painted) : nullptr;
        const std::string title = JobTitle("thin_lines_" + IntToStr(orientation));
        FilterPages(&store, nullptr, 1, -1, false);
        const std::vector<fs::path> pdfs = WaitForPdfs(title, 1);
        ASSERT_EQ(pdfs.size(), 1u);
        const std::unique_ptr<TBitmap> rendered = RenderPdfPage(pdfs[0].string(), 1);
        ASSERT_TRUE(rendered);
        EXPECT_EQ(CountMismatches(turned ? *turned : *painted, *rendered), 0);
        RemoveFiles(pdfs);
    }
}

// A line is one path, whatever its length: the job grows with the lines, not with their pixels.
TEST_F(KPSpoolFilterTest, AJobGrowsWithItsLinesNotWithTheirLength) {
    const auto jobSize = [&](int Lines, int Length, TPenStyle Style) -> uintmax_t {
        TKPGraphicStorage store(&FOwner);
        TKPGraphicSurface *page = BlankPage(1);
        page->GetPen()->SetStyle(Style);
        for (int i = 0; i < Lines; ++i) {
            page->MoveTo(50, 50 + 10 * i);
            page->LineTo(50 + Length, 50 + 10 * i + Length / 3);
        }
        store.Add(page);
        const std::string title =
            JobTitle("size_" + IntToStr(Lines) + "_" + IntToStr(Length) + "_" + IntToStr(int(Style)));
        FilterPages(&store, nullptr, 1, -1, false);
        const std::vector<fs::path> pdfs = WaitForPdfs(title, 1);
        if (pdfs.size() != 1)
            return 0;
        const uintmax_t size = fs::file_size(pdfs[0]);
        RemoveFiles(pdfs);
        return size;
    };
    for (const TPenStyle style : {TPenStyle::psSolid, TPenStyle::psDot}) {
        SCOPED_TRACE(int(style));
        const uintmax_t shortLines = jobSize(20, 6, style);
        const uintmax_t longLines = jobSize(20, 690, style);
        const uintmax_t moreLines = jobSize(80, 6, style);
        ASSERT_GT(shortLines, 0u);
        EXPECT_LT(longLines, shortLines + 1024) << shortLines;
        EXPECT_GT(moreLines, shortLines);
    }
}

// A page without a paper size of its own (the printer's default paper) fills the printer's sheet.
TEST_F(KPSpoolFilterTest, APageOnThePrintersOwnPaperFillsItsSheet) {
    KPPrinter()->SetPaperSize(-1, -1, false, false);
    TKPPrinterMetrics metrics;
    KPPrinter()->LoadMetrics(metrics);
    const int sheetWidth = Round(metrics.PhysicalWidth * 72.0 / metrics.PPIX);
    const int sheetHeight = Round(metrics.PhysicalHeight * 72.0 / metrics.PPIY);
    auto *page = PaperPage("", -1, -1, 1);
    page->Width = 400;
    page->Height = 600;
    page->GetBrush()->SetColor(clBlack);
    page->FillRect(Rect(0, 0, 400, 300)); // the top half
    FStore.Add(page);
    const std::string title = JobTitle("default_paper");
    FilterPages(&FStore, nullptr, 1, -1, false);
    const std::vector<fs::path> pdfs = WaitForPdfs(title, 1);
    ASSERT_EQ(pdfs.size(), 1u);
    const PdfInfo info = *ReadPdfInfo(pdfs[0]);
    EXPECT_NEAR(info.Width, sheetWidth, 2);
    EXPECT_NEAR(info.Height, sheetHeight, 2);
    const std::optional<InkBounds> ink = ReadInk(pdfs[0], 72);
    ASSERT_TRUE(ink);
    EXPECT_NEAR(ink->Left, 0, 1);
    EXPECT_NEAR(ink->Top, 0, 1);
    EXPECT_NEAR(ink->Right, ink->PageWidth - 1, 1);
    EXPECT_NEAR(ink->Bottom, ink->PageHeight / 2 - 1, 2);
    RemoveFiles(pdfs);
}

// The print dialog and the preview ask the shared printer wrapper while a background job uses it.
TEST_F(KPSpoolFilterTest, TheWrapperServesTheUserInterfaceDuringABackgroundPrint) {
    FillNamedPages(FStore, 6);
    const std::string title = JobTitle("shared_wrapper");
    const std::string queue = KPPrinter()->GetPrinterName();
    FilterPages(&FStore, nullptr, 1, -1, true);
    int queries = 0;
    while (SpoolFilter()->GetBusy()) {
        EXPECT_EQ(KPPrinter()->GetPrinterName(), queue);
        EXPECT_GE(KPPrinter()->Printers()->Count(), 1);
        EXPECT_GE(KPPrinter()->GetCopies(), 1);
        ++queries;
        CheckSynchronize();
    }
    SpoolFilter()->WaitFor();
    EXPECT_GT(queries, 0);
    const std::vector<fs::path> pdfs = WaitForPdfs(title, 1);
    ASSERT_EQ(pdfs.size(), 1u);
    EXPECT_EQ(ReadPdfInfo(pdfs[0])->Pages, 6);
    RemoveFiles(pdfs);
}

} // namespace
} // namespace kp::test
