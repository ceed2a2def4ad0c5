// The HTML filter's page step: one page of drawing objects becomes a relatively positioned block
// with one absolutely positioned element per object, each on one line of the work file. Texts
// are placed where the page paints them (their left edge measured for right and centred ones),
// pixels, straight lines and rectangles are boxes that cover the pixels the page paints, in the
// pen's and brush's colours, and an element that reaches outside the current clip rectangle
// carries a CSS clip. What a box cannot show (slanted lines, hatched fills, curves) is a picture.
#include "filters/KPHTMLFilter.h"

#include "filters/KPFileOutput.h"
#include "filters/KPFilterShapes.h"
#include "filters/KPPageWalk.h"
#include "foundation/KPGraphicSurface.h"
#include "foundation/KPMetaVCL.h"
#include "platform/SysUtils.h"

#include <algorithm>

namespace kp {

namespace {

// Takes 64 bits because callers pass differences of coordinates. The closing semicolon lets the
// pieces be chained into one style attribute.
std::string Px(int64_t Value) {
    return IntToStr(Value) + "px;";
}

// Gives the bare digits; callers put the # in front.
std::string Hex(const TKPMetaColor &Color) {
    return ColorToHex(FromMetaColor(Color));
}

TKPMetaRect ClampedRect(int64_t Left, int64_t Top, int64_t Right, int64_t Bottom) {
    return {ClampToInt(Left), ClampToInt(Top), ClampToInt(Right), ClampToInt(Bottom)};
}

// "left:..px;top:..px;width:..px;height:..px;" of a rectangle.
std::string BoxStyle(const TKPMetaRect &R) {
    // One operand is widened before each subtraction, so the difference is computed in 64 bits.
    // {10, 20, 110, 60} gives left 10, top 20, width 100, height 40.
    return "left:" + Px(R.Left) + "top:" + Px(R.Top) + "width:" + Px(int64_t(R.Right) - R.Left) +
           "height:" + Px(int64_t(R.Bottom) - R.Top);
}

bool PenVisible(const TKPMetaPen &Pen) {
    return FromMetaPenStyle(Pen.GetStyle()) != TPenStyle::psClear &&
           FromMetaPenMode(Pen.GetMode()) != TPenMode::pmNop;
}

// The CSS border style of a pen's dashes; the canvas strokes wide outlines solid.
std::string BorderStyle(TPenStyle Style) {
    switch (Style) {
    case TPenStyle::psDash:
    case TPenStyle::psDashDot:
    case TPenStyle::psDashDotDot:
        return "dashed";
    case TPenStyle::psDot:
        return "dotted";
    default:
        return "solid";
    }
}

// The pixels a horizontal or vertical line paints. A one-pixel pen leaves out the end point; a
// wide pen is centred on the line and reaches half its width beyond either end.
TKPMetaRect StraightLineBox(const TKPMetaPoint &A, const TKPMetaPoint &B, int Width) {
    const bool horizontal = A.Y == B.Y;
    const int64_t from = horizontal ? A.X : A.Y;
    const int64_t to = horizontal ? B.X : B.Y;
    const int64_t across = horizontal ? A.Y : A.X;
    int64_t lo = std::min(from, to);
    int64_t hi = std::max(from, to) + 1;
    int64_t first = across;
    int64_t thickness = 1;
    if (Width <= 1) {
        if (from < to)
            --hi;
        else
            ++lo;
    } else {
        lo -= Width / 2;
        hi += (Width - 1) / 2;
        first -= Width / 2;
        thickness = Width;
    }
    if (horizontal)
        return ClampedRect(lo, first, hi, first + thickness);
    return ClampedRect(first, lo, first + thickness, hi);
}

} // namespace

class TKPHTMLFilter::TPageWriter : public TKPPageVisitor {
public:
    explicit TPageWriter(TKPHTMLFilter &Filter) : F(Filter) {}

