// The dot-matrix filter: its command language, the head movements, pitches, line spacing and
// styles, the layout of texts, line art and pictures on the character grid, the devices (a file,
// a program) and runs that fail. Documents are written to files and compared byte by byte.
#include "filters/KPDraftFilter.h"
#include "foundation/KPConsts.h"
#include "foundation/KPPrinters.h"
#include "platform/Streaming.h"
#include "tests/filters/EscpDecoder.h"
#include "tests/filters/FileTestSupport.h"
#include "tests/support/KPTestText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <sys/stat.h>
#include <thread>

namespace kp {
namespace {

using namespace kp::test;

const std::string Esc = "\x1b";
const std::string Reset = Esc + "@" + Esc + "x0";
const std::string CharTable = Esc + "t\x01" + Esc + "R" + std::string(1, '\0'); // code page 437
const std::string Cpp10 = Esc + "P\x12";
const std::string MicroOff = Esc + "2";
const std::string PageStart = Reset + CharTable + Cpp10 + MicroOff;

// The distance is one raw byte in 1/72 inch, not digits: MicroOn(6) ends in the byte 6 and sets
// lines of half the usual height.
std::string MicroOn(int N) {
    return Esc + "A" + std::string(1, static_cast<char>(N));
}

// Matches may overlap, because the search goes on one character after the last hit: "==" is found
// twice in "===". An empty Part would count every position, the end included.
size_t Count(const std::string &Text, const std::string &Part) {
    size_t n = 0;
    for (size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1))
        ++n;
    return n;
}

// The head driven without a document: the bytes its movements write.
class DraftHead : public ::testing::Test {
protected:
    void SetUp() override { Filter.AttachDevice(&Out); }
    // Hands over the bytes written since the last call and empties the stream, so an expectation
    // sees one step alone. Attaching the device again does not reset the filter's idea of where
    // the head is: the tests go on from the position reached before.
    std::string Written() {
        Filter.AttachDevice(nullptr);
        std::string bytes = Out.Data();
        Filter.AttachDevice(&Out);
        Out.SetSize(0);
        Out.SetPosition(0);
        return bytes;
    }

