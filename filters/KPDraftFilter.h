// The dot-matrix print filter: instead of drawing on the platform printer it writes the printer's
// own control codes and characters, byte by byte, to a device: the printer's device, a file, or
// a temporary file handed to a program when the document ends. The codes come from a table of
// named commands whose values are written in a small language of decimal bytes, quoted texts and
// parameters ("27,'A',#"); each printer family has its own table, and a custom family reads its
// table from the form or a code file.
//
// Each page is laid out on a character grid (KPDraftFilterPage.cpp): texts in one of five pitches
// chosen from their fonts, lines and filled rectangles as line-art or fill characters, pictures
// and shapes as bands of 8-dot bit images. The print head only moves down the page and is brought
// to a place by line feeds, fine line spacing, carriage returns and blanks.
//
// Horizontal printer units are 1/120 inch, one column of bit image; vertical units a twelfth (a
// sixtieth for ESC/P2 printers) of a sixth of an inch. Texts are printed through the character
// table the "CharTable" command selects and "CodePage" names (code page 437 for the built-in
// families, plain ASCII for a custom printer whose table is not named); a character the table
// lacks is an accent overwritten or taken out, else a plain substitute. One command writes at
// most MaxCommandBytes. A run that fails neither ejects its page nor starts its program, and
// leaves an earlier output file as it was.
//
// KPDraftFilter.cpp holds the component, its commands, the device and the head movements;
// KPDraftFilterPage.cpp the page layout.
#pragma once

#include "filters/KPDraftCharset.h"
#include "filters/KPFileOutput.h"
#include "filters/KPFilters.h"
#include "foundation/KPGraphicObjects.h"
#include "platform/Classes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace kp {

class TBitmap;
class TGraphic;
class TKPGraphicSurface;
struct TKPPrinterMetrics;

enum class TKPPrinterFamily { fmCustom, fmEpsonLike, fmESCP2 };
enum class TKPDeviceKind { dkPrinterPort, dkProgram, dkFileName };
enum class TKPDraftAccentMethod { amOverwrite, amTakeOut, amSustain };
enum class TKPDraftEjectMethod { ejCompletePage, ejForceWithCode, ejLeavePage };
enum class TKPDitheringMethod { dmNone, dmColorTable, dmErrorDiffusion };
enum class TKPLineDrawMethod { ldNone, ldMinusAndPipe, ldGraphicCharset };
enum class TKPFillArtMethod { fmNone, fmLetterX, fmGraphicCharset };
enum class TKPFormSelection { fsNone, fsAccordingToOrientation, fs80Cols, fs132Cols };
enum class TKPStretchCharWidth { scNone, scEnlargementsOnly, scShrinksOnly, scAlways };
enum class TKPDraftTextDecoration { ddIncludeNone, ddIncludeAll, ddCustomized };
enum class TKPDraftTextStyle { tsItalic, tsBold, tsUnderline };
using TKPDraftTextStyles = TSet<TKPDraftTextStyle>;
enum class TKPCPPSelection {
    csAutomatic,
    csFixed5CPP,
    csFixed10CPP,
    csFixed12CPP,
    csFixed17CPP,
    csFixed20CPP
};

// Registers the filter with its enumerations and published properties.
void RegisterKPDraftFilterClasses();

class TKPDraftFilter : public TKPCustomPrintFilter {
public:
    explicit TKPDraftFilter(TComponent *AOwner);
    ~TKPDraftFilter() override;

