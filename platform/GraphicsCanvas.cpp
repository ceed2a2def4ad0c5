// The canvas: the framework's drawing calls on a QPainter, keeping the pixel conventions the
// report's pages are measured with. On a bitmap, one-pixel lines are laid out here pixel by pixel
// (start included, end left out, as the framework draws them) because Qt's cosmetic lines choose
// their own pixels; on other devices (a printer's PDF) a one-pixel line is one stroked path as
// wide as a pixel of the page is there, covering the same pixels of the page. Wider pens go to Qt
// with round caps centred on the pixel grid.
#include "GraphicsQt.h"

#include <QFontMetrics>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

namespace kp {

// Holds the drawing target: Bitmap or External, at most one set, since attaching either clears the
// other. A drawing call wraps that target in a short-lived Painting, which applies Origin and the
// clip, then fills through BrushFill and outlines through Stroke. One-pixel straight outlines are
// plotted as points, while wider and curved ones go to Qt as a pen. With no target the Painting
// tests false and the call draws nothing. Origin belongs to the canvas, so it survives a change of
// target.
struct TCanvas::Impl {
    TBitmap *Bitmap = nullptr;
    QPainter *External = nullptr;
    TPoint Origin;
};

namespace {

// A painter for one drawing call: a fresh one on the bitmap's pixels, or the attached painter
// with its state saved. The canvas's clip is applied either way.
class Painting {
public:
    // Leaves FPainter null when there is no painter and no bitmap with pixels; callers must test
    // the object before using it.
    Painting(const TCanvas::Impl &impl, bool hasClip, const TRect &clip) {
        if (impl.External) {
            FPainter = impl.External;
            // Every setting made below or by the drawing call, such as clip, pen or composition
            // mode, is undone by the restore in the destructor, so the owner of the painter sees
            // no change.
            FPainter->save();
            FSaved = true;
        } else if (impl.Bitmap && impl.Bitmap->Image() && !impl.Bitmap->Image()->isNull()) {
            FOwn.emplace(impl.Bitmap->Image());
            FPainter = &*FOwn;
        } else {
            return;
        }
        FPainter->setRenderHint(QPainter::Antialiasing, false);
        FPainter->setRenderHint(QPainter::SmoothPixmapTransform, false);
        // The shift must precede the clip: the painter reads a clip rectangle in its current
        // coordinates, and the canvas keeps its clip in drawing coordinates. With an origin of
        // (100, 50), drawing at (110, 60) reaches pixel (10, 10).
        if (impl.Origin.X != 0 || impl.Origin.Y != 0)
            FPainter->translate(-impl.Origin.X, -impl.Origin.Y);
        if (hasClip)
            FPainter->setClipRect(ToQRect(clip));
        else
            FPainter->setClipping(false);
    }
    // An attached painter is only restored, not ended. A painter of our own ends when FOwn is
    // destroyed, which releases the bitmap's image for direct access.
    ~Painting() {
        if (FSaved)
            FPainter->restore();
    }
    // A copy would point into the other object's FOwn and restore the same saved state twice.
    Painting(const Painting &) = delete;
    Painting &operator=(const Painting &) = delete;
    explicit operator bool() const { return FPainter != nullptr; }
    QPainter &operator*() const { return *FPainter; }
    QPainter *operator->() const { return FPainter; }

private:
    QPainter *FPainter = nullptr;
    std::optional<QPainter> FOwn;
    bool FSaved = false;
};

// The rectangle's extent as a double: exact for any int edges, where Width() would clamp.
QRectF ToQRectF(const TRect &r) {
    return QRectF(r.Left, r.Top, double(r.Right) - r.Left, double(r.Bottom) - r.Top);
}

// Puts swapped edges in order, so {10, 0, 4, 5} becomes {4, 0, 10, 5}. Equal edges stay equal and
// still give an empty rectangle.
TRect Normalized(const TRect &r) {
    return {std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
            std::max(r.Top, r.Bottom)};
}

// Maps a pen mode to Qt's operation between the drawn colour and the pixels already there. The
// default case takes pmCopy as well as pmBlack and pmWhite, which ApplyMode turns into plain
// copies of a fixed colour.
QPainter::CompositionMode RasterOp(TPenMode mode) {
    switch (mode) {
    case TPenMode::pmNot:
        return QPainter::RasterOp_NotDestination;
    case TPenMode::pmNotCopy:
        return QPainter::RasterOp_NotSource;
    case TPenMode::pmMergePenNot:
        return QPainter::RasterOp_SourceOrNotDestination;
    case TPenMode::pmMaskPenNot:
        return QPainter::RasterOp_SourceAndNotDestination;
    case TPenMode::pmMergeNotPen:
        return QPainter::RasterOp_NotSourceOrDestination;
    case TPenMode::pmMaskNotPen:
        return QPainter::RasterOp_NotSourceAndDestination;
    case TPenMode::pmMerge:
        return QPainter::RasterOp_SourceOrDestination;
    case TPenMode::pmNotMerge:
        return QPainter::RasterOp_NotSourceAndNotDestination;
    case TPenMode::pmMask:
        return QPainter::RasterOp_SourceAndDestination;
    case TPenMode::pmNotMask:
        return QPainter::RasterOp_NotSourceOrNotDestination;
    case TPenMode::pmXor:
        return QPainter::RasterOp_SourceXorDestination;
    case TPenMode::pmNotXor:
        return QPainter::RasterOp_NotSourceXorDestination;
    default:
        return QPainter::CompositionMode_SourceOver;
    }
}

// Sets the painter up for the pen mode and gives the colour to draw with; false for pmNop.
// Devices without raster operations (a PDF printer) draw the nearest thing: a plain copy.
bool ApplyMode(QPainter &painter, TPenMode mode, QColor &color) {
    switch (mode) {
    case TPenMode::pmNop:
        return false;
    case TPenMode::pmBlack:
        color = Qt::black;
        break;
    case TPenMode::pmWhite:
        color = Qt::white;
        break;
    default:
        break;
    }
    // The operation is chosen after the colour, as pmBlack and pmWhite need both a replaced colour
    // and an ordinary copy. The composition mode stays on the painter until the next ApplyMode or
    // the end of the Painting.
    QPainter::CompositionMode op = RasterOp(mode);
    const QPaintEngine *engine = painter.paintEngine();
    if (op != QPainter::CompositionMode_SourceOver &&
        !(engine && engine->hasFeature(QPaintEngine::RasterOpModes)))
        op = QPainter::CompositionMode_SourceOver;
    painter.setCompositionMode(op);
    return true;
}

// The default case makes bsSolid a solid fill. bsClear maps to no brush, though BrushFill returns
// before it gets this far for a clear brush.
Qt::BrushStyle HatchStyle(TBrushStyle style) {
    switch (style) {
    case TBrushStyle::bsHorizontal:
        return Qt::HorPattern;
    case TBrushStyle::bsVertical:
        return Qt::VerPattern;
    case TBrushStyle::bsFDiagonal:
        return Qt::FDiagPattern;
    case TBrushStyle::bsBDiagonal:
        return Qt::BDiagPattern;
    case TBrushStyle::bsCross:
        return Qt::CrossPattern;
    case TBrushStyle::bsDiagCross:
        return Qt::DiagCrossPattern;
    case TBrushStyle::bsClear:
        return Qt::NoBrush;
    default:
        return Qt::SolidPattern;
    }
}

QBrush ToQBrush(const TBrush &brush, const QColor &color) {
    return QBrush(color, HatchStyle(brush.GetStyle()));
}

// On/off pixel runs of one-pixel styled pens.
std::span<const int> CosmeticDashes(TPenStyle style) {
    // Even entries are drawn runs and odd ones gaps, so each table needs an even length for the
    // pattern to repeat correctly. Dash draws pixels 0 to 17, skips 18 to 23 and starts again at
    // 24. The arrays are static because the returned span only refers to them.
    static constexpr int Dash[] = {18, 6};
    static constexpr int Dot[] = {3, 3};
    static constexpr int DashDot[] = {9, 6, 3, 6};
    static constexpr int DashDotDot[] = {9, 3, 3, 3, 3, 3};
    switch (style) {
    case TPenStyle::psDash:
        return Dash;
    case TPenStyle::psDot:
        return Dot;
    case TPenStyle::psDashDot:
        return DashDot;
    case TPenStyle::psDashDotDot:
        return DashDotDot;
    default:
        return {};
    }
}

// Cuts the segment a..b to box (Liang-Barsky); false when no part of it is inside.
bool ClipSegment(QPointF &a, QPointF &b, const QRectF &box) {
    // The segment is a + t * (dx, dy) for t from 0 to 1. Each side of the box narrows that
    // interval: t0 rises where the line enters and t1 falls where it leaves. From (-10, 5) to (10,
    // 5) in a box spanning 0 to 20 both ways, the left side gives t = 10 / 20, so a becomes (0, 5)
    // and b stays.
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    double t0 = 0;
    double t1 = 1;
    const double p[] = {-dx, dx, -dy, dy};
    const double q[] = {a.x() - box.left(), box.right() - a.x(), a.y() - box.top(), box.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this side, so dividing would be by zero. It is either
        // wholly beyond the side or not limited by it at all.
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
    }
    // The line leaves through one side before it has entered through another, so it passes the box
    // by.
    if (t0 > t1)
        return false;
    // Both new ends are measured from the old start, which the next line overwrites.
    const QPointF from = a;
    a = from + t0 * QPointF(dx, dy);
    b = from + t1 * QPointF(dx, dy);
    return true;
}

// The pixels of a one-pixel line from a towards b, b itself left out, as far as they fall inside
// bounds: a page's coordinates come from files, and walking a line of 2^31 pixels to plot the few
// on the device would hang. A cut line starts its dash pattern where it enters.
void LinePixels(QPoint a, QPoint b, const QRect &bounds, QPolygon &out) {
    QPointF from = a;
    QPointF to = b;
    // A margin keeps the cut ends off the device, so the pixels inside are the uncut line's.
    if (!ClipSegment(from, to, QRectF(bounds).adjusted(-2, -2, 2, 2)))
        return;
    a = from.toPoint();
    b = to.toPoint();
    // An integer line walk that takes one step for each pixel of the longer axis. From (0, 0) to
    // (4, 2) it makes 4 steps and gives (0, 0), (1, 0), (2, 1) and (3, 1). Equal ends give no
    // steps and so no pixel.
    const int dx = std::abs(b.x() - a.x());
    const int dy = std::abs(b.y() - a.y());
    // For equal coordinates the direction comes out as -1, but the error tests below then never
    // step along that axis.
    const int sx = a.x() < b.x() ? 1 : -1;
    const int sy = a.y() < b.y() ? 1 : -1;
    const int steps = std::max(dx, dy);
    int x = a.x();
    int y = a.y();
    int err = (dx > dy ? dx : -dy) / 2;
    for (int i = 0; i < steps; ++i) {
        out.append(QPoint(x, y));
        // Both tests must see the error as it was at the start of the step. Testing err after the
        // x step has changed it would bend the line differently.
        const int e = err;
        if (e > -dx) {
            err -= dy;
            x += sx;
        }
        if (e < dy) {
            err += dx;
            y += sy;
        }
    }
}

// A device of pixels (a bitmap): one-pixel lines are plotted there pixel by pixel.
bool PixelDevice(const QPainter &p) {
    const QPaintEngine *engine = p.paintEngine();
    return engine && engine->type() == QPaintEngine::Raster;
}

// The device width of one pixel of the page (pages are laid out at 96 pixels per inch), at
// least the device's own thinnest line.
double PagePixelWidth(const QPainter &p) {
    const QPaintDevice *device = p.device();
    return device ? std::max(1.0, device->logicalDpiX() / 96.0) : 1.0;
}

// The part of the drawing plane the device shows, in the painter's coordinates, widened by
// Margin: lines are cut to it, so that a line of 2^31 units is not dashed over its whole length.
QRectF ShownPlane(const QPainter &p, double Margin) {
    const QPaintDevice *device = p.device();
    const QRectF all = device ? QRectF(0, 0, device->width(), device->height()) : QRectF();
    return p.worldTransform().inverted().mapRect(all).adjusted(-Margin, -Margin, Margin, Margin);
}

QPointF Towards(const QPointF &from, const QPointF &to, double distance) {
    const QPointF d = to - from;
    const double length = std::hypot(d.x(), d.y());
    return length > 0 ? from + d * (distance / length) : from;
}

// The path of a line of width W through the vertices, covering the page pixels the framework
// plots: a vertex is the top-left corner of its pixel, so the path runs through the pixels'
// centres; an open line starts at the edge of its first pixel and ends before its last one.
QPainterPath ThinPath(std::span<const QPoint> vertices, bool closed, double w, const QRectF &box) {
    std::vector<QPointF> points;
    points.reserve(vertices.size());
    for (const QPoint &v : vertices) {
        const QPointF centre(v.x() + w / 2, v.y() + w / 2);
        if (points.empty() || points.back() != centre)
            points.push_back(centre);
    }
    QPainterPath path;
    if (points.size() < 2)
        return path;
    if (closed && points.size() > 2 && points.front() == points.back())
        points.pop_back();
    if (!closed) {
        points.front() = Towards(points.front(), points[1], -w / 2);
        const QPointF before = points[points.size() - 2];
        points.back() = Towards(points.back(), before, w / 2);
    } else {
        points.push_back(points.front());
    }
    bool cut = false;
    for (size_t i = 1; i < points.size(); ++i) {
        QPointF a = points[i - 1];
        QPointF b = points[i];
        if (!(box.contains(a) && box.contains(b))) {
            cut = true;
            if (!ClipSegment(a, b, box))
                continue;
        }
        if (path.elementCount() == 0 || path.currentPosition() != a)
            path.moveTo(a);
        path.lineTo(b);
    }
    if (closed && !cut)
        path.closeSubpath();
    return path;
}

// The pen's part of a canvas: how to stroke one-pixel and wide outlines.
struct Stroke {
    // References to the canvas's own pen and brush, so a Stroke is made inside a drawing call and
    // must not outlive it.
    const TPen &Pen;
    const TBrush &Brush;

