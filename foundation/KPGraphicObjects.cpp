// The graphic objects of the page metafile: their payloads in the page stream, copying, moving
// and scaling, and painting through the canvas bridge. The payload layouts here are the page
// file's format: every field is written little-endian in a fixed order, and reads go through the
// checked stream helpers, so a damaged length or count fails instead of reading past the end.
#include "foundation/KPGraphicObjects.h"

#include "foundation/KPMetaVCL.h"
#include "foundation/KPStreamIO.h"
#include "foundation/KPUtils.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <new>

namespace kp {

namespace {

// The id that new objects are stamped with. NewGroupId raises it and the object constructor only
// reads it, so objects created between two NewGroupId calls share one group. It is one counter for
// the whole process, not one per page or thread.
std::atomic<int> GroupCounter{0};

void WriteColor(TKPByteWriter &Writer, const TKPMetaColor &Color) {
    Writer.WriteUInt8(Color.Red);
    Writer.WriteUInt8(Color.Green);
    Writer.WriteUInt8(Color.Blue);
}

TKPMetaColor ReadColor(TKPByteReader &Reader) {
    TKPMetaColor color;
    color.Red = Reader.ReadUInt8();
    color.Green = Reader.ReadUInt8();
    color.Blue = Reader.ReadUInt8();
    return color;
}

void WritePoint(TKPByteWriter &Writer, const TKPMetaPoint &Point) {
    Writer.WriteInt32(Point.X);
    Writer.WriteInt32(Point.Y);
}

// Each field is read in a statement of its own. As arguments of one call the two reads would have
// no fixed order in C++, and X and Y could change places.
TKPMetaPoint ReadPoint(TKPByteReader &Reader) {
    TKPMetaPoint point;
    point.X = Reader.ReadInt32();
    point.Y = Reader.ReadInt32();
    return point;
}

void WritePoints(TKPByteWriter &Writer, const TKPMetaPointArray &Points) {
    Writer.WriteInt32(static_cast<int>(Points.size()));
    for (const TKPMetaPoint &point : Points)
        WritePoint(Writer, point);
}

TKPMetaPointArray ReadPoints(TKPByteReader &Reader) {
    // The 8 is the stored size of one point, two 32-bit fields as WritePoint writes them. The
    // count is checked here, before the vector is sized from it. A change to the stored point has
    // to change this number too.
    const int count = Reader.ReadCount(8);
    TKPMetaPointArray points(static_cast<size_t>(count));
    for (TKPMetaPoint &point : points)
        point = ReadPoint(Reader);
    return points;
}

void WritePen(TKPByteWriter &Writer, const TKPMetaPen &Pen) {
    WriteColor(Writer, Pen.GetColor());
    Writer.WriteUInt8(Pen.GetMode());
    Writer.WriteUInt8(Pen.GetStyle());
    Writer.WriteInt32(Pen.GetWidth());
}

void ReadPen(TKPByteReader &Reader, TKPMetaPen &Pen) {
    Pen.SetColor(ReadColor(Reader));
    Pen.SetMode(Reader.ReadUInt8());
    Pen.SetStyle(Reader.ReadUInt8());
    Pen.SetWidth(Reader.ReadInt32());
}

void WriteBrush(TKPByteWriter &Writer, const TKPMetaBrush &Brush) {
    WriteColor(Writer, Brush.GetColor());
    Writer.WriteUInt8(Brush.GetStyle());
}

void ReadBrush(TKPByteReader &Reader, TKPMetaBrush &Brush) {
    Brush.SetColor(ReadColor(Reader));
    Brush.SetStyle(Reader.ReadUInt8());
}

// The font name goes out as an index into the font names of the object's surface, not as text. The
// payload therefore has its meaning only together with that surface's name table.
void WriteFont(TKPByteWriter &Writer, const TKPMetaFont &Font) {
    Writer.WriteInt32(Font.GetPixelsPerInch());
    Writer.WriteUInt8(Font.GetCharset());
    WriteColor(Writer, Font.GetColor());
    Writer.WriteInt32(Font.GetHeight());
    Writer.WriteInt32(Font.GetNameIndex());
    Writer.WriteUInt8(Font.GetPitch());
    Writer.WriteInt32(Font.GetSize());
    Writer.WriteUInt8(Font.GetStyle());
}

void ReadFont(TKPByteReader &Reader, TKPMetaFont &Font) {
    Font.SetPixelsPerInch(Reader.ReadInt32());
    Font.SetCharset(Reader.ReadUInt8());
    Font.SetColor(ReadColor(Reader));
    Font.SetHeight(Reader.ReadInt32());
    Font.SetNameIndex(Reader.ReadInt32());
    Font.SetPitch(Reader.ReadUInt8());
    Font.SetSize(Reader.ReadInt32());
    Font.SetStyle(Reader.ReadUInt8());
}

// Page coordinates to canvas coordinates; sums are clamped so that a huge offset cannot overflow.
int MapCoord(int Value, double Scale, int Offset) {
    // The offset is already in canvas units, so it is added after scaling: value 100 at scale 1.5
    // with offset 10 gives 160. The sum is formed as a double and can pass the int range before it
    // is clamped.
    return ClampToInt(double(Offset) + Round(Value * Scale));
}

TPoint MapPoint(const TKPMetaPoint &Point, double ScaleX, double ScaleY, int OffsetX, int OffsetY) {
    return TPoint{MapCoord(Point.X, ScaleX, OffsetX), MapCoord(Point.Y, ScaleY, OffsetY)};
}

std::vector<TPoint> MapPoints(const TKPMetaPointArray &Points, double ScaleX, double ScaleY, int OffsetX,
                              int OffsetY) {
    std::vector<TPoint> mapped;
    mapped.reserve(Points.size());
    for (const TKPMetaPoint &point : Points)
        mapped.push_back(MapPoint(point, ScaleX, ScaleY, OffsetX, OffsetY));
    return mapped;
}

int AddClamped(int Value, int Delta) {
    // A double holds the sum of two 32-bit integers exactly, so nothing is lost on the way to the
    // clamp. The largest int plus 1 stays the largest int instead of wrapping to a negative value.
    return ClampToInt(double(Value) + Delta);
}

void OffsetPoint(TKPMetaPoint &Point, int DX, int DY) {
    Point.X = AddClamped(Point.X, DX);
    Point.Y = AddClamped(Point.Y, DY);
}

// Scales about the page origin, and changes the stored point, unlike MapPoint. Rounding makes it
// irreversible: 101 at 0.3 becomes 30, and dividing by 0.3 again gives 100.
void InflatePoint(TKPMetaPoint &Point, double ScaleX, double ScaleY) {
    Point.X = Round(Point.X * ScaleX);
    Point.Y = Round(Point.Y * ScaleY);
}

void OffsetPoints(TKPMetaPointArray &Points, int DX, int DY) {
    for (TKPMetaPoint &point : Points)
        OffsetPoint(point, DX, DY);
}

void InflatePoints(TKPMetaPointArray &Points, double ScaleX, double ScaleY) {
    for (TKPMetaPoint &point : Points)
        InflatePoint(point, ScaleX, ScaleY);
}

// A pixel or rectangle never vanishes when scaled down: at least one pixel wide and high.
TRect AtLeastOnePixel(TRect Rect) {
    // A reversed rectangle is caught as well: Left 10 with Right 4 becomes Right 11. Left and Top
    // stay fixed, so growth goes only to the right and downwards.
    Rect.Right = std::max(Rect.Right, AddClamped(Rect.Left, 1));
    Rect.Bottom = std::max(Rect.Bottom, AddClamped(Rect.Top, 1));
    return Rect;
}

// The width is scaled on the canvas pen, after FromMetaPen has set it. The object's own pen stays
// as it is, so the same page can be painted again at another scale. A pen has a single width, and
// the horizontal scale decides it.
void ApplyPen(TCanvas &Canvas, const TKPMetaPen &Pen, double ScaleX) {
    FromMetaPen(Pen, *Canvas.GetPen());
    PenInflate(*Canvas.GetPen(), ScaleX);
}

} // namespace

TKPMetaColor MetaColor(uint8_t Red, uint8_t Green, uint8_t Blue) {
    return TKPMetaColor{Red, Green, Blue};
}

TKPMetaRect MetaRect(int Left, int Top, int Right, int Bottom) {
    return TKPMetaRect{Left, Top, Right, Bottom};
}

TKPMetaPoint MetaPoint(int X, int Y) {
    return TKPMetaPoint{X, Y};
}

int NewGroupId() {
    // The increment and the returned value are one atomic step, so two threads cannot get the same
    // id. The first call returns 1; group 0 is left to objects created before any call.
    return ++GroupCounter;
}

TKPMetaRect GetPointsBounds(const TKPMetaPointArray &Points) {
    if (Points.empty())
        return {};
    const TRect box = PointsRect(FromMetaPointArray(Points));
    // The box grows by one unit on each side: 10, 10, 20, 30 becomes 9, 9, 21, 31. An empty array
    // has no box and gives the zero rectangle above.
    return MetaRect(AddClamped(box.Left, -1), AddClamped(box.Top, -1), AddClamped(box.Right, 1),
                    AddClamped(box.Bottom, 1));
}

// Replaces each {name} in place. Page macros come before store macros, so a page can override a
// name of the store, and either list may be null. A name found in neither list stays in the text
// with its braces.
void TranslateMacros(std::string &Text, const TStrings *PageMacros, const TStrings *StoreMacros) {
    const auto lookup = [](const TStrings *macros, const std::string &name, std::string &value) {
        if (macros == nullptr)
            return false;
        const int index = macros->IndexOfName(name);
        if (index < 0)
            return false;
        value = macros->GetValueFromIndex(index);
        // A listed name counts as found whatever its value is. An empty value thus removes the
        // macro from the text, and the store macros are not asked.
        return true;
    };
    // Most texts hold no macro: the search for a brace is the whole work.
    for (size_t pos = Text.find('{'); pos != std::string::npos; pos = Text.find('{', pos)) {
        const size_t close = Text.find('}', pos);
        // With no closing brace after this position, no later opening brace can have one either,
        // so the scan can end.
        if (close == std::string::npos)
            return;
        const std::string name = Text.substr(pos + 1, close - pos - 1);
        std::string value;
        if (!lookup(PageMacros, name, value) && !lookup(StoreMacros, name, value)) {
            // The scan resumes at the closing brace, so braces inside an unknown name are not
            // tried on their own: in "{a{b}" the name looked up is "a{b", and "b" is never tried.
            pos = close;
            continue;
        }
        Text.replace(pos, close - pos + 1, value);
        // Steps over the inserted value, so braces inside it are not expanded. A macro whose value
        // contains its own name therefore cannot loop for ever. With P set to 3, "{P} of {N}"
        // becomes "3 of {N}" and the search goes on at position 1.
        pos += value.size();
    }
}

// Descriptors.

void TKPMetaPen::Assign(const TKPMetaPen &Source) {
    FColor = Source.FColor;
    FMode = Source.FMode;
    FStyle = Source.FStyle;
    FWidth = Source.FWidth;
}

void TKPMetaPen::Inflate(double Scale) {
    // Width 0 stays 0, as the lower limit below would turn it into 1. Other widths never shrink to
    // nothing: 2 at scale 0.1 rounds to 0 and is raised to 1.
    if (FWidth == 0)
        return;
    FWidth = std::max(Round(FWidth * Scale), 1);
}

void TKPMetaBrush::Assign(const TKPMetaBrush &Source) {
    FColor = Source.FColor;
    FStyle = Source.FStyle;
}

// The font reaches the page through the object that owns it. The result is null for a font without
// an owner and for an owner that is on no surface.
TKPCustomGraphicSurface *TKPMetaFont::OwnerSurface() const {
    return FOwner ? FOwner->Surface : nullptr;
}

std::string TKPMetaFont::GetName() const {
    const TKPCustomGraphicSurface *surface = OwnerSurface();
    return surface ? surface->GetFontName(FNameIndex) : std::string();
}

void TKPMetaFont::SetName(const std::string &Value) {
    TKPCustomGraphicSurface *surface = OwnerSurface();
    if (surface == nullptr)
        throw EInvalidOperation("A font name needs an object on a page");
    // Only the index is kept; the text lives in the surface's table. That is why a name cannot be
    // set without a surface, while GetName just returns an empty string there.
    FNameIndex = surface->AddFontName(Value);
}

void TKPMetaFont::Assign(const TKPMetaFont &Source) {
    FPixelsPerInch = Source.FPixelsPerInch;
    FCharset = Source.FCharset;
    FColor = Source.FColor;
    FHeight = Source.FHeight;
    FPitch = Source.FPitch;
    FSize = Source.FSize;
    FStyle = Source.FStyle;
    // An index counts only within its own surface's table, so copying to another page goes through
    // the name and registers it there. Without a surface here the bare index is copied, as there
    // is no table to register in. FOwner is not copied: the font stays with its own object.
    if (OwnerSurface() != nullptr)
        SetName(Source.GetName());
    else
        FNameIndex = Source.FNameIndex;
}

// The base object.

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool KeepObjectBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// This test is nested because a compiler without __has_feature cannot parse a call to it, even
// after a defined() check in the same condition.
constexpr bool KeepObjectBlocks = false;
#else
constexpr bool KeepObjectBlocks = true;
#endif
#else
constexpr bool KeepObjectBlocks = true;
#endif

// Freed object blocks of each thread, in lists by size in steps of 16 bytes, at most BlocksPerSize
// in each, so that the memory kept stays small. The lists are plain data, which a thread reaches
// without a guard; the thread's exit returns their blocks to the heap. Under AddressSanitizer
// every block goes back to the heap at once, so that it still sees each object's lifetime.
constexpr size_t BlockStep = 16;
// Classes run from 0 to 31, so the largest block kept is 31 * 16 = 496 bytes. With full lists in
// every class a thread holds at most 16 * (1 + ... + 31) * 1024 bytes, about 7.75 MiB.
constexpr size_t BlockSizes = 32;
constexpr uint16_t BlocksPerSize = 1024;

// Laid over the memory of a destroyed object, so the lists need no storage of their own. The
// smallest block of a kept class is 16 bytes, which has room for the pointer.
struct TFreeBlock {
    TFreeBlock *Next;
};

struct TBlockLists {
    std::array<TFreeBlock *, BlockSizes> Heads;
    // The length of the list at the same index in Heads. Both change together in operator new and
    // operator delete.
    std::array<uint16_t, BlockSizes> Counts;
    bool Registered;
    bool Finished; // the thread is exiting: blocks go back to the heap
};

// Starts out all zero and has no destructor, so it can still be used while other thread-local
// objects are being destroyed. Deletes that come that late find Finished set.
thread_local TBlockLists ThreadBlocks{};

struct TBlockListsRelease {
    ~TBlockListsRelease() {
        // Set before the lists are emptied: an object destroyed later in the thread's exit would
        // otherwise put its block into a list that nobody empties again. The heads end up null, so
        // late allocations come from the heap too.
        ThreadBlocks.Finished = true;
        for (TFreeBlock *&head : ThreadBlocks.Heads)
            while (head != nullptr) {
                TFreeBlock *block = head;
                // The link lies inside the block, so it has to be read before the block is freed.
                head = block->Next;
                ::operator delete(block);
            }
    }
};

void ReleaseAtThreadExit() {
    // A thread-local variable in a function is constructed when the thread first passes here, and
    // that is what schedules its destructor for the thread's exit. Registered keeps later deletes
    // from coming here again.
    thread_local TBlockListsRelease release;
    (void)release;
    ThreadBlocks.Registered = true;
}

size_t BlockSizeClass(size_t Size) {
    // Rounds up to whole steps: sizes 1 to 16 give class 1, 17 gives 2, 496 gives 31. Size 497
    // gives 32, which is past the lists and goes straight to the heap.
    return (Size + BlockStep - 1) / BlockStep;
}

} // namespace

