// The variant's conversions and operators. Binary operators first settle Null, arrays and texts,
// then bring both operands onto one rung of the numeric ladder (integer, int64, currency, double,
// date) and compute there; integer results that leave their kind climb to the next one instead of
// wrapping, and results the ladder cannot hold raise.
#include "Variants.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace kp {

namespace {

using Wide = __int128;

// Currency values are stored as an int64 count of ten-thousandths, so 1.5 is held as 15000.
// CurrencyToStr pads its fraction to four digits, which must stay in step with this scale.
constexpr int64_t CurrencyScale = 10000;

// Raised when a kind has no conversion to the target or a text does not parse. Being noreturn, it
// can end a value-returning method such as AsBoolean without a dummy return.
[[noreturn]] void CastError(TVarType from, TVarType to) {
    throw EVariantTypeCastError("Could not convert variant of type (" + TVariant::TypeName(from) +
                                ") into type (" + TVariant::TypeName(to) + ")");
}

// Raised when the conversion exists but the value does not fit the target, so callers can tell a
// range problem from a wrong kind.
[[noreturn]] void OverflowError(TVarType from, TVarType to) {
    throw EVariantOverflowError("Overflow while converting variant of type (" + TVariant::TypeName(from) +
                                ") into type (" + TVariant::TypeName(to) + ")");
}

[[noreturn]] void InvalidOp() {
    throw EVariantInvalidOpError("Invalid variant operation");
}

[[noreturn]] void NotAnArray() {
    throw EVariantInvalidOpError("Variant is not an array");
}

// Stops infinities and NaN from leaving real arithmetic: 1e308 * 10 overflows to infinity and
// raises here.
double CheckedFloat(double value) {
    if (!std::isfinite(value))
        throw EOverflow("Floating point overflow");
    return value;
}

// Takes the 128-bit type so that int64 values and wide intermediate results are tested before any
// narrowing.
bool FitsInt(Wide v) {
    return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
}

bool FitsInt64(Wide v) {
    return v >= std::numeric_limits<int64_t>::min() && v <= std::numeric_limits<int64_t>::max();
}

// Division of a scaled value rounding halves to the even neighbour, as currency arithmetic does.
Wide DivRoundEven(Wide n, Wide d) {
    // Division truncates toward zero, and the remainder then decides the rounding. 25000 / 10000
    // gives 2 with remainder 5000, an exact half, and 2 is even, so it stays; 35000 gives 3, which
    // is odd, and becomes 4.
    Wide q = n / d;
    const Wide r = n % d;
    const Wide twice = (r < 0 ? -r : r) * 2;
    const Wide absD = d < 0 ? -d : d;
    // The sign comes from the operands because the truncated quotient may be 0 and carry none:
    // -6000 / 10000 truncates to 0 and must round to -1.
    const int sign = ((n < 0) != (d < 0)) ? -1 : 1;
    if (twice > absD || (twice == absD && q % 2 != 0))
        q += sign;
    return q;
}

bool ParseDouble(const std::string &s, double &value) {
    return TryStrToFloat(Trim(s), value) && std::isfinite(value);
}

// Exact when the text is a plain integer, so large int64 texts keep every digit.
bool ParseInt64(const std::string &s, int64_t &value) {
    // from_chars accepts neither surrounding blanks nor a leading plus, so both are removed first.
    const std::string t = Trim(s);
    const char *first = t.data();
    const char *last = t.data() + t.size();
    if (first != last && *first == '+')
        ++first;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    // The whole text must be consumed. "12.5" stops at the point and fails here, after which
    // AsInt64 tries it as a double and rounds it to 12.
    return ec == std::errc() && ptr == last && first != last;
}

// Accepts just the two names and leaves value untouched otherwise. A number text such as "1" is
// not a boolean name, so the logic operators treat it as a bit pattern.
bool ParseBooleanName(const std::string &s, bool &value) {
    const std::string t = Trim(s);
    if (SameText(t, "True")) {
        value = true;
        return true;
    }
    if (SameText(t, "False")) {
        value = false;
        return true;
    }
    return false;
}

// A double rounded (halves to even) onto int64; out of range raises naming the source kind.
int64_t RoundToInt64(double d, TVarType from, TVarType to) {
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    // nearbyint follows the current floating-point rounding mode; the default one sends 2.5 to 2
    // and 3.5 to 4.
    const double r = std::nearbyint(d);
    // Written as a negated range test so that NaN, for which both comparisons are false, raises
    // too. The lower limit is included because -2^63 fits int64.
    if (!(r >= -limit && r < limit))
        OverflowError(from, to);
    return static_cast<int64_t>(r);
}

std::string CurrencyToStr(int64_t scaled) {
    const bool negative = scaled < 0;
    // Work on the unsigned magnitude: the smallest value has no positive counterpart.
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
    // The sign is added by hand because the whole part may be 0: -5000 must print as "-0.5".
    std::string text = (negative ? "-" : "") + std::to_string(magnitude / CurrencyScale);
    uint64_t fraction = magnitude % CurrencyScale;
    if (fraction == 0)
        return text;
    std::string digits = std::to_string(fraction);
    // Restores the leading zeros that to_string drops: 10005 leaves fraction 5, which becomes
    // "0005" and prints as "1.0005". Without the padding it would read as 1.5.
    digits.insert(0, 4 - digits.size(), '0');
    // Ends before the text runs empty, since a zero fraction has already returned and one nonzero
    // digit must remain.
    while (digits.back() == '0')
        digits.pop_back();
    return text + "." + digits;
}

// The numeric ladder operands climb before arithmetic.
enum class TRung { Integer, Int64, Currency, Double, Date };

// An operand placed on its rung. The rung tells which of the two value fields counts; the other
// stays zero.
struct TNumber {
    TRung Rung = TRung::Integer;
    int64_t Int = 0;   // integer, int64, currency (scaled)
    double Real = 0.0; // double, date

