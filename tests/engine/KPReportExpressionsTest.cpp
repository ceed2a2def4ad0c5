// The hooks a report gives its expression parser: fields of the data sources of the control being
// evaluated and of its parents, components of the form by Name or FriendlyName, attributes of data
// sets, report controls and fonts, the report's text filter, a parser shared by two reports, and
// a parser that outlives its report.
#include "ReportTestSupport.h"

#include "engine/KPReport.h"
#include "parser/KPParser.h"
#include "platform/MemDataSet.h"

#include <memory>

namespace kp::test {
namespace {

// A text box whose attributes a test reads and writes.
class TAttributeBox : public TTextBox {
public:
    using TTextBox::TTextBox;
    TVariant GetAttribute(const std::string &Name) override { return TVariant("attribute " + Name); }
    bool SetAttribute(const std::string &Name, const TVariant &Value) override {
        Written = Name + "=" + VarToStr(Value);
        return true;
    }
    std::string Written;
};

struct ReportExpressionsTest : TReportFixture {
    void SetUp() override {
        TReportFixture::SetUp();
        Parser = Create<TKPExpressionParser>(Form);
        Parser->SetName("Parser");
        Report->SetExpressionParser(Parser);
        Customers = NewData("Customers", {"Ann", "Bob"});
        Report->SetDataSource(CustomersSource);
        Detail = AddBand(Report, TKPBandType::btDetail, 20, "Detail");
    }
    TMemDataSet *NewData(const std::string &Name, const std::vector<std::string> &Names) {
        auto *data = Create<TMemDataSet>(Form);
        data->SetName(Name);
        data->AddField("Name", TFieldType::ftString, 20);
        data->AddField("Amount", TFieldType::ftInteger);
        int amount = 10;
        for (const std::string &name : Names)
            data->AppendRecord({TVariant(name), TVariant(amount++)});
        data->Open();
        auto *source = Create<TDataSource>(Form);
        source->SetName(Name + "Source");
        source->SetDataSet(data);
        if (!CustomersSource)
            CustomersSource = source;
        LastSource = source;
        return data;
    }
    TKPDBText *NewDBText(const std::string &Name, TDataSource *Source, const std::string &Formula) {
        auto *text = Create<TKPDBText>(Form);
        text->SetName(Name);
        text->SetParent(Detail);
        text->SetDataSource(Source);
        text->SetDataFormula(Formula);
        return text;
    }

