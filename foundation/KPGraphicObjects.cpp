// The graphic objects of the page metafile: their payloads in the page stream, copying, moving
// and scaling, and painting through the canvas bridge. The payload layouts here are the page
// file's format: every field is written little-endian in a fixed order, and reads go through the
// checked stream helpers, so a damaged length or count fails instead of reading past the end.
#include "foundation/KPGraphicObjects.h"

#include "foundation/KPMetaVCL.h"
#include "foundation/KPStreamIO.h"
#include "foundation/KPUtils.h"

#include <algorithm>
#include <atomic>

namespace kp {

namespace {

std::atomic<int> GroupCounter{0};

void WriteUInt8(TStream &Stream, uint8_t Value) {
    Stream.WriteBuffer(&Value, 1);
}

void WriteUInt16(TStream &Stream, uint16_t Value) {
    const uint8_t bytes[2] = {uint8_t(Value), uint8_t(Value >> 8)};
    Stream.WriteBuffer(bytes, 2);
}

uint16_t ReadUInt16(TStream &Stream) {
    uint8_t bytes[2];
    StreamReadExact(Stream, bytes, 2);
    return uint16_t(bytes[0] | (bytes[1] << 8));
}

void WriteColor(TStream &Stream, const TKPMetaColor &Color) {
    WriteUInt8(Stream, Color.Red);
    WriteUInt8(Stream, Color.Green);
    WriteUInt8(Stream, Color.Blue);
}

TKPMetaColor ReadColor(TStream &Stream) {
    TKPMetaColor color;
    color.Red = StreamReadUInt8(Stream);
    color.Green = StreamReadUInt8(Stream);
    color.Blue = StreamReadUInt8(Stream);
    return color;
}

void WritePoint(TStream &Stream, const TKPMetaPoint &Point) {
    StreamWriteInt32(Stream, Point.X);
    StreamWriteInt32(Stream, Point.Y);
}

TKPMetaPoint ReadPoint(TStream &Stream) {
    TKPMetaPoint point;
    point.X = StreamReadInt32(Stream);
    point.Y = StreamReadInt32(Stream);
    return point;
}

void WritePoints(TStream &Stream, const TKPMetaPointArray &Points) {
    StreamWriteInt32(Stream, static_cast<int>(Points.size()));
    for (const TKPMetaPoint &point : Points)
        WritePoint(Stream, point);
}

TKPMetaPointArray ReadPoints(TStream &Stream) {
    const int count = StreamReadCount(Stream, 8);
    TKPMetaPointArray points(static_cast<size_t>(count));
    for (TKPMetaPoint &point : points)
        point = ReadPoint(Stream);
    return points;
}

void WritePen(TStream &Stream, const TKPMetaPen &Pen) {
    WriteColor(Stream, Pen.GetColor());
    WriteUInt8(Stream, Pen.GetMode());
    WriteUInt8(Stream, Pen.GetStyle());
    StreamWriteInt32(Stream, Pen.GetWidth());
}

void ReadPen(TStream &Stream, TKPMetaPen &Pen) {
    Pen.SetColor(ReadColor(Stream));
    Pen.SetMode(StreamReadUInt8(Stream));
    Pen.SetStyle(StreamReadUInt8(Stream));
    Pen.SetWidth(StreamReadInt32(Stream));
}

void WriteBrush(TStream &Stream, const TKPMetaBrush &Brush) {
    WriteColor(Stream, Brush.GetColor());
    WriteUInt8(Stream, Brush.GetStyle());
}

void ReadBrush(TStream &Stream, TKPMetaBrush &Brush) {
    Brush.SetColor(ReadColor(Stream));
    Brush.SetStyle(StreamReadUInt8(Stream));
}

void WriteFont(TStream &Stream, const TKPMetaFont &Font) {
    StreamWriteInt32(Stream, Font.GetPixelsPerInch());
    WriteUInt8(Stream, Font.GetCharset());
    WriteColor(Stream, Font.GetColor());
    StreamWriteInt32(Stream, Font.GetHeight());
    StreamWriteInt32(Stream, Font.GetNameIndex());
    WriteUInt8(Stream, Font.GetPitch());
    StreamWriteInt32(Stream, Font.GetSize());
    WriteUInt8(Stream, Font.GetStyle());
}

void ReadFont(TStream &Stream, TKPMetaFont &Font) {
    Font.SetPixelsPerInch(StreamReadInt32(Stream));
    Font.SetCharset(StreamReadUInt8(Stream));
    Font.SetColor(ReadColor(Stream));
    Font.SetHeight(StreamReadInt32(Stream));
    Font.SetNameIndex(StreamReadInt32(Stream));
    Font.SetPitch(StreamReadUInt8(Stream));
    Font.SetSize(StreamReadInt32(Stream));
    Font.SetStyle(StreamReadUInt8(Stream));
}

// Page coordinates to canvas coordinates; sums are clamped so that a huge offset cannot overflow.
int MapCoord(int Value, double Scale, int Offset) {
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
    return ClampToInt(double(Value) + Delta);
}

void OffsetPoint(TKPMetaPoint &Point, int DX, int DY) {
    Point.X = AddClamped(Point.X, DX);
    Point.Y = AddClamped(Point.Y, DY);
}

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
    Rect.Right = std::max(Rect.Right, AddClamped(Rect.Left, 1));
    Rect.Bottom = std::max(Rect.Bottom, AddClamped(Rect.Top, 1));
    return Rect;
}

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
    return ++GroupCounter;
}

