// Tests of the expression parser: values of expressions, compile and evaluation errors with their
// positions, the token hooks, identifier resolution and its hooks, user functions and named
// values, call-site ids for aggregates, and the depth limits.
#include "parser/KPParser.h"

#include "ParserTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <stdexcept>
#include <utility>

namespace kp::parsertest {
namespace {

// Puts expression texts through TKPExpressionParser and compares the value, the compiled tree or
// the error message with tables and single cases. Compile turns text into a tree after the token
// hooks have seen each token; evaluation walks that tree and looks names up in parameters,
// functions, named values, built-in names and hooks. Named values, functions and hooks stay in the
// parser from one evaluation to the next, so the tests build a parser of their own and, where they
// evaluate several times, rely on that state. The last groups cover call-site ids, limits on
// depth, work and text length, and the ownership of nodes.
struct ValueCase {
    const char *Text;
    TVariant Expected;
};
// GoogleTest finds this by argument type and names a failing row by its expression instead of the
// raw bytes of the struct.
void PrintTo(const ValueCase &c, std::ostream *os) {
    *os << c.Text;
}

class ParserValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ParserValues, Evaluates) {
    // A new parser for each row keeps an assignment such as "x := 5" from reaching another row.
    TKPExpressionParser parser(nullptr);
    parser.CreateValue("i", 6);
    parser.CreateValue("j", 3);
    parser.CreateValue("s", "text");
    EXPECT_TRUE(SameValue(parser.Evaluate(GetParam().Text), GetParam().Expected)) << GetParam().Text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParserValues,
    ::testing::Values(
        // Precedence and grouping.
        ValueCase{"1 + 2 * 3", 7}, ValueCase{"(1 + 2) * 3", 9}, ValueCase{"10 - 3 - 2", 5},
        ValueCase{"8 / 4 / 2", 1}, ValueCase{"2 - 3 - 4 - 5", -10}, ValueCase{"100 / 10 / 5 / 2", 1},
        ValueCase{"10 - 3 + 2", 9}, ValueCase{"8 / 4 * 2", 4}, ValueCase{"2 * 3 - 4 * 5", -14},
        ValueCase{"2 ^ 3 ^ 2", 64}, ValueCase{"16 \\ 2 \\ 2", 2}, ValueCase{"-2 ^ 2", 4},
        ValueCase{"2 ^ -1", 0.5}, ValueCase{"- - 3", 3}, ValueCase{"-+3", -3}, ValueCase{"+-3", -3},
        ValueCase{"-(1 + 2)", -3}, ValueCase{"+4", 4}, ValueCase{"2 + 3 > 4", true},
        ValueCase{"1 < 2 = true", true}, ValueCase{"1 + 2) * 3", 3},
        // Numbers, read without the locale.
        ValueCase{"2.5", 2.5}, ValueCase{"1e3", 1000}, ValueCase{"1.5e-3", 0.0015}, ValueCase{"1e-3", 0.001},
        ValueCase{"1e+2", 100}, ValueCase{"1.", 1}, ValueCase{"1.e2", 100}, ValueCase{"007", 7},
        ValueCase{"3-1", 2}, ValueCase{".5", 5}, ValueCase{"7 div 2", 3.5},
        ValueCase{"2 ^ 0.5", static_cast<double>(std::sqrt(2.0f))}, ValueCase{"8 \\ 3", 2},
        ValueCase{"27 \\ 3", 3},
        // Strings.
        ValueCase{"'ab' + 'cd'", "abcd"}, ValueCase{"'it''s'", "it's"}, ValueCase{"'it'  's'", "it's"},
        ValueCase{"\"say \"\"hi\"\"\"", "say \"hi\""}, ValueCase{"\"it's\"", "it's"},
        ValueCase{"'open", "open"}, ValueCase{"s + '!'", "text!"}, ValueCase{"'a' < 'b'", true},
        ValueCase{"'x' = 'x'", true},
        // Comparisons.
        ValueCase{"1 < 2", true}, ValueCase{"2 <= 2", true}, ValueCase{"3 >= 4", false},
        ValueCase{"3 > 4", false}, ValueCase{"1 <> 2", true}, ValueCase{"1 # 1", false},
        ValueCase{"1 < > 2", true}, ValueCase{"2 > = 2", true},
        // Boolean and bitwise operators.
        ValueCase{"true and false", false}, ValueCase{"true or false", true}, ValueCase{"true & true", true},
        ValueCase{"false | false", false}, ValueCase{"not true", false}, ValueCase{"not not true", true},
        ValueCase{"!false", true}, ValueCase{"not 1 = 5", false}, ValueCase{"(1 = 1) and (2 = 2)", true},
        ValueCase{"i and j", 2}, ValueCase{"i or j", 7}, ValueCase{"not i", -7}, ValueCase{"! -i", 5},
        // Null rules.
        ValueCase{"null", TVariant::Null()}, ValueCase{"null + 1", TVariant::Null()},
        ValueCase{"2 * null", TVariant::Null()}, ValueCase{"-null", TVariant::Null()},
        ValueCase{"null and true", TVariant::Null()}, ValueCase{"null = null", true},
        ValueCase{"null < 0", true},
        // Built-in names and functions.
        ValueCase{"pi", 3.141592653589793}, ValueCase{"TRUE", true},
        ValueCase{"if(1 > 0, 'a', nosuchname)", "a"}, ValueCase{"if(0 > 1, nosuchname, 'b')", "b"},
        ValueCase{"minor(3, 1, 2)", 1}, ValueCase{"major(3, 1, 2)", 3},
        ValueCase{"major('b', 'c', 'a')", "c"},
        // Named values, assignments and blocks.
        ValueCase{"i * 2", 12}, ValueCase{"x := 5", 5}, ValueCase{"{x := 1; x + 1}", 2},
        ValueCase{"begin 1; 2 end", 2}, ValueCase{"{1; 2} - 1", 1}, ValueCase{"{}", TVariant()}));

// The compiled tree in prefix form: "(- (- a b) c)"; an operand without children is its text.
std::string Shape(const TKPParserNode &Node) {
    // A call without arguments has no children either, so "f()" prints as plain f.
    if (Node.ChildCount() == 0)
        return Node.GetText();
    std::string text = "(" + Node.GetText();
    for (int i = 0; i < Node.ChildCount(); ++i)
        text += " " + Shape(*Node.Children(i));
    return text + ")";
}

// An expression and what it should give: its tree in prefix form, or an error message.
struct TextCase {
    const char *Text;
    const char *Expected;
};
void PrintTo(const TextCase &c, std::ostream *os) {
    *os << c.Text;
}

class ParserShapes : public ::testing::TestWithParam<TextCase> {};

TEST_P(ParserShapes, GroupsAsThePrioritiesSay) {
    TKPExpressionParser parser(nullptr);
    // No value is created for a, b or f: names are looked up at evaluation, so compiling them
    // succeeds.
    const std::unique_ptr<TKPParserNode> tree = parser.Compile(GetParam().Text);
    ASSERT_NE(tree, nullptr);
    // Minus binds tighter than plus: "a + b - c" groups as a + (b - c), while "a - b + c" starts
    // with a - b. "and" binds tighter than "=", so "a = 1 and b = 2" first joins 1 and b;
    // comparisons need brackets of their own. "a != b" is no inequality: the "!" becomes an
    // argument of a, which is then compared with b.
    EXPECT_EQ(Shape(*tree), GetParam().Expected) << GetParam().Text;
}

// Equal priorities group to the left, the power included; only the assignment groups to the right.
INSTANTIATE_TEST_SUITE_P(
    Table, ParserShapes,
    ::testing::Values(
        TextCase{"a - b - c", "(- (- a b) c)"}, TextCase{"a / b / c", "(/ (/ a b) c)"},
        TextCase{"a - b + c", "(+ (- a b) c)"}, TextCase{"a / b * c", "(* (/ a b) c)"},
        TextCase{"a + b - c", "(+ a (- b c))"}, TextCase{"2 ^ 3 ^ 2", "(^ (^ 2 3) 2)"},
        TextCase{"a \\ b \\ c", "(\\ (\\ a b) c)"}, TextCase{"a = b = c", "(= (= a b) c)"},
        TextCase{"a and b and c", "(& (& a b) c)"}, TextCase{"x := y := 3", "(:= x (:= y 3))"},
        TextCase{"a = 1 and b = 2", "(= (= a (& 1 b)) 2)"},
        TextCase{"(a = 1) and (b = 2)", "(& (= a 1) (= b 2))"}, TextCase{"not a = b", "(= (! a) b)"},
        TextCase{"-2 ^ 2", "(^ (- 2) 2)"}, TextCase{"2 ^ -1", "(^ 2 (- 1))"}, TextCase{"- - a", "(- (- a))"},
        TextCase{"-+a", "(- (+ a))"}, TextCase{"! -a", "(! (- a))"},
        TextCase{"a * -b + c", "(+ (* a (- b)) c)"}, TextCase{"a + -b * c", "(+ a (* (- b) c))"},
        TextCase{"f x", "(f x)"}, TextCase{"f(x)", "(f x)"}, TextCase{"f(a, b)", "(f a b)"},
        TextCase{"f()", "f"}, TextCase{"f(a + 1) * 2", "(* (f (+ a 1)) 2)"}, TextCase{"a # b", "(# a b)"},
        TextCase{"a div b", "(/ a b)"}, TextCase{"a < > b", "(<> a b)"}, TextCase{"a != b", "(= (a !) b)"},
        TextCase{"{1; 2} - 1", "(- ({ 1 2) 1)"}, TextCase{"f{ x := 1; x + 1 }", "(f ({ (:= x 1) (+ x 1)))"},
        TextCase{"1 + 2) * 3", "(+ 1 2)"}));

TEST(Parser, EmptyTextCompilesToNoTree) {
    TKPExpressionParser parser(nullptr);
    // Dots, colons, question marks and an empty pair of brackets leave no operand behind. That
    // counts as empty text, with no tree and an empty value, and not as an error.
    for (const char *text : {"", "   \t\r\n", ". : ?", "()"}) {
        EXPECT_EQ(parser.Compile(text), nullptr) << text;
        EXPECT_TRUE(parser.Evaluate(text).IsEmpty()) << text;
    }
}

class ParserCompileErrors : public ::testing::TestWithParam<TextCase> {};

TEST_P(ParserCompileErrors, FailWithMessageAndPosition) {
    TKPExpressionParser parser(nullptr);
    bool handled = false;
    // The handler is set so that a call would be noticed; the same message must come out of both
    // Compile and Evaluate in spite of it.
    parser.OnException = [&](TObject *, Exception &, TVariant &) { handled = true; };
    EXPECT_EQ(AbortMessage([&] { parser.Compile(GetParam().Text); }), GetParam().Expected) << GetParam().Text;
    EXPECT_EQ(AbortMessage([&] { parser.Evaluate(GetParam().Text); }), GetParam().Expected)
        << GetParam().Text;
    EXPECT_FALSE(handled) << "compile errors never reach OnException";
}

// Positions count characters from 1, not bytes: in the rows with \xc3\xa9 that two-byte letter
// counts once, which puts the second dot at 8. An error found at the end of the text points at the
// last token, not at blanks after it, as in the last row. "1 + * 2" points at the star that stands
// where an operand should. "2E3-1" is refused as one number, although "3-1" is a subtraction.
INSTANTIATE_TEST_SUITE_P(
    Table, ParserCompileErrors,
    ::testing::Values(
        TextCase{"1.2.3", "Incorrect number format at 4!"},
        TextCase{"1e5e2", "Incorrect number format at 4!"}, TextCase{"1e.5", "Incorrect number format at 3!"},
        TextCase{"1e+-2", "Incorrect number format at 4!"},
        TextCase{"2 * 1e", "Incorrect number format at 6!"},
        TextCase{"2E3-1", "Incorrect number format at 5!"}, TextCase{"1..2", "Incorrect number format at 3!"},
        TextCase{"1.5e3.1", "Incorrect number format at 6!"},
        TextCase{"a+1..2", "Incorrect number format at 5!"},
        TextCase{"'\xc3\xa9'+1.2.3", "Incorrect number format at 8!"},
        TextCase{"a + (1, 2)", "Parameter list not suported at 7!"},
        TextCase{"(1 2, 3)", "Parameter list not suported at 5!"},
        TextCase{"(1; 2)", "Brackets expected at 3!"}, TextCase{"f(1, 2", "Brackets expected at 6!"},
        TextCase{"((1)", "Brackets expected at 4!"}, TextCase{"(1 }", "Brackets expected at 4!"},
        TextCase{"{1) }", "Inline expected at 3!"}, TextCase{"begin 1 )", "Inline expected at 9!"},
        TextCase{"f(x, {1; 2)", "Inline expected at 11!"}, TextCase{"x := 1 +", "Operand expected at 8!"},
        TextCase{"(1, 2)", "Parameter list not suported at 3!"},
        TextCase{"(1 + 2", "Brackets expected at 6!"}, TextCase{"f(1; 2)", "Brackets expected at 4!"},
        TextCase{"{1; 2", "Inline expected at 5!"}, TextCase{"{1, 2}", "Inline expected at 3!"},
        TextCase{"1 +", "Operand expected at 3!"}, TextCase{"* 2", "Operand expected at 1!"},
        TextCase{"1 + * 2", "Operand expected at 5!"}, TextCase{"(1 +) * 2", "Operand expected at 4!"},
        TextCase{"f(1, -)", "Operand expected at 6!"}, TextCase{"not", "Operand expected at 3!"},
        TextCase{"x :=", "Operand expected at 4!"}, TextCase{"'\xc3\xa9' + ", "Operand expected at 5!"}));

class ParserEvalErrors : public ::testing::TestWithParam<TextCase> {};

TEST_P(ParserEvalErrors, FailWithMessage) {
    TKPExpressionParser parser(nullptr);
    EXPECT_EQ(AbortMessage([&] { parser.Evaluate(GetParam().Text); }), GetParam().Expected)
        << GetParam().Text;
}

// "1 | nosuchname" shows that the right side is evaluated even when the left is already nonzero.
// Brackets round a name still leave it assignable, so "(x) := nosuchname" fails on its right side.
// A sum on the left is refused before the right side is looked at, hence the message in the last
// row.
INSTANTIATE_TEST_SUITE_P(Table, ParserEvalErrors,
                         ::testing::Values(TextCase{"nosuchname", "Undefined identifier \"nosuchname\""},
                                           TextCase{"1 | nosuchname", "Undefined identifier \"nosuchname\""},
                                           TextCase{"if(1, 2)", "Wrong number of arguments"},
                                           TextCase{"if(1, 2, 3, 4)", "Wrong number of arguments"},
                                           TextCase{"1 := 2", "Left side cannot be Assigned"},
                                           TextCase{"(x) := nosuchname",
                                                    "Undefined identifier \"nosuchname\""},
                                           TextCase{"1 + 2 := nosuchname", "Left side cannot be Assigned"}));

TEST(Parser, MinorWithoutArgumentsFails) {
    TKPExpressionParser parser(nullptr);
    // Unlike the errors in the table above, this one comes out as an EVariantError, so it is
    // checked by type.
    EXPECT_THROW(parser.Evaluate("minor"), EVariantError);
}

TEST(Parser, AssignmentsChainRightToLeftAndReplaceNamedValues) {
    TKPExpressionParser parser(nullptr);
    // An assignment yields the value it stored, so y receives 3 first and then passes it on to x.
    EXPECT_TRUE(SameValue(parser.Evaluate("x := y := 3"), 3));
    EXPECT_TRUE(SameValue(parser.Evaluate("x"), 3));
    EXPECT_TRUE(SameValue(parser.Evaluate("y"), 3));
    // The right side reads the old x before the new value takes its place: 3 + 1 = 4. The count
    // stays at 2, as the name is replaced and not added again.
    parser.Evaluate("x := x + 1");
    EXPECT_TRUE(SameValue(parser.Evaluate("X"), 4));
    EXPECT_EQ(parser.GetValues().Count(), 2);
    parser.Clear();
    EXPECT_EQ(parser.GetValues().Count(), 0);
    EXPECT_EQ(AbortMessage([&] { parser.Evaluate("x"); }), "Undefined identifier \"x\"");
}

TEST(Parser, CreateValueReplacesSameNameIgnoringCase) {
    TKPExpressionParser parser(nullptr);
    parser.CreateValue("Rate", 1);
    // The value found afterwards is the second object, so a pointer kept from an earlier
    // CreateValue of the same name no longer stands for that name.
    TKPParserValue *second = parser.CreateValue("RATE", 2);
    EXPECT_EQ(parser.GetValues().Count(), 1);
    EXPECT_EQ(parser.GetValues().ByName("rate"), second);
    EXPECT_TRUE(SameValue(parser.Evaluate("rate"), 2));
}

// Every assignment looks its name up first: thousands of distinct names in one expression are
// found again by any case, and a renamed item is found under its new name only, first in list order.
TEST(Parser, ManyNamesInOneExpressionAndRenamedItemsAreFound) {
    TKPExpressionParser parser(nullptr);
    constexpr int Names = 20000;
    std::string text = "major(";
    for (int i = 0; i < Names; ++i)
        text += (i ? ", v" : "v") + IntToStr(i) + " := " + IntToStr(i);
    // The arguments are assignments, and each yields its number; major returns the largest, 19999.
    // One evaluation thus creates all 20000 values.
    EXPECT_TRUE(SameValue(parser.Evaluate(text + ")"), Names - 1));
    EXPECT_EQ(parser.GetValues().Count(), Names);
    EXPECT_TRUE(SameValue(parser.Evaluate("V0 + v9999 + V19999"), 9999 + 19999));

    TKPParserValue *first = parser.GetValues().ByName("v0");
    TKPParserValue *last = parser.GetValues().ByName("v19999");
    // The later item is renamed first, so the check that follows tells list order from the order
    // of renaming.
    last->SetName("Rate");
    first->SetName("RATE");
    EXPECT_EQ(parser.GetValues().ByName("rate"), first); // added first, so first in the list
    EXPECT_EQ(parser.GetValues().ByName("v0"), nullptr);
    EXPECT_EQ(parser.GetValues().ByName("v19999"), nullptr);
    // Deleting an item takes it out of the list and out of the name lookup, and the other item
    // called Rate becomes the one found.
    delete first;
    EXPECT_EQ(parser.GetValues().ByName("Rate"), last);
    parser.CreateValue("rate", 5);
    // 20000 items less the deleted one; CreateValue replaced the remaining Rate, so it added
    // nothing to the count.
    EXPECT_EQ(parser.GetValues().Count(), Names - 1);
    EXPECT_TRUE(SameValue(parser.Evaluate("RATE"), 5));
}

TEST(Parser, CachedExpressionFollowsItsText) {
    TKPExpressionParser parser(nullptr);
    // The text is set before n exists, which works because names are resolved at each evaluation.
    // For the same reason the next value of n shows up without setting the text again: 4 * 2, then
    // 5 * 2.
    parser.SetExpression("n * 2");
    parser.CreateValue("n", 4);
    EXPECT_TRUE(SameValue(parser.Evaluate(), 8));
    parser.CreateValue("n", 5);
    EXPECT_TRUE(SameValue(parser.Evaluate(), 10));
    parser.SetExpression("n + 1");
    EXPECT_TRUE(SameValue(parser.Evaluate(), 6));
    // Setting faulty text raises nothing by itself; the error comes with Evaluate. It comes a
    // second time too, so a failed compilation is not remembered as a finished, empty tree.
    parser.SetExpression("n +");
    EXPECT_EQ(AbortMessage([&] { parser.Evaluate(); }), "Operand expected at 3!");
    EXPECT_EQ(AbortMessage([&] { parser.Evaluate(); }), "Operand expected at 3!");
}

// ---- Tokens and their hooks ----

TEST(ParserTokens, HooksSeeResolvedTokensInOrderButNoBrackets) {
    TKPExpressionParser parser(nullptr);
    std::vector<std::string> seen;
    parser.TokenProc = [&](TObject *sender, std::string &token, TKPParserTokenKind &) {
        EXPECT_EQ(sender, &parser);
        seen.push_back("proc " + token);
    };
    parser.OnToken = [&](TObject *, std::string &token, TKPParserTokenKind &kind) {
        seen.push_back("event " + token + " " + std::to_string(static_cast<int>(kind)));
    };
    parser.Compile("f(1) and 'x'");
    // For each token TokenProc runs before OnToken. Both see the token after it was resolved:
    // "and" arrives as &, and 'x' without its quotes. The round brackets are missing from the
    // list.
    const std::vector<std::string> expected{"proc f", "event f 2", "proc 1", "event 1 3",
                                            "proc &", "event & 5", "proc x", "event x 4"};
    EXPECT_EQ(seen, expected);
}

TEST(ParserTokens, HookMakesSquareBracketsGroup) {
    TKPExpressionParser parser(nullptr);
    // Square brackets do reach the hook, and changing their kind is enough to make them group: (1
    // + 2) * 3 = 9.
    parser.OnToken = [](TObject *, std::string &token, TKPParserTokenKind &kind) {
        if (token == "[")
            kind = TKPParserTokenKind::tkEnterBrackets;
        else if (token == "]")
            kind = TKPParserTokenKind::tkExitBrackets;
    };
    EXPECT_TRUE(SameValue(parser.Evaluate("[1 + 2] * 3"), 9));
}

TEST(ParserTokens, HookEndingTheStreamStopsTheExpression) {
    TKPExpressionParser parser(nullptr);
    parser.TokenProc = [](TObject *, std::string &token, TKPParserTokenKind &kind) {
        if (token == "stop")
            kind = TKPParserTokenKind::tkNull;
    };
    EXPECT_TRUE(SameValue(parser.Evaluate("1 + 2 stop + 5"), 3));
}

TEST(ParserTokens, HookMayRewriteTextAndNumbersStillMustConvert) {
    TKPExpressionParser parser(nullptr);
    parser.OnToken = [](TObject *, std::string &token, TKPParserTokenKind &kind) {
        // Both the text and the kind must change for a name to become a number. For "junk" the
        // kind alone changes, so the text has to convert as it stands and fails; position 8 is the
        // last character of the word.
        if (token == "ten") {
            token = "10";
            kind = TKPParserTokenKind::tkValue;
        } else if (token == "junk") {
            kind = TKPParserTokenKind::tkValue;
        }
    };
    EXPECT_TRUE(SameValue(parser.Evaluate("ten * 2"), 20));
    EXPECT_EQ(AbortMessage([&] { parser.Evaluate("1 + junk"); }), "Incorrect number format at 8!");
}

TEST(ParserTokens, HookEvaluatingAnotherTextDoesNotDisturbTheCompilation) {
    TKPExpressionParser parser(nullptr);
    TVariant inner;
    parser.OnToken = [&](TObject *, std::string &token, TKPParserTokenKind &) {
        // The check for an empty inner value keeps the nested evaluation to a single run. It
        // starts while the outer text has a bracket open and an operand waiting, so a shared token
        // or bracket state would spoil 3 * (1 + 1).
        if (token == "z" && inner.IsEmpty())
            inner = parser.Evaluate("(40 + 2)");
    };
    parser.CreateValue("z", 1);
    EXPECT_TRUE(SameValue(parser.Evaluate("3 * (z + 1)"), 6));
    EXPECT_TRUE(SameValue(inner, 42));
}

TEST(ParserTokens, OperandAfterOperandBecomesItsArgument) {
    TKPExpressionParser parser(nullptr);
    std::vector<TVariant> args;
    parser.OnIdentifier = [&](TObject *, const std::string &name, const TVariant &params, TVariant &result) {
        // Leaving the result untouched means "not mine", and the search goes on, which is how x
        // and y still get their named values.
        if (name != "f")
            return;
        args.push_back(params);
        result = 0;
    };
    parser.CreateValue("x", 1);
    parser.Evaluate("f x");
    parser.Evaluate("f{ y := 1; y + 1 }");
    // Both forms pass one argument in an array: the value of x, and for the block the value of its
    // last statement, 1 + 1.
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[0].ArrayCount(), 1);
    ASSERT_EQ(args[1].ArrayCount(), 1);
    EXPECT_TRUE(SameValue(args[1].GetElement(0), 2));
}

