// The XLS filter's pages to cells: columns and rows from where the texts begin, ranges, values and
// numbers, fonts and alignments, sheet titles; and the filter in its framework: runs, failures that
// keep the old file, the choice by file name and the published properties. Every file is read back
// with python3-xlrd.
#include "filters/KPXLSFilter.h"
#include "foundation/KPConsts.h"
#include "platform/Streaming.h"
#include "tests/filters/XLSTestSupport.h"
#include "tests/support/KPTestText.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace kp {
namespace {

using namespace kp::test;

// The decimal separator for the length of a test.
class TDecimalSeparator {
public:
    // The initialiser reads the separator in force before the body overwrites it. Only the decimal
    // separator is set, yet the tests using this class expect a dot to group digits under a
    // decimal comma and a comma to group them under a decimal point.
    explicit TDecimalSeparator(char Separator) : FOld(FormatSettings().DecimalSeparator) {
        FormatSettings().DecimalSeparator = Separator;
    }
    // Restoring in the destructor also covers a test that leaves early through a failed ASSERT or
    // an exception, so the next test does not read numbers under the wrong notation.
    ~TDecimalSeparator() { FormatSettings().DecimalSeparator = FOld; }

private:
    char FOld;
};

// Gives each test a folder, a store of pages and a filter. A test adds texts to Page(), or whole
// pages to Owned.Store, then calls Save() and compares two results: the cells in the file as xlrd
// reports them, and the model that the filter's workbook still holds after the run, reached
// through Sheet().
class XLSFilter : public ::testing::Test {
protected:
    // Saves the pages of the store and reads the file back with xlrd.
    TReading Save(const std::string &Name = "book.xls") {
        // Kept in the fixture because some tests need the same file again after Save(), to print
        // it with Calc or to overwrite it with a second run.
        Path = Folder.File(Name);
        RunXls(Filter, Owned.Store, Path);
        return ReadBook(Path);
    }
    // Makes the page on the first call and returns the same one afterwards. A test that doesn't
    // call it runs over a store without this page, which is how the run over no pages gets its
    // empty store.
    TKPGraphicSurface &Page() {
        if (FPage == nullptr) {
            FPage = TextPage();
            Owned.Store.Add(FPage);
        }
        return *FPage;
    }
    // Dereferences without a check, so the sheet must exist: call it after a run that drew at
    // least Index + 1 pages. After a run over no pages the workbook has no sheet at all.
    TKPXLSWorksheet &Sheet(int Index = 0) { return *Filter.GetWorkbook()->GetWorkSheet(Index); }

    TTempFolder Folder;
    TOwnedStore Owned;
    // Declared after the store, so it is destroyed before the store and its pages.
    TKPXLSFilter Filter{nullptr};
    std::string Path;

private:
    // Null until Page() is first called. The fixture doesn't delete it, since the page is handed
    // to the store.
    TKPGraphicSurface *FPage = nullptr;
};

TEST_F(XLSFilter, TwoTextsSideBySideFillTwoColumnsOfOneRow) {
    // The left edges 96 and 288 begin the two columns, and the right edge 480 of the last text
    // closes the second, so both are 192 pixels wide.
    AddText(Page(), 96, 100, 288, 120, "A");
    AddText(Page(), 288, 100, 480, 120, "B");
    const TReading book = Save();

    // The page is drawn at 96 dots per inch: 192 pixels are two inches, 2880 twentieths of a point,
    // in 1/256 of the width of a digit of Arial 10 (1139/2048 of 10 points); 20 pixels are 15 points.
    const TKPXLSWorksheet &sheet = Sheet();
    ASSERT_EQ(sheet.GetColCount(), 2);
    // 2880 twentieths are 144 points. A digit is 10 * 1139 / 2048 = 5.5615 points wide, so the
    // column holds 25.892 digits, and 25.892 * 256 gives 6628.
    EXPECT_EQ(sheet.GetCol(0)->Width, 6628);
    EXPECT_EQ(sheet.GetCol(1)->Width, 6628);
    ASSERT_EQ(sheet.GetRowCount(), 1);
    EXPECT_EQ(sheet.GetRow(0)->Height, 300);
    // The sheet line carries the index, the title, the number of rows and then the number of
    // columns. Cell lines likewise name sheet, row and column in that order, while the model's
    // calls take the column first.
    EXPECT_TRUE(book.Has("sheet 0 \"Page1\" 1 2")) << book.Output;
    EXPECT_TRUE(book.Has("user \"TavrelReport\"")) << book.Output;
    EXPECT_TRUE(book.Has("cell 0 0 0 text \"A\"")) << book.Output;
    EXPECT_TRUE(book.Has("cell 0 0 1 text \"B\"")) << book.Output;
    EXPECT_TRUE(book.Has("colwidth 0 0 6628")) << book.Output;
    EXPECT_TRUE(book.Has("colwidth 0 1 6628")) << book.Output;
    EXPECT_TRUE(book.Has("rowheight 0 0 300")) << book.Output;
    EXPECT_TRUE(book.Starting("merged").empty()) << book.Output;
}

TEST_F(XLSFilter, APageWithoutTextsGivesAnEmptyWorksheet) {
    // Neither a drawn shape nor a text without characters may make a cell, so the sheet has no
    // ranges and its first column and last row report -1.
    Page().Rectangle(10, 10, 200, 200);
    Page().TextOut(10, 300, "");
    const TReading book = Save();
    const TKPXLSWorksheet &sheet = Sheet();
    EXPECT_EQ(sheet.GetColCount(), 0);
    EXPECT_EQ(sheet.GetRowCount(), 0);
    EXPECT_EQ(sheet.GetRangeCount(), 0);
    EXPECT_EQ(sheet.GetFirstCol(), -1);
    EXPECT_EQ(sheet.GetLastRow(), -1);
    EXPECT_TRUE(book.Has("sheet 0 \"Page1\" 0 0")) << book.Output;
}

// A gap taller than a row holds (409.6 points) becomes rows of equal height, so the sheet keeps the
// page's height: Calc prints the second text where the page has it.
TEST_F(XLSFilter, AGapTallerThanARowHoldsBecomesSeveralRows) {
    // Rows run from one text's top to the next, so the first would be 1000 - 100 = 900 pixels, or
    // 13500 twentieths of a point. The limit is 8192, hence two rows of 6750, and the second text
    // lands in row 2.
    AddText(Page(), 100, 100, 300, 120, "top");
    AddText(Page(), 100, 1000, 300, 1020, "bottom");
    const TReading book = Save();
    for (const char *line : {"rowheight 0 0 6750", "rowheight 0 1 6750", "rowheight 0 2 300",
                             "cell 0 0 0 text \"top\"", "cell 0 2 0 text \"bottom\""})
        EXPECT_TRUE(book.Has(line)) << line << book.Output;
    // Skipping only here lets the checks above run on machines without Calc, because they need
    // nothing but xlrd.
    if (!HaveCalc() || !std::filesystem::exists("/usr/bin/pdftotext"))
        GTEST_SKIP() << "LibreOffice Calc or pdftotext is not installed";
    const TPrinted printed = CalcPrint(Path);
    ASSERT_EQ(printed.Pages, 1);
    const TPrintedWord *top = printed.Find("top");
    const TPrintedWord *bottom = printed.Find("bottom");
    ASSERT_NE(top, nullptr);
    ASSERT_NE(bottom, nullptr);
    EXPECT_NEAR(bottom->Top - top->Top, 900 * 0.75, 3);
}

TEST_F(XLSFilter, LeftEdgesCloserThanTenPixelsShareOneColumn) {
    // 105 lies 5 pixels from 100 and joins its column, while 300 opens the second one. The tops
    // 100 and 140 are far enough apart to give two rows.
    AddText(Page(), 100, 100, 150, 120, "upper");
    AddText(Page(), 105, 140, 150, 160, "lower");
    AddText(Page(), 300, 100, 350, 120, "right");
    const TReading book = Save();
    ASSERT_EQ(Sheet().GetColCount(), 2);
    EXPECT_TRUE(book.Has("cell 0 0 0 text \"upper\"")) << book.Output;
    EXPECT_TRUE(book.Has("cell 0 1 0 text \"lower\"")) << book.Output;
    EXPECT_TRUE(book.Has("cell 0 0 1 text \"right\"")) << book.Output;
}

TEST_F(XLSFilter, ATextOverThreeColumnEdgesIsOneMergedRangeOfThreeColumns) {
    for (const int left : {100, 200, 300, 400})
        AddText(Page(), left, 100, left + 50, 120, IntToStr(left));
    // The four texts above put column edges at 100, 200, 300 and 400. This one begins at the first
    // and ends at 360, past the third edge but short of the fourth, so it covers columns 0 to 2.
    AddText(Page(), 100, 130, 360, 150, "Total");
    const TReading book = Save();
    // The arguments are left, top, right and bottom, all inclusive. The final false asks for a
    // lookup only, which gives null when no such range exists.
    const TKPXLSRange *range = Sheet().FindRange(0, 1, 2, 1, false);
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->GetValue(), "Total");
    // xlrd's merged areas are half-open: row 1 up to but not including 2, column 0 up to but not
    // including 3. The covered cells 1 and 2 are still in the file, as blanks.
    EXPECT_TRUE(book.Has("merged 0 1 2 0 3")) << book.Output;
    EXPECT_TRUE(book.Has("cell 0 1 0 text \"Total\"")) << book.Output;
    EXPECT_TRUE(book.Has("cell 0 1 1 blank")) << book.Output;
    EXPECT_TRUE(book.Has("cell 0 1 2 blank")) << book.Output;
}

