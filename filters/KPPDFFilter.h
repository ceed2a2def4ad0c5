// The PDF save filter: writes the pages of a page store as an uncompressed PDF 1.2 file, one PDF
// page per page, each drawing object turned into path, text or image operators in drawing order.
// Fonts are referenced by name (the fourteen standard Type 1 fonts, or TrueType fonts with widths
// and descriptors from the platform's outline metrics) and pictures become RGB image objects
// written once per document. The document is written beside the target under a temporary name and
// takes the target's name only once it is complete, so a failed run never leaves a partial file.
//
// KPPDFFilter.cpp holds the component, its settings and the document structure; the page content,
// the fonts and the images are KPPDFFilterPage.cpp, KPPDFFilterFonts.cpp and KPPDFFilterImages.cpp.
#pragma once

#include "filters/KPFilters.h"
#include "filters/KPPDFContent.h"
#include "foundation/KPGraphicSurface.h"
#include "platform/Classes.h"
#include "platform/Graphics.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kp {

class TKPPDFOutput;
struct TKPImageFile;
struct TKPPDFCompositeRun;
struct TKPPDFCompositeFont;

enum class TKPPDFFilterPageMode { pmRegular, pmOutlines, pmThumbs, pmFullScreen };
enum class TKPPDFFilterPageLayout { plRegular, plSinglePage, plOneColumn, plTwoColumnLeft, plTwoColumnRight };
enum class TKPPDFFilterFontEncoding { feNoEncoding, feMacRomanEncoding, feWinAnsiEncoding };
enum class TKPPDFFilterFontType { ftPsType1, ftTrueType };
enum class TKPPDFFilterViewerOption {
    voRegular,
    voHideToolBar,
    voHideMenuBar,
    voHideWindowUI,
    voFitWindow,
    voCenterWindow
};
using TKPPDFFilterViewerOptions = TSet<TKPPDFFilterViewerOption>;
enum class TKPPDFFilterDashPattern { dpRegular, dpSolid, dp33, dp1222, dp2121, dp23535, dp13232 };
enum class TKPPDFFilterColumnBorder { cbRegular, cbSplitter, cbBorder };

// The entries of the document information dictionary.
class TKPPDFFilterDocumentInfo : public TPersistent {
public:
    void Assign(TPersistent *Source) override;
    void Clear();

    const std::string &GetTitle() const { return F.Title; }
    void SetTitle(const std::string &Value) { F.Title = Value; }
    const std::string &GetSubject() const { return F.Subject; }
    void SetSubject(const std::string &Value) { F.Subject = Value; }
    const std::string &GetAuthor() const { return F.Author; }
    void SetAuthor(const std::string &Value) { F.Author = Value; }
    const std::string &GetKeyWords() const { return F.KeyWords; }
    void SetKeyWords(const std::string &Value) { F.KeyWords = Value; }
    const std::string &GetCreator() const { return F.Creator; }
    void SetCreator(const std::string &Value) { F.Creator = Value; }
    const std::string &GetProducer() const { return F.Producer; }
    void SetProducer(const std::string &Value) { F.Producer = Value; }

private:
    struct TEntries {
        std::string Title;
        std::string Subject;
        std::string Author;
        std::string KeyWords;
        std::string Creator;
        std::string Producer;
    };
    TEntries F;
};

// Settings of a plain-text layout; kept and copied, but no output depends on them.
class TKPPDFFilterTextControl : public TPersistent {
public:
    void Assign(TPersistent *Source) override;
    // FormFeed false, WordWrap false, TabSize 8 (a new one has FormFeed true).
    void Clear();

    bool GetFormFeed() const { return F.FormFeed; }
    void SetFormFeed(bool Value) { F.FormFeed = Value; }
    bool GetWordWrap() const { return F.WordWrap; }
    void SetWordWrap(bool Value) { F.WordWrap = Value; }
    int GetTabSize() const { return F.TabSize; }
    void SetTabSize(int Value) { F.TabSize = Value; }

private:
    struct TSettings {
        bool FormFeed = true;
        bool WordWrap = false;
        int TabSize = 8;
    };
    TSettings F;
};

// Settings of a plain-text page of columns and rows; kept, normalised and copied, but no output
// depends on them.
class TKPPDFFilterPageSetup : public TPersistent {
public:
    static constexpr int MaxColumns = 8;
    static constexpr int MaxRows = 4;

