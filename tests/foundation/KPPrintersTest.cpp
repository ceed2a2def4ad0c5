// The printer wrapper, for real: with the private CUPS server of the test command (a PDF queue whose
// jobs arrive as files, read back with pdfinfo and pdftoppm) and, in a child process pointed at a
// server that does not exist, with no printer at all. Tests that need the queue skip when the test
// command did not start one.
#include "foundation/KPPrinters.h"

#include "foundation/KPConsts.h"
#include "platform/Graphics.h"
#include "platform/Printers.h"
#include "tests/support/KPPrintQueue.h"
#include "tests/support/KPTestText.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kp::Contains;
using kp::KPPrinter;
using kp::TKPPrinterMetrics;
using kp::test::CommandResult;
using kp::test::Env;
using kp::test::InkBounds;
using kp::test::PdfInfo;
using kp::test::ReadInk;
using kp::test::ReadPdfInfo;
using kp::test::RunCommand;
using kp::test::UniqueTitle;
using kp::test::WaitForPdf;

// Tests on the queue of the test command's CUPS server; they skip when it started none. Each starts
// with the queue selected with its driver defaults, after the printer list was read again.
class PdfQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!kp::test::HavePdfQueue())
            GTEST_SKIP() << "no PDF print queue (KP_TEST_PDF_QUEUE is set by tools/test.sh)";
        KPPrinter()->Refresh();
        KPPrinter()->SetPrinterName(Env("KP_TEST_PDF_QUEUE"));
        ASSERT_EQ(KPPrinter()->GetPrinterName(), Env("KP_TEST_PDF_QUEUE"));
    }
};

struct JobCase {
    const char *Name;
    double Width, Height; // millimetres
    bool Landscape;
    int Copies;
    int SheetWidth, SheetHeight; // points, as the sheet comes out of the queue
    int Pages;
    bool OnWorker; // printed from a background thread, as a print run does
};

const JobCase Jobs[] = {
    {"a5_landscape_2copies", 148, 210, true, 2, 420, 595, 4, false},
    {"user_100x100", 100, 100, false, 1, 283, 283, 2, false},
    {"letter_portrait_worker", 215.9, 279.4, false, 1, 612, 792, 2, true},
};

// Two pages, each with a bar along the top edge of the page as laid out: on the printed sheet the
// bar follows the sheet's long side exactly when the page was laid out in landscape.
void PrintTwoPages(const JobCase &c, const std::string &title) {
    kp::Printer()->SetTitle(title);
    KPPrinter()->SetCopies(c.Copies);
    KPPrinter()->SetPaperSize(c.Width, c.Height, c.Landscape, false);
    TKPPrinterMetrics m;
    KPPrinter()->LoadMetrics(m);
    KPPrinter()->BeginDoc();
    for (int page = 0; page < 2; ++page) {
        if (page > 0)
            KPPrinter()->NewPage();
        kp::TCanvas *canvas = KPPrinter()->GetCanvas();
        canvas->GetBrush()->SetColor(kp::clBlack);
        canvas->GetBrush()->SetStyle(kp::TBrushStyle::bsSolid);
        canvas->FillRect(kp::Rect(0, 0, m.ClientWidth, m.ClientHeight / 10));
        canvas->GetBrush()->SetStyle(kp::TBrushStyle::bsClear);
        canvas->TextOut(0, m.ClientHeight / 2, "Page " + std::to_string(page + 1));
    }
    KPPrinter()->EndDoc();
}