TEST_F(XLSFilter, ATextNarrowerOrLowerThanTenPixelsFillsOneCell) {
    // The text is 5 pixels wide and 4 high, so its right and bottom edges fall within the
    // ten-pixel tolerance of its own left and top. It must still get one whole cell and not
    // stretch to the column and row of the second text.
    AddText(Page(), 100, 100, 105, 104, "x");
    AddText(Page(), 300, 300, 350, 320, "y");
    const TReading book = Save();
    const TKPXLSWorksheet &sheet = Sheet();
    ASSERT_EQ(sheet.GetRangeCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const TKPXLSRange &range = *sheet.GetRange(i);
        EXPECT_FALSE(range.IsMerged()) << range.GetValue();
    }
    EXPECT_TRUE(book.Starting("merged").empty()) << book.Output;
}

// Of two texts in shared cells the later takes its cells; the earlier keeps what is left of its
// own or moves to the nearest free cell of its row, and no text is lost.
TEST_F(XLSFilter, AnEarlierTextInALatersCellsKeepsItsFirstColumnOrMovesAside) {
    // Left and Right are page pixels. The top and bottom are the same for both texts of a case, so
    // they compete for the cells of a single row.
    struct TPlaced {
        int Left, Right;
        const char *Text;
        TKPMetaTextAlignment Alignment;
    };
    const struct {
        TPlaced Earlier, Later;
        // Row and column as they stand in the reader's cell lines, ready to be appended to the
        // sheet prefix. In the first case the edges 0 and 80 make two columns: the number would
        // cover both, the name takes column 1, and the number is left with "0 0".
        const char *EarlierCell, *LaterCell;
    } cases[] = {
        // A right-aligned number in a box reaching under the name beside it keeps its first column.
        {{0, 120, "1017", 2}, {80, 320, "Name of the customer", 1}, "0 0", "0 1"},
        // A wide text under a later mark keeps the columns left of it.
        {{100, 400, "wide", 1}, {250, 300, "mark", 1}, "0 0", "0 1"},
        // Two texts in one box: the earlier moves to the next cell.
        {{80, 150, "first", 1}, {80, 150, "second", 2}, "0 1", "0 0"},
    };
    // Each case gets a page of its own, so one run covers them all and the sheet index equals the
    // index of the case.
    for (const auto &c : cases) {
        TKPGraphicSurface *page = TextPage();
        // The order matters: the text added second is the one that takes the shared cells.
        for (const TPlaced &text : {c.Earlier, c.Later})
            AddText(*page, text.Left, 100, text.Right, 120, text.Text, text.Alignment);
        Owned.Store.Add(page);
    }
    const TReading book = Save();
    int sheet = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Earlier.Text);
        EXPECT_EQ(Sheet(sheet).GetRangeCount(), 2);
        const std::string prefix = "cell " + IntToStr(sheet) + " ";
        EXPECT_TRUE(book.Has(prefix + c.EarlierCell + " text " + Json(c.Earlier.Text))) << book.Output;
        EXPECT_TRUE(book.Has(prefix + c.LaterCell + " text " + Json(c.Later.Text))) << book.Output;
        // Exactly two cell lines means that both texts are there and that shrinking or moving a
        // range left no blank cell behind.
        EXPECT_EQ(book.Starting("cell " + IntToStr(sheet) + " ").size(), 2u) << book.Output;
        ++sheet;
    }
    // Alignment goes with the text and not with the cell. On sheet 0 the right-aligned earlier
    // text kept cell 0 0, and on sheet 2 the right-aligned later text took it.
    EXPECT_TRUE(book.Has("align 0 0 0 3 0")) << book.Output;
    EXPECT_TRUE(book.Has("align 2 0 0 3 0")) << book.Output;
}

