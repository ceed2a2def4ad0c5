// Pagers: headers per page and the title once, the page of a report without records, completion
// with blank bands (and its loops that must end), the bands a pager makes at design time, and a
// group that moves to the next page with the header it printed.
#include "ReportTestSupport.h"

#include <string>
#include <vector>

namespace kp::test {
namespace {

using V = std::vector<std::string>;

// Gives the bands one text apiece, so the list of texts on a page tells which bands printed there
// and in what order.
struct PagerTest : TReportFixture {
    TKPBand *Band(TKPBandType Type, const std::string &Text, int Height = 20) {
        TKPBand *band = AddBand(Report, Type, Height, Text + "Band");
        AddText(band, 0, 100, Text);
        return band;
    }
    // The texts of a page with the blank ones counted apart.
    static int Blanks(const V &Texts) {
        int count = 0;
        // An empty text adds 1 and any other adds 0, so {"row", "row", "", ""} counts as 2.
        for (const std::string &t : Texts)
            count += t.empty();
        return count;
    }
};

TEST_F(PagerTest, TheTitlePrintsOnceAndHeadersOnEveryPage) {
    Band(TKPBandType::btColumnHeader, "C");
    Band(TKPBandType::btTitle, "T");
    Band(TKPBandType::btHeader, "H");
    Band(TKPBandType::btDetail, "row");
    // Eleven bands of 20 fit on a page. H, T and C leave room for eight rows on the first, so
    // twelve records push four onto a second page, where H and C return without T.
    HostRecords(Report, 12);
    ASSERT_TRUE(Prepare());
    ASSERT_EQ(2, PageCount());
    const V first = Texts(1);
    ASSERT_GE(first.size(), 4u);
    // The bands were added as C, T, H and row, so this order comes from the band types and not
    // from the order of creation.
    EXPECT_EQ((V{"H", "T", "C", "row"}), V(first.begin(), first.begin() + 4));
    const V second = Texts(2);
    ASSERT_GE(second.size(), 3u);
    EXPECT_EQ((V{"H", "C", "row"}), V(second.begin(), second.begin() + 3));
}

TEST_F(PagerTest, AReportWithoutRecordsPrintsOnePageWhenAskedTo) {
    Band(TKPBandType::btHeader, "H");
    Band(TKPBandType::btTitle, "T");
    Band(TKPBandType::btDetail, "row");
    Band(TKPBandType::btSummary, "S");
    Band(TKPBandType::btFooter, "F");
    // The test relies on PrintEmpty being on by default; the next test shows that no page is made
    // when it is off.
    ASSERT_TRUE(Report->GetPrintEmpty());
    ASSERT_TRUE(Prepare());
    ASSERT_EQ(1, PageCount());
    EXPECT_EQ((V{"H", "T", "S", "F"}), Texts(1));
    EXPECT_EQ(Report->GetFirstPageNumber(), Report->GetLastPageNumber());
}

TEST_F(PagerTest, WithoutPrintEmptyAReportWithoutRecordsMakesNoPage) {
    Band(TKPBandType::btHeader, "H");
    Band(TKPBandType::btSummary, "S");
    Band(TKPBandType::btFooter, "F");
    Report->SetPrintEmpty(false);
    // Having nothing to print is not a failure: Prepare still returns true and the report becomes
    // ready, so only the page count tells that it is empty.
    ASSERT_TRUE(Prepare());
    EXPECT_EQ(0, PageCount());
    EXPECT_EQ(TKPReportState::rsReady, Report->GetReportState());
}

struct TCompletionCase {
    const char *Name;
    TKPCompletionType Completion;
    // A total that includes the real rows: 5 allows three copies after two rows. With 0,
    // ctFullPage fills the page uncapped, but ctMaxBands adds nothing.
    int MaxBands;
    // Also a total, so 4 asks for two copies after two real rows.
    int MinBands;
    int Blanks; // blank copies after the two real rows on the last page
};

class CompletionTest : public PagerTest, public ::testing::WithParamInterface<TCompletionCase> {};

TEST_P(CompletionTest, FillsTheLastPageWithBlankCopies) {
    const TCompletionCase &k = GetParam();
    Band(TKPBandType::btDetail, "row")->SetCompletion(k.Completion);
    Report->SetMaxBands(k.MaxBands);
    Report->SetMinBands(k.MinBands);
    HostRecords(Report, 2);
    ASSERT_TRUE(Prepare());
    ASSERT_EQ(1, PageCount());
    const V texts = Texts(1);
    EXPECT_EQ(k.Blanks, Blanks(texts));
    // The total catches a lost real row or a stray text, which the count of blanks alone would
    // miss.
    EXPECT_EQ(static_cast<size_t>(2 + k.Blanks), texts.size());
}

// For the full page, nine copies end at 78 + 9 * 20 = 258, while a tenth would end at 278, past
// 264. A limit of 5 cuts that to three.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CompletionTest,
    ::testing::Values(
        // Rows of 20 from 78: copies while the next one ends above the column-footer row, 264.
        TCompletionCase{"FullPage", TKPCompletionType::ctFullPage, 0, 0, 9},
        TCompletionCase{"FullPageUpToMaxBands", TKPCompletionType::ctFullPage, 5, 0, 3},
        TCompletionCase{"MaxBands", TKPCompletionType::ctMaxBands, 5, 0, 3},
        TCompletionCase{"MaxBandsWithoutLimit", TKPCompletionType::ctMaxBands, 0, 0, 0},
        TCompletionCase{"MinBands", TKPCompletionType::ctMinBands, 0, 4, 2}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(PagerTest, CompletionStopsWhenACopyPrintsNothing) {
    TKPBand *band = Band(TKPBandType::btDetail, "row");
    band->SetCompletion(TKPCompletionType::ctMaxBands);
    // Real rows print and copies are refused. A refused copy adds no row to the page, so a loop
    // that waits for five rows needs the refusal itself as a reason to stop.
    band->BeforePrint = [band](TObject *, bool &printIt) { printIt = !band->GetCompleting(); };
    Report->SetMaxBands(5);
    HostRecords(Report, 2);
    ASSERT_TRUE(Prepare());
    EXPECT_EQ((V{"row", "row"}), Texts(1));
}

TEST_F(PagerTest, CompletionStopsWhenACopyHasNoHeight) {
    // With height 0 a copy never moves the print position, so the page would never fill up and the
    // loop needs another way to end.
    TKPBand *band = Band(TKPBandType::btDetail, "row", 0);
    band->SetCompletion(TKPCompletionType::ctFullPage);
    HostRecords(Report, 2);
    ASSERT_TRUE(Prepare());
    EXPECT_EQ(1, PageCount());
    // One blank copy may be printed before the loop notices that it makes no progress, so two or
    // three texts are both accepted.
    EXPECT_LE(Texts(1).size(), 3u);
}

TEST_F(PagerTest, CompletionStopsWhenACopyStartsAPage) {
    Band(TKPBandType::btDetail, "row")->SetCompletion(TKPCompletionType::ctMaxBands);
    Report->SetMaxBands(20); // eleven fit on a page
    HostRecords(Report, 2);
    ASSERT_TRUE(Prepare());
    ASSERT_EQ(2, PageCount());
    EXPECT_EQ(11u, Texts(1).size());
    // Two rows and nine copies fill the first page. The next copy opens the second page and is the
    // last, although the limit of 20 is not reached.
    EXPECT_EQ(V{""}, Texts(2));
}

TEST_F(PagerTest, DesignTimeBandsFollowTheAllowedTypes) {
    auto *group = AddGroup(Report, "Group1", "");
    // Must come before SetAllowedBands, because only a group in design mode creates and removes
    // bands to match the set.
    group->SetDesigning(true);
    group->SetAllowedBands({TKPBandType::btHeader, TKPBandType::btDetail});
    TKPCustomBand *header = group->FindChild(TKPBandType::btHeader);
    TKPCustomBand *detail = group->FindChild(TKPBandType::btDetail);
    ASSERT_NE(nullptr, header);
    ASSERT_NE(nullptr, detail);
    EXPECT_EQ(TKPControlAlign::faTop, header->GetAlign());
    EXPECT_EQ(20, header->GetHeight());
    EXPECT_EQ(TKPControlAlign::faClient, detail->GetAlign());
    EXPECT_EQ(Form, header->Owner());
    group->SetAllowedBands({TKPBandType::btDetail});
    EXPECT_EQ(nullptr, group->FindChild(TKPBandType::btHeader));
    // The band that stays allowed is the same object as before, so changing the set does not
    // rebuild what is already there.
    EXPECT_EQ(detail, group->FindChild(TKPBandType::btDetail));
    // At run time the set is only stored.
    group->SetDesigning(false);
    group->SetAllowedBands({TKPBandType::btFooter});
    EXPECT_EQ(nullptr, group->FindChild(TKPBandType::btFooter));
    EXPECT_EQ(detail, group->FindChild(TKPBandType::btDetail));
}

TEST_F(PagerTest, AGroupMovesToTheNextPageWithTheHeaderItPrinted) {
    Report->OnNeedData = [&](TObject *, bool &more) {
        more = Record < 2;
        if (more)
            ++Record;
    };
    auto *group = AddGroup(Report, "Group1", "");
    int breaks = 0;
    // The counter is at least 1 after the increment, so the answer is always a break and the two
    // records fall into separate groups.
    group->OnGetBreak = [&](TObject *, bool &breakIt) { breakIt = ++breaks > 0; };
    AddText(AddBand(group, TKPBandType::btHeader, 20, "GroupHeader"), 0, 100, "GH");
    TKPBand *detail = AddBand(group, TKPBandType::btDetail, 20, "GroupDetail");
    AddText(detail, 0, 100, "GD");
    // The second group's header is already on page one when its detail asks for a new page, so the
    // header has to be moved along with it.
    detail->SetPageBreaking(TKPPageBreaking::pbBeforePrint);
    ASSERT_TRUE(Prepare());
    ASSERT_EQ(2, PageCount());
    EXPECT_EQ((V{"GH", "GD"}), Texts(1));
    EXPECT_EQ((V{"GH", "GD"}), Texts(2));
    // The moved header starts at the top of the print area, 38, and the detail follows directly at
    // 58, with no gap left by the move.
    EXPECT_EQ((V{"38,38,138,58", "38,58,138,78"}), Bounds(2, TKPGraphicKind::gkText));
}

} // namespace
} // namespace kp::test
