// The XLS filter's BIFF8 records: the globals in their order, the shared strings and where they
// continue, the string index, the row blocks with their index, cells and merged areas, colours and
// the palette, the page setup, and the values kept to what their fields hold. The record stream is
// walked here; the files are read back with python3-xlrd.
#include "filters/KPXLSWriter.h"
#include "tests/filters/XLSTestSupport.h"

#include <gtest/gtest.h>

#include <bit>

namespace kp {
namespace {

using namespace kp::test;

// The id a record's overflow is stored under; the tests use it to tell a long string table's later
// records from its first.
constexpr uint16_t rtContinue = 0x003C;

// Joins two little-endian halves, the low one first, and reinterprets the bits as a double. The
// high half is widened to 64 bits before the shift, since shifting a 32-bit value by 32 is
// undefined.
double F64At(const TRecord &Record, size_t At) {
    return std::bit_cast<double>(uint64_t(Record.U32(At)) | uint64_t(Record.U32(At + 4)) << 32);
}

// Widens each character by adding a zero high byte, which gives UTF-16LE for plain ASCII only; "ü"
// in UTF-8 would come out as two wrong characters.
std::string Utf16(const std::string &Ascii) {
    std::string bytes;
    for (const char ch : Ascii) {
        bytes += ch;
        bytes += '\0';
    }
    return bytes;
}

// GoogleTest builds a new fixture for each test, so each starts with its own filter, workbook and
// folder. Within a test the workbook keeps its sheets until Clear() is called, and both Write()
// and Read() show its state at that moment.
class XLSWriter : public ::testing::Test {
protected:
    TKPXLSWorkbook &Book() { return *Filter.GetWorkbook(); }
    // A worksheet whose ranges hold Texts in column 0, one row each.
    TKPXLSWorksheet &SheetOfTexts(const std::vector<std::string> &Texts) {
        TKPXLSWorksheet &sheet = *Book().NewSheet();
        for (size_t i = 0; i < Texts.size(); ++i)
            sheet.NewRange(0, static_cast<int>(i), 0, static_cast<int>(i))->SetValue(Texts[i]);
        return sheet;
    }
    // Checks bytes: parses the workbook stream into records without going through book.xls. Read()
    // is the counterpart that checks what another reader makes of the saved file.
    std::vector<TRecord> Write() { return Records(BookStream(Filter)); }
    TReading Read() {
        // The name is the same at each call, so a second Read() in a test replaces the first file.
        // Tests that open book.xls themselves must call Read() first.
        Filter.SaveToFile(Folder.File("book.xls"));
        return ReadBook(Folder.File("book.xls"));
    }

