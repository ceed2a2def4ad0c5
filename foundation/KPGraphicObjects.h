// The graphic objects of the page metafile. A prepared page is recorded, not drawn: every drawing
// call on a page appends one object that describes a single drawing operation with its own copies
// of pen, brush and font. Objects write and read themselves as page-stream payloads, paint
// themselves onto any canvas at any scale, clone themselves onto another page and move and scale
// themselves. This header also holds the metafile's attribute records, its one-byte codes and the
// process-wide group counter. The canvas bridge (KPMetaVCL) converts between these codes and the
// platform canvas; the page (KPGraphicSurface) owns the objects.
#pragma once

#include "platform/Classes.h"
#include "platform/Graphics.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kp {

class TKPGraphicObject;
class TKPByteWriter;
class TKPByteReader;

// Attribute records. Coordinates are page pixels at 96 per inch.

struct TKPMetaColor {
    uint8_t Red = 0;
    uint8_t Green = 0;
    uint8_t Blue = 0;
    bool operator==(const TKPMetaColor &) const = default;
};

// Right and Bottom are exclusive, as on the platform canvas.
struct TKPMetaRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool operator==(const TKPMetaRect &) const = default;
};

struct TKPMetaPoint {
    int X = 0;
    int Y = 0;
    bool operator==(const TKPMetaPoint &) const = default;
};

using TKPMetaPointArray = std::vector<TKPMetaPoint>;

TKPMetaColor MetaColor(uint8_t Red, uint8_t Green, uint8_t Blue);
TKPMetaRect MetaRect(int Left, int Top, int Right, int Bottom);
TKPMetaPoint MetaPoint(int X, int Y);

// The metafile's codes are plain bytes (and 16 bits for the text flags) because they come from
// streams: a reader must carry any value, and the canvas bridge maps unknown codes to defaults.
//   pen mode:   platform pen mode ordinal + 1 (1 black ... 5 copy ... 15 xor, 16 not-xor)
//   pen style:  1 solid, 2 dash, 3 dot, 4 dash-dot, 5 dash-dot-dot, 6 clear, 7 inside-frame
//   brush:      1 solid, 2 clear, 3 horizontal, 4 vertical, 5 f-diagonal, 6 b-diagonal, 7 cross,
//               8 diagonal cross
//   pitch:      1 default, 2 variable, 3 fixed
//   font style: bits 1 bold, 2 italic, 4 underline, 8 strike-out
//   alignment:  1 left, 2 right, 3 centre, 4 justify
//   layout:     1 top, 2 bottom, 3 centre, 4 justify
//   orientation 1 portrait, 2 landscape
using TKPMetaPenMode = uint8_t;
using TKPMetaPenStyle = uint8_t;
using TKPMetaBrushStyle = uint8_t;
using TKPMetaFontPitch = uint8_t;
using TKPMetaFontStyles = uint8_t;
using TKPMetaTextAlignment = uint8_t;
using TKPMetaTextLayout = uint8_t;
using TKPMetaTextFlags = uint16_t;
using TKPMetaOrientation = uint8_t;

// Text flag bits: drawn at the origin without clipping; a page break must not cut the text.
inline constexpr TKPMetaTextFlags tfUnclipped = 1;
inline constexpr TKPMetaTextFlags tfNoBreak = 4;
// Flags recorded by TextOut and by TextRect.
inline constexpr TKPMetaTextFlags tfTextOut = tfUnclipped | tfNoBreak;
inline constexpr TKPMetaTextFlags tfTextRect = tfNoBreak;

