// Data sets over real SQLite files and in memory: iteration, field kinds and display texts, nulls,
// master/detail, driver errors and bound parameters.
#include "platform/DB.h"
#include "platform/MemDataSet.h"
#include "platform/SQLDataSet.h"
#include "platform/Streaming.h"
#include "tests/support/KPTestText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <unistd.h>

using namespace kp;

namespace {

// A 1x1 24-bit BMP: the blob the orders table carries.
std::string TinyBmp() {
    const unsigned char bytes[] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0,  0, 54, 0, 0, 0, 40, 0, 0,   0, 1, 0,
                                   0,   0,   1,  0, 0, 0, 1, 0, 24, 0, 0,  0, 0, 0, 4,  0, 0,   0, 0, 0,
                                   0,   0,   0,  0, 0, 0, 0, 0, 0,  0, 0,  0, 0, 0, 0,  0, 255, 0};
    // The length is passed because the picture holds zero bytes: a string built from the bare
    // pointer would end at the first of them. FieldKindsAndDisplayTexts compares the whole value
    // with what comes back from the database.
    return std::string(reinterpret_cast<const char *>(bytes), sizeof bytes);
}

class SQLiteFixture : public ::testing::Test {
protected:
    void SetUp() override {
        FPath = "/tmp/kp-dbtest-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".sqlite";
        std::remove(FPath.c_str());
        Connection = std::make_unique<TSQLConnection>();
        Connection->SetDatabaseName(FPath);
        Connection->ExecSQL(
            "CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT, city TEXT, credit REAL)");
        Connection->ExecSQL("CREATE TABLE orders (id INTEGER PRIMARY KEY, customer_id INTEGER, placed TEXT, "
                            "amount REAL, paid BOOLEAN, picture BLOB)");
        const std::vector<std::vector<TVariant>> customers = {
            {1, "Ann", "Lisbon", 1500.5}, {2, "Bob", TVariant::Null(), 0.0}, {3, "Cid", "Paris", -20.25}};
        for (const auto &c : customers)
            Connection->ExecSQL("INSERT INTO customers VALUES (:id, :name, :city, :credit)",
                                {{"id", c[0]}, {"name", c[1]}, {"city", c[2]}, {"credit", c[3]}});
        const std::vector<std::vector<TVariant>> orders = {
            {10, 1, "2024-01-05", 12.5, true, TinyBmp()},
            {11, 1, "2024-02-29 13:45:00", 1234.567, false, TVariant::Null()},
            {12, 3, TVariant::Null(), TVariant::Null(), TVariant::Null(), TVariant::Null()}};
        for (const auto &o : orders)
            Connection->ExecSQL("INSERT INTO orders VALUES (:id, :cid, :placed, :amount, :paid, :picture)",
                                {{"id", o[0]},
                                 {"cid", o[1]},
                                 {"placed", o[2]},
                                 {"amount", o[3]},
                                 {"paid", o[4]},
                                 {"picture", o[5]}});
    }
    void TearDown() override {
        Connection.reset();
        std::remove(FPath.c_str());
    }
    std::unique_ptr<TSQLDataSet> Query(const std::string &sql) {
        auto set = std::make_unique<TSQLDataSet>();
        set->SetConnection(Connection.get());
        set->SetSQL(sql);
        return set;
    }
    // The customers, open, and their orders following them.
    struct TMasterDetail {
        std::unique_ptr<TSQLDataSet> Master;
        std::unique_ptr<TDataSource> Source;
        std::unique_ptr<TSQLDataSet> Detail;
    };
    TMasterDetail MasterDetail() {
        TMasterDetail sets{Query("SELECT id, name FROM customers ORDER BY id"),
                           std::make_unique<TDataSource>(),
                           Query("SELECT id FROM orders WHERE customer_id = :customer_id ORDER BY id")};
        sets.Source->SetDataSet(sets.Master.get());
        sets.Detail->SetMasterSource(sets.Source.get());
        sets.Detail->SetMasterFields("id");
        sets.Detail->SetDetailFields("customer_id");
        sets.Master->Open();
        sets.Detail->Open();
        return sets;
    }
    std::unique_ptr<TSQLConnection> Connection;

private:
    std::string FPath;
};

// Starts from First whatever the set's position and leaves the set at Eof, so a caller that wants
// a record afterwards has to call First again. The field is looked up anew for each record,
// without regard to case.
std::vector<std::string> Column(TDataSet &set, const std::string &field) {
    std::vector<std::string> texts;
    for (set.First(); !set.Eof(); set.Next())
        texts.push_back(set.FieldByName(field)->GetDisplayText());
    return texts;
}

} // namespace

TEST_F(SQLiteFixture, IteratesInOrderAndStopsAtEof) {
    auto set = Query("SELECT id, name FROM customers ORDER BY id");
    set->Open();
    EXPECT_EQ(Column(*set, "name"), (std::vector<std::string>{"Ann", "Bob", "Cid"}));
    EXPECT_TRUE(set->Eof());
    // Walking again starts over, also on a forward-only query.
    EXPECT_EQ(Column(*set, "NAME"), (std::vector<std::string>{"Ann", "Bob", "Cid"}));
}

// The count comes from the database for the run the set is on: its parameters, its master's
// current record, a statement ending in a comment or a semicolon.
TEST_F(SQLiteFixture, RecordCountCountsTheCurrentRun) {
    auto set = Query("SELECT id FROM customers WHERE id >= :low -- from low up\n;");
    set->SetParam("low", 2);
    set->Open();
    EXPECT_EQ(2, set->GetRecordCount());
    set->Close();
    set->SetParam("low", 4);
    set->Open();
    EXPECT_EQ(0, set->GetRecordCount());
    const TMasterDetail sets = MasterDetail();
    std::vector<int> counts;
    for (; !sets.Master->Eof(); sets.Master->Next())
        counts.push_back(sets.Detail->GetRecordCount());
    EXPECT_EQ((std::vector<int>{2, 0, 1}), counts);
    auto all = Query("SELECT * FROM customers");
    all->Open();
    EXPECT_EQ(3, all->GetRecordCount());
}

