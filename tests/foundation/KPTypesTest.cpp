// The paper model: the table's shape and its irregular rows, the look-up by size with its nearest-row
// and earlier-row rules, and what a printer receives for a size.
#include "foundation/KPTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>

namespace {

using kp::TKPPaperSize;
using P = TKPPaperSize;

// Checks the table as a whole before the row-by-row tests rely on it. The row count is an ASSERT,
// since a table of another length would make the count of coded rows below meaningless. Both
// numbers are fixed by hand, so adding or removing a paper means changing them here together with
// the expected rows further down.
TEST(KPTypesTest, TableHasEveryRowWithItsCodeOrEmulation) {
    ASSERT_EQ(kp::PaperInfoArray.size(), 142u);
    int coded = 0;
    for (const kp::TKPPaperInfo &row : kp::PaperInfoArray) {
        EXPECT_FALSE(row.Description.empty());
        // An emulated row must carry the code 0. The other branch just counts and does not look at
        // the code, so a coded row with a wrong number passes here and is caught by the comparison
        // with Rows.
        if (row.Emulated)
            EXPECT_EQ(row.PaperCode, 0) << row.Description;
        else
            ++coded;
    }
    // Of the 142 rows 60 are emulated, which leaves 82. That figure includes the custom row (code
    // 256) and the printer default (code -1), because neither is marked as emulated; the rows with
    // a real size and a code number 80.
    EXPECT_EQ(coded, 82);
}

// One expected row of the paper table. Size does double duty: it names the paper and, through its
// numeric value, gives the position the row must have both in Rows and in PaperInfoArray.
struct RowCase {
    TKPPaperSize Size;
    const char *Description;
    double Width, Height;
    bool Emulated;
    // Emulated rows have 0 here, the custom row 256 and the printer default -1. The value need not
    // be unique: both B6 rows share 88, so a code alone does not identify a row.
    int Code;
};

// The whole table, row by row in its order, irregular descriptions included ("RA3" for RA4, the
// Demy's "17.5", rows without " mm", the code 88 of both B6 rows).
const RowCase Rows[] = {
    {P::fpA0, "A0 841 x 1189 mm", 841, 1189, true, 0},
    {P::fpA1, "A1 594 x 841 mm", 594, 841, true, 0},
    {P::fpA2, "A2 420 x 594 mm", 420, 594, false, 66},
    {P::fpA3, "A3 297 x 420 mm", 297, 420, false, 8},
    {P::fpA4, "A4 210 x 297 mm", 210, 297, false, 9},
    {P::fpA5, "A5 148 x 210 mm", 148, 210, false, 11},
    {P::fpA6, "A6 105 x 148 mm", 105, 148, false, 70},
    {P::fpA7, "A7 74 x 105 mm", 74, 105, true, 0},
    {P::fpA8, "A8 52 x 74 mm", 52, 74, true, 0},
    {P::fpA9, "A9 37 x 52 mm", 37, 52, true, 0},
    {P::fpA10, "A10 26 x 37 mm", 26, 37, true, 0},
    {P::fpB0, "B0 1000 x 1414 mm", 1000, 1414, true, 0},
    {P::fpB1, "B1 707 x 1000 mm", 707, 1000, true, 0},
    {P::fpB2, "B2 500 x 707 mm", 500, 707, true, 0},
    {P::fpB3, "B3 353 x 500 mm", 353, 500, true, 0},
    {P::fpB4, "B4 250 x 353 mm", 250, 353, false, 12},
    {P::fpB5, "B5 176 x 250 mm", 176, 250, false, 13},
    {P::fpB6, "B6 125 x 176 mm", 125, 176, false, 88},
    {P::fpB7, "B7 88 x 125 mm", 88, 125, true, 0},
    {P::fpB8, "B8 62 x 88 mm", 62, 88, true, 0},
    {P::fpB9, "B9 44 x 62 mm", 44, 62, true, 0},
    {P::fpB10, "B10 31 x 44 mm", 31, 44, true, 0},
    {P::fpSRA0, "SRA0 900 x 1280 mm", 900, 1280, true, 0},
    {P::fpSRA1, "SRA1 640 x 900 mm", 640, 900, true, 0},
    {P::fpSRA2, "SRA2 450 x 640 mm", 450, 640, true, 0},
    {P::fpSRA3, "SRA3 320 x 450 mm", 320, 450, true, 0},
    {P::fpSRA4, "SRA4 225 x 320 mm", 225, 320, true, 0},
    {P::fpRA0, "RA0 860 x 1220 mm", 860, 1220, true, 0},
    {P::fpRA1, "RA1 610 x 860 mm", 610, 860, true, 0},
    {P::fpRA2, "RA2 430 x 610 mm", 430, 610, true, 0},
    {P::fpRA3, "RA3 305 x 430 mm", 305, 430, true, 0},
    {P::fpRA4, "RA3 215 x 305 mm", 215, 305, true, 0},
    {P::fp2A, "2A 1189 x 1682 mm", 1189, 1682, true, 0},
    {P::fp2B, "2B 1414 x 2000 mm", 1414, 2000, true, 0},
    {P::fp4A, "4A 1682 x 2378 mm", 1682, 2378, true, 0},
    {P::fp4B, "4B 2000 x 2828 mm", 2000, 2828, true, 0},
    {P::fp9x11, "9x11 228.6 x 279.4 mm", 228.6, 279.4, false, 44},
    {P::fp10x11, "10x11 254 x 279.4 mm", 254, 279.4, false, 45},
    {P::fp10x14, "10x14 254 x 355.6 mm", 254, 355.6, false, 16},
    {P::fp11x17, "11x17 279.4 x 431.8 mm", 279.4, 431.8, false, 17},
    {P::fp12x11, "12x11 304.8 x 279.4 mm", 304.8, 279.4, false, 90},
    {P::fp15x11, "15x11 381 x 279.4 mm", 381, 279.4, false, 46},
    {P::fpA3_Extra, "A3 Extra 322.44 x 445.2 mm", 322.44, 445.2, false, 63},
    {P::fpA3_Extra_Transverse, "A3 Extra Transverse 322 x 445 mm", 322, 445, false, 68},
    {P::fpA3_Transverse, "A3 Transverse 297 x 420 mm", 297, 420, false, 67},
    {P::fpA4_Small, "A4 Small 210 x 297 mm", 210, 297, false, 10},
    {P::fpA4_Extra, "A4 Extra 235.3 x 322.44 mm", 235.3, 322.44, false, 53},
    {P::fpA4_Plus, "A4 Plus 210 x 330 mm", 210, 330, false, 60},
    {P::fpA4_Transverse, "A4 Transverse 210 x 297 mm", 210, 297, false, 55},
    {P::fpA5_Extra, "A5 Extra 174 x 235 mm", 174, 235, false, 64},
    {P::fpA5_Transverse, "A5 Transverse 148 x 210 mm", 148, 210, false, 61},
    {P::fpA_Plus, "SuperA/SuperA/A4 227 x 356 mm", 227, 356, false, 57},
    {P::fpB4_JIS, "B4 (JIS) 250 x 354", 250, 354, true, 0},
    {P::fpB5_Extra, "B5 (ISO) Extra 201 x 276 mm", 201, 276, false, 65},
    {P::fpB5_Transverse, "B5 (JIS) Transverse 182 x 257 mm", 182, 257, false, 62},
    {P::fpB6_JIS, "B6 (JIS) 128 x 182 mm", 128, 182, false, 88},
    {P::fpB_Plus, "SuperB/SuperB/A3 305 x 487 mm", 305, 487, false, 58},
    {P::fpEnv_9, "Envelope #9 76.2 x 203.2 mm", 76.2, 203.2, false, 19},
    {P::fpEnv_10, "Envelope #10 101.6 x 228.6 mm", 101.6, 228.6, false, 20},
    {P::fpEnv_11, "Envelope #11 101.6 x 254 mm", 101.6, 254, false, 21},
    {P::fpEnv_12, "Envelope #12 101.6 x 279.4 mm", 101.6, 279.4, false, 22},
    {P::fpEnv_14, "Envelope #14 127 x 279.4 mm", 127, 279.4, false, 23},
    {P::fpEnv_B4, "Envelope B4 250 x 353 mm", 250, 353, false, 33},
    {P::fpEnv_B5, "Envelope B5 176 x 250 mm", 176, 250, false, 34},
    {P::fpEnv_B6, "Envelope B6 176 x 125 mm", 176, 125, false, 35},
    {P::fpEnv_C0, "Envelope C0 917 x 1297 mm", 917, 1297, true, 0},
    {P::fpEnv_C1, "Envelope C1 648 x 917 mm", 648, 917, true, 0},
    {P::fpEnv_C2, "Envelope C2 458 x 648 mm", 458, 648, true, 0},
    {P::fpEnv_C3, "Envelope C3 324 x 458 mm", 324, 458, false, 29},
    {P::fpEnv_C4, "Envelope C4 229 x 324 mm", 229, 324, false, 30},
    {P::fpEnv_C5, "Envelope C5 162 x 229 mm", 162, 229, false, 28},
    {P::fpEnv_C5E, "Envelope C5E 163 x 229 mm", 163, 229, true, 0},
    {P::fpEnv_C6, "Envelope C6 114 x 162 mm", 114, 162, false, 31},
    {P::fpEnv_C65, "Envelope C65 114 x 229 mm", 114, 229, false, 32},
    {P::fpEnv_C7, "Envelope C7 81 x 114 mm", 81, 114, true, 0},
    {P::fpEnv_C8, "Envelope C8 57 x 81 mm", 57, 81, true, 0},
    {P::fpEnv_C9, "Envelope C9 40 x 57 mm", 40, 57, true, 0},
    {P::fpEnv_C10, "Envelope C10 28 x 40 mm", 28, 40, true, 0},
    {P::fpEnv_DL, "Envelope DL 110 x 220 mm", 110, 220, false, 27},
    {P::fpEnv_Invite, "Envelope Invite 220 x 220 mm", 220, 220, false, 47},
    {P::fpEnv_Italy, "Envelope 110 x 230 mm", 110, 230, false, 36},
    {P::fpEnv_Monarch, "Envelope Monarch 98.43 x 190.5 mm", 98.43, 190.5, false, 37},
    {P::fpEnv_Personal, "Envelope 76.2 x 152.4 mm", 76.2, 152.4, false, 38},
    {P::fpLetter, "Letter 215.9 x 279.4 mm", 215.9, 279.4, false, 1},
    {P::fpLegal, "Legal 215.9 x 355.6 mm", 215.9, 355.6, false, 5},
    {P::fpLedger, "Ledger 431.8 x 279 mm", 431.8, 279, false, 4},
    {P::fpTabloid, "Tabloid 279 x 431.8 mm", 279, 431.8, false, 3},
    {P::fpExecutive, "Executive 190.5 x 254 mm", 190.5, 254, false, 7},
    {P::fpFanfold_US, "US Std Fanfold 355.6 x 279.4 mm", 355.6, 279.4, false, 39},
    {P::fpComm10E, "Comm10E 105 x 241 mm", 105, 241, true, 0},
    {P::fpDLE, "DLE 110 x 220 mm", 110, 220, true, 0},
    {P::fpFolio, "Folio 215.9 x 330.2 mm", 215.9, 330.2, false, 14},
    {P::fpNote, "Note 8 304.8 x 279.4 mm", 304.8, 279.4, false, 18},
    {P::fpPostcard, "Postcard 100 x 148 mm", 100, 148, true, 0},
    {P::fpQuarto, "Quarto 215 x 275 mm", 215, 275, false, 15},
    {P::fpStatement, "Statement 139.7 x 215.9 mm", 139.7, 215.9, false, 6},
    {P::fpLegal_Extra, "Legal Extra 241.3 x 381 mm", 241.3, 381, false, 51},
    {P::fpLegal3, "Legal 3 215.9 x 330.2 mm", 215.9, 330.2, true, 0},
    {P::fpLetter_Small, "Letter Small 8 304.8 x 279.4 mm", 304.8, 279.4, false, 2},
    {P::fpLetter_Extra, "Letter Extra 241.3 x 304.8 mm", 241.3, 304.8, false, 50},
    {P::fpLetter_Extra_Transverse, "Letter Extra Transverse 241.3 x 304.8 mm", 241.3, 304.8, false, 56},
    {P::fpLetter_Plus, "Letter Plus 215.9 x 322.33 mm", 215.9, 322.33, false, 59},
    {P::fpLetter_Transverse, "Letter Transverse 215.9 x 279.4 mm", 215.9, 279.4, false, 54},
    {P::fpP16K, "PRC 16K 146 x 215 mm", 146, 215, false, 93},
    {P::fpP32K, "PRC 32K 97 x 151 mm", 97, 151, false, 94},
    {P::fpP32KBig, "PRC 32K(Big) 97 x 151 mm", 97, 151, false, 95},
    {P::fpPEnv_1, "PRC Envelope #1 102 x 165 mm", 102, 165, false, 96},
    {P::fpPEnv_2, "PRC Envelope #2 102 x 176 mm", 102, 176, false, 97},
    {P::fpPEnv_3, "PRC Envelope #3 125 x 176 mm", 125, 176, false, 98},
    {P::fpPEnv_4, "PRC Envelope #4 110 x 208 mm", 110, 208, false, 99},
    {P::fpPEnv_5, "PRC Envelope #5 110 x 220 mm", 110, 220, false, 100},
    {P::fpPEnv_6, "PRC Envelope #6 120 x 230 mm", 120, 230, false, 101},
    {P::fpPEnv_7, "PRC Envelope #7 160 x 230 mm", 160, 230, false, 102},
    {P::fpPEnv_8, "PRC Envelope #8 120 x 309 mm", 120, 309, false, 103},
    {P::fpPEnv_9, "PRC Envelope #9 229 x 324 mm", 229, 324, false, 104},
    {P::fpPEnv_10, "PRC Envelope #10 324 x 458 mm", 324, 458, false, 105},
    {P::fpTabloid_Extra, "Tabloid Extra 296.93 x 457.2 mm", 296.93, 457.2, false, 52},
    {P::fpGerman_Legal_Fanfold, "German Legal Fanfold 203.2 x 330.2 mm", 203.2, 330.2, false, 41},
    {P::fpGerman_Std_Fanfold, "German Std Fanfold 203.2 x 304.8 mm", 203.2, 304.8, false, 40},
    {P::fpJap_DblPostcard, "Japanese Double Postcard 200 x 148 mm", 200, 148, false, 69},
    {P::fpJap_Postcard, "Japanese Postcard 100 x 148 mm", 100, 148, false, 43},
    {P::fpEng_Foolscap, "Foolscap 419 x 336 mm", 419, 336, true, 0},
    {P::fpEng_DoubleFoolscap, "Double Foolscap 685.8 x 431.8 mm", 685.8, 431.8, true, 0},
    {P::fpEng_QuadFoolscap, "Quad Foolscap 863.6 x 685.8 mm", 863.6, 685.8, true, 0},
    {P::fpEng_Crown, "Crown 508 x 381 mm", 508, 381, true, 0},
    {P::fpEng_DoubleCrown, "Double Crown 762 x 508 mm", 762, 508, true, 0},
    {P::fpEng_QuadCrown, "Quad Crown 1016 x 762 mm", 1016, 762, true, 0},
    {P::fpEng_DoubleQuad, "Double Quad Crown 1524 x 1016 mm", 1524, 1016, true, 0},
    {P::fpEng_Post, "Post 488.95 x 393.7 mm", 488.95, 393.7, true, 0},
    {P::fpEng_DoublePost, "Double Post 800.1 x 495.3 mm", 800.1, 495.3, true, 0},
    {P::fpEng_DoubleLarge, "Double Large Post 838.2 x 533.4 mm", 838.2, 533.4, true, 0},
    {P::fpEng_Demy, "Demy 571.5 x 17.5 mm", 571.5, 444.5, true, 0},
    {P::fpEng_DoubleDemy, "Double Demy 889 x 571.5 mm", 889, 571.5, true, 0},
    {P::fpEng_QuadDemy, "Quad Demy 1143 x 889 mm", 1143, 889, true, 0},
    {P::fpEng_MusicDemy, "Music Demy 508 x 393.7 mm", 508, 393.7, true, 0},
    {P::fpEng_Medium, "Medium 584.2 x 457.2 mm", 584.2, 457.2, true, 0},
    {P::fpEng_Royal, "Royal 634 x 507 mm", 634, 507, true, 0},
    {P::fpEng_SuperRoyal, "Super Royal 698.5 x 520.7 mm", 698.5, 520.7, true, 0},
    {P::fpEng_Elephant, "Elephant 711.2 x 584.2 mm", 711.2, 584.2, true, 0},
    {P::fpEng_Imperial, "Imperial 761 x 559 mm", 761, 559, true, 0},
    {P::fpCustom, "User Defined", 0, 0, false, 256},
    {P::fpDefault, "Printer Default", -1, -1, false, -1},
};

// Walks Rows and the library's table side by side. The descriptions are compared as they stand,
// irregular ones included, so correcting a text in the library has to be matched by the same
// change in Rows.
TEST(KPTypesTest, EveryRowHoldsItsSizeDescriptionAndCode) {
    // This has to stop the test on a mismatch, because the loop below takes its bounds from Rows
    // and indexes PaperInfoArray with them.
    ASSERT_EQ(std::size(Rows), kp::PaperInfoArray.size());
    for (size_t i = 0; i < std::size(Rows); ++i) {
        const RowCase &c = Rows[i];
        // The table is indexed directly by the enum, so the enum's values and the row order must
        // agree. P::fpA4, for example, is the fifth entry and must have the value 4. A paper
        // inserted in the middle of just one of them would shift the rows after it and make this
        // fail from that point on.
        EXPECT_EQ(static_cast<size_t>(c.Size), i) << c.Description;
        const kp::TKPPaperInfo &row = kp::PaperInfoArray[c.Size];
        EXPECT_EQ(row.Description, c.Description);
        // Exact comparison of doubles works here because nothing is calculated: a size such as
        // 322.44 is the same decimal on both sides and therefore the same double. A size converted
        // from inches at run time could differ in the last bits and fail.
        EXPECT_EQ(row.Width, c.Width) << c.Description;
        EXPECT_EQ(row.Height, c.Height) << c.Description;
        EXPECT_EQ(row.Emulated, c.Emulated) << c.Description;
        EXPECT_EQ(row.PaperCode, c.Code) << c.Description;
    }
}

// A size in millimetres and the paper the look-up must answer with. Expected may also be fpCustom,
// when no coded row is close enough, or fpDefault, when a dimension is negative.
struct SizeCase {
    double Width, Height;
    TKPPaperSize Expected;
};

// The cases pin down the order of the rules. A negative width or height gives fpDefault even if
// the other value is ordinary. Otherwise the nearest coded row within a small tolerance wins; the
// limit lies between 0.009, which is accepted, and 0.02, which is not. Whatever remains is
// fpCustom. NaN belongs there too: comparisons with it are false, so it counts neither as negative
// nor as near to a row.
const SizeCase Sizes[] = {
    {215.9, 279.4, P::fpLetter},   {279.4, 215.9, P::fpCustom}, // no swapping: a landscape size has no row
    {0, 0, P::fpCustom},                                        // the custom row is no candidate
    {-1, 100, P::fpDefault},       {100, -0.5, P::fpDefault},
    {841, 1189, P::fpCustom},      // A0 is emulated
    {210.005, 297.004, P::fpA4},   // 0.009 away
    {210.02, 297, P::fpCustom},    // 0.02 away
    {209.996, 297.003, P::fpA4},   // below the row counts as well
    {210, 297, P::fpA4},           // ties with A4 Small and A4 Transverse: the earlier row
    {304.8, 279.4, P::fp12x11},    // ties with Note and Letter Small
    {97, 151, P::fpP32K},          // ties with PRC 32K(Big)
    {110, 220, P::fpEnv_DL},       // DLE is emulated; PRC Envelope #5 comes later
    {125, 176, P::fpB6},           // PRC Envelope #3 comes later
    {100, 148, P::fpJap_Postcard}, // the emulated Postcard row is no candidate
    {215.9, 330.2, P::fpFolio},    // Legal 3 is emulated; German Legal Fanfold is 12.7 away
    {1e300, 1e300, P::fpCustom},   {std::nan(""), 297, P::fpCustom}, // no size at all: nothing is near it
};

// Each case is a single call without state, so the cases may stand in any order. The sizes go into
// the failure message because several of them expect the same answer.
TEST(KPTypesTest, PaperSizeBySizeFindsTheNearestEarliestCodedRow) {
    for (const SizeCase &c : Sizes)
        EXPECT_EQ(kp::PaperSizeBySize(c.Width, c.Height), c.Expected) << c.Width << " x " << c.Height;
}

// Every coded row is found by its own size, unless an earlier coded row has the same size.
TEST(KPTypesTest, EveryCodedRowIsFoundByItsSizeOrByAnEarlierTwin) {
    // Derives the expected answer from Rows itself instead of listing it, so a new coded paper is
    // covered as soon as it is added there. The result depends on Rows having the same order as
    // the library's table, which EveryRowHoldsItsSizeDescriptionAndCode checks.
    for (const RowCase &c : Rows) {
        // Custom and default must be excluded by name, since their Emulated flag is false. Their
        // sizes, 0 x 0 and -1 x -1, are markers and not papers, and Sizes tests such values
        // separately.
        if (c.Emulated || c.Size == P::fpCustom || c.Size == P::fpDefault)
            continue;
        // Without an earlier twin a row must be found as itself, so its own size is the starting
        // answer.
        TKPPaperSize first = c.Size;
        for (const RowCase &earlier : Rows) {
            // Stopping at the row itself keeps later twins out of the search. For fpP32K the scan
            // ends before it reaches fpP32KBig, which has the same 97 x 151 mm, and the expected
            // answer stays fpP32K.
            if (earlier.Size == c.Size)
                break;
            // Emulated twins are passed over, as the look-up does not offer them. Width and height
            // must match in this order: Envelope B6, 176 x 125, is therefore no twin of B6, 125 x
            // 176. For Note, 304.8 x 279.4, the scan stops at 12x11, which becomes the expected
            // answer.
            if (!earlier.Emulated && earlier.Width == c.Width && earlier.Height == c.Height) {
                first = earlier.Size;
                break;
            }
        }
        EXPECT_EQ(kp::PaperSizeBySize(c.Width, c.Height), first) << c.Description;
    }
}

// Input and expected output of one DetectPaperSize call: the first three fields go in, the other
// four are what must come back through the reference parameters.
struct DetectCase {
    double Width, Height;
    bool Landscape;
    int Code;
    // The size of the row that was found, not the size asked for. With code 256 there is no such
    // row, and the requested size comes back unchanged.
    double PaperWidth, PaperHeight;
    // 1 stands for portrait and 2 for landscape. The value follows the Landscape flag alone, not
    // the proportions: 100 x 100 with the flag set gives 2.
    int Orientation;
};

// The second case shows the snapping: 210.005 x 297.004 is reported as code 9 with exactly 210 x
// 297. A0 is emulated, so it goes out as custom paper, code 256, with its own 841 x 1189. In the
// last case one negative dimension is enough to get the default row, and the valid 297 is replaced
// by -1 as well.
const DetectCase Detects[] = {
    {210, 297, true, 9, 210, 297, 2}, // dimensions stay portrait
    {210.005, 297.004, false, 9, 210, 297, 1}, {841, 1189, false, 256, 841, 1189, 1},
    {100, 100, true, 256, 100, 100, 2},        {215.9, 279.4, false, 1, 215.9, 279.4, 1},
    {-1, 297, false, -1, -1, -1, 1},
};

// Tests the step after the look-up, where the paper found is turned into the values a printer is
// given.
TEST(KPTypesTest, DetectPaperSizeGivesCodeSizeAndOrientation) {
    for (const DetectCase &c : Detects) {
        // Each case runs with both values of the flag and the same expectations, so for these
        // sizes the flag must make no difference to the four results.
        for (const bool force : {false, true}) {
            // No case expects 0 in any of the four results, so an output that the call leaves
            // untouched shows up as a failure. The variables are declared inside the loop so that
            // a value from the previous run cannot hide this.
            int code = 0, orientation = 0;
            double width = 0, height = 0;
            kp::DetectPaperSize(c.Width, c.Height, c.Landscape, force, code, width, height, orientation);
            EXPECT_EQ(code, c.Code) << c.Width << " x " << c.Height;
            // Exact equality is intended: a result of 210.005 would mean that the requested width
            // was passed through instead of the row's 210.
            EXPECT_EQ(width, c.PaperWidth) << c.Width << " x " << c.Height;
            EXPECT_EQ(height, c.PaperHeight) << c.Width << " x " << c.Height;
            EXPECT_EQ(orientation, c.Orientation) << c.Width << " x " << c.Height;
        }
    }
}

} // namespace
