// The general routines: clamped rounding, text helpers, UTF-8 stepping over valid and broken
// input, the cp1252 code page, float text both ways, FormatFloat masks, dates and FormatDateTime,
// and the file-name helpers.
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <tuple>
#include <utility>

namespace {

using namespace kp;

// NaN compares unequal even to itself, so the tests check the integer, year or text that a routine
// makes of it rather than a NaN result.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

TEST(SysUtilsTest, AbortRaisesTheSilentException) {
    EXPECT_THROW(Abort(), EAbort);
    // The EXPECT_THROW above already fails if nothing is thrown. This second call catches through
    // the base class, which shows that a handler for Exception receives the EAbort object itself
    // and can tell it apart by its dynamic type.
    try {
        Abort();
    } catch (const Exception &e) {
        EXPECT_NE(dynamic_cast<const EAbort *>(&e), nullptr);
    }
}

// ---------------------------------------------------------------------------------------------
// Numbers

struct RoundCase {
    double Value;
    int Rounded;
    int Truncated;
};

// Round picks the nearest integer and settles ties on the even neighbour, so 1.5 and 2.5 both give
// 2. Trunc drops the fraction toward zero, so -2.6 gives -2. Both pin values outside the int range
// to the nearest limit and turn NaN into 0, because a plain cast of such values is undefined
// behaviour in C++.
TEST(SysUtilsTest, RoundTakesHalvesToEvenAndClamps) {
    // 0.49999999999999994 is the largest double below 0.5. Rounding by adding 0.5 and taking the
    // floor would give 1 here, since the sum itself rounds up to 1.0. The rows around 2147483647
    // and -2147483648 sit on both sides of the int limits to catch a bound that is off by one.
    const RoundCase cases[] = {
        {0.5, 0, 0},
        {1.5, 2, 1},
        {2.5, 2, 2},
        {3.5, 4, 3},
        {-0.5, 0, 0},
        {-1.5, -2, -1},
        {-2.5, -2, -2},
        {0.49999999999999994, 0, 0},
        {2.6, 3, 2},
        {-2.6, -3, -2},
        {1e300, INT_MAX, INT_MAX},
        {-1e300, INT_MIN, INT_MIN},
        {2147483647.4, INT_MAX, INT_MAX},
        {2147483648.0, INT_MAX, INT_MAX},
        {-2147483648.0, INT_MIN, INT_MIN},
        {-2147483649.0, INT_MIN, INT_MIN},
        {Inf, INT_MAX, INT_MAX},
        {-Inf, INT_MIN, INT_MIN},
        {NaN, 0, 0},
    };
    for (const RoundCase &c : cases) {
        EXPECT_EQ(Round(c.Value), c.Rounded) << c.Value;
        EXPECT_EQ(Trunc(c.Value), c.Truncated) << c.Value;
    }
}

TEST(SysUtilsTest, SixtyFourBitRoundingClampsToo) {
    EXPECT_EQ(Round64(4.5), 4);
    EXPECT_EQ(Round64(5e9), int64_t(5000000000));
    EXPECT_EQ(Round64(1e30), INT64_MAX);
    EXPECT_EQ(Round64(-1e30), INT64_MIN);
    // This is 2^63, one more than INT64_MAX. INT64_MAX has no exact double and converts to this
    // same value, so a check written as "greater than INT64_MAX" would let it through to an
    // overflowing cast.
    EXPECT_EQ(Round64(9223372036854775808.0), INT64_MAX);
    // -2^63 is exactly representable and equals INT64_MIN, so this is an in-range value and not a
    // clamped one.
    EXPECT_EQ(Trunc64(-9223372036854775808.0), INT64_MIN);
    EXPECT_EQ(Trunc64(NaN), 0);
    // ClampToInt cuts the fraction off as Trunc does; rounding would give 4.
    EXPECT_EQ(ClampToInt(3.99), 3);
    EXPECT_EQ(ClampToInt(NaN), 0);
}

// ---------------------------------------------------------------------------------------------
// Text

TEST(SysUtilsTest, TrimAndCaseHelpers) {
    EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
    EXPECT_EQ(TrimLeft("  a "), "a ");
    EXPECT_EQ(TrimRight("  a "), "  a");
    EXPECT_EQ(Trim("   "), "");
    EXPECT_EQ(UpperCase("abZ9\xC3\xA9"), "ABZ9\xC3\xA9"); // ASCII only: UTF-8 bytes untouched
    EXPECT_EQ(LowerCase("ABz9"), "abz9");
    EXPECT_EQ(CompareText("abc", "ABC"), 0);
    EXPECT_LT(CompareText("abc", "abd"), 0);
    // Over the common length the two texts are equal once case is folded, so the longer one sorts
    // later.
    EXPECT_GT(CompareText("abcd", "ABC"), 0);
    EXPECT_LT(CompareText("", "a"), 0);
    // '_' lies between upper and lower case letters; folding to upper case puts it after them.
    EXPECT_LT(CompareText("a", "_"), 0);
    EXPECT_TRUE(SameText("Name", "NAME"));
    EXPECT_FALSE(SameText("Name", "Names"));
}

TEST(SysUtilsTest, PosAndCopyCountFromOne) {
    // Positions start at 1, which leaves 0 free to mean "not found".
    EXPECT_EQ(Pos("b", "abc"), 2);
    EXPECT_EQ(Pos("x", "abc"), 0);
    // An empty search text counts as not found, unlike std::string::find, which would report a
    // match at the start.
    EXPECT_EQ(Pos("", "abc"), 0);
    EXPECT_EQ(Copy("abcdef", 2, 3), "bcd");
    EXPECT_EQ(Copy("abcdef", 5, 100), "ef");
    // A start below 1 is moved to 1 without shortening the count: the result is two characters,
    // not the one that would remain if position 0 used up part of the count.
    EXPECT_EQ(Copy("abcdef", 0, 2), "ab");
    EXPECT_EQ(Copy("abcdef", 7, 1), "");
    EXPECT_EQ(Copy("abcdef", 2, -1), "");
    EXPECT_EQ(StringReplaceAll("a.b.c", ".", "::"), "a::b::c");
    // Replaced text is not scanned again. The first "aa" becomes "a", the search goes on behind
    // it, and the single "a" left over is copied, giving "aa". Rescanning would shrink the text to
    // "a".
    EXPECT_EQ(StringReplaceAll("aaa", "aa", "a"), "aa");
    // An empty pattern matches at every position without moving forward, so it has to be handled
    // apart; the text comes back unchanged.
    EXPECT_EQ(StringReplaceAll("abc", "", "x"), "abc");
}

TEST(SysUtilsTest, IntegerText) {
    EXPECT_EQ(IntToStr(-42), "-42");
    EXPECT_EQ(IntToStr(INT64_MIN), "-9223372036854775808");
    EXPECT_EQ(IntToHex(255, 4), "00FF");
    // The digit count is a minimum: short values are padded with zeros, longer ones are never cut.
    EXPECT_EQ(IntToHex(0x12345, 2), "12345");
    EXPECT_EQ(StrToInt(" 12 "), 12);
    // The magnitude 2147483648 does not fit in an int, so the sign must be taken into account
    // before the range is checked.
    EXPECT_EQ(StrToInt("-2147483648"), INT_MIN);
    EXPECT_EQ(StrToInt("$FF"), 255);
    EXPECT_EQ(StrToInt("0x10"), 16);
    EXPECT_EQ(StrToInt("+7"), 7);
    // The two ten-digit numbers lie one past each int limit and must be refused, not clamped as
    // Round does. A lone "$" is a hex prefix without digits, and a blank is allowed around the
    // number but not between sign and digits.
    for (const char *bad : {"", "abc", "12a", "2147483648", "-2147483649", "1.5", "- 1", "$"})
        EXPECT_THROW(StrToInt(bad), EConvertError) << bad;
    EXPECT_EQ(StrToIntDef("x", -1), -1);
    try {
        // The loop above has already shown that this input throws, so the handler only needs to
        // check the wording, which quotes the input as given.
        StrToInt("abc");
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message, "'abc' is not a valid integer value");
    }
}

