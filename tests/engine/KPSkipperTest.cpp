// Data traversal: the record answers (use, ignore, repeat, blank), record ranges, data from the
// host's events, groups with headers and footers per key (nested groups, keys of several fields,
// a missing field), sub-details over a master/detail pair of SQLite queries, and groups and
// sub-details placed inside a band.
#include "ReportTestSupport.h"

#include "platform/MemDataSet.h"
#include "platform/Streaming.h"
#include "tests/support/KPTestText.h"

#include <memory>
#include <string>
#include <vector>

namespace kp::test {
namespace {

using V = std::vector<std::string>;
using RA = TKPRecordAction;

// Rows of (n, city, kind) in a memory data set walked by the report.
struct SkipperTest : TReportFixture {
    // Runs reports over small data sets and compares the printed texts, in page order, with the
    // expected sequence of records, headers and footers. The in-memory tests fill Set through
    // Rows, and Report reads it through Source; the sub-detail tests use SQLite queries in a
    // temporary folder instead. Handlers and groups are attached before Prepare, which walks the
    // data and lays out the pages that Texts, Bounds and Dump then read. The data has to outlive
    // the report that reads it, which fixes the order in the teardown.
    void SetUp() override {
        TReportFixture::SetUp();
        Set = std::make_unique<TMemDataSet>();
        Set->AddField("n", TFieldType::ftString);
        Set->AddField("city", TFieldType::ftString);
        Set->AddField("kind", TFieldType::ftString);
        Source.SetDataSet(Set.get());
        Report->SetDataSource(&Source);
    }
    void TearDown() override {
        TReportFixture::TearDown(); // the report goes before the data it reads
        Set.reset();
    }
    // Each row must hold three strings, for n, city and kind, as the indexes are not checked. The
    // set is opened only after the records are in; until then it counts as inactive.
    void Rows(const std::vector<V> &Rows) {
        for (const V &row : Rows)
            Set->AppendRecord({row[0], row[1], row[2]});
        Set->Open();
    }
    // The band's name is built from its pager's name, so details placed in different groups of one
    // report do not clash.
    TKPBand *Detail(TKPCustomPager *Pager, const std::string &Field = "n") {
        TKPBand *band = AddBand(Pager, TKPBandType::btDetail, 20, Pager->GetName() + "Detail");
        AddText(band, 0, 100, "", Field, &Source);
        return band;
    }
    // The header prints a field of the current record, while the footer prints a fixed text. In
    // the expected lists that text marks exactly where a run of equal keys was closed.
    void HeaderAndFooter(TKPCustomPager *Pager, const std::string &Field, const std::string &End) {
        AddText(AddBand(Pager, TKPBandType::btHeader, 20, Pager->GetName() + "Header"), 0, 100, "", Field,
                &Source);
        AddText(AddBand(Pager, TKPBandType::btFooter, 20, Pager->GetName() + "Footer"), 0, 100, End);
    }
    std::unique_ptr<TMemDataSet> Set;
    TDataSource Source;
};

TEST_F(SkipperTest, AnIgnoredFirstRecordOffersTheSecondAsNumberOne) {
    Rows({{"a", "", ""}, {"b", "", ""}, {"c", "", ""}});
    Detail(Report);
    V offered;
    Report->OnDataRecord = [&](TObject *, int recNo, int copyNo, bool &eof, RA &action) {
        // The handler is also called at the end of the data, where there is no record to note.
        if (eof)
            return;
        const std::string n = Set->FieldByName("n")->GetAsString();
        offered.push_back(n + std::to_string(recNo) + "." + std::to_string(copyNo));
        if (n == "a")
            action = RA::raIgnoreIt;
    };
    ASSERT_TRUE(Prepare());
    // Each entry is the value of n followed by record number and copy number. The ignored "a" uses
    // up no number, so "b" is offered as 1 again and "c" as 2.
    EXPECT_EQ((V{"a1.1", "b1.1", "c2.1"}), offered);
    EXPECT_EQ((V{"b", "c"}), Texts(1));
}

TEST_F(SkipperTest, ARetainedRecordRepeatsWithRisingCopyNumbers) {
    Rows({{"a", "", ""}, {"b", "", ""}});
    Detail(Report);
    V offered;
    Report->OnDataRecord = [&](TObject *, int recNo, int copyNo, bool &eof, RA &action) {
        if (eof)
            return;
        offered.push_back(Set->FieldByName("n")->GetAsString() + std::to_string(recNo) + "." +
                          std::to_string(copyNo));
        // Copies 1 to 3 ask for the record again; the fourth leaves the default action, which
        // prints it and moves on. Without the limit on copyNo the first record would repeat for
        // ever.
        if (recNo == 1 && copyNo < 4)
            action = RA::raUseAndRetain;
    };
    ASSERT_TRUE(Prepare());
    EXPECT_EQ((V{"a1.1", "a1.2", "a1.3", "a1.4", "b2.1"}), offered);
    EXPECT_EQ((V{"a", "a", "a", "a", "b"}), Texts(1));
}

TEST_F(SkipperTest, ABlankRecordPrintsEmptyAndComesBackUncounted) {
    Rows({{"a", "", ""}, {"b", "", ""}});
    Detail(Report);
    V offered;
    bool blanked = false;
    Report->OnDataRecord = [&](TObject *, int recNo, int copyNo, bool &eof, RA &action) {
        if (eof)
            return;
        offered.push_back(Set->FieldByName("n")->GetAsString() + std::to_string(recNo) + "." +
                          std::to_string(copyNo));
        // The blanked record comes back as 1.1, with the same numbers as before, so recNo and
        // copyNo cannot tell the second offer from the first. Without this flag it would be
        // blanked without end.
        if (!blanked) {
            blanked = true;
            action = RA::raBlankAndRetain;
        }
    };
    ASSERT_TRUE(Prepare());
    EXPECT_EQ((V{"a1.1", "a1.1", "b2.1"}), offered);
    EXPECT_EQ((V{"", "a", "b"}), Texts(1));
}

struct TRangeCase {
    // Becomes the suffix of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char *Name;
    TKPRecordRange Range;
    int RangeCount;
    V Printed;
};

class RangeTest : public SkipperTest, public ::testing::WithParamInterface<TRangeCase> {};

TEST_P(RangeTest, WalksTheRecordsOfItsRange) {
    Rows({{"1", "", ""}, {"2", "", ""}, {"3", "", ""}, {"4", "", ""}, {"5", "", ""}});
    Detail(Report);
    Report->SetRecordRange(GetParam().Range);
    Report->SetRangeCount(GetParam().RangeCount);
    // Leaves the data set on record 2 before the run. A range that starts at the current record
    // then prints "2" first, while rrAllRecords has to go back to the beginning to print "1".
    Set->First();
    Set->Next(); // the current record is the second
    ASSERT_TRUE(Prepare());
    EXPECT_EQ(GetParam().Printed, Texts(1));
}

// RangeCount matters in the last case: three records counted from the current one, 2, 3 and 4,
// although a fifth follows.
INSTANTIATE_TEST_SUITE_P(
    Ranges, RangeTest,
    ::testing::Values(TRangeCase{"All", TKPRecordRange::rrAllRecords, 0, {"1", "2", "3", "4", "5"}},
                      TRangeCase{"CurrentOnly", TKPRecordRange::rrCurrentOnly, 0, {"2"}},
                      TRangeCase{"UntilEof", TKPRecordRange::rrUntilEof, 0, {"2", "3", "4", "5"}},
                      TRangeCase{"NextN", TKPRecordRange::rrNextN, 3, {"2", "3", "4"}}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(SkipperTest, WithoutAnySourceThereIsNoDetail) {
    Report->SetDataSource(nullptr);
    Detail(Report);
    AddText(AddBand(Report, TKPBandType::btHeader, 20, "Header"), 0, 100, "head");
    EXPECT_EQ(0, Report->DataCount());
    ASSERT_TRUE(Prepare());
    // Having no records does not fail the preparation: the page is still made and its header
    // printed.
    EXPECT_EQ(V{"head"}, Texts(1));
}

TEST_F(SkipperTest, AnInactiveDataSetCountsNoRecords) {
    // Appended without calling Open, so the record exists but the set is inactive and the count
    // stays 0.
    Set->AppendRecord({"a", "", ""});
    Detail(Report);
    EXPECT_EQ(0, Report->DataCount());
    ASSERT_TRUE(Prepare());
    EXPECT_EQ(V{}, Texts(1));
    int asked = 0;
    // Attached after the run, so asked counts just the DataCount call below. The host's 7 replaces
    // the 0 of the inactive set.
    Report->OnDataCount = [&](TObject *, int &count) {
        ++asked;
        count = 7;
    };
    EXPECT_EQ(7, Report->DataCount());
    EXPECT_EQ(1, asked);
}

// --- Groups ------------------------------------------------------------------------------------

TEST_F(SkipperTest, AGroupPrintsHeaderAndFooterForEachKey) {
    Rows({{"1", "Lisbon", ""}, {"2", "Lisbon", ""}, {"3", "Porto", ""}});
    TKPGroup *group = AddGroup(Report, "City", "city");
    HeaderAndFooter(group, "city", "end");
    Detail(group);
    ASSERT_TRUE(Prepare());
    // The key changes at record 3, which closes Lisbon with its footer before the Porto header
    // prints. The end of the data closes the last group in the same way.
    EXPECT_EQ((V{"Lisbon", "1", "2", "end", "Porto", "3", "end"}), Texts(1));
}

TEST_F(SkipperTest, AnInnerGroupEndsWhenItsOuterGroupBreaks) {
    // The kind stays the same across the change of city.
    Rows({{"1", "Lisbon", "x"}, {"2", "Porto", "x"}, {"3", "Porto", "y"}});
    // The outer group has to close the inner one: kind is "x" on both sides of the change from
    // Lisbon to Porto, so comparing its own key would let it run on. Footers print from the inside
    // out, and both headers print again for Porto even though "x" is unchanged.
    TKPGroup *city = AddGroup(Report, "City", "city");
    HeaderAndFooter(city, "city", "city end");
    TKPGroup *kind = AddGroup(city, "Kind", "kind");
    HeaderAndFooter(kind, "kind", "kind end");
    Detail(kind);
    // The expected list has 13 bands of 20 pixels, 260 in all, and Texts(1) reads one page only.
    Report->GetPageSetup()->SetPaperHeight(150); // all on one page
    ASSERT_TRUE(Prepare());
    EXPECT_EQ((V{"Lisbon", "x", "1", "kind end", "city end", "Porto", "x", "2", "kind end", "y", "3",
                 "kind end", "city end"}),
              Texts(1));
}

TEST_F(SkipperTest, KeysOfSeveralFieldsCompareFieldByField) {
    // Joined without a separator both keys would read "123".
    Rows({{"1", "1", "23"}, {"2", "12", "3"}});
    // The empty name between the two semicolons is dropped: the key checked below has two parts,
    // not three.
    TKPGroup *group = AddGroup(Report, "Group1", "city;;kind");
    HeaderAndFooter(group, "n", "end");
    Detail(group);
    ASSERT_TRUE(Prepare());
    EXPECT_EQ((V{"1", "1", "end", "2", "2", "end"}), Texts(1));
    // After the run the group still holds the key of the last record.
    EXPECT_EQ((TKPGroupKey{"12", "3"}), group->GetKey());
}

TEST_F(SkipperTest, AMissingKeyFieldFailsThePreparationWithOneMessage) {
    Rows({{"1", "Lisbon", ""}});
    TKPGroup *group = AddGroup(Report, "Group1", "city;nope");
    Detail(group);
    // Has to exist before Prepare, so that the error ends up in its list. Comparing the whole list
    // also proves that the failure is reported once.
    TMessageCatcher messages;
    EXPECT_FALSE(Prepare());
    EXPECT_EQ(TKPReportState::rsAbout, Report->GetReportState());
    EXPECT_EQ(V{"Report1: Error while preparing report\rNot found: Group1.DataField \"nope\""},
              messages.Messages);
}

TEST_F(SkipperTest, FieldsAndFormulaExcludeEachOther) {
    // Setting either property clears the other, so the one set last decides how the group gets its
    // key.
    TKPGroup *group = AddGroup(Report, "Group1", "city");
    group->SetDataFormula("city + kind");
    EXPECT_EQ("", group->GetDataFields());
    group->SetDataFields("kind");
    EXPECT_EQ("", group->GetDataFormula());
    EXPECT_EQ("kind", group->GetDataFields());
}

// --- Sub-details -------------------------------------------------------------------------------

struct SubDetailTest : TReportFixture {
    // Declared before Db, because Db's initializer asks it for a path. Members are destroyed in
    // reverse order, so the database goes before the folder that holds its file.
    TTempFolder Temp;
    TCustomerDatabase Db{Temp.File("orders.sqlite")};
};

TEST_F(SubDetailTest, EachMasterRecordPrintsItsDetailsWithTheirOwnHeaderAndFooter) {
    Db.AddCustomer(1, "Ann", "Lisbon");
    Db.AddCustomer(2, "Bob", "Porto");
    Db.AddCustomer(3, "Cid", "Faro");
    Db.AddOrder(10, 1, "pen");
    Db.AddOrder(11, 1, "ink");
    Db.AddOrder(12, 3, "pad");
    TDataSource *customers = Db.Query("SELECT id, name FROM customer ORDER BY id");
    // The order query takes :customer from the id of the current customer, so it yields a new set
    // of rows whenever the report moves to the next one.
    TDataSource *orders = Db.Query("SELECT id, item FROM orders WHERE customer = :customer ORDER BY id",
                                   customers, "id", "customer");
    Report->SetDataSource(customers);
    AddText(AddBand(Report, TKPBandType::btDetail, 20, "Customer"), 0, 100, "", "name", customers);
    auto *sub = Create<TKPSubDetail>(Form);
    sub->SetName("Orders");
    // Given before the parent, so the sub-detail enters the report already far below the 20 pixel
    // customer band.
    sub->SetTop(1000000);
    sub->SetParent(Report);
    sub->SetDataSource(orders);
    AddText(AddBand(sub, TKPBandType::btHeader, 20, "OrdersHeader"), 0, 100, "items:");
    AddText(AddBand(sub, TKPBandType::btDetail, 20, "Order"), 20, 100, "", "item", orders);
    AddText(AddBand(sub, TKPBandType::btFooter, 20, "OrdersFooter"), 0, 100, "done");
    ASSERT_TRUE(Prepare());
    // Bob has no orders and gets neither "items:" nor "done": a sub-detail without records leaves
    // out its header and footer as well.
    EXPECT_EQ((V{"Ann", "items:", "pen", "ink", "done", "Bob", "Cid", "items:", "pad", "done"}), Texts(1));
    // The sub-detail counts its own details; the report counts its customers.
    EXPECT_EQ(1, sub->DetailCount);
    EXPECT_EQ(3, Report->DetailCount);
    ExpectDump(Dump(), "subdetail.txt");
}

// A sub-detail placed inside a customer's band: the customer's name at the band's top, the orders
// from the sub-detail's place downwards, the band growing to hold them (with the 10 pixels it
// keeps below the sub-detail), and page breaks as for any band.
struct InnerSubDetailTest : SubDetailTest {
    // Every third order goes to Cid, the others to Ann and none to Bob. Build(4) gives Ann 1, 2
    // and 4 and Cid 3; Build(24) gives Ann 16 rows and Cid 8.
    void Build(int Orders) {
        // One transaction around all inserts saves SQLite a commit for each row, and the rows are
        // committed before the queries below are made.
        Db.Connection->StartTransaction();
        Db.AddCustomer(1, "Ann", "Lisbon");
        Db.AddCustomer(2, "Bob", "Porto");
        Db.AddCustomer(3, "Cid", "Faro");
        for (int i = 1; i <= Orders; ++i)
            Db.AddOrder(i, i % 3 ? 1 : 3, "item " + std::to_string(i));
        Db.Connection->Commit();
        Customers = Db.Query("SELECT id, name FROM customer ORDER BY id");
        OrderSource = Db.Query("SELECT id, item FROM orders WHERE customer = :customer ORDER BY id",
                               Customers, "id", "customer");
        Customers->SetName("CustomersSource");
        OrderSource->SetName("OrdersSource");
        for (TComponent *c : {static_cast<TComponent *>(Customers), static_cast<TComponent *>(OrderSource)})
            Form->InsertComponent(c); // named on the form: a definition refers to them
        Parts = Report;
        Report->SetDataSource(Customers);
        TKPBand *customer = AddBand(Report, TKPBandType::btDetail, 60, "Customer");
        TTextBox *name = AddText(customer, 0, 100, "", "name", Customers);
        name->SetAlign(TKPControlAlign::faTop); // the sub-detail, aligned to the top too, below it
        name->SetHeight(20);
        auto *sub = Create<TKPSubDetail>(Report);
        sub->SetName("OrderList");
        sub->SetParent(customer);
        sub->SetHeight(30);
        sub->SetDataSource(OrderSource);
        AddText(AddBand(sub, TKPBandType::btDetail, 20, "Order"), 20, 100, "", "item", OrderSource);
        AddText(AddBand(Report, TKPBandType::btFooter, 20, "Footer"), 0, 100, "page end");
    }
    void TearDown() override {
        // Undoes the InsertComponent calls of Build before the base teardown runs. Both pointers
        // are still null if Build was never reached.
        for (TComponent *c : {static_cast<TComponent *>(Customers), static_cast<TComponent *>(OrderSource)})
            if (c)
                Form->RemoveComponent(c);
        SubDetailTest::TearDown();
    }
    TDataSource *Customers = nullptr;
    TDataSource *OrderSource = nullptr;
};

TEST_F(InnerSubDetailTest, ItsRowsPrintInsideTheBandThatGrowsToHoldThem) {
    Build(4);
    ASSERT_TRUE(Prepare());
    ExpectDump(TextDump(), "inner-subdetail.txt");
    ASSERT_EQ(2, PageCount());
    // Ann's band needs 20 pixels for the name, 3 x 20 for her orders and the 10 kept below, 90
    // instead of its designed 60. Cid's name moves to the second page together with his order, and
    // the footer prints on both pages.
    EXPECT_EQ((V{"Ann", "item 1", "item 2", "item 4", "Bob", "page end"}), Texts(1));
    EXPECT_EQ((V{"Cid", "item 3", "page end"}), Texts(2));
}

TEST_F(InnerSubDetailTest, ItsRowsBreakThePageAsAnyBand) {
    Build(24);
    ASSERT_TRUE(Prepare());
    ExpectDump(TextDump(), "inner-subdetail-pages.txt");
    EXPECT_EQ(4, PageCount());
}

TEST_F(InnerSubDetailTest, ADefinitionWithItLoadsAndPreparesTheSamePages) {
    Build(4);
    ASSERT_TRUE(Prepare());
    // Taken before the reload, which puts another object in Report; pointers into the first report
    // must not be used after it.
    const std::string built = Dump();
    const std::string text = ComponentToText(Report);
    EXPECT_TRUE(Contains(text, "object OrderList: TKPSubDetail")) << text;
    ReloadReport(text);
    ASSERT_NE(nullptr, Report);
    auto *sub = dynamic_cast<TKPSubDetail *>(Report->FindComponent("OrderList"));
    ASSERT_NE(nullptr, sub);
    // The sub-detail must come back inside the customer's band, not directly on the report, or its
    // rows would no longer print within that band.
    EXPECT_EQ("Customer", sub->GetParent()->GetName());
    Report->SetShowProgress(false);
    ASSERT_TRUE(Prepare());
    EXPECT_EQ(built, Dump());
}

// A group inside a band prints its run of equal keys there, under the band's own text.
TEST_F(SkipperTest, AGroupInsideABandPrintsItsRunThere) {
    Rows({{"1", "Lisbon", ""}, {"2", "Lisbon", ""}, {"3", "Porto", ""}});
    TKPBand *band = AddBand(Report, TKPBandType::btDetail, 40, "CityBand");
    AddText(band, 0, 100, "", "city", &Source)->SetHeight(20);
    auto *group = Create<TKPGroup>(Form);
    group->SetName("Inside");
    group->SetParent(band);
    EXPECT_EQ(band, group->GetParent()); // kept where it was put
    // Alignment is switched off before the bounds are set, so the group stays at (10, 20), just
    // under the 20 pixel city text.
    group->SetAlign(TKPControlAlign::faNone);
    group->SetBounds(10, 20, 200, 20);
    group->SetDataFields("city");
    Detail(group);
    ASSERT_TRUE(Prepare());
    // The inner group uses up both Lisbon records, so the band prints once per run of equal cities
    // and the next one starts at Porto.
    EXPECT_EQ((V{"Lisbon", "1", "2", "Porto", "3"}), Texts(1));
    // The first band starts at (38, 38). Its details lie at 38 + 10 = 48 across and 38 + 20 = 58
    // down, then at 78. The second detail ends at 98, where the Porto band begins, so the band
    // grew from 40 to 60 pixels.
    EXPECT_EQ((V{"38,38,138,58", "48,58,148,78", "48,78,148,98", "38,98,138,118", "48,118,148,138"}),
              Bounds(1, TKPGraphicKind::gkText));
}

} // namespace
} // namespace kp::test
