// Tests of the expression parser's property paths: reading and writing published properties of a
// small component tree through the runtime type information, and the report's three path hooks.
#include "parser/KPParser.h"

#include "platform/TypInfo.h"

#include "ParserTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace kp::parsertest {

// Builds a small owned component tree, publishes its properties through the runtime type
// information and lets a parser reach them by dotted paths such as Box.Font.Size. The fixture
// registers the classes first, then creates the form, its two components and a parser that the
// form owns; the form is where a path starts. Tests write through expressions and check with the
// C++ getters, or set values in C++ and read them through expressions. The later tests put hooks,
// named values and options in front of the paths to fix the order in which a name is resolved.
enum class TTestKind { kiSmall, kiBig };
enum class TTestStyle { stBold, stItalic, stUnder };
using TTestStyles = TSet<TTestStyle>;

// Persistent but not a component, so it has no owner or name to be found by. A path reaches it
// through the Font property of a thing, which makes Box.Font.Size a walk of three steps.
class TTestFont : public TPersistent {
public:
    int GetSize() const { return FSize; }
    void SetSize(int Value) { FSize = Value; }

private:
    // The fixture sets 12 on the font of Box, so a read that returns 10 has reached some other
    // font or a fresh one.
    int FSize = 10;
};

// Form, Box and Other are all of this class. Their captions differ, so a test can tell from the
// text on which object a walk ended.
class TTestThing : public TComponent {
public:
    explicit TTestThing(TComponent *AOwner) : TComponent(AOwner) {}

    const std::string &GetCaption() const { return FCaption; }
    void SetCaption(const std::string &Value) { FCaption = Value; }
    bool GetFlag() const { return FFlag; }
    void SetFlag(bool Value) { FFlag = Value; }
    double GetRatio() const { return FRatio; }
    void SetRatio(double Value) { FRatio = Value; }
    int GetCount() const { return FCount; }
    void SetCount(int Value) { FCount = Value; }
    TTestKind GetKind() const { return FKind; }
    void SetKind(TTestKind Value) { FKind = Value; }
    TTestStyles GetStyles() const { return FStyles; }
    void SetStyles(TTestStyles Value) { FStyles = Value; }
    int64_t GetBig() const { return FBig; }
    void SetBig(int64_t Value) { FBig = Value; }
    TVariant GetData() const { return FData; }
    void SetData(const TVariant &Value) { FData = Value; }
    // Lends the pointer while the thing keeps ownership. The property is registered with a getter
    // alone, so paths pass through the font to its Size.
    TTestFont *GetFont() const { return FFont.get(); }
    // Has no field and no setter behind it: the read-only property that an assignment cannot
    // write.
    std::string GetFixed() const { return "fixed"; }

    // Left unassigned by the tests; reading it by path still gives the name of its event type.
    std::function<void(TObject *)> OnPing;

private:
    std::string FCaption;
    bool FFlag = false;
    double FRatio = 0;
    int FCount = 0;
    TTestKind FKind = TTestKind::kiSmall;
    TTestStyles FStyles;
    int64_t FBig = 0;
    TVariant FData;
    std::unique_ptr<TTestFont> FFont = std::make_unique<TTestFont>();
};

