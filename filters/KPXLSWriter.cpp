// The BIFF8 writer (see KPXLSWriter.h). Records are a 16-bit id, a 16-bit body length and the
// body; numbers are little-endian and texts UTF-16 with a character count and the option byte 1.
#include "filters/KPXLSWriter.h"

#include "filters/KPLittleEndian.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cstring>

namespace kp {

// The starting palette, copied into each writer's FPalette, whose slots GetColorPaletteIndex may
// overwrite. The order counts, because a colour is written as its place here plus ColourOffset.
// Some colours stand twice, such as RGB(0, 0, 128) at 10 and 24; a search from the front finds the
// lower place.
const std::array<TColor, 56> XLSDefaultColorPalette = {
    RGB(0, 0, 0),       RGB(255, 255, 255), RGB(255, 0, 0),     RGB(0, 255, 0),     RGB(0, 0, 255),
    RGB(255, 255, 0),   RGB(255, 0, 255),   RGB(0, 255, 255),   RGB(128, 0, 0),     RGB(0, 128, 0),
    RGB(0, 0, 128),     RGB(128, 128, 0),   RGB(128, 0, 128),   RGB(0, 128, 128),   RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(153, 153, 255), RGB(153, 51, 102),  RGB(255, 255, 204), RGB(204, 255, 255),
    RGB(102, 0, 102),   RGB(255, 128, 128), RGB(0, 102, 204),   RGB(204, 204, 255), RGB(0, 0, 128),
    RGB(255, 0, 255),   RGB(255, 255, 0),   RGB(0, 255, 255),   RGB(128, 0, 128),   RGB(128, 0, 0),
    RGB(0, 128, 128),   RGB(0, 0, 255),     RGB(0, 204, 255),   RGB(204, 255, 255), RGB(204, 255, 204),
    RGB(255, 255, 153), RGB(153, 204, 255), RGB(255, 153, 204), RGB(204, 153, 255), RGB(255, 204, 153),
    RGB(51, 102, 255),  RGB(51, 204, 204),  RGB(153, 204, 0),   RGB(255, 204, 0),   RGB(255, 153, 0),
    RGB(255, 102, 0),   RGB(102, 102, 153), RGB(150, 150, 150), RGB(0, 51, 102),    RGB(51, 153, 102),
    RGB(0, 51, 0),      RGB(51, 51, 0),     RGB(153, 51, 0),    RGB(153, 51, 102),  RGB(51, 51, 153),
    RGB(51, 51, 51)};

// Palette slots that hold one of these sixteen colours are not given to another colour, so the
// basic colours stay available however many others a workbook uses.
const std::array<TColor, 16> XLSDefaultColors = {clWhite,  clBlack, clSilver,  clGray,  clRed,  clMaroon,
                                                 clYellow, clOlive, clLime,    clGreen, clAqua, clTeal,
                                                 clBlue,   clNavy,  clFuchsia, clPurple};

namespace {

using namespace le;

// Record ids, by the names the BIFF8 format gives them.
constexpr uint16_t rtBOF = 0x0809;
constexpr uint16_t rtEOF = 0x000A;
constexpr uint16_t rtContinue = 0x003C;
constexpr uint16_t rtInterfaceHdr = 0x00E1;
constexpr uint16_t rtMMS = 0x00C1;
constexpr uint16_t rtInterfaceEnd = 0x00E2;
constexpr uint16_t rtWriteAccess = 0x005C;
constexpr uint16_t rtCodePage = 0x0042;
constexpr uint16_t rtDSF = 0x0161;
constexpr uint16_t rtExcel9File = 0x01C0;
constexpr uint16_t rtTabId = 0x013D;
constexpr uint16_t rtFnGroupCount = 0x009C;
constexpr uint16_t rtWindowProtect = 0x0019;
constexpr uint16_t rtProtect = 0x0012;
constexpr uint16_t rtPassword = 0x0013;
constexpr uint16_t rtProt4Rev = 0x01AF;
constexpr uint16_t rtProt4RevPass = 0x01BC;
constexpr uint16_t rtWindow1 = 0x003D;
constexpr uint16_t rtBackup = 0x0040;
constexpr uint16_t rtHideObj = 0x008D;
constexpr uint16_t rtDateMode = 0x0022;
constexpr uint16_t rtPrecision = 0x000E;
constexpr uint16_t rtRefreshAll = 0x01B7;
constexpr uint16_t rtBookBool = 0x00DA;
constexpr uint16_t rtFont = 0x0031;
constexpr uint16_t rtFormat = 0x041E;
constexpr uint16_t rtXF = 0x00E0;
constexpr uint16_t rtPalette = 0x0092;
constexpr uint16_t rtStyle = 0x0293;
constexpr uint16_t rtUsesElfs = 0x0160;
constexpr uint16_t rtBoundSheet = 0x0085;
constexpr uint16_t rtCountry = 0x008C;
constexpr uint16_t rtSST = 0x00FC;
constexpr uint16_t rtExtSST = 0x00FF;
constexpr uint16_t rtIndex = 0x020B;
constexpr uint16_t rtCalcMode = 0x000D;
constexpr uint16_t rtCalcCount = 0x000C;
constexpr uint16_t rtRefMode = 0x000F;
constexpr uint16_t rtIteration = 0x0011;
constexpr uint16_t rtDelta = 0x0010;
constexpr uint16_t rtSaveRecalc = 0x005F;
constexpr uint16_t rtPrintHeaders = 0x002A;
constexpr uint16_t rtPrintGridLines = 0x002B;
constexpr uint16_t rtGridSet = 0x0082;
constexpr uint16_t rtGuts = 0x0080;
constexpr uint16_t rtDefaultRowHeight = 0x0225;
constexpr uint16_t rtWsBool = 0x0081;
constexpr uint16_t rtHeader = 0x0014;
constexpr uint16_t rtFooter = 0x0015;
constexpr uint16_t rtHCenter = 0x0083;
constexpr uint16_t rtVCenter = 0x0084;
constexpr uint16_t rtLeftMargin = 0x0026;
constexpr uint16_t rtRightMargin = 0x0027;
constexpr uint16_t rtTopMargin = 0x0028;
constexpr uint16_t rtBottomMargin = 0x0029;
constexpr uint16_t rtSetup = 0x00A1;
constexpr uint16_t rtDefColWidth = 0x0055;
constexpr uint16_t rtColInfo = 0x007D;
constexpr uint16_t rtDimensions = 0x0200;
constexpr uint16_t rtRow = 0x0208;
constexpr uint16_t rtDBCell = 0x00D7;
constexpr uint16_t rtNumber = 0x0203;
constexpr uint16_t rtLabelSST = 0x00FD;
constexpr uint16_t rtBlank = 0x0201;
constexpr uint16_t rtMulBlank = 0x00BE;
constexpr uint16_t rtWindow2 = 0x023E;
constexpr uint16_t rtSelection = 0x001D;
constexpr uint16_t rtMergedCells = 0x00E5;

// The file's palette indexes start at 8, after eight fixed colours, so slot 0 of FPalette is
// written as 8 and slot 55 as 63.
constexpr int ColourOffset = 8;
// The limits of the format's fields, and of what Excel shows.
constexpr size_t MaxCellText = 32767;
// Limits the whole header or footer text, codes included, and is also used for number formats.
constexpr size_t MaxHeaderText = 255;
// The FONT record counts the name's characters in one byte, unlike the 16-bit count of
// PutCountedText.
constexpr size_t MaxFontName = 31;
// The sheet's options: summary rows below, columns right, outline symbols shown; and the flag that
// fits it to the setup's page counts.
constexpr uint16_t WsBoolOptions = 0x04C1;
constexpr uint16_t WsBoolFitToPage = 0x0100;
// Widths are in 1/256 of a character. The largest, 65280, still fits the record's 16-bit field.
constexpr int MaxColumnWidth = 255 * 256;
// A merged area takes eight bytes after the 16-bit count, so a full record has a body of 2 + 1026
// * 8 = 8210 bytes.
constexpr int MaxMergedPerRecord = 1026;
constexpr size_t MaxStringBuckets = 128;
// Both the size of the row index in WriteSheetToStream and the loop in WriteRowBlocks use this
// number. They must agree, as one index entry is reserved for each block.
constexpr int RowsPerBlock = 32;
// Four bytes of header and the eight 16-bit fields that WriteRow puts out. It must change with
// WriteRow, since the DBCELL offsets are reckoned from it.
constexpr int ROWRecordSize = 20;

// The body of the many records that hold a single 16-bit number.
std::string U16(uint16_t Value) {
    std::string out;
    PutU16(out, Value);
    return out;
}

// Limits a number to the field instead of letting it wrap: -5 becomes 0 and 70000 becomes 65535,
// where a plain cast would give 4464.
uint16_t Word(int64_t Value) {
    return static_cast<uint16_t>(std::clamp<int64_t>(Value, 0, 0xFFFF));
}

// Text cut to Count UTF-16 units at most, never between the two halves of a pair.
std::u16string CutUtf16(std::u16string Text, size_t Count) {
    if (Text.size() <= Count)
        return Text;
    // If the last unit kept is the first half of a pair, it goes too. With Count 5 and such a half
    // at position 4, four units remain.
    if (Count > 0 && Text[Count - 1] >= 0xD800 && Text[Count - 1] <= 0xDBFF)
        --Count;
    Text.resize(Count);
    return Text;
}

// A counted text: 16-bit character count, option byte 1, UTF-16.
void PutCountedText(std::string &Out, std::u16string_view Text) {
    // The cast would wrap a longer length, so callers cut the text with CutUtf16 first.
    PutU16(Out, static_cast<uint16_t>(Text.size()));
    PutU8(Out, 1);
    PutUtf16(Out, Text);
}

// Each run of hexadecimal digits is one byte.
std::string HexToBytes(std::string_view Text) {
    std::string bytes;
    // -1 means that no run of digits is open, which keeps a run of zeros apart from no run at all:
    // "00" gives a zero byte, while two blanks in a row give nothing.
    int value = -1;
    for (const char ch : Text) {
        const int digit = ch >= '0' && ch <= '9'   ? ch - '0'
                          : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                          : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                                   : -1;
        if (digit >= 0) {
            // A run longer than two digits keeps its low byte, so "123" gives 0x23.
            value = (value < 0 ? 0 : value * 16) + digit;
            continue;
        }
        if (value >= 0)
            bytes += static_cast<char>(value & 0xFF);
        value = -1;
    }
    // The last run has no separator after it to close it, so it is added here.
    if (value >= 0)
        bytes += static_cast<char>(value & 0xFF);
    return bytes;
}

// Two fonts are the same when all these properties match. Colours are compared as they are stored,
// so a system colour and its equal RGB value count as two fonts.
bool SameFont(const TFont &A, const TFont &B) {
    return A.GetCharset() == B.GetCharset() && A.GetColor() == B.GetColor() &&
           A.GetHeight() == B.GetHeight() && A.GetName() == B.GetName() && A.GetPitch() == B.GetPitch() &&
           A.GetSize() == B.GetSize() && A.GetStyle() == B.GetStyle();
}

// The list position of a font as a font index: BIFF8 has no font index 4.
int FontIndexOf(size_t Position) {
    // Position 3 stays 3 and position 4 becomes 5. The gap exists in the numbering alone: no FONT
    // record is written for it.
    return static_cast<int>(Position < 4 ? Position : Position + 1);
}

// The code goes into the top six bits of a 32-bit field in BuildXFRecord. Automatic and solid
// fills share code 1, and a value outside the enumeration counts as no fill.
uint8_t FillPatternCode(TKPXLSFillPattern Pattern) {
    using enum TKPXLSFillPattern;
    switch (Pattern) {
    case fpNone:
        return 0;
    case fpAutomatic:
    case fpSolid:
        return 1;
    case fpGray50:
        return 2;
    case fpGray75:
        return 3;
    case fpGray25:
        return 4;
    case fpHorizontal:
        return 5;
    case fpVertical:
        return 6;
    case fpDown:
        return 7;
    case fpUp:
        return 8;
    case fpChecker:
        return 9;
    case fpSemiGray75:
        return 10;
    case fpLightHorizontal:
        return 11;
    case fpLightVertical:
        return 12;
    case fpLightDown:
        return 13;
    case fpLightUp:
        return 14;
    case fpGrid:
        return 15;
    case fpCrissCross:
        return 16;
    case fpGray16:
        return 17;
    case fpGray8:
        return 18;
    }
    return 0;
}

// The eight number formats every workbook lists first.
const std::pair<int, const char *> BuiltInFormats[] = {
    {5, "#,##0\"ð.\";\\-#,##0\"ð.\""},
    {6, "#,##0\"ð.\";[Red]\\-#,##0\"ð.\""},
    {7, "#,##0.00\"ð.\";\\-#,##0.00\"ð.\""},
    {8, "#,##0.00\"ð.\";[Red]\\-#,##0.00\"ð.\""},
    {42, "_-* #,##0\"ð.\"_-;\\-* #,##0\"ð.\"_-;_-* \"-\"\"ð.\"_-;_-@_-"},
    {41, "_-* #,##0_ð_._-;\\-* #,##0_ð_._-;_-* \"-\"_ð_._-;_-@_-"},
    {44, "_-* #,##0.00\"ð.\"_-;\\-* #,##0.00\"ð.\"_-;_-* \"-\"??\"ð.\"_-;_-@_-"},
    {43, "_-* #,##0.00_ð_._-;\\-* #,##0.00_ð_._-;_-* \"-\"??_ð_._-;_-@_-"},
};
// Formats found in the ranges are numbered from here, above the ids of the list before it, so the
// two groups can't collide.
constexpr int FirstCustomFormat = 50;
// The style formats come first in the XF list, so the first cell format has index 15. The table in
// WriteXFs has to have this many entries.
constexpr int StyleXFCount = 15;

// Whole records with id and length, which is why WriteXFs sends them through WriteBIFFHexString
// and not through WriteBIFF.
const char *const StyleXFs[] = {
    "e0 00 14 00 00 00 00 00 f5 ff 20 00 00 00 00 00 00 00 00 00 00 00 c0 20",
    "e0 00 14 00 01 00 00 00 f5 ff 20 00 00 f4 00 00 00 00 00 00 00 00 c0 20",
    "e0 00 14 00 02 00 00 00 f5 ff 20 00 00 f4 00 00 00 00 00 00 00 00 c0 20",
    "e0 00 14 00 00 00 00 00 f5 ff 20 00 00 f4 00 00 00 00 00 00 00 00 c0 20",
};
// DELTA, the iteration's smallest change 0.001, header included.
const char *const DeltaRecord = "10 00 08 00 fc a9 f1 d2 4d 62 50 3f";
// A body without the header, since it is kept in FXFs with the bodies of BuildXFRecord and gets
// its header from WriteBIFF.
const char *const DefaultCellXF = "00 00 00 00 01 00 20 00 00 00 00 00 00 00 00 00 00 00 c0 20";
// The bodies of the six built-in styles' STYLE records.
const char *const StyleBodies[] = {"10 80 04 FF", "11 80 07 FF", "00 80 00 FF",
                                   "12 80 05 FF", "13 80 03 FF", "14 80 06 FF"};

} // namespace

// ---------------------------------------------------------------------------------------------
// The output: buffered, with positions counted from the start, and earlier bytes overwritten in
// place (the sheet list's offsets and a sheet's row index are known only later).

class TKPXLSBiff8Writer::TOutput {
public:
    // The stream may already hold data: its position on entry counts as offset 0 for the positions
    // in the records.
    explicit TOutput(TStream &Stream) : FStream(Stream), FStart(Stream.GetPosition()) {}