// ---------------------------------------------------------------------------------------------
// UTF-8 and cp1252

struct Utf8Case {
    const char *Text;
    // Each byte that is not part of a well-formed sequence counts as one character, so broken
    // input still has a definite length and stepping over it always moves forward.
    size_t Characters;
    bool Valid;
};

TEST(SysUtilsTest, Utf8StepsOverWholeCharactersAndStrayBytes) {
    // The last literal is split in two because a hex escape takes in as many hex digits as follow;
    // written in one piece, the 'a' would become part of the escape.
    const Utf8Case cases[] = {
        {"", 0, true},
        {"abc", 3, true},
        {"\xC3\xA9t\xC3\xA9", 3, true}, // été
        {"\xE2\x82\xAC", 1, true},      // €
        {"\xF0\x9F\x98\x80!", 2, true}, // emoji outside the BMP
        {"\xC3", 1, false},             // truncated
        {"\xE2\x82", 2, false},         // truncated three-byte: two stray bytes
        {"\x80\x80", 2, false},         // continuation bytes alone
        {"\xC0\xAF", 2, false},         // overlong '/'
        {"\xE0\x80\xAF", 3, false},     // overlong three-byte
        {"\xED\xA0\x80", 3, false},     // a surrogate
        {"\xF4\x90\x80\x80", 4, false}, // above U+10FFFF
        {"\xFF"
         "a",
         2, false},
    };
    for (const Utf8Case &c : cases) {
        EXPECT_EQ(Utf8Length(c.Text), c.Characters) << c.Text;
        EXPECT_EQ(IsValidUtf8(c.Text), c.Valid) << c.Text;
    }
}

