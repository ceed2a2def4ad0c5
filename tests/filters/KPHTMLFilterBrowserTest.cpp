// The HTML filter's pages as a browser shows and prints them. Chromium headless takes a screenshot
// of a page, which is compared with the library's own painting of the same page: every pixel of
// the rules', lines' and rectangles' colours (and of the white between them) has a pixel of that
// colour within 2 pixels in the other picture, outside the texts, whose glyphs the two draw each
// in their own way; the texts must show, each on its one line. Printing to PDF gives one sheet
// per page, of the page's size (pdfinfo), with the texts on them (pdftotext). libxml2's HTML
// parser checks every file. Without Chromium the tests skip.
#include "filters/KPHTMLFilter.h"
#include "tests/filters/FileTestSupport.h"
#include "tests/filters/KPHTMLFilterTestSupport.h"
#include "tests/support/KPTestText.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>
#include <optional>
#include <unistd.h>
#include <vector>

namespace kp {
namespace {

using namespace kp::test;

// The browser's command, or empty when none is installed.
const std::string &Chromium() {
    static const std::string command = [] {
        for (const char *name : {"chromium", "chromium-browser", "google-chrome"}) {
            const TToolResult found = RunTool(std::string("command -v ") + name);
            if (found.ExitCode == 0 && !found.Output.empty())
                return std::string(name);
        }
        return std::string();
    }();
    return command;
}

// Runs the browser headless on File with Options, in a profile of its own under Folder.
TToolResult RunChromium(const TTempFolder &Folder, const std::string &Options, const std::string &File) {
    static int runs = 0;
    std::string command = Chromium() +
                          " --headless --disable-gpu --no-first-run --disable-background-networking"
                          " --disable-component-update --disable-sync --hide-scrollbars"
                          " --force-device-scale-factor=1 --user-data-dir=" +
                          Quoted(Folder.File("profile" + IntToStr(++runs)));
    if (::geteuid() == 0)
        command += " --no-sandbox";
    return RunTool(command + " " + Options + " " + Quoted("file://" + File));
}

// What libxml2's HTML parser finds wrong with a file: nothing.
std::string ParseErrors(const std::string &File) {
    return RunTool("xmllint --html --noout " + Quoted(File)).Output;
}

// The pixels of a picture as 0xRRGGBB.
struct TRaster {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels;

