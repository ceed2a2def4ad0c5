// The workbook model of the XLS filter: a workbook of worksheets, each a list of cell ranges with
// their fonts, alignments and borders, and the columns and rows whose sizes the page's texts give.
// The filter (KPXLSFilter) fills one worksheet per page during a run; the BIFF8 writer
// (KPXLSWriter) turns the whole model into records when the run ends. The page setup is the one
// part a form stores.
#pragma once

#include "platform/Classes.h"
#include "platform/Graphics.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kp {

class TKPXLSFilter;
class TKPXLSWorkbook;
class TKPXLSWorksheet;
class TKPXLSPageSetup;

enum class TKPXLSCellDataType { ctNumber, ctString };
// Ordinals are the BIFF8 border line-style codes.
enum class TKPXLSLineStyleType {
    lsNone,
    lsThin,
    lsMedium,
    lsDashed,
    lsDotted,
    lsThick,
    lsDouble,
    lsHair,
    lsMediumDashed,
    lsDashDot,
    lsMediumDashDot,
    lsDashDotDot,
    lsMediumDashDotDot,
    lsSlantedDashDot
};
enum class TKPXLSWeightType { weHairline, weThin, weMedium, weThick };
enum class TKPXLSBorderType {
    bdDiagonalDown,
    bdDiagonalUp,
    bdEdgeBottom,
    bdEdgeLeft,
    bdEdgeRight,
    bdEdgeTop
};
// Ordinals are the BIFF8 alignment codes.
enum class TKPXLSHorizontalAlignmentType {
    haGeneral,
    haLeft,
    haCenter,
    haRight,
    haFill,
    haJustify,
    haCenterAcrossSelection
};
enum class TKPXLSVerticalAlignmentType { vaTop, vaCenter, vaBottom, vaJustify };
enum class TKPXLSOrderType { odDownThenOver, odOverThenDown };
enum class TKPXLSOrientationType { orPortrait, orLandscape };
// Declared for completeness; nothing writes it.
enum class TKPXLSPrintErrorsType { peBlank, peDash, peDisplayed, peNA };
enum class TKPXLSFillPattern {
    fpNone,
    fpAutomatic,
    fpChecker,
    fpCrissCross,
    fpDown,
    fpGray8,
    fpGray16,
    fpGray25,
    fpGray50,
    fpGray75,
    fpGrid,
    fpHorizontal,
    fpLightDown,
    fpLightHorizontal,
    fpLightUp,
    fpLightVertical,
    fpSemiGray75,
    fpSolid,
    fpUp,
    fpVertical
};
enum class TKPXLSFilterOption { foFindValueCells };
using TKPXLSFilterOptions = TSet<TKPXLSFilterOption>;

// Ordinals are the paper codes of the BIFF8 page setup (the platform's printer paper codes).
enum class TKPXLSPaperSizeType {
    szPaperOther,
    szPaperLetter,
    szPaperLetterSmall,
    szPaperTabloid,
    szPaperLedger,
    szPaperLegal,
    szPaperStatement,
    szPaperExecutive,
    szPaperA3,
    szPaperA4,
    szPaperA4SmallSheet,
    szPaperA5,
    szPaperB4,
    szPaperB5,
    szPaperFolio,
    szPaperQuartoSheet,
    szPaper10x14,
    szPaper11x17,
    szPaperNote,
    szPaper9Envelope,
    szPaper10Envelope,
    szPaper11Envelope,
    szPaper12Envelope,
    szPaper14Envelope,
    szPaperCSheet,
    szPaperDSheet,
    szPaperESheet,
    szPaperDLEnvelope,
    szPaperC5Envelope,
    szPaperC3Envelope,
    szPaperC4Envelope,
    szPaperC6Envelope,
    szPaperC65Envelope,
    szPaperB4Envelope,
    szPaperB5Envelope,
    szPaperB6Envelope,
    szPaperItalyEnvelope,
    szPaperMonarchEnvelope,
    szPaper63_4Envelope,
    szPaperUSStdFanfold,
    szPaperGermanStdFanfold,
    szPaperGermanLegalFanfold,
    szPaperB4_ISO,
    szPaperJapanesePostcard,
    szPaper9x11,
    szPaper10x11,
    szPaper15x11,
    szPaperEnvelopeInvite,
    szPaperLetterExtra,
    szPaperLegalExtra,
    szPaperTabloidExtra,
    szPaperA4Extra,
    szPaperLetterTransverse,
    szPaperA4Transverse,
    szPaperLetterExtraTransverse,
    szPaperSuperASuperAA4,
    szPaperSuperBSuperBA3,
    szPaperLetterPlus,
    szPaperA4Plus,
    szPaperA5Transverse,
    szPaperB5_JIS_Transverse,
    szPaperA3Extra,
    szPaperA5Extra,
    szPaperB5_ISO_Extra,
    szPaperA2,
    szPaperA3Transverse,
    szPaperA3ExtraTransverse
};