TEST(SysUtilsTest, Utf8DecodeAndAppend) {
    // The characters start at offsets 0, 1, 3 and 6, and the invalid byte 0xFF sits at offset 10,
    // for a size of 11. The offsets used below depend on this layout.
    const std::string s = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xFF";
    size_t i = 0;
    EXPECT_EQ(Utf8Decode(s, i), U'a');
    EXPECT_EQ(Utf8Decode(s, i), U'\u00E9');
    EXPECT_EQ(Utf8Decode(s, i), U'\u20AC');
    EXPECT_EQ(Utf8Decode(s, i), U'\U0001F600');
    // A byte that cannot be decoded yields the replacement character and moves the index on by
    // one, so a decoding loop cannot get stuck on it.
    EXPECT_EQ(Utf8Decode(s, i), U'\uFFFD');
    // The calls advance the index themselves: 1 + 2 + 3 + 4 + 1 = 11.
    EXPECT_EQ(i, s.size());
    EXPECT_EQ(Utf8CharLength(s, 1), 2);
    EXPECT_EQ(Utf8NextChar(s, 3), size_t(6));
    // At the end of the text the position stays put instead of running past it.
    EXPECT_EQ(Utf8NextChar(s, s.size()), s.size());

    std::string out;
    for (char32_t cp : {U'a', U'\u00E9', U'\u20AC', U'\U0001F600'})
        Utf8Append(out, cp);
    // Only the final 0xFF is left out of the comparison, since it decoded to a replacement
    // character and would not come back as the same byte.
    EXPECT_EQ(out, s.substr(0, s.size() - 1));
    std::string bad;
    // A surrogate and a number just above the last code point, 0x10FFFF, cannot be written in
    // UTF-8. Each is replaced by U+FFFD, so appending never makes the text invalid.
    Utf8Append(bad, 0xD800);
    Utf8Append(bad, 0x110000);
    EXPECT_EQ(bad, "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(SysUtilsTest, Cp1252MapsTheHighControlRangeAsWindowsDoes) {
    // Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no printable character in cp1252. They map to the
    // control code of the same number, which keeps the mapping reversible for every byte.
    const std::pair<unsigned char, char32_t> cases[] = {
        {0x41, U'A'},   {0x80, 0x20AC}, {0x81, 0x0081}, {0x82, 0x201A}, {0x8A, 0x0160}, {0x8D, 0x008D},
        {0x8F, 0x008F}, {0x90, 0x0090}, {0x91, 0x2018}, {0x96, 0x2013}, {0x99, 0x2122}, {0x9D, 0x009D},
        {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0xFF, 0x00FF},
    };
    for (const auto &[byte, cp] : cases) {
        EXPECT_EQ(Cp1252ToUnicode(byte), cp) << int(byte);
        EXPECT_EQ(UnicodeToCp1252(cp), byte) << int(byte);
    }
    EXPECT_EQ(UnicodeToCp1252(0x0080), -1); // not Latin-1: cp1252 has the euro there
    EXPECT_EQ(UnicodeToCp1252(0x0100), -1);
    EXPECT_EQ(Cp1252ToUtf8("\x80"), "\xE2\x82\xAC");
    // What cp1252 lacks becomes one question mark per character, not per byte: the four-byte emoji
    // gives a single '?'.
    EXPECT_EQ(Utf8ToCp1252("\xE2\x82\xAC \xC4\x80 \xF0\x9F\x98\x80"), "\x80 ? ?");
}

TEST(SysUtilsTest, EveryCp1252ByteSurvivesARoundTrip) {
    std::string all;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
    // loop. The text starts with a zero byte, so the conversions must go by the string's size and
    // not stop at a terminator.
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string utf8 = Cp1252ToUtf8(all);
    EXPECT_TRUE(IsValidUtf8(utf8));
    EXPECT_EQ(Utf8Length(utf8), size_t(256));
    EXPECT_EQ(Utf8ToCp1252(utf8), all);
}

TEST(SysUtilsTest, StoredTextIsUtf8WhenValidElseCp1252) {
    EXPECT_EQ(StoredTextToUtf8("caf\xC3\xA9"), "caf\xC3\xA9");
    EXPECT_EQ(StoredTextToUtf8("caf\xE9 \x80"), "caf\xC3\xA9 \xE2\x82\xAC");
}

// Here the choice is made sequence by sequence. In the first row the "\xC3\xBC" is kept and only
// the 0x80 becomes the euro sign; a decision for the whole text would have turned the two bytes of
// the ü into two characters.
TEST(SysUtilsTest, MixedTextKeepsItsUtf8AndReadsOnlyStrayBytesAsCp1252) {
    const std::pair<const char *, const char *> cases[] = {
        {"Z\xC3\xBCrich \x80", "Z\xC3\xBCrich \xE2\x82\xAC"}, // one stray byte among UTF-8
        {"caf\xE9", "caf\xC3\xA9"},                           // all cp1252
        {"\xF0\x9F\x98\x80\xC3", "\xF0\x9F\x98\x80\xC3\x83"}, // a sequence cut short
        {"\xE2\x82", "\xC3\xA2\xE2\x80\x9A"},                 // a lead and a continuation byte
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},     // a surrogate is no UTF-8
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(MixedTextToUtf8(in), out) << in;
}

// ---------------------------------------------------------------------------------------------
// Float text

// The general format uses fixed notation while the decimal exponent lies in -5..14 (15 digits of
// precision), else "dE[-]x" with no padding of the exponent.
TEST(SysUtilsTest, FloatToStrGivesFifteenSignificantDigits) {
    // 0.1 + 0.2 is slightly more than 0.3 as a double, and fifteen digits hide the difference. The
    // pairs 1e14 and 1e15, and 0.00001 and 0.000001, sit on the two switches between fixed and
    // exponent notation. Negative zero loses its sign.
    const std::pair<double, const char *> cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {1, "1"},
        {-2.5, "-2.5"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {123.456, "123.456"},
        {100, "100"},
        {1e14, "100000000000000"},
        {999999999999999.0, "999999999999999"},
        {1e15, "1E15"},
        {9999999999999999.0, "1E16"},
        {1e20, "1E20"},
        {-1e20, "-1E20"},
        {123456789012345678.0, "1.23456789012346E17"},
        {0.0001, "0.0001"},
        {0.00001, "0.00001"},
        {0.000012345, "0.000012345"},
        {0.000001, "1E-6"},
        {1.5e-7, "1.5E-7"},
        {1e-300, "1E-300"},
        {5e-324, "4.94065645841247E-324"},
        {1.7976931348623157e308, "1.79769313486232E308"},
        {Inf, "INF"},
        {-Inf, "-INF"},
        {NaN, "NAN"},
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(FloatToStr(value), text) << value;
}

TEST(SysUtilsTest, FloatToStrGeneralRoundsToItsPrecision) {
    // The exponent that selects the notation is taken after rounding: with two digits 9.99 becomes
    // 10, exponent 1, and stays fixed, while 99.9 becomes 100, exponent 2, and prints as 1E2.
    // Halves go away from zero, so 12345 at four digits ends in 5, not 4. A precision of 0 is
    // accepted, and one above 15 gives no more than 15 digits.
    const std::tuple<double, int, const char *> cases[] = {
        {1234.5678, 6, "1234.57"},
        {1234.5678, 2, "1.2E3"},
        {1234.5678, 4, "1235"},
        {12345.0, 4, "1.235E4"},
        {0.000123456, 3, "0.000123"},
        {0.0000012, 3, "1.2E-6"},
        {9.99, 2, "10"},
        {99.9, 2, "1E2"},
        {-2.5, 1, "-3"},
        {0.1, 0, "0.1"},
        {1.0 / 3, 20, "0.333333333333333"},
    };
    for (const auto &[value, precision, text] : cases)
        EXPECT_EQ(FloatToStrGeneral(value, precision), text) << value << " " << precision;
}

TEST(SysUtilsTest, FloatToStrIgnoresTheCLocale) {
    const char *old = std::setlocale(LC_NUMERIC, nullptr);
    // The text is copied because a later setlocale call may overwrite the storage the returned
    // pointer refers to.
    const std::string saved = old ? old : "C";
    // A failed setlocale leaves the locale as it was, so the skip has nothing to restore.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma installed";
    EXPECT_EQ(FloatToStr(1.5), "1.5");
    double v = 0;
    EXPECT_TRUE(TryStrToFloat("2.25", v));
    EXPECT_EQ(v, 2.25);
    // The C locale belongs to the whole process, so it has to be put back for the tests that run
    // after this one.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(SysUtilsTest, FloatToStrFRoundsHalvesAwayOnTheDecimalDigits) {
    // The double nearest to 1.005 is slightly below it, so rounding the exact binary value would
    // give 1.00. Rounding the decimal digits gives 1.01. A result that rounds to zero drops its
    // minus sign, and a negative number of decimals acts like 0.
    const std::tuple<double, int, const char *> cases[] = {
        {1.005, 2, "1.01"},
        {2.675, 2, "2.68"},
        {0.125, 2, "0.13"},
        {-0.125, 2, "-0.13"},
        {1.5, 0, "2"},
        {2.5, 0, "3"},
        {-0.004, 2, "0.00"},
        {0, 3, "0.000"},
        {1234.5, 1, "1234.5"},
        {9.999, 2, "10.00"},
        {1e20, 2, "100000000000000000000.00"},
        {0.000001, 3, "0.000"},
        {12, -3, "12"},
    };
    for (const auto &[value, decimals, text] : cases)
        EXPECT_EQ(FloatToStrF(value, decimals), text) << value << " " << decimals;
}

TEST(SysUtilsTest, TryStrToFloatAcceptsDecimalsOnly) {
    // A number too small for a double, such as 1e-400, is accepted as 0, while one too large, such
    // as 1e400 in the list below, is refused.
    const std::pair<const char *, double> good[] = {
        {"0", 0},
        {"1.5", 1.5},
        {"-1.5", -1.5},
        {"+2", 2},
        {" 3.25 ", 3.25},
        {".5", 0.5},
        {"5.", 5},
        {"1e3", 1000},
        {"1E-2", 0.01},
        {"-0", -0.0},
        {"1e-400", 0},
        {"\t7\n", 7},
        {"123456789012345678901234567890", 1.2345678901234568e29},
    };
    for (const auto &[text, value] : good) {
        double v = -99;
        EXPECT_TRUE(TryStrToFloat(text, v)) << text;
        EXPECT_EQ(v, value) << text;
    }
    // Many of these forms are ones strtod would take in whole or in part: the names for infinity
    // and NaN, hex floats, and numbers with trailing text.
    for (const char *bad :
         {"",     "  ",  "inf", "-inf", "nan", "NaN", "infinity", "0x10",   "0x1p3", "1,5",
          "1.5x", "1 2", "e5",  "--1",  "+-1", "1e",  "1e400",    "-1e400", ".",     "1..2"}) {
        double v = -99;
        EXPECT_FALSE(TryStrToFloat(bad, v)) << bad;
        // On failure the output variable keeps its old value, so a caller can preset a default.
        EXPECT_EQ(v, -99) << bad;
    }
    EXPECT_THROW(StrToFloat("abc"), EConvertError);
    EXPECT_EQ(StrToFloat("2.5"), 2.5);
}

TEST(SysUtilsTest, FloatTextRoundTripsAtFifteenDigits) {
    // Fifteen digits do not identify every double; that can take seventeen. So the value read back
    // only has to be close, while its text must be identical. For 5e-324 the relative tolerance
    // underflows to 0, which demands an exact match.
    for (double v : {0.1, 1.0 / 3, 123456.789, 1e-10, 6.02214076e23, -42.125, 1e15, 1e-5, 5e-324, 1e-310}) {
        double back = 0;
        ASSERT_TRUE(TryStrToFloat(FloatToStr(v), back)) << v;
        EXPECT_EQ(FloatToStr(back), FloatToStr(v));
        EXPECT_NEAR(back, v, std::fabs(v) * 1e-14);
    }
}

TEST(SysUtilsTest, FormatFloatMasks) {
    // Sections are separated by semicolons: positive, negative, zero. The value is rounded before
    // the section is chosen, so -0.001 under "0.00;;'zero'" counts as zero. A negative section
    // prints the magnitude without a minus, while an empty one falls back to the first section
    // with a minus. In "0.0E+0", 9.96 rounds to 10.0 and is shifted to 1.0E+1. The percent sign is
    // plain text and does not multiply.
    const std::tuple<const char *, double, const char *> cases[] = {
        {"0", 1234.5, "1235"},
        {"0", 1234.4, "1234"},
        {"0.00", 1234.567, "1234.57"},
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0.00", 0.5, "0.50"},
        {"#,##0", -1234.4, "-1,234"},
        {"#.##", 0.5, ".5"},
        {"#.##", 2, "2"},
        {".00", 12.5, "12.50"},
        {".00", 0.5, ".50"},
        {"0.##", 2.1, "2.1"},
        {"0.0#", 2, "2.0"},
        {"000", 7, "007"},
        {"0#", 5, "05"},
        {"#", 0, ""},
        {"##0", 0, "0"},
        {"0.00", -0.001, "0.00"},
        {"0.00;(0.00)", -12.345, "(12.35)"},
        {"0.00;(0.00)", 12.345, "12.35"},
        {"0.00;-0.00;'zero'", 0, "zero"},
        {"0.00;;'zero'", -0.001, "zero"},
        {"0;;", -5, "-5"},
        {"'$'#,##0.00", 1500, "$1,500.00"},
        {"\"Total: \"0", 42, "Total: 42"},
        {"0 'kg'", 3, "3 kg"},
        {"0%", 12, "12%"},
        {"0.00E+00", 1234, "1.23E+03"},
        {"0.00E+00", 0.00012345, "1.23E-04"},
        {"0.00E-00", 1234, "1.23E03"},
        {"0.0E+0", 9.96, "1.0E+1"},
        {"0.00E+00", 0, "0.00E+00"},
        {"0.00E+00", -1234, "-1.23E+03"},
        {"", 1.5, "1.5"},
    };
    for (const auto &[mask, value, text] : cases)
        EXPECT_EQ(FormatFloat(mask, value), text) << mask << " " << value;
    EXPECT_EQ(FormatFloat("0.00", NaN), "NAN");
}

// ---------------------------------------------------------------------------------------------
// Dates

TEST(SysUtilsTest, DatesCountDaysFrom1899_12_30) {
    // Whole days are counted from zero at 1899-12-30 and go negative before it. 2000-02-29 lies 31
    // + 28 = 59 days after 2000-01-01, hence 36526 + 59 = 36585. Each row is checked in both
    // directions.
    const std::tuple<int, int, int, double> cases[] = {
        {1899, 12, 30, 0},   {1899, 12, 31, 1},   {1900, 1, 1, 2},
        {1899, 12, 29, -1},  {2000, 1, 1, 36526}, {2000, 2, 29, 36585},
        {2024, 3, 1, 45352}, {1, 1, 1, -693593},  {9999, 12, 31, 2958465},
    };
    for (const auto &[y, m, d, serial] : cases) {
        EXPECT_EQ(EncodeDate(y, m, d), serial) << y << "-" << m << "-" << d;
        int yy = 0, mm = 0, dd = 0;
        DecodeDate(serial, yy, mm, dd);
        EXPECT_EQ(yy, y);
        EXPECT_EQ(mm, m);
        EXPECT_EQ(dd, d);
    }
    for (const auto &[y, m, d] :
         {std::tuple{2023, 2, 29}, {2000, 13, 1}, {2000, 0, 1}, {0, 1, 1}, {2000, 4, 31}})
        EXPECT_THROW(EncodeDate(y, m, d), EConvertError);
    // Hours run from 0 to 23, so 24:00 is refused and not read as the next midnight.
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
}

TEST(SysUtilsTest, TimeOfDayIsTheFraction) {
    const TDateTime dt = EncodeDate(2021, 6, 15) + EncodeTime(13, 45, 30, 250);
    int h = 0, n = 0, s = 0, ms = 0;
    DecodeTime(dt, h, n, s, ms);
    EXPECT_EQ(h, 13);
    EXPECT_EQ(n, 45);
    EXPECT_EQ(s, 30);
    EXPECT_EQ(ms, 250);
    EXPECT_DOUBLE_EQ(EncodeTime(12, 0, 0, 0), 0.5);
    // A value a hair below midnight rounds to the next day, not to 23:59:59.1000.
    int y = 0, m = 0, d = 0;
    // The fraction is about 8.6 microseconds short of a full day. DecodeDate and DecodeTime must
    // both carry it over; if only one did, the result would be midnight of the wrong day.
    DecodeDate(EncodeDate(2021, 6, 15) + 0.9999999999, y, m, d);
    DecodeTime(EncodeDate(2021, 6, 15) + 0.9999999999, h, n, s, ms);
    EXPECT_EQ(d, 16);
    EXPECT_EQ(h, 0);
    // Before the epoch the fraction is still the time of day: -1.25 is 1899-12-29 06:00.
    DecodeDate(-1.25, y, m, d);
    // The whole part is cut toward zero and the fraction is taken without its sign: -1 and 0.25.
    // Using floor would give -2 and 0.75, which is 18:00 on the 28th.
    DecodeTime(-1.25, h, n, s, ms);
    EXPECT_EQ(d, 29);
    EXPECT_EQ(h, 6);
    // Values far outside the calendar or not finite decode to something, not undefined behaviour.
    DecodeDate(1e300, y, m, d);
    EXPECT_EQ(y, 9999);
    DecodeDate(NaN, y, m, d);
    EXPECT_EQ(y, 1899);
}

TEST(SysUtilsTest, DayOfWeekStartsOnSunday) {
    EXPECT_EQ(DayOfWeek(0), 7);                       // 1899-12-30, a Saturday
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 1, 7)), 1);  // a Sunday
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 1, 10)), 4); // a Wednesday
    // The serial is -36522, and its remainder by 7 in C++ is -3. It has to be brought back into
    // 0..6 before it can name a day: -3 becomes 4, the same weekday as any serial with remainder
    // 4.
    EXPECT_EQ(DayOfWeek(EncodeDate(1800, 1, 1)), 4);  // a Wednesday, before the epoch
}

