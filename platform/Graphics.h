// The platform graphics: colours, pens, brushes and fonts, a canvas that draws with the framework's
// pixel conventions, bitmaps, icons and pictures that stream in the Windows BMP and ICO formats,
// and the outline metrics of a font. Everything runs over Qt (QPainter on a QImage at 96 dots per
// inch), but no Qt header is visible here: code outside platform/ sees only these classes.
//
// Pixel conventions kept from the framework: TextOut puts the top-left corner of the text cell at
// the point; text is drawn on the brush colour when the brush is solid; LineTo leaves out its end
// pixel; Rectangle, Ellipse and FillRect exclude their right and bottom edges.
#pragma once

#include "Classes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QFont;
class QImage;
class QPainter;
class QRectF;

namespace kp {

// ---------------------------------------------------------------------------------------------
// Points and rectangles

struct TPoint {
    int X = 0;
    int Y = 0;
    constexpr bool operator==(const TPoint &) const = default;
};

struct TSize {
    int cx = 0;
    int cy = 0;
    constexpr bool operator==(const TSize &) const = default;
};

// Right and Bottom are exclusive wherever a rectangle is drawn or filled. Any int edges are valid:
// Width and Height are taken in 64 bits and clamped to int, so extreme edges cannot overflow.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return ClampToInt(double(Right) - Left); }
    int Height() const { return ClampToInt(double(Bottom) - Top); }
    constexpr TPoint TopLeft() const { return {Left, Top}; }
    constexpr TPoint BottomRight() const { return {Right, Bottom}; }
    constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    constexpr bool Contains(TPoint p) const {
        return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom;
    }
    constexpr bool operator==(const TRect &) const = default;
};

using TPointArray = std::vector<TPoint>;

constexpr TPoint Point(int x, int y) {
    return {x, y};
}
constexpr TRect Rect(int left, int top, int right, int bottom) {
    return {left, top, right, bottom};
}
// The far edges are clamped to int rather than wrapping.
inline TRect Bounds(int left, int top, int width, int height) {
    return {left, top, ClampToInt(double(left) + width), ClampToInt(double(top) + height)};
}
// The overlap of two rectangles; false (and an all-zero rectangle) when they do not overlap.
bool IntersectRect(TRect &dest, const TRect &a, const TRect &b);
// The smallest rectangle holding both (an empty one counts as absent).
bool UnionRect(TRect &dest, const TRect &a, const TRect &b);
// Both clamp the moved edges to int.
void OffsetRect(TRect &r, int dx, int dy);
void InflateRect(TRect &r, int dx, int dy);

// ---------------------------------------------------------------------------------------------
// Colours: red + green * 256 + blue * 65536. System colours have the high byte 0xFF and an index
// into a fixed table in the low byte; clNone and clDefault are markers, not colours.

using TColor = int32_t;

constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);

constexpr TColor clScrollBar = clSystemColor | 0;
constexpr TColor clBackground = clSystemColor | 1;
constexpr TColor clActiveCaption = clSystemColor | 2;
constexpr TColor clInactiveCaption = clSystemColor | 3;
constexpr TColor clMenu = clSystemColor | 4;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowFrame = clSystemColor | 6;
constexpr TColor clMenuText = clSystemColor | 7;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clCaptionText = clSystemColor | 9;
constexpr TColor clActiveBorder = clSystemColor | 10;
constexpr TColor clInactiveBorder = clSystemColor | 11;
constexpr TColor clAppWorkSpace = clSystemColor | 12;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clInactiveCaptionText = clSystemColor | 19;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor cl3DDkShadow = clSystemColor | 21;
constexpr TColor cl3DLight = clSystemColor | 22;
constexpr TColor clInfoText = clSystemColor | 23;
constexpr TColor clInfoBk = clSystemColor | 24;
constexpr TColor clHotLight = clSystemColor | 26;
constexpr TColor clGradientActiveCaption = clSystemColor | 27;
constexpr TColor clGradientInactiveCaption = clSystemColor | 28;
constexpr TColor clMenuHighlight = clSystemColor | 29;
constexpr TColor clMenuBar = clSystemColor | 30;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clLtGray = 0xC0C0C0;
constexpr TColor clDkGray = 0x808080;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// System colours through the fixed table; every other value is returned unchanged.
TColor ColorToRGB(TColor color);
constexpr TColor RGB(int r, int g, int b) {
    return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}
