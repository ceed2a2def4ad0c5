// The variant's operators with their Null, Unassigned and coercion rules, its conversions to and
// from text and numbers, arrays, and the errors of invalid operands.
#include "platform/Variants.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <ostream>

namespace kp {

// Lets failures show kind and value.
void PrintTo(const TVariant &v, std::ostream *os) {
    *os << v.TypeName();
    // AsString raises for Null and for arrays, so those show their type name alone. The function
    // sits in namespace kp because the test library finds PrintTo through the namespace of its
    // argument.
    if (!v.IsNull() && !v.IsArray())
        *os << "(" << v.AsString() << ")";
}

} // namespace kp

namespace {

using kp::TVariant;
using kp::TVarType;

// A default-constructed variant is the Unassigned kind, which the rules below keep apart from
// Null.
const TVariant Unassigned;
const TVariant Null = TVariant::Null();
constexpr int64_t Int64Max = INT64_MAX;
constexpr int64_t Int64Min = INT64_MIN;

// Forces the Int64 kind even for small values. A plain 6 is an Integer variant and would not be
// identical to I64(6).
TVariant I64(int64_t v) {
    return TVariant(v);
}
// Keeps table entries short. Currency holds four decimals as an integer scaled by 10000.
TVariant Cur(double v) {
    return TVariant::Currency(v);
}
// The number counts days, with the time of day as the fraction.
TVariant Dt(double v) {
    return TVariant::DateTime(v);
}

using BinaryOp = std::function<TVariant(const TVariant &, const TVariant &)>;

// The operators need lambdas to fit BinaryOp, whereas IntDiv and the others below are static
// functions that can be stored directly.
const BinaryOp Add = [](const TVariant &a, const TVariant &b) { return a + b; };
const BinaryOp Sub = [](const TVariant &a, const TVariant &b) { return a - b; };
const BinaryOp Mul = [](const TVariant &a, const TVariant &b) { return a * b; };
const BinaryOp Div = [](const TVariant &a, const TVariant &b) { return a / b; };
const BinaryOp IntDiv = TVariant::IntDiv;
const BinaryOp Mod = TVariant::Mod;
const BinaryOp And = TVariant::And;
const BinaryOp Or = TVariant::Or;
const BinaryOp Xor = TVariant::Xor;
const BinaryOp Shl = TVariant::Shl;
const BinaryOp Shr = TVariant::Shr;

// Expected states the kind as well as the value, so 4.0, 4 and I64(4) are three different
// expectations.
struct BinaryCase {
    const char *Name;
    BinaryOp Op;
    TVariant A;
    TVariant B;
    TVariant Expected;
};

// Each row is compared for exact kind. Overflow widens step by step: INT_MAX + 1 becomes an Int64,
// and the largest Int64 plus 1 becomes the double 9223372036854775808. Null is settled before the
// divisor is looked at, so Null / 0 is Null rather than an error.
TEST(VariantOperators, ResultKindAndValue) {
    // Some rows by their numbers: 0.0003 * 0.5 is 1.5 currency units and rounds to 2, while 0.0001
    // * 0.5 is 0.5 units and rounds to 0. True is -1, all bits set, so True and 5 gives 5. For -16
    // shr 2, the bits 0xFFFFFFF0 move right with zeros filled in, giving 0x3FFFFFFC. 1 shl 33
    // shifts by 33 modulo 32, which is 1. For 7.5 div 2 the operand rounds to 8 first, giving 4.
    const BinaryCase cases[] = {
        // Null propagates; Unassigned is 0 or "".
        {"Null + 1", Add, Null, 1, Null},
        {"1 + Null", Add, 1, Null, Null},
        {"Null + text", Add, Null, "a", Null},
        {"Unassigned + Null", Add, Unassigned, Null, Null},
        {"Unassigned + 1", Add, Unassigned, 1, 1},
        {"Unassigned + text", Add, Unassigned, "a", "a"},
        {"text + Unassigned", Add, "a", Unassigned, "a"},
        {"Unassigned + Unassigned", Add, Unassigned, Unassigned, 0},
        {"Unassigned - text", Sub, Unassigned, "5", -5.0},
        // Texts concatenate under +, convert to numbers otherwise.
        {"text + text", Add, "ab", "cd", "abcd"},
        {"numeric texts concatenate", Add, "1", "2", "12"},
        {"text + integer", Add, "3", 1, 4.0},
        {"integer + padded text", Add, 1, " 2.5 ", 3.5},
        {"text * text", Mul, "2", "3", 6.0},
        {"text - text", Sub, "2", "3", -1.0},
        // Integers stay integers until they overflow.
        {"integer + integer", Add, 2, 3, 5},
        {"integer overflow", Add, INT_MAX, 1, I64(int64_t(INT_MAX) + 1)},
        {"integer underflow", Sub, INT_MIN, 1, I64(int64_t(INT_MIN) - 1)},
        {"integer product overflow", Mul, 65536, 65536, I64(int64_t(1) << 32)},
        {"int64 stays int64", Add, I64(5), 1, I64(6)},
        {"int64 overflow", Add, I64(Int64Max), 1, 9223372036854775808.0},
        {"booleans count as -1", Add, true, 1, 0},
        {"boolean + boolean", Add, true, true, -2},
        // Doubles win over integers and currency; currency over integers.
        {"integer + double", Add, 1, 0.5, 1.5},
        {"currency + integer", Add, Cur(1.5), 2, Cur(3.5)},
        {"currency - currency", Sub, Cur(1.5), Cur(0.25), Cur(1.25)},
        {"currency + double", Add, Cur(1.5), 0.25, 1.75},
        {"currency * integer", Mul, Cur(2.5), 3, Cur(7.5)},
        {"currency product rounds half to even", Mul, Cur(0.0003), Cur(0.5), Cur(0.0002)},
        {"currency product rounds half to even down", Mul, Cur(0.0001), Cur(0.5), Cur(0)},
        // Dates shift by numbers; two dates differ by days.
        {"date + number", Add, Dt(100), 1, Dt(101)},
        {"number + date", Add, 1, Dt(100), Dt(101)},
        {"date - double", Sub, Dt(100), 1.5, Dt(98.5)},
        {"date - date", Sub, Dt(100), Dt(90), 10.0},
        {"date * number", Mul, Dt(2), 2, 4.0},
        // Real division.
        {"integer / integer", Div, 7, 2, 3.5},
        {"text / integer", Div, "9", 3, 3.0},
        {"currency / currency", Div, Cur(1), Cur(4), 0.25},
        {"Null / 0", Div, Null, 0, Null},
        {"1 / Null", Div, 1, Null, Null},
        // Integer division and remainder cut toward zero.
        {"7 div 2", IntDiv, 7, 2, 3},
        {"-7 div 2", IntDiv, -7, 2, -3},
        {"7 mod 3", Mod, 7, 3, 1},
        {"-7 mod 3", Mod, -7, 3, -1},
        {"7 mod -3", Mod, 7, -3, 1},
        {"smallest integer div -1", IntDiv, INT_MIN, -1, I64(int64_t(INT_MAX) + 1)},
        {"smallest int64 mod -1", Mod, I64(Int64Min), -1, I64(0)},
        {"double operand rounds to even", IntDiv, 7.5, 2, 4},
        {"int64 div", IntDiv, I64(Int64Max), 2, I64(Int64Max / 2)},
        {"Null div 0", IntDiv, Null, 0, Null},
        {"Null mod 0", Mod, Null, 0, Null},
        // Logic on booleans, bits on integers, booleans as -1 among integers.
        {"True and False", And, true, false, false},
        {"True or False", Or, true, false, true},
        {"True xor True", Xor, true, true, false},
        {"12 and 10", And, 12, 10, 8},
        {"12 or 10", Or, 12, 10, 14},
        {"12 xor 10", Xor, 12, 10, 6},
        {"True and 5", And, true, 5, 5},
        {"False or 5", Or, false, 5, 5},
        {"Null and True", And, Null, true, Null},
        {"Null and False", And, Null, false, Null},
        {"False or Null", Or, false, Null, Null},
        {"Unassigned and True", And, Unassigned, true, false},
        {"Unassigned or True", Or, Unassigned, true, true},
        {"boolean text and True", And, "true", true, true},
        {"int64 and integer", And, I64(Int64Max), 3, I64(3)},
        // Shifts: logical shr, count taken modulo the width.
        {"1 shl 4", Shl, 1, 4, 16},
        {"-16 shr 2", Shr, -16, 2, 0x3FFFFFFC},
        {"1 shl 33", Shl, 1, 33, 2},
        {"int64 shl 40", Shl, I64(1), 40, I64(int64_t(1) << 40)},
        {"Null shl 1", Shl, Null, 1, Null},
    };
    for (const BinaryCase &c : cases) {
        const TVariant result = c.Op(c.A, c.B);
        // The operator == would accept 1 and 1.0 as equal, so Identical is needed to catch a wrong
        // result kind. The name and both values go into the message because the loop hides which
        // row failed.
        EXPECT_TRUE(result.Identical(c.Expected)) << c.Name << ": got " << testing::PrintToString(result)
                                                  << ", expected " << testing::PrintToString(c.Expected);
    }
}

// Uses std::function because the rows hold lambdas wrapping a unary operator and a static
// function.
struct UnaryCase {
    const char *Name;
    std::function<TVariant(const TVariant &)> Op;
    TVariant A;
    TVariant Expected;
};

TEST(VariantOperators, UnaryResultKindAndValue) {
    const auto neg = [](const TVariant &v) { return -v; };
    const auto notOp = [](const TVariant &v) { return TVariant::Not(v); };
    // Negating the smallest integer gives 2147483648, which needs an Int64; the smallest Int64 has
    // to go on to a double. Not flips bits on integers, so not 5 is -6, but is logical on booleans
    // and boolean texts. Unassigned follows the boolean reading under not and gives True.
    const UnaryCase cases[] = {
        {"-5", neg, 5, -5},
        {"-smallest integer", neg, INT_MIN, I64(int64_t(INT_MAX) + 1)},
        {"-smallest int64", neg, I64(Int64Min), 9223372036854775808.0},
        {"-Null", neg, Null, Null},
        {"-Unassigned", neg, Unassigned, 0},
        {"-True", neg, true, 1},
        {"-text", neg, "2.5", -2.5},
        {"-currency", neg, Cur(1.5), Cur(-1.5)},
        {"-date", neg, Dt(2), Dt(-2)},
        {"not True", notOp, true, false},
        {"not 0", notOp, 0, -1},
        {"not 5", notOp, 5, -6},
        {"not int64", notOp, I64(0), I64(-1)},
        {"not Null", notOp, Null, Null},
        {"not Unassigned", notOp, Unassigned, true},
        {"not boolean text", notOp, "False", true},
    };
    for (const UnaryCase &c : cases) {
        const TVariant result = c.Op(c.A);
        EXPECT_TRUE(result.Identical(c.Expected)) << c.Name << ": got " << testing::PrintToString(result)
                                                  << ", expected " << testing::PrintToString(c.Expected);
    }
}

// Expected is exactly -1, 0 or 1, the sign of A compared with B.
struct CompareCase {
    TVariant A;
    TVariant B;
    int Expected;
};

TEST(VariantComparison, OrderAndEquality) {
    // The operand kinds choose the rule: "10" against "9" compares bytes and is less, whereas "10"
    // against 9 compares numbers and is greater. Bytes count as unsigned, so 0xC3 sorts after z.
    // True is -1 and therefore less than False. The two neighbouring Int64 values would become
    // equal if they were compared as doubles.
    const CompareCase cases[] = {
        // Null equals only Null and sorts first.
        {Null, Null, 0},
        {Null, 1, -1},
        {1, Null, 1},
        {Null, Unassigned, -1},
        {Null, "", -1},
        {Null, false, -1},
        // Unassigned is "" against text, 0 otherwise.
        {Unassigned, Unassigned, 0},
        {Unassigned, 0, 0},
        {Unassigned, "", 0},
        {Unassigned, "a", -1},
        {Unassigned, 1, -1},
        {Unassigned, false, 0},
        // Texts compare by bytes, case-sensitively.
        {"a", "b", -1},
        {"B", "a", -1},
        {"a", "a", 0},
        {"a", "A", 1},
        {"\xC3\xA9", "z", 1},
        {"10", "9", -1},
        // A text against a number is a number.
        {"10", 9, 1},
        {9, "10", -1},
        {" 2.50", 2.5, 0},
        // Booleans are integers with True = -1.
        {true, false, -1},
        {true, -1, 0},
        {"True", true, 0},
        {true, "false", -1},
        // Numbers of any kind; int64 and currency compare exactly.
        {1, 1.0, 0},
        {Cur(1.5), 1.5, 0},
        {Cur(1.5), 2, -1},
        {I64(Int64Max), I64(Int64Max - 1), 1},
        {I64(Int64Max), Cur(1), 1},
        {Dt(2), 1, 1},
        {"2024-01-02", Dt(kp::EncodeDate(2024, 1, 1)), 1},
    };
    for (const CompareCase &c : cases) {
        const std::string label = testing::PrintToString(c.A) + " vs " + testing::PrintToString(c.B);
        // The six operators below are checked against the same expected sign, so they can't drift
        // apart from Compare.
        EXPECT_EQ(TVariant::Compare(c.A, c.B), c.Expected) << label;
        EXPECT_EQ(c.A == c.B, c.Expected == 0) << label;
        EXPECT_EQ(c.A != c.B, c.Expected != 0) << label;
        EXPECT_EQ(c.A < c.B, c.Expected < 0) << label;
        EXPECT_EQ(c.A > c.B, c.Expected > 0) << label;
        EXPECT_EQ(c.A <= c.B, c.Expected <= 0) << label;
        EXPECT_EQ(c.A >= c.B, c.Expected >= 0) << label;
    }
}

// Accepts E and classes derived from it, then compares the message exactly. A different exception
// isn't caught here and fails the test when it reaches the test framework. If nothing is raised,
// the failure is recorded and the test goes on with its next check.
template <typename E> void ExpectRaises(const std::function<void()> &f, const std::string &message) {
    try {
        f();
        ADD_FAILURE() << "nothing raised, expected: " << message;
    } catch (const E &e) {
        EXPECT_EQ(e.Message, message);
    }
}

TEST(VariantErrors, InvalidOperandsRaise) {
    // Shared by the text operands that can't be read as a number, whatever the operator.
    const std::string textToDouble = "Could not convert variant of type (String) into type (Double)";
    // Arrays have no arithmetic, logic or comparison, and the last three checks try one of each.
    const TVariant array = TVariant::Array({1, 2});
    ExpectRaises<kp::EVariantTypeCastError>([] { (void)(TVariant("abc") + 1); }, textToDouble);
    // The comma is not taken as a decimal sign.
    ExpectRaises<kp::EVariantTypeCastError>([] { (void)(1 - TVariant("1,5")); }, textToDouble);
    // Comparing a text with a number converts the text first, so even == can raise.
    ExpectRaises<kp::EVariantTypeCastError>([] { (void)(TVariant("abc") == 1); }, textToDouble);
    ExpectRaises<kp::EVariantTypeCastError>([] { (void)(TVariant("inf") * 1); }, textToDouble);
    ExpectRaises<kp::EVariantTypeCastError>([] { (void)(TVariant("0x10") / 1); }, textToDouble);
    ExpectRaises<kp::EVariantTypeCastError>([] { (void)(TVariant("yes") < true); },
                                            "Could not convert variant of type (String) into type (Boolean)");
    ExpectRaises<kp::EZeroDivide>([] { (void)(TVariant(1) / 0); }, "Floating point division by zero");
    // Unassigned counts as 0 in the divisor, and 0.0 / 0 raises rather than giving a NaN.
    ExpectRaises<kp::EZeroDivide>([] { (void)(TVariant(0.0) / Unassigned); },
                                  "Floating point division by zero");
    ExpectRaises<kp::EDivByZero>([] { (void)TVariant::IntDiv(7, 0); }, "Division by zero");
    // False converts to the integer 0, so it divides by zero as well.
    ExpectRaises<kp::EDivByZero>([] { (void)TVariant::Mod(7, false); }, "Division by zero");
    // The result would be 9223372036854775808, one more than an Int64 can hold. The same division
    // on the smallest Integer has a wider integer kind to move to; here there is none, so it
    // raises.
    ExpectRaises<kp::EIntOverflow>([] { (void)TVariant::IntDiv(I64(Int64Min), -1); }, "Integer overflow");
    // The product 1e309 lies beyond the range of a double and is reported instead of becoming
    // infinity.
    ExpectRaises<kp::EOverflow>([] { (void)(TVariant(1e308) * 10); }, "Floating point overflow");
    ExpectRaises<kp::EOverflow>([] { (void)(TVariant(1e308) / 1e-10); }, "Floating point overflow");
    // 9e14 still fits, but 9e16 passes the currency limit of 922337203685477.5807.
    ExpectRaises<kp::EVariantOverflowError>([] { (void)(Cur(9e14) * 100); }, "Currency overflow");
    ExpectRaises<kp::EVariantInvalidOpError>([&] { (void)(array + 1); }, "Invalid variant operation");
    // Raises even when an array is compared with itself; Identical is the way to compare arrays.
    ExpectRaises<kp::EVariantInvalidOpError>([&] { (void)(array == array); }, "Invalid variant operation");
    ExpectRaises<kp::EVariantInvalidOpError>([&] { (void)TVariant::Not(array); },
                                             "Invalid variant operation");
}

struct TextCase {
    TVariant Value;
    const char *Text;
};

TEST(VariantConversion, ToText) {
    // Currency drops trailing zeros, so 3 has no decimals, yet -0.0001 keeps its four. The two
    // CurrencyScaled rows are the ends of the Int64 range divided by 10000, with the last digit
    // intact, which a conversion through double would lose.
    const TextCase cases[] = {
        {Unassigned, ""},
        {true, "True"},
        {false, "False"},
        {-5, "-5"},
        {I64(Int64Min), "-9223372036854775808"},
        {1.5, "1.5"},
        {-0.25, "-0.25"},
        {Cur(1.5), "1.5"},
        {Cur(3), "3"},
        {Cur(-0.0001), "-0.0001"},
        {TVariant::CurrencyScaled(Int64Min), "-922337203685477.5808"},
        {TVariant::CurrencyScaled(Int64Max), "922337203685477.5807"},
        {"text", "text"},
    };
    for (const TextCase &c : cases)
        EXPECT_EQ(c.Value.AsString(), c.Text) << c.Value.TypeName();
    // Days plus a fraction of a day: adding the encoded time to the encoded date gives one moment.
    const double moment = kp::EncodeDate(2024, 3, 5) + kp::EncodeTime(13, 14, 15, 0);
    // Compared with DateTimeToStr so that the test doesn't fix a date format of its own.
    EXPECT_EQ(Dt(moment).AsString(), kp::DateTimeToStr(moment));
    // VarToStr turns Null into an empty text, where AsString raises on the same value.
    EXPECT_EQ(kp::VarToStr(Null), "");
    EXPECT_EQ(kp::VarToStr(Unassigned), "");
    EXPECT_EQ(kp::VarToStr(7), "7");
    ExpectRaises<kp::EVariantTypeCastError>([] { (void)Null.AsString(); },
                                            "Could not convert variant of type (Null) into type (String)");
    ExpectRaises<kp::EVariantTypeCastError>([] { (void)TVariant::Array({}).AsString(); },
                                            "Could not convert variant of type (Array) into type (String)");
}

TEST(VariantConversion, TextToBoolean) {
    // The words are accepted in either case and with blanks around them. Other texts are read as
    // numbers, where anything but zero is true, so "-2.5" gives true.
    const std::pair<const char *, bool> cases[] = {
        {"True", true}, {"true", true}, {"FALSE", false}, {" False ", false},
        {"1", true},    {"0", false},   {"-2.5", true},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(TVariant(text).AsBoolean(), expected) << text;
    EXPECT_FALSE(Unassigned.AsBoolean());
    // "yes" is neither one of the two words nor a number, and the error names Boolean as the
    // target.
    ExpectRaises<kp::EVariantTypeCastError>([] { (void)TVariant("yes").AsBoolean(); },
                                            "Could not convert variant of type (String) into type (Boolean)");
    ExpectRaises<kp::EVariantTypeCastError>([] { (void)Null.AsBoolean(); },
                                            "Could not convert variant of type (Null) into type (Boolean)");
}

TEST(VariantConversion, ToIntegerRoundsHalvesToEven) {
    // Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4, with the same rule for
    // negatives, currency and texts such as "4.5". True gives -1, as in arithmetic.
    const std::pair<TVariant, int> cases[] = {
        {2.5, 2},   {3.5, 4},      {-2.5, -2}, {Cur(2.5), 2}, {Cur(-3.5), -4}, {"42", 42},
        {" 7 ", 7}, {"1e3", 1000}, {"4.5", 4}, {true, -1},    {Unassigned, 0}, {I64(-12), -12},
    };
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(value.AsInteger(), expected) << testing::PrintToString(value);
    // Both ends of the range must come out exact. A detour through double would turn
    // 9223372036854775807 into 9223372036854775808, which no longer fits.
    EXPECT_EQ(TVariant("9223372036854775807").AsInt64(), Int64Max);
    EXPECT_EQ(TVariant("-9223372036854775808").AsInt64(), Int64Min);
    // A value of the right sort but too large raises the overflow class, whose message differs
    // from that of a failed cast.
    ExpectRaises<kp::EVariantOverflowError>(
        [] { (void)I64(int64_t(INT_MAX) + 1).AsInteger(); },
        "Overflow while converting variant of type (Int64) into type (Integer)");
    ExpectRaises<kp::EVariantOverflowError>(
        [] { (void)TVariant(1e300).AsInt64(); },
        "Overflow while converting variant of type (Double) into type (Int64)");
    // The message names Int64 although AsInteger was called, because a text is first converted to
    // the wider type.
    ExpectRaises<kp::EVariantTypeCastError>([] { (void)TVariant("12abc").AsInteger(); },
                                            "Could not convert variant of type (String) into type (Int64)");
}

TEST(VariantConversion, ToNumbersAndDates) {
    EXPECT_EQ(TVariant("1.5").AsDouble(), 1.5);
    EXPECT_EQ(TVariant("-1E3").AsDouble(), -1000.0);
    EXPECT_EQ(Unassigned.AsDouble(), 0.0);
    // The scaled form is the value times 10000, so 12.3456 is 123456.
    EXPECT_EQ(Cur(12.3456).AsCurrencyScaled(), 123456);
    // 1.23455 scales to about 12345.5, and the nearest even whole number is 12346.
    EXPECT_EQ(TVariant(1.23455).AsCurrencyScaled(), 12346);
    EXPECT_EQ(TVariant(7).AsCurrencyScaled(), 70000);
    EXPECT_EQ(TVariant("2024-01-31").AsDateTime(), kp::EncodeDate(2024, 1, 31));
    // A text that is a plain number is taken as a day count with its fraction, not parsed as a
    // calendar date.
    EXPECT_EQ(TVariant("45000.25").AsDateTime(), 45000.25);
    // A date that became text converts back to the same date.
    const double moment = kp::EncodeDate(2024, 3, 5) + kp::EncodeTime(13, 14, 15, 0);
    // Adding up days and fractions may differ in the last bits after the way through text, so this
    // comparison allows for rounding.
    EXPECT_DOUBLE_EQ(TVariant(Dt(moment).AsString()).AsDateTime(), moment);
    for (const char *bad : {"nan", "inf", "1,5", "", "$10"})
        EXPECT_THROW((void)TVariant(bad).AsDouble(), kp::EVariantTypeCastError) << bad;
    ExpectRaises<kp::EVariantTypeCastError>([] { (void)Null.AsDouble(); },
                                            "Could not convert variant of type (Null) into type (Double)");
    ExpectRaises<kp::EVariantTypeCastError>([] { (void)TVariant("soon").AsDateTime(); },
                                            "Could not convert variant of type (String) into type (Date)");
    // Scaled by 10000 this would be 1e24, far beyond an Int64, so the value is refused on
    // creation.
    EXPECT_THROW((void)TVariant::Currency(1e20), kp::EVariantOverflowError);
}

TEST(VariantKinds, Classification) {
    EXPECT_TRUE(Unassigned.IsEmpty());
    EXPECT_FALSE(Unassigned.IsNull());
    EXPECT_TRUE(Null.IsNull());
    EXPECT_FALSE(Null.IsEmpty());
    // Null and Unassigned are two kinds, even though VarToStr gives the same text for both.
    EXPECT_FALSE(Null.Identical(Unassigned));
    EXPECT_TRUE(TVariant(1.5).IsNumeric());
    EXPECT_TRUE(Cur(1).IsNumeric());
    // Booleans and dates take part in arithmetic, yet they don't count as numeric kinds. A boolean
    // is ordinal instead.
    EXPECT_FALSE(TVariant(true).IsNumeric());
    EXPECT_FALSE(Dt(1).IsNumeric());
    EXPECT_TRUE(TVariant(true).IsOrdinal());
    EXPECT_FALSE(TVariant(1.0).IsOrdinal());
    EXPECT_EQ(TVariant(std::string("x")).VarType(), TVarType::varString);
    // The two are equal under ==, but Identical also looks at the kind.
    EXPECT_FALSE(TVariant(1).Identical(TVariant(1.0)));
}

TEST(VariantArrays, BoundsAndCopyOnWrite) {
    // The second argument is the low bound, so the three elements have the indexes 1 to 3.
    TVariant a = TVariant::Array({1, "two", Null}, 1);
    EXPECT_EQ(a.ArrayLowBound(), 1);
    EXPECT_EQ(a.ArrayHighBound(), 3);
    EXPECT_EQ(a.ArrayCount(), 3);
    EXPECT_TRUE(a.GetElement(2).Identical("two"));
    EXPECT_TRUE(a.GetElement(3).IsNull());
    // The neighbours 0 and 4 test the bounds themselves; INT_MIN and INT_MAX would expose a check
    // that overflows when it subtracts the low bound.
    for (int bad : {0, 4, INT_MIN, INT_MAX})
        EXPECT_THROW((void)a.GetElement(bad), kp::EVariantBadIndexError) << bad;
    EXPECT_THROW(a.SetElement(0, 1), kp::EVariantBadIndexError);

    // After the copy, writing to b must leave a unchanged, whether or not the two share their
    // elements until then.
    TVariant b = a;
    b.SetElement(1, 5);
    EXPECT_TRUE(b.GetElement(1).Identical(5));
    EXPECT_TRUE(a.GetElement(1).Identical(1));
    EXPECT_FALSE(a.Identical(b));
    // With the old value back, the arrays are identical again: contents decide, not shared
    // storage.
    b.SetElement(1, 1);
    EXPECT_TRUE(a.Identical(b));
    // Same elements but a low bound of 0 instead of 1, so the bounds belong to the identity of an
    // array.
    EXPECT_FALSE(a.Identical(TVariant::Array({1, "two", Null}, 0)));

    const TVariant empty = TVariant::Array({}, 0);
    EXPECT_EQ(empty.ArrayCount(), 0);
    // The high bound is low bound plus count minus 1: 0 + 0 - 1 is -1, so a loop from low to high
    // runs zero times.
    EXPECT_EQ(empty.ArrayHighBound(), -1);
    // Asking a non-array for bounds or elements is an invalid operation, not a bad index, and
    // Unassigned is no exception.
    EXPECT_THROW((void)TVariant(1).ArrayLowBound(), kp::EVariantInvalidOpError);
    EXPECT_THROW((void)Unassigned.GetElement(0), kp::EVariantInvalidOpError);
}

} // namespace