    TKPDraftFilter Filter{nullptr};
    TMemoryStream Out;
};

TEST_F(DraftHead, AMoveDownUsesWholeLinesThenFineSpacingThenBlanks) {
    Filter.SetPrintPos(30, 40);
    // 30 down is 12 + 12 + 6: two whole lines, then the spacing is set to 6 for a third. 40 across
    // is three blanks of 12, which leaves the head at 36; the missing 4 are less than a character
    // and are not made up.
    EXPECT_EQ(Written(), "\r\n\r\n" + MicroOn(6) + "\r\n   ");
    EXPECT_EQ(Filter.GetHeadY(), 30);
    EXPECT_EQ(Filter.GetHeadX(), 36);
    EXPECT_EQ(Filter.GetLineHeight(), 6);
    // Left of the head: back to the margin, then blanks; a long move goes back to 1/6 inch lines.
    Filter.SetPrintPos(60, 12);
    // Another 30 down, but the spacing still stands at 6, so it is set back to 12 before the two
    // whole lines and to 6 again for the rest. The line ends have already returned the head, so
    // one blank reaches 12.
    EXPECT_EQ(Written(), MicroOff + "\r\n\r\n" + MicroOn(6) + "\r\n ");
    Filter.SetPrintPos(60, 0);
    EXPECT_EQ(Written(), "\r");
    // The head never moves up.
    Filter.SetPrintPos(10, 0);
    EXPECT_EQ(Written(), "");
    EXPECT_EQ(Filter.GetHeadY(), 60);
}

TEST_F(DraftHead, PitchesSwitchExpansionAndReturnTheHead) {
    // Moves the head off the margin, so that the first change of pitch has something to return
    // from. The call to Written below throws these blanks away.
    Filter.SetPrintPos(0, 24);
    Written();
    Filter.SetHorzCompression(5, false);
    // 5 characters per inch is the 10 pitch with double width switched on, and 120 / 5 gives the
    // width of 24. The return at the end appears because the head stood at 24; the later changes
    // start at the margin and write none.
    EXPECT_EQ(Written(), Cpp10 + Esc + "W\x01\r");
    EXPECT_EQ(Filter.GetCharWidth(), 24);
    Filter.SetHorzCompression(12, false);
    // Double width has to be switched off before the new pitch. The zero byte is made with a
    // constructor because a literal would end at it when turned into a string.
    EXPECT_EQ(Written(), Esc + "W" + std::string(1, '\0') + Esc + "M\x12");
    EXPECT_EQ(Filter.GetCharWidth(), 10);
    Filter.SetHorzCompression(12, false);
    // The pitch is already 12, so nothing is sent. With true as the second argument the code goes
    // out all the same, but without the expansion code, as that state has not changed.
    EXPECT_EQ(Written(), "");
    Filter.SetHorzCompression(12, true);
    EXPECT_EQ(Written(), Esc + "M\x12");
    // The entries run in sequence on one filter, so each starts from the pitch the one before has
    // left. 0x0F switches condensed print on and 0x12 switches it off; 17 is condensed 10 and 20
    // is condensed 12. The filter has no code for 7 and writes nothing.
    const std::pair<int, std::string> pitches[] = {
        {17, Esc + "P\x0f"}, {20, Esc + "M\x0f"}, {10, Cpp10}, {7, ""}};
    for (const auto &[cpp, code] : pitches) {
        Filter.SetHorzCompression(cpp, false);
        EXPECT_EQ(Written(), code) << cpp;
    }
}

TEST_F(DraftHead, StylesFollowTheTextStylesTheFilterPrints) {
    // The bits are 1 bold, 2 italic, 4 underline and 8 strikeout. Strikeout has no code here, so
    // three sequences come out for four bits.
    Filter.SetPrintStyle(1 | 2 | 4 | 8);
    EXPECT_EQ(Written(), Esc + "G" + Esc + "4" + Esc + "-1");
    Filter.SetPrintStyle(2);
    // Only differences are sent: italic stays on and is not repeated, while bold and underline are
    // switched off. The following step to 0 has just italic left to end.
    EXPECT_EQ(Written(), Esc + "H" + Esc + "-0");
    Filter.SetPrintStyle(0);
    EXPECT_EQ(Written(), Esc + "5");
    // Naming the styles turns the decoration to ddCustomized without a call to SetTextDecoration.
    // From here the filter prints underline alone and drops bold and italic from the same request.
    Filter.SetTextStyles({TKPDraftTextStyle::tsUnderline});
    EXPECT_EQ(Filter.GetTextDecoration(), TKPDraftTextDecoration::ddCustomized);
    Filter.SetPrintStyle(1 | 2 | 4);
    EXPECT_EQ(Written(), Esc + "-1");
    Filter.SetTextDecoration(TKPDraftTextDecoration::ddIncludeNone);
    EXPECT_TRUE(Filter.GetTextStyles().Empty());
    Filter.SetTextDecoration(TKPDraftTextDecoration::ddIncludeAll);
    EXPECT_TRUE(Filter.GetTextStyles().Contains(TKPDraftTextStyle::tsBold));
}

TEST_F(DraftHead, WithoutFineSpacingSmallMovesAreWholeLines) {
    Filter.SetPrinterFamily(TKPPrinterFamily::fmCustom);
    // The family is changed to fmCustom first because choosing another one loads that family's
    // table, which would bring MicroOn back. Without the command the last 6 of the 30 become a
    // whole line: three line ends, 36 in place of 30.
    Filter.GetCommands()->Delete(Filter.GetCommands()->IndexOfName("MicroOn"));
    Filter.SetPrintPos(30, 0);
    EXPECT_EQ(Written(), "\r\n\r\n\r\n");
}

TEST(DraftCommands, CodesAreBytesTextsAndParameters) {
    TKPDraftFilter filter(nullptr);
    // The elements one by one for the parameter 258, which is 0x0102: # is its low byte 2, $ its
    // decimal text "258", #l the low byte 2 and #h the high byte 1. The empty element ends the
    // command, so 99 never becomes a byte.
    filter.GetCommands()->SetValue("Sample", "27,'ab',#,$,#l,#h,,99");
    // The literals are split because a hex escape takes every hex digit that follows: "\x1bA"
    // would be read as one number, and "\x02258" as well. RAW with 300 shows a count in two bytes,
    // low first: 0x2C + 256 * 1. The lookup of names ignores case, and an unknown name gives no
    // bytes.
    const std::pair<std::pair<const char *, int>, std::string> cases[] = {
        {{"MicroOn", 8},
         std::string("\x1b"
                     "A\x08")},
        {{"RAW", 300}, std::string("\x1bL\x2c\x01")},
        {{"reset", 0}, Reset},
        {{"Sample", 258},
         std::string("\x1b"
                     "ab\x02"
                     "258\x02\x01")},
        {{"Missing", 0}, ""},
    };
    for (const auto &[call, bytes] : cases)
        EXPECT_EQ(filter.PrintCode(call.first, call.second), bytes) << call.first;
    // An element that is neither a number, a quoted text nor a parameter raises when the code is
    // built, not when the command is stored.
    filter.GetCommands()->SetValue("Bad", "27,x");
    EXPECT_THROW(filter.PrintCode("Bad"), EConvertError);
}

TEST(DraftCommands, EachFamilyHasItsTable) {
    TKPDraftFilter filter(nullptr);
    EXPECT_EQ(filter.GetCommands()->Count(), 23);
    EXPECT_EQ(filter.GetCommands()->GetValue("MicroOn"), "27,'A',#");
    EXPECT_EQ(filter.GetCommands()->GetValue("CodePage"), "437");
    filter.SetPrinterFamily(TKPPrinterFamily::fmESCP2);
    EXPECT_EQ(filter.GetCommands()->GetValue("MicroOn"), "27,'+',#");
    EXPECT_EQ(filter.GetCommands()->Count(), 23);
    filter.GetCommands()->SetValue("CR", "13,10");
    filter.SetPrinterFamily(TKPPrinterFamily::fmCustom);
    EXPECT_EQ(filter.GetCommands()->GetValue("CR"), "13,10");
    TStringList codes;
    TKPDraftFilter::GetProgrammingCodes(TKPPrinterFamily::fmCustom, codes);
    EXPECT_EQ(codes.Count(), 0);
}

TEST(DraftUnits, FormsScaleTheColumns) {
    TKPDraftFilter filter(nullptr);
    EXPECT_EQ(filter.GetOptionsLabel(), LS_FormStr);
    ASSERT_NE(filter.GetOptions(), nullptr);
    EXPECT_EQ(filter.GetOptions()->GetText(),
              LS_DefaultStr + "\r\n80 " + LS_ColsStr + "\r\n132 " + LS_ColsStr + "\r\n");
    EXPECT_EQ(filter.GetOptionIndex(), 0);
    EXPECT_EQ(filter.FormFactorX(), 1);
    filter.SetOrientation(TKPPageOrientation::poPortrait);
    // With no form chosen, the orientation decides: portrait stands for 80 columns and landscape
    // for 132. Before an orientation is set the default entry, index 0, applies with a factor of
    // 1.
    EXPECT_EQ(filter.GetOptionIndex(), 1);
    filter.SetOptionIndex(2);
    // 132 columns on a portrait page need 132 / 80 = 1.65 times the columns. 960 pixels are 10
    // inches or 1200 units, and 1200 * 1.65 is 1980; the tolerance of 1 is for rounding.
    EXPECT_EQ(filter.FormFactorX(), 1.65);
    EXPECT_NEAR(filter.PixelToPinX(960), 1980, 1);
    filter.SetOrientation(TKPPageOrientation::poLandscape);
    EXPECT_EQ(filter.GetOptionIndex(), 2);
    filter.SetFormSelection(TKPFormSelection::fs80Cols);
    EXPECT_EQ(filter.GetOptionIndex(), 1);
    // A chosen form wins over the orientation. On a landscape page 80 columns make the factor
    // smaller than 1, so positions move closer together.
    EXPECT_DOUBLE_EQ(filter.FormFactorX(), 80.0 / 132.0);
    filter.SetFormSelection(TKPFormSelection::fsNone);
    filter.SetOrientation(TKPPageOrientation::poPortrait);
    EXPECT_EQ(filter.GetOptionIndex(), 1);
    EXPECT_EQ(filter.PixelToPinY(96), 72);
    // Units per character and per line are whole numbers: 120 / 17 is 7.06 and becomes 7, while 72
    // / 8 is 9 exactly.
    EXPECT_EQ(filter.CPPToPins(17), 7);
    EXPECT_EQ(filter.LPIToPins(8), 9);
}

TEST(DraftUnits, MarginsAndDevices) {
    TKPPrinterMetrics m;
    m.PhysicalWidth = 2480;
    m.PhysicalHeight = 3508;
    m.MarginLeft = 100;
    m.MarginTop = 50;
    m.MarginBottom = 200;
    // Margins come in dots of the device and are scaled to pixels of the page: 100 * 794 / 2480 is
    // 32 and 50 * 1123 / 3508 is 16. Metrics left at their defaults give no offset.
    EXPECT_EQ(TKPDraftFilter::PageOffset(m, 794, 1123, false), (TPoint{32, 16}));
    EXPECT_EQ(TKPDraftFilter::PageOffset(m, 794, 1123, true), (TPoint{64, 32}));
    EXPECT_EQ(TKPDraftFilter::PageOffset(TKPPrinterMetrics{}, 794, 1123, false), (TPoint{0, 0}));
    // A plain path is taken as it is; the schemes parallel, serial and file lose their prefix, and
    // a query such as the baud rate is cut off. Network and virtual queues give an empty text,
    // which callers read as no device file.
    const std::pair<const char *, const char *> ports[] = {
        {"/dev/lp0", "/dev/lp0"},
        {"parallel:/dev/lp0", "/dev/lp0"},
        {"serial:/dev/ttyS0?baud=9600", "/dev/ttyS0"},
        {"file:///tmp/out.prn", "/tmp/out.prn"},
        {"ipp://host/printers/x", ""},
        {"cups-pdf:/", ""},
        {"socket://10.0.0.5:9100", ""},
        {"", ""},
    };
    for (const auto &[uri, file] : ports)
        EXPECT_EQ(TKPDraftFilter::DeviceFileOfPort(uri), file) << uri;
}

// ---------------------------------------------------------------------------------------------
// Documents

class DraftFilter : public ::testing::Test {
protected:
    // Fixes what would otherwise vary: no progress window, output to a file, a form feed after the
    // page and a pitch of 10 whatever the font. 794 by 1123 is A4 at 96 pixels to the inch, 210 *
    // 96 / 25.4 and 297 * 96 / 25.4 rounded.
    void SetUp() override {
        Owned.Store.SetPaperWidth(210);
        Owned.Store.SetPaperHeight(297);
        Filter.SetShowProgress(false);
        Filter.SetDeviceKind(TKPDeviceKind::dkFileName);
        Filter.SetDevicePath(Path());
        Filter.SetEjectMethod(TKPDraftEjectMethod::ejForceWithCode);
        Filter.SetCPPSelection(TKPCPPSelection::csFixed10CPP);
        // The printer's margins as the run reads them.
        TKPPrinterMetrics metrics;
        KPPrinter()->SetPaperSize(210, 297, false, false);
        KPPrinter()->LoadMetrics(metrics);
        Offset = TKPDraftFilter::PageOffset(metrics, 794, 1123, false);
    }
    // The printer object is shared by the tests of the program, so a number of copies left over
    // would multiply the output of the next one.
    void TearDown() override { KPPrinter()->SetCopies(1); }

