// The paper model: the table's shape and its irregular rows, the look-up by size with its nearest-row
// and earlier-row rules, and what a printer receives for a size.
#include "foundation/KPTypes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kp::TKPPaperSize;
using P = TKPPaperSize;

TEST(KPTypesTest, TableHasEveryRowWithItsCodeOrEmulation) {
    ASSERT_EQ(kp::PaperInfoArray.size(), 142u);
    int coded = 0;
    for (const kp::TKPPaperInfo &row : kp::PaperInfoArray) {
        EXPECT_FALSE(row.Description.empty());
        if (row.Emulated)
            EXPECT_EQ(row.PaperCode, 0) << row.Description;
        else
            ++coded;
    }
    EXPECT_EQ(coded, 82);
}

struct RowCase {
    TKPPaperSize Size;
    const char *Description;
    double Width, Height;
    bool Emulated;
    int Code;
};

const RowCase Rows[] = {
    {P::fpA0, "A0 841 x 1189 mm", 841, 1189, true, 0},
    {P::fpA4, "A4 210 x 297 mm", 210, 297, false, 9},
    {P::fpRA4, "RA3 215 x 305 mm", 215, 305, true, 0},
    {P::fpB4_JIS, "B4 (JIS) 250 x 354", 250, 354, true, 0},
    {P::fpB6, "B6 125 x 176 mm", 125, 176, false, 88},
    {P::fpB6_JIS, "B6 (JIS) 128 x 182 mm", 128, 182, false, 88},
    {P::fpEnv_Monarch, "Envelope Monarch 98.43 x 190.5 mm", 98.43, 190.5, false, 37},
    {P::fpLetter, "Letter 215.9 x 279.4 mm", 215.9, 279.4, false, 1},
    {P::fpPEnv_10, "PRC Envelope #10 324 x 458 mm", 324, 458, false, 105},
    {P::fpEng_Demy, "Demy 571.5 x 17.5 mm", 571.5, 444.5, true, 0},
    {P::fpEng_Imperial, "Imperial 761 x 559 mm", 761, 559, true, 0},
    {P::fpCustom, "User Defined", 0, 0, false, 256},
    {P::fpDefault, "Printer Default", -1, -1, false, -1},
};

TEST(KPTypesTest, RowsKeepTheirDescriptionsAsStored) {
    for (const RowCase &c : Rows) {
        const kp::TKPPaperInfo &row = kp::PaperInfoArray[c.Size];
        EXPECT_EQ(row.Description, c.Description);
        EXPECT_EQ(row.Width, c.Width) << c.Description;
        EXPECT_EQ(row.Height, c.Height) << c.Description;
        EXPECT_EQ(row.Emulated, c.Emulated) << c.Description;
        EXPECT_EQ(row.PaperCode, c.Code) << c.Description;
    }
}

struct SizeCase {
    double Width, Height;
    TKPPaperSize Expected;
};

const SizeCase Sizes[] = {
    {215.9, 279.4, P::fpLetter},   {279.4, 215.9, P::fpCustom}, // no swapping: a landscape size has no row
    {0, 0, P::fpCustom},                                        // the custom row is no candidate
    {-1, 100, P::fpDefault},       {100, -0.5, P::fpDefault},   {841, 1189, P::fpCustom}, // A0 is emulated
    {210.005, 297.004, P::fpA4},                                                          // 0.009 away
    {210.02, 297, P::fpCustom},                                                           // 0.02 away
    {209.996, 297.003, P::fpA4},   // below the row counts as well
    {210, 297, P::fpA4},           // ties with A4 Small and A4 Transverse: the earlier row
    {304.8, 279.4, P::fp12x11},    // ties with Note and Letter Small
    {97, 151, P::fpP32K},          // ties with PRC 32K(Big)
    {110, 220, P::fpEnv_DL},       // DLE is emulated; PRC Envelope #5 comes later
    {125, 176, P::fpB6},           // PRC Envelope #3 comes later
    {100, 148, P::fpJap_Postcard}, // the emulated Postcard row is no candidate
    {215.9, 330.2, P::fpFolio},    // Legal 3 is emulated; German Legal Fanfold is 12.7 away
    {1e300, 1e300, P::fpCustom},
};

TEST(KPTypesTest, PaperSizeBySizeFindsTheNearestEarliestCodedRow) {
    for (const SizeCase &c : Sizes)
        EXPECT_EQ(kp::PaperSizeBySize(c.Width, c.Height), c.Expected) << c.Width << " x " << c.Height;
}

struct DetectCase {
    double Width, Height;
    bool Landscape;
    int Code;
    double PaperWidth, PaperHeight;
    int Orientation;
};

const DetectCase Detects[] = {
    {210, 297, true, 9, 210, 297, 2}, // dimensions stay portrait
    {210.005, 297.004, false, 9, 210, 297, 1}, {841, 1189, false, 256, 841, 1189, 1},
    {100, 100, true, 256, 100, 100, 2},        {215.9, 279.4, false, 1, 215.9, 279.4, 1},
    {-1, 297, false, -1, -1, -1, 1},
};

TEST(KPTypesTest, DetectPaperSizeGivesCodeSizeAndOrientation) {
    for (const DetectCase &c : Detects) {
        for (const bool force : {false, true}) {
            int code = 0, orientation = 0;
            double width = 0, height = 0;
            kp::DetectPaperSize(c.Width, c.Height, c.Landscape, force, code, width, height, orientation);
            EXPECT_EQ(code, c.Code) << c.Width << " x " << c.Height;
            EXPECT_EQ(width, c.PaperWidth) << c.Width << " x " << c.Height;
            EXPECT_EQ(height, c.PaperHeight) << c.Width << " x " << c.Height;
            EXPECT_EQ(orientation, c.Orientation) << c.Width << " x " << c.Height;
        }
    }
}

} // namespace