// random() tells a run of the query from the next one.
TEST_F(SQLiteFixture, FirstRunsAgainOnlyWhenTheSetMovedOrItsParametersChanged) {
    // Each run draws new numbers, so an equal draw means that the same run is still being read.
    // The numbers are 64-bit, which makes a chance match between two runs negligible.
    auto set = Query("SELECT id, random() AS draw FROM customers WHERE id >= :low ORDER BY id");
    set->SetParam("low", 1);
    set->Open();
    const auto draw = [&] { return set->FieldByName("draw")->GetAsString(); };
    const std::string opened = draw();
    // The set still stands on the record that Open fetched, so First has nothing to do. Running
    // the query again here would change the draw.
    set->First();
    EXPECT_EQ(draw(), opened);
    EXPECT_EQ(set->GetRecNo(), 1);
    EXPECT_TRUE(set->Bof());
    // After this step the first row is behind a cursor that cannot go back, so the following First
    // has to run the query again and gets another draw.
    set->Next();
    set->First();
    const std::string walked = draw();
    EXPECT_NE(walked, opened);
    EXPECT_EQ(set->FieldByName("id")->GetAsInteger(), 1);
    // The new value counts from the next First on: with low at 2 the run begins at id 2, although
    // the set had not moved since the last First.
    set->SetParam("low", 2);
    set->First();
    EXPECT_EQ(set->FieldByName("id")->GetAsInteger(), 2);
    // An empty run stays empty without running again; a new parameter finds rows again.
    set->SetParam("low", 9);
    set->First();
    EXPECT_TRUE(set->Eof());
    set->First();
    EXPECT_TRUE(set->Eof());
    set->SetParam("low", 3);
    set->First();
    EXPECT_EQ(set->FieldByName("id")->GetAsInteger(), 3);
}

TEST_F(SQLiteFixture, FirstRecordThatFailsFailsAgain) {
    Connection->ExecSQL("CREATE TABLE odd (n INTEGER, qty INTEGER)");
    Connection->ExecSQL("INSERT INTO odd VALUES (1, 5), (2, 6)");
    // The column is declared INTEGER, so the undeclared field becomes a Largeint. The 5 of the
    // first record fits it, and the opening succeeds.
    auto set = Query("SELECT qty FROM odd ORDER BY n");
    set->Open();
    set->Next();
    // An INTEGER column keeps 1.5 as a real number because converting it would lose the fraction.
    // The open set has moved on, so First must run the query again and then meets this value.
    Connection->ExecSQL("UPDATE odd SET qty = 1.5 WHERE n = 1");
    EXPECT_THROW(set->First(), EDatabaseError);
    // The failed First must not leave the set looking as if it stood unmoved on its first record.
    // Otherwise this second call would find nothing to do and return quietly.
    EXPECT_THROW(set->First(), EDatabaseError);
}

TEST_F(SQLiteFixture, TextCellsKeepEveryCharacter) {
    // The samples mix ASCII with UTF-8 sequences of two, three and four bytes. A four-byte
    // character takes two units in UTF-16, so a conversion that counts one unit per character
    // would cut or shift the text after it.
    const std::vector<std::string> texts = {"",
                                            "plain ASCII ~",
                                            "caf\xC3\xA9 \xC3\xBC",
                                            "\xE2\x82\xAC 5",
                                            "\xE6\x97\xA5\xE6\x9C\xAC",
                                            "\xF0\x9F\x98\x80 after a pair",
                                            "ASCII first, then \xC3\xA9"};
    Connection->ExecSQL("CREATE TABLE texts (n INTEGER, t TEXT)");
    for (size_t i = 0; i < texts.size(); ++i)
        Connection->ExecSQL("INSERT INTO texts VALUES (:n, :t)",
                            {{"n", static_cast<int>(i)}, {"t", texts[i]}});
    auto set = Query("SELECT t FROM texts ORDER BY n");
    set->Open();
    // The loop starts without First, since Open already stands on the first record.
    std::vector<std::string> read;
    for (; !set->Eof(); set->Next())
        read.push_back(set->FieldByName("t")->GetAsString());
    EXPECT_EQ(read, texts);
}

// Without a row there is still a field list: the columns come from the query itself, so a field
// can be found and read although no record was ever fetched.
TEST_F(SQLiteFixture, EmptyResultIsEofAtOnce) {
    auto set = Query("SELECT * FROM customers WHERE id > 100");
    set->Open();
    EXPECT_TRUE(set->Eof());
    EXPECT_TRUE(set->IsEmpty());
    // Null, not unassigned: an expression naming the field finds it and reads Null.
    EXPECT_EQ(set->FieldByName("name")->GetValue().VarType(), TVarType::varNull);
    EXPECT_EQ(set->FieldByName("name")->GetDisplayText(), "");
}

TEST_F(SQLiteFixture, LargeIntegersAndDatesSurvive) {
    // 5000000000 is above 4294967296, the number of values 32 bits can hold, so a step that
    // narrowed the id would change it. The condition id > 100 below leaves out the fixture's
    // orders 10 to 12.
    Connection->ExecSQL(
        "INSERT INTO orders (id, customer_id, placed) VALUES (:id, 1, :placed)",
        {{"id", int64_t(5000000000)}, {"placed", TVariant::DateTime(EncodeDate(2024, 7, 1))}});
    auto set = Query("SELECT id, placed FROM orders WHERE id > 100");
    set->AddField("id", TFieldType::ftLargeint);
    set->AddField("placed", TFieldType::ftDate);
    set->Open();
    ASSERT_FALSE(set->Eof());
    EXPECT_EQ(set->FieldByName("id")->GetAsLargeInt(), int64_t(5000000000));
    EXPECT_EQ(set->FieldByName("id")->GetDisplayText(), "5000000000");
    EXPECT_DOUBLE_EQ(set->FieldByName("placed")->GetAsDateTime(), EncodeDate(2024, 7, 1));
}