    // Integers beyond 2^53 may lose low digits here, which is why integer and currency work avoids
    // this path.
    double AsReal() const {
        switch (Rung) {
        case TRung::Integer:
        case TRung::Int64:
            return static_cast<double>(Int);
        case TRung::Currency:
            return static_cast<double>(Int) / CurrencyScale;
        default:
            return Real;
        }
    }
    // Meaningful just for the integer, int64 and currency rungs, since it ignores Real. The
    // 128-bit result has room for an int64 multiplied by 10000.
    Wide AsScaled() const { return Rung == TRung::Currency ? Wide(Int) : Wide(Int) * CurrencyScale; }
};

// Empty counts as integer 0, and a text lands on the double rung even when it holds a whole
// number, so "7" - 2 gives the double 5. Null and arrays raise, so operators that let Null through
// must handle it before calling this.
TNumber ToNumber(const TVariant &v) {
    switch (v.VarType()) {
    case TVarType::varEmpty:
        return {};
    case TVarType::varBoolean:
        // True counts as -1, all bits set, in arithmetic as in bitwise logic; True + True is
        // therefore the integer -2.
        return {TRung::Integer, v.AsBoolean() ? -1 : 0, 0.0};
    case TVarType::varInteger:
        return {TRung::Integer, v.AsInt64(), 0.0};
    case TVarType::varInt64:
        return {TRung::Int64, v.AsInt64(), 0.0};
    case TVarType::varCurrency:
        return {TRung::Currency, v.AsCurrencyScaled(), 0.0};
    case TVarType::varDate:
        return {TRung::Date, 0, v.AsDateTime()};
    case TVarType::varDouble:
    case TVarType::varString:
        return {TRung::Double, 0, v.AsDouble()};
    default:
        InvalidOp();
    }
}

// An integral operand of div, mod, shifts and bitwise logic; Wide64 marks values that need int64.
struct TOrdinal {
    int64_t Value = 0;
    bool Wide64 = false;
};

// Brings an operand to int64. Fractions are rounded by AsInt64 rather than cut off, so 7.5 enters
// an integral operator as 8.
TOrdinal ToOrdinal(const TVariant &v) {
    switch (v.VarType()) {
    case TVarType::varEmpty:
        return {};
    case TVarType::varBoolean:
        return {v.AsBoolean() ? -1 : 0, false};
    case TVarType::varInteger:
        return {v.AsInt64(), false};
    case TVarType::varInt64:
        return {v.AsInt64(), true};
    case TVarType::varString: {
        bool b = false;
        // The names must be tried before the number path, because AsInt64 raises on "True".
        if (ParseBooleanName(v.AsString(), b))
            return {b ? -1 : 0, false};
        [[fallthrough]];
    }
    case TVarType::varDouble:
    case TVarType::varCurrency:
    case TVarType::varDate: {
        const int64_t value = v.AsInt64();
        // These kinds have no integer width of their own, so the value decides: 2.5 becomes a
        // narrow 2, while 3000000000.0 is marked as needing int64.
        return {value, !FitsInt(value)};
    }
    default:
        InvalidOp();
    }
}

// An int64 operand keeps the result int64 even when it is small. A narrow result that outgrows int
// still widens: -2147483648 div -1 gives the int64 2147483648.
TVariant FromOrdinal(int64_t value, bool wide) {
    if (!wide && FitsInt(value))
        return TVariant(static_cast<int>(value));
    return TVariant(value);
}

// Picks the first kind that holds the exact result. Integer 2147483647 + 1 becomes an int64, and a
// sum past the int64 range becomes a double, with possible loss of low digits.
TVariant FromWideInteger(Wide value, bool bothInteger) {
    if (bothInteger && FitsInt(value))
        return TVariant(static_cast<int>(value));
    if (FitsInt64(value))
        return TVariant(static_cast<int64_t>(value));
    return TVariant(CheckedFloat(static_cast<double>(value)));
}

// Currency has no higher kind to climb to, so a result outside the int64 range raises instead of
// turning into a double.
TVariant FromScaledCurrency(Wide scaled) {
    if (!FitsInt64(scaled))
        throw EVariantOverflowError("Currency overflow");
    return TVariant::CurrencyScaled(static_cast<int64_t>(scaled));
}

enum class TArith { Add, Subtract, Multiply };

// Integer callers instantiate this with the 128-bit type, where even the product of two int64
// values, at most 2^126 in size, cannot overflow.
template <typename T> T Apply(TArith op, T a, T b) {
    switch (op) {
    case TArith::Add:
        return a + b;
    case TArith::Subtract:
        return a - b;
    default:
        return a * b;
    }
}

// Empty passes as an empty text. Arithmetic also asks for at least one real string, so Empty +
// Empty is the integer 0 and not "".
bool IsTextLike(const TVariant &v) {
    return v.IsString() || v.IsEmpty();
}

// Empty passes as False, and a string passes if it spells a boolean name; the parsed value itself
// is not needed here.
bool IsBooleanLike(const TVariant &v) {
    bool b = false;
    return v.VarType() == TVarType::varBoolean || v.IsEmpty() ||
           (v.IsString() && ParseBooleanName(v.AsString(), b));
}

TVariant CurrencyArithmetic(TArith op, const TNumber &x, const TNumber &y) {
    if (op != TArith::Multiply)
        return FromScaledCurrency(Apply(op, x.AsScaled(), y.AsScaled()));
    // The product of two scaled values carries the scale twice, so one factor is divided out: 1.5
    // * 2.5 is 15000 * 25000 = 375000000, which becomes 37500, or 3.75.
    if (x.Rung == TRung::Currency && y.Rung == TRung::Currency)
        return FromScaledCurrency(DivRoundEven(Wide(x.Int) * y.Int, CurrencyScale));
    // One side is an integer: the product of a scaled value by a plain count stays exact.
    return FromScaledCurrency(Wide(x.Int) * y.Int);
}

TVariant Arithmetic(TArith op, const TVariant &a, const TVariant &b) {
    if (a.IsArray() || b.IsArray())
        InvalidOp();
    if (a.IsNull() || b.IsNull())
        return TVariant::Null();
    // Has to come before ToNumber, which would turn the texts into doubles. "1" + "2" joins to
    // "12", whereas "1" + 2 goes on to give the number 3.
    if (op == TArith::Add && IsTextLike(a) && IsTextLike(b) && (a.IsString() || b.IsString()))
        return TVariant(a.AsString() + b.AsString());
    const TNumber x = ToNumber(a);
    const TNumber y = ToNumber(b);
    if (x.Rung == TRung::Date || y.Rung == TRung::Date) {
        const double r = CheckedFloat(Apply(op, x.AsReal(), y.AsReal()));
        // Subtracting one date from another gives a plain number of days; a date plus or minus a
        // number stays a date.
        const bool dateDifference = op == TArith::Subtract && x.Rung == TRung::Date && y.Rung == TRung::Date;
        if (op == TArith::Multiply || dateDifference)
            return TVariant(r);
        return TVariant::DateTime(r);
    }
    if (x.Rung == TRung::Double || y.Rung == TRung::Double)
        return TVariant(CheckedFloat(Apply(op, x.AsReal(), y.AsReal())));
    if (x.Rung == TRung::Currency || y.Rung == TRung::Currency)
        return CurrencyArithmetic(op, x, y);
    const bool bothInteger = x.Rung == TRung::Integer && y.Rung == TRung::Integer;
    // Both operands are widened before the operation, so FromWideInteger sees the true result and
    // can choose a kind for it.
    return FromWideInteger(Apply(op, Wide(x.Int), Wide(y.Int)), bothInteger);
}

// Shared front of the integral operators: Null propagates, arrays have no such operation.
bool NullOrInvalid(const TVariant &a, const TVariant &b) {
    // Tested before Null, so an array raises even when the other operand is Null.
    if (a.IsArray() || b.IsArray())
        InvalidOp();
    return a.IsNull() || b.IsNull();
}

enum class TLogic { And, Or, Xor };

template <typename T> T ApplyLogic(TLogic op, T a, T b) {
    switch (op) {
    case TLogic::And:
        return a & b;
    case TLogic::Or:
        return a | b;
    default:
        return a ^ b;
    }
}

TVariant Logic(TLogic op, const TVariant &a, const TVariant &b) {
    if (NullOrInvalid(a, b))
        return TVariant::Null();
    // The result is Boolean just when both sides read as booleans. Otherwise the work is bitwise
    // on integers: True and 6 is -1 & 6, which gives the integer 6.
    if (IsBooleanLike(a) && IsBooleanLike(b))
        return TVariant(ApplyLogic<bool>(op, a.AsBoolean(), b.AsBoolean()));
    const TOrdinal x = ToOrdinal(a);
    const TOrdinal y = ToOrdinal(b);
    return FromOrdinal(ApplyLogic(op, x.Value, y.Value), x.Wide64 || y.Wide64);
}

int Sign(Wide v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

int CompareReal(double a, double b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Integers and currency are compared exactly at the currency scale, in 128 bits so that neither
// the scaling nor the subtraction overflows. Once a double or date takes part, both sides become
// doubles, and large int64 values that differ slightly may compare equal.
int CompareNumbers(const TNumber &x, const TNumber &y) {
    const auto inexact = [](TRung r) { return r == TRung::Double || r == TRung::Date; };
    if (inexact(x.Rung) || inexact(y.Rung))
        return CompareReal(x.AsReal(), y.AsReal());
    return Sign(x.AsScaled() - y.AsScaled());
}

// A text against a value of another kind: the text takes the other's kind.
int CompareTextWith(const TVariant &text, const TVariant &other) {
    // The text is reduced to a truth value first, so "5" equals True: both end up as -1.
    if (other.VarType() == TVarType::varBoolean)
        return CompareNumbers(ToNumber(TVariant(text.AsBoolean())), ToNumber(other));
    if (other.VarType() == TVarType::varDate)
        return CompareReal(text.AsDateTime(), other.AsDateTime());
    // A text that is not a number raises a cast error here; it does not simply compare as unequal.
    return CompareNumbers(ToNumber(text), ToNumber(other));
}

} // namespace

TVariant::TVariant(bool v) : FType(TVarType::varBoolean), FBool(v) {}
// Integer, Int64 and Currency share the FInt field, and FType alone tells how to read it.
TVariant::TVariant(int v) : FType(TVarType::varInteger), FInt(v) {}
TVariant::TVariant(int64_t v) : FType(TVarType::varInt64), FInt(v) {}
TVariant::TVariant(double v) : FType(TVarType::varDouble), FDouble(v) {}
TVariant::TVariant(const std::string &v) : FType(TVarType::varString), FString(v) {}
TVariant::TVariant(std::string &&v) : FType(TVarType::varString), FString(std::move(v)) {}
// Building a std::string from a null pointer is undefined, so null is stored as an empty text.
TVariant::TVariant(const char *v) : FType(TVarType::varString), FString(v ? v : "") {}

TVariant TVariant::Null() {
    TVariant v;
    v.FType = TVarType::varNull;
    return v;
}

// Takes the amount itself, while CurrencyScaled takes the stored count: Currency(1.25) and
// CurrencyScaled(12500) hold the same value. An amount too large for the scale raises in
// RoundToInt64.
TVariant TVariant::Currency(double v) {
    if (!std::isfinite(v))
        OverflowError(TVarType::varDouble, TVarType::varCurrency);
    return CurrencyScaled(RoundToInt64(v * CurrencyScale, TVarType::varDouble, TVarType::varCurrency));
}

TVariant TVariant::CurrencyScaled(int64_t scaled) {
    TVariant v;
    v.FType = TVarType::varCurrency;
    v.FInt = scaled;
    return v;
}

TVariant TVariant::DateTime(TDateTime value) {
    TVariant v;
    v.FType = TVarType::varDate;
    v.FDouble = value;
    return v;
}

// lowBound is the index of the first item, so three items with a low bound of 1 are reached as 1
// to 3.
TVariant TVariant::Array(std::vector<TVariant> items, int lowBound) {
    TVariant v;
    v.FType = TVarType::varArray;
    v.FArray = std::make_shared<std::vector<TVariant>>(std::move(items));
    v.FLowBound = lowBound;
    return v;
}

// Booleans, dates and number texts are not counted as numeric, although ToNumber accepts them in
// arithmetic.
bool TVariant::IsNumeric() const {
    switch (FType) {
    case TVarType::varInteger:
    case TVarType::varInt64:
    case TVarType::varDouble:
    case TVarType::varCurrency:
        return true;
    default:
        return false;
    }
}

bool TVariant::IsOrdinal() const {
    return FType == TVarType::varBoolean || FType == TVarType::varInteger || FType == TVarType::varInt64;
}

// A text is tried as a name and then as a number, so "0" is false and "2.5" is true. Null, arrays
// and other texts end in the cast error.
bool TVariant::AsBoolean() const {
    switch (FType) {
    case TVarType::varEmpty:
        return false;
    case TVarType::varBoolean:
        return FBool;
    case TVarType::varInteger:
    case TVarType::varInt64:
    case TVarType::varCurrency:
        return FInt != 0;
    case TVarType::varDouble:
    case TVarType::varDate:
        return FDouble != 0.0;
    case TVarType::varString: {
        bool b = false;
        if (ParseBooleanName(FString, b))
            return b;
        double d = 0.0;
        if (ParseDouble(FString, d))
            return d != 0.0;
        break;
    }
    default:
        break;
    }
    CastError(FType, TVarType::varBoolean);
}

// Shares the rounding and parsing of AsInt64 and narrows afterwards; the double 3000000000 passes
// the first step and raises here, with its own kind in the message.
int TVariant::AsInteger() const {
    const int64_t v = AsInt64();
    if (!FitsInt(v))
        OverflowError(FType, TVarType::varInteger);
    return static_cast<int>(v);
}

int64_t TVariant::AsInt64() const {
    switch (FType) {
    case TVarType::varEmpty:
        return 0;
    case TVarType::varBoolean:
        return FBool ? -1 : 0;
    case TVarType::varInteger:
    case TVarType::varInt64:
        return FInt;
    case TVarType::varCurrency:
        return static_cast<int64_t>(DivRoundEven(FInt, CurrencyScale));
    case TVarType::varDouble:
    case TVarType::varDate:
        return RoundToInt64(FDouble, FType, TVarType::varInt64);
    case TVarType::varString: {
        int64_t i = 0;
        // The exact parse goes first because a double holds only 53 significant bits:
        // "9007199254740993" would come back ending in 2.
        if (ParseInt64(FString, i))
            return i;
        double d = 0.0;
        if (ParseDouble(FString, d))
            return RoundToInt64(d, FType, TVarType::varInt64);
        break;
    }
    default:
        break;
    }
    CastError(FType, TVarType::varInt64);
}

// A text must hold a number here; "True" raises, although AsBoolean accepts it.
double TVariant::AsDouble() const {
    switch (FType) {
    case TVarType::varEmpty:
        return 0.0;
    case TVarType::varBoolean:
        return FBool ? -1.0 : 0.0;
    case TVarType::varInteger:
    case TVarType::varInt64:
        return static_cast<double>(FInt);
    case TVarType::varCurrency:
        return static_cast<double>(FInt) / CurrencyScale;
    case TVarType::varDouble:
    case TVarType::varDate:
        return FDouble;
    case TVarType::varString: {
        double d = 0.0;
        if (ParseDouble(FString, d))
            return d;
        break;
    }
    default:
        break;
    }
    CastError(FType, TVarType::varDouble);
}

int64_t TVariant::AsCurrencyScaled() const {
    switch (FType) {
    case TVarType::varCurrency:
        return FInt;
    case TVarType::varEmpty:
    case TVarType::varBoolean:
    case TVarType::varInteger:
    case TVarType::varInt64: {
        // Scaled in 128 bits so that an int64 too large for currency is detected instead of
        // wrapping.
        const Wide scaled = Wide(AsInt64()) * CurrencyScale;
        if (!FitsInt64(scaled))
            OverflowError(FType, TVarType::varCurrency);
        return static_cast<int64_t>(scaled);
    }
    case TVarType::varDouble:
    case TVarType::varDate:
    case TVarType::varString:
        // These kinds reach currency through a double, rounded to the nearest ten-thousandth: the
        // text "1.25" gives 12500.
        return RoundToInt64(AsDouble() * CurrencyScale, FType, TVarType::varCurrency);
    default:
        CastError(FType, TVarType::varCurrency);
    }
}

TDateTime TVariant::AsDateTime() const {
    if (FType == TVarType::varString) {
        double d = 0.0;
        // A plain number is tried first and taken as the date value itself; other texts are then
        // read as a written date.
        if (ParseDouble(FString, d) || TryStrToDateTime(Trim(FString), d))
            return d;
        CastError(FType, TVarType::varDate);
    }
    // AsDouble would also reject these kinds, but its message would name Double as the target
    // instead of Date.
    if (FType == TVarType::varNull || FType == TVarType::varArray)
        CastError(FType, TVarType::varDate);
    return AsDouble();
}

// Returns a reference without converting. The static empty string gives every non-string kind
// something that outlives the call.
const std::string &TVariant::StringValue() const {
    static const std::string none;
    return FType == TVarType::varString ? FString : none;
}

// Null and arrays raise here; VarToStr is the variant that turns Null into an empty text.
std::string TVariant::AsString() const {
    switch (FType) {
    case TVarType::varEmpty:
        return {};
    case TVarType::varBoolean:
        return FBool ? "True" : "False";
    case TVarType::varInteger:
    case TVarType::varInt64:
        return IntToStr(FInt);
    case TVarType::varCurrency:
        return CurrencyToStr(FInt);
    case TVarType::varDouble:
        return FloatToStr(FDouble);
    case TVarType::varDate:
        return DateTimeToStr(FDouble);
    case TVarType::varString:
        return FString;
    default:
        CastError(FType, TVarType::varString);
    }
}

int TVariant::ArrayLowBound() const {
    if (!IsArray())
        NotAnArray();
    return FLowBound;
}

// An empty array has a high bound one below its low bound, so a loop from low to high runs zero
// times.
int TVariant::ArrayHighBound() const {
    return ArrayLowBound() + ArrayCount() - 1;
}

int TVariant::ArrayCount() const {
    if (!IsArray())
        NotAnArray();
    return static_cast<int>(FArray->size());
}

const TVariant &TVariant::GetElement(int index) const {
    // ArrayLowBound raises for a non-array before FArray is touched. The subtraction is done in 64
    // bits because an extreme index and low bound could overflow int.
    const int64_t offset = int64_t(index) - ArrayLowBound();
    if (offset < 0 || offset >= int64_t(FArray->size()))
        throw EVariantBadIndexError("Variant or safe array index out of bounds");
    return (*FArray)[static_cast<size_t>(offset)];
}

void TVariant::SetElement(int index, const TVariant &value) {
    // The index is checked before the items are copied, so a failed write leaves the sharing as it
    // was.
    const int64_t offset = int64_t(index) - ArrayLowBound();
    if (offset < 0 || offset >= int64_t(FArray->size()))
        throw EVariantBadIndexError("Variant or safe array index out of bounds");
    // Copies share their items until one of them writes.
    if (FArray.use_count() > 1)
        FArray = std::make_shared<std::vector<TVariant>>(*FArray);
    (*FArray)[static_cast<size_t>(offset)] = value;
}

TVariant operator+(const TVariant &a, const TVariant &b) {
    return Arithmetic(TArith::Add, a, b);
}
TVariant operator-(const TVariant &a, const TVariant &b) {
    return Arithmetic(TArith::Subtract, a, b);
}
TVariant operator*(const TVariant &a, const TVariant &b) {
    return Arithmetic(TArith::Multiply, a, b);
}

// Works in doubles whatever the operand kinds: 7 / 2 is 3.5 and 6 / 2 is the double 3. IntDiv is
// the integral counterpart.
TVariant operator/(const TVariant &a, const TVariant &b) {
    if (NullOrInvalid(a, b))
        return TVariant::Null();
    const double divisor = ToNumber(b).AsReal();
    // An Empty or False divisor counts as 0 and raises here as well.
    if (divisor == 0.0)
        throw EZeroDivide("Floating point division by zero");
    return TVariant(CheckedFloat(ToNumber(a).AsReal() / divisor));
}

TVariant TVariant::operator-() const {
    switch (FType) {
    case TVarType::varNull:
        return Null();
    case TVarType::varArray:
        InvalidOp();
    case TVarType::varCurrency:
        // Widened first because the smallest int64 has no positive counterpart; FromScaledCurrency
        // then raises for it.
        return FromScaledCurrency(-Wide(FInt));
    case TVarType::varDate:
        return DateTime(-FDouble);
    case TVarType::varDouble:
    case TVarType::varString:
        return TVariant(-AsDouble());
    default: {
        const TNumber n = ToNumber(*this);
        // Empty, Boolean, Integer and Int64 arrive here, all with their value in Int. Negating
        // True gives the integer 1, and negating -2147483648 gives an int64.
        return FromWideInteger(-Wide(n.Int), n.Rung == TRung::Integer);
    }
    }
}

// The quotient is cut toward zero after both operands have been rounded to integers: -7 div 2 is
// -3, and 7.5 div 2 is 8 div 2, or 4.
TVariant TVariant::IntDiv(const TVariant &a, const TVariant &b) {
    if (NullOrInvalid(a, b))
        return Null();
    const TOrdinal x = ToOrdinal(a);
    const TOrdinal y = ToOrdinal(b);
    // Tested after rounding, so a divisor of 0.4 counts as zero and raises.
    if (y.Value == 0)
        throw EDivByZero("Division by zero");
    // The true quotient, 2^63, does not fit int64, and the C++ division would be undefined.
    if (x.Value == std::numeric_limits<int64_t>::min() && y.Value == -1)
        throw EIntOverflow("Integer overflow");
    const bool wide = x.Wide64 || y.Wide64;
    return FromOrdinal(x.Value / y.Value, wide);
}

// The remainder takes the sign of the dividend, as with the C++ operator: -7 mod 3 is -1.
TVariant TVariant::Mod(const TVariant &a, const TVariant &b) {
    if (NullOrInvalid(a, b))
        return Null();
    const TOrdinal x = ToOrdinal(a);
    const TOrdinal y = ToOrdinal(b);
    if (y.Value == 0)
        throw EDivByZero("Division by zero");
    // x % -1 is 0, and computing it for the smallest int64 would overflow.
    const int64_t r = y.Value == -1 ? 0 : x.Value % y.Value;
    return FromOrdinal(r, x.Wide64 || y.Wide64);
}

TVariant TVariant::And(const TVariant &a, const TVariant &b) {
    return Logic(TLogic::And, a, b);
}
TVariant TVariant::Or(const TVariant &a, const TVariant &b) {
    return Logic(TLogic::Or, a, b);
}
TVariant TVariant::Xor(const TVariant &a, const TVariant &b) {
    return Logic(TLogic::Xor, a, b);
}

// Boolean-like values are negated logically, so Not Empty is True; others have their bits
// inverted, so Not 5 is -6.
TVariant TVariant::Not(const TVariant &a) {
    if (NullOrInvalid(a, a))
        return Null();
    if (IsBooleanLike(a))
        return TVariant(!a.AsBoolean());
    const TOrdinal x = ToOrdinal(a);
    return FromOrdinal(~x.Value, x.Wide64);
}

// Shifts work on the unsigned image of the operand (shr brings in zeros) and take the count
// modulo the operand's width, as the processor does; an out-of-range count is never undefined.
TVariant TVariant::Shl(const TVariant &a, const TVariant &b) {
    if (NullOrInvalid(a, b))
        return Null();
    // The left operand alone sets the width and kind of the result; the count contributes just its
    // low bits. With a count of 33, an integer 1 shifts by 1 and gives 2, while an int64 1 gives
    // 8589934592.
    const TOrdinal x = ToOrdinal(a);
    const int64_t count = ToOrdinal(b).Value;
    if (x.Wide64)
        return TVariant(static_cast<int64_t>(static_cast<uint64_t>(x.Value) << (count & 63)));
    return TVariant(static_cast<int>(static_cast<uint32_t>(x.Value) << (count & 31)));
}

TVariant TVariant::Shr(const TVariant &a, const TVariant &b) {
    if (NullOrInvalid(a, b))
        return Null();
    const TOrdinal x = ToOrdinal(a);
    const int64_t count = ToOrdinal(b).Value;
    if (x.Wide64)
        return TVariant(static_cast<int64_t>(static_cast<uint64_t>(x.Value) >> (count & 63)));
    // The narrow operand is cut to 32 bits before shifting, so zeros enter at bit 31: -1 shr 28 is
    // 15.
    return TVariant(static_cast<int>(static_cast<uint32_t>(x.Value) >> (count & 31)));
}

// Returns -1, 0 or 1. Null does not propagate here: it equals Null and sorts before everything
// else, arrays included, because it is tested before the array check.
int TVariant::Compare(const TVariant &a, const TVariant &b) {
    if (a.IsNull() || b.IsNull())
        return a.IsNull() == b.IsNull() ? 0 : (a.IsNull() ? -1 : 1);
    if (a.IsArray() || b.IsArray())
        InvalidOp();
    // Two texts compare character by character, with case counting, so "10" sorts before "9",
    // while "10" against the integer 9 compares as numbers. Empty equals an empty text.
    if (IsTextLike(a) && IsTextLike(b)) {
        const int c = a.AsString().compare(b.AsString());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (a.IsString())
        return CompareTextWith(a, b);
    if (b.IsString())
        return -CompareTextWith(b, a);
    return CompareNumbers(ToNumber(a), ToNumber(b));
}

// All the relational operators rest on Compare, so they convert between kinds (1 equals "1") and
// can raise, for example on arrays. Identical is the strict test.
bool operator==(const TVariant &a, const TVariant &b) {
    return TVariant::Compare(a, b) == 0;
}
bool operator<(const TVariant &a, const TVariant &b) {
    return TVariant::Compare(a, b) < 0;
}
bool operator>(const TVariant &a, const TVariant &b) {
    return TVariant::Compare(a, b) > 0;
}
bool operator<=(const TVariant &a, const TVariant &b) {
    return TVariant::Compare(a, b) <= 0;
}
bool operator>=(const TVariant &a, const TVariant &b) {
    return TVariant::Compare(a, b) >= 0;
}

// Compares without conversion: Integer 1 and Int64 1 differ. Arrays need equal low bounds and
// sizes and are then compared item by item, recursively.
bool TVariant::Identical(const TVariant &other) const {
    if (FType != other.FType)
        return false;
    switch (FType) {
    case TVarType::varEmpty:
    case TVarType::varNull:
        return true;
    case TVarType::varBoolean:
        return FBool == other.FBool;
    case TVarType::varInteger:
    case TVarType::varInt64:
    case TVarType::varCurrency:
        return FInt == other.FInt;
    case TVarType::varDouble:
    case TVarType::varDate:
        return FDouble == other.FDouble;
    case TVarType::varString:
        return FString == other.FString;
    case TVarType::varArray:
        break;
    }
    // The sizes must match before the loop, which uses one index for both arrays.
    if (FLowBound != other.FLowBound || FArray->size() != other.FArray->size())
        return false;
    for (size_t i = 0; i < FArray->size(); ++i)
        if (!(*FArray)[i].Identical((*other.FArray)[i]))
            return false;
    return true;
}

std::string TVariant::TypeName() const {
    return TypeName(FType);
}

std::string TVariant::TypeName(TVarType t) {
    switch (t) {
    case TVarType::varEmpty:
        return "Empty";
    case TVarType::varNull:
        return "Null";
    case TVarType::varBoolean:
        return "Boolean";
    case TVarType::varInteger:
        return "Integer";
    case TVarType::varInt64:
        return "Int64";
    case TVarType::varDouble:
        return "Double";
    case TVarType::varCurrency:
        return "Currency";
    case TVarType::varDate:
        return "Date";
    case TVarType::varString:
        return "String";
    case TVarType::varArray:
        return "Array";
    }
    // Reached just when the value matches none of the enumerators listed above.
    return "Unknown";
}

// Gives an empty text for Null, where AsString raises; arrays still raise.
std::string VarToStr(const TVariant &v) {
    if (v.IsNull() || v.IsEmpty())
        return {};
    return v.AsString();
}

} // namespace kp