// Called before every test of the fixture, while the registration itself must happen once per
// process.
void RegisterTestClasses() {
    // The initializer of a local static runs on the first call only, so later calls register
    // nothing again.
    static const bool done = [] {
        // Names are given in the order of the enumerators, so kiBig is the second in both lists.
        // Keep them in step when an enumerator is added.
        RegisterEnum<TTestKind>("TTestKind", {"kiSmall", "kiBig"});
        RegisterEnum<TTestStyle>("TTestStyle", {"stBold", "stItalic", "stUnder"});
        RegisterClass<TTestFont, TPersistent>("TTestFont")
            .Int("Size", &TTestFont::GetSize, &TTestFont::SetSize);
        // Naming TComponent as the base is what makes Tag and Name readable on a thing, although
        // neither is listed here.
        RegisterClass<TTestThing, TComponent>("TTestThing")
            .Factory()
            .String("Caption", &TTestThing::GetCaption, &TTestThing::SetCaption)
            .Bool("Flag", &TTestThing::GetFlag, &TTestThing::SetFlag)
            .Float("Ratio", &TTestThing::GetRatio, &TTestThing::SetRatio)
            .Int("Count", &TTestThing::GetCount, &TTestThing::SetCount)
            .Enum("Kind", &TTestThing::GetKind, &TTestThing::SetKind)
            .Set("Styles", &TTestThing::GetStyles, &TTestThing::SetStyles)
            .Int64("Big", &TTestThing::GetBig, &TTestThing::SetBig)
            .Variant("Data", &TTestThing::GetData, &TTestThing::SetData)
            .Object("Font", &TTestThing::GetFont)
            .String("Fixed", &TTestThing::GetFixed)
            .Event("OnPing", "TNotifyEvent", &TTestThing::OnPing);
        return true;
    }();
    static_cast<void>(done);
}

// A form "Form" owning the parser "P", a component "Box" and a component "Other".
class ParserPaths : public ::testing::Test {
protected:
    // Registration comes before any object is used by path, and Form before the components that
    // take it as owner.
    void SetUp() override {
        RegisterTestClasses();
        Form = std::make_unique<TTestThing>(nullptr);
        Form->SetName("Form");
        Form->SetTag(5);
        Form->SetCaption("form caption");
        Box = new TTestThing(Form.get());
        Box->SetName("Box");
        Box->SetCaption("hello");
        Box->SetFlag(true);
        Box->SetRatio(1.25);
        Box->SetCount(3);
        Box->SetKind(TTestKind::kiBig);
        Box->SetStyles({TTestStyle::stBold, TTestStyle::stUnder});
        // Larger than 2147483647, the top of a 32-bit int, so a narrowing anywhere on the way
        // would change the value.
        Box->SetBig(5000000000);
        Box->SetData("payload");
        Box->GetFont()->SetSize(12);
        Other = new TTestThing(Form.get());
        Other->SetName("Other");
        Other->SetCaption("other caption");
        Parser = new TKPExpressionParser(Form.get());
        Parser->SetName("P");
    }

    // Form alone is held by a smart pointer. The three raw pointers below belong to it as owned
    // components and must not be deleted by a test.
    std::unique_ptr<TTestThing> Form;
    TTestThing *Box = nullptr;
    TTestThing *Other = nullptr;
    TKPExpressionParser *Parser = nullptr;
};

struct PathCase {
    const char *Path;
    TVariant Expected;
};
// Found by GoogleTest through the argument's namespace; a failing case is then shown by its path
// instead of its raw bytes.
void PrintTo(const PathCase &c, std::ostream *os) {
    *os << c.Path;
}

// The fixture is already a Test, so the parameter comes in through WithParamInterface rather than
// TestWithParam, which would add a second Test base.
class ParserPathReads : public ParserPaths, public ::testing::WithParamInterface<PathCase> {};

TEST_P(ParserPathReads, ReadsThePublishedValue) {
    // Serves the case P.Expression, which expects this text back: evaluating a text passed as an
    // argument leaves the stored expression alone.
    Parser->SetExpression("1 + 1");
    EXPECT_TRUE(SameValue(Parser->Evaluate(GetParam().Path), GetParam().Expected)) << GetParam().Path;
}

