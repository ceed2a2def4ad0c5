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
    explicit TDecimalSeparator(char Separator) : FOld(FormatSettings().DecimalSeparator) {
        FormatSettings().DecimalSeparator = Separator;
    }
    ~TDecimalSeparator() { FormatSettings().DecimalSeparator = FOld; }

private:
    char FOld;
};

class XLSFilter : public ::testing::Test {
protected:
    // Saves the pages of the store and reads the file back with xlrd.
    TReading Save(const std::string &Name = "book.xls") {
        Path = Folder.File(Name);
        RunXls(Filter, Owned.Store, Path);
        return ReadBook(Path);
    }
    TKPGraphicSurface &Page() {
        if (FPage == nullptr) {
            FPage = TextPage();
            Owned.Store.Add(FPage);
        }
        return *FPage;
    }
    TKPXLSWorksheet &Sheet(int Index = 0) { return *Filter.GetWorkbook()->GetWorkSheet(Index); }

    TTempFolder Folder;
    TOwnedStore Owned;
    TKPXLSFilter Filter{nullptr};
    std::string Path;

private:
    TKPGraphicSurface *FPage = nullptr;
};

TEST_F(XLSFilter, TwoTextsSideBySideFillTwoColumnsOfOneRow) {
    AddText(Page(), 96, 100, 288, 120, "A");
    AddText(Page(), 288, 100, 480, 120, "B");
    const TReading book = Save();

    const TKPXLSWorksheet &sheet = Sheet();
    ASSERT_EQ(sheet.GetColCount(), 2);
    EXPECT_EQ(sheet.GetCol(0)->Width, 7315);
    EXPECT_EQ(sheet.GetCol(1)->Width, 7315);
    ASSERT_EQ(sheet.GetRowCount(), 1);
    EXPECT_EQ(sheet.GetRow(0)->Height, 20);
    EXPECT_TRUE(book.Has("sheet 0 \"Page1\" 1 2")) << book.Output;
    EXPECT_TRUE(book.Has("user \"TavrelReport\"")) << book.Output;
    EXPECT_TRUE(book.Has("cell 0 0 0 text \"A\"")) << book.Output;
    EXPECT_TRUE(book.Has("cell 0 0 1 text \"B\"")) << book.Output;
    EXPECT_TRUE(book.Has("colwidth 0 0 7315")) << book.Output;
    EXPECT_TRUE(book.Has("colwidth 0 1 7315")) << book.Output;
    // A page pixel counts as a point: 20 pixels are 400 twentieths.
    EXPECT_TRUE(book.Has("rowheight 0 0 400")) << book.Output;
    EXPECT_TRUE(book.Starting("merged").empty()) << book.Output;
}

TEST_F(XLSFilter, APageWithoutTextsGivesAnEmptyWorksheet) {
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

TEST_F(XLSFilter, LeftEdgesCloserThanTenPixelsShareOneColumn) {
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
    AddText(Page(), 100, 130, 360, 150, "Total");
    const TReading book = Save();
    const TKPXLSRange *range = Sheet().FindRange(0, 1, 2, 1, false);
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->GetValue(), "Total");
    EXPECT_TRUE(book.Has("merged 0 1 2 0 3")) << book.Output;
    EXPECT_TRUE(book.Has("cell 0 1 0 text \"Total\"")) << book.Output;
    EXPECT_TRUE(book.Has("cell 0 1 1 blank")) << book.Output;
    EXPECT_TRUE(book.Has("cell 0 1 2 blank")) << book.Output;
}