// ---- Identifier resolution ----

TEST(ParserResolution, StepsComeInOrder) {
    TKPExpressionParser parser(nullptr);
    std::vector<std::string> calls;
    // Each step runs only while the result is still unset. Setting "from event" here therefore
    // hides the named value "hooked" created below.
    parser.OnIdentifier = [&](TObject *, const std::string &name, const TVariant &, TVariant &result) {
        calls.push_back("identifier " + name);
        if (name == "hooked")
            result = "from event";
    };
    parser.ResourceProc = [&](TObject *, const std::string &name, const TVariant &params, TVariant &result) {
        calls.push_back("resource " + name);
        // Parameters come as an array counted from 0, so element 1 is the second argument.
        if (name == "res")
            result = params.IsArray() ? params.GetElement(1) : TVariant("no params");
    };
    parser.OnUnknown = [&](TObject *, const std::string &name, const TVariant &, TVariant &result) {
        calls.push_back("unknown " + name);
        if (name == "last")
            result = "last chance";
    };
    parser.CreateValue("hooked", "named value");
    parser.CreateValue("val", "named");

    EXPECT_TRUE(SameValue(parser.Evaluate("hooked"), "from event"));
    EXPECT_TRUE(SameValue(parser.Evaluate("val"), "named"));
    EXPECT_TRUE(SameValue(parser.Evaluate("pi > 3"), true));
    EXPECT_TRUE(SameValue(parser.Evaluate("res(1, 'second')"), "second"));
    EXPECT_TRUE(SameValue(parser.Evaluate("last"), "last chance"));
    // val and pi appear once each, since a named value and a built-in name settle them before
    // ResourceProc. "last" is set by none of the earlier steps and so passes through all three
    // hooks.
    const std::vector<std::string> expected{"identifier hooked", "identifier val", "identifier pi",
                                            "identifier res",    "resource res",   "identifier last",
                                            "resource last",     "unknown last"};
    EXPECT_EQ(calls, expected);
}

