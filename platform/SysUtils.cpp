// The runtime's general routines: clamped number conversion, ASCII text helpers, UTF-8 stepping,
// the cp1252 code page, number and date text that never depends on the C locale, and file-name
// helpers. Numbers go through std::to_chars/std::from_chars so a German or French locale that Qt
// installs cannot change what a file or an expression reads.
#include "SysUtils.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <QLocale>
#include <QProcess>
#include <QString>

namespace kp {

// Leaves by exception, so nothing after a call to it runs; a caller that wants to tell a
// deliberate stop from a failure has to catch EAbort by its type.
void Abort() {
    throw EAbort("Operation aborted");
}

// ---------------------------------------------------------------------------------------------
// Numbers

// ---------------------------------------------------------------------------------------------
// Text

namespace {

// Control characters count as blank along with the space. The cast matters: where char is signed,
// a UTF-8 byte such as 0xC3 would be negative, compare below ' ' and be trimmed away.
bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}
char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string TrimLeft(std::string_view s) {
    size_t b = 0;
    while (b < s.size() && IsBlank(s[b]))
        ++b;
    return std::string(s.substr(b));
}

std::string TrimRight(std::string_view s) {
    size_t e = s.size();
    while (e > 0 && IsBlank(s[e - 1]))
        --e;
    return std::string(s.substr(0, e));
}

std::string Trim(std::string_view s) {
    // The right end goes first, so text made of blanks alone is already empty when TrimLeft sees
    // it.
    return TrimLeft(TrimRight(s));
}

std::string UpperCase(std::string_view s) {
    std::string r(s);
    std::transform(r.begin(), r.end(), r.begin(), AsciiUpper);
    return r;
}

// Goes through QString because one letter can take several bytes in UTF-8 and its upper case may
// differ in length. The result may therefore be longer or shorter than s, and byte offsets into s
// do not carry over to it. UpperCase changes ASCII letters only and keeps the length.
std::string AnsiUpperCase(std::string_view s) {
    const QString text = QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    return QLocale::system().toUpper(text).toStdString();
}

std::string LowerCase(std::string_view s) {
    std::string r(s);
    std::transform(r.begin(), r.end(), r.begin(), AsciiLower);
    return r;
}

// Orders by bytes after folding ASCII letters to upper case, so "abc" equals "ABC" while accented
// letters must match exactly. The bytes are compared unsigned, which puts text beyond ASCII after
// ASCII. When one text is the start of the other, the shorter comes first.
int CompareText(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(AsciiUpper(a[i]));
        const auto cb = static_cast<unsigned char>(AsciiUpper(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool SameText(std::string_view a, std::string_view b) {
    // Mostly asked of equal texts (font names, field names): those need no case folding.
    return a.size() == b.size() && (a == b || CompareText(a, b) == 0);
}

// Letters are ASCII only and a digit is refused in first place: "Band1" passes, while "1Band",
// "Font.Name" and the empty text do not.
bool IsValidIdent(std::string_view name) {
    const auto isAlpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (name.empty() || !isAlpha(name[0]))
        return false;
    return std::all_of(name.begin(), name.end(),
                       [&](char c) { return isAlpha(c) || (c >= '0' && c <= '9'); });
}

// The position counts bytes from 1, which leaves 0 free to mean "not found"; an empty sub gives 0
// too. Pos("b", "abc") is 2.
int Pos(std::string_view sub, std::string_view s) {
    if (sub.empty())
        return 0;
    const size_t p = s.find(sub);
    return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

// Index counts bytes from 1. An index below 1 is moved to 1 without shortening count, so
// Copy("abc", 0, 2) gives "ab"; a count past the end gives what is left, and an index past the end
// gives the empty text.
std::string Copy(std::string_view s, int index, int count) {
    if (index < 1)
        index = 1;
    if (count <= 0 || static_cast<size_t>(index) > s.size())
        return {};
    return std::string(s.substr(static_cast<size_t>(index) - 1, static_cast<size_t>(count)));
}

// Searches from left to right and goes on behind each match in s, so inserted text is not searched
// again and a replacement containing from cannot loop: "aaa" with "aa" replaced by "b" gives "ba".
// An empty from would match everywhere and is answered with s unchanged.
std::string StringReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
    if (from.empty())
        return std::string(s);
    std::string r;
    size_t start = 0;
    for (size_t p = s.find(from); p != std::string_view::npos; p = s.find(from, start)) {
        r.append(s.substr(start, p - start));
        r.append(to);
        start = p + from.size();
    }
    r.append(s.substr(start));
    return r;
}

std::string IntToStr(int64_t value) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

// Digits is a minimum width, and longer numbers are not cut: 10 with 4 digits gives "000A". The
// parameter is unsigned, so a negative argument arrives as its 64-bit two's complement, and -1
// gives sixteen F's.
std::string IntToHex(uint64_t value, int digits) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, 16);
    std::string r = UpperCase(std::string_view(buf, static_cast<size_t>(res.ptr - buf)));
    if (static_cast<int>(r.size()) < digits)
        r.insert(0, static_cast<size_t>(digits) - r.size(), '0');
    return r;
}

namespace {

// Decimal or "$"/"0x" hexadecimal integer, with sign and surrounding blanks.
bool TryStrToInt(std::string_view s, int &value) {
    const std::string t = Trim(s);
    std::string_view v = t;
    bool negative = false;
    if (!v.empty() && (v[0] == '-' || v[0] == '+')) {
        negative = v[0] == '-';
        v.remove_prefix(1);
    }
    // The prefix is taken off by hand because from_chars does not accept one in base 16. The sign
    // stands before the prefix, as in "-$10", which gives -16. A prefix with nothing behind it
    // fails at the empty check below.
    int base = 10;
    if (!v.empty() && v[0] == '$') {
        base = 16;
        v.remove_prefix(1);
    } else if (v.size() > 1 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
        base = 16;
        v.remove_prefix(2);
    }
    if (v.empty())
        return false;
    // Parsed as an unsigned 64-bit magnitude so that the range check can be made before narrowing.
    // An unsigned from_chars also refuses a second minus sign, and the pointer test refuses
    // trailing text such as "12a".
    uint64_t magnitude = 0;
    const auto res = std::from_chars(v.data(), v.data() + v.size(), magnitude, base);
    if (res.ec != std::errc() || res.ptr != v.data() + v.size())
        return false;
    // The negative side reaches one further: "-2147483648" passes and "2147483648" does not. The
    // same limit holds for hexadecimal, so "$FFFFFFFF" is refused and not wrapped to -1.
    const uint64_t limit = negative ? uint64_t(1) << 31 : (uint64_t(1) << 31) - 1;
    if (magnitude > limit)
        return false;
    value = negative ? static_cast<int>(-static_cast<int64_t>(magnitude)) : static_cast<int>(magnitude);
    return true;
}

} // namespace

int StrToInt(std::string_view s) {
    int v = 0;
    if (!TryStrToInt(s, v))
        throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
    return v;
}

// Blank, malformed and out-of-range text all give def, so a caller cannot tell them from text that
// really holds that number.
int StrToIntDef(std::string_view s, int def) {
    int v = 0;
    return TryStrToInt(s, v) ? v : def;
}

// ---------------------------------------------------------------------------------------------
// UTF-8

namespace {

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Length of a well-formed sequence at s[i], 0 when it is not one (overlong, surrogate, too large,
// truncated or a stray continuation byte).
int WellFormedLength(std::string_view s, size_t i) {
    // The index must lie inside s; the callers check this first. The lead byte fixes the length,
    // and 0xC0 and 0xC1 are left out because they could only begin overlong forms.
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80)
        return 1;
    int len = 0;
    // These bounds for the second byte are narrowed after four lead bytes: 0xE0 and 0xF0 raise the
    // lower one to shut out overlong forms, 0xED lowers the upper one to shut out surrogates, and
    // 0xF4 lowers it to stop at U+10FFFF. Later bytes need only be continuation bytes.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0)
            lo = 0xA0;
        if (c == 0xED)
            hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0)
            lo = 0x90;
        if (c == 0xF4)
            hi = 0x8F;
    } else {
        return 0;
    }
    // Must come before the second byte is read, since a sequence may be cut off by the end of the
    // text.
    if (i + static_cast<size_t>(len) > s.size())
        return 0;
    const auto c1 = static_cast<unsigned char>(s[i + 1]);
    if (c1 < lo || c1 > hi)
        return 0;
    for (int k = 2; k < len; ++k)
        if (!IsContinuation(static_cast<unsigned char>(s[i + static_cast<size_t>(k)])))
            return 0;
    return len;
}

} // namespace

