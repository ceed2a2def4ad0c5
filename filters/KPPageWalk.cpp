// The page walk: the one dispatch over the eleven kinds of drawing objects and the one clip rule
// (see KPPageWalk.h).
#include "filters/KPPageWalk.h"

#include <vector>

namespace kp {

namespace {

// The clip state of one walk: the clip in force and the ones it replaced.
class TKPClipTracker {
public:
    explicit TKPClipTracker(const TKPMetaRect &PageRect) : FClip(PageRect) {}
    const TKPMetaRect &Current() const { return FClip; }
    void Enter(const TKPMetaRect &Rect) {
        FSaved.push_back(FClip);
        FClip = IntersectMetaRect(FClip, Rect);
    }
    // False for a reset without its set, which changes nothing.
    bool Leave() {
        if (FSaved.empty())
            return false;
        FClip = FSaved.back();
        FSaved.pop_back();
        return true;
    }

private:
    TKPMetaRect FClip;
    std::vector<TKPMetaRect> FSaved;
};

void Visit(const TKPGraphicObject &Obj, TKPClipTracker &Clip, TKPPageVisitor &V) {
    const TKPMetaRect &c = Clip.Current();
    // Every kind is named and none is defaulted, so a new kind stops the build here until the
    // walk (and with it every filter) says what to do with it.
    switch (Obj.GetKind()) {
    case TKPGraphicKind::gkPixel:
        return V.VisitPixel(static_cast<const TKPPixelObject &>(Obj), c);
    case TKPGraphicKind::gkLine:
        return V.VisitLine(static_cast<const TKPLineObject &>(Obj), c);
    case TKPGraphicKind::gkRectangle:
        return V.VisitRectangle(static_cast<const TKPRectangleObject &>(Obj), c);
    case TKPGraphicKind::gkText:
        return V.VisitText(static_cast<const TKPTextObject &>(Obj), c);
    case TKPGraphicKind::gkFillRect:
        return V.VisitFillRect(static_cast<const TKPFillRectObject &>(Obj), c);
    case TKPGraphicKind::gkEllipse:
        return V.VisitEllipse(static_cast<const TKPEllipseObject &>(Obj), c);
    case TKPGraphicKind::gkPolygon:
        return V.VisitPolygon(static_cast<const TKPPolygonObject &>(Obj), c);
    case TKPGraphicKind::gkPolyline:
        return V.VisitPolyline(static_cast<const TKPPolylineObject &>(Obj), c);
    case TKPGraphicKind::gkImage:
        return V.VisitImage(static_cast<const TKPImageObject &>(Obj), c);
    case TKPGraphicKind::gkSetClipRect:
        Clip.Enter(Obj.BoundsRect);
        return V.EnterClip(Obj.BoundsRect, Clip.Current());
    case TKPGraphicKind::gkResetClipRect:
        if (Clip.Leave())
            V.LeaveClip(Clip.Current());
        return;
    case TKPGraphicKind::gkNone:
        return;
    }
}

} // namespace

void WalkPage(const TKPGraphicSurface &Page, TKPPageVisitor &Visitor) {
    WalkPage(Page, {0, 0, Page.Width, Page.Height}, Visitor);
}

void WalkPage(const TKPGraphicSurface &Page, const TKPMetaRect &PageRect, TKPPageVisitor &Visitor) {
    TKPClipTracker clip(PageRect);
    for (int i = 0; i < Page.GetObjectCount(); ++i)
        Visit(*Page.GetObjects(i), clip, Visitor);
    while (clip.Leave())
        Visitor.LeaveClip(clip.Current());
}

} // namespace kp