TEST(ParserResolution, EarlierStepsShadowLaterOnes) {
    TKPExpressionParser parser(nullptr);
    // The names overlap on purpose: k is a function, a named value and a parameter of inner, and
    // PI covers the built-in name. Each check shows which of two holders is met first.
    parser.CreateFunction("k", "'function'");
    parser.CreateValue("K", "value");
    parser.CreateValue("PI", 3);
    parser.CreateFunction("inner(k)", "k");
    parser.CreateFunction("g(m)", "m");
    parser.CreateValue("m", 1);
    EXPECT_TRUE(SameValue(parser.Evaluate("k"), "function")) << "functions before named values";
    EXPECT_TRUE(SameValue(parser.Evaluate("pi"), 3)) << "named values before built-in names";
    EXPECT_TRUE(SameValue(parser.Evaluate("inner('param')"), "param")) << "parameters before functions";
    // The call g() gives m no value. The search stops at the parameter all the same and does not
    // fall back to the named value 1.
    EXPECT_EQ(AbortMessage([&] { parser.Evaluate("g()"); }), "Undefined identifier \"m\"")
        << "an empty parameter still shadows the named value";
    EXPECT_TRUE(SameValue(parser.Evaluate("m"), 1));
}

TEST(ParserResolution, LastChanceEventSeesSenderAndArguments) {
    TKPExpressionParser parser(nullptr);
    TObject *sender = nullptr;
    TVariant seen;
    parser.OnUnknown = [&](TObject *s, const std::string &, const TVariant &params, TVariant &result) {
        sender = s;
        seen = params;
        result = 1;
    };
    parser.Evaluate("later(2, 'b')");
    EXPECT_EQ(sender, &parser);
    ASSERT_TRUE(seen.IsArray());
    EXPECT_EQ(seen.ArrayLowBound(), 0);
    EXPECT_EQ(seen.ArrayCount(), 2);
    EXPECT_TRUE(SameValue(seen.GetElement(1), "b"));
    parser.Evaluate("later");
    EXPECT_TRUE(seen.IsEmpty()) << "no arguments, no array";
}