    // Each element is cut to the clip its object comes with.
    void VisitPixel(const TKPPixelObject &Obj, const TKPMetaRect &Clip) override {
        FClip = Clip;
        const TKPMetaRect &r = Obj.BoundsRect;
        WriteBox(ClampedRect(r.Left, r.Top, int64_t(r.Left) + 1, int64_t(r.Top) + 1), Background(Obj.Color));
    }
    void VisitLine(const TKPLineObject &Obj, const TKPMetaRect &Clip) override {
        FClip = Clip;
        WriteLine(Obj);
    }
    void VisitRectangle(const TKPRectangleObject &Obj, const TKPMetaRect &Clip) override {
        FClip = Clip;
        WriteRectangle(Obj);
    }
    void VisitText(const TKPTextObject &Obj, const TKPMetaRect &Clip) override {
        FClip = Clip;
        WriteText(Obj);
    }
    void VisitFillRect(const TKPFillRectObject &Obj, const TKPMetaRect &Clip) override {
        FClip = Clip;
        if (Obj.Brush.GetStyle() != mbsClear)
            WriteBox(Obj.BoundsRect, Background(Obj.Brush.GetColor()));
    }
    void VisitEllipse(const TKPEllipseObject &Obj, const TKPMetaRect &Clip) override {
        FClip = Clip;
        WriteShape(Obj, Obj.BoundsRect);
    }
    void VisitPolygon(const TKPPolygonObject &Obj, const TKPMetaRect &Clip) override {
        FClip = Clip;
        WriteShape(Obj, Obj.BoundsRect);
    }
    void VisitPolyline(const TKPPolylineObject &Obj, const TKPMetaRect &Clip) override {
        FClip = Clip;
        WriteShape(Obj, Obj.BoundsRect);
    }
    void VisitImage(const TKPImageObject &Obj, const TKPMetaRect &Clip) override {
        FClip = Clip;
        WriteImage(Obj);
    }

    // Every page has the document's size, whatever its own.
    TKPMetaRect PageRect() const { return {0, 0, F.FPrintSize.X, F.FPrintSize.Y}; }

private:
    // The CSS clip that cuts R to the current clip rectangle; empty when R lies inside it.
    std::string ClipStyle(const TKPMetaRect &R) const {
        // CSS counts the four offsets from the element's own corner, in the order top, right,
        // bottom, left. With R {10, 20, 110, 60} and FClip {0, 0, 50, 40} the common part is {10,
        // 20, 50, 40}, which gives rect(0px 40px 20px 0px).
        TKPMetaRect i = IntersectMetaRect(R, FClip);
        if (IsEmptyMetaRect(i))
            i = {R.Left, R.Top, R.Left, R.Top}; // nothing shows
        if (i == R)
            return {};
        // There is no closing semicolon, so callers that add another property start it with one.
        // After an empty clip this leaves two in a row, which CSS accepts.
        return "clip:rect(" + IntToStr(int64_t(i.Top) - R.Top) + "px " + IntToStr(int64_t(i.Right) - R.Left) +
               "px " + IntToStr(int64_t(i.Bottom) - R.Top) + "px " + IntToStr(int64_t(i.Left) - R.Left) +
               "px)";
    }

    static std::string Background(const TKPMetaColor &Color) {
        return "background-color:#" + Hex(Color) + ";";
    }

    // A box the browser draws as given: a div has neither margin nor padding, and its border
    // lies inside its width and height.
    std::string BoxDiv(const TKPMetaRect &R, const std::string &Paint) const {
        return "<div style=\"position:absolute;" + BoxStyle(R) + ClipStyle(R) + ";" + Paint + "\"></div>";
    }
    void WriteBox(const TKPMetaRect &R, const std::string &Paint) {
        if (!IsEmptyMetaRect(R))
            F.WriteWorkLine(BoxDiv(R, Paint));
    }

