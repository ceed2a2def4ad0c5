// Totals over a run of records: every statistic with and without empty values counted, the host's
// veto, a reset after every print in a group footer, the texts with no record computed, the
// built-in aggregates of a formula with one state per place they are written, the design-time
// texts, a missing field and the leaf through a form file.
#include "ReportTestSupport.h"

#include "engine/KPTotals.h"
#include "parser/KPParser.h"
#include "platform/MemDataSet.h"
#include "platform/Streaming.h"
#include "tests/support/KPTestText.h"

#include <memory>

namespace kp::test {
namespace {

using V = std::vector<std::string>;

// Runs a small report over five in-memory records and compares the texts it prints, so a test adds
// result controls to a band, prepares the report and reads the page back. The base fixture
// supplies the form, the report and the page readers; this one adds the data, a detail band, a
// summary band and a catcher that keeps preparation errors as strings. Expected lists follow the
// order in which a test adds its controls, and Google Test builds a new fixture per test, so names
// and records start afresh.
struct TotalsTest : TReportFixture {
    void SetUp() override {
        // Has to come first: the form and the report used below are created there.
        TReportFixture::SetUp();
        Data = Create<TMemDataSet>(Form);
        Data->SetName("Data");
        Data->AddField("Kind", TFieldType::ftString, 10);
        // The label differs from the field name so that the design-time test can tell which of the
        // two a caption shows.
        Data->AddField("Value", TFieldType::ftInteger)->SetDisplayLabel("Amount");
        Data->AddField("Name", TFieldType::ftString, 10);
        const TVariant null = TVariant::Null();
        // The second record's Null separates the two counting modes: the sum is 17 either way, but
        // it is spread over five records or over four.
        const std::pair<const char *, TVariant> rows[] = {
            {"a", TVariant(3)}, {"a", null}, {"b", TVariant(7)}, {"b", TVariant(2)}, {"b", TVariant(5)}};
        for (const auto &[kind, value] : rows)
            Data->AppendRecord({TVariant(kind), value, TVariant(std::string("N") + kind)});
        Data->Open();
        Source = Create<TDataSource>(Form);
        Source->SetName("Source");
        Source->SetDataSet(Data);
        Report->SetDataSource(Source);
        // Needed by the tests that set a DataFormula; results bound to a plain field don't use a
        // formula.
        Report->SetExpressionParser(Create<TKPExpressionParser>(Form));
        Detail = AddBand(Report, TKPBandType::btDetail, 20, "Detail");
        Summary = AddBand(Report, TKPBandType::btSummary, 20, "Summary");
    }
    TKPDBResult *AddResult(TKPCustomSite *Site, TKPResultInfo Info, const std::string &Field = "Value") {
        auto *result = Create<TKPDBResult>(PartOwner());
        // Numbering starts at Result1, a name the missing-field test expects in its error message.
        result->SetName("Result" + std::to_string(++Results));
        result->SetParent(Site);
        // Steps of 20 pixels that wrap at 300, so Result1 sits at 20, Result10 at 200 and Result15
        // would return to 0.
        result->SetLeft(Results * 20 % 300);
        result->SetDataSource(Source);
        result->SetDataField(Field);
        result->SetInfo(Info);
        return result;
    }
    // With no field and riSimple, the control adds no statistic of its own, so the printed value
    // comes from the aggregates inside the formula.
    TKPDBResult *AddFormula(TKPCustomSite *Site, const std::string &Formula) {
        TKPDBResult *result = AddResult(Site, TKPResultInfo::riSimple, "");
        result->SetDataFormula(Formula);
        return result;
    }
    // The texts of the last band printed (the summary) on page 1: the last Count texts.
    V Last(size_t Count) const {
        const V texts = Texts(1);
        // The min keeps the start iterator inside the list: with fewer than Count texts the whole
        // list is returned, and the comparison fails readably.
        return V(texts.end() - static_cast<long>(std::min(Count, texts.size())), texts.end());
    }
    bool PrepareShowing() {
        const bool done = Prepare();
        // Shows the first caught message on failure. EXPECT is used because ASSERT macros can't
        // return from a function with a result; callers wrap the call in ASSERT_TRUE.
        EXPECT_TRUE(done) << (Messages.Messages.empty() ? "" : Messages.Messages[0]);
        return done;
    }