    struct TSize16 {
        int16_t Width = 0;
        int16_t Height = 0;
    };
    struct TRect16 {
        int16_t Left = 0;
        int16_t Top = 0;
        int16_t Right = 0;
        int16_t Bottom = 0;
    };
    // The page's geometry, in points.
    struct TLayout {
        TSize16 PaperSize;
        TSize16 MediaSize;
        TRect16 Margins;
        TRect16 ColumnMargins;
        TSize16 ColumnGap;
        TRect16 WorkArea;
    };

    // Every field but the cell grid.
    void Assign(TPersistent *Source) override;
    void Clear();

    bool GetLandScape() const { return F.LandScape; }
    void SetLandScape(bool Value) { F.LandScape = Value; }
    bool GetPageBorder() const { return F.PageBorder; }
    void SetPageBorder(bool Value) { F.PageBorder = Value; }
    TKPPDFFilterColumnBorder GetColumnBorder() const { return F.ColumnBorder; }
    void SetColumnBorder(TKPPDFFilterColumnBorder Value) { F.ColumnBorder = Value; }
    TKPPDFFilterDashPattern GetBorderDashPattern() const { return F.BorderDashPattern; }
    void SetBorderDashPattern(TKPPDFFilterDashPattern Value) { F.BorderDashPattern = Value; }
    uint16_t GetColumnCount() const { return F.ColumnCount; }
    void SetColumnCount(uint16_t Value) { F.ColumnCount = Value; }
    uint16_t GetRowCount() const { return F.RowCount; }
    void SetRowCount(uint16_t Value) { F.RowCount = Value; }
    uint16_t GetFontPointSize() const { return F.FontPointSize; }
    void SetFontPointSize(uint16_t Value) { F.FontPointSize = Value; }
    uint16_t GetColumnFontPointSize() const { return F.ColumnFontPointSize; }
    void SetColumnFontPointSize(uint16_t Value) { F.ColumnFontPointSize = Value; }
    uint16_t GetLeadingPointSize() const { return F.LeadingPointSize; }
    void SetLeadingPointSize(uint16_t Value) { F.LeadingPointSize = Value; }
    uint16_t GetColumnLeadingPointSize() const { return F.ColumnLeadingPointSize; }
    void SetColumnLeadingPointSize(uint16_t Value) { F.ColumnLeadingPointSize = Value; }
    uint16_t GetCharCount() const { return F.CharCount; }
    void SetCharCount(uint16_t Value) { F.CharCount = Value; }

    TLayout Layout;
    // Cell [column][row] of the work area, derived by the filter's FixupPageSetup.
    std::array<std::array<TRect16, MaxRows>, MaxColumns> Cells{};

private:
    struct TSettings {
        bool LandScape = false;
        bool PageBorder = false;
        TKPPDFFilterColumnBorder ColumnBorder = TKPPDFFilterColumnBorder::cbRegular;
        TKPPDFFilterDashPattern BorderDashPattern = TKPPDFFilterDashPattern::dpRegular;
        uint16_t ColumnCount = 0;
        uint16_t RowCount = 0;
        uint16_t FontPointSize = 0;
        uint16_t ColumnFontPointSize = 0;
        uint16_t LeadingPointSize = 0;
        uint16_t ColumnLeadingPointSize = 0;
        uint16_t CharCount = 0;
    };
    TSettings F;
};

// One entry of a run's font table.
struct TKPPDFFilterFont {
    std::string Name;
    TKPMetaFontStyles Style = 0;
    int ObjectNumber = 0;
};

// The fourteen standard Type 1 fonts every PDF reader has.
extern const std::array<std::string_view, 14> PS1FONTNAMES;

// Registers the filter and its settings classes with their published properties.
void RegisterKPPDFFilterClasses();

// The process-wide defaults copied into every new filter: made by the unit's start-up, freed by its
// shut-down (KPStartup runs both), null before and after.
extern TKPPDFFilterDocumentInfo *DefaultDocumentInfo;
extern TKPPDFFilterTextControl *DefaultTextControl;
void StartKPPDFFilter();
void StopKPPDFFilter();

class TKPPDFFilter : public TKPCustomSaveFilter {
public:
    explicit TKPPDFFilter(TComponent *AOwner);
    ~TKPPDFFilter() override;