TEST(SysUtilsTest, NowIsToday) {
    const TDateTime now = Now();
    EXPECT_GT(now, EncodeDate(2020, 1, 1));
    // The clock is read several times here, so the values can differ slightly; the tolerance is
    // one hour.
    EXPECT_NEAR(Date() + Time(), Now(), 1.0 / 24);
    EXPECT_EQ(Date(), std::floor(Date()));
}

TEST(SysUtilsTest, FormatDateTimeCodes) {
    const TDateTime dt = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45);
    // The rows for "c", "t" and the repeated "d" codes rely on the default format settings, so a
    // test that changes those must restore them. In "hh:mm:ss mm" the first mm follows the hour
    // and means minutes, the last follows the seconds and means the month. An am/pm marker turns
    // an hour written before it into the twelve-hour form.
    const std::pair<const char *, const char *> cases[] = {
        {"d/m/yy", "5/3/24"},
        {"dd/mm/yyyy", "05/03/2024"},
        {"yyyy-mm-dd hh:nn:ss.zzz", "2024-03-05 14:07:09.045"},
        {"ddd dddd", "Tue Tuesday"},
        {"mmm mmmm", "Mar March"},
        {"h:n:s z", "14:7:9 45"},
        {"hh:mm", "14:07"}, // m after h is minutes
        {"hh:mm:ss mm", "14:07:09 03"},
        {"h:nn am/pm", "2:07 pm"},
        {"h:nn AM/PM", "2:07 PM"},
        {"h a/p", "2 p"},
        {"hh ampm", "02 PM"},
        {"'day' d \"of\" mmmm", "day 5 of March"},
        {"ddddd", "05/03/2024"},
        {"dddddd", "Tuesday, March 5, 2024"},
        {"t", "14:07"},
        {"tt", "14:07:09"},
        {"c", "05/03/2024 14:07:09"},
        {"YYYY", "2024"},
        {"yyyyyy", "2024"},
    };
    for (const auto &[format, text] : cases)
        EXPECT_EQ(FormatDateTime(format, dt), text) << format;
    // With no time of day in the value, "c" leaves the time out altogether.
    EXPECT_EQ(FormatDateTime("c", EncodeDate(2024, 3, 5)), "05/03/2024");
    // Hour 0 is shown as 12 am and hour 12 as 12 pm; the twelve-hour clock has no hour 0.
    EXPECT_EQ(FormatDateTime("h am/pm", EncodeDate(2024, 3, 5)), "12 am");
    EXPECT_EQ(FormatDateTime("h am/pm", EncodeTime(12, 0, 0, 0)), "12 pm");
    // A quote that is never closed takes the rest of the format as literal text.
    EXPECT_EQ(FormatDateTime("'unterminated", dt), "unterminated");
    EXPECT_EQ(DateToStr(dt), "05/03/2024");
    EXPECT_EQ(TimeToStr(dt), "14:07:09");
    EXPECT_EQ(DateTimeToStr(dt), "05/03/2024 14:07:09");
}

