// One walk over a page's drawing objects, shared by every filter that writes pages object by
// object (PDF, HTML, RTF, dot-matrix). A filter says in a visitor what it does with each of the
// eleven kinds; the walk dispatches on the object's kind and keeps the clip state, so that every
// filter sees the same clip for the same object, in the same order.
//
// The clip rule: a set-clip object narrows the current clip to its intersection with the object's
// bounds and saves the clip it replaced; a reset-clip object restores the saved one. A reset
// without a matching set (a page from elsewhere) changes nothing, and clips still open when the
// page ends are left in reverse order. EnterClip and LeaveClip therefore always come in matched
// pairs, so a filter that nests states (PDF) and one that cuts each object to its clip (HTML, RTF)
// agree however clips nest.
#pragma once

#include "filters/KPFilterShapes.h"
#include "foundation/KPGraphicObjects.h"
#include "foundation/KPGraphicSurface.h"

namespace kp {

class TKPPageVisitor {
public:
    virtual ~TKPPageVisitor() = default;

    // Each drawing object, with the clip in force where it stands (page pixels, right and bottom
    // exclusive; empty when nothing of the object can show).
    virtual void VisitPixel(const TKPPixelObject &Obj, const TKPMetaRect &Clip) = 0;
    virtual void VisitLine(const TKPLineObject &Obj, const TKPMetaRect &Clip) = 0;
    virtual void VisitRectangle(const TKPRectangleObject &Obj, const TKPMetaRect &Clip) = 0;
    virtual void VisitText(const TKPTextObject &Obj, const TKPMetaRect &Clip) = 0;
    virtual void VisitFillRect(const TKPFillRectObject &Obj, const TKPMetaRect &Clip) = 0;
    virtual void VisitEllipse(const TKPEllipseObject &Obj, const TKPMetaRect &Clip) = 0;
    virtual void VisitPolygon(const TKPPolygonObject &Obj, const TKPMetaRect &Clip) = 0;
    virtual void VisitPolyline(const TKPPolylineObject &Obj, const TKPMetaRect &Clip) = 0;
    virtual void VisitImage(const TKPImageObject &Obj, const TKPMetaRect &Clip) = 0;

    // A clip begins: Rect is the set-clip object's own rectangle, Clip the narrowed clip now in
    // force. A filter that only cuts objects to the clip they come with needs neither.
    virtual void EnterClip(const TKPMetaRect &Rect, const TKPMetaRect &Clip) {
        (void)Rect;
        (void)Clip;
    }
    // The clip entered last ends; Clip is the one in force again.
    virtual void LeaveClip(const TKPMetaRect &Clip) { (void)Clip; }
};

// Walks Page's objects in drawing order. The clip starts as the whole page (0, 0, Width, Height).
void WalkPage(const TKPGraphicSurface &Page, TKPPageVisitor &Visitor);

// The same with the clip starting at PageRect, for a filter whose page area is not the page's
// own size.
void WalkPage(const TKPGraphicSurface &Page, const TKPMetaRect &PageRect, TKPPageVisitor &Visitor);

} // namespace kp