    TMessageCatcher Messages;
    TMemDataSet *Data = nullptr;
    TDataSource *Source = nullptr;
    TKPBand *Detail = nullptr;
    TKPBand *Summary = nullptr;
    int Results = 0;
};

// The order here fixes the order of the expected texts in the two tests that loop over it.
const TKPResultInfo AllInfos[] = {
    TKPResultInfo::riAverage,  TKPResultInfo::riCount, TKPResultInfo::riFirst, TKPResultInfo::riLast,
    TKPResultInfo::riMax,      TKPResultInfo::riMin,   TKPResultInfo::riSum,   TKPResultInfo::riFirstText,
    TKPResultInfo::riLastText, TKPResultInfo::riSimple};

TEST_F(TotalsTest, StatisticsCountEmptyValuesAsTheFieldsEmptyValue) {
    for (TKPResultInfo info : AllInfos)
        AddResult(Summary, info);
    ASSERT_TRUE(PrepareShowing());
    // The Null counts as 0: the average is 17 / 5 = 3.4, the count 5 and the minimum 0.
    EXPECT_EQ((V{"3.4", "5", "3", "5", "7", "0", "17", "3", "5", "5"}), Last(10));
}

TEST_F(TotalsTest, StatisticsWithoutEmptyValues) {
    for (TKPResultInfo info : AllInfos)
        AddResult(Summary, info)->SetComputeNulls(false);
    ASSERT_TRUE(PrepareShowing());
    // Leaving the Null out gives 17 / 4 = 4.25, a count of 4 and a minimum of 2; the other texts
    // stay the same.
    EXPECT_EQ((V{"4.25", "4", "3", "5", "7", "2", "17", "3", "5", "5"}), Last(10));
}

TEST_F(TotalsTest, ATotalOnTheDetailBandRunsAlong) {
    AddResult(Detail, TKPResultInfo::riSum);
    ASSERT_TRUE(PrepareShowing());
    // Each record prints the sum so far, and the Null in the second adds nothing: 3, 3, 10, 12,
    // 17.
    EXPECT_EQ((V{"3", "3", "10", "12", "17"}), Texts(1));
}

TEST_F(TotalsTest, TheHostCanLeaveARecordOut) {
    for (TKPResultInfo info : {TKPResultInfo::riCount, TKPResultInfo::riMax, TKPResultInfo::riSum})
        AddResult(Summary, info)->OnCompute = [](TObject *, TVariant &Value, std::string &, bool &ComputeIt) {
            // Vetoes the record holding 7. The Null record still counts, so the count is 4, the
            // maximum falls to 5 and the sum to 10.
            ComputeIt = !(Value == TVariant(7));
        };
    ASSERT_TRUE(PrepareShowing());
    EXPECT_EQ((V{"4", "5", "10"}), Last(3));
}

TEST_F(TotalsTest, ResetAfterPrintStartsEachGroupAgain) {
    TKPGroup *group = AddGroup(Report, "Kinds", "Kind");
    // Moves the detail band into the group, so its records run between group breaks on Kind.
    Detail->SetParent(group);
    TKPBand *footer = AddBand(group, TKPBandType::btFooter, 20, "KindFooter");
    AddResult(footer, TKPResultInfo::riSum)->SetResetAfterPrint(true);
    AddResult(footer, TKPResultInfo::riCount); // every group's run starts it again too
    ASSERT_TRUE(PrepareShowing());
    // Kind a holds 3 and Null (sum 3, count 2); kind b holds 7, 2 and 5 (sum 14, count 3).
    EXPECT_EQ((V{"3", "2", "14", "3"}), Texts(1));
}

TEST_F(TotalsTest, ResetAfterPrintGivesPageTotalsInAPageFooter) {
    // The page has 226 pixels inside its margins; the footer takes 20, and of the 206 left three
    // bands use 180 while a fourth would need 240.
    Detail->SetHeight(60); // three records to a page
    TKPBand *footer = AddBand(Report, TKPBandType::btFooter, 20, "PageFooter");
    AddResult(footer, TKPResultInfo::riSum)->SetResetAfterPrint(true);
    AddResult(footer, TKPResultInfo::riSum); // runs on over the pages
    ASSERT_TRUE(PrepareShowing());
    ASSERT_EQ(2, PageCount());
    // Page 1 covers 3, Null and 7. On page 2 the reset total holds 2 + 5 = 7, while the other
    // reaches 17.
    EXPECT_EQ((V{"10", "10"}), Texts(1));
    EXPECT_EQ((V{"7", "17"}), Texts(2));
}

TEST_F(TotalsTest, NothingComputedPrintsTheEmptyValues) {
    TKPDBResult *average = AddResult(Summary, TKPResultInfo::riAverage);
    average->SetDisplayMask("0.00");
    TKPDBResult *first = AddResult(Summary, TKPResultInfo::riFirst, "Name");
    for (TKPDBResult *result : {average, first})
        result->OnCompute = [](TObject *, TVariant &, std::string &, bool &ComputeIt) { ComputeIt = false; };
    ASSERT_TRUE(PrepareShowing());
    // An average without records is still a number and goes through the mask; the first value of a
    // string field is an empty text.
    EXPECT_EQ((V{"0.00", ""}), Last(2));
}

TEST_F(TotalsTest, BuiltInAggregatesKeepAStatePerPlace) {
    AddFormula(Summary, "sum(Value)");
    AddFormula(Summary, "sum(Value) + sum(Value * 10)"); // two places, two sums
    AddFormula(Summary, "count(Value)");
    AddFormula(Summary, "avg(Value)");
    AddFormula(Summary, "first(Name) + last(Kind)");
    AddFormula(Summary, "min(Value) * 100 + max(Value)");
    ASSERT_TRUE(PrepareShowing());
    // The second formula gives 17 + 170 = 187, which a sum shared by both places would not. "Nab"
    // joins Na from the first record with b from the last, and the minimum of 0 leaves 0 * 100 +
    // 7.
    EXPECT_EQ((V{"17", "187", "5", "3.4", "Nab", "7"}), Last(6));
}

TEST_F(TotalsTest, BuiltInAggregatesPassOverNullsWhenTheyAreNotCounted) {
    for (const char *formula : {"sum(Value)", "avg(Value)", "count(Value)", "max(Value)"})
        AddFormula(Summary, formula)->SetComputeNulls(false);
    ASSERT_TRUE(PrepareShowing());
    // A Null reaches sum and avg, which leave it out instead of failing the preparation.
    EXPECT_EQ((V{"17", "4.25", "5", "7"}), Last(4));
}

TEST_F(TotalsTest, BuiltInMaxAndLastOverThreeArguments) {
    auto *result = Create<TKPDBResult>(Form);
    V max, last;
    for (int value : {4, 9, 1}) {
        // The 3 is the number of the calling place, under which the state is kept between calls,
        // as the IdentifierId check below shows; it isn't an argument count.
        max.push_back(VarToStr(result->BuiltInMax(3, TVariant(value))));
        last.push_back(VarToStr(result->BuiltInLast(3, TVariant(value))));
    }
    EXPECT_EQ((V{"4", "9", "9"}), max);
    EXPECT_EQ((V{"4", "9", "1"}), last);
    // Place 4 was never used, and a lookup with false returns null for it.
    EXPECT_EQ(nullptr, result->BuiltIn(4, false));
    EXPECT_EQ(3, result->BuiltIn(3, false)->IdentifierId);
    result->Initialize();
    EXPECT_EQ(nullptr, result->BuiltIn(3, false));                      // a reset forgets every call site
    EXPECT_TRUE(result->Resolve(result, "sum", TVariant(1)).IsEmpty()); // only a parser resolves
}

TEST_F(TotalsTest, DesignTextsNameTheStatistic) {
    Form->SetDesigning(true);
    TKPDBResult *result = AddResult(Summary, TKPResultInfo::riSum);
    EXPECT_EQ("(Sum Amount)", result->GetCaption());
    result->SetInfo(TKPResultInfo::riCount);
    // A count names no field, whereas the sum above shows the field's display label.
    EXPECT_EQ("(Count)", result->GetCaption());
    result->SetInfo(TKPResultInfo::riLastText);
    result->SetText("Total: #.");
    // The # in Text marks where the statistic goes; the text around it is kept.
    EXPECT_EQ("Total: (LastText Amount).", result->GetCaption());
    result->SetDataFormula("Value * 2");
    // The formula takes the place of the field label, in parentheses of its own.
    EXPECT_EQ("Total: (LastText (Value * 2)).", result->GetCaption());
}

TEST_F(TotalsTest, AMissingFieldEndsThePreparation) {
    AddResult(Summary, TKPResultInfo::riSum, "Surname");
    // Calls Prepare directly because failure is the expected outcome here, and PrepareShowing
    // would report it as a test error.
    EXPECT_FALSE(Prepare());
    ASSERT_EQ(1u, Messages.Messages.size());
    EXPECT_TRUE(Contains(Messages.Messages[0], "Not found: Result1.DataField \"Surname\""))
        << Messages.Messages[0];
}

TEST_F(TotalsTest, RoundTripsThroughAFormFile) {
    auto *form = Create<TCustomForm>(nullptr);
    // This form stands apart from the fixture's, so TearDown doesn't free it; the pointer does,
    // along with the result control it owns.
    std::unique_ptr<TComponent> owned(form);
    form->SetName("Sheet");
    auto *result = Create<TKPDBResult>(form);
    result->SetName("Total");
    result->SetParent(form);
    result->SetDataFormula("sum(Value)");
    result->SetInfo(TKPResultInfo::riMax);
    result->SetComputeNulls(false);
    result->SetResetAfterPrint(true);
    const std::string text = ComponentToText(form);
    for (const char *present :
         {"Info = riMax", "ComputeNulls = False", "ResetAfterPrint = True", "DataFormula = 'sum(Value)'"})
        EXPECT_TRUE(Contains(text, present)) << present << "\n" << text;
    // The caption is worked out from the other properties, so it must not be written to the form
    // file.
    EXPECT_TRUE(Lacks(text, "Caption")) << text;
    std::unique_ptr<TComponent> loaded(TextToComponent(text, nullptr));
    auto *result2 = dynamic_cast<TKPDBResult *>(loaded->FindComponent("Total"));
    ASSERT_NE(nullptr, result2);
    EXPECT_EQ(TKPResultInfo::riMax, result2->GetInfo());
    EXPECT_FALSE(result2->GetComputeNulls());
    EXPECT_TRUE(result2->GetResetAfterPrint());
    // Writing the loaded form again must give identical text, which also covers properties not
    // checked one by one above.
    EXPECT_EQ(text, ComponentToText(loaded.get()));
}

} // namespace
} // namespace kp::test