// The codes by name, for readers of pages (filters, preview) that test for one of them.
inline constexpr TKPMetaPenMode pmNop = 3;
inline constexpr TKPMetaPenMode pmCopy = 5;
inline constexpr TKPMetaPenStyle mpsSolid = 1;
inline constexpr TKPMetaPenStyle mpsDash = 2;
inline constexpr TKPMetaPenStyle mpsDot = 3;
inline constexpr TKPMetaPenStyle mpsDashDot = 4;
inline constexpr TKPMetaPenStyle mpsDashDotDot = 5;
inline constexpr TKPMetaPenStyle mpsClear = 6;
inline constexpr TKPMetaPenStyle mpsInsideFrame = 7;
inline constexpr TKPMetaBrushStyle mbsSolid = 1;
inline constexpr TKPMetaBrushStyle mbsClear = 2;
inline constexpr TKPMetaFontPitch mfpDefault = 1;
inline constexpr TKPMetaFontPitch mfpVariable = 2;
inline constexpr TKPMetaFontPitch mfpFixed = 3;
inline constexpr TKPMetaFontStyles mfsBold = 1;
inline constexpr TKPMetaFontStyles mfsItalic = 2;
inline constexpr TKPMetaFontStyles mfsUnderline = 4;
inline constexpr TKPMetaFontStyles mfsStrikeOut = 8;
inline constexpr TKPMetaTextAlignment mtaLeft = 1;
inline constexpr TKPMetaTextAlignment mtaRight = 2;
inline constexpr TKPMetaTextAlignment mtaCenter = 3;
inline constexpr TKPMetaTextAlignment mtaJustify = 4;
inline constexpr TKPMetaTextLayout mtlTop = 1;
inline constexpr TKPMetaTextLayout mtlBottom = 2;
inline constexpr TKPMetaTextLayout mtlCenter = 3;
inline constexpr TKPMetaTextLayout mtlJustify = 4;
inline constexpr TKPMetaOrientation moPortrait = 1;
inline constexpr TKPMetaOrientation moLandscape = 2;

// Outline metrics of a font at an em of 1000 units, filled by FontGetMetrics (KPMetaVCL).
struct TKPMetaFontDescriptor {
    std::string Name;
    std::string Styles;
    int Flags = 0;
    TKPMetaRect FontBBox;
    int MissingWidth = 0;
    int StemV = 0;
    int StemH = 0;
    int ItalicAngle = 0;
    int CapHeight = 0;
    int XHeight = 0;
    int Ascent = 0;
    int Descent = 0;
    int Leading = 0;
    int MaxWidth = 0;
    int AvgWidth = 0;
};

struct TKPMetaFontMetrics {
    bool TrueType = false;
    std::string BaseFont;
    int FirstChar = 0;
    int LastChar = 0;
    std::array<int, 256> Widths{};
    TKPMetaFontDescriptor FontDescriptor;
};

// The page as its graphic objects see it. The page surface implements this; objects reach their
// page only through it, so they can be built, streamed and painted before (and apart from) the
// page itself.
class TKPCustomGraphicSurface : public TObject {
public:
    // Called by every object's constructor: append Obj to the page's drawing list, which owns it.
    virtual void AddObject(TKPGraphicObject *Obj) = 0;
    // Called by every object's destructor: take Obj out of the list without freeing it. A page
    // that is freeing its objects must tolerate the call for an object it already took out.
    virtual void RemoveObject(TKPGraphicObject *Obj) = 0;

    // The page's font-name table: the entry at Index ("" when out of range, as from a damaged
    // stream), and the index of Name (compared without regard to case), appended when absent.
    virtual std::string GetFontName(int Index) const = 0;
    virtual int AddFontName(const std::string &Name) = 0;

    // Name=Value lines: the page's own macros, and its store's report macros (null when the page
    // belongs to no store).
    virtual const TStrings *GetPageMacros() const = 0;
    virtual const TStrings *GetStoreMacros() const = 0;

    // Clip state while the page paints. A set-clip object saves the current clip rectangle on the
    // page's stack and makes Rect current; a reset-clip object pops the stack into the current
    // rectangle and returns it (an empty stack raises the list's index error).
    virtual void EnterClipRect(const TRect &Rect) = 0;
    virtual TRect LeaveClipRect() = 0;
};

// Descriptors: the pen, brush and font recorded with an object, owned by it.