TEST_F(XLSFilter, ATextOfTwoLinesKeepsOneLineFeed) {
    // CR LF becomes a single LF, while a CR without an LF after it stays as it is. The reader
    // prints texts in escaped form, hence the doubled backslashes in the expected line.
    AddText(Page(), 100, 100, 300, 140, "first line\r\nsecond line\rthird");
    const TReading book = Save();
    EXPECT_TRUE(book.Has("cell 0 0 0 text \"first line\\nsecond line\\rthird\"")) << book.Output;
}

TEST_F(XLSFilter, MacrosOfThePageAreExpanded) {
    Page().Macros.Add("Total=1234");
    AddText(Page(), 100, 100, 300, 120, "Sum {Total}");
    const TReading book = Save();
    EXPECT_TRUE(book.Has("cell 0 0 0 text \"Sum 1234\"")) << book.Output;
}

// One text and the cell expected from it. Expected and Format are either both set, for a number
// cell, or both null, for a cell that stays a text.
struct TNumberCase {
    char Decimal;
    const char *Text;
    const char *Expected; // the number as Python prints it, or null for a text cell
    const char *Format;   // its number format
};

// A number cell shows its number as the text reads; a text that is not one number under the
// locale's rules stays a text.
TEST_F(XLSFilter, WithFindValueCellsTextsThatReadAsNumbersAreNumbers) {
    // Groups must be complete: under a decimal comma 1.234,5 is 1234.5, but 3.5 has a group of one
    // digit and stays a text. Texts a number would not show again stay texts too: 0012 would lose
    // its zeros, +5 its sign, and the 17-digit number is beyond what a double holds exactly. 1e999
    // overflows a double. Blanks and line ends around a number don't count. The format repeats the
    // decimals as written, so 18.00 gets 0.00, and .5 gets a format without a leading zero.
    const TNumberCase cases[] = {
        {',', "1.234,5", "1234.5", "#,##0.0"},
        {',', "0,25", "0.25", "0.00"},
        {',', "1.234.567", "1234567.0", "#,##0"},
        {',', "01.02.2003", nullptr, nullptr},
        {',', "3.5", nullptr, nullptr},
        {',', "1.5.2", nullptr, nullptr},
        {'.', "1,234.5", "1234.5", "#,##0.0"},
        {'.', "1,017.50", "1017.5", "#,##0.00"},
        {'.', "18.00", "18.0", "0.00"},
        {'.', " -42 ", "-42.0", "0"},
        {'.', "0", "0.0", "0"},
        {'.', "0.5", "0.5", "0.0"},
        {'.', ".5", "0.5", "#.0"},
        {'.', "1e3", "1000.0", "0e-0"},
        {'.', "2.5E+03", "2500.0", "0.0E+00"},
        {'.', "3\r\n", "3.0", "0"},
        {'.', "0012", nullptr, nullptr},
        {'.', "-007", nullptr, nullptr},
        {'.', "1,5", nullptr, nullptr},
        {'.', "12,34,567", nullptr, nullptr},
        {'.', "1234,567", nullptr, nullptr},
        {'.', ",123", nullptr, nullptr},
        {'.', "5.", nullptr, nullptr},
        {'.', "+5", nullptr, nullptr},
        {'.', "12345678901234567", nullptr, nullptr},
        {'.', "12 apples", nullptr, nullptr},
        {'.', "1e999", nullptr, nullptr},
        {'.', "inf", nullptr, nullptr},
        {'.', "--1", nullptr, nullptr},
        {'.', "$5", nullptr, nullptr},
    };
    Filter.SetOptions({TKPXLSFilterOption::foFindValueCells});
    for (const TNumberCase &c : cases) {
        SCOPED_TRACE(c.Text);
        // Must be alive while RunXls works, because the filter decides during the run whether a
        // text is a number.
        TDecimalSeparator separator(c.Decimal);
        // A new store for each case keeps the text at sheet 0, range 0. The filter itself is
        // reused, which works because a run replaces the workbook of the one before.
        TOwnedStore owned;
        TKPGraphicSurface *page = TextPage();
        AddText(*page, 100, 100, 300, 120, c.Text);
        owned.Store.Add(page);
        RunXls(Filter, owned.Store, Folder.File("numbers.xls"));
        // Refers into the filter's workbook, so it is good only until the next run.
        const TKPXLSRange &range = *Sheet().GetRange(0);
        const TReading book = ReadBook(Folder.File("numbers.xls"));
        if (c.Expected == nullptr) {
            EXPECT_EQ(range.GetDataType(), TKPXLSCellDataType::ctString);
            EXPECT_EQ(book.Starting("cell 0 0 0 text").size(), 1u) << book.Output;
        } else {
            EXPECT_EQ(range.GetDataType(), TKPXLSCellDataType::ctNumber);
            EXPECT_TRUE(book.Has(std::string("cell 0 0 0 number ") + c.Expected)) << book.Output;
            EXPECT_TRUE(book.Has(std::string("format 0 0 0 ") + Json(c.Format))) << book.Output;
        }
    }
}

// What Calc shows of number cells: each as its text reads, in a locale of either notation (Calc
// runs under the same locale as the filter). Texts that are no number there stay as they read.
TEST_F(XLSFilter, CalcShowsNumberCellsAsTheirTextsRead) {
    if (!HaveCalc())
        GTEST_SKIP() << "LibreOffice Calc is not installed";
    const struct {
        char Decimal;
        const char *Locale;
        std::vector<const char *> Texts;
    } cases[] = {
        {'.',
         "C.UTF-8",
         {"1,017.50", "18.00", "0012", "-42", "1,234,567", "0.125", "3.5", "01.02.2003", "1e3"}},
        {',', "de_DE.UTF-8", {"1.017,50", "18,00", "0012", "3.5", "01.02.2003", "1.234.567", "0,125", "3,5"}},
    };
    Filter.SetOptions({TKPXLSFilterOption::foFindValueCells});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Locale);
        // Only the first five characters, de_DE, are looked up, because the listing may spell the
        // character set differently from the name used here, as in utf8 for UTF-8.
        if (c.Decimal == ',' && !Contains(RunTool("locale -a").Output, std::string(c.Locale).substr(0, 5))) {
            // Goes on with the loop and doesn't skip the test, so the results of the point
            // notation still count.
            std::cout << "no " << c.Locale << " locale: the comma notation is not read back\n";
            continue;
        }
        TDecimalSeparator separator(c.Decimal);
        TOwnedStore owned;
        TKPGraphicSurface *page = TextPage();
        int top = 100;
        for (const char *text : c.Texts) {
            // The texts share one box width and stand 30 pixels apart, so text i is the only cell
            // of row i. That is what the comparison with sheets[0][i].at(0) relies on.
            AddText(*page, 100, top, 300, top + 20, text, 2);
            top += 30;
        }
        owned.Store.Add(page);
        const std::string path = Folder.File("shown.xls");
        RunXls(Filter, owned.Store, path);
        const std::vector<TShownSheet> sheets = CalcSheets(path, 1, c.Locale);
        ASSERT_EQ(sheets.size(), 1u);
        // Has to be an ASSERT: the loop below indexes the rows by the number of texts.
        ASSERT_EQ(sheets[0].size(), c.Texts.size());
        for (size_t i = 0; i < c.Texts.size(); ++i)
            EXPECT_EQ(sheets[0][i].at(0), c.Texts[i]) << i;
    }
}