TEST_F(PdfQueueTest, PrintedJobArrivesWithItsPaperOrientationAndCopies) {
    for (const JobCase &c : Jobs) {
        SCOPED_TRACE(c.Name);
        const std::string title = UniqueTitle(c.Name);
        if (c.OnWorker) {
            std::thread worker([&] { EXPECT_NO_THROW(PrintTwoPages(c, title)); });
            worker.join();
        } else {
            PrintTwoPages(c, title);
        }
        const std::optional<fs::path> pdf = WaitForPdf(title);
        ASSERT_TRUE(pdf) << "no PDF for " << title << " in " << Env("KP_TEST_PDF_OUT");
        const PdfInfo info = *ReadPdfInfo(*pdf);
        EXPECT_EQ(info.Pages, c.Pages);
        // A queue's named sizes may differ from the exact millimetres by a point or so (A5 is 421 pt).
        EXPECT_NEAR(info.Width, c.SheetWidth, 2);
        EXPECT_NEAR(info.Height, c.SheetHeight, 2);

        const std::optional<InkBounds> ink = ReadInk(*pdf);
        ASSERT_TRUE(ink);
        ASSERT_GE(ink->Right, ink->Left) << "nothing was drawn";
        const int inkWidth = ink->Right - ink->Left + 1;
        const int inkHeight = ink->Bottom - ink->Top + 1;
        const bool sheetIsTall = ink->PageHeight > ink->PageWidth;
        const bool barAlongHeight = inkHeight > inkWidth;
        if (c.Width != c.Height) {
            EXPECT_EQ(barAlongHeight, sheetIsTall == c.Landscape);
        }
        fs::remove(*pdf);
    }
}

TEST_F(PdfQueueTest, MetricsFollowThePaperAndReturnToDefaultsAfterTheJob) {
    TKPPrinterMetrics defaults;
    KPPrinter()->LoadMetrics(defaults);
    ASSERT_NE(defaults, kp::TKPPrinterWrapper::FallbackMetrics);

    KPPrinter()->SetPaperSize(148, 210, true, false); // A5 landscape
    TKPPrinterMetrics a5;
    KPPrinter()->LoadMetrics(a5);
    EXPECT_NEAR(a5.PhysicalWidth, 210 / 25.4 * a5.PPIX, 1.0);
    EXPECT_NEAR(a5.PhysicalHeight, 148 / 25.4 * a5.PPIY, 1.0);
    EXPECT_GE(a5.MarginLeft, 0);
    EXPECT_GE(a5.MarginRight, 0);
    EXPECT_EQ(a5.MarginLeft + a5.ClientWidth + a5.MarginRight, a5.PhysicalWidth);
    EXPECT_EQ(a5.MarginTop + a5.ClientHeight + a5.MarginBottom, a5.PhysicalHeight);

    // The printer-default code leaves the paper alone.
    KPPrinter()->SetPaperSize(-1, -1, true, false);
    TKPPrinterMetrics unchanged;
    KPPrinter()->LoadMetrics(unchanged);
    EXPECT_EQ(unchanged, a5);

    kp::Printer()->SetTitle(UniqueTitle("defaults"));
    KPPrinter()->BeginDoc();
    KPPrinter()->EndDoc();
    TKPPrinterMetrics after;
    KPPrinter()->LoadMetrics(after);
    EXPECT_EQ(after, defaults);
    if (const std::optional<fs::path> pdf = WaitForPdf(UniqueTitle("defaults")))
        fs::remove(*pdf);
}

struct PaperCase {
    double Width, Height; // millimetres, as the report gives them
    bool Landscape;
    double SentWidth, SentHeight; // as the printer receives them
};

const PaperCase Papers[] = {
    {100.04, 99.96, false, 100.0, 100.0},   // a user size, in tenths of a millimetre
    {100, 100, true, 100.0, 100.0},         // stays portrait; the orientation says landscape
    {210.005, 297.004, true, 210.0, 297.0}, // A4, by the row's own millimetres
    {215.9, 279.4, false, 215.9, 279.4},    // Letter
    {std::nan(""), 50, false, 215.9, 50.0}, // no width: the paper keeps its own (Letter's, before)
};

TEST_F(PdfQueueTest, PaperIsSentAsItsMillimetresWithTheOrientation) {
    for (const PaperCase &c : Papers) {
        KPPrinter()->SetPaperSize(c.Width, c.Height, c.Landscape, false);
        double width = 0, height = 0;
        kp::Printer()->GetPaperSize(width, height);
        EXPECT_DOUBLE_EQ(width, c.SentWidth) << c.Width << " x " << c.Height;
        EXPECT_DOUBLE_EQ(height, c.SentHeight) << c.Width << " x " << c.Height;
        EXPECT_EQ(kp::Printer()->GetOrientation(),
                  c.Landscape ? kp::TPrinterOrientation::poLandscape : kp::TPrinterOrientation::poPortrait);
    }
}

