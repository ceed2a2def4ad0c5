// The encoders against patterns written out from the published character tables, the check
// digits against published examples, and the texts that cannot be encoded as given.
#include "tests/controls/BarcodeTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace kp::test {
namespace {

using T = TKPBarcodeType;

// One text with the exact pattern expected for it. In a pattern, 5 to 8 are bars of width 1 to 4,
// 0 to 3 are gaps of width 1 to 4, and A is the low bar of PostNet. The rows break the string at
// start, characters, check and stop, so a mismatch can be found by eye.
struct TPatternCase {
    T Type;
    bool CheckSum;
    const char *Text;
    std::string Pattern;
};

class SymbologyPatterns : public ::testing::TestWithParam<TPatternCase> {};

// Compares whole patterns, so start, stop and separators are checked along with the characters. In
// the EAN-8 row, for example, 9 is "2506": a gap of 3, a bar of 1, a gap of 1 and a bar of 2,
// together the seven modules of an EAN digit.
TEST_P(SymbologyPatterns, EncodesThePublishedElements) {
    const TPatternCase &c = GetParam();
    TKPBarcodeEncoder e = Encoder(c.Type, c.CheckSum);
    EXPECT_EQ(c.Pattern, e.Encode(c.Text)) << BarcodeTypeInfo(c.Type).Name << " " << c.Text;
    // Read after Encode, which decides the flag for the text it was given.
    EXPECT_FALSE(e.Invalid);
}

// Hand-written from the standards: 2 of 5 flags, Code 39 and Codabar wide/narrow elements,
// Code 128 and Code 93 widths, EAN/UPC L, G and R codes.
INSTANTIATE_TEST_SUITE_P(Tables, SymbologyPatterns,
                         ::testing::Values(
                             // 1 = 10001 in the bars, 2 = 01001 in the gaps.
                             TPatternCase{T::bcCode2OF5Interleaved, false, "12",
                                          "5050"
                                          "6051505061"
                                          "605"},
                             TPatternCase{T::bcCode2OF5Industry, false, "1",
                                          "606050"
                                          "6050505060"
                                          "605060"},
                             TPatternCase{T::bcCode2OF5Matrix, false, "1",
                                          "705050"
                                          "60506"
                                          "0"
                                          "70505"},
                             TPatternCase{T::bcCode39, false, "A",
                                          "515060605"
                                          "0"
                                          "605051506"
                                          "0"
                                          "515060605"},
                             // The check value of A is 10, whose row is "A" itself.
                             TPatternCase{T::bcCode39, true, "A",
                                          "515060605"
                                          "0"
                                          "605051506"
                                          "0"
                                          "605051506"
                                          "0"
                                          "515060605"},
                             // a is value 65; (104 + 65) mod 103 = 66.
                             TPatternCase{T::bcCode128B, false, "a",
                                          Bars("211214"
                                               "121124"
                                               "121421"
                                               "2331112")},
                             // A comma is 12 in both sets: (103 + 12) mod 103 = 12, (104 + 12) mod 103 = 13.
                             TPatternCase{T::bcCode128A, false, ",",
                                          Bars("211412"
                                               "112232"
                                               "112232"
                                               "2331112")},
                             TPatternCase{T::bcCode128B, false, ",",
                                          Bars("211214"
                                               "112232"
                                               "122132"
                                               "2331112")},
                             // Pairs 01 23 45: (105 + 1 + 46 + 135) mod 103 = 81.
                             TPatternCase{T::bcCode128C, false, "12345",
                                          Bars("211232"
                                               "222122"
                                               "312131"
                                               "113123"
                                               "121142"
                                               "2331112")},
                             // FNC1 after the start; 12 at weight 2: (105 + 102 + 24) mod 103 = 25.
                             TPatternCase{T::bcEAN128C, false, "12",
                                          Bars("211232"
                                               "411131"
                                               "112232"
                                               "321122"
                                               "2331112")},
                             // C = 10 (A), K = 10 + 2 x 10 = 30 (U).
                             TPatternCase{T::bcCode93, false, "A",
                                          Bars("111141"
                                               "211113"
                                               "211113"
                                               "221121"
                                               "1111411")},
                             // The check digit of 1234 is 4.
                             TPatternCase{T::bcMSI, false, "1234",
                                          "60"
                                          "51515160"
                                          "51516051"
                                          "51516060"
                                          "51605151"
                                          "51605151"
                                          "515"},
                             // 1, then its check digit 9.
                             TPatternCase{T::bcPostNet, false, "1",
                                          "51"
                                          "A1A1A15151"
                                          "51A151A1A1"
                                          "5"},
                             TPatternCase{T::bcCodaBar, false, "1",
                                          "5061515"
                                          "0"
                                          "5050615"
                                          "0"
                                          "5151506"},
                             TPatternCase{T::bcEAN8, false, "96385074",
                                          "505"
                                          "2506"
                                          "0508"
                                          "0805"
                                          "0607"
                                          "05050"
                                          "5170"
                                          "7150"
                                          "5251"
                                          "5071"
                                          "505"},
                             // 52495 has the add-on check digit 1: parity GLGLL.
                             TPatternCase{T::bcUPC_Supp5, false, "52495",
                                          "506"
                                          "0715"
                                          "05"
                                          "1516"
                                          "05"
                                          "1705"
                                          "05"
                                          "2506"
                                          "05"
                                          "0625"},
                             TPatternCase{T::bcUPC_Supp2, false, "12",
                                          "506"
                                          "1615"
                                          "05"
                                          "1516"}));

// The digits as passed in, and the same digits with the check digit appended.
struct TCheckDigitCase {
    const char *Digits;
    const char *WithCheck;
};

class CheckDigits : public ::testing::TestWithParam<TCheckDigitCase> {};

// Module10CheckDigit extends the string it is given, hence the local copy. From the right, the
// digits weigh 3, 1, 3, 1 and so on: 9638507 gives 21 + 0 + 15 + 8 + 9 + 6 + 27 = 86, and 4 is
// missing to 90.
TEST_P(CheckDigits, AppendsThePublishedModulo10Digit) {
    std::string digits = GetParam().Digits;
    // Stops here on a refusal, since there would be no appended digit to compare.
    ASSERT_TRUE(Module10CheckDigit(digits));
    EXPECT_EQ(GetParam().WithCheck, digits);
}

// The last two rows are the edge cases. 3456789 adds up to 90, already a multiple of ten, so the
// digit must be 0 and not 10. The empty string has the sum 0 and gets 0 as well.
INSTANTIATE_TEST_SUITE_P(Published, CheckDigits,
                         ::testing::Values(TCheckDigitCase{"400638133393", "4006381333931"},
                                           TCheckDigitCase{"590123412345", "5901234123457"},
                                           TCheckDigitCase{"03600029145", "036000291452"},
                                           TCheckDigitCase{"9638507", "96385074"},
                                           TCheckDigitCase{"3456789", "34567890"}, TCheckDigitCase{"", "0"}));

TEST(BarcodeCheckDigits, NoModulo10DigitForLetters) {
    std::string text = "12A";
    EXPECT_FALSE(Module10CheckDigit(text));
    // The text must come back untouched after a refusal: the EAN128BCheckSumOfLetters case below
    // relies on "AB" being encoded as it stands.
    EXPECT_EQ("12A", text);
}

// Two encodings that must give the same pattern, and whether the first is marked invalid.
struct TSameCase {
    // Becomes part of the test's name, so it must be unique in the suite and made of letters,
    // digits and underscores.
    const char *Name;
    T Type;
    bool CheckSum;
    const char *Text;
    const char *SameAs; // encoded without CheckSum
    // Expected only for the encoding of Text; SameAs must always be valid.
    bool Invalid;
};

class SymbologyRelations : public ::testing::TestWithParam<TSameCase> {};

// Describes padding, dropping, replacing and check digits through an equivalent text, so no
// pattern has to be written out. The exact elements are the business of SymbologyPatterns.
TEST_P(SymbologyRelations, EncodesAsTheEquivalentText) {
    const TSameCase &c = GetParam();
    TKPBarcodeEncoder e = Encoder(c.Type, c.CheckSum);
    TKPBarcodeEncoder plain = Encoder(c.Type);
    const std::string expected = plain.Encode(c.SameAs);
    // Without this, two failed encodings could agree, both empty, and the comparison would prove
    // nothing.
    ASSERT_FALSE(plain.Invalid);
    EXPECT_EQ(expected, e.Encode(c.Text));
    EXPECT_EQ(c.Invalid, e.Invalid);
}

// Traces for the less obvious rows: EAN128ACheckSumDigit has 2 x 3 + 1 = 7, so 3 is added.
// EAN8CheckSumKeepsLastSeven cuts 123456789 to 3456789, whose check digit is 0.
// UPCACheckSumReplacesTwelfth recomputes the digit from the first eleven. For UPC-E the sum is 46
// and the digit 4 in system 0; the leading 1 of system 1 adds 3, so the sum is 49 and the digit 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, SymbologyRelations,
    ::testing::Values(
        // (12 + 24 + 13 + 14 + 3 + 9) mod 43 = 32, which is W.
        TSameCase{"Code39CheckW", T::bcCode39, true, "CODE39", "CODE39W", false},
        TSameCase{"Code39SkipsLowercase", T::bcCode39, false, "AaB", "AB", true},
        TSameCase{"Code39StarIsNoData", T::bcCode39, false, "A*B", "AB", true},
        TSameCase{"Code39ExtendedSkipsHighCharacters", T::bcCode39Extended, false, "A\xC3\xA9", "A", true},
        TSameCase{"Code128CPadsOddText", T::bcCode128C, false, "123", "0123", false},
        // A character outside set A is encoded as a blank, which is not the text given.
        TSameCase{"Code128AEncodesLowercaseAsBlank", T::bcCode128A, false, "a", " ", true},
        TSameCase{"Code128ACheckSumPlaysNoPart", T::bcCode128A, true, "AB", "AB", false},
        TSameCase{"EAN128ACheckSumDigit", T::bcEAN128A, true, "12", "123", false},
        // Letters have no modulo-10 digit: the code is marked invalid instead of raising.
        TSameCase{"EAN128BCheckSumOfLetters", T::bcEAN128B, true, "AB", "AB", true},
        TSameCase{"DigitsOnlyReplacesLetters", T::bcCode2OF5Interleaved, false, " 12A4 ", "1204", true},
        TSameCase{"InterleavedPadsOddText", T::bcCode2OF5Interleaved, false, "123", "0123", false},
        TSameCase{"EAN13CheckSum", T::bcEAN13, true, "400638133393", "4006381333931", false},
        TSameCase{"EAN13PadsShortText", T::bcEAN13, false, "12", "0000000000012", false},
        // The last seven digits take their check digit; the two dropped mark the code.
        TSameCase{"EAN8CheckSumKeepsLastSeven", T::bcEAN8, true, "123456789", "34567890", true},
        TSameCase{"EAN8CheckSum", T::bcEAN8, true, "9638507", "96385074", false},
        TSameCase{"UPCADropsThirteenthDigit", T::bcUPC_A, false, "0360002914521", "036000291452", true},
        TSameCase{"UPCACheckSumOfElevenDigits", T::bcUPC_A, true, "03600029145", "036000291452", false},
        TSameCase{"UPCACheckSumReplacesTwelfth", T::bcUPC_A, true, "036000291459", "036000291452", false},
        // The UPC-E check digit is that of the UPC-A number 04210000526.
        TSameCase{"UPCE0CheckSum", T::bcUPC_E0, true, "425261", "4252614", false},
        TSameCase{"UPCE1CheckSum", T::bcUPC_E1, true, "425261", "4252611", false},
        TSameCase{"Supp5DropsSixthDigit", T::bcUPC_Supp5, false, "524951", "52495", true}),
    [](const ::testing::TestParamInfo<TSameCase> &Info) { return std::string(Info.param.Name); });