TEST_F(XLSFilter, ATextNarrowerOrLowerThanTenPixelsFillsOneCell) {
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

TEST_F(XLSFilter, ALaterTextInOverlappingCellsReplacesTheEarlierOne) {
    AddText(Page(), 100, 100, 400, 120, "wide");
    AddText(Page(), 250, 100, 300, 120, "mark");
    AddText(Page(), 100, 200, 150, 220, "first");
    AddText(Page(), 100, 200, 150, 220, "second", 2);
    const TReading book = Save();
    EXPECT_EQ(Sheet().GetRangeCount(), 2);
    EXPECT_FALSE(book.Has("cell 0 0 0 text \"wide\"")) << book.Output;
    EXPECT_TRUE(book.Has("cell 0 0 1 text \"mark\"")) << book.Output;
    EXPECT_TRUE(book.Has("cell 0 1 0 text \"second\"")) << book.Output;
    EXPECT_TRUE(book.Has("align 0 1 0 3 0")) << book.Output;
}

TEST_F(XLSFilter, ATextOfTwoLinesKeepsOneLineFeed) {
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

struct TNumberCase {
    char Decimal;
    const char *Text;
    const char *Expected; // the number as Python prints it, or null for a text cell
};

TEST_F(XLSFilter, WithFindValueCellsTextsThatReadAsNumbersAreNumbers) {
    const TNumberCase cases[] = {
        {',', "1.234,5", "1234.5"}, {',', "01.02.2003", "1022003.0"},
        {'.', "1,234.5", "1234.5"}, {'.', " -42 ", "-42.0"},
        {'.', "1e3", "1000.0"},     {'.', "12 apples", nullptr},
        {'.', "1e999", nullptr},    {'.', "inf", nullptr},
        {'.', "3\r\n", "3.0"},      {',', "0,25", "0.25"},
        {'.', "--1", nullptr},      {'.', "$5", nullptr},
    };
    Filter.SetOptions({TKPXLSFilterOption::foFindValueCells});
    for (const TNumberCase &c : cases) {
        SCOPED_TRACE(c.Text);
        TDecimalSeparator separator(c.Decimal);
        TOwnedStore owned;
        TKPGraphicSurface *page = TextPage();
        AddText(*page, 100, 100, 300, 120, c.Text);
        owned.Store.Add(page);
        RunXls(Filter, owned.Store, Folder.File("numbers.xls"));
        const TKPXLSRange &range = *Sheet().GetRange(0);
        const TReading book = ReadBook(Folder.File("numbers.xls"));
        if (c.Expected == nullptr) {
            EXPECT_EQ(range.GetDataType(), TKPXLSCellDataType::ctString);
            EXPECT_EQ(book.Starting("cell 0 0 0 text").size(), 1u) << book.Output;
        } else {
            EXPECT_EQ(range.GetDataType(), TKPXLSCellDataType::ctNumber);
            EXPECT_TRUE(book.Has(std::string("cell 0 0 0 number ") + c.Expected)) << book.Output;
        }
    }
}

TEST_F(XLSFilter, WithoutFindValueCellsNumbersStayTexts) {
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
    font->SetName("Arial");
    font->SetSize(9);
    font->SetStyle({TFontStyle::fsStrikeOut});
    AddText(Page(), 100, 200, 300, 220, "plain");
    const TReading book = Save();
    // Name, height in twentieths of a point, weight, italic, underline, struck out.
    EXPECT_TRUE(book.Has("font 0 0 0 \"Courier New\" 280 1000 1 1 0")) << book.Output;
    EXPECT_TRUE(book.Has("font 0 1 0 \"Arial\" 180 100 0 0 1")) << book.Output;
}

TEST_F(XLSFilter, TextsOutsideLatin1ReadBackUnchanged) {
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
        EXPECT_TRUE(book.Has("sheet " + IntToStr(i - 1) + " " + Json(LS_PageStr + IntToStr(i)) + " 1 1"));
        EXPECT_TRUE(book.Has("cell " + IntToStr(i - 1) + " 0 0 text \"page " + IntToStr(i) + "\""));
    }
}

TEST_F(XLSFilter, ARunOverNoPagesWritesOneEmptyWorksheet) {
    const TReading book = Save();
    EXPECT_EQ(Filter.GetWorkbook()->GetSheetCount(), 0);
    EXPECT_TRUE(book.Has("sheets 1")) << book.Output;
    EXPECT_TRUE(book.Has("sheet 0 \"Page1\" 0 0")) << book.Output;
}

TEST_F(XLSFilter, APageRangeOutsideTheStoreWritesOneEmptyWorksheet) {
    AddText(Page(), 100, 100, 300, 120, "never");
    Filter.SetShowProgress(false);
    Filter.SetFileName(Folder.File("range.xls"));
    FilterPages(&Owned.Store, &Filter, 5, 9, false);
    const TReading book = ReadBook(Folder.File("range.xls"));
    EXPECT_TRUE(book.Has("sheets 1")) << book.Output;
    EXPECT_TRUE(book.Starting("cell").empty()) << book.Output;
}

TEST_F(XLSFilter, LongTextsReadBackWholeUpToWhatACellHolds) {
    const std::string long5000(5000, 'x');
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
    EXPECT_EQ(book.Starting("cell ").size(), 60u * 40 * 6);
}

TEST_F(XLSFilter, APageNeedingMoreColumnsThanASheetHoldsFailsAndKeepsTheOldFile) {
    TKPGraphicSurface *page = TextPage(20000, 400);
    for (int c = 0; c < 300; ++c)
        AddText(*page, 20 + c * 20, 100, 35 + c * 20, 120, IntToStr(c));
    Owned.Store.Add(page);
    const std::string path = Folder.File("wide.xls");
    WriteFileBytes(path, "old contents");
    Filter.SetShowProgress(false);
    Filter.SetFileName(path);
    try {
        FilterPages(&Owned.Store, &Filter, 1, -1, false);
        FAIL() << "the run succeeded";
    } catch (const Exception &error) {
        EXPECT_TRUE(Contains(error.Message, "256")) << error.Message;
    }
    EXPECT_EQ(ReadFileBytes(path), "old contents");
    EXPECT_EQ(Folder.Entries(), std::vector<std::string>{"wide.xls"});
}

TEST_F(XLSFilter, APageNeedingMoreRowsThanASheetHoldsFails) {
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
    Filter.SetFileName(Folder.File("missing/book.xls"));
    EXPECT_THROW(FilterPages(&Owned.Store, &Filter, 1, -1, false), EFCreateError);
    Filter.SetFileName(Folder.File(""));
    EXPECT_THROW(FilterPages(&Owned.Store, &Filter, 1, -1, false), EFCreateError);
}

// A file that cannot be written to its end (here: beyond the process's file size limit) fails the
// run and leaves the old file as it was, with no partial file beside it or in the temporary folder.
TEST_F(XLSFilter, AWriteThatFailsHalfwayKeepsTheOldFile) {
    for (int r = 0; r < 40; ++r)
        AddText(Page(), 100, 20 + r * 25, 300, 40 + r * 25,
                std::string(2000, static_cast<char>('a' + r % 26)));
    const std::string path = Folder.File("full.xls");
    WriteFileBytes(path, "old contents");
    TTempFolder temp;
    const std::string oldTempDir = TempDir;
    TempDir = temp.File("");
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 64 * 1024;
    ::setrlimit(RLIMIT_FSIZE, &small);
    Filter.SetShowProgress(false);
    Filter.SetFileName(path);
    EXPECT_THROW(FilterPages(&Owned.Store, &Filter, 1, -1, false), EStreamError);
    ::setrlimit(RLIMIT_FSIZE, &old);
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
            TKPXLSFilter::InternalDrawPage(Page);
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
    EXPECT_EQ(SaveFilterByFileName("/tmp/Report.XLS"), &filter);
    EXPECT_TRUE(filter.GetOptions().Empty());
    EXPECT_EQ(filter.GetWorkbook()->GetUserName(), "TavrelReport");
}

TEST(XLSFilterComponent, PublishedPropertiesSurviveAFormFile) {
    RegisterKPXLSFilterClasses();
    TComponent form(nullptr);
    auto *filter = new TKPXLSFilter(&form);
    filter->SetName("XLSFilter1");
    filter->SetFileName("out.xls");
    filter->SetOptions({TKPXLSFilterOption::foFindValueCells});
    TKPXLSPageSetup *setup = filter->GetPageSetup();
    setup->SetZoom(80);
    setup->SetCenterHeader("Yearly 'final'");
    setup->SetFitToPagesWide(false);
    setup->SetLeftMargin(1.5);
    setup->SetHeaderMargin(0.75);
    const std::string text = ComponentToText(filter);
    EXPECT_TRUE(Contains(text, "PageSetup.LeftMargin")) << text;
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
    EXPECT_EQ(copy.GetTopMargin(), 2.5);
    EXPECT_EQ(copy.GetHeaderMargin(), 0.75);
}

TEST(XLSFilterComponent, SettingThePageSetupCopiesIt) {
    TKPXLSFilter filter(nullptr);
    TKPXLSPageSetup setup;
    setup.SetCopies(3);
    setup.SetOrientation(TKPXLSOrientationType::orLandscape);
    filter.SetPageSetup(&setup);
    setup.SetCopies(5);
    EXPECT_EQ(filter.GetPageSetup()->GetCopies(), 3);
    EXPECT_EQ(filter.GetPageSetup()->GetOrientation(), TKPXLSOrientationType::orLandscape);
    filter.SetPageSetup(nullptr);
    EXPECT_EQ(filter.GetPageSetup()->GetCopies(), 1);
}

// ---------------------------------------------------------------------------------------------
// The model

TEST(XLSModel, NewSheetTitlesSkipTitlesTakenInAnyLetterCase) {
    TKPXLSFilter filter(nullptr);
    TKPXLSWorkbook &book = *filter.GetWorkbook();
    book.NewSheet()->SetTitle(LowerCase(LS_PageStr) + "2");
    EXPECT_EQ(book.NewSheetTitle(), LS_PageStr + "3");
    EXPECT_EQ(book.NewSheet()->GetIndex(), 1);
    EXPECT_EQ(book.GetWorkSheet(1)->GetTitle(), LS_PageStr + "3");
}

TEST(XLSModel, TitlesAndUserNamesAreCutAtWholeCharacters) {
    TKPXLSFilter filter(nullptr);
    TKPXLSWorksheet &sheet = *filter.GetWorkbook()->NewSheet();
    sheet.SetTitle("  " + std::string(40, 'a'));
    EXPECT_EQ(sheet.GetTitle(), std::string(29, 'a'));
    std::string greek;
    for (int i = 0; i < 40; ++i)
        greek += "λ";
    sheet.SetTitle(greek);
    EXPECT_EQ(Utf8Length(sheet.GetTitle()), 31u);
    sheet.SetTitle(std::string(30, 'b') + "\xF0\x9F\x98\x80");
    EXPECT_EQ(sheet.GetTitle(), std::string(30, 'b'));
    filter.GetWorkbook()->SetUserName(std::string(70, 'u') + " ");
    EXPECT_EQ(filter.GetWorkbook()->GetUserName(), std::string(66, 'u'));
}

TEST(XLSModel, ANewRangeFreesTheRangesItOverlapsAndWidensTheUsedArea) {
    TKPXLSFilter filter(nullptr);
    TKPXLSWorksheet &sheet = *filter.GetWorkbook()->NewSheet();
    sheet.NewRange(0, 0, 1, 1);
    sheet.NewRange(3, 3, 3, 3);
    sheet.NewRange(5, 0, 6, 0);
    sheet.NewRange(1, 1, 3, 3); // shares a cell with the first two, not the third
    ASSERT_EQ(sheet.GetRangeCount(), 2);
    EXPECT_EQ(sheet.GetRange(0)->Left, 5);
    EXPECT_EQ(sheet.GetRange(1)->Left, 1);
    EXPECT_EQ(sheet.FindRange(1, 1, 3, 3, false), sheet.GetRange(1));
    EXPECT_EQ(sheet.FindRange(1, 1, 3, 2, false), nullptr);
    EXPECT_EQ(sheet.GetFirstCol(), 0);
    EXPECT_EQ(sheet.GetLastCol(), 6);
    EXPECT_EQ(sheet.GetLastRow(), 3);
    EXPECT_EQ(sheet.FindRow(4, false), nullptr);
    EXPECT_EQ(sheet.FindRow(4, true)->Index, 4);
    EXPECT_EQ(sheet.GetLastRow(), 4);
    TKPXLSCol *col = sheet.FindCol(9, true);
    EXPECT_EQ(sheet.FindCol(9, false), col);
}

} // namespace
} // namespace kp
