// Every save filter over hostile pages: a page of negative size, objects at the int limits, a
// font far past what the platform draws, a font name holding a NUL byte, characters no format
// can reference, an empty page. A run either refuses with the library's error and leaves no file,
// or reports success with a file its independent reader accepts: qpdf for PDF, xlrd for XLS,
// libxml2's HTML parser for the web page and unrtf for RTF.
#include "FileTestSupport.h"
#include "XLSTestSupport.h"

#include "filters/KPHTMLFilter.h"
#include "filters/KPPDFFilter.h"
#include "filters/KPRichFilter.h"
#include "filters/KPXLSFilter.h"
#include "platform/SysUtils.h"
#include "tests/support/KPTestText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <memory>

namespace kp::test {
namespace {

constexpr int Max = std::numeric_limits<int>::max();
constexpr int Min = std::numeric_limits<int>::min();

struct TPageCase {
    const char *Name;
    std::function<TKPGraphicSurface *()> Make;
    bool MustSucceed = false; // a page every filter writes
};

TKPGraphicSurface *LinedPage(int Width, int Height) {
    TKPGraphicSurface *page = NewPage(Width, Height);
    page->MoveTo(0, 0);
    page->LineTo(100, 100);
    page->TextOut(10, 10, "text");
    return page;
}

const TPageCase Pages[] = {
    {"a page of negative width", [] { return LinedPage(-500, 300); }},
    {"a page of no size", [] { return LinedPage(0, 0); }},
    {"objects at the int limits",
     [] {
         TKPGraphicSurface *page = TextPage();
         page->TextOut(Max, Max, "far");
         page->TextOut(Min, Min, "near");
         page->MoveTo(Min, Min);
         page->LineTo(Max, Max);
         page->Rectangle(Min, Min, Max, Max);
         page->Ellipse(Max - 1, 0, Max, 10);
         return page;
     }},
    {"a font far past what the platform draws",
     [] {
         TKPGraphicSurface *page = TextPage();
         page->GetFont()->SetHeight(-2000000);
         page->TextOut(10, 10, "Big");
         return page;
     }},
    {"a font name holding a NUL byte",
     [] {
         TKPGraphicSurface *page = TextPage();
         page->GetFont()->SetName(std::string("Ar\0ial", 6));
         page->TextOut(10, 10, "named");
         return page;
     }},
    {"characters no format can reference",
     [] {
         TKPGraphicSurface *page = TextPage();
         page->TextOut(10, 10, "a\xEF\xBF\xBF b\xEF\xBF\xBE c\x01 d\x7F");
         return page;
     }},
    {"an empty page", [] { return NewPage(); }, true},
    {"a plain text",
     [] {
         TKPGraphicSurface *page = TextPage();
         page->TextOut(10, 10, "plain");
         return page;
     },
     true},
};

struct TFilterCase {
    const char *Name;
    const char *Extension;
    std::function<std::unique_ptr<TKPCustomSaveFilter>()> Make;
    // The reader's complaint about the file, empty when it accepts it.
    std::function<std::string(const std::string &Path)> Complaint;
};

const TFilterCase Filters[] = {
    {"PDF", ".pdf", [] { return std::make_unique<TKPPDFFilter>(nullptr); },
     [](const std::string &Path) {
         const TToolResult check = RunTool("qpdf --check " + Quoted(Path));
         return check.ExitCode == 0 && Contains(check.Output, "No syntax or stream encoding errors found")
                    ? std::string()
                    : check.Output;
     }},
    {"XLS", ".xls", [] { return std::make_unique<TKPXLSFilter>(nullptr); },
     [](const std::string &Path) {
         const TReading reading = ReadWith("book", Path);
         return reading.ExitCode == 0 ? std::string() : reading.Output;
     }},
    {"HTML", ".htm", [] { return std::make_unique<TKPHTMLFilter>(nullptr); },
     [](const std::string &Path) { return RunTool("xmllint --html --noout " + Quoted(Path)).Output; }},
    {"RTF", ".rtf", [] { return std::make_unique<TKPRichFilter>(nullptr); },
     [](const std::string &Path) {
         const TToolResult read = RunTool("unrtf --text --nopict " + Quoted(Path) + " >/dev/null");
         return read.ExitCode == 0 ? std::string() : read.Output;
     }},
};

TEST(FilterOutputs, ARunThatSucceedsWroteAFileItsReaderAccepts) {
    for (const char *tool : {"qpdf", "xmllint", "unrtf"})
        if (RunTool(std::string("command -v ") + tool).ExitCode != 0)
            GTEST_SKIP() << tool << " is not installed";
    TTempFolder folder;
    int n = 0;
    for (const TFilterCase &filter : Filters)
        for (const TPageCase &page : Pages) {
            SCOPED_TRACE(std::string(filter.Name) + ", " + page.Name);
            TOwnedStore owned;
            owned.Store.Add(page.Make());
            const std::string path = folder.File("out" + IntToStr(++n) + filter.Extension);
            std::unique_ptr<TKPCustomSaveFilter> run = filter.Make();
            run->SetShowProgress(false);
            run->SetFileName(path);
            try {
                FilterPages(&owned.Store, run.get(), 1, -1, false);
            } catch (const Exception &e) {
                EXPECT_FALSE(page.MustSucceed) << e.Message;
                EXPECT_FALSE(std::filesystem::exists(path))
                    << "refused (" << e.Message << ") but left a file";
                continue;
            }
            ASSERT_TRUE(std::filesystem::exists(path));
            EXPECT_EQ("", filter.Complaint(path));
        }
}

} // namespace
} // namespace kp::test