TKPMetaRect GetPointsBounds(const TKPMetaPointArray &Points) {
    if (Points.empty())
        return {};
    const TRect box = PointsRect(FromMetaPointArray(Points));
    return MetaRect(AddClamped(box.Left, -1), AddClamped(box.Top, -1), AddClamped(box.Right, 1),
                    AddClamped(box.Bottom, 1));
}

void TranslateMacros(std::string &Text, const TStrings *PageMacros, const TStrings *StoreMacros) {
    const auto lookup = [](const TStrings *macros, const std::string &name, std::string &value) {
        if (macros == nullptr)
            return false;
        const int index = macros->IndexOfName(name);
        if (index < 0)
            return false;
        value = macros->GetValueFromIndex(index);
        return true;
    };
    size_t pos = 0;
    while (pos < Text.size()) {
        if (Text[pos] != '{') {
            ++pos;
            continue;
        }
        const size_t close = Text.find('}', pos);
        if (close == std::string::npos)
            return;
        const std::string name = Text.substr(pos + 1, close - pos - 1);
        std::string value;
        if (!lookup(PageMacros, name, value) && !lookup(StoreMacros, name, value)) {
            pos = close;
            continue;
        }
        Text.replace(pos, close - pos + 1, value);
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
    if (FWidth == 0)
        return;
    FWidth = std::max(Round(FWidth * Scale), 1);
}

void TKPMetaBrush::Assign(const TKPMetaBrush &Source) {
    FColor = Source.FColor;
    FStyle = Source.FStyle;
}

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
    if (OwnerSurface() != nullptr)
        SetName(Source.GetName());
    else
        FNameIndex = Source.FNameIndex;
}

// The base object.

TKPGraphicObject::TKPGraphicObject(TKPCustomGraphicSurface *ASurface)
    : Surface(ASurface), GroupId(GroupCounter) {
    if (Surface != nullptr)
        Surface->AddObject(this);
}

TKPGraphicObject::~TKPGraphicObject() {
    if (Surface != nullptr)
        Surface->RemoveObject(this);
}

void TKPGraphicObject::SaveToStream(TStream &Stream) const {
    StreamWriteInt32(Stream, BoundsRect.Left);
    StreamWriteInt32(Stream, BoundsRect.Top);
    StreamWriteInt32(Stream, BoundsRect.Right);
    StreamWriteInt32(Stream, BoundsRect.Bottom);
    StreamWriteInt32(Stream, GroupId);
    StreamWriteInt32(Stream, SourceId);
}