// A listing whose record numbers stand right-aligned in boxes that reach under the names beside
// them: Calc shows every text of every page, numbers as they read.
TEST_F(XLSFilter, CalcShowsEveryTextOfAListing) {
    if (!HaveCalc())
        GTEST_SKIP() << "LibreOffice Calc is not installed";
    constexpr int Pages = 3, Rows = 40;
    // Runs on over the pages: with 40 rows a page, row 0 of page 1 is 41, and the last number is
    // 120.
    const auto number = [](int Page, int Row) { return IntToStr(Page * Rows + Row + 1); };
    const auto name = [](int Page, int Row) { return "Customer " + IntToStr(Page) + "-" + IntToStr(Row); };
    // The middle part runs from 100 to 219, so it has three digits in each row and the amount is a
    // correctly grouped number, from 1,100.50 to 1,219.50.
    const auto amount = [](int Page, int Row) { return "1," + IntToStr(100 + Page * Rows + Row) + ".50"; };
    for (int p = 0; p < Pages; ++p) {
        TKPGraphicSurface *page = TextPage();
        for (int r = 0; r < Rows; ++r) {
            const int top = 40 + r * 25;
            // The box ends at 140, 40 pixels into the name's box. The name is added after it and
            // takes the shared column, so the number must survive in the column that begins at 20.
            AddText(*page, 20, top, 140, top + 20, number(p, r), 2);
            AddText(*page, 100, top, 340, top + 20, name(p, r));
            AddText(*page, 350, top, 450, top + 20, amount(p, r), 2);
        }
        Owned.Store.Add(page);
    }
    Filter.SetOptions({TKPXLSFilterOption::foFindValueCells});
    Save();
    const std::vector<TShownSheet> sheets = CalcSheets(Path, Pages);
    ASSERT_EQ(sheets.size(), size_t(Pages));
    for (int p = 0; p < Pages; ++p) {
        // One row per record and, below, exactly three texts in each row: a lost number or a text
        // pushed aside into another row or column would show up here.
        ASSERT_EQ(sheets[p].size(), size_t(Rows)) << p;
        for (int r = 0; r < Rows; ++r)
            EXPECT_EQ(sheets[p][r], (std::vector<std::string>{number(p, r), name(p, r), amount(p, r)}))
                << p << " " << r;
    }
}

// Calc prints each sheet as its report page: one printed page per page, of the page's paper and
// orientation, with the texts where the page has them: rows and columns measured at the page's
// resolution (a page pixel is 3/4 of a point at 96 dots per inch), margins from the page.
TEST_F(XLSFilter, CalcPrintsEachSheetAsItsPage) {
    if (!HaveCalc() || !std::filesystem::exists("/usr/bin/pdftotext"))
        GTEST_SKIP() << "LibreOffice Calc or pdftotext is not installed";
    // Page sizes in pixels. At 96 dots per inch 794 x 1123 is about 595 x 842 points, an A4 sheet,
    // and the second entry is the same sheet in landscape.
    const struct {
        int Width, Height;
        TKPMetaOrientation Orientation;
    } pages[] = {{794, 1123, 1}, {1123, 794, 2}};
    constexpr int Margin = 38, Pitch = 25, Column = 140;
    // Holds the index of the last row of each page. Its size also serves as the page number in the
    // texts, so a page's entry may be added only after all its texts are made.
    std::vector<int> lastRows;
    for (const auto &p : pages) {
        TKPGraphicSurface *page = NewPage(p.Width, p.Height, p.Orientation);
        page->GetFont()->SetName("Arial");
        page->GetFont()->SetSize(10);
        // Whole rows and columns between the margins: (1123 - 76) / 25 = 41 rows and (794 - 76) /
        // 140 = 5 columns in portrait, 28 rows and 7 columns in landscape.
        const int rows = (p.Height - 2 * Margin) / Pitch;
        const int cols = (p.Width - 2 * Margin) / Column;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                AddText(*page, Margin + c * Column, Margin + r * Pitch, Margin + c * Column + 130,
                        Margin + r * Pitch + 20,
                        "p" + IntToStr(lastRows.size()) + "r" + IntToStr(r) + "c" + IntToStr(c));
        lastRows.push_back(rows - 1);
        Owned.Store.Add(page);
    }
    const TReading book = Save();
    const TPrinted printed = CalcPrint(Path);
    ASSERT_EQ(printed.Pages, 2) << book.Output.substr(0, 500);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const double points = 72.0 / 96;
        EXPECT_NEAR(printed.Sizes[i].first, pages[i].Width * points, 2);
        EXPECT_NEAR(printed.Sizes[i].second, pages[i].Height * points, 2);
        // Must stay the same calculation as cols above, or the name of the last text looked up
        // below would not exist.
        const int lastCol = (pages[i].Width - 2 * Margin) / Column - 1;
        const std::string name = "p" + IntToStr(i);
        const TPrintedWord *first = printed.Find(name + "r0c0");
        const TPrintedWord *last = printed.Find(name + "r" + IntToStr(lastRows[i]) + "c" + IntToStr(lastCol));
        ASSERT_NE(first, nullptr);
        ASSERT_NE(last, nullptr);
        // The first and the last text standing on the same printed page shows that the sheet did
        // not spill over onto another one.
        EXPECT_EQ(first->Page, int(i) + 1);
        EXPECT_EQ(last->Page, int(i) + 1);
        EXPECT_NEAR(first->Left, Margin * points, 3);
        EXPECT_NEAR(first->Top, Margin * points, 3);
        // In portrait the last column begins 4 * 140 = 560 pixels, or 420 points, right of the
        // first, and the last row 40 * 25 = 1000 pixels, or 750 points, below the first.
        EXPECT_NEAR(last->Left - first->Left, lastCol * Column * points, 3);
        EXPECT_NEAR(last->Top - first->Top, lastRows[i] * Pitch * points, 3);
    }
}