// A malformed byte counts as a character of length 1, which guarantees that loops built on
// Utf8NextChar move forward on any input. 0 is returned only at or past the end.
int Utf8CharLength(std::string_view s, size_t i) {
    if (i >= s.size())
        return 0;
    const int len = WellFormedLength(s, i);
    return len == 0 ? 1 : len;
}

size_t Utf8NextChar(std::string_view s, size_t i) {
    if (i >= s.size())
        return s.size();
    return i + static_cast<size_t>(Utf8CharLength(s, i));
}

// Counts code points, not bytes or visible characters: a letter followed by a combining accent
// counts as two, and each malformed byte as one.
size_t Utf8Length(std::string_view s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); i = Utf8NextChar(s, i))
        ++n;
    return n;
}

bool IsValidUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const int len = WellFormedLength(s, i);
        if (len == 0)
            return false;
        i += static_cast<size_t>(len);
    }
    return true;
}

// Moves i past what was read, one byte for malformed input, so a loop over i < s.size() ends. At
// the end it returns U+FFFD without moving i, so the caller has to test the position itself.
char32_t Utf8Decode(std::string_view s, size_t &i) {
    if (i >= s.size())
        return 0xFFFD;
    const int len = WellFormedLength(s, i);
    const auto c = static_cast<unsigned char>(s[i]);
    if (len == 0) {
        ++i;
        return 0xFFFD;
    }
    if (len == 1) {
        ++i;
        return c;
    }
    // Indexed by the sequence length: the mask keeps the payload bits of the lead byte, and each
    // continuation byte then adds six. E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    static constexpr unsigned char leadMask[] = {0, 0, 0x1F, 0x0F, 0x07};
    char32_t cp = c & leadMask[len];
    for (int k = 1; k < len; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0x3F);
    i += static_cast<size_t>(len);
    return cp;
}

// Surrogates and values above U+10FFFF have no UTF-8 form and are written as U+FFFD, so what is
// appended is well formed whatever cp was passed.
void Utf8Append(std::string &out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Reserving one unit per input byte is enough, since no sequence yields more UTF-16 units than it
// has bytes. A code point above U+FFFF becomes a surrogate pair: U+1F600 less 0x10000 is 0xF600,
// which gives D83D and DE00.
std::u16string Utf8ToUtf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const char32_t cp = Utf8Decode(s, i);
        if (cp < 0x10000) {
            out += static_cast<char16_t>(cp);
            continue;
        }
        out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
    return out;
}

namespace {

// cp1252's 0x80-0x9F; the five bytes Windows leaves undefined keep their C1 code points so that
// any byte string survives a trip through UTF-8 and back.
constexpr std::array<char32_t, 32> Cp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

char32_t Cp1252ToUnicode(unsigned char c) {
    if (c >= 0x80 && c <= 0x9F)
        return Cp1252High[c - 0x80];
    return c;
}

// Returns the byte, or -1 when the code page lacks the character. The range from 0x80 to 0x9F is
// looked up in the table and not passed through, because those code points are mostly not the
// characters that the bytes of the same number stand for.
int UnicodeToCp1252(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);
    for (size_t k = 0; k < Cp1252High.size(); ++k)
        if (Cp1252High[k] == cp)
            return static_cast<int>(0x80 + k);
    return -1;
}

std::string Cp1252ToUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        Utf8Append(out, Cp1252ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

// Gives one byte for each code point. Characters outside the code page become '?', and so does
// each malformed byte, because Utf8Decode turns it into U+FFFD.
std::string Utf8ToCp1252(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const int b = UnicodeToCp1252(Utf8Decode(s, i));
        out += b < 0 ? '?' : static_cast<char>(b);
    }
    return out;
}

// Decides for the text as a whole: a single malformed byte makes all of it count as cp1252. E9 C3
// A9 becomes "éÃ©" here, whereas MixedTextToUtf8 keeps the valid pair and gives "éé".
std::string StoredTextToUtf8(std::string_view s) {
    return IsValidUtf8(s) ? std::string(s) : Cp1252ToUtf8(s);
}

std::string MixedTextToUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    // Each position is judged by itself: a well-formed sequence is copied as it stands, and a byte
    // that starts none is taken as one cp1252 character.
    for (size_t i = 0; i < s.size();) {
        const auto len = static_cast<size_t>(WellFormedLength(s, i));
        if (len == 0) {
            Utf8Append(out, Cp1252ToUnicode(static_cast<unsigned char>(s[i])));
            ++i;
            continue;
        }
        out.append(s.substr(i, len));
        i += len;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Float text

namespace {

// A double holds any decimal number of 15 significant digits closely enough to give the same
// digits back. More digits would bring out the binary error, with 0.1 ending in stray digits.
constexpr int FloatPrecision = 15;

// A finite value as its sign, significant decimal digits (no trailing zeros, "0" for zero) and
// the decimal exponent of the first digit: 1234.5 is "12345" with exponent 3.
struct TDecimal {
    bool Negative = false;
    std::string Digits;
    int Exponent = 0;
    // Relies on StripTrailingZeros having run, which leaves zero as the single digit "0".
    bool IsZero() const { return Digits == "0"; }
};

// Removing zeros at the end does not move the first digit, so the exponent stays valid. One digit
// is always kept, and zero gets exponent 0 so that it has a single form.
void StripTrailingZeros(TDecimal &d) {
    while (d.Digits.size() > 1 && d.Digits.back() == '0')
        d.Digits.pop_back();
    if (d.Digits == "0")
        d.Exponent = 0;
}

// Expects a finite value, which its callers check first: "inf" and "nan" have no 'e' to search
// for. The text has the form "1.23450000000000e+03", so the digits are the first character and
// those from index 2 up to the 'e'.
TDecimal ToDecimal(double value) {
    TDecimal d;
    d.Negative = std::signbit(value);
    char buf[40];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific,
                                   FloatPrecision - 1);
    const std::string_view text(buf, static_cast<size_t>(res.ptr - buf));
    const size_t e = text.find('e');
    d.Digits += text[0];
    if (e > 2)
        d.Digits.append(text.substr(2, e - 2));
    // from_chars accepts a leading minus but not a plus, so only the plus is stepped over.
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), d.Exponent);
    StripTrailingZeros(d);
    // Drops the sign of -0.0, so that no output reads "-0".
    if (d.IsZero())
        d.Negative = false;
    return d;
}

