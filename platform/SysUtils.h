// The runtime's general routines: the exception classes every layer raises, number and date text
// without the user's locale, UTF-8 and cp1252 helpers, and small file-name helpers. Everything
// above the platform layer formats and parses through here, never through printf or strtod.
#pragma once

#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <string>
#include <string_view>

namespace kp {

// Days since 1899-12-30, the fraction being the time of day.
using TDateTime = double;

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : Message(std::move(message)) {}
    const char *what() const noexcept override { return Message.c_str(); }
    std::string Message;
};

// The silent abort: a cancelled dialog or run, and the parser's errors, which carry a message.
class EAbort : public Exception {
public:
    using Exception::Exception;
};

class EInOutError : public Exception {
public:
    using Exception::Exception;
};
class EConvertError : public Exception {
public:
    using Exception::Exception;
};
class EListError : public Exception {
public:
    using Exception::Exception;
};
class EStreamError : public Exception {
public:
    using Exception::Exception;
};
class EFCreateError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EFOpenError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EReadError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EFilerError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EClassNotFound : public EFilerError {
public:
    using EFilerError::EFilerError;
};
class EPropertyError : public Exception {
public:
    using Exception::Exception;
};
class EComponentError : public Exception {
public:
    using Exception::Exception;
};
// A typecast to a class the object is not of: "Invalid class typecast".
class EInvalidCast : public Exception {
public:
    using Exception::Exception;
};
class EInvalidOperation : public Exception {
public:
    using Exception::Exception;
};
class EInvalidPointer : public Exception {
public:
    using Exception::Exception;
};
class EOutOfResources : public Exception {
public:
    using Exception::Exception;
};
class EThread : public Exception {
public:
    using Exception::Exception;
};
class EVariantError : public Exception {
public:
    using Exception::Exception;
};
class EVariantTypeCastError : public EVariantError {
public:
    using EVariantError::EVariantError;
};
class EVariantInvalidOpError : public EVariantError {
public:
    using EVariantError::EVariantError;
};
class EVariantBadIndexError : public EVariantError {
public:
    using EVariantError::EVariantError;
};
class EVariantOverflowError : public EVariantError {
public:
    using EVariantError::EVariantError;
};
class EMathError : public Exception {
public:
    using Exception::Exception;
};
class EZeroDivide : public EMathError {
public:
    using EMathError::EMathError;
};
class EInvalidOp : public EMathError {
public:
    using EMathError::EMathError;
};
class EOverflow : public EMathError {
public:
    using EMathError::EMathError;
};
class EDivByZero : public Exception {
public:
    using Exception::Exception;
};
class EIntOverflow : public Exception {
public:
    using Exception::Exception;
};
class ERangeError : public Exception {
public:
    using Exception::Exception;
};
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};
class EPrinter : public Exception {
public:
    using Exception::Exception;
};
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};
class EInvalidGraphicOperation : public Exception {
public:
    using Exception::Exception;
};

// Raises the silent EAbort.
[[noreturn]] void Abort();

// Numbers. Round takes halves to the even neighbour; Trunc cuts toward zero; both clamp values
// out of range (and NaN, which gives 0) instead of invoking undefined behaviour. Inline: the
// page geometry rounds and clamps every coordinate it moves.
namespace detail {
template <typename Int> Int ClampTo(double value) {
    if (std::isnan(value))
        return 0;
    // The upper limit as a double is 2^31 or 2^63 exactly, one past the largest value.
    constexpr double upper = -static_cast<double>(std::numeric_limits<Int>::min());
    if (value >= upper)
        return std::numeric_limits<Int>::max();
    if (value < -upper)
        return std::numeric_limits<Int>::min();
    return static_cast<Int>(value);
}
} // namespace detail

inline int Round(double value) {
    return detail::ClampTo<int>(std::nearbyint(value));
}
inline int64_t Round64(double value) {
    return detail::ClampTo<int64_t>(std::nearbyint(value));
}
inline int Trunc(double value) {
    return detail::ClampTo<int>(std::trunc(value));
}
inline int64_t Trunc64(double value) {
    return detail::ClampTo<int64_t>(std::trunc(value));
}
inline int ClampToInt(double value) {
    return detail::ClampTo<int>(value);
}

// Text helpers; compare and case operations fold ASCII letters only.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
// Every character upper-cased by the user's locale (UpperCase maps ASCII letters only).
std::string AnsiUpperCase(std::string_view s);
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);
// An ASCII letter or underscore, then letters, digits and underscores (component names).
bool IsValidIdent(std::string_view name);
// 1-based position of sub in s, 0 when absent (as the framework's Pos).
int Pos(std::string_view sub, std::string_view s);
// Count bytes from 1-based index (as the framework's Copy), clipped to the string.
std::string Copy(std::string_view s, int index, int count);
std::string StringReplaceAll(std::string_view s, std::string_view from, std::string_view to);
std::string IntToStr(int64_t value);
std::string IntToHex(uint64_t value, int digits);
int StrToInt(std::string_view s); // raises EConvertError
int StrToIntDef(std::string_view s, int def);

