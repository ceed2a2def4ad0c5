// Tests of the canvas bridge: the code tables in both directions with their defaults, rounding of
// font sizes and pen widths, tagged picture data, text placement and justification compared with
// the platform's own text drawing, dashed wide lines read back from pixels, clipping, font metrics
// and descent.
#include "foundation/KPMetaVCL.h"
#include "tests/foundation/KPFakeSurface.h"
#include "tests/foundation/KPPageTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>

namespace kp {
namespace {

using test::TFakeSurface;

// Code tables: ordinal + 1 both ways, defaults for anything out of range.
template <typename E>
void CheckCodeTable(uint8_t (*To)(E), E (*From)(uint8_t), int Count, uint8_t DefaultCode, E DefaultValue) {
    // Ordinals 0 to Count - 1 are checked in both directions, so the two functions must be
    // inverses over the whole range. Because codes start at 1, code 0 has no ordinal of its own
    // and can be tested as out of range below.
    for (int ordinal = 0; ordinal < Count; ++ordinal) {
        EXPECT_EQ(To(static_cast<E>(ordinal)), ordinal + 1) << "ordinal " << ordinal;
        EXPECT_EQ(From(static_cast<uint8_t>(ordinal + 1)), static_cast<E>(ordinal)) << "code " << ordinal + 1;
    }
    // These casts make values that no enumerator has, one past the last and one before the first.
    // Both must give DefaultCode, so a style added to the enumeration changes Count and needs a
    // code of its own.
    EXPECT_EQ(To(static_cast<E>(Count)), DefaultCode);
    EXPECT_EQ(To(static_cast<E>(-1)), DefaultCode);
    EXPECT_EQ(From(0), DefaultValue);
    // Count + 1 is the first unused code and 255 the largest a byte holds. With the 16 pen modes,
    // codes 1 to 16 are taken and 17 must already fall back.
    EXPECT_EQ(From(static_cast<uint8_t>(Count + 1)), DefaultValue);
    EXPECT_EQ(From(255), DefaultValue);
}

TEST(MetaCodes, PenModes) {
    CheckCodeTable<TPenMode>(ToMetaPenMode, FromMetaPenMode, 16, 5, TPenMode::pmCopy);
    // The table check knows ordinals only and would still pass if two enumerators changed places.
    // Naming a few of them pins the order: pmXor has ordinal 14 and so code 15.
    EXPECT_EQ(ToMetaPenMode(TPenMode::pmXor), 15);
    EXPECT_EQ(ToMetaPenMode(TPenMode::pmCopy), 5);
}

TEST(MetaCodes, PenStyles) {
    CheckCodeTable<TPenStyle>(ToMetaPenStyle, FromMetaPenStyle, 7, 1, TPenStyle::psSolid);
    EXPECT_EQ(ToMetaPenStyle(TPenStyle::psClear), 6);
}

TEST(MetaCodes, BrushStyles) {
    // The default is the solid brush, code 1, while bsClear has ordinal 1 and code 2. An unknown
    // brush code therefore fills rather than leaving the background open.
    CheckCodeTable<TBrushStyle>(ToMetaBrushStyle, FromMetaBrushStyle, 8, 1, TBrushStyle::bsSolid);
    EXPECT_EQ(ToMetaBrushStyle(TBrushStyle::bsClear), 2);
    EXPECT_EQ(FromMetaBrushStyle(9), TBrushStyle::bsSolid);
}

TEST(MetaCodes, FontPitches) {
    CheckCodeTable<TFontPitch>(ToMetaFontPitch, FromMetaFontPitch, 3, 1, TFontPitch::fpDefault);
    EXPECT_EQ(ToMetaFontPitch(TFontPitch::fpFixed), 3);
}

TEST(MetaCodes, FontStylesPassBitForBitAndDropHigherBits) {
    // One bit stands for each style: bold 1, italic 2, underline 4, strike-out 8. Bold with
    // strike-out gives 1 + 8 = 9, and italic with underline gives 2 + 4 = 6.
    EXPECT_EQ(ToMetaFontStyles(TFontStyles{TFontStyle::fsBold, TFontStyle::fsStrikeOut}), 9);
    EXPECT_EQ(ToMetaFontStyles(TFontStyles{TFontStyle::fsItalic, TFontStyle::fsUnderline}), 6);
    // Four bits carry meaning, and the rest must be masked off in both directions: 0x1F2 keeps 2,
    // italic, and 0xF5 keeps 5, which is bold and underline.
    EXPECT_EQ(ToMetaFontStyles(TFontStyles::FromBits(0x1F2)), 2);
    EXPECT_EQ(FromMetaFontStyles(0xF5), (TFontStyles{TFontStyle::fsBold, TFontStyle::fsUnderline}));
    EXPECT_EQ(FromMetaFontStyles(0), TFontStyles{});
}

TEST(MetaCodes, CharsetsPassUnchanged) {
    // 128, 238 and 255 have the high bit of a byte set, so a detour through a signed char would
    // turn them negative and fail here.
    for (int charset : {0, 1, 2, 128, 238, 255}) {
        EXPECT_EQ(ToMetaFontCharset(static_cast<TFontCharset>(charset)), charset);
        EXPECT_EQ(FromMetaFontCharset(static_cast<uint8_t>(charset)), charset);
    }
}

struct OrdinalCase {
    int Ordinal;
    int Code;
};

// Alignment ordinals: 0 left, 1 right, 2 centre, 3 justify; codes 1 left, 2 right, 3 centre, 4.
TEST(MetaCodes, TextAlignment) {
    // Each case runs both ways, so the two functions must stay inverses of each other. Ordinals
    // and codes outside the four come back as left, which is code 1 one way and ordinal 0 the
    // other.
    for (const OrdinalCase c : {OrdinalCase{0, 1}, OrdinalCase{1, 2}, OrdinalCase{2, 3}, OrdinalCase{3, 4}}) {
        EXPECT_EQ(ToMetaTextAlignment(c.Ordinal), c.Code);
        EXPECT_EQ(FromMetaTextAlignment(static_cast<uint8_t>(c.Code)), c.Ordinal);
    }
    EXPECT_EQ(ToMetaTextAlignment(4), 1);
    EXPECT_EQ(ToMetaTextAlignment(-1), 1);
    EXPECT_EQ(FromMetaTextAlignment(0), 0);
    EXPECT_EQ(FromMetaTextAlignment(5), 0);
}

// Layout ordinals: 0 top, 1 centre, 2 bottom, 3 justify; codes 1 top, 2 bottom, 3 centre, 4.
TEST(MetaCodes, TextLayoutPutsBottomBeforeCentre) {
    // CheckCodeTable cannot serve here, since the code is not always the ordinal plus one: centre
    // goes from 1 to 3 and bottom from 2 to 2. Treating layouts like alignments would swap the
    // two.
    for (const OrdinalCase c : {OrdinalCase{0, 1}, OrdinalCase{1, 3}, OrdinalCase{2, 2}, OrdinalCase{3, 4}}) {
        EXPECT_EQ(ToMetaTextLayout(c.Ordinal), c.Code);
        EXPECT_EQ(FromMetaTextLayout(static_cast<uint8_t>(c.Code)), c.Ordinal);
    }
    EXPECT_EQ(ToMetaTextLayout(7), 1);
    EXPECT_EQ(FromMetaTextLayout(0), 0);
    EXPECT_EQ(FromMetaTextLayout(9), 0);
}

TEST(MetaCodes, Colors) {
    // clWindow names a system colour whose value depends on the desktop settings, so the expected
    // colour is worked out at run time instead of being written as a constant.
    const TColor window = ColorToRGB(clWindow);
    EXPECT_EQ(ToMetaColor(clWindow),
              MetaColor(uint8_t(GetRValue(window)), uint8_t(GetGValue(window)), uint8_t(GetBValue(window))));
    // clNone and clDefault are markers rather than colours. They get fixed substitutes, white for
    // clNone and black for clDefault, instead of having their bits split into red, green and blue.
    EXPECT_EQ(ToMetaColor(clNone), MetaColor(255, 255, 255));
    EXPECT_EQ(ToMetaColor(clDefault), MetaColor(0, 0, 0));
    EXPECT_EQ(ToMetaColor(clRed), MetaColor(255, 0, 0));
    EXPECT_EQ(ToMetaColor(RGB(1, 2, 3)), MetaColor(1, 2, 3));
    // A TColor keeps red in its lowest byte, so red 1, green 2, blue 3 reads as 0x030201 and not
    // 0x010203.
    EXPECT_EQ(FromMetaColor(MetaColor(1, 2, 3)), 0x030201);
}

TEST(MetaConversions, PenAndBrushRoundTrip) {
    TPen pen;
    // A system colour goes in on purpose: the page stores plain red, green and blue, so what comes
    // back is the resolved colour and no longer clBtnFace itself.
    pen.SetColor(clBtnFace);
    pen.SetMode(TPenMode::pmNotXor);
    pen.SetStyle(TPenStyle::psDashDot);
    pen.SetWidth(7);
    TKPMetaPen metaPen;
    ToMetaPen(pen, metaPen);
    EXPECT_EQ(metaPen.GetColor(), ToMetaColor(ColorToRGB(clBtnFace)));
    // The codes are ordinals plus one: pmNotXor is ordinal 15 and gives 16, psDashDot is ordinal 3
    // and gives 4. The width passes through unscaled.
    EXPECT_EQ(metaPen.GetMode(), 16);
    EXPECT_EQ(metaPen.GetStyle(), 4);
    EXPECT_EQ(metaPen.GetWidth(), 7);
    TPen back;
    FromMetaPen(metaPen, back);
    EXPECT_EQ(back.GetColor(), ColorToRGB(clBtnFace));
    EXPECT_EQ(back.GetMode(), TPenMode::pmNotXor);
    EXPECT_EQ(back.GetStyle(), TPenStyle::psDashDot);
    EXPECT_EQ(back.GetWidth(), 7);

    TBrush brush;
    brush.SetColor(clYellow);
    brush.SetStyle(TBrushStyle::bsCross);
    TKPMetaBrush metaBrush;
    ToMetaBrush(brush, metaBrush);
    EXPECT_EQ(metaBrush.GetColor(), MetaColor(255, 255, 0));
    EXPECT_EQ(metaBrush.GetStyle(), 7);
    TBrush brushBack;
    FromMetaBrush(metaBrush, brushBack);
    // clYellow is already a plain RGB value, so unlike the pen's system colour it survives the
    // round trip unchanged.
    EXPECT_EQ(brushBack.GetColor(), clYellow);
    EXPECT_EQ(brushBack.GetStyle(), TBrushStyle::bsCross);
}

TEST(MetaConversions, FontEntersItsNameInThePage) {
    TFakeSurface page;
    // One name is already in the page, so the new font must be appended at index 1. With an empty
    // list, a conversion that never set the index could pass with 0.
    page.FontNames = {"Arial"};
    // The text must be declared after the page so that it is destroyed first and leaves the page's
    // object list. The page's destructor deletes whatever is still listed, and this object lives
    // on the stack.
    TKPTextObject text(&page);
    TFont font;
    font.SetName("Courier New");
    font.SetSize(10);
    font.SetColor(clWindowText);
    font.SetStyle(TFontStyles{TFontStyle::fsItalic});
    font.SetPitch(TFontPitch::fpFixed);
    font.SetCharset(238);
    ToMetaFont(font, text.Font);
    // The meta font holds an index, not the name. Arial does not match Courier New, so AddFontName
    // appends it and returns 2 - 1 = 1, and GetName then reads it back through the page.
    EXPECT_EQ(text.Font.GetNameIndex(), 1);
    EXPECT_EQ(text.Font.GetName(), "Courier New");
    EXPECT_EQ(text.Font.GetSize(), 10);
    EXPECT_EQ(text.Font.GetHeight(), font.GetHeight());
    EXPECT_EQ(text.Font.GetPixelsPerInch(), font.GetPixelsPerInch());
    EXPECT_EQ(text.Font.GetColor(), ToMetaColor(ColorToRGB(clWindowText)));
    EXPECT_EQ(text.Font.GetStyle(), 2);
    EXPECT_EQ(text.Font.GetPitch(), 3);
    EXPECT_EQ(text.Font.GetCharset(), 238);

    TFont back;
    FromMetaFont(text.Font, back, 1.0);
    EXPECT_EQ(back.GetName(), "Courier New");
    EXPECT_EQ(back.GetStyle(), TFontStyles{TFontStyle::fsItalic});
    EXPECT_EQ(back.GetPitch(), TFontPitch::fpFixed);
    EXPECT_EQ(back.GetCharset(), 238);
}

// Expected is Size * MetaPixelsPerInch / 96 * Factor, rounded and then limited to 6144 on either
// side of zero. For {12, 192, 0.5} that is 12 * 2 * 0.5 = 12, and for {2000, 96, 4.0} it is 8000,
// cut to 6144.
struct FontSizeCase {
    int Size;
    int MetaPixelsPerInch;
    double Factor;
    int Expected;
};

class FromMetaFontSizeTest : public ::testing::TestWithParam<FontSizeCase> {};

TEST_P(FromMetaFontSizeTest, SizeIsRoundedHalfToEven) {
    TKPMetaFont meta;
    meta.SetSize(GetParam().Size);
    meta.SetPixelsPerInch(GetParam().MetaPixelsPerInch);
    TFont font;
    // The target resolution is the divisor in the conversion. Fixing it at 96 keeps the expected
    // sizes independent of the screen the tests run on.
    font.SetPixelsPerInch(96);
    FromMetaFont(meta, font, GetParam().Factor);
    EXPECT_EQ(font.GetSize(), GetParam().Expected);
}

// The case of 12.5 is the one that tells half-to-even from half-up, because it must go down to 12.
// 7.5 and 17.5 become 8 and 18 under either rule.
INSTANTIATE_TEST_SUITE_P(Cases, FromMetaFontSizeTest,
                         ::testing::Values(FontSizeCase{10, 72, 1.0, 8},   // 7.5
                                           FontSizeCase{10, 96, 1.25, 12}, // 12.5
                                           FontSizeCase{14, 96, 1.25, 18}, // 17.5
                                           FontSizeCase{10, 0, 1.0, 10},   // 0 counts as 96
                                           FontSizeCase{9, 72, 1.0, 7},    // 6.75
                                           FontSizeCase{12, 192, 0.5, 12},
                                           // A page asks for no more than the platform draws:
                                           // 8192 pixels at 96 per inch are 6144 points.
                                           FontSizeCase{10, 50331808, 1.0, 6144},
                                           FontSizeCase{-10, 50331808, 1.0, -6144},
                                           FontSizeCase{2000, 96, 4.0, 6144},
                                           FontSizeCase{6144, 96, 1.0, 6144}));

// Widths of 0 and 1 stay as they are whatever the factor. Wider pens are multiplied, cut to a
// whole number and kept at 1 or more.
struct PenInflateCase {
    int Width;
    double Factor;
    int Expected;
};

class PenInflateTest : public ::testing::TestWithParam<PenInflateCase> {};

TEST_P(PenInflateTest, OnlyWidthsAboveOneScaleTruncating) {
    TPen pen;
    pen.SetWidth(GetParam().Width);
    PenInflate(pen, GetParam().Factor);
    EXPECT_EQ(pen.GetWidth(), GetParam().Expected);
}

// 3 * 1.5 = 4.5 gives 4 and 2 * 2.99 = 5.98 gives 5, so nothing is rounded up. 3 * 0.1 = 0.3 would
// be cut to 0 and is held at 1.
INSTANTIATE_TEST_SUITE_P(Cases, PenInflateTest,
                         ::testing::Values(PenInflateCase{1, 3.0, 1}, PenInflateCase{3, 0.1, 1},
                                           PenInflateCase{3, 1.5, 4}, PenInflateCase{5, 0.5, 2},
                                           PenInflateCase{0, 4.0, 0}, PenInflateCase{2, 2.99, 5}));

// Tagged picture data.

std::unique_ptr<TBitmap> SampleBitmap() {
    // Red follows the column and green the row, so no two pixels are alike, and a flipped, shifted
    // or channel-swapped picture cannot pass the pixel comparison.
    auto bitmap = std::make_unique<TBitmap>(7, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            bitmap->GetCanvas()->SetPixel(x, y, RGB(x * 30, y * 40, (x + y) * 10));
    return bitmap;
}

TEST(MetaGraphic, BitmapRoundTripKeepsSizeAndPixels) {
    const auto bitmap = SampleBitmap();
    const std::string data = ToMetaGraphic(bitmap.get());
    ASSERT_EQ(data.substr(0, 3), "BMP");
    TStringStream own;
    bitmap->SaveToStream(own);
    // After the three-letter tag comes exactly what the bitmap writes itself, with no length or
    // separator between them. FromMetaGraphic can therefore hand everything from the fourth byte
    // on to the picture's loader.
    EXPECT_EQ(data.substr(3), own.DataString());

    const std::unique_ptr<TGraphic> back = FromMetaGraphic(data);
    auto *restored = dynamic_cast<TBitmap *>(back.get());
    ASSERT_NE(restored, nullptr);
    ASSERT_EQ(restored->GetWidth(), 7);
    ASSERT_EQ(restored->GetHeight(), 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(restored->GetCanvas()->GetPixel(x, y), bitmap->GetCanvas()->GetPixel(x, y));
    // Encoding the restored bitmap again must give the same bytes, so a page loaded and saved
    // repeatedly does not drift.
    EXPECT_EQ(ToMetaGraphic(restored), data);
}

TEST(MetaGraphic, IconRoundTripKeepsItsFileByteForByte) {
    const std::string file = test::SampleIcoFile();
    TIcon icon;
    TStringStream stream(file);
    icon.LoadFromStream(stream);
    ASSERT_EQ(icon.GetWidth(), 2);
    const std::string data = ToMetaGraphic(&icon);
    // An icon's payload is the very file it was loaded from. Writing it anew from decoded pixels
    // could lose images or details of the file.
    EXPECT_EQ(data, "ICO" + file);

    const std::unique_ptr<TGraphic> back = FromMetaGraphic(data);
    auto *restored = dynamic_cast<TIcon *>(back.get());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->Data(), file);
    EXPECT_EQ(restored->GetHeight(), 2);
}

TEST(MetaGraphic, NothingAndUnknownTagsGiveNull) {
    EXPECT_EQ(ToMetaGraphic(nullptr), "NIL");
    // These must give null without raising: no data, the tag for nothing, a tag cut short, a
    // foreign tag, and a lower-case tag. The last carries a valid bitmap behind it, so it is
    // refused for the case of its letters alone.
    for (const std::string &data :
         {std::string(), std::string("NIL"), std::string("BM"), std::string("PNG\x89PNG"),
          std::string("bmp") + ToMetaGraphic(SampleBitmap().get()).substr(3)})
        EXPECT_EQ(FromMetaGraphic(data), nullptr) << data.substr(0, 3);
}

TEST(MetaGraphic, DamagedPictureRaises) {
    // Once a tag is recognised, an unreadable payload is an error and must not pass for an absent
    // picture, which gives null. The hex escape ends at the g because g is no hex digit; a word
    // starting with a to f there would change the byte.
    EXPECT_ANY_THROW(FromMetaGraphic("BMPBM\x10garbage"));
    EXPECT_ANY_THROW(FromMetaGraphic("ICO\x01\x02"));
}

// A graphic of a class the tags do not name is kept as a bitmap of what it draws.
class TSolidGraphic : public TGraphic {
public:
    int GetWidth() const override { return 3; }
    int GetHeight() const override { return 2; }
    bool GetEmpty() const override { return false; }
    // The rectangle passed in is filled, so the colour reaches the far corner only if the caller
    // passes the graphic's full 3 by 2 area.
    void Draw(TCanvas &canvas, const TRect &rect) const override {
        canvas.GetBrush()->SetStyle(TBrushStyle::bsSolid);
        canvas.GetBrush()->SetColor(clBlue);
        canvas.FillRect(rect);
    }
    // Streaming is left empty, so a conversion that asked this class to save itself would get no
    // data. Its size and Draw are all it offers to make a bitmap from.
    void LoadFromStream(TStream &) override {}
    void SaveToStream(TStream &) const override {}
    TGraphic *NewInstance() const override { return new TSolidGraphic; }
};

TEST(MetaGraphic, OtherGraphicsBecomeBitmaps) {
    const TSolidGraphic graphic;
    const std::unique_ptr<TGraphic> back = FromMetaGraphic(ToMetaGraphic(&graphic));
    auto *bitmap = dynamic_cast<TBitmap *>(back.get());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetWidth(), 3);
    EXPECT_EQ(bitmap->GetHeight(), 2);
    // Column 2 of row 1 is the last pixel of a 3 by 2 bitmap, so blue there shows that the drawing
    // covered the whole size.
    EXPECT_EQ(bitmap->GetCanvas()->GetPixel(2, 1), clBlue);
}

// Canvas fixtures.

class CanvasTest : public ::testing::Test {
protected:
    static std::unique_ptr<TBitmap> WhiteBitmap(int Width, int Height) {
        // The white ground is what HasInk and the gap checks compare with, so a test that needs
        // another background must not rely on them. The brush is left solid and white; tests that
        // fill afterwards just change its colour.
        auto bitmap = std::make_unique<TBitmap>(Width, Height);
        TCanvas &canvas = *bitmap->GetCanvas();
        canvas.GetBrush()->SetStyle(TBrushStyle::bsSolid);
        canvas.GetBrush()->SetColor(clWhite);
        canvas.FillRect(Rect(0, 0, Width, Height));
        return bitmap;
    }
    static void SetTextFont(TCanvas &Canvas) {
        Canvas.GetFont()->SetName("Arial");
        Canvas.GetFont()->SetSize(14);
        Canvas.GetFont()->SetColor(clBlack);
        // A clear brush draws the letters without a filled box behind them. Otherwise the box
        // alone would count as ink and cover differences in clipping.
        Canvas.GetBrush()->SetStyle(TBrushStyle::bsClear);
    }
    static void ExpectSameImage(TBitmap &Actual, TBitmap &Expected) {
        // A failed size check leaves this helper, not the test that called it. It comes first so
        // that the loops never read pixels outside the smaller bitmap.
        ASSERT_EQ(Actual.GetWidth(), Expected.GetWidth());
        ASSERT_EQ(Actual.GetHeight(), Expected.GetHeight());
        // Differences are summed and checked once, so a misplaced text reports one number instead
        // of a failure for each pixel.
        int differences = 0;
        for (int y = 0; y < Actual.GetHeight(); ++y)
            for (int x = 0; x < Actual.GetWidth(); ++x)
                differences += Actual.GetCanvas()->GetPixel(x, y) != Expected.GetCanvas()->GetPixel(x, y);
        EXPECT_EQ(differences, 0);
    }
    // Two blank bitmaps compare as equal, so the tests ask for ink as well to prove that something
    // was drawn.
    static bool HasInk(TBitmap &Bitmap) {
        for (int y = 0; y < Bitmap.GetHeight(); ++y)
            for (int x = 0; x < Bitmap.GetWidth(); ++x)
                if (Bitmap.GetCanvas()->GetPixel(x, y) != clWhite)
                    return true;
        return false;
    }
};

// Where CanvasTextRectEx must put the text, by the layer's own measuring.
struct PlacementCase {
    const char *Name;
    TKPMetaTextAlignment Alignment;
    TKPMetaTextLayout Layout;
    // Bit 1 selects drawing without clipping. Without it the text is cut at the rectangle's edges.
    TKPMetaTextFlags Flags;
    // X and Y are the starting point for left and top. Right and centre alignment work out their
    // own x, bottom and middle layout their own y, and ignore the value given here.
    int X;
    int Y;
};

class TextPlacementTest : public CanvasTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(TextPlacementTest, MatchesThePlatformTextAtTheComputedPoint) {
    const TRect rect = Rect(20, 5, 180, 55);
    const std::string text = "Ag";
    const PlacementCase &c = GetParam();
    auto actual = WhiteBitmap(200, 60);
    auto expected = WhiteBitmap(200, 60);
    SetTextFont(*actual->GetCanvas());
    SetTextFont(*expected->GetCanvas());
    TCanvas &canvas = *expected->GetCanvas();
    // Text is measured with one blank added and starts half a blank in, so it keeps about half a
    // blank of margin on both sides.
    const int half = canvas.TextWidth(" ") / 2;
    const int w = canvas.TextWidth(text + " ");
    const int h = canvas.TextHeight(text + " ");
    int px = c.X + half;
    // Supposing a measured width of 40 and a half blank of 2, right alignment starts at 180 - 40 +
    // 2 = 142 and centring at (20 + 180 - 40) / 2 + 2 = 82. Codes other than 2 and 3 keep the left
    // start.
    if (c.Alignment == 2)
        px = rect.Right - w + half;
    if (c.Alignment == 3)
        px = (rect.Left + rect.Right - w) / 2 + half;
    int py = c.Y;
    if (c.Layout == 2)
        py = rect.Bottom - h;
    if (c.Layout == 3)
        py = (rect.Top + rect.Bottom - h) / 2;
    // The expected picture must take the same route as the flag asks for: TextOut may run past the
    // rectangle, while TextRect cuts at its edges.
    if (c.Flags & 1)
        canvas.TextOut(px, py, text);
    else
        canvas.TextRect(rect, px, py, text);