// Full ASCII: every character but blanks, digits and capitals becomes a shift character and a
// capital, encoded by the plain symbology (Code 93 writes its four shift characters "[]{}").
TEST(BarcodeSymbologies, ExtendedTypesEncodeTheFullAsciiReplacements) {
    const struct {
        T Extended, Plain;
        // Strings with a length of their own, because one case starts with a NUL character; a
        // plain literal would end there, which is why that case passes the length 7.
        std::string Text, Replaced;
    } cases[] = {{T::bcCode39Extended, T::bcCode39, "a-b.", "+A/M+B/N"},
                 {T::bcCode39Extended, T::bcCode39, std::string("\0\x01\x1B @`\x7F", 7), "%U$A%A %V%W%T"},
                 {T::bcCode93Extended, T::bcCode93, "a!:", "}A{A{Z"},
                 {T::bcCode93Extended, T::bcCode93, "[~", "]K]S"}};
    // The plain encoder gets the replacement text and must draw the same bars. In the Code 93 rows
    // a becomes "}A", ! becomes "{A" and : becomes "{Z", while the capital A passes through
    // unshifted.
    for (const auto &c : cases) {
        TKPBarcodeEncoder extended = Encoder(c.Extended);
        TKPBarcodeEncoder plain = Encoder(c.Plain);
        EXPECT_EQ(plain.Encode(c.Replaced), extended.Encode(c.Text)) << c.Replaced;
        // Shifted characters are regular data for an extended type, so none of them may mark the
        // code invalid.
        EXPECT_FALSE(extended.Invalid) << c.Replaced;
    }
}