TEST(SysUtilsTest, FormatSettingsDriveTheNamedFormats) {
    // This has to be a copy: the assignments below change the settings shared by all formatting
    // calls.
    const TFormatSettings saved = FormatSettings();
    FormatSettings().ShortDateFormat = "yyyy-mm-dd";
    FormatSettings().LongDateFormat = "d mmmm yyyy";
    FormatSettings().LongTimeFormat = "h:nn";
    const TDateTime dt = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 0);
    EXPECT_EQ(DateToStr(dt), "2024-03-05");
    EXPECT_EQ(DateTimeToStr(dt), "2024-03-05 14:07");
    EXPECT_EQ(FormatDateTime("dddddd", dt), "5 March 2024");
    // The named formats do not nest: a setting holding "c" expands once, then "c" is a letter.
    FormatSettings().ShortDateFormat = "c";
    // The outer format expands to the short date followed by the long time. The "c" that comes
    // from the setting is printed as a letter, which keeps the expansion from recursing without
    // end.
    EXPECT_EQ(DateToStr(dt), "c 14:07");
    FormatSettings() = saved;
    EXPECT_EQ(DateToStr(dt), "05/03/2024");

    // What this loads depends on the machine, so only the presence of usable formats is checked.
    LoadSystemFormatSettings();
    EXPECT_FALSE(FormatSettings().ShortDateFormat.empty());
    EXPECT_FALSE(FormatSettings().LongTimeFormat.empty());
    EXPECT_FALSE(FormatDateTime("c", dt).empty());
    FormatSettings() = saved;
}

