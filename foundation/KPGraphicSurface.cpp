// The page surface: recording calls that append graphic objects, the page macros, the page stream
// and painting a page into a rectangle. The page stream is read with every count and length
// checked against the bytes the stream still holds, because page streams come from files.
#include "foundation/KPGraphicSurface.h"

#include "foundation/KPGraphicStorage.h"
#include "foundation/KPMetaVCL.h"
#include "foundation/KPStreamIO.h"
#include "foundation/KPUtils.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace kp {

namespace {

// Smallest stored size of one entry, used to refuse counts the remaining bytes cannot hold.
constexpr int64_t StringEntryBytes = 4;
// One byte for the kind and four for the payload length, as SaveToBytes writes them.
constexpr int64_t ObjectEntryBytes = 5;

// A string takes at least the four bytes of its length field, so with 40 bytes left a count above
// 10 is refused before anything is read.
void ReadLines(TKPByteReader &Reader, TStrings &Lines) {
    const int count = Reader.ReadCount(StringEntryBytes);
    for (int i = 0; i < count; ++i)
        Lines.Add(Reader.ReadString());
}

void WriteLines(TKPByteWriter &Writer, const TStrings &Lines) {
    Writer.WriteInt32(Lines.Count());
    for (int i = 0; i < Lines.Count(); ++i)
        Writer.WriteString(Lines.Get(i));
}

// A text's font must name an entry of the page's table; a page with no names at all keeps the
// descriptor's default index 0.
void CheckFontIndex(const TKPGraphicObject *Obj, int NameCount) {
    const auto *text = FastCast<const TKPTextObject>(Obj);
    if (!text)
        return;
    const int index = text->Font.GetNameIndex();
    // With two names in the table, indexes 0 and 1 pass and 2 raises; with an empty table only 0
    // passes.
    if (index == 0 && NameCount == 0)
        return;
    if (index < 0 || index >= NameCount)
        RaiseFileCorrupted();
}

// The comparison is strict, so rectangles that only share an edge do not overlap: a right edge of
// 10 against a left edge of 10 gives 10 < 10. A rectangle without width or height overlaps
// nothing.
bool Overlaps(const TKPMetaRect &A, const TRect &B) {
    return std::max(A.Left, B.Left) < std::min(A.Right, B.Right) &&
           std::max(A.Top, B.Top) < std::min(A.Bottom, B.Bottom);
}

// Orders the corners, since a line may run in either direction, and widens the box by one. A level
// line from (0,5) to (10,5) gets (-1,4) to (11,6); without the margin its box would be empty and
// PlaceRect would skip the line.
TKPMetaRect LineBounds(TPoint A, TPoint B) {
    TRect box = Rect(std::min(A.X, B.X), std::min(A.Y, B.Y), std::max(A.X, B.X), std::max(A.Y, B.Y));
    InflateRect(box, 1, 1);
    return ToMetaRect(box);
}

// Points[0..LastIndex], never beyond the points given.
TKPMetaPointArray ToMetaPoints(const std::vector<TPoint> &Points, int LastIndex) {
    // LastIndex is inclusive: with five points, 2 gives three points, 9 gives all five and -1
    // gives none. The sum is taken in 64 bits so that the largest int does not overflow.
    const auto count =
        static_cast<size_t>(std::clamp<int64_t>(int64_t(LastIndex) + 1, 0, int64_t(Points.size())));
    return ToMetaPointArray(std::span<const TPoint>(Points.data(), count));
}

// The placement shared by ClipGraphic and ClipSurface: the source of Width x Height put at R's
// top-left (centred when Center), R cut to the overlap; false when nothing overlaps.
bool PlaceAndCut(int SourceWidth, int SourceHeight, TRect &R, bool Center, TPoint &Placed) {
    Placed = R.TopLeft();
    if (Center) {
        // In a rectangle 100 wide, a source of 40 moves right by 30 and one of 140 starts 20 to
        // the left of it, so both sides are cut alike. The difference is taken in double because
        // int coordinates could overflow.
        Placed.X = ClampToInt(Placed.X + std::trunc((double(R.Right) - R.Left - SourceWidth) / 2));
        Placed.Y = ClampToInt(Placed.Y + std::trunc((double(R.Bottom) - R.Top - SourceHeight) / 2));
    }
    const TRect placed = Bounds(Placed.X, Placed.Y, SourceWidth, SourceHeight);
    TRect cut;
    // A source or rectangle without area ends here too, and R comes back empty.
    if (!IntersectRect(cut, R, placed)) {
        R = TRect{};
        return false;
    }
    R = cut;
    return true;
}

} // namespace

std::string FloatToPtStr(double Value) {
    return FloatToStrF(Value, 4);
}

double PtStrToFloat(const std::string &Text, double Default) {
    double value = 0;
    return TryStrToFloat(Text, value) ? value : Default;
}