void TKPGraphicObject::LoadFromStream(TStream &Stream) {
    BoundsRect.Left = StreamReadInt32(Stream);
    BoundsRect.Top = StreamReadInt32(Stream);
    BoundsRect.Right = StreamReadInt32(Stream);
    BoundsRect.Bottom = StreamReadInt32(Stream);
    GroupId = StreamReadInt32(Stream);
    SourceId = StreamReadInt32(Stream);
}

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
        delete clone;
        throw;
    }
    return clone;
}

TRect TKPGraphicObject::MapBounds(double ScaleX, double ScaleY, int OffsetX, int OffsetY) const {
    return TRect{MapCoord(BoundsRect.Left, ScaleX, OffsetX), MapCoord(BoundsRect.Top, ScaleY, OffsetY),
                 MapCoord(BoundsRect.Right, ScaleX, OffsetX), MapCoord(BoundsRect.Bottom, ScaleY, OffsetY)};
}

// Pixel.

void TKPPixelObject::SaveToStream(TStream &Stream) const {
    TKPGraphicObject::SaveToStream(Stream);
    WriteColor(Stream, Color);
}

void TKPPixelObject::LoadFromStream(TStream &Stream) {
    TKPGraphicObject::LoadFromStream(Stream);
    Color = ReadColor(Stream);
}

void TKPPixelObject::PaintTo(TCanvas &Canvas, double ScaleX, double ScaleY, int OffsetX, int OffsetY) {
    Canvas.GetBrush()->SetStyle(TBrushStyle::bsSolid);
    Canvas.GetBrush()->SetColor(FromMetaColor(Color));
    Canvas.FillRect(AtLeastOnePixel(MapBounds(ScaleX, ScaleY, OffsetX, OffsetY)));
}

void TKPPixelObject::Assign(const TKPGraphicObject *Source) {
    TKPGraphicObject::Assign(Source);
    if (const auto *source = dynamic_cast<const TKPPixelObject *>(Source))
        Color = source->Color;
}

// Line.

void TKPLineObject::SaveToStream(TStream &Stream) const {
    TKPGraphicObject::SaveToStream(Stream);
    WritePoint(Stream, FromPoint);
    WritePoint(Stream, ToPoint);
    WritePen(Stream, Pen);
    WriteBrush(Stream, Brush);
}

void TKPLineObject::LoadFromStream(TStream &Stream) {
    TKPGraphicObject::LoadFromStream(Stream);
    FromPoint = ReadPoint(Stream);
    ToPoint = ReadPoint(Stream);
    ReadPen(Stream, Pen);
    ReadBrush(Stream, Brush);
}

void TKPLineObject::PaintTo(TCanvas &Canvas, double ScaleX, double ScaleY, int OffsetX, int OffsetY) {
    ApplyPen(Canvas, Pen, ScaleX);
    FromMetaBrush(Brush, *Canvas.GetBrush());
    const TPoint from = MapPoint(FromPoint, ScaleX, ScaleY, OffsetX, OffsetY);
    const TPoint to = MapPoint(ToPoint, ScaleX, ScaleY, OffsetX, OffsetY);
    Canvas.MoveTo(from.X, from.Y);
    CanvasLineToEx(Canvas, to.X, to.Y);
}

void TKPLineObject::Assign(const TKPGraphicObject *Source) {
    TKPGraphicObject::Assign(Source);
    const auto *source = dynamic_cast<const TKPLineObject *>(Source);
    if (source == nullptr)
        return;
    FromPoint = source->FromPoint;
    ToPoint = source->ToPoint;
    Pen.Assign(source->Pen);
    Brush.Assign(source->Brush);
}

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

void TKPPenBrushObject::SaveToStream(TStream &Stream) const {
    TKPGraphicObject::SaveToStream(Stream);
    WritePen(Stream, Pen);
    WriteBrush(Stream, Brush);
}