TEST(ParserResolution, OnExceptionReceivesEvaluationErrorsOnly) {
    TKPExpressionParser parser(nullptr);
    std::vector<std::string> messages;
    parser.OnException = [&](TObject *sender, Exception &e, TVariant &result) {
        EXPECT_EQ(sender, &parser);
        messages.push_back(e.Message);
        // The handler's value becomes the result of the whole expression. If it merely stood in
        // for the unknown name, 1 / 0 would follow and add a fourth message.
        result = 0;
    };
    EXPECT_TRUE(SameValue(parser.Evaluate("1 / nosuchname"), 0));
    EXPECT_TRUE(SameValue(parser.Evaluate("if(1, 2)"), 0));
    EXPECT_TRUE(SameValue(parser.Evaluate("1 / 0"), 0));
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], "Undefined identifier \"nosuchname\"");
    EXPECT_EQ(messages[1], "Wrong number of arguments");
}

TEST(ParserResolution, ForeignExceptionsPassOnDespiteOnException) {
    TKPExpressionParser parser(nullptr);
    parser.OnException = [](TObject *, Exception &, TVariant &result) { result = 0; };
    // std::runtime_error does not derive from the library's Exception, so the handler, which would
    // supply 0, is not asked and the caller gets the original exception.
    parser.OnIdentifier = [](TObject *, const std::string &, const TVariant &, TVariant &) {
        throw std::runtime_error("foreign");
    };
    EXPECT_THROW(parser.Evaluate("a"), std::runtime_error);
    // The id must go back to 0 even when a foreign exception leaves the evaluation halfway;
    // otherwise the next one would start from a stale id.
    EXPECT_EQ(parser.GetIdentifierId(), 0);
}

