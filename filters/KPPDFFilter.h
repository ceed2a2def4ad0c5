// The PDF save filter: writes the pages of a page store as an uncompressed PDF 1.2 file, one PDF
// page per page, each drawing object turned into path, text or image operators in drawing order.
// Texts cp1252 holds are in fonts referenced by name (the fourteen standard Type 1 fonts in the
// text's style, or TrueType fonts with widths and descriptors from the platform's outline
// metrics); any other text is in composite fonts that embed a subset of each face drawn. Pictures
// become RGB image objects written once per document. The document is written beside the target
// under a temporary name and takes the target's name only once it is complete, so a failed run
// never leaves a partial file.
//
// This header is the component and its settings; the writer that does a run's work, with all of
// its state, is KPPDFFilterPrivate.h. KPPDFFilter.cpp holds the component and the document
// structure; the page content, the fonts, the composite fonts and the images are
// KPPDFFilterPage.cpp, KPPDFFilterFonts.cpp, KPPDFFilterComposite.cpp and KPPDFFilterImages.cpp.
#pragma once

#include "filters/KPFilters.h"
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
    // The writer of the run's document, with all of the run's state (KPPDFFilterPrivate.h).
    class TWriter;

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

    std::unique_ptr<TWriter> FWriter;
};

} // namespace kp