void TKPPenBrushObject::LoadFromStream(TStream &Stream) {
    TKPGraphicObject::LoadFromStream(Stream);
    ReadPen(Stream, Pen);
    ReadBrush(Stream, Brush);
}

void TKPPenBrushObject::Assign(const TKPGraphicObject *Source) {
    TKPGraphicObject::Assign(Source);
    const auto *source = dynamic_cast<const TKPPenBrushObject *>(Source);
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
    Canvas.Rectangle(AtLeastOnePixel(MapBounds(ScaleX, ScaleY, OffsetX, OffsetY)));
}

void TKPEllipseObject::PaintTo(TCanvas &Canvas, double ScaleX, double ScaleY, int OffsetX, int OffsetY) {
    ApplyPen(Canvas, Pen, ScaleX);
    FromMetaBrush(Brush, *Canvas.GetBrush());
    Canvas.Ellipse(MapBounds(ScaleX, ScaleY, OffsetX, OffsetY));
}

// Text.

void TKPTextObject::SaveToStream(TStream &Stream) const {
    TKPGraphicObject::SaveToStream(Stream);
    WriteUInt8(Stream, Alignment);
    WriteUInt8(Stream, Layout);
    WritePoint(Stream, Origin);
    WriteUInt16(Stream, TextFlags);
    StreamWriteString(Stream, Text);
    WriteBrush(Stream, Brush);
    WriteFont(Stream, Font);
}

void TKPTextObject::LoadFromStream(TStream &Stream) {
    TKPGraphicObject::LoadFromStream(Stream);
    Alignment = StreamReadUInt8(Stream);
    Layout = StreamReadUInt8(Stream);
    Origin = ReadPoint(Stream);
    TextFlags = ReadUInt16(Stream);
    Text = StreamReadString(Stream);
    ReadBrush(Stream, Brush);
    ReadFont(Stream, Font);
}

void TKPTextObject::PaintTo(TCanvas &Canvas, double ScaleX, double ScaleY, int OffsetX, int OffsetY) {
    FromMetaBrush(Brush, *Canvas.GetBrush());
    FromMetaFont(Font, *Canvas.GetFont(), ScaleY);
    const TPoint origin = MapPoint(Origin, ScaleX, ScaleY, OffsetX, OffsetY);
    CanvasTextRectEx(Canvas, MapBounds(ScaleX, ScaleY, OffsetX, OffsetY), origin.X, origin.Y,
                     GetDisplayText(), Alignment, Layout, TextFlags);
}

void TKPTextObject::Assign(const TKPGraphicObject *Source) {
    TKPGraphicObject::Assign(Source);
    const auto *source = dynamic_cast<const TKPTextObject *>(Source);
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
    TKPGraphicObject::Inflate(ScaleX, ScaleY);
    InflatePoint(Origin, ScaleX, ScaleY);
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
    kp::TranslateMacros(AText, Surface->GetPageMacros(), Surface->GetStoreMacros());
}

// Fill rectangle.

void TKPFillRectObject::SaveToStream(TStream &Stream) const {
    TKPGraphicObject::SaveToStream(Stream);
    WriteBrush(Stream, Brush);
}

void TKPFillRectObject::LoadFromStream(TStream &Stream) {
    TKPGraphicObject::LoadFromStream(Stream);
    ReadBrush(Stream, Brush);
}

void TKPFillRectObject::PaintTo(TCanvas &Canvas, double ScaleX, double ScaleY, int OffsetX, int OffsetY) {
    FromMetaBrush(Brush, *Canvas.GetBrush());
    Canvas.FillRect(MapBounds(ScaleX, ScaleY, OffsetX, OffsetY));
}

void TKPFillRectObject::Assign(const TKPGraphicObject *Source) {
    TKPGraphicObject::Assign(Source);
    if (const auto *source = dynamic_cast<const TKPFillRectObject *>(Source))
        Brush.Assign(source->Brush);
}