    // Counts the bytes still in the buffer, so it gives the offset of the next byte written
    // whether or not a flush has happened.
    int64_t Position() const { return FFlushed + static_cast<int64_t>(FBuffer.size()); }
    void Write(std::string_view Bytes) {
        FBuffer.append(Bytes);
        if (FBuffer.size() >= FlushSize)
            Flush();
    }
    // Overwrites bytes that have been written before and can't extend the output. A range still
    // wholly in the buffer is changed in memory; one that has left it, even in part, is changed in
    // the stream, which must therefore allow seeking.
    void Patch(int64_t At, std::string_view Bytes) {
        const auto size = static_cast<int64_t>(Bytes.size());
        if (At >= FFlushed && At + size <= Position()) {
            std::memcpy(FBuffer.data() + (At - FFlushed), Bytes.data(), Bytes.size());
            return;
        }
        // Flushing first puts a range that lies across the buffer's start wholly into the stream.
        Flush();
        FStream.SetPosition(FStart + At);
        FStream.WriteBuffer(Bytes.data(), size);
        // Back to the end of the output, or the next flush would overwrite what follows the patch.
        FStream.SetPosition(FStart + FFlushed);
    }
    // There is no destructor that does this, so the bytes left in the buffer reach the stream only
    // if the writer ends with a flush.
    void Flush() {
        FStream.WriteBuffer(FBuffer.data(), static_cast<int64_t>(FBuffer.size()));
        FFlushed += static_cast<int64_t>(FBuffer.size());
        FBuffer.clear();
    }
    // Positions in the records are 32-bit.
    uint32_t Offset(int64_t At) const {
        if (At > 0xFFFFFFFFll)
            throw EWriteError("The workbook is larger than its records can point into");
        return static_cast<uint32_t>(At);
    }

private:
    // 256 KiB. The test comes after the append, so the buffer can grow past this by the length of
    // one write.
    static constexpr size_t FlushSize = 1 << 18;