TEST(SysUtilsTest, QtPatternsBecomeFormatCodes) {
    // Qt tells months from minutes by case, the format codes have a separate "n" for minutes. The
    // time zone "t" has no counterpart and goes together with the blank before it. Literal text
    // moves into double quotes, so a doubled apostrophe can become a plain one inside them.
    const std::pair<const char *, const char *> cases[] = {
        {"dd.MM.yyyy", "dd.mm.yyyy"},
        {"M/d/yy", "m/d/yy"},
        {"dddd, MMMM d, yyyy", "dddd, mmmm d, yyyy"},
        {"HH:mm:ss", "hh:nn:ss"},
        {"h:mm AP", "h:nn AM/PM"},
        {"h:mm ap", "h:nn am/pm"},
        {"HH:mm:ss t", "hh:nn:ss"},
        {"d 'de' MMMM 'de' yyyy", "d \"de\" mmmm \"de\" yyyy"},
        {"h 'o''clock'", "h \"o'clock\""},
        {"yyyy''MM", "yyyy\"'\"mm"},
        {"zzz", "zzz"},
    };
    for (const auto &[pattern, format] : cases)
        EXPECT_EQ(QtDateTimePatternToFormat(pattern), format) << pattern;
    // What comes out prints as Qt would have printed it.
    const TDateTime dt = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 0);
    EXPECT_EQ(FormatDateTime(QtDateTimePatternToFormat("d 'de' MMMM"), dt), "5 de March");
}