// Rounds to `decimals` digits after the decimal point, halves away from zero on the decimal digits
// (so 2.675, held as 2.67499999..., gives 2.68 as a reader of the text expects).
TDecimal RoundDecimal(TDecimal d, int decimals) {
    // Counts the digits that stay, taken from the first significant one. 2.675 to two decimals has
    // exponent 0 and keeps 3 of "2675"; the '5' behind them rounds "267" up to "268". Decimals may
    // be negative, which rounds to the left of the point.
    const long keepLong = static_cast<long>(d.Exponent) + 1 + decimals;
    if (keepLong >= static_cast<long>(d.Digits.size()))
        return d;
    // The first digit lies more than one place beyond the last one kept, so the value is below
    // half a unit and becomes zero. With exactly 0 kept, the first digit still decides: 0.5 to no
    // decimals gives 1, and 0.04 to one decimal gives 0.
    if (keepLong < 0) {
        d.Digits = "0";
        d.Exponent = 0;
        d.Negative = false;
        return d;
    }
    const auto keep = static_cast<size_t>(keepLong);
    const bool up = d.Digits[keep] >= '5';
    d.Digits.resize(keep);
    if (up) {
        size_t k = keep;
        while (k > 0 && d.Digits[k - 1] == '9') {
            d.Digits[k - 1] = '0';
            --k;
        }
        // The carry ran through every kept digit, or none was kept. A new leading 1 moves the
        // first digit one place up: 9.96 to one decimal goes from "99" to "00" to "100" with
        // exponent 1, which is 10.
        if (k == 0) {
            d.Digits.insert(0, 1, '1');
            ++d.Exponent;
        } else {
            ++d.Digits[k - 1];
        }
    }
    if (d.Digits.empty())
        d.Digits = "0";
    StripTrailingZeros(d);
    if (d.IsZero())
        d.Negative = false;
    return d;
}

std::string NonFiniteText(double value) {
    if (std::isnan(value))
        return "NAN";
    return value < 0 ? "-INF" : "INF";
}

// Digit i of the number (i = 0 the units, positive to the left, negative to the right).
char DigitAt(const TDecimal &d, int i) {
    const long k = static_cast<long>(d.Exponent) - i;
    if (k < 0 || k >= static_cast<long>(d.Digits.size()))
        return '0';
    return d.Digits[static_cast<size_t>(k)];
}

// Cuts off after the decimals asked for and does not round, so the value must have been through
// RoundDecimal where digits would be lost. Starting no lower than the units puts the "0" in front
// of ".05".
std::string FixedText(const TDecimal &d, int decimals) {
    std::string r = d.Negative ? "-" : "";
    for (int i = std::max(d.Exponent, 0); i >= 0; --i)
        r += DigitAt(d, i);
    if (decimals > 0) {
        r += '.';
        for (int i = -1; i >= -decimals; --i)
            r += DigitAt(d, i);
    }
    return r;
}

} // namespace

std::string FloatToStrGeneral(double value, int precision) {
    if (!std::isfinite(value))
        return NonFiniteText(value);
    if (precision < 1 || precision > FloatPrecision)
        precision = FloatPrecision;
    TDecimal d = ToDecimal(value);
    // The decimals are chosen so that exactly precision significant digits remain. The exponent
    // must be read again afterwards, as rounding can raise it: 999.6 with precision 3 becomes
    // 1000, no longer fits three integer digits and is written "1E3".
    d = RoundDecimal(d, precision - 1 - d.Exponent);
    // Fixed notation while the integer digits fit the precision and the value is at least 1E-5.
    if (d.Exponent < precision && d.Exponent >= -5) {
        // Just enough decimals for the digits left, so no padding zeros appear: 1234.5 has five
        // digits and exponent 3, which gives one decimal.
        const int decimals = std::max(0, static_cast<int>(d.Digits.size()) - 1 - d.Exponent);
        return FixedText(d, decimals);
    }
    std::string r = d.Negative ? "-" : "";
    r += d.Digits[0];
    if (d.Digits.size() > 1) {
        r += '.';
        r.append(d.Digits, 1);
    }
    return r + "E" + IntToStr(d.Exponent);
}

std::string FloatToStr(double value) {
    return FloatToStrGeneral(value, FloatPrecision);
}

std::string FloatToStrF(double value, int decimals) {
    if (!std::isfinite(value))
        return NonFiniteText(value);
    // Decimals beyond the 15 significant digits are filled with zeros, not with digits of the
    // binary value.
    decimals = std::clamp(decimals, 0, 18);
    return FixedText(RoundDecimal(ToDecimal(value), decimals), decimals);
}

// Only the point is accepted as decimal separator, whatever the system uses, and the whole trimmed
// text must be a number. Value is left untouched on failure.
bool TryStrToFloat(std::string_view s, double &value) {
    const std::string t = Trim(s);
    std::string_view v = t;
    bool negative = false;
    if (!v.empty() && (v[0] == '+' || v[0] == '-')) {
        negative = v[0] == '-';
        v.remove_prefix(1);
    }
    // from_chars would take "inf" and "nan"; a number starts with a digit or the point.
    if (v.empty() || !(std::isdigit(static_cast<unsigned char>(v[0])) || v[0] == '.'))
        return false;
    double parsed = 0;
    const auto res = std::from_chars(v.data(), v.data() + v.size(), parsed, std::chars_format::general);
    // from_chars moves its pointer past the whole number even when the result is out of range, so
    // trailing text can be refused before the kind of error is looked at.
    if (res.ptr != v.data() + v.size())
        return false;
    if (res.ec == std::errc::result_out_of_range) {
        // Too small to hold is zero; too large is no number we can hold.
        const size_t e = v.find_first_of("eE");
        // from_chars does not say in which direction the range was left, so the sign of the
        // exponent decides: "1E-400" becomes 0 and "1E400" is refused.
        if (e == std::string_view::npos || v.substr(e + 1).find('-') == std::string_view::npos)
            return false;
        parsed = 0;
    } else if (res.ec != std::errc()) {
        return false;
    }
    value = negative ? -parsed : parsed;
    return true;
}

double StrToFloat(std::string_view s) {
    double v = 0;
    if (!TryStrToFloat(s, v))
        throw EConvertError("'" + std::string(s) + "' is not a valid floating point value");
    return v;
}

// ---------------------------------------------------------------------------------------------
// FormatFloat

namespace {

// One section of a FormatFloat mask, read once into what the number needs.
struct TFloatMask {
    std::string Text;      // the section with quotes kept, for the output pass
    int IntPlaces = 0;     // digit placeholders before the decimal point
    int FirstIntZero = -1; // index among them of the first '0'
    int FracPlaces = 0;    // placeholders after the point
    int FracZeros = 0;     // placeholders up to and including the last '0' after the point
    bool Thousands = false;
    bool Scientific = false;
    int ExpDigits = 0;
};

// Splits on ';' outside quotes.
std::vector<std::string> MaskSections(std::string_view format) {
    std::vector<std::string> sections(1);
    char quote = 0;
    for (char c : format) {
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            sections.emplace_back();
            continue;
        }
        sections.back() += c;
    }
    return sections;
}