// Every negative size is stored as -1, which PaperSizeFromText gives back as -1, so callers need
// to test only the sign.
std::string PaperSizeToText(double Millimetres) {
    return FloatToPtStr(Millimetres < 0 ? -1 : Millimetres);
}

double PaperSizeFromText(const std::string &Text) {
    // Text that is no number counts as 0, which callers can tell from the -1 of the printer's
    // default paper.
    const double value = PtStrToFloat(Text, 0);
    return value < 0 ? -1 : value;
}

// ---------------------------------------------------------------------------------------------
// Life and storage

TKPGraphicSurface::TKPGraphicSurface()
    : TKPPaperMacros(false), FBrush(std::make_unique<TBrush>()), FFont(std::make_unique<TFont>()),
      FPen(std::make_unique<TPen>()) {
    FBrush->SetColor(clWhite);
    FPen->SetColor(clBlack);
    FFont->SetColor(clBlack);
}

TKPGraphicSurface::~TKPGraphicSurface() {
    // The page leaves its store first, so the cache, the orphans and the loans hold no pointer to
    // it while its objects are freed.
    SetStorage(nullptr);
    std::vector<TKPGraphicObject *> objects;
    objects.swap(FObjects);
    for (TKPGraphicObject *obj : objects)
        delete obj;
}

// Takes the page out of the old store's lists but does not enter it in the new store's cache; that
// is the caller's step, through AddToCache.
void TKPGraphicSurface::SetStorage(TKPGraphicStorage *Value) {
    if (Value == FStorage)
        return;
    if (FStorage)
        FStorage->RemoveFromCache(this);
    FStorage = Value;
}

void TKPGraphicSurface::Open() {
    // A page that is already open keeps its pen position and clipping, so each drawing call can
    // pass through here.
    if (IsOpen)
        return;
    IsOpen = true;
    PenPos = Point(Margins.Left, Margins.Top);
    CurrentControl = nullptr;
    ClipRect = Rect(0, 0, Width, Height);
    ClipStack.clear();
}

// The next drawing call opens the page again, which puts the pen back at the margins and resets
// the clipping. The recorded objects stay.
void TKPGraphicSurface::Close() {
    IsOpen = false;
}

void TKPGraphicSurface::Clear() {
    // The objects' destructors call RemoveObject; the list is already empty then. Its room is
    // kept for the next use: a band's surface is cleared at every print.
    std::vector<TKPGraphicObject *> objects;
    objects.swap(FObjects);
    for (TKPGraphicObject *obj : objects)
        delete obj;
    // Clearing keeps the capacity, which the swap below hands back unless objects were added
    // meanwhile. Width, Height and the clip state are not touched by Clear.
    objects.clear();
    if (FObjects.empty())
        FObjects.swap(objects);
    FontNames.Clear();
    Macros.Clear();
    PenPos = TPoint{};
    CurrentControl = nullptr;
    Changed = true;
}

TKPGraphicObject *TKPGraphicSurface::GetObjects(int Index) const {
    if (Index < 0 || Index >= GetObjectCount())
        throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
    return FObjects[static_cast<size_t>(Index)];
}

// The page owns what is listed here: its destructor and Clear delete every entry.
void TKPGraphicSurface::AddObject(TKPGraphicObject *Obj) {
    FObjects.push_back(Obj);
}

void TKPGraphicSurface::RemoveObject(TKPGraphicObject *Obj) {
    // Objects are mostly freed newest first (a failed read, a cut band), so search from the end.
    const auto it = std::find(FObjects.rbegin(), FObjects.rend(), Obj);
    // The base of a reverse iterator points one past its element, so it is advanced once before
    // the conversion to erase the right one.
    if (it != FObjects.rend())
        FObjects.erase(std::next(it).base());
}

std::string TKPGraphicSurface::GetFontName(int Index) const {
    if (Index < 0 || Index >= FontNames.Count())
        return {};
    return FontNames.Get(Index);
}

// Each name is stored once and shared by its index. Text objects keep that index, so entries must
// not be moved or removed while texts refer to them.
int TKPGraphicSurface::AddFontName(const std::string &Name) {
    const int index = FontNames.IndexOf(Name);
    return index >= 0 ? index : FontNames.Add(Name);
}

