// The page file in its three layouts. Version 3 copies the store's page streams verbatim behind an
// offset table; versions 1 and 2 convert each page to and from a table of strings and fixed
// 120-byte records. Offsets of version 3 count from the file's own start, so a page file written
// into a stream that already holds other data loads back from that stream; files that start at
// position 0 are byte for byte the layout as it always was.
#include "foundation/KPPageFile.h"

#include "foundation/KPGraphicStorage.h"
#include "foundation/KPMetaVCL.h"
#include "foundation/KPStreamIO.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace kp {

namespace {

const std::string HeaderV1("Tavrel Metafile\x1A", 16);
const std::string HeaderV2("QDX2\x1A", 5);
const std::string HeaderV3("KPGraphicStorage3\x1A", 18);

constexpr int RecordSize = 120;
constexpr int64_t StringEntryBytes = 4;
constexpr int64_t OffsetEntryBytes = 4;

const std::string &HeaderOf(int Version) {
    return Version == 1 ? HeaderV1 : Version == 2 ? HeaderV2 : HeaderV3;
}

int VersionOf(const std::string &Header) {
    if (Header == HeaderV1)
        return 1;
    if (Header == HeaderV2)
        return 2;
    if (Header == HeaderV3)
        return 3;
    throw Exception("Corrupt file header \"" + Header + "\"!");
}

[[noreturn]] void RaiseTooLarge(int Version) {
    throw Exception("The pages do not fit a version " + IntToStr(Version) +
                    " page file: its page offsets are 32-bit and cannot pass 2 GiB");
}

// Version 2 keeps Orientation 0-based (0 portrait, 1 landscape); the store keeps the 1-based code.
std::string ShiftOrientation(const std::string &Line, int Delta, int Default) {
    const int eq = Pos("=", Line);
    if (eq == 0)
        return Line;
    const std::string name = Trim(Copy(Line, 1, eq - 1));
    if (!SameText(name, "Orientation"))
        return Line;
    const std::string value = Trim(Copy(Line, eq + 1, INT_MAX));
    return name + "=" + IntToStr(static_cast<int64_t>(StrToIntDef(value, Default)) + Delta);
}

// ---------------------------------------------------------------------------------------------
// Legacy records

enum TLegacyKind : uint8_t {
    lkPixel = 0,
    lkLine = 1,
    lkRectangle = 2,
    lkAutoSizeText = 3,
    lkText = 4,
    lkFillRect = 5,
    lkPicture = 6,
    lkPicture2 = 7,
    lkEllipse = 8,
    lkPolygon = 9,
    lkPolyline = 10,
    lkSetClip = 11,
    lkResetClip = 12,
};

enum TLegacyImageType : uint8_t { itBitmap = 0, itIcon = 2 };

// Byte offsets inside a record.
enum TLegacyField : int {
    rfLeft = 0,
    rfTop = 4,
    rfRight = 8,
    rfBottom = 12,
    rfOriginX = 16,
    rfOriginY = 20,
    rfImageType = 24,
    rfKind = 28,
    rfPixelColor = 32,
    rfHasPen = 36,
    rfPenColor = 40,
    rfPenMode = 44,
    rfPenStyle = 45,
    rfPenWidth = 48,
    rfHasBrush = 52,
    rfBrushColor = 56,
    rfBrushStyle = 60,
    rfHasFont = 64,
    rfFontColor = 72,
    rfFontHeight = 76,
    rfFontPitch = 80,
    rfFontStyle = 92,
    rfFontCharset = 93,
    rfFontName = 104,
    rfString = 112,
    rfAlignment = 116,
    rfAutoSize = 117,
};

class TLegacyRecord {
public:
    TLegacyRecord() { FBytes.fill(0); }
    explicit TLegacyRecord(const char *Bytes) { std::memcpy(FBytes.data(), Bytes, RecordSize); }
    int32_t Int(int Field) const { return DecodeInt32(FBytes.data() + Field); }
    uint8_t Byte(int Field) const { return static_cast<uint8_t>(FBytes[static_cast<size_t>(Field)]); }
    void SetInt(int Field, int32_t Value) { EncodeInt32(FBytes.data() + Field, Value); }
    void SetByte(int Field, uint8_t Value) { FBytes[static_cast<size_t>(Field)] = static_cast<char>(Value); }
    const char *Data() const { return FBytes.data(); }