// A text whose length does not fit its symbology, with the check settings that lead there.
struct TRejectedCase {
    const char *Name;
    T Type;
    bool CheckSum;
    // With cmNone a check digit is asked for but none is computed, so the text stays one digit
    // short.
    TKPBarcodeCheckSumMethod Method;
    const char *Text;
};

class RejectedTexts : public ::testing::TestWithParam<TRejectedCase> {};

// A wrong length after the check step leaves no bars at all.
TEST_P(RejectedTexts, GiveAnEmptyInvalidPattern) {
    const TRejectedCase &c = GetParam();
    TKPBarcodeEncoder e = Encoder(c.Type, c.CheckSum, c.Method);
    // Both results matter: the empty pattern means nothing is drawn, and the flag tells the caller
    // why.
    EXPECT_EQ("", e.Encode(c.Text));
    EXPECT_TRUE(e.Invalid);
}

// EAN13CheckSumOfThirteen grows to 14 digits. The cmNone rows stay at 7, 11 and 6 digits where 8,
// 12 and 7 are needed. EAN8Nine is refused only because CheckSum is off; with it on, the last
// seven digits would be kept, as EAN8CheckSumKeepsLastSeven shows. Texts that are too short
// without a check digit are padded with zeros instead, as in EAN13PadsShortText.
INSTANTIATE_TEST_SUITE_P(
    Cases, RejectedTexts,
    ::testing::Values(TRejectedCase{"EAN13CheckSumOfThirteen", T::bcEAN13, true,
                                    TKPBarcodeCheckSumMethod::cmModule10, "4006381333931"},
                      TRejectedCase{"EAN13Fourteen", T::bcEAN13, false, TKPBarcodeCheckSumMethod::cmModule10,
                                    "40063813339310"},
                      TRejectedCase{"EAN8Nine", T::bcEAN8, false, TKPBarcodeCheckSumMethod::cmModule10,
                                    "963850741"},
                      TRejectedCase{"EAN8CheckSumWithoutMethod", T::bcEAN8, true,
                                    TKPBarcodeCheckSumMethod::cmNone, "9638507"},
                      TRejectedCase{"UPCACheckSumWithoutMethod", T::bcUPC_A, true,
                                    TKPBarcodeCheckSumMethod::cmNone, "03600029145"},
                      TRejectedCase{"UPCECheckSumWithoutMethod", T::bcUPC_E0, true,
                                    TKPBarcodeCheckSumMethod::cmNone, "425261"}),
    [](const ::testing::TestParamInfo<TRejectedCase> &Info) { return std::string(Info.param.Name); });