// One edge of a cell. Weight is kept but never written.
class TKPXLSBorder : public TObject {
public:
    TColor Color = 0;
    TKPXLSLineStyleType LineStyle = TKPXLSLineStyleType::lsNone;
    TKPXLSWeightType Weight = TKPXLSWeightType::weHairline;
};

class TKPXLSBorders : public TObject {
public:
    TKPXLSBorder *GetItem(TKPXLSBorderType BorderType) { return &FItems[static_cast<size_t>(BorderType)]; }
    const TKPXLSBorder *GetItem(TKPXLSBorderType BorderType) const {
        return &FItems[static_cast<size_t>(BorderType)];
    }

private:
    std::array<TKPXLSBorder, 6> FItems;
};

// A rectangle of cells holding one value: its top left cell carries the value, the others are
// blank and the whole is merged. The filter sets the rectangle, the value, the font and the two
// alignments; the other fields keep their first values.
class TKPXLSRange : public TObject {
public:
    explicit TKPXLSRange(TKPXLSWorksheet *AWorksheet);
    ~TKPXLSRange() override;

    TKPXLSWorksheet *GetWorksheet() const { return FWorksheet; }
    // Null without a worksheet.
    TKPXLSWorkbook *GetWorkbook() const;
    TKPXLSBorders *GetBorders() const { return FBorders.get(); }
    // "Arial", 10 points, black at first.
    TFont *GetFont() const { return FFont.get(); }

    const std::string &GetValue() const { return FValue; }
    // Takes Text with CR LF pairs as LF; with the filter's foFindValueCells a text that reads as
    // one number in the user's notation makes this a number range whose number format shows it
    // as the text reads (its decimals and thousands grouping). Texts with leading zeros (codes),
    // more digits than a double holds, dates and versions stay texts.
    void SetValue(const std::string &Text);
    TKPXLSCellDataType GetDataType() const { return FDataType; }
    // The value of a number range.
    double GetNumber() const { return FNumber; }
    // More than one cell: written as merged cells.
    bool IsMerged() const { return Left != Right || Top != Bottom; }

    // The cells, 0-based column and row indexes, both ends included.
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    TKPXLSHorizontalAlignmentType HorizontalAlignment = TKPXLSHorizontalAlignmentType::haGeneral;
    TKPXLSVerticalAlignmentType VerticalAlignment = TKPXLSVerticalAlignmentType::vaBottom;
    bool WrapText = false;
    uint8_t Rotation = 0;
    // Empty: General.
    std::string NumberFormat;
    TKPXLSFillPattern FillPattern = TKPXLSFillPattern::fpNone;
    TColor PatternColor = 0;
    TColor PatternBackColor = 0;

private:
    TKPXLSWorksheet *FWorksheet;
    std::unique_ptr<TKPXLSBorders> FBorders;
    std::unique_ptr<TFont> FFont;
    std::string FValue;
    TKPXLSCellDataType FDataType = TKPXLSCellDataType::ctString;
    double FNumber = 0;
};

class TKPXLSRow : public TObject {
public:
    // The tallest row a sheet holds: 409.6 points.
    static constexpr int MaxHeight = 8192;

    int Index = 0;
    // Twentieths of a point (the filter converts the page's pixels at the page's resolution).
    int Height = 255;
};

class TKPXLSCol : public TObject {
public:
    int Index = 0;
    // Units of 1/256 of a character.
    int Width = 2048;
};

class TKPXLSWorksheet : public TObject {
public:
    explicit TKPXLSWorksheet(TKPXLSWorkbook *AWorkbook);
    ~TKPXLSWorksheet() override;

    TKPXLSWorkbook *GetWorkbook() const { return FWorkbook; }
    // The position in the workbook; -1 outside one.
    int GetIndex() const;
    const std::string &GetTitle() const { return FTitle; }
    // The first 31 characters (as a worksheet tab counts them), trimmed of blanks at both ends.
    void SetTitle(const std::string &Value);

    // Linear searches by index; with Create a missing one is made.
    TKPXLSRow *FindRow(int Index, bool Create);
    TKPXLSCol *FindCol(int Index, bool Create);
    // The range of exactly this rectangle; with Create a missing one is made by NewRange.
    TKPXLSRange *FindRange(int Left, int Top, int Right, int Bottom, bool Create);
    // A new range that takes its cells from the ranges already there, none of which is lost: an
    // earlier range keeps the cells the new one leaves it (left of it, else above it, else right
    // of it, else below it), and one left with none moves to the nearest free cell of its top row
    // (at equal distance the one to the right). Raises Exception when that row has no free cell.
    TKPXLSRange *NewRange(int Left, int Top, int Right, int Bottom);
    // No range covers the cell.
    bool IsFree(int Col, int Row) const;
    TKPXLSRow *NewRow(int Index);
    TKPXLSCol *NewCol(int Index);

