// Group breaks over a SQLite table of customers by city: a group's closing bands print under
// their own group, reading its last record (fields, formulas and totals), also where they move to
// the next page with the group's repeated header and at the end of the data; the next group
// starts on the record that broke. The paper is 378 x 302 pixels, the body rows 38 to 264.
#include "ReportTestSupport.h"

#include "engine/KPTotals.h"
#include "parser/KPParser.h"

#include <string>

namespace kp::test {
namespace {

struct GroupBreakTest : TReportFixture {
    void SetUp() override {
        TReportFixture::SetUp();
        Report->SetExpressionParser(Create<TKPExpressionParser>(Form));
    }
    // Customers 1 to Count; the first Lisbon ones live in Lisbon, the others in Porto.
    void Customers(int Count, int Lisbon) {
        for (int i = 1; i <= Count; ++i)
            Db.AddCustomer(i, "Customer " + std::to_string(i), i <= Lisbon ? "Lisbon" : "Porto");
        Source = Db.Query("SELECT id, name, city FROM customer ORDER BY city, id");
        Report->SetDataSource(Source);
    }
    TKPBand *Band(TKPCustomPager *Pager, TKPBandType Type, int Height) {
        return AddBand(Pager, Type, Height, Pager->GetName() + "Band" + std::to_string(++FParts));
    }
    // A data control of the table, fixed in size, one per row of its band.
    template <typename T> T *Place(TKPCustomSite *Band, int Top) {
        auto *control = Create<T>(Form);
        control->SetName("Part" + std::to_string(++FParts));
        control->SetParent(Band);
        control->SetAutoSize(false);
        control->SetBounds(0, Top, 200, 20);
        control->SetDataSource(Source);
        return control;
    }
    TKPDBText *Text(TKPCustomSite *Band, int Top, const std::string &Field, const std::string &Formula = {}) {
        auto *text = Place<TKPDBText>(Band, Top);
        if (!Field.empty())
            text->SetDataField(Field);
        else
            text->SetDataFormula(Formula);
        return text;
    }
    TKPDBResult *Sum(TKPCustomSite *Band, int Top, const std::string &Field) {
        auto *sum = Place<TKPDBResult>(Band, Top);
        sum->SetDataField(Field);
        sum->SetInfo(TKPResultInfo::riSum);
        return sum;
    }
    // A group by city with its header, the customers' names and a 60-pixel summary: the city's
    // end, twice its last id and the sum of its ids.
    TKPGroup *CityGroup() {
        TKPGroup *group = AddGroup(Report, "City", "city");
        Text(Band(group, TKPBandType::btHeader, 20), 0, "city");
        Text(Band(group, TKPBandType::btDetail, 20), 0, "name");
        TKPBand *summary = Band(group, TKPBandType::btSummary, 60);
        Text(summary, 0, "", "'end of ' + city");
        Text(summary, 20, "", "id * 2");
        Sum(summary, 40, "id");
        return group;
    }
    bool PrepareShowing() {
        const bool done = Prepare();
        EXPECT_TRUE(done) << (Caught.Messages.empty() ? "" : Caught.Messages[0]);
        return done;
    }

    TMessageCatcher Caught;
    TTempFolder Temp;
    TCustomerDatabase Db{Temp.File("groups.sqlite")};
    TDataSource *Source = nullptr;

private:
    int FParts = 0;
};

TEST_F(GroupBreakTest, ClosingBandsThatMoveReadTheirGroupsLastRecord) {
    // Nine Lisbon rows end at 238: the summary no longer fits and goes to page 2, under Lisbon's
    // repeated header; Porto starts after it on the record that broke.
    Customers(12, 9);
    CityGroup();
    ASSERT_TRUE(PrepareShowing());
    ASSERT_EQ(2, PageCount());
    const std::vector<std::string> page2 = Texts(2);
    ASSERT_GE(page2.size(), 5u);
    EXPECT_EQ((std::vector<std::string>{"Lisbon", "end of Lisbon", "18", "45", "Porto"}),
              std::vector<std::string>(page2.begin(), page2.begin() + 5));
    ExpectDump(TextDump(), "groupbreak-moved.txt");
}

TEST_F(GroupBreakTest, AtTheEndOfTheDataClosingBandsReadTheLastRecord) {
    Customers(5, 2);
    CityGroup();
    TKPBand *summary = Band(Report, TKPBandType::btSummary, 40);
    Text(summary, 0, "", "'last ' + name");
    Text(summary, 20, "", "id * 2");
    ASSERT_TRUE(PrepareShowing());
    ExpectDump(TextDump(), "groupbreak-end.txt");
    const std::vector<std::string> texts = Texts(PageCount());
    ASSERT_GE(texts.size(), 5u);
    EXPECT_EQ((std::vector<std::string>{"end of Porto", "10", "12", "last Customer 5", "10"}),
              std::vector<std::string>(texts.end() - 5, texts.end()));
}

TEST_F(GroupBreakTest, NestedGroupsCloseEachOnItsOwnLastRecord) {
    Customers(6, 3);
    TKPGroup *city = AddGroup(Report, "City", "city");
    Text(Band(city, TKPBandType::btHeader, 20), 0, "city");
    // Inner runs keyed by a formula: 1 | 2, 3 in Lisbon, where the key changes; 4, 5, 6 in
    // Porto, where only the city's does.
    TKPGroup *pair = AddGroup(city, "Pair", "");
    pair->SetDataFormula("id > 1");
    Text(Band(pair, TKPBandType::btDetail, 20), 0, "name");
    Text(Band(pair, TKPBandType::btSummary, 20), 0, "", "'run ends at ' + name");
    Text(Band(city, TKPBandType::btSummary, 20), 0, "", "'city ends at ' + name");
    ASSERT_TRUE(PrepareShowing());
    ExpectDump(TextDump(), "groupbreak-nested.txt");
}

} // namespace
} // namespace kp::test