    bool Visible() const { return Pen.GetStyle() != TPenStyle::psClear && Pen.GetMode() != TPenMode::pmNop; }
    // Widths 0 and 1 both count as one pixel and take the cosmetic route where the shape has
    // straight sides.
    bool Wide() const { return Pen.GetWidth() > 1; }

    // One-pixel outline through the given vertices, each segment without its end pixel; a
    // closed outline returns to its first vertex.
    void Cosmetic(QPainter &p, std::span<const QPoint> vertices, bool closed = false) const {
        if (!PixelDevice(p)) {
            Stroked(p, vertices, closed);
            return;
        }
        QPolygon pixels;
        for (size_t i = 1; i < vertices.size(); ++i)
            LinePixels(vertices[i - 1], vertices[i], QRect(0, 0, p.device()->width(), p.device()->height()),
                       pixels);
        if (pixels.isEmpty())
            return;
        QColor color = ToQColor(Pen.GetColor());
        if (!ApplyMode(p, Pen.GetMode(), color))
            return;
        const std::span<const int> dashes = CosmeticDashes(Pen.GetStyle());
        if (dashes.empty()) {
            Plot(p, pixels, color);
            return;
        }
        QPolygon on;
        QPolygon off;
        size_t unit = 0;
        int left = dashes[0];
        for (const QPoint &pt : pixels) {
            (unit % 2 == 0 ? on : off).append(pt);
            if (--left == 0) {
                unit = (unit + 1) % dashes.size();
                left = dashes[unit];
            }
        }
        Plot(p, on, color);
        // The gaps show the background, which is the brush colour while the brush is solid.
        if (Brush.GetStyle() == TBrushStyle::bsSolid) {
            QColor back = ToQColor(Brush.GetColor());
            ApplyMode(p, Pen.GetMode(), back);
            Plot(p, off, back);
        }
    }