    // The commands, lines of name=value. Setting copies the lines.
    TStrings *GetCommands() const { return FCommands.get(); }
    void SetCommands(TStrings *Value);
    const std::string &GetDriverName() const { return FDriverName; }
    void SetDriverName(const std::string &Value) { FDriverName = Value; }
    TKPDeviceKind GetDeviceKind() const { return FDeviceKind; }
    void SetDeviceKind(TKPDeviceKind Value) { FDeviceKind = Value; }
    const std::string &GetDevicePath() const { return FDevicePath; }
    void SetDevicePath(const std::string &Value) { FDevicePath = Value; }
    TKPDraftAccentMethod GetAccentMethod() const { return FAccentMethod; }
    void SetAccentMethod(TKPDraftAccentMethod Value) { FAccentMethod = Value; }
    TKPDraftEjectMethod GetEjectMethod() const { return FEjectMethod; }
    void SetEjectMethod(TKPDraftEjectMethod Value) { FEjectMethod = Value; }
    TKPPrinterFamily GetPrinterFamily() const { return FPrinterFamily; }
    // A change replaces the commands with the family's table (a custom family keeps them).
    void SetPrinterFamily(TKPPrinterFamily Value);
    TKPDitheringMethod GetDitheringMethod() const { return FDitheringMethod; }
    void SetDitheringMethod(TKPDitheringMethod Value) { FDitheringMethod = Value; }
    TKPLineDrawMethod GetLineDrawMethod() const { return FLineDrawMethod; }
    void SetLineDrawMethod(TKPLineDrawMethod Value) { FLineDrawMethod = Value; }
    TKPFillArtMethod GetFillArtMethod() const { return FFillArtMethod; }
    void SetFillArtMethod(TKPFillArtMethod Value) { FFillArtMethod = Value; }
    TKPFormSelection GetFormSelection() const { return FFormSelection; }
    void SetFormSelection(TKPFormSelection Value);
    TKPStretchCharWidth GetStretchCharWidth() const { return FStretchCharWidth; }
    void SetStretchCharWidth(TKPStretchCharWidth Value) { FStretchCharWidth = Value; }
    TKPDraftTextDecoration GetTextDecoration() const { return FTextDecoration; }
    // A change to none or all sets the styles to match.
    void SetTextDecoration(TKPDraftTextDecoration Value);
    TKPDraftTextStyles GetTextStyles() const { return FTextStyles; }
    // A change makes the decoration customized.
    void SetTextStyles(TKPDraftTextStyles Value);
    TKPCPPSelection GetCPPSelection() const { return FCPPSelection; }
    void SetCPPSelection(TKPCPPSelection Value) { FCPPSelection = Value; }

    bool IsCustomPrinterFamily() const { return FPrinterFamily == TKPPrinterFamily::fmCustom; }
    bool IsCustomDevice() const;
    bool IsCustomTextStyle() const { return FTextDecoration == TKPDraftTextDecoration::ddCustomized; }

    // The family's table into Codes (nothing for a custom family).
    static void GetProgrammingCodes(TKPPrinterFamily Family, TStrings &Codes);
    // The family's table in place of the commands; a custom family keeps them.
    void DefaultCommands();
    // The bytes of the named command with its parameter; empty when it is missing or empty.
    // Raises EConvertError for a token that is not a number, and Exception for a command that
    // would write more than MaxCommandBytes (no printer needs a thousandth of that).
    std::string PrintCode(const std::string &Name, int Param = 0) const;
    static constexpr size_t MaxCommandBytes = 4096;

    // The unprintable left and top margins, in page pixels, of a page of Width x Height pixels on
    // a printer with metrics M.
    static TPoint PageOffset(const TKPPrinterMetrics &M, int Width, int Height, bool Landscape);
    // The file a device URI names (file:, parallel: or serial: URIs and plain paths); empty for a
    // device that cannot be written as a file (a network or USB printer).
    static std::string DeviceFileOfPort(const std::string &Uri);

    // Options of the print dialog: the form (default, 80 or 132 columns).
    std::string GetOptionsLabel() override;
    TStrings *GetOptions() override;
    int GetOptionIndex() override { return FOptionIndex; }
    void SetOptionIndex(int Value) override { FOptionIndex = Value; }
    void SetOrientation(TKPPageOrientation Orientation) override;

