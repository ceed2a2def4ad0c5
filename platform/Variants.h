// The runtime's variant: the value type of expressions and of data fields. Unassigned (empty) and
// Null are kept apart; arithmetic, logic and comparison follow the framework's variant rules
// (Null propagates through arithmetic, texts concatenate under +, numeric text converts when
// mixed with numbers); conversions never use the user's locale; division by zero and invalid
// operations raise.
#pragma once

#include "SysUtils.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kp {

enum class TVarType {
    varEmpty,
    varNull,
    varBoolean,
    varInteger,
    varInt64,
    varDouble,
    varCurrency,
    varDate,
    varString,
    varArray
};

class TVariant {
public:
    TVariant() = default; // Unassigned
    TVariant(bool v);
    TVariant(int v);
    TVariant(int64_t v);
    TVariant(double v);
    TVariant(const std::string &v);
    TVariant(std::string &&v);
    TVariant(const char *v);
    static TVariant Null();
    static TVariant Currency(double v); // kept as a scaled 64-bit integer (4 decimals)
    static TVariant CurrencyScaled(int64_t scaled);
    static TVariant DateTime(TDateTime v);
    // A variant array with bounds lowBound .. lowBound + size - 1.
    static TVariant Array(std::vector<TVariant> items, int lowBound = 0);

    TVarType VarType() const { return FType; }
    bool IsEmpty() const { return FType == TVarType::varEmpty; }
    bool IsNull() const { return FType == TVarType::varNull; }
    bool IsArray() const { return FType == TVarType::varArray; }
    bool IsNumeric() const; // integer, int64, double, currency (not boolean, not date)
    bool IsOrdinal() const; // boolean, integer, int64
    bool IsString() const { return FType == TVarType::varString; }

    // Conversions raise EVariantTypeCastError ("Could not convert variant of type (X) into type (Y)")
    // where the framework's do; Null converts to nothing but raises, Unassigned to 0, false or "".
    bool AsBoolean() const;
    int AsInteger() const;
    int64_t AsInt64() const;
    double AsDouble() const;
    int64_t AsCurrencyScaled() const;
    TDateTime AsDateTime() const;
    std::string AsString() const;
    // A string variant's text without copying it; empty for every other kind.
    const std::string &StringValue() const;

    // Arrays; index errors raise EVariantBadIndexError.
    int ArrayLowBound() const;
    int ArrayHighBound() const;
    int ArrayCount() const;
    const TVariant &GetElement(int index) const;
    void SetElement(int index, const TVariant &value);

    // Binary and unary operators. Null in, Null out (also for the logical ones); Unassigned is 0,
    // "" or False. Two texts concatenate under +; a text meeting a number (or a second text under
    // another operator) converts to Double. Kinds then climb integer -> int64 -> currency ->
    // double, with date + or - a number staying a date and date - date a Double; integers that
    // overflow move up a rung instead of wrapping. / always gives a Double; div, mod, shl, shr and
    // bitwise logic work on integers (other kinds rounded, halves to even); and/or/xor/not are
    // logical when both sides are Booleans (or Unassigned, or the texts True/False), else bitwise
    // with True as -1. Raise EVariantInvalidOpError for arrays, EVariantTypeCastError for texts
    // that are no numbers, EZeroDivide ("Floating point division by zero") for /, EDivByZero
    // ("Division by zero") for div and mod, EOverflow for a double result out of range.
    friend TVariant operator+(const TVariant &a, const TVariant &b);
    friend TVariant operator-(const TVariant &a, const TVariant &b);
    friend TVariant operator*(const TVariant &a, const TVariant &b);
    friend TVariant operator/(const TVariant &a, const TVariant &b); // real division
    TVariant operator-() const;
    static TVariant IntDiv(const TVariant &a, const TVariant &b);
    static TVariant Mod(const TVariant &a, const TVariant &b);
    static TVariant And(const TVariant &a, const TVariant &b); // logical on booleans, bitwise on integers
    static TVariant Or(const TVariant &a, const TVariant &b);
    static TVariant Xor(const TVariant &a, const TVariant &b);
    static TVariant Not(const TVariant &a);
    static TVariant Shl(const TVariant &a, const TVariant &b);
    static TVariant Shr(const TVariant &a, const TVariant &b);

    // Comparison: -1, 0, 1. Null equals only Null and is less than any other value; Unassigned is
    // "" or 0; texts compare by bytes (case-sensitively) unless the other side is a number, a
    // Boolean or a date, whose kind the text then takes; Booleans are integers with True = -1.
    static int Compare(const TVariant &a, const TVariant &b);
    friend bool operator==(const TVariant &a, const TVariant &b);
    friend bool operator!=(const TVariant &a, const TVariant &b) { return !(a == b); }
    friend bool operator<(const TVariant &a, const TVariant &b);
    friend bool operator>(const TVariant &a, const TVariant &b);
    friend bool operator<=(const TVariant &a, const TVariant &b);
    friend bool operator>=(const TVariant &a, const TVariant &b);

    // Exact kind and payload equality (for tests and caches), unlike operator==.
    bool Identical(const TVariant &other) const;
    // The framework's type name for messages: "Empty", "Null", "Boolean", "Integer", "Int64",
    // "Double", "Currency", "Date", "String", "Array".
    std::string TypeName() const;
    static std::string TypeName(TVarType t);

private:
    TVarType FType = TVarType::varEmpty;
    bool FBool = false;
    int64_t FInt = 0;     // integer, int64, currency (scaled by 10000)
    double FDouble = 0.0; // double, date
    std::string FString;
    std::shared_ptr<std::vector<TVariant>> FArray; // copied on write
    int FLowBound = 0;
};

// Convenience as the runtime's functions.
inline bool VarIsNull(const TVariant &v) {
    return v.IsNull();
}
inline bool VarIsEmpty(const TVariant &v) {
    return v.IsEmpty();
}
inline bool VarIsArray(const TVariant &v) {
    return v.IsArray();
}
std::string VarToStr(const TVariant &v); // "" for Null and Unassigned

} // namespace kp
