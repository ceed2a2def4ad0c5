// The barcode controls: creation, module widths and ratio limits, the rendered image (bars, texts,
// alignment, invalid codes), the orientations, the auto-size, and the data-bound barcode while its
// report prepares, read back from the prepared page by zbarimg.
#include "controls/KPBarcode.h"
#include "engine/KPReport.h"
#include "engine/KPReportProps.h"
#include "foundation/KPGraphicObjects.h"
#include "parser/KPParser.h"
#include "platform/Forms.h"
#include "platform/MemDataSet.h"
#include "platform/Streaming.h"
#include "tests/controls/BarcodeTestSupport.h"
#include "tests/engine/ReportTestSupport.h"
#include "tests/support/KPTestText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace kp::test {
namespace {

using T = TKPBarcodeType;

// Counts the pixels passing Test in rows Top up to, but not including, Bottom. A negative Bottom
// means the image height, while 0 is a real bound: rows 0 to 0 are an empty range and give 0,
// which the text tests rely on when no type text is drawn above the bars.
int CountPixels(TBitmap &Image, const std::function<bool(TColor)> &Test, int Top = 0, int Bottom = -1) {
    if (Bottom < 0)
        Bottom = Image.GetHeight();
    int count = 0;
    for (int y = Top; y < Bottom; ++y)
        for (int x = 0; x < Image.GetWidth(); ++x)
            count += Test(Image.GetCanvas()->GetPixel(x, y)) ? 1 : 0;
    return count;
}

// Color is captured by value, so the returned predicate stays valid after this call has ended.
std::function<bool(TColor)> Is(TColor Color) {
    return [Color](TColor c) { return c == Color; };
}

// The first column of row Y holding Color, or -1.
int FirstColumn(TBitmap &Image, int Y, TColor Color) {
    for (int x = 0; x < Image.GetWidth(); ++x)
        if (Image.GetCanvas()->GetPixel(x, Y) == Color)
            return x;
    return -1;
}

// Fixture for the barcode tests. Controls are created with Form as their owner and are not deleted
// one by one; deleting Form in TearDown is the cleanup.
struct BarcodeTest : ::testing::Test {
    void SetUp() override {
        // SetUp runs before each test, so this registration is repeated within one process and has
        // to tolerate that.
        RegisterKPBarcodeClasses();
        Form = Create<TCustomForm>(nullptr);
        Form->SetName("Form1");
    }
    void TearDown() override { delete Form; }

    // Creates a B owned by Form. White background and blue bars are what the pixel tests build on:
    // blue is a bar, red is the cross of an invalid code, and any other colour but white is text.
    // An empty Text leaves the caption untouched, as the data-bound barcode needs when its text is
    // to come from a field or formula.
    template <typename B = TKPBarcode> B *NewBarcode(T Type, const std::string &Text = {}) {
        auto *barcode = Create<B>(Form);
        // Names run Code1, Code2 and so on within one test, because googletest builds a new
        // fixture object for each. They must differ: the form file test finds its two barcodes by
        // name.
        barcode->SetName("Code" + std::to_string(++FCount));
        barcode->SetBarcodeType(Type);
        barcode->SetColor(clWhite);
        barcode->SetBarColor(clBlue);
        if (!Text.empty())
            barcode->SetCaption(Text);
        return barcode;
    }