// An 'E' counts as an exponent only with a sign behind it; otherwise it is literal text.
bool IsExponentAt(std::string_view t, size_t i) {
    return (t[i] == 'E' || t[i] == 'e') && i + 1 < t.size() && (t[i + 1] == '+' || t[i + 1] == '-');
}

// For "#,##0.00" this finds four integer places with the first '0' at index 3, two decimals that
// are both required, and grouping. "0.0#" has two decimal places but only one required.
TFloatMask ParseMask(const std::string &text) {
    TFloatMask m;
    m.Text = text;
    bool afterPoint = false;
    char quote = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') {
            // Must be tested before the digit placeholders: once the exponent has been seen, its
            // own zeros would otherwise be counted as decimals. Quotes are still followed, as they
            // are handled above this.
            quote = c;
        } else if (m.Scientific) {
            continue;
        } else if (c == '0' || c == '#') {
            if (afterPoint) {
                ++m.FracPlaces;
                if (c == '0')
                    m.FracZeros = m.FracPlaces;
            } else {
                if (c == '0' && m.FirstIntZero < 0)
                    m.FirstIntZero = m.IntPlaces;
                ++m.IntPlaces;
            }
        } else if (c == '.') {
            afterPoint = true;
        } else if (c == ',') {
            m.Thousands = true;
        } else if (IsExponentAt(text, i)) {
            m.Scientific = true;
            for (size_t k = i + 2; k < text.size() && text[k] == '0'; ++k)
                ++m.ExpDigits;
            // "E+" without zeros still shows one exponent digit. The limit only caps the padding,
            // and ApplyMask writes a longer exponent in full.
            m.ExpDigits = std::clamp(m.ExpDigits, 1, 4);
        }
    }
    return m;
}

// Expects digits without a sign. A comma goes in wherever the number of digits still to come is a
// multiple of three: "1234567" gives "1,234,567".
std::string GroupedInteger(const std::string &digits, bool thousands) {
    if (!thousands)
        return digits;
    std::string r;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            r += ',';
        r += digits[i];
    }
    return r;
}

// Writes a number through a mask: integer digits beyond the placeholders go with the first one,
// literals stay where the mask has them.
std::string ApplyMask(const TFloatMask &m, TDecimal d, int exponent, bool withSign) {
    // The integer digits to show: all significant ones, padded to the placeholders from the first '0'.
    std::string intDigits;
    for (int i = std::max(d.Exponent, 0); i >= 0; --i)
        intDigits += DigitAt(d, i);
    // The units digit of a value below 1 goes too, so "#.##" shows 0.5 as ".5" and only a '0' in
    // the mask brings it back. For all zeros the search finds nothing, and the minimum limits the
    // erase to the whole text.
    intDigits.erase(0, std::min(intDigits.find_first_not_of('0'), intDigits.size()));
    // Every place from the first '0' to the point is required, even where a '#' follows it: "0##"
    // asks for three digits and shows 7 as "007".
    const int minInt = m.FirstIntZero < 0 ? 0 : m.IntPlaces - m.FirstIntZero;
    if (static_cast<int>(intDigits.size()) < minInt)
        intDigits.insert(0, static_cast<size_t>(minInt) - intDigits.size(), '0');
    std::string fracDigits;
    for (int i = -1; i >= -m.FracPlaces; --i)
        fracDigits += DigitAt(d, i);
    // Trailing zeros fall away only as far as the last '0' of the mask: with "0.0##", 1.5 starts
    // as "500" and ends as "5".
    while (static_cast<int>(fracDigits.size()) > m.FracZeros && fracDigits.back() == '0')
        fracDigits.pop_back();

    const std::string intText = GroupedInteger(intDigits, m.Thousands);
    std::string out = withSign && d.Negative ? "-" : "";
    int intSeen = 0, fracSeen = 0;
    bool afterPoint = false;
    char quote = 0;
    const std::string &t = m.Text;
    for (size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                out += c;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
        } else if ((c == '0' || c == '#') && !afterPoint) {
            // The placeholders count from the right, the text is written at the first one.
            if (intSeen++ == 0)
                out += intText;
        } else if ((c == '0' || c == '#') && afterPoint) {
            // Digits are handed out one per placeholder, so literals between the decimals keep
            // their place, and placeholders left over at the end write nothing.
            if (fracSeen < static_cast<int>(fracDigits.size()))
                out += fracDigits[static_cast<size_t>(fracSeen)];
            ++fracSeen;
        } else if (c == '.' && !afterPoint) {
            afterPoint = true;
            if (intSeen == 0) // ".00": the integer digits still show, before the point
                out += intText;
            // The point goes when no decimals are left, so "0.##" shows 3 as "3" and not as "3.".
            if (!fracDigits.empty())
                out += '.';
        } else if (c == ',') {
            continue;
        } else if (m.Scientific && IsExponentAt(t, i)) {
            out += c;
            // "E-" shows a sign for negative exponents only, "E+" for both. The mask's sign and
            // zeros are stepped over afterwards, or they would be taken for placeholders.
            if (exponent < 0)
                out += '-';
            else if (t[i + 1] == '+')
                out += '+';
            std::string e = IntToStr(exponent < 0 ? -exponent : exponent);
            if (static_cast<int>(e.size()) < m.ExpDigits)
                e.insert(0, static_cast<size_t>(m.ExpDigits) - e.size(), '0');
            out += e;
            i += 1;
            while (i + 1 < t.size() && t[i + 1] == '0')
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// The number as the mask will show it: rounded to its decimals, scaled for scientific form.
TDecimal MaskedValue(const TFloatMask &m, double value, int &exponent) {
    TDecimal d = ToDecimal(value);
    exponent = 0;
    if (m.Scientific && !d.IsZero()) {
        // The exponent is what remains once the mask's integer places are filled: 12345 gives 1.23
        // and 4 with "0.00E+00", but 12.3 and 3 with "00.0E+0".
        const int intPlaces = std::max(m.IntPlaces, 1);
        exponent = d.Exponent - (intPlaces - 1);
        d.Exponent -= exponent;
        d = RoundDecimal(d, m.FracPlaces);
        if (d.Exponent >= intPlaces) { // rounding carried into a new digit
            // 9.996 with "0.00E+00" rounds to 10.00; it is shown as 1.00 with the exponent raised
            // to 1.
            d.Exponent -= 1;
            exponent += 1;
        }
        return d;
    }
    // Zero in scientific form comes here too and keeps the exponent 0.
    return RoundDecimal(d, m.FracPlaces);
}

// A format's sections parsed (positive; negative and zero where given). A report formats every
// row's cells with the same few formats, so each thread keeps the last one it parsed.
struct TParsedFormat {
    std::string Format;
    std::vector<TFloatMask> Masks;
    // An empty section counts as not given, so "0.00;;zero" shows negative numbers through the
    // first mask with a minus sign.
    bool Has(size_t Section) const { return Masks.size() > Section && !Masks[Section].Text.empty(); }
};

// The reference points into storage of the calling thread and is overwritten when that thread asks
// for another format, so it must not be kept beyond the current call.
const TParsedFormat &ParsedFormat(std::string_view format) {
    thread_local TParsedFormat last;
    // The test for empty masks matters on a thread's first call, when the stored format is still
    // "" and would match an empty one with nothing parsed.
    if (last.Format != format || last.Masks.empty()) {
        last.Format.assign(format);
        last.Masks.clear();
        for (const std::string &section : MaskSections(format))
            last.Masks.push_back(ParseMask(section));
    }
    return last;
}

} // namespace

std::string FormatFloat(std::string_view format, double value) {
    if (!std::isfinite(value))
        return NonFiniteText(value);
    if (format.empty())
        return FloatToStr(value);
    const TParsedFormat &parsed = ParsedFormat(format);
    const TFloatMask &mask = parsed.Masks[0];
    int exponent = 0;
    TDecimal d = MaskedValue(mask, value, exponent);
    // The section is chosen after rounding with the first mask. With "0.00;(0.00);zero", -0.001
    // rounds to zero and shows "zero". Without a third section it shows "0.00" with no sign, as
    // rounding to zero clears the sign.
    if (d.IsZero() && parsed.Has(2)) {
        d = MaskedValue(parsed.Masks[2], value, exponent);
        return ApplyMask(parsed.Masks[2], d, exponent, false);
    }
    if (d.Negative && parsed.Has(1)) {
        // The value is rounded again because this section may have other decimals than the first.
        // It supplies its own mark for negative numbers, so no minus is added: "0.00;(0.00)" shows
        // -5 as "(5.00)".
        d = MaskedValue(parsed.Masks[1], value, exponent);
        return ApplyMask(parsed.Masks[1], d, exponent, false);
    }
    return ApplyMask(mask, d, exponent, true);
}

// ---------------------------------------------------------------------------------------------
// Dates

namespace {

constexpr int64_t MsPerDay = 86400000;
// Days from 1970-01-01 (the civil calendar's epoch below) to 1899-12-30.
constexpr int64_t DeltaTo1970 = 25569;

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Month must be 1 to 12, since it indexes the table directly; EncodeDate checks this before
    // calling.
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int m, int d) {
    // Years are counted from March, which puts the leap day at the end and lets one formula cover
    // the month lengths. January and February therefore belong to the year before.
    y -= m <= 2;
    // Eras are blocks of 400 years with 146097 days. The correction for negative years makes the
    // division round down, which keeps the year of the era between 0 and 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the number of days from 0000-03-01 to 1970-01-01. For 1970-01-01 the era is 4 and
    // the day within it 135080; 4 * 146097 + 135080 - 719468 gives 0.
    return era * 146097 + doe - 719468;
}

// Undoes DaysFromCivil, so the two must keep the same March-based year and the same offset.
void CivilFromDays(int64_t z, int &year, int &month, int &day) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Taking out the leap days first lets a plain division by 365 find the year without slipping
    // at the end of a leap year or of the era.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // Month 0 is March here. January and February are 10 and 11, and the year line adds back the
    // one that DaysFromCivil takes off.
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// The day and the milliseconds into it. A negative date counts days before the epoch with the time
// of day as a positive fraction, as the framework stores them.
void SplitDateTime(TDateTime dt, int64_t &days, int64_t &ms) {
    // NaN and infinities become day 0, as they could not be converted to an integer.
    if (!std::isfinite(dt))
        dt = 0;
    dt = std::clamp(dt, -693594.0, 2958465.0); // years 1 to 9999
    if (dt >= 0) {
        // The total is rounded before it is split, so a time a hair before midnight carries into
        // the next day and does not come out as 24:00.
        const int64_t total = Round64(dt * MsPerDay);
        days = total / MsPerDay;
        ms = total % MsPerDay;
        return;
    }
    days = Trunc64(dt);
    // The fraction counts forward although the number is negative: -1.25 is day -1 at 06:00, and
    // -0.25 is the same moment as 0.25. Rounding up to a full day is held at the last millisecond,
    // because no carry into the day takes place here.
    ms = std::min<int64_t>(Round64((days - dt) * MsPerDay), MsPerDay - 1);
}

} // namespace