    void WriteLine(const TKPLineObject &Line) {
        const TKPMetaPoint &a = Line.FromPoint;
        const TKPMetaPoint &b = Line.ToPoint;
        const int width = Line.Pen.GetWidth();
        if (a.X != b.X && a.Y != b.Y) {
            // A wide pen reaches half its width beyond the line's bounds.
            const int64_t reach = width > 1 ? width / 2 : 0;
            const TKPMetaRect &r = Line.BoundsRect;
            WriteShape(Line, ClampedRect(r.Left - reach, r.Top - reach, r.Right + reach, r.Bottom + reach));
            return;
        }
        if (!PenVisible(Line.Pen) || (a == b && width <= 1))
            return;
        const TKPMetaRect box = StraightLineBox(a, b, width);
        const TPenStyle style = FromMetaPenStyle(Line.Pen.GetStyle());
        const std::string color = Hex(Line.Pen.GetColor());
        if (BorderStyle(style) == "solid") {
            WriteBox(box, Background(Line.Pen.GetColor()));
            return;
        }
        // A dashed line is the border of its own box; the gaps show the brush, as the canvas
        // paints them.
        std::string paint = "box-sizing:border-box;border-" + std::string(a.Y == b.Y ? "top" : "left") + ":" +
                            IntToStr(std::max(width, 1)) + "px " + BorderStyle(style) + " #" + color + ";";
        if (Line.Brush.GetStyle() != mbsClear)
            paint += Background(Line.Brush.GetColor());
        WriteBox(box, paint);
    }

    void WriteRectangle(const TKPRectangleObject &Rectangle) {
        const TKPMetaRect &b = Rectangle.BoundsRect;
        // As the canvas paints it: never less than a pixel, its corners in any order.
        int64_t left = std::min(b.Left, b.Right);
        int64_t top = std::min(b.Top, b.Bottom);
        const int64_t right = std::max<int64_t>(std::max(b.Left, b.Right), left + 1);
        const int64_t bottom = std::max<int64_t>(std::max(b.Top, b.Bottom), top + 1);
        const TBrushStyle brush = FromMetaBrushStyle(Rectangle.Brush.GetStyle());
        const bool pen = PenVisible(Rectangle.Pen);
        const int width = Rectangle.Pen.GetWidth();
        const TPenStyle style = FromMetaPenStyle(Rectangle.Pen.GetStyle());
        // A wide pen is centred on the outline, unless it keeps inside the frame.
        const int64_t outwards = pen && width > 1 && style != TPenStyle::psInsideFrame ? width / 2 : 0;
        const int64_t inwards = outwards > 0 ? (width - 1) / 2 : 0;
        const TKPMetaRect box =
            ClampedRect(left - outwards, top - outwards, right + inwards, bottom + inwards);
        if (brush != TBrushStyle::bsSolid && brush != TBrushStyle::bsClear) {
            WriteShape(Rectangle, box); // a hatch is no colour CSS can fill with
            return;
        }
        std::string paint;
        if (pen)
            paint = "box-sizing:border-box;border:" + IntToStr(std::max(width, 1)) + "px " +
                    (width > 1 ? std::string("solid") : BorderStyle(style)) + " #" +
                    Hex(Rectangle.Pen.GetColor()) + ";";
        if (brush == TBrushStyle::bsSolid)
            paint += Background(Rectangle.Brush.GetColor());
        if (!paint.empty())
            WriteBox(box, paint);
    }

    void WriteShape(const TKPGraphicObject &Shape, const TKPMetaRect &Area) {
        // Only the part on the page is drawn, so bounds far off the page cannot ask for a bitmap
        // beyond memory; a shape with nothing on the page, or of no width or height, has no file.
        const TKPMetaRect shown = IntersectMetaRect(Area, PageRect());
        if (const std::unique_ptr<TBitmap> bitmap = NewShapeBitmap(Shape, shown))
            WriteImageDiv(*bitmap, shown);
    }

    void WriteImage(const TKPImageObject &Image) {
        const std::unique_ptr<TGraphic> graphic = FromMetaGraphic(Image.Data);
        // Data that yields no graphic, or an empty one, leaves no element. Otherwise the image is
        // stretched to its full bounds, and a part off the page is cut by the CSS clip.
        if (graphic && !graphic->GetEmpty())
            WriteImageDiv(*graphic, Image.BoundsRect);
    }

