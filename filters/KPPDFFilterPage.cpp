// The PDF filter's page content: each drawing object of a page, in drawing order, becomes the
// operators of its kind in the page's content stream. Page pixels at 96 per inch become points,
// and y runs upwards from the bottom of the page's own height. Strokes run through pixel centres
// and fills cover whole pixels, as the page surface paints them, and a shape is filled only by a
// brush that is not clear and stroked only by a pen that is not clear.
#include "filters/KPPDFFilter.h"

#include "filters/KPPDFFilterPrivate.h"
#include "foundation/KPMetaVCL.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <numbers>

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

const char *DashLine(TKPMetaPenStyle Style) {
    switch (Style) {
    case 2:
        return "[3] 0 d";
    case 3:
        return "[1] 0 d";
    case 4:
        return "[2 1] 0 d";
    case 5:
        return "[3 5] 6 d";
    default:
        return "[] 0 d";
    }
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

std::string TKPPDFFilter::PDF_PointStr(double X, double Y) const {
    TKPPDFContent text;
    AppendPoint(text, X, Y);
    return std::string(text.View());
}

std::string TKPPDFFilter::PDF_BoundsStr(double Left, double Top, double Right, double Bottom) const {
    TKPPDFContent text;
    AppendBounds(text, Left, Top, Right, Bottom);
    return std::string(text.View());
}

std::string TKPPDFFilter::RGBStr(uint8_t Red, uint8_t Green, uint8_t Blue) {
    TKPPDFContent text;
    AppendRGB(text, MetaColor(Red, Green, Blue));
    return std::string(text.View());
}

void TKPPDFFilter::AppendPoint(TKPPDFContent &Out, double X, double Y) const {
    Out.AddNumber(PDF_PixelsToPoints(X));
    Out.Add(' ');
    Out.AddNumber(PDF_PixelsToPoints(FPageHeight - Y));
}

void TKPPDFFilter::AppendBounds(TKPPDFContent &Out, double Left, double Top, double Right,
                                double Bottom) const {
    AppendPoint(Out, Left, Bottom);
    Out.Add(' ');
    Out.AddNumber(PDF_PixelsToPoints(Right - Left));
    Out.Add(' ');
    Out.AddNumber(PDF_PixelsToPoints(Bottom - Top));
}

void TKPPDFFilter::AppendRGB(TKPPDFContent &Out, const TKPMetaColor &Color) {
    Out.AddNumber(Color.Red / 255.0);
    Out.Add(' ');
    Out.AddNumber(Color.Green / 255.0);
    Out.Add(' ');
    Out.AddNumber(Color.Blue / 255.0);
}

// ---------------------------------------------------------------------------------------------
// Objects

void TKPPDFFilter::WritePageObjects(const TKPGraphicSurface &Page) {
    // What a failed page left is not this page's, nor are the last page's font names.
    FContent.Clear();
    FPageFont.NameIndex = -1;
    for (int i = 0; i < Page.GetObjectCount(); ++i) {
        WriteObject(*Page.GetObjects(i));
        if (FContent.Size() >= ContentPiece) {
            Write(FContent.View());
            FContent.Clear();
        }
    }
    Write(FContent.View());
    FContent.Clear();
}

void TKPPDFFilter::AppendPenSetUp(const TKPMetaPen &Pen) {
    TKPPDFContent &out = FContent;
    out.AddNumber(PDF_PixelsToPoints(Pen.GetWidth()));
    out.Add(" w\r\n0 J\r\n");
    out.Add(DashLine(Pen.GetStyle()));
    out.Add(LineEnd);
    AppendRGB(out, Pen.GetColor());
    out.Add(" RG\r\n");
}

void TKPPDFFilter::AppendFillColor(const TKPMetaColor &Color) {
    // Most objects of a page share a few colours; the last one's line is kept.
    if (FFillLine.Size() == 0 || Color != FFillColor) {
        FFillColor = Color;
        FFillLine.Clear();
        AppendRGB(FFillLine, Color);
        FFillLine.Add(" rg\r\n");
    }
    FContent.Add(FFillLine.View());
}

void TKPPDFFilter::AppendLine(std::string_view Text) {
    FContent.Add(Text);
    FContent.Add(LineEnd);
}

void TKPPDFFilter::WriteObject(TKPGraphicObject &Obj) {
    switch (Obj.GetKind()) {
    case TKPGraphicKind::gkPixel: {
        const auto &pixel = static_cast<const TKPPixelObject &>(Obj);
        AppendLine("0 w");
        AppendLine("0 J");
        AppendFillColor(pixel.Color);
        WriteRectanglePath(Obj.BoundsRect, 0);
        AppendLine("f");
        break;
    }
    case TKPGraphicKind::gkLine: {
        const auto &line = static_cast<const TKPLineObject &>(Obj);
        WritePolyline({line.FromPoint, line.ToPoint}, line.Pen);
        break;
    }
    case TKPGraphicKind::gkRectangle: {
        const auto &rectangle = static_cast<const TKPPenBrushObject &>(Obj);
        WriteShape(rectangle, false);
        break;
    }
    case TKPGraphicKind::gkText:
        WriteTextObject(static_cast<const TKPTextObject &>(Obj));
        break;
    case TKPGraphicKind::gkFillRect: {
        const auto &fill = static_cast<const TKPFillRectObject &>(Obj);
        if (!Fills(fill.Brush))
            break;
        AppendLine("0 w");
        AppendFillColor(fill.Brush.GetColor());
        WriteRectanglePath(Obj.BoundsRect, 0);
        AppendLine("f");
        break;
    }
    case TKPGraphicKind::gkEllipse:
        WriteShape(static_cast<const TKPPenBrushObject &>(Obj), true);
        break;
    case TKPGraphicKind::gkPolygon:
        WritePolygon(static_cast<const TKPPolygonObject &>(Obj));
        break;
    case TKPGraphicKind::gkPolyline: {
        const auto &polyline = static_cast<const TKPPolylineObject &>(Obj);
        WritePolyline(polyline.Points, polyline.Pen);
        break;
    }
    case TKPGraphicKind::gkImage:
        WriteImageObject(Obj);
        break;
    case TKPGraphicKind::gkSetClipRect:
        AppendLine("q");
        WriteRectanglePath(Obj.BoundsRect, 0);
        AppendLine("W n");
        ++FSavedStates;
        break;
    case TKPGraphicKind::gkResetClipRect:
        // A reset without a set would restore a state the page never saved.
        if (FSavedStates > 0) {
            AppendLine("Q");
            --FSavedStates;
        }
        break;
    case TKPGraphicKind::gkNone:
        break;
    }
}

void TKPPDFFilter::WriteRectanglePath(const TKPMetaRect &Bounds, double Inset) {
    AppendBounds(FContent, Bounds.Left + Inset, Bounds.Top + Inset, Bounds.Right - Inset,
                 Bounds.Bottom - Inset);
    FContent.Add(" re\r\n");
}

void TKPPDFFilter::WriteShape(const TKPPenBrushObject &Shape, bool Ellipse) {
    const bool stroke = Strokes(Shape.Pen);
    const bool fill = Fills(Shape.Brush);
    if (!stroke && !fill)
        return;
    if (stroke)
        AppendPenSetUp(Shape.Pen);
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

void TKPPDFFilter::WritePolygon(const TKPPolygonObject &Polygon) {
    const bool stroke = Strokes(Polygon.Pen);
    const bool fill = Fills(Polygon.Brush);
    if (Polygon.Points.size() < 2 || (!stroke && !fill))
        return;
    if (stroke)
        AppendPenSetUp(Polygon.Pen);
    if (fill)
        AppendFillColor(Polygon.Brush.GetColor());
    AppendPath(Polygon.Points, stroke ? 0.5 : 0);
    AppendLine(PaintOperator(stroke, fill, true));
}

void TKPPDFFilter::WritePolyline(const TKPMetaPointArray &Points, const TKPMetaPen &Pen) {
    if (Points.size() < 2 || !Strokes(Pen))
        return;
    AppendPenSetUp(Pen);
    AppendPath(Points, 0.5);
    AppendLine("S");
}

void TKPPDFFilter::AppendPath(const TKPMetaPointArray &Points, double Offset) {
    for (size_t i = 0; i < Points.size(); ++i) {
        AppendPoint(FContent, Points[i].X + Offset, Points[i].Y + Offset);
        AppendLine(i == 0 ? " m " : " l ");
    }
}

void TKPPDFFilter::WriteImageObject(const TKPGraphicObject &Image) {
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

void TKPPDFFilter::WriteTextObject(const TKPTextObject &Text) {
    const std::string display = Text.GetDisplayText();
    if (display.empty())
        return;
    const TKPMetaRect &r = Text.BoundsRect;
    AppendLine("q");
    AppendFillColor(Text.Font.GetColor());
    if (!(Text.TextFlags & tfUnclipped)) {
        WriteRectanglePath(r, 0);
        AppendLine("W n");
    }
    const bool ascii = std::all_of(display.begin(), display.end(), [](char ch) { return ch >= 0; });
    const std::string converted = ascii ? std::string() : Utf8ToCp1252(display);
    const std::string &bytes = ascii ? display : converted;
    const int fontId = PageFontId(Text.Font);
    const int size = Text.Font.GetSize();
    double x = Text.Origin.X;
    if (Text.Alignment == 2 || Text.Alignment == 3) {
        const int width = GetTextWidth(display, bytes, Text.Font, fontId);
        x = Text.Alignment == 2 ? double(r.Right) - width : double((int64_t(r.Left) + r.Right - width) / 2);
    }
    // The baseline lies one ascent below the top of the text, as the page paints it.
    const double baseline = r.Top + size * 96.0 / 72 * FontAscent(fontId) / 1000;
    WriteText(PDF_PixelsToPoints(x), PDF_PixelsToPoints(FPageHeight - baseline), bytes, fontId, size);
    AppendLine("Q");
}

void TKPPDFFilter::WriteText(double X, double Y, const std::string &Text, int FontId, int Size) {
    TKPPDFContent &out = FContent;
    out.Add("BT\r\n/F");
    out.AddInt(FontId);
    out.Add(' ');
    out.AddInt(Size);
    out.Add(" Tf\r\n");
    out.AddNumber(X);
    out.Add(' ');
    out.AddNumber(Y);
    out.Add(" Td\r\n(");
    out.AddString(Text);
    out.Add(") Tj\r\nET\r\n");
}

void TKPPDFFilter::FontSizeBitmapNeeded() {
    if (FFontSizeBitmap == nullptr)
        FFontSizeBitmap = std::make_unique<TBitmap>(1, 1);
}

int TKPPDFFilter::GetTextWidth(const std::string &Text, const std::string &Bytes, const TKPMetaFont &Font,
                               int FontId) {
    // The widths a reader lays the text out with: those of the font's own table when the face has
    // them, which also spares measuring through the platform's text shaping.
    const TFontMetricsCache &cache = FontMetrics(FontId);
    if (cache.Valid) {
        int64_t units = 0;
        for (const char ch : Bytes)
            units += cache.Metrics.Widths[static_cast<unsigned char>(ch)];
        return Round(double(units) * Font.GetSize() * 96 / 72 / 1000);
    }
    FontSizeBitmapNeeded();
    TFont &font = *FFontSizeBitmap->GetCanvas()->GetFont();
    font.SetName(Font.GetName());
    font.SetSize(Font.GetSize());
    // The style widens bold texts; a right-aligned bold text measured as regular would overrun.
    font.SetStyle(FromMetaFontStyles(Font.GetStyle()));
    return FFontSizeBitmap->GetCanvas()->TextWidth(Text);
}

} // namespace kp