TEST(BarcodeSymbologies, Code93KeepsThePublishedCheckCharacters) {
    // TEST93 carries "+6" (C weights 1 to 6 from the right, K with C at weight 1).
    TKPBarcodeEncoder e = Encoder(T::bcCode93);
    // T is 29, E 14 and S 28, so C = (3 + 18 + 87 + 112 + 70 + 174) mod 47 = 464 mod 47 = 41,
    // which is "+". K = (41 + 6 + 27 + 116 + 140 + 84 + 203) mod 47 = 617 mod 47 = 6. Only the end
    // of the pattern is compared: C, K and the stop.
    const std::string pattern = e.Encode("TEST93");
    EXPECT_TRUE(pattern.ends_with(Bars("113121"
                                       "121311"
                                       "1111411")))
        << pattern;
}

// In C++ the remainder keeps the sign of the dividend: for "a" the C sum is -1 and -1 % 47 is -1,
// an index in front of the table. The 24 tildes carry the sum past the point where the weights
// start again.
TEST(BarcodeSymbologies, Code93UnknownCharactersKeepCheckValuesInTheTable) {
    // An unknown character counts -1 in both sums, which must not give a negative check value.
    for (const char *text : {"a", "aa", "a~", "~~~~~~~~~~~~~~~~~~~~~~~~"}) {
        TKPBarcodeEncoder e = Encoder(T::bcCode93);
        const std::string pattern = e.Encode(text);
        EXPECT_TRUE(e.Invalid) << text;
        EXPECT_TRUE(pattern.starts_with(Bars("111141")) && pattern.ends_with(Bars("1111411"))) << text;
        // Six elements of start, six for each of C and K and seven of stop make 25: the unknown
        // characters themselves leave no bars, whatever their number.
        EXPECT_EQ(Bars("111141").size() + 2 * 6 + 7, pattern.size()) << text;
    }
}