    // Tests go on drawing on the returned page after it was added and even after it was printed,
    // to compare two runs over a growing page.
    TKPGraphicSurface &AddPage() {
        TKPGraphicSurface *page = TextPage();
        Owned.Store.Add(page);
        return *page;
    }
    // A text at a place in printer units of the default pitch and spacing: X in 1/120 inch (a
    // multiple of 5), Y in 1/72 inch (a multiple of 3).
    void Text(TKPGraphicSurface &Page, int X, int Y, const std::string &Text) {
        // A pixel is 1/96 inch, so 96 / 120 and 96 / 72 give the factors 4/5 and 4/3. Multiples of
        // 5 and 3 divide without a remainder: (40, 30) becomes (32, 40) pixels.
        Page.TextOut(Offset.X + X * 4 / 5, Offset.Y + Y * 4 / 3, Text);
    }
    // Runs in the foreground, so the file is complete when it is read. The last page -1 stands for
    // the end of the store. Settings may be changed between two calls, and each call returns the
    // output of its own run only.
    std::string Print() {
        FilterPages(&Owned.Store, &Filter, 1, -1, false);
        return ReadFileBytes(Path());
    }
    std::string Path() const { return Folder.File("out.prn"); }

    TTempFolder Folder;
    TOwnedStore Owned;
    TKPDraftFilter Filter{nullptr};
    TPoint Offset;
};

TEST_F(DraftFilter, APageIsResetPitchSpacingMovesTextsAndAFormFeed) {
    Text(AddPage(), 40, 30, "Hello");
    // The same movement as in the DraftHead test: 30 down and three blanks. The spacing is set
    // back to 1/6 inch before the form feed because the last move left it at 6.
    EXPECT_EQ(Print(), PageStart + "\r\n\r\n" + MicroOn(6) + "\r\n   Hello" + MicroOff + "\f");
}

TEST_F(DraftFilter, TextsOfOneRowAreOneWrite) {
    TKPGraphicSurface &page = AddPage();
    // The right text is added first, so the order on paper has to come from the positions. 60 is
    // column 5 and "ab" ends at column 2, which leaves three blanks.
    Text(page, 60, 0, "xyz");
    Text(page, 0, 0, "ab");
    EXPECT_EQ(Print(), PageStart + "ab   xyz\f");
}

TEST_F(DraftFilter, LinesThatCrossMakeAPlus) {
    TKPGraphicSurface &page = AddPage();
    // Its bounds begin a pixel above it, at 30 (1/72 inch): half a line below the grid row at 24.
    page.MoveTo(Offset.X, Offset.Y + 41);
    page.LineTo(Offset.X + 96, Offset.Y + 41);
    page.MoveTo(Offset.X + 48, Offset.Y);
    page.LineTo(Offset.X + 48, Offset.Y + 96);
    const std::string out = Print();
    EXPECT_TRUE(Contains(out, "----+-----")) << out;
    EXPECT_EQ(Count(out, "|"), 5u) << out;
}

TEST_F(DraftFilter, VerticalLineArtFollowsTheRowsOfTheTexts) {
    TKPGraphicSurface &page = AddPage();
    for (const int row : {6, 18, 30})
        Text(page, 25, row, "a");
    // From the top of the printable area to about 40: on the texts' rows 6, 18 and 30, not on
    // rows counted from 0.
    page.MoveTo(Offset.X + 10, Offset.Y);
    page.LineTo(Offset.X + 10, Offset.Y + 52);
    const std::string out = Print();
    // A text at 25 falls in column 2, so "| a" is a bar two columns before it on the same row. The
    // second count makes sure that no bar stands on a row without a text.
    EXPECT_EQ(Count(out, "| a"), 3u) << out;
    EXPECT_EQ(Count(out, "|"), 3u) << out;
}

TEST_F(DraftFilter, WhatLiesBeyondTheSheetIsNotPrinted) {
    TKPGraphicSurface &page = AddPage();
    page.TextOut(2000000000, 0, "right");
    page.TextOut(0, 2000000000, "below");
    page.MoveTo(0, -2000000000);
    page.LineTo(0, 2000000000);
    page.MoveTo(-2000000000, 500);
    page.LineTo(2000000000, 500);
    const std::string out = Print();
    EXPECT_TRUE(Lacks(out, "right"));
    EXPECT_TRUE(Lacks(out, "below"));
    EXPECT_LT(out.size(), 20000u);
}

TEST_F(DraftFilter, ABackgroundRunWritesTheDevice) {
    Text(AddPage(), 0, 0, "late");
    FilterPages(&Owned.Store, &Filter, 1, -1, true);
    // The file is read only after this wait; before it the worker may still be writing.
    Filter.WaitFor();
    EXPECT_EQ(ReadFileBytes(Path()), PageStart + "late\f");
}

TEST_F(DraftFilter, LightOrDottedLinesAndAbsentLineArtPrintNothing) {
    TKPGraphicSurface &page = AddPage();
    page.GetPen()->SetColor(RGB(200, 200, 200));
    page.Rectangle(Offset.X, Offset.Y, Offset.X + 200, Offset.Y + 100);
    page.GetPen()->SetColor(clBlack);
    page.GetPen()->SetStyle(TPenStyle::psDot);
    page.Rectangle(Offset.X, Offset.Y + 200, Offset.X + 200, Offset.Y + 300);
    EXPECT_EQ(Print(), PageStart + "\f");
    page.GetPen()->SetStyle(TPenStyle::psSolid);
    page.GetPen()->SetWidth(2);
    page.Rectangle(Offset.X, Offset.Y + 400, Offset.X + 200, Offset.Y + 500);
    const std::string boxed = Print();
    EXPECT_TRUE(Contains(boxed, "==========")) << boxed;
    EXPECT_TRUE(Contains(boxed, '|')) << boxed;
    Filter.SetLineDrawMethod(TKPLineDrawMethod::ldGraphicCharset);
    const std::string graphic = Print();
    EXPECT_TRUE(Contains(graphic, "\xCD\xCD\xCD"));
    EXPECT_TRUE(Contains(graphic, '\xBA'));
    Filter.SetLineDrawMethod(TKPLineDrawMethod::ldNone);
    EXPECT_EQ(Print(), PageStart + "\f");
}

TEST_F(DraftFilter, DarkFillsBecomeFillCharacters) {
    TKPGraphicSurface &page = AddPage();
    page.GetBrush()->SetColor(clBlack);
    page.FillRect(Rect(Offset.X, Offset.Y + 40, Offset.X + 96, Offset.Y + 60));
    EXPECT_EQ(Print(), PageStart + "\f");
    Filter.SetFillArtMethod(TKPFillArtMethod::fmLetterX);
    EXPECT_TRUE(Contains(Print(), "xxxxxxxxxx"));
    // The full block of the graphic set, not a letter with an accent to overwrite.
    Filter.SetFillArtMethod(TKPFillArtMethod::fmGraphicCharset);
    EXPECT_TRUE(Contains(Print(), std::string(10, '\xDB')));
}

// Letters the printer's table holds print as its bytes (code page 437: é is 130); the others have
// their accent overwritten or taken out, and a letter without one in the table prints plain.
TEST_F(DraftFilter, AccentsAreOverwrittenTakenOutOrKept) {
    Text(AddPage(), 0, 0, "café ã Õ ø");
    const std::pair<TKPDraftAccentMethod, std::string> cases[] = {
        {TKPDraftAccentMethod::amOverwrite, "caf\x82 ~\ba ~\bO o"},
        {TKPDraftAccentMethod::amTakeOut, "cafe a O o"},
        {TKPDraftAccentMethod::amSustain, "caf\x82 a O o"},
    };
    for (const auto &[method, text] : cases) {
        Filter.SetAccentMethod(method);
        EXPECT_EQ(Print(), PageStart + text + "\f");
    }
    // A code page the commands name (850 holds all four letters), and a printer whose table is
    // not named, which gets ASCII alone: every accent is overwritten.
    Filter.SetAccentMethod(TKPDraftAccentMethod::amOverwrite);
    Filter.SetPrinterFamily(TKPPrinterFamily::fmCustom);
    Filter.GetCommands()->SetValue("CodePage", "850");
    EXPECT_EQ(Print(), PageStart + "caf\x82 \xC6 \xE5 \x9B\f");
    Filter.GetCommands()->SetValue("CodePage", "");
    EXPECT_EQ(Print(), PageStart + "caf'\be ~\ba ~\bO o\f");
}

TEST_F(DraftFilter, AClippedRightAlignedTextKeepsItsEnd) {
    TKPGraphicSurface &page = AddPage();
    AddText(page, Offset.X, Offset.Y, Offset.X + 20, Offset.Y + 20, "12345", 2);
    const std::string out = Print();
    EXPECT_TRUE(Contains(out, "345")) << out;
    EXPECT_TRUE(Lacks(out, "12")) << out;
}

TEST_F(DraftFilter, StylesAreSwitchedAroundTheirText) {
    TKPGraphicSurface &page = AddPage();
    page.GetFont()->SetStyle({TFontStyle::fsBold, TFontStyle::fsUnderline});
    Text(page, 0, 0, "  bold ");
    EXPECT_EQ(Print(), PageStart + Esc + "G" + Esc + "-1  bold " + Esc + "H" + Esc + "-0\f");
    page.GetFont()->SetStyle({TFontStyle::fsBold});
    Text(page, 0, 12, "  lead");
    const std::string out = Print();
    // Without an underline the leading blanks are moved over, not printed.
    EXPECT_TRUE(Contains(out, "\r\n  " + Esc + "Glead" + Esc + "H")) << out;
}

// A picture: its left half black, its right half white.
std::unique_ptr<TBitmap> HalfBlack(int Width, int Height) {
    auto bitmap = std::make_unique<TBitmap>(Width, Height);
    TCanvas &canvas = *bitmap->GetCanvas();
    canvas.GetBrush()->SetColor(clWhite);
    canvas.FillRect(Rect(0, 0, Width, Height));
    canvas.GetBrush()->SetColor(clBlack);
    canvas.FillRect(Rect(0, 0, Width / 2, Height));
    return bitmap;
}

TEST_F(DraftFilter, APictureIsBandsOfBitImage) {
    AddPage().StretchDraw(Rect(Offset.X, Offset.Y + 32, Offset.X + 100, Offset.Y + 52),
                          HalfBlack(100, 20).get());
    const std::string out = Print();
    const std::string raw = Esc + "L" + std::string(1, 126) + std::string(1, '\0');
    ASSERT_EQ(Count(out, raw), 2u) << out;
    const size_t first = out.find(raw) + raw.size();
    const std::string band1 = out.substr(first, 126);
    EXPECT_EQ(band1.front(), '\xFF');
    EXPECT_EQ(band1.back(), '\0');
    // The second band is 8 dot rows lower: a line of 8/72 inch.
    EXPECT_EQ(out.substr(first + 126, 5), MicroOn(8) + "\r\n");
    const std::string band2 = out.substr(first + 126 + 5 + raw.size(), 126);
    EXPECT_EQ(band2.front(), '\xFC'); // six rows
    EXPECT_EQ(band2.back(), '\0');
    Filter.SetDitheringMethod(TKPDitheringMethod::dmErrorDiffusion);
    EXPECT_EQ(Count(Print(), raw), 2u);
    Filter.SetDitheringMethod(TKPDitheringMethod::dmNone);
    EXPECT_TRUE(Lacks(Print(), Esc + "L"));
}

TEST_F(DraftFilter, ShapesArePrintedAsBitImagesAndDamagedPicturesLeftOut) {
    TKPGraphicSurface &page = AddPage();
    page.GetBrush()->SetColor(clBlack);
    page.Ellipse(Offset.X, Offset.Y, Offset.X + 40, Offset.Y + 40);
    auto *image = new TKPImageObject(&page);
    image->BoundsRect = MetaRect(Offset.X, Offset.Y + 100, Offset.X + 40, Offset.Y + 140);
    image->Data = "BMPnot a bitmap";
    // A shape far beyond the page costs no more than the page.
    page.Ellipse(-100000, -100000, 100000, 100000);
    const std::string out = Print();
    EXPECT_TRUE(Contains(out, Esc + "L" + std::string(1, 50) + std::string(1, '\0')));
}

TEST_F(DraftFilter, ATextAboveTheHeadIsPrintedOnTheHeadsRow) {
    TKPGraphicSurface &page = AddPage();
    Text(page, 0, 0, "low");
    // Above the printable area: the head is already below it.
    Text(page, 0, -12, "high");
    // "high" was added last but comes first, as objects are printed from top to bottom. The paper
    // cannot go back, so both share one row, and the return brings the head to the margin for
    // "low".
    EXPECT_EQ(Print(), PageStart + "high\rlow\f");
}

TEST_F(DraftFilter, EjectMethods) {
    Text(AddPage(), 0, 99, "one");
    Text(AddPage(), 0, 0, "two");
    Filter.SetEjectMethod(TKPDraftEjectMethod::ejLeavePage);
    const std::string printed = Print();
    // The first page ends at 99 and the paper moves on one line, to 111, and to the left edge of
    // the sheet (a return when that lies left of the printable area).
    const std::string toLeftEdge = Filter.PixelToPinX(0) < 0 ? "\r" : "";
    std::string expected = PageStart;
    for (int i = 0; i < 8; ++i)
        expected += "\r\n";
    expected +=
        MicroOn(3) + "\r\none" + MicroOff + "\r\n" + toLeftEdge + Cpp10 + MicroOff + "two\r\n" + toLeftEdge;
    EXPECT_EQ(printed, expected);
    Filter.SetEjectMethod(TKPDraftEjectMethod::ejCompletePage);
    const std::string complete = Print();
    // Down to the bottom of each page: 1123 pixels less the top margin, in 1/6 inch lines.
    EXPECT_GT(Count(complete, "\r\n"), 2u * 60);
    EXPECT_TRUE(Lacks(complete, '\f'));
}

TEST_F(DraftFilter, TheSpacingOfEscP2IsInSixtiethsOfALine) {
    Filter.SetPrinterFamily(TKPPrinterFamily::fmESCP2);
    Text(AddPage(), 0, 30, "x");
    // This family counts the spacing in 1/360 inch, so the remaining 6/72 inch is sent as 30. The
    // whole lines before it are the same as for the other family.
    EXPECT_EQ(Print(), PageStart + "\r\n\r\n" + Esc + "+" + std::string(1, 30) + "\r\nx" + MicroOff + "\f");
}

TEST_F(DraftFilter, CopiesRepeatTheRangeAndAnEmptyRangeFeedsNoPaper) {
    Text(AddPage(), 0, 0, "page");
    KPPrinter()->SetCopies(2);
    const std::string out = Print();
    KPPrinter()->SetCopies(1);
    // Copies repeat the pages inside one document: two texts and two form feeds, but one reset.
    EXPECT_EQ(Count(out, "page"), 2u);
    EXPECT_EQ(Count(out, "\f"), 2u);
    EXPECT_EQ(Count(out, Reset), 1u);
    // The range starts behind the only page. The file is still replaced, but it stays empty: not
    // even the reset is sent.
    FilterPages(&Owned.Store, &Filter, 2, -1, false);
    EXPECT_EQ(ReadFileBytes(Path()), "");
}

TEST_F(DraftFilter, ACodeFileReplacesTheCommands) {
    const std::string codes = Folder.File("codes.txt");
    WriteFileBytes(codes, "Reset=27,'R'\r\nFF=12,12\r\n");
    Filter.SetPrinterFamily(TKPPrinterFamily::fmCustom);
    Filter.SetDriverName(codes);
    Text(AddPage(), 0, 0, "a");
    // Without pitch or spacing commands only the characters remain.
    EXPECT_EQ(Print(), Esc + "Ra\f\f");
    Filter.SetDriverName(Folder.File("missing.txt"));
    // A code file that cannot be found raises nothing and leaves the commands loaded before in
    // place.
    EXPECT_EQ(Print(), Esc + "Ra\f\f");
}

TEST_F(DraftFilter, AFailedRunLeavesTheEarlierFile) {
    WriteFileBytes(Path(), "earlier");
    Text(AddPage(), 0, 0, "a");
    Filter.GetCommands()->SetValue("Reset", "27,oops");
    EXPECT_THROW(FilterPages(&Owned.Store, &Filter, 1, -1, false), EConvertError);
    // The run fails on its first code, yet the old content survives. The list of the folder also
    // shows that no partial file stays behind.
    EXPECT_EQ(ReadFileBytes(Path()), "earlier");
    EXPECT_EQ(Folder.Entries(), std::vector<std::string>{"out.prn"});
}

TEST_F(DraftFilter, NoDeviceIsAnInvalidPrinterPath) {
    Text(AddPage(), 0, 0, "a");
    Filter.SetDevicePath("");
    try {
        FilterPages(&Owned.Store, &Filter, 1, -1, false);
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message, LS_NoPathToPrinterStr);
    }
    // The test printers are network or virtual queues: nothing a file can reach.
    Filter.SetDeviceKind(TKPDeviceKind::dkPrinterPort);
    // Which printers exist depends on the machine, so the check runs only if the current port has
    // no device file.
    if (TKPDraftFilter::DeviceFileOfPort(KPPrinter()->GetPrinterPort()).empty()) {
        EXPECT_THROW(FilterPages(&Owned.Store, &Filter, 1, -1, false), Exception);
    }
    EXPECT_TRUE(Folder.Entries().empty());
}