class TKPMetaPen : public TObject {
public:
    explicit TKPMetaPen(TObject *AOwner = nullptr) : FOwner(AOwner) {}
    TKPMetaColor GetColor() const { return FColor; }
    void SetColor(const TKPMetaColor &Value) { FColor = Value; }
    TKPMetaPenMode GetMode() const { return FMode; }
    void SetMode(TKPMetaPenMode Value) { FMode = Value; }
    TKPMetaPenStyle GetStyle() const { return FStyle; }
    void SetStyle(TKPMetaPenStyle Value) { FStyle = Value; }
    int GetWidth() const { return FWidth; }
    void SetWidth(int Value) { FWidth = Value; }
    TObject *GetOwner() const { return FOwner; }

    void Assign(const TKPMetaPen &Source);
    // Width 0 stays 0; any other width becomes max(Round(Width * Scale), 1).
    void Inflate(double Scale);

private:
    TObject *FOwner;
    TKPMetaColor FColor;
    TKPMetaPenMode FMode = 5;
    TKPMetaPenStyle FStyle = 1;
    int FWidth = 0;
};

class TKPMetaBrush : public TObject {
public:
    explicit TKPMetaBrush(TObject *AOwner = nullptr) : FOwner(AOwner) {}
    TKPMetaColor GetColor() const { return FColor; }
    void SetColor(const TKPMetaColor &Value) { FColor = Value; }
    TKPMetaBrushStyle GetStyle() const { return FStyle; }
    void SetStyle(TKPMetaBrushStyle Value) { FStyle = Value; }
    TObject *GetOwner() const { return FOwner; }

    void Assign(const TKPMetaBrush &Source);

private:
    TObject *FOwner;
    TKPMetaColor FColor;
    TKPMetaBrushStyle FStyle = 1;
};

// The font keeps no name of its own: NameIndex points into the font-name table of the page that
// owns its object, so a page stores every name once. GetName and SetName therefore need an owner
// that is on a page; without one GetName gives "" and SetName raises EInvalidOperation.
class TKPMetaFont : public TObject {
public:
    explicit TKPMetaFont(TKPGraphicObject *AOwner = nullptr) : FOwner(AOwner) {}
    std::string GetName() const;
    void SetName(const std::string &Value);
    int GetNameIndex() const { return FNameIndex; }
    void SetNameIndex(int Value) { FNameIndex = Value; }
    uint8_t GetCharset() const { return FCharset; }
    void SetCharset(uint8_t Value) { FCharset = Value; }
    TKPMetaColor GetColor() const { return FColor; }
    void SetColor(const TKPMetaColor &Value) { FColor = Value; }
    int GetHeight() const { return FHeight; }
    void SetHeight(int Value) { FHeight = Value; }
    TKPMetaFontPitch GetPitch() const { return FPitch; }
    void SetPitch(TKPMetaFontPitch Value) { FPitch = Value; }
    int GetPixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int Value) { FPixelsPerInch = Value; }
    int GetSize() const { return FSize; }
    void SetSize(int Value) { FSize = Value; }
    TKPMetaFontStyles GetStyle() const { return FStyle; }
    void SetStyle(TKPMetaFontStyles Value) { FStyle = Value; }
    TKPGraphicObject *GetOwner() const { return FOwner; }

    // Copies every field; the name goes through GetName/SetName so that it is entered in the
    // table of this font's page.
    void Assign(const TKPMetaFont &Source);

private:
    TKPCustomGraphicSurface *OwnerSurface() const;

    TKPGraphicObject *FOwner;
    int FPixelsPerInch = 72;
    uint8_t FCharset = 0;
    TKPMetaColor FColor;
    int FHeight = 0;
    int FNameIndex = 0;
    TKPMetaFontPitch FPitch = 1;
    int FSize = 0;
    TKPMetaFontStyles FStyle = 0;
};

// Stream ids of the eleven kinds (the kind byte of the page stream).
enum class TKPGraphicKind : uint8_t {
    gkNone = 0,
    gkPixel = 1,
    gkLine = 2,
    gkRectangle = 3,
    gkText = 4,
    gkFillRect = 5,
    gkEllipse = 6,
    gkPolygon = 7,
    gkPolyline = 8,
    gkImage = 9,
    gkSetClipRect = 10,
    gkResetClipRect = 11,
};