    // Settings. Setting an object copies it in; nil clears the filter's own.
    TKPPDFFilterDocumentInfo *GetDocumentInfo() const { return FDocumentInfo.get(); }
    void SetDocumentInfo(TKPPDFFilterDocumentInfo *Value);
    TKPPDFFilterPageSetup *GetPageSetup() const { return FPageSetup.get(); }
    void SetPageSetup(TKPPDFFilterPageSetup *Value);
    TKPPDFFilterTextControl *GetTextControl() const { return FTextControl.get(); }
    void SetTextControl(TKPPDFFilterTextControl *Value);
    TKPPDFFilterViewerOptions GetViewerOptions() const { return FViewerOptions; }
    void SetViewerOptions(TKPPDFFilterViewerOptions Value) { FViewerOptions = Value; }
    TKPPDFFilterPageMode GetPageMode() const { return FPageMode; }
    void SetPageMode(TKPPDFFilterPageMode Value) { FPageMode = Value; }
    TKPPDFFilterPageMode GetFullPageMode() const { return FFullPageMode; }
    void SetFullPageMode(TKPPDFFilterPageMode Value) { FFullPageMode = Value; }
    TKPPDFFilterPageLayout GetPageLayout() const { return FPageLayout; }
    void SetPageLayout(TKPPDFFilterPageLayout Value) { FPageLayout = Value; }
    TKPPDFFilterFontEncoding GetFontEncoding() const { return FFontEncoding; }
    void SetFontEncoding(TKPPDFFilterFontEncoding Value) { FFontEncoding = Value; }
    bool GetForceASCII() const { return FForceASCII; }
    void SetForceASCII(bool Value) { FForceASCII = Value; }

    // Copies the process-wide defaults (while they exist) into the document info and text control.
    void Reset();
    void FixupPageSetup();

    // Number and text formats.
    static double PDF_PixelsToPoints(double X) { return X / 96 * 72; }
    static std::string PDF_Zeros(int64_t Value, int Width);
    // Four decimals at most, a point, no trailing zeros: 12, 0.5, 0.3333, -0.25.
    static std::string PDF_FloatToStr(double X);
    static std::string PDF_CurrentDateTimeStr();
    static std::string PDF_IndirectObjStr(int N);
    static std::string PDF_GetDashPattern(TKPPDFFilterDashPattern Pattern);
    static int PDF_CalcTextLeadingPointSize(int Size);
    // The bytes of Text as the content of a string literal: "(", ")" and "\" escaped, control
    // bytes and 127 as three octal digits.
    static std::string PDF_EncodeText(std::string_view Text);

protected:
    // The run's steps, driven by the filter framework.
    void InternalBeginDoc() override;
    void InternalNewPage() override {}
    void InternalDrawPage(TKPGraphicSurface *Page) override;
    void InternalEndDoc() override;
    // Drops the unfinished document; an earlier file of the target's name stays as it was.
    void DiscardOutput() override;

private:
    struct TFontMetricsCache;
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

    // Settings.
    std::unique_ptr<TKPPDFFilterDocumentInfo> FDocumentInfo;
    std::unique_ptr<TKPPDFFilterPageSetup> FPageSetup;
    std::unique_ptr<TKPPDFFilterTextControl> FTextControl;
    TKPPDFFilterViewerOptions FViewerOptions{TKPPDFFilterViewerOption::voRegular};
    TKPPDFFilterPageMode FPageMode = TKPPDFFilterPageMode::pmRegular;
    TKPPDFFilterPageMode FFullPageMode = TKPPDFFilterPageMode::pmRegular;
    TKPPDFFilterPageLayout FPageLayout = TKPPDFFilterPageLayout::plRegular;
    TKPPDFFilterFontEncoding FFontEncoding = TKPPDFFilterFontEncoding::feWinAnsiEncoding;
    bool FForceASCII = false;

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
    struct TCompositeFonts;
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
    // Set when a page failed: the end of the run then discards the document.
    bool FRunFailed = false;
    std::vector<std::unique_ptr<TKPImageFile>> FImageFiles;
    TKPPDFContent FContent;
    TKPMetaColor FFillColor;
    TKPPDFContent FFillLine;
    std::unique_ptr<TBitmap> FFontSizeBitmap;
};

} // namespace kp