TEST_F(PdfQueueTest, SelectsByNameWithoutCaseOrPortAndGivesTheDeviceUri) {
    const std::string queue = Env("KP_TEST_PDF_QUEUE");
    kp::TStrings *list = KPPrinter()->Printers();
    const int index = list->IndexOf(queue);
    ASSERT_GE(index, 0);
    EXPECT_EQ(KPPrinter()->GetPrinterNames(index), queue);
    EXPECT_EQ(KPPrinter()->GetPrinterPorts(index), "");

    KPPrinter()->SetPrinterName("no such printer on nowhere");
    EXPECT_EQ(KPPrinter()->GetPrinterIndex(), index);
    KPPrinter()->SetPrinterName(kp::LowerCase(queue) + " on cups-pdf:/");
    EXPECT_EQ(KPPrinter()->GetPrinterIndex(), index);
    EXPECT_EQ(KPPrinter()->GetPrinterName(), queue);
    EXPECT_EQ(KPPrinter()->GetPrinterPort(), "cups-pdf:/");

    KPPrinter()->SetPrinterIndex(list->Count()); // ignored
    EXPECT_EQ(KPPrinter()->GetPrinterIndex(), index);
}

TEST(KPPrintersTest, CopiesAreNeverLessThanOne) {
    for (const int copies : {-3, 0, 1, 5}) {
        KPPrinter()->SetCopies(copies);
        EXPECT_EQ(KPPrinter()->GetCopies(), std::max(1, copies));
    }
    KPPrinter()->SetCopies(1);
}

TEST_F(PdfQueueTest, AbortedJobLeavesThePrinterReady) {
    KPPrinter()->BeginDoc();
    KPPrinter()->GetCanvas()->FillRect(kp::Rect(0, 0, 100, 100));
    KPPrinter()->AbortDoc();
    EXPECT_FALSE(kp::Printer()->GetPrinting());
    EXPECT_THROW(KPPrinter()->NewPage(), kp::EPrinter);
    EXPECT_THROW(KPPrinter()->EndDoc(), kp::EPrinter);
    EXPECT_THROW(KPPrinter()->GetCanvas(), kp::EPrinter);
    KPPrinter()->BeginDoc();
    KPPrinter()->AbortDoc();
}

// The port of a queue is its device URI, whatever the device is. No job is sent to these queues.
TEST_F(PdfQueueTest, PortIsTheDeviceUriOfTheSelectedQueue) {
    const std::string uris[] = {"socket://127.0.0.1:9100", "ipp://127.0.0.1/printers/remote"};
    for (const std::string &uri : uris) {
        const std::string queue = "KPTestPort" + std::to_string(getpid());
        const CommandResult added = RunCommand("lpadmin -p " + queue + " -E -v '" + uri + "' -m raw");
        ASSERT_EQ(added.Status, 0) << added.Output;
        KPPrinter()->Refresh();
        KPPrinter()->SetPrinterName(queue);
        EXPECT_EQ(KPPrinter()->GetPrinterName(), queue);
        EXPECT_EQ(KPPrinter()->GetPrinterPort(), uri);
        RunCommand("lpadmin -x " + queue);
    }
    KPPrinter()->Refresh();
}

