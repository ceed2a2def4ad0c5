// The BIFF8 writer of the XLS filter: turns the workbook model (KPXLSModel) into the record stream
// of an Excel 97 workbook, the workbook globals (fonts, number formats, cell formats, palette,
// sheet list, shared strings) followed by one substream per worksheet (page setup, columns, rows
// in blocks of 32 with their cells, window settings, merged areas). The compound file around the
// stream is KPOle2's.
//
// Where a value does not fit its field the writer keeps what the format holds: a cell text to
// 32767 characters, a header or footer to 255, a font name to 31, row heights to 409.6 points,
// column widths to 255 characters, font sizes to 1 to 409 points. Merged areas take as many
// records as they need, and the shared-string index keeps to 128 buckets.
#pragma once

#include "filters/KPXLSModel.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kp {

// The 56 colours of the BIFF8 default palette, colour indexes 8 to 63 in order.
extern const std::array<TColor, 56> XLSDefaultColorPalette;
// The colours never replaced in the palette.
extern const std::array<TColor, 16> XLSDefaultColors;

// The writer's bookkeeping of one range.
struct TKPXLSRangeRec {
    int XFIndex = 0;
    // -1: no shared string (a number, or an empty text).
    int SSTIndex = -1;
    int FontIndex = 0;
    int FormatIndex = 0;
};

// One write of one workbook into one stream; positions in the records count from the stream's
// position at construction.
class TKPXLSBiff8Writer {
public:
    // A record body holds at most this many bytes; the rest goes into CONTINUE records.
    static constexpr size_t MaxRecordBody = 8224;

    TKPXLSBiff8Writer(const TKPXLSWorkbook &Book, TStream &Stream);
    ~TKPXLSBiff8Writer();
    TKPXLSBiff8Writer(const TKPXLSBiff8Writer &) = delete;
    TKPXLSBiff8Writer &operator=(const TKPXLSBiff8Writer &) = delete;

    // The whole record stream; a workbook without worksheets gets one empty worksheet, since a
    // workbook holds at least one.
    void WriteBookToStream();

    // The palette position (0 to 55) of Colour: where the palette holds it, else the first
    // position whose colour is neither a default colour nor one looked up, which takes it; 1 when
    // no position is free. A colour index in a record is the position + 8.
    int GetColorPaletteIndex(TColor Colour);

private:
    class TOutput;
    struct TSheetEntry;

    // Records.
    void WriteBIFF(uint16_t Id, std::string_view Body);
    void WriteBIFFHexString(std::string_view Text);
    void WriteBIFFFont(const TFont &Font, int ColourIndex);
    void WriteBIFFFormat(const std::string &Text, int Index);

    // The lists of the globals and each range's entries in them.
    void BuildRangeList();
    void BuildFontList();
    void BuildFormatList();
    void BuildXFList();
    std::string BuildXFRecord(const TKPXLSRange &Range, const TKPXLSRangeRec &Rec);
    int BorderColourIndex(const TKPXLSBorder &Border);
    void BuildStringList();

    // The globals.
    void WriteGlobals();
    void WriteWriteAccess();
    void WriteFonts();
    void WriteFormats();
    void WriteXFs();
    void WritePalette();
    void WriteBoundSheets();
    void WriteSST();

    // The worksheets.
    void WriteSheetToStream(TSheetEntry &Sheet);
    void WriteSheetSettings(const TKPXLSPageSetup &Setup);
    void WriteWindow(bool First);
    void WritePageSetup(const TKPXLSPageSetup &Setup);
    void WriteHeaderFooter(uint16_t Id, const std::string &Left, const std::string &Center,
                           const std::string &Right);
    void WriteColumns(const TKPXLSWorksheet &Sheet);
    void WriteDimensions(const TKPXLSWorksheet &Sheet);
    std::vector<int64_t> WriteRowBlocks(const TSheetEntry &Sheet);
    std::vector<std::vector<size_t>> RangesByRow(const TSheetEntry &Sheet, int First, int Last) const;
    void WriteRow(int Row, const std::vector<size_t> &Ranges, const TKPXLSRow *Object);
    void WriteRangeToStream(std::string &Cells, const TKPXLSRange &Range, const TKPXLSRangeRec &Rec, int Row);
    void WriteMergedCells(const TSheetEntry &Sheet);

    const TKPXLSWorkbook &FBook;
    std::unique_ptr<TOutput> FOut;
    // The worksheets written: the workbook's, or one empty stand-in.
    std::vector<TSheetEntry> FSheets;
    std::unique_ptr<TKPXLSWorksheet> FStandIn;
    // Every range of every worksheet, in worksheet order and then range order.
    std::vector<const TKPXLSRange *> FRanges;
    std::vector<TKPXLSRangeRec> FRecs;
    std::array<TColor, 56> FPalette;
    bool FPaletteChanged = false;
    std::vector<TColor> FLookedUp;
    std::vector<std::unique_ptr<TFont>> FDefaultFonts;
    std::vector<const TFont *> FFonts;
    std::vector<std::pair<int, std::string>> FFormats;
    std::vector<std::string> FXFs;
    std::vector<std::u16string> FStrings;
};

} // namespace kp
