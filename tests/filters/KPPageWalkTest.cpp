// The page walk: every kind reaches its own visit, and the clip each object comes with follows one
// rule however clips nest or fail to close.
#include "filters/KPPageWalk.h"

#include <gtest/gtest.h>

#include <string>

namespace kp {
namespace {

// Checks WalkPage by building small pages, walking them with a recording visitor and comparing its
// log as one string. TPage holds a page of 100 by 200, adds clip objects and runs the walk, while
// TRecorder turns each callback into one word that ends in a space. Objects are walked in the
// order they were created, so the order of the new expressions in a test is the order of the words
// it expects.
std::string RectText(const TKPMetaRect &R) {
    return IntToStr(R.Left) + "," + IntToStr(R.Top) + "," + IntToStr(R.Right) + "," + IntToStr(R.Bottom);
}

// Writes what the walk gave it as "kind@clip" words, clip changes as "[rect" and "]clip".
class TRecorder : public TKPPageVisitor {
public:
    std::string Log;
    void VisitPixel(const TKPPixelObject &, const TKPMetaRect &C) override { Add("pixel", C); }
    void VisitLine(const TKPLineObject &, const TKPMetaRect &C) override { Add("line", C); }
    void VisitRectangle(const TKPRectangleObject &, const TKPMetaRect &C) override { Add("rect", C); }
    void VisitText(const TKPTextObject &, const TKPMetaRect &C) override { Add("text", C); }
    void VisitFillRect(const TKPFillRectObject &, const TKPMetaRect &C) override { Add("fill", C); }
    void VisitEllipse(const TKPEllipseObject &, const TKPMetaRect &C) override { Add("ellipse", C); }
    void VisitPolygon(const TKPPolygonObject &, const TKPMetaRect &C) override { Add("polygon", C); }
    void VisitPolyline(const TKPPolylineObject &, const TKPMetaRect &C) override { Add("polyline", C); }
    void VisitImage(const TKPImageObject &, const TKPMetaRect &C) override { Add("image", C); }
    // R is the rectangle as the page set it and C the clip that results, so the log shows both
    // what was asked for and what came of it.
    void EnterClip(const TKPMetaRect &R, const TKPMetaRect &C) override {
        Log += "[" + RectText(R) + "=" + RectText(C) + " ";
    }
    void LeaveClip(const TKPMetaRect &C) override { Log += "]" + RectText(C) + " "; }

private:
    void Add(const char *Kind, const TKPMetaRect &C) { Log += std::string(Kind) + "@" + RectText(C) + " "; }
};

struct TPage {
    TKPGraphicSurface Page;
    TPage() {
        Page.Width = 100;
        Page.Height = 200;
    }
    // Constructing the object with the page as argument puts it on the page; the pointer is needed
    // only to fill in the rectangle.
    void SetClip(const TKPMetaRect &R) { (new TKPSetClipRectObject(&Page))->BoundsRect = R; }
    void ResetClip() { new TKPResetClipRectObject(&Page); }
    std::string Walk() {
        TRecorder recorder;
        WalkPage(Page, recorder);
        return recorder.Log;
    }
};

TEST(PageWalk, EveryKindReachesItsOwnVisitInDrawingOrder) {
    TPage p;
    new TKPPixelObject(&p.Page);
    new TKPLineObject(&p.Page);
    new TKPRectangleObject(&p.Page);
    new TKPTextObject(&p.Page);
    new TKPFillRectObject(&p.Page);
    new TKPEllipseObject(&p.Page);
    new TKPPolygonObject(&p.Page);
    new TKPPolylineObject(&p.Page);
    new TKPImageObject(&p.Page);
    EXPECT_EQ(p.Walk(), "pixel@0,0,100,200 line@0,0,100,200 rect@0,0,100,200 text@0,0,100,200 "
                        "fill@0,0,100,200 ellipse@0,0,100,200 polygon@0,0,100,200 polyline@0,0,100,200 "
                        "image@0,0,100,200 ");
}

TEST(PageWalk, NestedClipsNarrowAndRestoreInTurn) {
    TPage p;
    p.SetClip({10, 10, 60, 60});
    p.SetClip({40, 0, 90, 50}); // narrows to the overlap, not to its own rectangle
    new TKPLineObject(&p.Page);
    p.ResetClip();
    new TKPLineObject(&p.Page);
    p.ResetClip();
    new TKPLineObject(&p.Page);
    // The inner clip has the larger left and top and the smaller right and bottom of the two,
    // 40,10,60,50. Each reset brings back the clip around it.
    EXPECT_EQ(p.Walk(), "[10,10,60,60=10,10,60,60 [40,0,90,50=40,10,60,50 line@40,10,60,50 ]10,10,60,60 "
                        "line@10,10,60,60 ]0,0,100,200 line@0,0,100,200 ");
}

TEST(PageWalk, UnmatchedResetsAreIgnoredAndOpenClipsCloseAtTheEnd) {
    TPage p;
    p.ResetClip(); // a page from elsewhere: no set before it
    p.SetClip({0, 0, 10, 10});
    p.SetClip({20, 20, 30, 30}); // disjoint: nothing shows inside
    new TKPTextObject(&p.Page);
    // The first reset leaves no word. The disjoint clip comes out inverted, with left 20 past
    // right 10, and the text is still visited with it. Both open clips are left at the end, the
    // inner one first.
    EXPECT_EQ(p.Walk(), "[0,0,10,10=0,0,10,10 [20,20,30,30=20,20,10,10 text@20,20,10,10 ]0,0,10,10 "
                        "]0,0,100,200 ");
}

} // namespace
} // namespace kp