TEST_F(XLSFilter, WithoutFindValueCellsNumbersStayTexts) {
    // Under this separator 1.234,5 would become a number if the option were on, so the test really
    // depends on the option being off.
    TDecimalSeparator separator(',');
    AddText(Page(), 100, 100, 300, 120, "1.234,5");
    AddText(Page(), 100, 200, 300, 220, "01.02.2003");
    const TReading book = Save();
    EXPECT_TRUE(book.Has("cell 0 0 0 text \"1.234,5\"")) << book.Output;
    EXPECT_TRUE(book.Has("cell 0 1 0 text \"01.02.2003\"")) << book.Output;
}

TEST_F(XLSFilter, AlignmentAndLayoutOfTheTextBecomeTheCellsAlignments) {
    // xlrd's codes: horizontal 0 general, 1 left, 2 centre, 3 right, 5 justify; vertical 0 top,
    // 1 centre, 2 bottom, 3 justify.
    const struct {
        // The page's codes are not in xlrd's order: alignment 2 is right and 3 is centre, layout 2
        // is bottom and 3 is centre. The values 0 and 9 stand for codes without a meaning of their
        // own, which fall back to general and bottom.
        TKPMetaTextAlignment Alignment;
        TKPMetaTextLayout Layout;
        const char *Expected;
    } cases[] = {{1, 1, "1 0"}, {2, 2, "3 2"}, {3, 3, "2 1"}, {4, 4, "5 3"}, {0, 0, "0 2"}, {9, 9, "0 2"}};
    int top = 100;
    for (const auto &c : cases) {
        AddText(Page(), 100, top, 300, top + 20, "text", c.Alignment, c.Layout);
        top += 30;
    }
    const TReading book = Save();
    int row = 0;
    for (const auto &c : cases)
        EXPECT_TRUE(book.Has("align 0 " + IntToStr(row++) + " 0 " + c.Expected)) << c.Expected << book.Output;
}

TEST_F(XLSFilter, TheTextsFontBecomesTheCellsFont) {
    TFont *font = Page().GetFont();
    font->SetName("Courier New");
    font->SetSize(14);
    font->SetStyle({TFontStyle::fsBold, TFontStyle::fsItalic, TFontStyle::fsUnderline});
    AddText(Page(), 100, 100, 300, 120, "styled");
    // Changes the very font object the first text was drawn with. The first text must keep Courier
    // New, so the page has to record the font as each text is added.
    font->SetName("Arial");
    font->SetSize(9);
    font->SetStyle({TFontStyle::fsStrikeOut});
    AddText(Page(), 100, 200, 300, 220, "plain");
    const TReading book = Save();
    // Name, height in twentieths of a point, weight, italic, underline, struck out.
    EXPECT_TRUE(book.Has("font 0 0 0 \"Courier New\" 280 1000 1 1 0")) << book.Output;
    // The height is 9 * 20 = 180, as 14 points gave 280 above. SetStyle replaces the whole set, so
    // nothing of bold, italic or underline remains.
    EXPECT_TRUE(book.Has("font 0 1 0 \"Arial\" 180 100 0 0 1")) << book.Output;
}

TEST_F(XLSFilter, TextsOutsideLatin1ReadBackUnchanged) {
    // The emoji lies beyond U+FFFF and takes two UTF-16 units, while the other characters take
    // one.
    const std::string texts[] = {"Привет, мир", "日本語のテキスト", "Ελληνικά €",
                                 "emoji \xF0\x9F\x98\x80 here", "Łódź ąę"};
    int top = 100;
    for (const std::string &text : texts) {
        AddText(Page(), 100, top, 400, top + 20, text);
        top += 30;
    }
    const TReading book = Save();
    int row = 0;
    for (const std::string &text : texts)
        EXPECT_TRUE(book.Has("cell 0 " + IntToStr(row++) + " 0 text " + Json(text))) << text << book.Output;
}

TEST_F(XLSFilter, EveryPageBecomesAWorksheetNamedByThePageText) {
    for (int i = 1; i <= 40; ++i) {
        TKPGraphicSurface *page = TextPage();
        AddText(*page, 100, 100, 300, 120, "page " + IntToStr(i));
        Owned.Store.Add(page);
    }
    const TReading book = Save();
    EXPECT_TRUE(book.Has("sheets 40")) << book.Output;
    for (int i = 1; i <= 40; ++i) {
        // Sheet indexes count from 0 and titles from 1, so sheet 0 is called Page1. The closing 1
        // 1 is one row and one column.
        EXPECT_TRUE(book.Has("sheet " + IntToStr(i - 1) + " " + Json(LS_PageStr + IntToStr(i)) + " 1 1"));
        EXPECT_TRUE(book.Has("cell " + IntToStr(i - 1) + " 0 0 text \"page " + IntToStr(i) + "\""));
    }
}

TEST_F(XLSFilter, ARunOverNoPagesWritesOneEmptyWorksheet) {
    const TReading book = Save();
    // The workbook of the model stays empty. The single sheet exists only in the file, since a
    // spreadsheet file needs at least one.
    EXPECT_EQ(Filter.GetWorkbook()->GetSheetCount(), 0);
    EXPECT_TRUE(book.Has("sheets 1")) << book.Output;
    EXPECT_TRUE(book.Has("sheet 0 \"Page1\" 0 0")) << book.Output;
}

TEST_F(XLSFilter, APageRangeOutsideTheStoreWritesOneEmptyWorksheet) {
    AddText(Page(), 100, 100, 300, 120, "never");
    Filter.SetShowProgress(false);
    Filter.SetFileName(Folder.File("range.xls"));
    // Pages 5 to 9 of a store with one page: nothing is drawn, but the file is written all the
    // same. The text of page 1 must not get into it.
    FilterPages(&Owned.Store, &Filter, 5, 9, false);
    const TReading book = ReadBook(Folder.File("range.xls"));
    EXPECT_TRUE(book.Has("sheets 1")) << book.Output;
    EXPECT_TRUE(book.Starting("cell").empty()) << book.Output;
}