    int GetRangeCount() const { return static_cast<int>(FRanges.size()); }
    TKPXLSRange *GetRange(int Index) const { return FRanges.at(Index).get(); }
    int GetColCount() const { return static_cast<int>(FCols.size()); }
    TKPXLSCol *GetCol(int Index) const { return FCols.at(Index).get(); }
    int GetRowCount() const { return static_cast<int>(FRows.size()); }
    TKPXLSRow *GetRow(int Index) const { return FRows.at(Index).get(); }

    // The used area; -1 while the sheet is empty.
    int GetFirstCol() const { return FFirstCol; }
    int GetFirstRow() const { return FFirstRow; }
    int GetLastCol() const { return FLastCol; }
    int GetLastRow() const { return FLastRow; }

    // The printing setup of this sheet: its own once SetPageSetup gave one (the filter gives each
    // sheet its page's paper, orientation and margins), else the workbook's.
    TKPXLSPageSetup *GetPageSetup() const;
    // Copies Value in.
    void SetPageSetup(const TKPXLSPageSetup &Value);

private:
    // Ranges by the rows they cover, each row's keyed by their left columns: ranges never share a
    // cell, so a row's ranges are disjoint runs of columns.
    using TRowRanges = std::map<int, TKPXLSRange *>;
    void WidenCols(int First, int Last);
    void WidenRows(int First, int Last);
    void Index(TKPXLSRange &Range);
    void Unindex(const TKPXLSRange &Range);
    std::vector<TKPXLSRange *> Overlapping(int Left, int Top, int Right, int Bottom) const;
    void GiveWay(TKPXLSRange &Earlier, int Left, int Top, int Right, int Bottom);
    void MoveToFreeCell(TKPXLSRange &Range, int Left, int Top, int Right, int Bottom);

    TKPXLSWorkbook *FWorkbook;
    std::string FTitle;
    std::vector<std::unique_ptr<TKPXLSRange>> FRanges;
    std::vector<std::unique_ptr<TKPXLSCol>> FCols;
    std::vector<std::unique_ptr<TKPXLSRow>> FRows;
    std::vector<TRowRanges> FRowRanges;
    std::unique_ptr<TKPXLSPageSetup> FPageSetup;
    int FFirstCol = -1;
    int FFirstRow = -1;
    int FLastCol = -1;
    int FLastRow = -1;
};

// The printing setup written into every worksheet. Margins are in centimetres.
class TKPXLSPageSetup : public TPersistent {
public:
    void Assign(TPersistent *Source) override;
    // The four page margins reach a form only when they differ from their defaults.
    void DefineProperties(TFiler *Filer) override;

    int GetCopies() const { return F.Copies; }
    void SetCopies(int Value) { F.Copies = Value; }
    int GetZoom() const { return F.Zoom; }
    void SetZoom(int Value) { F.Zoom = Value; }
    bool GetCenterHorizontally() const { return F.CenterHorizontally; }
    void SetCenterHorizontally(bool Value) { F.CenterHorizontally = Value; }
    bool GetCenterVertically() const { return F.CenterVertically; }
    void SetCenterVertically(bool Value) { F.CenterVertically = Value; }
    bool GetBlackAndWhite() const { return F.BlackAndWhite; }
    void SetBlackAndWhite(bool Value) { F.BlackAndWhite = Value; }
    bool GetDraft() const { return F.Draft; }
    void SetDraft(bool Value) { F.Draft = Value; }
    bool GetPrintNotes() const { return F.PrintNotes; }
    void SetPrintNotes(bool Value) { F.PrintNotes = Value; }
    bool GetPrintGridLines() const { return F.PrintGridLines; }
    void SetPrintGridLines(bool Value) { F.PrintGridLines = Value; }
    int GetFirstPageNumber() const { return F.FirstPageNumber; }
    void SetFirstPageNumber(int Value) { F.FirstPageNumber = Value; }
    bool GetFitToPagesTall() const { return F.FitToPagesTall; }
    void SetFitToPagesTall(bool Value) { F.FitToPagesTall = Value; }
    bool GetFitToPagesWide() const { return F.FitToPagesWide; }
    void SetFitToPagesWide(bool Value) { F.FitToPagesWide = Value; }
    const std::string &GetLeftHeader() const { return F.LeftHeader; }
    void SetLeftHeader(const std::string &Value) { F.LeftHeader = Value; }
    const std::string &GetCenterHeader() const { return F.CenterHeader; }
    void SetCenterHeader(const std::string &Value) { F.CenterHeader = Value; }
    const std::string &GetRightHeader() const { return F.RightHeader; }
    void SetRightHeader(const std::string &Value) { F.RightHeader = Value; }
    const std::string &GetLeftFooter() const { return F.LeftFooter; }
    void SetLeftFooter(const std::string &Value) { F.LeftFooter = Value; }
    const std::string &GetCenterFooter() const { return F.CenterFooter; }
    void SetCenterFooter(const std::string &Value) { F.CenterFooter = Value; }
    const std::string &GetRightFooter() const { return F.RightFooter; }
    void SetRightFooter(const std::string &Value) { F.RightFooter = Value; }
    double GetHeaderMargin() const { return F.HeaderMargin; }
    void SetHeaderMargin(double Value) { F.HeaderMargin = Value; }
    double GetFooterMargin() const { return F.FooterMargin; }
    void SetFooterMargin(double Value) { F.FooterMargin = Value; }
    double GetLeftMargin() const { return F.LeftMargin; }
    void SetLeftMargin(double Value) { F.LeftMargin = Value; }
    double GetTopMargin() const { return F.TopMargin; }
    void SetTopMargin(double Value) { F.TopMargin = Value; }
    double GetRightMargin() const { return F.RightMargin; }
    void SetRightMargin(double Value) { F.RightMargin = Value; }
    double GetBottomMargin() const { return F.BottomMargin; }
    void SetBottomMargin(double Value) { F.BottomMargin = Value; }