// ---- User functions ----

TEST(ParserFunctions, ParametersGoByPosition) {
    TKPExpressionParser parser(nullptr);
    TKPParserFunction *twice = parser.CreateFunction("twice(n)", "n * 2");
    EXPECT_TRUE(SameValue(parser.Evaluate("twice(4)"), 8));
    // Surplus arguments are dropped, while a missing one leaves its parameter undefined, as the
    // next check shows.
    EXPECT_TRUE(SameValue(parser.Evaluate("twice(4, 5)"), 8));
    EXPECT_EQ(AbortMessage([&] { parser.Evaluate("twice()"); }), "Undefined identifier \"n\"");
    // Called from code, the function takes a single value as its one argument, or a vector with
    // one entry for each parameter.
    EXPECT_TRUE(SameValue(twice->Evaluate(TVariant(6)), 12));
    EXPECT_TRUE(SameValue(twice->Evaluate(std::vector<TVariant>{7, 8}), 14));
    // The parameters are in force during a call only; left set, they would shadow named values in
    // later expressions.
    EXPECT_EQ(parser.GetCurrentParams(), nullptr);

    // Blanks in the head do not become part of the names, and text after the closing bracket is
    // passed over. Arguments go by place: span(2, 10) is 10 - 2.
    parser.CreateFunction(" span ( a , b ) ignored", "b - a");
    EXPECT_TRUE(SameValue(parser.Evaluate("span(2, 10)"), 8));
    parser.CreateValue("a", 100);
    // Inside the call a is 1, outside it is 100 again: (3 - 1) + 100.
    EXPECT_TRUE(SameValue(parser.Evaluate("span(1, 3) + a"), 102)) << "parameters shadow only inside";
}

