// The palette bitmaps: each a small picture drawn from the class's family colour, a family mark
// and a short code, in the 16 colours of the standard palette.
#include "design/KPReg.h"

#include "platform/SysUtils.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace kp {

namespace {

// Draws the palette icons on demand. PaletteBitmap looks the name up in a fixed table, and Draw
// paints the matching entry through TPainter: frame, family band with its mark, code text and a
// coloured rule. Text comes from a table of 3 x 5 pixel letters, and all painting ends in one
// bounds-checked pixel write, so whatever falls outside the bitmap is cut off. Nothing is cached;
// a successful lookup returns a new bitmap that the caller owns.
constexpr int BitmapSize = 24;

// The 16-colour palette as 0xRRGGBB.
enum TPaletteColor : uint32_t {
    Black = 0x000000,
    Maroon = 0x800000,
    Green = 0x008000,
    Navy = 0x000080,
    Purple = 0x800080,
    Teal = 0x008080,
    Silver = 0xC0C0C0,
    Gray = 0x808080,
    Blue = 0x0000FF,
    White = 0xFFFFFF,
};

struct TFamily {
    TPaletteColor Color;
    std::string_view Mark; // in white on the family band
};

constexpr TFamily Structure{Navy, ""};
constexpr TFamily Content{Blue, ""};
constexpr TFamily DataBound{Teal, "DB"};
constexpr TFamily Output{Green, "FILE"};
constexpr TFamily Setup{Purple, "SET"};
constexpr TFamily Tool{Maroon, ""};

// Family refers to one of the constants above, which live as long as the program, so the table can
// hold references to them. Code should be capitals only, as other characters leave a blank cell.
// Five letters are the most that fit inside the frame.
struct TPaletteEntry {
    std::string_view Resource;
    const TFamily &Family;
    std::string_view Code;
};

// The array size is written out, so adding a picture means raising 31 as well. The names are the
// upper-case forms of the classes that Register places on the palette; a class without an entry
// here gets nullptr from PaletteBitmap.
constexpr std::array<TPaletteEntry, 31> Pictures{{
    {"TKPREPORT", Structure, "RPT"},       {"TKPBAND", Structure, "BAND"},
    {"TKPDETAILGRID", Structure, "GRID"},  {"TKPGROUP", Structure, "GRP"},
    {"TKPSUBDETAIL", DataBound, "SUB"},    {"TKPLABEL", Content, "LABEL"},
    {"TKPANGLELABEL", Content, "ANGLE"},   {"TKPDBTEXT", DataBound, "TEXT"},
    {"TKPMEMO", Content, "MEMO"},          {"TKPDBMEMO", DataBound, "MEMO"},
    {"TKPRICHTEXT", Content, "RICH"},      {"TKPDBRICHTEXT", DataBound, "RICH"},
    {"TKPIMAGE", Content, "IMAGE"},        {"TKPDBIMAGE", DataBound, "IMAGE"},
    {"TKPSYSTEMINFO", Content, "SYS"},     {"TKPDRAW", Content, "DRAW"},
    {"TKPPANEL", Structure, "PANEL"},      {"TKPDBRESULT", DataBound, "SUM"},
    {"TKPBARCODE", Content, "BAR"},        {"TKPDBBARCODE", DataBound, "BAR"},
    {"TKPPREVIEW", Tool, "VIEW"},          {"TKPEXPRESSIONPARSER", Tool, "EXPR"},
    {"TKPDRAFTFILTER", Output, "DRAFT"},   {"TKPRICHFILTER", Output, "RTF"},
    {"TKPHTMLFILTER", Output, "HTML"},     {"TKPPDFFILTER", Output, "PDF"},
    {"TKPXLSFILTER", Output, "XLS"},       {"TKPPREVIEWSETUP", Setup, "PREV"},
    {"TKPGRAPHICSTORAGE", Tool, "PAGES"},  {"TKPPRINTDIALOGSETUP", Setup, "PRINT"},
    {"TKPSAVEDIALOGSETUP", Setup, "SAVE"},
}};

// Capital letters 3 pixels wide and 5 high, row by row.
constexpr std::array<std::string_view, 26> Letters{
    "010101111101101", "110101110101110", "011100100100011", "110101101101110", "111100110100111",
    "111100110100100", "011100101101011", "101101111101101", "111010010010111", "001001001101010",
    "101101110101101", "100100100100111", "101111111101101", "110101101101101", "010101101101010",
    "110101110100100", "010101101110011", "110101110101101", "011100010001110", "111010010010010",
    "101101101101111", "101101101101010", "101101111111101", "101101010101101", "101101010010010",
    "111001010100111"};
constexpr int LetterWidth = 3;
constexpr int LetterHeight = 5;

// Holds a reference to the bitmap, which must therefore outlive the painter.
class TPainter {
public:
    explicit TPainter(TBitmap &Bitmap) : FBitmap(Bitmap) {}

