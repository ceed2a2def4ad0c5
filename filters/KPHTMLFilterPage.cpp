// The HTML filter's page step: one page of drawing objects becomes a relatively positioned block
// with one absolutely positioned element per object, each on one line of the work file. Texts
// are placed where the page paints them (their left edge measured for right and centred ones),
// and an element that reaches outside the current clip rectangle carries a CSS clip.
#include "filters/KPHTMLFilter.h"

#include "filters/KPFileOutput.h"
#include "filters/KPFilterShapes.h"
#include "foundation/KPGraphicSurface.h"
#include "foundation/KPMetaVCL.h"
#include "platform/SysUtils.h"

namespace kp {

namespace {

std::string Px(int64_t Value) {
    return IntToStr(Value) + "px;";
}

std::string Hex(const TKPMetaColor &Color) {
    return ColorToHex(FromMetaColor(Color));
}

// "left:..px;top:..px;width:..px;height:..px;" of a rectangle.
std::string BoxStyle(const TKPMetaRect &R) {
    return "left:" + Px(R.Left) + "top:" + Px(R.Top) + "width:" + Px(int64_t(R.Right) - R.Left) +
           "height:" + Px(int64_t(R.Bottom) - R.Top);
}

} // namespace

class TKPHTMLFilter::TPageWriter {
public:
    explicit TPageWriter(TKPHTMLFilter &Filter) : F(Filter), FClip(PageRect()) {}

    void WriteObject(const TKPGraphicObject &Obj) {
        if (const auto *pixel = dynamic_cast<const TKPPixelObject *>(&Obj))
            WriteRule(
                {Obj.BoundsRect.Left, Obj.BoundsRect.Top, Obj.BoundsRect.Left + 1, Obj.BoundsRect.Top + 1},
                pixel->Color);
        else if (const auto *line = dynamic_cast<const TKPLineObject *>(&Obj))
            WriteRule(Obj.BoundsRect, line->Pen.GetColor());
        else if (const auto *rectangle = dynamic_cast<const TKPRectangleObject *>(&Obj))
            WriteRule(Obj.BoundsRect, rectangle->Brush.GetColor());
        else if (const auto *text = dynamic_cast<const TKPTextObject *>(&Obj))
            WriteText(*text);
        else if (const auto *fill = dynamic_cast<const TKPFillRectObject *>(&Obj))
            WriteFill(*fill);
        else if (dynamic_cast<const TKPEllipseObject *>(&Obj) ||
                 dynamic_cast<const TKPPolygonObject *>(&Obj) ||
                 dynamic_cast<const TKPPolylineObject *>(&Obj))
            WriteShape(Obj);
        else if (const auto *image = dynamic_cast<const TKPImageObject *>(&Obj))
            WriteImage(*image);
        else if (dynamic_cast<const TKPSetClipRectObject *>(&Obj))
            FClip = Obj.BoundsRect;
        else if (dynamic_cast<const TKPResetClipRectObject *>(&Obj))
            FClip = PageRect();
    }

private:
    TKPMetaRect PageRect() const { return {0, 0, F.FPrintSize.X, F.FPrintSize.Y}; }

    // The CSS clip that cuts R to the current clip rectangle; empty when R lies inside it.
    std::string ClipStyle(const TKPMetaRect &R) const {
        TKPMetaRect i = IntersectMetaRect(R, FClip);
        if (IsEmptyMetaRect(i))
            i = {R.Left, R.Top, R.Left, R.Top}; // nothing shows
        if (i == R)
            return {};
        return "clip:rect(" + IntToStr(int64_t(i.Top) - R.Top) + "px " + IntToStr(int64_t(i.Right) - R.Left) +
               "px " + IntToStr(int64_t(i.Bottom) - R.Top) + "px " + IntToStr(int64_t(i.Left) - R.Left) +
               "px)";
    }

    void WriteRule(const TKPMetaRect &R, const TKPMetaColor &Color) {
        F.WriteWorkLine("<hr style=\"position:absolute;" + BoxStyle(R) + ClipStyle(R) + ";color:#" +
                        Hex(Color) + ";\">");
    }