TEST(ParserFunctions, SameNameReplacesTheFunction) {
    TKPExpressionParser parser(nullptr);
    parser.CreateFunction("f", "1");
    parser.CreateFunction("F", "2");
    EXPECT_EQ(parser.GetFunctions().Count(), 1);
    EXPECT_TRUE(SameValue(parser.Evaluate("f"), 2));
}

TEST(ParserFunctions, RecursionReadsItsParameterBeforeTheInnerCall) {
    TKPExpressionParser parser(nullptr);
    // Each call must bring back its caller's parameters when it ends. The recursion stops because
    // "if" leaves the branch it did not choose unevaluated, so fact(1) makes no further call.
    parser.CreateFunction("fact(n)", "if(n <= 1, 1, n * fact(n - 1))");
    EXPECT_TRUE(SameValue(parser.Evaluate("fact(10)"), 3628800));
}

TEST(ParserFunctions, ErrorsInsideGoToOnExceptionAtTheFunction) {
    TKPExpressionParser parser(nullptr);
    // CreateFunction accepts a faulty body without a word; it is compiled, and fails, when the
    // function is called.
    parser.CreateFunction("bad", "1.2.3");
    parser.CreateFunction("missing", "nosuchname");
    EXPECT_EQ(AbortMessage([&] { parser.Evaluate("bad"); }), "Incorrect number format at 4!");
    std::vector<std::string> messages;
    parser.OnException = [&](TObject *, Exception &e, TVariant &result) {
        messages.push_back(e.Message);
        result = 10;
    };
    // The error arises while the body is evaluated, so 10 replaces the function's value alone and
    // the caller still adds 1.
    EXPECT_TRUE(SameValue(parser.Evaluate("missing + 1"), 11))
        << "the caller continues with the handler's value";
    // Here the body has no tree to evaluate. The error passes through the call, and 10 replaces
    // the value of the whole expression, without the 1.
    EXPECT_TRUE(SameValue(parser.Evaluate("bad + 1"), 10))
        << "a compile error of the function fails its caller";
    EXPECT_EQ(messages, (std::vector<std::string>{"Undefined identifier \"nosuchname\"",
                                                  "Incorrect number format at 4!"}));
}

// A function head with either the message it must fail with or the number of parameters it must
// yield; ParamCount is not looked at when a message is given.
struct HeadCase {
    const char *Head;
    const char *Message; // nullptr: accepted
    int ParamCount;
};
void PrintTo(const HeadCase &c, std::ostream *os) {
    *os << c.Head;
}

class ParserFunctionHeads : public ::testing::TestWithParam<HeadCase> {};

TEST_P(ParserFunctionHeads, ParseOrFail) {
    TKPExpressionParser parser(nullptr);
    const HeadCase &c = GetParam();
    if (!c.Message) {
        TKPParserFunction *f = parser.CreateFunction(c.Head, "1");
        EXPECT_EQ(f->GetParams().Count(), c.ParamCount) << c.Head;
        return;
    }
    EXPECT_EQ(AbortMessage([&] { parser.CreateFunction(c.Head, "1"); }), c.Message) << c.Head;
    // A refused head must leave no half-made function in the list.
    EXPECT_EQ(parser.GetFunctions().Count(), 0);
}

// A head may stop right after an opening bracket or a comma and keeps the parameters read so far:
// "f(" has none, "f(a," has one. Stopping after a parameter name, as in "f(a", is an error. Names
// may contain dots and underscores but not begin with a digit.
INSTANTIATE_TEST_SUITE_P(
    Table, ParserFunctionHeads,
    ::testing::Values(HeadCase{"", "Identifier name expected!", 0},
                      HeadCase{" \t", "Identifier name expected!", 0},
                      HeadCase{"1f", "Identifier expected!", 0}, HeadCase{"f x", "Brackets expected!", 0},
                      HeadCase{"f(a", "Unclosed brackets!", 0}, HeadCase{"f(a b)", "Sintax error!", 0},
                      HeadCase{"f(1)", "Identifier expected!", 0}, HeadCase{"f", nullptr, 0},
                      HeadCase{"f(", nullptr, 0}, HeadCase{"f()", nullptr, 0}, HeadCase{"f(a,", nullptr, 1},
                      HeadCase{"g.h(a, b_2, c.d)", nullptr, 3}));

// ---- Call-site ids of aggregates ----

