// The PDF filter's number and text formats, its settings objects and their defaults, and the
// byte sink's limit on offsets.
#include "filters/KPPDFFilter.h"
#include "filters/KPPDFFilterPrivate.h"
#include "filters/KPPDFOutput.h"
#include "foundation/KPConsts.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>
#include <regex>

namespace kp {
namespace {

TEST(PDFFormats, FloatToStrKeepsFourDecimalsWithoutTrailingZeros) {
    // Values are written to four decimals and then stripped of trailing zeros. An exact tie goes
    // to the even digit: 0.03125 lies midway between 0.0312 and 0.0313 and gives 0.0312, while
    // 0.09375 gives 0.0938. 0.00005 is no tie, as its nearest double lies slightly above it, so it
    // rounds up. A negative value that rounds to nothing loses its sign, and 1e300 is held at
    // 1e14.
    const std::pair<double, const char *> cases[] = {{12, "12"},
                                                     {0.5, "0.5"},
                                                     {1.0 / 3, "0.3333"},
                                                     {0, "0"},
                                                     {2.00004, "2"},
                                                     {-0.25, "-0.25"},
                                                     {-0.00001, "0"},
                                                     {100.0, "100"},
                                                     {758.25, "758.25"},
                                                     {-1234.5678, "-1234.5678"},
                                                     {1e300, "100000000000000"},
                                                     {0.00005, "0.0001"},
                                                     {-0.00005, "-0.0001"},
                                                     {0.00004999, "0"},
                                                     {0.03125, "0.0312"},
                                                     {0.09375, "0.0938"},
                                                     {-3.00015, "-3.0002"}};
    for (const auto &[value, text] : cases)
        EXPECT_EQ(TKPPDFFilter::PDF_FloatToStr(value), text) << value;
}

// The exact decimal rounding that the quick path of the number format must agree with.
std::string ExactFourDecimals(double X) {
    // The largest magnitude passed here is 1e14, which needs a sign, 15 digits, a point and four
    // decimals: 21 characters, well within the buffer.
    char buffer[64];
    char *end = std::to_chars(buffer, buffer + sizeof buffer, X, std::chars_format::fixed, 4).ptr;
    std::string text(buffer, end);
    // Fixed notation with four decimals always has a point, so stripping stops there at the
    // latest: 100 becomes "100.0000", then "100.", and the zeros of the whole part survive.
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.')
        text.pop_back();
    // A small negative value such as -0.00001 arrives as "-0.0000" and is cut down to "-0", which
    // the number format writes without the sign.
    return text == "-0" ? "0" : text;
}

TEST(PDFFormats, FloatToStrRoundsExactlyLikeFixedNotation) {
    // The fixed seed makes a failing value come up again on the next run with the same standard
    // library.
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> wide(-1e6, 1e6);
    // The range ends at 1e14 because PDF_FloatToStr holds larger magnitudes at that value, where
    // exact rounding would no longer agree with it.
    std::uniform_real_distribution<double> huge(-1e14, 1e14);
    std::uniform_int_distribution<int> pixels(-100000, 100000);
    for (int i = 0; i < 200000; ++i) {
        // Arbitrary values, page coordinates in points, halves of ten thousandths and the values
        // next to them, colour shares, and magnitudes up to the cut.
        const double half = (pixels(random) + 0.5) / 10000;
        // The draws in a braced list run from left to right, so the sequence is reproducible.
        // Because of the added 0.5, half is never zero; going towards half * 2 therefore moves
        // away from zero for either sign, and going towards 0.0 moves back. Masking with 255 gives
        // 0 to 255 for negative draws too, so the shares stay within 0 to 1.
        const double values[] = {wide(random),
                                 pixels(random) * 0.75,
                                 pixels(random) * 0.375,
                                 half,
                                 std::nextafter(half, 0.0),
                                 std::nextafter(half, half * 2),
                                 (pixels(random) & 255) / 255.0,
                                 huge(random)};
        for (const double value : values)
            ASSERT_EQ(TKPPDFFilter::PDF_FloatToStr(value), ExactFourDecimals(value)) << value;
    }
}

// Whole pixels take a quicker way to their digits than other values: both read the same.
TEST(PDFFormats, PixelsReadAsTheirPointsDo) {
    // This goes straight from pixels to text, which lets AddPixels choose its quicker way for
    // whole values.
    const auto viaPixels = [](double Pixels) {
        TKPPDFContent text;
        text.AddPixels(Pixels);
        return std::string(text.View());
    };
    // The reference converts to points first and then formats the result as an ordinary number, so
    // 1123 pixels become 842.25 before any digits are made.
    const auto viaPoints = [](double Pixels) {
        TKPPDFContent text;
        text.AddNumber(TKPPDFFilter::PDF_PixelsToPoints(Pixels));
        return std::string(text.View());
    };
    // The list covers signed zero, both ends of the 32-bit integer range, powers of two beyond it,
    // magnitudes past the cut, and values that are not finite. Only agreement between the two ways
    // is required here, not a particular text.
    const double cases[] = {0,        -0.0,    1,      -1,     2,     3,          4,
                            -3,       1123,    -1123,  0.5,    1e-9,  2147483647, -2147483648.0,
                            0x1p32,   -0x1p32, 0x1p33, 0x1p40, 1e300, -1e300,     NAN,
                            INFINITY, 12.375};
    for (const double value : cases)
        EXPECT_EQ(viaPixels(value), viaPoints(value)) << value;
    std::mt19937_64 random(7);
    // Draws up to 2^33 on either side fall both inside and outside 32-bit integers, and each still
    // converts to double exactly.
    std::uniform_int_distribution<int64_t> pixels(-(int64_t(1) << 33), int64_t(1) << 33);
    std::uniform_int_distribution<int> near(-100000, 100000);
    for (int i = 0; i < 100000; ++i) {
        const double values[] = {double(pixels(random)), double(near(random)), near(random) / 7.0};
        for (const double value : values)
            ASSERT_EQ(viaPixels(value), viaPoints(value)) << value;
    }
}

TEST(PDFFormats, FloatToStrIgnoresTheLocale) {
    // German notation writes a decimal comma, which a PDF number may not contain.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    EXPECT_EQ(TKPPDFFilter::PDF_FloatToStr(0.75), "0.75");
    // The locale belongs to the whole process, so it is put back for later tests. The check above
    // is an EXPECT, which lets this line run even after a failure.
    std::setlocale(LC_ALL, "C");
}

TEST(PDFFormats, NumbersAndReferences) {
    // There are 96 pixels but 72 points to the inch, so one pixel is 0.75 points.
    EXPECT_EQ(TKPPDFFilter::PDF_PixelsToPoints(96), 72);
    EXPECT_EQ(TKPPDFFilter::PDF_PixelsToPoints(1123), 842.25);
    EXPECT_EQ(TKPPDFFilter::PDF_Zeros(1234, 10), "0000001234");
    // The width is a minimum: a number with more digits is written in full, never cut.
    EXPECT_EQ(TKPPDFFilter::PDF_Zeros(123456789012, 10), "123456789012");
    EXPECT_EQ(TKPPDFFilter::PDF_Zeros(7, 0), "7");
    EXPECT_EQ(TKPPDFFilter::PDF_IndirectObjStr(12), "12 0 R");
    // Leading is 1.2 times the font size, rounded to a whole point: 24 gives 28.8 and so 29. A
    // size of zero yields 12, the same as size 10.
    EXPECT_EQ(TKPPDFFilter::PDF_CalcTextLeadingPointSize(10), 12);
    EXPECT_EQ(TKPPDFFilter::PDF_CalcTextLeadingPointSize(0), 12);
    EXPECT_EQ(TKPPDFFilter::PDF_CalcTextLeadingPointSize(24), 29);
}

TEST(PDFFormats, DashPatterns) {
    using enum TKPPDFFilterDashPattern;
    // dpRegular writes no operator at all, whereas dpSolid writes an empty array that ends any
    // earlier dashing. The number after the array is how far into the pattern the line starts: [3
    // 5] at 6 begins three units into the gap, and [2 3] at 11 has gone through two periods of
    // five and begins one unit into the dash.
    const std::pair<TKPPDFFilterDashPattern, const char *> cases[] = {
        {dpRegular, ""},       {dpSolid, "[] 0 d"},    {dp33, "[3] 0 d"},      {dp1222, "[2] 0 d"},
        {dp2121, "[2 1] 0 d"}, {dp23535, "[3 5] 6 d"}, {dp13232, "[2 3] 11 d"}};
    for (const auto &[pattern, text] : cases)
        EXPECT_EQ(TKPPDFFilter::PDF_GetDashPattern(pattern), text);
}

TEST(PDFFormats, CurrentDateTime) {
    // regex_match must cover the whole string, so nothing such as a time zone may follow the
    // fourteen digits.
    EXPECT_TRUE(std::regex_match(TKPPDFFilter::PDF_CurrentDateTimeStr(), std::regex("D:\\d{14}")));
}

TEST(PDFFormats, EncodeTextEscapesDelimitersAndControlBytes) {
    // Control bytes become three octal digits, so a digit that follows in the text cannot be read
    // as part of the escape. The NUL case passes its length explicitly, since a plain literal
    // would end before that byte. Bytes from 0x80 up stay as they are.
    const std::pair<std::string, std::string> cases[] = {{"a(b)\\c", "a\\(b\\)\\\\c"},
                                                         {"tab\there", "tab\\011here"},
                                                         {std::string("nul\0", 4), "nul\\000"},
                                                         {"\x7f", "\\177"},
                                                         {"\xe9t\xe9", "\xe9t\xe9"},
                                                         {"", ""},
                                                         {"((", "\\(\\("}};
    for (const auto &[text, encoded] : cases)
        EXPECT_EQ(TKPPDFFilter::PDF_EncodeText(text), encoded);
}

TEST(PDFFormats, NamesEscapeDelimitersAndBytesOutsidePrintableAscii) {
    // The number sign introduces an escape within a name and so must be escaped itself, as #23. A
    // comma is an ordinary character and stays.
    const std::pair<std::string, std::string> cases[] = {{"Arial,Bold", "Arial,Bold"},
                                                         {"My(Font)", "My#28Font#29"},
                                                         {"A#B/C", "A#23B#2FC"},
                                                         {"\xc3\x84rial", "#C3#84rial"},
                                                         {"a b", "a#20b"}};
    for (const auto &[name, escaped] : cases) {
        // AppendPdfName adds to the end of its argument, so each case needs a fresh string. The
        // slash that starts a name in the file is not part of what it adds.
        std::string out;
        AppendPdfName(out, name);
        EXPECT_EQ(out, escaped);
    }
}

TEST(PDFOutput, OffsetsStopAtWhatTenDigitsHold) {
    // A cross-reference entry has room for exactly ten digits, so the limit itself must pass and
    // the next offset must be refused.
    EXPECT_NO_THROW(TKPPDFOutput::CheckOffset(TKPPDFOutput::MaxOffset));
    EXPECT_THROW(TKPPDFOutput::CheckOffset(TKPPDFOutput::MaxOffset + 1), EWriteError);
    // PDF_Zeros pads but does not shorten, so a length of ten proves that the limit itself fits
    // the field.
    EXPECT_EQ(TKPPDFFilter::PDF_Zeros(TKPPDFOutput::MaxOffset, 10).size(), 10u);
}

TEST(PDFSettings, ConstructionDefaults) {
    TKPPDFFilter filter(nullptr);
    EXPECT_EQ(filter.DefaultExt, ".pdf");
    EXPECT_EQ(filter.GetDisplayName(), LS_PDFFormatStr);
    EXPECT_EQ(filter.GetViewerOptions(), TKPPDFFilterViewerOptions{TKPPDFFilterViewerOption::voRegular});
    EXPECT_EQ(filter.GetPageMode(), TKPPDFFilterPageMode::pmRegular);
    EXPECT_EQ(filter.GetFullPageMode(), TKPPDFFilterPageMode::pmRegular);
    EXPECT_EQ(filter.GetPageLayout(), TKPPDFFilterPageLayout::plRegular);
    EXPECT_EQ(filter.GetFontEncoding(), TKPPDFFilterFontEncoding::feWinAnsiEncoding);
    EXPECT_FALSE(filter.GetForceASCII());
    // The creator is compared with the process-wide default, so start-up must have run before this
    // test.
    EXPECT_EQ(filter.GetDocumentInfo()->GetCreator(), DefaultDocumentInfo->GetCreator());
    EXPECT_FALSE(filter.GetDocumentInfo()->GetCreator().empty());
    EXPECT_TRUE(filter.GetTextControl()->GetFormFeed());
    EXPECT_FALSE(filter.GetTextControl()->GetWordWrap());
    EXPECT_EQ(filter.GetTextControl()->GetTabSize(), 8);

    const TKPPDFFilterPageSetup &setup = *filter.GetPageSetup();
    EXPECT_EQ(setup.GetFontPointSize(), 10);
    EXPECT_EQ(setup.GetColumnFontPointSize(), 10);
    EXPECT_EQ(setup.GetLeadingPointSize(), 12);
    EXPECT_EQ(setup.GetColumnLeadingPointSize(), 12);
    EXPECT_EQ(setup.GetColumnCount(), 1);
    EXPECT_EQ(setup.GetRowCount(), 1);
    // No character count has been worked out yet at construction; FixupPageSetup derives one from
    // the page's measurements.
    EXPECT_EQ(setup.GetCharCount(), 0);
}

TEST(PDFSettings, NewFiltersCopyTheProcessDefaults) {
    ASSERT_NE(DefaultDocumentInfo, nullptr) << "made by start-up";
    ASSERT_NE(DefaultTextControl, nullptr);
    const std::string before = DefaultDocumentInfo->GetAuthor();
    DefaultDocumentInfo->SetAuthor("Default author");
    DefaultTextControl->SetTabSize(4);
    // The filter is made between changing and restoring the defaults. That its values outlast the
    // restore shows it holds copies, and restoring before the checks keeps a failure from
    // affecting other tests.
    TKPPDFFilter filter(nullptr);
    DefaultDocumentInfo->SetAuthor(before);
    DefaultTextControl->SetTabSize(8);
    EXPECT_EQ(filter.GetDocumentInfo()->GetAuthor(), "Default author");
    EXPECT_EQ(filter.GetTextControl()->GetTabSize(), 4);
}

TEST(PDFSettings, AFilterMadeAfterShutDownHasNoDefaults) {
    StopKPPDFFilter();
    EXPECT_EQ(DefaultDocumentInfo, nullptr);
    {
        // The inner scope destroys this filter before start-up runs again.
        TKPPDFFilter filter(nullptr);
        EXPECT_EQ(filter.GetDocumentInfo()->GetCreator(), "");
        // Form feed is on even without defaults to copy, so the constructor of the text control
        // sets it by itself.
        EXPECT_TRUE(filter.GetTextControl()->GetFormFeed());
    }
    // Other tests dereference the defaults, so they must exist again when this one ends.
    StartKPPDFFilter();
    EXPECT_NE(DefaultDocumentInfo->GetCreator(), "");
}

TEST(PDFSettings, SettersCopyAndNilClears) {
    TKPPDFFilter filter(nullptr);
    TKPPDFFilterDocumentInfo info;
    info.SetTitle("T");
    info.SetKeyWords("K");
    filter.SetDocumentInfo(&info);
    // Changing the source afterwards shows that the filter took its own copy rather than keeping
    // the pointer.
    info.SetTitle("changed later");
    EXPECT_EQ(filter.GetDocumentInfo()->GetTitle(), "T");
    EXPECT_EQ(filter.GetDocumentInfo()->GetKeyWords(), "K");
    filter.SetDocumentInfo(nullptr);
    EXPECT_EQ(filter.GetDocumentInfo()->GetTitle(), "");
    EXPECT_EQ(filter.GetDocumentInfo()->GetCreator(), "");

    filter.SetTextControl(nullptr);
    // Clearing is not the same as constructing: a new text control has form feed on, a cleared one
    // has it off.
    EXPECT_FALSE(filter.GetTextControl()->GetFormFeed());
    EXPECT_EQ(filter.GetTextControl()->GetTabSize(), 8);

    TKPPDFFilterPageSetup setup;
    setup.SetColumnCount(3);
    setup.Layout.PaperSize = {595, 842};
    // All four numbers differ from zero, so a cell that had been copied could not read 0 below.
    setup.Cells[0][0] = {1, 2, 3, 4};
    filter.SetPageSetup(&setup);
    EXPECT_EQ(filter.GetPageSetup()->GetColumnCount(), 3);
    EXPECT_EQ(filter.GetPageSetup()->Layout.PaperSize.Width, 595);
    EXPECT_EQ(filter.GetPageSetup()->Cells[0][0].Right, 0) << "the cell grid is not copied";
    filter.SetPageSetup(nullptr);
    // A cleared setup has zero columns, where a newly made filter has one.
    EXPECT_EQ(filter.GetPageSetup()->GetColumnCount(), 0);
}

TEST(PDFSettings, FixupPageSetupNormalises) {
    TKPPDFFilter filter(nullptr);
    TKPPDFFilterPageSetup setup;
    setup.SetLandScape(true);
    setup.Layout.PaperSize = {595, 842};
    setup.Layout.Margins = {36, 36, 36, 36};
    // Both counts lie outside the accepted range: 12 columns come down to 8, and 0 rows go up to
    // 1.
    setup.SetColumnCount(12);
    setup.SetRowCount(0);
    setup.SetFontPointSize(24);
    filter.SetPageSetup(&setup);
    // The fix-up works on the filter's own copy, so the setup must be handed over first and the
    // results read back from the filter, not from the local object.
    filter.FixupPageSetup();
    const TKPPDFFilterPageSetup &fixed = *filter.GetPageSetup();
    // Landscape swaps the sides of the paper: 595 by 842 becomes a medium of 842 by 595.
    EXPECT_EQ(fixed.Layout.MediaSize.Width, 842);
    EXPECT_EQ(fixed.Layout.MediaSize.Height, 595);
    EXPECT_EQ(fixed.GetColumnCount(), 8);
    EXPECT_EQ(fixed.GetRowCount(), 1);
    EXPECT_EQ(fixed.GetLeadingPointSize(), 29);
    // (842 - 72 + 1) x 11.5 = 8866.5, to even 8866, div 72.
    EXPECT_EQ(fixed.GetCharCount(), 123);
}

TEST(PDFSettings, TextControlAndDocumentInfoClear) {
    TKPPDFFilterTextControl control;
    EXPECT_TRUE(control.GetFormFeed());
    control.SetWordWrap(true);
    control.SetTabSize(3);
    // The tab size returns to 8 rather than 0, so a cleared control still has a usable tab width.
    control.Clear();
    EXPECT_FALSE(control.GetFormFeed());
    EXPECT_FALSE(control.GetWordWrap());
    EXPECT_EQ(control.GetTabSize(), 8);

    TKPPDFFilterDocumentInfo info;
    info.SetProducer("P");
    TKPPDFFilterDocumentInfo copy;
    copy.Assign(&info);
    EXPECT_EQ(copy.GetProducer(), "P");
    copy.Clear();
    EXPECT_EQ(copy.GetProducer(), "");
}

TEST(PDFSettings, StandardFontNames) {
    EXPECT_EQ(PS1FONTNAMES.size(), 14u);
    EXPECT_EQ(PS1FONTNAMES[0], "Courier");
    // Index 4 follows the four Courier faces, so the order of the list is checked as well as its
    // length.
    EXPECT_EQ(PS1FONTNAMES[4], "Helvetica");
    EXPECT_EQ(PS1FONTNAMES[13], "ZapfDingbats");
}

} // namespace
} // namespace kp