TEST_F(SQLiteFixture, DateParametersIgnoreTheLocalZone) {
    // A summer date bound in a zone with daylight saving must keep its day and hour.
    const char *old = getenv("TZ");
    // The value is copied because the pointer from getenv may no longer hold it once setenv has
    // changed the variable. The separate test of the pointer when restoring tells an unset
    // variable from an empty one.
    const std::string saved = old ? old : "";
    setenv("TZ", "Europe/Lisbon", 1);
    tzset();
    Connection->ExecSQL("CREATE TABLE stamps (at TEXT)");
    // Lisbon is one hour ahead of UTC in July. A conversion to UTC on the way would turn 00:30 on
    // 1 July into 23:30 on 30 June, so half past midnight shows a wrong day as well as a wrong
    // hour.
    Connection->ExecSQL("INSERT INTO stamps VALUES (:at)",
                        {{"at", TVariant::DateTime(EncodeDate(2024, 7, 1) + EncodeTime(0, 30, 0, 0))}});
    auto set = Query("SELECT at FROM stamps");
    set->AddField("at", TFieldType::ftDateTime);
    set->Open();
    // The value is read while the changed zone is still in force, so reading is covered as well as
    // binding. It is compared after the zone is restored.
    const double at = set->FieldByName("at")->GetAsDateTime();
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    EXPECT_DOUBLE_EQ(at, EncodeDate(2024, 7, 1) + EncodeTime(0, 30, 0, 0));
}

TEST_F(SQLiteFixture, ClosedSetListsTheColumnsItWouldDeliver) {
    auto set = Query("SELECT id, name AS customer FROM customers");
    TStringList names;
    // Asking for the names must not leave the set open, as the check of GetActive shows. An alias
    // counts as the column's name, so the second one is customer and not name.
    set->GetFieldNames(&names);
    EXPECT_EQ(names.GetText(), "id\r\ncustomer\r\n");
    EXPECT_FALSE(set->GetActive());
    set->AddField("id", TFieldType::ftInteger);
    // The call replaces what the list held instead of adding to it. With a field declared, the
    // list is that of the declared fields, and the query's other column drops out.
    set->GetFieldNames(&names);
    EXPECT_EQ(names.GetText(), "id\r\n");
}

TEST_F(SQLiteFixture, FieldKindsAndDisplayTexts) {
    auto set = Query("SELECT id, customer_id, placed, amount, paid, picture FROM orders ORDER BY id");
    set->AddField("id", TFieldType::ftInteger);
    set->AddField("placed", TFieldType::ftDateTime);
    // AddField returns the base class, and a currency field is a TFloatField. The cast is needed
    // to reach SetDisplayFormat further down.
    auto *amount = static_cast<TFloatField *>(set->AddField("amount", TFieldType::ftCurrency));
    set->AddField("paid", TFieldType::ftBoolean);
    set->AddField("picture", TFieldType::ftGraphic);
    // Declared fields are found while the set is closed, and are the set's whole field list.
    ASSERT_NE(set->FindField("Amount"), nullptr);
    EXPECT_EQ(set->FindField("nosuch"), nullptr);
    set->Open();
    // The query delivers six columns but five fields were declared. The undeclared customer_id
    // gets no field, and the order of declaration need not match the query.
    EXPECT_EQ(set->FieldCount(), 5);
    EXPECT_EQ(set->FindField("customer_id"), nullptr);
    EXPECT_EQ(Column(*set, "amount"), (std::vector<std::string>{"$12.50", "$1,234.57", ""}));
    EXPECT_EQ(Column(*set, "paid"), (std::vector<std::string>{"True", "False", ""}));
    // The display text of a picture is a marker and not its content: capitals when there is data,
    // as in order 10, and mixed case when it is null, as in orders 11 and 12.
    EXPECT_EQ(Column(*set, "picture"), (std::vector<std::string>{"(GRAPHIC)", "(Graphic)", "(Graphic)"}));
    // The mask takes the place of the currency form on the open set: 1234.567 was $1,234.57 and
    // becomes 1234.6. A null stays an empty text under either form.
    amount->SetDisplayFormat("0.0");
    EXPECT_EQ(Column(*set, "amount"), (std::vector<std::string>{"12.5", "1234.6", ""}));

    // The walks above left the set at Eof, so it has to return to order 10 before single values
    // are read. The pointer placed taken next stays good across Next and then shows order 11.
    set->First();
    auto *placed = set->FieldByName("placed");
    EXPECT_EQ(placed->GetDataType(), TFieldType::ftDateTime);
    EXPECT_DOUBLE_EQ(placed->GetAsDateTime(), EncodeDate(2024, 1, 5));
    // In these masks nn stands for minutes, as mm is the month. A day stored without a time reads
    // as midnight, hence 00:00.
    static_cast<TDateTimeField *>(placed)->SetDisplayFormat("yyyy-mm-dd hh:nn");
    EXPECT_EQ(placed->GetDisplayText(), "2024-01-05 00:00");
    EXPECT_EQ(static_cast<TBlobField *>(set->FieldByName("picture"))->GetBlobData(), TinyBmp());
    EXPECT_EQ(set->FieldByName("id")->GetAsInteger(), 10);
    set->Next();
    EXPECT_EQ(placed->GetDisplayText(), "2024-02-29 13:45");
    EXPECT_EQ(set->FieldByName("picture")->GetValue().VarType(), TVarType::varNull);
}

TEST_F(SQLiteFixture, AutomaticFieldsFollowTheDriverKinds) {
    // ON 0 matches no order, so each customer appears once with a null picture. The id needs its
    // table's prefix because both tables have one, yet the field is called plain id.
    auto set = Query("SELECT c.id, name, credit, picture FROM customers c LEFT JOIN orders o ON 0");
    set->Open();
    // SQLite's integers are 64-bit whatever the column declares.
    EXPECT_EQ(set->FieldByName("id")->GetDataType(), TFieldType::ftLargeint);
    EXPECT_EQ(set->FieldByName("name")->GetDataType(), TFieldType::ftString);
    EXPECT_EQ(set->FieldByName("credit")->GetDataType(), TFieldType::ftFloat);
    EXPECT_EQ(set->FieldByName("credit")->GetDisplayText(), "1500.5");
    EXPECT_EQ(set->FieldByName("id")->GetDisplayLabel(), "id");
    TStringList names;
    set->GetFieldNames(&names);
    EXPECT_EQ(names.GetText(), "id\r\nname\r\ncredit\r\npicture\r\n");
    set->Close();
    // Fields the set made for itself go with the closing.
    EXPECT_EQ(set->FindField("name"), nullptr);
}

TEST_F(SQLiteFixture, NullsReadAsNullAndEmptyText) {
    auto set = Query("SELECT city FROM customers WHERE id = 2");
    set->Open();
    TField *city = set->FieldByName("city");
    EXPECT_TRUE(city->IsNull());
    EXPECT_TRUE(city->GetValue().IsNull());
    EXPECT_EQ(city->GetAsString(), "");
    // A null reads as 0 when asked for as an integer, so a caller that must tell it from a real
    // zero has to ask IsNull first.
    EXPECT_EQ(city->GetAsInteger(), 0);
}

