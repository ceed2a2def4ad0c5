// What the PDF filter's sources share: the number, string and name formats they append to the
// lines they build, the writer that does a run's work with the run's state, and its records of
// fonts and images.
#pragma once

#include "filters/KPPDFContent.h"
#include "filters/KPPDFFilter.h"
#include "filters/KPPDFOutput.h"
#include "foundation/KPGraphicObjects.h"
#include "platform/FontPrograms.h"
#include "platform/Graphics.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kp {

// A page of no size of its own, in a store of none either, is an A4 page.
inline constexpr int DefaultPageWidth = 794;
inline constexpr int DefaultPageHeight = 1123;

// Appends X rounded to four decimals (halves to even), without trailing zeros or a trailing
// point; a value that rounds to zero is "0" whatever its sign, one that is not finite is "0" too,
// and magnitudes are cut at 1e14.
void AppendPdfNumber(std::string &Out, double X);
// Appends the bytes of Text as string-literal content: "(", ")" and "\" escaped, bytes below 32
// and 127 as a backslash and three octal digits.
void AppendPdfString(std::string &Out, std::string_view Text);
// Whether cp1252 holds every character of the UTF-8 Text.
bool FitsCp1252(std::string_view Text);
// Appends Name as the characters of a PDF name after its "/": bytes outside "!".."~" and the
// delimiters ( ) < > [ ] { } / % # as "#" and two hexadecimal digits; NUL, which no name may
// hold, is left out.
void AppendPdfName(std::string &Out, std::string_view Name);

// A picture already written in this document: its image number, its checksum and its bytes, so
// that two pictures sharing a checksum still get images of their own.
struct TKPImageFile {
    int ImageNumber = 0;
    uint16_t Crc = 0;
    std::string Data;
};

struct TKPPDFCompositeFont;
struct TKPPDFCompositeRun;

// The writer of a PDF document: the filter's run steps come here, and it keeps the run's state
// (the output, the object numbers and offsets, the fonts and images written so far). It lives as
// long as its filter, whose settings it reads; the measuring bitmap is kept from run to run.
class TKPPDFFilter::TWriter {
public:
    explicit TWriter(TKPPDFFilter &Filter);
    ~TWriter();
    TWriter(const TWriter &) = delete;
    TWriter &operator=(const TWriter &) = delete;

    // Forgets the last run's pages and objects.
    void Reset();
    void BeginDoc();
    void DrawPage(TKPGraphicSurface *Page);
    // Completes the document, or drops it after a failed run.
    void EndDoc(bool Failed);
    // Drops the unfinished document; an earlier file of the target's name stays as it was.
    void Discard();

private:
    struct TFontMetricsCache;
    struct TCompositeFonts;
    // The page walk's visitor (KPPDFFilterPage.cpp).
    struct TPageWriter;

    // Writing primitives.
    void Write(std::string_view Text);
    void WriteLn(std::string_view Text);
    int AddObj();
    // Records the offset of object N (a new one when N is 0) and writes its first line.
    int StartObject(int N, std::string_view Header);
    int BeginObj(int N);
    void EndObj();
    int BeginShortObj(int N);
    void EndShortObj();
    int64_t BeginStream();
    int64_t EndStream();

    // The document.
    void WriteBeginDoc();
    void WriteEndDoc();
    void WriteBOF();
    void WriteInfo();
    void WriteCatalog();
    void WriteResources();
    void WriteOutlines();
    void WritePageTree();
    void WriteXRef();
    void WriteTrailer();
    void WriteEOF();
    void BeginPage(int Width, int Height);
    void EndPage();
    // The size of a page: its own, or the run's print size for a page without one.
    void PageSize(const TKPGraphicSurface &Page, int &Width, int &Height) const;