// Null for a page outside any store, so callers must be ready to do without the report macros.
const TStrings *TKPGraphicSurface::GetStoreMacros() const {
    return FStorage ? &FStorage->Macros : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Page stream

void TKPGraphicSurface::SaveToStream(TStream &Stream) const {
    // The page is built in memory first, so an object too large to store raises before any byte
    // reaches the stream.
    std::string bytes;
    SaveToBytes(bytes);
    Stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

// Appends to what Bytes already holds, which is how the store keeps its four bytes for the record
// length in front. ReadPage expects the same order: header, size, macros, font names, objects.
void TKPGraphicSurface::SaveToBytes(std::string &Bytes) const {
    TKPByteWriter writer(Bytes);
    writer.WriteBytes(SPageStreamHeader.data(), SPageStreamHeader.size());
    writer.WriteInt32(Width);
    writer.WriteInt32(Height);
    WriteLines(writer, Macros);
    WriteLines(writer, FontNames);
    writer.WriteInt32(GetObjectCount());
    for (const TKPGraphicObject *obj : FObjects) {
        writer.WriteUInt8(static_cast<uint8_t>(obj->GetKind()));
        // The payload's size is known only after it is written, so a zero is put here and patched.
        // With a payload of 20 bytes the position ends 24 past lengthAt, and 24 - 4 gives 20.
        const size_t lengthAt = writer.GetPosition();
        writer.WriteInt32(0);
        obj->WritePayload(writer);
        const size_t length = writer.GetPosition() - lengthAt - 4;
        if (length > INT32_MAX)
            throw EWriteError("Stream write error");
        writer.PatchInt32(lengthAt, static_cast<int32_t>(length));
    }
}

void TKPGraphicSurface::LoadFromStream(TStream &Stream) {
    ReadStreamBytes(Stream, [this](TKPByteReader &Reader) { ReadPage(Reader); });
}

// The bytes are read in place and need to stay valid only during the call.
void TKPGraphicSurface::LoadFromBytes(std::string_view Bytes) {
    TKPByteReader reader(Bytes.data(), Bytes.size());
    ReadPage(reader);
}

// Replaces the page's whole content, or empties the page and raises. Either way Changed ends
// false, since nothing new has been drawn.
void TKPGraphicSurface::ReadPage(TKPByteReader &Reader) {
    Clear();
    try {
        char header[SPageStreamHeader.size()];
        Reader.ReadExact(header, sizeof header); // a shorter stream raises
        if (std::string_view(header, sizeof header) != SPageStreamHeader)
            RaiseFileCorrupted();
        Width = Reader.ReadInt32();
        Height = Reader.ReadInt32();
        ReadLines(Reader, Macros);
        // The font names must be in place before the objects, whose font indexes are checked
        // against this table.
        ReadLines(Reader, FontNames);
        ReadObjects(Reader);
    } catch (...) {
        Clear();
        // Clear has just set this flag; left on, the store could write the emptied page over the
        // record that failed to load.
        Changed = false;
        throw;
    }
    Changed = false;
}

void TKPGraphicSurface::ReadObjects(TKPByteReader &Reader) {
    const int count = Reader.ReadCount(ObjectEntryBytes);
    // The count is bounded by the bytes that follow: the list grows once.
    ReserveObjects(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const auto kind = static_cast<TKPGraphicKind>(Reader.ReadUInt8());
        const int32_t length = Reader.ReadInt32();
        // The object reads its own payload only, whatever lengths it finds inside.
        TKPByteReader payload = Reader.ReadWindow(length);
        // A kind for which no object is made is passed over: its window has already been taken
        // from the reader, so the next entry is still read from its proper start.
        if (TKPGraphicObject *obj = CreateGraphicObject(kind, this)) {
            // Nothing is freed here when the payload raises; ReadPage's Clear removes the objects
            // already on the page.
            obj->ReadPayload(payload);
            CheckFontIndex(obj, FontNames.Count());
        }
    }
}

void TKPGraphicSurface::SaveToFile(const std::string &FileName) const {
    TFileStream stream(FileName, TFileMode::fmCreate);
    SaveToStream(stream);
}

void TKPGraphicSurface::LoadFromFile(const std::string &FileName) {
    TFileStream stream(FileName, TFileMode::fmOpenRead);
    LoadFromStream(stream);
}

// ---------------------------------------------------------------------------------------------
// Page and store macros

std::string TKPPaperMacros::GetMacro(const std::string &Name) const {
    return Macros.GetValue(Name);
}

// Macros are lines of the form Name=Value, one for each name, and an existing line is replaced
// where it stands. An empty value deletes the line in a store, while a page keeps it as "Name=".
void TKPPaperMacros::SetMacro(const std::string &Name, const std::string &Value) {
    const int index = Macros.IndexOfName(Name);
    if (Value.empty() && FEmptyRemoves) {
        if (index >= 0)
            Macros.Delete(index);
        return;
    }
    const std::string line = Name + "=" + Value;
    if (index >= 0)
        Macros.Put(index, line);
    else
        Macros.Add(line);
}

TKPMetaOrientation TKPPaperMacros::GetOrientation() const {
    // Orientation 1 is assumed when the macro is missing or is no number.
    return static_cast<TKPMetaOrientation>(StrToIntDef(GetMacro("Orientation"), 1));
}

void TKPPaperMacros::SetOrientation(TKPMetaOrientation Value) {
    SetMacro("Orientation", IntToStr(Value));
}

double TKPPaperMacros::GetPaperWidth() const {
    return PaperSizeFromText(GetMacro("PaperWidth"));
}
void TKPPaperMacros::SetPaperWidth(double Value) {
    SetMacro("PaperWidth", PaperSizeToText(Value));
}
double TKPPaperMacros::GetPaperHeight() const {
    return PaperSizeFromText(GetMacro("PaperHeight"));
}
void TKPPaperMacros::SetPaperHeight(double Value) {
    SetMacro("PaperHeight", PaperSizeToText(Value));
}

// Any orientation other than 1 swaps the sides: paper of 210 by 297 mm is then 297 wide and 210
// high. The stored paper size itself stays unturned.
double TKPPaperMacros::GetOrientedPaperWidth() const {
    return GetOrientation() == 1 ? GetPaperWidth() : GetPaperHeight();
}
double TKPPaperMacros::GetOrientedPaperHeight() const {
    return GetOrientation() == 1 ? GetPaperHeight() : GetPaperWidth();
}

// The same swap as for the paper, but on this page's pixels.
int TKPGraphicSurface::GetOrientedWidth() const {
    return GetOrientation() == 1 ? Width : Height;
}
int TKPGraphicSurface::GetOrientedHeight() const {
    return GetOrientation() == 1 ? Height : Width;
}

// ---------------------------------------------------------------------------------------------
// Recording

void TKPGraphicSurface::BeginDrawing() {
    // Every recording call comes through here. Changed is what makes the store write the page when
    // it leaves the cache or is flushed.
    Open();
    Changed = true;
}

// Opens the page before the object exists, so callers should create the object first and read
// PenPos or the clip state afterwards. The object is given this surface as its page, and the
// caller only fills in its fields.
template <typename T> T *TKPGraphicSurface::NewObject() {
    BeginDrawing();
    return new T(this);
}

// Records no object; only the pen moves, for the next LineTo or Write.
void TKPGraphicSurface::MoveTo(int X, int Y) {
    BeginDrawing();
    PenPos = Point(X, Y);
}

void TKPGraphicSurface::LineTo(int X, int Y) {
    auto *line = NewObject<TKPLineObject>();
    // PenPos is read after NewObject because opening a closed page moves the pen to the margins.
    line->FromPoint = MetaPoint(PenPos.X, PenPos.Y);
    line->ToPoint = MetaPoint(X, Y);
    line->BoundsRect = LineBounds(PenPos, Point(X, Y));
    ToMetaPen(*FPen, line->Pen);
    ToMetaBrush(*FBrush, line->Brush);
    // The end becomes the start of the next line, so successive calls draw a connected path.
    PenPos = Point(X, Y);
}

void TKPGraphicSurface::Rectangle(int Left, int Top, int Right, int Bottom) {
    auto *rect = NewObject<TKPRectangleObject>();
    rect->BoundsRect = MetaRect(Left, Top, Right, Bottom);
    // The pen and brush settings are stored with each object, so changing them later affects only
    // what is recorded afterwards.
    ToMetaPen(*FPen, rect->Pen);
    ToMetaBrush(*FBrush, rect->Brush);
}

void TKPGraphicSurface::Ellipse(int X1, int Y1, int X2, int Y2) {
    auto *ellipse = NewObject<TKPEllipseObject>();
    ellipse->BoundsRect = MetaRect(X1, Y1, X2, Y2);
    ToMetaPen(*FPen, ellipse->Pen);
    ToMetaBrush(*FBrush, ellipse->Brush);
}

void TKPGraphicSurface::FillRect(const TRect &R) {
    auto *fill = NewObject<TKPFillRectObject>();
    fill->BoundsRect = ToMetaRect(R);
    ToMetaBrush(*FBrush, fill->Brush);
}

void TKPGraphicSurface::Polygon(const std::vector<TPoint> &Points, int LastIndex) {
    auto *polygon = NewObject<TKPPolygonObject>();
    polygon->Points = ToMetaPoints(Points, LastIndex);
    // The bounds come from the points actually kept after the cut to LastIndex, so PlaceRect tests
    // the visible shape.
    polygon->BoundsRect = GetPointsBounds(polygon->Points);
    ToMetaPen(*FPen, polygon->Pen);
    ToMetaBrush(*FBrush, polygon->Brush);
}

// Unlike Polygon, it stores no brush, as an open line has nothing to fill.
void TKPGraphicSurface::Polyline(const std::vector<TPoint> &Points, int LastIndex) {
    auto *polyline = NewObject<TKPPolylineObject>();
    polyline->Points = ToMetaPoints(Points, LastIndex);
    polyline->BoundsRect = GetPointsBounds(polyline->Points);
    ToMetaPen(*FPen, polyline->Pen);
}

void TKPGraphicSurface::SetPixels(int X, int Y, TColor Color) {
    auto *pixel = NewObject<TKPPixelObject>();
    pixel->BoundsRect = ToMetaRect(Bounds(X, Y, 1, 1));
    pixel->Color = ToMetaColor(Color);
}

// The page is a list of objects and has no pixels to read, so the brush colour is returned for
// every position.
TColor TKPGraphicSurface::GetPixels(int, int) const {
    return FBrush->GetColor();
}

// The single place where text calls end. Bounds is the box and the origin is where the text
// starts; the two are kept separately because TextRect may start the text anywhere in relation to
// its box.
void TKPGraphicSurface::RecordText(const TRect &Bounds, int X, int Y, const std::string &Text,
                                   TKPMetaTextAlignment Alignment, TKPMetaTextLayout Layout,
                                   TKPMetaTextFlags TextFlags) {
    auto *text = NewObject<TKPTextObject>();
    text->BoundsRect = ToMetaRect(Bounds);
    text->Origin = MetaPoint(X, Y);
    text->Text = Text;
    text->Alignment = Alignment;
    text->Layout = Layout;
    text->TextFlags = TextFlags;
    ToMetaBrush(*FBrush, text->Brush);
    ToMetaFont(*FFont, text->Font);
}

void TKPGraphicSurface::TextOut(int X, int Y, const std::string &Text) {
    TextOutEx(X, Y, Text, tfTextOut);
}

void TKPGraphicSurface::TextOutEx(int X, int Y, const std::string &Text, TKPMetaTextFlags TextFlags) {
    // The box is measured with the current font, so the font has to be set before the call.
    const TRect bounds = Bounds(X, Y, TextWidth(Text), TextHeight(Text));
    RecordText(bounds, X, Y, Text, 1, 1, TextFlags);
}

void TKPGraphicSurface::TextRect(const TRect &R, int X, int Y, const std::string &Text) {
    TextRectEx(R, X, Y, Text, 1, 1, tfTextRect);
}

void TKPGraphicSurface::TextRectEx(const TRect &R, int X, int Y, const std::string &Text,
                                   TKPMetaTextAlignment Alignment, TKPMetaTextLayout Layout,
                                   TKPMetaTextFlags TextFlags) {
    RecordText(R, X, Y, Text, Alignment, Layout, TextFlags);
}

void TKPGraphicSurface::Write(const std::string &Text) {
    TextOut(PenPos.X, PenPos.Y, Text);
    // Added in double and clamped, so a very long text stops at the int limit instead of wrapping
    // to a negative position.
    PenPos.X = ClampToInt(double(PenPos.X) + TextWidth(Text));
}

void TKPGraphicSurface::WriteLn(const std::string &Text) {
    TextOut(PenPos.X, PenPos.Y, Text);
    // The next line starts at the left margin, not at the column where this one began.
    PenPos.X = Margins.Left;
    PenPos.Y = ClampToInt(double(PenPos.Y) + TextHeight(Text));
}

void TKPGraphicSurface::Draw(int X, int Y, const TGraphic *Graphic, bool SnapWidth) {
    // A null graphic counts as 0 by 0, and an image object is still recorded for it.
    const int w = Graphic ? Graphic->GetWidth() : 0;
    const int h = Graphic ? Graphic->GetHeight() : 0;
    StretchDraw(Bounds(X, Y, w, h), Graphic, SnapWidth);
}

// The picture calls end here. The image is converted to stored data at once, and the rectangle
// alone decides its size on the page.
void TKPGraphicSurface::StretchDraw(const TRect &R, const TGraphic *Graphic, bool SnapWidth) {
    auto *image = NewObject<TKPImageObject>();
    image->BoundsRect = ToMetaRect(R);
    image->Data = ToMetaGraphic(Graphic);
    image->SnapWidth = SnapWidth;
}

void TKPGraphicSurface::ScaleDraw(const TRect &R, const TGraphic *Graphic, bool Center) {
    const TRect source = Rect(0, 0, Graphic ? Graphic->GetWidth() : 0, Graphic ? Graphic->GetHeight() : 0);
    // A picture without size has no proportions to keep.
    StretchDraw(source.IsEmpty() ? R : ScaleRect(source, R, Center), Graphic, false);
}

void TKPGraphicSurface::ClipDraw(const TRect &R, const TGraphic *Graphic, bool Center) {
    TRect cut = R;
    // Narrows cut to the visible part and returns just those pixels, so they are placed without
    // scaling. A picture wholly outside R records nothing.
    const std::unique_ptr<TBitmap> part = ClipGraphic(Graphic, cut, Center);
    if (part)
        StretchDraw(cut, part.get(), false);
}

// Records the clip as an object for painting and also follows it in this surface's own state. Each
// call needs one ResetClipRect, and pairs may be nested.
void TKPGraphicSurface::SetClipRect(const TRect &R) {
    auto *clip = NewObject<TKPSetClipRectObject>();
    clip->BoundsRect = ToMetaRect(R);
    // Done after NewObject, because opening a closed page empties the stack and would lose this
    // entry.
    PushClipRect(ClipRect);
    ClipRect = R;
}

void TKPGraphicSurface::ResetClipRect() {
    // Check the stack first, so that a failed reset leaves no unpaired object behind.
    if (ClipStack.empty())
        throw EListError("List index out of bounds (-1)");
    auto *reset = NewObject<TKPResetClipRectObject>();
    // The object carries the rectangle being left; the pop below then brings back the one that was
    // in force before the matching SetClipRect.
    reset->BoundsRect = ToMetaRect(ClipRect);
    PopClipRect(ClipRect);
}

void TKPGraphicSurface::CopyRect(const TRect &Dest, TCanvas &Canvas, const TRect &Source) {
    // A canvas has no objects to clone, so its area is copied as pixels into a bitmap of the
    // source's size and scaled to Dest when painted.
    TBitmap bitmap(Source.Width(), Source.Height());
    bitmap.SetPixelFormat(TPixelFormat::pf32bit);
    bitmap.GetCanvas()->CopyRect(Rect(0, 0, Source.Width(), Source.Height()), Canvas, Source);
    StretchDraw(Dest, &bitmap, false);
}

void TKPGraphicSurface::PushClipRect(const TRect &R) {
    ClipStack.push_back(R);
}

void TKPGraphicSurface::PopClipRect(TRect &R) {
    if (ClipStack.empty())
        throw EListError("List index out of bounds (-1)");
    R = ClipStack.back();
    ClipStack.pop_back();
}

// Changes only the clip state and records no object, unlike SetClipRect, so it does not alter the
// page's content. LeaveClipRect is its counterpart.
void TKPGraphicSurface::EnterClipRect(const TRect &R) {
    PushClipRect(ClipRect);
    ClipRect = R;
}

TRect TKPGraphicSurface::LeaveClipRect() {
    // A reset without its set (legacy files keep them) keeps the current rectangle, as it did
    // when the page was read.
    if (!ClipStack.empty())
        PopClipRect(ClipRect);
    // Returns the rectangle now in force, so the caller can set it again on its canvas.
    return ClipRect;
}

// ---------------------------------------------------------------------------------------------
// Pages into pages

void TKPGraphicSurface::Draw(int X, int Y, const TKPGraphicSurface *Surface) {
    BeginDrawing();
    // A snapshot: drawing a page into itself must not visit its own clones.
    const std::vector<TKPGraphicObject *> objects = Surface->FObjects;
    // The clones follow the objects already on the page, so they are painted over them. The source
    // keeps its own objects.
    for (const TKPGraphicObject *obj : objects)
        obj->Clone(this)->Offset(X, Y);
}

// Does what Draw does but hands over the objects instead of cloning them, leaving the source
// without objects. Its size, macros and font names stay.
void TKPGraphicSurface::MoveDraw(int X, int Y, TKPGraphicSurface *Surface) {
    // A page cannot give its objects to itself, so here they are cloned.
    if (Surface == this)
        return Draw(X, Y, Surface);
    BeginDrawing();
    // Room for every object is made up front, so the push in TakeObject cannot fail halfway
    // through a transfer.
    ReserveObjects(Surface->FObjects.size());
    std::vector<TKPGraphicObject *> objects;
    objects.swap(Surface->FObjects);
    TFontIndexMemo fonts;
    for (size_t i = 0; i < objects.size(); ++i) {
        try {
            TakeObject(objects[i], fonts)->Offset(X, Y);
        } catch (...) {
            // What did not move stays with its page.
            Surface->FObjects.assign(objects.begin() + static_cast<std::ptrdiff_t>(i), objects.end());
            // The object at which it failed may already be listed here. It is struck from the
            // source, or both pages would delete it.
            ForgetMoved(*Surface);
            throw;
        }
    }
    // The emptied surface keeps its room for what it draws next.
    objects.clear();
    if (Surface->FObjects.empty())
        Surface->FObjects.swap(objects);
}

// Shared by CopyRect and MoveRect, which differ only in PlaceObject: one clones, the other
// transfers. Objects that meet Source are scaled from Source to Dest and recorded between a clip
// set and its reset.
template <typename Place>
void TKPGraphicSurface::PlaceRect(const TRect &Dest, const TKPGraphicSurface *Surface, const TRect &Source,
                                  Place PlaceObject) {
    BeginDrawing();
    // Nothing can meet an empty source, and its scale would divide by zero.
    if (Source.Width() == 0 || Source.Height() == 0)
        return;
    const double scaleX = static_cast<double>(Dest.Width()) / Source.Width();
    const double scaleY = static_cast<double>(Dest.Height()) / Source.Height();
    // The shift applies after scaling. With Source from 50 to 150 and Dest from 100 to 300 the
    // scale is 2 and dx is 100 - 100 = 0, so an object at 60 lands at 120, which is 20 into Dest
    // just as 10 was into Source.
    const int dx = ClampToInt(Dest.Left - std::nearbyint(Source.Left * scaleX));
    const int dy = ClampToInt(Dest.Top - std::nearbyint(Source.Top * scaleY));
    // An object that only partly meets Source is placed whole, and this clip hides what sticks out
    // of Dest.
    SetClipRect(Dest);
    try {
        // A snapshot: copying a page into itself must not visit its own clones.
        const std::vector<TKPGraphicObject *> objects = Surface->FObjects;
        for (TKPGraphicObject *obj : objects) {
            if (!Overlaps(obj->BoundsRect, Source))
                continue;
            TKPGraphicObject *placed = PlaceObject(obj);
            placed->Inflate(scaleX, scaleY);
            placed->Offset(dx, dy);
        }
    } catch (...) {
        // The reset is recorded on failure too; otherwise everything drawn later on this page
        // would be clipped to Dest.
        ResetClipRect();
        throw;
    }
    ResetClipRect();
}

void TKPGraphicSurface::CopyRect(const TRect &Dest, const TKPGraphicSurface *Surface, const TRect &Source) {
    PlaceRect(Dest, Surface, Source, [this](const TKPGraphicObject *Obj) { return Obj->Clone(this); });
}

// Transfers only the objects that meet Source; the others stay with their page.
void TKPGraphicSurface::MoveRect(const TRect &Dest, TKPGraphicSurface *Surface, const TRect &Source) {
    if (Surface == this)
        return CopyRect(Dest, Surface, Source);
    // The clip pair as well.
    ReserveObjects(Surface->FObjects.size() + 2);
    try {
        TFontIndexMemo fonts;
        PlaceRect(Dest, Surface, Source,
                  [this, &fonts](TKPGraphicObject *Obj) { return TakeObject(Obj, fonts); });
    } catch (...) {
        ForgetMoved(*Surface);
        throw;
    }
    // Until now the moved objects are listed by both pages. They are struck from the source in one
    // pass after the loop, which is cheaper than an erase for each object.
    ForgetMoved(*Surface);
}

void TKPGraphicSurface::ReserveObjects(size_t More) {
    // Growing by doubling: pages take objects band by band.
    const size_t needed = FObjects.size() + More;
    // With 98 objects, room for 100 and 5 more to come, 103 are needed and 200 are reserved.
    // Reserving the exact number for every band would copy the whole list each time.
    if (needed > FObjects.capacity())
        FObjects.reserve(std::max(needed, 2 * FObjects.capacity()));
}

// Takes Obj from its page, whose list still holds it (ForgetMoved takes it out), with no allocation
// that could fail once the object is listed here: room is reserved beforehand.
TKPGraphicObject *TKPGraphicSurface::TakeObject(TKPGraphicObject *Obj, TFontIndexMemo &Fonts) {
    auto *text = FastCast<TKPTextObject>(Obj);
    // Font indexes belong to one page's table, so a text that changes pages needs a new one. From
    // is its index in the old table.
    const int from = text ? text->Font.GetNameIndex() : -1;
    // The name is looked up while the object still points to its old page; once Surface changes,
    // the index would refer to the wrong table.
    const std::string fontName = text && from != Fonts.From ? text->Font.GetName() : std::string();
    FObjects.push_back(Obj);
    Obj->Surface = this;
    Obj->Tag = 0;
    if (!text)
        return Obj;
    // Texts in a row mostly share a font. If index 2 of the old page became 0 here, the next text
    // with index 2 gets 0 without a search by name. The memo is valid for a single source page
    // only.
    if (from == Fonts.From) {
        text->Font.SetNameIndex(Fonts.To);
        return Obj;
    }
    text->Font.SetName(fontName);
    Fonts = {from, text->Font.GetNameIndex()};
    return Obj;
}

void TKPGraphicSurface::ForgetMoved(TKPGraphicSurface &Surface) const {
    // Goes by the owner each object names, not by position, so it also works after a transfer that
    // stopped midway. The objects are only unlisted, not deleted.
    std::erase_if(Surface.FObjects, [this](const TKPGraphicObject *Obj) { return Obj->Surface == this; });
}

void TKPGraphicSurface::StretchDraw(const TRect &R, const TKPGraphicSurface *Surface) {
    // A source page without width or height draws nothing, because PlaceRect leaves early for it.
    CopyRect(R, Surface, Rect(0, 0, Surface->Width, Surface->Height));
}

void TKPGraphicSurface::ScaleDraw(const TRect &R, const TKPGraphicSurface *Surface, bool Center) {
    const TRect source = Rect(0, 0, Surface->Width, Surface->Height);
    StretchDraw(source.IsEmpty() ? R : ScaleRect(source, R, Center), Surface);
}

void TKPGraphicSurface::ClipDraw(const TRect &R, const TKPGraphicSurface *Surface, bool Center) {
    TRect cut = R;
    // The part has exactly the size of cut, so the stretch below works at scale 1. Its objects are
    // cloned once more onto this page, and the temporary page is freed at the end.
    const std::unique_ptr<TKPGraphicSurface> part = ClipSurface(Surface, cut, Center);
    if (part)
        StretchDraw(cut, part.get());
}

// ---------------------------------------------------------------------------------------------
// Measuring, painting, page breaks

// As a screen canvas in the page's font measures.
int TKPGraphicSurface::TextWidth(const std::string &Text) {
    return ScreenTextWidth(*FFont, Text);
}

int TKPGraphicSurface::TextHeight(const std::string & /*Text*/) {
    // The height depends on the font alone, so an empty text is as high as any other.
    return ScreenTextHeight(*FFont);
}

TSize TKPGraphicSurface::TextExtent(const std::string &Text) {
    return ScreenTextExtent(*FFont, Text);
}

// Draws the objects in recording order, so later ones cover earlier ones, scaled from the page's
// size to R. The surface's clip state serves as working state meanwhile, and what it held before
// is lost.
void TKPGraphicSurface::PaintTo(TCanvas &Canvas, const TRect &R) {
    // A page 794 wide painted into 397 pixels gets the scale 0.5; a page with width 0 is painted
    // at scale 1 instead of dividing by zero.
    const double scaleX = Width != 0 ? static_cast<double>(R.Width()) / Width : 1.0;
    const double scaleY = Height != 0 ? static_cast<double>(R.Height()) / Height : 1.0;
    ClipStack.clear();
    ClipRect = R;
    CanvasStart(Canvas);
    CanvasSetClipRect(Canvas, ClipRect);
    const auto cleanUp = [&] {
        CanvasResetClipRect(Canvas);
        CanvasStop(Canvas);
        // A page may set more clips than it resets. Unwinding the stack brings ClipRect back to R
        // and leaves no entries for the next painting.
        while (!ClipStack.empty())
            PopClipRect(ClipRect);
    };
    try {
        for (TKPGraphicObject *obj : FObjects)
            obj->PaintTo(Canvas, scaleX, scaleY, R.Left, R.Top);
    } catch (...) {
        cleanUp();
        throw;
    }
    cleanUp();
}

// Finds a row at or above Near where the page can be broken without cutting a text marked
// tfNoBreak. Row is changed in either case; false means no such row was found below the top of the
// page.
bool TKPGraphicSurface::FindFreeRow(int Near, int &Row) const {
    Row = Near;
    bool moved = true;
    // Moving up can land inside a text already passed, so the list is searched again until nothing
    // moves. From 100, a text from 90 to 110 gives 90, and one from 80 to 95 then gives 80. Row
    // only decreases, so the loop ends.
    while (moved && Row > 0) {
        moved = false;
        for (const TKPGraphicObject *obj : FObjects) {
            const auto *text = FastCast<const TKPTextObject>(obj);
            if (!text || (text->TextFlags & tfNoBreak) == 0)
                continue;
            // A row exactly on the top or bottom edge cuts nothing and is accepted.
            if (text->BoundsRect.Top < Row && Row < text->BoundsRect.Bottom) {
                Row = text->BoundsRect.Top;
                moved = true;
            }
        }
    }
    return Row > 0;
}

// ---------------------------------------------------------------------------------------------
// Clipped copies

std::unique_ptr<TBitmap> ClipGraphic(const TGraphic *Graphic, TRect &R, bool Center) {
    const int w = Graphic ? Graphic->GetWidth() : 0;
    const int h = Graphic ? Graphic->GetHeight() : 0;
    TPoint placed;
    // Without a graphic or an overlap, R is emptied and null returned, so the caller has nothing
    // to draw.
    if (!Graphic || !PlaceAndCut(w, h, R, Center, placed)) {
        R = TRect{};
        return nullptr;
    }
    auto bitmap = std::make_unique<TBitmap>(R.Width(), R.Height());
    bitmap->SetPixelFormat(TPixelFormat::pf32bit);
    // The picture is drawn relative to the cut area. One 140 wide, centred on a rectangle from 0
    // to 100, is placed at -20 and drawn at -20, so its middle 100 columns fill the bitmap.
    bitmap->GetCanvas()->Draw(ClampToInt(double(placed.X) - R.Left), ClampToInt(double(placed.Y) - R.Top),
                              Graphic);
    return bitmap;
}

std::unique_ptr<TKPGraphicSurface> ClipSurface(const TKPGraphicSurface *Surface, TRect &R, bool Center) {
    TPoint placed;
    // Cuts R to the visible part, but leaves it unchanged when there is no surface at all.
    if (!Surface || !PlaceAndCut(Surface->Width, Surface->Height, R, Center, placed))
        return nullptr;
    auto page = std::make_unique<TKPGraphicSurface>();
    page->Width = R.Width();
    page->Height = R.Height();
    // Every object is cloned, including those outside the cut, and none is trimmed. The new page's
    // size alone marks the visible part, and the clip that StretchDraw records later hides the
    // rest.
    page->Draw(ClampToInt(double(placed.X) - R.Left), ClampToInt(double(placed.Y) - R.Top), Surface);
    return page;
}

} // namespace kp