TEST_F(XLSFilter, LongTextsReadBackWholeUpToWhatACellHolds) {
    const std::string long5000(5000, 'x');
    // Two bytes a letter in UTF-8, so 3000 letters are 6000 bytes: lengths have to be counted in
    // characters and not in bytes.
    std::string cyrillic;
    for (int i = 0; i < 3000; ++i)
        cyrillic += "ж";
    AddText(Page(), 100, 100, 300, 120, long5000);
    AddText(Page(), 100, 200, 300, 220, cyrillic);
    AddText(Page(), 100, 300, 300, 320, std::string(40000, 'y'));
    const TReading book = Save();
    EXPECT_TRUE(book.Has("cell 0 0 0 text " + Json(long5000)));
    EXPECT_TRUE(book.Has("cell 0 1 0 text " + Json(cyrillic)));
    // A cell holds 32767 characters: the rest of a longer text is cut, the file stays whole.
    EXPECT_TRUE(book.Has("cell 0 2 0 text " + Json(std::string(32767, 'y'))));
}

TEST_F(XLSFilter, ManyPagesOfManyTextsStayReadable) {
    for (int p = 0; p < 60; ++p) {
        TKPGraphicSurface *page = TextPage();
        for (int r = 0; r < 40; ++r)
            for (int c = 0; c < 6; ++c)
                AddText(*page, 20 + c * 120, 20 + r * 25, 130 + c * 120, 40 + r * 25,
                        "p" + IntToStr(p) + "r" + IntToStr(r) + "c" + IntToStr(c));
        Owned.Store.Add(page);
    }
    const TReading book = Save();
    EXPECT_TRUE(book.Has("sheets 60")) << book.Output.substr(0, 2000);
    EXPECT_TRUE(book.Has("sheet 59 \"Page60\" 40 6"));
    EXPECT_TRUE(book.Has("cell 59 39 5 text \"p59r39c5\""));
    EXPECT_TRUE(book.Has("cell 17 33 2 text \"p17r33c2\""));
    // 60 pages of 40 rows and 6 columns are 14400 cells. The count shows that none is missing or
    // doubled, which the samples above cannot.
    EXPECT_EQ(book.Starting("cell ").size(), 60u * 40 * 6);
}

// A page the sheet cannot hold fails the run with a message that says why, and the old file stays:
// more columns than a sheet has, or a row whose every cell holds a text and leaves none for one
// more (rather than a workbook without that text).
TEST_F(XLSFilter, APageTheSheetCannotHoldFailsAndKeepsTheOldFile) {
    // Texts begin 20 pixels apart, so each opens a column of its own. 300 of them exceed the 256
    // columns of a sheet. In the second case the row is exactly full: the extra text takes the
    // cell of c0, and c0 finds no free cell to move to, so the message names c0.
    const struct {
        int Texts;
        bool OneMore;
        const char *Message;
    } cases[] = {{300, false, "256"}, {TKPXLSFilter::MaxColumns, true, "\"c0\""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Message);
        TOwnedStore owned;
        TKPGraphicSurface *page = TextPage(20000, 400);
        for (int i = 0; i < c.Texts; ++i)
            AddText(*page, 20 + i * 20, 100, 35 + i * 20, 120, "c" + IntToStr(i));
        if (c.OneMore)
            AddText(*page, 20, 100, 35, 120, "one more");
        owned.Store.Add(page);
        const std::string path = Folder.File("wide.xls");
        WriteFileBytes(path, "old contents");
        Filter.SetShowProgress(false);
        Filter.SetFileName(path);
        try {
            FilterPages(&owned.Store, &Filter, 1, -1, false);
            // Reached only when the run throws nothing. Without it a run that succeeded would pass
            // through the try block unnoticed.
            ADD_FAILURE() << "the run succeeded";
        } catch (const Exception &error) {
            EXPECT_TRUE(Contains(error.Message, c.Message));
        }
        EXPECT_EQ(ReadFileBytes(path), "old contents");
        // Only the old file may be in the folder, so a failed run must not leave an unfinished
        // file beside it.
        EXPECT_EQ(Folder.Entries(), std::vector<std::string>{"wide.xls"});
    }
}

TEST_F(XLSFilter, APageNeedingMoreRowsThanASheetHoldsFails) {
    // The texts begin exactly 10 pixels apart, which is just enough for a row each, so 65600 rows
    // are needed and a sheet holds 65536. The page is tall enough for the last text, at 656000
    // pixels.
    TKPGraphicSurface *page = TextPage(400, 700000);
    for (int r = 0; r < 65600; ++r)
        AddText(*page, 10, 10 + r * 10, 50, 18 + r * 10, "r");
    Owned.Store.Add(page);
    Filter.SetShowProgress(false);
    Filter.SetFileName(Folder.File("tall.xls"));
    EXPECT_THROW(FilterPages(&Owned.Store, &Filter, 1, -1, false), Exception);
    EXPECT_TRUE(Folder.Entries().empty());
}

TEST_F(XLSFilter, AFileThatCannotBeCreatedFailsTheRun) {
    AddText(Page(), 100, 100, 300, 120, "text");
    Filter.SetShowProgress(false);
    // The subfolder does not exist. The second attempt below fails for another reason: its name is
    // the folder itself.
    Filter.SetFileName(Folder.File("missing/book.xls"));
    EXPECT_THROW(FilterPages(&Owned.Store, &Filter, 1, -1, false), EFCreateError);
    Filter.SetFileName(Folder.File(""));
    EXPECT_THROW(FilterPages(&Owned.Store, &Filter, 1, -1, false), EFCreateError);
}