// The report's aggregates in miniature: one running sum per IdentifierId.
struct SumsById {
    // A new id starts from 0, as the map creates a missing entry with that value. Ids keeps every
    // call in order, so the tests can compare one evaluation with the next.
    std::map<int, double> Sums;
    std::vector<int> Ids;
    void Install(TKPExpressionParser &parser) {
        // The hook holds references to this object and to the parser, so both must live as long as
        // expressions are evaluated.
        parser.ResourceProc = [this, &parser](TObject *, const std::string &name, const TVariant &params,
                                              TVariant &result) {
            if (!SameText(name, "sum"))
                return;
            // Must be read during the call: outside an evaluation the id is 0, and every sum would
            // then share one entry.
            const int id = parser.GetIdentifierId();
            Ids.push_back(id);
            Sums[id] += params.GetElement(0).AsDouble();
            result = Sums[id];
        };
    }
};

TEST(ParserIdentifierId, TwoSumsAreOneAndTwo) {
    TKPExpressionParser parser(nullptr);
    SumsById sums;
    sums.Install(parser);
    parser.Evaluate("sum(1) + sum(2)");
    // Sites are numbered from 1 in the order of evaluation, which leaves 0 free to mean that none
    // is active.
    EXPECT_EQ(sums.Ids, (std::vector<int>{1, 2}));
    EXPECT_EQ(parser.GetIdentifierId(), 0);
}

TEST(ParserIdentifierId, EveryCallSiteKeepsItsOwnState) {
    TKPExpressionParser parser(nullptr);
    SumsById sums;
    sums.Install(parser);
    TVariant last;
    for (int record = 1; record <= 3; ++record) {
        parser.CreateValue("a", record);
        parser.CreateValue("b", 10 * record);
        // The formula holds four calls, two of them for each name. If sum(a) shared its id between
        // both places, each record would be added twice and the total would not be 6.
        last = parser.Evaluate("sum(a) * 2 + sum(b) - sum(a) / sum(b)");
    }
    EXPECT_TRUE(SameValue(last, 6 * 2 + 60 - 6.0 / 60)); // the sums of a and b are 6 and 60
    // Four calls in each of three evaluations.
    ASSERT_EQ(sums.Ids.size(), 12u);
    std::vector<int> first(sums.Ids.begin(), sums.Ids.begin() + 4);
    // Sorted because adjacent_find only notices equal neighbours. The work is done on a copy, so
    // the order in Ids survives for the next comparison.
    std::sort(first.begin(), first.end());
    EXPECT_EQ(std::adjacent_find(first.begin(), first.end()), first.end()) << "ids repeat within one formula";
    EXPECT_EQ(std::vector<int>(sums.Ids.begin() + 4, sums.Ids.begin() + 8),
              std::vector<int>(sums.Ids.begin(), sums.Ids.begin() + 4))
        << "the same text gives the same ids on every evaluation";
}

TEST(ParserIdentifierId, RootDistanceStaysAsDefined) {
    TKPExpressionParser parser(nullptr);
    const std::unique_ptr<TKPParserNode> tree = parser.Compile("sum(a) * 2 + sum(b)");
    ASSERT_NE(tree, nullptr);
    // The root is the plus: its left child is the product that holds sum(a), its right child is
    // sum(b) itself.
    TKPParserNode *product = tree->Children(0);
    EXPECT_EQ(tree->GetRootDistance(), 0);
    EXPECT_EQ(product->Children(0)->GetRootDistance(), 2);
    // sum(b) hangs directly below the root yet reports 2, the same as sum(a) one level further
    // down. An id made from the distance would mix their sums, which is why the site index must
    // differ.
    EXPECT_EQ(tree->Children(1)->GetRootDistance(), 2) << "the distance collides; the site index does not";
    EXPECT_NE(product->Children(0)->GetSiteIndex(), tree->Children(1)->GetSiteIndex());
}

// ---- Depth limits ----

TEST(ParserLimits, DeepTextsFailWithTheParsersOwnError) {
    TKPExpressionParser parser(nullptr);
    // Four ways to go deep: nested brackets, two operators that group to the left and build a tall
    // tree from flat text, and a row of signs. Each must be stopped by a counted limit before the
    // call stack runs out.
    const std::string brackets = std::string(5000, '(') + "1" + std::string(5000, ')');
    std::string chain = "1";
    std::string power = "2";
    for (int i = 0; i < 5000; ++i) {
        chain += "+1";
        power += "^1";
    }
    const std::string unary = std::string(5000, '-') + "1";
    for (const std::string &text : {brackets, chain, power, unary}) {
        const std::string message = AbortMessage([&] { parser.Evaluate(text); });
        // Asking rfind to search at 0 only makes it a test of how the message begins. The position
        // after it differs between the four texts.
        EXPECT_EQ(message.rfind("Expression too deeply nested at ", 0), 0u) << message;
    }
}

TEST(ParserLimits, ModerateDepthStillEvaluates) {
    TKPExpressionParser parser(nullptr);
    std::string chain = "0";
    // The companion to the test above: 200 levels, as a long formula might have, must still pass.
    // 0 less 200 times 1 is -200.
    for (int i = 0; i < 200; ++i)
        chain += " - 1";
    EXPECT_TRUE(SameValue(parser.Evaluate(chain), -200));
    EXPECT_TRUE(SameValue(parser.Evaluate(std::string(200, '(') + "7" + std::string(200, ')')), 7));
}

TEST(ParserLimits, SelfCallingFunctionStops) {
    TKPExpressionParser parser(nullptr);
    // The body compiles at once, as f is only a name there; the depth grows at run time. That is
    // why this message carries no position.
    parser.CreateFunction("f", "f + 1");
    EXPECT_EQ(AbortMessage([&] { parser.Evaluate("f"); }), "Expression too deeply nested");
    // All the nested calls have to give up their parameters while the error unwinds them.
    EXPECT_EQ(parser.GetCurrentParams(), nullptr);
    int handled = 0;
    parser.OnException = [&](TObject *, Exception &, TVariant &result) {
        ++handled;
        result = 0;
    };
    const TVariant v = parser.Evaluate("f");
    // Only the deepest call fails and gets 0 from the handler. Each call outside it then adds 1,
    // so the value reflects how many calls were open.
    EXPECT_EQ(handled, 1);
    EXPECT_GT(v.AsDouble(), 10.0) << "outer calls continue with the handler's value";
}