    // Settings no form stores.
    TKPXLSOrderType GetOrder() const { return F.Order; }
    void SetOrder(TKPXLSOrderType Value) { F.Order = Value; }
    TKPXLSOrientationType GetOrientation() const { return F.Orientation; }
    void SetOrientation(TKPXLSOrientationType Value) { F.Orientation = Value; }
    TKPXLSPaperSizeType GetPaperSize() const { return F.PaperSize; }
    void SetPaperSize(TKPXLSPaperSizeType Value) { F.PaperSize = Value; }
    bool GetPrintHeadings() const { return F.PrintHeadings; }
    void SetPrintHeadings(bool Value) { F.PrintHeadings = Value; }

    static constexpr double DefaultLeftMargin = 2;
    static constexpr double DefaultTopMargin = 2.5;
    static constexpr double DefaultRightMargin = 2;
    static constexpr double DefaultBottomMargin = 2.5;

private:
    struct TSettings {
        int Copies = 1;
        int Zoom = 100;
        bool CenterHorizontally = false;
        bool CenterVertically = false;
        bool BlackAndWhite = false;
        bool Draft = false;
        bool PrintNotes = false;
        bool PrintGridLines = false;
        int FirstPageNumber = 1;
        bool FitToPagesTall = true;
        bool FitToPagesWide = true;
        std::string LeftHeader;
        std::string CenterHeader;
        std::string RightHeader;
        std::string LeftFooter;
        std::string CenterFooter;
        std::string RightFooter;
        double HeaderMargin = 0;
        double FooterMargin = 0;
        double LeftMargin = DefaultLeftMargin;
        double TopMargin = DefaultTopMargin;
        double RightMargin = DefaultRightMargin;
        double BottomMargin = DefaultBottomMargin;
        TKPXLSOrderType Order = TKPXLSOrderType::odDownThenOver;
        TKPXLSOrientationType Orientation = TKPXLSOrientationType::orPortrait;
        TKPXLSPaperSizeType PaperSize = TKPXLSPaperSizeType::szPaperA4;
        bool PrintHeadings = false;
    };
    TSettings F;
};

class TKPXLSWorkbook : public TObject {
public:
    // At most this many characters of the user name are kept.
    static constexpr int MaxUserName = 66;

    explicit TKPXLSWorkbook(TKPXLSFilter *AFilter);
    ~TKPXLSWorkbook() override;

    TKPXLSFilter *GetFilter() const { return FFilter; }
    const std::string &GetUserName() const { return FUserName; }
    void SetUserName(const std::string &Value);
    TKPXLSPageSetup *GetPageSetup() const { return FPageSetup.get(); }

    // Appends a worksheet titled by NewSheetTitle.
    TKPXLSWorksheet *NewSheet();
    // The page text followed by the first number from the sheet count + 1 on that no sheet's
    // title has (compared without regard to case): "Page1", "Page2", ...
    std::string NewSheetTitle() const;
    int GetSheetCount() const { return static_cast<int>(FSheets.size()); }
    TKPXLSWorksheet *GetWorkSheet(int Index) const { return FSheets.at(Index).get(); }
    int IndexOf(const TKPXLSWorksheet *Sheet) const;
    // Frees every worksheet.
    void Clear();

private:
    TKPXLSFilter *FFilter;
    std::string FUserName = "TavrelReport";
    std::vector<std::unique_ptr<TKPXLSWorksheet>> FSheets;
    std::unique_ptr<TKPXLSPageSetup> FPageSetup;
};

} // namespace kp