// Booleans and enumerations read as their names, sets as names joined by commas, events as their
// type name and objects as the class name in square brackets. The last case mixes paths with
// arithmetic: 3 * 2 + 5 = 11.
INSTANTIATE_TEST_SUITE_P(
    Table, ParserPathReads,
    ::testing::Values(
        PathCase{"Tag", 5}, PathCase{"Caption", "form caption"}, PathCase{"Box.Caption", "hello"},
        PathCase{"box.CAPTION", "hello"}, PathCase{"Box.Flag", "True"}, PathCase{"Box.Kind", "kiBig"},
        PathCase{"Box.Styles", "stBold,stUnder"}, PathCase{"Box.Ratio", 1.25}, PathCase{"Box.Count", 3},
        PathCase{"Box.Big", 5e9}, PathCase{"Box.Data", "payload"}, PathCase{"Box.Font.Size", 12},
        PathCase{"Box.OnPing", "TNotifyEvent"}, PathCase{"Box.Name", "Box"}, PathCase{"Box", "[TTestThing]"},
        PathCase{"Box.Font", "[TTestFont]"}, PathCase{"Form", "[TTestThing]"},
        PathCase{"Form.Other.Caption", "other caption"}, PathCase{"P.Expression", "1 + 1"},
        PathCase{"P.Options", "poScanComponents"}, PathCase{"P.OnToken", "TKPParserOnTokenEvent"},
        PathCase{"Box.Count * 2 + Form.Tag", 11}));

// A 64-bit property arrives as a double and a boolean as text, which matters to formulas that
// compare or add them.
TEST_F(ParserPaths, KindsAreTheOnesExpressionsSee) {
    EXPECT_EQ(Parser->Evaluate("Box.Count").VarType(), TVarType::varInteger);
    EXPECT_EQ(Parser->Evaluate("Box.Big").VarType(), TVarType::varDouble);
    EXPECT_EQ(Parser->Evaluate("Box.Flag").VarType(), TVarType::varString);
}

TEST_F(ParserPaths, BrokenWalksFindNothing) {
    // The walks break at an empty step, an unknown name in the middle or at the end, and a string
    // property that has no parts. The message quotes the whole path, not the step that failed.
    for (const char *path :
         {"Box..Caption", "Box.Nope.Caption", "Box.Nope", "Nope.Caption", "Box.", "Box.Fixed.X"}) {
        try {
            Parser->Evaluate(path);
            // Reached only if nothing was thrown. It records the failure and lets the loop try the
            // remaining paths.
            ADD_FAILURE() << path << " resolved";
        } catch (const EAbort &e) {
            EXPECT_EQ(e.Message, std::string("Undefined identifier \"") + path + "\"");
        }
    }
}

TEST_F(ParserPaths, AssignmentsWriteProperties) {
    Parser->Evaluate("Box.Caption := 'new'");
    Parser->Evaluate("Box.Flag := false");
    Parser->Evaluate("Box.Count := 7");
    Parser->Evaluate("Box.Kind := 'kiSmall'");
    // The set is replaced as a whole: stBold and stUnder from the fixture are gone afterwards.
    Parser->Evaluate("Box.Styles := 'stItalic'");
    Parser->Evaluate("Box.Big := 6000000000");
    Parser->Evaluate("Box.Ratio := 2.5");
    Parser->Evaluate("Box.Data := 42");
    Parser->Evaluate("Box.Font.Size := 20");
    // A path of one step writes to the parser's owner, here Form.
    Parser->Evaluate("Tag := 9");
    EXPECT_EQ(Box->GetCaption(), "new");
    EXPECT_FALSE(Box->GetFlag());
    EXPECT_EQ(Box->GetCount(), 7);
    EXPECT_EQ(Box->GetKind(), TTestKind::kiSmall);
    EXPECT_EQ(Box->GetStyles(), TTestStyles{TTestStyle::stItalic});
    EXPECT_EQ(Box->GetBig(), 6000000000) << "64-bit values keep their whole range";
    EXPECT_EQ(Box->GetRatio(), 2.5);
    EXPECT_TRUE(SameValue(Box->GetData(), 42));
    EXPECT_EQ(Box->GetFont()->GetSize(), 20);
    EXPECT_EQ(Form->GetTag(), 9);
    EXPECT_EQ(Parser->GetValues().Count(), 0) << "a written property makes no named value";
}