// One recorded drawing operation. The constructor appends the object to its page (when given one),
// the destructor takes it out again; the page owns its objects.
class TKPGraphicObject : public TObject {
public:
    explicit TKPGraphicObject(TKPCustomGraphicSurface *ASurface);
    ~TKPGraphicObject() override;
    // Objects come and go by the hundred per page (recorded, moved, read back, freed): their
    // blocks are kept for reuse, by size, instead of going back to the heap each time.
    static void *operator new(size_t Size);
    static void operator delete(void *Block, size_t Size) noexcept;

    // The kind's stream id; a subclass of a kind keeps its base kind's id.
    virtual TKPGraphicKind GetKind() const { return TKPGraphicKind::gkNone; }
    // A new object of the same kind, with default fields, appended to ASurface (the virtual
    // constructor that Clone and the page-stream reader use).
    virtual TKPGraphicObject *CreateInstance(TKPCustomGraphicSurface *ASurface) const = 0;
    // The payload in the page stream: written to and read from bytes in memory by each kind; the
    // stream forms write the payload in one piece and read it from the stream's position.
    virtual void WritePayload(TKPByteWriter &Writer) const;
    virtual void ReadPayload(TKPByteReader &Reader);
    void SaveToStream(TStream &Stream) const;
    void LoadFromStream(TStream &Stream);
    virtual void PaintTo(TCanvas &Canvas, double ScaleX, double ScaleY, int OffsetX, int OffsetY) = 0;
    // Copies the fields of Source; the own fields of a kind only when Source is of that kind.
    virtual void Assign(const TKPGraphicObject *Source);
    virtual void Offset(int DX, int DY);
    virtual void Inflate(double ScaleX, double ScaleY);

    // A copy on ASurface (owned by it); moving or scaling the copy leaves this object alone.
    TKPGraphicObject *Clone(TKPCustomGraphicSurface *ASurface) const;

    TKPCustomGraphicSurface *Surface;
    TKPMetaRect BoundsRect;
    int GroupId;
    int SourceId = 0;
    int Tag = 0; // neither stored nor copied: free for a reader of the page

protected:
    // The mapped edges of BoundsRect on the target canvas.
    TRect MapBounds(double ScaleX, double ScaleY, int OffsetX, int OffsetY) const;
};

// The eleven kinds. Each declares its kind and virtual constructor through this template.
template <typename Derived, TKPGraphicKind Kind, typename Base = TKPGraphicObject>
class TKPGraphicObjectKind : public Base {
public:
    using Base::Base;
    TKPGraphicKind GetKind() const override { return Kind; }
    TKPGraphicObject *CreateInstance(TKPCustomGraphicSurface *ASurface) const override {
        return new Derived(ASurface);
    }
};

class TKPPixelObject : public TKPGraphicObjectKind<TKPPixelObject, TKPGraphicKind::gkPixel> {
public:
    using TKPGraphicObjectKind::TKPGraphicObjectKind;
    void WritePayload(TKPByteWriter &Writer) const override;
    void ReadPayload(TKPByteReader &Reader) override;
    void PaintTo(TCanvas &Canvas, double ScaleX, double ScaleY, int OffsetX, int OffsetY) override;
    void Assign(const TKPGraphicObject *Source) override;

    TKPMetaColor Color;
};

class TKPLineObject : public TKPGraphicObjectKind<TKPLineObject, TKPGraphicKind::gkLine> {
public:
    using TKPGraphicObjectKind::TKPGraphicObjectKind;
    void WritePayload(TKPByteWriter &Writer) const override;
    void ReadPayload(TKPByteReader &Reader) override;
    void PaintTo(TCanvas &Canvas, double ScaleX, double ScaleY, int OffsetX, int OffsetY) override;
    void Assign(const TKPGraphicObject *Source) override;
    void Offset(int DX, int DY) override;
    void Inflate(double ScaleX, double ScaleY) override;
    void SetPen(const TKPMetaPen &Value) { Pen.Assign(Value); }
    void SetBrush(const TKPMetaBrush &Value) { Brush.Assign(Value); }