// A NUL byte is refused at its place, whether a token or a blank stands before it.
TEST(ParserLimits, NulBytesAreInvalidCharactersWhereverTheyStand) {
    using namespace std::string_literals;
    // The s suffix gives strings of known length. A plain literal would be cut at its first NUL,
    // and the parser would see harmless text.
    const std::pair<std::string, std::string> cases[] = {
        {"1 + 2\0+ 3"s, "Invalid character at 6!"}, {"1 + 2 \0+ 3"s, "Invalid character at 7!"},
        {"\0"s, "Invalid character at 1!"},         {"'a\0b' + 1"s, "Invalid character at 3!"},
        {"ab\0"s, "Invalid character at 3!"},       {"2 <\0= 3"s, "Invalid character at 4!"},
    };
    TKPExpressionParser parser(nullptr);
    for (const auto &[text, message] : cases)
        EXPECT_EQ(AbortMessage([&] { parser.Evaluate(text); }), message) << text.size();
    EXPECT_TRUE(SameValue(parser.Evaluate("1 + 2"), 3));
}

// Depth limits alone do not bound the work: a function calling itself twice, with a handler that
// supplies values where the depth runs out, would make 2^128 calls.
TEST(ParserLimits, WorkOfOneEvaluationIsBounded) {
    TKPExpressionParser parser(nullptr);
    // Each level makes two calls, so the depth limit leaves a tree of calls that doubles at every
    // level.
    parser.CreateFunction("twice", "twice + twice");
    std::map<std::string, int> seen;
    parser.OnException = [&](TObject *, Exception &e, TVariant &result) {
        ++seen[e.Message];
        // Without a value from the handler the first depth error would end everything; with it the
        // work goes on, and the limit on the total amount has to step in.
        result = 1;
    };
    EXPECT_FALSE(parser.Evaluate("twice").IsEmpty());
    EXPECT_GE(seen["Expression too complex to evaluate"], 1);
    // If each open call caught this error and carried on with 1, the count would grow with the
    // number of calls. A small count shows that evaluation is given up as a whole.
    EXPECT_LT(seen["Expression too complex to evaluate"], 1000) << "the evaluation unwinds at once";
    // The next evaluation starts afresh, and the work of a report's formula fits well within.
    parser.OnException = nullptr;
    std::string row = "1";
    for (int i = 0; i < 200; ++i)
        row += "+1";
    parser.CreateFunction("row", row);
    std::string rows = "row";
    for (int i = 0; i < 99; ++i)
        rows += "+row";
    // row adds up 201 ones and is called 100 times: 20100. It also shows that the work spent on
    // "twice" was not carried over.
    EXPECT_TRUE(SameValue(parser.Evaluate(rows), 20100));
}

TEST(ParserLimits, TextsAnExpressionBuildsAreBounded) {
    TKPExpressionParser parser(nullptr);
    std::string doubling = "{s := 'x'";
    // Forty doublings of one character would need 2 ^ 40 characters, about a million million. A
    // short, flat expression gets there, so neither the depth nor the work limit would stop it in
    // time.
    for (int i = 0; i < 40; ++i)
        doubling += "; s := s + s";
    doubling += "}";
    EXPECT_EQ(AbortMessage([&] { parser.Evaluate(doubling); }), "Expression builds a text too long");
    std::string message;
    parser.OnException = [&](TObject *, Exception &e, TVariant &result) {
        message = e.Message;
        result = "";
    };
    EXPECT_TRUE(SameValue(parser.Evaluate(doubling), ""));
    EXPECT_EQ(message, "Expression builds a text too long");
    // The refusal leaves the parser usable, and ordinary joining is unaffected.
    EXPECT_TRUE(SameValue(parser.Evaluate("'ab' + 'cd'"), "abcd"));
}

TEST(ParserLimits, DeepTreesBuiltByHandAreFreedWithoutRecursion) {
    TKPExpressionParser parser(nullptr);
    // Nodes linked by hand do not pass through Compile, so its depth check does not see them and
    // EvalNode has to keep a limit itself.
    auto root = std::make_unique<TKPParserNode>(&parser, TKPParserOperation::opMinus, "-");
    TKPParserNode *at = root.get();
    for (int i = 0; i < 200000; ++i) {
        auto *child = new TKPParserNode(&parser, TKPParserOperation::opMinus, "-");
        // The parent takes ownership of the child; the raw pointer serves only to go on building
        // below it.
        at->AddChild(child);
        at = child;
    }
    EXPECT_EQ(AbortMessage([&] { parser.EvalNode(root.get()); }), "Expression too deeply nested");
    // Frees 200001 nodes in one chain. A destructor that called itself for each child would go
    // that deep on the stack.
    root.reset();
}

TEST(ParserNodes, InsertBeforeTakesThePlace) {
    TKPExpressionParser parser(nullptr);
    TKPParserNode parent(&parser, TKPParserOperation::opSum, "+");
    // Children are made with new because the parent deletes them, while the parent itself may
    // stand on the stack.
    auto *left = new TKPParserNode(&parser, TKPParserOperation::opValue, "1");
    auto *right = new TKPParserNode(&parser, TKPParserOperation::opValue, "2");
    parent.AddChild(left);
    parent.AddChild(right);
    auto *minus = new TKPParserNode(&parser, TKPParserOperation::opMinus, "-");
    // The minus takes over index 1, and the node that stood there becomes its child, so the tree
    // changes from 1 + 2 to 1 + (-2) = -1.
    right->InsertBefore(minus);
    ASSERT_EQ(parent.ChildCount(), 2);
    EXPECT_EQ(parent.Children(1), minus);
    EXPECT_EQ(minus->Children(0), right);
    EXPECT_EQ(right->GetParentNode(), minus);
    EXPECT_TRUE(SameValue(parent.Eval(), -1));
    EXPECT_THROW(parent.Children(2), EListError);
    // The parent must forget the node here, or its own destructor would delete it a second time.
    delete minus; // detaches itself and frees 2
    EXPECT_EQ(parent.ChildCount(), 1);
}

} // namespace
} // namespace kp::parsertest