// The zeros add nothing to either sum, so both check characters depend on the weight of the
// leading 1 alone. If the C weight did not start again after 20, C would be 22, an M, instead of
// 2.
TEST(BarcodeSymbologies, Code93TwentyOneCharactersWrapTheWeights) {
    TKPBarcodeEncoder e = Encoder(T::bcCode93);
    const std::string pattern = e.Encode("1000000000000000000000");
    // The 1 is the 22nd character from the right: C weight 22 - 20 = 2, so C = 2; K weight
    // 23 - 15 = 8, so K = 2 x 1 + 1 x 8 = 10 (A).
    EXPECT_TRUE(pattern.ends_with(Bars("111312"
                                       "211113"
                                       "1111411")))
        << pattern;
}

TEST(BarcodeSymbologies, MSICheckDigits) {
    const auto check = [](const char *Text) {
        TKPBarcodeEncoder e = Encoder(T::bcMSI);
        const std::string p = e.Encode(Text);
        // The pattern ends in the three elements of the stop, and before them stand four bits of
        // two elements each.
        return p.substr(p.size() - 3 - 8, 8); // the check digit's four bits before the stop
    };
    const auto bits = [](int Digit) {
        std::string out;
        // From the bit of value 8 down to 1: a wide bar with a narrow gap is a one, a narrow bar
        // with a wide gap a zero. bits(4) is therefore "51605151", the check digit in the MSI row
        // of the pattern table.
        for (int bit = 8; bit; bit >>= 1)
            out += Digit & bit ? "60" : "51";
        return out;
    };
    // From the right, 4 and 2 are doubled to 8 and 4; with 3 and 1 the sum is 16, and 4 is missing
    // to 20.
    EXPECT_EQ(bits(4), check("1234"));
    // 80523: odd positions 3, 5, 8 doubled (6, 10, 16: 6 + 1 + 7) plus 2 and 0: 16, check 4.
    EXPECT_EQ(bits(4), check("80523"));
    // A sum of 0 must give the digit 0, not 10.
    EXPECT_EQ(bits(0), check("0"));
}

// zbar reads no PostNet, so the bars are read back by the symbology's own rule: a full frame bar
// at each end, five bars a digit with two of them full, the full bars weighing 7, 4, 2, 1 and 0
// (two full bars of weights 7 and 4 are 0), and the digits' sum a multiple of 10.
std::string ReadPostNet(const std::string &Pattern) {
    // One character for each bar, 1 for a full and 0 for a low one; the gaps are checked and
    // dropped.
    std::string bars;
    for (size_t i = 0; i < Pattern.size(); ++i) {
        const char c = Pattern[i];
        // Errors are returned as words. They can never equal the digits the test expects, so the
        // comparison fails and prints the reason.
        if (c == '5' || c == 'A')
            bars += c == '5' ? '1' : '0';
        else if (c != '1')
            return "bad element " + std::string(1, c);
    }
    // The length test comes first because front() and back() need a bar to look at. The remainder
    // test keeps the groups of five below inside the string: the text "1" has two digits with its
    // check digit, so 2 + 2 x 5 = 12 bars.
    if (bars.size() < 2 || bars.front() != '1' || bars.back() != '1' || (bars.size() - 2) % 5 != 0)
        return "no frame bars";
    std::string digits;
    int sum = 0;
    static constexpr int weights[] = {7, 4, 2, 1, 0};
    // Starts behind the opening frame bar and ends before the closing one.
    for (size_t at = 1; at + 1 < bars.size(); at += 5) {
        int value = 0;
        int full = 0;
        for (int k = 0; k < 5; ++k)
            if (bars[at + k] == '1') {
                value += weights[k];
                ++full;
            }
        // Exactly two of five: this catches a misdrawn bar even where the weights would still add
        // up to a plausible digit.
        if (full != 2)
            return "a digit without two full bars";
        // 7 + 4 is the only pair above 9, and it is free to stand for 0.
        value = value == 11 ? 0 : value;
        digits += static_cast<char>('0' + value);
        sum += value;
    }
    // Two frame bars with nothing between them pass the frame test and end here.
    if (digits.empty() || sum % 10 != 0)
        return "check digit wrong in " + digits;
    // Drops the check digit, now verified, so that the result can be compared with the encoded
    // text.
    return digits.substr(0, digits.size() - 1);
}