    TTempFolder Folder;
    TKPXLSFilter Filter{nullptr};
};

TEST_F(XLSWriter, TheGlobalsComeInTheirOrderAndTheSheetListPointsAtEachSheet) {
    SheetOfTexts({"one"});
    Book().NewSheet();
    const std::vector<TRecord> records = Write();
    std::vector<uint16_t> ids;
    for (const TRecord &record : records)
        ids.push_back(record.Id);
    // The comparison covers just these leading records, in exact order. The fonts, formats and
    // styles after them vary with the content and are counted instead.
    const std::vector<uint16_t> head = {0x0809, 0x00E1, 0x00C1, 0x00E2, 0x005C, 0x0042, 0x0161, 0x01C0,
                                        0x013D, 0x009C, 0x0019, 0x0012, 0x0013, 0x01AF, 0x01BC, 0x003D,
                                        0x0040, 0x008D, 0x0022, 0x000E, 0x01B7, 0x00DA};
    ASSERT_GE(ids.size(), head.size());
    EXPECT_EQ(std::vector<uint16_t>(ids.begin(), ids.begin() + head.size()), head);
    EXPECT_EQ(RecordsOf(records, 0x0031).size(), 5u); // four default fonts and the range's
    EXPECT_EQ(RecordsOf(records, 0x041E).size(), 8u);
    EXPECT_EQ(RecordsOf(records, 0x00E0).size(), 17u); // 15 styles, the default cell, the range's
    EXPECT_EQ(RecordsOf(records, 0x0293).size(), 6u);
    EXPECT_TRUE(RecordsOf(records, 0x0092).empty());
    // One 16-bit number per sheet, counted from 0: 0 and 1 for two sheets. The length is passed
    // explicitly here and in similar literals because a zero byte would otherwise end the string.
    EXPECT_EQ(RecordsOf(records, 0x013D).front().Body, std::string("\0\0\1\0", 4));

    const std::vector<TRecord> sheets = RecordsOf(records, 0x0085);
    // The first of these opens the globals, so sheet i belongs to entry i + 1 and two sheets make
    // three.
    const std::vector<TRecord> bofs = RecordsOf(records, 0x0809);
    ASSERT_EQ(sheets.size(), 2u);
    ASSERT_EQ(bofs.size(), 3u);
    for (size_t i = 0; i < 2; ++i) {
        // The sheet list stores the absolute stream position of the sheet's opening record. Any
        // change to the size of the globals moves it, so the writer must get it right after
        // everything before the sheets is laid out.
        EXPECT_EQ(sheets[i].U32(0), bofs[i + 1].Offset);
        EXPECT_EQ(bofs[i + 1].U16(2), 0x0010u);
        // Five characters in "Page1", then the option byte 1 for 16-bit characters.
        EXPECT_EQ(sheets[i].Body.substr(6, 2), std::string("\5\1", 2));
        EXPECT_EQ(sheets[i].Body.substr(8), Utf16("Page" + IntToStr(int64_t(i) + 1)));
    }
    const std::vector<TRecord> windows = RecordsOf(records, 0x023E);
    ASSERT_EQ(windows.size(), 2u);
    // The two values differ only in bit 0x0200, which marks a sheet as selected: the first sheet
    // has it, the second does not.
    EXPECT_EQ(windows[0].U16(0), 0x06B6u);
    EXPECT_EQ(windows[1].U16(0), 0x04B6u);
}

TEST_F(XLSWriter, TheUserNameIsACountedTextPaddedWithBlanks) {
    Book().SetUserName("Jürgen");
    const TRecord access = RecordsOf(Write(), 0x005C).front();
    // The record has a fixed size: 2 bytes of count, 1 option byte and 109 bytes for text and
    // padding.
    ASSERT_EQ(access.Body.size(), 112u);
    // Counts characters, not UTF-8 bytes: the name takes seven bytes in UTF-8 but has six
    // characters.
    EXPECT_EQ(access.U16(0), 6u);
    EXPECT_EQ(access.U8(2), 1u);
    EXPECT_EQ(access.Body.substr(3, 12), std::string("J\0\xFC\0r\0g\0e\0n\0", 12));
    // The text ends at 3 + 6 * 2 = 15, which leaves 112 - 15 = 97 bytes of padding.
    EXPECT_EQ(access.Body.substr(15), std::string(97, ' '));
    Book().SetUserName(std::string(66, 'n'));
    // 109 bytes hold 54 whole 16-bit characters, so a name of 66 is cut to 54.
    EXPECT_TRUE(Read().Has("user " + Json(std::string(54, 'n'))));
}

TEST_F(XLSWriter, AFirstStringOf5000CharactersContinuesAfter4106) {
    SheetOfTexts({std::string(5000, 'x')});
    const std::vector<TRecord> records = Write();
    // An iterator rather than RecordsOf(), because the test also needs the records that directly
    // follow this one.
    const auto sst =
        std::find_if(records.begin(), records.end(), [](const TRecord &R) { return R.Id == 0x00FC; });
    ASSERT_NE(sst, records.end());
    // 8 bytes of counts, 3 of string header and 4106 * 2 of text make 8223. A record body may hold
    // 8224, but the one byte left cannot take half a character.
    EXPECT_EQ(sst->Body.size(), 8223u);
    EXPECT_EQ(sst->U32(0), 1u);
    EXPECT_EQ(sst->U32(4), 1u);
    EXPECT_EQ(sst->U16(8), 5000u);
    const TRecord &next = *(sst + 1);
    EXPECT_EQ(next.Id, rtContinue);
    // The remaining 5000 - 4106 = 894 characters, after a repeated option byte that tells the
    // reader their width again.
    EXPECT_EQ(next.Body.size(), 1u + 894 * 2);
    EXPECT_EQ(next.U8(0), 1u);
    EXPECT_EQ((sst + 2)->Id, 0x00FF);
    EXPECT_TRUE(Read().Has("cell 0 0 0 text " + Json(std::string(5000, 'x'))));
}

// Where a record fills up: before a string's count (room of four bytes or less), inside a
// string (the continuation starts with the option byte), and never between the halves of a pair.
TEST_F(XLSWriter, SharedStringsContinueWhereTheReadersExpectThem) {
    const std::string emoji = "\xF0\x9F\x98\x80";
    // The first string sets how much room is left of 8224 bytes. With 4105 characters it ends at 8
    // + 3 + 8210 = 8221, leaving 3, so the next string's count moves to the continuation. With
    // 4104 it ends at 8219, leaving 5: the next string's three header bytes stay, and its text
    // starts the continuation after an option byte. In the third case the 3 bytes left could take
    // the emoji's first half, yet both halves move together.
    const struct {
        std::vector<std::string> Texts;
        std::string ContinueStart;
    } cases[] = {
        {{std::string(4105, 'a'), "xyz"}, std::string("\3\0\1x\0y\0z\0", 9)},
        {{std::string(4104, 'a'), "xyz"}, std::string("\1x\0y\0z\0", 7)},
        {{std::string(4105, 'a') + emoji + "bb"}, std::string("\1\x3D\xD8\x00\xDE", 5)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Texts.back());
        // Without this the earlier case's strings would stay in the table and shift the boundary,
        // and the sheet read back would no longer be number 0.
        Book().Clear();
        SheetOfTexts(c.Texts);
        const std::vector<TRecord> continues = RecordsOf(Write(), rtContinue);
        ASSERT_EQ(continues.size(), 1u);
        EXPECT_EQ(continues[0].Body.substr(0, c.ContinueStart.size()), c.ContinueStart);
        const TReading book = Read();
        for (size_t i = 0; i < c.Texts.size(); ++i)
            EXPECT_TRUE(book.Has("cell 0 " + IntToStr(int64_t(i)) + " 0 text " + Json(c.Texts[i])));
    }
}

TEST_F(XLSWriter, TheStringIndexPointsAtEveryEighthStringWithinAHundredAndTwentyEightBuckets) {
    std::vector<std::string> texts;
    for (int i = 0; i < 9; ++i)
        texts.push_back("s" + IntToStr(i));
    SheetOfTexts(texts);
    const std::vector<TRecord> records = Write();
    const TRecord sst = RecordsOf(records, 0x00FC).front();
    const TRecord ext = RecordsOf(records, 0x00FF).front();
    // Two bytes for the bucket size, then 8 bytes per bucket; nine strings in buckets of eight
    // need two.
    ASSERT_EQ(ext.Body.size(), 2u + 16);
    EXPECT_EQ(ext.U16(0), 8u);
    // Each string here takes 7 bytes: count, option byte, two characters.
    EXPECT_EQ(ext.U32(2), sst.Offset + 4 + 8);
    // The same place counted from the start of the record, header included: 4 + 8 = 12.
    EXPECT_EQ(ext.U16(6), 12u);
    EXPECT_EQ(ext.U32(10), sst.Offset + 4 + 8 + 8 * 7);
    EXPECT_EQ(ext.U16(14), 12u + 8 * 7);

    Book().Clear();
    texts.clear();
    for (int i = 0; i < 2000; ++i)
        texts.push_back("t" + IntToStr(i));
    TKPXLSWorksheet &sheet = *Book().NewSheet();
    for (int i = 0; i < 2000; ++i)
        sheet.NewRange(i % 200, i / 200, i % 200, i / 200)->SetValue(texts[i]);
    const TRecord many = RecordsOf(Write(), 0x00FF).front();
    // Buckets of eight would need 2000 / 8 = 250 entries, more than 128. With sixteen strings
    // each, 125 are enough.
    EXPECT_EQ(many.U16(0), 16u);
    EXPECT_EQ(many.Body.size(), 2u + 125 * 8);
    // Text 1999 lies in column 1999 % 200 = 199 and row 1999 / 200 = 9; the reading names the row
    // first, NewRange the column.
    EXPECT_TRUE(Read().Has("cell 0 9 199 text \"t1999\""));
}

TEST_F(XLSWriter, ThirtyThreeRowsMakeTwoBlocksEachFoundFromTheIndex) {
    TKPXLSWorksheet &sheet = *Book().NewSheet();
    // A block holds 32 rows, so row 32 is alone in the second one and exercises both a full block
    // and a short one.
    for (int r = 0; r < 33; ++r) {
        sheet.NewRow(r)->Height = 300;
        sheet.NewRange(1, r, 2, r)->SetValue("r" + IntToStr(r));
    }
    const std::vector<TRecord> records = Write();
    const TRecord index = RecordsOf(records, 0x020B).front();
    const std::vector<TRecord> dbcells = RecordsOf(records, 0x00D7);
    const std::vector<TRecord> rows = RecordsOf(records, 0x0208);
    ASSERT_EQ(dbcells.size(), 2u);
    ASSERT_EQ(rows.size(), 33u);
    // 16 fixed bytes and one 4-byte position for each block.
    ASSERT_EQ(index.Body.size(), 16u + 8);
    EXPECT_EQ(index.U32(4), 0u);
    // One past the last used row, not the last row itself.
    EXPECT_EQ(index.U32(8), 33u);
    EXPECT_EQ(index.U32(16), dbcells[0].Offset);
    EXPECT_EQ(index.U32(20), dbcells[1].Offset);
    // Stored as a distance back from the block's closing record to its first ROW record, so it
    // does not depend on where the sheet lies in the stream.
    EXPECT_EQ(dbcells[0].U32(0), dbcells[0].Offset - rows[0].Offset);
    EXPECT_EQ(dbcells[1].U32(0), dbcells[1].Offset - rows[32].Offset);
    // From the end of the first ROW record to the first cell; then row by row.
    EXPECT_EQ(dbcells[0].U16(4), 31u * 20);
    EXPECT_EQ(dbcells[0].Body.size(), 4u + 32 * 2);
    // Each later entry is the size of the previous row's cells, headers included: 4 + 10 for the
    // text and 4 + 6 for the blank.
    EXPECT_EQ(dbcells[0].U16(6), 14u + 10); // LABELSST and BLANK of row 0
    // With a single row in the block, its first cell follows directly on the end of the ROW
    // record.
    EXPECT_EQ(dbcells[1].U16(4), 0u);
    // Row 0: columns 1 to 2, 300 twentieths of a point, set by hand.
    EXPECT_EQ(rows[0].Body.substr(0, 8), std::string("\0\0\1\0\3\0\x2C\1", 8));
    EXPECT_EQ(rows[0].U16(12), 0x40u);
    const TReading book = Read();
    EXPECT_TRUE(book.Has("cell 0 32 1 text \"r32\"")) << book.Output.substr(0, 1000);
    // The reader gives ends as one past the last: row 32 alone is 32 to 33, columns 1 and 2 are 1
    // to 3.
    EXPECT_TRUE(book.Has("merged 0 32 33 1 3"));
    EXPECT_TRUE(book.Has("rowheight 0 32 300"));
}

TEST_F(XLSWriter, ARangeWritesItsValueOnItsTopRowAndBlanksElsewhere) {
    TKPXLSWorksheet &sheet = *Book().NewSheet();
    sheet.NewRange(1, 2, 3, 2)->SetValue("Total");
    const std::vector<TRecord> records = Write();
    const TRecord label = RecordsOf(records, 0x00FD).front();
    // Row 2, column 1, cell format 0x10 and string 0. Format 16 is the first after the 15 styles
    // and the default cell.
    EXPECT_EQ(label.Body, std::string("\2\0\1\0\x10\0\0\0\0\0", 10));
    const TRecord blanks = RecordsOf(records, 0x00BE).front();
    // Row 2, first column 2, a format for each of the two cells, then the last column 3. The
    // blanks carry the range's format too, so it covers the whole merged area.
    EXPECT_EQ(blanks.Body, std::string("\2\0\2\0\x10\0\x10\0\3\0", 10));
    const TRecord merged = RecordsOf(records, 0x00E5).front();
    // One area: rows 2 to 2, then columns 1 to 3. Here both ends are inclusive, unlike in the
    // dimensions below.
    EXPECT_EQ(merged.Body, std::string("\1\0\2\0\2\0\1\0\3\0", 10));
    const TRecord xf = RecordsOf(records, 0x00E0).back();
    EXPECT_EQ(xf.U16(0), 5u); // the first font after the four defaults; there is no font 4
    EXPECT_EQ(xf.U16(8), 0x7C20u);
    // Two seven-bit colour numbers packed into one field, both 8.
    EXPECT_EQ(xf.U16(18), 8u + 8 * 0x80);
    const TRecord dimensions = RecordsOf(records, 0x0200).front();
    // Rows 2 to 3 and columns 1 to 4, each end one past the last; the rows take 32 bits and the
    // columns 16.
    EXPECT_EQ(dimensions.Body, std::string("\2\0\0\0\3\0\0\0\1\0\4\0\0\0", 14));
}

TEST_F(XLSWriter, NumbersAndEmptyTextsWriteNoSharedString) {
    // With this option a text that reads as a number is written as one; the value below is still
    // passed in as text.
    Filter.SetOptions({TKPXLSFilterOption::foFindValueCells});
    TKPXLSWorksheet &sheet = *Book().NewSheet();
    sheet.NewRange(0, 0, 1, 1)->SetValue("-12.75");
    sheet.NewRange(2, 0, 2, 0)->SetValue("");
    const std::vector<TRecord> records = Write();
    const TRecord number = RecordsOf(records, 0x0203).front();
    EXPECT_EQ(number.U16(0), 0u);
    // The double follows three 16-bit fields: row, column and cell format.
    EXPECT_EQ(F64At(number, 6), -12.75);
    EXPECT_TRUE(RecordsOf(records, 0x00FC).empty());
    EXPECT_TRUE(RecordsOf(records, 0x00FD).empty());
    const TReading book = Read();
    EXPECT_TRUE(book.Has("cell 0 0 0 number -12.75"));
    EXPECT_TRUE(book.Has("cell 0 0 2 blank"));
    // The far corner of the two-by-two range: the value is written once, and the other cells of
    // the area are blanks.
    EXPECT_TRUE(book.Has("cell 0 1 1 blank"));
}

TEST_F(XLSWriter, AWorkbookWithoutTextsHasNoStringsRowsOrDimensions) {
    Book().NewSheet();
    const std::vector<TRecord> records = Write();
    EXPECT_TRUE(RecordsOf(records, 0x00FC).empty());
    EXPECT_TRUE(RecordsOf(records, 0x00FF).empty());
    EXPECT_TRUE(RecordsOf(records, 0x0208).empty());
    EXPECT_TRUE(RecordsOf(records, 0x00E5).empty());
    EXPECT_EQ(RecordsOf(records, 0x0200).front().Body, std::string(14, '\0'));
    // Just the fixed part: without rows there are no blocks and so no positions after it.
    EXPECT_EQ(RecordsOf(records, 0x020B).front().Body, std::string(16, '\0'));
}

TEST_F(XLSWriter, MoreMergedAreasThanOneRecordHoldsTakeSeveralRecords) {
    TKPXLSWorksheet &sheet = *Book().NewSheet();
    for (int r = 0; r < 1100; ++r)
        sheet.NewRange(0, r, 1, r)->SetValue("m" + IntToStr(r));
    const std::vector<TRecord> merged = RecordsOf(Write(), 0x00E5);
    ASSERT_EQ(merged.size(), 2u);
    // Each record has its own count. A full one takes 2 + 1026 * 8 = 8210 bytes, within the 8224 a
    // body may hold; the other 74 areas follow in a second record.
    EXPECT_EQ(merged[0].U16(0), 1026u);
    EXPECT_EQ(merged[1].U16(0), 1100u - 1026);
    const TReading book = Read();
    EXPECT_EQ(book.Starting("merged 0 ").size(), 1100u);
    EXPECT_TRUE(book.Has("merged 0 1099 1100 0 2"));
}

// The palette: a colour it holds keeps its place, a new one takes the first place that is
// neither a standard colour nor in use, and once none is left a colour is written as white. 32
// places are free for new colours, since the default palette repeats eight standard ones.
TEST_F(XLSWriter, FontColoursFindTheirPlaceInThePalette) {
    // The colour numbers below rest on window text being black, so the test stops here on a
    // platform set up otherwise.
    ASSERT_EQ(ColorToRGB(clWindowText), clBlack);
    TKPXLSWorksheet &sheet = *Book().NewSheet();
    TKPXLSRange &gray = *sheet.NewRange(0, 0, 0, 0);
    gray.SetValue("gray");
    gray.GetFont()->SetColor(RGB(128, 128, 128));
    std::vector<TRecord> records = Write();
    EXPECT_EQ(RecordsOf(records, 0x0031).back().U16(4), 23u);
    // A colour the default palette already holds changes nothing, so no palette record is needed.
    EXPECT_TRUE(RecordsOf(records, 0x0092).empty());

    TKPXLSRange &odd = *sheet.NewRange(0, 1, 0, 1);
    odd.SetValue("odd");
    odd.GetFont()->SetColor(RGB(0x56, 0x34, 0x12));
    records = Write();
    EXPECT_EQ(RecordsOf(records, 0x0031).back().U16(4), 24u);
    const std::vector<TRecord> palette = RecordsOf(records, 0x0092);
    ASSERT_EQ(palette.size(), 1u);
    EXPECT_EQ(palette[0].U16(0), 56u);
    // Colour numbers start at 8, so number 24 is entry 24 - 8 = 16. Entries follow a 2-byte count
    // and take 4 bytes each: red, green, blue and a zero.
    EXPECT_EQ(palette[0].Body.substr(2 + 16 * 4, 4), std::string("\x56\x34\x12\0", 4));
    const TReading book = Read();
    EXPECT_TRUE(book.Has("colour 0 0 0 23 128,128,128")) << book.Output;
    EXPECT_TRUE(book.Has("colour 0 1 0 24 86,52,18")) << book.Output;

    // The odd colour took the first free place: 31 more are left.
    for (int i = 0; i < 32; ++i) {
        TKPXLSRange &range = *sheet.NewRange(1, i, 1, i);
        range.SetValue("c");
        range.GetFont()->SetColor(RGB(1, 2, 10 + i));
    }
    const std::vector<TRecord> fonts = RecordsOf(Write(), 0x0031);
    // 63 is the last place, 8 + 56 - 1. The next font falls back to 9, white.
    EXPECT_EQ(fonts[fonts.size() - 2].U16(4), 63u);
    EXPECT_EQ(fonts.back().U16(4), 9u);
}

// The workbook's page setup goes into every sheet without one of its own; a sheet with its own (the
// filter gives each its page's paper, orientation and margins) gets that. A sheet fitted to a page
// count says so in its options, or readers ignore the count.
TEST_F(XLSWriter, ThePageSetupGoesIntoEverySheet) {
    TKPXLSPageSetup &setup = *Book().GetPageSetup();
    setup.SetLeftHeader("Left");
    setup.SetRightHeader("Right");
    setup.SetCenterFooter(std::string(300, 'f'));
    // Margins are set in centimetres and stored in inches: 2.54 becomes 1.0 and 5.08 becomes 2.0.
    setup.SetLeftMargin(2.54);
    setup.SetBottomMargin(5.08);
    setup.SetHeaderMargin(1.27);
    setup.SetZoom(75);
    setup.SetCopies(2);
    setup.SetFirstPageNumber(3);
    setup.SetFitToPagesTall(false);
    setup.SetOrientation(TKPXLSOrientationType::orLandscape);
    setup.SetBlackAndWhite(true);
    setup.SetPaperSize(TKPXLSPaperSizeType::szPaperLetter);
    setup.SetPrintGridLines(true);
    setup.SetCenterVertically(true);
    Book().NewSheet();
    Book().NewSheet();
    TKPXLSPageSetup own;
    own.SetPaperSize(TKPXLSPaperSizeType::szPaperA3);
    own.SetFitToPagesWide(false);
    own.SetFitToPagesTall(false);
    own.SetTopMargin(1.27);
    Book().NewSheet()->SetPageSetup(own);
    const std::vector<TRecord> records = Write();
    const std::vector<TRecord> headers = RecordsOf(records, 0x0014);
    // Three sheets but two headers: the third sheet's own setup has none, and the workbook's is
    // not mixed into it.
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_EQ(headers[0].U16(0), 13u);
    EXPECT_EQ(headers[0].Body.substr(3), Utf16("&LLeft&RRight"));
    const TRecord footer = RecordsOf(records, 0x0015).front();
    // The limit of 255 covers the position code too, so "&C" leaves 253 of the 300 characters.
    EXPECT_EQ(footer.U16(0), 255u);
    EXPECT_EQ(footer.Body.substr(3, 4), Utf16("&C"));
    EXPECT_EQ(F64At(RecordsOf(records, 0x0026).front(), 0), 1.0);
    EXPECT_EQ(F64At(RecordsOf(records, 0x0029).front(), 0), 2.0);
    EXPECT_EQ(RecordsOf(records, 0x002B).front().U16(0), 1u);
    EXPECT_EQ(RecordsOf(records, 0x0083).front().U16(0), 0u);
    EXPECT_EQ(RecordsOf(records, 0x0084).front().U16(0), 1u);
    const std::vector<TRecord> setups = RecordsOf(records, 0x00A1);
    ASSERT_EQ(setups.size(), 3u);
    const TRecord &s = setups[0];
    ASSERT_EQ(s.Body.size(), 34u);
    EXPECT_EQ(s.U16(0), 1u);
    EXPECT_EQ(s.U16(2), 75u);
    EXPECT_EQ(s.U16(4), 3u);
    EXPECT_EQ(s.U16(6), 1u);
    // Zero stands for no limit on the height, which is how SetFitToPagesTall(false) is stored; the
    // width stays at one page.
    EXPECT_EQ(s.U16(8), 0u);
    // 0x08 is black and white, 0x80 says the first page number is to be used. Bit 0x02, portrait,
    // is absent because the sheet is landscape; the third sheet has just that bit.
    EXPECT_EQ(s.U16(10), 0x08u | 0x80u);
    EXPECT_EQ(F64At(s, 16), 0.5);
    EXPECT_EQ(F64At(s, 24), 0.0);
    EXPECT_EQ(s.U16(32), 2u);
    EXPECT_EQ(setups[2].U16(0), 8u);
    EXPECT_EQ(setups[2].U16(10), 0x02u);
    EXPECT_EQ(F64At(RecordsOf(records, 0x0028)[2], 0), 0.5);
    const std::vector<TRecord> options = RecordsOf(records, 0x0081);
    ASSERT_EQ(options.size(), 3u);
    // 0x0100 turns on fitting to pages. One limited direction is enough to set it; the third sheet
    // limits neither and goes without.
    EXPECT_EQ(options[0].U16(0), 0x04C1u | 0x0100u);
    EXPECT_EQ(options[2].U16(0), 0x04C1u);
    EXPECT_TRUE(Read().Has("sheets 3"));
}

TEST_F(XLSWriter, SizesBeyondTheirFieldsAreKeptToWhatTheFormatHolds) {
    TKPXLSWorksheet &sheet = *Book().NewSheet();
    sheet.NewRow(0)->Height = 20000;
    sheet.NewCol(0)->Width = 152400;
    TKPXLSRange &big = *sheet.NewRange(0, 0, 0, 0);
    big.SetValue("big");
    big.GetFont()->SetSize(1000);
    big.GetFont()->SetName(std::string(40, 'F'));
    TKPXLSRange &tiny = *sheet.NewRange(1, 0, 1, 0);
    tiny.SetValue("tiny");
    tiny.GetFont()->SetSize(0);
    const std::vector<TRecord> records = Write();
    // The height limit, 8192 twentieths of a point, is lower than the 20000 asked for.
    EXPECT_EQ(RecordsOf(records, 0x0208).front().U16(6), 8192u);
    // Widths are stored in 256ths of a character, and 255 characters is the widest column.
    EXPECT_EQ(RecordsOf(records, 0x007D).front().U16(4), 255u * 256);
    const std::vector<TRecord> fonts = RecordsOf(records, 0x0031);
    // Position 4 in the record list is the first font after the four defaults. Sizes are in
    // twentieths of a point: 1000 is cut to 409 points, or 8180, and 0 is raised to one point, or
    // 20.
    EXPECT_EQ(fonts[4].U16(0), 409u * 20);
    // The length of the name, cut from 40 characters to 31.
    EXPECT_EQ(fonts[4].U8(14), 31u);
    EXPECT_EQ(fonts[5].U16(0), 20u);
    const TReading book = Read();
    EXPECT_TRUE(book.Has("rowheight 0 0 8192"));
    EXPECT_TRUE(book.Has("colwidth 0 0 65280"));
    EXPECT_TRUE(book.Has("font 0 0 0 " + Json(std::string(31, 'F')) + " 8180 100 0 0 0")) << book.Output;
}

// More than seven megabytes of workbook: the compound file continues its table's list beyond the
// header, and xlrd still finds every string.
TEST_F(XLSWriter, AWorkbookLargerThanTheHeadersTableListReadsBack) {
    // 20 sheets of 12 texts with 20000 characters at 2 bytes each make about 9.6 million bytes.
    // The sheet number at the end keeps all 240 texts different; equal ones could share an entry
    // and leave the file too small for this test.
    for (int s = 0; s < 20; ++s) {
        TKPXLSWorksheet &sheet = *Book().NewSheet();
        for (int r = 0; r < 12; ++r)
            sheet.NewRange(0, r, 0, r)
                ->SetValue(std::string(20000, static_cast<char>('a' + r)) + IntToStr(s));
    }
    const TReading book = Read();
    // The header lists 109 table sectors of 128 entries, each entry standing for a 512-byte
    // sector: 7143424 bytes. A smaller file would pass the checks below without using the
    // continued list.
    EXPECT_GT(ReadFileBytes(Folder.File("book.xls")).size(), 109u * 128 * 512);
    EXPECT_TRUE(book.Has("sheets 20"));
    // The last text written: row 11 is 'a' + 11 = 'l', and sheet 19 adds its number.
    EXPECT_TRUE(book.Has("cell 19 11 0 text " + Json(std::string(20000, 'l') + "19")));
    // Checks the container apart from its content: the saved file must hold one stream, under the
    // name readers look for.
    const TReading ole = ReadOle(Folder.File("book.xls"));
    EXPECT_TRUE(ole.Has("streams [\"Workbook\"]")) << ole.Output;
}

} // namespace
} // namespace kp