constexpr int GetRValue(TColor c) {
    return c & 0xFF;
}
constexpr int GetGValue(TColor c) {
    return (c >> 8) & 0xFF;
}
constexpr int GetBValue(TColor c) {
    return (c >> 16) & 0xFF;
}
// Form-file names of colours ("clRed", "clBtnFace"); other values as "$00BBGGRR".
std::string ColorToString(TColor color);
bool IdentToColor(std::string_view ident, TColor &color); // case-insensitive
TColor StringToColor(std::string_view text);
// Calls proc with every colour name, standard colours first (for colour lists in editors).
void GetColorValues(
    const std::function<void(const std::string &)> &proc); // a name or a number; raises EConvertError

// ---------------------------------------------------------------------------------------------
// Pens, brushes and fonts

enum class TPenMode {
    pmBlack,
    pmWhite,
    pmNop,
    pmNot,
    pmCopy,
    pmNotCopy,
    pmMergePenNot,
    pmMaskPenNot,
    pmMergeNotPen,
    pmMaskNotPen,
    pmMerge,
    pmNotMerge,
    pmMask,
    pmNotMask,
    pmXor,
    pmNotXor
};
enum class TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum class TBrushStyle {
    bsSolid,
    bsClear,
    bsHorizontal,
    bsVertical,
    bsFDiagonal,
    bsBDiagonal,
    bsCross,
    bsDiagCross
};
enum class TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;
enum class TFontPitch { fpDefault, fpVariable, fpFixed };
using TFontCharset = uint8_t;

// The largest em, in pixels, the platform draws and measures a font at; a font asking for more
// is drawn at this size. Qt's metrics break past about 16,000 pixels (the ascent turns negative).
constexpr int MaxFontPixels = 8192;

constexpr TFontCharset ANSI_CHARSET = 0;
constexpr TFontCharset DEFAULT_CHARSET = 1;
constexpr TFontCharset SYMBOL_CHARSET = 2;
constexpr TFontCharset OEM_CHARSET = 255;

// Base of pens, brushes and fonts: OnChange fires after every change of value.
class TGraphicsObject : public TPersistent {
public:
    std::function<void(TObject *Sender)> OnChange;

protected:
    void Changed();
};

class TPen : public TGraphicsObject {
public:
    TPen() = default;
    void Assign(TPersistent *Source) override;
    TColor GetColor() const { return FColor; }
    void SetColor(TColor value);
    TPenMode GetMode() const { return FMode; }
    void SetMode(TPenMode value);
    TPenStyle GetStyle() const { return FStyle; }
    void SetStyle(TPenStyle value);
    // 0 draws as 1 pixel, as the framework's pens do.
    int GetWidth() const { return FWidth; }
    void SetWidth(int value);

private:
    TColor FColor = clBlack;
    TPenMode FMode = TPenMode::pmCopy;
    TPenStyle FStyle = TPenStyle::psSolid;
    int FWidth = 1;
};

class TBrush : public TGraphicsObject {
public:
    TBrush() = default;
    void Assign(TPersistent *Source) override;
    TColor GetColor() const { return FColor; }
    void SetColor(TColor value);
    TBrushStyle GetStyle() const { return FStyle; }
    void SetStyle(TBrushStyle value);

private:
    TColor FColor = clWhite;
    TBrushStyle FStyle = TBrushStyle::bsSolid;
};