// Gives a whole number, negative before 1899-12-30: 1900-01-01 is 2. Dates that do not exist raise
// EConvertError, which TryStrToDateTime relies on.
TDateTime EncodeDate(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        throw EConvertError("Invalid argument to date encode");
    return static_cast<double>(DaysFromCivil(year, month, day) + DeltaTo1970);
}

// The result is at least 0 and below 1. To join it to a date before 1899-12-30 it has to be
// subtracted, as TryStrToDateTime does, since time runs away from zero there.
TDateTime EncodeTime(int hour, int min, int sec, int msec) {
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
        throw EConvertError("Invalid argument to time encode");
    return ((hour * 3600.0 + min * 60.0 + sec) * 1000.0 + msec) / MsPerDay;
}

void DecodeDate(TDateTime dt, int &year, int &month, int &day) {
    int64_t days = 0, ms = 0;
    SplitDateTime(dt, days, ms);
    CivilFromDays(days - DeltaTo1970, year, month, day);
}

void DecodeTime(TDateTime dt, int &hour, int &min, int &sec, int &msec) {
    int64_t days = 0, ms = 0;
    SplitDateTime(dt, days, ms);
    hour = static_cast<int>(ms / 3600000);
    min = static_cast<int>(ms / 60000 % 60);
    sec = static_cast<int>(ms / 1000 % 60);
    msec = static_cast<int>(ms % 1000);
}

int DayOfWeek(TDateTime dt) {
    int64_t days = 0, ms = 0;
    SplitDateTime(dt, days, ms);
    // 1899-12-30 was a Saturday.
    return static_cast<int>(((days + 6) % 7 + 7) % 7) + 1;
}

TDateTime Now() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    // The clock and the local time agree below the second, so the milliseconds can be taken
    // straight from the time since the epoch.
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    // The C library may report second 60 for a leap second, which EncodeTime would refuse, hence
    // the limit of 59.
    return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
           EncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), static_cast<int>(ms));
}

TDateTime Date() {
    return std::floor(Now());
}

TDateTime Time() {
    // Read once, so that the whole and the fraction belong to the same moment even around
    // midnight.
    const TDateTime n = Now();
    return n - std::floor(n);
}

namespace {

constexpr const char *ShortMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char *LongMonthNames[] = {"January",   "February", "March",    "April",
                                          "May",       "June",     "July",     "August",
                                          "September", "October",  "November", "December"};
constexpr const char *ShortDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char *LongDayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                        "Thursday", "Friday", "Saturday"};

// This and the three functions below return views into the shared settings, so a result must not
// be kept while the settings are assigned anew.
std::string_view ShortDateFormat() {
    return FormatSettings().ShortDateFormat;
}
std::string_view LongDateFormat() {
    return FormatSettings().LongDateFormat;
}
std::string_view ShortTimeFormat() {
    return FormatSettings().ShortTimeFormat;
}
std::string_view LongTimeFormat() {
    return FormatSettings().LongTimeFormat;
}

