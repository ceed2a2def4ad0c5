// Tests of the platform graphics: the canvas conventions read back from pixels, colours and the
// font height rule, BMP and ICO streams, pictures, and font outline metrics checked against the
// resolved font file's own tables.
#include "GraphicsQt.h"
#include "platform/Streaming.h"
#include "platform/TypInfo.h"
#include "tests/support/KPTestText.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <array>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

namespace kp {

// A component with a font and a picture, as report controls have them.
class TGraphicsHolder : public TComponent {
public:
    using TComponent::TComponent;
    // Hands out the holder's own object, which callers change in place and must not delete.
    TFont *GetFont() { return &FFont; }
    // Copies the values with Assign, so the caller keeps its own font and the address returned by
    // GetFont stays the same.
    void SetFont(TFont *value) { FFont.Assign(value); }
    TPicture *GetPicture() { return &FPicture; }
    void SetPicture(TPicture *value) { FPicture.Assign(value); }

private:
    TFont FFont;
    TPicture FPicture;
};

namespace {

// A white bitmap whose canvas draws black on white by default.
std::unique_ptr<TBitmap> WhiteBitmap(int w, int h) {
    // Nothing is filled here: the helper relies on a new bitmap starting out white, as the many
    // counts against clWhite do.
    auto bmp = std::make_unique<TBitmap>(w, h);
    bmp->GetCanvas()->GetPen()->SetColor(clBlack);
    bmp->GetCanvas()->GetBrush()->SetColor(clWhite);
    return bmp;
}

// Row y of the canvas as '#' (not white) and '.' (white).
std::string Row(TCanvas &c, int y, int x0, int x1) {
    // Covers x0 up to but not including x1. Columns outside the bitmap would read as '#', because
    // GetPixel returns -1 there and not white.
    std::string s;
    for (int x = x0; x < x1; ++x)
        s += c.GetPixel(x, y) == clWhite ? '.' : '#';
    return s;
}

// The counterpart of Row for column x, read from top to bottom with y1 left out.
std::string Column(TCanvas &c, int x, int y0, int y1) {
    std::string s;
    for (int y = y0; y < y1; ++y)
        s += c.GetPixel(x, y) == clWhite ? '.' : '#';
    return s;
}

// Counts the pixels of r that differ from background, right and bottom edges left out. Keep r
// within the bitmap: a pixel outside reads as -1 and would count as ink.
int CountInk(TCanvas &c, const TRect &r, TColor background) {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            n += c.GetPixel(x, y) != background;
    return n;
}

// ---------------------------------------------------------------------------------------------
// Rectangles: a page may hold any int edges, so sizes and moved edges clamp instead of wrapping.

constexpr int IntMin = std::numeric_limits<int>::min();
constexpr int IntMax = std::numeric_limits<int>::max();

TEST(GraphicsRect, WidthAndHeightClampForExtremeEdges) {
    // One pair of edges used for both axes: from is left and top, to is right and bottom.
    struct Case {
        int from, to, size;
    };
    // The rows sit on both sides of the limits. From IntMin to -1 is exactly IntMax and needs no
    // clamping, while IntMin to 0 is one more and is held there. From IntMax to -2 is one below
    // IntMin and is held at that end.
    const Case cases[] = {
        {0, 10, 10},         {10, 0, -10},         {IntMin, IntMax, IntMax}, {IntMax, IntMin, IntMin},
        {0, IntMin, IntMin}, {-1, IntMax, IntMax}, {IntMin, -1, IntMax},     {IntMin, 0, IntMax},
        {IntMax, -2, IntMin}};
    for (const Case &c : cases) {
        const TRect r{c.from, c.from, c.to, c.to};
        EXPECT_EQ(r.Width(), c.size) << c.from << " " << c.to;
        EXPECT_EQ(r.Height(), c.size) << c.from << " " << c.to;
    }
}

TEST(GraphicsRect, BoundsOffsetAndInflateClampTheMovedEdges) {
    // Left plus 10 would pass IntMax by 5 and top minus 10 would fall 5 below IntMin, so both far
    // edges stop at the limits.
    EXPECT_EQ(Bounds(IntMax - 5, IntMin + 5, 10, -10), Rect(IntMax - 5, IntMin + 5, IntMax, IntMin));
    EXPECT_EQ(Bounds(1, 2, 3, 4), Rect(1, 2, 4, 6));
    TRect r = Rect(IntMin, -5, IntMax, 5);
    // Each edge clamps on its own, so the rectangle may change size: the left edge moves by 10
    // while the right one is already at IntMax and stays.
    OffsetRect(r, 10, IntMin);
    EXPECT_EQ(r, Rect(IntMin + 10, IntMin, IntMax, IntMin + 5));
    r = Rect(IntMin + 1, 0, IntMax - 1, 0);
    // Inflating by IntMin shrinks the height: the top becomes 0 - IntMin, one too large for an int
    // and held at IntMax, and the bottom becomes IntMin. The result is inverted, not wrapped.
    InflateRect(r, 3, IntMin);
    EXPECT_EQ(r, Rect(IntMin, IntMax, IntMax, IntMin));
}

// Qt holds a rectangle's width in an int: edges beyond its bound are held at it, so the Qt width
// of any rectangle is exact or, for a far edge, still lies beyond every device.
TEST(GraphicsRect, QtRectanglesHoldFarEdgesAtTheBound) {
    const QRect all = ToQRect(Rect(IntMin, IntMin, IntMax, IntMax));
    EXPECT_EQ(all.left(), -QtCoordLimit);
    // QRect's right edge is the last column inside, TRect's the first one outside, hence the -1
    // here and none in the width.
    EXPECT_EQ(all.right(), QtCoordLimit - 1);
    EXPECT_EQ(all.width(), 2 * QtCoordLimit);
    EXPECT_EQ(all.height(), 2 * QtCoordLimit);
    // Both edges lie beyond the bound and end up on it together, which has to give an empty
    // rectangle.
    EXPECT_TRUE(ToQRect(Rect(IntMax, 0, IntMax - 1, 5)).isEmpty());
    EXPECT_TRUE(ToQRect(Rect(IntMin, IntMin, IntMin, IntMin)).isEmpty());
    EXPECT_EQ(FromQRect(ToQRect(Rect(-3, 4, 10, 20))), Rect(-3, 4, 10, 20));
}

// ---------------------------------------------------------------------------------------------
// Colours and fonts

TEST(GraphicsColor, SystemColoursResolveAndOthersPassUnchanged) {
    EXPECT_EQ(ColorToRGB(clWindow), clWhite);
    EXPECT_EQ(ColorToRGB(clWindowText), clBlack);
    EXPECT_EQ(ColorToRGB(clBtnFace), RGB(240, 240, 240));
    // Red is the lowest byte of a colour value, which RGB(1, 2, 3) giving 0x030201 shows for all
    // three channels.
    EXPECT_EQ(ColorToRGB(clRed), 0x0000FF);
    // These two stand for the absence of a colour of their own and have no RGB value to resolve
    // to.
    EXPECT_EQ(ColorToRGB(clNone), clNone);
    EXPECT_EQ(ColorToRGB(clDefault), clDefault);
    EXPECT_EQ(ColorToRGB(clSystemColor | 200), clBlack); // outside the table
    EXPECT_EQ(RGB(1, 2, 3), 0x030201);
}

TEST(GraphicsColor, NamesRoundTrip) {
    // The last colour has no name and is written as a dollar sign and eight hexadecimal digits,
    // which must read back as the same number.
    const std::pair<TColor, const char *> cases[] = {
        {clRed, "clRed"}, {clBtnFace, "clBtnFace"}, {clNone, "clNone"}, {0x123456, "$00123456"}};
    for (const auto &[color, text] : cases) {
        EXPECT_EQ(ColorToString(color), text);
        EXPECT_EQ(StringToColor(text), color) << text;
    }
    // Names are matched without regard to case, and plain decimal numbers are accepted too.
    EXPECT_EQ(StringToColor("CLWINDOW"), clWindow);
    EXPECT_EQ(StringToColor("255"), 255);
    // An unknown name and a bad digit raise instead of yielding some default colour.
    EXPECT_THROW(StringToColor("clNoSuch"), EConvertError);
    EXPECT_THROW(StringToColor("$12G"), EConvertError);
}

TEST(GraphicsFont, HeightFollowsTheSignRule) {
    struct Case {
        int ppi, size, height;
    };
    // Height is the negated size times pixels per inch over 72, rounded: 8 at 96 gives 10.67 and
    // so -11, 10 at 600 gives 83.33 and so -83. Going back, 11 * 72 / 96 is 8.25, which rounds to
    // 8 again.
    const Case cases[] = {{96, 8, -11},  {96, 10, -13}, {96, 12, -16},
                          {72, 10, -10}, {120, 9, -15}, {600, 10, -83}};
    for (const Case &c : cases) {
        TFont f;
        f.SetPixelsPerInch(c.ppi);
        f.SetSize(c.size);
        EXPECT_EQ(f.GetHeight(), c.height) << c.ppi << " " << c.size;
        EXPECT_EQ(f.GetSize(), c.size);
    }
    TFont f;
    f.SetHeight(20); // a cell height gives a negative size
    // The same rule with the sign turned: -(20 * 72 / 96) is -15.
    EXPECT_EQ(f.GetSize(), -15);
    f.SetHeight(-16);
    f.SetPixelsPerInch(72); // keeps the height, so the size changes
    EXPECT_EQ(f.GetHeight(), -16);
    EXPECT_EQ(f.GetSize(), 16);
    f.SetPixelsPerInch(0); // counts as 96, no division by zero
    // The height is still -16, so 16 * 72 / 96 gives 12.
    EXPECT_EQ(f.GetSize(), 12);
}

// Heights and sizes are converted in doubles and clamped: the negation of INT_MIN never happens.
TEST(GraphicsFont, ExtremeHeightsAndSizesClamp) {
    struct Case {
        int ppi, height, size;
    };
    // At 96 per inch a size is three quarters of the negated height, so IntMin gives 2147483648 *
    // 0.75 = 1610612736, which still fits. At 1 per inch the factor is 72 and the result is held
    // at the int limits.
    const Case heights[] = {{96, IntMin, 1610612736},
                            {96, IntMax, -1610612735},
                            {1, IntMin, IntMax},
                            {1, IntMax, IntMin},
                            {96, 0, 0}};
    for (const Case &c : heights) {
        TFont f;
        f.SetPixelsPerInch(c.ppi);
        f.SetHeight(c.height);
        EXPECT_EQ(f.GetSize(), c.size) << c.ppi << " " << c.height;
    }
    struct SizeCase {
        int ppi, size, height;
    };
    // At 72 per inch the size is merely negated. IntMax becomes -IntMax exactly, but the negation
    // of IntMin is one too large and is held at IntMax.
    const SizeCase sizes[] = {
        {96, IntMax, IntMin}, {96, IntMin, IntMax}, {72, IntMin, IntMax}, {72, IntMax, -IntMax}};
    for (const SizeCase &c : sizes) {
        TFont f;
        f.SetPixelsPerInch(c.ppi);
        f.SetSize(c.size);
        EXPECT_EQ(f.GetHeight(), c.height) << c.ppi << " " << c.size;
    }
}

// The Qt font of any height is at least one pixel and bounded, so text of such fonts measures.
TEST(GraphicsFont, ExtremeHeightsGiveABoundedPixelSize) {
    // IntMin + 1 is the lowest height whose negation fits in an int, IntMin the one whose negation
    // does not.
    for (const int height : {IntMin, IntMin + 1, IntMax}) {
        TFont f;
        f.SetHeight(height);
        const int pixels = ToQFont(f).pixelSize();
        EXPECT_GE(pixels, 1) << height;
        EXPECT_LE(pixels, 32000) << height;
    }
}

// Several threads asking one const font at once build its Qt font once and agree on it.
TEST(GraphicsFont, ConstCallsFromSeveralThreadsShareOneFont) {
    constexpr int Threads = 4;
    EnsureGuiApplication(); // fonts need the application, which only the main thread may create
    for (int round = 0; round < 20; ++round) {
        // A fresh font in each round means that none of its results have been worked out when the
        // threads start, and the repeated rounds vary the interleaving.
        TFont font;
        font.SetName(round % 2 ? "Courier New" : "Arial");
        font.SetHeight(-10 - round);
        // The threads go through this const reference, so they can call nothing but const
        // functions on the font.
        const TFont &shared = font;
        std::atomic<int> ready{0};
        std::array<int, Threads> pixels{};
        std::array<uint8_t, Threads> families{};
        std::vector<std::thread> workers;
        for (int t = 0; t < Threads; ++t)
            workers.emplace_back([&, t] {
                // A starting gate: each thread reports in and spins until all four have, so that
                // the first calls on the font fall as close together as possible.
                ++ready;
                while (ready < Threads)
                    std::this_thread::yield();
                // Each thread writes only the element of its own index, so the result arrays need
                // no lock.
                families[t] = shared.GetPitchAndFamily();
                pixels[t] = ToQFont(shared).pixelSize();
            });
        // Joining before the comparison makes the threads' writes visible here and ends their use
        // of the font before it is destroyed.
        for (std::thread &w : workers)
            w.join();
        for (int t = 1; t < Threads; ++t) {
            EXPECT_EQ(pixels[t], pixels[0]);
            EXPECT_EQ(families[t], families[0]);
        }
    }
}

TEST(GraphicsFont, OnChangeFiresOnlyForNewValuesAndAssignCopiesAll) {
    TFont f;
    int changes = 0;
    f.OnChange = [&](TObject *) { ++changes; };
    // Arial is the name a new font already has, and the next line sets the size it already has, so
    // neither may be reported.
    f.SetName("Arial");
    f.SetSize(f.GetSize());
    EXPECT_EQ(changes, 0);
    f.SetStyle({TFontStyle::fsBold});
    f.SetColor(clRed);
    EXPECT_EQ(changes, 2);
    TFont g;
    g.SetName("Courier New");
    g.SetSize(14);
    g.SetPitch(TFontPitch::fpFixed);
    g.SetCharset(ANSI_CHARSET);
    // The name, size, pitch and other values change together, yet the count rises by one only,
    // from 2 to 3.
    f.Assign(&g);
    EXPECT_TRUE(f.Equals(g));
    EXPECT_EQ(changes, 3);
    TPen pen;
    // A pen is no source for a font, and the mismatch raises instead of being ignored.
    EXPECT_THROW(f.Assign(&pen), EConvertError);
}

TEST(GraphicsFont, PositiveHeightIsTheCellHeight) {
    TBitmap bmp(1, 1);
    TFont *font = bmp.GetCanvas()->GetFont();
    font->SetHeight(40);
    // The font mapper works in whole pixels, so the cell may miss the requested 40 by one.
    EXPECT_NEAR(bmp.GetCanvas()->TextHeight("Hg"), 40, 1);
    font->SetHeight(-40);
    EXPECT_GT(bmp.GetCanvas()->TextHeight("Hg"), 40); // the em plus the leading
}

TEST(GraphicsFont, ResolvedFaceGivesPitchAndFamily) {
    TFont f;
    f.SetName("Arial");
    EXPECT_EQ(f.GetPitchAndFamily(), 0x22);
    f.SetName("Courier New");
    EXPECT_EQ(f.GetPitchAndFamily(), 0x31);
}

// Makes the holder known to the streaming code by name: the factory lets a component be created
// from text, and the two accessor pairs become the properties Font and Picture that the form text
// shows.
void RegisterHolder() {
    RegisterGraphicsClasses();
    RegisterClass<TGraphicsHolder, TComponent>("TGraphicsHolder")
        .Factory()
        .Object("Font", &TGraphicsHolder::GetFont, &TGraphicsHolder::SetFont)
        .Object("Picture", &TGraphicsHolder::GetPicture, &TGraphicsHolder::SetPicture);
}

TEST(GraphicsForms, FontPenBrushAndPictureSaveInFormFiles) {
    RegisterHolder();
    TGraphicsHolder holder(nullptr);
    holder.SetName("Holder1");
    holder.GetFont()->SetName("Courier New");
    // Size 12 at 96 per inch is height -16. The text is expected to hold the height alone, since
    // storing the size as well would keep one value twice.
    holder.GetFont()->SetSize(12);
    holder.GetFont()->SetStyle({TFontStyle::fsBold, TFontStyle::fsItalic});
    holder.GetFont()->SetColor(clRed);
    TBitmap bmp(2, 2);
    bmp.GetCanvas()->SetPixel(1, 1, clBlue);
    // The picture takes a copy, so the local bitmap remains the test's own.
    holder.GetPicture()->SetGraphic(&bmp);
    const std::string text = ComponentToText(&holder);
    EXPECT_TRUE(Contains(text, "Font.Name = 'Courier New'")) << text;
    EXPECT_TRUE(Contains(text, "Font.Height = -16")) << text;
    EXPECT_TRUE(Contains(text, "Font.Color = clRed")) << text;
    EXPECT_TRUE(Contains(text, "Font.Style = [fsBold, fsItalic]")) << text;
    EXPECT_TRUE(Lacks(text, "Font.Size")) << text;
    EXPECT_TRUE(Lacks(text, "Font.Charset")) << text; // the default
    EXPECT_TRUE(Contains(text, "Picture.Data")) << text;

    // Created without an owner, so the unique_ptr is what frees the component.
    std::unique_ptr<TComponent> back(TextToComponent(text, nullptr));
    auto *read = dynamic_cast<TGraphicsHolder *>(back.get());
    ASSERT_NE(read, nullptr);
    // Compares all the font's values in one step, including those left out of the text because
    // they have their defaults.
    EXPECT_TRUE(read->GetFont()->Equals(*holder.GetFont()));
    ASSERT_NE(dynamic_cast<TBitmap *>(read->GetPicture()->GetGraphic()), nullptr);
    EXPECT_EQ(read->GetPicture()->GetBitmap()->GetCanvas()->GetPixel(1, 1), clBlue);

    TPen pen;
    // Enumerations and colours are set through their names here, the way a form file sets them.
    SetPropText(&pen, "Style", "psDot");
    SetPropText(&pen, "Color", "clBtnFace");
    EXPECT_EQ(pen.GetStyle(), TPenStyle::psDot);
    EXPECT_EQ(pen.GetColor(), clBtnFace);
    EXPECT_EQ(GetPropText(&pen, "Mode"), "pmCopy");
    TBrush brush;
    SetPropText(&brush, "Style", "bsDiagCross");
    EXPECT_EQ(brush.GetStyle(), TBrushStyle::bsDiagCross);
}

// ---------------------------------------------------------------------------------------------
// Lines and shapes

TEST(GraphicsCanvas, LineToLeavesOutItsEndPixelInEveryDirection) {
    auto bmp = WhiteBitmap(20, 20);
    TCanvas &c = *bmp->GetCanvas();
    c.MoveTo(2, 1);
    c.LineTo(10, 1);
    // Columns 2 to 9 are inked, eight pixels; column 10, where the line ends, stays white.
    EXPECT_EQ(Row(c, 1, 0, 12), "..########..");
    // The pen position still moves to the end point, so a following LineTo starts on the pixel
    // left out here.
    EXPECT_EQ(c.GetPenPos(), Point(10, 1));
    c.MoveTo(10, 3);
    c.LineTo(2, 3);
    // Drawn right to left, the missing pixel is at the other end: 10 down to 3 are inked and 2 is
    // not.
    EXPECT_EQ(Row(c, 3, 0, 12), "...########.");
    c.MoveTo(15, 12);
    c.LineTo(15, 5);
    // The string starts at row 4: rows 12 up to 6 are inked, and row 5, the end point, is white.
    EXPECT_EQ(Column(c, 15, 4, 14), "..#######.");
    c.MoveTo(0, 19);
    c.LineTo(5, 14); // diagonal up-right: 5 pixels, (5, 14) left out
    int ink = CountInk(c, {0, 14, 6, 20}, clWhite);
    EXPECT_EQ(ink, 5);
    EXPECT_EQ(c.GetPixel(5, 14), clWhite);
    EXPECT_EQ(c.GetPixel(0, 19), clBlack);
}

TEST(GraphicsCanvas, LinesFarBeyondTheCanvasDrawOnlyTheirVisiblePixels) {
    // Page coordinates come from files: walking these lines pixel by pixel would not end.
    auto bmp = WhiteBitmap(12, 12);
    TCanvas &c = *bmp->GetCanvas();
    c.MoveTo(-2000000000, 1);
    c.LineTo(2000000000, 1);
    EXPECT_EQ(Row(c, 1, 0, 12), "############");
    c.MoveTo(4, -2000000000);
    c.LineTo(4, 6);
    // The line comes from far above and ends at row 6, which is left out, so rows 0 to 5 are
    // inked.
    EXPECT_EQ(Column(c, 4, 0, 8), "######..");
    c.MoveTo(2147483647, 2147483647);
    c.LineTo(-2147483647 - 1, -2147483647 - 1);
    EXPECT_EQ(c.GetPixel(9, 9), clBlack);
    // Row 1 gives 12 pixels and column 4 another 6, of which (4, 1) is counted already. The
    // diagonal adds 12 less its crossings at (1, 1) and (4, 4). That makes 27.
    EXPECT_EQ(CountInk(c, {0, 0, 12, 12}, clWhite), 12 + 5 + 10); // the diagonal crosses both lines
}

TEST(GraphicsCanvas, WidePenLineIsCentredOnThePixels) {
    auto bmp = WhiteBitmap(20, 11);
    TCanvas &c = *bmp->GetCanvas();
    c.GetPen()->SetWidth(3);
    c.MoveTo(5, 5);
    c.LineTo(15, 5);
    // Rows 4, 5 and 6 are inked: one on either side of the row the line was given.
    EXPECT_EQ(Column(c, 10, 2, 9), "..###..");
}

TEST(GraphicsCanvas, DashedOnePixelPenShowsBrushInTheGaps) {
    auto bmp = WhiteBitmap(60, 3);
    TCanvas &c = *bmp->GetCanvas();
    c.GetPen()->SetStyle(TPenStyle::psDash);
    c.GetBrush()->SetColor(clRed);
    c.MoveTo(0, 1);
    // The dash pattern is 18 pixels on and 6 off: 0 to 17 are black, 18 to 23 take the brush
    // colour, and 24 begins the next dash.
    c.LineTo(50, 1);
    EXPECT_EQ(c.GetPixel(0, 1), clBlack);
    EXPECT_EQ(c.GetPixel(17, 1), clBlack);
    EXPECT_EQ(c.GetPixel(18, 1), clRed);
    EXPECT_EQ(c.GetPixel(23, 1), clRed);
    EXPECT_EQ(c.GetPixel(24, 1), clBlack);
    // With a clear brush the gaps leave the bitmap as it was. Pixel 50 is white for another
    // reason, being the line's end point.
    c.GetBrush()->SetStyle(TBrushStyle::bsClear);
    c.MoveTo(0, 2);
    c.LineTo(50, 2);
    EXPECT_EQ(c.GetPixel(20, 2), clWhite);
    EXPECT_EQ(c.GetPixel(50, 2), clWhite);
}

TEST(GraphicsCanvas, RectangleAndFillRectExcludeRightAndBottom) {
    auto bmp = WhiteBitmap(20, 12);
    TCanvas &c = *bmp->GetCanvas();
    c.GetBrush()->SetColor(clRed);
    // Frame and filling together cover columns 2 to 9 and rows 2 to 7; the frame takes the
    // outermost pixels of that area and the brush the rest.
    c.Rectangle(2, 2, 10, 8);
    EXPECT_EQ(Row(c, 2, 0, 12), "..########..");
    EXPECT_EQ(Column(c, 9, 0, 10), "..######..");
    EXPECT_EQ(c.GetPixel(5, 5), clRed);
    EXPECT_EQ(c.GetPixel(2, 5), clBlack);
    EXPECT_EQ(c.GetPixel(5, 7), clBlack);
    EXPECT_EQ(c.GetPixel(5, 8), clWhite);

    c.GetBrush()->SetColor(clBlue);
    // No frame is drawn by FillRect, so even the corner pixels have the brush colour.
    c.FillRect(Rect(12, 1, 15, 4));
    EXPECT_EQ(c.GetPixel(12, 1), clBlue);
    EXPECT_EQ(c.GetPixel(14, 3), clBlue);
    EXPECT_EQ(c.GetPixel(15, 3), clWhite);
    EXPECT_EQ(c.GetPixel(14, 4), clWhite);

    // The frame is drawn in the brush colour and not the pen's, and the interior is left alone.
    c.FrameRect(Rect(12, 6, 18, 11));
    EXPECT_EQ(c.GetPixel(12, 6), clBlue);
    EXPECT_EQ(c.GetPixel(17, 10), clBlue);
    EXPECT_EQ(c.GetPixel(14, 8), clWhite);
    EXPECT_EQ(c.GetPixel(18, 8), clWhite);
}

// Shapes spanning the whole int range cover the bitmap; their edges lie far outside it.
TEST(GraphicsCanvas, ShapesOverTheWholeIntRangeCoverTheBitmap) {
    const TRect all = Rect(IntMin, IntMin, IntMax, IntMax);
    // Each case has to paint the whole bitmap with the brush set in the loop. One gives the
    // corners in reverse order, another has a wide inside pen, whose frame must stay out at the
    // far edges, and the last relies on TextRect filling its rectangle even for an empty text.
    const std::function<void(TCanvas &)> draws[] = {
        [&](TCanvas &c) { c.FillRect(all); },
        [&](TCanvas &c) { c.Rectangle(all.Left, all.Top, all.Right, all.Bottom); },
        [&](TCanvas &c) { c.Rectangle(all.Right, all.Bottom, all.Left, all.Top); },
        [&](TCanvas &c) {
            c.GetPen()->SetWidth(5);
            c.GetPen()->SetStyle(TPenStyle::psInsideFrame);
            c.Rectangle(all.Left, all.Top, all.Right, all.Bottom);
        },
        [&](TCanvas &c) {
            c.SetClipRect(all);
            c.TextRect(all, 0, 0, "");
        },
    };
    for (size_t i = 0; i < std::size(draws); ++i) {
        // A new bitmap for each case, so that the paint of an earlier one cannot hide a failure.
        auto bmp = WhiteBitmap(16, 16);
        TCanvas &c = *bmp->GetCanvas();
        c.GetBrush()->SetColor(clRed);
        draws[i](c);
        EXPECT_EQ(CountInk(c, Rect(0, 0, 16, 16), clRed), 0) << i;
    }
}

TEST(GraphicsCanvas, FramesAndTextAtExtremeEdgesStayOffTheBitmap) {
    // None of these may leave a mark: the shapes either lie far from the bitmap or enclose it with
    // nothing but a frame.
    const std::function<void(TCanvas &)> draws[] = {
        [](TCanvas &c) { c.FrameRect(Rect(IntMin, IntMin, IntMax, IntMax)); },
        [](TCanvas &c) { c.FrameRect(Rect(IntMax - 1, IntMax - 1, IntMax, IntMax)); },
        [](TCanvas &c) { c.TextOut(IntMax - 1, IntMax - 1, "Wide text"); },
        [](TCanvas &c) { c.TextOut(IntMin, IntMin, "Wide text"); },
        [](TCanvas &c) { c.Ellipse(IntMin, IntMin, IntMin + 2, IntMin + 2); },
        [](TCanvas &c) {
            c.MoveTo(IntMin, IntMin);
            c.LineTo(IntMin, IntMax);
        },
    };
    for (size_t i = 0; i < std::size(draws); ++i) {
        auto bmp = WhiteBitmap(16, 16);
        TCanvas &c = *bmp->GetCanvas();
        c.GetBrush()->SetColor(clRed);
        draws[i](c);
        EXPECT_EQ(CountInk(c, Rect(0, 0, 16, 16), clWhite), 0) << i;
    }
    auto bmp = WhiteBitmap(16, 16);
    // Row 0 is inside the bitmap this time, so it is the horizontal position alone that keeps the
    // text off it.
    bmp->GetCanvas()->TextOut(IntMax - 1, 0, "Wide text");
    EXPECT_EQ(bmp->GetCanvas()->GetPenPos(), Point(IntMax, 0)); // the pen stops at the largest int
}

// A rectangle one pixel wide or high is all frame: a pen of width 1 covers exactly its pixels.
TEST(GraphicsCanvas, ThinRectanglesAreAllFrame) {
    const struct {
        TRect r;
        int pixels;
    } cases[] = {{{3, 3, 4, 4}, 1}, {{3, 3, 4, 7}, 4}, {{3, 3, 8, 4}, 5}, {{3, 3, 5, 5}, 4}};
    // The sizes are 1 by 1, 1 by 4, 5 by 1 and 2 by 2. In each the frame leaves no interior, so
    // the first count is width times height and the second finds no red pixel.
    for (const auto &k : cases) {
        auto bmp = WhiteBitmap(12, 12);
        TCanvas &c = *bmp->GetCanvas();
        c.GetBrush()->SetColor(clRed);
        c.Rectangle(k.r);
        EXPECT_EQ(CountInk(c, {0, 0, 12, 12}, clWhite), k.pixels) << k.r.Right << "," << k.r.Bottom;
        EXPECT_EQ(CountInk(c, k.r, clBlack), 0) << k.r.Right << "," << k.r.Bottom;
    }
}

TEST(GraphicsCanvas, WideFrameStaysInsideWithInsideFrame) {
    auto bmp = WhiteBitmap(20, 20);
    TCanvas &c = *bmp->GetCanvas();
    c.GetPen()->SetWidth(4);
    c.GetPen()->SetStyle(TPenStyle::psInsideFrame);
    c.GetBrush()->SetStyle(TBrushStyle::bsClear);
    c.Rectangle(2, 2, 18, 18);
    // The pen of width 4 covers columns 2 to 5 and 14 to 17. A pen centred on the edges would have
    // spilled outside the bounds of 2 to 18.
    EXPECT_EQ(Row(c, 10, 0, 20), "..####........####..");
}

TEST(GraphicsCanvas, EllipseStaysInsideItsBounds) {
    auto bmp = WhiteBitmap(24, 24);
    TCanvas &c = *bmp->GetCanvas();
    c.GetBrush()->SetColor(clRed);
    // The bounds leave out right and bottom, so the ellipse may use columns 2 to 19 and rows 2 to
    // 13. The strips counted below lie above, right of and beneath that area.
    c.Ellipse(2, 2, 20, 14);
    EXPECT_EQ(c.GetPixel(11, 8), clRed);
    EXPECT_EQ(CountInk(c, {0, 0, 24, 2}, clWhite), 0);
    EXPECT_EQ(CountInk(c, {20, 0, 24, 24}, clWhite), 0);
    EXPECT_EQ(CountInk(c, {0, 14, 24, 24}, clWhite), 0);
    EXPECT_GT(CountInk(c, {19, 0, 20, 24}, clWhite), 0); // the outline reaches the last column
    EXPECT_EQ(c.GetPixel(2, 2), clWhite);                // corners stay free
}

TEST(GraphicsCanvas, PolygonFillsAndOutlinesPolylineDoesNotFill) {
    auto bmp = WhiteBitmap(20, 20);
    TCanvas &c = *bmp->GetCanvas();
    c.GetBrush()->SetColor(clRed);
    const TPoint square[] = {{2, 2}, {12, 2}, {12, 12}, {2, 12}};
    // The outline joins the last point back to the first, which inks column 2. Column 12 is inked
    // too, because the points given lie on the outline itself, unlike the right edge of a
    // Rectangle.
    c.Polygon(square);
    EXPECT_EQ(c.GetPixel(7, 7), clRed);
    EXPECT_EQ(c.GetPixel(2, 7), clBlack);
    EXPECT_EQ(c.GetPixel(12, 7), clBlack);
    auto other = WhiteBitmap(20, 20);
    TCanvas &d = *other->GetCanvas();
    // Set so that any filling by Polyline would show up in red.
    d.GetBrush()->SetColor(clRed);
    d.Polyline(square);
    EXPECT_EQ(d.GetPixel(7, 7), clWhite);
    EXPECT_EQ(d.GetPixel(2, 7), clWhite); // not closed
    EXPECT_EQ(d.GetPixel(12, 7), clBlack);
}

TEST(GraphicsCanvas, HatchesRepeatEveryEightPixelsOnATransparentBackground) {
    struct Case {
        TBrushStyle style;
        TPoint a, b; // two inked pixels that show the direction
    };
    const Case cases[] = {{TBrushStyle::bsHorizontal, {0, 0}, {5, 0}},
                          {TBrushStyle::bsVertical, {0, 0}, {0, 5}},
                          {TBrushStyle::bsFDiagonal, {0, 0}, {1, 1}},
                          {TBrushStyle::bsBDiagonal, {1, 0}, {0, 1}}};
    for (const Case &k : cases) {
        auto bmp = WhiteBitmap(32, 32);
        TCanvas &c = *bmp->GetCanvas();
        c.GetBrush()->SetColor(clBlack);
        c.GetBrush()->SetStyle(k.style);
        c.FillRect(Rect(0, 0, 32, 32));
        const int ink = CountInk(c, {0, 0, 32, 32}, clWhite);
        // One pixel in eight is inked for each of these four styles, which makes 128 of 1024.
        EXPECT_EQ(ink, 32 * 32 / 8) << static_cast<int>(k.style);
        // Find the phase and check the direction and the period of the pattern.
        int ox = -1, oy = -1;
        // The test leaves the phase of the pattern open. It searches the first 8 by 8 tile for an
        // inked pixel whose neighbour at the offset b - a is inked as well. For bsBDiagonal that
        // offset is (-1, 1); at x = 0 the neighbour reads as -1, which is not black, so the search
        // goes on.
        for (int y = 0; y < 8 && ox < 0; ++y)
            for (int x = 0; x < 8 && ox < 0; ++x)
                if (c.GetPixel(x, y) == clBlack &&
                    c.GetPixel(x + k.b.X - k.a.X, y + k.b.Y - k.a.Y) == clBlack) {
                    ox = x;
                    oy = y;
                }
        // Still -1 means that no pair of pixels ran in the expected direction, and the period
        // checks below would have no starting point.
        ASSERT_GE(ox, 0) << static_cast<int>(k.style);
        EXPECT_EQ(c.GetPixel(ox + 8, oy), clBlack);
        EXPECT_EQ(c.GetPixel(ox, oy + 8), clBlack);
    }
    auto bmp = WhiteBitmap(16, 16);
    TCanvas &c = *bmp->GetCanvas();
    c.GetBrush()->SetColor(clBlack);
    c.GetBrush()->SetStyle(TBrushStyle::bsCross);
    c.FillRect(Rect(0, 0, 16, 16));
    // The bitmap holds four tiles of 8 by 8. In each, a row and a column of 8 share one pixel, so
    // 8 + 7 = 15 are inked, 60 in all.
    EXPECT_EQ(CountInk(c, {0, 0, 16, 16}, clWhite), 4 * (8 + 7));
}

TEST(GraphicsCanvas, PenModesCombinePenAndScreen) {
    struct Case {
        TPenMode mode;
        TColor screen, pen, result;
    };
    // The bytes 0x0F and 0x3C contain all four pairings of a screen bit with a pen bit, so two
    // modes that differ anywhere give different results. For pmMergePenNot, 0x3C or'ed with the
    // inverse 0xF0 gives 0xFC; for pmMaskNotPen, 0xC3 and'ed with 0x0F gives 0x03. The three
    // channels are alike, so byte order plays no part.
    const Case cases[] = {
        {TPenMode::pmCopy, 0x0F0F0F, 0x3C3C3C, 0x3C3C3C},
        {TPenMode::pmXor, 0x0F0F0F, 0x3C3C3C, 0x333333},
        {TPenMode::pmNotXor, 0x0F0F0F, 0x3C3C3C, 0xCCCCCC},
        {TPenMode::pmMerge, 0x0F0F0F, 0x3C3C3C, 0x3F3F3F},
        {TPenMode::pmMask, 0x0F0F0F, 0x3C3C3C, 0x0C0C0C},
        {TPenMode::pmNotCopy, 0x0F0F0F, 0x3C3C3C, 0xC3C3C3},
        {TPenMode::pmNot, 0x0F0F0F, 0x3C3C3C, 0xF0F0F0},
        {TPenMode::pmNop, 0x0F0F0F, 0x3C3C3C, 0x0F0F0F},
        {TPenMode::pmBlack, 0x0F0F0F, 0x3C3C3C, 0x000000},
        {TPenMode::pmWhite, 0x0F0F0F, 0x3C3C3C, 0xFFFFFF},
        {TPenMode::pmMergePenNot, 0x0F0F0F, 0x3C3C3C, 0xFCFCFC},
        {TPenMode::pmMaskPenNot, 0x0F0F0F, 0x3C3C3C, 0x303030},
        {TPenMode::pmMergeNotPen, 0x0F0F0F, 0x3C3C3C, 0xCFCFCF},
        {TPenMode::pmMaskNotPen, 0x0F0F0F, 0x3C3C3C, 0x030303},
        {TPenMode::pmNotMerge, 0x0F0F0F, 0x3C3C3C, 0xC0C0C0},
        {TPenMode::pmNotMask, 0x0F0F0F, 0x3C3C3C, 0xF3F3F3},
    };
    for (const Case &k : cases) {
        auto bmp = WhiteBitmap(8, 8);
        TCanvas &c = *bmp->GetCanvas();
        c.GetBrush()->SetColor(k.screen);
        // The background is painted before the mode is set, so that it arrives unmixed.
        c.FillRect(Rect(0, 0, 8, 8));
        c.GetPen()->SetColor(k.pen);
        c.GetPen()->SetMode(k.mode);
        c.MoveTo(0, 3);
        c.LineTo(8, 3);
        EXPECT_EQ(c.GetPixel(4, 3), k.result) << static_cast<int>(k.mode);
        // The row below the line keeps the screen colour.
        EXPECT_EQ(c.GetPixel(4, 4), k.screen);
    }
}

TEST(GraphicsCanvas, XorRectangleTwiceRestoresTheScreen) {
    auto bmp = WhiteBitmap(20, 20);
    TCanvas &c = *bmp->GetCanvas();
    c.GetPen()->SetMode(TPenMode::pmXor);
    c.GetPen()->SetColor(clWhite);
    c.GetBrush()->SetColor(clWhite);
    // The mode applies to the filling as well as to the frame: white xor white is 0, so both the
    // corner and the middle turn black.
    c.Rectangle(2, 2, 15, 15);
    EXPECT_EQ(c.GetPixel(2, 2), clBlack);
    EXPECT_EQ(c.GetPixel(8, 8), clBlack);
    // Xor with the same value a second time undoes the first, which holds only if both calls touch
    // exactly the same pixels once each.
    c.Rectangle(2, 2, 15, 15);
    EXPECT_EQ(CountInk(c, {0, 0, 20, 20}, clWhite), 0);
}

// ---------------------------------------------------------------------------------------------
// Text

TEST(GraphicsCanvas, TextOutFillsTheCellWithASolidBrushOnly) {
    auto bmp = WhiteBitmap(120, 40);
    TCanvas &c = *bmp->GetCanvas();
    c.GetFont()->SetColor(clBlack);
    c.GetBrush()->SetColor(clRed);
    const std::string text = "Hello";
    // The text is measured first, since the cell checked below is built from this width and
    // height.
    const int w = c.TextWidth(text);
    const int h = c.TextHeight(text);
    ASSERT_GT(w, 10);
    c.TextOut(10, 5, text);
    const TRect cell = Bounds(10, 5, w, h);
    // The background covers the cell exactly: opposite corners inside are red, and the pixels just
    // beyond the right, left and bottom edges are white.
    EXPECT_EQ(c.GetPixel(cell.Left, cell.Top), clRed);
    EXPECT_EQ(c.GetPixel(cell.Right - 1, cell.Bottom - 1), clRed);
    EXPECT_EQ(c.GetPixel(cell.Right, cell.Top), clWhite);
    EXPECT_EQ(c.GetPixel(cell.Left - 1, cell.Top), clWhite);
    EXPECT_EQ(c.GetPixel(cell.Left, cell.Bottom), clWhite);
    // The pen moves on by the width of the text, so that a following text could continue there,
    // and keeps its row.
    EXPECT_EQ(c.GetPenPos(), Point(10 + w, 5));

    auto clear = WhiteBitmap(120, 40);
    TCanvas &d = *clear->GetCanvas();
    d.GetFont()->SetColor(clBlack);
    d.GetBrush()->SetStyle(TBrushStyle::bsClear);
    d.TextOut(10, 5, text);
    // Ink only inside the cell, and the top-left corner of the cell is the point given.
    EXPECT_GT(CountInk(d, cell, clWhite), 10);
    // The same count for the whole bitmap and for the cell means that no ink lies outside the
    // cell.
    EXPECT_EQ(CountInk(d, {0, 0, 120, 40}, clWhite), CountInk(d, cell, clWhite));
    EXPECT_EQ(CountInk(d, {0, 0, 120, 5}, clWhite), 0);
    EXPECT_EQ(d.TextExtent(text), (TSize{w, h}));

    // A hatched brush draws the text as a clear one does: no background, no hatch.
    auto hatched = WhiteBitmap(120, 40);
    TCanvas &e = *hatched->GetCanvas();
    e.GetFont()->SetColor(clBlack);
    e.GetBrush()->SetColor(clRed);
    e.GetBrush()->SetStyle(TBrushStyle::bsCross);
    e.TextOut(10, 5, text);
    for (int y = 0; y < 40; ++y)
        EXPECT_EQ(Row(e, y, 0, 120), Row(d, y, 0, 120)) << y;
}

TEST(GraphicsCanvas, TextRectClipsAndFillsItsRectangle) {
    auto bmp = WhiteBitmap(200, 40);
    TCanvas &c = *bmp->GetCanvas();
    c.GetFont()->SetSize(14);
    c.GetBrush()->SetColor(clYellow);
    const TRect r{10, 5, 40, 30};
    // The text starts at column 12 and is much wider than the 28 columns left in the rectangle, so
    // it has to be cut off at column 40.
    c.TextRect(r, 12, 6, "WWWWWWWWWW");
    EXPECT_EQ(c.GetPixel(r.Left, r.Top), clYellow);
    EXPECT_EQ(c.GetPixel(r.Right - 1, r.Bottom - 1), clYellow);
    EXPECT_EQ(CountInk(c, {40, 0, 200, 40}, clWhite), 0);
    // Pixels other than yellow inside the rectangle show that the text was drawn and not clipped
    // away altogether.
    EXPECT_GT(CountInk(c, r, clYellow), 10);
    EXPECT_FALSE(c.HasClip()); // the text's clip does not stay
}

TEST(GraphicsCanvas, TextWidthAddsUpWithoutKerning) {
    TBitmap bmp(1, 1);
    TCanvas &c = *bmp.GetCanvas();
    c.GetFont()->SetSize(24);
    // Kerning would draw this pair together and make it narrower than its letters measured one by
    // one.
    EXPECT_EQ(c.TextWidth("AV"), c.TextWidth("A") + c.TextWidth("V"));
    EXPECT_EQ(c.TextWidth(""), 0);
    c.GetFont()->SetStyle({TFontStyle::fsBold});
    const int bold = c.TextWidth("Hello world");
    c.GetFont()->SetStyle({});
    EXPECT_GT(bold, c.TextWidth("Hello world"));
}

// ---------------------------------------------------------------------------------------------
// Clipping, pixels, pictures on canvases

TEST(GraphicsCanvas, ClipReplacesAndResets) {
    auto bmp = WhiteBitmap(20, 20);
    TCanvas &c = *bmp->GetCanvas();
    EXPECT_EQ(c.GetClipRect(), Rect(0, 0, 20, 20));
    c.SetClipRect(Rect(0, 0, 5, 5));
    c.SetClipRect(Rect(10, 10, 30, 15)); // replaces, not intersects
    EXPECT_TRUE(c.HasClip());
    // The clip was given a right edge of 30 and is reported cut to the bitmap's 20.
    EXPECT_EQ(c.GetClipRect(), Rect(10, 10, 20, 15));
    c.GetBrush()->SetColor(clBlack);
    c.FillRect(Rect(0, 0, 20, 20));
    // The filling covers the whole bitmap, but only the 10 by 5 pixels of the clip change.
    EXPECT_EQ(CountInk(c, {0, 0, 20, 20}, clWhite), 10 * 5);
    // Single pixels obey the clip as well.
    c.SetPixel(1, 1, clRed);
    EXPECT_EQ(c.GetPixel(1, 1), clWhite);
    c.SetClipRect(Rect(3, 3, 3, 9)); // empty: no clip at all
    EXPECT_FALSE(c.HasClip());
    c.FillRect(Rect(0, 0, 20, 20));
    EXPECT_EQ(CountInk(c, {0, 0, 20, 20}, clWhite), 400);
}

TEST(GraphicsCanvas, PixelsReadAndWrite) {
    auto bmp = WhiteBitmap(4, 4);
    TCanvas &c = *bmp->GetCanvas();
    c.SetPixel(1, 2, RGB(10, 20, 30));
    // A system colour is resolved when it is written, so reading gives its RGB value and not the
    // system code.
    c.SetPixel(0, 0, clBtnFace);
    EXPECT_EQ(c.GetPixel(1, 2), RGB(10, 20, 30));
    EXPECT_EQ(c.GetPixel(0, 0), ColorToRGB(clBtnFace));
    // Outside the bitmap there is no colour to report, and -1 cannot be mistaken for one of RGB's
    // values.
    EXPECT_EQ(c.GetPixel(4, 0), -1);
    EXPECT_EQ(c.GetPixel(-1, 0), -1);
    c.SetPixel(9, 9, clRed); // ignored
    // A canvas that belongs to no bitmap.
    TCanvas detached;
    EXPECT_EQ(detached.GetPixel(0, 0), -1);
    detached.FillRect(Rect(0, 0, 4, 4)); // nothing to draw on: no crash
}

TEST(GraphicsCanvas, DrawHonoursTheTransparentColourAndStretchesByNearestPixel) {
    TBitmap pic(2, 2);
    pic.GetCanvas()->SetPixel(0, 0, clBlue);
    pic.GetCanvas()->SetPixel(1, 0, clRed);
    pic.GetCanvas()->SetPixel(0, 1, clLime); // bottom-left: the automatic transparent colour
    pic.GetCanvas()->SetPixel(1, 1, clLime);
    auto bmp = WhiteBitmap(10, 10);
    TCanvas &c = *bmp->GetCanvas();
    // Each source pixel becomes a block of 4 by 4 with hard edges: (3, 3) is still the first pixel
    // and (4, 3) already the second. The bitmap is not transparent yet, so the lime pixels are
    // drawn too.
    c.StretchDraw(Rect(0, 0, 8, 8), &pic);
    EXPECT_EQ(c.GetPixel(0, 0), clBlue);
    EXPECT_EQ(c.GetPixel(3, 3), clBlue);
    EXPECT_EQ(c.GetPixel(4, 3), clRed);
    EXPECT_EQ(c.GetPixel(7, 7), clLime);
    EXPECT_EQ(c.GetPixel(8, 8), clWhite);

    pic.SetTransparent(true);
    EXPECT_EQ(pic.GetTransparentColor(), clLime);
    auto other = WhiteBitmap(4, 4);
    other->GetCanvas()->Draw(1, 1, &pic);
    EXPECT_EQ(other->GetCanvas()->GetPixel(1, 1), clBlue);
    EXPECT_EQ(other->GetCanvas()->GetPixel(2, 1), clRed);
    // The lime pixel is skipped, and the white beneath it stays.
    EXPECT_EQ(other->GetCanvas()->GetPixel(1, 2), clWhite);
    // Naming a colour switches the mode from automatic to fixed. Lime is then an ordinary colour,
    // and the second Draw paints it at (1, 2).
    pic.SetTransparentColor(clBlue);
    EXPECT_EQ(pic.GetTransparentMode(), TTransparentMode::tmFixed);
    other->GetCanvas()->Draw(1, 1, &pic);
    EXPECT_EQ(other->GetCanvas()->GetPixel(1, 2), clLime);
}

TEST(GraphicsCanvas, CopyRectCopiesAndStretchesPixels) {
    auto src = WhiteBitmap(4, 4);
    src->GetCanvas()->SetPixel(1, 1, clRed);
    auto dst = WhiteBitmap(10, 10);
    // Two by two pixels stretched to four by four: the red one at (1, 1) fills (2, 2) to (3, 3),
    // and (4, 4) already comes from its white neighbour.
    dst->GetCanvas()->CopyRect(Rect(2, 2, 6, 6), *src->GetCanvas(), Rect(1, 1, 3, 3));
    EXPECT_EQ(dst->GetCanvas()->GetPixel(2, 2), clRed);
    EXPECT_EQ(dst->GetCanvas()->GetPixel(3, 3), clRed);
    EXPECT_EQ(dst->GetCanvas()->GetPixel(4, 4), clWhite);
    // Onto itself, overlapping.
    src->GetCanvas()->CopyRect(Rect(2, 2, 4, 4), *src->GetCanvas(), Rect(1, 1, 3, 3));
    // The red pixel has moved from (1, 1) to (2, 2), a place that is itself part of the area being
    // read.
    EXPECT_EQ(src->GetCanvas()->GetPixel(2, 2), clRed);
}

TEST(GraphicsBitmap, ResizeKeepsPixelsAndNewOnesAreWhite) {
    TBitmap bmp(2, 2);
    bmp.GetCanvas()->SetPixel(1, 1, clRed);
    bmp.SetSize(4, 3);
    EXPECT_EQ(bmp.GetCanvas()->GetPixel(1, 1), clRed);
    EXPECT_EQ(bmp.GetCanvas()->GetPixel(3, 2), clWhite);
    // One side of length 0 is enough to make the bitmap empty.
    bmp.SetWidth(0);
    EXPECT_TRUE(bmp.GetEmpty());
    bmp.GetCanvas()->FillRect(Rect(0, 0, 3, 3)); // no pixels: nothing happens
}

// ---------------------------------------------------------------------------------------------
// Streams

std::string ReadFileBytes(const std::string &path) {
    // Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Returns what the command writes to its standard output. The exit status is not looked at, and a
// failure to start gives an empty string, so callers take empty output to mean that the tool is
// not there. The shell parses cmd, which is why they put paths in quotes.
std::string RunCommand(const std::string &cmd) {
    std::string out;
    if (FILE *p = popen(cmd.c_str(), "r")) {
        char buf[512];
        while (size_t n = fread(buf, 1, sizeof buf, p))
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

// The colour depends on the position in different ways for each channel, so mirrored rows, swapped
// axes or exchanged channels are noticed. For the largest size used here, 13 by 7, red reaches 84,
// green 66 and blue 72, all within a byte.
std::unique_ptr<TBitmap> PatternBitmap(int w, int h) {
    auto bmp = std::make_unique<TBitmap>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bmp->GetCanvas()->SetPixel(x, y, RGB(x * 7, y * 11, (x * y) & 0xFF));
    return bmp;
}

TEST(GraphicsBitmap, BmpStreamRoundTripsAndIsAWindowsBitmap) {
    auto bmp = PatternBitmap(13, 7);
    TMemoryStream s;
    bmp->SaveToStream(s);
    const std::string &data = s.Data();
    ASSERT_GE(data.size(), 54u);
    EXPECT_EQ(data.substr(0, 2), "BM");
    // The two headers take 14 and 40 bytes. Rows of 32-bit pixels need no padding, so the pixels
    // add 13 * 7 * 4 = 364 and the total is 418.
    EXPECT_EQ(data.size(), 54u + 13 * 7 * 4);
    // An independent decoder reads the same pixels.
    QImage qt =
        QImage::fromData(reinterpret_cast<const uchar *>(data.data()), static_cast<int>(data.size()), "BMP");
    ASSERT_EQ(qt.size(), QSize(13, 7));
    // The last pixel of the last row: BMP files usually store the bottom row first, and a mix-up
    // would give another green value here.
    EXPECT_EQ(FromQRgb(qt.pixel(12, 6)), RGB(12 * 7, 6 * 11, 72));
    const std::string path = ::testing::TempDir() + "kp_graphics_test.bmp";
    bmp->SaveToFile(path);
    const std::string kind = RunCommand("file -b '" + path + "' 2>/dev/null");
    if (!kind.empty()) { // file(1) reads the header on its own
        EXPECT_TRUE(Contains(kind, "13 x 7 x 32")) << kind;
    }

    // Saving left the position at the end of the data.
    s.SetPosition(0);
    TBitmap back;
    back.LoadFromStream(s);
    ASSERT_EQ(back.GetWidth(), 13);
    ASSERT_EQ(back.GetHeight(), 7);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x)
            ASSERT_EQ(back.GetCanvas()->GetPixel(x, y), bmp->GetCanvas()->GetPixel(x, y));
    std::remove(path.c_str());
}

TEST(GraphicsBitmap, ReadsOtherDepthsAndStopsAtTheFileEnd) {
    QImage img(5, 3, QImage::Format_RGB888);
    img.fill(QColor(10, 200, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A row of 5 pixels takes 15 bytes at this depth and is padded to 16 in the file, so the
    // reader must skip the padding.
    ASSERT_TRUE(img.save(&buffer, "BMP")); // 24 bits per pixel
    TMemoryStream s;
    s.WriteBytes(std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
    // Bytes that do not belong to the bitmap; loading must leave the stream right before them.
    s.WriteBytes("TAIL");
    s.SetPosition(0);
    TBitmap bmp;
    bmp.LoadFromStream(s);
    EXPECT_EQ(bmp.GetWidth(), 5);
    EXPECT_EQ(bmp.GetCanvas()->GetPixel(4, 2), RGB(10, 200, 30));
    EXPECT_EQ(s.ReadBytes(4), "TAIL");
}

TEST(GraphicsBitmap, DamagedStreamsRaiseInvalidGraphic) {
    auto good = PatternBitmap(4, 4);
    TMemoryStream s;
    good->SaveToStream(s);
    const std::string data = s.Data();
    std::string badDims = data;
    // Bytes 18 to 21 hold the width, lowest byte first, which becomes 0x7FFFFFFF. The height
    // follows at 22.
    badDims[18] = '\xFF';
    badDims[19] = '\xFF';
    badDims[20] = '\xFF';
    badDims[21] = '\x7F';
    // Width and height whose row bytes times rows pass 2^63.
    std::string hugeRows = badDims;
    hugeRows.replace(22, 4, std::string("\xFF\xFF\xFF\x7F", 4));
    // In turn: no data, a signature without headers, a wrong signature, headers with only 6 of the
    // 64 pixel bytes, and the two impossible sizes.
    const std::string cases[] = {"", "BM", "XX" + data.substr(2), data.substr(0, 60), badDims, hugeRows};
    for (const std::string &c : cases) {
        TStringStream in(c);
        TBitmap bmp;
        EXPECT_THROW(bmp.LoadFromStream(in), EInvalidGraphic) << c.size();
    }
}

TEST(GraphicsBitmap, DataFormHasALengthPrefix) {
    auto bmp = PatternBitmap(3, 2);
    TMemoryStream s;
    bmp->WriteData(s);
    s.WriteBytes("X");
    int32_t length = 0;
    std::memcpy(&length, s.Data().data(), 4);
    // The prefix counts the bitmap that follows and not its own four bytes: 54 + 24 = 78.
    EXPECT_EQ(length, 54 + 3 * 2 * 4);
    s.SetPosition(0);
    TBitmap back;
    back.ReadData(s);
    EXPECT_EQ(back.GetCanvas()->GetPixel(2, 1), bmp->GetCanvas()->GetPixel(2, 1));
    // The reader has consumed exactly the announced length.
    EXPECT_EQ(s.ReadBytes(1), "X");
    // The prefix announces 0x2710 = 10000 bytes, but two follow.
    TStringStream lying(std::string("\x10\x27\x00\x00BM", 6));
    EXPECT_THROW(back.ReadData(lying), EInvalidGraphic);
}

// An icon file with one square image of a single colour, written by Qt and so independent of
// TIcon's own code.
std::string MakeIco(int size, QColor color) {
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(img.save(&buffer, "ICO"));
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

TEST(GraphicsIcon, IcoStreamIsKeptByteForByte) {
    const std::string ico = MakeIco(16, QColor(0, 0, 255));
    TMemoryStream s;
    s.WriteBytes(ico);
    s.WriteBytes("after");
    s.SetPosition(0);
    TIcon icon;
    icon.LoadFromStream(s);
    EXPECT_EQ(s.ReadBytes(5), "after"); // reads only the icon's own bytes
    EXPECT_EQ(icon.GetWidth(), 16);
    EXPECT_EQ(icon.GetHeight(), 16);
    TMemoryStream out;
    icon.SaveToStream(out);
    // Saving must return the bytes that were loaded, not an icon encoded anew.
    EXPECT_EQ(out.Data(), ico);

    TIcon copy;
    copy.Assign(&icon);
    EXPECT_EQ(copy.Data(), ico);
    auto bmp = WhiteBitmap(20, 20);
    // The image shrinks from 16 to 8 pixels a side. Column and row 10 are the excluded edges, so
    // (10, 10) stays white.
    bmp->GetCanvas()->StretchDraw(Rect(2, 2, 10, 10), &copy);
    EXPECT_EQ(bmp->GetCanvas()->GetPixel(5, 5), clBlue);
    EXPECT_EQ(bmp->GetCanvas()->GetPixel(10, 10), clWhite);
}

TEST(GraphicsIcon, DamagedIconsRaise) {
    const std::string ico = MakeIco(16, QColor(0, 255, 0));
    std::string farOffset = ico;
    // The header takes 6 bytes and the image's offset is 12 bytes into the entry after it, hence
    // 18. The offset rises from 22 to 127, and as the image filled the file to its end, it now
    // runs past it.
    farOffset[18] = '\x7F'; // image offset beyond the data
    // Besides no data at all: a header that announces no images, one whose type is not that of an
    // icon, a file cut off early, and the moved offset.
    const std::string cases[] = {"", std::string("\0\0\1\0\0\0", 6), std::string("\0\0\2\0\1\0", 6),
                                 ico.substr(0, 30), farOffset};
    for (const std::string &c : cases) {
        TStringStream in(c);
        TIcon icon;
        EXPECT_THROW(icon.LoadFromStream(in), EInvalidGraphic) << c.size();
        // A failed load must not leave half an icon behind.
        EXPECT_TRUE(icon.GetEmpty());
    }
    TIcon empty;
    TMemoryStream out;
    // With no bytes kept there is nothing to write, and this raises instead of producing an empty
    // file.
    EXPECT_THROW(empty.SaveToStream(out), EInvalidGraphic);
}

TEST(GraphicsPicture, HoldsACopyAndStreamsWithItsClassName) {
    auto bmp = PatternBitmap(3, 3);
    TPicture pic;
    int changes = 0;
    pic.OnChange = [&](TObject *) { ++changes; };
    pic.SetGraphic(bmp.get());
    // The picture owns its own copy, so the caller's bitmap may be changed or freed afterwards.
    EXPECT_NE(pic.GetGraphic(), bmp.get());
    EXPECT_EQ(pic.GetWidth(), 3);
    // At least one: the test does not fix how many notifications a replacement sends.
    EXPECT_GE(changes, 1);
    TMemoryStream s;
    pic.WriteData(s);
    // The class name comes first, preceded by its length in one byte, and tells ReadData what kind
    // of graphic to create.
    EXPECT_EQ(s.Data().substr(0, 8), "\x07TBitmap");
    s.SetPosition(0);
    TPicture back;
    back.ReadData(s);
    ASSERT_NE(dynamic_cast<TBitmap *>(back.GetGraphic()), nullptr);
    EXPECT_EQ(back.GetBitmap()->GetCanvas()->GetPixel(2, 2), bmp->GetCanvas()->GetPixel(2, 2));

    // A well-formed name of six letters that belongs to no known graphic class.
    TStringStream unknown(std::string("\x06TThing", 7));
    EXPECT_THROW(back.ReadData(unknown), EInvalidGraphic);
    // A name of length 0 stands for a picture without a graphic. Reading it also removes the
    // bitmap that was loaded before.
    TStringStream none(std::string("\x00", 1));
    back.ReadData(none);
    EXPECT_EQ(back.GetGraphic(), nullptr);

    TIcon *icon = pic.GetIcon(); // replaces the bitmap
    EXPECT_TRUE(icon->GetEmpty());
    pic.Assign(nullptr);
    EXPECT_EQ(pic.GetGraphic(), nullptr);
}

TEST(GraphicsPicture, LoadFromFileChoosesByExtension) {
    const std::string dir = ::testing::TempDir();
    const std::string icoPath = dir + "kp_graphics_test.ico";
    {
        // The enclosing block ends the stream's life, so the file is flushed and closed before it
        // is loaded.
        std::ofstream out(icoPath, std::ios::binary);
        out << MakeIco(32, QColor(255, 0, 0));
    }
    TPicture pic;
    pic.LoadFromFile(icoPath);
    EXPECT_NE(dynamic_cast<TIcon *>(pic.GetGraphic()), nullptr);
    EXPECT_EQ(pic.GetWidth(), 32);
    const std::string pngPath = dir + "kp_graphics_test.png";
    QImage png(6, 4, QImage::Format_RGB32);
    // Qt's green is full intensity, which is called clLime here.
    png.fill(Qt::green);
    ASSERT_TRUE(png.save(QString::fromStdString(pngPath)));
    pic.LoadFromFile(pngPath);
    // Formats such as PNG have no class of their own at this place and arrive as a bitmap.
    ASSERT_NE(dynamic_cast<TBitmap *>(pic.GetGraphic()), nullptr);
    EXPECT_EQ(pic.GetBitmap()->GetCanvas()->GetPixel(5, 3), clLime);
    EXPECT_THROW(pic.LoadFromFile(dir + "kp_graphics_test.xyz"), EInvalidGraphic);
    std::remove(icoPath.c_str());
    std::remove(pngPath.c_str());
}

// ---------------------------------------------------------------------------------------------
// Font outline metrics against the font file

// The few tables a width check needs, read straight from a TrueType file.
class FontFile {
public:
    // Reads the table directory. The number of tables is at byte 4, and records of 16 bytes start
    // at byte 12, each with a four-letter tag first and the table's offset 8 bytes in. The map
    // from tag to offset is what the other methods start from.
    explicit FontFile(const std::string &path) : FData(ReadFileBytes(path)) {
        const int tables = U16(4);
        for (int i = 0; i < tables; ++i) {
            const int rec = 12 + 16 * i;
            FTables[FData.substr(static_cast<size_t>(rec), 4)] = static_cast<int>(U32(rec + 8));
        }
    }
    // To be asked before the accessors, whose at() throws for a table that is not in the map.
    bool Valid() const { return FTables.count("head") && FTables.count("hmtx") && FTables.count("cmap"); }
    int UnitsPerEm() const { return U16(FTables.at("head") + 18); }
    int Advance(int glyph) const {
        // The number of full records in hmtx, which can be smaller than the number of glyphs.
        const int metrics = U16(FTables.at("hhea") + 34);
        const int hmtx = FTables.at("hmtx");
        // Glyphs past the last full record share its advance, as in fonts where many glyphs are
        // equally wide. With 3 records, glyph 7 uses record 2, at hmtx + 8.
        return U16(hmtx + 4 * std::min(glyph, metrics - 1));
    }
    // Format 4 subtable of the Windows Unicode cmap.
    int Glyph(int code) const {
        const int cmap = FTables.at("cmap");
        const int count = U16(cmap + 2);
        for (int i = 0; i < count; ++i) {
            const int rec = cmap + 4 + 8 * i;
            // Platform 3 with encoding 1 is the Windows Unicode map; other entries are passed
            // over.
            if (U16(rec) != 3 || U16(rec + 2) != 1)
                continue;
            const int sub = cmap + static_cast<int>(U32(rec + 4));
            if (U16(sub) != 4)
                continue;
            // The file stores twice the number of segments.
            const int segs = U16(sub + 6) / 2;
            // Four parallel arrays of 16-bit values, with two unused bytes after the first. For 10
            // segments they start at 14, 36, 56 and 76 from the subtable.
            const int ends = sub + 14, starts = ends + 2 * segs + 2, deltas = starts + 2 * segs,
                      offsets = deltas + 2 * segs;
            for (int s = 0; s < segs; ++s) {
                // Both ends of a segment belong to it.
                if (code > U16(ends + 2 * s) || code < U16(starts + 2 * s))
                    continue;
                // Zero means that the glyph follows from the code by adding the delta modulo
                // 65536: code 65 with delta 65500 gives 29.
                const int ro = U16(offsets + 2 * s);
                if (ro == 0)
                    return (code + U16(deltas + 2 * s)) & 0xFFFF;
                // A range offset is counted from its own place in the array, which is why the
                // address starts at that entry and then moves on by the code's distance from the
                // start of the segment.
                const int g = U16(offsets + 2 * s + ro + 2 * (code - U16(starts + 2 * s)));
                // Glyph 0 means missing and must stay 0, so the delta is not applied to it.
                return g == 0 ? 0 : (g + U16(deltas + 2 * s)) & 0xFFFF;
            }
        }
        // Not mapped. The metrics test skips such characters.
        return 0;
    }
    // For values that may be negative, such as the left edge of the font box: 0xFF38 reads as
    // -200.
    int S16(int off) const { return static_cast<int16_t>(U16(off)); }
    int Table(const std::string &tag) const { return FTables.at(tag); }

private:
    // Font files put the high byte first. The casts to unsigned char keep bytes of 0x80 and above
    // from being extended as negative numbers.
    int U16(int off) const {
        return (static_cast<unsigned char>(FData[static_cast<size_t>(off)]) << 8) |
               static_cast<unsigned char>(FData[static_cast<size_t>(off) + 1]);
    }
    // Widened before the shift, so that a set top bit does not overflow an int.
    uint32_t U32(int off) const { return uint32_t(U16(off)) << 16 | uint32_t(U16(off + 2)); }
    std::string FData;
    std::map<std::string, int> FTables;
};

// Removes the line end that a command leaves after its output, so that the rest can serve as a
// path. Empty input stays empty.
std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

TEST(GraphicsFontMetrics, ArialMatchesTheResolvedFontFile) {
    // The pattern for fc-match and the styles for the call under test must describe the same face,
    // or the widths are compared with the wrong file.
    const struct {
        const char *pattern;
        TFontStyles styles;
    } cases[] = {{"Arial", {}}, {"Arial:bold", {TFontStyle::fsBold}}};
    for (const auto &k : cases) {
        const std::string path =
            Trimmed(RunCommand(std::string("fc-match -f '%{file}' '") + k.pattern + "'"));
        ASSERT_FALSE(path.empty()) << "fc-match not available";
        const FontFile file(path);
        ASSERT_TRUE(file.Valid()) << path;
        const TFontOutlineMetrics m = GetFontOutlineMetrics("Arial", k.styles);
        ASSERT_TRUE(m.HasOutline);
        EXPECT_TRUE(m.IsTrueType);
        EXPECT_EQ(m.FamilyName, "Liberation Sans");
        EXPECT_EQ(m.FirstChar, 32);
        EXPECT_EQ(m.LastChar, 255);
        const double upem = file.UnitsPerEm();
        for (int c = 32; c < 256; ++c) {
            // The widths are indexed by Windows-1252 codes while the file maps Unicode, so each
            // code is translated first. For codes from 128 to 159 the two can differ.
            const int code = static_cast<int>(Cp1252ToUnicode(static_cast<unsigned char>(c)));
            const int glyph = file.Glyph(code);
            if (glyph == 0)
                continue;
            // Widths are given in thousandths of the em: an advance of 1139 in a font of 2048
            // units is 556.2. The tolerance of 1 leaves room for rounding.
            EXPECT_NEAR(m.Widths[c], file.Advance(glyph) * 1000.0 / upem, 1.0) << k.pattern << " char " << c;
        }
        const int head = file.Table("head");
        // The box lies in the head table as four signed values from byte 36: left, bottom, right
        // and top. The top is therefore at 42, and y grows upwards.
        EXPECT_NEAR(m.FontBBox.Left, file.S16(head + 36) * 1000.0 / upem, 1.0);
        EXPECT_NEAR(m.FontBBox.Top, file.S16(head + 42) * 1000.0 / upem, 1.0);
        EXPECT_GT(m.Ascent, 800);
        EXPECT_GT(m.Descent, 150);
        // What the cell height has beyond the em, which is 1000 in these units.
        EXPECT_EQ(m.InternalLeading, m.Ascent + m.Descent - 1000);
        EXPECT_GT(m.CapHeight, 600);
        EXPECT_LT(m.XHeight, m.CapHeight);
        EXPECT_EQ(m.ItalicAngle, 0);
    }
    const TFontOutlineMetrics italic = GetFontOutlineMetrics("Arial", {TFontStyle::fsItalic});
    // Angles are counted counterclockwise from the vertical, so a face leaning to the right has a
    // negative one.
    EXPECT_LT(italic.ItalicAngle, 0);
}

} // namespace
} // namespace kp