// A new font is "Arial" (Liberation Sans through fontconfig) of height -11, 8 points at 96 dots
// per inch, in clWindowText.
// Height in pixels: negative for the em height (Height = -Round(Size * PixelsPerInch / 72)),
// positive for the cell height (ascent + descent). Size in points follows from Height and
// PixelsPerInch; changing PixelsPerInch keeps Height.
class TFont : public TGraphicsObject {
public:
    TFont();
    ~TFont() override;
    void Assign(TPersistent *Source) override;
    const std::string &GetName() const { return FName; }
    void SetName(const std::string &value);
    int GetSize() const;
    void SetSize(int value);
    int GetHeight() const { return FHeight; }
    void SetHeight(int value);
    int GetPixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int value);
    TFontCharset GetCharset() const { return FCharset; }
    void SetCharset(TFontCharset value);
    TColor GetColor() const { return FColor; }
    void SetColor(TColor value);
    TFontPitch GetPitch() const { return FPitch; }
    void SetPitch(TFontPitch value);
    TFontStyles GetStyle() const { return FStyle; }
    void SetStyle(TFontStyles value);
    // The pitch-and-family byte of the framework's logical font of the resolved face: pitch in
    // the low bits (1 fixed, 2 variable), family in the high nibble (0x10 roman, 0x20 swiss,
    // 0x30 modern).
    uint8_t GetPitchAndFamily() const;
    // True when every value (name without regard to case) equals other's.
    bool Equals(const TFont &other) const;
    // The same with the name as it is written: an Assign from other would change nothing.
    bool SameValues(const TFont &other) const;

private:
    // The resolved Qt font is built once per change, also from const calls on several threads:
    // only ToQFont (the platform layer's) reaches it, under the font's lock, and hands out a copy.
    struct Impl;
    friend struct TFontAccess;
    void FontChanged();
    bool SameValuesButName(const TFont &other) const;
    std::string FName = "Arial";
    int FHeight = -11;
    int FPixelsPerInch = 96;
    TFontCharset FCharset = DEFAULT_CHARSET;
    TColor FColor = clWindowText;
    TFontPitch FPitch = TFontPitch::fpDefault;
    TFontStyles FStyle;
    std::unique_ptr<Impl> FImpl;
};

// A text's width and a font's line height on the screen, as the canvas of a bitmap in that font
// measures them (texts of printable ASCII from the face's advances, measured once per face).
int ScreenTextWidth(const TFont &font, const std::string &text);
int ScreenTextHeight(const TFont &font);
TSize ScreenTextExtent(const TFont &font, const std::string &text); // both at once

// ---------------------------------------------------------------------------------------------
// Graphics

class TCanvas;

// A picture that draws itself into a rectangle of a canvas and streams in its own file format.
class TGraphic : public TPersistent {
public:
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual bool GetEmpty() const = 0;
    virtual bool GetTransparent() const { return FTransparent; }
    virtual void SetTransparent(bool value);
    // Stretches the picture into rect (nearest pixel, as the framework's stretching).
    virtual void Draw(TCanvas &canvas, const TRect &rect) const = 0;
    // The picture's own file format; LoadFromStream reads one file from the stream's position and
    // raises EInvalidGraphic for damaged data.
    virtual void LoadFromStream(TStream &stream) = 0;
    virtual void SaveToStream(TStream &stream) const = 0;
    void LoadFromFile(const std::string &fileName);
    void SaveToFile(const std::string &fileName) const;
    // The form-file form of the picture (a bitmap prefixes its BMP file with a 32-bit length).
    virtual void ReadData(TStream &stream) { LoadFromStream(stream); }
    virtual void WriteData(TStream &stream) const { SaveToStream(stream); }
    // A new empty graphic of the same class.
    virtual TGraphic *NewInstance() const = 0;
    // Form files keep the data form as the binary property "Data".
    void DefineProperties(TFiler *Filer) override;

    std::function<void(TObject *Sender)> OnChange;

protected:
    void Changed();
    bool FTransparent = false;
};

enum class TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum class TTransparentMode { tmAuto, tmFixed };