struct TDateParts {
    // WeekDay follows DayOfWeek, 1 for Sunday to 7 for Saturday, so the name tables are indexed
    // with one less.
    int Year, Month, Day, Hour, Min, Sec, MSec, WeekDay;
};

TDateParts DateParts(TDateTime dt) {
    TDateParts p{};
    DecodeDate(dt, p.Year, p.Month, p.Day);
    DecodeTime(dt, p.Hour, p.Min, p.Sec, p.MSec);
    p.WeekDay = DayOfWeek(dt);
    return p;
}

std::string Padded(int value, int width) {
    std::string s = IntToStr(value);
    if (static_cast<int>(s.size()) < width)
        s.insert(0, static_cast<size_t>(width) - s.size(), '0');
    return s;
}

bool StartsWithText(std::string_view s, size_t i, std::string_view prefix) {
    // i must not exceed s.size(), or the unsigned difference would wrap and pass the length test.
    return s.size() - i >= prefix.size() && SameText(s.substr(i, prefix.size()), prefix);
}

// Ignores the case of ASCII letters, so "yyYY" is one run of four. i must lie inside s, and the
// result is at least 1.
size_t RunLength(std::string_view s, size_t i) {
    const char c = AsciiLower(s[i]);
    size_t n = 1;
    while (i + n < s.size() && AsciiLower(s[i + n]) == c)
        ++n;
    return n;
}

// True when the format shows an AM/PM marker, which makes hours run 1..12.
bool HasAmPm(std::string_view f) {
    char quote = 0;
    for (size_t i = 0; i < f.size(); ++i) {
        if (quote) {
            quote = f[i] == quote ? 0 : quote;
        } else if (f[i] == '"' || f[i] == '\'') {
            quote = f[i];
        } else if (AsciiLower(f[i]) == 'a' && (StartsWithText(f, i, "am/pm") || StartsWithText(f, i, "a/p") ||
                                               StartsWithText(f, i, "ampm"))) {
            return true;
        }
    }
    return false;
}

// Splits the date once and then writes the codes of a format from left to right into FOut. Codes
// that stand for a whole configured format call Format again, which appends to the same text.
class TDateFormatter {
public:
    TDateFormatter(TDateTime dt) : FParts(DateParts(dt)), FHasTime(dt != std::floor(dt)) {}

    // Depth is 1 while a configured format is being expanded. The codes that expand one are then
    // no longer followed, so a setting that contains "c", "t" or "ddddd" cannot call itself
    // without end.
    void Format(std::string_view f, int depth = 0) {
        const bool twelve = HasAmPm(f);
        // Makes "m" mean minutes after an hour: in "mm/dd hh:mm" the first is the month and the
        // second the minutes. Separators, quoted text and AM/PM markers go on with the loop before
        // the reset at its end, so they may stand between the two.
        bool lastWasHour = false;
        for (size_t i = 0; i < f.size();) {
            const char c = f[i];
            const char lc = AsciiLower(c);
            if (c == '"' || c == '\'') {
                const size_t end = f.find(c, i + 1);
                // A quote that is never closed takes the rest of the format as literal text.
                const size_t stop = end == std::string_view::npos ? f.size() : end;
                FOut.append(f.substr(i + 1, stop - i - 1));
                i = stop == f.size() ? stop : stop + 1;
                continue;
            }
            // Only an "a" can open a marker: the common formats pay for no text compare.
            const bool marker = lc == 'a';
            if (marker && StartsWithText(f, i, "am/pm")) {
                // The case follows the marker's first letter: "am/pm" writes "pm" and "AM/PM"
                // writes "PM".
                FOut += FParts.Hour < 12 ? (c == 'a' ? "am" : "AM") : (c == 'a' ? "pm" : "PM");
                i += 5;
                continue;
            }
            if (marker && StartsWithText(f, i, "a/p")) {
                FOut += FParts.Hour < 12 ? (c == 'a' ? "a" : "A") : (c == 'a' ? "p" : "P");
                i += 3;
                continue;
            }
            if (marker && StartsWithText(f, i, "ampm")) {
                FOut += FParts.Hour < 12 ? "AM" : "PM";
                i += 4;
                continue;
            }
            const size_t n = RunLength(f, i);
            if (lc == 'c' && depth == 0) {
                Format(ShortDateFormat(), 1);
                // Midnight counts as a date without a time, so "c" shows the date alone for it.
                if (FHasTime) {
                    FOut += ' ';
                    Format(LongTimeFormat(), 1);
                }
                i += 1;
            } else if (lc == 'd') {
                // Takes at most the longest code known; what is left of a longer run is read as a
                // new code in the next round. Months, hours, minutes and seconds follow the same
                // pattern.
                const size_t used = std::min<size_t>(n, 6);
                WriteDay(used, depth);
                i += used;
            } else if (lc == 'm') {
                const size_t used = std::min<size_t>(n, 4);
                // Three or four letters mean a month name even right after an hour, as minutes
                // have no such form.
                if (lastWasHour && used <= 2)
                    FOut += Padded(FParts.Min, static_cast<int>(used));
                else
                    WriteMonth(used);
                i += used;
            } else if (lc == 'y') {
                FOut += n <= 2 ? Padded(FParts.Year % 100, 2) : Padded(FParts.Year, 4);
                i += n;
            } else if (lc == 'h') {
                const size_t used = std::min<size_t>(n, 2);
                int h = FParts.Hour;
                if (twelve)
                    h = h % 12 == 0 ? 12 : h % 12;
                FOut += Padded(h, static_cast<int>(used));
                i += used;
                lastWasHour = true;
                continue;
            } else if (lc == 'n') {
                const size_t used = std::min<size_t>(n, 2);
                FOut += Padded(FParts.Min, static_cast<int>(used));
                i += used;
            } else if (lc == 's') {
                const size_t used = std::min<size_t>(n, 2);
                FOut += Padded(FParts.Sec, static_cast<int>(used));
                i += used;
            } else if (lc == 'z') {
                // For 7 milliseconds "zzz" gives "007" and a single "z" gives "7".
                const size_t used = n >= 3 ? 3 : 1;
                FOut += Padded(FParts.MSec, used == 3 ? 3 : 1);
                i += used;
            } else if (lc == 't' && depth == 0) {
                const size_t used = std::min<size_t>(n, 2);
                Format(used == 1 ? ShortTimeFormat() : LongTimeFormat(), 1);
                i += used;
            } else {
                // '/' and ':' are the fixed separators; anything else is literal.
                FOut += c;
                i += 1;
                continue;
            }
            lastWasHour = false;
        }
    }

    std::string Result() const { return FOut; }

private:
    void WriteDay(size_t n, int depth) {
        switch (n) {
        case 1:
        case 2:
            FOut += Padded(FParts.Day, static_cast<int>(n));
            break;
        case 3:
            FOut += ShortDayNames[FParts.WeekDay - 1];
            break;
        case 4:
            FOut += LongDayNames[FParts.WeekDay - 1];
            break;
        // Five letters stand for the short date format and six for the long one. Inside an
        // expanded format both write nothing.
        case 5:
            if (depth == 0)
                Format(ShortDateFormat(), 1);
            break;
        default:
            if (depth == 0)
                Format(LongDateFormat(), 1);
            break;
        }
    }