TEST_F(DraftFilter, AProgramIsHandedTheDocument) {
    const std::string script = Folder.File("print.sh");
    const std::string copy = Folder.File("copy.prn");
    // The script renames its copy as the last step. Once the file exists under its final name, the
    // document is complete and the arguments have been written too, so the wait below can look for
    // that name alone.
    WriteFileBytes(script, "#!/bin/sh\ncp \"$1\" " + Quoted(copy) + ".part\necho \"$2\" > " + Quoted(copy) +
                               ".args\nmv " + Quoted(copy) + ".part " + Quoted(copy) + "\n");
    ::chmod(script.c_str(), 0755);
    Filter.SetDeviceKind(TKPDeviceKind::dkProgram);
    Filter.SetDevicePath(script + " %F %p");
    Text(AddPage(), 0, 0, "hand over");
    FilterPages(&Owned.Store, &Filter, 1, -1, false);
    // The program may still be working when FilterPages returns. The loop gives it up to 500 * 10
    // ms, five seconds; if the copy never comes, the comparison fails.
    for (int i = 0; i < 500 && !FileExists(copy); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ReadFileBytes(copy), PageStart + "hand over\f");
    const std::string printer = KPPrinter()->GetPrinterName();
    // %p stands for the printer's name. A name with a blank in it is left out of the check.
    if (printer.find(' ') == std::string::npos) {
        EXPECT_EQ(ReadFileBytes(copy + ".args"), printer + "\n");
    }
}