// A file that cannot be written to its end (here: beyond the process's file size limit) fails the
// run and leaves the old file as it was, with no partial file beside it or in the temporary folder.
TEST_F(XLSFilter, AWriteThatFailsHalfwayKeepsTheOldFile) {
    // Forty texts of 2000 characters come to 80,000 characters, set against the limit of 64 * 1024
    // = 65,536 bytes below.
    for (int r = 0; r < 40; ++r)
        AddText(Page(), 100, 20 + r * 25, 300, 40 + r * 25,
                std::string(2000, static_cast<char>('a' + r % 26)));
    const std::string path = Folder.File("full.xls");
    WriteFileBytes(path, "old contents");
    TTempFolder temp;
    const std::string oldTempDir = TempDir;
    // The temporary folder is pointed at an empty one of the test's own, so that the last check
    // can see anything the failed run leaves there.
    TempDir = temp.File("");
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // By default this signal ends the process when a write crosses the limit. Ignored, it lets the
    // write return an error, which the filter can then report. It must be ignored before the limit
    // is lowered.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Starts as a copy so that the hard limit stays as it was. A process may raise its soft limit
    // again only up to the hard one.
    rlimit small = old;
    small.rlim_cur = 64 * 1024;
    ::setrlimit(RLIMIT_FSIZE, &small);
    Filter.SetShowProgress(false);
    Filter.SetFileName(path);
    // An EXPECT and not an ASSERT: the lines after it must run whatever happens, or the tests that
    // follow would keep the small limit and the changed folder.
    EXPECT_THROW(FilterPages(&Owned.Store, &Filter, 1, -1, false), EStreamError);
    ::setrlimit(RLIMIT_FSIZE, &old);
    // Comes after the old limit is back, so that no write can meet the small limit while the
    // signal is fatal again.
    std::signal(SIGXFSZ, oldHandler);
    TempDir = oldTempDir;
    EXPECT_EQ(ReadFileBytes(path), "old contents");
    EXPECT_EQ(Folder.Entries(), std::vector<std::string>{"full.xls"});
    EXPECT_TRUE(temp.Entries().empty());
}

TEST_F(XLSFilter, ACancelledRunWritesThePagesDrawnSoFar) {
    for (int i = 1; i <= 5; ++i) {
        TKPGraphicSurface *page = TextPage();
        AddText(*page, 100, 100, 300, 120, IntToStr(i));
        Owned.Store.Add(page);
    }
    class TCancelling : public TKPXLSFilter {
    public:
        using TKPXLSFilter::TKPXLSFilter;

    protected:
        void InternalDrawPage(TKPGraphicSurface *Page) override {
            // The inherited method goes first because it adds the page's worksheet, which the
            // count below then includes.
            TKPXLSFilter::InternalDrawPage(Page);
            // True once the second page is complete. The run stops before the third page but still
            // finishes the file, so two of the five sheets are written. A failed run, by contrast,
            // keeps the old file.
            if (GetWorkbook()->GetSheetCount() == 2)
                Canceled = true;
        }
    } filter(nullptr);
    RunXls(filter, Owned.Store, Folder.File("cancel.xls"));
    const TReading book = ReadBook(Folder.File("cancel.xls"));
    EXPECT_TRUE(book.Has("sheets 2")) << book.Output;
}

TEST_F(XLSFilter, ABackgroundRunWritesTheFile) {
    AddText(Page(), 100, 100, 300, 120, "Background");
    Filter.SetShowProgress(false);
    Filter.SetFileName(Folder.File("background.xls"));
    FilterPages(&Owned.Store, &Filter, 1, -1, true);
    // The pages are drawn on another thread, so the file may be read only after this returns. It
    // also keeps the store and the filter from being destroyed under a running job.
    Filter.WaitFor();
    EXPECT_TRUE(ReadBook(Folder.File("background.xls")).Has("cell 0 0 0 text \"Background\""));
}

TEST_F(XLSFilter, ASecondRunReplacesTheFirstOnesFileAndWorkbook) {
    AddText(Page(), 100, 100, 300, 120, "first");
    Save();
    TOwnedStore other;
    TKPGraphicSurface *page = TextPage();
    AddText(*page, 100, 100, 300, 120, "second");
    other.Store.Add(page);
    RunXls(Filter, other.Store, Path);
    // One sheet and not two: a run starts with a new workbook and does not add to the last one.
    EXPECT_EQ(Filter.GetWorkbook()->GetSheetCount(), 1);
    EXPECT_TRUE(ReadBook(Path).Has("cell 0 0 0 text \"second\""));
    EXPECT_EQ(Folder.Entries(), std::vector<std::string>{"book.xls"});
}

// ---------------------------------------------------------------------------------------------
// The component

TEST(XLSFilterComponent, IsFoundByItsExtensionAndLabelledAsASpreadsheet) {
    TKPXLSFilter filter(nullptr);
    EXPECT_EQ(filter.DefaultExt, ".xls");
    EXPECT_EQ(filter.GetDisplayLabel(), LS_XLSFormatStr);
    EXPECT_EQ(filter.GetDisplayLabel(), "Excel spreadsheet");
    // The test registers nothing itself, so constructing the filter is enough for it to be found.
    // The upper-case extension shows that letter case does not matter.
    EXPECT_EQ(SaveFilterByFileName("/tmp/Report.XLS"), &filter);
    EXPECT_TRUE(filter.GetOptions().Empty());
    EXPECT_EQ(filter.GetWorkbook()->GetUserName(), "TavrelReport");
}

TEST(XLSFilterComponent, PublishedPropertiesSurviveAFormFile) {
    // Has to come before the text is read back, since the reader can create a component only from
    // a class name it knows.
    RegisterKPXLSFilterClasses();
    TComponent form(nullptr);
    auto *filter = new TKPXLSFilter(&form);
    filter->SetName("XLSFilter1");
    filter->SetFileName("out.xls");
    filter->SetOptions({TKPXLSFilterOption::foFindValueCells});
    TKPXLSPageSetup *setup = filter->GetPageSetup();
    setup->SetZoom(80);
    // The quotes inside the value check that the text form escapes them and reads them back.
    setup->SetCenterHeader("Yearly 'final'");
    setup->SetFitToPagesWide(false);
    setup->SetLeftMargin(1.5);
    setup->SetHeaderMargin(0.75);
    const std::string text = ComponentToText(filter);
    EXPECT_TRUE(Contains(text, "PageSetup.LeftMargin")) << text;
    // Properties that still have their default value are left out of the text, here the top margin
    // and the number of copies.
    EXPECT_TRUE(Lacks(text, "PageSetup.TopMargin")) << text;
    EXPECT_TRUE(Lacks(text, "Copies")) << text;
    TComponent other(nullptr);
    auto *read = dynamic_cast<TKPXLSFilter *>(TextToComponent(text, &other));
    ASSERT_NE(read, nullptr) << text;
    EXPECT_EQ(read->GetFileName(), "out.xls");
    EXPECT_EQ(read->GetOptions(), filter->GetOptions());
    const TKPXLSPageSetup &copy = *read->GetPageSetup();
    EXPECT_EQ(copy.GetZoom(), 80);
    EXPECT_EQ(copy.GetCenterHeader(), "Yearly 'final'");
    EXPECT_FALSE(copy.GetFitToPagesWide());
    EXPECT_EQ(copy.GetLeftMargin(), 1.5);
    // Not in the text at all: 2.5 is what a newly made page setup starts with.
    EXPECT_EQ(copy.GetTopMargin(), 2.5);
    EXPECT_EQ(copy.GetHeaderMargin(), 0.75);
}