    // Page content (KPPDFFilterPage.cpp). The objects' lines gather in FContent.
    void WritePageObjects(const TKPGraphicSurface &Page);
    void WriteShape(const TKPPenBrushObject &Shape, bool Ellipse);
    void WritePolygon(const TKPPolygonObject &Polygon);
    void WriteLine(const TKPLineObject &Line);
    // Line: a line object, whose wide pens draw dashes (the other shapes' draw solid).
    void WritePolyline(const TKPMetaPointArray &Points, const TKPMetaPen &Pen, bool Line);
    void WriteImageObject(const TKPGraphicObject &Image);
    void WriteRectanglePath(const TKPMetaRect &Bounds, double Inset);
    void WriteTextObject(const TKPTextObject &Text);
    // X and Y in pixels, Y upwards from the page's bottom.
    void WriteText(double X, double Y, const std::string &Text, int FontId, int Size);
    void AppendPenSetUp(const TKPMetaPen &Pen, bool Line);
    void AppendFillColor(const TKPMetaColor &Color);
    void AppendLine(std::string_view Text);
    void AppendPath(const TKPMetaPointArray &Points, double Offset);
    // The width in pixels of Text (UTF-8; Bytes is it in cp1252) in Font, number FontId.
    int GetTextWidth(const std::string &Text, const std::string &Bytes, const TKPMetaFont &Font, int FontId);
    void FontSizeBitmapNeeded();
    // Sets the measuring bitmap's font to Font.
    void MeasuringFontNeeded(const TKPMetaFont &Font);
    // The line metrics of the measuring bitmap's font.
    const TFontLineMetrics &MeasuringFontLines();
    // The underline and strike-out of Style, of a text Width pixels wide at X and Baseline.
    void WriteTextLines(TKPMetaFontStyles Style, double X, double Baseline, int Width);
    // Points of a page position (y turned upwards) and of a rectangle as the "re" operator takes
    // it: lower left corner, width, height.
    std::string PDF_PointStr(double X, double Y) const;
    std::string PDF_BoundsStr(double Left, double Top, double Right, double Bottom) const;
    void AppendPoint(TKPPDFContent &Out, double X, double Y) const;
    void AppendBounds(TKPPDFContent &Out, double Left, double Top, double Right, double Bottom) const;
    static std::string RGBStr(uint8_t Red, uint8_t Green, uint8_t Blue);
    static void AppendRGB(TKPPDFContent &Out, const TKPMetaColor &Color);

    // Texts beyond cp1252 in composite fonts (KPPDFFilterComposite.cpp). Runs receives Text
    // as runs of CIDs; false when no installed face draws one of its characters.
    bool CompositeRuns(const std::string &Text, int FontId, std::vector<TKPPDFCompositeRun> &Runs);
    // The character's composite font and CID; false when no face holds it.
    bool CompositeChar(int FontId, char32_t Ch, std::pair<int, uint16_t> &Cid);
    int CompositeFontOf(const TFontFace &Face, char32_t Ch);
    // The width in pixels of Runs at Size points.
    int CompositeWidth(const std::vector<TKPPDFCompositeRun> &Runs, int Size) const;
    void WriteCompositeText(double X, double Y, const std::vector<TKPPDFCompositeRun> &Runs, int Size);
    void WriteCompositeFonts();
    void WriteCompositeFont(int Index);
    void WriteToUnicode(const TKPPDFCompositeFont &Font, int Number);
    // A stream object of Bytes in hexadecimal, its dictionary opening with Entries; its number.
    int WriteHexStream(std::string_view Bytes, std::string_view Entries);

    // Fonts (KPPDFFilterFonts.cpp).
    int GetFontId(const std::string &Name, TKPMetaFontStyles Style);
    // The font id of a font of the page being written.
    int PageFontId(const TKPMetaFont &Font);
    const TFontMetricsCache &FontMetrics(int FontId);
    // The ascent of font FontId per 1000 units of its em, from the platform's outline metrics.
    int FontAscent(int FontId);
    void WriteFonts();
    void WriteFont(int FontId);
    void WriteFontDescriptor(int Number, const std::string &BaseName,
                             const TKPMetaFontDescriptor &Descriptor);

