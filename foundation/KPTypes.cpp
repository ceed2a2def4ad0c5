// The paper table and the look-ups by size. The table is a constant, so it is complete before any
// load-time code of the other units reads it.
#include "foundation/KPTypes.h"

#include <cmath>

namespace kp {

namespace {

// Builds a row that the size look-up may choose: the flag is false, and code is the number
// DetectPaperSize hands out when the row matches. Coded(210, 297, ..., 9) therefore turns a
// request for 210 x 297 into paper code 9. The values are positional, so their order has to follow
// the fields of TKPPaperInfo. The description is only a view, which is fine for the literals used
// in the table because they live as long as the program.
constexpr TKPPaperInfo Coded(double width, double height, std::string_view description, int code) {
    return {width, height, description, false, code};
}

// Builds a row for a sheet without a paper code of its own. The true flag makes IsCandidate skip
// it, so the 0 stored as its code never leaves DetectPaperSize. A request for 841 x 1189 passes
// over the A0 row, ends as fpCustom and goes out as a user size with those same sides.
constexpr TKPPaperInfo Emulated(double width, double height, std::string_view description) {
    return {width, height, description, true, 0};
}

// Descriptions are kept as users have always seen them, irregularities included.
constexpr TKPPaperInfoArray::Rows PaperRows = {{
    Emulated(841, 1189, "A0 841 x 1189 mm"),                             // fpA0
    Emulated(594, 841, "A1 594 x 841 mm"),                               // fpA1
    Coded(420, 594, "A2 420 x 594 mm", 66),                              // fpA2
    Coded(297, 420, "A3 297 x 420 mm", 8),                               // fpA3
    Coded(210, 297, "A4 210 x 297 mm", 9),                               // fpA4
    Coded(148, 210, "A5 148 x 210 mm", 11),                              // fpA5
    Coded(105, 148, "A6 105 x 148 mm", 70),                              // fpA6
    Emulated(74, 105, "A7 74 x 105 mm"),                                 // fpA7
    Emulated(52, 74, "A8 52 x 74 mm"),                                   // fpA8
    Emulated(37, 52, "A9 37 x 52 mm"),                                   // fpA9
    Emulated(26, 37, "A10 26 x 37 mm"),                                  // fpA10
    Emulated(1000, 1414, "B0 1000 x 1414 mm"),                           // fpB0
    Emulated(707, 1000, "B1 707 x 1000 mm"),                             // fpB1
    Emulated(500, 707, "B2 500 x 707 mm"),                               // fpB2
    Emulated(353, 500, "B3 353 x 500 mm"),                               // fpB3
    Coded(250, 353, "B4 250 x 353 mm", 12),                              // fpB4
    Coded(176, 250, "B5 176 x 250 mm", 13),                              // fpB5
    Coded(125, 176, "B6 125 x 176 mm", 88),                              // fpB6
    Emulated(88, 125, "B7 88 x 125 mm"),                                 // fpB7
    Emulated(62, 88, "B8 62 x 88 mm"),                                   // fpB8
    Emulated(44, 62, "B9 44 x 62 mm"),                                   // fpB9
    Emulated(31, 44, "B10 31 x 44 mm"),                                  // fpB10
    Emulated(900, 1280, "SRA0 900 x 1280 mm"),                           // fpSRA0
    Emulated(640, 900, "SRA1 640 x 900 mm"),                             // fpSRA1
    Emulated(450, 640, "SRA2 450 x 640 mm"),                             // fpSRA2
    Emulated(320, 450, "SRA3 320 x 450 mm"),                             // fpSRA3
    Emulated(225, 320, "SRA4 225 x 320 mm"),                             // fpSRA4
    Emulated(860, 1220, "RA0 860 x 1220 mm"),                            // fpRA0
    Emulated(610, 860, "RA1 610 x 860 mm"),                              // fpRA1
    Emulated(430, 610, "RA2 430 x 610 mm"),                              // fpRA2
    Emulated(305, 430, "RA3 305 x 430 mm"),                              // fpRA3
    Emulated(215, 305, "RA3 215 x 305 mm"),                              // fpRA4
    Emulated(1189, 1682, "2A 1189 x 1682 mm"),                           // fp2A
    Emulated(1414, 2000, "2B 1414 x 2000 mm"),                           // fp2B
    Emulated(1682, 2378, "4A 1682 x 2378 mm"),                           // fp4A
    Emulated(2000, 2828, "4B 2000 x 2828 mm"),                           // fp4B
    Coded(228.6, 279.4, "9x11 228.6 x 279.4 mm", 44),                    // fp9x11
    Coded(254, 279.4, "10x11 254 x 279.4 mm", 45),                       // fp10x11
    Coded(254, 355.6, "10x14 254 x 355.6 mm", 16),                       // fp10x14
    Coded(279.4, 431.8, "11x17 279.4 x 431.8 mm", 17),                   // fp11x17
    Coded(304.8, 279.4, "12x11 304.8 x 279.4 mm", 90),                   // fp12x11
    Coded(381, 279.4, "15x11 381 x 279.4 mm", 46),                       // fp15x11
    Coded(322.44, 445.2, "A3 Extra 322.44 x 445.2 mm", 63),              // fpA3_Extra
    Coded(322, 445, "A3 Extra Transverse 322 x 445 mm", 68),             // fpA3_Extra_Transverse
    Coded(297, 420, "A3 Transverse 297 x 420 mm", 67),                   // fpA3_Transverse
    Coded(210, 297, "A4 Small 210 x 297 mm", 10),                        // fpA4_Small
    Coded(235.3, 322.44, "A4 Extra 235.3 x 322.44 mm", 53),              // fpA4_Extra
    Coded(210, 330, "A4 Plus 210 x 330 mm", 60),                         // fpA4_Plus
    Coded(210, 297, "A4 Transverse 210 x 297 mm", 55),                   // fpA4_Transverse
    Coded(174, 235, "A5 Extra 174 x 235 mm", 64),                        // fpA5_Extra
    Coded(148, 210, "A5 Transverse 148 x 210 mm", 61),                   // fpA5_Transverse
    Coded(227, 356, "SuperA/SuperA/A4 227 x 356 mm", 57),                // fpA_Plus
    Emulated(250, 354, "B4 (JIS) 250 x 354"),                            // fpB4_JIS
    Coded(201, 276, "B5 (ISO) Extra 201 x 276 mm", 65),                  // fpB5_Extra
    Coded(182, 257, "B5 (JIS) Transverse 182 x 257 mm", 62),             // fpB5_Transverse
    Coded(128, 182, "B6 (JIS) 128 x 182 mm", 88),                        // fpB6_JIS
    Coded(305, 487, "SuperB/SuperB/A3 305 x 487 mm", 58),                // fpB_Plus
    Coded(76.2, 203.2, "Envelope #9 76.2 x 203.2 mm", 19),               // fpEnv_9
    Coded(101.6, 228.6, "Envelope #10 101.6 x 228.6 mm", 20),            // fpEnv_10
    Coded(101.6, 254, "Envelope #11 101.6 x 254 mm", 21),                // fpEnv_11
    Coded(101.6, 279.4, "Envelope #12 101.6 x 279.4 mm", 22),            // fpEnv_12
    Coded(127, 279.4, "Envelope #14 127 x 279.4 mm", 23),                // fpEnv_14
    Coded(250, 353, "Envelope B4 250 x 353 mm", 33),                     // fpEnv_B4
    Coded(176, 250, "Envelope B5 176 x 250 mm", 34),                     // fpEnv_B5
    Coded(176, 125, "Envelope B6 176 x 125 mm", 35),                     // fpEnv_B6
    Emulated(917, 1297, "Envelope C0 917 x 1297 mm"),                    // fpEnv_C0
    Emulated(648, 917, "Envelope C1 648 x 917 mm"),                      // fpEnv_C1
    Emulated(458, 648, "Envelope C2 458 x 648 mm"),                      // fpEnv_C2
    Coded(324, 458, "Envelope C3 324 x 458 mm", 29),                     // fpEnv_C3
    Coded(229, 324, "Envelope C4 229 x 324 mm", 30),                     // fpEnv_C4
    Coded(162, 229, "Envelope C5 162 x 229 mm", 28),                     // fpEnv_C5
    Emulated(163, 229, "Envelope C5E 163 x 229 mm"),                     // fpEnv_C5E
    Coded(114, 162, "Envelope C6 114 x 162 mm", 31),                     // fpEnv_C6
    Coded(114, 229, "Envelope C65 114 x 229 mm", 32),                    // fpEnv_C65
    Emulated(81, 114, "Envelope C7 81 x 114 mm"),                        // fpEnv_C7
    Emulated(57, 81, "Envelope C8 57 x 81 mm"),                          // fpEnv_C8
    Emulated(40, 57, "Envelope C9 40 x 57 mm"),                          // fpEnv_C9
    Emulated(28, 40, "Envelope C10 28 x 40 mm"),                         // fpEnv_C10
    Coded(110, 220, "Envelope DL 110 x 220 mm", 27),                     // fpEnv_DL
    Coded(220, 220, "Envelope Invite 220 x 220 mm", 47),                 // fpEnv_Invite
    Coded(110, 230, "Envelope 110 x 230 mm", 36),                        // fpEnv_Italy
    Coded(98.43, 190.5, "Envelope Monarch 98.43 x 190.5 mm", 37),        // fpEnv_Monarch
    Coded(76.2, 152.4, "Envelope 76.2 x 152.4 mm", 38),                  // fpEnv_Personal
    Coded(215.9, 279.4, "Letter 215.9 x 279.4 mm", 1),                   // fpLetter
    Coded(215.9, 355.6, "Legal 215.9 x 355.6 mm", 5),                    // fpLegal
    Coded(431.8, 279, "Ledger 431.8 x 279 mm", 4),                       // fpLedger
    Coded(279, 431.8, "Tabloid 279 x 431.8 mm", 3),                      // fpTabloid
    Coded(190.5, 254, "Executive 190.5 x 254 mm", 7),                    // fpExecutive
    Coded(355.6, 279.4, "US Std Fanfold 355.6 x 279.4 mm", 39),          // fpFanfold_US
    Emulated(105, 241, "Comm10E 105 x 241 mm"),                          // fpComm10E
    Emulated(110, 220, "DLE 110 x 220 mm"),                              // fpDLE
    Coded(215.9, 330.2, "Folio 215.9 x 330.2 mm", 14),                   // fpFolio
    Coded(304.8, 279.4, "Note 8 304.8 x 279.4 mm", 18),                  // fpNote
    Emulated(100, 148, "Postcard 100 x 148 mm"),                         // fpPostcard
    Coded(215, 275, "Quarto 215 x 275 mm", 15),                          // fpQuarto
    Coded(139.7, 215.9, "Statement 139.7 x 215.9 mm", 6),                // fpStatement
    Coded(241.3, 381, "Legal Extra 241.3 x 381 mm", 51),                 // fpLegal_Extra
    Emulated(215.9, 330.2, "Legal 3 215.9 x 330.2 mm"),                  // fpLegal3
    Coded(304.8, 279.4, "Letter Small 8 304.8 x 279.4 mm", 2),           // fpLetter_Small
    Coded(241.3, 304.8, "Letter Extra 241.3 x 304.8 mm", 50),            // fpLetter_Extra
    Coded(241.3, 304.8, "Letter Extra Transverse 241.3 x 304.8 mm", 56), // fpLetter_Extra_Transverse
    Coded(215.9, 322.33, "Letter Plus 215.9 x 322.33 mm", 59),           // fpLetter_Plus
    Coded(215.9, 279.4, "Letter Transverse 215.9 x 279.4 mm", 54),       // fpLetter_Transverse
    Coded(146, 215, "PRC 16K 146 x 215 mm", 93),                         // fpP16K
    Coded(97, 151, "PRC 32K 97 x 151 mm", 94),                           // fpP32K
    Coded(97, 151, "PRC 32K(Big) 97 x 151 mm", 95),                      // fpP32KBig
    Coded(102, 165, "PRC Envelope #1 102 x 165 mm", 96),                 // fpPEnv_1
    Coded(102, 176, "PRC Envelope #2 102 x 176 mm", 97),                 // fpPEnv_2
    Coded(125, 176, "PRC Envelope #3 125 x 176 mm", 98),                 // fpPEnv_3
    Coded(110, 208, "PRC Envelope #4 110 x 208 mm", 99),                 // fpPEnv_4
    Coded(110, 220, "PRC Envelope #5 110 x 220 mm", 100),                // fpPEnv_5
    Coded(120, 230, "PRC Envelope #6 120 x 230 mm", 101),                // fpPEnv_6
    Coded(160, 230, "PRC Envelope #7 160 x 230 mm", 102),                // fpPEnv_7
    Coded(120, 309, "PRC Envelope #8 120 x 309 mm", 103),                // fpPEnv_8
    Coded(229, 324, "PRC Envelope #9 229 x 324 mm", 104),                // fpPEnv_9
    Coded(324, 458, "PRC Envelope #10 324 x 458 mm", 105),               // fpPEnv_10
    Coded(296.93, 457.2, "Tabloid Extra 296.93 x 457.2 mm", 52),         // fpTabloid_Extra
    Coded(203.2, 330.2, "German Legal Fanfold 203.2 x 330.2 mm", 41),    // fpGerman_Legal_Fanfold
    Coded(203.2, 304.8, "German Std Fanfold 203.2 x 304.8 mm", 40),      // fpGerman_Std_Fanfold
    Coded(200, 148, "Japanese Double Postcard 200 x 148 mm", 69),        // fpJap_DblPostcard
    Coded(100, 148, "Japanese Postcard 100 x 148 mm", 43),               // fpJap_Postcard
    Emulated(419, 336, "Foolscap 419 x 336 mm"),                         // fpEng_Foolscap
    Emulated(685.8, 431.8, "Double Foolscap 685.8 x 431.8 mm"),          // fpEng_DoubleFoolscap
    Emulated(863.6, 685.8, "Quad Foolscap 863.6 x 685.8 mm"),            // fpEng_QuadFoolscap
    Emulated(508, 381, "Crown 508 x 381 mm"),                            // fpEng_Crown
    Emulated(762, 508, "Double Crown 762 x 508 mm"),                     // fpEng_DoubleCrown
    Emulated(1016, 762, "Quad Crown 1016 x 762 mm"),                     // fpEng_QuadCrown
    Emulated(1524, 1016, "Double Quad Crown 1524 x 1016 mm"),            // fpEng_DoubleQuad
    Emulated(488.95, 393.7, "Post 488.95 x 393.7 mm"),                   // fpEng_Post
    Emulated(800.1, 495.3, "Double Post 800.1 x 495.3 mm"),              // fpEng_DoublePost
    Emulated(838.2, 533.4, "Double Large Post 838.2 x 533.4 mm"),        // fpEng_DoubleLarge
    Emulated(571.5, 444.5, "Demy 571.5 x 17.5 mm"),                      // fpEng_Demy
    Emulated(889, 571.5, "Double Demy 889 x 571.5 mm"),                  // fpEng_DoubleDemy
    Emulated(1143, 889, "Quad Demy 1143 x 889 mm"),                      // fpEng_QuadDemy
    Emulated(508, 393.7, "Music Demy 508 x 393.7 mm"),                   // fpEng_MusicDemy
    Emulated(584.2, 457.2, "Medium 584.2 x 457.2 mm"),                   // fpEng_Medium
    Emulated(634, 507, "Royal 634 x 507 mm"),                            // fpEng_Royal
    Emulated(698.5, 520.7, "Super Royal 698.5 x 520.7 mm"),              // fpEng_SuperRoyal
    Emulated(711.2, 584.2, "Elephant 711.2 x 584.2 mm"),                 // fpEng_Elephant
    Emulated(761, 559, "Imperial 761 x 559 mm"),                         // fpEng_Imperial
    Coded(0, 0, "User Defined", 256),                                    // fpCustom
    Coded(-1, -1, "Printer Default", -1),                                // fpDefault
}};

// Below this distance (in millimetres, summed over both sides) a size is the row's size.
constexpr double SameSizeDistance = 0.01;

// Tells PaperSizeBySize which rows may win. Emulated rows are out because they hold no usable
// code; this also lets a coded row of the same size be found behind them: 100 x 148 skips
// fpPostcard and gives fpJap_Postcard with code 43. The fpCustom row is out because its 0 x 0 is a
// placeholder and not a sheet. The fpDefault row stays in but cannot match, since its sides of -1
// are at least 2 mm away from any size that gets past the negative check.
bool IsCandidate(TKPPaperSize size) {
    return size != TKPPaperSize::fpCustom && !PaperInfoArray[size].Emulated;
}

} // namespace

// With constinit the build fails if this object ever needs code at run time to be set up, which
// guards the promise that start-up code can read the table at once. Rows are found by their
// TKPPaperSize value, so a new row must stand at the place of its enum value; one put elsewhere
// would shift every row behind it.
constinit const TKPPaperInfoArray PaperInfoArray(PaperRows);

// Scans the table for the coded row nearest to the given sides and accepts it only within
// SameSizeDistance. Width is compared with Width and Height with Height, without trying the sheet
// turned round: 297 x 210 is 87 + 87 = 174 mm away from A4 and ends as fpCustom. A caller who
// wants A4 in landscape passes 210 x 297 and states the orientation separately, as DetectPaperSize
// does.
TKPPaperSize PaperSizeBySize(double Width, double Height) {
    // One negative side is enough to ask for the printer's default, whatever the other one holds.
    // Testing this first also keeps negative sizes out of the scan, where -1 x -1 would match the
    // fpDefault row but -5 x 297 would match nothing.
    if (Width < 0 || Height < 0)
        return TKPPaperSize::fpDefault;
    TKPPaperSize best = TKPPaperSize::fpCustom;
    // Starting at the tolerance instead of at a huge number makes one comparison do two jobs: it
    // rejects rows that are too far away and, once a row has matched, demands a closer one. If
    // nothing gets below 0.01, best is still fpCustom.
    double bestDistance = SameSizeDistance;
    // There is no early exit on a match, because a later row could still be closer. The cast below
    // relies on the enum values running from 0 to KPPaperSizeCount - 1 without gaps.
    for (int i = 0; i < KPPaperSizeCount; ++i) {
        const auto size = static_cast<TKPPaperSize>(i);
        if (!IsCandidate(size))
            continue;
        const TKPPaperInfo &row = PaperInfoArray[size];
        // The tolerance absorbs rounding, such as that left by converting from inches. The
        // deviations of both sides add up: 209.995 x 297.004 is 0.005 + 0.004 = 0.009 away from A4
        // and matches, while 210.006 x 297.006 is 0.012 away and does not, although each side
        // alone is within 0.01.
        const double distance = std::fabs(Width - row.Width) + std::fabs(Height - row.Height);
        // Strictly smaller: on equal distances the earlier row keeps its place.
        if (distance < bestDistance) {
            // Several rows share one size, so the order of the table decides between them. For 210
            // x 297, fpA4 is reached first with distance 0; fpA4_Small and fpA4_Transverse also
            // have distance 0 and cannot replace it, so the code is 9 and not 10 or 55. Moving
            // rows would change the code that such a size gets.
            best = size;
            bestDistance = distance;
        }
    }
    return best;
}

// Translates a requested size into the four values of a printer's paper setting. It always fills
// all four outputs and reports no failure: a size without a matching row is still usable as a user
// size. The three outcomes are a known sheet with its own code, a user size with the caller's
// sides, and, for a negative side, the printer's default with -1 for the code and both sides.
void DetectPaperSize(double Width, double Height, bool Landscape, bool /*ForceEmulation*/, int &PaperCode,
                     double &PaperWidth, double &PaperHeight, int &Orientation) {
    const TKPPaperSize size = PaperSizeBySize(Width, Height);
    if (size == TKPPaperSize::fpCustom) {
        // A user size has to carry the caller's own sides, since the fpCustom row holds only 0 x
        // 0. Emulated sheets arrive here too: A7 is sent as 74 x 105 under the user code.
        PaperCode = KPPaperCodeUser;
        PaperWidth = Width;
        PaperHeight = Height;
    } else {
        const TKPPaperInfo &row = PaperInfoArray[size];
        PaperCode = row.PaperCode;
        // The sides come from the row and not from the caller, so code and size agree exactly: a
        // request for 209.995 x 297.004 leaves as 210 x 297 with code 9. For the default, -5 x 297
        // leaves as -1 x -1.
        PaperWidth = row.Width;
        PaperHeight = row.Height;
    }
    // Orientation follows the flag alone and the sides are not exchanged for it. A4 in landscape
    // keeps 210 x 297 and differs from portrait only in this value, so code that needs the turned
    // sheet must swap the sides itself.
    Orientation = Landscape ? KPOrientationLandscape : KPOrientationPortrait;
}

} // namespace kp