void *TKPGraphicObject::operator new(size_t Size) {
    const size_t sizeClass = BlockSizeClass(Size);
    if (!KeepObjectBlocks || sizeClass >= BlockSizes)
        return ::operator new(Size);
    TBlockLists &lists = ThreadBlocks;
    // The block freed last is handed out first. Its content is whatever the dead object and the
    // link left there, so constructors and member initialisers must set every field.
    if (TFreeBlock *block = lists.Heads[sizeClass]) {
        lists.Heads[sizeClass] = block->Next;
        --lists.Counts[sizeClass];
        return block;
    }
    // Whole steps: any block of the class serves any size in it.
    return ::operator new(sizeClass *BlockStep);
}

// The list is chosen from Size, which has to be the size that operator new was given. Deleting
// through a base pointer meets this only with a virtual destructor. A block freed on another
// thread than the one that allocated it joins the lists of the freeing thread.
void TKPGraphicObject::operator delete(void *Block, size_t Size) noexcept {
    const size_t sizeClass = BlockSizeClass(Size);
    if (KeepObjectBlocks && sizeClass < BlockSizes && Block != nullptr) {
        TBlockLists &lists = ThreadBlocks;
        if (!lists.Finished && lists.Counts[sizeClass] < BlocksPerSize) {
            // The release is arranged before the first block is kept, so no list holds a block
            // without it. A thread that never frees an object has nothing to arrange.
            if (!lists.Registered)
                ReleaseAtThreadExit();
            auto *block = static_cast<TFreeBlock *>(Block);
            block->Next = lists.Heads[sizeClass];
            lists.Heads[sizeClass] = block;
            ++lists.Counts[sizeClass];
            return;
        }
    }
    ::operator delete(Block);
}