// A 32-bit bitmap. New pixels are white. With Transparent set, pixels of TransparentColor are
// left out when the bitmap is drawn; in tmAuto mode that colour is the bottom-left pixel's.
class TBitmap : public TGraphic {
public:
    TBitmap();
    TBitmap(int width, int height);
    ~TBitmap() override;
    void Assign(TPersistent *Source) override;
    int GetWidth() const override;
    int GetHeight() const override;
    void SetWidth(int value);
    void SetHeight(int value);
    // Keeps the pixels that stay inside; new ones are white.
    void SetSize(int width, int height);
    bool GetEmpty() const override;
    TCanvas *GetCanvas();
    TPixelFormat GetPixelFormat() const { return FPixelFormat; }
    void SetPixelFormat(TPixelFormat value) { FPixelFormat = value; } // the pixels stay 32-bit
    TColor GetTransparentColor() const;
    void SetTransparentColor(TColor value);
    TTransparentMode GetTransparentMode() const { return FTransparentMode; }
    void SetTransparentMode(TTransparentMode value);
    void SetTransparent(bool value) override;
    // Whether the pixels carry alpha (read from a BMP file with alpha, or made by
    // TransparencyToAlpha): such a bitmap saves its alpha with it and is drawn through it.
    bool GetAlphaChannel() const;
    // Keeps the transparency in the pixels, so that it survives streaming: with Transparent set,
    // the pixels of the transparent colour become fully transparent (their colour kept for readers
    // that ignore alpha) and every other pixel opaque; Transparent is then off. Without
    // Transparent nothing changes.
    void TransparencyToAlpha();
    void Draw(TCanvas &canvas, const TRect &rect) const override;
    // A Windows BMP file: saved as 32 bits per pixel (with an alpha mask when the bitmap has an
    // alpha channel), read in any of the usual depths.
    void LoadFromStream(TStream &stream) override;
    void SaveToStream(TStream &stream) const override;
    void ReadData(TStream &stream) override;
    void WriteData(TStream &stream) const override;
    TGraphic *NewInstance() const override { return new TBitmap; }
    // Row of pixels as 0xAARRGGBB words (alpha counts only with an alpha channel), top row 0;
    // nullptr outside.
    uint32_t *ScanLine(int row);
    const uint32_t *ScanLine(int row) const;
    // Writes the pixels as a PNG file (GraphicsPng.cpp); false when the file cannot be written.
    bool SaveToPngFile(const std::string &fileName) const;

    // For the platform layer: the pixels (QImage::Format_RGB32).
    QImage *Image();
    const QImage *Image() const;

private:
    struct Impl;
    std::unique_ptr<Impl> FImpl;
    TPixelFormat FPixelFormat = TPixelFormat::pfDevice;
    TTransparentMode FTransparentMode = TTransparentMode::tmAuto;
    TColor FTransparentColor = clDefault;
};

// An icon kept as the bytes of its ICO file: saving writes them back unchanged; drawing uses the
// file's first image.
class TIcon : public TGraphic {
public:
    TIcon();
    ~TIcon() override;
    void Assign(TPersistent *Source) override;
    int GetWidth() const override;
    int GetHeight() const override;
    bool GetEmpty() const override;
    void Draw(TCanvas &canvas, const TRect &rect) const override;
    void LoadFromStream(TStream &stream) override;
    void SaveToStream(TStream &stream) const override; // raises EInvalidGraphic when empty
    TGraphic *NewInstance() const override { return new TIcon; }
    const std::string &Data() const { return FData; }

    // For the platform layer: the decoded image (with alpha), nullptr when empty.
    const QImage *Image() const;

private:
    std::string FData;
    std::unique_ptr<QImage> FImage;
};

