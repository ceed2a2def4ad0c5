// The canvas bridge between the metafile's codes and the platform canvas. Code tables are written
// out once per direction so that an unknown value in either direction falls to the type's default
// instead of indexing past a table; everything here is free of state.
#include "foundation/KPMetaVCL.h"

#include "foundation/KPUtils.h"

#include <algorithm>
#include <cmath>

namespace kp {

namespace {

// Ordinal of a platform enumeration to a 1-based code, Default when out of range.
template <typename E> uint8_t ToCode(E Value, int Count, uint8_t Default) {
    // Codes start at 1, so with Count 7 ordinal 0 gives code 1, ordinal 6 gives code 7, and
    // ordinal 7 or a negative one gives Default.
    const int ordinal = static_cast<int>(Value);
    return ordinal >= 0 && ordinal < Count ? static_cast<uint8_t>(ordinal + 1) : Default;
}

// The inverse of ToCode. Code 0 is no ordinal's code and falls to Default like a code above Count,
// so the cast only sees ordinals 0 to Count - 1.
template <typename E> E FromCode(uint8_t Code, int Count, E Default) {
    return Code >= 1 && Code <= Count ? static_cast<E>(Code - 1) : Default;
}

// Keeps the low four style bits in both directions, so a stray higher bit neither reaches a page
// nor comes back from one.
constexpr TKPMetaFontStyles FontStyleBits = 0x0F;

// Dash units of the platform pen styles, drawn and skipped in turn, starting with drawn.
struct TDashPattern {
    // Number of Units in use. It is even in every pattern, so starting over at unit 0 falls on a
    // drawn unit again; 0 means there is nothing to dash.
    int Count;
    uint8_t Units[6];
};

// Styles without an entry, psSolid among them, get a Count of 0, which makes CanvasLineToEx leave
// the line to the platform.
TDashPattern DashPattern(TPenStyle Style) {
    switch (Style) {
    case TPenStyle::psDash:
        return {2, {3, 1}};
    case TPenStyle::psDot:
        return {2, {1, 1}};
    case TPenStyle::psDashDot:
        return {4, {2, 1, 1, 1}};
    case TPenStyle::psDashDotDot:
        return {6, {3, 1, 1, 1, 1, 1}};
    default:
        return {0, {}};
    }
}

// The tags must stay three characters long: FromMetaGraphic compares exactly the first three bytes
// and takes all that follows as the picture.
const char TagNil[] = "NIL";
const char TagBmp[] = "BMP";
const char TagIco[] = "ICO";

std::string TaggedStream(const char *Tag, const TGraphic &Graphic) {
    TStringStream stream;
    Graphic.SaveToStream(stream);
    return std::string(Tag) + stream.DataString();
}

// The names are joined without a separator in this fixed order, so bold and italic give
// "BoldItalic" and a plain font gives empty text.
std::string FontStylesText(TFontStyles Styles) {
    std::string text;
    if (Styles.Contains(TFontStyle::fsBold))
        text += "Bold";
    if (Styles.Contains(TFontStyle::fsItalic))
        text += "Italic";
    if (Styles.Contains(TFontStyle::fsUnderline))
        text += "Underline";
    if (Styles.Contains(TFontStyle::fsStrikeOut))
        text += "StrikeOut";
    return text;
}

// No real line needs more; a damaged page with a huge rectangle must not keep painting busy.
constexpr int MaxJustifyBlanks = 4096;

// Widens word gaps one blank at a time until the text plus one blank no longer fits in Limit.
void JustifyText(TCanvas &Canvas, std::string &Text, int Limit) {
    // A blank without width would never bring the text nearer the limit.
    if (Canvas.TextWidth(" ") <= 0)
        return;
    // The position lives outside the loop and is handed to every IterateJustification call
    // together with the text, so the calls work on shared state.
    int index = static_cast<int>(Text.size());
    // The text is measured with the next blank already added, so a widening is made only when
    // there is still room for it.
    for (int blanks = 0; blanks < MaxJustifyBlanks && Canvas.TextWidth(Text + " ") <= Limit; ++blanks) {
        if (!IterateJustification(Text, index))
            return;
    }
}

// The part [First, Last] of a line's length (from Start along the angle) that lies in Box; false
// when none does. Dashes outside it are not walked, so a far-reaching line cannot keep painting
// busy with millions of invisible dashes.
bool VisibleSpan(TPoint Start, double CosA, double SinA, double Length, const TRect &Box, double &First,
                 double &Last) {
    // The span starts as the whole line, and each slab can only narrow it.
    First = 0;
    Last = Length;
    // One slab: P * t <= Q.
    const auto slab = [&](double P, double Q) {
        // The line runs parallel to this edge, so it lies on one side of it for its whole length
        // and the sign of Q alone decides.
        if (std::abs(P) < 1e-12)
            return Q >= 0;
        // Dividing by a negative P turns the inequality round, so such an edge bounds the span
        // from below and the others bound it from above. A line going right from X 0 towards a box
        // with Left 100 has P = -1 and Q = -100, which moves First to 100.
        if (P < 0)
            First = std::max(First, Q / P);
        else
            Last = std::min(Last, Q / P);
        return First <= Last;
    };
    // The four edges in turn: left, right, top, bottom. The first one that leaves the span empty
    // ends the test.
    return slab(-CosA, double(Start.X) - Box.Left) && slab(CosA, double(Box.Right) - Start.X) &&
           slab(-SinA, double(Start.Y) - Box.Top) && slab(SinA, double(Box.Bottom) - Start.Y);
}

} // namespace

// Record copies.

TKPMetaRect ToMetaRect(const TRect &Rect) {
    return {Rect.Left, Rect.Top, Rect.Right, Rect.Bottom};
}

TRect FromMetaRect(const TKPMetaRect &Rect) {
    return {Rect.Left, Rect.Top, Rect.Right, Rect.Bottom};
}

TKPMetaPoint ToMetaPoint(const TPoint &Point) {
    return {Point.X, Point.Y};
}

TPoint FromMetaPoint(const TKPMetaPoint &Point) {
    return {Point.X, Point.Y};
}

TKPMetaPointArray ToMetaPointArray(std::span<const TPoint> Points) {
    TKPMetaPointArray result;
    result.reserve(Points.size());
    for (const TPoint &point : Points)
        result.push_back(ToMetaPoint(point));
    return result;
}

TPointArray FromMetaPointArray(const TKPMetaPointArray &Points) {
    TPointArray result;
    result.reserve(Points.size());
    for (const TKPMetaPoint &point : Points)
        result.push_back(FromMetaPoint(point));
    return result;
}

// Value conversions.

TKPMetaColor ToMetaColor(TColor Color) {
    // A system colour is an index rather than a mix of channels, so it has to be resolved before
    // red, green and blue are taken from it.
    const TColor rgb = ColorToRGB(Color);
    return MetaColor(uint8_t(GetRValue(rgb)), uint8_t(GetGValue(rgb)), uint8_t(GetBValue(rgb)));
}

TColor FromMetaColor(const TKPMetaColor &Color) {
    return RGB(Color.Red, Color.Green, Color.Blue);
}

TKPMetaPenMode ToMetaPenMode(TPenMode Mode) {
    return ToCode(Mode, 16, 5);
}

TPenMode FromMetaPenMode(TKPMetaPenMode Mode) {
    return FromCode(Mode, 16, TPenMode::pmCopy);
}

TKPMetaPenStyle ToMetaPenStyle(TPenStyle Style) {
    return ToCode(Style, 7, 1);
}

TPenStyle FromMetaPenStyle(TKPMetaPenStyle Style) {
    return FromCode(Style, 7, TPenStyle::psSolid);
}

TKPMetaBrushStyle ToMetaBrushStyle(TBrushStyle Style) {
    return ToCode(Style, 8, 1);
}

TBrushStyle FromMetaBrushStyle(TKPMetaBrushStyle Style) {
    return FromCode(Style, 8, TBrushStyle::bsSolid);
}

// Unlike the other codes, a charset is not shifted by one and has no default: its byte goes
// through unchanged both ways.
uint8_t ToMetaFontCharset(TFontCharset Charset) {
    return Charset;
}

TFontCharset FromMetaFontCharset(uint8_t Charset) {
    return Charset;
}

TKPMetaFontPitch ToMetaFontPitch(TFontPitch Pitch) {
    return ToCode(Pitch, 3, 1);
}

TFontPitch FromMetaFontPitch(TKPMetaFontPitch Pitch) {
    return FromCode(Pitch, 3, TFontPitch::fpDefault);
}

// Styles are a set of bits, not an ordinal, so they are masked instead of going through ToCode.
TKPMetaFontStyles ToMetaFontStyles(TFontStyles Styles) {
    return static_cast<TKPMetaFontStyles>(Styles.Bits() & FontStyleBits);
}

TFontStyles FromMetaFontStyles(TKPMetaFontStyles Styles) {
    return TFontStyles::FromBits(Styles & FontStyleBits);
}

TKPMetaTextAlignment ToMetaTextAlignment(int Alignment) {
    return Alignment >= 0 && Alignment <= 3 ? static_cast<TKPMetaTextAlignment>(Alignment + 1) : 1;
}

int FromMetaTextAlignment(TKPMetaTextAlignment Alignment) {
    // Code 1 needs no case of its own, as left is also the answer for unknown codes; code 4 gives
    // 3.
    return Alignment >= 2 && Alignment <= 4 ? Alignment - 1 : 0;
}

// The codes do not follow the ordinals: 1 becomes 3, 2 stays 2 and 3 becomes 4, so adding one
// would swap centre and bottom. FromMetaTextLayout must mirror any change here.
TKPMetaTextLayout ToMetaTextLayout(int Layout) {
    switch (Layout) {
    case 1:
        return 3;
    case 2:
        return 2;
    case 3:
        return 4;
    default:
        return 1;
    }
}

int FromMetaTextLayout(TKPMetaTextLayout Layout) {
    switch (Layout) {
    case 2:
        return 2;
    case 3:
        return 1;
    case 4:
        return 3;
    default:
        return 0;
    }
}

// Object conversions.

void ToMetaPen(const TPen &Pen, TKPMetaPen &MetaPen) {
    MetaPen.SetColor(ToMetaColor(Pen.GetColor()));
    MetaPen.SetMode(ToMetaPenMode(Pen.GetMode()));
    MetaPen.SetStyle(ToMetaPenStyle(Pen.GetStyle()));
    MetaPen.SetWidth(Pen.GetWidth());
}

void ToMetaBrush(const TBrush &Brush, TKPMetaBrush &MetaBrush) {
    MetaBrush.SetColor(ToMetaColor(Brush.GetColor()));
    MetaBrush.SetStyle(ToMetaBrushStyle(Brush.GetStyle()));
}

void ToMetaFont(const TFont &Font, TKPMetaFont &MetaFont) {
    MetaFont.SetPixelsPerInch(Font.GetPixelsPerInch());
    MetaFont.SetCharset(ToMetaFontCharset(Font.GetCharset()));
    MetaFont.SetColor(ToMetaColor(Font.GetColor()));
    MetaFont.SetHeight(Font.GetHeight());
    MetaFont.SetName(Font.GetName());
    MetaFont.SetPitch(ToMetaFontPitch(Font.GetPitch()));
    MetaFont.SetSize(Font.GetSize());
    MetaFont.SetStyle(ToMetaFontStyles(Font.GetStyle()));
}

void FromMetaPen(const TKPMetaPen &MetaPen, TPen &Pen) {
    Pen.SetColor(FromMetaColor(MetaPen.GetColor()));
    Pen.SetMode(FromMetaPenMode(MetaPen.GetMode()));
    Pen.SetStyle(FromMetaPenStyle(MetaPen.GetStyle()));
    Pen.SetWidth(MetaPen.GetWidth());
}

void FromMetaBrush(const TKPMetaBrush &MetaBrush, TBrush &Brush) {
    Brush.SetColor(FromMetaColor(MetaBrush.GetColor()));
    Brush.SetStyle(FromMetaBrushStyle(MetaBrush.GetStyle()));
}

void FromMetaFont(const TKPMetaFont &MetaFont, TFont &Font, double Factor) {
    const auto ppi = [](int value) { return value == 0 ? 96 : value; };
    Font.SetCharset(FromMetaFontCharset(MetaFont.GetCharset()));
    Font.SetColor(FromMetaColor(MetaFont.GetColor()));
    // A descriptor off any page has no name; the canvas keeps its own then.
    const std::string name = MetaFont.GetName();
    if (!name.empty())
        Font.SetName(name);
    Font.SetPitch(FromMetaFontPitch(MetaFont.GetPitch()));
    // A page may claim any size and resolution: ask for no more than the platform draws, so that
    // a damaged page cannot make every measurement of its texts huge.
    const double limit = MaxFontPixels * 72.0 / ppi(Font.GetPixelsPerInch());
    const double size =
        double(MetaFont.GetSize()) * Factor * ppi(MetaFont.GetPixelsPerInch()) / ppi(Font.GetPixelsPerInch());
    Font.SetSize(Round(std::clamp(size, -limit, limit)));
    Font.SetStyle(FromMetaFontStyles(MetaFont.GetStyle()));
}

std::string ToMetaGraphic(const TGraphic *Graphic) {
    if (Graphic == nullptr)
        return TagNil;
    if (const auto *bitmap = dynamic_cast<const TBitmap *>(Graphic))
        return TaggedStream(TagBmp, *bitmap);
    if (const auto *icon = dynamic_cast<const TIcon *>(Graphic)) {
        // An empty icon has no stream of its own to keep.
        return icon->GetEmpty() ? std::string(TagNil) : TaggedStream(TagIco, *icon);
    }
    // A graphic of another class may report a negative size, which is raised to 0 for the bitmap.
    // Only its drawn image is kept, so it reads back as a TBitmap.
    TBitmap work(std::max(Graphic->GetWidth(), 0), std::max(Graphic->GetHeight(), 0));
    Graphic->Draw(*work.GetCanvas(), Rect(0, 0, work.GetWidth(), work.GetHeight()));
    return TaggedStream(TagBmp, work);
}

std::unique_ptr<TGraphic> FromMetaGraphic(const std::string &Data) {
    // Too short to hold a tag, which also covers empty data.
    if (Data.size() < 3)
        return nullptr;
    const std::string_view tag(Data.data(), 3);
    std::unique_ptr<TGraphic> graphic;
    if (tag == TagBmp)
        graphic = std::make_unique<TBitmap>();
    else if (tag == TagIco)
        graphic = std::make_unique<TIcon>();
    else
        return nullptr;
    // Data of exactly three bytes gets this far too, and the picture class is then given an empty
    // stream.
    TStringStream stream(Data.substr(3));
    graphic->LoadFromStream(stream);
    return graphic;
}

// Canvas routines.

void CanvasStart(TCanvas & /*Canvas*/) {}

void CanvasStop(TCanvas & /*Canvas*/) {}

void CanvasSetClipRect(TCanvas &Canvas, const TRect &Rect) {
    // Resetting first lets the early return below leave the canvas unclipped, and keeps the former
    // clip from limiting the new one.
    Canvas.ResetClip();
    if (Rect.Right == Rect.Left || Rect.Bottom == Rect.Top)
        return;
    Canvas.SetClipRect(Rect);
}

void CanvasResetClipRect(TCanvas &Canvas) {
    Canvas.ResetClip();
}

void CanvasGetClipRect(TCanvas &Canvas, TRect &Rect) {
    Rect = Canvas.GetClipRect();
}

// Text is taken by value because JustifyText widens it in place.
void CanvasTextRectEx(TCanvas &Canvas, const TRect &Rect, int X, int Y, std::string Text,
                      TKPMetaTextAlignment Alignment, TKPMetaTextLayout Layout, TKPMetaTextFlags TextFlags) {
    // Edge sums in 64 bits, clamped: a page may hold any int edges. Halves truncate toward zero.
    const int64_t half = Canvas.TextWidth(" ") / 2;
    // Width and height are measured with one extra blank, and half a blank is added on the left,
    // which keeps the text off both edges. With a blank of 4, a text of 40 and a box from 0 to
    // 100, w is 44: right alignment starts at 58 and ends at 98, centring runs from 30 to 70.
    const int64_t w = Canvas.TextWidth(Text + " ");
    const int64_t h = Canvas.TextHeight(Text + " ");
    int64_t px = X + half;
    if (Alignment == 2)
        px = Rect.Right - w + half;
    else if (Alignment == 3)
        px = (int64_t(Rect.Left) + Rect.Right - w) / 2 + half;
    // Layout 1 and the justify code 4 both keep Y as the top.
    int64_t py = Y;
    if (Layout == 2)
        py = Rect.Bottom - h;
    else if (Layout == 3)
        py = (int64_t(Rect.Top) + Rect.Bottom - h) / 2;
    const int x = ClampToInt(double(px));
    const int y = ClampToInt(double(py));
    // The room runs from the computed start, not from Rect.Left, to the right edge, and this has
    // to come after x is known.
    if (Alignment == 4)
        JustifyText(Canvas, Text, ClampToInt(double(Rect.Right) - x));
    if (TextFlags & tfUnclipped)
        Canvas.TextOut(x, y, Text);
    else
        Canvas.TextRect(Rect, x, y, Text);
}

void CanvasLineToEx(TCanvas &Canvas, int X, int Y) {
    TPen &pen = *Canvas.GetPen();
    const TDashPattern pattern = DashPattern(pen.GetStyle());
    // Solid lines and thin pens are drawn by the platform in one call, with the pen left as it is.
    if (pattern.Count == 0 || pen.GetWidth() <= 1) {
        Canvas.LineTo(X, Y);
        return;
    }
    // The canvas's own pen is changed below, so its settings are kept here to be put back.
    const TPenStyle style = pen.GetStyle();
    const int width = pen.GetWidth();
    const TColor color = pen.GetColor();
    const TPoint start = Canvas.GetPenPos();
    // Widening to double before subtracting keeps points at opposite ends of the int range from
    // overflowing.
    const double dx = double(X) - start.X;
    const double dy = double(Y) - start.Y;
    const double length = std::nearbyint(std::sqrt(dx * dx + dy * dy));
    // atan2 also takes a vertical line, and answers 0 for a line without length, for which no dash
    // is walked.
    const double angle = std::atan2(dy, dx);
    const double cosA = std::cos(angle);
    const double sinA = std::sin(angle);

    // Each dash is a short solid line of its own; with the style left on, the platform would dash
    // the dashes.
    pen.SetStyle(TPenStyle::psSolid);
    // The gaps between the dashes show the brush colour.
    if (Canvas.GetBrush()->GetStyle() != TBrushStyle::bsClear) {
        pen.SetColor(Canvas.GetBrush()->GetColor());
        Canvas.LineTo(X, Y);
    }
    pen.SetColor(color);
    // The underlay moved the pen position to the end of the line, so the dashes must go back to
    // the start.
    Canvas.MoveTo(start.X, start.Y);

    // Every point is worked out from the start of the line, so rounding errors do not add up from
    // dash to dash.
    const auto pointAt = [&](double pos) {
        return TPoint{ClampToInt(start.X + std::nearbyint(pos * cosA)),
                      ClampToInt(start.Y + std::nearbyint(pos * sinA))};
    };
    // Length of one full run of the pattern. A psDash pen of width 2 draws 3 * 2 * 4 = 24 and
    // skips 1 * 2 * 4 = 8, a period of 32.
    double period = 0;
    for (int i = 0; i < pattern.Count; ++i)
        period += double(pattern.Units[i]) * width * 4;
    TRect box = Canvas.GetClipRect();
    // A zoomed pen may be as wide as an int holds: the margin is summed in 64 bits and clamped.
    const int margin = ClampToInt(double(width) + 1);
    // Without the margin, a dash whose centre line is just outside the clip would vanish although
    // part of its width shows.
    InflateRect(box, margin, margin);
    double first = 0;
    double last = 0;
    // Stays at the full length when no part of the line is visible: the loop is then skipped and
    // the pen is simply moved to the end.
    double pos = length;
    // With First at 100 and a period of 32, the walk starts at 96, the last period boundary before
    // the visible part.
    if (VisibleSpan(start, cosA, sinA, length, box, first, last))
        pos = std::floor(first / period) * period;
    // Whole periods skipped keep the pattern's phase: every period starts with a drawn unit.
    if (pos > 0) {
        const TPoint skipped = pointAt(pos);
        Canvas.MoveTo(skipped.X, skipped.Y);
    }
    bool drawing = true;
    // Ends at the line's end or once past the visible part, whichever comes first.
    for (int i = 0; pos < length && pos <= last; i = (i + 1) % pattern.Count) {
        // The last unit is cut short so that no dash runs beyond the line's end.
        pos = std::min(pos + double(pattern.Units[i]) * width * 4, length);
        const TPoint point = pointAt(pos);
        if (drawing)
            Canvas.LineTo(point.X, point.Y);
        else
            Canvas.MoveTo(point.X, point.Y);
        drawing = !drawing;
    }
    // The walk stopped early, but a caller drawing on from here expects the pen position at the
    // end of the line, as LineTo leaves it.
    if (pos < length) {
        const TPoint end = pointAt(length);
        Canvas.MoveTo(end.X, end.Y);
    }
    pen.SetStyle(style);
    pen.SetWidth(width);
}

void CanvasSetRectData(TCanvas &Canvas, const TRect &Rect, const std::string &Data, bool SnapWidth) {
    const std::unique_ptr<TGraphic> graphic = FromMetaGraphic(Data);
    if (!graphic)
        return;
    TRect target = Rect;
    // A picture without width cannot be snapped to whole widths; it is stretched as it is.
    const int graphicWidth = graphic->GetWidth();
    // The division is a whole-number one: a target 250 wide with a picture 100 wide holds 2
    // pictures, so Right becomes Left + 201.
    if (SnapWidth && graphicWidth > 0)
        target.Right =
            ClampToInt(double(target.Left) + (target.Width() / graphicWidth) * int64_t(graphicWidth) + 1);
    Canvas.StretchDraw(target, graphic.get());
}

void CanvasStretchDraw(TCanvas &Canvas, const TRect &Rect, const std::string &Data, bool SnapWidth) {
    CanvasSetRectData(Canvas, Rect, Data, SnapWidth);
}

std::string CanvasGetRectData(TCanvas &Canvas, const TRect &Rect) {
    // A reversed rectangle counts as empty instead of asking for a bitmap of negative size.
    TBitmap bitmap(std::max(Rect.Width(), 0), std::max(Rect.Height(), 0));
    bitmap.SetPixelFormat(TPixelFormat::pf32bit);
    // The kp:: is needed because the parameter named Rect hides the function of that name.
    bitmap.GetCanvas()->CopyRect(kp::Rect(0, 0, bitmap.GetWidth(), bitmap.GetHeight()), Canvas, Rect);
    return ToMetaGraphic(&bitmap);
}

TColor CanvasGetPixels(TCanvas &Canvas, int X, int Y) {
    return Canvas.GetPixel(X, Y);
}

void PenInflate(TPen &Pen, double Factor) {
    if (Pen.GetWidth() <= 1)
        return;
    // Width 3 with Factor 1.5 gives 4, and with 0.2 it gives 1, since a width of 0 is never set
    // here.
    Pen.SetWidth(std::max(Trunc(Pen.GetWidth() * Factor), 1));
}

void FontMetricsFromOutline(const std::string &Name, TFontStyles Styles, const TFontOutlineMetrics &Outline,
                            TKPMetaFontMetrics &Metrics) {
    // Both checks come before the first write, so Metrics is unchanged when either one raises.
    if (!Outline.HasOutline)
        throw Exception("Invalid font for GetOutlineTextMetrics");
    // Character codes index Widths directly below, so the range must be in order and within 0 to
    // 255.
    if (Outline.FirstChar < 0 || Outline.LastChar > 255 || Outline.FirstChar > Outline.LastChar)
        throw Exception("GetOutlineTextMetrics failed");
    Metrics.TrueType = Outline.IsTrueType;
    Metrics.BaseFont = Name;
    Metrics.FirstChar = Outline.FirstChar;
    Metrics.LastChar = Outline.LastChar;
    for (int c = Outline.FirstChar; c <= Outline.LastChar; ++c)
        Metrics.Widths[c] = Outline.Widths[c];
    TKPMetaFontDescriptor &descriptor = Metrics.FontDescriptor;
    descriptor.Name = Name;
    descriptor.Styles = FontStylesText(Styles);
    descriptor.Flags = 32;
    descriptor.FontBBox = ToMetaRect(Outline.FontBBox);
    // These three are set to 0 rather than taken from Outline, so nothing from an earlier use of
    // Metrics remains in them.
    descriptor.MissingWidth = 0;
    descriptor.StemV = 0;
    descriptor.StemH = 0;
    descriptor.ItalicAngle = Outline.ItalicAngle;
    descriptor.CapHeight = Outline.CapHeight;
    descriptor.XHeight = Outline.XHeight;
    descriptor.Ascent = Outline.Ascent;
    descriptor.Descent = Outline.Descent;
    descriptor.Leading = Outline.InternalLeading;
    descriptor.MaxWidth = Outline.MaxWidth;
    descriptor.AvgWidth = Outline.AvgWidth;
}

void FontGetMetrics(const std::string &Name, TFontStyles Styles, TKPMetaFontMetrics &Metrics) {
    FontMetricsFromOutline(Name, Styles, GetFontOutlineMetrics(Name, Styles), Metrics);
}

namespace {

// Cells taller than this are measured at a smaller size (see CanvasGetDescent).
constexpr int MaxDescentCell = 256;

// The rows below the baseline of "L" in the font of Bitmap's canvas, drawn white on black.
int ScanDescent(TBitmap &Bitmap) {
    TCanvas &work = *Bitmap.GetCanvas();
    const int width = work.TextWidth("L");
    const int height = work.TextHeight("L");
    if (width <= 0 || height <= 0)
        return std::max(height, 0);
    Bitmap.SetSize(width, height);
    // New bitmap pixels are white: the whole cell must start black.
    work.FillRect(Rect(0, 0, width, height));
    work.TextOut(0, 0, "L");
    for (int row = height - 1; row >= 0; --row) {
        for (int x = 0; x < width; ++x) {
            if (work.GetPixel(x, row) != clBlack)
                return height - 1 - row;
        }
    }
    return height;
}

} // namespace

int CanvasGetDescent(TCanvas &Canvas) {
    TBitmap bitmap(1, 1);
    bitmap.SetPixelFormat(TPixelFormat::pf32bit);
    TCanvas &work = *bitmap.GetCanvas();
    work.GetFont()->Assign(Canvas.GetFont());
    work.GetFont()->SetStyle(work.GetFont()->GetStyle() - TFontStyles{TFontStyle::fsUnderline});
    work.GetFont()->SetColor(clWhite);
    work.GetBrush()->SetStyle(TBrushStyle::bsSolid);
    work.GetBrush()->SetColor(clBlack);
    // A large font is measured at a smaller size and its descent scaled back: the cell is drawn
    // into a bitmap, which at the largest sizes would take hundreds of megabytes.
    const int height = work.TextHeight("L");
    if (height <= MaxDescentCell)
        return ScanDescent(bitmap);
    const double scale = double(MaxDescentCell) / height;
    work.GetFont()->SetHeight(Round(work.GetFont()->GetHeight() * scale));
    return std::min(height, Round(ScanDescent(bitmap) / scale));
}

} // namespace kp