    explicit TRaster(const TBitmap &Bitmap) : Width(Bitmap.GetWidth()), Height(Bitmap.GetHeight()) {
        Pixels.reserve(static_cast<size_t>(Width) * Height);
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                Pixels.push_back(Bitmap.ScanLine(y)[x] & 0xFFFFFF);
    }
    uint32_t At(int X, int Y) const { return Pixels[static_cast<size_t>(Y) * Width + X]; }
};

bool SameColor(uint32_t Pixel, TColor Color) {
    const TColor rgb = ColorToRGB(Color);
    const auto near = [](int A, int B) { return std::abs(A - B) <= 8; };
    return near(Pixel >> 16 & 0xFF, GetRValue(rgb)) && near(Pixel >> 8 & 0xFF, GetGValue(rgb)) &&
           near(Pixel & 0xFF, GetBValue(rgb));
}

// The pixels of A in one of Colors (outside Masks) that have no pixel of their colour within
// Reach pixels in B, each as "x,y colour"; at most a few.
std::vector<std::string> Unmatched(const TRaster &A, const TRaster &B, const std::vector<TColor> &Colors,
                                   const std::vector<TRect> &Masks, int Reach = 2) {
    std::vector<std::string> missing;
    for (int y = 0; y < A.Height; ++y)
        for (int x = 0; x < A.Width; ++x) {
            const bool masked = std::any_of(Masks.begin(), Masks.end(), [&](const TRect &r) {
                return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
            });
            const auto color = std::find_if(Colors.begin(), Colors.end(),
                                            [&](TColor c) { return SameColor(A.At(x, y), c); });
            if (masked || color == Colors.end())
                continue;
            bool found = false;
            for (int dy = -Reach; dy <= Reach && !found; ++dy)
                for (int dx = -Reach; dx <= Reach && !found; ++dx) {
                    const int bx = x + dx;
                    const int by = y + dy;
                    found = bx >= 0 && by >= 0 && bx < B.Width && by < B.Height &&
                            SameColor(B.At(bx, by), *color);
                }
            if (!found && missing.size() < 5)
                missing.push_back(IntToStr(x) + "," + IntToStr(y) + " " + ColorToHex(*color));
        }
    return missing;
}

// The bounds of the dark pixels (glyphs) of R in A; empty when there are none.
TRect Ink(const TRaster &A, const TRect &R) {
    TRect ink{R.Right, R.Bottom, R.Left, R.Top};
    for (int y = std::max(R.Top, 0); y < std::min(R.Bottom, A.Height); ++y)
        for (int x = std::max(R.Left, 0); x < std::min(R.Right, A.Width); ++x) {
            const uint32_t p = A.At(x, y);
            if ((p >> 16 & 0xFF) >= 128 || (p >> 8 & 0xFF) >= 128 || (p & 0xFF) >= 128)
                continue;
            ink = {std::min(ink.Left, x), std::min(ink.Top, y), std::max(ink.Right, x + 1),
                   std::max(ink.Bottom, y + 1)};
        }
    return ink;
}

std::string Joined(const std::vector<std::string> &Parts) {
    std::string text;
    for (const std::string &part : Parts)
        text += part + "; ";
    return text;
}

class HTMLInBrowser : public ::testing::Test {
protected:
    void SetUp() override {
        if (Chromium().empty())
            GTEST_SKIP() << "Chromium is not installed (tools/setup.sh --test installs it)";
        Filter.SetShowProgress(false);
        Filter.SetFileName(Folder.File("rep.htm"));
    }

    TKPGraphicSurface &AddPage(int Width, int Height) {
        TKPGraphicSurface *page = TextPage(Width, Height);
        Owned.Store.Add(page);
        return *page;
    }

    // The screenshot of File in a window of Width x Height.
    std::optional<TRaster> Screenshot(const std::string &File, int Width, int Height) {
        const std::string png = Folder.File("shot.png");
        const TToolResult run = RunChromium(Folder,
                                            "--window-size=" + IntToStr(Width) + "," + IntToStr(Height) +
                                                " --screenshot=" + Quoted(png),
                                            File);
        TPicture picture;
        try {
            picture.LoadFromFile(png);
        } catch (const Exception &) {
            ADD_FAILURE() << "no screenshot: " << run.Output;
            return std::nullopt;
        }
        return TRaster(*picture.GetBitmap());
    }

    // pdfinfo's report of File printed to PDF.
    std::string PrintInfo(const std::string &File, const std::string &Pdf) {
        const TToolResult run =
            RunChromium(Folder, "--no-pdf-header-footer --print-to-pdf=" + Quoted(Pdf), File);
        const TToolResult info = RunTool("pdfinfo " + Quoted(Pdf));
        EXPECT_EQ(info.ExitCode, 0) << run.Output << info.Output;
        return info.Output;
    }