    void WriteMonth(size_t n) {
        if (n <= 2)
            FOut += Padded(FParts.Month, static_cast<int>(n));
        else if (n == 3)
            FOut += ShortMonthNames[FParts.Month - 1];
        else
            FOut += LongMonthNames[FParts.Month - 1];
    }

    TDateParts FParts;
    bool FHasTime;
    std::string FOut;
};

} // namespace

std::string FormatDateTime(std::string_view format, TDateTime dt) {
    TDateFormatter f(dt);
    // An empty format behaves as "c": the short date, followed by the long time unless it is
    // midnight.
    f.Format(format.empty() ? std::string_view("c") : format);
    return f.Result();
}

std::string DateTimeToStr(TDateTime dt) {
    return FormatDateTime("c", dt);
}
std::string DateToStr(TDateTime dt) {
    return FormatDateTime(ShortDateFormat(), dt);
}
std::string TimeToStr(TDateTime dt) {
    return FormatDateTime(LongTimeFormat(), dt);
}

// Made on first use, so it is ready even for calls from other static initialisers. One object
// serves the whole process and the reference allows changes without a lock, so settings belong in
// place before other threads format dates.
TFormatSettings &FormatSettings() {
    static TFormatSettings settings;
    return settings;
}

namespace {

// Qt's literal text becomes a quoted run, since its letters could read as codes here.
void AppendLiteral(std::string &out, std::string_view text) {
    if (text.empty())
        return;
    // The formats have no escape for a quote inside quotes, so the kind that does not occur in the
    // text is used. Text that holds both is put in single quotes and loses its apostrophes.
    const char quote = text.find('"') == std::string_view::npos ? '"' : '\'';
    out += quote;
    for (char c : text)
        if (c != quote)
            out += c;
    out += quote;
}

// Called with i already behind the run of n equal letters; only the AM/PM case moves it on. Qt
// separates 'M' for months from 'm' for minutes, while the formats here ignore case, so minutes
// become "n".
std::string QtCode(char c, size_t n, std::string_view pattern, size_t &i) {
    switch (c) {
    case 'd':
        return std::string(std::min<size_t>(n, 4), 'd');
    case 'M':
        return std::string(std::min<size_t>(n, 4), 'm');
    case 'y':
        return n >= 4 ? "yyyy" : "yy";
    case 'h':
    // Both hour letters give the same code, because here the presence of an AM/PM marker decides
    // between 12 and 24 hours.
    case 'H':
        return n >= 2 ? "hh" : "h";
    case 'm':
        return n >= 2 ? "nn" : "n";
    case 's':
        return n >= 2 ? "ss" : "s";
    case 'z':
        return n >= 3 ? "zzz" : "z";
    case 'A':
    case 'a':
        // "AP" and "ap" as well as a lone "A" or "a".
        if (n == 1 && i < pattern.size() && (pattern[i] == 'P' || pattern[i] == 'p'))
            ++i;
        return c == 'A' ? "AM/PM" : "am/pm";
    case 't':
        return {}; // the time zone has no code here
    default:
        return {};
    }
}

} // namespace

// For example "d 'de' MMMM yyyy" becomes "d "de" mmmm yyyy", and "HH:mm:ss t" becomes "hh:nn:ss":
// the time zone is dropped, and the final trim removes the blank before it.
std::string QtDateTimePatternToFormat(std::string_view pattern) {
    std::string out;
    for (size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if (c == '\'') {
            // Quoted text; two quotes stand for one, inside or outside.
            std::string literal;
            ++i;
            while (i < pattern.size()) {
                if (pattern[i] == '\'' && i + 1 < pattern.size() && pattern[i + 1] == '\'') {
                    literal += '\'';
                    i += 2;
                } else if (pattern[i] == '\'') {
                    ++i;
                    break;
                } else {
                    literal += pattern[i++];
                }
            }
            // An empty literal means that the closing quote followed the opening one directly,
            // which is Qt's way of writing one apostrophe.
            AppendLiteral(out, literal.empty() ? "'" : literal);
            continue;
        }
        if (std::string_view("dMyhHmszAat").find(c) != std::string_view::npos) {
            size_t n = 1;
            while (i + n < pattern.size() && pattern[i + n] == c)
                ++n;
            i += n;
            out += QtCode(c, n, pattern, i);
            continue;
        }
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        // Letters that are no Qt code would be read as codes later ("c" for example), and a bare
        // '"' would open a quoted run, so each is quoted by itself.
        if (letter || c == '"')
            AppendLiteral(out, std::string_view(&pattern[i], 1));
        else
            out += c;
        ++i;
    }
    return TrimRight(out);
}

// Replaces the shared settings, so it affects later calls of DateToStr, TimeToStr and the reading
// of short dates. FloatToStr and FormatFloat do not look at DecimalSeparator and go on writing a
// point.
void LoadSystemFormatSettings() {
    const QLocale locale = QLocale::system();
    const auto convert = [](const QString &pattern) {
        return QtDateTimePatternToFormat(pattern.toStdString());
    };
    TFormatSettings &settings = FormatSettings();
    settings.ShortDateFormat = convert(locale.dateFormat(QLocale::ShortFormat));
    settings.LongDateFormat = convert(locale.dateFormat(QLocale::LongFormat));
    settings.ShortTimeFormat = convert(locale.timeFormat(QLocale::ShortFormat));
    settings.LongTimeFormat = convert(locale.timeFormat(QLocale::LongFormat));
    // A separator outside ASCII cannot stand in a byte: the point stays.
    const QString point = locale.decimalPoint();
    settings.DecimalSeparator =
        point.size() == 1 && point[0].unicode() < 128 ? static_cast<char>(point[0].unicode()) : '.';
}

namespace {

// Reads up to maxDigits digits and leaves i at the first character not taken; false means there
// was no digit. The callers' limit of 4 digits keeps the value far from overflow.
bool ReadNumber(std::string_view s, size_t &i, size_t maxDigits, int &value) {
    const size_t start = i;
    value = 0;
    while (i < s.size() && i - start < maxDigits && std::isdigit(static_cast<unsigned char>(s[i])))
        value = value * 10 + (s[i++] - '0');
    return i > start;
}

// Moves i only on a match, so it also serves to test for an optional character, as ReadTime does
// for the seconds.
bool Expect(std::string_view s, size_t &i, char c) {
    if (i >= s.size() || s[i] != c)
        return false;
    ++i;
    return true;
}

struct TDateFields {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Min = 0, Sec = 0;
};

// Checks the form only; ranges are left to EncodeDate. "5-3-2024" gets as far as day 20, and
// ReadDateTime then fails at the '2' behind it, which leaves the text to ReadShortDate.
bool ReadIsoDate(std::string_view s, size_t &i, TDateFields &f) {
    return ReadNumber(s, i, 4, f.Year) && Expect(s, i, '-') && ReadNumber(s, i, 2, f.Month) &&
           Expect(s, i, '-') && ReadNumber(s, i, 2, f.Day);
}

// The order of day, month and year in a date format as the letters "d", "m" and "y"; empty when
// the format shows no all-numeric date (month or day names).
std::string DateFieldOrder(std::string_view format) {
    std::string order;
    char quote = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (quote) {
            quote = c == quote ? 0 : quote;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            continue;
        }
        const char lc = AsciiLower(c);
        if (lc != 'd' && lc != 'm' && lc != 'y')
            continue;
        const size_t n = RunLength(format, i);
        if (lc != 'y' && n > 2)
            return {};
        if (order.find(lc) == std::string::npos)
            order += lc;
        i += n - 1;
    }
    return order.size() == 3 ? order : std::string();
}