    TKPMetaPoint FromPoint;
    TKPMetaPoint ToPoint;
    TKPMetaPen Pen{this};
    // Applied while the line is drawn: it fills the gaps of a styled wide line.
    TKPMetaBrush Brush{this};
};

// Rectangles and ellipses: a pen and a brush over the bounds; only their painting differs.
class TKPPenBrushObject : public TKPGraphicObject {
public:
    using TKPGraphicObject::TKPGraphicObject;
    void WritePayload(TKPByteWriter &Writer) const override;
    void ReadPayload(TKPByteReader &Reader) override;
    void Assign(const TKPGraphicObject *Source) override; // pen and brush from the same kind only
    void Inflate(double ScaleX, double ScaleY) override;
    void SetPen(const TKPMetaPen &Value) { Pen.Assign(Value); }
    void SetBrush(const TKPMetaBrush &Value) { Brush.Assign(Value); }

    TKPMetaPen Pen{this};
    TKPMetaBrush Brush{this};
};

class TKPRectangleObject
    : public TKPGraphicObjectKind<TKPRectangleObject, TKPGraphicKind::gkRectangle, TKPPenBrushObject> {
public:
    using TKPGraphicObjectKind::TKPGraphicObjectKind;
    void PaintTo(TCanvas &Canvas, double ScaleX, double ScaleY, int OffsetX, int OffsetY) override;
};

class TKPTextObject : public TKPGraphicObjectKind<TKPTextObject, TKPGraphicKind::gkText> {
public:
    using TKPGraphicObjectKind::TKPGraphicObjectKind;
    void WritePayload(TKPByteWriter &Writer) const override;
    void ReadPayload(TKPByteReader &Reader) override;
    void PaintTo(TCanvas &Canvas, double ScaleX, double ScaleY, int OffsetX, int OffsetY) override;
    void Assign(const TKPGraphicObject *Source) override;
    void Offset(int DX, int DY) override;
    void Inflate(double ScaleX, double ScaleY) override;
    void SetBrush(const TKPMetaBrush &Value) { Brush.Assign(Value); }
    void SetFont(const TKPMetaFont &Value) { Font.Assign(Value); }

    // Text with its macros expanded from the page's and its store's macros; Text keeps the macros.
    std::string GetDisplayText() const;
    void TranslateMacros(std::string &AText) const;

    // The background; style 2 (clear) means none.
    TKPMetaBrush Brush{this};
    TKPMetaFont Font{this};
    std::string Text;
    TKPMetaPoint Origin;
    TKPMetaTextAlignment Alignment = 1;
    TKPMetaTextLayout Layout = 1;
    TKPMetaTextFlags TextFlags = tfTextOut;
};

class TKPFillRectObject : public TKPGraphicObjectKind<TKPFillRectObject, TKPGraphicKind::gkFillRect> {
public:
    using TKPGraphicObjectKind::TKPGraphicObjectKind;
    void WritePayload(TKPByteWriter &Writer) const override;
    void ReadPayload(TKPByteReader &Reader) override;
    void PaintTo(TCanvas &Canvas, double ScaleX, double ScaleY, int OffsetX, int OffsetY) override;
    void Assign(const TKPGraphicObject *Source) override;
    void SetBrush(const TKPMetaBrush &Value) { Brush.Assign(Value); }

    TKPMetaBrush Brush{this};
};

class TKPEllipseObject
    : public TKPGraphicObjectKind<TKPEllipseObject, TKPGraphicKind::gkEllipse, TKPPenBrushObject> {
public:
    using TKPGraphicObjectKind::TKPGraphicObjectKind;
    void PaintTo(TCanvas &Canvas, double ScaleX, double ScaleY, int OffsetX, int OffsetY) override;
};