TEST(SysUtilsTest, TryStrToDateTimeReadsIsoText) {
    TDateTime dt = 0;
    ASSERT_TRUE(TryStrToDateTime("2024-03-05", dt));
    EXPECT_EQ(dt, EncodeDate(2024, 3, 5));
    ASSERT_TRUE(TryStrToDateTime("2024-03-05 14:07", dt));
    EXPECT_DOUBLE_EQ(dt, EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 0, 0));
    ASSERT_TRUE(TryStrToDateTime(" 2024-03-05T14:07:09 ", dt));
    EXPECT_DOUBLE_EQ(dt, EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 0));
    // The date must exist in the calendar, a time needs at least hours and minutes, and nothing
    // may follow the part that was read.
    for (const char *bad : {"", "2024", "2024-02-30", "2024-03-05 25:00", "2024-03-05 14", "2024-03-05x",
                            "2024/03/05", "2024-03-05 14:07:09:00"}) {
        dt = -7;
        EXPECT_FALSE(TryStrToDateTime(bad, dt)) << bad;
        EXPECT_EQ(dt, -7);
    }
}

struct ShortDateCase {
    const char *ShortDateFormat;
    const char *LongTimeFormat;
    const char *Text;
    bool Valid;
    // Only compared when Valid is true; the failing rows hold 0 as a filler.
    TDateTime Expected;
};

// Puts the format settings back however the test ends.
class TFormatSettingsGuard {
public:
    // A destructor also runs when an exception or a failed ASSERT leaves the test early, where a
    // restoring line at the end would be skipped.
    ~TFormatSettingsGuard() { FormatSettings() = FSaved; }

private:
    // The copy is taken when the guard is constructed, so the guard must come before the first
    // change to the settings.
    TFormatSettings FSaved = FormatSettings();
};