    TCustomForm *Form = nullptr;

private:
    int FCount = 0;
};

TEST_F(BarcodeTest, ANewBarcodeSizesItselfAlongTheCode) {
    // Created directly instead of through NewBarcode, so that the defaults are seen before any
    // setter has run.
    auto *barcode = Create<TKPBarcode>(Form);
    EXPECT_EQ(34, barcode->GetHeight());
    const TKPMargins *m = barcode->GetMargins();
    EXPECT_EQ((std::vector<double>{1, 0, 1, 0}),
              (std::vector<double>{m->GetLeftMargin(), m->GetTopMargin(), m->GetRightMargin(),
                                   m->GetBottomMargin()}));
    EXPECT_TRUE(barcode->GetAutoSize());
    EXPECT_EQ(T::bcCode2OF5Interleaved, barcode->GetBarcodeType());
    // 1 mm is 4 pixels on each side, and one pixel more.
    EXPECT_EQ((TRect{4, 0, 4, 0}), barcode->CalcMarginalPixels());
    barcode->SetCaption("12345678");
    // The 8 is the 4 pixels of left margin plus the 4 of right margin; the 1 is a fixed extra
    // pixel. These 9 pixels do not grow with the module.
    EXPECT_EQ(barcode->GetImageWidth(barcode->GetBarData()) + 1 + 8, barcode->GetWidth());
    EXPECT_EQ(34, barcode->GetHeight());
    const int width = barcode->GetWidth();
    barcode->SetModule(2);
    // The bars alone take width - 9 pixels at module 1, and just that part doubles. With 100
    // pixels of bars, 109 becomes 209.
    EXPECT_EQ(2 * (width - 9) + 9, barcode->GetWidth());
    // A drawn left or right border (fixed: drawn without a report) adds its width and one pixel;
    // top and bottom add nothing.
    barcode->GetBorders()->SetWidth(3);
    barcode->GetBorders()->SetFixedLeft(true);
    barcode->GetBorders()->SetFixedTop(true);
    // The left border of width 3 adds 3 + 1 = 4. The top border set one line earlier adds nothing
    // to this sum.
    EXPECT_EQ(2 * (width - 9) + 9 + 4, barcode->GetWidth());
    barcode->GetBorders()->SetFixedRight(true);
    EXPECT_EQ(2 * (width - 9) + 9 + 8, barcode->GetWidth());
    // Along the code in either orientation.
    barcode->SetOrientation(TKPBarcodeOrientation::boBottomToTop);
    EXPECT_EQ(2 * (width - 9) + 9 + 8, barcode->GetHeight());
}

TEST_F(BarcodeTest, ModulesOutsideOneToFortyNineAreIgnored) {
    auto *barcode = NewBarcode(T::bcCode39, "A");
    // Each of these values must leave the default module of 1 in place: they are ignored, not
    // clamped to the nearest limit, as 50 would otherwise give 49.
    for (const int module : {0, 50, -3})
        barcode->SetModule(module);
    EXPECT_EQ(1, barcode->GetModule());
    barcode->SetModule(49);
    EXPECT_EQ(49, barcode->GetModule());
}

// One row of the module table: the ratio as set, the ratio expected once the type's limits have
// been applied, and the widths expected from the module and that limited ratio.
struct TModuleCase {
    T Type;
    int Module;
    double Ratio;
    double ClampedRatio;
    // In the order bw100, bw100Ratio, bw150Ratio, bw200Ratio. The last two follow from the already
    // rounded second one, with fractions dropped: module 2 at ratio 2.5 gives 5, then 5 * 3 / 2 =
    // 7 and 5 * 2 = 10.
    std::array<int, 4> Widths;
};

class BarcodeModules : public BarcodeTest, public ::testing::WithParamInterface<TModuleCase> {};

TEST_P(BarcodeModules, ComeFromModuleAndTheSymbologysRatio) {
    const TModuleCase &c = GetParam();
    auto *barcode = NewBarcode(c.Type, "1");
    barcode->SetModule(c.Module);
    barcode->SetRatio(c.Ratio);
    // The returned pattern is not needed. The call comes before the reads so that ratio and widths
    // are those in force once the bars have been built.
    barcode->GetBarData();
    EXPECT_EQ(c.ClampedRatio, barcode->GetRatio());
    const std::array<int, 4> widths{barcode->GetModuleWidth(TKPBarcodeBarWidth::bw100),
                                    barcode->GetModuleWidth(TKPBarcodeBarWidth::bw100Ratio),
                                    barcode->GetModuleWidth(TKPBarcodeBarWidth::bw150Ratio),
                                    barcode->GetModuleWidth(TKPBarcodeBarWidth::bw200Ratio)};
    EXPECT_EQ(c.Widths, widths);
}

// The limits depend on the type: 5.0 is cut to 3.0 for bcEAN13 but kept for bcCode128B, and low
// ratios are raised to 2.25 for bcCode2OF5Matrix and to 2.0 for bcCode39. In the last row 49 * 3 =
// 147 is held at 127, and so are the two wider widths.
INSTANTIATE_TEST_SUITE_P(Cases, BarcodeModules,
                         ::testing::Values(TModuleCase{T::bcCode128B, 1, 2.0, 2.0, {1, 2, 3, 4}},
                                           TModuleCase{T::bcEAN13, 1, 5.0, 3.0, {1, 3, 4, 6}},
                                           TModuleCase{T::bcCode128B, 1, 5.0, 5.0, {1, 5, 7, 10}},
                                           TModuleCase{T::bcCode2OF5Matrix, 1, 2.0, 2.25, {1, 2, 3, 4}},
                                           TModuleCase{T::bcCode39, 1, 1.0, 2.0, {1, 2, 3, 4}},
                                           TModuleCase{T::bcCode93, 2, 2.5, 2.5, {2, 5, 7, 10}},
                                           // 2.5 rounds to the even 2.
                                           TModuleCase{T::bcCode93, 1, 2.5, 2.5, {1, 2, 3, 4}},
                                           // Widths stay within the signed 8 bits they are kept in.
                                           TModuleCase{T::bcCode128B, 49, 3.0, 3.0, {49, 127, 127, 127}}));

TEST_F(BarcodeTest, PatternCharactersHaveTheirWidthsAndKinds) {
    auto *barcode = NewBarcode(T::bcCode128B);
    barcode->SetModule(2);
    barcode->SetRatio(2.5);
    // No bar data is built in this test, so the widths are computed explicitly from the module and
    // ratio just set: 2, 5, 7 and 10.
    barcode->MakeModules();
    // A pattern character stands for one line, with both a width and a kind. '4' and 'z' lie
    // outside the pattern groups and are expected as an unfilled line of the narrowest width.
    const struct {
        char Ch;
        int Width;
        TKPBarcodeLineType Type;
    } cases[] = {{'0', 2, TKPBarcodeLineType::blFilled},     {'3', 10, TKPBarcodeLineType::blFilled},
                 {'5', 2, TKPBarcodeLineType::blNotFilled},  {'7', 7, TKPBarcodeLineType::blNotFilled},
                 {'B', 5, TKPBarcodeLineType::blHalfFilled}, {'D', 10, TKPBarcodeLineType::blHalfFilled},
                 {'4', 2, TKPBarcodeLineType::blNotFilled},  {'z', 2, TKPBarcodeLineType::blNotFilled}};
    for (const auto &c : cases) {
        // Both outputs start with values that no unfilled or half-filled case expects, so
        // GetBarInfo must really write them; a width of 0 is wrong in all the cases.
        int width = 0;
        TKPBarcodeLineType type = TKPBarcodeLineType::blFilled;
        barcode->GetBarInfo(c.Ch, width, type);
        EXPECT_EQ(c.Width, width) << c.Ch;
        EXPECT_EQ(c.Type, type) << c.Ch;
    }
    // The image width is the sum over all pattern characters, unfilled ones included: 2 + 10 + 7 +
    // 5 = 24 pixels.
    EXPECT_EQ(2 + 10 + 7 + 5, barcode->GetImageWidth("037B"));
}

// Bars and Red say whether the image is expected to hold any blue and any red pixel; how many does
// not matter.
struct TInvalidCase {
    const char *Text;
    TKPBarcodeInvalidCode InvalidCode;
    bool Bars;
    bool Red;
};

class BarcodeInvalidCodes : public BarcodeTest, public ::testing::WithParamInterface<TInvalidCase> {};

TEST_P(BarcodeInvalidCodes, DrawAsInvalidCodeSays) {
    const TInvalidCase &c = GetParam();
    auto *barcode = NewBarcode(T::bcCode2OF5Interleaved, c.Text);
    barcode->SetInvalidCode(c.InvalidCode);
    const auto image = barcode->CreateBitmap(c.Text, 200, 40);
    EXPECT_EQ(c.Bars, CountPixels(*image, Is(clBlue)) > 0);
    EXPECT_EQ(c.Red, CountPixels(*image, Is(clRed)) > 0);
}

// The letter in "12A4" makes the code invalid for a digits-only symbology. A cross is drawn over
// the bars with icCrossOut alone, and the valid "1234" keeps its bars and gets no red under that
// same setting.
INSTANTIATE_TEST_SUITE_P(
    Cases, BarcodeInvalidCodes,
    ::testing::Values(TInvalidCase{"12A4", TKPBarcodeInvalidCode::icEmptyRect, false, false},
                      TInvalidCase{"12A4", TKPBarcodeInvalidCode::icCrossOut, true, true},
                      TInvalidCase{"12A4", TKPBarcodeInvalidCode::icDrawAnyway, true, false},
                      TInvalidCase{"1234", TKPBarcodeInvalidCode::icCrossOut, true, false},
                      TInvalidCase{"1234", TKPBarcodeInvalidCode::icEmptyRect, true, false},
                      // A blank text has no bars whatever InvalidCode says.
                      TInvalidCase{"   ", TKPBarcodeInvalidCode::icDrawAnyway, false, false},
                      TInvalidCase{" A ", TKPBarcodeInvalidCode::icEmptyRect, false, false}));

// With icDrawAnyway the unusable character is encoded as a zero, so "12A4" must give the same bars
// as "1204". One row in the middle of the image is enough to compare, as the bars run straight
// through its height.
TEST_F(BarcodeTest, AnInvalidCodeIsDrawnAsItsZeros) {
    auto *invalid = NewBarcode(T::bcCode2OF5Interleaved, "12A4");
    invalid->SetInvalidCode(TKPBarcodeInvalidCode::icDrawAnyway);
    auto *zeros = NewBarcode(T::bcCode2OF5Interleaved, "1204");
    const auto a = invalid->CreateBitmap("12A4", 120, 20);
    const auto b = zeros->CreateBitmap("1204", 120, 20);
    // Equal bars do not make the code valid: IsInvalid still tells the two apart after drawing.
    EXPECT_TRUE(invalid->IsInvalid());
    EXPECT_FALSE(zeros->IsInvalid());
    for (int x = 0; x < 120; ++x)
        ASSERT_EQ(b->GetCanvas()->GetPixel(x, 10), a->GetCanvas()->GetPixel(x, 10)) << x;
}

struct TTextCase {
    TKPBarcodeTextOption Option;
    T Type;
    bool TypeAbove;
    int CodeBelow; // bar rows given up at the bottom, in blank heights / 2
};

class BarcodeTexts : public BarcodeTest, public ::testing::WithParamInterface<TTextCase> {};

// Checks from the pixel rows that the type text pushes the bars down and the code text shortens
// them. The bars must start exactly at top and reach exactly to bottom.
TEST_P(BarcodeTexts, MoveTheBarsOutOfTheirWay) {
    const TTextCase &c = GetParam();
    auto *barcode = NewBarcode(c.Type, "1234");
    barcode->SetShowText(c.Option);
    constexpr int h = 60;
    const auto image = barcode->CreateBitmap("1234", 300, h);
    // Row limits are derived from the text height on the image's own canvas, so they do not depend
    // on a particular font size.
    const int blank = image->GetCanvas()->TextHeight(" ");
    const int top = c.TypeAbove ? blank : 0;
    // Multiplies before dividing, so half a height is rounded down once. With blank = 13,
    // CodeBelow 1 gives 60 - 6 = 54 and CodeBelow 2 gives 60 - 13 = 47.
    const int bottom = h - blank * c.CodeBelow / 2;
    // Anything neither background nor bar counts as text, so smoothed edges of the letters count
    // too.
    const auto isText = [](TColor Color) { return Color != clWhite && Color != clBlue; };
    EXPECT_EQ(0, CountPixels(*image, Is(clBlue), 0, top));
    EXPECT_LT(0, CountPixels(*image, Is(clBlue), top, top + 1));
    EXPECT_LT(0, CountPixels(*image, Is(clBlue), bottom - 1, bottom));
    // The code text hides the lower part of the bars, but not all of it.
    if (c.CodeBelow == 0) {
        EXPECT_LT(0, CountPixels(*image, Is(clBlue), h - 1, h));
    }
    EXPECT_EQ(c.TypeAbove, CountPixels(*image, isText, 0, blank) > 0);
    // Looks at a full text height although bars may still fill the upper half of it; isText leaves
    // their blue out.
    EXPECT_EQ(c.CodeBelow > 0, CountPixels(*image, isText, h - blank, h) > 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, BarcodeTexts,
                         ::testing::Values(TTextCase{TKPBarcodeTextOption::boNone, T::bcEAN13, false, 0},
                                           TTextCase{TKPBarcodeTextOption::boType, T::bcEAN13, true, 0},
                                           TTextCase{TKPBarcodeTextOption::boCode, T::bcEAN13, false, 1},
                                           TTextCase{TKPBarcodeTextOption::boBoth, T::bcEAN13, true, 1},
                                           // PostNet gives the whole blank to the text.
                                           TTextCase{TKPBarcodeTextOption::boCode, T::bcPostNet, false, 2}));

TEST_F(BarcodeTest, TheCodeTextIsTheCaptionWithoutComputedCheckDigits) {
    auto *barcode = NewBarcode(T::bcEAN13, "590123412345");
    barcode->SetCheckSum(true);
    barcode->SetShowText(TKPBarcodeTextOption::boCode);
    barcode->SetBarColor(clWhite); // the text alone
    const auto image = barcode->CreateBitmap("590123412345", 400, 60);
    // Starts from an impossible extent. If no text were drawn, right - left + 1 would be -1 - 400
    // + 1 = -400, and the lower bound below would fail.
    int left = image->GetWidth(), right = -1;
    for (int y = 0; y < image->GetHeight(); ++y)
        for (int x = 0; x < image->GetWidth(); ++x)
            if (image->GetCanvas()->GetPixel(x, y) != clWhite)
                left = std::min(left, x), right = std::max(right, x);
    TCanvas &canvas = *image->GetCanvas();
    // The drawn extent may be no wider than the 12 digits of the caption but must exceed 11 of
    // them, so a computed 13th digit would show up as too wide and a lost digit as too narrow.
    EXPECT_LE(right - left + 1, canvas.TextWidth("590123412345"));
    EXPECT_GT(right - left + 1, canvas.TextWidth("59012341234"));
}

TEST_F(BarcodeTest, AlignmentPlacesTheBarsInTheImage) {
    auto *barcode = NewBarcode(T::bcCode2OF5Interleaved, "1234");
    // The width of the bars alone, without margins, since CreateBitmap is given the image size
    // directly.
    const int bars = barcode->GetImageWidth(barcode->GetBarData());
    constexpr int w = 200;
    const struct {
        TKPTextAlignment Alignment;
        int Left;
    } cases[] = {{TKPTextAlignment::taLeftJustify, 0},
                 {TKPTextAlignment::taJustify, 0},
                 {TKPTextAlignment::taRightJustify, w - bars},
                 {TKPTextAlignment::taCenter, (w - bars) / 2}};
    for (const auto &c : cases) {
        barcode->SetAlignment(c.Alignment);
        const auto image = barcode->CreateBitmap("1234", w, 20);
        // The pattern begins with a bar, so the first blue column is where the bars were placed.
        // Centring rounds down: 51 pixels of bars in 200 would start at column 74.
        EXPECT_EQ(c.Left, FirstColumn(*image, 10, clBlue)) << static_cast<int>(c.Alignment);
    }
}

TEST_F(BarcodeTest, VerticalOrientationsExchangeWidthAndHeightOnce) {
    auto *barcode = NewBarcode(T::bcCode39, "ABC");
    const int along = barcode->GetWidth();
    barcode->SetOrientation(TKPBarcodeOrientation::boBottomToTop);
    EXPECT_EQ(34, barcode->GetWidth());
    EXPECT_EQ(along, barcode->GetHeight());
    // Going from one vertical orientation to the other must not exchange the sizes again; only a
    // change between horizontal and vertical does.
    barcode->SetOrientation(TKPBarcodeOrientation::boTopToBottom);
    EXPECT_EQ(34, barcode->GetWidth());
    EXPECT_EQ(along, barcode->GetHeight());
    barcode->SetOrientation(TKPBarcodeOrientation::boLeftToRight);
    EXPECT_EQ(along, barcode->GetWidth());
    EXPECT_EQ(34, barcode->GetHeight());
}

// The design-time picture: the image turned counter-clockwise for boBottomToTop (its left end at
// the bottom) and clockwise for boTopToBottom, inside the margins.
TEST_F(BarcodeTest, VerticalCodesAreTurnedTheirWay) {
    for (const auto orientation :
         {TKPBarcodeOrientation::boBottomToTop, TKPBarcodeOrientation::boTopToBottom}) {
        auto *barcode = NewBarcode(T::bcCode39, "AB");
        barcode->SetOrientation(orientation);
        // The area left for the image once the margins are taken off. Its height is the length
        // along the code and its width the thickness, so flat is created with the two exchanged.
        const TRect target = ReduceRect(barcode->GetClientRect(), barcode->CalcMarginalPixels());
        const int length = RectHeight(target), thickness = RectWidth(target);
        const auto flat = barcode->CreateBitmap("AB", length, thickness);
        TBitmap picture(barcode->GetWidth(), barcode->GetHeight());
        barcode->PaintTo(*picture.GetCanvas(), 0, 0);
        const bool up = orientation == TKPBarcodeOrientation::boBottomToTop;
        // A middle row of the image, away from the design-time corner marks.
        const int row = thickness / 2;
        // Turning maps a row of the flat image to a column of the picture, counted from the left
        // when turned up and from the right when turned down. For a target 34 wide and 100 high at
        // (0, 0), row 17 and x = 0 land on (17, 99) going up and on (16, 0) going down.
        const int column = up ? target.Left + row : target.Right - 1 - row;
        for (int x = 0; x < length; ++x) {
            const int y = up ? target.Bottom - 1 - x : target.Top + x;
            ASSERT_EQ(flat->GetCanvas()->GetPixel(x, row), picture.GetCanvas()->GetPixel(column, y))
                << x << (up ? " up" : " down");
        }
    }
}

TEST_F(BarcodeTest, ATargetWithoutRoomDrawsNoImage) {
    auto *barcode = NewBarcode(T::bcCode39, "AB");
    // Must come before SetBounds: with auto-size on, the barcode would set its own width along the
    // code again.
    barcode->SetAutoSize(false);
    barcode->SetBounds(0, 0, 8, 34); // all of it margins
    TBitmap picture(8, 34);
    barcode->PaintTo(*picture.GetCanvas(), 0, 0);
    EXPECT_EQ(0, CountPixels(picture, Is(clBlue)));
    // An image larger than the limits is cut to them rather than allocated whole.
    const auto huge = barcode->CreateBitmap("AB", 1 << 30, 1 << 30);
    // Widened to 64 bits before multiplying, because the product of two large sides could overflow
    // an int and then pass the limit by accident.
    EXPECT_LE(int64_t{huge->GetWidth()} * huge->GetHeight(), TKPCustomBarcode::MaxImageArea);
    // A negative side yields an empty bitmap that can still be queried, not a null pointer.
    EXPECT_EQ(0, barcode->CreateBitmap("AB", -5, 10)->GetWidth());
}

TEST_F(BarcodeTest, TheRatioIsStoredOnlyWhenItIsNotTwo) {
    auto *barcode = NewBarcode(T::bcCode128B, "A");
    EXPECT_FALSE(barcode->IsRatio());
    barcode->SetRatio(2.5);
    EXPECT_TRUE(barcode->IsRatio());
}

TEST_F(BarcodeTest, AFormFileKeepsTheBarcodesSettings) {
    // This barcode keeps the default ratio while plain changes it, which is what the count of
    // stored ratios at the end depends on.
    auto *barcode = NewBarcode(T::bcEAN13, "590123412345");
    barcode->SetCheckSum(true);
    barcode->SetShowText(TKPBarcodeTextOption::boBoth);
    barcode->SetInvalidCode(TKPBarcodeInvalidCode::icCrossOut);
    barcode->GetMargins()->SetLeftMargin(2.5);
    auto *plain = NewBarcode(T::bcCode128B, "x");
    plain->SetRatio(2.5);
    plain->SetOrientation(TKPBarcodeOrientation::boTopToBottom);
    barcode->SetParent(Form);
    plain->SetParent(Form);
    const std::string text = ComponentToText(Form);
    // Loaded without an owner, so the unique_ptr deletes the root and the components that belong
    // to it.
    std::unique_ptr<TComponent> loaded(TextToComponent(text, nullptr));
    auto *first = dynamic_cast<TKPBarcode *>(loaded->FindComponent(barcode->GetName()));
    auto *second = dynamic_cast<TKPBarcode *>(loaded->FindComponent(plain->GetName()));
    ASSERT_NE(nullptr, first) << text;
    ASSERT_NE(nullptr, second) << text;
    EXPECT_EQ(T::bcEAN13, first->GetBarcodeType());
    EXPECT_TRUE(first->GetCheckSum());
    EXPECT_EQ(TKPBarcodeTextOption::boBoth, first->GetShowText());
    EXPECT_EQ(TKPBarcodeInvalidCode::icCrossOut, first->GetInvalidCode());
    EXPECT_EQ(2.5, first->GetMargins()->GetLeftMargin());
    EXPECT_EQ("590123412345", first->GetCaption());
    EXPECT_EQ(2.5, second->GetRatio());
    EXPECT_EQ(TKPBarcodeOrientation::boTopToBottom, second->GetOrientation());
    // The turned barcode must come back with the same bounds: loading the orientation next to the
    // stored size may not exchange width and height once more.
    EXPECT_EQ(plain->GetBoundsRect(), second->GetBoundsRect());
    // Writing the loaded form again must give identical text, which also covers stored properties
    // not compared one by one above.
    EXPECT_EQ(text, ComponentToText(loaded.get()));
    // The default ratio stays out of the file.
    EXPECT_EQ(1u, std::count_if(text.begin(), text.end(), [&, i = size_t{0}](char) mutable {
                  // The predicate ignores its character and steps i through the text, comparing
                  // the 8 characters of "Ratio = " at each position. The single match is the 2.5
                  // of plain.
                  return text.compare(i++, 8, "Ratio = ") == 0;
              }));
}

// --- The data-bound barcode -------------------------------------------------------------------

TEST_F(BarcodeTest, ADataBoundBarcodeDescribesItsSourceAtDesignTime) {
    auto *data = Create<TMemDataSet>(Form);
    data->AddField("Code", TFieldType::ftString, 20);
    data->Open();
    data->FindField("Code")->SetDisplayLabel("Item code");
    auto *source = Create<TDataSource>(Form);
    source->SetDataSet(data);
    auto *barcode = NewBarcode<TKPDBBarcode>(T::bcCode128B);
    // The text shown climbs in precedence as more is set: the control's name, then the formula in
    // parentheses or the field name, then the field's display label, then the friendly name.
    EXPECT_EQ(barcode->GetName(), barcode->GetFieldText());
    barcode->SetDataFormula("1 + 2");
    EXPECT_EQ("(1 + 2)", barcode->GetFieldText());
    // Field and formula exclude each other. Setting the field clears the formula here, and setting
    // a formula further down clears the field.
    barcode->SetDataField("Code");
    EXPECT_EQ("", barcode->GetDataFormula());
    EXPECT_EQ("Code", barcode->GetFieldText()); // no data set yet
    barcode->SetDataSource(source);
    EXPECT_EQ("Item code", barcode->GetFieldText());
    EXPECT_EQ("Item code", barcode->GetCaption());
    barcode->SetFriendlyName("Article");
    EXPECT_EQ("Article", barcode->GetFieldText());
    barcode->SetDataFormula("2");
    EXPECT_EQ("", barcode->GetDataField());
    // The barcode must let go of a source that is deleted before it, or the reads below would
    // follow a dangling pointer.
    delete source;
    EXPECT_EQ(nullptr, barcode->GetDataSource());
    EXPECT_EQ(nullptr, barcode->GetField());
}

// Adds a report with one detail band over two records, all owned by Form, so the inherited
// TearDown frees them as well.
struct BarcodeReportTest : BarcodeTest {
    void SetUp() override {
        // Has to run first, since it creates the Form that owns everything below.
        BarcodeTest::SetUp();
        Report = Create<TKPReport>(Form);
        Report->SetName("Report1");
        Report->SetShowProgress(false);
        Band = Create<TKPBand>(Form);
        Band->SetName("Detail");
        Band->SetParent(Report);
        Band->SetHeight(80);
        Data = Create<TMemDataSet>(Form);
        Data->SetName("Data");
        Data->AddField("Code", TFieldType::ftString, 20);
        Data->AddField("Count", TFieldType::ftInteger);
        Data->AppendRecord({TVariant("Ann"), TVariant(1234)});
        Data->AppendRecord({TVariant("Bob"), TVariant(7)});
        Data->Open();
        Source = Create<TDataSource>(Form);
        Source->SetName("Source");
        Source->SetDataSet(Data);
        // The report and its barcodes share this source, so the record the report stands on is
        // also the one a barcode reads.
        Report->SetDataSource(Source);
    }
    // Places a data-bound barcode on the band; its height of 60 fits the band's 80. An empty Field
    // leaves it without a field, for a test that sets a formula instead.
    TKPDBBarcode *NewDBBarcode(const std::string &Field) {
        auto *barcode = NewBarcode<TKPDBBarcode>(T::bcCode128B);
        barcode->SetParent(Band);
        barcode->SetModule(2);
        barcode->SetHeight(60);
        barcode->SetDataSource(Source);
        barcode->SetDataField(Field);
        return barcode;
    }
    // Used as failure text, so it gives an empty string when no message was caught instead of
    // indexing an empty list.
    std::string FirstMessage() const { return Shown.Messages.empty() ? "" : Shown.Messages[0]; }
    // Looks at the first page alone; each barcode that printed is expected there as one image
    // object.
    int ImageCount() const {
        int count = 0;
        const TKPGraphicSurface *page = Report->GetPages()->GetPages(0);
        for (int i = 0; i < page->GetObjectCount(); ++i)
            count += page->GetObjects(i)->GetKind() == TKPGraphicKind::gkImage;
        return count;
    }
    // The codes zbarimg reads on the first prepared page, sorted.
    std::vector<std::string> PageCodes() const {
        const TKPGraphicSurface *page = Report->GetPages()->GetPages(0);
        // Sized as the page is oriented and painted at scale 1 without offset, so page coordinates
        // are pixel coordinates.
        TBitmap picture(page->GetOrientedWidth(), page->GetOrientedHeight());
        TCanvas &canvas = *picture.GetCanvas();
        canvas.GetBrush()->SetColor(clWhite);
        // The page objects do not cover the whole page, and the reader needs a light ground around
        // the bars.
        canvas.FillRect({0, 0, picture.GetWidth(), picture.GetHeight()});
        for (int i = 0; i < page->GetObjectCount(); ++i)
            page->GetObjects(i)->PaintTo(canvas, 1, 1, 0, 0);
        // Must outlive the call to Decode, which reads the file saved in this folder.
        TTempFolder folder;
        const std::string file = folder.File("page.png");
        // The method returns a value, and a googletest ASSERT works only in functions returning
        // void; a failed save is therefore recorded and the method goes on.
        EXPECT_TRUE(picture.SaveToPngFile(file));
        std::vector<std::string> codes;
        // The added newline ends a last line that has none. The loop cuts off one line per round
        // and skips empty ones, so a surplus newline adds no code.
        std::string lines = Decode(file) + "\n";
        for (size_t end; (end = lines.find('\n')) != std::string::npos; lines.erase(0, end + 1))
            if (end)
                codes.push_back(lines.substr(0, end));
        // The order in which zbarimg reports symbols is not relied on, so expected lists are
        // written in string order.
        std::sort(codes.begin(), codes.end());
        return codes;
    }

    TKPReport *Report = nullptr;
    TKPBand *Band = nullptr;
    TMemDataSet *Data = nullptr;
    TDataSource *Source = nullptr;
    TMessageCatcher Shown;
};

TEST_F(BarcodeReportTest, PrintsTheCodeOfEachRecordAsOnePicture) {
    NewDBBarcode("Code");
    ASSERT_TRUE(Report->Prepare()) << FirstMessage();
    EXPECT_EQ(2, ImageCount());
    EXPECT_EQ((std::vector<std::string>{"CODE-128:Ann", "CODE-128:Bob"}), PageCodes());
}

TEST_F(BarcodeReportTest, BeforePrintChangesOrSuppressesTheCode) {
    auto *barcode = NewDBBarcode("Code");
    barcode->BeforeText = [](TObject *, std::string &Text, bool &PrintIt) {
        // Decided before the text is changed. After the append the text would be "Bob1", the
        // comparison would hold, and the second record would print too. As it stands, Ann prints
        // as "Ann1" and Bob is suppressed.
        PrintIt = Text != "Bob";
        Text += "1";
    };
    ASSERT_TRUE(Report->Prepare()) << FirstMessage();
    EXPECT_EQ(1, ImageCount());
    EXPECT_EQ((std::vector<std::string>{"CODE-128:Ann1"}), PageCodes());
}

TEST_F(BarcodeReportTest, AFormulaGivesTheCode) {
    Report->SetExpressionParser(Create<TKPExpressionParser>(Form));
    auto *barcode = NewDBBarcode("");
    // Evaluated for each record: 1234 gives 2468 and 7 gives 14. As strings "14" sorts before
    // "2468", hence the order expected below.
    barcode->SetDataFormula("Count * 2");
    ASSERT_TRUE(Report->Prepare()) << FirstMessage();
    EXPECT_EQ((std::vector<std::string>{"CODE-128:14", "CODE-128:2468"}), PageCodes());
}

TEST_F(BarcodeReportTest, AMissingFieldEndsThePreparationNamingTheControl) {
    auto *barcode = NewDBBarcode("Surname");
    EXPECT_FALSE(Report->Prepare());
    // An ASSERT, because the next check reads Messages[0]. Exactly one message also shows that the
    // missing field is not reported again for the second record.
    ASSERT_EQ(1u, Shown.Messages.size());
    EXPECT_TRUE(Contains(Shown.Messages[0], "Not found: " + barcode->GetName() + ".DataField \"Surname\""))
        << Shown.Messages[0];
}

} // namespace
} // namespace kp::test