    CanvasTextRectEx(*actual->GetCanvas(), rect, c.X, c.Y, text, c.Alignment, c.Layout, c.Flags);
    // This guards the comparison that follows, which would also hold if both canvases had stayed
    // empty.
    EXPECT_TRUE(HasInk(*actual));
    ExpectSameImage(*actual, *expected);
}

// UnknownCodes uses alignment 9 and layout 7, which must act as left and top. The cases starting
// at x = 170 leave 10 pixels before the right edge at 180, so one must be cut there and the other
// must run over it.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextPlacementTest,
    ::testing::Values(PlacementCase{"LeftTop", 1, 1, 5, 30, 8}, PlacementCase{"Right", 2, 1, 5, 30, 8},
                      PlacementCase{"Centre", 3, 1, 5, 30, 8}, PlacementCase{"Bottom", 1, 2, 5, 30, 8},
                      PlacementCase{"Middle", 1, 3, 5, 30, 8}, PlacementCase{"UnknownCodes", 9, 7, 5, 40, 12},
                      PlacementCase{"ClippedAtTheRightEdge", 1, 1, 4, 170, 8},
                      PlacementCase{"ClippedRightBottom", 2, 2, 4, 0, 0},
                      PlacementCase{"UnclippedOutside", 1, 1, 5, 170, 30}),
    [](const ::testing::TestParamInfo<PlacementCase> &info) { return std::string(info.param.Name); });

// The justified text is the first version, widening gaps from the right and starting over at the
// right, whose width plus one blank exceeds the room from its start to the right edge.
TEST_F(CanvasTest, JustifyWidensGapsUntilTheTextFills) {
    const TRect rect = Rect(0, 0, 190, 40);
    auto actual = WhiteBitmap(200, 40);
    auto expected = WhiteBitmap(200, 40);
    SetTextFont(*actual->GetCanvas());
    SetTextFont(*expected->GetCanvas());
    TCanvas &canvas = *expected->GetCanvas();
    const int px = 4 + canvas.TextWidth(" ") / 2;
    // The room is counted from the shifted start px, not from the 4 passed in. Leaving out the
    // half blank would allow one widening too many.
    const int limit = rect.Right - px;
    int gaps[2] = {1, 1};
    std::string justified;
    for (int step = 0;; ++step) {
        // The text is measured before it is widened, so the loop stops at the first version that
        // exceeds the limit and that version is the one drawn.
        justified = "a" + std::string(gaps[0], ' ') + "b" + std::string(gaps[1], ' ') + "c";
        if (canvas.TextWidth(justified + " ") > limit)
            break;
        // Even steps widen the right gap and odd steps the left: from {1, 1} the gaps go to {1,
        // 2}, {2, 2}, {2, 3} and so on.
        ++gaps[1 - step % 2];
        // The bound stops the loop with a failure if the blank measures as zero wide and the text
        // never grows.
        ASSERT_LT(step, 500);
    }
    // The gaps start at 2 blanks in all, so more than 4 means at least three widenings: right,
    // left, and right again. With fewer, the return to the right would go untested.
    EXPECT_GT(gaps[0] + gaps[1], 4);
    canvas.TextOut(px, 3, justified);

    CanvasTextRectEx(*actual->GetCanvas(), rect, 4, 3, "a b c", 4, 1, 5);
    ExpectSameImage(*actual, *expected);
}

TEST_F(CanvasTest, JustifyWithoutBlanksDrawsTheTextUnchanged) {
    auto actual = WhiteBitmap(200, 40);
    auto expected = WhiteBitmap(200, 40);
    SetTextFont(*actual->GetCanvas());
    SetTextFont(*expected->GetCanvas());
    // With no gap to widen, the text stays at the left start plus half a blank. The call must also
    // return, since widening could never make this text longer.
    expected->GetCanvas()->TextOut(10 + expected->GetCanvas()->TextWidth(" ") / 2, 2, "abc");
    CanvasTextRectEx(*actual->GetCanvas(), Rect(0, 0, 190, 40), 10, 2, "abc", 4, 1, 5);
    ExpectSameImage(*actual, *expected);
}

// A damaged page may hold a rectangle reaching far beyond any canvas: justifying into it ends.
TEST_F(CanvasTest, JustifyIntoAHugeRectangleEnds) {
    // Adding one blank at a time and measuring after each would take hundreds of millions of
    // rounds for this width. Reaching the check is half the test; the ink comes from the first
    // letter, which stays at the left edge.
    auto bitmap = WhiteBitmap(200, 40);
    SetTextFont(*bitmap->GetCanvas());
    CanvasTextRectEx(*bitmap->GetCanvas(), Rect(0, 0, 2000000000, 40), 0, 0, "a b", 4, 1, 5);
    EXPECT_TRUE(HasInk(*bitmap));
}

// A page may hold any int edges: the placement sums are taken in 64 bits and clamped, so text in a
// rectangle spanning the whole int range is centred on the origin and text pushed past either end
// stays off the canvas.
struct ExtremePlacementCase {
    const char *Name;
    TRect Rect;
    int X;
    int Y;
    TKPMetaTextAlignment Alignment;
    TKPMetaTextLayout Layout;
    TKPMetaTextFlags Flags;
    // Visibility is stated for each case because text pushed off the canvas leaves both bitmaps
    // white, and comparing them would then prove nothing.
    bool Visible;
};

constexpr int IntMin = std::numeric_limits<int>::min();
constexpr int IntMax = std::numeric_limits<int>::max();

class ExtremeTextPlacementTest : public CanvasTest,
                                 public ::testing::WithParamInterface<ExtremePlacementCase> {};

TEST_P(ExtremeTextPlacementTest, IsClampedAndDrawnLikeThePlatformText) {
    const ExtremePlacementCase &c = GetParam();
    const std::string text = "Ag";
    auto actual = WhiteBitmap(60, 40);
    auto expected = WhiteBitmap(60, 40);
    SetTextFont(*actual->GetCanvas());
    SetTextFont(*expected->GetCanvas());
    TCanvas &canvas = *expected->GetCanvas();
    // The measures are widened to 64 bits first, so every sum they enter is too. With X at the
    // largest int, X + half would overflow in 32 bits.
    const int64_t half = canvas.TextWidth(" ") / 2;
    const int64_t w = canvas.TextWidth(text + " ");
    const int64_t h = canvas.TextHeight(text + " ");
    int64_t px = c.X + half;
    if (c.Alignment == 2)
        px = c.Rect.Right - w + half;
    // Left and Right are both ints, so one must be converted before they are added. For the whole
    // range the sum is -1, and the text starts at (-1 - w) / 2 + half, just left of the origin.
    if (c.Alignment == 3)
        px = (int64_t(c.Rect.Left) + c.Rect.Right - w) / 2 + half;
    int64_t py = c.Y;
    if (c.Layout == 2)
        py = c.Rect.Bottom - h;
    if (c.Layout == 3)
        py = (int64_t(c.Rect.Top) + c.Rect.Bottom - h) / 2;
    // Clamping comes last, once the position is complete. IntMin + 3 - w + half lies below the int
    // range and becomes IntMin; a plain conversion could wrap it round onto the canvas.
    const auto clamp = [](int64_t v) { return int(std::clamp<int64_t>(v, IntMin, IntMax)); };
    if (c.Flags & tfUnclipped)
        canvas.TextOut(clamp(px), clamp(py), text);
    else
        canvas.TextRect(c.Rect, clamp(px), clamp(py), text);

    CanvasTextRectEx(*actual->GetCanvas(), c.Rect, c.X, c.Y, text, c.Alignment, c.Layout, c.Flags);
    EXPECT_EQ(HasInk(*actual), c.Visible);
    ExpectSameImage(*actual, *expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtremeTextPlacementTest,
    ::testing::Values(
        ExtremePlacementCase{"CentredInTheWholeRange", Rect(IntMin, IntMin, IntMax, IntMax), 0, 0, 3, 3, 5,
                             true},
        ExtremePlacementCase{"CentredAndClippedToTheWholeRange", Rect(IntMin, IntMin, IntMax, IntMax), 0, 0,
                             3, 3, 4, true},
        ExtremePlacementCase{"RightOfALeftmostRectangle", Rect(IntMin, 0, IntMin + 3, 40), 0, 0, 2, 1, 5,
                             false},
        ExtremePlacementCase{"BelowAnUppermostRectangle", Rect(0, IntMin, 60, IntMin), 0, 0, 1, 2, 5, false},
        ExtremePlacementCase{"OriginAtTheLargestInt", Rect(0, 0, 60, 40), IntMax, IntMax, 1, 1, 5, false},
        ExtremePlacementCase{"MiddleOfAFarRectangle", Rect(0, IntMax - 1, 60, IntMax), 0, 0, 1, 3, 4, false}),
    [](const ::testing::TestParamInfo<ExtremePlacementCase> &info) { return std::string(info.param.Name); });

// Justifying from the far left into a rectangle reaching the largest int ends and draws the text.
TEST_F(CanvasTest, JustifyAcrossTheWholeIntRangeEnds) {
    auto bitmap = WhiteBitmap(200, 40);
    SetTextFont(*bitmap->GetCanvas());
    // From the smallest to the largest int is 4294967295, which no int can hold, so the room has
    // to be computed in 64 bits. This text starts far off the canvas; the next call starts at 0
    // and puts its first letter in view.
    CanvasTextRectEx(*bitmap->GetCanvas(), Rect(IntMin, 0, IntMax, 40), IntMin, 0, "a b", 4, 1, 5);
    CanvasTextRectEx(*bitmap->GetCanvas(), Rect(0, 0, IntMax, 40), 0, 0, "a b", 4, 1, 5);
    EXPECT_TRUE(HasInk(*bitmap));
}

// Dashed wide lines.

class DashedLineTest : public CanvasTest {
protected:
    DashedLineTest() : Bitmap(WhiteBitmap(120, 20)) {
        TCanvas &canvas = *Bitmap->GetCanvas();
        canvas.GetPen()->SetColor(clBlack);
        canvas.GetPen()->SetStyle(TPenStyle::psDash);
        canvas.GetPen()->SetWidth(2);
        // A solid red brush makes the gaps tell apart three outcomes: black is a dash, red a
        // filled gap, white a place that nothing touched.
        canvas.GetBrush()->SetStyle(TBrushStyle::bsSolid);
        canvas.GetBrush()->SetColor(clRed);
    }
    void Draw(int FromX, int ToX) {
        // CanvasLineToEx takes its start from the pen position, like LineTo, so the pen must be
        // moved first.
        Bitmap->GetCanvas()->MoveTo(FromX, 10);
        CanvasLineToEx(*Bitmap->GetCanvas(), ToX, 10);
    }
    // The row the 2-pixel line covers at x = 50 (the platform decides which of 9 to 11).
    int LineRow() {
        // Column 50 lies inside a dash in every pattern checked here, from 32 to 56 drawn forwards
        // or from 44 to 68 drawn backwards. A pattern with a gap at 50 over a clear brush would
        // return -1.
        for (int y = 9; y <= 11; ++y)
            if (Bitmap->GetCanvas()->GetPixel(50, y) != clWhite)
                return y;
        return -1;
    }
    // Checks the pixels well inside each span (two pixels away from either end).
    void ExpectSpans(const std::vector<std::pair<int, int>> &Drawn,
                     const std::vector<std::pair<int, int>> &Gaps, TColor GapColor) {
        const int row = LineRow();
        // Without a line there is no row to read, so the helper stops before asking for pixels at
        // row -1.
        ASSERT_GE(row, 0);
        // A span from 0 to 24 is checked at 2 to 22, and one from 96 to 100 at 98 alone. A span
        // shorter than 4 would check nothing.
        for (const auto &[from, to] : Drawn)
            for (int x = from + 2; x <= to - 2; ++x)
                EXPECT_EQ(Bitmap->GetCanvas()->GetPixel(x, row), clBlack) << "x = " << x;
        for (const auto &[from, to] : Gaps)
            for (int x = from + 2; x <= to - 2; ++x)
                EXPECT_EQ(Bitmap->GetCanvas()->GetPixel(x, row), GapColor) << "x = " << x;
    }
    std::unique_ptr<TBitmap> Bitmap;
};

TEST_F(DashedLineTest, DashesOfFourTimesTheWidthOverTheBrushColour) {
    // At width 2 a dash takes 24 pixels and a gap 8, so the pattern repeats every 32. The fourth
    // dash starts at 96 and is cut at the line's end, 100.
    Draw(0, 100);
    ExpectSpans({{0, 24}, {32, 56}, {64, 88}, {96, 100}}, {{24, 32}, {56, 64}, {88, 96}}, clRed);
    // The gap colour must stop with the line as well: 110 lies past the end and stays white.
    EXPECT_EQ(Bitmap->GetCanvas()->GetPixel(110, LineRow()), clWhite);
}

TEST_F(DashedLineTest, DashesStartAtTheLinesStart) {
    // Drawn backwards, the pattern counts from 100: a dash down to 76, a gap to 68, and so on
    // until a last dash is cut at 0. Counting from the left end would give the spans of the
    // forward line.
    Draw(100, 0);
    ExpectSpans({{76, 100}, {44, 68}, {12, 36}, {0, 4}}, {{68, 76}, {36, 44}, {4, 12}}, clRed);
}

// Dashes far outside the canvas are not walked one by one, and skipping them keeps the phase.
TEST_F(DashedLineTest, FarReachingLinesKeepThePatternOnTheCanvas) {
    // The start lies three whole repeats of 32 to the left of 0, so the canvas shows the same
    // spans as a line that starts at 0.
    Draw(-96, 100);
    ExpectSpans({{0, 24}, {32, 56}, {64, 88}, {96, 100}}, {{24, 32}, {56, 64}, {88, 96}}, clRed);
    Bitmap = WhiteBitmap(120, 20);
    TCanvas &canvas = *Bitmap->GetCanvas();
    // The new bitmap brings a new canvas, so the pen and brush set up by the fixture have to be
    // chosen again.
    canvas.GetPen()->SetStyle(TPenStyle::psDash);
    canvas.GetPen()->SetWidth(2);
    canvas.GetBrush()->SetColor(clRed);
    // 2000000000 is 62500000 repeats of 32, so a dash starts exactly at x = 0. The line is
    // 4000000000 pixels long, more than an int holds, so its length needs 64 bits as well.
    canvas.MoveTo(-2000000000, 10);
    CanvasLineToEx(canvas, 2000000000, 10);
    ExpectSpans({{0, 24}, {32, 56}, {64, 88}, {96, 120}}, {{24, 32}, {56, 64}, {88, 96}}, clRed);
    // Skipping the parts out of sight must not shorten the move: the pen ends where the caller
    // asked, as after LineTo.
    EXPECT_EQ(canvas.GetPenPos(), Point(2000000000, 10));
}

// A zoomed pen may reach the int limit: the dashes' reach is no overflow, and the pen comes back.
TEST_F(DashedLineTest, APenAsWideAsAnIntHoldsDrawsAndEnds) {
    TCanvas &canvas = *Bitmap->GetCanvas();
    canvas.GetPen()->SetWidth(IntMax);
    Draw(0, 100);
    // Position, width and style are what the caller sees afterwards, so whatever the drawing
    // changes on the pen must be put back.
    EXPECT_EQ(canvas.GetPenPos(), Point(100, 10));
    EXPECT_EQ(canvas.GetPen()->GetWidth(), IntMax);
    EXPECT_EQ(canvas.GetPen()->GetStyle(), TPenStyle::psDash);
    // One dash of such a pen is far longer than the line, so column 50 falls within the first dash
    // and must be black.
    EXPECT_EQ(canvas.GetPixel(50, 10), clBlack);
}

TEST_F(DashedLineTest, ClearBrushLeavesTheGapsAlone) {
    Bitmap->GetCanvas()->GetBrush()->SetStyle(TBrushStyle::bsClear);
    Draw(0, 100);
    // A clear brush means the gaps are not painted at all, so the white of the bitmap shows
    // instead of the red set by the fixture.
    ExpectSpans({{0, 24}, {32, 56}}, {{24, 32}, {56, 64}}, clWhite);
    EXPECT_EQ(Bitmap->GetCanvas()->GetPen()->GetStyle(), TPenStyle::psDash);
    EXPECT_EQ(Bitmap->GetCanvas()->GetPen()->GetWidth(), 2);
}

struct PlainLineCase {
    TPenStyle Style;
    int Width;
};

class PlainLineTest : public CanvasTest, public ::testing::WithParamInterface<PlainLineCase> {};

TEST_P(PlainLineTest, IsAnOrdinaryLineTo) {
    auto actual = WhiteBitmap(60, 30);
    auto expected = WhiteBitmap(60, 30);
    for (TBitmap *bitmap : {actual.get(), expected.get()}) {
        bitmap->GetCanvas()->GetPen()->SetStyle(GetParam().Style);
        bitmap->GetCanvas()->GetPen()->SetWidth(GetParam().Width);
        // Red is set on both canvases so that a gap filled with the brush by mistake would show up
        // as a difference.
        bitmap->GetCanvas()->GetBrush()->SetColor(clRed);
        bitmap->GetCanvas()->MoveTo(3, 4);
    }
    expected->GetCanvas()->LineTo(55, 25);
    CanvasLineToEx(*actual->GetCanvas(), 55, 25);
    ExpectSameImage(*actual, *expected);
    EXPECT_EQ(actual->GetCanvas()->GetPenPos(), Point(55, 25));
}

// Each case lacks something that the special drawing needs. The dash and dot pens are no wider
// than 1, and the two wider pens have styles without gaps.
INSTANTIATE_TEST_SUITE_P(Cases, PlainLineTest,
                         ::testing::Values(PlainLineCase{TPenStyle::psDash, 1},
                                           PlainLineCase{TPenStyle::psDot, 0},
                                           PlainLineCase{TPenStyle::psSolid, 3},
                                           PlainLineCase{TPenStyle::psInsideFrame, 4}));

// Clipping.

TEST_F(CanvasTest, ClipRectReplacesTheFormerClipAndEmptyRemovesIt) {
    auto bitmap = WhiteBitmap(40, 40);
    TCanvas &canvas = *bitmap->GetCanvas();
    canvas.GetBrush()->SetColor(clLime);
    const auto count = [&] {
        int n = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                n += canvas.GetPixel(x, y) == clLime;
        return n;
    };
    CanvasSetClipRect(canvas, Rect(0, 0, 10, 10));
    // The two rectangles do not touch. If the second clip were combined with the first, nothing
    // could be painted; replacing it leaves 10 * 10 = 100 pixels.
    CanvasSetClipRect(canvas, Rect(20, 20, 30, 30));
    TRect clip;
    CanvasGetClipRect(canvas, clip);
    EXPECT_EQ(clip, Rect(20, 20, 30, 30));
    canvas.FillRect(Rect(0, 0, 40, 40));
    EXPECT_EQ(count(), 100);

    // Left equals right, so the rectangle is empty. It removes the clip rather than hiding
    // everything, and the fill reaches all 40 * 40 = 1600 pixels.
    CanvasSetClipRect(canvas, Rect(5, 5, 5, 30));
    canvas.FillRect(Rect(0, 0, 40, 40));
    EXPECT_EQ(count(), 1600);
}

TEST_F(CanvasTest, ResetClipRectRemovesClipping) {
    auto bitmap = WhiteBitmap(20, 20);
    TCanvas &canvas = *bitmap->GetCanvas();
    CanvasSetClipRect(canvas, Rect(0, 0, 2, 2));
    CanvasResetClipRect(canvas);
    canvas.GetBrush()->SetColor(clLime);
    canvas.FillRect(Rect(0, 0, 20, 20));
    EXPECT_EQ(canvas.GetPixel(19, 19), clLime);
    TRect clip;
    CanvasGetClipRect(canvas, clip);
    // With no clip set, the query reports the whole canvas, not an empty rectangle.
    EXPECT_EQ(clip, Rect(0, 0, 20, 20));
}

// Pictures on the canvas.

TEST_F(CanvasTest, SnapWidthStretchesByWholePictureWidthsPlusOne) {
    TBitmap picture(10, 4);
    picture.GetCanvas()->GetBrush()->SetColor(clRed);
    picture.GetCanvas()->FillRect(Rect(0, 0, 10, 4));
    const std::string data = ToMetaGraphic(&picture);
    for (const bool snap : {true, false}) {
        auto bitmap = WhiteBitmap(60, 10);
        CanvasStretchDraw(*bitmap->GetCanvas(), Rect(0, 0, 35, 4), data, snap);
        // Snapping takes the whole picture widths that fit, 35 / 10 = 3, and adds one pixel: 31
        // pixels, columns 0 to 30. Without it the picture fills all 35 columns, 0 to 34.
        const int lastRed = snap ? 30 : 34;
        EXPECT_EQ(bitmap->GetCanvas()->GetPixel(lastRed, 2), clRed) << snap;
        EXPECT_EQ(bitmap->GetCanvas()->GetPixel(lastRed + 1, 2), clWhite) << snap;
    }
}

TEST_F(CanvasTest, SnapWidthOfAnEmptyPictureDrawsWithoutFailing) {
    // Snapping divides by the picture's width, which is 0 here, so that case must be handled
    // before the division. The second call covers data that yields no picture at all.
    TBitmap picture(0, 4);
    auto bitmap = WhiteBitmap(20, 10);
    EXPECT_NO_THROW(
        CanvasStretchDraw(*bitmap->GetCanvas(), Rect(0, 0, 15, 4), ToMetaGraphic(&picture), true));
    EXPECT_NO_THROW(CanvasStretchDraw(*bitmap->GetCanvas(), Rect(0, 0, 15, 4), "NIL", true));
    EXPECT_FALSE(HasInk(*bitmap));
}

TEST_F(CanvasTest, RectDataCopiesThatPartOfTheCanvas) {
    auto bitmap = WhiteBitmap(20, 20);
    bitmap->GetCanvas()->GetBrush()->SetColor(clRed);
    bitmap->GetCanvas()->FillRect(Rect(5, 5, 8, 8));
    // The copy is 10 - 4 = 6 pixels each way and its origin is the rectangle's corner. Red at 5 to
    // 7 on the canvas therefore appears at 1 to 3 in the copy, with white around it.
    const std::string data = CanvasGetRectData(*bitmap->GetCanvas(), Rect(4, 4, 10, 10));
    ASSERT_EQ(data.substr(0, 3), "BMP");
    const std::unique_ptr<TGraphic> graphic = FromMetaGraphic(data);
    auto *copy = dynamic_cast<TBitmap *>(graphic.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetWidth(), 6);
    EXPECT_EQ(copy->GetHeight(), 6);
    EXPECT_EQ(copy->GetCanvas()->GetPixel(0, 0), clWhite);
    EXPECT_EQ(copy->GetCanvas()->GetPixel(1, 1), clRed);
    EXPECT_EQ(copy->GetCanvas()->GetPixel(3, 3), clRed);
    EXPECT_EQ(copy->GetCanvas()->GetPixel(4, 4), clWhite);
    EXPECT_EQ(CanvasGetPixels(*bitmap->GetCanvas(), 6, 6), clRed);
}

// Font metrics and descent.

TEST(FontMetrics, NoOutlineMetricsRaise) {
    TKPMetaFontMetrics metrics;
    TFontOutlineMetrics outline;
    outline.HasOutline = false;
    try {
        FontMetricsFromOutline("Fixed", {}, outline, metrics);
        // Reached only if the call returned normally. The exceptions are caught by hand because
        // their message is checked, not just their type.
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message, "Invalid font for GetOutlineTextMetrics");
    }
    outline.HasOutline = true;
    // An outline is present this time, but its last character comes before its first. This empty
    // range has a message of its own.
    outline.FirstChar = 40;
    outline.LastChar = 39;
    try {
        FontMetricsFromOutline("Fixed", {}, outline, metrics);
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message, "GetOutlineTextMetrics failed");
    }
}