class TKPPolygonObject : public TKPGraphicObjectKind<TKPPolygonObject, TKPGraphicKind::gkPolygon> {
public:
    using TKPGraphicObjectKind::TKPGraphicObjectKind;
    void WritePayload(TKPByteWriter &Writer) const override;
    void ReadPayload(TKPByteReader &Reader) override;
    void PaintTo(TCanvas &Canvas, double ScaleX, double ScaleY, int OffsetX, int OffsetY) override;
    void Assign(const TKPGraphicObject *Source) override;
    void Offset(int DX, int DY) override;
    void Inflate(double ScaleX, double ScaleY) override;
    void SetPen(const TKPMetaPen &Value) { Pen.Assign(Value); }
    void SetBrush(const TKPMetaBrush &Value) { Brush.Assign(Value); }

    TKPMetaPen Pen{this};
    TKPMetaBrush Brush{this};
    TKPMetaPointArray Points;
};

class TKPPolylineObject : public TKPGraphicObjectKind<TKPPolylineObject, TKPGraphicKind::gkPolyline> {
public:
    using TKPGraphicObjectKind::TKPGraphicObjectKind;
    void WritePayload(TKPByteWriter &Writer) const override;
    void ReadPayload(TKPByteReader &Reader) override;
    void PaintTo(TCanvas &Canvas, double ScaleX, double ScaleY, int OffsetX, int OffsetY) override;
    void Assign(const TKPGraphicObject *Source) override;
    void Offset(int DX, int DY) override;
    void Inflate(double ScaleX, double ScaleY) override;
    void SetPen(const TKPMetaPen &Value) { Pen.Assign(Value); }

    TKPMetaPen Pen{this};
    TKPMetaPointArray Points;
};

class TKPImageObject : public TKPGraphicObjectKind<TKPImageObject, TKPGraphicKind::gkImage> {
public:
    using TKPGraphicObjectKind::TKPGraphicObjectKind;
    void WritePayload(TKPByteWriter &Writer) const override;
    void ReadPayload(TKPByteReader &Reader) override;
    void PaintTo(TCanvas &Canvas, double ScaleX, double ScaleY, int OffsetX, int OffsetY) override;
    void Assign(const TKPGraphicObject *Source) override;

    // Tagged picture data: "NIL", or "BMP" / "ICO" followed by the picture's own stream.
    std::string Data;
    // Stretch only by whole picture widths plus one pixel (see CanvasStretchDraw).
    bool SnapWidth = false;
};

class TKPSetClipRectObject
    : public TKPGraphicObjectKind<TKPSetClipRectObject, TKPGraphicKind::gkSetClipRect> {
public:
    using TKPGraphicObjectKind::TKPGraphicObjectKind;
    void PaintTo(TCanvas &Canvas, double ScaleX, double ScaleY, int OffsetX, int OffsetY) override;
};

class TKPResetClipRectObject
    : public TKPGraphicObjectKind<TKPResetClipRectObject, TKPGraphicKind::gkResetClipRect> {
public:
    using TKPGraphicObjectKind::TKPGraphicObjectKind;
    void PaintTo(TCanvas &Canvas, double ScaleX, double ScaleY, int OffsetX, int OffsetY) override;
};

// A new default object of the kind with that stream id, appended to ASurface; null for an id that
// names none of the eleven kinds.
TKPGraphicObject *CreateGraphicObject(TKPGraphicKind Kind, TKPCustomGraphicSurface *ASurface);

// Adds one to the process-wide group counter and returns the new value. Objects take the
// counter's current value when they are created (0 before the first call).
int NewGroupId();

// The points' bounding box grown by one pixel on every side; an empty list gives an empty rect.
TKPMetaRect GetPointsBounds(const TKPMetaPointArray &Points);

// Expands {Name} macros in Text: a name (verbatim, matched without regard to case) is looked up
// in PageMacros, then StoreMacros (either may be null). An unknown name stays as it is and the
// scan goes on after its "}"; an inserted value is not scanned again; an unclosed "{" ends the scan.
void TranslateMacros(std::string &Text, const TStrings *PageMacros, const TStrings *StoreMacros);

} // namespace kp
