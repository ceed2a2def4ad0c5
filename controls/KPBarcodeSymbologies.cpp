// The symbology encoders. Each published character table is held in its most compact published
// form (wide/narrow flags, element widths) and turned into pattern characters while encoding.
#include "controls/KPBarcodeSymbologies.h"

#include "platform/SysUtils.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kp {

namespace {

constexpr std::array<TKPBarcodeTypeInfo, 23> TypeInfos{{
    {"2OF5 Interleaved", true},
    {"2OF5 Industrial", true},
    {"2OF5 Matrix", true},
    {"Code 39", false},
    {"Code 39 Extended", false},
    {"Code 128A", false},
    {"Code 128B", false},
    {"Code 128C", true},
    {"Code 93", false},
    {"Code 93 Extended", false},
    {"MSI", true},
    {"PostNet", true},
    {"CodaBar", false},
    {"EAN8", true},
    {"EAN13", true},
    {"UPC A", true},
    {"UPC E0", true},
    {"UPC E1", true},
    {"UPC Supp2", true},
    {"UPC Supp5", true},
    {"EAN 128A", false},
    {"EAN 128B", false},
    {"EAN 128C", true},
}};

// --- Tables ----------------------------------------------------------------------------------

// 2 of 5: the wide ("1") and narrow flags of the five elements of each digit.
constexpr std::array<const char *, 10> Flags2OF5{"00110", "10001", "01001", "11000", "00101",
                                                 "10100", "01100", "00011", "10010", "01010"};

// Code 39: character, check value and the wide flags of its nine elements (bar first). The start
// and stop character "*" has the value 0 and is no data character.
struct TCode39Row {
    char Ch;
    int Value;
    const char *Flags;
};
constexpr std::array<TCode39Row, 44> Code39Table{{
    {'0', 0, "000110100"},  {'1', 1, "100100001"},  {'2', 2, "001100001"},  {'3', 3, "101100000"},
    {'4', 4, "000110001"},  {'5', 5, "100110000"},  {'6', 6, "001110000"},  {'7', 7, "000100101"},
    {'8', 8, "100100100"},  {'9', 9, "001100100"},  {'A', 10, "100001001"}, {'B', 11, "001001001"},
    {'C', 12, "101001000"}, {'D', 13, "000011001"}, {'E', 14, "100011000"}, {'F', 15, "001011000"},
    {'G', 16, "000001101"}, {'H', 17, "100001100"}, {'I', 18, "001001100"}, {'J', 19, "000011100"},
    {'K', 20, "100000011"}, {'L', 21, "001000011"}, {'M', 22, "101000010"}, {'N', 23, "000010011"},
    {'O', 24, "100010010"}, {'P', 25, "001010010"}, {'Q', 26, "000000111"}, {'R', 27, "100000110"},
    {'S', 28, "001000110"}, {'T', 29, "000010110"}, {'U', 30, "110000001"}, {'V', 31, "011000001"},
    {'W', 32, "111000000"}, {'X', 33, "010010001"}, {'Y', 34, "110010000"}, {'Z', 35, "011010000"},
    {'-', 36, "010000101"}, {'.', 37, "110000100"}, {' ', 38, "011000100"}, {'*', 0, "010010100"},
    {'$', 39, "010101000"}, {'/', 40, "010100010"}, {'+', 41, "010001010"}, {'%', 42, "000101010"},
}};

// Code 128: the six element widths of the values 0 to 105 (103 to 105 are the start codes).
constexpr std::array<const char *, 106> Code128Widths{
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232"};
constexpr int Code128FNC1 = 102;
constexpr const char *Code128Stop = "2331112";

// Code 93: the 47 characters (the shift characters ($), (%), (/) and (+) written "[", "]", "{"
// and "}") with the six element widths of each; a character's value is its position.
constexpr std::string_view Code93Chars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%[]{}";
constexpr std::array<const char *, 47> Code93Widths{
    "131112", "111213", "111312", "111411", "121113", "121212", "121311", "111114", "131211", "141111",
    "211113", "211212", "211311", "221112", "221211", "231111", "112113", "112212", "112311", "122112",
    "132111", "111123", "111222", "111321", "121122", "131121", "212112", "212211", "211122", "211221",
    "221121", "222111", "112122", "112221", "122121", "123111", "121131", "311112", "311211", "321111",
    "112131", "113121", "211131", "121221", "312111", "311121", "122211"};

// PostNet: full ("1") and half bars of each digit.
constexpr std::array<const char *, 10> PostNetBars{"11000", "00011", "00101", "00110", "01001",
                                                   "01010", "01100", "10001", "10010", "10100"};

// Codabar: the characters and the wide flags of their seven elements.
constexpr std::string_view CodaBarChars = "0123456789-$:/.+ABCD";
constexpr std::array<const char *, 20> CodaBarFlags{"0000011", "0000110", "0001001", "1100000", "0010010",
                                                    "1000010", "0100001", "0100100", "0110000", "1001000",
                                                    "0001100", "0011000", "1000101", "1010001", "1010100",
                                                    "0010101", "0011010", "0101001", "0001011", "0001110"};

// EAN/UPC: the element widths of each digit's L code (gap first). The R code has the same widths
// starting with a bar, the G code the R code read backwards.
constexpr std::array<const char *, 10> EANWidths{"3211", "2221", "2122", "1411", "1132",
                                                 "1231", "1114", "1312", "1213", "3112"};
// The EAN-13 parity of digits 2 to 7 by the first digit (A: L code, B: G code).
constexpr std::array<const char *, 10> EAN13Parity{"AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB",
                                                   "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA"};
// The UPC-E parity for number system 0 by the check digit (E: even, o: odd).
constexpr std::array<const char *, 10> UPCEParity{"EEEooo", "EEoEoo", "EEooEo", "EEoooE", "EoEEoo",
                                                  "EooEEo", "EoooEE", "EoEoEo", "EoEooE", "EooEoE"};

// --- Pattern helpers -------------------------------------------------------------------------

// Width digits 1-4 as pattern characters, alternately bar and gap.
std::string WidthsToBarPattern(std::string_view Widths, bool StartWithBar = true) {
    std::string out;
    out.reserve(Widths.size());
    bool bar = StartWithBar;
    for (const char w : Widths) {
        out += static_cast<char>((bar ? '5' : '0') + (w - '1'));
        bar = !bar;
    }
    return out;
}

// Wide and narrow flags as width digits (a wide element is one bw100Ratio wide).
std::string FlagsToWidths(std::string_view Flags) {
    std::string out(Flags);
    for (char &c : out)
        c = c == '1' ? '2' : '1';
    return out;
}

std::string FlagsToBarPattern(std::string_view Flags) {
    return WidthsToBarPattern(FlagsToWidths(Flags));
}

std::string PadLeftZeros(const std::string &Text, size_t N) {
    return Text.size() >= N ? Text : std::string(N - Text.size(), '0') + Text;
}

bool IsDigit(char C) {
    return C >= '0' && C <= '9';
}

bool AllDigits(std::string_view Text) {
    for (const char c : Text)
        if (!IsDigit(c))
            return false;
    return true;
}

std::string EANCode(int Digit, char Kind) {
    const std::string_view widths = EANWidths[Digit];
    switch (Kind) {
    case 'R':
        return WidthsToBarPattern(widths, true);
    case 'G':
        return WidthsToBarPattern(std::string(widths.rbegin(), widths.rend()), false);
    default:
        return WidthsToBarPattern(widths, false);
    }
}

// An EAN-8, EAN-13 or UPC-A symbol: guards around the Left digits in L code (G code where Parity
// has a "B"), the centre guard, then the Right digits in R code.
std::string EANSymbol(std::string_view Left, std::string_view Right, std::string_view Parity = {}) {
    std::string out = "505";
    for (size_t i = 0; i < Left.size(); ++i)
        out += EANCode(Left[i] - '0', i < Parity.size() && Parity[i] == 'B' ? 'G' : 'L');
    out += "05050";
    for (const char digit : Right)
        out += EANCode(digit - '0', 'R');
    return out + "505";
}

// The full-ASCII replacement of Ch (0-127) with the shift characters of Shifts ("$%/+" order).
std::string FullAsciiReplacement(unsigned char Ch, std::string_view Shifts) {
    const char dollar = Shifts[0], percent = Shifts[1], slash = Shifts[2], plus = Shifts[3];
    const auto shifted = [](char Shift, int Letter) {
        return std::string{Shift, static_cast<char>('A' + Letter)};
    };
    if (Ch == ' ' || IsDigit(static_cast<char>(Ch)) || (Ch >= 'A' && Ch <= 'Z'))
        return std::string(1, static_cast<char>(Ch));
    if (Ch == 0)
        return shifted(percent, 'U' - 'A');
    if (Ch <= 26)
        return shifted(dollar, Ch - 1);
    if (Ch <= 31)
        return shifted(percent, Ch - 27);
    if (Ch <= 47)
        return shifted(slash, Ch - 33);
    if (Ch == 58)
        return shifted(slash, 'Z' - 'A');
    if (Ch <= 63)
        return shifted(percent, 'F' - 'A' + Ch - 59);
    if (Ch == 64)
        return shifted(percent, 'V' - 'A');
    if (Ch <= 95)
        return shifted(percent, 'K' - 'A' + Ch - 91);
    if (Ch == 96)
        return shifted(percent, 'W' - 'A');
    if (Ch <= 122)
        return shifted(plus, Ch - 97);
    if (Ch <= 126)
        return shifted(percent, 'P' - 'A' + Ch - 123);
    return shifted(percent, 'T' - 'A');
}

// Text in full ASCII; characters from 128 up are left out and mark the code invalid.
std::string ToFullAscii(const std::string &Text, std::string_view Shifts, bool &Invalid) {
    std::string out;
    for (const char c : Text) {
        const auto ch = static_cast<unsigned char>(c);
        if (ch >= 128)
            Invalid = true;
        else
            out += FullAsciiReplacement(ch, Shifts);
    }
    return out;
}

const TCode39Row *FindCode39(char Ch) {
    if (Ch == '*') // start and stop only
        return nullptr;
    for (const TCode39Row &row : Code39Table)
        if (row.Ch == Ch)
            return &row;
    return nullptr;
}

std::string Code39Pattern(const TCode39Row &Row) {
    return FlagsToBarPattern(Row.Flags);
}

const TCode39Row &Code39Star() {
    return Code39Table[39];
}

bool IsCode128A(TKPBarcodeType Type) {
    return Type == TKPBarcodeType::bcCode128A || Type == TKPBarcodeType::bcEAN128A;
}

bool IsCode128C(TKPBarcodeType Type) {
    return Type == TKPBarcodeType::bcCode128C || Type == TKPBarcodeType::bcEAN128C;
}

bool IsEAN128(TKPBarcodeType Type) {
    return Type == TKPBarcodeType::bcEAN128A || Type == TKPBarcodeType::bcEAN128B ||
           Type == TKPBarcodeType::bcEAN128C;
}

int Mod(int64_t Value, int Divisor) {
    const int r = static_cast<int>(Value % Divisor);
    return r < 0 ? r + Divisor : r;
}

// The add-on check digit: the last character dropped, weights 3, 9, 3, ... from the rightmost
// remaining digit, the sum mod 10.
int SupplementCheckValue(const std::string &Text) {
    int sum = 0;
    int weight = 3;
    for (size_t i = Text.size() - 1; i-- > 0;) {
        sum += (Text[i] - '0') * weight;
        weight = weight == 3 ? 9 : 3;
    }
    return sum % 10;
}

// The UPC-A number a UPC-E code of number system System stands for (its six digits given), as
// the UPC-E check digit is that number's.
std::string ExpandUPCE(char System, const std::string &D) {
    const std::string head(1, System);
    switch (D[5]) {
    case '0':
    case '1':
    case '2':
        return head + D.substr(0, 2) + D[5] + "0000" + D.substr(2, 3);
    case '3':
        return head + D.substr(0, 3) + "00000" + D.substr(3, 2);
    case '4':
        return head + D.substr(0, 4) + "00000" + D[4];
    default:
        return head + D.substr(0, 5) + "0000" + D[5];
    }
}

} // namespace

const TKPBarcodeTypeInfo &BarcodeTypeInfo(TKPBarcodeType Type) {
    return TypeInfos.at(static_cast<size_t>(Type));
}

bool Module10CheckDigit(std::string &Digits) {
    if (!AllDigits(Digits))
        return false;
    int sum = 0;
    int weight = 3;
    for (auto it = Digits.rbegin(); it != Digits.rend(); ++it) {
        sum += (*it - '0') * weight;
        weight = 4 - weight;
    }
    Digits += static_cast<char>('0' + (10 - sum % 10) % 10);
    return true;
}

// --- TKPBarcodeEncoder -----------------------------------------------------------------------

std::string TKPBarcodeEncoder::PrepareText(std::string_view Text) {
    if (!BarcodeTypeInfo(BarcodeType).DigitsOnly)
        return std::string(Text);
    const std::string trimmed = Trim(Text);
    std::string out;
    for (size_t i = 0; i < trimmed.size(); i = Utf8NextChar(trimmed, i)) {
        const bool digit = IsDigit(trimmed[i]);
        Invalid = Invalid || !digit;
        out += digit ? trimmed[i] : '0';
    }
    return out;
}

std::string TKPBarcodeEncoder::Encode(std::string_view Text) {
    Invalid = false;
    const std::string text = PrepareText(Text);
    switch (BarcodeType) {
    case TKPBarcodeType::bcCode2OF5Interleaved:
        return GetAs2OF5Interleaved(text);
    case TKPBarcodeType::bcCode2OF5Industry:
        return GetAs2OF5Industry(text);
    case TKPBarcodeType::bcCode2OF5Matrix:
        return GetAs2OF5Matrix(text);
    case TKPBarcodeType::bcCode39:
        return GetAs39(text);
    case TKPBarcodeType::bcCode39Extended:
        return GetAs39Extended(text);
    case TKPBarcodeType::bcCode93:
        return GetAs93(text);
    case TKPBarcodeType::bcCode93Extended:
        return GetAs93Extended(text);
    case TKPBarcodeType::bcMSI:
        return GetAsMSI(text);
    case TKPBarcodeType::bcPostNet:
        return GetAsPostNet(text);
    case TKPBarcodeType::bcCodaBar:
        return GetAsCodaBar(text);
    case TKPBarcodeType::bcEAN8:
        return GetAsEAN8(text);
    case TKPBarcodeType::bcEAN13:
        return GetAsEAN13(text);
    case TKPBarcodeType::bcUPC_A:
        return GetAsUPC_A(text);
    case TKPBarcodeType::bcUPC_E0:
        return GetAsUPC_E0(text);
    case TKPBarcodeType::bcUPC_E1:
        return GetAsUPC_E1(text);
    case TKPBarcodeType::bcUPC_Supp2:
        return GetAsUPC_Supp2(text);
    case TKPBarcodeType::bcUPC_Supp5:
        return GetAsUPC_Supp5(text);
    default:
        return GetAs128(text);
    }
}

std::string TKPBarcodeEncoder::DoCheckSumming(const std::string &Text) {
    if (!CheckSum || CheckSumMethod != TKPBarcodeCheckSumMethod::cmModule10)
        return Text;
    std::string out = Text;
    // A text with letters has no modulo-10 digit: the code cannot carry what was asked for.
    if (!Module10CheckDigit(out))
        Invalid = true;
    return out;
}

int TKPBarcodeEncoder::DigitValue(char C) {
    if (IsDigit(C))
        return C - '0';
    Invalid = true;
    return 0;
}

std::string TKPBarcodeEncoder::GetAs2OF5Interleaved(const std::string &Text) {
    // Digits go in pairs: an odd count gets a leading "0", as Code 128C does, so no digit is lost.
    const std::string digits = Text.size() % 2 ? "0" + Text : Text;
    std::string out = "5050";
    for (size_t i = 0; i < digits.size(); i += 2) {
        const char *bars = Flags2OF5[DigitValue(digits[i])];
        const char *gaps = Flags2OF5[DigitValue(digits[i + 1])];
        for (int k = 0; k < 5; ++k) {
            out += bars[k] == '1' ? '6' : '5';
            out += gaps[k] == '1' ? '1' : '0';
        }
    }
    return out + "605";
}

std::string TKPBarcodeEncoder::GetAs2OF5Industry(const std::string &Text) {
    std::string out = "606050";
    for (const char c : Text)
        for (const char *flag = Flags2OF5[DigitValue(c)]; *flag; ++flag)
            out += *flag == '1' ? "60" : "50";
    return out + "605060";
}

std::string TKPBarcodeEncoder::GetAs2OF5Matrix(const std::string &Text) {
    std::string out = "705050";
    for (const char c : Text)
        out += FlagsToBarPattern(Flags2OF5[DigitValue(c)]) + "0";
    return out + "70505";
}

std::string TKPBarcodeEncoder::GetAs39(const std::string &Text) {
    std::string out = Code39Pattern(Code39Star()) + "0";
    int sum = 0;
    for (const char c : Text) {
        const TCode39Row *row = FindCode39(c);
        if (!row) {
            Invalid = true;
            continue;
        }
        out += Code39Pattern(*row) + "0";
        sum = (sum + row->Value) % 43;
    }
    if (CheckSum)
        for (const TCode39Row &row : Code39Table)
            if (row.Value == sum) {
                out += Code39Pattern(row) + "0";
                break;
            }
    return out + Code39Pattern(Code39Star());
}

std::string TKPBarcodeEncoder::GetAs39Extended(const std::string &Text) {
    return GetAs39(ToFullAscii(Text, "$%/+", Invalid));
}

std::string TKPBarcodeEncoder::GetAs128(const std::string &Text) {
    const int start = IsCode128A(BarcodeType) ? 103 : IsCode128C(BarcodeType) ? 105 : 104;
    std::string widths = Code128Widths[start];
    int sum = start;
    int64_t weight = 1;
    const auto add = [&](int Value) {
        widths += Code128Widths[Value];
        sum = Mod(sum + Value * weight, 103);
        ++weight;
    };
    std::string text = Text;
    if (IsEAN128(BarcodeType)) {
        add(Code128FNC1);
        text = DoCheckSumming(text);
    }
    if (IsCode128C(BarcodeType)) {
        if (text.size() % 2)
            text.insert(0, "0");
        for (size_t i = 0; i < text.size(); i += 2) {
            const bool pair = IsDigit(text[i]) && IsDigit(text[i + 1]);
            Invalid = Invalid || !pair;
            add(pair ? (text[i] - '0') * 10 + (text[i + 1] - '0') : 0);
        }
    } else {
        const unsigned char last = IsCode128A(BarcodeType) ? '_' : '~';
        for (size_t i = 0; i < text.size(); i = Utf8NextChar(text, i)) {
            const auto ch = static_cast<unsigned char>(text[i]);
            // A character outside the set is encoded as a blank, which is not the text given.
            const bool inSet = ch >= ' ' && ch <= last;
            Invalid = Invalid || !inSet;
            add(inSet ? ch - ' ' : 0);
        }
    }
    widths += Code128Widths[sum];
    return WidthsToBarPattern(widths + Code128Stop);
}

std::string TKPBarcodeEncoder::GetAs93(const std::string &Text) {
    std::string widths = "111141";
    std::vector<int> values;
    for (const char c : Text) {
        const size_t index = Code93Chars.find(c);
        if (index == std::string_view::npos) {
            Invalid = true;
            values.push_back(-1);
            continue;
        }
        widths += Code93Widths[index];
        values.push_back(static_cast<int>(index));
    }
    // Weights run from the rightmost character; an unknown character's -1 can make a sum
    // negative, so the remainders are taken non-negative.
    int64_t sumC = 0;
    for (size_t i = 0; i < values.size(); ++i)
        sumC += values[values.size() - 1 - i] * static_cast<int64_t>(i % 20 + 1);
    const int c = Mod(sumC, 47);
    int64_t sumK = c;
    for (size_t i = 0; i < values.size(); ++i)
        sumK += values[values.size() - 1 - i] * static_cast<int64_t>((i + 1) % 15 + 1);
    const int k = Mod(sumK, 47);
    return WidthsToBarPattern(widths + Code93Widths[c] + Code93Widths[k] + "1111411");
}

std::string TKPBarcodeEncoder::GetAs93Extended(const std::string &Text) {
    return GetAs93(ToFullAscii(Text, "[]{}", Invalid));
}

std::string TKPBarcodeEncoder::GetAsMSI(const std::string &Text) {
    const auto bits = [](int Digit) {
        std::string out;
        for (int bit = 8; bit; bit >>= 1)
            out += Digit & bit ? "60" : "51";
        return out;
    };
    std::string out = "60";
    int total = 0;
    for (size_t i = 0; i < Text.size(); ++i) {
        const int digit = DigitValue(Text[i]);
        out += bits(digit);
        // Odd positions counted from the right are doubled and their products' digits summed.
        const bool odd = (Text.size() - i) % 2 == 1;
        total += odd ? (2 * digit) / 10 + (2 * digit) % 10 : digit;
    }
    return out + bits((10 - total % 10) % 10) + "515";
}

std::string TKPBarcodeEncoder::GetAsPostNet(const std::string &Text) {
    const auto bars = [](int Digit) {
        std::string out;
        for (const char *bar = PostNetBars[Digit]; *bar; ++bar)
            out += *bar == '1' ? "51" : "A1";
        return out;
    };
    std::string out = "51";
    int sum = 0;
    for (const char c : Text) {
        out += bars(DigitValue(c));
        sum += DigitValue(c);
    }
    // Every reader rejects a code without its check digit, the one that makes the digits' sum a
    // multiple of 10.
    return out + bars((10 - sum % 10) % 10) + "5";
}

std::string TKPBarcodeEncoder::GetAsCodaBar(const std::string &Text) {
    const auto pattern = [](size_t Index) { return FlagsToBarPattern(CodaBarFlags[Index]); };
    std::string out = pattern(CodaBarChars.find('A')) + "0";
    for (const char c : Text) {
        const size_t index = CodaBarChars.find(c);
        if (index == std::string_view::npos) {
            Invalid = true;
            continue;
        }
        out += pattern(index) + "0";
    }
    return out + pattern(CodaBarChars.find('B'));
}

std::string TKPBarcodeEncoder::GetAsEAN8(const std::string &Text) {
    std::string digits;
    if (CheckSum) {
        const std::string padded = PadLeftZeros(Text, 7);
        // The leading digits beyond seven are left out of the code.
        Invalid = Invalid || padded.size() > 7;
        digits = DoCheckSumming(padded.substr(padded.size() - 7));
    } else {
        digits = PadLeftZeros(Text, 8);
    }
    if (digits.size() != 8 || !AllDigits(digits)) {
        Invalid = true;
        return {};
    }
    return EANSymbol(std::string_view(digits).substr(0, 4), std::string_view(digits).substr(4));
}

std::string TKPBarcodeEncoder::GetAsEAN13(const std::string &Text) {
    const std::string digits = CheckSum ? DoCheckSumming(PadLeftZeros(Text, 12)) : PadLeftZeros(Text, 13);
    if (digits.size() != 13 || !AllDigits(digits)) {
        Invalid = true;
        return {};
    }
    // The first digit is in no code of its own: it sets the parity of the left half.
    return EANSymbol(std::string_view(digits).substr(1, 6), std::string_view(digits).substr(7),
                     EAN13Parity[digits[0] - '0']);
}

std::string TKPBarcodeEncoder::FixedDigits(const std::string &Text, size_t Length) {
    const std::string padded = PadLeftZeros(Text, Length);
    Invalid = Invalid || padded.size() > Length;
    std::string out = padded.substr(0, Length);
    for (char &c : out)
        c = static_cast<char>('0' + DigitValue(c));
    return out;
}

std::string TKPBarcodeEncoder::GetAsUPC_A(const std::string &Text) {
    std::string digits;
    if (CheckSum) {
        // Eleven digits take their check digit; a twelfth given is replaced by the computed one.
        const std::string padded = PadLeftZeros(Text, 11);
        Invalid = Invalid || padded.size() > 12;
        digits = DoCheckSumming(FixedDigits(padded.substr(0, 11), 11));
    } else {
        digits = FixedDigits(Text, 12);
    }
    if (digits.size() != 12) {
        Invalid = true;
        return {};
    }
    return EANSymbol(std::string_view(digits).substr(0, 6), std::string_view(digits).substr(6));
}

std::string TKPBarcodeEncoder::GetAsUPC_E(const std::string &Text, bool NumberSystemOne) {
    std::string digits;
    if (CheckSum) {
        // The check digit of a UPC-E code is that of the UPC-A number it stands for.
        const std::string padded = PadLeftZeros(Text, 6);
        Invalid = Invalid || padded.size() > 7;
        digits = FixedDigits(padded.substr(0, 6), 6);
        if (CheckSumMethod == TKPBarcodeCheckSumMethod::cmModule10) {
            std::string number = ExpandUPCE(NumberSystemOne ? '1' : '0', digits);
            Module10CheckDigit(number);
            digits += number.back();
        }
    } else {
        digits = FixedDigits(Text, 7);
    }
    if (digits.size() != 7) {
        Invalid = true;
        return {};
    }
    const char *parity = UPCEParity[digits[6] - '0'];
    const char even = NumberSystemOne ? 'L' : 'G';
    const char odd = NumberSystemOne ? 'G' : 'L';
    std::string out = "505";
    for (size_t i = 0; i < 6; ++i)
        out += EANCode(digits[i] - '0', parity[i] == 'E' ? even : odd);
    return out + "050505";
}

std::string TKPBarcodeEncoder::GetAsUPC_E0(const std::string &Text) {
    return GetAsUPC_E(Text, false);
}

std::string TKPBarcodeEncoder::GetAsUPC_E1(const std::string &Text) {
    return GetAsUPC_E(Text, true);
}

std::string TKPBarcodeEncoder::GetAsUPC_Supp5(const std::string &Text) {
    const std::string digits = FixedDigits(Text, 5);
    const char *parity = UPCEParity[SupplementCheckValue(digits + "0")] + 1;
    std::string out = "506";
    for (size_t i = 0; i < 5; ++i) {
        if (i)
            out += "05";
        out += EANCode(digits[i] - '0', parity[i] == 'E' ? 'G' : 'L');
    }
    return out;
}

std::string TKPBarcodeEncoder::GetAsUPC_Supp2(const std::string &Text) {
    const std::string digits = FixedDigits(Text, 2);
    const int first = digits[0] - '0';
    const int second = digits[1] - '0';
    const int parity = (first * 10 + second) % 4;
    return "506" + EANCode(first, parity & 2 ? 'G' : 'L') + "05" + EANCode(second, parity & 1 ? 'G' : 'L');
}

} // namespace kp