// ---------------------------------------------------------------------------------------------
// Documents read back as a printer follows them

struct DraftPaper {
    const char *Name;
    double Width, Height; // millimetres
    TKPPrinterFamily Family;
};

class DraftDecoded : public ::testing::TestWithParam<DraftPaper> {
protected:
    void SetUp() override {
        const DraftPaper &p = GetParam();
        Owned.Store.SetPaperWidth(p.Width);
        Owned.Store.SetPaperHeight(p.Height);
        Filter.SetShowProgress(false);
        Filter.SetDeviceKind(TKPDeviceKind::dkFileName);
        Filter.SetDevicePath(Folder.File("out.prn"));
        Filter.SetCPPSelection(TKPCPPSelection::csFixed10CPP);
        Filter.SetPrinterFamily(p.Family);
        PageWidth = Round(p.Width * 96 / 25.4);
        PageHeight = Round(p.Height * 96 / 25.4);
        TKPPrinterMetrics metrics;
        KPPrinter()->SetPaperSize(p.Width, p.Height, false, false);
        KPPrinter()->LoadMetrics(metrics);
        Offset = TKPDraftFilter::PageOffset(metrics, PageWidth, PageHeight, false);
    }
    TKPGraphicSurface &AddPage() {
        TKPGraphicSurface *page = TextPage(PageWidth, PageHeight);
        Owned.Store.Add(page);
        return *page;
    }
    TEscpDocument Print() {
        FilterPages(&Owned.Store, &Filter, 1, -1, false);
        TEscpDocument doc = TEscpDecoder::Decode(ReadFileBytes(Folder.File("out.prn")));
        EXPECT_EQ(doc.Error, "");
        return doc;
    }
    // One vertical unit of the family in 1/360 inch.
    int Unit() const { return GetParam().Family == TKPPrinterFamily::fmESCP2 ? 1 : 5; }
    // The form's length in 1/360 inch.
    double Form() const { return GetParam().Height / 25.4 * 360; }
    // The cells of the row at Y, left to right.
    static std::vector<std::pair<int, std::string>> Row(const TEscpDocument &Doc, int Y) {
        std::vector<std::pair<int, std::string>> row;
        for (const auto &[at, bytes] : Doc.Cells)
            if (at.first == Y)
                row.emplace_back(at.second, bytes);
        return row;
    }