// Holds at most one graphic, its own copy.
class TPicture : public TPersistent {
public:
    TPicture();
    ~TPicture() override;
    // A picture or a graphic (copied); nullptr clears.
    void Assign(TPersistent *Source) override;
    TGraphic *GetGraphic() const { return FGraphic.get(); }
    void SetGraphic(const TGraphic *value);
    // The graphic as a bitmap or icon; a graphic of another class is replaced by an empty one.
    TBitmap *GetBitmap();
    TIcon *GetIcon();
    int GetWidth() const;
    int GetHeight() const;
    // ".ico" loads an icon, ".bmp" and any other image format Qt reads a bitmap; raises
    // EInvalidGraphic for an unknown extension or damaged file.
    void LoadFromFile(const std::string &fileName);
    // A picture file held in memory (a database field), its format told by its content: any
    // format Qt reads, as a bitmap. Raises EInvalidGraphic for bytes that hold no readable picture.
    void LoadFromBytes(const std::string &bytes);
    void SaveToFile(const std::string &fileName) const;
    // Form-file form: a short string with the graphic's class name, then its own data form.
    void ReadData(TStream &stream);
    void WriteData(TStream &stream) const;
    // Form files keep the data form as the binary property "Data".
    void DefineProperties(TFiler *Filer) override;

    std::function<void(TObject *Sender)> OnChange;

private:
    void SetOwned(std::unique_ptr<TGraphic> graphic);
    void Changed();
    std::unique_ptr<TGraphic> FGraphic;
};

// ---------------------------------------------------------------------------------------------
// Canvas

// Draws on a bitmap's pixels or, once AttachPainter is called, through a painter the platform
// layer owns (a printer page, a window). Pen, brush and font are read at each drawing call.
class TCanvas : public TPersistent {
public:
    TCanvas();
    ~TCanvas() override;

    TPen *GetPen() const { return FPen.get(); }
    void SetPen(TPen *value) { FPen->Assign(value); }
    TBrush *GetBrush() const { return FBrush.get(); }
    void SetBrush(TBrush *value) { FBrush->Assign(value); }
    TFont *GetFont() const { return FFont.get(); }
    void SetFont(TFont *value) { FFont->Assign(value); }