// A queue removed after it was selected gives no settings any more: the driver error, not a silent
// abort; the metrics fall back; Refresh keeps the selection inside the new list.
TEST_F(PdfQueueTest, RemovedQueueRaisesTheDriverError) {
    const std::string gone = "KPTestGone" + std::to_string(getpid());
    const CommandResult added = RunCommand("lpadmin -p " + gone + " -E -v cups-pdf:/ -m raw");
    ASSERT_EQ(added.Status, 0) << added.Output;
    KPPrinter()->Refresh();
    KPPrinter()->SetPrinterName(gone);
    ASSERT_EQ(KPPrinter()->GetPrinterName(), gone);
    const CommandResult removed = RunCommand("lpadmin -x " + gone);
    ASSERT_EQ(removed.Status, 0) << removed.Output;

    try {
        KPPrinter()->SetPaperSize(210, 297, false, false);
        ADD_FAILURE() << "no error for a printer without settings";
    } catch (const kp::EAbort &) {
        ADD_FAILURE() << "a silent abort for a printer without settings";
    } catch (const kp::Exception &e) {
        EXPECT_EQ(e.Message, kp::LS_PrinterDriverErrorStr);
    }
    TKPPrinterMetrics m;
    KPPrinter()->LoadMetrics(m);
    EXPECT_EQ(m, kp::TKPPrinterWrapper::FallbackMetrics);
    EXPECT_EQ(KPPrinter()->GetPrinterPort(), "");
    EXPECT_THROW(KPPrinter()->BeginDoc(), kp::EPrinter);

    KPPrinter()->Refresh();
    const int index = KPPrinter()->GetPrinterIndex();
    EXPECT_GE(index, 0);
    EXPECT_LT(index, KPPrinter()->Printers()->Count());
    EXPECT_EQ(KPPrinter()->Printers()->IndexOf(gone), -1);
}

// Run in a child process whose CUPS server does not exist (see WithoutPrintersEveryAnswerIsNone).
TEST(KPPrintersNoPrinter, DISABLED_EveryOperationAnswersWithoutPrinters) {
    kp::LoadEnglishStrings();
    EXPECT_EQ(KPPrinter()->Printers()->Count(), 0);
    EXPECT_FALSE(KPPrinter()->AnyPrinter());
    EXPECT_EQ(KPPrinter()->GetPrinterIndex(), -1);
    EXPECT_EQ(KPPrinter()->GetPrinterName(), "");
    EXPECT_EQ(KPPrinter()->GetPrinterPort(), "");
    KPPrinter()->SetPrinterIndex(0);
    KPPrinter()->SetPrinterName("KPTestPDF");
    EXPECT_EQ(KPPrinter()->GetPrinterIndex(), -1);

    TKPPrinterMetrics m;
    KPPrinter()->LoadMetrics(m);
    EXPECT_EQ(m, (TKPPrinterMetrics{300, 300, 2550, 3300, 75, 75, 75, 75, 2400, 3150}));

    KPPrinter()->SetCopies(0);
    EXPECT_EQ(KPPrinter()->GetCopies(), 1);
    EXPECT_NO_THROW(KPPrinter()->SetPaperSize(100, 100, true, false));
    EXPECT_EQ(kp::Printer()->GetOrientation(), kp::TPrinterOrientation::poLandscape);
    try {
        KPPrinter()->BeginDoc();
        ADD_FAILURE() << "a job started without a printer";
    } catch (const kp::Exception &e) {
        EXPECT_EQ(e.Message, "Printer not found");
    }
    EXPECT_THROW(KPPrinter()->NewPage(), kp::EPrinter);
    EXPECT_THROW(KPPrinter()->GetCanvas(), kp::EPrinter);
    EXPECT_THROW(KPPrinter()->EndDoc(), kp::EPrinter);
    EXPECT_NO_THROW(KPPrinter()->AbortDoc());
    EXPECT_NO_THROW(KPPrinter()->Refresh());
    EXPECT_NO_THROW(KPPrinter()->ExecuteSetup());
    EXPECT_TRUE(KPPrinter()->SetupEnabled());
    EXPECT_EQ(KPPrinter()->GetPrinterIndex(), -1);
}

TEST(KPPrintersTest, WithoutPrintersEveryAnswerIsNone) {
    const std::string command =
        "env CUPS_SERVER=/nonexistent/kp-no-cups.sock " + fs::read_symlink("/proc/self/exe").string() +
        " --gtest_also_run_disabled_tests"
        " --gtest_filter=KPPrintersNoPrinter.DISABLED_EveryOperationAnswersWithoutPrinters";
    const CommandResult r = RunCommand(command);
    EXPECT_EQ(r.Status, 0) << r.Output;
    EXPECT_TRUE(Contains(r.Output, "[  PASSED  ] 1 test")) << r.Output;
}

} // namespace