TEST(SysUtilsTest, TryStrToDateTimeReadsWhatDateTimeToStrWrites) {
    // The guard needs a name: an unnamed temporary would be destroyed at the end of this statement
    // and restore the settings before the loop changes them.
    const TFormatSettingsGuard guard;
    const TDateTime day = EncodeDate(2024, 3, 5);
    const TDateTime afternoon = day + EncodeTime(14, 7, 9, 0);
    // The order of day, month and year comes from the short date format: "3/5/24" under "m/d/yy"
    // is March 5. Two-digit years land in either century, 24 in 2024 and 99 in 1999. Seconds may
    // be left out even if the time format has them, and the marker is read in either case. An hour
    // of 13 together with PM is refused.
    const ShortDateCase cases[] = {
        {"dd/mm/yyyy", "hh:nn:ss", "05/03/2024", true, day},
        {"dd/mm/yyyy", "hh:nn:ss", "05/03/2024 14:07:09", true, afternoon},
        {"m/d/yy", "h:nn:ss AM/PM", "3/5/24 2:07:09 PM", true, afternoon},
        {"m/d/yy", "h:nn:ss AM/PM", "3/5/24 12:00 am", true, day},
        {"m/d/yy", "h:nn:ss AM/PM", "3/5/99", true, EncodeDate(1999, 3, 5)},
        {"dd.mm.yyyy", "hh:nn", "05.03.2024 14:07", true, day + EncodeTime(14, 7, 0, 0)},
        {"d. m. yyyy", "hh:nn", "5. 3. 2024", true, day},
        {"yyyy-mm-dd", "hh:nn", "2024-03-05", true, day},
        {"dd/mm/yyyy", "hh:nn:ss", "2024-03-05 14:07:09", true, afternoon}, // ISO always reads
        {"dd/mm/yyyy", "hh:nn:ss", "31/02/2024", false, 0},
        {"dd/mm/yyyy", "hh:nn:ss", "05/03", false, 0},
        {"dd/mm/yyyy", "hh:nn:ss", "05/03/2024 13:00 PM", false, 0},
        {"dd/mm/yyyy", "hh:nn:ss", "05/03/2024 2:00 XM", false, 0},
        {"dd mmm yyyy", "hh:nn:ss", "05 03 2024", false, 0}, // month names: no numeric order
    };
    for (const ShortDateCase &c : cases) {
        FormatSettings().ShortDateFormat = c.ShortDateFormat;
        FormatSettings().LongTimeFormat = c.LongTimeFormat;
        TDateTime dt = -7;
        EXPECT_EQ(TryStrToDateTime(c.Text, dt), c.Valid) << c.ShortDateFormat << " " << c.Text;
        if (!c.Valid) {
            EXPECT_EQ(dt, -7) << c.Text;
            continue;
        }
        EXPECT_DOUBLE_EQ(dt, c.Expected) << c.Text;
        // The text of a moment reads back as the moment the text shows.
        const std::string text = DateTimeToStr(afternoon);
        EXPECT_TRUE(TryStrToDateTime(text, dt)) << text;
        // Texts are compared, not moments, because a format may drop detail. With "hh:nn" the 9
        // seconds are not written, so the moment read back is 14:07:00, yet it prints the same.
        EXPECT_EQ(DateTimeToStr(dt), text);
    }
}

// ---------------------------------------------------------------------------------------------
// Files

TEST(SysUtilsTest, FileNameHelpers) {
    EXPECT_EQ(ExtractFileExt("/a/b/report.pdf"), ".pdf");
    // Only a dot behind the last slash starts an extension; the one in the folder name "b.d" does
    // not count.
    EXPECT_EQ(ExtractFileExt("/a/b.d/report"), "");
    EXPECT_EQ(ExtractFileExt("archive.tar.gz"), ".gz");
    EXPECT_EQ(ExtractFileName("/a/b/report.pdf"), "report.pdf");
    EXPECT_EQ(ExtractFileName("report.pdf"), "report.pdf");
    EXPECT_EQ(ExtractFilePath("/a/b/report.pdf"), "/a/b/");
    // Without a folder part the path is empty, so path and name joined give back the original text
    // in both cases.
    EXPECT_EQ(ExtractFilePath("report.pdf"), "");
    EXPECT_EQ(ChangeFileExt("/a/b/report.pdf", ".html"), "/a/b/report.html");
    EXPECT_EQ(ChangeFileExt("/a/b.d/report", ".txt"), "/a/b.d/report.txt");
    EXPECT_EQ(ChangeFileExt("report.pdf", ""), "report");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/tmp"), "/tmp/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/tmp/"), "/tmp/");
    EXPECT_EQ(ExpandFileName("/a/./b/../c.txt"), "/a/c.txt");
    EXPECT_EQ(ExpandFileName("x.txt")[0], '/');
    EXPECT_EQ(ExecutableFolder().back(), '/');
    EXPECT_TRUE(DirectoryExists(ExecutableFolder()));
}

TEST(SysUtilsTest, FileExistsAndDeleteFile) {
    // TempDir already ends with a path separator, so the name can be appended directly.
    const std::string path = testing::TempDir() + "kp_sysutils_file.txt";
    // Removes what an interrupted earlier run may have left. The result is ignored because
    // normally there is nothing to delete.
    DeleteFile(path);
    EXPECT_FALSE(FileExists(path));
    FILE *f = std::fopen(path.c_str(), "w");
    // ASSERT ends the test here, since calling fclose with a null pointer is undefined.
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(FileExists(path));
    EXPECT_FALSE(DirectoryExists(path));
    EXPECT_FALSE(FileExists(testing::TempDir())); // a directory is no file
    EXPECT_TRUE(DeleteFile(path));
    EXPECT_FALSE(FileExists(path));
    // Deleting a file that is already gone reports false and does not throw.
    EXPECT_FALSE(DeleteFile(path));
    EXPECT_FALSE(FileExists(""));
}

} // namespace