    TPoint GetPenPos() const { return FPenPos; }
    void SetPenPos(TPoint p) { FPenPos = p; }
    void MoveTo(int x, int y) { FPenPos = {x, y}; }
    // A line from the pen position to (x, y) without its end pixel; the pen position moves there.
    void LineTo(int x, int y);
    void Polyline(std::span<const TPoint> points);
    void Polygon(std::span<const TPoint> points);
    void Rectangle(int left, int top, int right, int bottom);
    void Rectangle(const TRect &r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    void Ellipse(int left, int top, int right, int bottom);
    void Ellipse(const TRect &r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
    // A rectangle with corners rounded by ellipses of cx x cy pixels.
    void RoundRect(int left, int top, int right, int bottom, int cx, int cy);
    void FillRect(const TRect &r);
    // A one-pixel frame in the brush colour.
    void FrameRect(const TRect &r);

    // The text cell's top-left corner at (x, y).
    void TextOut(int x, int y, const std::string &text);
    // TextOut at (x, y) clipped to r; a solid brush fills the whole of r first.
    void TextRect(const TRect &r, int x, int y, const std::string &text);
    int TextWidth(const std::string &text) const;
    int TextHeight(const std::string &text) const;
    TSize TextExtent(const std::string &text) const;

    void Draw(int x, int y, const TGraphic *graphic);
    void StretchDraw(const TRect &r, const TGraphic *graphic);
    // Copies (and stretches) source's pixels in sourceRect into dest.
    void CopyRect(const TRect &dest, TCanvas &source, const TRect &sourceRect);

    // -1 outside the canvas or on a canvas without pixels to read.
    TColor GetPixel(int x, int y) const;
    void SetPixel(int x, int y, TColor color);

    // Clipping: a new clip replaces the former one; an empty rectangle removes clipping.
    void SetClipRect(const TRect &r);
    void ResetClip();
    bool HasClip() const { return FHasClip; }
    // The clip's bounds, or the whole drawing area when nothing clips.
    TRect GetClipRect() const;

    // The drawing area: the bitmap's or the painter device's size.
    int GetWidth() const;
    int GetHeight() const;
    // The point of the drawing coordinates at the area's top-left pixel (0, 0 by default): a
    // canvas for part of a larger surface draws in the surface's coordinates.
    TPoint GetOrigin() const;
    void SetOrigin(TPoint Value);

    // For the platform layer: draw on the given bitmap's pixels (done by TBitmap) or through an
    // active painter (nullptr detaches). The canvas never ends the painter.
    void AttachBitmap(TBitmap *bitmap);
    void AttachPainter(QPainter *painter);
    QImage *Image() const;

    struct Impl;
    Impl &GetImpl() const { return *FImpl; }

private:
    // Ellipses and rounded rectangles: the fill, then the outline inset by half the pen.
    void CurvedShape(const TRect &Rect, const std::function<void(QPainter &, const QRectF &)> &Draw);

    std::unique_ptr<TPen> FPen;
    std::unique_ptr<TBrush> FBrush;
    std::unique_ptr<TFont> FFont;
    TPoint FPenPos;
    bool FHasClip = false;
    TRect FClip;
    std::unique_ptr<Impl> FImpl;
};

// ---------------------------------------------------------------------------------------------
// Font outline metrics

// Metrics of the face the platform resolves for a name and styles, at an em of 1000 units.
// Widths and FirstChar/LastChar are indexed by cp1252 character code.
struct TFontOutlineMetrics {
    bool HasOutline = false; // a scalable face with its own tables
    bool IsTrueType = false; // TrueType outlines (a "glyf" table)
    std::string FamilyName;  // the resolved face's family, e.g. "Liberation Sans" for "Arial"
    int FirstChar = 0;
    int LastChar = 0;
    std::array<int, 256> Widths{};
    int Ascent = 0;
    int Descent = 0;         // positive, below the baseline
    int InternalLeading = 0; // Ascent + Descent - 1000
    int CapHeight = 0;
    int XHeight = 0;
    int ItalicAngle = 0; // degrees, negative when leaning right
    TRect FontBBox;      // Left, Top (highest), Right, Bottom (lowest), y up
    int MaxWidth = 0;
    int AvgWidth = 0;
    int StemV = 0;
};

// HasOutline is false (and the rest zero) when the face is not scalable.
TFontOutlineMetrics GetFontOutlineMetrics(const std::string &name, TFontStyles styles);

// What the face a name and styles resolve to is like, read from its own shapes (a Type 1 face has
// no tables to ask): every letter as wide, feet on its capital I, and its ascent per 1000 of em.
struct TFontKind {
    bool FixedPitch = false;
    bool Serif = false;
    int Ascent = 0;
};
TFontKind GetFontKind(const std::string &name, TFontStyles styles);

// Where the painter draws a font's lines, in pixels of the font's own size: the ascent and
// descent, the height of a text cell, and the centre of the underline below and of the
// strike-out above the baseline, both LineWidth thick.
struct TFontLineMetrics {
    double Ascent = 0;
    double Descent = 0;
    int Height = 0;
    double UnderlineOffset = 0;
    double StrikeOutOffset = 0;
    double LineWidth = 1;
};
TFontLineMetrics GetFontLineMetrics(const TFont &font);

// The face that draws a character of a font: the font's own face, or the one the painter falls
// back to when it lacks the character. Weight runs from 100 (thin) to 900 (black), 400 regular.
struct TFontFace {
    std::string Family;
    int Weight = 400;
    bool Italic = false;
    bool operator==(const TFontFace &) const = default;
};
TFontFace GetCharacterFace(const std::string &name, TFontStyles styles, char32_t ch);

// Registers the graphics classes, their enumerations and the colour and charset names with the
// runtime type information, so that fonts, pens and brushes save in form files. Idempotent.
void RegisterGraphicsClasses();

// Makes sure the Qt application exists (fonts need it); without a display it runs on the
// offscreen platform. It must first be reached on the main thread (EThread otherwise). The
// graphics call this themselves; hosts need not.
void EnsureGuiApplication();

} // namespace kp