    TTempFolder Folder;
    TOwnedStore Owned;
    TKPDraftFilter Filter{nullptr};
    int PageWidth = 0, PageHeight = 0;
    TPoint Offset;
};

// Each page's eject feeds the whole form from the page's top: the third page starts two forms
// below the first, to within one unit of line spacing (no drift from page to page).
TEST_P(DraftDecoded, EjectFeedsWholeForms) {
    for (int i = 0; i < 3; ++i) {
        TKPGraphicSurface &page = AddPage();
        page.TextOut(Offset.X, Offset.Y, "P" + IntToStr(i));
        page.TextOut(Offset.X, Offset.Y + 576, "Q");
    }
    const TEscpDocument doc = Print();
    EXPECT_EQ(doc.FormFeeds, 0);
    int pages = 0;
    for (const auto &[at, bytes] : doc.Cells) {
        if (bytes[0] != 'P')
            continue;
        SCOPED_TRACE(bytes);
        const int number = bytes[0] == 'P' ? pages++ : 0;
        EXPECT_NEAR(at.first, number * Form(), Unit());
        EXPECT_EQ(at.second, 0);
        // Six inches further down the same form.
        EXPECT_EQ(doc.Cells.count({at.first + 6 * 360, 0}), 1u);
    }
    EXPECT_EQ(pages, 3);
}