    TKPExpressionParser *Parser = nullptr;
    TMemDataSet *Customers = nullptr;
    TDataSource *CustomersSource = nullptr;
    TDataSource *LastSource = nullptr;
    TKPBand *Detail = nullptr;
};

TEST_F(ReportExpressionsTest, NamesResolveToFieldsOfTheSendersSourcesUpToTheReport) {
    auto *codes = Create<TMemDataSet>(Form);
    codes->AddField("Code", TFieldType::ftString, 5);
    codes->AddField("Amount", TFieldType::ftInteger);
    codes->AppendRecord({TVariant("X"), TVariant(99)});
    codes->Open();
    auto *source = Create<TDataSource>(Form);
    source->SetDataSet(codes);
    NewDBText("Own", source, "Code + '!'");
    NewDBText("Mixed", source, "Amount"); // a field of both sets: the text's own comes first
    NewDBText("Up", source, "Name");      // the text's set has none: the report's, past the band
    ASSERT_TRUE(Prepare());
    EXPECT_EQ((std::vector<std::string>{"X!", "99", "Ann", "X!", "99", "Bob"}), Texts(1));
}

TEST_F(ReportExpressionsTest, ParseKeepsAndRestoresTheSender) {
    auto *text = NewDBText("Text", CustomersSource, "Name");
    TObject *seen = nullptr;
    Parser->OnUnknown = [&](TObject *, const std::string &, const TVariant &, TVariant &Result) {
        seen = Report->ParseSender;
        Result = Report->Parse(Report, "Amount"); // nested: the report's own source
    };
    EXPECT_EQ(TVariant("Ann"), Report->Parse(text, "Name"));
    EXPECT_EQ(nullptr, Report->ParseSender);
    EXPECT_EQ(TVariant(10), Report->Parse(text, "Missing"));
    EXPECT_EQ(text, seen);
    EXPECT_EQ(nullptr, Report->ParseSender);
    Parser->OnUnknown = nullptr;
    EXPECT_THROW(Report->Parse(text, "Missing"), Exception);
    EXPECT_EQ(nullptr, Report->ParseSender); // also when the evaluation raises
    Report->SetExpressionParser(nullptr);
    EXPECT_TRUE(Report->Parse(text, "Name").IsNull());
}

TEST_F(ReportExpressionsTest, ComponentsByNameOrFriendlyNameAndTheirAttributes) {
    auto *box = Create<TAttributeBox>(Form);
    box->SetName("Box1");
    box->SetParent(Detail);
    box->SetFriendlyName("Heading");
    auto *label = Create<TKPLabel>(Form);
    label->SetName("Title1");
    label->SetParent(Detail);
    label->SetCaption("Orders");
    label->GetFont()->SetName("Arial");
    label->GetFont()->SetSize(10);
    const struct {
        const char *Expression;
        TVariant Expected;
    } cases[] = {
        {"Heading", TVariant("attribute ")},
        {"box1.Width", TVariant("attribute Width")}, // a report control answers every name
        {"Title1", TVariant("Orders")},
        {"Title1.Font", TVariant("Arial 10")},
        {"title1.Font.Size", TVariant("Arial 10")},
        {"Customers.Name", TVariant("Ann")},
        {"CustomersSource.Amount", TVariant(10)}, // a data source stands for its set
        {"Parser.Expression", TVariant("")},      // other components keep their properties
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Expression);
        EXPECT_EQ(c.Expected, Report->Parse(nullptr, c.Expression));
    }
    // A data set without the field leaves the name to the parser's own look-ups.
    EXPECT_EQ(TVariant(true), Report->Parse(nullptr, "Customers.Active"));
    EXPECT_THROW(Report->Parse(nullptr, "Customers.Nothing"), Exception);
    Report->Parse(nullptr, "Heading.Colour := 5");
    EXPECT_EQ("Colour=5", box->Written);
}

TEST_F(ReportExpressionsTest, TheTextFilterSeesEveryTextBeforeItPrints) {
    NewDBText("Text", CustomersSource, "Name");
    Report->OnFilterText = [](TObject *Sender, std::string &Text, bool &PrintIt) {
        EXPECT_NE(nullptr, dynamic_cast<TKPCustomReport *>(Sender));
        PrintIt = Text != "Bob";
        Text = "<" + Text + ">";
    };
    ASSERT_TRUE(Prepare());
    EXPECT_EQ((std::vector<std::string>{"<Ann>"}), Texts(1));
}

TEST_F(ReportExpressionsTest, TwoReportsShareOneParser) {
    TKPReport *second = NewReport("Second");
    NewData("People", {"Zoe"});
    second->SetDataSource(LastSource);
    second->SetExpressionParser(Parser); // the parser's hooks are the second report's now
    auto *text = NewDBText("Text", CustomersSource, "Name");
    EXPECT_EQ(TVariant("Ann"), Report->Parse(text, "Name"));
    EXPECT_EQ(TVariant("Zoe"), second->Parse(second, "Name"));
    // Unlinking one report leaves the other's hooks in place.
    Report->SetExpressionParser(nullptr);
    EXPECT_TRUE(static_cast<bool>(Parser->ResourceProc));
    EXPECT_EQ(TVariant("Zoe"), second->Parse(second, "Name"));
}

TEST_F(ReportExpressionsTest, AParserOutlivesItsReport) {
    auto *parser = Create<TKPExpressionParser>(nullptr);
    const std::unique_ptr<TKPExpressionParser> owned(parser);
    Report->SetExpressionParser(parser);
    EXPECT_TRUE(static_cast<bool>(parser->ResourceProc));
    delete Report;
    Report = nullptr;
    for (bool hooked :
         {static_cast<bool>(parser->ResourceProc), static_cast<bool>(parser->TokenProc),
          static_cast<bool>(parser->FindAgregateProc), static_cast<bool>(parser->GetAttributeProc),
          static_cast<bool>(parser->SetAttributeProc)})
        EXPECT_FALSE(hooked);
    EXPECT_EQ(TVariant(3), parser->Evaluate("1 + 2"));
}

TEST_F(ReportExpressionsTest, AParserFreedFirstIsForgotten) {
    delete Parser;
    EXPECT_EQ(nullptr, Report->GetExpressionParser());
    EXPECT_TRUE(Report->Parse(nullptr, "Name").IsNull());
}

} // namespace
} // namespace kp::test