TEST_F(ParserPaths, BadValuesRaiseConversionErrors) {
    // An unknown enumeration name and a text that is no number fail with different exception
    // classes. The first leaves the old kind in place.
    EXPECT_THROW(Parser->Evaluate("Box.Kind := 'kiHuge'"), EConvertError);
    EXPECT_THROW(Parser->Evaluate("Box.Count := 'many'"), EVariantError);
    EXPECT_EQ(Box->GetKind(), TTestKind::kiBig);
}

// An assignment that finds no writable property does not fail. It stores a named value under the
// full dotted text.
TEST_F(ParserPaths, UnwritableTargetsBecomeNamedValues) {
    Parser->Evaluate("Box.Fixed := 1");
    Parser->Evaluate("Box.Nope := 2");
    EXPECT_EQ(Parser->GetValues().Count(), 2);
    EXPECT_TRUE(SameValue(Parser->Evaluate("Box.Fixed"), 1)) << "named values come before paths";
}

TEST_F(ParserPaths, NamedValuesComeBeforeProperties) {
    Parser->CreateValue("Tag", 1);
    EXPECT_TRUE(SameValue(Parser->Evaluate("Tag"), 1));
}

TEST_F(ParserPaths, ResourceHookComesBeforePaths) {
    Parser->ResourceProc = [](TObject *, const std::string &name, const TVariant &, TVariant &result) {
        if (name == "Tag")
            result = "resource";
    };
    EXPECT_TRUE(SameValue(Parser->Evaluate("Tag"), "resource"));
    // The hook compares the whole name, so for Form.Tag it leaves the result untouched and the
    // path is walked as usual.
    EXPECT_TRUE(SameValue(Parser->Evaluate("Form.Tag"), 5));
}

// With the option off, Box.Caption is one plain name that happens to contain a dot. Assigning it
// creates a named value, found without regard to case, and the real caption stays.
TEST_F(ParserPaths, WithoutScanComponentsPathsAreNames) {
    Parser->SetOptions({});
    EXPECT_THROW(Parser->Evaluate("Box.Caption"), EAbort);
    Parser->Evaluate("Box.Caption := 'x'");
    EXPECT_EQ(Box->GetCaption(), "hello");
    EXPECT_TRUE(SameValue(Parser->Evaluate("box.caption"), "x"));
}

TEST_F(ParserPaths, OptionsAssignedByPathTakeEffect) {
    // This assignment is itself resolved as a path; the evaluation after it is the one that runs
    // without scanning components.
    Parser->Evaluate("P.Options := ''");
    EXPECT_TRUE(Parser->GetOptions().Empty());
    EXPECT_THROW(Parser->Evaluate("Box.Caption"), EAbort);
}

TEST_F(ParserPaths, ParserWithoutOwnerFindsNothing) {
    TKPExpressionParser loose(nullptr);
    EXPECT_THROW(loose.Evaluate("Tag"), EAbort);
    // The direct call reports failure by its result, where an expression raises an abort.
    EXPECT_FALSE(loose.SetGlobalProperty("Tag", 1));
}

// The expression replaces its own text while it is being evaluated. The running evaluation must
// still finish and return the assigned text; the next one compiles the new text and gives 4.
TEST_F(ParserPaths, AssigningTheOwnExpressionDuringEvaluation) {
    Parser->SetExpression("P.Expression := '2 + 2'");
    EXPECT_TRUE(SameValue(Parser->Evaluate(), "2 + 2"));
    EXPECT_TRUE(SameValue(Parser->Evaluate(), 4));
}

