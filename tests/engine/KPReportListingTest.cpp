// A listing over a SQLite table: rows per page from the band heights, headers and footers on
// every page, the title once, the summary at the end, page by page as recorded objects.
#include "ReportTestSupport.h"

namespace kp::test {
namespace {

struct ListingTest : TReportFixture {
    void SetUp() override {
        TReportFixture::SetUp();
        for (int i = 1; i <= Rows; ++i)
            Db.AddCustomer(i, "Customer " + std::to_string(i), i % 2 ? "Lisbon" : "Porto");
        Customers = Db.Query("SELECT id, name, city FROM customer ORDER BY id");
        Report->SetDataSource(Customers);
        AddText(AddBand(Report, TKPBandType::btTitle, 30, "Title"), 0, 200, "Customers");
        auto *header = AddBand(Report, TKPBandType::btHeader, 20, "Header");
        AddText(header, 0, 100, "Name");
        AddText(header, 100, 100, "City");
        Detail = AddBand(Report, TKPBandType::btDetail, 20, "Detail");
        AddText(Detail, 0, 100, "", "name", Customers);
        AddText(Detail, 100, 100, "", "city", Customers);
        AddText(AddBand(Report, TKPBandType::btFooter, 20, "Footer"), 0, 100, "Page end");
        AddText(AddBand(Report, TKPBandType::btSummary, 20, "Summary"), 0, 100, "The end");
    }
    static constexpr int Rows = 12;
    TTempFolder Temp;
    TCustomerDatabase Db{Temp.File("listing.sqlite")};
    TDataSource *Customers = nullptr;
    TKPBand *Detail = nullptr;
};

TEST_F(ListingTest, RowsPerPageFollowFromTheBandHeights) {
    ASSERT_TRUE(Prepare());
    EXPECT_EQ(TKPReportState::rsReady, Report->GetReportState());
    ExpectDump(Dump(), "listing.txt");
}

} // namespace
} // namespace kp::test