TEST_F(SQLiteFixture, DetailFollowsMaster) {
    const TMasterDetail sets = MasterDetail();
    TSQLDataSet *master = sets.Master.get();
    TSQLDataSet *detail = sets.Detail.get();
    std::vector<std::string> seen;
    for (master->First(); !master->Eof(); master->Next()) {
        std::string ids;
        for (; !detail->Eof(); detail->Next())
            ids += detail->FieldByName("id")->GetAsString() + " ";
        seen.push_back(master->FieldByName("name")->GetAsString() + ": " + ids);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Ann: 10 11 ", "Bob: ", "Cid: 12 "}));
}

// A report's closing bands read the record before the one that ended a group: the set shows it
// for a while, its details follow, and the walk goes on where it was.
TEST_F(SQLiteFixture, ALookBackShowsThePreviousRecordUntilItEnds) {
    const TMasterDetail sets = MasterDetail();
    TSQLDataSet *master = sets.Master.get();
    TSQLDataSet *detail = sets.Detail.get();
    const auto name = [&] { return master->FieldByName("name")->GetAsString(); };
    EXPECT_FALSE(master->BeginLookBack()); // nothing before the first record
    master->Next();
    master->Next();
    ASSERT_TRUE(master->BeginLookBack());
    EXPECT_EQ("Bob", name());
    EXPECT_EQ(2, master->GetRecNo());
    EXPECT_TRUE(detail->Eof());            // Bob has no orders
    EXPECT_FALSE(master->BeginLookBack()); // one record back at most
    master->EndLookBack();
    EXPECT_EQ("Cid", name());
    EXPECT_EQ(3, master->GetRecNo());
    EXPECT_EQ("12", detail->FieldByName("id")->GetAsString());
    // Past the end the last record stays current; moving ends a look back first.
    master->Next();
    EXPECT_TRUE(master->Eof());
    EXPECT_EQ("Cid", name());
    ASSERT_TRUE(master->BeginLookBack());
    master->First();
    EXPECT_EQ("Ann", name());
    EXPECT_FALSE(master->BeginLookBack());
}

TEST_F(SQLiteFixture, DriverErrorsCarryTheDriverMessage) {
    const struct {
        const char *sql;
        const char *message;
    } cases[] = {
        {"SELEC * FROM customers", "syntax error"},
        {"SELECT * FROM nosuchtable", "no such table: nosuchtable"},
        {"SELECT nosuchcolumn FROM customers", "no such column: nosuchcolumn"},
    };
    for (const auto &c : cases) {
        auto set = Query(c.sql);
        try {
            set->Open();
            ADD_FAILURE() << c.sql << ": no error";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(Contains(std::string(e.what()), c.message)) << e.what();
        }
        EXPECT_FALSE(set->GetActive()) << c.sql;
    }
    auto declared = Query("SELECT id FROM customers");
    declared->SetName("Customers");
    declared->AddField("nosuch", TFieldType::ftString);
    EXPECT_THROW(declared->Open(), EDatabaseError);
    declared->ClearFields();
    declared->Open();
    try {
        declared->FieldByName("nosuch");
        FAIL() << "no error";
    } catch (const EDatabaseError &e) {
        EXPECT_STREQ(e.what(), "Customers: Field 'nosuch' not found");
    }
}

TEST_F(SQLiteFixture, ParametersAreBoundNotPasted) {
    // Pasted into the statement, the apostrophe would end the literal and the rest would run as
    // SQL. Bound, it is stored and compared as plain text.
    const std::string tricky = "O'Brien'); DROP TABLE customers; --";
    Connection->ExecSQL("INSERT INTO customers (id, name) VALUES (:id, :name)",
                        {{"id", 4}, {"name", tricky}});
    auto set = Query("SELECT name FROM customers WHERE name = :name");
    // Parameter names match without regard to case, so NAME fills :name.
    set->SetParam("NAME", tricky);
    set->Open();
    ASSERT_FALSE(set->Eof());
    EXPECT_EQ(set->FieldByName("name")->GetAsString(), tricky);
    auto count = Query("SELECT count(*) AS n FROM customers");
    count->Open();
    // Three customers from the fixture and the one inserted here make four, which also proves that
    // the table is still there.
    EXPECT_EQ(count->FieldByName("n")->GetAsInteger(), 4);
}

TEST_F(SQLiteFixture, CommentsAndLiteralsHoldNoParameters) {
    const char *queries[] = {
        "SELECT name FROM customers -- don't\nWHERE id = :id",
        "SELECT name FROM customers /* it's :id */ WHERE id = :id",
        "SELECT name FROM customers WHERE id = :id AND name <> ':id' -- what? :other",
        "SELECT `name` FROM customers WHERE id = :id OR id = :id + 10",
        "/* [x] \"y */ SELECT name FROM customers WHERE id = :ID",
        // However many placeholders a comment holds, none of them counts.
        "SELECT name /* :y :w */ FROM customers -- :z :v :u\nWHERE id = :id",
        "SELECT name FROM customers /* :a :b :c :d */ WHERE id = :id /* :e, ':f' */ AND name <> 'x:g'",
        "-- :a ':b'\n-- :c [:d]\nSELECT name FROM customers WHERE id = :id -- :e :f",
    };
    for (const char *sql : queries) {
        auto set = Query(sql);
        set->SetParam("id", 2);
        try {
            set->Open();
            EXPECT_EQ(Column(*set, "name"), std::vector<std::string>{"Bob"}) << sql;
        } catch (const EDatabaseError &e) {
            ADD_FAILURE() << sql << ": " << e.what();
        }
    }
    Connection->ExecSQL("INSERT INTO customers (id, name) -- don't\nVALUES (:id, ':id' || :name)",
                        {{"id", 7}, {"name", "x"}});
    auto set = Query("SELECT name FROM customers WHERE id = 7");
    set->Open();
    EXPECT_EQ(set->FieldByName("name")->GetAsString(), ":idx");
}

TEST_F(SQLiteFixture, DuplicateColumnNamesAllBecomeFields) {
    // Both columns are called id, and the later one gets a number: id is the customer's and id_1
    // the order's. The joined rows are 1 with 10, 1 with 11 and 3 with 12.
    auto join =
        Query("SELECT c.id, o.id FROM customers c JOIN orders o ON o.customer_id = c.id ORDER BY o.id");
    TStringList names;
    join->GetFieldNames(&names);
    EXPECT_EQ(names.GetText(), "id\r\nid_1\r\n");
    join->Open();
    EXPECT_EQ(Column(*join, "id"), (std::vector<std::string>{"1", "1", "3"}));
    EXPECT_EQ(Column(*join, "id_1"), (std::vector<std::string>{"10", "11", "12"}));
    // A later column already named like a renamed one makes the next free name.
    auto literal = Query("SELECT 1 AS a, 2 AS a_1, 3 AS A, 4 AS b");
    literal->Open();
    std::string seen;
    for (const auto &field : literal->Fields())
        seen += field->GetFieldName() + "=" + field->GetAsString() + " ";
    EXPECT_EQ(seen, "a=1 a_1=2 A_2=3 b=4 ");
    // A declared field takes a duplicate by its unique name.
    auto declared = Query("SELECT c.id, o.id FROM customers c JOIN orders o ON o.customer_id = c.id");
    declared->AddField("id_1", TFieldType::ftInteger);
    declared->Open();
    EXPECT_EQ(declared->FieldCount(), 1);
    EXPECT_EQ(declared->FieldByName("id_1")->GetAsInteger(), 10);
}

// SQLite keeps what it is given whatever the column declares: a cell its field cannot take stops
// the walk with the field, the record and the value, and the last good record stays current.
TEST_F(SQLiteFixture, CellsTheFieldCannotTakeAreNamed) {
    // The column's INTEGER type converts what it can without loss: '42' is stored as the number
    // 42. The text 'abc', the blob, 1e300 and 1.5 stay as they are, and the Largeint field has to
    // refuse them.
    Connection->ExecSQL("CREATE TABLE odd (n INTEGER, qty INTEGER)");
    Connection->ExecSQL("INSERT INTO odd VALUES (1, 5), (2, 'abc'), (3, x'0102'), (4, 1e300), (5, 1.5), "
                        "(6, '42'), (7, -7)");
    const char *outcomes[] = {
        "5",
        "Field 'qty' of record 2 holds 'abc', which is no Largeint value",
        "Field 'qty' of record 3 holds 2 bytes of binary data, which is no Largeint value",
        "Field 'qty' of record 4 holds 1E300 (Double), which is no Largeint value",
        "Field 'qty' of record 5 holds 1.5 (Double), which is no Largeint value",
        "42",
        "-7",
    };
    auto set = Query("SELECT n, qty FROM odd ORDER BY n");
    set->SetName("Odd");
    set->Open();
    std::vector<std::string> seen{set->FieldByName("qty")->GetDisplayText()};
    std::string current;
    // Each pass adds one entry, a value or a message, so the loop ends after seven. A failed Next
    // still uses up its row: the following call goes on to the next one instead of meeting the
    // same cell again.
    while (seen.size() < std::size(outcomes)) {
        try {
            set->Next();
            seen.push_back(set->FieldByName("qty")->GetDisplayText());
            // Set after a good step, this holds the n of the last good record. During the failures
            // of records 2 to 5 it is still empty, which stands for the record that Open
            // delivered, n = 1.
            current = set->FieldByName("n")->GetAsString();
        } catch (const EDatabaseError &e) {
            const std::string message = e.what();
            seen.push_back(message.starts_with("Odd: ") ? message.substr(5) : message);
            EXPECT_EQ(set->FieldByName("n")->GetAsString(), current.empty() ? "1" : current);
        }
    }
    EXPECT_EQ(seen, std::vector<std::string>(std::begin(outcomes), std::end(outcomes)));
    set->Next();
    EXPECT_TRUE(set->Eof());
    // On the first record the opening fails, and the set stays closed.
    auto first = Query("SELECT qty FROM odd WHERE n = 5");
    try {
        first->Open();
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError &e) {
        // The record number counts within the result, so the row with n = 5 is record 1 here. The
        // set has no name, and its message starts without a prefix. The kind is Largeint although
        // the single value is a real, so it comes from the column and not from the cell.
        EXPECT_STREQ(e.what(), "Field 'qty' of record 1 holds 1.5 (Double), which is no Largeint value");
    }
    EXPECT_FALSE(first->GetActive());
}

TEST_F(SQLiteFixture, DeclaredFieldsTakeValuesThatConvertWithoutLoss) {
    Connection->ExecSQL("CREATE TABLE mixed (t TEXT, r REAL)");
    // The first row converts exactly: the text '42' to 42 and 3.0 to 3. In the second row the
    // message names r, so the leading space in ' 7' is no obstacle, while 2.5 would lose its half.
    Connection->ExecSQL("INSERT INTO mixed VALUES ('42', 3.0), (' 7', 2.5)");
    auto set = Query("SELECT t, r FROM mixed");
    set->AddField("t", TFieldType::ftInteger);
    set->AddField("r", TFieldType::ftInteger);
    set->Open();
    EXPECT_EQ(set->FieldByName("t")->GetValue().VarType(), TVarType::varInteger);
    EXPECT_EQ(set->FieldByName("t")->GetAsInteger(), 42);
    EXPECT_EQ(set->FieldByName("r")->GetDisplayText(), "3");
    try {
        set->Next();
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError &e) {
        EXPECT_STREQ(e.what(), "Field 'r' of record 2 holds 2.5 (Double), which is no Integer value");
    }
}

TEST(SQLParameterNames, SkipsQuotesCommentsAndCasts) {
    // A name is listed once, in the spelling and place of its first use: :a occurs twice, and :B
    // keeps its capital. The doubled quote in it''s does not end the literal, the two colons of
    // x::int are a cast, and a line comment ends at the line break, so the text after it counts
    // again.
    EXPECT_EQ(
        SQLParameterNames("SELECT ':no', 'it''s :no', \":no\", `:no` FROM t WHERE a = :a AND b = :B -- :c\n"
                          " AND x::int = :a /* :d */ AND e = :e_1 -- it's"),
        (std::vector<std::string>{"a", "B", "e_1"}));
}

TEST(SQLConnection, BadDriverAndUnopenableFile) {
    TSQLConnection connection;
    connection.SetDriverName("QNOSUCH");
    EXPECT_THROW(connection.Open(), EDatabaseError);
    TSQLConnection unopenable;
    unopenable.SetDatabaseName("/nonexistent-folder/x.sqlite");
    unopenable.SetPassword("secret-password");
    try {
        unopenable.Open();
        FAIL() << "no error";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(Lacks(std::string(e.what()), "secret-password"));
    }
}

TEST(SQLConnection, PasswordStaysOutOfTheFormFile) {
    TComponent owner(nullptr);
    auto *connection = new TSQLConnection(&owner);
    connection->SetName("Db");
    connection->SetUserName("reporter");
    connection->SetPassword("secret-password");
    const std::string text = ComponentToText(&owner);
    EXPECT_TRUE(Contains(text, "reporter")) << text;
    EXPECT_TRUE(Lacks(text, "secret-password")) << text;
}

TEST(SQLConnection, FreeingTheConnectionClosesItsSets) {
    auto connection = std::make_unique<TSQLConnection>();
    connection->SetDatabaseName(":memory:");
    TSQLDataSet set;
    set.SetConnection(connection.get());
    set.SetSQL("SELECT 1 AS one");
    set.Open();
    EXPECT_EQ(set.FieldByName("one")->GetAsInteger(), 1);
    // The connection is freed while the set is open and still refers to it. The set has to close
    // and drop its pointer, after which Open raises an error instead of using a freed object.
    connection.reset();
    EXPECT_FALSE(set.GetActive());
    EXPECT_EQ(set.GetConnection(), nullptr);
    EXPECT_THROW(set.Open(), EDatabaseError);
}

namespace {

// Builds the set closed, with the fields first because the cells of a record are matched to them
// by position. A date may be given as text, as for Ann, or as a date number, as for Cid.
std::unique_ptr<TMemDataSet> MemCustomers() {
    auto set = std::make_unique<TMemDataSet>();
    set->AddField("id", TFieldType::ftInteger);
    set->AddField("name", TFieldType::ftString);
    set->AddField("credit", TFieldType::ftCurrency);
    set->AddField("since", TFieldType::ftDate);
    set->AppendRecord({1, "Ann", 1500.5, "2020-03-01"});
    set->AppendRecord({2, "Bob", TVariant::Null(), TVariant::Null()});
    set->AppendRecord({3, "Cid", -20.25, EncodeDate(2021, 12, 31)});
    return set;
}

} // namespace

TEST(MemDataSet, IteratesAndFormatsAsTheSQLSet) {
    auto set = MemCustomers();
    set->Open();
    EXPECT_EQ(set->GetRecordCount(), 3);
    EXPECT_EQ(Column(*set, "name"), (std::vector<std::string>{"Ann", "Bob", "Cid"}));
    EXPECT_EQ(Column(*set, "credit"), (std::vector<std::string>{"$1,500.50", "", "($20.25)"}));
    static_cast<TDateTimeField *>(set->FieldByName("since"))->SetDisplayFormat("dd/mm/yyyy");
    EXPECT_EQ(Column(*set, "since"), (std::vector<std::string>{"01/03/2020", "", "31/12/2021"}));
    // A record needs a value for each field, so one value for four fields is refused. In the next
    // line the count is right, but the text for credit is no number.
    EXPECT_THROW(set->AppendRecord({1}), EDatabaseError);
    EXPECT_THROW(set->AppendRecord({4, "Dee", "not a number", TVariant::Null()}), Exception);
}

// A value an integer field cannot hold exactly is refused when appended, never rounded.
TEST(MemDataSet, IntegerFieldsTakeWholeNumbersOnly) {
    // A value passes when it is whole and fits 32 bits, whatever type brings it: the text 7, the
    // currency 4 and the real 3.0 do. The power 2 to the 40th is whole but too large.
    const struct {
        TVariant value;
        const char *stored; // nullptr: refused
    } cases[] = {
        {2.5, nullptr},
        {-0.5, nullptr},
        {TVariant::Currency(1.25), nullptr},
        {"1.5", nullptr},
        {1e300, nullptr},
        {3.0, "3"},
        {"7", "7"},
        {TVariant::Currency(4), "4"},
        {int64_t(1) << 40, nullptr},
    };
    for (const auto &c : cases) {
        TMemDataSet set;
        set.SetName("Items");
        set.AddField("qty", TFieldType::ftInteger);
        // One good record goes in first, so the refused one is record 2 in the message, and a
        // count of 1 afterwards shows that nothing of it was kept.
        set.AppendRecord({1});
        try {
            set.AppendRecord({c.value});
            set.Open();
            set.Next();
            // When a value that should be refused gets in, the comparison is with (appended),
            // which no stored number can equal, so the case fails and names the value.
            EXPECT_EQ(set.FieldByName("qty")->GetDisplayText(), c.stored ? c.stored : "(appended)")
                << c.value.AsString();
        } catch (const EDatabaseError &e) {
            EXPECT_EQ(c.stored, nullptr) << c.value.AsString() << ": " << e.what();
            EXPECT_TRUE(std::string(e.what()).starts_with("Items: Field 'qty' of record 2 holds "))
                << e.what();
            EXPECT_EQ(set.RowCount(), 1);
        }
    }
    TMemDataSet large;
    large.AddField("n", TFieldType::ftLargeint);
    large.AppendRecord({int64_t(1) << 40});
    EXPECT_THROW(large.AppendRecord({0.5}), EDatabaseError);
    large.Open();
    EXPECT_EQ(large.FieldByName("n")->GetAsLargeInt(), int64_t(1) << 40);
}

TEST(MemDataSet, EmptySetAndClosedSet) {
    TMemDataSet set;
    set.AddField("x", TFieldType::ftInteger);
    EXPECT_NE(set.FindField("X"), nullptr);
    // A closed set lets its fields be found but has no record to read from, so asking for the
    // value is an error and not a null.
    EXPECT_THROW(set.FieldByName("x")->GetValue(), EDatabaseError);
    set.Open();
    EXPECT_TRUE(set.Eof());
    // An empty set has no current record and says 0, since counting starts at 1 for the first
    // record.
    EXPECT_EQ(set.GetRecNo(), 0);
    // The field list is fixed while the set is open, even when it holds no records.
    EXPECT_THROW(set.AddField("y", TFieldType::ftString), EDatabaseError);
}

TEST(MemDataSet, DetailFiltersByMasterAndControlsPause) {
    auto master = MemCustomers();
    TDataSource source;
    source.SetDataSet(master.get());
    TMemDataSet orders;
    orders.AddField("customer", TFieldType::ftInteger);
    orders.AddField("item", TFieldType::ftString);
    orders.AppendRecord({1, "pen"});
    orders.AppendRecord({3, "ink"});
    orders.AppendRecord({1, "pad"});
    orders.SetMasterSource(&source);
    orders.SetMasterFields("id");
    orders.SetDetailFields("customer");
    master->Open();
    orders.Open();
    // Detail sets follow even while the master's controls are disabled.
    master->DisableControls();
    std::vector<std::string> seen;
    for (master->First(); !master->Eof(); master->Next()) {
        // The count covers the records that match the master and not all three: two for Ann, none
        // for Bob, one for Cid. They keep the order in which they were appended, so pen comes
        // before pad.
        std::string items = IntToStr(orders.GetRecordCount()) + ":";
        for (const std::string &item : Column(orders, "item"))
            items += item + " ";
        seen.push_back(items);
    }
    master->EnableControls();
    EXPECT_EQ(seen, (std::vector<std::string>{"2:pen pad ", "0:", "1:ink "}));
}

// A detail that refuses to follow its master once.
class TRefusingDetail : public TMemDataSet {
public:
    int Refusals = 0;
    int Follows = 0;

protected:
    void MasterChanged() override {
        // The call is counted before it may throw, so a refused follow counts as well. Refusals
        // goes on below zero with later calls, which simply means that none is left.
        ++Follows;
        if (Refusals-- > 0)
            throw EDatabaseError("refused");
        TMemDataSet::MasterChanged();
    }
};

TEST(MemDataSet, ADetailThatFailedToFollowFollowsTheNextMove) {
    auto master = MemCustomers();
    TDataSource source;
    source.SetDataSet(master.get());
    TRefusingDetail detail;
    detail.AddField("customer", TFieldType::ftInteger);
    detail.SetMasterSource(&source);
    detail.SetMasterFields("id");
    detail.SetDetailFields("customer");
    detail.Refusals = 1;
    // Counting starts here, so that calls made while the link was being set up do not enter the
    // total.
    detail.Follows = 0;
    // The detail's error comes out of the master's Open. The master must still be able to close
    // and open afterwards, and must go on telling the detail.
    EXPECT_THROW(master->Open(), EDatabaseError);
    master->Close();
    master->Open();
    master->Next();
    // The refused follow, then the close, the open and the move: the refusal left the link free.
    EXPECT_EQ(detail.Follows, 4);
}

TEST(Fields, DisplayAndEditTexts) {
    TMemDataSet set;
    auto *count = static_cast<TIntegerField *>(set.AddField("count", TFieldType::ftInteger));
    auto *ratio = static_cast<TFloatField *>(set.AddField("ratio", TFieldType::ftFloat));
    auto *price = static_cast<TFloatField *>(set.AddField("price", TFieldType::ftCurrency));
    auto *flag = static_cast<TBooleanField *>(set.AddField("flag", TFieldType::ftBoolean));
    auto *memo = set.AddField("memo", TFieldType::ftMemo);
    auto *blob = set.AddField("blob", TFieldType::ftBlob);
    set.AppendRecord({1234, 2.0 / 3.0, -1234.5, true, "text", ""});
    set.Open();
    // The display text is for reading and the edit text for typing in: the price loses its symbol,
    // grouping and brackets, and the memo shows its content instead of a marker. The empty blob
    // has the mixed-case marker and nothing to edit.
    const struct {
        TField *field;
        std::string display, edit;
    } plain[] = {
        {count, "1234", "1234"},
        {ratio, "0.666666666666667", "0.666666666666667"},
        {price, "($1,234.50)", "-1234.50"},
        {flag, "True", "True"},
        {memo, "(MEMO)", "text"},
        {blob, "(Blob)", ""},
    };
    for (const auto &c : plain) {
        EXPECT_EQ(c.field->GetDisplayText(), c.display) << c.field->GetFieldName();
        EXPECT_EQ(c.field->GetEditText(), c.edit) << c.field->GetFieldName();
    }
    // Display and edit formats are separate masks, for integers as for floats.
    count->SetDisplayFormat("#,##0 pcs");
    count->SetEditFormat("0");
    EXPECT_EQ(count->GetDisplayText(), "1,234 pcs");
    EXPECT_EQ(count->GetEditText(), "1234");
    // Precision counts significant digits and not decimals: two thirds at 3 becomes 0.667. The
    // price at 2 is rounded from 1234.5 to 1200 and still shows its two decimals.
    ratio->SetPrecision(3);
    EXPECT_EQ(ratio->GetDisplayText(), "0.667");
    price->SetPrecision(2);
    EXPECT_EQ(price->GetDisplayText(), "($1,200.00)");
    ratio->SetEditFormat("0.0");
    EXPECT_EQ(ratio->GetEditText(), "0.7");
    EXPECT_EQ(ratio->GetDisplayText(), "0.667");
    // The text before the semicolon stands for true and the one after it for false.
    flag->SetDisplayValues("Yes;No");
    EXPECT_EQ(flag->GetDisplayText(), "Yes");
}

TEST(Fields, CurrencyText) {
    const struct {
        double value;
        int precision;
        const char *text;
    } cases[] = {
        {0, 15, "$0.00"},      {1234567.891, 15, "$1,234,567.89"}, {-0.5, 15, "($0.50)"},
        {-0.001, 15, "$0.00"}, {1234.5, 2, "$1,200.00"},           {0.125, 15, "$0.13"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CurrencyToStr(c.value, c.precision), c.text) << c.value << " " << c.precision;
}

TEST(MemDataSet, MasterLoopsAreRefused) {
    TMemDataSet a, b;
    a.AddField("id", TFieldType::ftInteger);
    b.AddField("id", TFieldType::ftInteger);
    TDataSource sourceA, sourceB;
    sourceA.SetDataSet(&a);
    sourceB.SetDataSet(&b);
    // The first refusal is a set following itself. Once b follows a, letting a follow b through
    // sourceB would close a loop of two, which is refused as well.
    EXPECT_THROW(a.SetMasterSource(&sourceA), EDatabaseError);
    b.SetMasterSource(&sourceA);
    EXPECT_THROW(a.SetMasterSource(&sourceB), EDatabaseError);
    // A loop closed through a data source afterwards still ends instead of recursing.
    TDataSource late;
    // The source has no set yet, so there is no loop to refuse. Giving it b afterwards closes one:
    // a follows b, and b follows a through sourceA. The moves below must return instead of passing
    // the change round without end.
    a.SetMasterSource(&late);
    late.SetDataSet(&b);
    a.Open();
    b.Open();
    b.First();
    EXPECT_TRUE(a.Eof());
}

TEST(MemDataSet, ScrollEventsFireWhileControlsAreDisabled) {
    auto set = MemCustomers();
    int scrolls = 0;
    set->AfterScroll = [&](TDataSet *) { ++scrolls; };
    set->Open();
    set->DisableControls();
    set->Next();
    set->Next();
    set->EnableControls();
    // One scroll comes from Open, which arrives on the first record, and two from the calls of
    // Next. Disabled controls suppress none of them.
    EXPECT_EQ(scrolls, 3);
}

TEST(MemDataSet, DetailForgetsAFreedMasterSource) {
    auto master = MemCustomers();
    TMemDataSet detail;
    detail.AddField("id", TFieldType::ftInteger);
    detail.AppendRecord({1});
    {
        TDataSource source;
        source.SetDataSet(master.get());
        detail.SetMasterSource(&source);
        detail.SetMasterFields("id");
        master->Open();
        detail.Open();
        EXPECT_EQ(detail.GetRecordCount(), 1);
    }
    EXPECT_EQ(detail.GetMasterSource(), nullptr);
    master->Next(); // nothing left to notify
    detail.First();
    // With its master source gone the detail stands on its own, and its record can still be
    // reached.
    EXPECT_FALSE(detail.Eof());
}

// Logs what a link sees of its set each time it is told of a change.
class TSeenLink : public TDataLink {
public:
    std::vector<std::string> Seen;
    void DataSetChanged() override {
        // A source may be without a set, and the link then sees a null. Asking for the class name
        // while the set is going shows whether it is still a whole TMemDataSet at that moment.
        const TDataSet *set = GetDataSet();
        Seen.push_back(set ? set->ClassName() + (set->GetActive() ? " open" : " closed") : "none");
    }
};

TEST(DataSource, AnOpenSetFreedWithItsOwnerClosesAsItselfBeforeItGoes) {
    auto owner = std::make_unique<TComponent>(nullptr);
    auto *set = Create<TMemDataSet>(owner.get());
    set->AddField("a", TFieldType::ftString);
    set->Open();
    TDataSource source;
    source.SetDataSet(set);
    TSeenLink link;
    link.SetDataSource(&source);
    // Attaching the link may already have told it something, and the log should hold just what the
    // freeing causes.
    link.Seen.clear();
    owner.reset();
    // There are two notices in this order: the set closes while its own class is still intact, and
    // then the source lets go of it. Closing later, from a base destructor, would no longer show
    // the derived class.
    EXPECT_EQ(link.Seen, (std::vector<std::string>{"TMemDataSet closed", "none"}));
    EXPECT_EQ(source.GetDataSet(), nullptr);
}

TEST(DataSource, ForgetsAFreedDataSet) {
    TDataSource source;
    {
        TMemDataSet set;
        source.SetDataSet(&set);
        EXPECT_EQ(source.GetDataSet(), &set);
    }
    EXPECT_EQ(source.GetDataSet(), nullptr);
    // The second half turns the order round: here the source is destroyed first, and the set must
    // have dropped it before Open sends its notice.
    auto set = std::make_unique<TMemDataSet>();
    set->AddField("a", TFieldType::ftString);
    {
        TDataSource shortLived;
        shortLived.SetDataSet(set.get());
    }
    set->Open(); // no dangling source to notify
    EXPECT_TRUE(set->Eof());
}

namespace kp {
namespace {

// Every declared type SQLite programs write and every computed kind, read as automatic fields:
// the field's kind and the first row's value, as "Kind:value" words.
TEST_F(SQLiteFixture, ColumnKindsAndValuesFollowDeclaredTypesElseTheFirstRow) {
    Connection->ExecSQL("CREATE TABLE kinds (a INTEGER, b INT, c BIGINT, d REAL, e DOUBLE, f FLOAT, "
                        "g NUMERIC(10,2), h DECIMAL, i TEXT, j VARCHAR(20), k BLOB, l BOOLEAN, m BOOL, "
                        "n DATE, o DATETIME, p, q Integer)");
    Connection->ExecSQL("INSERT INTO kinds VALUES (1, 2, 9007199254740993, 1.5, 2.5, 3.5, 4.25, 5, 'x', "
                        "'y', x'0102', 1, 0, '2024-01-05', '2024-01-05 10:00:00', 7, 8)");
    Connection->ExecSQL("INSERT INTO kinds (a) VALUES (NULL)");
    const char *sql = "SELECT a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, 1 + 1 AS s, 0.5 AS t, "
                      "'u' AS u, NULL AS v, x'41' AS w, a || b AS x FROM kinds";
    auto set = Query(sql);
    set->Open();
    std::string first, second;
    for (const auto &field : set->Fields())
        first += FieldTypeName(field->GetDataType()) + ":" + field->GetAsString() + " ";
    set->Next();
    for (const auto &field : set->Fields())
        second += field->IsNull() ? "N" : "?";
    // Only the names SQLite's affinity rules and Qt's driver agree on give numbers: BIGINT and
    // DECIMAL read as text, which keeps every digit.
    EXPECT_EQ(first, "Largeint:1 Largeint:2 String:9007199254740993 Float:1.5 Float:2.5 Float:3.5 Float:4.25 "
                     "String:5 String:x String:y Blob:\x1\x2 Boolean:True Boolean:False String:2024-01-05 "
                     "String:2024-01-05 10:00:00 Largeint:7 Largeint:8 Largeint:2 Float:0.5 String:u String: "
                     "Blob:A String:12 ");
    EXPECT_EQ(second, "NNNNNNNNNNNNNNNNN???N?N");
}

} // namespace
} // namespace kp