TKPGraphicObject::TKPGraphicObject(TKPCustomGraphicSurface *ASurface)
    : Surface(ASurface), GroupId(GroupCounter) {
    // The surface gets the pointer while only the base part is built. AddObject can store it, but
    // a virtual call from there would not reach the derived class yet.
    if (Surface != nullptr)
        Surface->AddObject(this);
}

TKPGraphicObject::~TKPGraphicObject() {
    // Takes the object off its page so that no dangling pointer stays there. The derived parts are
    // already destroyed here, so RemoveObject can use the base part only.
    if (Surface != nullptr)
        Surface->RemoveObject(this);
}

// These six 32-bit fields, 24 bytes, start the payload of every kind whose override calls this
// first. The kind itself is not written, so a reader must know it beforehand to create the right
// object.
void TKPGraphicObject::WritePayload(TKPByteWriter &Writer) const {
    Writer.WriteInt32(BoundsRect.Left);
    Writer.WriteInt32(BoundsRect.Top);
    Writer.WriteInt32(BoundsRect.Right);
    Writer.WriteInt32(BoundsRect.Bottom);
    Writer.WriteInt32(GroupId);
    Writer.WriteInt32(SourceId);
}

void TKPGraphicObject::ReadPayload(TKPByteReader &Reader) {
    BoundsRect.Left = Reader.ReadInt32();
    BoundsRect.Top = Reader.ReadInt32();
    BoundsRect.Right = Reader.ReadInt32();
    BoundsRect.Bottom = Reader.ReadInt32();
    GroupId = Reader.ReadInt32();
    SourceId = Reader.ReadInt32();
}