    // Right and Bottom are exclusive: Fill(2, 2, 22, 9) covers columns 2 to 21 and rows 2 to 8.
    void Fill(int Left, int Top, int Right, int Bottom, TPaletteColor Color) {
        for (int y = Top; y < Bottom; ++y)
            for (int x = Left; x < Right; ++x)
                Pixel(x, y, Color);
    }
    // The text centred on the bitmap's width with its top at Top.
    void Text(std::string_view Text, int Top, TPaletteColor Color) {
        // A letter takes its width plus a one-pixel gap, and the gap after the last letter is
        // taken off. "LABEL" is 5 * 4 - 1 = 19 pixels wide and starts at (24 - 19) / 2 = 2.
        const int width = static_cast<int>(Text.size()) * (LetterWidth + 1) - 1;
        int left = (BitmapSize - width) / 2;
        for (const char c : Text) {
            Letter(c, left, Top, Color);
            left += LetterWidth + 1;
        }
    }

private:
    void Letter(char C, int Left, int Top, TPaletteColor Color) {
        // This also guards the table index below. Text still moves on by one cell, so a skipped
        // character shows as a space.
        if (C < 'A' || C > 'Z')
            return;
        const std::string_view rows = Letters[static_cast<size_t>(C - 'A')];
        // The string index runs along the rows: index 7 is column 7 % 3 = 1 in row 7 / 3 = 2.
        for (int i = 0; i < LetterWidth * LetterHeight; ++i)
            if (rows[static_cast<size_t>(i)] == '1')
                Pixel(Left + i % LetterWidth, Top + i / LetterWidth, Color);
    }
    void Pixel(int X, int Y, TPaletteColor Color) {
        // The top byte makes the pixel opaque; the palette values carry no alpha of their own.
        if (X >= 0 && Y >= 0 && X < BitmapSize && Y < BitmapSize)
            FBitmap.ScanLine(Y)[X] = 0xFF000000u | Color;
    }

    TBitmap &FBitmap;
};

std::unique_ptr<TBitmap> Draw(const TPaletteEntry &Picture) {
    auto bitmap = std::make_unique<TBitmap>(BitmapSize, BitmapSize);
    bitmap->SetPixelFormat(TPixelFormat::pf4bit);
    TPainter painter(*bitmap);
    // Painted from back to front. Each fill covers the inside of the one before it, which leaves a
    // one-pixel silver edge, a one-pixel gray edge and a white field of 20 x 20.
    painter.Fill(0, 0, BitmapSize, BitmapSize, Silver);
    painter.Fill(1, 1, BitmapSize - 1, BitmapSize - 1, Gray);
    painter.Fill(2, 2, BitmapSize - 2, BitmapSize - 2, White);
    // The band covers rows 2 to 8 and the mark rows 3 to 7, so one row of band colour remains
    // above and below the letters. The code takes rows 12 to 16 and the rule row 19.
    painter.Fill(2, 2, BitmapSize - 2, 9, Picture.Family.Color);
    painter.Text(Picture.Family.Mark, 3, White);
    painter.Text(Picture.Code, 12, Black);
    painter.Fill(4, 19, BitmapSize - 4, 20, Picture.Family.Color);
    return bitmap;
}

} // namespace

std::unique_ptr<TBitmap> PaletteBitmap(std::string_view ResourceName) {
    // The comparison ignores case, so "TKPReport" finds the same picture as "TKPREPORT".
    for (const TPaletteEntry &picture : Pictures)
        if (SameText(picture.Resource, ResourceName))
            return Draw(picture);
    return nullptr;
}

} // namespace kp