// The table is selected before the first text, and every character prints as itself there or as
// its plain letter: iconv reads the row back through code page 437.
TEST_P(DraftDecoded, TextsComeOutInTheSelectedTable) {
    AddPage().TextOut(Offset.X, Offset.Y, "Größe ñ ø é € ã");
    const TEscpDocument doc = Print();
    EXPECT_EQ(doc.CharTable, 1); // code page 437
    const auto row = Row(doc, 0);
    ASSERT_EQ(row.size(), 15u);
    std::string bases;
    for (size_t k = 0; k < row.size(); ++k) {
        EXPECT_EQ(row[k].first, static_cast<int>(k) * 12);
        bases += row[k].second.back();
    }
    EXPECT_EQ(row.back().second, "~a"); // an accent the table lacks, overwritten
    const std::string file = Folder.File("row.txt");
    WriteFileBytes(file, bases);
    const TToolResult read = RunTool("iconv -f CP437 -t UTF-8 " + Quoted(file));
    ASSERT_EQ(read.ExitCode, 0) << read.Output;
    EXPECT_EQ(read.Output, "Größe ñ o é E a");
}

// Every band of a picture starts at the picture's dot column, even where blanks cannot reach it
// and a text of another pitch shares its row, and each band lies right below the one before.
TEST_P(DraftDecoded, PictureBandsKeepTheirColumnAndFollowEachOther) {
    TKPGraphicSurface &page = AddPage();
    page.GetFont()->SetSize(6);
    page.TextOut(Offset.X, Offset.Y + 50, "ab");
    page.StretchDraw(Rect(Offset.X + 37, Offset.Y + 50, Offset.X + 137, Offset.Y + 70),
                     HalfBlack(100, 20).get());
    Filter.SetCPPSelection(TKPCPPSelection::csAutomatic);
    const TEscpDocument doc = Print();
    const int column = Filter.PixelToPinX(Offset.X + 37);
    ASSERT_EQ(column, 46);
    const int rows = Round(20 * 0.72 * (GetParam().Family == TKPPrinterFamily::fmESCP2 ? 60.0 / 72 : 1));
    ASSERT_EQ(doc.Bands.size(), 2u);
    for (size_t k = 0; k < doc.Bands.size(); ++k) {
        SCOPED_TRACE(k);
        const TEscpBand &band = doc.Bands[k];
        const size_t first = band.Columns.find_first_not_of('\0');
        ASSERT_NE(first, std::string::npos);
        EXPECT_EQ(band.X + static_cast<int>(first), column);
        EXPECT_EQ(band.Columns.find_first_of('\0', first) - first, 63u); // the black half
    }
    // 8-dot images print 72 rows an inch on 9-pin printers and 60 on 24-pin ESC/P2 printers.
    const int row360 = GetParam().Family == TKPPrinterFamily::fmESCP2 ? 6 : 5;
    EXPECT_EQ(doc.Bands[1].Y - doc.Bands[0].Y, 8 * row360);
    EXPECT_EQ(static_cast<unsigned char>(doc.Bands[1].Columns[column - doc.Bands[1].X]),
              0xFF << (8 - (rows - 8)) & 0xFF);
}