// A date as DateToStr writes it, so that a date turned into text reads back.
bool ReadShortDate(std::string_view s, size_t &i, TDateFields &f) {
    const std::string order = DateFieldOrder(ShortDateFormat());
    if (order.empty())
        return false;
    size_t yearDigits = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        if (k > 0) {
            // Any of the three separators is taken, whichever the format uses, and blanks may
            // follow for formats such as "d. m. yyyy".
            if (i >= s.size() || std::string_view("/.-").find(s[i]) == std::string_view::npos)
                return false;
            ++i;
            while (i < s.size() && s[i] == ' ')
                ++i;
        }
        int *field = order[k] == 'd' ? &f.Day : order[k] == 'm' ? &f.Month : &f.Year;
        const size_t start = i;
        if (!ReadNumber(s, i, order[k] == 'y' ? 4 : 2, *field))
            return false;
        if (order[k] == 'y')
            yearDigits = i - start;
    }
    // Two-digit years fall within 1950..2049.
    if (yearDigits <= 2)
        f.Year += f.Year < 50 ? 2000 : 1900;
    return true;
}

// "hh:nn[:ss]" with an optional AM or PM after blanks, up to the end of the text.
bool ReadTime(std::string_view s, size_t &i, TDateFields &f) {
    if (!ReadNumber(s, i, 2, f.Hour) || !Expect(s, i, ':') || !ReadNumber(s, i, 2, f.Min))
        return false;
    // Seconds may be missing, but a second colon must have digits behind it.
    if (Expect(s, i, ':') && !ReadNumber(s, i, 2, f.Sec))
        return false;
    while (i < s.size() && s[i] == ' ')
        ++i;
    if (i == s.size())
        return true;
    const bool am = StartsWithText(s, i, "am");
    if ((!am && !StartsWithText(s, i, "pm")) || i + 2 != s.size() || f.Hour < 1 || f.Hour > 12)
        return false;
    i += 2;
    // The remainder turns 12 into 0 first, so 12 AM becomes 0 and 12 PM becomes 12, while 3 PM
    // becomes 15.
    f.Hour = f.Hour % 12 + (am ? 0 : 12);
    return true;
}

// The whole text must be used up. A date alone is accepted and leaves the time fields at zero,
// which is midnight; otherwise exactly one blank or 'T' comes before the time.
bool ReadDateTime(std::string_view s, bool (*readDate)(std::string_view, size_t &, TDateFields &),
                  TDateFields &f) {
    size_t i = 0;
    if (!readDate(s, i, f))
        return false;
    if (i == s.size())
        return true;
    if (s[i] != ' ' && s[i] != 'T')
        return false;
    ++i;
    return ReadTime(s, i, f);
}

} // namespace

bool TryStrToDateTime(std::string_view text, TDateTime &dt) {
    const std::string t = Trim(text);
    TDateFields f;
    if (!ReadDateTime(t, ReadIsoDate, f)) {
        // The first attempt may have filled some fields before it failed, so the second starts
        // from a clean set.
        f = TDateFields();
        if (!ReadDateTime(t, ReadShortDate, f))
            return false;
    }
    // The readers check digits and not ranges, so "2023-02-30" gets this far and is turned down by
    // EncodeDate. Catching the exception makes that an ordinary false, with dt untouched.
    try {
        const TDateTime date = EncodeDate(f.Year, f.Month, f.Day);
        const TDateTime time = EncodeTime(f.Hour, f.Min, f.Sec, 0);
        // Before 1899-12-30 the time is subtracted, matching SplitDateTime: 1899-12-29 06:00 is -1
        // - 0.25 = -1.25.
        dt = date >= 0 ? date + time : date - time;
    } catch (const EConvertError &) {
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Files

bool FileExists(const std::string &path) {
    // Anything that exists and is not a directory counts, devices and pipes included. stat follows
    // symbolic links, so a link whose target is gone counts as missing.
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string &path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// unlink takes away a symbolic link itself and not its target, and it fails for a directory.
bool DeleteFile(const std::string &path) {
    return !path.empty() && ::unlink(path.c_str()) == 0;
}

// Any failure of stat counts as absent. Unlike FileExists, this refuses devices and pipes as well
// as directories.
bool IsRegularFileOrAbsent(const std::string &path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode);
}

// Does not wait for the program: true says that it started, not that it succeeded. No shell is
// involved; splitCommand cuts Parameters at blanks and honours double quotes, so wildcards and
// variables are passed on as they stand.
bool StartProgram(const std::string &Program, const std::string &Parameters) {
    return !Program.empty() &&
           QProcess::startDetached(QString::fromStdString(Program),
                                   QProcess::splitCommand(QString::fromStdString(Parameters)));
}

namespace {

// Also the length of the folder part with its slash, so ExtractFilePath and ExtractFileName
// together give the path back.
size_t NameStart(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

// Position of the extension's dot, npos when the file name has none.
size_t ExtensionDot(const std::string &path) {
    const size_t dot = path.rfind('.');
    // A dot in a folder name is not an extension: "/a.b/c" has none. A leading dot does count, so
    // the extension of ".profile" is the whole name.
    if (dot == std::string::npos || dot < NameStart(path))
        return std::string::npos;
    return dot;
}

} // namespace

std::string ExtractFileExt(const std::string &path) {
    const size_t dot = ExtensionDot(path);
    return dot == std::string::npos ? std::string() : path.substr(dot);
}

std::string ExtractFileName(const std::string &path) {
    return path.substr(NameStart(path));
}

std::string ExtractFilePath(const std::string &path) {
    return path.substr(0, NameStart(path));
}

// ext brings its own dot: "report.txt" with ".pdf" gives "report.pdf". An empty ext removes the
// extension, and a name without one has ext appended.
std::string ChangeFileExt(const std::string &path, const std::string &ext) {
    const size_t dot = ExtensionDot(path);
    return (dot == std::string::npos ? path : path.substr(0, dot)) + ext;
}

// Works on the text and the current folder only: "." and ".." are folded without following
// symbolic links, and the file need not exist. On an error the path comes back unchanged.
std::string ExpandFileName(const std::string &path) {
    if (path.empty())
        return path;
    std::error_code ec;
    const std::filesystem::path abs = std::filesystem::absolute(path, ec);
    if (ec)
        return path;
    return abs.lexically_normal().string();
}

// The empty path becomes "/", the root folder, so a caller for whom empty means the current folder
// must test for it first.
std::string IncludeTrailingPathDelimiter(const std::string &path) {
    if (!path.empty() && path.back() == '/')
        return path;
    return path + '/';
}

std::string ExecutableFolder() {
    std::error_code ec;
    // The link names the running program's file whatever the current folder is. Where it cannot be
    // read, the current folder stands in; the error_code forms keep either step from throwing a
    // filesystem error.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return IncludeTrailingPathDelimiter(std::filesystem::current_path(ec).string());
    return IncludeTrailingPathDelimiter(exe.parent_path().string());
}

} // namespace kp