    void WriteFill(const TKPFillRectObject &Fill) {
        if (Fill.Brush.GetStyle() == mbsClear)
            return;
        const TKPMetaRect &r = Fill.BoundsRect;
        F.WriteWorkLine("<div style=\"position:absolute;" + BoxStyle(r) + ClipStyle(r) +
                        ";background-color:#" + Hex(Fill.Brush.GetColor()) + "\"></div>");
    }

    void WriteShape(const TKPGraphicObject &Shape) {
        // Only the part on the page is drawn, so bounds far off the page cannot ask for a bitmap
        // beyond memory; a shape with nothing on the page, or of no width or height, has no file.
        const TKPMetaRect shown = IntersectMetaRect(Shape.BoundsRect, PageRect());
        if (const std::unique_ptr<TBitmap> bitmap = NewShapeBitmap(Shape, shown))
            WriteImageDiv(*bitmap, shown);
    }

    void WriteImage(const TKPImageObject &Image) {
        const std::unique_ptr<TGraphic> graphic = FromMetaGraphic(Image.Data);
        if (graphic && !graphic->GetEmpty())
            WriteImageDiv(*graphic, Image.BoundsRect);
    }

    void WriteImageDiv(TGraphic &Graphic, const TKPMetaRect &R) {
        std::string name;
        if (!F.DoSaveGraphic(&Graphic, name))
            return;
        F.WriteWorkLine("<div style=\"position:absolute;" + BoxStyle(R) + ClipStyle(R) + "\"><img src=\"" +
                        RelativeUrl(name) + "\" width=" + IntToStr(int64_t(R.Right) - R.Left) +
                        " height=" + IntToStr(int64_t(R.Bottom) - R.Top) + "></div>");
    }

    int TextWidth(const TKPTextObject &Text, const std::string &Shown) {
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
            line = "<div style=\"position:absolute;" + BoxStyle(r) + ClipStyle(r) + ";background-color:#" +
                   Hex(Text.Brush.GetColor()) + ";\"></div>";
        int64_t x = Text.Origin.X;
        const int64_t y = Text.Origin.Y;
        std::string clip;
        if ((Text.TextFlags & tfUnclipped) != 0) {
            clip = ClipStyle({Text.Origin.X, Text.Origin.Y, FClip.Right, FClip.Bottom});
        } else {
            clip = ClipStyle(r);
            if (Text.Alignment == 2)
                x = int64_t(r.Right) - TextWidth(Text, shown);
            else if (Text.Alignment == 3)
                x = (int64_t(r.Left) + r.Right - TextWidth(Text, shown)) / 2;
        }
        line += "<div style=\"position:absolute;left:" + Px(x) + "top:" + Px(y) + clip + "\">";
        line += "<font class=\"f" + IntToStr(F.AddFont(Text.Font)) + "\">";
        const TKPMetaFontStyles style = Text.Font.GetStyle();
        static constexpr struct {
            TKPMetaFontStyles Bit;
            const char *Tag;
        } tags[] = {{1, "b"}, {2, "i"}, {4, "u"}, {8, "strike"}};
        for (const auto &tag : tags)
            if ((style & tag.Bit) != 0)
                line += std::string("<") + tag.Tag + ">";
        line += EncodeISO(shown);
        for (auto tag = std::rbegin(tags); tag != std::rend(tags); ++tag)
            if ((style & tag->Bit) != 0)
                line += std::string("</") + tag->Tag + ">";
        F.WriteWorkLine(line + "</font></div>");
    }

    TKPHTMLFilter &F;
    TKPMetaRect FClip;
};

void TKPHTMLFilter::InternalDrawPage(TKPGraphicSurface *Page) {
    WriteWorkLine("<div style=\"position:relative;width:" + Px(FPrintSize.X) + "height:" + Px(FPrintSize.Y) +
                  "background-color:#FFFFFF;\">");
    TPageWriter writer(*this);
    for (int i = 0; i < Page->GetObjectCount(); ++i)
        writer.WriteObject(*Page->GetObjects(i));
    WriteWorkLine("</div>");
}

} // namespace kp