TEST(FontMetrics, ArialBoldItalic) {
    TKPMetaFontMetrics metrics;
    // -7 marks entries that nobody has written. It shows below that widths outside the font's
    // range are left alone rather than set to zero.
    metrics.Widths.fill(-7);
    FontGetMetrics("Arial", TFontStyles{TFontStyle::fsBold, TFontStyle::fsItalic}, metrics);
    EXPECT_TRUE(metrics.TrueType);
    EXPECT_EQ(metrics.BaseFont, "Arial");
    EXPECT_EQ(metrics.FontDescriptor.Name, "Arial");
    EXPECT_EQ(metrics.FontDescriptor.Styles, "BoldItalic");
    EXPECT_EQ(metrics.FontDescriptor.Flags, 32);
    EXPECT_EQ(metrics.FontDescriptor.StemV, 0);
    EXPECT_EQ(metrics.FontDescriptor.MissingWidth, 0);
    EXPECT_LT(metrics.FontDescriptor.ItalicAngle, 0);
    EXPECT_GT(metrics.FontDescriptor.Ascent, metrics.FontDescriptor.CapHeight);
    EXPECT_GT(metrics.FontDescriptor.CapHeight, metrics.FontDescriptor.XHeight);
    // Both letters must lie within the font's range before their widths are compared, or the
    // comparison would read the marker instead of a width.
    ASSERT_LE(metrics.FirstChar, 'W');
    ASSERT_GE(metrics.LastChar, 'i');
    EXPECT_GT(metrics.Widths['W'], metrics.Widths['i']);
    const TFontOutlineMetrics outline =
        GetFontOutlineMetrics("Arial", TFontStyles{TFontStyle::fsBold, TFontStyle::fsItalic});
    for (int c = 0; c < 256; ++c) {
        const bool inRange = c >= metrics.FirstChar && c <= metrics.LastChar;
        // Widths are indexed by character code, not by distance from FirstChar, so each entry is
        // compared with the outline's entry of the same index.
        EXPECT_EQ(metrics.Widths[c], inRange ? outline.Widths[c] : -7) << c;
    }
}