TEST_F(ParserPaths, HooksComeFirstAndSeeTheParts) {
    // Has no owner and no name, so the find hook is the only way to it.
    TTestThing aggregate(nullptr);
    aggregate.SetCaption("aggregate caption");
    std::vector<std::string> asked;
    Parser->FindAgregateProc = [&](TObject *sender, TPersistent *owner, const std::string &name,
                                   TPersistent *&part) {
        EXPECT_EQ(sender, Parser);
        asked.push_back(name);
        // For the first step of a path the hook is given the parser's owner, for later steps the
        // part found so far.
        if (owner == Form.get() && name == "Agg")
            part = &aggregate;
        if (name == "Box")
            part = Other;
    };
    // An empty name asks for the value of the part itself. Leaving the value untouched sends the
    // parser on to the published property, as with Agg.Caption.
    Parser->GetAttributeProc = [&](TObject *, TPersistent *owner, const std::string &name, TVariant &value) {
        if (owner != &aggregate)
            return;
        if (name.empty())
            value = "whole aggregate";
        else if (name == "Total")
            value = 42;
    };
    EXPECT_TRUE(SameValue(Parser->Evaluate("Agg.Total"), 42));
    EXPECT_TRUE(SameValue(Parser->Evaluate("Agg"), "whole aggregate"));
    EXPECT_TRUE(SameValue(Parser->Evaluate("Agg.Caption"), "aggregate caption"));
    EXPECT_TRUE(SameValue(Parser->Evaluate("Box.Caption"), "other caption")) << "the hook beats owned names";
    // One find call per step, the last step included. Agg.Total asks for Agg and then Total, and
    // only when no part comes back for Total does the attribute hook supply 42.
    EXPECT_EQ(asked, (std::vector<std::string>{"Agg", "Total", "Agg", "Agg", "Caption", "Box", "Caption"}));
}

// Box.Caption is taken by its property and never offered. Unknown is offered with Box as owner and
// handled; Loose is offered with another owner, stays unhandled and becomes a named value.
TEST_F(ParserPaths, SetAttributeDecidesWhatPropertiesCannotTake) {
    std::vector<std::string> offered;
    Parser->SetAttributeProc = [&](TObject *, TPersistent *owner, const std::string &name,
                                   const TVariant &value, bool &handled) {
        offered.push_back(name + "=" + VarToStr(value));
        handled = owner == Box;
    };
    Parser->Evaluate("Box.Caption := 'q'");
    Parser->Evaluate("Box.Unknown := 3");
    Parser->Evaluate("Loose := 4");
    EXPECT_EQ(offered, (std::vector<std::string>{"Unknown=3", "Loose=4"}));
    EXPECT_EQ(Box->GetCaption(), "q");
    EXPECT_EQ(Parser->GetValues().Count(), 1) << "only the unhandled one became a named value";
}

TEST_F(ParserPaths, ParserIsARegisteredComponent) {
    // Created by class name with Form as owner, so the form frees it and the test does not.
    TComponent *made = CreateComponent("TKPExpressionParser", Form.get());
    auto *parser = dynamic_cast<TKPExpressionParser *>(made);
    ASSERT_NE(parser, nullptr);
    EXPECT_TRUE(parser->GetOptions().Contains(TKPParserOption::poScanComponents));
    const TPropInfo *options = GetPropInfo(parser, "Options");
    ASSERT_NE(options, nullptr);
    EXPECT_TRUE(IsDefaultPropValue(*options, parser));
    SetPropText(parser, "Expression", "3 * 3");
    EXPECT_TRUE(SameValue(parser->Evaluate(), 9));
    for (const char *event : {"OnIdentifier", "OnUnknown", "OnToken", "OnException"}) {
        const TPropInfo *prop = GetPropInfo(parser, event);
        ASSERT_NE(prop, nullptr) << event;
        EXPECT_EQ(prop->Kind, TTypeKind::tkMethod);
        EXPECT_FALSE(prop->IsAssigned(parser));
    }
    parser->OnToken = [](TObject *, std::string &, TKPParserTokenKind &) {};
    // The type information looks at the live member, so a handler assigned in C++ shows at once.
    EXPECT_TRUE(GetPropInfo(parser, "OnToken")->IsAssigned(parser));
}

} // namespace kp::parsertest