// UTF-8: byte length of the character starting at s[i] (1 for a stray byte), stepping helpers.
int Utf8CharLength(std::string_view s, size_t i);
size_t Utf8NextChar(std::string_view s, size_t i);
size_t Utf8Length(std::string_view s); // characters
bool IsValidUtf8(std::string_view s);
// Decodes one character (U+FFFD for a bad sequence) and advances i.
char32_t Utf8Decode(std::string_view s, size_t &i);
void Utf8Append(std::string &out, char32_t cp);
// UTF-16 code units (surrogate pairs beyond the first plane), U+FFFD for a bad sequence.
std::u16string Utf8ToUtf16(std::string_view s);
// cp1252 <-> UTF-8, with 0x80-0x9F mapped as cp1252 does; unmappable characters become '?'.
std::string Cp1252ToUtf8(std::string_view s);
std::string Utf8ToCp1252(std::string_view s);
// Text stored in files: UTF-8 when valid, else read as cp1252.
std::string StoredTextToUtf8(std::string_view s);
// Text that may mix the two: every well-formed UTF-8 sequence as it is, every other byte as cp1252.
std::string MixedTextToUtf8(std::string_view s);
char32_t Cp1252ToUnicode(unsigned char c);
int UnicodeToCp1252(char32_t cp); // -1 when cp1252 has no such character

// Locale-free float text. FloatToStr gives up to 15 significant digits, shortest form, '.' as
// decimal separator, exponent form "1.5E20" for large and small magnitudes as the framework does.
std::string FloatToStr(double value);
// The same general format with `precision` significant digits (1 to 15; others mean 15).
std::string FloatToStrGeneral(double value, int precision);
std::string FloatToStrF(double value, int decimals); // fixed decimals
// Parses a decimal number with optional sign, fraction and exponent; rejects inf, nan and hex.
bool TryStrToFloat(std::string_view s, double &value);
double StrToFloat(std::string_view s); // raises EConvertError
// The framework's FormatFloat masks: 0 # . , E+ E- 'quoted' "quoted" and ; sections.
std::string FormatFloat(std::string_view format, double value);

// Dates.
TDateTime EncodeDate(int year, int month, int day); // raises EConvertError
TDateTime EncodeTime(int hour, int min, int sec, int msec);
void DecodeDate(TDateTime dt, int &year, int &month, int &day);
void DecodeTime(TDateTime dt, int &hour, int &min, int &sec, int &msec);
int DayOfWeek(TDateTime dt); // 1 = Sunday
TDateTime Now();
TDateTime Date();
TDateTime Time();
// The formats behind the c, ddddd, dddddd, t and tt codes and DateToStr, TimeToStr and
// DateTimeToStr, and the decimal separator of numbers read as the user writes them. English
// defaults until LoadSystemFormatSettings takes them from the system locale; set them before
// reports run, not while other threads format.
struct TFormatSettings {
    std::string ShortDateFormat = "dd/mm/yyyy";
    std::string LongDateFormat = "dddd, mmmm d, yyyy";
    std::string ShortTimeFormat = "hh:nn";
    std::string LongTimeFormat = "hh:nn:ss";
    char DecimalSeparator = '.';
};
TFormatSettings &FormatSettings();
void LoadSystemFormatSettings();
// Turns a Qt date-time pattern ("dd.MM.yyyy HH:mm") into FormatDateTime codes ("dd.mm.yyyy hh:nn").
std::string QtDateTimePatternToFormat(std::string_view pattern);
// The framework's FormatDateTime codes (d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz
// am/pm ampm c t tt ddddd / : 'quoted'), month and day names in English.
std::string FormatDateTime(std::string_view format, TDateTime dt);
std::string DateTimeToStr(TDateTime dt);
std::string DateToStr(TDateTime dt);
std::string TimeToStr(TDateTime dt);
// Reads ISO-like "yyyy-mm-dd[ hh:nn[:ss]]", or a numeric date in the order of ShortDateFormat with
// an optional "hh:nn[:ss] [AM|PM]", so that what DateTimeToStr writes reads back.
bool TryStrToDateTime(std::string_view s, TDateTime &dt);

// Files.
bool FileExists(const std::string &path);
bool DirectoryExists(const std::string &path);
bool DeleteFile(const std::string &path);
std::string ExtractFileExt(const std::string &path); // with the dot, "" when none
std::string ExtractFileName(const std::string &path);
std::string ExtractFilePath(const std::string &path); // with the trailing '/'
std::string ChangeFileExt(const std::string &path, const std::string &ext);
std::string ExpandFileName(const std::string &path);
std::string IncludeTrailingPathDelimiter(const std::string &path);
std::string ExecutableFolder(); // the running program's folder, with '/'
// A regular file (or nothing) at path, as against a device, a pipe or a folder.
bool IsRegularFileOrAbsent(const std::string &path);

// Starts Program with Parameters (split at blanks outside quotes) and does not wait for it; false
// when it could not be started.
bool StartProgram(const std::string &Program, const std::string &Parameters);

} // namespace kp