    // The printer units and the head, public for tests and hosts that drive a device themselves.
    // Page positions in printer units are kept within +-MaxUnits (far beyond any sheet), so that
    // sums of them cannot overflow.
    static constexpr int MaxUnits = 1 << 24;
    double FormFactorX() const;
    int PixelToPinX(int X) const;
    int PixelToPinY(int Y) const;
    int CPPToPins(int CPP) const;
    int LPIToPins(int LPI) const;
    void ResetPage();
    // Moves the head down to Y and right to X (printer units); it never moves up.
    void SetPrintPos(int Y, int X);
    void SetHorzCompression(int CPP, bool Force);
    void SetVertCompression(int LPI, bool Force);
    void SetCharHeight(int Height, bool Force);
    // Font style bits 1 bold, 2 italic, 4 underline, kept to the styles the filter prints.
    void SetPrintStyle(uint8_t Styles);
    // Bytes to the device of the running document.
    void DeviceWrite(const std::string &Bytes);
    int GetHeadX() const { return FHeadX; }
    int GetHeadY() const { return FHeadY; }
    int GetLineHeight() const { return FLineHeight; }
    int GetCharWidth() const { return FCharWidth; }
    int GetVerticalUnits() const { return FVerticalUnits; }

    // Sends the bytes of the head movements to Stream outside a run (null: writes what is
    // gathered and lets go of it); for driving the head without a document.
    void AttachDevice(TStream *Stream);

protected:
    void InternalBeginDoc() override;
    void InternalNewPage() override;
    void InternalDrawPage(TKPGraphicSurface *Page) override;
    void InternalEndDoc() override;

private:
    // A page item in printer units: a text on the character grid, or a band of bit image (up to
    // 8 dot rows, one byte per column, the top row in bit 7).
    struct TDraftObj {
        int Left = 0, Top = 0, Right = 0, Bottom = 0;
        bool IsText = false;
        int CPP = 10;
        uint8_t Style = 0;
        std::string Bytes; // a text's bytes in the printer's table, one a cell, or a band's columns
        std::string Marks; // of a text: the accent to print over each cell's letter, or 0
    };
    using TDraftList = std::vector<TDraftObj>;
    // A command's value read once: bytes, and where the parameter goes.
    struct TCommandPart {
        enum TKind : uint8_t { Bytes, ParamByte, ParamLow, ParamHigh, ParamDecimal } Kind = Bytes;
        std::string Text;
    };
    struct TParsedCommand {
        std::string Value;
        std::vector<TCommandPart> Parts;
    };
    // The page walk's visitor, which lays each kind of object out.
    class TPageLayout;

    void OpenDevice();
    void CloseDevice(bool Complete);
    void StartProgram();
    void Write(const std::string &Name, int Param = 0) { DeviceWrite(PrintCode(Name, Param)); }

    // The page layout.
    void DrawPage(const TKPGraphicSurface &Page);
    void GetObjList(const TKPGraphicSurface &Page, TDraftList &List);
    void FindDominantFont(const TKPGraphicSurface &Page);
    void FindVertTabs(const TKPGraphicSurface &Page);
    int RowGridSnap(int V) const;
    // Items go in page order; GetObjList sorts them once the page is read.
    static void AddObj(TDraftObj &&Item, TDraftList &List);
    static void SortObjs(TDraftList &List);
    void AddSimpleText(const std::string &Text, int CPP, uint8_t Style, int X, int Y, TDraftList &List);
    void AddText(const TKPTextObject &T, TDraftList &List);
    void AddLine(const TKPLineObject &L, TDraftList &List);
    void AddRectangle(const TKPRectangleObject &R, TDraftList &List);
    void AddFillRect(const TKPFillRectObject &F, TDraftList &List);
    // Pixels, ellipses, polygons and polylines, drawn into a bitmap of their bounds.
    void AddShape(const TKPGraphicObject &Object, TDraftList &List);
    void AddImage(const TKPImageObject &I, TDraftList &List);
    void AddGraphic(const TGraphic *Graphic, const TKPMetaRect &Rect, TDraftList &List);
    // The line-art characters for Pen; false when the pen draws none.
    bool LineArt(const TKPMetaPen &Pen, char &Horizontal, char &Vertical) const;
    // Line art along a box of Cols columns and Rows rows (see AddRectangle and AddLine).
    void AddEdges(const TKPMetaRect &B, int Cols, int Rows, const TKPMetaPen &Pen, bool AsLine,
                  TDraftList &List);
    void PrintText(TDraftObj &T);
    void PrintRaster(TDraftObj &R);
    int SelectFontCPP(const std::string &FontName, int Size);
    int StretchFontSize(int Size) const;
    int FontSizeToCPP(const std::string &FontName, int Size);
    // A text's characters as cells of the printer's table (Bytes and Marks of T).
    void SetCells(const std::string &Text, TDraftObj &T) const;
    // The bytes of T with their accents overwritten.
    std::string Overwritten(const TDraftObj &T) const;
    // Bit-image rows per 1/72 inch (8-dot images print 72 rows an inch on 9-pin printers, 60 on
    // 24-pin ESC/P2 printers), and vertical units a row.
    double DotRowsPerPoint() const;
    int DotRowUnits() const;
    static void OverlayText(const TDraftObj &New, TDraftObj &Base, int Column);

