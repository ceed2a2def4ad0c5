// The rich-text layout and painting: lines cut at the width (or not, without word wrap), the last
// element and over-wide elements, empty paragraphs, tab stops, the paragraph alignments, the
// common baseline of words and parts of different sizes, styles on a canvas, and the painted
// texts on a page and on a canvas. Expected places come from the parser's own measured parts.
#include "controls/KPRichTextParser.h"
#include "foundation/KPGraphicObjects.h"
#include "foundation/KPGraphicSurface.h"
#include "tests/filters/FileTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kp::test {
namespace {

// Tables first, so that the control words after them belong to the body.
std::string Rtf(const std::string &Body) {
    return "{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}}" + Body + "}";
}

struct RichLayoutTest : ::testing::Test {
    TKPRichObject &Element(int Paragraph, int Index) {
        return *static_cast<TKPRichObject *>(Parser.GetParagraphs(Paragraph)->GetItems(Index));
    }
    int Width(int Paragraph, int Index) { return Element(Paragraph, Index).GetSize().X; }
    int Top(int Paragraph, int Index) { return Element(Paragraph, Index).Top; }
    int Left(int Paragraph, int Index) { return Element(Paragraph, Index).Left; }
    // The baseline of a word part: its bottom less its descent.
    static int BaseLine(const TKPRichElement &Part) {
        const auto &p = static_cast<const TKPRichWordPart &>(Part);
        return p.Top + p.Height - p.Descent;
    }
    TKPRichParser Parser;
};

TEST_F(RichLayoutTest, WithoutWordWrapEveryParagraphIsOneLine) {
    Parser.SetText(Rtf("one two three\\par four five"));
    Parser.SetWordWrap(false);
    Parser.Format(10);
    const int line = Element(0, 0).GetSize().Y;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(0, Top(0, i)) << i;
    EXPECT_EQ(line, Top(1, 2));
    EXPECT_EQ(2 * line, Parser.GetExtent().Y);
    Parser.SetWordWrap(true);
    EXPECT_TRUE(Parser.NeedsFormat(10));
    Parser.Format(10);
    EXPECT_LT(2 * line, Parser.GetExtent().Y);
}

// The last element of a paragraph joins its line however wide; an element wider than the width
// stays alone on its line.
TEST_F(RichLayoutTest, TheLastElementNeverStartsALine) {
    Parser.SetText("aaa bbbbbbbbbbbbbbbbbbbb");
    const int width = Width(0, 0);
    Parser.Format(width);
    const int line = Element(0, 0).GetSize().Y;
    EXPECT_EQ(0, Top(0, 0));
    EXPECT_EQ(line, Top(0, 1));
    EXPECT_EQ(line, Top(0, 2));
    EXPECT_EQ(Width(0, 1), Left(0, 2));
    EXPECT_GT(Parser.GetExtent().X, width);
}

TEST_F(RichLayoutTest, AnOverWideElementStaysAloneOnItsLine) {
    Parser.SetText("wwwwwwwwww x");
    Parser.Format(5);
    EXPECT_EQ(0, Top(0, 0));
    EXPECT_GT(Top(0, 1), 0);
    EXPECT_EQ(Top(0, 1), Top(0, 2)); // the last element joins the blank
}

TEST_F(RichLayoutTest, AnEmptyParagraphMovesTheTextDownByTen) {
    Parser.SetText(Rtf("a\\par\\par b"));
    Parser.Format(300);
    const int line = Element(0, 0).GetSize().Y;
    EXPECT_EQ(line + 10, Top(2, 0));
    // A trailing empty paragraph leaves the formatted height alone.
    Parser.SetText(Rtf("a\\par"));
    Parser.Format(300);
    EXPECT_EQ(line, Parser.GetExtent().Y);
}

TEST_F(RichLayoutTest, TabStopsEvery48Pixels) {
    TKPRichParagraph paragraph(nullptr);
    const struct {
        int X, Stop;
    } cases[] = {
        {0, 48},       {47, 48},   {48, 96}, {-5, 48}, {254 * 48, 255 * 48}, {255 * 48 - 1, 255 * 48},
        {255 * 48, 0}, {100000, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(c.Stop, paragraph.NextTab(c.X)) << c.X;

    Parser.SetText("a\tx\t\ty");
    Parser.Format(1000);
    EXPECT_EQ(48, Left(0, 2));
    EXPECT_EQ(3 * 48, Left(0, 5));
}

TEST_F(RichLayoutTest, ATabBeyondTheLastStopAdvancesBy48) {
    Parser.SetText(Rtf("\\fs400 " + std::string(80, 'W') + "\\tab x"));
    Parser.SetWordWrap(false);
    Parser.Format(100);
    const int wide = Width(0, 0);
    ASSERT_GE(wide, 255 * 48);
    EXPECT_EQ(wide + 48, Left(0, 2));
}

TEST_F(RichLayoutTest, RightAndCentredParagraphs) {
    constexpr int w = 300;
    Parser.SetText(Rtf("\\qr ab\\par\\qc cd"));
    Parser.Format(w);
    EXPECT_EQ(w, Left(0, 0) + Width(0, 0));
    EXPECT_EQ((w - Width(1, 0)) / 2, Left(1, 0));
}

// A justified line spreads its free space after each word but the last; its last line is left
// aligned.
TEST_F(RichLayoutTest, JustifiedLinesShareTheirFreeSpace) {
    Parser.SetText(Rtf("\\qj aa bb cc dd"));
    const int w0 = Width(0, 0), w1 = Width(0, 1), w2 = Width(0, 2), w3 = Width(0, 3);
    const int width = w0 + w1 + w2 + w3 - 1;
    Parser.Format(width);
    const int gap = (width - (w0 + w1 + w2)) / 3;
    EXPECT_EQ(0, Left(0, 0));
    EXPECT_EQ(w0 + gap, Left(0, 1));
    EXPECT_EQ(w0 + w1 + 2 * gap, Left(0, 2));
    EXPECT_EQ(Top(0, 0), Top(0, 2));
    EXPECT_GT(Top(0, 3), Top(0, 0));
    EXPECT_EQ(0, Left(0, 3));
    EXPECT_EQ(Width(0, 3), Left(0, 4));
}

// Words and parts of different sizes sit on one baseline, the line's.
TEST_F(RichLayoutTest, SizesShareTheLinesBaseline) {
    Parser.SetText(Rtf("Ag \\fs48 Bg\\fs16 c \\fs72 D"));
    Parser.Format(1000);
    const TKPRichElement &small = Element(0, 0);
    const TKPRichElement &mixed = Element(0, 2);
    const TKPRichElement &big = Element(0, 4);
    ASSERT_EQ(2, mixed.GetCount());
    const int baseline = BaseLine(*big.GetItems(0));
    EXPECT_EQ(baseline, BaseLine(*small.GetItems(0)));
    EXPECT_EQ(baseline, BaseLine(*mixed.GetItems(0)));
    EXPECT_EQ(baseline, BaseLine(*mixed.GetItems(1)));
    const auto &first = static_cast<const TKPRichWordPart &>(*mixed.GetItems(0));
    EXPECT_EQ(first.Left + first.Width, static_cast<const TKPRichObject *>(mixed.GetItems(1))->Left);
    EXPECT_EQ(Element(0, 4).GetBounds().Bottom, Parser.GetExtent().Y);
}

TEST_F(RichLayoutTest, HalfPointsRoundDownToPoints) {
    Parser.SetText(Rtf("\\fs24 a\\par\\fs25 a"));
    EXPECT_EQ(Element(0, 0).GetSize(), Element(1, 0).GetSize());
    TBitmap bitmap(1, 1);
    const auto *part = static_cast<const TKPRichWordPart *>(Element(1, 0).GetItems(0));
    Parser.CopyStyleToCanvas(part->Style, *bitmap.GetCanvas());
    EXPECT_EQ(12, bitmap.GetCanvas()->GetFont()->GetSize());
}

TEST_F(RichLayoutTest, CopyStyleToCanvasSetsFontAndColours) {
    Parser.SetText("{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}{\\colortbl;\\red255\\green0\\blue0;"
                   "\\red0\\green128\\blue0;}x}");
    TBitmap bitmap(1, 1);
    TCanvas &canvas = *bitmap.GetCanvas();
    canvas.GetFont()->SetStyle({TFontStyle::fsStrikeOut, TFontStyle::fsBold});
    TKPRichStyle style;
    style.FontIndex = 1;
    style.Italic = true;
    style.Underline = true;
    style.ForeColor = 2; // \cf1: the entry after the table's empty one
    style.BackColor = 3;
    Parser.CopyStyleToCanvas(style, canvas);
    EXPECT_EQ("Courier New", canvas.GetFont()->GetName());
    EXPECT_EQ(TFontStyles({TFontStyle::fsStrikeOut, TFontStyle::fsItalic, TFontStyle::fsUnderline}),
              canvas.GetFont()->GetStyle());
    EXPECT_EQ(RGB(255, 0, 0), canvas.GetFont()->GetColor());
    EXPECT_EQ(RGB(0, 128, 0), canvas.GetBrush()->GetColor());
    // \cf0 and \cb0: the empty entry, the default colours.
    style.ForeColor = 1;
    style.BackColor = 1;
    Parser.CopyStyleToCanvas(style, canvas);
    EXPECT_EQ(clWindowText, canvas.GetFont()->GetColor());
    EXPECT_EQ(clWindow, canvas.GetBrush()->GetColor());
    Parser.CopyStyleToCanvas(TKPRichStyle(), canvas);
    EXPECT_EQ("Arial", canvas.GetFont()->GetName());
    EXPECT_EQ(clWindowText, canvas.GetFont()->GetColor());
    EXPECT_EQ(clWindow, canvas.GetBrush()->GetColor());
}

TKPMetaColor Meta(TColor Color) {
    const TColor rgb = ColorToRGB(Color);
    return MetaColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

TEST_F(RichLayoutTest, PaintsItsPartsAsTextsOnAPage) {
    std::unique_ptr<TKPGraphicSurface> page(NewPage());
    Parser.SetText("Hello\tworld");
    Parser.PaintTo(*page, Rect(10, 20, 210, 120));
    ASSERT_EQ(3, page->GetObjectCount()); // the background, two texts; the tab draws nothing
    const auto *fill = dynamic_cast<const TKPFillRectObject *>(page->GetObjects(0));
    ASSERT_NE(nullptr, fill);
    EXPECT_EQ(MetaRect(10, 20, 210, 120), fill->BoundsRect);
    EXPECT_EQ(Meta(clWindow), fill->Brush.GetColor());
    const auto *hello = dynamic_cast<const TKPTextObject *>(page->GetObjects(1));
    const auto *world = dynamic_cast<const TKPTextObject *>(page->GetObjects(2));
    ASSERT_TRUE(hello && world);
    EXPECT_EQ("Hello", hello->Text);
    EXPECT_EQ("world", world->Text);
    EXPECT_EQ("Arial", hello->Font.GetName());
    EXPECT_EQ(Meta(clBlack), hello->Font.GetColor());
    EXPECT_EQ(Meta(clWindow), hello->Brush.GetColor());
    EXPECT_EQ(MetaPoint(10 + Left(0, 0), 20 + Top(0, 0)), hello->Origin);
    EXPECT_EQ(MetaPoint(10 + 48, 20 + Top(0, 2)), world->Origin);
    // The platform's default height: the text is as high as its measured part.
    EXPECT_EQ(Element(0, 0).GetSize().Y, hello->BoundsRect.Bottom - hello->BoundsRect.Top);
}

TEST_F(RichLayoutTest, PaintsOnACanvasInsideItsRectangle) {
    TBitmap bitmap(120, 60);
    TCanvas &canvas = *bitmap.GetCanvas();
    canvas.GetBrush()->SetColor(clBlue);
    canvas.FillRect(Rect(0, 0, 120, 60));
    Parser.SetText(Rtf("\\b Hello"));
    Parser.PaintTo(canvas, Rect(10, 10, 110, 50));
    const TColor window = ColorToRGB(clWindow);
    int ink = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 120; ++x) {
            const TColor c = canvas.GetPixel(x, y);
            const bool inside = x >= 10 && x < 110 && y >= 10 && y < 50;
            if (!inside)
                ASSERT_EQ(clBlue, c) << x << "," << y;
            else if (c != window)
                ++ink;
        }
    EXPECT_GT(ink, 20);
}

TEST_F(RichLayoutTest, LaysOutAgainOnlyForANewWidthOrWrap) {
    Parser.SetText("some words to lay out");
    EXPECT_TRUE(Parser.NeedsFormat(100));
    Parser.Format(100);
    EXPECT_FALSE(Parser.NeedsFormat(100));
    EXPECT_TRUE(Parser.NeedsFormat(60));
    std::unique_ptr<TKPGraphicSurface> page(NewPage());
    Parser.PaintTo(*page, Rect(0, 0, 60, 100));
    EXPECT_FALSE(Parser.NeedsFormat(60));
    // A new text forgets the layout.
    Parser.SetText("other words");
    EXPECT_TRUE(Parser.NeedsFormat(60));
}

} // namespace
} // namespace kp::test