    // The one-pixel line on a device without pixels of the page's size: one path, dashed by the
    // pen's pattern in page pixels, its gaps stroked in the brush colour while that is solid.
    void Stroked(QPainter &p, std::span<const QPoint> vertices, bool closed) const {
        const double w = PagePixelWidth(p);
        const std::span<const int> dashes = CosmeticDashes(Pen.GetStyle());
        int period = 0;
        for (const int d : dashes)
            period += d;
        const QPainterPath path = ThinPath(vertices, closed, w, ShownPlane(p, w * (period + 2)));
        if (path.isEmpty())
            return;
        QColor color = ToQColor(Pen.GetColor());
        if (!ApplyMode(p, Pen.GetMode(), color))
            return;
        QPen pen(color, w, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        if (!dashes.empty()) {
            pen.setDashPattern(QList<qreal>(dashes.begin(), dashes.end()));
            if (Brush.GetStyle() == TBrushStyle::bsSolid) {
                // The gaps: the pattern turned by one step, so that it starts with the first
                // dash as a gap.
                QList<qreal> gaps(dashes.begin() + 1, dashes.end());
                gaps.append(dashes.front());
                QColor back = ToQColor(Brush.GetColor());
                ApplyMode(p, Pen.GetMode(), back);
                QPen gapPen = pen;
                gapPen.setColor(back);
                gapPen.setDashPattern(gaps);
                gapPen.setDashOffset(period - dashes.front());
                p.strokePath(path, gapPen);
                ApplyMode(p, Pen.GetMode(), color);
            }
        }
        p.strokePath(path, pen);
    }

    // Also sets the painter's composition mode. When visible comes back false the pen must not be
    // used.
    QPen WidePen(QPainter &p, bool &visible) const {
        QColor color = ToQColor(Pen.GetColor());
        visible = ApplyMode(p, Pen.GetMode(), color);
        // Wide styled pens draw solid, as the framework's do.
        return QPen(color, Pen.GetWidth(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    }

    // Strokes a wide outline: draw() runs with the pen set and no brush; nothing for pmNop.
    template <typename Draw> void WideOutline(QPainter &p, Draw draw) const {
        bool visible = false;
        const QPen pen = WidePen(p, visible);
        if (!visible)
            return;
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        draw();
    }

    static void Plot(QPainter &p, const QPolygon &pixels, const QColor &color) {
        if (pixels.isEmpty())
            return;
        // A pen of width 0 is cosmetic in Qt, so each point stays one device pixel even when an
        // attached painter is scaled.
        p.setPen(QPen(color, 0));
        p.setBrush(Qt::NoBrush);
        p.drawPoints(pixels);
    }
};

// Pixel (3, 4) covers 3 to 4 across and 4 to 5 down, so its centre is (3.5, 4.5). A wide line
// drawn between centres lies evenly around the pixels it is meant to follow.
QPointF Centre(const QPoint &p) {
    return QPointF(p.x() + 0.5, p.y() + 0.5);
}

// Fills with the brush in the pen mode (shapes) or as a plain copy (FillRect).
template <typename Fill> void BrushFill(QPainter &p, const TBrush &brush, TPenMode mode, Fill fill) {
    if (brush.GetStyle() == TBrushStyle::bsClear)
        return;
    QColor color = ToQColor(brush.GetColor());
    // In pmNop the fill is dropped along with the outline, and pmBlack or pmWhite replace the
    // brush colour.
    if (!ApplyMode(p, mode, color))
        return;
    // Without a pen Qt draws the interior alone; the outline is stroked separately by the caller.
    p.setPen(Qt::NoPen);
    p.setBrush(ToQBrush(brush, color));
    fill();
}

// A view into the polygon's own storage, valid only while that polygon lives and is not changed.
std::span<const QPoint> Vertices(const QPolygon &poly) {
    return {poly.constData(), static_cast<size_t>(poly.size())};
}

QPolygon ToQPolygon(std::span<const TPoint> points) {
    QPolygon poly;
    poly.reserve(static_cast<qsizetype>(points.size()));
    for (const TPoint &pt : points)
        poly.append(QPoint(pt.X, pt.Y));
    return poly;
}

} // namespace

// A new canvas has default tools, no clip and no target, so drawing does nothing until a bitmap or
// painter is attached.
TCanvas::TCanvas()
    : FPen(std::make_unique<TPen>()), FBrush(std::make_unique<TBrush>()), FFont(std::make_unique<TFont>()),
      FImpl(std::make_unique<Impl>()) {}

// Defined here because destroying FImpl needs the complete Impl, which the header only declares.
TCanvas::~TCanvas() = default;

void TCanvas::AttachBitmap(TBitmap *bitmap) {
    FImpl->Bitmap = bitmap;
    FImpl->External = nullptr;
}

// Passing nullptr drops the bitmap as well, leaving the canvas with no target until something is
// attached again.
void TCanvas::AttachPainter(QPainter *painter) {
    FImpl->External = painter;
    FImpl->Bitmap = nullptr;
}

// Null while a painter is attached. Reading and writing single pixels and copying from this canvas
// depend on that to tell whether there are pixels to reach.
QImage *TCanvas::Image() const {
    return FImpl->Bitmap ? FImpl->Bitmap->Image() : nullptr;
}

int TCanvas::GetWidth() const {
    // The device is asked on every call, and a painter that is not active has none, which counts
    // as size 0.
    if (FImpl->External)
        return FImpl->External->device() ? FImpl->External->device()->width() : 0;
    return FImpl->Bitmap ? FImpl->Bitmap->GetWidth() : 0;
}

int TCanvas::GetHeight() const {
    if (FImpl->External)
        return FImpl->External->device() ? FImpl->External->device()->height() : 0;
    return FImpl->Bitmap ? FImpl->Bitmap->GetHeight() : 0;
}

void TCanvas::LineTo(int x, int y) {
    const QPoint from(FPenPos.X, FPenPos.Y);
    const QPoint to(x, y);
    // Moved before any early return, so a path built from LineTo calls keeps its place even when
    // the pen is clear or there is no target. From (0, 0) to (3, 0) pixels 0, 1 and 2 are drawn,
    // and the next line starts on pixel 3.
    FPenPos = {x, y};
    const Stroke stroke{*FPen, *FBrush};
    if (!stroke.Visible())
        return;
    Painting p(*FImpl, FHasClip, FClip);
    if (!p)
        return;
    if (!stroke.Wide()) {
        const QPoint vertices[] = {from, to};
        stroke.Cosmetic(*p, vertices);
        return;
    }
    stroke.WideOutline(*p, [&] { p->drawLine(Centre(from), Centre(to)); });
}

void TCanvas::Polyline(std::span<const TPoint> points) {
    const Stroke stroke{*FPen, *FBrush};
    // A single point has no segment to draw. Unlike LineTo, the pen position is neither used nor
    // moved.
    if (points.size() < 2 || !stroke.Visible())
        return;
    Painting p(*FImpl, FHasClip, FClip);
    if (!p)
        return;
    const QPolygon poly = ToQPolygon(points);
    if (!stroke.Wide()) {
        stroke.Cosmetic(*p, Vertices(poly));
        return;
    }
    stroke.WideOutline(*p, [&] { p->drawPolyline(QPolygonF(poly).translated(0.5, 0.5)); });
}

void TCanvas::Polygon(std::span<const TPoint> points) {
    if (points.size() < 2)
        return;
    Painting p(*FImpl, FHasClip, FClip);
    if (!p)
        return;
    const QPolygon poly = ToQPolygon(points);
    BrushFill(*p, *FBrush, FPen->GetMode(), [&] { p->drawPolygon(poly, Qt::OddEvenFill); });
    const Stroke stroke{*FPen, *FBrush};
    if (!stroke.Visible())
        return;
    if (!stroke.Wide()) {
        QPolygon closed = poly;
        closed.append(poly.first());
        stroke.Cosmetic(*p, Vertices(closed), true);
        return;
    }
    stroke.WideOutline(*p, [&] { p->drawPolygon(QPolygonF(poly).translated(0.5, 0.5)); });
}

void TCanvas::Rectangle(int left, int top, int right, int bottom) {
    const TRect r = Normalized({left, top, right, bottom});
    if (r.IsEmpty())
        return;
    Painting p(*FImpl, FHasClip, FClip);
    if (!p)
        return;
    const Stroke stroke{*FPen, *FBrush};
    const bool thinFrame = stroke.Visible() && !stroke.Wide();
    // A one-pixel frame takes the outer ring; the fill must not cover it twice (raster modes).
    const TRect inner = thinFrame ? TRect{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1} : r;
    if (!inner.IsEmpty())
        BrushFill(*p, *FBrush, FPen->GetMode(), [&] { p->drawRect(ToQRect(inner)); });
    if (!stroke.Visible())
        return;
    if (thinFrame) {
        const QPoint corners[] = {{r.Left, r.Top},
                                  {r.Right - 1, r.Top},
                                  {r.Right - 1, r.Bottom - 1},
                                  {r.Left, r.Bottom - 1},
                                  {r.Left, r.Top}};
        if (r.Width() == 1 || r.Height() == 1) {
            // A degenerate frame is one line covering the rectangle: down a single column, else
            // along a single row (a 1 x 1 frame is its one pixel).
            const QPoint end = r.Width() == 1 ? QPoint(r.Left, r.Bottom) : QPoint(r.Right, r.Top);
            const QPoint line[] = {corners[0], end};
            stroke.Cosmetic(*p, line);
            return;
        }
        stroke.Cosmetic(*p, corners, true);
        return;
    }
    const double w = FPen->GetWidth();
    stroke.WideOutline(*p, [&] {
        if (FPen->GetStyle() == TPenStyle::psInsideFrame)
            p->drawRect(ToQRectF(r).adjusted(w / 2, w / 2, -w / 2, -w / 2));
        else
            p->drawRect(ToQRectF(r).adjusted(0.5, 0.5, -0.5, -0.5));
    });
}

void TCanvas::Ellipse(int left, int top, int right, int bottom) {
    CurvedShape({left, top, right, bottom}, [](QPainter &p, const QRectF &box) { p.drawEllipse(box); });
}

void TCanvas::RoundRect(int left, int top, int right, int bottom, int cx, int cy) {
    // cx and cy are full diameters of the corner ellipse while Qt takes radii, so 10 becomes 5.
    // Negative values count as 0 and give square corners.
    const double rx = std::max(cx, 0) / 2.0;
    const double ry = std::max(cy, 0) / 2.0;
    CurvedShape({left, top, right, bottom},
                [rx, ry](QPainter &p, const QRectF &box) { p.drawRoundedRect(box, rx, ry); });
}

void TCanvas::CurvedShape(const TRect &Rect, const std::function<void(QPainter &, const QRectF &)> &Draw) {
    const TRect r = Normalized(Rect);
    if (r.IsEmpty())
        return;
    Painting p(*FImpl, FHasClip, FClip);
    if (!p)
        return;
    BrushFill(*p, *FBrush, FPen->GetMode(), [&] { Draw(*p, ToQRectF(r)); });
    const Stroke stroke{*FPen, *FBrush};
    if (!stroke.Visible())
        return;
    bool visible = false;
    QPen pen = stroke.WidePen(*p, visible);
    if (!visible)
        return;
    double inset = 0.5;
    if (!stroke.Wide() && PixelDevice(*p)) {
        pen.setWidth(0);
    } else if (!stroke.Wide()) {
        // As wide as a pixel of the page, inside the shape's bounds as on a bitmap.
        inset = PagePixelWidth(*p) / 2;
        pen.setWidthF(inset * 2);
        pen.setCapStyle(Qt::FlatCap);
    } else if (FPen->GetStyle() == TPenStyle::psInsideFrame) {
        inset = FPen->GetWidth() / 2.0;
    }
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    Draw(*p, ToQRectF(r).adjusted(inset, inset, -inset, -inset));
}

void TCanvas::FillRect(const TRect &r) {
    // Swapped edges are not put in order here: such a rectangle counts as empty and nothing is
    // filled.
    if (r.IsEmpty())
        return;
    Painting p(*FImpl, FHasClip, FClip);
    if (!p)
        return;
    // pmCopy is passed so that the canvas's pen mode has no influence on the fill.
    BrushFill(*p, *FBrush, TPenMode::pmCopy, [&] { p->drawRect(ToQRect(r)); });
}

void TCanvas::FrameRect(const TRect &r) {
    if (r.IsEmpty() || FBrush->GetStyle() == TBrushStyle::bsClear)
        return;
    Painting p(*FImpl, FHasClip, FClip);
    if (!p)
        return;
    const QColor color = ToQColor(FBrush->GetColor());
    // The rectangle is not empty, so one step inwards from any edge stays in range.
    p->fillRect(ToQRect({r.Left, r.Top, r.Right, r.Top + 1}), color);
    // The four strips do not overlap. A frame 4 wide and 3 high paints 4 pixels on top, 4 at the
    // bottom and one on each side between them. Heights 1 and 2 are complete with the rows alone.
    if (r.Height() > 1)
        p->fillRect(ToQRect({r.Left, r.Bottom - 1, r.Right, r.Bottom}), color);
    if (r.Height() > 2) {
        p->fillRect(ToQRect({r.Left, r.Top + 1, r.Left + 1, r.Bottom - 1}), color);
        if (r.Width() > 1)
            p->fillRect(ToQRect({r.Right - 1, r.Top + 1, r.Right, r.Bottom - 1}), color);
    }
}

namespace {

// An attached painter's device may have another resolution than the screen, and the text must be
// measured at the resolution it is drawn with.
QFontMetrics MetricsFor(const TFont &font, const TCanvas::Impl &impl) {
    if (impl.External && impl.External->device())
        return QFontMetrics(ToQFont(font), impl.External->device());
    return QFontMetrics(ToQFont(font));
}

void DrawTextAt(QPainter &p, const TFont &font, const TBrush &brush, const QFontMetrics &fm, int x, int y,
                const QString &text) {
    // Text ignores the pen mode, so a raster operation left on the painter must not reach it.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // As on the framework's canvas, only a solid brush makes the text opaque.
    if (brush.GetStyle() == TBrushStyle::bsSolid)
        p.fillRect(ToQRect(Bounds(x, y, fm.horizontalAdvance(text), fm.height())),
                   ToQColor(brush.GetColor()));
    p.setFont(ToQFont(font));
    p.setPen(ToQColor(font.GetColor()));
    // Qt places text by its baseline, so the ascent is added to get from the cell's top to it: y =
    // 10 with an ascent of 9 draws on baseline 19. The sum is made in double, so an extreme y
    // cannot overflow.
    p.drawText(QPointF(x, double(y) + fm.ascent()), text);
}

} // namespace

void TCanvas::TextOut(int x, int y, const std::string &text) {
    Painting p(*FImpl, FHasClip, FClip);
    if (!p || text.empty())
        return;
    const QFontMetrics fm = MetricsFor(*FFont, *FImpl);
    DrawTextAt(*p, *FFont, *FBrush, fm, x, y, QString::fromStdString(text));
    // The pen position ends at the right edge of the text on the same y, ready for more text to
    // follow. Empty text or a canvas without a target leaves it where it was.
    FPenPos = {ClampToInt(double(x) + fm.horizontalAdvance(QString::fromStdString(text))), y};
}

void TCanvas::TextRect(const TRect &r, int x, int y, const std::string &text) {
    TRect clip = Normalized(r);
    // The canvas's clip still holds inside r; when the two do not meet there is nothing to draw.
    if (FHasClip && !IntersectRect(clip, clip, Normalized(FClip)))
        return;
    if (clip.IsEmpty())
        return;
    // The narrowed clip serves this one call; FClip itself is not changed.
    Painting p(*FImpl, true, clip);
    if (!p)
        return;
    if (FBrush->GetStyle() == TBrushStyle::bsSolid)
        p->fillRect(ToQRect(clip), ToQColor(FBrush->GetColor()));
    if (text.empty())
        return;
    // The background is already filled, so the text is drawn with a clear brush to keep DrawTextAt
    // from painting the cell again. The canvas's own brush stays untouched, and its OnChange does
    // not fire.
    TBrush clear;
    clear.SetStyle(TBrushStyle::bsClear);
    DrawTextAt(*p, *FFont, clear, MetricsFor(*FFont, *FImpl), x, y, QString::fromStdString(text));
}

int TCanvas::TextWidth(const std::string &text) const {
    // Screen metrics only: a printer's device measures for itself.
    if (!(FImpl->External && FImpl->External->device()))
        return ScreenTextWidth(*FFont, text);
    return MetricsFor(*FFont, *FImpl).horizontalAdvance(QString::fromStdString(text));
}

// The height is that of one line in the font, whatever the text contains, even when it is empty.
int TCanvas::TextHeight(const std::string & /*text*/) const {
    if (!(FImpl->External && FImpl->External->device()))
        return ScreenTextHeight(*FFont);
    return MetricsFor(*FFont, *FImpl).height();
}

TSize TCanvas::TextExtent(const std::string &text) const {
    const QFontMetrics fm = MetricsFor(*FFont, *FImpl);
    return {fm.horizontalAdvance(QString::fromStdString(text)), fm.height()};
}

void TCanvas::Draw(int x, int y, const TGraphic *graphic) {
    if (!graphic || graphic->GetEmpty())
        return;
    // The graphic draws itself at its natural size, its virtual Draw being handed this canvas and
    // the target rectangle.
    graphic->Draw(*this, Bounds(x, y, graphic->GetWidth(), graphic->GetHeight()));
}

void TCanvas::StretchDraw(const TRect &r, const TGraphic *graphic) {
    if (!graphic || graphic->GetEmpty())
        return;
    graphic->Draw(*this, r);
}

void DrawImage(TCanvas &canvas, const TRect &rect, const QImage &image) {
    const TRect r = Normalized(rect);
    if (r.IsEmpty() || image.isNull())
        return;
    Painting p(canvas.GetImpl(), canvas.HasClip(), canvas.GetClipRect());
    if (!p)
        return;
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Drawing a bitmap onto its own canvas reads from a copy.
    const bool self = canvas.Image() && canvas.Image()->constBits() == image.constBits();
    // The image is stretched to r without smoothing, as Painting switches that off. The copy is
    // made only when both share the same pixel data, because reading pixels while overwriting them
    // would spoil the picture.
    p->drawImage(ToQRect(r), self ? image.copy() : image);
}

void TCanvas::CopyRect(const TRect &dest, TCanvas &source, const TRect &sourceRect) {
    const QImage *src = source.Image();
    const TRect d = Normalized(dest);
    const TRect s = Normalized(sourceRect);
    if (!src || src->isNull() || d.IsEmpty() || s.IsEmpty())
        return;
    TRect from = s;
    // Source coordinates are turned into image pixels: with a source origin of (100, 50), {110,
    // 60, 120, 70} reads {10, 10, 20, 20}.
    OffsetRect(from, -source.GetOrigin().X, -source.GetOrigin().Y);
    // Taken before the Painting starts, so a canvas can copy overlapping areas of itself. Parts of
    // the rectangle beyond the image come back as zero pixels.
    const QImage part = src->copy(ToQRect(from));
    Painting p(*FImpl, FHasClip, FClip);
    if (!p)
        return;
    // Replaces the target pixels outright instead of blending them by alpha.
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->drawImage(ToQRect(d), part);
}

TColor TCanvas::GetPixel(int x, int y) const {
    // Takes drawing coordinates like the drawing calls do. The clip has no effect on reading.
    x -= FImpl->Origin.X;
    y -= FImpl->Origin.Y;
    const QImage *image = Image();
    if (!image || !image->valid(x, y))
        return -1;
    return FromQRgb(image->pixel(x, y));
}

void TCanvas::SetPixel(int x, int y, TColor color) {
    // Tested before the origin is subtracted, because the clip is in drawing coordinates.
    if (FHasClip && !Normalized(FClip).Contains({x, y}))
        return;
    // With a bitmap the pixel is written straight into the image, without the cost of a painter
    // for each one. Points outside the image are ignored.
    if (QImage *image = Image()) {
        const int px = x - FImpl->Origin.X;
        const int py = y - FImpl->Origin.Y;
        if (image->valid(px, py))
            image->setPixel(px, py, ToQColor(color).rgb());
        return;
    }
    Painting p(*FImpl, FHasClip, FClip);
    if (p)
        p->fillRect(QRect(x, y, 1, 1), ToQColor(color));
}

void TCanvas::SetClipRect(const TRect &r) {
    // Tests for equal edges and not IsEmpty, so that swapped edges are accepted: {10, 10, 0, 0}
    // clips to {0, 0, 10, 10} instead of removing the clip.
    if (r.Right == r.Left || r.Bottom == r.Top) {
        ResetClip();
        return;
    }
    FHasClip = true;
    FClip = Normalized(r);
}

void TCanvas::ResetClip() {
    FHasClip = false;
    FClip = TRect{};
}

TPoint TCanvas::GetOrigin() const {
    return FImpl->Origin;
}

// Takes effect from the next drawing call. The clip's numbers stay as they are, so moving the
// origin also moves the clipped area on the surface.
void TCanvas::SetOrigin(TPoint Value) {
    FImpl->Origin = Value;
}

TRect TCanvas::GetClipRect() const {
    const TPoint o = FImpl->Origin;
    // The whole area in drawing coordinates: origin (100, 50) on a 200 by 80 bitmap gives {100,
    // 50, 300, 130}.
    const TRect all{o.X, o.Y, ClampToInt(double(o.X) + GetWidth()), ClampToInt(double(o.Y) + GetHeight())};
    if (!FHasClip)
        return all;
    TRect r;
    // A clip wholly outside the area gives an all-zero rectangle, which together with HasClip
    // means that nothing is visible, not that clipping is off.
    IntersectRect(r, FClip, all);
    return r;
}

} // namespace kp
