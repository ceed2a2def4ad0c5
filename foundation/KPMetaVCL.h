// The canvas bridge: the only place where the page metafile's codes, records and descriptors meet
// the platform canvas. ToMeta conversions run while a page is recorded, FromMeta conversions while
// it is painted, printed or exported; the canvas routines (text in a rectangle with justification,
// dashed wide lines, pictures from tagged data, clipping, font outline metrics, a font's descent)
// are shared by page painting, the spool filter, the text controls and the export filters. The
// unit keeps no state, so a background run may call it on its worker thread.
#pragma once

#include "foundation/KPGraphicObjects.h"
#include "platform/Graphics.h"

#include <memory>
#include <span>
#include <string>

namespace kp {

// Record copies.
TKPMetaRect ToMetaRect(const TRect &Rect);
TRect FromMetaRect(const TKPMetaRect &Rect);
TKPMetaPoint ToMetaPoint(const TPoint &Point);
TPoint FromMetaPoint(const TKPMetaPoint &Point);
TKPMetaPointArray ToMetaPointArray(std::span<const TPoint> Points);
TPointArray FromMetaPointArray(const TKPMetaPointArray &Points);

// Value conversions. Every ToMeta maps a value it does not know to its type's default code, every
// FromMeta maps an unknown code to the platform's default value.
TKPMetaColor ToMetaColor(TColor Color); // system colours resolved to RGB
TColor FromMetaColor(const TKPMetaColor &Color);
TKPMetaPenMode ToMetaPenMode(TPenMode Mode);
TPenMode FromMetaPenMode(TKPMetaPenMode Mode);
TKPMetaPenStyle ToMetaPenStyle(TPenStyle Style);
TPenStyle FromMetaPenStyle(TKPMetaPenStyle Style);
TKPMetaBrushStyle ToMetaBrushStyle(TBrushStyle Style);
TBrushStyle FromMetaBrushStyle(TKPMetaBrushStyle Style);
uint8_t ToMetaFontCharset(TFontCharset Charset);
TFontCharset FromMetaFontCharset(uint8_t Charset);
TKPMetaFontPitch ToMetaFontPitch(TFontPitch Pitch);
TFontPitch FromMetaFontPitch(TKPMetaFontPitch Pitch);
TKPMetaFontStyles ToMetaFontStyles(TFontStyles Styles);
TFontStyles FromMetaFontStyles(TKPMetaFontStyles Styles);
// Alignment ordinals 0 left, 1 right, 2 centre, 3 justify; layout ordinals 0 top, 1 centre,
// 2 bottom, 3 justify (the report's enumerations). Note that the layout codes put bottom before
// centre.
TKPMetaTextAlignment ToMetaTextAlignment(int Alignment);
int FromMetaTextAlignment(TKPMetaTextAlignment Alignment);
TKPMetaTextLayout ToMetaTextLayout(int Layout);
int FromMetaTextLayout(TKPMetaTextLayout Layout);

// Object conversions, changing the target in place.
void ToMetaPen(const TPen &Pen, TKPMetaPen &MetaPen);
void ToMetaBrush(const TBrush &Brush, TKPMetaBrush &MetaBrush);
// The name is entered in the font-name table of the descriptor's page.
void ToMetaFont(const TFont &Font, TKPMetaFont &MetaFont);
// The width is copied unscaled; callers scale it with PenInflate.
void FromMetaPen(const TKPMetaPen &MetaPen, TPen &Pen);
void FromMetaBrush(const TKPMetaBrush &MetaBrush, TBrush &Brush);
// Size := Round(meta size * Factor * meta pixels per inch / Font's pixels per inch), either
// pixels-per-inch of 0 counting as 96. The height is not copied.
void FromMetaFont(const TKPMetaFont &MetaFont, TFont &Font, double Factor);

// Tagged picture data: "NIL"; "BMP" + a BMP file; "ICO" + an ICO file. A graphic of any other
// class is drawn onto a bitmap of its size and stored as "BMP".
std::string ToMetaGraphic(const TGraphic *Graphic);
// Null for empty data, "NIL" and an unknown tag; a damaged picture raises the platform's error.
std::unique_ptr<TGraphic> FromMetaGraphic(const std::string &Data);

// Called around painting a page on a canvas; they do nothing.
void CanvasStart(TCanvas &Canvas);
void CanvasStop(TCanvas &Canvas);

// The new clip replaces the former one; an empty rectangle removes clipping.
void CanvasSetClipRect(TCanvas &Canvas, const TRect &Rect);
void CanvasResetClipRect(TCanvas &Canvas);
void CanvasGetClipRect(TCanvas &Canvas, TRect &Rect);

// Text in Rect by the metafile's alignment and layout codes (X and Y where they say left and top),
// justified by widening word gaps for alignment 4; drawn at the computed point without clipping
// when TextFlags has tfUnclipped, else clipped to Rect. Uses the canvas's font and brush as set.
void CanvasTextRectEx(TCanvas &Canvas, const TRect &Rect, int X, int Y, std::string Text,
                      TKPMetaTextAlignment Alignment, TKPMetaTextLayout Layout, TKPMetaTextFlags TextFlags);

// A line from the pen position to (X, Y). Styled pens wider than one pixel get dashes of their own
// (units of 4 x the pen width) over a solid underlay in the brush colour unless the brush is clear.
void CanvasLineToEx(TCanvas &Canvas, int X, int Y);

// Decodes the tagged data and stretches the picture into Rect. With SnapWidth the width is cut to
// a whole number of picture widths plus one pixel.
void CanvasStretchDraw(TCanvas &Canvas, const TRect &Rect, const std::string &Data, bool SnapWidth);
void CanvasSetRectData(TCanvas &Canvas, const TRect &Rect, const std::string &Data, bool SnapWidth);
// Tagged data ("BMP") of that part of the canvas.
std::string CanvasGetRectData(TCanvas &Canvas, const TRect &Rect);
TColor CanvasGetPixels(TCanvas &Canvas, int X, int Y);

// Widths above 1 become max(Trunc(width * Factor), 1); others stay.
void PenInflate(TPen &Pen, double Factor);

// Outline metrics of the face the platform resolves for Name at an em of 1000 units. Entries of
// Widths outside FirstChar..LastChar are left as they were. Raises Exception "Invalid font for
// GetOutlineTextMetrics" for a face without outline metrics and "GetOutlineTextMetrics failed"
// when its tables cannot be read.
void FontGetMetrics(const std::string &Name, TFontStyles Styles, TKPMetaFontMetrics &Metrics);
// The same from outline metrics the platform already answered for Name and Styles.
void FontMetricsFromOutline(const std::string &Name, TFontStyles Styles, const TFontOutlineMetrics &Outline,
                            TKPMetaFontMetrics &Metrics);

// Pixels below the baseline of the canvas font's "L": all-black rows under its lowest lit row.
int CanvasGetDescent(TCanvas &Canvas);

} // namespace kp