// The round trip proves that each text can be read back with a valid check digit; the fixed
// pattern at the end guards against an encoder and a reader that share one mistake.
TEST(BarcodeSymbologies, PostNetCarriesItsCheckDigit) {
    for (const char *text : {"1", "12345", "555551237", "00000", "98765432101", "0"}) {
        TKPBarcodeEncoder e = Encoder(T::bcPostNet);
        EXPECT_EQ(text, ReadPostNet(e.Encode(text))) << text;
    }
    // 12345: the digits add to 15, so the check digit is 5, bars 01010.
    TKPBarcodeEncoder e = Encoder(T::bcPostNet);
    const std::string pattern = e.Encode("12345");
    // The last 11 elements are the check digit, five bars each followed by a gap, and the closing
    // frame bar. The full bars weigh 4 and 1, which makes 5.
    EXPECT_EQ("A151A151A15", pattern.substr(pattern.size() - 11));
}

TEST(BarcodeSymbologies, EveryTypeHasItsDisplayName) {
    std::set<std::string> names;
    // Runs over the numeric values, so the enumeration must stay without gaps and end in
    // bcEAN128C. A type added behind it would be missed here and in EveryTypeSurvivesHostileTexts.
    for (int i = 0; i <= static_cast<int>(T::bcEAN128C); ++i)
        names.insert(BarcodeTypeInfo(static_cast<T>(i)).Name);
    // A set drops duplicates, so 23 also proves that no two types share a name.
    EXPECT_EQ(23u, names.size());
    EXPECT_STREQ("2OF5 Interleaved", BarcodeTypeInfo(T::bcCode2OF5Interleaved).Name);
    EXPECT_STREQ("UPC Supp5", BarcodeTypeInfo(T::bcUPC_Supp5).Name);
    EXPECT_STREQ("EAN 128C", BarcodeTypeInfo(T::bcEAN128C).Name);
    // The flag goes with the replacement of other characters by zeros, as in the
    // DigitsOnlyReplacesLetters case; Codabar also carries characters that are not digits.
    EXPECT_TRUE(BarcodeTypeInfo(T::bcCode128C).DigitsOnly);
    EXPECT_FALSE(BarcodeTypeInfo(T::bcCodaBar).DigitsOnly);
}

TEST(BarcodeSymbologies, NonDigitsInDigitsOnlyTypesCountOncePerCharacter) {
    // A two-byte character is one character: one zero.
    TKPBarcodeEncoder e = Encoder(T::bcCode128C);
    // Counting bytes would give "1000". The literal is split because a hex escape takes in every
    // hex digit that follows, so the 0 would otherwise become part of \xA9.
    EXPECT_EQ("100", e.PrepareText("1\xC3\xA9"
                                   "0"));
    EXPECT_TRUE(e.Invalid);
}

TEST(BarcodeSymbologies, EveryTypeSurvivesHostileTexts) {
    // Nothing at all, a blank, a NUL, bytes that are not valid UTF-8, a text far beyond any fixed
    // length, shift and start characters as data, and control characters with a stray high byte.
    const std::string texts[] = {
        "", " ", std::string(1, '\0'), "\xFF\xFE", std::string(300, '9'), "{}\\*%$", "a\x01\x7F\x80"};
    for (int i = 0; i <= static_cast<int>(T::bcEAN128C); ++i)
        for (const bool checkSum : {false, true})
            for (const std::string &text : texts) {
                // A new encoder for each text, so that no state is carried from one case to the
                // next.
                TKPBarcodeEncoder e = Encoder(static_cast<T>(i), checkSum);
                const std::string pattern = e.Encode(text);
                // Checks the alphabet alone, not the meaning: every element must be a gap, a bar
                // or one of the letters A to D. An empty pattern passes, which is the right answer
                // for a text of the wrong length.
                for (const char c : pattern)
                    EXPECT_TRUE((c >= '0' && c <= '3') || (c >= '5' && c <= '8') || (c >= 'A' && c <= 'D'))
                        << BarcodeTypeInfo(static_cast<T>(i)).Name;
            }
}

} // namespace
} // namespace kp::test
