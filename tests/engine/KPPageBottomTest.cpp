// The bottom of a page over a SQLite listing: details leave the room of the column footers (with
// and without AlignToBottom), so no page holds a column footer alone and the page footer stays on
// the sheet; a summary after an aligned column footer shares its page; a group that must move for
// its minimum of details never leaves a blank page behind. The paper is 378 x 302 pixels with
// 38-pixel margins: the body runs from row 38 to row 264, a 20-pixel footer from 244.
#include "ReportTestSupport.h"

#include <string>

namespace kp::test {
namespace {

struct PageBottomTest : TReportFixture {
    void Customers(int Count) {
        for (int i = 1; i <= Count; ++i)
            Db.AddCustomer(i, "Customer " + std::to_string(i), i <= Count / 2 ? "Lisbon" : "Porto");
        Source = Db.Query("SELECT id, name, city FROM customer ORDER BY id");
        Report->SetDataSource(Source);
    }
    TKPBand *Band(TKPCustomPager *Pager, TKPBandType Type, int Height, const std::string &Text,
                  const std::string &Field = {}) {
        TKPBand *band = AddBand(Pager, Type, Height, Pager->GetName() + "Band" + std::to_string(++Bands));
        AddText(band, 0, 100, Text, Field, Field.empty() ? nullptr : Source);
        return band;
    }
    TTempFolder Temp;
    TCustomerDatabase Db{Temp.File("bottoms.sqlite")};
    TDataSource *Source = nullptr;
    int Bands = 0;
};

struct TBottomCase {
    const char *Name;
    int Rows;
    bool ColumnHeader;
    int ColumnFooter; // height
    bool ColumnFooterAligned;
    bool Summary; // an aligned summary of 20
    int Pages;
};

class BottomTest : public PageBottomTest, public ::testing::WithParamInterface<TBottomCase> {};

TEST_P(BottomTest, DetailsLeaveTheRoomOfTheColumnFooter) {
    const TBottomCase &k = GetParam();
    Customers(k.Rows);
    if (k.ColumnHeader)
        Band(Report, TKPBandType::btColumnHeader, 20, "Names");
    Band(Report, TKPBandType::btDetail, 20, "", "name");
    Band(Report, TKPBandType::btColumnFooter, k.ColumnFooter, "Col end")
        ->SetAlignToBottom(k.ColumnFooterAligned);
    if (k.Summary)
        Band(Report, TKPBandType::btSummary, 20, "The end")->SetAlignToBottom(true);
    Band(Report, TKPBandType::btFooter, 20, "Page end");
    ASSERT_TRUE(Prepare());
    EXPECT_EQ(k.Pages, PageCount());
    // Every page ends with its footer on the sheet, at the footer row.
    for (int page = 1; page <= PageCount(); ++page) {
        const std::vector<std::string> texts = Texts(page);
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ("Page end", texts.back()) << "page " << page;
        EXPECT_EQ("38,244,138,264", Bounds(page, TKPGraphicKind::gkText).back()) << "page " << page;
    }
    ExpectDump(TextDump(), std::string("bottom-") + k.Name + ".txt");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BottomTest,
    ::testing::Values(
        // Nine rows above the column footer at 224 on each page: 9, 9, 7.
        TBottomCase{"Aligned", 25, false, 20, true, false, 3},
        // With a column header, eight rows from 58: 8, 8, 8, 1.
        TBottomCase{"AlignedUnderColumnHeader", 25, true, 20, true, false, 4},
        // Seven rows leave the 60 pixels the loose column footer takes above the footer.
        TBottomCase{"Loose", 10, false, 60, false, false, 2},
        // Rows, column footer, summary and footer on one page, the summary at its row.
        TBottomCase{"SummaryAfterAligned", 3, false, 20, true, true, 1},
        // Nine rows take the summary's room: the column footer closes them above the footer,
        // the summary goes on alone to the next page, with no second column footer.
        TBottomCase{"SummaryMoves", 9, false, 20, true, true, 2}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(PageBottomTest, AGroupKeptForItsMinimumOfDetailsLeavesNoBlankPage) {
    Customers(6);
    auto *group = AddGroup(Report, "City", "city");
    group->SetForceMinBands(true);
    group->SetMinBands(2);
    Band(group, TKPBandType::btHeader, 20, "", "city");
    Band(group, TKPBandType::btDetail, 20, "", "name")->SetPageBreaking(TKPPageBreaking::pbBeforePrint);
    ASSERT_TRUE(Prepare());
    for (int page = 1; page <= PageCount(); ++page)
        EXPECT_FALSE(Texts(page).empty()) << "page " << page << " is blank";
    ExpectDump(TextDump(), "bottom-minbands.txt");
}

} // namespace
} // namespace kp::test
