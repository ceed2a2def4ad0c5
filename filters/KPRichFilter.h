// The RTF save filter: writes the pages of a page store as one RTF document. Every page becomes a
// run of absolutely positioned items anchored to that page: each text a positioned paragraph
// frame, each line, rectangle, ellipse, polygon, polyline, pixel and filled rectangle an RTF
// drawing object, each picture a positioned frame holding a Windows metafile that carries it as
// an 8-bit device-independent bitmap. Pages are separated by page breaks, and the items of a page
// are written from its top down, left to right.
//
// The body is written to a temporary work file while the pages come in; the end of the document
// writes the header, the font table and the paper size, copies the body and closes the document,
// beside the target under a temporary name that takes the target's name once it is complete.
// Texts beyond ASCII are written as \'hh in code page 1252, or as \uN where it has no such
// character.
//
// KPRichFilter.cpp holds the component, the document and the texts and drawing objects;
// KPRichFilterPicture.cpp the pictures.
#pragma once

#include "filters/KPFileOutput.h"
#include "filters/KPFilters.h"
#include "foundation/KPGraphicObjects.h"
#include "platform/Classes.h"
#include "platform/Graphics.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace kp {

class TKPGraphicSurface;

// Registers the filter with its published properties.
void RegisterKPRichFilterClasses();

class TKPRichFilter : public TKPCustomSaveFilter {
public:
    explicit TKPRichFilter(TComponent *AOwner);
    ~TKPRichFilter() override;

    // Page pixels as twips, and as the metafile picture's hundredths of a millimetre.
    static int64_t Twips(int64_t Pixels) { return Pixels * 15; }
    static int64_t PictureUnits(int64_t Pixels);
    // Text as RTF text: "\", "{" and "}" escaped, characters beyond ASCII as \'hh (code page
    // 1252) or \uN, tabs and line ends as \tab and \line, other control characters left out.
    static std::string EscapeText(const std::string &Text);

    // The work file of the running document.
    void Write(const std::string &Text);
    void WriteLn(const std::string &Text);
    // Writes Text and counts its length into Column; past WrapColumn a line end, and Column is 0
    // again.
    static constexpr int WrapColumn = 128;
    void WrapWrite(const std::string &Text, int &Column);

    // The font names of the running document, in order of first use.
    const TStringList &GetFontNames() const { return FFontNames; }

protected:
    void InternalBeginDoc() override;
    void InternalNewPage() override;
    void InternalDrawPage(TKPGraphicSurface *Page) override;
    void InternalEndDoc() override;
    // Nothing takes the target's name before the document is complete: nothing to drop.
    void DiscardOutput() override {}

private:
    // A drawing object of the page with the clip rectangle in force where the page draws it, its
    // place in the page's drawing order, and how it is written.
    struct TItem {
        const TKPGraphicObject *Object = nullptr;
        TKPMetaRect Clip;
        int Order = 0;
        void (*Write)(TKPRichFilter &Filter, const TItem &Item) = nullptr;
    };
    struct TCollector;

    std::vector<TItem> GetObjList(const TKPGraphicSurface &Page);
    // A drawing object as a shape (Props, the shape's words) holding its drawing-object form
    // (Fallback) as the result for readers without shapes.
    void WriteShape(const TKPMetaRect &Box, int Order, int Type, const std::string &Props,
                    const std::string &Fallback);
    void WritePixel(const TKPPixelObject &Pixel, const TItem &Item);
    void WriteLine(const TKPLineObject &Line, const TItem &Item);
    void WriteRectangle(const TKPRectangleObject &Rectangle, const TItem &Item);
    void WriteFillRect(const TKPFillRectObject &Fill, const TItem &Item);
    void WriteEllipse(const TKPEllipseObject &Ellipse, const TItem &Item);
    void WritePolygon(const TKPPolygonObject &Polygon, const TItem &Item);
    void WritePolyline(const TKPPolylineObject &Polyline, const TItem &Item);
    void WritePoly(const TKPMetaPointArray &Points, const TKPMetaPen &Pen, const TKPMetaBrush *Brush,
                   const TKPMetaRect &Bounds, int Order);
    void WriteText(const TKPTextObject &Text, const TItem &Item);
    void WritePicture(const TKPImageObject &Image, const TItem &Item);
    void WriteMetafile(const std::string &Dib, int Width, int Height);
    void WriteHeader(TKPBufferedOutput &Out);
    int FontIndex(const std::string &Name);
    // A colour's place in the colour table, which opens with the empty (default) entry.
    int ColorIndex(const TKPMetaColor &Color);
    int LineHeight(const TKPMetaFont &Font);

    std::vector<TKPMetaColor> FColors;
    std::unordered_map<uint32_t, int> FColorIndexes; // 0xRRGGBB to its place in the table
    std::unique_ptr<TBitmap> FMeasure;
    TStringList FFontNames;
    TKPWorkFile FWork;
    int FPaperWidth = 0;
    int FPaperHeight = 0;
    int FPageNumber = 0;
    int FPageWidth = 0;
    int FPageHeight = 0;
};

} // namespace kp