INSTANTIATE_TEST_SUITE_P(Papers, DraftDecoded,
                         ::testing::Values(DraftPaper{"A4", 210, 297, TKPPrinterFamily::fmEpsonLike},
                                           DraftPaper{"Letter", 215.9, 279.4, TKPPrinterFamily::fmEpsonLike},
                                           DraftPaper{"A4", 210, 297, TKPPrinterFamily::fmESCP2},
                                           DraftPaper{"Letter", 215.9, 279.4, TKPPrinterFamily::fmESCP2}),
                         [](const auto &Info) {
                             return std::string(Info.param.Name) +
                                    (Info.param.Family == TKPPrinterFamily::fmESCP2 ? "EscP2" : "Epson");
                         });

// Many texts in no order land each on its row and column; the page is sorted, not searched.
TEST_F(DraftFilter, ManyTextsInAnyOrderLandInTheirPlaces) {
    TKPGraphicSurface &page = AddPage();
    std::vector<std::pair<int, int>> places;
    for (int row = 0; row < 60; ++row)
        for (int col = 0; col < 40; col += 5)
            places.emplace_back(row, col);
    std::minstd_rand random(7);
    std::shuffle(places.begin(), places.end(), random);
    const auto letter = [](int Row, int Col) {
        return std::string(1, static_cast<char>('A' + (Row + Col) % 26));
    };
    for (const auto &[row, col] : places)
        Text(page, col * 12, row * 12, letter(row, col));
    const TEscpDocument doc = TEscpDecoder::Decode(Print());
    EXPECT_EQ(doc.Error, "");
    ASSERT_EQ(doc.Cells.size(), 60u * (8 + 7 * 4)); // each row one write, blanks between letters
    for (const auto &[row, col] : places)
        EXPECT_EQ(doc.Cells.at({row * 60, col * 12}), letter(row, col));
}

// A page of negative or no size shows nothing and fails nothing.
TEST_F(DraftFilter, APageOfNoSizePrintsNothing) {
    Filter.SetFillArtMethod(TKPFillArtMethod::fmLetterX);
    for (const TSize size : {TSize{-100, 1123}, TSize{794, -5}, TSize{0, 0}}) {
        Owned.Store.Clear();
        TKPGraphicSurface *page = NewPage(size.cx, size.cy);
        page->MoveTo(0, 10);
        page->LineTo(500, 10);
        page->Rectangle(0, 100, 300, 200);
        page->GetBrush()->SetColor(clBlack);
        page->FillRect(Rect(0, 300, 300, 320));
        page->Ellipse(0, 400, 50, 450);
        page->TextOut(0, 500, "text");
        page->StretchDraw(Rect(0, 600, 100, 620), HalfBlack(100, 20).get());
        Owned.Store.Add(page);
        EXPECT_EQ(Print(), PageStart + "\f") << size.cx << " x " << size.cy;
    }
}

// A command is read once, however often it is written, and none writes more than the limit: a
// code file with a huge value is a clear error, and the earlier output stays.
TEST_F(DraftFilter, CommandsAreBounded) {
    std::string tokens = "65";
    for (int i = 1; i < 4000; ++i)
        tokens += ",66";
    Filter.GetCommands()->SetValue("Long", tokens);
    EXPECT_EQ(Filter.PrintCode("Long"), "A" + std::string(3999, 'B'));
    Filter.GetCommands()->SetValue("Long", "'" + std::string(TKPDraftFilter::MaxCommandBytes + 1, 'x') + "'");
    try {
        Filter.PrintCode("Long");
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_NE(e.Message.find("Long"), std::string::npos) << e.Message;
    }
    WriteFileBytes(Path(), "earlier");
    const std::string codes = Folder.File("codes.txt");
    WriteFileBytes(codes, "Space='" + std::string(1 << 20, ' ') + "'\r\n");
    Filter.SetPrinterFamily(TKPPrinterFamily::fmCustom);
    Filter.SetDriverName(codes);
    Text(AddPage(), 120, 0, "a");
    EXPECT_THROW(FilterPages(&Owned.Store, &Filter, 1, -1, false), Exception);
    EXPECT_EQ(ReadFileBytes(Path()), "earlier");
}

TEST(DraftFilterComponent, PublishedPropertiesSurviveAFormFile) {
    RegisterKPDraftFilterClasses();
    TComponent form(nullptr);
    auto *filter = new TKPDraftFilter(&form);
    filter->SetName("DraftFilter1");
    EXPECT_TRUE(filter->ClassOptions.Contains(TKPFilterClassOption::foEmulateCopies));
    EXPECT_EQ(filter->GetDisplayLabel(), "DraftFilter1");
    const std::string plain = ComponentToText(filter);
    EXPECT_TRUE(Lacks(plain, "Commands")) << plain;
    EXPECT_TRUE(Lacks(plain, "DevicePath")) << plain;
    EXPECT_TRUE(Lacks(plain, "TextStyles")) << plain;
    filter->SetPrinterFamily(TKPPrinterFamily::fmCustom);
    filter->GetCommands()->SetValue("CR", "13,0");
    filter->SetDeviceKind(TKPDeviceKind::dkFileName);
    filter->SetDevicePath("/tmp/out.prn");
    filter->SetTextStyles({TKPDraftTextStyle::tsBold});
    filter->SetEjectMethod(TKPDraftEjectMethod::ejLeavePage);
    const std::string text = ComponentToText(filter);
    TComponent other(nullptr);
    auto *read = dynamic_cast<TKPDraftFilter *>(TextToComponent(text, &other));
    ASSERT_NE(read, nullptr) << text;
    EXPECT_EQ(read->GetPrinterFamily(), TKPPrinterFamily::fmCustom);
    EXPECT_EQ(read->GetCommands()->GetValue("CR"), "13,0");
    EXPECT_EQ(read->GetDeviceKind(), TKPDeviceKind::dkFileName);
    EXPECT_EQ(read->GetDevicePath(), "/tmp/out.prn");
    EXPECT_EQ(read->GetTextStyles(), TKPDraftTextStyles{TKPDraftTextStyle::tsBold});
    EXPECT_EQ(read->GetTextDecoration(), TKPDraftTextDecoration::ddCustomized);
    EXPECT_EQ(read->GetEjectMethod(), TKPDraftEjectMethod::ejLeavePage);
}

} // namespace
} // namespace kp
