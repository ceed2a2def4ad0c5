// The PDF filter's page content: each drawing object of a page, in drawing order, becomes the
// operators of its kind in the page's content stream. Page pixels at 96 per inch become points,
// and y runs upwards from the bottom of the page's own height. Strokes run through pixel centres
// and fills cover whole pixels, as the page surface paints them, and a shape is filled only by a
// brush that is not clear and stroked only by a pen that is not clear.
#include "filters/KPPDFFilter.h"

#include "filters/KPPDFFilterPrivate.h"
#include "filters/KPPageWalk.h"
#include "foundation/KPMetaVCL.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

namespace kp {

namespace {

constexpr std::string_view LineEnd = "\r\n";
// How much content gathers before it goes to the output.
constexpr size_t ContentPiece = 1 << 16;

bool Strokes(const TKPMetaPen &Pen) {
    return Pen.GetStyle() != mpsClear && Pen.GetMode() != pmNop;
}

bool Fills(const TKPMetaBrush &Brush) {
    return Brush.GetStyle() != mbsClear;
}

// The on and off runs of a pen style as the page painter draws them: in pixels for a one-pixel
// pen, in units of four pen widths for a wide line (wide pens of other shapes draw solid).
struct TDashes {
    std::span<const int> Pixels;
    std::span<const int> Units;
};

TDashes DashesOf(TKPMetaPenStyle Style) {
    static constexpr int DashPixels[] = {18, 6}, DashUnits[] = {3, 1};
    static constexpr int DotPixels[] = {3, 3}, DotUnits[] = {1, 1};
    static constexpr int DashDotPixels[] = {9, 6, 3, 6}, DashDotUnits[] = {2, 1, 1, 1};
    static constexpr int DashDotDotPixels[] = {9, 3, 3, 3, 3, 3}, DashDotDotUnits[] = {3, 1, 1, 1, 1, 1};
    switch (Style) {
    case mpsDash:
        return {DashPixels, DashUnits};
    case mpsDot:
        return {DotPixels, DotUnits};
    case mpsDashDot:
        return {DashDotPixels, DashDotUnits};
    case mpsDashDotDot:
        return {DashDotDotPixels, DashDotDotUnits};
    default:
        return {};
    }
}

// A wide line's dashes are drawn with round ends, which reach half a pen width beyond them.
bool WideDashed(const TKPMetaPen &Pen, bool Line) {
    return Line && Pen.GetWidth() > 1 && !DashesOf(Pen.GetStyle()).Units.empty();
}

// How far inside its bounds a shape's stroke runs: through the outer ring of pixels, or wholly
// inside for a wide inside-frame pen.
double StrokeInset(const TKPMetaPen &Pen) {
    return Pen.GetStyle() == mpsInsideFrame && Pen.GetWidth() > 1 ? Pen.GetWidth() / 2.0 : 0.5;
}

// The operator that paints a path as the pen and brush say; closed paths fill even-odd, as the
// page surface fills polygons.
const char *PaintOperator(bool Stroke, bool Fill, bool Closed) {
    if (Stroke && Fill)
        return Closed ? "b*" : "B";
    if (Stroke)
        return Closed ? "s" : "S";
    return Closed ? "f*" : "f";
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Coordinates

std::string TKPPDFFilter::TWriter::PDF_PointStr(double X, double Y) const {
    TKPPDFContent text;
    AppendPoint(text, X, Y);
    return std::string(text.View());
}

std::string TKPPDFFilter::TWriter::PDF_BoundsStr(double Left, double Top, double Right, double Bottom) const {
    TKPPDFContent text;
    AppendBounds(text, Left, Top, Right, Bottom);
    return std::string(text.View());
}

std::string TKPPDFFilter::TWriter::RGBStr(uint8_t Red, uint8_t Green, uint8_t Blue) {
    TKPPDFContent text;
    AppendRGB(text, MetaColor(Red, Green, Blue));
    return std::string(text.View());
}

void TKPPDFFilter::TWriter::AppendPoint(TKPPDFContent &Out, double X, double Y) const {
    Out.AddPixels(X);
    Out.Add(' ');
    Out.AddPixels(FPageHeight - Y);
}

void TKPPDFFilter::TWriter::AppendBounds(TKPPDFContent &Out, double Left, double Top, double Right,
                                         double Bottom) const {
    AppendPoint(Out, Left, Bottom);
    Out.Add(' ');
    Out.AddPixels(Right - Left);
    Out.Add(' ');
    Out.AddPixels(Bottom - Top);
}

void TKPPDFFilter::TWriter::AppendRGB(TKPPDFContent &Out, const TKPMetaColor &Color) {
    Out.AddNumber(Color.Red / 255.0);
    Out.Add(' ');
    Out.AddNumber(Color.Green / 255.0);
    Out.Add(' ');
    Out.AddNumber(Color.Blue / 255.0);
}

// ---------------------------------------------------------------------------------------------
// Objects

// The walk's objects, each written by the filter; the content goes to the output in pieces. A
// clip opens a saved graphics state that its end closes, so clips nest as the page recorded them.
struct TKPPDFFilter::TWriter::TPageWriter final : TKPPageVisitor {
    explicit TPageWriter(TWriter &Writer) : F(Writer) {}

    void VisitPixel(const TKPPixelObject &Obj, const TKPMetaRect & /*Clip*/) override {
        F.AppendLine("0 w");
        F.AppendLine("0 J");
        FillBox(Obj.Color, Obj.BoundsRect);
    }
    void VisitLine(const TKPLineObject &Obj, const TKPMetaRect & /*Clip*/) override {
        F.WriteLine(Obj);
        Flush();
    }
    void VisitRectangle(const TKPRectangleObject &Obj, const TKPMetaRect & /*Clip*/) override {
        F.WriteShape(Obj, false);
        Flush();
    }
    void VisitText(const TKPTextObject &Obj, const TKPMetaRect & /*Clip*/) override {
        F.WriteTextObject(Obj);
        Flush();
    }
    void VisitFillRect(const TKPFillRectObject &Obj, const TKPMetaRect & /*Clip*/) override {
        if (!Fills(Obj.Brush))
            return;
        F.AppendLine("0 w");
        FillBox(Obj.Brush.GetColor(), Obj.BoundsRect);
    }
    void VisitEllipse(const TKPEllipseObject &Obj, const TKPMetaRect & /*Clip*/) override {
        F.WriteShape(Obj, true);
        Flush();
    }
    void VisitPolygon(const TKPPolygonObject &Obj, const TKPMetaRect & /*Clip*/) override {
        F.WritePolygon(Obj);
        Flush();
    }
    void VisitPolyline(const TKPPolylineObject &Obj, const TKPMetaRect & /*Clip*/) override {
        F.WritePolyline(Obj.Points, Obj.Pen, false);
        Flush();
    }
    void VisitImage(const TKPImageObject &Obj, const TKPMetaRect & /*Clip*/) override {
        F.WriteImageObject(Obj);
        Flush();
    }
    void EnterClip(const TKPMetaRect &Rect, const TKPMetaRect & /*Clip*/) override {
        F.AppendLine("q");
        F.WriteRectanglePath(Rect, 0);
        F.AppendLine("W n");
    }
    void LeaveClip(const TKPMetaRect & /*Clip*/) override { F.AppendLine("Q"); }

    // A box of one colour, filled without an outline.
    void FillBox(const TKPMetaColor &Color, const TKPMetaRect &Rect) {
        F.AppendFillColor(Color);
        F.WriteRectanglePath(Rect, 0);
        F.AppendLine("f");
        Flush();
    }

    void Flush() {
        if (F.FContent.Size() >= ContentPiece) {
            F.Write(F.FContent.View());
            F.FContent.Clear();
        }
    }

    TWriter &F;
};

void TKPPDFFilter::TWriter::WritePageObjects(const TKPGraphicSurface &Page) {
    // What a failed page left is not this page's, nor are the last page's font names.
    FContent.Clear();
    FPageFont.NameIndex = -1;
    TPageWriter writer(*this);
    WalkPage(Page, writer);
    Write(FContent.View());
    FContent.Clear();
}

void TKPPDFFilter::TWriter::AppendPenSetUp(const TKPMetaPen &Pen, bool Line) {
    TKPPDFContent &out = FContent;
    out.AddNumber(PDF_PixelsToPoints(Pen.GetWidth()));
    out.Add(WideDashed(Pen, Line) ? " w\r\n1 J\r\n[" : " w\r\n0 J\r\n[");
    const bool wide = Pen.GetWidth() > 1;
    const TDashes pattern = DashesOf(Pen.GetStyle());
    const std::span<const int> dashes = !wide  ? pattern.Pixels
                                        : Line ? pattern.Units
                                               : std::span<const int>();
    const double unit = wide ? 4.0 * Pen.GetWidth() : 1.0;
    for (size_t i = 0; i < dashes.size(); ++i) {
        if (i > 0)
            out.Add(' ');
        out.AddNumber(PDF_PixelsToPoints(dashes[i] * unit));
    }
    out.Add("] 0 d\r\n");
    AppendRGB(out, Pen.GetColor());
    out.Add(" RG\r\n");
}

void TKPPDFFilter::TWriter::AppendFillColor(const TKPMetaColor &Color) {
    // Most objects of a page share a few colours, and a text on a background takes turns between
    // two: the last two lines are kept.
    for (TFillLine &line : FFillLines)
        if (line.Text.Size() != 0 && line.Color == Color) {
            FContent.Add(line.Text.View());
            return;
        }
    TFillLine &line = FFillLines[FNextFillLine];
    FNextFillLine = (FNextFillLine + 1) % FFillLines.size();
    line.Color = Color;
    line.Text.Clear();
    AppendRGB(line.Text, Color);
    line.Text.Add(" rg\r\n");
    FContent.Add(line.Text.View());
}

void TKPPDFFilter::TWriter::AppendLine(std::string_view Text) {
    FContent.Add(Text);
    FContent.Add(LineEnd);
}

void TKPPDFFilter::TWriter::WriteRectanglePath(const TKPMetaRect &Bounds, double Inset) {
    AppendBounds(FContent, Bounds.Left + Inset, Bounds.Top + Inset, Bounds.Right - Inset,
                 Bounds.Bottom - Inset);
    FContent.Add(" re\r\n");
}

void TKPPDFFilter::TWriter::WriteShape(const TKPPenBrushObject &Shape, bool Ellipse) {
    const bool stroke = Strokes(Shape.Pen);
    const bool fill = Fills(Shape.Brush);
    if (!stroke && !fill)
        return;
    if (stroke)
        AppendPenSetUp(Shape.Pen, false);
    if (fill)
        AppendFillColor(Shape.Brush.GetColor());
    const double inset = stroke ? StrokeInset(Shape.Pen) : 0;
    if (!Ellipse) {
        WriteRectanglePath(Shape.BoundsRect, inset);
        AppendLine(PaintOperator(stroke, fill, false));
        return;
    }
    const TKPMetaRect &r = Shape.BoundsRect;
    const double cx = (double(r.Left) + r.Right) / 2;
    const double cy = (double(r.Top) + r.Bottom) / 2;
    const double rx = (double(r.Right) - r.Left) / 2 - inset;
    const double ry = (double(r.Bottom) - r.Top) / 2 - inset;
    for (int i = 0; i < 36; ++i) {
        const double angle = 2 * std::numbers::pi * i / 36;
        AppendPoint(FContent, cx + rx * std::cos(angle), cy + ry * std::sin(angle));
        FContent.Add(i == 0 ? " m " : " l ");
    }
    AppendLine(PaintOperator(stroke, fill, true));
}

void TKPPDFFilter::TWriter::WritePolygon(const TKPPolygonObject &Polygon) {
    const bool stroke = Strokes(Polygon.Pen);
    const bool fill = Fills(Polygon.Brush);
    if (Polygon.Points.size() < 2 || (!stroke && !fill))
        return;
    if (stroke)
        AppendPenSetUp(Polygon.Pen, false);
    if (fill)
        AppendFillColor(Polygon.Brush.GetColor());
    AppendPath(Polygon.Points, stroke ? 0.5 : 0);
    AppendLine(PaintOperator(stroke, fill, true));
}

void TKPPDFFilter::TWriter::WriteLine(const TKPLineObject &Line) {
    // The gaps of a dashed line show a solid brush, as the page painter draws them.
    if (Strokes(Line.Pen) && !DashesOf(Line.Pen.GetStyle()).Pixels.empty() &&
        Line.Brush.GetStyle() == mbsSolid) {
        TKPMetaPen gaps;
        gaps.Assign(Line.Pen);
        gaps.SetStyle(mpsSolid);
        gaps.SetColor(Line.Brush.GetColor());
        WritePolyline({Line.FromPoint, Line.ToPoint}, gaps, true);
    }
    WritePolyline({Line.FromPoint, Line.ToPoint}, Line.Pen, true);
}

void TKPPDFFilter::TWriter::WritePolyline(const TKPMetaPointArray &Points, const TKPMetaPen &Pen, bool Line) {
    if (Points.size() < 2 || !Strokes(Pen))
        return;
    AppendPenSetUp(Pen, Line);
    AppendPath(Points, 0.5);
    AppendLine("S");
}

void TKPPDFFilter::TWriter::AppendPath(const TKPMetaPointArray &Points, double Offset) {
    for (size_t i = 0; i < Points.size(); ++i) {
        AppendPoint(FContent, Points[i].X + Offset, Points[i].Y + Offset);
        AppendLine(i == 0 ? " m " : " l ");
    }
}

void TKPPDFFilter::TWriter::WriteImageObject(const TKPGraphicObject &Image) {
    // A picture that decoded to nothing has no image to draw.
    if (Image.Tag <= 0)
        return;
    const TKPMetaRect &r = Image.BoundsRect;
    TKPPDFContent &out = FContent;
    AppendLine("q");
    out.Add("1 0 0 1 ");
    AppendPoint(out, r.Left, r.Bottom);
    out.Add(" cm\r\n");
    out.AddNumber(PDF_PixelsToPoints(double(r.Right) - r.Left));
    out.Add(" 0 0 ");
    out.AddNumber(PDF_PixelsToPoints(double(r.Bottom) - r.Top));
    out.Add(" 0 0 cm\r\n/Image");
    out.AddInt(Image.Tag);
    out.Add(" Do\r\n");
    AppendLine("Q");
}

// ---------------------------------------------------------------------------------------------
// Texts

void TKPPDFFilter::TWriter::WriteTextObject(const TKPTextObject &Text) {
    // Only a text with a brace can hold a macro; the others are written as they are kept.
    const bool macros = Text.Text.find('{') != std::string::npos;
    const std::string expanded = macros ? Text.GetDisplayText() : std::string();
    const std::string &display = macros ? expanded : Text.Text;
    if (display.empty())
        return;
    const TKPMetaRect &r = Text.BoundsRect;
    AppendLine("q");
    AppendFillColor(Text.Font.GetColor());
    const bool clipped = !(Text.TextFlags & tfUnclipped);
    if (clipped) {
        WriteRectanglePath(r, 0);
        AppendLine("W n");
    }
    const int fontId = PageFontId(Text.Font);
    const int size = Text.Font.GetSize();
    // A text cp1252 holds keeps its simple font; any other is written in composite fonts.
    std::vector<TKPPDFCompositeRun> runs;
    const bool ascii = std::all_of(display.begin(), display.end(), [](char ch) { return ch >= 0; });
    const bool simple = ascii || FitsCp1252(display) || !CompositeRuns(display, fontId, runs);
    std::string converted;
    if (simple && !ascii)
        converted = Utf8ToCp1252(display);
    const std::string &bytes = ascii ? display : converted;
    const int width = simple ? GetTextWidth(display, bytes, Text.Font, fontId) : CompositeWidth(runs, size);
    double x = Text.Origin.X;
    if (Text.Alignment == mtaRight)
        x = double(r.Right) - width;
    else if (Text.Alignment == mtaCenter)
        x = double((int64_t(r.Left) + r.Right - width) / 2);
    // The baseline lies one ascent below the top of the text, as the page paints it.
    const double baseline = r.Top + size * 96.0 / 72 * FontAscent(fontId) / 1000;
    const bool decorated = (Text.Font.GetStyle() & (mfsUnderline | mfsStrikeOut)) != 0;
    if (Text.Brush.GetStyle() == mbsSolid || decorated)
        MeasuringFontNeeded(Text.Font);
    if (Text.Brush.GetStyle() == mbsSolid) {
        // A clipped text fills its bounds, one drawn at its origin only its own cell.
        AppendFillColor(Text.Brush.GetColor());
        const TFontLineMetrics &lines = MeasuringFontLines();
        if (clipped)
            WriteRectanglePath(r, 0);
        else
            WriteRectanglePath(MetaRect(Round(x), r.Top, ClampToInt(Round(x) + double(width)),
                                        ClampToInt(double(r.Top) + lines.Height)),
                               0);
        AppendLine("f");
        AppendFillColor(Text.Font.GetColor());
    }
    if (simple)
        WriteText(x, FPageHeight - baseline, bytes, fontId, size);
    else
        WriteCompositeText(PDF_PixelsToPoints(x), PDF_PixelsToPoints(FPageHeight - baseline), runs, size);
    if (decorated)
        WriteTextLines(Text.Font.GetStyle(), x, baseline, width);
    AppendLine("Q");
}

void TKPPDFFilter::TWriter::WriteTextLines(TKPMetaFontStyles Style, double X, double Baseline, int Width) {
    // As the painter draws them: across the text's whole pixels, the underline below the
    // baseline and the strike-out a third of the ascent above it, both of the font's line width.
    const TFontLineMetrics &lines = MeasuringFontLines();
    const double left = std::floor(X);
    const double right = std::floor(X + Width);
    const double half = lines.LineWidth / 2;
    const auto line = [&](double Centre) {
        AppendBounds(FContent, left, Centre - half, right, Centre + half);
        FContent.Add(" re\r\nf\r\n");
    };
    if (Style & mfsUnderline)
        line(Baseline + lines.UnderlineOffset);
    if (Style & mfsStrikeOut)
        line(Baseline - lines.StrikeOutOffset);
}

void TKPPDFFilter::TWriter::WriteText(double X, double Y, const std::string &Text, int FontId, int Size) {
    TKPPDFContent &out = FContent;
    // Most texts of a page share a font and size; the last one's lines are kept.
    if (FFontLine.Size() == 0 || FontId != FFontLineId || Size != FFontLineSize) {
        FFontLineId = FontId;
        FFontLineSize = Size;
        FFontLine.Clear();
        FFontLine.Add("BT\r\n/F");
        FFontLine.AddInt(FontId);
        FFontLine.Add(' ');
        FFontLine.AddInt(Size);
        FFontLine.Add(" Tf\r\n");
    }
    out.Add(FFontLine.View());
    out.AddPixels(X);
    out.Add(' ');
    // The texts of a row share their baseline, which is seldom a whole pixel.
    if (FBaselineText.Size() == 0 || Y != FBaseline) {
        FBaseline = Y;
        FBaselineText.Clear();
        FBaselineText.AddPixels(Y);
    }
    out.Add(FBaselineText.View());
    out.Add(" Td\r\n(");
    out.AddString(Text);
    out.Add(") Tj\r\nET\r\n");
}

void TKPPDFFilter::TWriter::FontSizeBitmapNeeded() {
    if (FFontSizeBitmap == nullptr)
        FFontSizeBitmap = std::make_unique<TBitmap>(1, 1);
}

void TKPPDFFilter::TWriter::MeasuringFontNeeded(const TKPMetaFont &Font) {
    FontSizeBitmapNeeded();
    TFont &font = *FFontSizeBitmap->GetCanvas()->GetFont();
    font.SetName(Font.GetName());
    font.SetSize(Font.GetSize());
    // The style widens bold texts; a right-aligned bold text measured as regular would overrun.
    font.SetStyle(FromMetaFontStyles(Font.GetStyle()));
}

const TFontLineMetrics &TKPPDFFilter::TWriter::MeasuringFontLines() {
    // The platform looks the face up for every question; the texts of a page share a few fonts.
    const TFont &font = *FFontSizeBitmap->GetCanvas()->GetFont();
    if (!FLines.Known || font.GetName() != FLines.Name || font.GetSize() != FLines.Size ||
        font.GetStyle() != FLines.Style) {
        FLines.Metrics = GetFontLineMetrics(font);
        FLines.Name = font.GetName();
        FLines.Size = font.GetSize();
        FLines.Style = font.GetStyle();
        FLines.Known = true;
    }
    return FLines.Metrics;
}

int TKPPDFFilter::TWriter::GetTextWidth(const std::string &Text, const std::string &Bytes,
                                        const TKPMetaFont &Font, int FontId) {
    // The widths a reader lays the text out with: those of the font's own table when the face has
    // them, which also spares measuring through the platform's text shaping.
    const TFontMetricsCache &cache = FontMetrics(FontId);
    if (cache.Valid) {
        int64_t units = 0;
        for (const char ch : Bytes)
            units += cache.Metrics.Widths[static_cast<unsigned char>(ch)];
        return Round(double(units) * Font.GetSize() * 96 / 72 / 1000);
    }
    MeasuringFontNeeded(Font);
    return FFontSizeBitmap->GetCanvas()->TextWidth(Text);
}

} // namespace kp