    void WriteImageDiv(TGraphic &Graphic, const TKPMetaRect &R) {
        std::string name;
        // A graphic that could not be saved has no file to point at, so its element is left out as
        // well.
        if (!F.DoSaveGraphic(&Graphic, name))
            return;
        F.WriteWorkLine("<div style=\"position:absolute;" + BoxStyle(R) + ClipStyle(R) + "\"><img src=\"" +
                        RelativeUrl(name) + "\" width=" + IntToStr(int64_t(R.Right) - R.Left) +
                        " height=" + IntToStr(int64_t(R.Bottom) - R.Top) + "></div>");
    }

    int TextWidth(const TKPTextObject &Text, const std::string &Shown) {
        // The measuring bitmap is made at the first text that needs it and kept in the filter for
        // later ones. Its canvas font still holds the previous text's settings, so name, pitch,
        // size and style are all set again each time.
        if (!F.FMeasureBitmap)
            F.FMeasureBitmap = std::make_unique<TBitmap>(1, 1);
        TCanvas &canvas = *F.FMeasureBitmap->GetCanvas();
        TFont &font = *canvas.GetFont();
        font.SetName(Text.Font.GetName());
        font.SetPitch(FromMetaFontPitch(Text.Font.GetPitch()));
        font.SetSize(Text.Font.GetSize());
        font.SetStyle(FromMetaFontStyles(Text.Font.GetStyle()));
        return canvas.TextWidth(Shown);
    }

    void WriteText(const TKPTextObject &Text) {
        const TKPMetaRect &r = Text.BoundsRect;
        const std::string shown = Text.GetDisplayText();
        std::string line;
        if (Text.Brush.GetStyle() != mbsClear)
            line = BoxDiv(r, Background(Text.Brush.GetColor()));
        int64_t x = Text.Origin.X;
        const int64_t y = Text.Origin.Y;
        std::string clip;
        if ((Text.TextFlags & tfUnclipped) != 0) {
            clip = ClipStyle({Text.Origin.X, Text.Origin.Y, FClip.Right, FClip.Bottom});
        } else {
            clip = ClipStyle(r);
            if (Text.Alignment == mtaRight)
                x = int64_t(r.Right) - TextWidth(Text, shown);
            else if (Text.Alignment == mtaCenter)
                x = (int64_t(r.Left) + r.Right - TextWidth(Text, shown)) / 2;
        }
        line += "<div style=\"position:absolute;left:" + Px(x) + "top:" + Px(y) + clip + "\">";
        line += "<font class=\"f" + IntToStr(F.AddFont(Text.Font)) + "\">";
        const TKPMetaFontStyles style = Text.Font.GetStyle();
        static constexpr struct {
            TKPMetaFontStyles Bit;
            const char *Tag;
        } tags[] = {{mfsBold, "b"}, {mfsItalic, "i"}, {mfsUnderline, "u"}, {mfsStrikeOut, "strike"}};
        for (const auto &tag : tags)
            if ((style & tag.Bit) != 0)
                line += std::string("<") + tag.Tag + ">";
        line += EncodeISO(shown);
        for (auto tag = std::rbegin(tags); tag != std::rend(tags); ++tag)
            if ((style & tag->Bit) != 0)
                line += std::string("</") + tag->Tag + ">";
        F.WriteWorkLine(line + "</font></div>");
    }

    // Must stay declared before FClip: members are initialised in declaration order, and FClip's
    // initialiser calls PageRect, which reads F.
    TKPHTMLFilter &F;
    TKPMetaRect FClip;
};

void TKPHTMLFilter::InternalDrawPage(TKPGraphicSurface *Page) {
    WriteWorkLine("<div style=\"position:relative;width:" + Px(FPrintSize.X) + "height:" + Px(FPrintSize.Y) +
                  "background-color:#FFFFFF;overflow:hidden;break-after:page;\">");
    TPageWriter writer(*this);
    WalkPage(*Page, writer.PageRect(), writer);
    WriteWorkLine("</div>");
}

} // namespace kp