    // Images (KPPDFFilterImages.cpp).
    void WritePageImages(const TKPGraphicSurface &Page);
    int ImageNumberOf(const std::string &Data);
    int WriteBitmap(const TBitmap &Bitmap);
    void WriteBitmapData(const TBitmap &Bitmap);

    TKPPDFFilter &F;
    // Run state.
    std::unique_ptr<TKPPDFOutput> FOutput;
    int FPrintWidth = 0;
    int FPrintHeight = 0;
    // The height of the page being written: the reference for turning y upside down.
    int FPageHeight = 0;
    std::vector<int64_t> FObjectOffsets;
    int FObjectCount = 0;
    std::vector<TKPPDFFilterFont> FFonts;
    std::vector<TFontMetricsCache> FFontMetrics;
    std::unique_ptr<TCompositeFonts> FComposite;
    int FLastFontId = 0;
    // The last font of the page being written, by its index in the page's table of names.
    struct {
        int NameIndex = -1;
        TKPMetaFontStyles Style = 0;
        int Id = 0;
    } FPageFont;
    std::vector<int> FImageObjects;
    std::vector<int> FPageObjects;
    int FOutlineCount = 0;
    int FPageTreeNumber = 0;
    int FOutlinesNumber = 0;
    int FResourcesNumber = 0;
    int FCatalogNumber = 0;
    int FInfoNumber = 0;
    int FContentsNumber = 0;
    int FLengthNumber = 0;
    int64_t FStreamStart = 0;
    int64_t FXRefOffset = 0;
    std::vector<std::unique_ptr<TKPImageFile>> FImageFiles;
    TKPPDFContent FContent;
    struct TFillLine {
        TKPMetaColor Color;
        TKPPDFContent Text;
    };
    std::array<TFillLine, 2> FFillLines;
    size_t FNextFillLine = 0;
    // The last text's font and size and their lines, its baseline and its digits.
    int FFontLineId = 0;
    int FFontLineSize = 0;
    TKPPDFContent FFontLine;
    double FBaseline = 0;
    TKPPDFContent FBaselineText;
    std::unique_ptr<TBitmap> FFontSizeBitmap;
    // The line metrics of the measuring font last asked about.
    struct {
        bool Known = false;
        std::string Name;
        int Size = 0;
        TFontStyles Style;
        TFontLineMetrics Metrics;
    } FLines;
};

// What the run learnt about a font of its table from the platform's outline metrics, asked once.
struct TKPPDFFilter::TWriter::TFontMetricsCache {
    bool Known = false;
    // The metrics could be read: a TrueType font with widths and a descriptor.
    bool Valid = false;
    TKPMetaFontMetrics Metrics;
    // The standard font the font is written as (empty for a TrueType font), and its ascent per
    // 1000 units of em.
    std::string StandardName;
    int Ascent = 0;
};

// A face written as a composite font (Type0 over Identity-H, a CIDFontType2 descendant with the
// face's subset embedded): the glyphs the document's texts use, each a CID in order of first use,
// with its width and the characters it stands for. CID 0 is the missing glyph.
struct TKPPDFCompositeFont {
    std::unique_ptr<TFontProgram> Program;
    int ObjectNumber = 0;
    std::vector<uint32_t> Glyphs{0};
    std::vector<int> Widths{0};
    std::vector<std::u32string> Texts{std::u32string()};
    std::unordered_map<uint32_t, uint16_t> Cids;
};

// Consecutive characters of a text that one composite font draws, as its CIDs.
struct TKPPDFCompositeRun {
    int Font = 0;
    std::vector<uint16_t> Cids;
};

// The run's composite fonts, by program, and what each character of each font of the run's font
// table became: its composite font's index and CID.
struct TKPPDFFilter::TWriter::TCompositeFonts {
    std::vector<std::unique_ptr<TKPPDFCompositeFont>> Fonts;
    std::unordered_map<std::string, int> ByKey;
    // The fonts opened for each face the platform named, by family, weight and slant.
    std::unordered_map<std::string, std::vector<int>> ByFace;
    std::map<std::pair<int, char32_t>, std::pair<int, uint16_t>> Chars;
};

} // namespace kp
