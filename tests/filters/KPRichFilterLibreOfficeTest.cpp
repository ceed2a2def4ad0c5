// The RTF filter's documents as LibreOffice Writer shows them: a page of coloured texts over a
// fill, a text with a background, a polygon and a polyline is saved as RTF, converted back to PDF
// by LibreOffice and rasterised by pdftoppm, and compared with the library's own painting of the
// page: every edge of the shapes drawn, the texts in their colours, the fill showing around a text
// drawn over it.
#include "filters/KPRichFilter.h"
#include "tests/filters/PDFTestSupport.h"
#include "tests/support/KPOfficeReaders.h"

#include <gtest/gtest.h>

namespace kp {
namespace {

using namespace kp::test;

constexpr TColor Yellow = RGB(255, 255, 0);
constexpr TColor LightGreen = RGB(144, 238, 144);
constexpr TColor DarkRed = RGB(160, 0, 0);

const TRect OverFill = Rect(60, 60, 330, 90);
const TRect OnBackground = Rect(60, 110, 330, 140);

// The page: a yellow fill with a red text drawn over it, a blue text on its own green background,
// a filled polygon and an open polyline.
TKPGraphicSurface *ShapesAndTexts() {
    TKPGraphicSurface *page = TextPage();
    page->GetFont()->SetSize(14);
    page->GetBrush()->SetColor(Yellow);
    page->FillRect(Rect(40, 40, 360, 160));
    page->GetBrush()->SetStyle(TBrushStyle::bsClear);
    page->GetFont()->SetColor(clRed);
    AddText(*page, OverFill.Left, OverFill.Top, OverFill.Right, OverFill.Bottom, "Red words over a fill");
    page->GetBrush()->SetStyle(TBrushStyle::bsSolid);
    page->GetBrush()->SetColor(LightGreen);
    page->GetFont()->SetColor(clBlue);
    AddText(*page, OnBackground.Left, OnBackground.Top, OnBackground.Right, OnBackground.Bottom,
            "Blue on green");
    page->GetPen()->SetColor(DarkRed);
    page->GetPen()->SetWidth(3);
    page->GetBrush()->SetColor(RGB(0, 255, 255));
    page->Polygon({TPoint{420, 60}, TPoint{720, 100}, TPoint{560, 320}, TPoint{440, 260}}, 3);
    page->GetPen()->SetColor(clBlue);
    page->Polyline({TPoint{60, 420}, TPoint{320, 420}, TPoint{320, 620}, TPoint{120, 580}}, 3);
    return page;
}

// The share of a rectangle's pixels that Match picks.
template <typename Test> double Share(const TBitmap &Bitmap, const TRect &R, Test Match) {
    int hits = 0;
    for (int y = R.Top; y < R.Bottom; ++y)
        for (int x = R.Left; x < R.Right; ++x)
            hits += Match(Bitmap.ScanLine(y)[x] & 0xFFFFFF) ? 1 : 0;
    return double(hits) / (RectWidth(R) * RectHeight(R));
}

bool Near(uint32_t Pixel, TColor Colour) {
    const TColor c = ColorToRGB(Colour);
    const uint32_t rgb = uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
    return ChannelDistance(Pixel, rgb) <= 60;
}

// Whether a pixel within two of (X, Y) is near Colour.
bool DrawnNear(const TBitmap &Bitmap, int X, int Y, TColor Colour) {
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (Near(Bitmap.ScanLine(Y + dy)[X + dx] & 0xFFFFFF, Colour))
                return true;
    return false;
}

TEST(RichFilterInLibreOffice, ShowsThePageAsTheLibraryPaintsIt) {
    if (!HasTool("soffice") || !HasTool("pdftoppm"))
        GTEST_SKIP() << "LibreOffice or pdftoppm is not installed";
    TTempFolder folder;
    TOwnedStore owned;
    TKPGraphicSurface *page = ShapesAndTexts();
    owned.Store.Add(page);
    TKPRichFilter filter(nullptr);
    filter.SetShowProgress(false);
    filter.SetFileName(folder.File("page.rtf"));
    FilterPages(&owned.Store, &filter, 1, -1, false);
    const std::string pdf = LibreOfficeConvert(folder, folder.File("page.rtf"), "pdf", "page.pdf");
    ASSERT_FALSE(pdf.empty());
    const std::unique_ptr<TBitmap> shown = RenderPdfPage(pdf, 1);
    ASSERT_TRUE(shown);
    const std::unique_ptr<TBitmap> painted = PaintPage(*page);

    for (const TBitmap *picture : {painted.get(), shown.get()}) {
        const char *which = picture == painted.get() ? "painted" : "LibreOffice";
        // The fill shows around the words drawn over it, and the words keep their colours.
        EXPECT_GT(Share(*picture, OverFill, [](uint32_t p) { return Near(p, Yellow); }), 0.6) << which;
        EXPECT_GT(Share(*picture, OverFill, [](uint32_t p) { return Near(p, clRed); }), 0.02) << which;
        EXPECT_GT(Share(*picture, OnBackground, [](uint32_t p) { return Near(p, LightGreen); }), 0.5)
            << which;
        EXPECT_GT(Share(*picture, OnBackground, [](uint32_t p) { return Near(p, clBlue); }), 0.02) << which;
        // Every edge of the polygon, and of the polyline, which stays open.
        const TPoint polygon[] = {{420, 60}, {720, 100}, {560, 320}, {440, 260}};
        for (size_t i = 0; i < std::size(polygon); ++i) {
            const TPoint a = polygon[i];
            const TPoint b = polygon[(i + 1) % std::size(polygon)];
            for (const double t : {0.25, 0.5, 0.75})
                EXPECT_TRUE(
                    DrawnNear(*picture, a.X + int((b.X - a.X) * t), a.Y + int((b.Y - a.Y) * t), DarkRed))
                    << which << " polygon edge " << i << " at " << t;
        }
        EXPECT_TRUE(Near(picture->ScanLine(180)[560] & 0xFFFFFF, RGB(0, 255, 255)))
            << which << " polygon fill";
        const TPoint polyline[] = {{60, 420}, {320, 420}, {320, 620}, {120, 580}};
        for (size_t i = 0; i + 1 < std::size(polyline); ++i)
            EXPECT_TRUE(DrawnNear(*picture, (polyline[i].X + polyline[i + 1].X) / 2,
                                  (polyline[i].Y + polyline[i + 1].Y) / 2, clBlue))
                << which << " polyline edge " << i;
        EXPECT_FALSE(DrawnNear(*picture, 90, 500, clBlue)) << which << " the polyline is not closed";
    }
    // Beside the texts, whose fonts LibreOffice places by its own metrics, the pictures agree.
    EXPECT_LT(CountMismatches(*painted, *shown, {OverFill, OnBackground}), 50);
}

} // namespace
} // namespace kp
