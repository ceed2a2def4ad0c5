// Shapes drawn into bitmaps for the filters that write them as pictures (see KPFilterShapes.h).
#include "filters/KPFilterShapes.h"

#include "foundation/KPMetaVCL.h"

#include <algorithm>
#include <vector>

namespace kp {

namespace {

// One graphic object is rendered into a white bitmap of a page area by shifting page coordinates
// until the area's top left corner is 0,0. NewShapeBitmap checks the size, paints the background
// and passes the canvas to DrawShape, which finds the object's kind through a chain of casts. Pen
// and brush are state of the canvas, so a branch sets those it needs before it draws. An
// unrecognised kind makes DrawShape return false, and the caller then gets null.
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

// Page points as points of the bitmap of Area.
std::vector<TPoint> RelativePoints(const TKPMetaPointArray &Points, const TKPMetaRect &Area) {
    std::vector<TPoint> points;
    points.reserve(Points.size());
    // Each coordinate is widened before the subtraction, because the difference of two ints can
    // exceed 32 bits. X 130 in an area whose Left is 100 becomes 30.
    for (const TKPMetaPoint &p : Points)
        points.push_back(TPoint{ClampToInt(int64_t(p.X) - Area.Left), ClampToInt(int64_t(p.Y) - Area.Top)});
    return points;
}

// True when the object is one of the shapes and is drawn.
bool DrawShape(TCanvas &Canvas, const TKPGraphicObject &Object, const TKPMetaRect &Area) {
    const TKPMetaRect &bounds = Object.BoundsRect;
    // Negative when the object starts left of the area, so a partly visible shape keeps its true
    // position and size.
    const int left = ClampToInt(int64_t(bounds.Left) - Area.Left);
    const int top = ClampToInt(int64_t(bounds.Top) - Area.Top);
    if (const auto *pixel = dynamic_cast<const TKPPixelObject *>(&Object)) {
        Canvas.SetPixel(left, top, FromMetaColor(pixel->Color));
        return true;
    }
    if (const auto *ellipse = dynamic_cast<const TKPEllipseObject *>(&Object)) {
        SetShapePen(Canvas, ellipse->Pen);
        SetShapeBrush(Canvas, ellipse->Brush);
        Canvas.Ellipse(left, top, ClampToInt(int64_t(bounds.Right) - Area.Left),
                       ClampToInt(int64_t(bounds.Bottom) - Area.Top));
        return true;
    }
    if (const auto *polygon = dynamic_cast<const TKPPolygonObject *>(&Object)) {
        SetShapePen(Canvas, polygon->Pen);
        SetShapeBrush(Canvas, polygon->Brush);
        Canvas.Polygon(RelativePoints(polygon->Points, Area));
        return true;
    }
    if (const auto *line = dynamic_cast<const TKPLineObject *>(&Object)) {
        SetShapePen(Canvas, line->Pen);
        SetShapeBrush(Canvas, line->Brush);
        Canvas.MoveTo(ClampToInt(int64_t(line->FromPoint.X) - Area.Left),
                      ClampToInt(int64_t(line->FromPoint.Y) - Area.Top));
        CanvasLineToEx(Canvas, ClampToInt(int64_t(line->ToPoint.X) - Area.Left),
                       ClampToInt(int64_t(line->ToPoint.Y) - Area.Top));
        return true;
    }
    if (const auto *rectangle = dynamic_cast<const TKPRectangleObject *>(&Object)) {
        SetShapePen(Canvas, rectangle->Pen);
        SetShapeBrush(Canvas, rectangle->Brush);
        // Right and bottom stay at least one past left and top. With Left and Right both 40 and
        // Area.Left 10, left is 30 and right is raised from 30 to 31.
        Canvas.Rectangle(left, top, std::max(ClampToInt(int64_t(bounds.Right) - Area.Left), left + 1),
                         std::max(ClampToInt(int64_t(bounds.Bottom) - Area.Top), top + 1));
        return true;
    }
    if (const auto *polyline = dynamic_cast<const TKPPolylineObject *>(&Object)) {
        // No brush is set here, so the solid white one from the background fill stays selected.
        SetShapePen(Canvas, polyline->Pen);
        Canvas.Polyline(RelativePoints(polyline->Points, Area));
        return true;
    }
    return false;
}

} // namespace

std::unique_ptr<TBitmap> NewShapeBitmap(const TKPGraphicObject &Object, const TKPMetaRect &Area) {
    const int64_t width = int64_t(Area.Right) - Area.Left;
    const int64_t height = int64_t(Area.Bottom) - Area.Top;
    // Sizes above INT32_MAX are refused along with empty ones, since the casts below would not
    // preserve them.
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
        return nullptr;
    auto bitmap = std::make_unique<TBitmap>(static_cast<int>(width), static_cast<int>(height));
    bitmap->SetPixelFormat(TPixelFormat::pf32bit);
    TCanvas &canvas = *bitmap->GetCanvas();
    canvas.GetBrush()->SetColor(clWhite);
    canvas.GetBrush()->SetStyle(TBrushStyle::bsSolid);
    canvas.FillRect(Rect(0, 0, bitmap->GetWidth(), bitmap->GetHeight()));
    if (!DrawShape(canvas, Object, Area))
        return nullptr;
    return bitmap;
}

} // namespace kp