// Nimbus Sans is installed only as CFF and Type 1 outlines: whichever file the platform picks, it
// is never reported as TrueType; a Type 1 face has no outline metrics at all.
TEST(FontMetrics, TrueTypeFlagFollowsTheOutlines) {
    TKPMetaFontMetrics metrics;
    // Either outcome is accepted, since the installed font files decide which one occurs. Only a
    // result marked TrueType, or a different message, fails.
    try {
        FontGetMetrics("Nimbus Sans", {}, metrics);
        EXPECT_FALSE(metrics.TrueType);
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message, "Invalid font for GetOutlineTextMetrics");
    }
    // The same object is used again, so the flag must be set by every call and not kept from the
    // font before.
    FontGetMetrics("Courier New", {}, metrics);
    EXPECT_TRUE(metrics.TrueType);
}

TEST(FontMetrics, StylesTextInFixedOrder) {
    TKPMetaFontMetrics metrics;
    FontGetMetrics("Arial", TFontStyles{TFontStyle::fsStrikeOut, TFontStyle::fsUnderline, TFontStyle::fsBold},
                   metrics);
    // The styles are listed here in reverse, and the text still comes out as bold, underline,
    // strike-out.
    EXPECT_EQ(metrics.FontDescriptor.Styles, "BoldUnderlineStrikeOut");
    FontGetMetrics("Arial", {}, metrics);
    // No styles must give an empty text, which also shows that the text of the previous call is
    // replaced and not added to.
    EXPECT_EQ(metrics.FontDescriptor.Styles, "");
}