    std::unique_ptr<TStringList> FCommands;
    std::string FDriverName;
    TKPDeviceKind FDeviceKind = TKPDeviceKind::dkPrinterPort;
    std::string FDevicePath = "prn";
    TKPDraftAccentMethod FAccentMethod = TKPDraftAccentMethod::amOverwrite;
    TKPDraftEjectMethod FEjectMethod = TKPDraftEjectMethod::ejCompletePage;
    TKPPrinterFamily FPrinterFamily = TKPPrinterFamily::fmEpsonLike;
    TKPDitheringMethod FDitheringMethod = TKPDitheringMethod::dmColorTable;
    TKPLineDrawMethod FLineDrawMethod = TKPLineDrawMethod::ldMinusAndPipe;
    TKPFillArtMethod FFillArtMethod = TKPFillArtMethod::fmNone;
    TKPFormSelection FFormSelection = TKPFormSelection::fsAccordingToOrientation;
    TKPStretchCharWidth FStretchCharWidth = TKPStretchCharWidth::scShrinksOnly;
    TKPDraftTextDecoration FTextDecoration = TKPDraftTextDecoration::ddIncludeAll;
    TKPDraftTextStyles FTextStyles{TKPDraftTextStyle::tsItalic, TKPDraftTextStyle::tsBold,
                                   TKPDraftTextStyle::tsUnderline};
    TKPCPPSelection FCPPSelection = TKPCPPSelection::csAutomatic;
    std::unique_ptr<TStringList> FOptions;
    mutable std::map<std::string, TParsedCommand> FParsedCommands; // by upper-cased name

    // The running document.
    std::unique_ptr<TFileStream> FDeviceFile;
    std::unique_ptr<TKPReplacingFile> FReplacingFile;
    std::unique_ptr<TKPBufferedOutput> FDevice;
    std::string FDeviceFileName;
    // The temporary file of a program's document until it is handed over.
    std::string FProgramFile;
    bool FResetPending = false;
    int FPageOffsetX = 0;
    int FPageOffsetY = 0;
    int FPageWidth = 0;
    int FPageHeight = 0;
    int FHeadX = 0;
    int FHeadY = 0;
    int FCharWidth = 12;
    int FLineHeight = 12;
    int FCurrentCPP = 10;
    bool FBold = false;
    bool FItalic = false;
    bool FUnderline = false;
    int FVerticalUnits = 12;
    TKPDraftCodePage FCodePage = TKPDraftCodePage::cp437;
    double FFormInches = 0;   // the length of one form
    double FFormFeedRest = 0; // what whole units of the form lengths fed so far left over
    TKPPageOrientation FFormOrientation = TKPPageOrientation::poPortrait;
    int FOptionIndex = 0;

    // The page being laid out.
    std::string FDominantFontName;
    int FDominantFontSize = 0;
    int FRowOffset = 0;
    int FRowStep = 12;
    TKPMetaRect FPageRect;
    std::unique_ptr<TBitmap> FFontSizeBitmap;
    std::map<std::string, int> FFontCPPs; // measured pitches by font name and size
    std::minstd_rand FRandom;
};

} // namespace kp