TEST(XLSFilterComponent, SettingThePageSetupCopiesIt) {
    TKPXLSFilter filter(nullptr);
    TKPXLSPageSetup setup;
    setup.SetCopies(3);
    setup.SetOrientation(TKPXLSOrientationType::orLandscape);
    filter.SetPageSetup(&setup);
    // Changing the source afterwards must not reach the filter, which keeps its 3 copies.
    setup.SetCopies(5);
    EXPECT_EQ(filter.GetPageSetup()->GetCopies(), 3);
    EXPECT_EQ(filter.GetPageSetup()->GetOrientation(), TKPXLSOrientationType::orLandscape);
    // Null is allowed and puts the defaults back, so the number of copies returns to 1.
    filter.SetPageSetup(nullptr);
    EXPECT_EQ(filter.GetPageSetup()->GetCopies(), 1);
}

// ---------------------------------------------------------------------------------------------
// The model

TEST(XLSModel, NewSheetTitlesSkipTitlesTakenInAnyLetterCase) {
    TKPXLSFilter filter(nullptr);
    TKPXLSWorkbook &book = *filter.GetWorkbook();
    // With one sheet in the book the next number would be 2. The lower-case title already takes
    // it, so the search goes on to 3.
    book.NewSheet()->SetTitle(LowerCase(LS_PageStr) + "2");
    // Only works out a title and does not reserve it: the NewSheet call on the next line receives
    // the same one.
    EXPECT_EQ(book.NewSheetTitle(), LS_PageStr + "3");
    EXPECT_EQ(book.NewSheet()->GetIndex(), 1);
    EXPECT_EQ(book.GetWorkSheet(1)->GetTitle(), LS_PageStr + "3");
}

TEST(XLSModel, TitlesAndUserNamesAreCutAtWholeCharacters) {
    TKPXLSFilter filter(nullptr);
    TKPXLSWorksheet &sheet = *filter.GetWorkbook()->NewSheet();
    // The cut to 31 characters comes before the trimming: two blanks and 29 letters remain, and
    // then the blanks go.
    sheet.SetTitle("  " + std::string(40, 'a'));
    EXPECT_EQ(sheet.GetTitle(), std::string(29, 'a'));
    std::string greek;
    for (int i = 0; i < 40; ++i)
        greek += "λ";
    sheet.SetTitle(greek);
    EXPECT_EQ(Utf8Length(sheet.GetTitle()), 31u);
    // The last character takes two UTF-16 units, so the title would need 32 where 31 fit. It is
    // dropped whole and not split.
    sheet.SetTitle(std::string(30, 'b') + "\xF0\x9F\x98\x80");
    EXPECT_EQ(sheet.GetTitle(), std::string(30, 'b'));
    filter.GetWorkbook()->SetUserName(std::string(70, 'u') + " ");
    EXPECT_EQ(filter.GetWorkbook()->GetUserName(), std::string(66, 'u'));
}

TEST(XLSModel, ANewRangeLeavesTheRangesItOverlapsTheirOtherCellsAndWidensTheUsedArea) {
    TKPXLSFilter filter(nullptr);
    TKPXLSWorksheet &sheet = *filter.GetWorkbook()->NewSheet();
    TKPXLSRange *leftOf = sheet.NewRange(0, 0, 1, 1);
    TKPXLSRange *under = sheet.NewRange(3, 3, 3, 3);
    TKPXLSRange *apart = sheet.NewRange(5, 0, 6, 0);
    TKPXLSRange *above = sheet.NewRange(2, 0, 2, 2);
    TKPXLSRange *rightOf = sheet.NewRange(1, 4, 5, 4);
    // Already takes columns 1 to 3 of row 4 from the range before it, which leaves that one
    // columns 4 and 5. The last range made below then takes the whole top row of this one, leaving
    // rows 5 and 6.
    TKPXLSRange *below = sheet.NewRange(1, 4, 3, 6);
    sheet.NewRange(1, 1, 3, 3); // shares cells with the first, the second, the fourth, not the third
    sheet.NewRange(1, 4, 3, 4);
    // Eight ranges were made and eight remain: a range that loses all its cells is moved, not
    // removed.
    ASSERT_EQ(sheet.GetRangeCount(), 8);
    const struct {
        const TKPXLSRange *Range;
        int Left, Top, Right, Bottom;
    } expected[] = {
        {leftOf, 0, 0, 0, 1},  // the cells left of the new one
        {under, 4, 3, 4, 3},   // none left: the next free cell of its row
        {apart, 5, 0, 6, 0},   // untouched
        {above, 2, 0, 2, 0},   // the cells above
        {rightOf, 4, 4, 5, 4}, // the cells right of it
        {below, 1, 5, 3, 6},   // the cells below
    };
    for (const auto &e : expected) {
        EXPECT_EQ(e.Range->Left, e.Left) << e.Left << e.Top;
        EXPECT_EQ(e.Range->Top, e.Top) << e.Left << e.Top;
        EXPECT_EQ(e.Range->Right, e.Right) << e.Left << e.Top;
        EXPECT_EQ(e.Range->Bottom, e.Bottom) << e.Left << e.Top;
    }
    // Taken by the one-cell range that was fully covered at 3, 3 and moved one column to the
    // right.
    EXPECT_FALSE(sheet.IsFree(4, 3));
    EXPECT_TRUE(sheet.IsFree(0, 2));
    // Ranges keep the order in which they were made, so index 6 is the seventh. The lookup wants
    // all four edges to match, as the null for a bottom of 2 on the next line shows.
    EXPECT_EQ(sheet.FindRange(1, 1, 3, 3, false), sheet.GetRange(6));
    EXPECT_EQ(sheet.FindRange(1, 1, 3, 2, false), nullptr);
    EXPECT_EQ(sheet.GetFirstCol(), 0);
    // Column 6 comes from the untouched range in row 0, and row 6 from the range that was pushed
    // down.
    EXPECT_EQ(sheet.GetLastCol(), 6);
    EXPECT_EQ(sheet.GetLastRow(), 6);
    // With false a missing row stays missing. With true it is created, and that alone moves the
    // last used row from 6 to 7 although the row has no cells.
    EXPECT_EQ(sheet.FindRow(7, false), nullptr);
    EXPECT_EQ(sheet.FindRow(7, true)->Index, 7);
    EXPECT_EQ(sheet.GetLastRow(), 7);
    TKPXLSCol *col = sheet.FindCol(9, true);
    EXPECT_EQ(sheet.FindCol(9, false), col);
}

} // namespace
} // namespace kp
