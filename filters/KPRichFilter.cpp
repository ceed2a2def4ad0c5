// The RTF filter's component, its document and the page step for texts and drawing objects (see
// KPRichFilter.h). A page's objects are written in the order of their position, but each keeps
// the clip rectangle in force where the page draws it: the clip objects themselves are sorted
// like any other object, so their place in the sorted list says nothing about what they clip.
#include "filters/KPRichFilter.h"

#include "filters/KPFileOutput.h"
#include "filters/KPFilterShapes.h"
#include "foundation/KPConsts.h"
#include "foundation/KPGraphicStorage.h"
#include "foundation/KPGraphicSurface.h"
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
    // Pages count from 1 here and InternalNewPage adds one at each break. The font list is emptied
    // because its indexes are the \f numbers of this document alone.
    FPageNumber = 1;
    FPaperWidth = Pages->GetOrientedWidth();
    FPaperHeight = Pages->GetOrientedHeight();
    FFontNames.Clear();
    FWork.Open();
}

void TKPRichFilter::InternalNewPage() {
    // The break has to reach the work file before the next page's items, and the number has to
    // rise with it, since each text and picture frame names its page by FPageNumber.
    WriteLn("\\par\\page\\pard\\plain\\par");
    ++FPageNumber;
}

void TKPRichFilter::WriteHeader(TKPBufferedOutput &Out) {
    // The group opened here stays open across the whole body; InternalEndDoc writes the brace that
    // closes it.
    Out.WriteLn("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1046");
    Out.WriteLn("{\\fonttbl{");
    // The position in the list is the \f number the body already uses, so the order must not
    // change. The semicolon is replaced after EscapeText, which would otherwise escape the
    // backslash of \'3b.
    for (int i = 0; i < FFontNames.Count(); ++i)
        // A ";" ends the name: within it, it is written as its byte.
        Out.WriteLn("\\f" + IntToStr(i) + "\\fnil\\fcharset0 " +
                    StringReplaceAll(EscapeText(FFontNames.Get(i)), ";", "\\'3b") + ";");
    Out.WriteLn("}}");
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

std::vector<TKPRichFilter::TItem> TKPRichFilter::GetObjList(const TKPGraphicSurface &Page) {
    // Walks the objects in drawing order to settle clips and font numbers, and sorts only
    // afterwards. The items point into Page and own nothing, so they must not outlive it.
    std::vector<TItem> items;
    const TKPMetaRect page{0, 0, Page.Width, Page.Height};
    TKPMetaRect clip = page;
    std::vector<TKPMetaRect> stack;
    for (int i = 0; i < Page.GetObjectCount(); ++i) {
        const TKPGraphicObject *object = Page.GetObjects(i);
        if (dynamic_cast<const TKPSetClipRectObject *>(object)) {
            stack.push_back(clip);
            // A nested clip can only narrow the outer one: 100 to 500 followed by 300 to 700
            // leaves 300 to 500, and the matching reset brings back 100 to 500 from the stack.
            clip = IntersectMetaRect(clip, object->BoundsRect);
            continue;
        }
        if (dynamic_cast<const TKPResetClipRectObject *>(object)) {
            // A reset without its set (a page from elsewhere) goes back to the whole page.
            clip = stack.empty() ? page : stack.back();
            if (!stack.empty())
                stack.pop_back();
            continue;
        }
        TItem &item = items.emplace_back(TItem{object, clip});
        // The list lasts for the whole document, so a font met again on a later page keeps its
        // number.
        if (const auto *text = dynamic_cast<const TKPTextObject *>(object)) {
            const std::string name = text->Font.GetName();
            item.FontIndex = FFontNames.IndexOf(name);
            if (item.FontIndex < 0)
                item.FontIndex = FFontNames.Add(name);
        }
    }
    // Stability matters: objects with the same top left corner keep their drawing order, so one
    // painted over another still follows it. The key is the unclipped bounds.
    std::stable_sort(items.begin(), items.end(), [](const TItem &A, const TItem &B) {
        const TKPMetaRect &a = A.Object->BoundsRect;
        const TKPMetaRect &b = B.Object->BoundsRect;
        return a.Top != b.Top ? a.Top < b.Top : a.Left < b.Left;
    });
    return items;
}

void TKPRichFilter::InternalDrawPage(TKPGraphicSurface *Page) {
    for (const TItem &item : GetObjList(*Page))
        WriteItem(item);
}

void TKPRichFilter::WriteItem(const TItem &Item) {
    if (const auto *text = dynamic_cast<const TKPTextObject *>(Item.Object))
        WriteText(*text, Item.Clip, Item.FontIndex);
    else if (const auto *image = dynamic_cast<const TKPImageObject *>(Item.Object))
        WritePicture(*image, Item.Clip);
    else
        WriteDrawingObject(*Item.Object);
}

void TKPRichFilter::WriteDrawingObject(const TKPGraphicObject &Object) {
    const TKPMetaRect &b = Object.BoundsRect;
    std::string line;
    // No outline is wanted here, so the line is hollow and the colour goes into the fill.
    if (const auto *pixel = dynamic_cast<const TKPPixelObject *>(&Object)) {
        line = DrawingObject("\\dprect",
                             BoundsWords(b) + "\\dplinehollow\\dpfillpat1" + FillColorWords(pixel->Color));
    } else if (const auto *l = dynamic_cast<const TKPLineObject *>(&Object)) {
        line = DrawingObject("\\dpline", PositionWords(l->FromPoint.X, l->FromPoint.Y,
                                                       int64_t(l->ToPoint.X) - l->FromPoint.X,
                                                       int64_t(l->ToPoint.Y) - l->FromPoint.Y) +
                                             PenWords(l->Pen));
    } else if (const auto *rectangle = dynamic_cast<const TKPRectangleObject *>(&Object)) {
        line = DrawingObject("\\dprect",
                             BoundsWords(b) + PenWords(rectangle->Pen) + BrushWords(rectangle->Brush));
    } else if (const auto *fill = dynamic_cast<const TKPFillRectObject *>(&Object)) {
        line =
            DrawingObject("\\dprect", BoundsWords(b) + "\\dplinehollow\\dplinew0" + BrushWords(fill->Brush));
    } else if (const auto *ellipse = dynamic_cast<const TKPEllipseObject *>(&Object)) {
        line = DrawingObject("\\dpellipse",
                             BoundsWords(b) + PenWords(ellipse->Pen) + BrushWords(ellipse->Brush));
    } else if (const auto *polygon = dynamic_cast<const TKPPolygonObject *>(&Object)) {
        line = DrawingObject("\\dppolygon", BoundsWords(b) + PointWords(polygon->Points, b) +
                                                PenWords(polygon->Pen) + BrushWords(polygon->Brush));
    } else if (const auto *polyline = dynamic_cast<const TKPPolylineObject *>(&Object)) {
        line = DrawingObject("\\dppolyline",
                             BoundsWords(b) + PointWords(polyline->Points, b) + PenWords(polyline->Pen));
    } else {
        // Kinds without a branch above leave no trace in the document, not even an empty line.
        return;
    }
    WriteLn(line);
}

void TKPRichFilter::WriteText(const TKPTextObject &Text, const TKPMetaRect &Clip, int FontIndex) {
    TKPMetaRect r = IntersectMetaRect(Text.BoundsRect, Clip);
    // Nothing of the text shows; a frame of no size would take the size of its text instead.
    if (IsEmptyMetaRect(r))
        return;
    // The frame is about 5 % and a pixel wider than the text's box, on the side the text runs to.
    const int w = r.Right - r.Left;
    // At least 1 for any visible text. A width of 210 gives 220 - 210 + 1 = 11.
    const int d = Trunc(w * 1.05) - w + 1;
    const TKPMetaTextAlignment alignment = Text.Alignment;
    if (alignment == 1 || alignment == 4) {
        r.Right += d;
    } else if (alignment == 2) {
        r.Left -= d;
    } else if (alignment == 3) {
        // The halves always add up to d even when it is odd: 11 becomes 5 on the left and 6 on the
        // right.
        r.Left -= d / 2;
        r.Right += d - d / 2;
    }
    // The minus makes the height exact, so the frame does not grow with its text. The height
    // itself is positive, since empty rectangles have returned above.
    std::string line = Word("\\pard\\plain\\absw", Twips(int64_t(r.Right) - r.Left)) +
                       Word("\\absh-", Twips(int64_t(r.Bottom) - r.Top));
    static const char *const indents[] = {"\\rin-1000", "\\lin-1000", "\\rin-1000\\lin-1000"};
    if (alignment >= 1 && alignment <= 3)
        line += indents[alignment - 1];
    line += Word("\\pvpg\\posy", Twips(r.Top)) + Word("\\phpg\\posx", Twips(r.Left)) +
            Word("{\\*\\flyanchor2\\flypage", FPageNumber) + "}";
    static const char *const words[] = {"\\ql", "\\qr", "\\qc", "\\qj"};
    if (alignment >= 1 && alignment <= 4)
        line += words[alignment - 1];
    // \fs counts half points, so size 10 gives \fs20. The brace opened here keeps the font and
    // styles to this text.
    line += "{" + Word("\\f", FontIndex) + Word("\\fs", int64_t(Text.Font.GetSize()) * 2);
    static constexpr struct {
        TKPMetaFontStyles Bit;
        const char *On;
        const char *Off;
    } styles[] = {{1, "\\b", "\\b0"}, {2, "\\i", "\\i0"}, {4, "\\ul", "\\ul0"}, {8, "\\strike", "\\strike0"}};
    const TKPMetaFontStyles style = Text.Font.GetStyle();
    for (const auto &s : styles)
        if ((style & s.Bit) != 0)
            line += s.On;
    // The space ends the last control word, so a text beginning with a digit does not run into the
    // number before it.
    line += " " + EscapeText(Text.GetDisplayText());
    // Styles are switched off in reverse, so they nest: bold italic gives \b\i before the text and
    // \i0\b0 after it.
    for (auto s = std::rbegin(styles); s != std::rend(styles); ++s)
        if ((style & s->Bit) != 0)
            line += s->Off;
    if (alignment == 4)
        line += "\\line";
    // The \pard clears the frame's position and alignment, so the next item does not inherit them.
    WriteLn(line + "}\\par\\pard");
}

} // namespace kp