// Polygon.

void TKPPolygonObject::SaveToStream(TStream &Stream) const {
    TKPGraphicObject::SaveToStream(Stream);
    WritePen(Stream, Pen);
    WriteBrush(Stream, Brush);
    WritePoints(Stream, Points);
}

void TKPPolygonObject::LoadFromStream(TStream &Stream) {
    TKPGraphicObject::LoadFromStream(Stream);
    ReadPen(Stream, Pen);
    ReadBrush(Stream, Brush);
    Points = ReadPoints(Stream);
}

void TKPPolygonObject::PaintTo(TCanvas &Canvas, double ScaleX, double ScaleY, int OffsetX, int OffsetY) {
    const std::vector<TPoint> points = MapPoints(Points, ScaleX, ScaleY, OffsetX, OffsetY);
    ApplyPen(Canvas, Pen, ScaleX);
    FromMetaBrush(Brush, *Canvas.GetBrush());
    Canvas.Polygon(points);
}

void TKPPolygonObject::Assign(const TKPGraphicObject *Source) {
    TKPGraphicObject::Assign(Source);
    const auto *source = dynamic_cast<const TKPPolygonObject *>(Source);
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

void TKPPolylineObject::SaveToStream(TStream &Stream) const {
    TKPGraphicObject::SaveToStream(Stream);
    WritePen(Stream, Pen);
    WritePoints(Stream, Points);
}

void TKPPolylineObject::LoadFromStream(TStream &Stream) {
    TKPGraphicObject::LoadFromStream(Stream);
    ReadPen(Stream, Pen);
    Points = ReadPoints(Stream);
}

void TKPPolylineObject::PaintTo(TCanvas &Canvas, double ScaleX, double ScaleY, int OffsetX, int OffsetY) {
    const std::vector<TPoint> points = MapPoints(Points, ScaleX, ScaleY, OffsetX, OffsetY);
    ApplyPen(Canvas, Pen, ScaleX);
    Canvas.GetBrush()->SetStyle(TBrushStyle::bsClear);
    Canvas.Polyline(points);
}

void TKPPolylineObject::Assign(const TKPGraphicObject *Source) {
    TKPGraphicObject::Assign(Source);
    const auto *source = dynamic_cast<const TKPPolylineObject *>(Source);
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

void TKPImageObject::SaveToStream(TStream &Stream) const {
    TKPGraphicObject::SaveToStream(Stream);
    StreamWriteString(Stream, Data);
    WriteUInt8(Stream, SnapWidth ? 1 : 0);
}

void TKPImageObject::LoadFromStream(TStream &Stream) {
    TKPGraphicObject::LoadFromStream(Stream);
    Data = StreamReadString(Stream);
    SnapWidth = StreamReadUInt8(Stream) != 0;
}

void TKPImageObject::PaintTo(TCanvas &Canvas, double ScaleX, double ScaleY, int OffsetX, int OffsetY) {
    CanvasStretchDraw(Canvas, MapBounds(ScaleX, ScaleY, OffsetX, OffsetY), Data, SnapWidth);
}

void TKPImageObject::Assign(const TKPGraphicObject *Source) {
    TKPGraphicObject::Assign(Source);
    const auto *source = dynamic_cast<const TKPImageObject *>(Source);
    if (source == nullptr)
        return;
    Data = source->Data;
    SnapWidth = source->SnapWidth;
}

// Clip objects keep their state in the page, which saves and restores it around painting.

void TKPSetClipRectObject::PaintTo(TCanvas &Canvas, double ScaleX, double ScaleY, int OffsetX, int OffsetY) {
    const TRect rect = MapBounds(ScaleX, ScaleY, OffsetX, OffsetY);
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
    CanvasSetClipRect(Canvas, Surface->LeaveClipRect());
}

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
    case TKPGraphicKind::gkNone:
        break;
    }
    return nullptr;
}

} // namespace kp
