// The barcode controls: module widths, the rendering of a pattern into a bitmap, the design-time
// and print-time drawing, the auto-size along the code and the data binding.
#include "controls/KPBarcode.h"

#include "engine/KPContentPrint.h"
#include "engine/KPControlPublish.h"
#include "engine/KPCustomReport.h"
#include "engine/KPReport.h"
#include "engine/KPReportProps.h"
#include "engine/KPSite.h"
#include "foundation/KPGraphicSurface.h"
#include "foundation/KPUtils.h"
#include "platform/DB.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>

namespace kp {

namespace {

using T = TKPBarcodeType;

// The wide-to-narrow ratio a symbology's readers accept, when it has a limit.
bool RatioRange(TKPBarcodeType Type, double &Low, double &High) {
    // Low and High are set only when the result is true; for the other symbologies they stay as
    // they were, so a caller must test the result before reading them.
    switch (Type) {
    case T::bcCode2OF5Matrix:
        Low = 2.25, High = 3.0;
        return true;
    case T::bcCode2OF5Interleaved:
    case T::bcCode2OF5Industry:
    case T::bcCode39:
    case T::bcCode39Extended:
    case T::bcCodaBar:
    case T::bcEAN8:
    case T::bcEAN13:
    case T::bcUPC_A:
    case T::bcUPC_E0:
    case T::bcUPC_E1:
    case T::bcUPC_Supp2:
    case T::bcUPC_Supp5:
        Low = 2.0, High = 3.0;
        return true;
    default:
        return false;
    }
}

// A module width: at least one pixel, and within the signed 8 bits it is kept in (a large Module
// and Ratio would otherwise wrap to a negative width).
int8_t ModuleWidth(int Pixels) {
    return static_cast<int8_t>(std::clamp(Pixels, 1, 127));
}

// Leaves the canvas brush solid and in Color, so code that draws afterwards has to set the brush
// it needs.
void FillArea(TCanvas &Canvas, const TRect &R, TColor Color) {
    Canvas.GetBrush()->SetColor(Color);
    Canvas.GetBrush()->SetStyle(TBrushStyle::bsSolid);
    Canvas.FillRect(R);
}

// Text on the image's colour, centred on the bars, with its top at Top.
void DrawCentredText(TCanvas &Canvas, const std::string &Text, const TRect &Bars, int Top, TColor Color) {
    Canvas.GetBrush()->SetColor(Color);
    Canvas.GetBrush()->SetStyle(TBrushStyle::bsSolid);
    // For bars from 10 to 110 and a text 40 wide this gives (10 + 110 - 40) / 2 = 40, so the text
    // covers 40 to 80. A text wider than the bars sticks out equally on both sides.
    Canvas.TextOut((Bars.Left + Bars.Right - Canvas.TextWidth(Text)) / 2, Top, Text);
}

// The ends are set in by the pen's width so that the thick strokes stay inside R; the extra 1 is
// there because Right and Bottom lie just outside the rectangle. For a side from 0 to 100 the
// strokes run between 4 and 95.
void CrossOut(TCanvas &Canvas, const TRect &R) {
    constexpr int w = 4;
    TPen &pen = *Canvas.GetPen();
    pen.SetColor(clRed);
    pen.SetWidth(w);
    pen.SetStyle(TPenStyle::psSolid);
    Canvas.MoveTo(R.Left + w, R.Top + w);
    Canvas.LineTo(R.Right - w - 1, R.Bottom - w - 1);
    Canvas.MoveTo(R.Right - w - 1, R.Top + w);
    Canvas.LineTo(R.Left + w, R.Bottom - w - 1);
}

bool ShowsType(TKPBarcodeTextOption Option) {
    return Option == TKPBarcodeTextOption::boType || Option == TKPBarcodeTextOption::boBoth;
}

bool ShowsCode(TKPBarcodeTextOption Option) {
    return Option == TKPBarcodeTextOption::boCode || Option == TKPBarcodeTextOption::boBoth;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TKPCustomBarcode

TKPCustomBarcode::TKPCustomBarcode(TComponent *AOwner)
    : TKPCustomControl(AOwner), FMargins(std::make_unique<TKPMargins>(this)) {
    FMargins->SetDefaults(1, 0, 1, 0);
}

TKPCustomBarcode::~TKPCustomBarcode() {
    // Called from the destructor's body, while FMargins and the other members still exist. The
    // data-bound class does the same in its own destructor, so tearing down one of its objects
    // comes through here a second time.
    BeforeDestruction();
}

void TKPCustomBarcode::AfterConstruction() {
    TKPCustomControl::AfterConstruction();
    TPoint size{GetWidth(), GetHeight()};
    CalcSize(size);
    SetBounds(GetLeft(), GetTop(), size.X, 34);
    // The direction is set before auto-size is switched on, so an adjustment that the switch
    // causes already works on the width and leaves the height of 34 alone.
    SetAutoSizeDir({TKPAutoSizeDirType::asWidthDir});
    SetAutoSize(true);
}

void TKPCustomBarcode::Loaded() {
    TKPCustomControl::Loaded();
    // CalcSize skips the sizing along the code while a form is being read, so it is made up for
    // here, once type, module, ratio and text are all known.
    AdjustBounds();
}

// For the setters whose property changes the pattern or the module widths, and with them the
// length of the code. Setters that change only the look call Invalidate alone.
void TKPCustomBarcode::AdjustAndRepaint() {
    AdjustBounds();
    Invalidate();
}

void TKPCustomBarcode::SetBarcodeType(TKPBarcodeType Value) {
    if (FEncoder.BarcodeType == Value)
        return;
    FEncoder.BarcodeType = Value;
    AdjustAndRepaint();
}

void TKPCustomBarcode::SetBarColor(TColor Value) {
    if (FBarColor == Value)
        return;
    FBarColor = Value;
    Invalidate();
}

void TKPCustomBarcode::SetShowText(TKPBarcodeTextOption Value) {
    if (FShowText == Value)
        return;
    FShowText = Value;
    Invalidate();
}

void TKPCustomBarcode::SetOrientation(TKPBarcodeOrientation Value) {
    if (FOrientation == Value)
        return;
    // A form file holds the bounds already turned.
    const bool turns = IsVertical() != (Value != TKPBarcodeOrientation::boLeftToRight);
    // Width and height are exchanged only between lying and standing: 120 by 34 becomes 34 by 120,
    // while a change from bottom-to-top to top-to-bottom keeps the bounds. The comparison needs
    // the old orientation, so FOrientation is assigned only afterwards.
    if (turns && !IsLoading())
        SetBounds(GetLeft(), GetTop(), GetHeight(), GetWidth());
    FOrientation = Value;
    AdjustAndRepaint();
}

void TKPCustomBarcode::SetMargins(TKPMargins *Value) {
    // The values are copied into the control's own margins object, so the caller keeps Value.
    // Null, or the control's own object, changes nothing.
    if (Value && Value != FMargins.get())
        FMargins->Assign(Value);
    Invalidate();
}

void TKPCustomBarcode::SetModule(int Value) {
    // A module outside 1 to 49 is ignored without an error, and the old one stays.
    if (FModule == Value || Value < 1 || Value > 49)
        return;
    FModule = Value;
    AdjustAndRepaint();
}

void TKPCustomBarcode::SetRatio(double Value) {
    // A ratio that is no number would give no width at all.
    if (FRatio == Value || !std::isfinite(Value))
        return;
    // Kept as given, even outside the range of the current symbology; MakeModules brings it into
    // range when a pattern is next made.
    FRatio = Value;
    AdjustAndRepaint();
}

void TKPCustomBarcode::SetCheckSum(bool Value) {
    if (FEncoder.CheckSum == Value)
        return;
    FEncoder.CheckSum = Value;
    AdjustAndRepaint();
}

void TKPCustomBarcode::SetCheckSumMethod(TKPBarcodeCheckSumMethod Value) {
    if (FEncoder.CheckSumMethod == Value)
        return;
    FEncoder.CheckSumMethod = Value;
    AdjustAndRepaint();
}

void TKPCustomBarcode::SetInvalidCode(TKPBarcodeInvalidCode Value) {
    if (FInvalidCode == Value)
        return;
    FInvalidCode = Value;
    Invalidate();
}

void TKPCustomBarcode::MakeModules() {
    // The limited ratio is written back to the property, so it outlasts a change of type: a ratio
    // of 2.0 becomes 2.25 under bcCode2OF5Matrix and stays 2.25 when another type is chosen.
    if (double low, high; RatioRange(FEncoder.BarcodeType, low, high))
        FRatio = std::clamp(FRatio, low, high);
    // The four widths are narrow, wide, one and a half times wide and twice wide. Module 2 with
    // ratio 2.5 gives 2, 5, 7 and 10, the half pixel being dropped. Module 49 with ratio 3 would
    // give a wide of 147, which is held at 127, and the two larger widths end at 127 as well.
    const int wide = ModuleWidth(Round(FModule * FRatio));
    FModules = {ModuleWidth(FModule), static_cast<int8_t>(wide), ModuleWidth(wide * 3 / 2),
                ModuleWidth(2 * wide)};
}

// Encodes the control's caption, whatever Text holds, and prepares everything that depends on it:
// the widths in FModules, which GetBarInfo reads, and the encoder's Invalid flag. It must
// therefore run before GetImageWidth and before validity is asked for.
std::string TKPCustomBarcode::GetBarData(const std::string & /*Text*/) {
    MakeModules();
    const std::string caption = GetCaption();
    const bool cut = caption.size() > MaxTextLength;
    // The encoder gets a view into caption, so that string has to live until Encode returns. A
    // longer text is encoded up to MaxTextLength characters and then marked invalid; the mark is
    // joined to the encoder's own verdict afterwards, so neither hides the other.
    std::string pattern = FEncoder.Encode(std::string_view(caption).substr(0, MaxTextLength));
    FEncoder.Invalid = FEncoder.Invalid || cut;
    return pattern;
}

// Reads one pattern character: its group gives the kind of line and its place in the group the
// index into FModules, so '7' is the third width. The names mislead: CreateBitmap paints blFilled
// in the control's colour, as a gap, and blNotFilled in the bar colour. So '0' to '3' are gaps,
// '5' to '8' full bars and 'A' to 'D' short bars.
void TKPCustomBarcode::GetBarInfo(char Ch, int &Width, TKPBarcodeLineType &LineType) const {
    const auto width = [this](int Index) { return static_cast<int>(FModules[static_cast<size_t>(Index)]); };
    if (Ch >= '0' && Ch <= '3') {
        Width = width(Ch - '0');
        LineType = TKPBarcodeLineType::blFilled;
    } else if (Ch >= '5' && Ch <= '8') {
        Width = width(Ch - '5');
        LineType = TKPBarcodeLineType::blNotFilled;
    } else if (Ch >= 'A' && Ch <= 'D') {
        Width = width(Ch - 'A');
        LineType = TKPBarcodeLineType::blHalfFilled;
    } else {
        // A character outside the three groups counts as a narrow bar, so Width and LineType are
        // set on every path.
        Width = width(0);
        LineType = TKPBarcodeLineType::blNotFilled;
    }
}

int TKPCustomBarcode::GetImageWidth(const std::string &BarData) const {
    // Added up in 64 bits and limited to the int range only at the end, so a long pattern cannot
    // overflow. With widths 2, 5, 7 and 10 the pattern "5061" measures 2 + 2 + 5 + 5 = 14.
    int64_t sum = 0;
    for (const char c : BarData) {
        int width;
        TKPBarcodeLineType type;
        GetBarInfo(c, width, type);
        sum += width;
    }
    return ClampToInt(static_cast<double>(sum));
}

// The result holds four thicknesses in pixels, one for each side, and is no rectangle on the
// control; it is meant for ReduceRect and for the sums in CalcSize.
TRect TKPCustomBarcode::CalcMarginalPixels() const {
    return {MillimetresToPixels(FMargins->GetLeftMargin()), MillimetresToPixels(FMargins->GetTopMargin()),
            MillimetresToPixels(FMargins->GetRightMargin()),
            MillimetresToPixels(FMargins->GetBottomMargin())};
}

// Draws the code lying, from left to right, whatever the orientation; TurnedImage rotates the
// result. The caller owns the bitmap, which can be smaller than asked for when a size limit
// applies.
std::unique_ptr<TBitmap> TKPCustomBarcode::CreateBitmap(const std::string &Text, int Width, int Height) {
    // The width is limited first, and the height then to what the area limit leaves for that
    // width. A width of 0 is counted as 1 in the division, so an empty image does not divide by
    // zero.
    const int w = std::clamp(Width, 0, MaxImageSide);
    const int h =
        std::clamp<int64_t>(Height, 0, std::min<int64_t>(MaxImageSide, MaxImageArea / std::max(w, 1)));
    auto bitmap = std::make_unique<TBitmap>(w, h);
    bitmap->SetPixelFormat(TPixelFormat::pf32bit);
    TCanvas &canvas = *bitmap->GetCanvas();
    canvas.SetFont(GetFont());
    FillArea(canvas, {0, 0, w, h}, GetColor());
    // Has to come before the measuring and the IsInvalid tests below, which use the module widths
    // and the flag it sets.
    const std::string pattern = GetBarData(Text);

    TRect bars{0, 0, w, h};
    const int blank = canvas.TextHeight(" ");
    // The type takes a whole text line off the top of the bars.
    if (ShowsType(FShowText))
        bars.Top += blank;
    // The code's text stands on the image's bottom line, but the bars give up only half a line, so
    // its upper half covers their feet: with a line of 14 the bars end 7 above the bottom and the
    // text starts 14 above it. PostNet gives up the whole line, which keeps its bars clear of the
    // text.
    if (ShowsCode(FShowText))
        bars.Bottom -= FEncoder.BarcodeType == TKPBarcodeType::bcPostNet ? blank : blank / 2;
    const int barsWidth = GetImageWidth(pattern);
    bars.Left = AlignedLeft(GetAlignment(), bars, barsWidth);
    // The right edge follows from the pattern and not from the image, so the texts and the cross
    // are placed by the bars' true extent.
    bars.Right = bars.Left + barsWidth;

    // An invalid code loses its bars only under icEmptyRect; icCrossOut draws them and puts the
    // cross on top, and icDrawAnyway treats them like valid ones. A blank text gets no bars under
    // any setting, even if the encoder returned a pattern.
    if ((!IsInvalid() || FInvalidCode != TKPBarcodeInvalidCode::icEmptyRect) && !Trim(Text).empty()) {
        int x = bars.Left;
        for (const char c : pattern) {
            int width;
            TKPBarcodeLineType type;
            GetBarInfo(c, width, type);
            // A short bar stands on the same foot as the others and takes two fifths of their
            // height: 20 of 50 pixels.
            const int top = type == TKPBarcodeLineType::blHalfFilled
                                ? bars.Bottom - (bars.Bottom - bars.Top) * 2 / 5
                                : bars.Top;
            FillArea(canvas, {x, top, x + width, bars.Bottom},
                     type == TKPBarcodeLineType::blFilled ? GetColor() : FBarColor);
            x += width;
        }
    }
    if (IsInvalid() && FInvalidCode == TKPBarcodeInvalidCode::icCrossOut)
        CrossOut(canvas, bars);
    if (ShowsType(FShowText))
        DrawCentredText(canvas, GetTypeText(), bars, 0, GetColor());
    // The added space means that the string measured is never empty.
    if (ShowsCode(FShowText))
        DrawCentredText(canvas, Text, bars, h - canvas.TextHeight(Text + " "), GetColor());
    return bitmap;
}

std::unique_ptr<TBitmap> TKPCustomBarcode::TurnedImage(const TRect &Target) {
    int w = RectWidth(Target);
    int h = RectHeight(Target);
    // CreateBitmap wants the length of the code as its width. A standing target of 34 by 120 is
    // drawn as 120 by 34, and the quarter turn brings it back to 34 by 120.
    if (IsVertical())
        std::swap(w, h);
    // Margins can use up the whole area; the null result tells painting and printing that there is
    // no image to place.
    if (w <= 0 || h <= 0)
        return nullptr;
    auto image = CreateBitmap(GetCaption(), w, h);
    switch (FOrientation) {
    case TKPBarcodeOrientation::boBottomToTop:
        return RotatedBitmap(*image, 90);
    case TKPBarcodeOrientation::boTopToBottom:
        return RotatedBitmap(*image, -90);
    default:
        return image;
    }
}

TPoint TKPCustomBarcode::ImagePlace(const TRect &Target, const TBitmap &Image) const {
    return {AlignedLeft(GetAlignment(), Target, Image.GetWidth()),
            AlignedTop(GetLayout(), Target, Image.GetHeight())};
}

void TKPCustomBarcode::CalcSize(TPoint &Size) {
    TKPCustomControl::CalcSize(Size);
    // A form file gives the properties one by one: sized once all are read (Loaded).
    if (!GetAutoSize() || IsLoading())
        return;
    const TRect margins = CalcMarginalPixels();
    const TRect borders = GetBorders()->DrawnSides(1);
    // GetBarData runs inside the sum and renews the widths before GetImageWidth adds them up. The
    // sum is made in double, since the image width alone may already be the largest int. A pattern
    // of 100 with side margins of 4 and no borders gives 100 + 1 + 8 = 109.
    const int along = ClampToInt(static_cast<double>(GetImageWidth(GetBarData())) + 1 + margins.Left +
                                 margins.Right + borders.Left + borders.Right);
    (IsVertical() ? Size.Y : Size.X) = along;
}

void TKPCustomBarcode::InternalPaint() {
    PaintAsCustomControl();
    const TRect target = ReduceRect(GetClientRect(), CalcMarginalPixels());
    if (const auto image = TurnedImage(target)) {
        const TPoint at = ImagePlace(target, *image);
        GetCanvas()->Draw(at.X, at.Y, image.get());
    }
}

void TKPCustomBarcode::InternalPrint() {
    TKPCustomControl::InternalPrint();
    // The same steps as InternalPaint, but over the print area, so the image is made anew for the
    // size it has on the page.
    const TRect target = ReduceRect(CalcPrintClientRect(), CalcMarginalPixels());
    const auto image = TurnedImage(target);
    if (!image)
        return;
    const TPoint at = ImagePlace(target, *image);
    BeginContentGroup(*this).Draw(at.X, at.Y, image.get(), false);
}

// ---------------------------------------------------------------------------------------------
// TKPCustomDBBarcode

TKPCustomDBBarcode::~TKPCustomDBBarcode() {
    BeforeDestruction();
}

std::string TKPCustomDBBarcode::InternalMakeCaption() {
    // The field's text stands in for the caption, so encoding, sizing and drawing need no version
    // of their own for bound data.
    return GetFieldText();
}

// ---------------------------------------------------------------------------------------------
// Registration

namespace {

// The leaves' shared list; Extra adds the leaf's own properties at its end.
template <typename B, typename E> void PublishBarcode(TClassBuilder<B> Builder, bool Caption, E Extra) {
    auto p = PublishControl(std::move(Builder));
    p.Builder()
        .Enum("BarcodeType", &B::GetBarcodeType, &B::SetBarcodeType, TKPBarcodeType::bcCode2OF5Interleaved)
        .Int("BarColor", &B::GetBarColor, &B::SetBarColor, clBlack)
        .TypeName("TColor")
        .Bool("CheckSum", &B::GetCheckSum, &B::SetCheckSum, false)
        .Enum("CheckSumMethod", &B::GetCheckSumMethod, &B::SetCheckSumMethod,
              TKPBarcodeCheckSumMethod::cmModule10)
        .Enum("InvalidCode", &B::GetInvalidCode, &B::SetInvalidCode, TKPBarcodeInvalidCode::icEmptyRect)
        .Object("Margins", &B::GetMargins, &B::SetMargins)
        .Int("Module", &B::GetModule, &B::SetModule, 1)
        .Enum("Orientation", &B::GetOrientation, &B::SetOrientation, TKPBarcodeOrientation::boLeftToRight)
        .Float("Ratio", &B::GetRatio, &B::SetRatio)
        .NoDefault()
        .Stored(&B::IsRatio)
        .Enum("ShowText", &B::GetShowText, &B::SetShowText, TKPBarcodeTextOption::boNone);
    p.Align().Alignment().Anchors().AutoSize(true).Behavior().Borders();
    // Left out for the data-bound control, whose caption comes from its field.
    if (Caption)
        p.Caption();
    p.Color().Constraints().FontToEvents();
    Extra(p.Builder());
}

} // namespace

void RegisterKPBarcodeClasses() {
    // The static's initialiser runs once, on the first call, so the function may be called
    // repeatedly. The report classes come first, because the barcode classes build on them.
    static const bool done = [] {
        RegisterKPReportClasses();
        // The names carry no values, so their order has to match the order of the enum's
        // declaration; a new type needs its name at the same place in both. The same goes for the
        // enums below.
        RegisterEnum<TKPBarcodeType>("TKPBarcodeType", {"bcCode2OF5Interleaved",
                                                        "bcCode2OF5Industry",
                                                        "bcCode2OF5Matrix",
                                                        "bcCode39",
                                                        "bcCode39Extended",
                                                        "bcCode128A",
                                                        "bcCode128B",
                                                        "bcCode128C",
                                                        "bcCode93",
                                                        "bcCode93Extended",
                                                        "bcMSI",
                                                        "bcPostNet",
                                                        "bcCodaBar",
                                                        "bcEAN8",
                                                        "bcEAN13",
                                                        "bcUPC_A",
                                                        "bcUPC_E0",
                                                        "bcUPC_E1",
                                                        "bcUPC_Supp2",
                                                        "bcUPC_Supp5",
                                                        "bcEAN128A",
                                                        "bcEAN128B",
                                                        "bcEAN128C"});
        RegisterEnum<TKPBarcodeTextOption>("TKPBarcodeTextOption", {"boNone", "boCode", "boType", "boBoth"});
        RegisterEnum<TKPBarcodeCheckSumMethod>("TKPBarcodeCheckSumMethod", {"cmNone", "cmModule10"});
        RegisterEnum<TKPBarcodeOrientation>("TKPBarcodeOrientation",
                                            {"boLeftToRight", "boBottomToTop", "boTopToBottom"});
        RegisterEnum<TKPBarcodeInvalidCode>("TKPBarcodeInvalidCode",
                                            {"icEmptyRect", "icCrossOut", "icDrawAnyway"});
        // Each ancestor is registered before the classes that name it as their parent. These two
        // get no published properties here; the two leaves below do.
        RegisterClass<TKPCustomBarcode, TKPCustomControl>("TKPCustomBarcode");
        RegisterClass<TKPCustomDBBarcode, TKPCustomBarcode>("TKPCustomDBBarcode");
        PublishBarcode(RegisterClass<TKPBarcode, TKPCustomBarcode>("TKPBarcode").Factory(), true,
                       PublishNothing<TKPBarcode>);
        PublishBarcode(RegisterClass<TKPDBBarcode, TKPCustomDBBarcode>("TKPDBBarcode").Factory(), false,
                       PublishDataSource<TKPDBBarcode>);
        return true;
    }();
    (void)done;
}

} // namespace kp
