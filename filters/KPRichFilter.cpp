// The RTF filter's component, its document and the page step for texts and drawing objects (see
// KPRichFilter.h). A page's objects are written in the order of their position, but each keeps
// the clip rectangle in force where the page draws it: the clip objects themselves are sorted
// like any other object, so their place in the sorted list says nothing about what they clip.
#include "filters/KPRichFilter.h"

#include "filters/KPFileOutput.h"
#include "filters/KPFilterShapes.h"
#include "filters/KPPageWalk.h"
#include "foundation/KPConsts.h"
#include "foundation/KPGraphicStorage.h"
#include "foundation/KPGraphicSurface.h"
#include "foundation/KPMetaVCL.h"
#include "foundation/KPUtils.h"
#include "platform/ScopeGuard.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"

#include <algorithm>
#include <cmath>

namespace kp {

namespace {

// Gives the bare control word and its number with no space after it. Callers can chain the results
// because the next word's backslash ends the number.
std::string Word(const char *Name, int64_t Value) {
    return std::string(Name) + IntToStr(Value);
}

// Codes 2 to 6 have words of their own; any other code draws a solid line, so an object still gets
// a line style.
std::string PenStyleWord(TKPMetaPenStyle Style) {
    switch (Style) {
    case 2:
        return "\\dplinedash";
    case 3:
        return "\\dplinedot";
    case 4:
        return "\\dplinedado";
    case 5:
        return "\\dplinedadodo";
    case 6:
        return "\\dplinehollow";
    default:
        return "\\dplinesolid";
    }
}

// The range check keeps the index inside the seven patterns: style 5 takes entry 3 and gives
// \dpfillpat16. Styles outside 2 to 8 share pattern 1.
std::string FillPatternWord(TKPMetaBrushStyle Style) {
    static const char *const patterns[] = {"0", "14", "15", "16", "17", "18", "19"};
    if (Style >= 2 && Style <= 8)
        return std::string("\\dpfillpat") + patterns[Style - 2];
    return "\\dpfillpat1";
}

// The width goes out in twips like the positions, so a pen 2 pixels wide gives \dplinew30.
std::string PenWords(const TKPMetaPen &Pen) {
    const TKPMetaColor c = Pen.GetColor();
    return PenStyleWord(Pen.GetStyle()) + Word("\\dplinecor", c.Red) + Word("\\dplinecog", c.Green) +
           Word("\\dplinecob", c.Blue) + Word("\\dplinew", TKPRichFilter::Twips(Pen.GetWidth()));
}

// Kept apart from BrushWords because a pixel object has a colour but no brush.
std::string FillColorWords(const TKPMetaColor &C) {
    return Word("\\dpfillbgcr", C.Red) + Word("\\dpfillbgcg", C.Green) + Word("\\dpfillbgcb", C.Blue);
}

std::string BrushWords(const TKPMetaBrush &Brush) {
    return FillPatternWord(Brush.GetStyle()) + FillColorWords(Brush.GetColor());
}

// Takes page pixels in 64 bits, so a difference of two coordinates and its conversion cannot
// overflow. W and H are signed: a line passes the step from its start to its end, which may be
// negative.
std::string PositionWords(int64_t X, int64_t Y, int64_t W, int64_t H) {
    return Word("\\dpx", TKPRichFilter::Twips(X)) + Word("\\dpy", TKPRichFilter::Twips(Y)) +
           Word("\\dpxsize", TKPRichFilter::Twips(W)) + Word("\\dpysize", TKPRichFilter::Twips(H));
}

std::string BoundsWords(const TKPMetaRect &R) {
    return PositionWords(R.Left, R.Top, int64_t(R.Right) - R.Left, int64_t(R.Bottom) - R.Top);
}

// Points count from the corner of Bounds, so Bounds must be the same rectangle that BoundsWords
// writes for the object. With Left at 100, a point at X 120 gives \dpptx300.
std::string PointWords(const TKPMetaPointArray &Points, const TKPMetaRect &Bounds) {
    std::string words = Word("\\dppolycount", static_cast<int64_t>(Points.size()));
    for (const TKPMetaPoint &p : Points)
        words += Word("\\dpptx", TKPRichFilter::Twips(int64_t(p.X) - Bounds.Left)) +
                 Word("\\dppty", TKPRichFilter::Twips(int64_t(p.Y) - Bounds.Top));
    return words;
}

// The \* lets a reader that does not know drawing objects skip the whole group. The offsets count
// from the page's edges, so the words carry page positions, and Kind has to come before the words
// that describe it.
std::string DrawingObject(const char *Kind, const std::string &Words) {
    return std::string("{\\*\\do\\dobxpage\\dobypage") + Kind + Words + "}";
}

// A shape's property.
std::string Prop(const char *Name, const std::string &Value) {
    return std::string("{\\sp{\\sn ") + Name + "}{\\sv " + Value + "}}";
}
std::string Prop(const char *Name, int64_t Value) {
    return Prop(Name, IntToStr(Value));
}

// Shapes give colours as red + green x 256 + blue x 65536.
int64_t ShapeColor(const TKPMetaColor &C) {
    return C.Red + C.Green * 256 + C.Blue * 65536;
}

// Shapes measure lines in English metric units, 9525 to the pixel; a pen of width 0 draws one
// pixel wide.
std::string ShapePenProps(const TKPMetaPen &Pen) {
    if (Pen.GetStyle() == mpsClear)
        return Prop("fLine", 0);
    std::string props = Prop("lineColor", ShapeColor(Pen.GetColor())) +
                        Prop("lineWidth", int64_t(std::max(1, Pen.GetWidth())) * 9525);
    static const std::pair<TKPMetaPenStyle, int> dashes[] = {
        {mpsDash, 1}, {mpsDot, 2}, {mpsDashDot, 3}, {mpsDashDotDot, 4}};
    for (const auto &[style, dashing] : dashes)
        if (Pen.GetStyle() == style)
            props += Prop("lineDashing", dashing);
    return props;
}

// Hatched brushes fill solid, as they do in the PDF filter; the drawing object keeps the pattern.
std::string ShapeBrushProps(const TKPMetaBrush &Brush) {
    if (Brush.GetStyle() == mbsClear)
        return Prop("fFilled", 0);
    return Prop("fFilled", 1) + Prop("fillColor", ShapeColor(Brush.GetColor()));
}

TKPMetaRect PointBounds(const TKPMetaPointArray &Points) {
    if (Points.empty())
        return {};
    TKPMetaRect r{Points[0].X, Points[0].Y, Points[0].X, Points[0].Y};
    for (const TKPMetaPoint &p : Points)
        r = {std::min(r.Left, p.X), std::min(r.Top, p.Y), std::max(r.Right, p.X), std::max(r.Bottom, p.Y)};
    return r;
}

// One character as RTF text.
void AppendEscaped(std::string &Out, char32_t Ch) {
    if (Ch == '\\' || Ch == '{' || Ch == '}') {
        Out += '\\';
        Out += static_cast<char>(Ch);
    } else if (Ch == '\t') {
        // The space ends the control word and is swallowed by the reader. Without it a following
        // letter would be read as part of the word.
        Out += "\\tab ";
    } else if (Ch == '\n') {
        Out += "\\line ";
    } else if (Ch < 32 || Ch == 127) {
        // This also drops a carriage return, so a CR LF pair gives a single \line.
        return; // a control character shows nothing
    } else if (Ch < 127) {
        Out += static_cast<char>(Ch);
    } else if (const int byte = UnicodeToCp1252(Ch); byte >= 0) {
        // ASCII has been dealt with above, so this covers only characters from 128 up: "é" becomes
        // \'e9.
        Out += "\\'" + LowerCase(ByteToHex(static_cast<uint8_t>(byte)));
    } else if (Ch > 0xFFFF) {
        // Outside the first plane: its two UTF-16 halves, each with its stand-in.
        const char32_t v = Ch - 0x10000;
        AppendEscaped(Out, 0xD800 + (v >> 10));
        AppendEscaped(Out, 0xDC00 + (v & 0x3FF));
    } else {
        // \uN takes a signed 16-bit number, then the stand-in for readers that do not know it.
        Out += "\\u" + IntToStr(static_cast<int16_t>(static_cast<uint16_t>(Ch))) + "?";
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The component

void RegisterKPRichFilterClasses() {
    // The static's initialiser runs once, so repeated calls register nothing twice. The general
    // filter classes go first, ahead of the class that names one of them as its parent.
    static const bool done = [] {
        RegisterKPFiltersClasses();
        auto builder = RegisterClass<TKPRichFilter, TKPCustomSaveFilter>("TKPRichFilter");
        PublishSaveFilterProperties(builder.Factory());
        return true;
    }();
    static_cast<void>(done);
}

TKPRichFilter::TKPRichFilter(TComponent *AOwner) : TKPCustomSaveFilter(AOwner) {
    DefaultExt = ".rtf";
    SetDisplayName(LS_RichFormatStr);
}

TKPRichFilter::~TKPRichFilter() {
    // Called in this destructor and not left to a base class: here virtual calls still reach this
    // class's overrides and its members are still alive.
    BeforeDestruction();
}

int64_t TKPRichFilter::PictureUnits(int64_t Pixels) {
    return Round64(static_cast<double>(Pixels) * 26.46875);
}

std::string TKPRichFilter::EscapeText(const std::string &Text) {
    std::string out;
    out.reserve(Text.size());
    // The loop has no step of its own; Utf8Decode moves i past the character it reads.
    for (size_t i = 0; i < Text.size();)
        AppendEscaped(out, Utf8Decode(Text, i));
    return out;
}

void TKPRichFilter::Write(const std::string &Text) {
    FWork.GetOutput().Write(Text);
}

void TKPRichFilter::WriteLn(const std::string &Text) {
    FWork.GetOutput().WriteLn(Text);
}

// Text is never split, so a line can run past WrapColumn by part of one piece. A line of exactly
// 128 characters stays open, and the next piece written ends it. Column must start at 0 on a fresh
// line.
void TKPRichFilter::WrapWrite(const std::string &Text, int &Column) {
    Write(Text);
    Column += static_cast<int>(Text.size());
    if (Column > WrapColumn) {
        WriteLn("");
        Column = 0;
    }
}

// ---------------------------------------------------------------------------------------------
// The document

void TKPRichFilter::InternalBeginDoc() {
    FPageNumber = 1;
    FPaperWidth = Pages->GetOrientedWidth();
    FPaperHeight = Pages->GetOrientedHeight();
    FFontNames.Clear();
    FColors.clear();
    FColorIndexes.clear();
    FWork.Open();
}

void TKPRichFilter::InternalNewPage() {
    // The break has to reach the work file before the next page's items, and the number has to
    // rise with it, since each text and picture frame names its page by FPageNumber.
    WriteLn("\\par\\page\\pard\\plain\\par");
    ++FPageNumber;
}

void TKPRichFilter::WriteHeader(TKPBufferedOutput &Out) {
    Out.WriteLn("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1046");
    Out.WriteLn("{\\fonttbl{");
    for (int i = 0; i < FFontNames.Count(); ++i)
        // A ";" ends the name: within it, it is written as its byte.
        Out.WriteLn("\\f" + IntToStr(i) + "\\fnil\\fcharset0 " +
                    StringReplaceAll(EscapeText(FFontNames.Get(i)), ";", "\\'3b") + ";");
    Out.WriteLn("}}");
    std::string colours = "{\\colortbl;";
    for (const TKPMetaColor &c : FColors)
        colours += Word("\\red", c.Red) + Word("\\green", c.Green) + Word("\\blue", c.Blue) + ";";
    Out.WriteLn(colours + "}");
    Out.WriteLn(Word("\\paperw", Twips(FPaperWidth)));
    Out.WriteLn(Word("\\paperh", Twips(FPaperHeight)));
    if (Pages != nullptr && Pages->GetOrientation() == 2)
        Out.WriteLn("\\landscape");
    Out.WriteLn("\\viewkind1");
    Out.WriteLn("\\margl0\\margt0\\margr0\\margb0");
}

void TKPRichFilter::InternalEndDoc() {
    // Declared first so that it runs last: the work file is closed on every way out, exceptions
    // included, and only after the stream reading it is gone.
    const ScopeExit cleanUp([this] { FWork.Close(); });
    // A failed run writes nothing: the target keeps what it held.
    if (!FWork.IsOpen() || GetRunFailed())
        return;
    FWork.Finish();
    TFileStream body(FWork.GetFileName(), TFileMode::fmOpenRead);
    // The header can be written only now, because the font table is not complete until the last
    // page has been drawn.
    TKPReplacingFile file(GetFileName());
    TKPBufferedOutput out(file.GetStream());
    WriteHeader(out);
    // The body is copied straight into the stream, past the buffer. Without this flush, header
    // text still buffered would land behind the body.
    out.Flush();
    file.GetStream().CopyFrom(body, body.GetSize());
    out.WriteLn("\\par}");
    out.Flush();
    // Comes after the last flush, so the closing brace is in the stream. An exception on the way
    // here skips it.
    file.Commit();
}

// ---------------------------------------------------------------------------------------------
// The page

int TKPRichFilter::FontIndex(const std::string &Name) {
    const int index = FFontNames.IndexOf(Name);
    return index >= 0 ? index : FFontNames.Add(Name);
}

int TKPRichFilter::ColorIndex(const TKPMetaColor &Color) {
    const uint32_t key = uint32_t(Color.Red) << 16 | uint32_t(Color.Green) << 8 | Color.Blue;
    const auto [it, added] = FColorIndexes.emplace(key, static_cast<int>(FColors.size()) + 1);
    if (added)
        FColors.push_back(Color);
    return it->second;
}

int TKPRichFilter::LineHeight(const TKPMetaFont &Font) {
    if (!FMeasure)
        FMeasure = std::make_unique<TBitmap>(1, 1);
    TCanvas &canvas = *FMeasure->GetCanvas();
    FromMetaFont(Font, *canvas.GetFont(), 1.0);
    return canvas.TextHeight("Ag");
}

// Collects the page's objects, each with the clip the walk gives it and its place in the page's
// drawing order.
struct TKPRichFilter::TCollector final : TKPPageVisitor {
    std::vector<TItem> Items;

    template <typename Object, void (TKPRichFilter::*Writer)(const Object &, const TItem &)>
    void Add(const Object &Obj, const TKPMetaRect &Clip) {
        // Every other place, so that a text's background can lie just under it.
        Items.push_back(
            {&Obj, Clip, 2 * static_cast<int>(Items.size()) + 1, [](TKPRichFilter &F, const TItem &I) {
                 (F.*Writer)(static_cast<const Object &>(*I.Object), I);
             }});
    }
    void VisitPixel(const TKPPixelObject &Obj, const TKPMetaRect &Clip) override {
        Add<TKPPixelObject, &TKPRichFilter::WritePixel>(Obj, Clip);
    }
    void VisitLine(const TKPLineObject &Obj, const TKPMetaRect &Clip) override {
        Add<TKPLineObject, &TKPRichFilter::WriteLine>(Obj, Clip);
    }
    void VisitRectangle(const TKPRectangleObject &Obj, const TKPMetaRect &Clip) override {
        Add<TKPRectangleObject, &TKPRichFilter::WriteRectangle>(Obj, Clip);
    }
    void VisitText(const TKPTextObject &Obj, const TKPMetaRect &Clip) override {
        Add<TKPTextObject, &TKPRichFilter::WriteText>(Obj, Clip);
    }
    void VisitFillRect(const TKPFillRectObject &Obj, const TKPMetaRect &Clip) override {
        Add<TKPFillRectObject, &TKPRichFilter::WriteFillRect>(Obj, Clip);
    }
    void VisitEllipse(const TKPEllipseObject &Obj, const TKPMetaRect &Clip) override {
        Add<TKPEllipseObject, &TKPRichFilter::WriteEllipse>(Obj, Clip);
    }
    void VisitPolygon(const TKPPolygonObject &Obj, const TKPMetaRect &Clip) override {
        Add<TKPPolygonObject, &TKPRichFilter::WritePolygon>(Obj, Clip);
    }
    void VisitPolyline(const TKPPolylineObject &Obj, const TKPMetaRect &Clip) override {
        Add<TKPPolylineObject, &TKPRichFilter::WritePolyline>(Obj, Clip);
    }
    void VisitImage(const TKPImageObject &Obj, const TKPMetaRect &Clip) override {
        Add<TKPImageObject, &TKPRichFilter::WritePicture>(Obj, Clip);
    }
};

std::vector<TKPRichFilter::TItem> TKPRichFilter::GetObjList(const TKPGraphicSurface &Page) {
    TCollector collector;
    WalkPage(Page, collector);
    std::vector<TItem> items = std::move(collector.Items);
    for (const TItem &item : items)
        if (const auto *text = dynamic_cast<const TKPTextObject *>(item.Object))
            FontIndex(text->Font.GetName());
    std::stable_sort(items.begin(), items.end(), [](const TItem &A, const TItem &B) {
        const TKPMetaRect &a = A.Object->BoundsRect;
        const TKPMetaRect &b = B.Object->BoundsRect;
        return a.Top != b.Top ? a.Top < b.Top : a.Left < b.Left;
    });
    return items;
}

void TKPRichFilter::InternalDrawPage(TKPGraphicSurface *Page) {
    for (const TItem &item : GetObjList(*Page))
        item.Write(*this, item);
}

// Every drawing object is a shape, for readers that draw polygons only as shapes and stack
// objects only by a shape's order: the file keeps the page's objects sorted by place, the
// shapes' order (\shpz) keeps the order the page draws them in.
void TKPRichFilter::WriteShape(const TKPMetaRect &Box, int Order, int Type, const std::string &Props,
                               const std::string &Fallback) {
    WriteLn("{\\shp{\\*\\shpinst" + Word("\\shpleft", Twips(Box.Left)) + Word("\\shptop", Twips(Box.Top)) +
            Word("\\shpright", Twips(Box.Right)) + Word("\\shpbottom", Twips(Box.Bottom)) +
            "\\shpbxpage\\shpbxignore\\shpbypage\\shpbyignore\\shpwr3\\shpwrk0\\shpfblwtxt0" +
            Word("\\shpz", Order) + Prop("shapeType", Type) + Prop("posrelh", 1) + Prop("posrelv", 1) +
            Props + (Fallback.empty() ? "}}" : "}{\\shprslt"));
    if (Fallback.empty())
        return;
    WriteLn(Fallback);
    WriteLn("}}");
}

void TKPRichFilter::WritePixel(const TKPPixelObject &Pixel, const TItem &Item) {
    const TKPMetaRect &b = Pixel.BoundsRect;
    WriteShape(b, Item.Order, 1,
               Prop("fLine", 0) + Prop("fFilled", 1) + Prop("fillColor", ShapeColor(Pixel.Color)),
               DrawingObject("\\dprect",
                             BoundsWords(b) + "\\dplinehollow\\dpfillpat1" + FillColorWords(Pixel.Color)));
}

void TKPRichFilter::WriteLine(const TKPLineObject &Line, const TItem &Item) {
    const TKPMetaPoint &a = Line.FromPoint;
    const TKPMetaPoint &b = Line.ToPoint;
    // A line shape runs from its box's top-left to its bottom-right unless flipped.
    std::string props = ShapePenProps(Line.Pen);
    if (b.X < a.X)
        props += Prop("fFlipH", 1);
    if (b.Y < a.Y)
        props += Prop("fFlipV", 1);
    WriteShape({std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)}, Item.Order,
               20, props,
               DrawingObject("\\dpline", PositionWords(a.X, a.Y, int64_t(b.X) - a.X, int64_t(b.Y) - a.Y) +
                                             PenWords(Line.Pen)));
}

void TKPRichFilter::WriteRectangle(const TKPRectangleObject &Rectangle, const TItem &Item) {
    const TKPMetaRect &b = Rectangle.BoundsRect;
    WriteShape(
        b, Item.Order, 1, ShapePenProps(Rectangle.Pen) + ShapeBrushProps(Rectangle.Brush),
        DrawingObject("\\dprect", BoundsWords(b) + PenWords(Rectangle.Pen) + BrushWords(Rectangle.Brush)));
}

void TKPRichFilter::WriteFillRect(const TKPFillRectObject &Fill, const TItem &Item) {
    const TKPMetaRect &b = Fill.BoundsRect;
    WriteShape(
        b, Item.Order, 1, Prop("fLine", 0) + ShapeBrushProps(Fill.Brush),
        DrawingObject("\\dprect", BoundsWords(b) + "\\dplinehollow\\dplinew0" + BrushWords(Fill.Brush)));
}

void TKPRichFilter::WriteEllipse(const TKPEllipseObject &Ellipse, const TItem &Item) {
    const TKPMetaRect &b = Ellipse.BoundsRect;
    WriteShape(
        b, Item.Order, 3, ShapePenProps(Ellipse.Pen) + ShapeBrushProps(Ellipse.Brush),
        DrawingObject("\\dpellipse", BoundsWords(b) + PenWords(Ellipse.Pen) + BrushWords(Ellipse.Brush)));
}

void TKPRichFilter::WritePolygon(const TKPPolygonObject &Polygon, const TItem &Item) {
    WritePoly(Polygon.Points, Polygon.Pen, &Polygon.Brush, Polygon.BoundsRect, Item.Order);
}

void TKPRichFilter::WritePolyline(const TKPPolylineObject &Polyline, const TItem &Item) {
    WritePoly(Polyline.Points, Polyline.Pen, nullptr, Polyline.BoundsRect, Item.Order);
}

// A freeform shape through every point, closed and filled for a polygon; the drawing object keeps
// the points for readers without shapes.
void TKPRichFilter::WritePoly(const TKPMetaPointArray &Points, const TKPMetaPen &Pen,
                              const TKPMetaBrush *Brush, const TKPMetaRect &Bounds, int Order) {
    const TKPMetaRect box = PointBounds(Points);
    // A polygon comes back to its first point: closing the path alone fills it but draws no
    // last edge.
    TKPMetaPointArray path = Points;
    if (Brush && !Points.empty())
        path.push_back(Points.front());
    std::string vertices = "8;" + IntToStr(static_cast<int64_t>(path.size()));
    for (const TKPMetaPoint &p : path)
        vertices += ";(" + IntToStr(Twips(int64_t(p.X) - box.Left)) + "," +
                    IntToStr(Twips(int64_t(p.Y) - box.Top)) + ")";
    // A move to the first point, a line to each other, the path closed for a polygon, its end.
    const size_t lines = path.empty() ? 0 : path.size() - 1;
    std::string segments = "2;" + IntToStr(static_cast<int64_t>(lines + (Brush ? 3 : 2))) + ";16384";
    for (size_t i = 0; i < lines; ++i)
        segments += ";1";
    segments += Brush ? ";24577;32768" : ";32768";
    const std::string props = Prop("geoRight", std::max<int64_t>(1, Twips(int64_t(box.Right) - box.Left))) +
                              Prop("geoBottom", std::max<int64_t>(1, Twips(int64_t(box.Bottom) - box.Top))) +
                              Prop("pVerticies", vertices) + Prop("pSegmentInfo", segments) +
                              ShapePenProps(Pen) + (Brush ? ShapeBrushProps(*Brush) : Prop("fFilled", 0));
    const std::string fallback =
        Brush
            ? DrawingObject("\\dppolygon", BoundsWords(Bounds) + PointWords(Points, Bounds) + PenWords(Pen) +
                                               BrushWords(*Brush))
            : DrawingObject("\\dppolyline", BoundsWords(Bounds) + PointWords(Points, Bounds) + PenWords(Pen));
    WriteShape(box, Order, 0, props, fallback);
}

void TKPRichFilter::WriteText(const TKPTextObject &Text, const TItem &Item) {
    TKPMetaRect r = IntersectMetaRect(Text.BoundsRect, Item.Clip);
    // Nothing of the text shows; a frame of no size would take the size of its text instead.
    if (IsEmptyMetaRect(r))
        return;
    const TKPMetaRect shown = r;
    // The frame is about 5 % and a pixel wider than the text's box, on the side the text runs to.
    const int w = r.Right - r.Left;
    const int d = Trunc(w * 1.05) - w + 1;
    const TKPMetaTextAlignment alignment = Text.Alignment;
    if (alignment == 1 || alignment == 4) {
        r.Right += d;
    } else if (alignment == 2) {
        r.Left -= d;
    } else if (alignment == 3) {
        r.Left -= d / 2;
        r.Right += d - d / 2;
    }
    // An exact height cuts what does not fit: a box tighter than the text's lines would lose
    // their descenders.
    const std::string display = Text.GetDisplayText();
    const int64_t lines = 1 + std::count(display.begin(), display.end(), '\n');
    const int64_t height = std::max<int64_t>(int64_t(r.Bottom) - r.Top, lines * LineHeight(Text.Font));
    const bool background = Text.Brush.GetStyle() != mbsClear;

    static const char *const words[] = {"\\ql", "\\qr", "\\qc", "\\qj"};
    const std::string alignmentWord = alignment >= 1 && alignment <= 4 ? words[alignment - 1] : "";
    std::string run = "{" + Word("\\f", FontIndex(Text.Font.GetName())) +
                      Word("\\fs", int64_t(Text.Font.GetSize()) * 2) +
                      Word("\\cf", ColorIndex(Text.Font.GetColor()));
    if (background) {
        const int back = ColorIndex(Text.Brush.GetColor());
        run += Word("\\cb", back) + Word("\\chcbpat", back);
    }
    static constexpr struct {
        TKPMetaFontStyles Bit;
        const char *On;
        const char *Off;
    } styles[] = {{mfsBold, "\\b", "\\b0"},
                  {mfsItalic, "\\i", "\\i0"},
                  {mfsUnderline, "\\ul", "\\ul0"},
                  {mfsStrikeOut, "\\strike", "\\strike0"}};
    const TKPMetaFontStyles style = Text.Font.GetStyle();
    for (const auto &s : styles)
        if ((style & s.Bit) != 0)
            run += s.On;
    run += " " + EscapeText(display);
    for (auto s = std::rbegin(styles); s != std::rend(styles); ++s)
        if ((style & s->Bit) != 0)
            run += s->Off;
    if (alignment == 4)
        run += "\\line";
    run += "}";

    // The frame for readers without shapes.
    std::string frame =
        Word("\\pard\\plain\\absw", Twips(int64_t(r.Right) - r.Left)) + Word("\\absh-", Twips(height));
    static const char *const indents[] = {"\\rin-1000", "\\lin-1000", "\\rin-1000\\lin-1000"};
    if (alignment >= 1 && alignment <= 3)
        frame += indents[alignment - 1];
    frame += Word("\\pvpg\\posy", Twips(r.Top)) + Word("\\phpg\\posx", Twips(r.Left)) +
             Word("{\\*\\flyanchor2\\flypage", FPageNumber) + "}" + alignmentWord + run + "\\par\\pard";
    // A text box with no fill of its own and no border: what the page draws before the text
    // shows through it. A background fills what the page shows of the text's box, just under it;
    // the frame's widening is room for the words only. The box never wraps its text, which its
    // width holds at the page's metrics.
    if (background)
        WriteShape(shown, Item.Order - 1, 1, Prop("fLine", 0) + ShapeBrushProps(Text.Brush), "");
    const std::string props = Prop("fFilled", 0) + Prop("fLine", 0) + Prop("WrapText", 2) +
                              Prop("dxTextLeft", 0) + Prop("dyTextTop", 0) + Prop("dxTextRight", 0) +
                              Prop("dyTextBottom", 0) + "{\\shptxt\\pard\\plain" + alignmentWord + run + "}";
    WriteShape({r.Left, r.Top, r.Right, ClampToInt(static_cast<double>(r.Top + height))}, Item.Order, 202,
               props, frame);
}

} // namespace kp