    TKPMetaRect GetRect() const { return MetaRect(Int(rfLeft), Int(rfTop), Int(rfRight), Int(rfBottom)); }
    void SetRect(const TKPMetaRect &R) {
        SetInt(rfLeft, R.Left);
        SetInt(rfTop, R.Top);
        SetInt(rfRight, R.Right);
        SetInt(rfBottom, R.Bottom);
    }

private:
    std::array<char, RecordSize> FBytes;
};

// The string table of one legacy page: entries are appended while writing and looked up by index
// while reading.
class TLegacyStrings {
public:
    int Add(const std::string &S) {
        FItems.push_back(S);
        return static_cast<int>(FItems.size()) - 1;
    }
    // Font names are shared without regard to case.
    int AddName(const std::string &S) {
        for (size_t i = 0; i < FItems.size(); ++i)
            if (SameText(FItems[i], S))
                return static_cast<int>(i);
        return Add(S);
    }
    // The entry at a record's index: -1 means none (empty); any other index outside the table is
    // damage.
    std::string At(int32_t Index) const {
        if (Index == -1)
            return {};
        if (Index < 0 || static_cast<size_t>(Index) >= FItems.size())
            RaiseFileCorrupted();
        return FItems[static_cast<size_t>(Index)];
    }
    void Read(TStream &Stream) {
        const int count = StreamReadCount(Stream, StringEntryBytes);
        FItems.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            FItems.push_back(StreamReadString(Stream));
    }
    void Write(TStream &Stream) const {
        StreamWriteInt32(Stream, static_cast<int32_t>(FItems.size()));
        for (const std::string &s : FItems)
            StreamWriteString(Stream, s);
    }

private:
    std::vector<std::string> FItems;
};

std::string PointsToString(const TKPMetaPointArray &Points) {
    std::string s(Points.size() * 8, '\0');
    for (size_t i = 0; i < Points.size(); ++i) {
        EncodeInt32(s.data() + i * 8, Points[i].X);
        EncodeInt32(s.data() + i * 8 + 4, Points[i].Y);
    }
    return s;
}

TKPMetaPointArray StringToPoints(const std::string &S) {
    TKPMetaPointArray points(S.size() / 8);
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = MetaPoint(DecodeInt32(S.data() + i * 8), DecodeInt32(S.data() + i * 8 + 4));
    return points;
}

void PutPen(TLegacyRecord &Rec, const TKPMetaPen &Pen) {
    Rec.SetByte(rfHasPen, 1);
    Rec.SetInt(rfPenColor, FromMetaColor(Pen.GetColor()));
    Rec.SetByte(rfPenMode, static_cast<uint8_t>(FromMetaPenMode(Pen.GetMode())));
    Rec.SetByte(rfPenStyle, static_cast<uint8_t>(FromMetaPenStyle(Pen.GetStyle())));
    Rec.SetInt(rfPenWidth, Pen.GetWidth());
}

void GetPen(const TLegacyRecord &Rec, TKPMetaPen &Pen) {
    Pen.SetColor(ToMetaColor(Rec.Int(rfPenColor)));
    Pen.SetMode(ToMetaPenMode(static_cast<TPenMode>(Rec.Byte(rfPenMode))));
    Pen.SetStyle(ToMetaPenStyle(static_cast<TPenStyle>(Rec.Byte(rfPenStyle))));
    Pen.SetWidth(Rec.Int(rfPenWidth));
}

void PutBrush(TLegacyRecord &Rec, const TKPMetaBrush &Brush) {
    Rec.SetByte(rfHasBrush, 1);
    Rec.SetInt(rfBrushColor, FromMetaColor(Brush.GetColor()));
    Rec.SetByte(rfBrushStyle, static_cast<uint8_t>(FromMetaBrushStyle(Brush.GetStyle())));
}

void GetBrush(const TLegacyRecord &Rec, TKPMetaBrush &Brush) {
    Brush.SetColor(ToMetaColor(Rec.Int(rfBrushColor)));
    Brush.SetStyle(ToMetaBrushStyle(static_cast<TBrushStyle>(Rec.Byte(rfBrushStyle))));
}

void PutFont(TLegacyRecord &Rec, const TKPMetaFont &Font, TLegacyStrings &Strings) {
    Rec.SetByte(rfHasFont, 1);
    Rec.SetInt(rfFontColor, FromMetaColor(Font.GetColor()));
    Rec.SetInt(rfFontHeight, Font.GetHeight());
    Rec.SetByte(rfFontPitch, static_cast<uint8_t>(FromMetaFontPitch(Font.GetPitch())));
    Rec.SetByte(rfFontStyle, static_cast<uint8_t>(FromMetaFontStyles(Font.GetStyle()).Bits()));
    Rec.SetByte(rfFontCharset, FromMetaFontCharset(Font.GetCharset()));
    Rec.SetInt(rfFontName, Strings.AddName(Font.GetName()));
}

void GetFont(const TLegacyRecord &Rec, TKPMetaFont &Font, const TLegacyStrings &Strings) {
    const int height = Rec.Int(rfFontHeight);
    Font.SetPixelsPerInch(96);
    Font.SetCharset(ToMetaFontCharset(Rec.Byte(rfFontCharset)));
    Font.SetColor(ToMetaColor(Rec.Int(rfFontColor)));
    Font.SetHeight(height);
    Font.SetName(StoredTextToUtf8(Strings.At(Rec.Int(rfFontName))));
    Font.SetPitch(ToMetaFontPitch(static_cast<TFontPitch>(Rec.Byte(rfFontPitch))));
    // Height -13 gives size 10.
    Font.SetSize(-Round(height * 72.0 / 96.0));
    Font.SetStyle(ToMetaFontStyles(TFontStyles::FromBits(Rec.Byte(rfFontStyle))));
}

// A picture as a legacy record holds it: the image type and the bytes of its file.
struct TLegacyPicture {
    TLegacyImageType Type = itBitmap;
    std::string Bytes;
};

// The older layouts hold bitmaps and icons only, and their reader decodes every picture, so a
// picture of another tag or one that does not decode cannot go there (raises why). Data without a
// picture file ("NIL", a bare tag) is an empty picture, which reads back as none.
TLegacyPicture LegacyPictureOf(const std::string &Data) {
    if (Data.size() <= 3)
        return {};
    const std::string tag = Data.substr(0, 3);
    std::unique_ptr<TGraphic> graphic;
    try {
        graphic = FromMetaGraphic(Data);
    } catch (const std::exception &e) {
        throw Exception("a damaged picture (" + std::string(e.what()) + ")");
    }
    if (!graphic) {
        if (tag == ToMetaGraphic(nullptr))
            return {};
        throw Exception("a picture of an unknown kind (tag \"" + tag + "\")");
    }
    return {dynamic_cast<TIcon *>(graphic.get()) ? itIcon : itBitmap, Data.substr(3)};
}

// The record of one object, or false for an object of none of the eleven kinds.
bool MakeRecord(const TKPGraphicObject *Obj, TLegacyStrings &Strings, TLegacyRecord &Rec) {
    Rec.SetInt(rfString, -1);
    Rec.SetRect(Obj->BoundsRect);
    switch (Obj->GetKind()) {
    case TKPGraphicKind::gkPixel:
        Rec.SetByte(rfKind, lkPixel);
        Rec.SetInt(rfPixelColor, FromMetaColor(static_cast<const TKPPixelObject *>(Obj)->Color));
        return true;
    case TKPGraphicKind::gkLine: {
        const auto *line = static_cast<const TKPLineObject *>(Obj);
        Rec.SetByte(rfKind, lkLine);
        Rec.SetRect(MetaRect(line->FromPoint.X, line->FromPoint.Y, line->ToPoint.X, line->ToPoint.Y));
        PutPen(Rec, line->Pen);
        return true;
    }
    case TKPGraphicKind::gkRectangle: {
        const auto *rect = static_cast<const TKPRectangleObject *>(Obj);
        Rec.SetByte(rfKind, lkRectangle);
        PutPen(Rec, rect->Pen);
        PutBrush(Rec, rect->Brush);
        return true;
    }
    case TKPGraphicKind::gkText: {
        const auto *text = static_cast<const TKPTextObject *>(Obj);
        const bool unclipped = (text->TextFlags & tfUnclipped) != 0;
        Rec.SetByte(rfKind, unclipped ? lkAutoSizeText : lkText);
        Rec.SetInt(rfOriginX, text->Origin.X);
        Rec.SetInt(rfOriginY, text->Origin.Y);
        Rec.SetInt(rfString, Strings.Add(text->Text));
        Rec.SetByte(rfAlignment, static_cast<uint8_t>(text->Alignment - 1));
        Rec.SetByte(rfAutoSize, unclipped ? 1 : 0);
        PutBrush(Rec, text->Brush);
        PutFont(Rec, text->Font, Strings);
        return true;
    }
    case TKPGraphicKind::gkFillRect:
        Rec.SetByte(rfKind, lkFillRect);
        PutBrush(Rec, static_cast<const TKPFillRectObject *>(Obj)->Brush);
        return true;
    case TKPGraphicKind::gkEllipse: {
        const auto *ellipse = static_cast<const TKPEllipseObject *>(Obj);
        Rec.SetByte(rfKind, lkEllipse);
        PutPen(Rec, ellipse->Pen);
        PutBrush(Rec, ellipse->Brush);
        return true;
    }
    case TKPGraphicKind::gkPolygon: {
        const auto *polygon = static_cast<const TKPPolygonObject *>(Obj);
        Rec.SetByte(rfKind, lkPolygon);
        Rec.SetInt(rfString, Strings.Add(PointsToString(polygon->Points)));
        PutPen(Rec, polygon->Pen);
        PutBrush(Rec, polygon->Brush);
        return true;
    }
    case TKPGraphicKind::gkPolyline: {
        const auto *polyline = static_cast<const TKPPolylineObject *>(Obj);
        Rec.SetByte(rfKind, lkPolyline);
        Rec.SetInt(rfString, Strings.Add(PointsToString(polyline->Points)));
        PutPen(Rec, polyline->Pen);
        return true;
    }
    case TKPGraphicKind::gkImage: {
        const TLegacyPicture picture = LegacyPictureOf(static_cast<const TKPImageObject *>(Obj)->Data);
        Rec.SetByte(rfKind, lkPicture);
        Rec.SetInt(rfImageType, picture.Type);
        Rec.SetInt(rfString, Strings.Add(picture.Bytes));
        return true;
    }
    case TKPGraphicKind::gkSetClipRect:
        Rec.SetByte(rfKind, lkSetClip);
        return true;
    case TKPGraphicKind::gkResetClipRect:
        Rec.SetByte(rfKind, lkResetClip);
        return true;
    case TKPGraphicKind::gkNone:
        break;
    }
    return false;
}

// Tagged picture data of a record. An empty picture string is a picture that was "NIL" when
// written: it reads back as no picture instead of as a damaged bitmap.
std::string ReadPicture(const TLegacyRecord &Rec, const TLegacyStrings &Strings) {
    const std::string bytes = Strings.At(Rec.Int(rfString));
    const uint8_t type = Rec.Byte(rfImageType);
    if (bytes.empty() || (type != itBitmap && type != itIcon))
        return ToMetaGraphic(nullptr);
    const std::unique_ptr<TGraphic> graphic = FromMetaGraphic((type == itIcon ? "ICO" : "BMP") + bytes);
    return ToMetaGraphic(graphic.get());
}

// Legacy clip records carry no pairing of their own: the reader keeps the clip state.
struct TLegacyClip {
    TKPMetaRect Current;
    std::vector<TKPMetaRect> Stack;
};

void ReadRecordInto(const TLegacyRecord &Rec, const TLegacyStrings &Strings, TLegacyClip &Clip,
                    TKPGraphicSurface &Page) {
    const TKPMetaRect bounds = Rec.GetRect();
    switch (Rec.Byte(rfKind)) {
    case lkPixel: {
        auto *pixel = new TKPPixelObject(&Page);
        pixel->BoundsRect = bounds;
        pixel->Color = ToMetaColor(Rec.Int(rfPixelColor));
        break;
    }
    case lkLine: {
        auto *line = new TKPLineObject(&Page);
        line->FromPoint = MetaPoint(bounds.Left, bounds.Top);
        line->ToPoint = MetaPoint(bounds.Right, bounds.Bottom);
        // The box grown by one pixel, as LineTo records it: a horizontal or vertical line must keep
        // non-empty bounds, or no copy of the page would ever meet it.
        line->BoundsRect = GetPointsBounds({line->FromPoint, line->ToPoint});
        GetPen(Rec, line->Pen);
        break;
    }
    case lkRectangle: {
        auto *rect = new TKPRectangleObject(&Page);
        rect->BoundsRect = bounds;
        GetPen(Rec, rect->Pen);
        GetBrush(Rec, rect->Brush);
        break;
    }
    case lkAutoSizeText:
    case lkText: {
        auto *text = new TKPTextObject(&Page);
        text->BoundsRect = bounds;
        // Files of older writers hold cp1252 text; what is valid UTF-8 stays as it is.
        text->Text = StoredTextToUtf8(Strings.At(Rec.Int(rfString)));
        text->Origin = MetaPoint(Rec.Int(rfOriginX), Rec.Int(rfOriginY));
        text->Alignment = static_cast<TKPMetaTextAlignment>(Rec.Byte(rfAlignment) + 1);
        text->Layout = 1;
        // The kind tells whether the text was clipped; a clipped text must stay clipped.
        text->TextFlags = Rec.Byte(rfKind) == lkAutoSizeText ? tfTextOut : tfTextRect;
        GetBrush(Rec, text->Brush);
        GetFont(Rec, text->Font, Strings);
        break;
    }
    case lkFillRect: {
        auto *fill = new TKPFillRectObject(&Page);
        fill->BoundsRect = bounds;
        GetBrush(Rec, fill->Brush);
        break;
    }
    case lkPicture:
    case lkPicture2: {
        auto *image = new TKPImageObject(&Page);
        image->BoundsRect = bounds;
        image->SnapWidth = false;
        image->Data = ReadPicture(Rec, Strings);
        break;
    }
    case lkEllipse: {
        auto *ellipse = new TKPEllipseObject(&Page);
        ellipse->BoundsRect = bounds;
        GetPen(Rec, ellipse->Pen);
        GetBrush(Rec, ellipse->Brush);
        break;
    }
    case lkPolygon: {
        auto *polygon = new TKPPolygonObject(&Page);
        polygon->BoundsRect = bounds;
        polygon->Points = StringToPoints(Strings.At(Rec.Int(rfString)));
        GetPen(Rec, polygon->Pen);
        GetBrush(Rec, polygon->Brush);
        break;
    }
    case lkPolyline: {
        auto *polyline = new TKPPolylineObject(&Page);
        polyline->BoundsRect = bounds;
        polyline->Points = StringToPoints(Strings.At(Rec.Int(rfString)));
        GetPen(Rec, polyline->Pen);
        break;
    }
    case lkSetClip: {
        Clip.Stack.push_back(Clip.Current);
        Clip.Current = bounds;
        auto *clip = new TKPSetClipRectObject(&Page);
        clip->BoundsRect = bounds;
        break;
    }
    case lkResetClip: {
        // The reset carries the rectangle it ends, as the recording calls give it: with the
        // restored one instead, a copy of part of the page could take a reset without its set.
        auto *reset = new TKPResetClipRectObject(&Page);
        reset->BoundsRect = Clip.Current;
        // A reset without its set keeps the current rectangle.
        if (!Clip.Stack.empty()) {
            Clip.Current = Clip.Stack.back();
            Clip.Stack.pop_back();
        }
        break;
    }
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Saving and loading the store

void WriteMacros(const TStrings &Macros, int Version, TStream &Stream) {
    StreamWriteInt32(Stream, Macros.Count());
    for (int i = 0; i < Macros.Count(); ++i) {
        const std::string line = Macros.Get(i);
        StreamWriteString(Stream, Version == 2 ? ShiftOrientation(line, -1, 1) : line);
    }
}

void ReadMacros(TStream &Stream, int Version, TStrings &Macros) {
    const int count = StreamReadCount(Stream, StringEntryBytes);
    for (int i = 0; i < count; ++i) {
        const std::string line = StreamReadString(Stream);
        Macros.Add(Version == 2 ? ShiftOrientation(line, 1, 0) : line);
    }
}

std::string PageStreamOf(const TKPGraphicSurface &Page) {
    std::string bytes;
    Page.SaveToBytes(bytes);
    return bytes;
}

void LoadPageStream(const std::string &PageStream, TKPGraphicSurface &Page) {
    Page.LoadFromBytes(PageStream);
}

// Every file the library writes must load back: a page whose pictures an older layout cannot hold
// refuses the save before anything is written.
void CheckLegacyPictures(const std::string &PageStream, int Index, int Version) {
    TKPGraphicSurface page;
    LoadPageStream(PageStream, page);
    for (int i = 0; i < page.GetObjectCount(); ++i) {
        const TKPGraphicObject *obj = page.GetObjects(i);
        if (obj->GetKind() != TKPGraphicKind::gkImage)
            continue;
        try {
            LegacyPictureOf(static_cast<const TKPImageObject *>(obj)->Data);
        } catch (const Exception &e) {
            throw Exception("Page " + IntToStr(Index + 1) + " holds " + e.Message + " that a version " +
                            IntToStr(Version) + " page file cannot hold; save it as version 3");
        }
    }
}

} // namespace

std::vector<int32_t> PageFileOffsets(int64_t FirstRecord, const std::vector<int32_t> &Lengths) {
    std::vector<int32_t> offsets;
    offsets.reserve(Lengths.size());
    int64_t position = FirstRecord;
    for (const int32_t length : Lengths) {
        if (position > INT32_MAX)
            RaiseTooLarge(3);
        offsets.push_back(static_cast<int32_t>(position));
        position += 4 + int64_t(length);
    }
    return offsets;
}

void WriteLegacyPage(const TKPGraphicSurface &Page, TStream &Stream) {
    TLegacyStrings strings;
    std::vector<TLegacyRecord> records;
    records.reserve(static_cast<size_t>(Page.GetObjectCount()));
    for (int i = 0; i < Page.GetObjectCount(); ++i) {
        TLegacyRecord rec;
        if (MakeRecord(Page.GetObjects(i), strings, rec))
            records.push_back(rec);
    }
    StreamWriteInt32(Stream, Page.Width);
    StreamWriteInt32(Stream, Page.Height);
    strings.Write(Stream);
    StreamWriteInt32(Stream, static_cast<int32_t>(records.size()));
    for (const TLegacyRecord &rec : records)
        Stream.WriteBuffer(rec.Data(), RecordSize);
}

void ReadLegacyPage(TStream &Stream, TKPGraphicSurface &Page) {
    Page.Width = StreamReadInt32(Stream);
    Page.Height = StreamReadInt32(Stream);
    TLegacyStrings strings;
    strings.Read(Stream);
    TLegacyClip clip;
    clip.Current = MetaRect(0, 0, Page.Width, Page.Height);
    const int count = StreamReadCount(Stream, RecordSize);
    for (int i = 0; i < count; ++i) {
        char bytes[RecordSize];
        StreamReadExact(Stream, bytes, RecordSize);
        ReadRecordInto(TLegacyRecord(bytes), strings, clip, Page);
    }
}

void TKPPageFile::Save(TKPGraphicStorage &Storage, TStream &Stream) {
    Storage.FlushCache();
    const int version = Storage.GetFileVersion();
    const int count = Storage.GetPageCount();
    const int64_t start = Stream.GetPosition();

    std::vector<int32_t> offsets;
    int64_t expectedTableEnd = 0;
    if (version == 3) {
        std::vector<int32_t> lengths;
        lengths.reserve(static_cast<size_t>(count));
        for (const auto &record : Storage.FRecords)
            lengths.push_back(record.Length);
        // Known before anything is written, so a store too large for the layout writes nothing.
        expectedTableEnd = int64_t(HeaderV3.size()) + 4 + 4 + 4 * int64_t(count);
        for (int i = 0; i < Storage.Macros.Count(); ++i)
            expectedTableEnd += 4 + int64_t(Storage.Macros.Get(i).size());
        offsets = PageFileOffsets(expectedTableEnd, lengths);
    } else {
        for (int i = 0; i < count; ++i)
            CheckLegacyPictures(Storage.ReadRecord(i), i, version);
    }

    Stream.WriteBuffer(HeaderOf(version).data(), static_cast<int64_t>(HeaderOf(version).size()));
    if (version >= 2)
        WriteMacros(Storage.Macros, version, Stream);
    StreamWriteInt32(Stream, count);
    const int64_t tableStart = Stream.GetPosition();
    const std::string zeros(4 * static_cast<size_t>(count), '\0');
    Stream.WriteBuffer(zeros.data(), static_cast<int64_t>(zeros.size()));
    const int64_t tableEnd = Stream.GetPosition();
    if (version == 3 && tableEnd - start != expectedTableEnd)
        throw EWriteError("Stream write error");

    if (version != 3)
        offsets.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::string pageStream = Storage.ReadRecord(i);
        if (version == 3) {
            StreamWriteInt32(Stream, static_cast<int32_t>(pageStream.size()));
            Stream.WriteBuffer(pageStream.data(), static_cast<int64_t>(pageStream.size()));
            continue;
        }
        const int64_t relative = Stream.GetPosition() - tableEnd;
        if (relative > INT32_MAX)
            RaiseTooLarge(version);
        offsets[static_cast<size_t>(i)] = static_cast<int32_t>(relative);
        TKPGraphicSurface page;
        LoadPageStream(pageStream, page);
        WriteLegacyPage(page, Stream);
    }

    const int64_t end = Stream.GetPosition();
    Stream.SetPosition(tableStart);
    std::string table(zeros.size(), '\0');
    for (int i = 0; i < count; ++i)
        EncodeInt32(table.data() + 4 * i, offsets[static_cast<size_t>(i)]);
    Stream.WriteBuffer(table.data(), static_cast<int64_t>(table.size()));
    Stream.SetPosition(end);
}

void TKPPageFile::Load(TKPGraphicStorage &Storage, TStream &Stream) {
    const int64_t start = Stream.GetPosition();
    const int version = VersionOf(StreamReadHeader(Stream));
    Storage.FFileVersion = version;
    if (version >= 2)
        ReadMacros(Stream, version, Storage.Macros);

    const int count = StreamReadCount(Stream, OffsetEntryBytes);
    std::vector<int64_t> offsets(static_cast<size_t>(count));
    for (int64_t &offset : offsets)
        offset = StreamReadInt32(Stream);
    const int64_t tableEnd = Stream.GetPosition();
    const int64_t size = Stream.GetSize();
    const int64_t base = version == 3 ? start : tableEnd;

    Storage.TempStreamNeeded();
    // Every page must come from bytes of its own: pages sharing bytes could make a small damaged
    // file expand into a huge temporary one.
    int64_t budget = size - tableEnd;
    TKPGraphicSurface page;
    for (const int64_t offset : offsets) {
        const int64_t position = base + offset;
        if (position < start || position >= size)
            RaiseFileCorrupted();
        Stream.SetPosition(position);
        std::string pageStream;
        if (version == 3) {
            const int32_t length = StreamReadInt32(Stream);
            if (length < 0 || length > StreamBytesLeft(Stream))
                RaiseFileCorrupted();
            pageStream.resize(static_cast<size_t>(length));
            StreamReadExact(Stream, pageStream.data(), length);
            // Read it once, so that damage shows now rather than when the page is printed.
            LoadPageStream(pageStream, page);
        } else {
            page.Clear();
            page.SetOrientation(Storage.GetOrientation());
            page.SetPaperHeight(Storage.GetPaperHeight());
            page.SetPaperWidth(Storage.GetPaperWidth());
            ReadLegacyPage(Stream, page);
            pageStream = PageStreamOf(page);
        }
        budget -= Stream.GetPosition() - position;
        if (budget < 0)
            RaiseFileCorrupted();
        Storage.FRecords.push_back(Storage.AppendRecord(pageStream));
    }
}

} // namespace kp
