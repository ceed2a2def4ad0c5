// The paper vocabulary: the paper sizes with their descriptions, portrait dimensions in millimetres
// and platform paper codes, the page orientation, the printer metrics record, and the look-ups
// from a size in millimetres to a table row and to the code a printer receives. The page setup
// offers these sizes, the printer wrapper turns them into printer settings, and loading a page
// file picks its size from them.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace kp {

enum class TKPPaperSize {
    fpA0,
    fpA1,
    fpA2,
    fpA3,
    fpA4,
    fpA5,
    fpA6,
    fpA7,
    fpA8,
    fpA9,
    fpA10,
    fpB0,
    fpB1,
    fpB2,
    fpB3,
    fpB4,
    fpB5,
    fpB6,
    fpB7,
    fpB8,
    fpB9,
    fpB10,
    fpSRA0,
    fpSRA1,
    fpSRA2,
    fpSRA3,
    fpSRA4,
    fpRA0,
    fpRA1,
    fpRA2,
    fpRA3,
    fpRA4,
    fp2A,
    fp2B,
    fp4A,
    fp4B,
    fp9x11,
    fp10x11,
    fp10x14,
    fp11x17,
    fp12x11,
    fp15x11,
    fpA3_Extra,
    fpA3_Extra_Transverse,
    fpA3_Transverse,
    fpA4_Small,
    fpA4_Extra,
    fpA4_Plus,
    fpA4_Transverse,
    fpA5_Extra,
    fpA5_Transverse,
    fpA_Plus,
    fpB4_JIS,
    fpB5_Extra,
    fpB5_Transverse,
    fpB6_JIS,
    fpB_Plus,
    fpEnv_9,
    fpEnv_10,
    fpEnv_11,
    fpEnv_12,
    fpEnv_14,
    fpEnv_B4,
    fpEnv_B5,
    fpEnv_B6,
    fpEnv_C0,
    fpEnv_C1,
    fpEnv_C2,
    fpEnv_C3,
    fpEnv_C4,
    fpEnv_C5,
    fpEnv_C5E,
    fpEnv_C6,
    fpEnv_C65,
    fpEnv_C7,
    fpEnv_C8,
    fpEnv_C9,
    fpEnv_C10,
    fpEnv_DL,
    fpEnv_Invite,
    fpEnv_Italy,
    fpEnv_Monarch,
    fpEnv_Personal,
    fpLetter,
    fpLegal,
    fpLedger,
    fpTabloid,
    fpExecutive,
    fpFanfold_US,
    fpComm10E,
    fpDLE,
    fpFolio,
    fpNote,
    fpPostcard,
    fpQuarto,
    fpStatement,
    fpLegal_Extra,
    fpLegal3,
    fpLetter_Small,
    fpLetter_Extra,
    fpLetter_Extra_Transverse,
    fpLetter_Plus,
    fpLetter_Transverse,
    fpP16K,
    fpP32K,
    fpP32KBig,
    fpPEnv_1,
    fpPEnv_2,
    fpPEnv_3,
    fpPEnv_4,
    fpPEnv_5,
    fpPEnv_6,
    fpPEnv_7,
    fpPEnv_8,
    fpPEnv_9,
    fpPEnv_10,
    fpTabloid_Extra,
    fpGerman_Legal_Fanfold,
    fpGerman_Std_Fanfold,
    fpJap_DblPostcard,
    fpJap_Postcard,
    fpEng_Foolscap,
    fpEng_DoubleFoolscap,
    fpEng_QuadFoolscap,
    fpEng_Crown,
    fpEng_DoubleCrown,
    fpEng_QuadCrown,
    fpEng_DoubleQuad,
    fpEng_Post,
    fpEng_DoublePost,
    fpEng_DoubleLarge,
    fpEng_Demy,
    fpEng_DoubleDemy,
    fpEng_QuadDemy,
    fpEng_MusicDemy,
    fpEng_Medium,
    fpEng_Royal,
    fpEng_SuperRoyal,
    fpEng_Elephant,
    fpEng_Imperial,
    fpCustom,
    fpDefault,
};

inline constexpr int KPPaperSizeCount = static_cast<int>(TKPPaperSize::fpDefault) + 1;

enum class TKPPageOrientation { poPortrait, poLandscape };

// Orientation codes as printers receive them.
inline constexpr int KPOrientationPortrait = 1;
inline constexpr int KPOrientationLandscape = 2;

// Paper codes with a meaning of their own.
inline constexpr int KPPaperCodeUser = 256;   // a size given in millimetres
inline constexpr int KPPaperCodeDefault = -1; // the printer's own default size

struct TKPPaperInfo {
    double Width;                 // millimetres, portrait
    double Height;                // millimetres, portrait
    std::string_view Description; // shown to users as stored
    bool Emulated;                // no platform code: sent as a user-defined size
    int PaperCode;                // 0 when emulated
};

// The paper table, indexed by TKPPaperSize; fixed for the life of the program.
class TKPPaperInfoArray {
public:
    using Rows = std::array<TKPPaperInfo, KPPaperSizeCount>;
    constexpr explicit TKPPaperInfoArray(const Rows &rows) : FRows(rows) {}
    constexpr const TKPPaperInfo &operator[](TKPPaperSize size) const {
        return FRows[static_cast<size_t>(size)];
    }
    constexpr size_t size() const { return FRows.size(); }
    constexpr Rows::const_iterator begin() const { return FRows.begin(); }
    constexpr Rows::const_iterator end() const { return FRows.end(); }

private:
    Rows FRows;
};

extern const TKPPaperInfoArray PaperInfoArray;

// Device pixels of the selected printer.
struct TKPPrinterMetrics {
    int PPIX = 0;          // horizontal pixels per inch
    int PPIY = 0;          // vertical pixels per inch
    int PhysicalWidth = 0; // whole sheet
    int PhysicalHeight = 0;
    int MarginLeft = 0; // unprintable offsets of the printable area
    int MarginTop = 0;
    int MarginRight = 0; // physical size minus offset minus printable size
    int MarginBottom = 0;
    int ClientWidth = 0; // printable area
    int ClientHeight = 0;
    bool operator==(const TKPPrinterMetrics &) const = default;
};

// The platform-coded row nearest to the size (width and height are not swapped, so a landscape
// size does not find its portrait row): fpCustom when no row lies within 0.01 mm, fpDefault for
// a negative width or height.
TKPPaperSize PaperSizeBySize(double Width, double Height);

// What a printer receives for a size: the row's code and portrait dimensions, or code 256 with
// the given dimensions when no row fits, and the orientation code. ForceEmulation is accepted for
// the callers' sake and changes nothing.
void DetectPaperSize(double Width, double Height, bool Landscape, bool ForceEmulation, int &PaperCode,
                     double &PaperWidth, double &PaperHeight, int &Orientation);

} // namespace kp