    TTempFolder Folder;
    TOwnedStore Owned;
    TKPHTMLFilter Filter{nullptr};
};

int PageCount(const std::string &Info) {
    const size_t at = Info.find("Pages:");
    return at == std::string::npos ? -1
                                   : StrToIntDef(Trim(Info.substr(at + 6, Info.find('\n', at) - at - 6)), -1);
}

// The sheet's size in points, "W x H".
std::pair<double, double> SheetSize(const std::string &Info) {
    const size_t at = Info.find("Page size:");
    if (at == std::string::npos)
        return {0, 0};
    const std::string line = Info.substr(at + 10, Info.find('\n', at) - at - 10);
    const size_t by = line.find(" x ");
    if (by == std::string::npos)
        return {0, 0};
    const auto number = [](const std::string &Text) {
        const std::string t = Trim(Text);
        double value = 0;
        std::from_chars(t.data(), t.data() + t.size(), value);
        return value;
    };
    return {number(line.substr(0, by)), number(line.substr(by + 3))};
}

TEST_F(HTMLInBrowser, RulesLinesAndRectanglesLieWhereThePagePaintsThemInTheirColours) {
    constexpr int width = 640;
    constexpr int height = 480;
    TKPGraphicSurface &page = AddPage(width, height);
    const TColor navy = RGB(0, 0, 160);
    const TColor green = RGB(0, 128, 0);
    const TColor teal = RGB(0, 160, 160);
    const TColor orange = RGB(255, 128, 0);
    const TColor purple = RGB(128, 0, 128);
    const TColor sky = RGB(128, 192, 255);
    const TColor wine = RGB(160, 0, 0);
    // A footer: its rule just above "Page 1 of 47".
    SetPaint(page, navy, 1);
    page.MoveTo(40, 430);
    page.LineTo(600, 430);
    std::vector<TKPTextObject *> texts{AddText(page, 400, 434, 600, 452, "Page 1 of 47", 2)};
    // A 3-pixel red line, a 2-pixel green one down the page, either way round.
    SetPaint(page, clRed, 3);
    page.MoveTo(300, 40);
    page.LineTo(40, 40);
    SetPaint(page, green, 2);
    page.MoveTo(350, 30);
    page.LineTo(350, 200);
    // A yellow rectangle framed in blue, a hollow one, one with a wide frame, one framed inside.
    SetPaint(page, clBlue, 1, TPenStyle::psSolid, clYellow);
    page.Rectangle(40, 60, 200, 120);
    SetPaint(page, clFuchsia, 1);
    page.Rectangle(220, 60, 330, 120);
    SetPaint(page, teal, 4, TPenStyle::psSolid, orange);
    page.Rectangle(40, 150, 200, 220);
    SetPaint(page, purple, 3, TPenStyle::psInsideFrame);
    page.Rectangle(220, 150, 330, 220);
    // A filled area, a pixel and a slanted line.
    SetPaint(page, clBlack, 1, TPenStyle::psSolid, sky);
    page.FillRect(Rect(400, 60, 500, 120));
    page.SetPixels(450, 200, wine);
    SetPaint(page, wine, 1);
    page.MoveTo(400, 250);
    page.LineTo(600, 380);
    page.GetBrush()->SetStyle(TBrushStyle::bsClear);
    texts.push_back(AddText(page, 40, 300, 200, 318, "Hello,    browser"));
    // A text up to the page's right edge stays on its line.
    texts.push_back(AddText(page, 440, 240, width, 258, "Right at the edge", 2));
    FilterPages(&Owned.Store, &Filter, 1, -1, false);
    EXPECT_EQ(ParseErrors(Folder.File("rep.htm")), "");

    TBitmap painted(width, height);
    painted.GetCanvas()->GetBrush()->SetColor(clWhite);
    painted.GetCanvas()->FillRect(Rect(0, 0, width, height));
    page.PaintTo(*painted.GetCanvas(), Rect(0, 0, width, height));
    const TRaster own(painted);
    const std::optional<TRaster> shown = Screenshot(Folder.File("rep.htm"), width, height);
    ASSERT_TRUE(shown.has_value());
    ASSERT_EQ(shown->Width, width);
    ASSERT_EQ(shown->Height, height);

    std::vector<TRect> masks;
    for (const TKPTextObject *text : texts) {
        const TKPMetaRect &b = text->BoundsRect;
        masks.push_back(Rect(b.Left - 3, b.Top - 3, b.Right + 3, b.Bottom + 3));
    }
    const std::vector<TColor> colors{clWhite,   navy, clRed,  green,  clBlue, clYellow,
                                     clFuchsia, teal, orange, purple, sky,    wine};
    EXPECT_EQ(Joined(Unmatched(own, *shown, colors, masks)), "")
        << "painted by the library, not in the browser";
    EXPECT_EQ(Joined(Unmatched(*shown, own, colors, masks)), "")
        << "in the browser, not painted by the library";
    // The texts show where the page has them, on one line, as wide as the page paints them
    // (blanks kept), give or take what two renderers of one face differ by.
    for (const TKPTextObject *text : texts) {
        const TKPMetaRect &b = text->BoundsRect;
        const TRect around = Rect(b.Left - 3, b.Top - 3, std::min(b.Right + 3, width), b.Bottom + 24);
        const TRect inPage = Ink(own, around);
        const TRect inBrowser = Ink(*shown, around);
        ASSERT_FALSE(inBrowser.IsEmpty()) << text->Text;
        EXPECT_GE(inBrowser.Top, b.Top) << text->Text;
        EXPECT_LE(inBrowser.Bottom, b.Bottom + 2) << text->Text;
        EXPECT_NEAR(inBrowser.Left, inPage.Left, 3) << text->Text;
        EXPECT_NEAR(inBrowser.Right, inPage.Right, 4) << text->Text;
    }
    const std::string printed = Folder.File("rep.pdf");
    EXPECT_EQ(PageCount(PrintInfo(Folder.File("rep.htm"), printed)), 1);
    const std::string words = RunTool("pdftotext " + Quoted(printed) + " -").Output;
    EXPECT_TRUE(Contains(words, "Page 1 of 47"));
    EXPECT_TRUE(Contains(words, "Right at the edge"));
}

TEST_F(HTMLInBrowser, EveryPagePrintsOnOneSheetOfItsSize) {
    const struct {
        TKPHTMLDocumentStyle Style;
        int Width, Height, Pages;
        const char *File; // the file printed
        int Sheets;
    } cases[] = {
        {TKPHTMLDocumentStyle::dsCSS2, 794, 1123, 7, "rep.htm", 7},
        {TKPHTMLDocumentStyle::dsCSS2, 600, 400, 3, "rep.htm", 3},
        // A page's own file prints without its navigation bar.
        {TKPHTMLDocumentStyle::dsOldStyle, 794, 1123, 3, "rep1.htm", 1},
    };
    for (const auto &c : cases) {
        TTempFolder folder;
        TOwnedStore owned;
        TKPHTMLFilter filter(nullptr);
        filter.SetShowProgress(false);
        filter.SetDocumentStyle(c.Style);
        filter.SetFileName(folder.File("rep.htm"));
        for (int i = 1; i <= c.Pages; ++i) {
            TKPGraphicSurface *page = TextPage(c.Width, c.Height);
            owned.Store.Add(page);
            // A footer rule and text at the foot of the page: the page's last pixels.
            page->MoveTo(40, c.Height - 30);
            page->LineTo(c.Width - 40, c.Height - 30);
            AddText(*page, 40, c.Height - 26, c.Width - 40, c.Height - 8,
                    "Page " + IntToStr(i) + " of " + IntToStr(c.Pages), 2);
            page->GetBrush()->SetColor(clGray);
            page->FillRect(Rect(0, c.Height - 2, c.Width, c.Height));
        }
        FilterPages(&owned.Store, &filter, 1, -1, false);
        EXPECT_EQ(ParseErrors(folder.File(c.File)), "");
        const std::string pdf = folder.File("printed.pdf");
        const std::string info = PrintInfo(folder.File(c.File), pdf);
        EXPECT_EQ(PageCount(info), c.Sheets) << c.Width << " x " << c.Height << " " << c.File << "\n" << info;
        // Within a pixel (the browser may take a standard paper size that close).
        const auto [w, h] = SheetSize(info);
        EXPECT_NEAR(w, c.Width * 0.75, 0.75) << info;
        EXPECT_NEAR(h, c.Height * 0.75, 0.75) << info;
        const std::string words = RunTool("pdftotext " + Quoted(pdf) + " -").Output;
        // The first and last texts printed: all of one page, or of the page rep1.htm holds.
        const int first = c.Sheets == 1 ? 2 : 1;
        const int last = c.Sheets == 1 ? 2 : c.Pages;
        EXPECT_TRUE(Contains(words, "Page " + IntToStr(first) + " of " + IntToStr(c.Pages)));
        EXPECT_TRUE(Contains(words, "Page " + IntToStr(last) + " of " + IntToStr(c.Pages)));
    }
}

} // namespace
} // namespace kp