void TKPGraphicObject::SaveToStream(TStream &Stream) const {
    // The payload is collected in memory first, so an exception while it is built leaves the
    // stream untouched. The inner scope ends the writer before the bytes are used.
    std::string bytes;
    {
        TKPByteWriter writer(bytes);
        WritePayload(writer);
    }
    Stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void TKPGraphicObject::LoadFromStream(TStream &Stream) {
    ReadStreamBytes(Stream, [this](TKPByteReader &Reader) { ReadPayload(Reader); });
}

// Surface is left alone: copying the content does not move an object to another page. Overrides
// call this first and then copy their own fields only if the source is of their type, so a foreign
// source passes on just these three.
void TKPGraphicObject::Assign(const TKPGraphicObject *Source) {
    if (Source == nullptr)
        return;
    BoundsRect = Source->BoundsRect;
    GroupId = Source->GroupId;
    SourceId = Source->SourceId;
}

void TKPGraphicObject::Offset(int DX, int DY) {
    BoundsRect.Left = AddClamped(BoundsRect.Left, DX);
    BoundsRect.Right = AddClamped(BoundsRect.Right, DX);
    BoundsRect.Top = AddClamped(BoundsRect.Top, DY);
    BoundsRect.Bottom = AddClamped(BoundsRect.Bottom, DY);
}

void TKPGraphicObject::Inflate(double ScaleX, double ScaleY) {
    // All four edges scale from the page origin, so the rectangle moves as well as grows: 10 to 30
    // at scale 2 becomes 20 to 60.
    BoundsRect.Left = Round(BoundsRect.Left * ScaleX);
    BoundsRect.Right = Round(BoundsRect.Right * ScaleX);
    BoundsRect.Top = Round(BoundsRect.Top * ScaleY);
    BoundsRect.Bottom = Round(BoundsRect.Bottom * ScaleY);
}

TKPGraphicObject *TKPGraphicObject::Clone(TKPCustomGraphicSurface *ASurface) const {
    TKPGraphicObject *clone = CreateInstance(ASurface);
    try {
        clone->Assign(this);
    } catch (...) {
        // With a surface given, the constructor has already added the clone to it. The destructor
        // run by this delete takes it off again, so a failed copy leaves no half-filled object on
        // the page.
        delete clone;
        throw;
    }
    return clone;
}

TRect TKPGraphicObject::MapBounds(double ScaleX, double ScaleY, int OffsetX, int OffsetY) const {
    // Each edge is mapped by itself instead of adding a scaled width to the left edge. Two
    // rectangles that share an edge on the page thus share it on the canvas, with no gap from
    // rounding.
    return TRect{MapCoord(BoundsRect.Left, ScaleX, OffsetX), MapCoord(BoundsRect.Top, ScaleY, OffsetY),
                 MapCoord(BoundsRect.Right, ScaleX, OffsetX), MapCoord(BoundsRect.Bottom, ScaleY, OffsetY)};
}

// Pixel.

void TKPPixelObject::WritePayload(TKPByteWriter &Writer) const {
    TKPGraphicObject::WritePayload(Writer);
    WriteColor(Writer, Color);
}

void TKPPixelObject::ReadPayload(TKPByteReader &Reader) {
    TKPGraphicObject::ReadPayload(Reader);
    Color = ReadColor(Reader);
}

void TKPPixelObject::PaintTo(TCanvas &Canvas, double ScaleX, double ScaleY, int OffsetX, int OffsetY) {
    // The style is set as well as the colour, as a polyline painted before leaves the canvas brush
    // clear.
    Canvas.GetBrush()->SetStyle(TBrushStyle::bsSolid);
    Canvas.GetBrush()->SetColor(FromMetaColor(Color));
    Canvas.FillRect(AtLeastOnePixel(MapBounds(ScaleX, ScaleY, OffsetX, OffsetY)));
}

void TKPPixelObject::Assign(const TKPGraphicObject *Source) {
    TKPGraphicObject::Assign(Source);
    if (const auto *source = FastCast<const TKPPixelObject>(Source))
        Color = source->Color;
}

// Line.

void TKPLineObject::WritePayload(TKPByteWriter &Writer) const {
    TKPGraphicObject::WritePayload(Writer);
    WritePoint(Writer, FromPoint);
    WritePoint(Writer, ToPoint);
    WritePen(Writer, Pen);
    WriteBrush(Writer, Brush);
}

void TKPLineObject::ReadPayload(TKPByteReader &Reader) {
    TKPGraphicObject::ReadPayload(Reader);
    FromPoint = ReadPoint(Reader);
    ToPoint = ReadPoint(Reader);
    ReadPen(Reader, Pen);
    ReadBrush(Reader, Brush);
}

void TKPLineObject::PaintTo(TCanvas &Canvas, double ScaleX, double ScaleY, int OffsetX, int OffsetY) {
    ApplyPen(Canvas, Pen, ScaleX);
    FromMetaBrush(Brush, *Canvas.GetBrush());
    const TPoint from = MapPoint(FromPoint, ScaleX, ScaleY, OffsetX, OffsetY);
    const TPoint to = MapPoint(ToPoint, ScaleX, ScaleY, OffsetX, OffsetY);
    // Sets the pen position from which CanvasLineToEx draws, so nothing may move it between the
    // two calls.
    Canvas.MoveTo(from.X, from.Y);
    CanvasLineToEx(Canvas, to.X, to.Y);
}

void TKPLineObject::Assign(const TKPGraphicObject *Source) {
    TKPGraphicObject::Assign(Source);
    const auto *source = FastCast<const TKPLineObject>(Source);
    if (source == nullptr)
        return;
    FromPoint = source->FromPoint;
    ToPoint = source->ToPoint;
    Pen.Assign(source->Pen);
    Brush.Assign(source->Brush);
}

// Painting uses the end points and not BoundsRect, so both have to move together, or the recorded
// bounds would no longer cover the drawn line. Polygon, polyline and text follow the same rule
// with their points and origin.
void TKPLineObject::Offset(int DX, int DY) {
    TKPGraphicObject::Offset(DX, DY);
    OffsetPoint(FromPoint, DX, DY);
    OffsetPoint(ToPoint, DX, DY);
}

void TKPLineObject::Inflate(double ScaleX, double ScaleY) {
    TKPGraphicObject::Inflate(ScaleX, ScaleY);
    InflatePoint(FromPoint, ScaleX, ScaleY);
    InflatePoint(ToPoint, ScaleX, ScaleY);
    Pen.Inflate(ScaleX);
}

// Rectangle and ellipse.

void TKPPenBrushObject::WritePayload(TKPByteWriter &Writer) const {
    TKPGraphicObject::WritePayload(Writer);
    WritePen(Writer, Pen);
    WriteBrush(Writer, Brush);
}

void TKPPenBrushObject::ReadPayload(TKPByteReader &Reader) {
    TKPGraphicObject::ReadPayload(Reader);
    ReadPen(Reader, Pen);
    ReadBrush(Reader, Brush);
}

void TKPPenBrushObject::Assign(const TKPGraphicObject *Source) {
    TKPGraphicObject::Assign(Source);
    const auto *source = FastCast<const TKPPenBrushObject>(Source);
    // Rectangle and ellipse share this class, so the cast alone would accept either for the other.
    // With a different kind only the base fields are copied.
    if (source == nullptr || source->GetKind() != GetKind())
        return;
    Pen.Assign(source->Pen);
    Brush.Assign(source->Brush);
}

void TKPPenBrushObject::Inflate(double ScaleX, double ScaleY) {
    TKPGraphicObject::Inflate(ScaleX, ScaleY);
    Pen.Inflate(ScaleX);
}

void TKPRectangleObject::PaintTo(TCanvas &Canvas, double ScaleX, double ScaleY, int OffsetX, int OffsetY) {
    ApplyPen(Canvas, Pen, ScaleX);
    FromMetaBrush(Brush, *Canvas.GetBrush());
    // Thin rectangles stay visible at small scales: Top 0 and Bottom 1 at scale 0.3 both map to 0,
    // and Bottom is then raised to 1.
    Canvas.Rectangle(AtLeastOnePixel(MapBounds(ScaleX, ScaleY, OffsetX, OffsetY)));
}

void TKPEllipseObject::PaintTo(TCanvas &Canvas, double ScaleX, double ScaleY, int OffsetX, int OffsetY) {
    ApplyPen(Canvas, Pen, ScaleX);
    FromMetaBrush(Brush, *Canvas.GetBrush());
    Canvas.Ellipse(MapBounds(ScaleX, ScaleY, OffsetX, OffsetY));
}

// Text.

void TKPTextObject::WritePayload(TKPByteWriter &Writer) const {
    TKPGraphicObject::WritePayload(Writer);
    Writer.WriteUInt8(Alignment);
    Writer.WriteUInt8(Layout);
    WritePoint(Writer, Origin);
    Writer.WriteUInt16(TextFlags);
    // The text is stored with its macros unexpanded. They are replaced in a copy at each painting,
    // so a loaded page shows the macro values that its surface has then.
    Writer.WriteString(Text);
    WriteBrush(Writer, Brush);
    WriteFont(Writer, Font);
}

void TKPTextObject::ReadPayload(TKPByteReader &Reader) {
    TKPGraphicObject::ReadPayload(Reader);
    Alignment = Reader.ReadUInt8();
    Layout = Reader.ReadUInt8();
    Origin = ReadPoint(Reader);
    TextFlags = Reader.ReadUInt16();
    Text = Reader.ReadString();
    ReadBrush(Reader, Brush);
    ReadFont(Reader, Font);
}

void TKPTextObject::PaintTo(TCanvas &Canvas, double ScaleX, double ScaleY, int OffsetX, int OffsetY) {
    FromMetaBrush(Brush, *Canvas.GetBrush());
    // Text follows the vertical scale, while pens follow the horizontal one. Only the canvas font
    // is scaled here; the object's font stays unchanged.
    FromMetaFont(Font, *Canvas.GetFont(), ScaleY);
    const TPoint origin = MapPoint(Origin, ScaleX, ScaleY, OffsetX, OffsetY);
    CanvasTextRectEx(Canvas, MapBounds(ScaleX, ScaleY, OffsetX, OffsetY), origin.X, origin.Y,
                     GetDisplayText(), Alignment, Layout, TextFlags);
}

void TKPTextObject::Assign(const TKPGraphicObject *Source) {
    TKPGraphicObject::Assign(Source);
    const auto *source = FastCast<const TKPTextObject>(Source);
    if (source == nullptr)
        return;
    Alignment = source->Alignment;
    TextFlags = source->TextFlags;
    Brush.Assign(source->Brush);
    Font.Assign(source->Font);
    Layout = source->Layout;
    Origin = source->Origin;
    Text = source->Text;
}

void TKPTextObject::Offset(int DX, int DY) {
    TKPGraphicObject::Offset(DX, DY);
    OffsetPoint(Origin, DX, DY);
}

void TKPTextObject::Inflate(double ScaleX, double ScaleY) {
    // Bands move onto their page unscaled: whole numbers times one stay as they are.
    if (ScaleX == 1 && ScaleY == 1)
        return;
    TKPGraphicObject::Inflate(ScaleX, ScaleY);
    InflatePoint(Origin, ScaleX, ScaleY);
    // Sizes are whole numbers: 11 at scale 0.7 is 7.7 and becomes 8. Repeated scaling adds up such
    // rounding.
    Font.SetSize(Round(Font.GetSize() * ScaleY));
}

std::string TKPTextObject::GetDisplayText() const {
    std::string text = Text;
    TranslateMacros(text);
    return text;
}

void TKPTextObject::TranslateMacros(std::string &AText) const {
    if (Surface == nullptr)
        return;
    // The kp:: is needed, as inside the class the member of the same name hides the free function.
    // An object on no surface has no macro lists, so its braces are shown as they are.
    kp::TranslateMacros(AText, Surface->GetPageMacros(), Surface->GetStoreMacros());
}

// Fill rectangle.

void TKPFillRectObject::WritePayload(TKPByteWriter &Writer) const {
    TKPGraphicObject::WritePayload(Writer);
    WriteBrush(Writer, Brush);
}

void TKPFillRectObject::ReadPayload(TKPByteReader &Reader) {
    TKPGraphicObject::ReadPayload(Reader);
    ReadBrush(Reader, Brush);
}

void TKPFillRectObject::PaintTo(TCanvas &Canvas, double ScaleX, double ScaleY, int OffsetX, int OffsetY) {
    FromMetaBrush(Brush, *Canvas.GetBrush());
    Canvas.FillRect(MapBounds(ScaleX, ScaleY, OffsetX, OffsetY));
}

void TKPFillRectObject::Assign(const TKPGraphicObject *Source) {
    TKPGraphicObject::Assign(Source);
    if (const auto *source = FastCast<const TKPFillRectObject>(Source))
        Brush.Assign(source->Brush);
}

// Polygon.

void TKPPolygonObject::WritePayload(TKPByteWriter &Writer) const {
    TKPGraphicObject::WritePayload(Writer);
    WritePen(Writer, Pen);
    WriteBrush(Writer, Brush);
    WritePoints(Writer, Points);
}

void TKPPolygonObject::ReadPayload(TKPByteReader &Reader) {
    TKPGraphicObject::ReadPayload(Reader);
    ReadPen(Reader, Pen);
    ReadBrush(Reader, Brush);
    Points = ReadPoints(Reader);
}

void TKPPolygonObject::PaintTo(TCanvas &Canvas, double ScaleX, double ScaleY, int OffsetX, int OffsetY) {
    const std::vector<TPoint> points = MapPoints(Points, ScaleX, ScaleY, OffsetX, OffsetY);
    ApplyPen(Canvas, Pen, ScaleX);
    FromMetaBrush(Brush, *Canvas.GetBrush());
    Canvas.Polygon(points);
}

void TKPPolygonObject::Assign(const TKPGraphicObject *Source) {
    TKPGraphicObject::Assign(Source);
    const auto *source = FastCast<const TKPPolygonObject>(Source);
    if (source == nullptr)
        return;
    Pen.Assign(source->Pen);
    Brush.Assign(source->Brush);
    Points = source->Points;
}

void TKPPolygonObject::Offset(int DX, int DY) {
    TKPGraphicObject::Offset(DX, DY);
    OffsetPoints(Points, DX, DY);
}

void TKPPolygonObject::Inflate(double ScaleX, double ScaleY) {
    TKPGraphicObject::Inflate(ScaleX, ScaleY);
    InflatePoints(Points, ScaleX, ScaleY);
    Pen.Inflate(ScaleX);
}

// Polyline.

void TKPPolylineObject::WritePayload(TKPByteWriter &Writer) const {
    TKPGraphicObject::WritePayload(Writer);
    WritePen(Writer, Pen);
    WritePoints(Writer, Points);
}

void TKPPolylineObject::ReadPayload(TKPByteReader &Reader) {
    TKPGraphicObject::ReadPayload(Reader);
    ReadPen(Reader, Pen);
    Points = ReadPoints(Reader);
}

void TKPPolylineObject::PaintTo(TCanvas &Canvas, double ScaleX, double ScaleY, int OffsetX, int OffsetY) {
    const std::vector<TPoint> points = MapPoints(Points, ScaleX, ScaleY, OffsetX, OffsetY);
    ApplyPen(Canvas, Pen, ScaleX);
    // A polyline is an open line without a fill. The clear brush stays on the canvas afterwards,
    // so each object that paints with a brush sets its own first.
    Canvas.GetBrush()->SetStyle(TBrushStyle::bsClear);
    Canvas.Polyline(points);
}

void TKPPolylineObject::Assign(const TKPGraphicObject *Source) {
    TKPGraphicObject::Assign(Source);
    const auto *source = FastCast<const TKPPolylineObject>(Source);
    if (source == nullptr)
        return;
    Pen.Assign(source->Pen);
    Points = source->Points;
}

void TKPPolylineObject::Offset(int DX, int DY) {
    TKPGraphicObject::Offset(DX, DY);
    OffsetPoints(Points, DX, DY);
}

void TKPPolylineObject::Inflate(double ScaleX, double ScaleY) {
    TKPGraphicObject::Inflate(ScaleX, ScaleY);
    InflatePoints(Points, ScaleX, ScaleY);
    Pen.Inflate(ScaleX);
}

// Image.

void TKPImageObject::WritePayload(TKPByteWriter &Writer) const {
    TKPGraphicObject::WritePayload(Writer);
    Writer.WriteString(Data);
    Writer.WriteUInt8(SnapWidth ? 1 : 0);
}

void TKPImageObject::ReadPayload(TKPByteReader &Reader) {
    TKPGraphicObject::ReadPayload(Reader);
    Data = Reader.ReadString();
    // Any byte other than 0 reads as true, though only 0 and 1 are written.
    SnapWidth = Reader.ReadUInt8() != 0;
}

void TKPImageObject::PaintTo(TCanvas &Canvas, double ScaleX, double ScaleY, int OffsetX, int OffsetY) {
    CanvasStretchDraw(Canvas, MapBounds(ScaleX, ScaleY, OffsetX, OffsetY), Data, SnapWidth);
}

void TKPImageObject::Assign(const TKPGraphicObject *Source) {
    TKPGraphicObject::Assign(Source);
    const auto *source = FastCast<const TKPImageObject>(Source);
    if (source == nullptr)
        return;
    Data = source->Data;
    SnapWidth = source->SnapWidth;
}

// Clip objects keep their state in the page, which saves and restores it around painting.

void TKPSetClipRectObject::PaintTo(TCanvas &Canvas, double ScaleX, double ScaleY, int OffsetX, int OffsetY) {
    const TRect rect = MapBounds(ScaleX, ScaleY, OffsetX, OffsetY);
    // The surface is told the rectangle in canvas coordinates, as mapped for this painting. It is
    // valid only for the same scale and offsets, and the matching reset must be painted in the
    // same run.
    if (Surface != nullptr)
        Surface->EnterClipRect(rect);
    CanvasSetClipRect(Canvas, rect);
}

void TKPResetClipRectObject::PaintTo(TCanvas &Canvas, double /*ScaleX*/, double /*ScaleY*/, int /*OffsetX*/,
                                     int /*OffsetY*/) {
    if (Surface == nullptr) {
        CanvasResetClipRect(Canvas);
        return;
    }
    // The surface decides which rectangle applies once this clip ends, so the canvas goes back to
    // that one instead of losing all clipping. Without a surface nothing is remembered, and
    // clipping is simply reset.
    CanvasSetClipRect(Canvas, Surface->LeaveClipRect());
}

// A surface passed here already holds the new object when this returns, as the constructor adds
// it, so the caller must not add it again.
TKPGraphicObject *CreateGraphicObject(TKPGraphicKind Kind, TKPCustomGraphicSurface *ASurface) {
    switch (Kind) {
    case TKPGraphicKind::gkPixel:
        return new TKPPixelObject(ASurface);
    case TKPGraphicKind::gkLine:
        return new TKPLineObject(ASurface);
    case TKPGraphicKind::gkRectangle:
        return new TKPRectangleObject(ASurface);
    case TKPGraphicKind::gkText:
        return new TKPTextObject(ASurface);
    case TKPGraphicKind::gkFillRect:
        return new TKPFillRectObject(ASurface);
    case TKPGraphicKind::gkEllipse:
        return new TKPEllipseObject(ASurface);
    case TKPGraphicKind::gkPolygon:
        return new TKPPolygonObject(ASurface);
    case TKPGraphicKind::gkPolyline:
        return new TKPPolylineObject(ASurface);
    case TKPGraphicKind::gkImage:
        return new TKPImageObject(ASurface);
    case TKPGraphicKind::gkSetClipRect:
        return new TKPSetClipRectObject(ASurface);
    case TKPGraphicKind::gkResetClipRect:
        return new TKPResetClipRectObject(ASurface);
    // There is no default label, so a compiler can warn when a new kind is missing from the
    // switch. This kind, and any number outside the enumeration, ends in the null result below,
    // which callers have to check.
    case TKPGraphicKind::gkNone:
        break;
    }
    return nullptr;
}

} // namespace kp
