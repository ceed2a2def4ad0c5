// Shapes drawn into bitmaps for the filters that write them as pictures (see KPFilterShapes.h).
#include "filters/KPFilterShapes.h"

#include "foundation/KPMetaVCL.h"

#include <vector>

namespace kp {

namespace {

void SetShapePen(TCanvas &Canvas, const TKPMetaPen &Pen) {
    TPen &pen = *Canvas.GetPen();
    pen.SetColor(FromMetaColor(Pen.GetColor()));
    pen.SetStyle(FromMetaPenStyle(Pen.GetStyle()));
    pen.SetWidth(Pen.GetWidth());
}

void SetShapeBrush(TCanvas &Canvas, const TKPMetaBrush &Brush) {
    TBrush &brush = *Canvas.GetBrush();
    brush.SetColor(FromMetaColor(Brush.GetColor()));
    brush.SetStyle(FromMetaBrushStyle(Brush.GetStyle()));
}

std::vector<TPoint> RelativePoints(const TKPMetaPointArray &Points, const TKPMetaRect &Bounds) {
    std::vector<TPoint> points;
    points.reserve(Points.size());
    for (const TKPMetaPoint &p : Points)
        points.push_back(TPoint{p.X - Bounds.Left, p.Y - Bounds.Top});
    return points;
}

// True when the object is one of the shapes and is drawn.
bool DrawShape(TCanvas &Canvas, const TKPGraphicObject &Object, int Width, int Height) {
    const TKPMetaRect &bounds = Object.BoundsRect;
    if (const auto *pixel = dynamic_cast<const TKPPixelObject *>(&Object)) {
        Canvas.GetPen()->SetColor(FromMetaColor(pixel->Color));
        Canvas.MoveTo(0, 0);
        Canvas.LineTo(1, 0);
        return true;
    }
    if (const auto *ellipse = dynamic_cast<const TKPEllipseObject *>(&Object)) {
        SetShapePen(Canvas, ellipse->Pen);
        SetShapeBrush(Canvas, ellipse->Brush);
        Canvas.Ellipse(0, 0, Width, Height);
        return true;
    }
    if (const auto *polygon = dynamic_cast<const TKPPolygonObject *>(&Object)) {
        SetShapePen(Canvas, polygon->Pen);
        SetShapeBrush(Canvas, polygon->Brush);
        Canvas.Polygon(RelativePoints(polygon->Points, bounds));
        return true;
    }
    if (const auto *polyline = dynamic_cast<const TKPPolylineObject *>(&Object)) {
        SetShapePen(Canvas, polyline->Pen);
        Canvas.Polyline(RelativePoints(polyline->Points, bounds));
        return true;
    }
    return false;
}

} // namespace

std::unique_ptr<TBitmap> NewShapeBitmap(const TKPGraphicObject &Object) {
    const TKPMetaRect &bounds = Object.BoundsRect;
    const int64_t width = int64_t(bounds.Right) - bounds.Left;
    const int64_t height = int64_t(bounds.Bottom) - bounds.Top;
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
        return nullptr;
    auto bitmap = std::make_unique<TBitmap>(static_cast<int>(width), static_cast<int>(height));
    bitmap->SetPixelFormat(TPixelFormat::pf32bit);
    TCanvas &canvas = *bitmap->GetCanvas();
    canvas.GetBrush()->SetColor(clWhite);
    canvas.GetBrush()->SetStyle(TBrushStyle::bsSolid);
    canvas.GetPen()->SetStyle(TPenStyle::psSolid);
    canvas.FillRect(Rect(0, 0, bitmap->GetWidth(), bitmap->GetHeight()));
    if (!DrawShape(canvas, Object, bitmap->GetWidth(), bitmap->GetHeight()))
        return nullptr;
    return bitmap;
}

} // namespace kp