TEST_F(CanvasTest, DescentIsBelowTheBaselineAndIgnoresUnderline) {
    auto bitmap = WhiteBitmap(10, 10);
    TCanvas &canvas = *bitmap->GetCanvas();
    canvas.GetFont()->SetName("Arial");
    canvas.GetFont()->SetSize(20);
    const int descent = CanvasGetDescent(canvas);
    EXPECT_GT(descent, 0);
    EXPECT_LT(descent, canvas.TextHeight("L") / 2);
    canvas.GetFont()->SetStyle(TFontStyles{TFontStyle::fsUnderline});
    // An underline is drawn below the baseline, so a descent measured from drawn pixels would
    // change with it. The value has to come from the letters alone.
    EXPECT_EQ(CanvasGetDescent(canvas), descent);
    canvas.GetFont()->SetStyle({});
    canvas.GetFont()->SetSize(40);
    EXPECT_GT(CanvasGetDescent(canvas), descent);
    // Measuring may use another size or style on the way, but the canvas must have its own font
    // back afterwards.
    EXPECT_EQ(canvas.GetFont()->GetSize(), 40);
}

// A large font's descent is measured at a smaller size and scaled: it stays in proportion.
TEST_F(CanvasTest, ALargeFontsDescentIsInProportion) {
    auto bitmap = WhiteBitmap(10, 10);
    TCanvas &canvas = *bitmap->GetCanvas();
    canvas.GetFont()->SetName("Arial");
    canvas.GetFont()->SetHeight(-100);
    const int small = CanvasGetDescent(canvas);
    canvas.GetFont()->SetHeight(-8000);
    const int large = CanvasGetDescent(canvas);
    // The height grows 80 times, and so does the rounding of the small measurement: half a pixel
    // becomes 40. A further twentieth is allowed on top, so a small descent of 21 accepts 1680
    // give or take 124.
    EXPECT_NEAR(large, small * 80, small * 80 / 20 + 40);
    EXPECT_LT(large, canvas.TextHeight("L"));
    // The smaller font used for measuring must not remain on the canvas.
    EXPECT_EQ(canvas.GetFont()->GetHeight(), -8000);
}

} // namespace
} // namespace kp