    TStream &FStream;
    int64_t FStart;
    // Bytes already handed to the stream, which is also the offset of the buffer's first byte.
    int64_t FFlushed = 0;
    std::string FBuffer;
};

// One sheet and what must be remembered between passes: WriteBoundSheets notes where the sheet's
// offset belongs, WriteSheetToStream notes what it is, and WriteBookToStream joins the two at the
// end.
struct TKPXLSBiff8Writer::TSheetEntry {
    const TKPXLSWorksheet *Sheet = nullptr;
    // The sheet's ranges in FRanges.
    size_t FirstRange = 0;
    // Where the sheet's BOF record starts, the value its entry in the sheet list has to hold.
    int64_t BOFPosition = 0;
    // Where the four bytes of that value lie in the output. They are zero until patched.
    int64_t BoundSheetOffset = 0;
};

TKPXLSBiff8Writer::TKPXLSBiff8Writer(const TKPXLSWorkbook &Book, TStream &Stream)
    : FBook(Book), FOut(std::make_unique<TOutput>(Stream)), FPalette(XLSDefaultColorPalette) {}

// Defined here because destroying FOut needs the complete TOutput, which this file alone declares.
TKPXLSBiff8Writer::~TKPXLSBiff8Writer() = default;

// ---------------------------------------------------------------------------------------------
// Records

void TKPXLSBiff8Writer::WriteBIFF(uint16_t Id, std::string_view Body) {
    // A body longer than MaxRecordBody is cut into pieces, the first under its own id and the rest
    // as CONTINUE records; ten bytes too many give one full record and a CONTINUE of ten. Cuts
    // fall at any byte, so texts that need care at the cut, as in WriteSST, are split by their own
    // method.
    std::string record;
    // The test stands at the end so that an empty body still gives its four-byte header, as EOF
    // and INTERFACEEND need.
    do {
        const std::string_view piece = Body.substr(0, MaxRecordBody);
        record.clear();
        PutU16(record, Id);
        PutU16(record, static_cast<uint16_t>(piece.size()));
        record.append(piece);
        FOut->Write(record);
        Body.remove_prefix(piece.size());
        Id = rtContinue;
    } while (!Body.empty());
}

// The text holds the whole record, id and length included. Nothing is added or checked, so a
// change to the data must be matched in its length bytes.
void TKPXLSBiff8Writer::WriteBIFFHexString(std::string_view Text) {
    FOut->Write(HexToBytes(Text));
}

// ColourIndex is the index as the file has it, with ColourOffset already added by WriteFonts.
void TKPXLSBiff8Writer::WriteBIFFFont(const TFont &Font, int ColourIndex) {
    const TFontStyles style = Font.GetStyle();
    uint16_t options = 0;
    if (style.Contains(TFontStyle::fsItalic))
        options |= 0x0002;
    if (style.Contains(TFontStyle::fsStrikeOut))
        options |= 0x0008;
    const std::u16string name = CutUtf16(Utf8ToUtf16(Font.GetName()), MaxFontName);
    std::string body;
    // The height is in twentieths of a point: size 10 gives 200. The clamp keeps the result
    // between 20 and 8180, so negative or huge sizes can't wrap.
    PutU16(body, static_cast<uint16_t>(std::clamp(Font.GetSize(), 1, 409) * 20));
    PutU16(body, options);
    PutU16(body, static_cast<uint16_t>(ColourIndex));
    PutU16(body, style.Contains(TFontStyle::fsBold) ? 1000 : 100);
    PutU16(body, 0);
    PutU8(body, style.Contains(TFontStyle::fsUnderline) ? 1 : 0);
    PutU8(body, Font.GetPitchAndFamily());
    PutU8(body, Font.GetCharset());
    PutU8(body, 0);
    PutU8(body, static_cast<uint8_t>(name.size()));
    PutU8(body, 1);
    PutUtf16(body, name);
    WriteBIFF(rtFont, body);
}

void TKPXLSBiff8Writer::WriteBIFFFormat(const std::string &Text, int Index) {
    std::string body;
    PutU16(body, static_cast<uint16_t>(Index));
    PutCountedText(body, CutUtf16(Utf8ToUtf16(Text), MaxHeaderText));
    WriteBIFF(rtFormat, body);
}

// ---------------------------------------------------------------------------------------------
// Colours

int TKPXLSBiff8Writer::GetColorPaletteIndex(TColor Colour) {
    // Negative values stand for system colours. They are turned into RGB before the search, as the
    // palette holds plain RGB values.
    if (Colour < 0)
        Colour = ColorToRGB(Colour);
    const auto lookedUp = [this](TColor C) {
        return std::find(FLookedUp.begin(), FLookedUp.end(), C) != FLookedUp.end();
    };
    // Noted before the search, so that a colour found in the palette, and not just one put there,
    // keeps its slot from then on.
    if (!lookedUp(Colour))
        FLookedUp.push_back(Colour);
    if (const auto at = std::find(FPalette.begin(), FPalette.end(), Colour); at != FPalette.end())
        return static_cast<int>(at - FPalette.begin());
    // The first slot that holds neither a basic colour nor one already asked for is given up. In
    // the default palette, slots 0 to 15 are the basic colours, so the first new colour takes slot
    // 16. Should that slot's old colour be asked for later, it counts as new and gets another
    // slot.
    for (size_t i = 0; i < FPalette.size(); ++i) {
        const TColor held = FPalette[i];
        const bool standard =
            std::find(XLSDefaultColors.begin(), XLSDefaultColors.end(), held) != XLSDefaultColors.end();
        if (standard || lookedUp(held))
            continue;
        FPalette[i] = Colour;
        // Tells WritePalette that the default palette no longer serves.
        FPaletteChanged = true;
        return static_cast<int>(i);
    }
    // With no slot left the colour becomes white, whose slot 1 is not given away.
    return 1;
}

// ---------------------------------------------------------------------------------------------
// The lists of the globals

void TKPXLSBiff8Writer::BuildRangeList() {
    for (int s = 0; s < FBook.GetSheetCount(); ++s)
        FSheets.push_back({FBook.GetWorkSheet(s)});
    // A workbook file needs at least one sheet, so an empty book gets a blank one. FStandIn owns
    // it for as long as the entry in FSheets points at it.
    if (FSheets.empty()) {
        FStandIn = std::make_unique<TKPXLSWorksheet>(nullptr);
        FStandIn->SetTitle(FBook.NewSheetTitle());
        FSheets.push_back({FStandIn.get()});
    }
    // The ranges of all sheets go into one list, so fonts, formats and strings are numbered across
    // the workbook. A sheet's own ranges are the GetRangeCount() places from FirstRange on.
    for (TSheetEntry &entry : FSheets) {
        entry.FirstRange = FRanges.size();
        for (int r = 0; r < entry.Sheet->GetRangeCount(); ++r)
            FRanges.push_back(entry.Sheet->GetRange(r));
    }
    // FRecs runs parallel to FRanges: the record at place r holds the indexes of the range at
    // place r. The Build methods fill it in, and WriteRangeToStream reads it.
    FRecs.assign(FRanges.size(), {});
}

// Four default fonts fill positions 0 to 3, so the first font that differs from them gets index 5.
// FDefaultFonts owns these four; the other pointers in FFonts refer to the ranges' own fonts,
// which must outlive the writing.
void TKPXLSBiff8Writer::BuildFontList() {
    for (int i = 0; i < 4; ++i) {
        auto font = std::make_unique<TFont>();
        font->SetName("Arial");
        font->SetSize(10);
        FFonts.push_back(font.get());
        FDefaultFonts.push_back(std::move(font));
    }
    for (size_t r = 0; r < FRanges.size(); ++r) {
        const TFont &font = *FRanges[r]->GetFont();
        const auto at =
            std::find_if(FFonts.begin(), FFonts.end(), [&](const TFont *F) { return SameFont(*F, font); });
        // Taken before the push, which may move the list and make the iterator useless. For a new
        // font this is the old size, and so the place it is about to get.
        const auto position = static_cast<size_t>(at - FFonts.begin());
        if (at == FFonts.end())
            FFonts.push_back(&font);
        FRecs[r].FontIndex = FontIndexOf(position);
    }
}

// Formats are matched by their text: one that equals a listed format takes its id, and a new one
// gets 50, 51 and so on in order of first use.
void TKPXLSBiff8Writer::BuildFormatList() {
    for (const auto &[id, text] : BuiltInFormats)
        FFormats.emplace_back(id, text);
    int appended = 0;
    for (size_t r = 0; r < FRanges.size(); ++r) {
        const std::string &format = FRanges[r]->NumberFormat;
        // A range without a format keeps the FormatIndex its record started with.
        if (format.empty())
            continue;
        auto at =
            std::find_if(FFormats.begin(), FFormats.end(), [&](const auto &F) { return F.second == format; });
        // The iterator returned by insert is needed here, because the old one may not survive the
        // list's growth.
        if (at == FFormats.end())
            at = FFormats.insert(FFormats.end(), {FirstCustomFormat + appended++, format});
        FRecs[r].FormatIndex = at->first;
    }
}

// A border that isn't drawn doesn't ask for its colour, so it can't use up a palette slot.
int TKPXLSBiff8Writer::BorderColourIndex(const TKPXLSBorder &Border) {
    if (Border.LineStyle == TKPXLSLineStyleType::lsNone)
        return 0;
    return GetColorPaletteIndex(Border.Color) + ColourOffset;
}

// Builds the 20-byte body from the range and the font and format indexes in Rec, so both lists
// must be complete. The colour lookups can change the palette on the way.
std::string TKPXLSBiff8Writer::BuildXFRecord(const TKPXLSRange &Range, const TKPXLSRangeRec &Rec) {
    using enum TKPXLSBorderType;
    const TKPXLSBorders &borders = *Range.GetBorders();
    const auto style = [&](TKPXLSBorderType Type) {
        return static_cast<uint32_t>(borders.GetItem(Type)->LineStyle);
    };
    const TKPXLSBorder &down = *borders.GetItem(bdDiagonalDown);
    const TKPXLSBorder &up = *borders.GetItem(bdDiagonalUp);
    const bool hasDown = down.LineStyle != TKPXLSLineStyleType::lsNone;
    const bool hasUp = up.LineStyle != TKPXLSLineStyleType::lsNone;
    // The record has room for one diagonal style and colour. When both diagonals are drawn, the
    // upward one supplies them for both.
    const TKPXLSBorder *diagonal = hasUp ? &up : hasDown ? &down : nullptr;

    std::string body;
    PutU16(body, static_cast<uint16_t>(Rec.FontIndex));
    PutU16(body, static_cast<uint16_t>(Rec.FormatIndex));
    PutU16(body, 0x0001);
    // Horizontal alignment takes the low three bits, wrapping is 0x08 and vertical alignment
    // starts at 0x10. Values 2 and 1 with wrapping give 2 + 8 + 16 = 0x1A.
    PutU8(body,
          static_cast<uint8_t>(static_cast<int>(Range.HorizontalAlignment) | (Range.WrapText ? 0x08 : 0) |
                               static_cast<int>(Range.VerticalAlignment) * 0x10));
    PutU8(body, Range.Rotation);
    PutU16(body, Range.IsMerged() ? 0x7C20 : 0x7C00);
    // Four bits for each edge: left 1, right 2, top 0 and bottom 1 give 0x1021.
    PutU16(body, static_cast<uint16_t>(style(bdEdgeLeft) | style(bdEdgeRight) << 4 | style(bdEdgeTop) << 8 |
                                       style(bdEdgeBottom) << 12));
    const uint32_t left = BorderColourIndex(*borders.GetItem(bdEdgeLeft));
    const uint32_t right = BorderColourIndex(*borders.GetItem(bdEdgeRight));
    // Seven bits for each colour, enough for the highest index 63; left 8 and right 10 give
    // 0x0508. The two top bits say which diagonals are drawn, independently of the one that lent
    // its style.
    PutU16(body, static_cast<uint16_t>(left | right << 7 | (hasDown ? 0x4000 : 0) | (hasUp ? 0x8000 : 0)));
    const uint32_t top = BorderColourIndex(*borders.GetItem(bdEdgeTop));
    const uint32_t bottom = BorderColourIndex(*borders.GetItem(bdEdgeBottom));
    const uint32_t diagonalColour = diagonal != nullptr ? BorderColourIndex(*diagonal) : 0;
    const uint32_t diagonalStyle = diagonal != nullptr ? static_cast<uint32_t>(diagonal->LineStyle) : 0;
    // From the low end: top and bottom colour, diagonal colour, seven bits each, then the diagonal
    // style from bit 21 and the fill pattern from bit 26. A solid fill adds 0x04000000.
    PutU32(body, top | bottom << 7 | diagonalColour << 14 | diagonalStyle << 21 |
                     static_cast<uint32_t>(FillPatternCode(Range.FillPattern)) << 26);
    // Both pattern colours are looked up even for a range with no fill, so they too can claim
    // palette slots.
    const uint32_t fore = GetColorPaletteIndex(Range.PatternColor) + ColourOffset;
    const uint32_t back = GetColorPaletteIndex(Range.PatternBackColor) + ColourOffset;
    PutU16(body, static_cast<uint16_t>(fore | back << 7));
    return body;
}

// Ranges whose bodies are equal byte for byte share one format. The default body is at place 0 and
// so has index 15; the first body that differs gets 16.
void TKPXLSBiff8Writer::BuildXFList() {
    FXFs.push_back(HexToBytes(DefaultCellXF));
    for (size_t r = 0; r < FRanges.size(); ++r) {
        std::string body = BuildXFRecord(*FRanges[r], FRecs[r]);
        auto at = std::find(FXFs.begin(), FXFs.end(), body);
        if (at == FXFs.end())
            at = FXFs.insert(FXFs.end(), std::move(body));
        FRecs[r].XFIndex = static_cast<int>(at - FXFs.begin()) + StyleXFCount;
    }
}

// Each range with text gets an entry of its own, even when the same text occurs twice. The text is
// cut to what a cell can hold.
void TKPXLSBiff8Writer::BuildStringList() {
    for (size_t r = 0; r < FRanges.size(); ++r) {
        const TKPXLSRange &range = *FRanges[r];
        // Numbers and empty texts keep the SSTIndex their record started with; WriteRangeToStream
        // takes a negative one to mean that there is no text.
        if (range.GetDataType() != TKPXLSCellDataType::ctString || range.GetValue().empty())
            continue;
        FRecs[r].SSTIndex = static_cast<int>(FStrings.size());
        FStrings.push_back(CutUtf16(Utf8ToUtf16(range.GetValue()), MaxCellText));
    }
}

// ---------------------------------------------------------------------------------------------
// The workbook

void TKPXLSBiff8Writer::WriteBookToStream() {
    // The range list comes first, as the other lists are built from it and store their results in
    // FRecs. These methods append to their lists, so a writer is meant for a single call.
    BuildRangeList();
    BuildFontList();
    BuildFormatList();
    BuildStringList();
    WriteGlobals();
    for (TSheetEntry &sheet : FSheets)
        WriteSheetToStream(sheet);
    // The sheet list stands ahead of the sheets, so their offsets can be filled in only once all
    // of them are written.
    for (const TSheetEntry &sheet : FSheets) {
        std::string offset;
        PutU32(offset, FOut->Offset(sheet.BOFPosition));
        FOut->Patch(sheet.BoundSheetOffset, offset);
    }
    FOut->Flush();
}

void TKPXLSBiff8Writer::WriteGlobals() {
    std::string bof;
    // The second number gives the kind of stream: 0x0005 for the workbook globals here, 0x0010 for
    // a worksheet in WriteSheetToStream.
    for (const uint16_t v : {0x0600, 0x0005, 3515, 1996})
        PutU16(bof, v);
    PutU32(bof, 0);
    PutU32(bof, 0x600);
    WriteBIFF(rtBOF, bof);
    WriteBIFF(rtInterfaceHdr, U16(1252));
    WriteBIFF(rtMMS, U16(0));
    WriteBIFF(rtInterfaceEnd, {});
    WriteWriteAccess();
    WriteBIFF(rtCodePage, U16(1252));
    WriteBIFF(rtDSF, U16(0));
    WriteBIFF(rtExcel9File, {});
    std::string tabs;
    // One number for each sheet, in the order of FSheets, which the sheet list and the sheets
    // themselves follow too.
    for (size_t i = 0; i < FSheets.size(); ++i)
        PutU16(tabs, static_cast<uint16_t>(i));
    WriteBIFF(rtTabId, tabs);
    WriteBIFF(rtFnGroupCount, U16(14));
    for (const uint16_t id : {rtWindowProtect, rtProtect, rtPassword, rtProt4Rev, rtProt4RevPass})
        WriteBIFF(id, U16(0));
    std::string window;
    for (const uint16_t v : {360, 30, 7454, 6240, 0x0038, 0, 0, 1, 600})
        PutU16(window, v);
    WriteBIFF(rtWindow1, window);
    const std::pair<uint16_t, uint16_t> flags[] = {{rtBackup, 0},    {rtHideObj, 0},    {rtDateMode, 0},
                                                   {rtPrecision, 1}, {rtRefreshAll, 0}, {rtBookBool, 0}};
    for (const auto &[id, value] : flags)
        WriteBIFF(id, U16(value));
    WriteFonts();
    WriteFormats();
    WriteXFs();
    // Has to follow the fonts and the cell formats, since both can still replace colours.
    WritePalette();
    for (const char *style : StyleBodies)
        WriteBIFF(rtStyle, HexToBytes(style));
    WriteBIFF(rtUsesElfs, U16(0));
    WriteBoundSheets();
    std::string country;
    PutU16(country, 7);
    PutU16(country, 7);
    WriteBIFF(rtCountry, country);
    WriteSST();
    WriteBIFF(rtEOF, {});
}

// The user name as a counted text, blank-padded to the record's 112 bytes.
void TKPXLSBiff8Writer::WriteWriteAccess() {
    constexpr size_t size = 112;
    std::string body;
    // Three bytes go to the count and the option byte, which leaves (112 - 3) / 2 = 54 characters.
    // A name of five characters takes 13 bytes and is followed by 99 blanks.
    PutCountedText(body, CutUtf16(Utf8ToUtf16(FBook.GetUserName()), (size - 3) / 2));
    body.resize(size, ' ');
    WriteBIFF(rtWriteAccess, body);
}

// The order of FFonts must be kept, because the indexes in FRecs are derived from the position.
// The colour is looked up while writing, which may change the palette.
void TKPXLSBiff8Writer::WriteFonts() {
    for (const TFont *font : FFonts)
        WriteBIFFFont(*font, GetColorPaletteIndex(font->GetColor()) + ColourOffset);
}

void TKPXLSBiff8Writer::WriteFormats() {
    for (const auto &[id, text] : FFormats)
        WriteBIFFFormat(text, id);
}

void TKPXLSBiff8Writer::WriteXFs() {
    // The cell formats look up the colours they use: the palette is complete only after them.
    BuildXFList();
    // Which of the four texts in StyleXFs each of the fifteen style formats uses: the first once,
    // the second and third twice each, the fourth for the remaining ten.
    const int styleRecord[StyleXFCount] = {0, 1, 1, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
    for (const int record : styleRecord)
        WriteBIFFHexString(StyleXFs[record]);
    // Written directly after the style formats, in list order, so that a cell format's place
    // matches its XFIndex.
    for (const std::string &body : FXFs)
        WriteBIFF(rtXF, body);
}

// With no replaced colour the record is left out, and readers use their default palette. Otherwise
// all 56 colours are written, at four bytes each.
void TKPXLSBiff8Writer::WritePalette() {
    if (!FPaletteChanged)
        return;
    std::string body;
    PutU16(body, static_cast<uint16_t>(FPalette.size()));
    for (const TColor colour : FPalette) {
        PutU8(body, static_cast<uint8_t>(GetRValue(colour)));
        PutU8(body, static_cast<uint8_t>(GetGValue(colour)));
        PutU8(body, static_cast<uint8_t>(GetBValue(colour)));
        PutU8(body, 0);
    }
    WriteBIFF(rtPalette, body);
}

void TKPXLSBiff8Writer::WriteBoundSheets() {
    for (TSheetEntry &sheet : FSheets) {
        const std::u16string title = Utf8ToUtf16(sheet.Sheet->GetTitle());
        std::string body;
        // Room for the position of the sheet's BOF record, which isn't known yet.
        PutU32(body, 0);
        PutU16(body, 0);
        // The count is a single byte, so a title may have at most 255 UTF-16 units.
        PutU8(body, static_cast<uint8_t>(title.size()));
        PutU8(body, 1);
        PutUtf16(body, title);
        // Taken before the record is written: the position field comes right after the four-byte
        // header.
        sheet.BoundSheetOffset = FOut->Position() + 4;
        WriteBIFF(rtBoundSheet, body);
    }
}

// The shared strings, cut into CONTINUE records where a record is full: a string's count and
// option byte stay together, a continued string starts its CONTINUE record with the option byte,
// and the two halves of a surrogate pair stay in one record.
void TKPXLSBiff8Writer::WriteSST() {
    // A workbook without texts has neither an SST nor an EXTSST record.
    if (FStrings.empty())
        return;
    // The records are built in memory and written in one go, so a string's place in the output is
    // this position plus its offset in the buffer.
    const int64_t start = FOut->Position();
    std::string records;
    size_t recordStart = 0;
    // Opens a record with length 0; finish sets the true length once the body is complete. Each
    // begin therefore needs a finish before the next one.
    const auto begin = [&](uint16_t Id) {
        recordStart = records.size();
        PutU16(records, Id);
        PutU16(records, 0);
    };
    const auto finish = [&] {
        SetU16(records, recordStart + 2, static_cast<uint16_t>(records.size() - recordStart - 4));
    };
    // Bytes still free in the body of the open record, header not counted.
    const auto room = [&] { return MaxRecordBody - (records.size() - recordStart - 4); };
    const auto next = [&] {
        finish();
        begin(rtContinue);
    };

    // At most 128 buckets of at least eight strings each.
    const size_t perBucket = std::max<size_t>(8, (FStrings.size() + MaxStringBuckets - 1) / MaxStringBuckets);
    std::string buckets;
    PutU16(buckets, static_cast<uint16_t>(perBucket));

    begin(rtSST);
    // The first number counts the uses of strings in cells, the second the strings in the table.
    // They are equal because BuildStringList gives each cell with text its own entry.
    PutU32(records, static_cast<uint32_t>(FStrings.size()));
    PutU32(records, static_cast<uint32_t>(FStrings.size()));
    for (size_t s = 0; s < FStrings.size(); ++s) {
        // The count and option byte need three bytes. The record is changed before the bucket
        // entry below is made, so that entry points at the string's real place.
        if (room() <= 4)
            next();
        if (s % perBucket == 0) {
            // The string's position in the whole output, then its distance from the start of its
            // record, header included. For the first string that distance is 4 + 8 = 12.
            PutU32(buckets, FOut->Offset(start + static_cast<int64_t>(records.size())));
            PutU16(buckets, static_cast<uint16_t>(records.size() - recordStart));
            PutU16(buckets, 0);
        }
        const std::u16string &text = FStrings[s];
        PutU16(records, static_cast<uint16_t>(text.size()));
        PutU8(records, 1);
        size_t done = 0;
        while (done < text.size()) {
            // At least five free bytes mean room for two units or more. A pair then fits, and
            // count can't drop to zero below, which would keep the loop from ending.
            if (room() <= 4) {
                next();
                PutU8(records, 1);
            }
            size_t count = std::min(text.size() - done, room() / 2);
            // If the text goes on and this piece would end with the first half of a pair, that
            // half is left for the next record.
            if (done + count < text.size() && text[done + count - 1] >= 0xD800 &&
                text[done + count - 1] <= 0xDBFF)
                --count;
            PutUtf16(records, std::u16string_view(text).substr(done, count));
            done += count;
        }
    }
    finish();
    // Written as it is, since the cutting is already done; WriteBIFF would add a second header.
    FOut->Write(records);
    // At most 2 + 128 * 8 = 1026 bytes, so the bucket list needs no cutting.
    WriteBIFF(rtExtSST, buckets);
}

// ---------------------------------------------------------------------------------------------
// The worksheets

void TKPXLSBiff8Writer::WriteSheetToStream(TSheetEntry &Entry) {
    const TKPXLSWorksheet &sheet = *Entry.Sheet;
    // Noted before anything of the sheet is written; the sheet list is patched with it at the end.
    Entry.BOFPosition = FOut->Position();
    std::string bof;
    for (const uint16_t v : {0x0600, 0x0010, 3515, 1996})
        PutU16(bof, v);
    bof.append(8, '\0');
    WriteBIFF(rtBOF, bof);

    // A negative first row means that the sheet has no cells. The index then covers no rows, and
    // no row blocks are written.
    const bool hasRows = sheet.GetFirstRow() >= 0;
    const int64_t rowCount = hasRows ? int64_t(sheet.GetLastRow()) - sheet.GetFirstRow() + 1 : 0;
    // Rounded up: rows 0 to 69 are 70 rows and give (70 + 31) / 32 = 3 blocks.
    const int64_t blocks = (rowCount + RowsPerBlock - 1) / RowsPerBlock;
    std::string index;
    PutU32(index, 0);
    PutU32(index, hasRows ? static_cast<uint32_t>(sheet.GetFirstRow()) : 0);
    PutU32(index, hasRows ? static_cast<uint32_t>(sheet.GetLastRow() + 1) : 0);
    PutU32(index, 0);
    // Four zero bytes for each block, filled in once the blocks are written. The patch treats them
    // as one stretch, so the index must fit a single record; 65536 rows give 2048 blocks and a
    // body of 8208 bytes.
    index.append(static_cast<size_t>(blocks) * 4, '\0');
    const int64_t indexPosition = FOut->Position();
    WriteBIFF(rtIndex, index);

    // A sheet without a page setup of its own is printed with the workbook's, which must then
    // exist.
    const TKPXLSPageSetup &setup =
        sheet.GetPageSetup() != nullptr ? *sheet.GetPageSetup() : *FBook.GetPageSetup();
    WriteSheetSettings(setup);
    WritePageSetup(setup);
    WriteBIFF(rtDefColWidth, U16(8));
    WriteColumns(sheet);
    WriteDimensions(sheet);

    if (hasRows) {
        const std::vector<int64_t> dbcells = WriteRowBlocks(Entry);
        std::string positions;
        for (const int64_t position : dbcells)
            PutU32(positions, FOut->Offset(position));
        // Skips the record's four-byte header and the four 32-bit numbers before the block
        // positions.
        FOut->Patch(indexPosition + 4 + 16, positions);
    }

    WriteWindow(Entry.Sheet == FSheets.front().Sheet);
    WriteMergedCells(Entry);
    WriteBIFF(rtEOF, {});
}

// The calculation, printing and outline settings, the header and the footer.
void TKPXLSBiff8Writer::WriteSheetSettings(const TKPXLSPageSetup &Setup) {
    const std::pair<uint16_t, uint16_t> calc[] = {
        {rtCalcMode, 1}, {rtCalcCount, 100}, {rtRefMode, 1}, {rtIteration, 0}};
    for (const auto &[id, value] : calc)
        WriteBIFF(id, U16(value));
    WriteBIFFHexString(DeltaRecord);
    WriteBIFF(rtSaveRecalc, U16(1));
    WriteBIFF(rtPrintHeaders, U16(Setup.GetPrintHeadings() ? 1 : 0));
    WriteBIFF(rtPrintGridLines, U16(Setup.GetPrintGridLines() ? 1 : 0));
    WriteBIFF(rtGridSet, U16(1));
    WriteBIFF(rtGuts, std::string(8, '\0'));
    std::string rowHeight;
    PutU16(rowHeight, 0);
    PutU16(rowHeight, 255);
    WriteBIFF(rtDefaultRowHeight, rowHeight);
    // Without the fit-to-page flag a reader ignores the page counts to fit to.
    const bool fit = Setup.GetFitToPagesWide() || Setup.GetFitToPagesTall();
    WriteBIFF(rtWsBool, U16(fit ? WsBoolOptions | WsBoolFitToPage : WsBoolOptions));
    WriteHeaderFooter(rtHeader, Setup.GetLeftHeader(), Setup.GetCenterHeader(), Setup.GetRightHeader());
    WriteHeaderFooter(rtFooter, Setup.GetLeftFooter(), Setup.GetCenterFooter(), Setup.GetRightFooter());
}

// The window settings of a sheet; the first is the one shown.
void TKPXLSBiff8Writer::WriteWindow(bool First) {
    std::string window;
    // The two values differ in the bit 0x0200, which marks the sheet's tab as selected.
    PutU16(window, First ? 0x06B6 : 0x04B6);
    PutU16(window, 0);
    PutU16(window, 0);
    PutU32(window, 0x40);
    PutU16(window, 0);
    PutU16(window, 0);
    PutU32(window, 0);
    WriteBIFF(rtWindow2, window);
    std::string selection;
    PutU8(selection, 3);
    // Cell A1 is active and is the one selected range. Its rows are 16-bit numbers, the last two
    // here, and its columns the single bytes that follow.
    for (const uint16_t v : {0, 0, 0, 1, 0, 0})
        PutU16(selection, v);
    PutU8(selection, 0);
    PutU8(selection, 0);
    WriteBIFF(rtSelection, selection);
}

void TKPXLSBiff8Writer::WriteHeaderFooter(uint16_t Id, const std::string &Left, const std::string &Center,
                                          const std::string &Right) {
    std::string text;
    const std::pair<const char *, const std::string *> parts[] = {
        {"&L", &Left}, {"&C", &Center}, {"&R", &Right}};
    // Empty parts are left out along with their code: left "Total" and right "Page" give
    // "&LTotal&RPage". The cut further down applies to the joined text, so a long left part can
    // push out the others.
    for (const auto &[code, part] : parts)
        if (!part->empty())
            text += code + *part;
    if (text.empty())
        return;
    std::string body;
    PutCountedText(body, CutUtf16(Utf8ToUtf16(text), MaxHeaderText));
    WriteBIFF(Id, body);
}

void TKPXLSBiff8Writer::WritePageSetup(const TKPXLSPageSetup &Setup) {
    // The setup holds centimetres and the records inches, so a margin of 2.54 is written as 1.0.
    const auto inches = [](double Centimetres) { return Centimetres / 2.54; };
    const std::pair<uint16_t, double> margins[] = {{rtLeftMargin, Setup.GetLeftMargin()},
                                                   {rtRightMargin, Setup.GetRightMargin()},
                                                   {rtTopMargin, Setup.GetTopMargin()},
                                                   {rtBottomMargin, Setup.GetBottomMargin()}};
    WriteBIFF(rtHCenter, U16(Setup.GetCenterHorizontally() ? 1 : 0));
    WriteBIFF(rtVCenter, U16(Setup.GetCenterVertically() ? 1 : 0));
    for (const auto &[id, margin] : margins) {
        std::string body;
        PutF64(body, inches(margin));
        WriteBIFF(id, body);
    }
    uint16_t options = 0;
    if (Setup.GetOrder() == TKPXLSOrderType::odOverThenDown)
        options |= 0x01;
    if (Setup.GetOrientation() == TKPXLSOrientationType::orPortrait)
        options |= 0x02;
    if (Setup.GetBlackAndWhite())
        options |= 0x08;
    if (Setup.GetDraft())
        options |= 0x10;
    if (Setup.GetPrintNotes())
        options |= 0x20;
    // Marks the first page number below as one to be used; without the mark, numbering is
    // automatic.
    if (Setup.GetFirstPageNumber() != 1)
        options |= 0x80;
    std::string body;
    PutU16(body, static_cast<uint16_t>(Setup.GetPaperSize()));
    PutU16(body, Word(Setup.GetZoom()));
    // A signed field: a negative number such as -1 is kept as 0xFFFF, where Word would turn it
    // into 0.
    PutU16(body, static_cast<uint16_t>(std::clamp(Setup.GetFirstPageNumber(), -32768, 32767)));
    PutU16(body, Setup.GetFitToPagesWide() ? 1 : 0);
    PutU16(body, Setup.GetFitToPagesTall() ? 1 : 0);
    PutU16(body, options);
    PutU16(body, 0);
    PutU16(body, 0);
    PutF64(body, inches(Setup.GetHeaderMargin()));
    PutF64(body, inches(Setup.GetFooterMargin()));
    PutU16(body, Word(Setup.GetCopies()));
    WriteBIFF(rtSetup, body);
}

void TKPXLSBiff8Writer::WriteColumns(const TKPXLSWorksheet &Sheet) {
    for (int i = 0; i < Sheet.GetColCount(); ++i) {
        const TKPXLSCol &col = *Sheet.GetCol(i);
        std::string body;
        // The record covers a span of columns. Each column gets its own, so first and last are the
        // same.
        PutU16(body, Word(col.Index));
        PutU16(body, Word(col.Index));
        PutU16(body, static_cast<uint16_t>(std::clamp(col.Width, 0, MaxColumnWidth)));
        body.append(5, '\0');
        WriteBIFF(rtColInfo, body);
    }
}

void TKPXLSBiff8Writer::WriteDimensions(const TKPXLSWorksheet &Sheet) {
    std::string body;
    // One negative bound is enough to treat the sheet as empty. The zeros have the same length as
    // the body written otherwise.
    if (Sheet.GetFirstRow() < 0 || Sheet.GetFirstCol() < 0 || Sheet.GetLastRow() < 0 ||
        Sheet.GetLastCol() < 0) {
        body.assign(14, '\0');
    } else {
        PutU32(body, static_cast<uint32_t>(Sheet.GetFirstRow()));
        // The end of the rows, and of the columns below, is one past the last used: rows 0 to 69
        // are written as 0 and 70.
        PutU32(body, static_cast<uint32_t>(Sheet.GetLastRow() + 1));
        PutU16(body, Word(Sheet.GetFirstCol()));
        PutU16(body, Word(Sheet.GetLastCol() + 1));
        PutU16(body, 0);
    }
    WriteBIFF(rtDimensions, body);
}

// Rows in blocks of 32: the block's ROW records, then its cells, then a DBCELL record that points
// back at them. Gives the DBCELL positions.
std::vector<int64_t> TKPXLSBiff8Writer::WriteRowBlocks(const TSheetEntry &Entry) {
    const TKPXLSWorksheet &sheet = *Entry.Sheet;
    const int first = sheet.GetFirstRow();
    const int last = sheet.GetLastRow();
    // Finds a row's object by its distance from the first row. Rows without one stay null, the
    // first of two objects for the same row counts, and objects outside the used rows are passed
    // over.
    std::vector<const TKPXLSRow *> rowAt(static_cast<size_t>(last - first) + 1, nullptr);
    for (int i = 0; i < sheet.GetRowCount(); ++i) {
        const TKPXLSRow *row = sheet.GetRow(i);
        if (row->Index >= first && row->Index <= last && rowAt[row->Index - first] == nullptr)
            rowAt[row->Index - first] = row;
    }
    const std::vector<std::vector<size_t>> byRow = RangesByRow(Entry, first, last);
    std::vector<int64_t> dbcells;
    for (int blockFirst = first; blockFirst <= last; blockFirst += RowsPerBlock) {
        const int blockLast = std::min(last, blockFirst + RowsPerBlock - 1);
        const int64_t blockStart = FOut->Position();
        // The cells are collected here while WriteRow sends the ROW records straight to the
        // output, as a block's rows must all come before its cells.
        std::string cells;
        std::vector<size_t> rowCells;
        for (int r = blockFirst; r <= blockLast; ++r) {
            const std::vector<size_t> &inRow = byRow[r - first];
            WriteRow(r, inRow, rowAt[r - first]);
            // Where the row's cells start in the buffer, noted for empty rows too, so that the
            // DBCELL record has an entry for each row.
            rowCells.push_back(cells.size());
            for (const size_t i : inRow)
                WriteRangeToStream(cells, *FRanges[i], FRecs[i], r);
        }
        const int64_t cellsStart = FOut->Position();
        FOut->Write(cells);
        const int64_t dbcell = FOut->Position();
        dbcells.push_back(dbcell);
        std::string body;
        // How far back from the DBCELL record the block's first ROW record lies.
        PutU32(body, static_cast<uint32_t>(dbcell - blockStart));
        // The first entry is counted from the second ROW record to the first cell: three rows give
        // 3 * 20 - 20 = 40. Each later entry is the distance from the previous row's cells, so 18
        // after a row with one NUMBER record and 0 after an empty row.
        PutU16(body, static_cast<uint16_t>(cellsStart - (blockStart + ROWRecordSize)));
        for (size_t i = 1; i < rowCells.size(); ++i)
            PutU16(body, static_cast<uint16_t>(rowCells[i] - rowCells[i - 1]));
        WriteBIFF(rtDBCell, body);
    }
    return dbcells;
}

// The sheet's ranges (their places in FRanges) with cells in each row from First to Last, from left
// to right: one pass over the ranges, not one per row.
std::vector<std::vector<size_t>> TKPXLSBiff8Writer::RangesByRow(const TSheetEntry &Entry, int First,
                                                                int Last) const {
    // A range over several rows is listed in each of them, clipped to the rows asked for; one over
    // three rows appears three times.
    std::vector<std::vector<size_t>> rows(static_cast<size_t>(Last - First) + 1);
    for (size_t i = Entry.FirstRange; i < Entry.FirstRange + Entry.Sheet->GetRangeCount(); ++i)
        for (int r = std::max(First, FRanges[i]->Top); r <= std::min(Last, FRanges[i]->Bottom); ++r)
            rows[r - First].push_back(i);
    // The order puts a row's cells out by rising column, and WriteRow relies on it to find the
    // row's first and last column at the two ends of the list. This holds for ranges that don't
    // overlap.
    for (std::vector<size_t> &row : rows)
        std::sort(row.begin(), row.end(),
                  [this](size_t A, size_t B) { return FRanges[A]->Left < FRanges[B]->Left; });
    return rows;
}

// A row sized by its row object takes its height; one without has the default height.
void TKPXLSBiff8Writer::WriteRow(int Row, const std::vector<size_t> &Ranges, const TKPXLSRow *Object) {
    std::string body;
    PutU16(body, static_cast<uint16_t>(Row));
    PutU16(body, Ranges.empty() ? 0 : Word(FRanges[Ranges.front()]->Left));
    // One past the last used column. An empty row has 0 for both ends.
    PutU16(body, Ranges.empty() ? 0 : Word(int64_t(FRanges[Ranges.back()]->Right) + 1));
    // In twentieths of a point. 255, or 12.75 points, is the default that WriteSheetSettings gives
    // for the sheet.
    PutU16(body, Object != nullptr ? Word(std::min(Object->Height, TKPXLSRow::MaxHeight)) : 255);
    PutU16(body, 0);
    PutU16(body, 0);
    PutU16(body, Object != nullptr ? 0x0040 : 0);
    PutU16(body, 0);
    WriteBIFF(rtRow, body);
}

// The cells of one range in one row: the value on its top row, blanks elsewhere.
void TKPXLSBiff8Writer::WriteRangeToStream(std::string &Cells, const TKPXLSRange &Range,
                                           const TKPXLSRangeRec &Rec, int Row) {
    // Adds a record to the block's buffer, not to the output, and doesn't cut long bodies as
    // WriteBIFF does.
    const auto record = [&Cells](uint16_t Id, const std::string &Body) {
        PutU16(Cells, Id);
        PutU16(Cells, static_cast<uint16_t>(Body.size()));
        Cells += Body;
    };
    // The start shared by the single-cell records: row, column and cell format.
    const auto cell = [&](int Column) {
        std::string body;
        PutU16(body, static_cast<uint16_t>(Row));
        PutU16(body, static_cast<uint16_t>(Column));
        PutU16(body, static_cast<uint16_t>(Rec.XFIndex));
        return body;
    };
    int from = Range.Left;
    // A value takes the range's first cell, and from moves on so that the blanks start after it. A
    // range without a value leaves from alone and is written as blanks from its left edge.
    if (Row == Range.Top) {
        std::string body = cell(Range.Left);
        if (Range.GetDataType() == TKPXLSCellDataType::ctNumber) {
            PutF64(body, Range.GetNumber());
            record(rtNumber, body);
            ++from;
        } else if (Rec.SSTIndex >= 0) {
            PutU32(body, static_cast<uint32_t>(Rec.SSTIndex));
            record(rtLabelSST, body);
            ++from;
        }
    }
    // The remaining cells are written as blanks because they carry the format, such as borders and
    // fill, across the whole range. For columns 1 to 3 with a text, the top row has the text and
    // two blanks, and each further row three blanks. A single cell with a value leaves none.
    const int count = Range.Right - from + 1;
    if (count == 1) {
        record(rtBlank, cell(from));
    } else if (count > 1) {
        // Row and first column, one format index for each cell, then the last column. A lone blank
        // has its own shorter record above.
        std::string body;
        PutU16(body, static_cast<uint16_t>(Row));
        PutU16(body, static_cast<uint16_t>(from));
        for (int c = from; c <= Range.Right; ++c)
            PutU16(body, static_cast<uint16_t>(Rec.XFIndex));
        PutU16(body, static_cast<uint16_t>(Range.Right));
        record(rtMulBlank, body);
    }
}

void TKPXLSBiff8Writer::WriteMergedCells(const TSheetEntry &Entry) {
    std::vector<const TKPXLSRange *> merged;
    for (int i = 0; i < Entry.Sheet->GetRangeCount(); ++i)
        if (Entry.Sheet->GetRange(i)->IsMerged())
            merged.push_back(Entry.Sheet->GetRange(i));
    // 2500 merged ranges give records of 1026, 1026 and 448. Without merged ranges the loop
    // doesn't run and no record is written.
    for (size_t start = 0; start < merged.size(); start += MaxMergedPerRecord) {
        const size_t count = std::min<size_t>(MaxMergedPerRecord, merged.size() - start);
        std::string body;
        PutU16(body, static_cast<uint16_t>(count));
        for (size_t i = start; i < start + count; ++i) {
            PutU16(body, static_cast<uint16_t>(merged[i]->Top));
            PutU16(body, static_cast<uint16_t>(merged[i]->Bottom));
            PutU16(body, static_cast<uint16_t>(merged[i]->Left));
            PutU16(body, static_cast<uint16_t>(merged[i]->Right));
        }
        WriteBIFF(rtMergedCells, body);
    }
}

} // namespace kp
