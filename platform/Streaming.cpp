// Text form files. Reading runs in two steps: the whole text is parsed into a tree of objects,
// properties and values (so a syntax error or an unknown class is found before anything is
// created), then the components are created and their properties set, references are resolved
// and Loaded is called. Writing walks the tree through the published properties and each class's
// DefineProperties.
#include "Streaming.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <unordered_set>

namespace kp {

namespace streaming_detail {

// One parsed value, and also the value the writer builds before it turns it into text. Type says
// which field counts: Int for vaInteger, Float for vaExtended, Text for strings, identifiers and
// binary bytes, SetItems for a set, Items for a list. Line is set by the parser and stays 0 in
// values made for writing.
struct FormValue {
    TValueType Type = TValueType::vaNull; // vaInteger, vaExtended, vaString, vaIdent, vaSet, vaList, vaBinary
    int64_t Int = 0;
    double Float = 0;
    std::string Text; // string, identifier, binary bytes
    std::vector<std::string> SetItems;
    std::vector<FormValue> Items; // list
    int Line = 0;
};

} // namespace streaming_detail

namespace {

using streaming_detail::FormValue;

// Objects and values share this count: a property's value starts at the depth of its object, so a
// list in an object at depth 150 can hold lists 50 levels further down. Depth 200 is still
// accepted, 201 is refused.
constexpr int MaxNesting = 200; // deeper input is refused rather than overflowing the stack
constexpr size_t BinaryBytesPerLine = 32;

// An error that already names its line; the loader passes it on unchanged.
class FormError : public EReadError {
public:
    using EReadError::EReadError;
};

// For errors whose line is known here. The FormError type matters: Guard lets it through as it is,
// while another standard exception gets a line and a context put in front of its message.
[[noreturn]] void Fail(int line, const std::string &message) {
    throw FormError("Line " + IntToStr(line) + ": " + message);
}

// Plain ASCII comparisons, independent of the locale; a letter outside ASCII cannot be part of an
// identifier.
bool IsIdentStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsIdentChar(char c) {
    return IsIdentStart(c) || (c >= '0' && c <= '9');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Returns -1 for a character that is no hexadecimal digit. The lexer uses that both as its error
// test and as the end of a run of digits.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Makes a character fit for an error message: printable ones are quoted, blanks, control
// characters and bytes from 127 up become a code. The cast to unsigned char keeps byte 0xE9 from
// showing as a negative number; it gives #233.
std::string CharText(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u > 32 && u < 127)
        return std::string("'") + c + "'";
    return "#" + IntToStr(u);
}

// ---- Parsing ----

struct Token {
    // Keywords have no kind of their own: "object" and "end" arrive as Ident and the parser
    // compares their text. Punct keeps its character in C.
    enum Kind { End, Ident, Integer, Real, String, Binary, Punct };
    Kind Type = End;
    std::string Text;
    int64_t Int = 0;
    double Float = 0;
    char C = 0;
    int Line = 1;
};

// Splits the text into tokens with one token of lookahead. It holds a view, so the text must
// outlive the lexer; the tokens themselves own copies of their text.
class Lexer {
public:
    // The first token is scanned here, so Peek has a token from the start and a constructor call
    // can already throw a FormError.
    explicit Lexer(std::string_view text) : FText(text) { Advance(); }

    const Token &Peek() const { return FToken; }
    // Hands out the current token and scans the one after it. An error in the following token is
    // therefore thrown from here, before the caller has used the token it asked for.
    Token Take() {
        Token t = std::move(FToken);
        Advance();
        return t;
    }

private:
    void SkipBlanks() {
        while (FPos < FText.size()) {
            const char c = FText[FPos];
            // Counts a line break once whatever its form: for CR LF the CR is passed over and the
            // LF counts, while a CR with no LF after it counts by itself.
            if (c == '\n' || (c == '\r' && (FPos + 1 >= FText.size() || FText[FPos + 1] != '\n')))
                ++FLine;
            else if (c != ' ' && c != '\t' && c != '\r')
                return;
            ++FPos;
        }
    }

    // Remembers the line on which the last real token ended. At the end of the text FLine may
    // already stand some blank lines further down, and Scan reports the end at the remembered line
    // instead.
    void Advance() {
        Scan();
        if (FToken.Type != Token::End)
            FLastLine = FLine;
    }

    // Chooses the token's kind from its first character, and looks at the second one for a sign.
    // The previous token is reset first, so no text or number of it remains.
    void Scan() {
        SkipBlanks();
        FToken = Token();
        FToken.Line = FLine;
        if (FPos >= FText.size()) {
            FToken.Line = FLastLine; // the end of a truncated file is reported where its text stops
            return;
        }
        const char c = FText[FPos];
        if (IsIdentStart(c))
            return LexIdent();
        // A sign belongs to the number only when a digit follows directly. A "+" before anything
        // else falls through to the punctuation below, where it joins strings; a lone "-" is not
        // in that set and ends in the error.
        if (IsDigit(c) || c == '$' ||
            ((c == '-' || c == '+') && FPos + 1 < FText.size() && IsDigit(FText[FPos + 1])))
            return LexNumber();
        if (c == '\'' || c == '#')
            return LexString();
        if (c == '{')
            return LexBinary();
        if (std::string_view(":=[](),}<>+").find(c) != std::string_view::npos) {
            FToken.Type = Token::Punct;
            FToken.C = c;
            ++FPos;
            return;
        }
        Fail(FLine, "Invalid character " + CharText(c));
    }

    // "{ hex }": bytes as pairs of hexadecimal digits, blanks and line breaks anywhere.
    void LexBinary() {
        // The opening line is kept because the missing brace is noticed at the end of the text,
        // possibly many lines later.
        const int line = FLine;
        ++FPos;
        std::string bytes;
        // Holds the first digit of a pair until the second arrives, -1 when none is waiting. For
        // "4A", high becomes 4, then the byte is 4 * 16 + 10 = 74. A digit still waiting at the
        // closing brace means an odd count.
        int high = -1;
        while (true) {
            SkipBlanks();
            if (FPos >= FText.size())
                Fail(line, "Unterminated binary data");
            const char c = FText[FPos++];
            if (c == '}')
                break;
            const int d = HexDigit(c);
            if (d < 0)
                Fail(FLine, "Invalid character " + CharText(c) + " in binary data");
            if (high < 0) {
                high = d;
                continue;
            }
            bytes += static_cast<char>(high * 16 + d);
            high = -1;
        }
        if (high >= 0)
            Fail(FLine, "Odd number of hexadecimal digits in binary data");
        FToken.Type = Token::Binary;
        FToken.Text = std::move(bytes);
    }

    // Takes a dotted name such as "Font.Color" as a single token, which serves property names and
    // component paths. A dot is taken in only when an identifier can start after it; where a plain
    // name is needed, TakeIdent refuses the dotted token.
    void LexIdent() {
        const size_t start = FPos;
        while (true) {
            while (FPos < FText.size() && IsIdentChar(FText[FPos]))
                ++FPos;
            if (FPos + 1 < FText.size() && FText[FPos] == '.' && IsIdentStart(FText[FPos + 1])) {
                ++FPos;
                continue;
            }
            break;
        }
        FToken.Type = Token::Ident;
        FToken.Text = std::string(FText.substr(start, FPos - start));
    }

    // Reads an optional sign, digits, a fraction and an exponent. A fraction or an exponent makes
    // the token Real, otherwise it is Integer: "15" is an integer, "1.5" and "2e3" are reals. Scan
    // has already made sure that a digit follows a sign.
    void LexNumber() {
        const size_t start = FPos;
        if (FText[FPos] == '$')
            return LexHex();
        if (FText[FPos] == '-' || FText[FPos] == '+')
            ++FPos;
        bool isFloat = false;
        SkipDigits();
        // The dot needs a digit after it to count as a decimal point; otherwise the number ends
        // before the dot.
        if (FPos + 1 < FText.size() && FText[FPos] == '.' && IsDigit(FText[FPos + 1])) {
            isFloat = true;
            ++FPos;
            SkipDigits();
        }
        if (FPos < FText.size() && (FText[FPos] == 'e' || FText[FPos] == 'E')) {
            // The exponent is tested ahead with p, so FPos moves past the letter and sign once a
            // digit is known to follow. An "e" directly after a number is thus an exponent or an
            // error, not the start of a name.
            size_t p = FPos + 1;
            if (p < FText.size() && (FText[p] == '-' || FText[p] == '+'))
                ++p;
            if (p >= FText.size() || !IsDigit(FText[p]))
                Fail(FLine, "Invalid number");
            isFloat = true;
            FPos = p;
            SkipDigits();
        }
        std::string_view s = FText.substr(start, FPos - start);
        // std::from_chars accepts a leading minus but not a plus, so the plus is dropped.
        if (s.front() == '+')
            s.remove_prefix(1);
        const char *end = s.data() + s.size();
        FToken.Type = isFloat ? Token::Real : Token::Integer;
        const std::from_chars_result r = isFloat ? std::from_chars(s.data(), end, FToken.Float)
                                                 : std::from_chars(s.data(), end, FToken.Int);
        // Catches an integer outside the int64 range and a real that a double cannot represent,
        // such as 1e400.
        if (r.ec != std::errc() || r.ptr != end)
            Fail(FLine, "Number out of range: " + std::string(s));
    }

    // Reads up to 16 digits as an unsigned number and keeps its bit pattern, so $FF is 255 and
    // $FFFFFFFFFFFFFFFF is -1. The length is tested apart from the value: a 17th digit is refused
    // even when the leading ones are zeros.
    void LexHex() {
        ++FPos;
        const size_t start = FPos;
        while (FPos < FText.size() && HexDigit(FText[FPos]) >= 0)
            ++FPos;
        const std::string_view s = FText.substr(start, FPos - start);
        uint64_t v = 0;
        auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
        if (s.empty() || ec != std::errc() || s.size() > 16)
            Fail(FLine, "Invalid hexadecimal number");
        FToken.Type = Token::Integer;
        FToken.Int = static_cast<int64_t>(v);
    }

    void SkipDigits() {
        while (FPos < FText.size() && IsDigit(FText[FPos]))
            ++FPos;
    }

    // 'quoted' runs with '' for a quote, and #nnn / #$hh character codes, in any sequence.
    void LexString() {
        // The pieces must touch: 'It''s'#13#10'on' is one token holding a line break in its
        // middle. A blank ends the token, and pieces set apart, or put on several lines, need a
        // "+" that the parser joins.
        std::string out;
        while (FPos < FText.size()) {
            const char c = FText[FPos];
            if (c == '\'') {
                out += QuotedRun();
            } else if (c == '#') {
                Utf8Append(out, CharCode());
            } else {
                break;
            }
        }
        FToken.Type = Token::String;
        FToken.Text = std::move(out);
    }

    std::string QuotedRun() {
        std::string run;
        ++FPos;
        while (true) {
            // A quoted run may not cross a line end, so a forgotten quote is reported on its own
            // line rather than swallowing the lines below. A line break inside a string is written
            // as codes.
            if (FPos >= FText.size() || FText[FPos] == '\n' || FText[FPos] == '\r')
                Fail(FLine, "Unterminated string");
            const char c = FText[FPos++];
            if (c != '\'') {
                run += c;
                continue;
            }
            // A quote directly after a quote stands for one quote character in the text; a quote
            // followed by something else closes the run.
            if (FPos < FText.size() && FText[FPos] == '\'') {
                run += '\'';
                ++FPos;
                continue;
            }
            break;
        }
        // Older files hold cp1252 text, and a file edited since may hold both.
        return MixedTextToUtf8(run);
    }

    // Reads the code after "#", decimal or, after "$", hexadecimal; #8364 and #$20AC both give the
    // euro sign. The digits are taken as far as they go, so the code ends at the first character
    // that is not a digit of its base.
    char32_t CharCode() {
        ++FPos;
        const bool hex = FPos < FText.size() && FText[FPos] == '$';
        if (hex)
            ++FPos;
        const size_t start = FPos;
        while (FPos < FText.size() && (hex ? HexDigit(FText[FPos]) >= 0 : IsDigit(FText[FPos])))
            ++FPos;
        const std::string_view s = FText.substr(start, FPos - start);
        uint32_t code = 0;
        auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), code, hex ? 16 : 10);
        // Refuses a missing number, one past the end of Unicode, and the surrogate range, whose
        // codes are not characters and have no valid UTF-8 form.
        if (s.empty() || ec != std::errc() || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            Fail(FLine, "Invalid character code #" + std::string(s));
        // Older files give the bytes of their cp1252 text as codes; 0x80-0x9F are no text as
        // Unicode control characters, so they are read as cp1252 ("#128" is the euro sign).
        if (code >= 0x80 && code <= 0x9F)
            return Cp1252ToUnicode(static_cast<unsigned char>(code));
        return code;
    }

    std::string_view FText;
    size_t FPos = 0;
    int FLine = 1;
    // The line where the last token other than End finished.
    int FLastLine = 1;
    Token FToken;
};

// A property line as parsed. Name may still be a dotted path, which the loader splits when it
// looks the property up.
struct PropNode {
    std::string Name;
    int Line = 0;
    FormValue Value;
};

// An object with its properties and nested objects in the order of the text. Name is empty for an
// object given by its class alone. The tree owns its strings and keeps no view into the source.
struct ObjectNode {
    std::string Name;
    std::string ClassName;
    int Line = 0;
    std::vector<PropNode> Props;
    std::vector<ObjectNode> Children;
};

// A recursive descent parser over the lexer's single token of lookahead. It checks the grammar and
// the nesting depth; whether a class, property or component exists is the loader's business.
class Parser {
public:
    explicit Parser(std::string_view text) : FLex(text) {}

    // Exactly one outer object is allowed, and anything but blanks after its "end" is an error.
    ObjectNode ParseRoot() {
        ObjectNode root = ParseObject(0);
        if (FLex.Peek().Type != Token::End)
            Fail(FLex.Peek().Line, "Text after the final 'end'");
        return root;
    }

private:
    // Keywords are compared without regard to case and are recognised by their place, so "Object"
    // opens an object just as "object" does.
    bool IsKeyword(const Token &t, std::string_view word) const {
        return t.Type == Token::Ident && SameText(t.Text, word);
    }

    // Reports the token that stands in the way, and words it differently at the end of the text,
    // where the line is that of the last token.
    [[noreturn]] void Expected(const char *what) const {
        const Token &t = FLex.Peek();
        if (t.Type == Token::End)
            Fail(t.Line, std::string("Unexpected end of file, ") + what + " expected");
        Fail(t.Line, std::string(what) + " expected");
    }

    // For places where a name must be single: a component name, a class name or a set element. A
    // dotted identifier is one token, so it has to be refused explicitly.
    std::string TakeIdent(const char *what) {
        if (FLex.Peek().Type != Token::Ident || FLex.Peek().Text.find('.') != std::string::npos)
            Expected(what);
        return FLex.Take().Text;
    }

    // Consumes the token when it is the wanted character and otherwise leaves it in place, so
    // callers can use it both as a test and as a step.
    bool TakePunct(char c) {
        if (FLex.Peek().Type != Token::Punct || FLex.Peek().C != c)
            return false;
        FLex.Take();
        return true;
    }

    ObjectNode ParseObject(int depth) {
        if (depth > MaxNesting)
            Fail(FLex.Peek().Line, "Objects nested too deeply");
        if (!IsKeyword(FLex.Peek(), "object"))
            Expected("'object'");
        ObjectNode node;
        node.Line = FLex.Take().Line;
        std::string first = TakeIdent("Component name or class name");
        // The colon decides what the first name was: "object Button1: TButton" gives a name and a
        // class, "object TButton" a class with no name.
        if (TakePunct(':')) {
            node.Name = std::move(first);
            node.ClassName = TakeIdent("Class name");
        } else {
            node.ClassName = std::move(first);
        }
        // Properties come before nested objects. Once the first nested object has been read,
        // another object or "end" must follow; a property there ends in the error below.
        while (!IsKeyword(FLex.Peek(), "end") && !IsKeyword(FLex.Peek(), "object")) {
            if (FLex.Peek().Type != Token::Ident)
                Expected("Property name or 'end'");
            node.Props.push_back(ParseProperty(depth));
        }
        while (IsKeyword(FLex.Peek(), "object"))
            node.Children.push_back(ParseObject(depth + 1));
        if (!IsKeyword(FLex.Peek(), "end"))
            Expected("'end'");
        FLex.Take();
        return node;
    }

    // The caller has checked that the current token is an identifier. It is taken whole, so dotted
    // names pass.
    PropNode ParseProperty(int depth) {
        PropNode p;
        p.Line = FLex.Peek().Line;
        p.Name = FLex.Take().Text;
        if (!TakePunct('='))
            Expected("'='");
        p.Value = ParseValue(depth);
        return p;
    }

    FormValue ParseValue(int depth) {
        if (depth > MaxNesting)
            Fail(FLex.Peek().Line, "Values nested too deeply");
        FormValue v;
        v.Line = FLex.Peek().Line;
        // This refers to the lexer's current token, which Take replaces. Its type is read once by
        // the switch, before a branch takes the token; after that t describes the token behind it.
        const Token &t = FLex.Peek();
        switch (t.Type) {
        case Token::Integer:
            v.Type = TValueType::vaInteger;
            v.Int = FLex.Take().Int;
            return v;
        case Token::Real:
            v.Type = TValueType::vaExtended;
            v.Float = FLex.Take().Float;
            return v;
        case Token::String:
            v.Type = TValueType::vaString;
            v.Text = FLex.Take().Text;
            // Joins 'abc' + 'def' into one string, which lets long text spread over several lines.
            while (TakePunct('+')) {
                if (FLex.Peek().Type != Token::String)
                    Expected("String");
                v.Text += FLex.Take().Text;
            }
            return v;
        case Token::Binary:
            v.Type = TValueType::vaBinary;
            v.Text = FLex.Take().Text;
            return v;
        case Token::Ident:
            v.Type = TValueType::vaIdent;
            v.Text = FLex.Take().Text;
            return v;
        case Token::Punct:
            return ParseCompound(std::move(v), depth);
        case Token::End:
            break;
        }
        Expected("Property value");
    }

    // Handles the values that open with punctuation. The value passed in already carries its line,
    // so an error names the line where the value began.
    FormValue ParseCompound(FormValue v, int depth) {
        const char c = FLex.Take().C;
        if (c == '[') {
            v.Type = TValueType::vaSet;
            // An empty set is accepted here; past this point an element must follow each comma, so
            // "[a,]" is refused.
            if (TakePunct(']'))
                return v;
            do
                v.SetItems.push_back(TakeIdent("Set element"));
            while (TakePunct(','));
            if (!TakePunct(']'))
                Expected("']'");
            return v;
        }
        if (c == '(') {
            v.Type = TValueType::vaList;
            // List items are separated by blanks alone, and they may be lists themselves. A comma
            // between them reaches ParseCompound as an unexpected character and is an error.
            while (!TakePunct(')')) {
                // Tested here so that a truncated list is reported as a missing parenthesis and
                // not as a missing value.
                if (FLex.Peek().Type == Token::End)
                    Expected("')'");
                v.Items.push_back(ParseValue(depth + 1));
            }
            return v;
        }
        if (c == '<')
            Fail(v.Line, "Collections are not supported");
        Fail(v.Line, "Property value expected");
    }

    Lexer FLex;
};

// ---- Values in both directions ----

const char *KindName(TValueType t) {
    switch (t) {
    case TValueType::vaInteger:
        return "integer";
    case TValueType::vaExtended:
        return "number";
    case TValueType::vaString:
        return "string";
    case TValueType::vaIdent:
        return "identifier";
    case TValueType::vaSet:
        return "set";
    case TValueType::vaList:
        return "list";
    case TValueType::vaBinary:
        return "binary data";
    default:
        return "value";
    }
}

// Throws a plain EReadError without a line, unlike Fail. The loader's Guard catches it and adds
// the line and the property's name.
[[noreturn]] void BadKind(const FormValue &v, const char *expected) {
    throw EReadError(std::string("Invalid property value: ") + expected + " expected, found " +
                     KindName(v.Type));
}

// The reading side of variants. A whole number becomes an int when it fits 32 bits and an int64
// otherwise: 2147483647 is an int, 2147483648 an int64. Of the identifiers, True, False and Null
// have a meaning here; others, and sets, lists and binary data, are refused.
TVariant ValueToVariant(const FormValue &v) {
    switch (v.Type) {
    case TValueType::vaInteger:
        if (v.Int >= INT32_MIN && v.Int <= INT32_MAX)
            return TVariant(static_cast<int>(v.Int));
        return TVariant(v.Int);
    case TValueType::vaExtended:
        return TVariant(v.Float);
    case TValueType::vaString:
        return TVariant(v.Text);
    case TValueType::vaIdent:
        if (SameText(v.Text, "True"))
            return TVariant(true);
        if (SameText(v.Text, "False"))
            return TVariant(false);
        if (SameText(v.Text, "Null"))
            return TVariant::Null();
        break;
    default:
        break;
    }
    BadKind(v, "variant value");
}

FormValue MakeValue(TValueType type) {
    FormValue v;
    v.Type = type;
    return v;
}

FormValue IntegerValue(int64_t i) {
    FormValue v = MakeValue(TValueType::vaInteger);
    v.Int = i;
    return v;
}

// Infinity and NaN have no notation that the lexer can read back, so they are refused when the
// value is made rather than written as text that cannot load.
FormValue FloatValue(double d) {
    if (!std::isfinite(d))
        throw EWriteError("A form file cannot hold the number " + FloatToStr(d));
    FormValue v = MakeValue(TValueType::vaExtended);
    v.Float = d;
    return v;
}

FormValue TextValue(TValueType type, std::string s) {
    FormValue v = MakeValue(type);
    v.Text = std::move(s);
    return v;
}

// The counterpart of ValueToVariant. Currency and date variants are written as their double value.
// A type without a case here throws, and for a published property WriteProperty adds the
// property's name to that message.
FormValue VariantToValue(const TVariant &x) {
    switch (x.VarType()) {
    case TVarType::varNull:
        return TextValue(TValueType::vaIdent, "Null");
    case TVarType::varBoolean:
        return TextValue(TValueType::vaIdent, x.AsBoolean() ? "True" : "False");
    case TVarType::varInteger:
    case TVarType::varInt64:
        return IntegerValue(x.AsInt64());
    case TVarType::varDouble:
    case TVarType::varCurrency:
    case TVarType::varDate:
        return FloatValue(x.AsDouble());
    case TVarType::varString:
        return TextValue(TValueType::vaString, x.AsString());
    default:
        throw EWriteError("A form file cannot hold a variant of type " + x.TypeName());
    }
}

// Gives the shortest text that reads back as the same double. With markFloat false, 3.0 is written
// "3", which a float property accepts as an integer; with markFloat true it is "3.0".
std::string FloatText(double d, bool markFloat) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    // A whole number past the int64 range would read back as an integer out of range.
    if (std::fabs(d) >= 0x1p63 && std::string_view(buf, r.ptr).find_first_of(".eE") == std::string_view::npos)
        r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    std::string s(buf, r.ptr);
    // A variant must come back as a double, so its text must not read as an integer; nor may a
    // negative zero, which as the integer "-0" would lose its sign.
    if ((markFloat || std::signbit(d)) && s.find_first_of(".eE") == std::string::npos)
        s += ".0";
    return s;
}

// Writes text in the notation LexString reads. Control characters leave the quotes and become
// codes, so a, CR, LF, b gives 'a'#13#10'b'. Bytes above 127 stay as they are inside the quotes.
std::string QuoteString(std::string_view s) {
    if (s.empty())
        return "''";
    std::string out;
    // Tells whether a quote is open at this point of the output. It is closed before a code and
    // opened again before the next ordinary character, so a code is followed by a quote, another
    // "#" or the end, and its digits cannot run into the text.
    bool quoted = false;
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127) {
            if (quoted)
                out += '\'';
            quoted = false;
            out += '#' + IntToStr(u);
            continue;
        }
        if (!quoted)
            out += '\'';
        quoted = true;
        out += c == '\'' ? std::string("''") : std::string(1, c);
    }
    if (quoted)
        out += '\'';
    return out;
}

// Renders a value to follow "name = ". Indent is the column of the property itself; the lines of
// lists and binary data stand two columns further in, and nested lists two more for each level. No
// line break is added at the end.
std::string ValueText(const FormValue &v, int indent, bool variantFloat = false) {
    const std::string inner(static_cast<size_t>(indent + 2), ' ');
    switch (v.Type) {
    case TValueType::vaInteger:
        return IntToStr(v.Int);
    case TValueType::vaExtended:
        return FloatText(v.Float, variantFloat);
    case TValueType::vaString:
        return QuoteString(v.Text);
    case TValueType::vaIdent:
        return v.Text;
    case TValueType::vaSet: {
        std::string s = "[";
        for (size_t i = 0; i < v.SetItems.size(); ++i)
            s += (i ? ", " : "") + v.SetItems[i];
        return s + "]";
    }
    case TValueType::vaBinary: {
        static const char digits[] = "0123456789ABCDEF";
        std::string s = "{";
        for (size_t i = 0; i < v.Text.size(); ++i) {
            // A new line starts before the first byte and after every 32 bytes. Empty data skips
            // the loop and gives "{}", which reads back as no bytes.
            if (i % BinaryBytesPerLine == 0)
                s += "\n" + inner;
            const auto u = static_cast<unsigned char>(v.Text[i]);
            s += digits[u >> 4];
            s += digits[u & 15];
        }
        return s + "}";
    }
    case TValueType::vaList: {
        std::string s = "(";
        for (const FormValue &item : v.Items)
            s += "\n" + inner + ValueText(item, indent + 2, true);
        return s + ")";
    }
    default:
        return "";
    }
}

// Splits at the dots: "Font.Color" gives two parts, a name without a dot gives one. The result has
// at least one part, so callers may take the last one untested. When no dot is left the length
// passed to substr is huge, and substr stops at the end of the string.
std::vector<std::string> SplitPath(const std::string &path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t dot = path.find('.', start);
        parts.push_back(path.substr(start, dot - start));
        if (dot == std::string::npos)
            return parts;
        start = dot + 1;
    }
}

} // namespace

namespace streaming_detail {

// Creates and fills the tree; owns the clean-up when anything fails.
class Loader {
public:
    Loader(TComponent *owner, const TFormReadOptions &options) : FOwner(owner), FOptions(options) {}

    // Fills the given root, or creates one when root is null, and returns it. Classes are checked
    // before the try block since nothing has been created yet. References are set after the whole
    // tree exists, and Loaded follows them, so a component's Loaded finds its references in place.
    // A failure at any of these steps goes through Discard.
    TComponent *Load(const ObjectNode &node, TComponent *root) {
        CheckClasses(node);
        try {
            if (root)
                CheckRootClass(root, node);
            ReadObject(node, nullptr, root);
            ResolveFixups();
            for (size_t i = 0; i < FLoading.size(); ++i)
                FLoading[i]->Loaded();
            return FRoot;
        } catch (...) {
            Discard();
            throw;
        }
    }

private:
    // A reference met during reading, kept until the components it may name exist. Prop points at
    // the property's registered description, which must stay in place for the whole read; Where
    // and Line serve the error message.
    struct Fixup {
        TObject *Target;
        const TPropInfo *Prop;
        std::string Path;
        std::string Where;
        int Line;
    };

    void CheckClasses(const ObjectNode &node) const {
        if (!FindClassInfo(node.ClassName))
            throw EClassNotFound("Line " + IntToStr(node.Line) + ": Class " + node.ClassName + " not found");
        for (const ObjectNode &child : node.Children)
            CheckClasses(child);
    }

    // The given root may be of a class derived from the one in the text, since its inherited
    // properties can take the values; an unrelated or unregistered class is refused.
    static void CheckRootClass(TComponent *root, const ObjectNode &node) {
        const TClassInfo *info = GetClassInfo(root);
        if (!info || !info->InheritsFrom(node.ClassName))
            Fail(node.Line, "Cannot read a " + node.ClassName + " into a " + root->ClassName());
    }

    // The outer object is the root (given, or made owned by the reader's owner); every object
    // nested in it, at any depth, is owned by the root and placed in the object around it.
    TComponent *ReadObject(const ObjectNode &node, TComponent *parent, TComponent *existing) {
        // The outer object is never looked up by name: FRoot is still null at that point, so it is
        // either the given component or a new one. Nested objects try Reuse first.
        TComponent *c = existing ? existing : (FRoot ? Reuse(node) : nullptr);
        if (!c)
            c = Create(node, FRoot ? FRoot : FOwner);
        // Must be set before the nested objects are read, because they take it as their owner and
        // search it for existing components.
        if (!FRoot)
            FRoot = c;
        // The component enters the loading state and the list together, before its name, parent or
        // properties are touched, so that Discard also reaches one that fails at its first
        // property.
        c->Loading();
        FLoading.push_back(c);
        const std::string where = node.Name.empty() ? node.ClassName : node.Name;
        // The name is set ahead of the parent and the properties. The comparison is exact, so a
        // component found under another spelling of its name takes the spelling of the text.
        if (!node.Name.empty() && c->GetName() != node.Name)
            Guard(node.Line, "Error reading " + where + ".Name", [&] { c->SetName(node.Name); });
        if (parent)
            Guard(node.Line, "Error reading " + where, [&] { c->SetParentComponent(parent); });
        // Properties are set in the order of the text, and before the nested objects are read. One
        // that depends on another therefore sees what stood above it.
        for (const PropNode &p : node.Props)
            Guard(p.Line, "Error reading " + where + "." + p.Name, [&] { ReadProperty(c, p, where); });
        for (const ObjectNode &child : node.Children)
            ReadObject(child, c, nullptr);
        return c;
    }

    // A component the root's constructor already made under that name is read into, not made
    // again: the root would refuse the duplicate name. One this read made is a duplicate.
    TComponent *Reuse(const ObjectNode &node) const {
        if (node.Name.empty())
            return nullptr;
        TComponent *c = FRoot->FindComponent(node.Name);
        // A component on either list has been met in this read already, so a second object of that
        // name is a duplicate and is not merged into the first.
        if (!c || std::find(FCreated.begin(), FCreated.end(), c) != FCreated.end() ||
            std::find(FLoading.begin(), FLoading.end(), c) != FLoading.end())
            return nullptr;
        // The class must match exactly, a derived one is not enough. Otherwise the object is
        // created anew, and its name then collides with the one already there.
        const TClassInfo *info = GetClassInfo(c);
        return info && SameText(info->Name, node.ClassName) ? c : nullptr;
    }

    // Nested objects are given the root as owner, whatever object surrounds them. The component is
    // listed as created after its factory has returned, so a factory that throws leaves no entry
    // for Discard.
    TComponent *Create(const ObjectNode &node, TComponent *owner) {
        const TClassInfo &info = GetClass(node.ClassName);
        if (!info.Factory)
            Fail(node.Line, "Cannot create an instance of " + info.Name);
        TComponent *c = nullptr;
        Guard(node.Line, "Error creating " + info.Name, [&] { c = info.Factory(owner); });
        FCreated.push_back(c);
        return c;
    }

    template <typename F> static void Guard(int line, const std::string &context, F &&action) {
        try {
            action();
        } catch (const FormError &) {
            throw;
        } catch (const EClassNotFound &) {
            throw;
        } catch (const std::exception &e) {
            Fail(line, context + ": " + e.what());
        }
    }

    // Follows the path to the object that holds the property: for "Font.Color" it steps from the
    // component into Font, then sets Color there. The last part is looked for among the published
    // properties first, then as the lines of a string list, then among what DefineProperties
    // offers.
    void ReadProperty(TComponent *c, const PropNode &p, const std::string &where) {
        const std::vector<std::string> path = SplitPath(p.Name);
        TObject *target = c;
        for (size_t i = 0; i + 1 < path.size(); ++i) {
            const TPropInfo *prop = GetPropInfo(target, path[i]);
            // A reference cannot be stepped through: it leads to another component, whose
            // properties belong to that component's own object in the text.
            if (!prop || prop->Kind != TTypeKind::tkClass || prop->IsReference)
                throw EReadError("Property " + path[i] + " does not exist");
            target = prop->GetObject(target);
            if (!target)
                throw EReadError("Property " + path[i] + " holds no object");
        }
        const std::string &name = path.back();
        if (const TPropInfo *prop = GetPropInfo(target, name))
            return ReadPublished(target, *prop, p.Value, where + "." + p.Name);
        if (auto *strings = dynamic_cast<TStrings *>(target); strings && SameText(name, "Strings"))
            return ReadStrings(*strings, p.Value);
        if (auto *persistent = dynamic_cast<TPersistent *>(target);
            persistent && ReadDefined(*persistent, c, name, p.Value))
            return;
        throw EReadError("Property " + name + " does not exist");
    }

    // Lets the object itself claim the name. DefineProperties offers its properties one after
    // another, and the reader runs the one whose name matches; FFound then tells whether there was
    // one. The value is passed by pointer into the parsed tree, which outlives this call.
    bool ReadDefined(TPersistent &target, TComponent *c, const std::string &name, const FormValue &value) {
        TReader reader;
        reader.FRoot = FRoot;
        reader.FOwner = c;
        reader.FPropName = name;
        reader.FValue = &value;
        target.DefineProperties(&reader);
        return reader.FFound;
    }

    // Objects and events take their own routes, because they are set through SetObject and
    // SetHandler or filled in place. The remaining kinds become a variant for the property's
    // setter.
    void ReadPublished(TObject *target, const TPropInfo &prop, const FormValue &v, const std::string &where) {
        switch (prop.Kind) {
        case TTypeKind::tkClass:
            return ReadObjectProp(target, prop, v, where);
        case TTypeKind::tkMethod:
            return ReadEvent(target, prop, v);
        default:
            break;
        }
        if (!prop.Set)
            throw EReadError("Property " + prop.Name + " is read-only");
        prop.Set(target, RawValue(prop, v));
    }

    // Checks that the value suits the property's kind and converts it, so that a setter is not
    // called with a value of the wrong sort.
    static TVariant RawValue(const TPropInfo &prop, const FormValue &v) {
        switch (prop.Kind) {
        case TTypeKind::tkInteger:
        case TTypeKind::tkChar:
        case TTypeKind::tkWChar:
        case TTypeKind::tkInt64: {
            int64_t i = v.Int;
            // A number may be given by a name known for the property's type, which is what
            // PropToValue writes when such a name exists. An unknown name falls through to the
            // kind error below.
            if (v.Type == TValueType::vaIdent && IdentToInteger(prop.TypeName, v.Text, i))
                return TVariant(i);
            if (v.Type != TValueType::vaInteger)
                BadKind(v, "integer");
            return TVariant(v.Int);
        }
        case TTypeKind::tkFloat:
            // An integer is accepted for a number because FloatText writes a whole value such as
            // 3.0 as "3".
            if (v.Type == TValueType::vaInteger)
                return TVariant(static_cast<double>(v.Int));
            if (v.Type != TValueType::vaExtended)
                BadKind(v, "number");
            return TVariant(v.Float);
        case TTypeKind::tkString:
        case TTypeKind::tkLString:
        case TTypeKind::tkWString:
            if (v.Type != TValueType::vaString)
                BadKind(v, "string");
            return TVariant(v.Text);
        case TTypeKind::tkEnumeration:
            if (v.Type != TValueType::vaIdent)
                BadKind(v, "identifier");
            return TVariant(EnumValue(prop, v.Text));
        case TTypeKind::tkSet: {
            if (v.Type != TValueType::vaSet)
                BadKind(v, "set");
            // The elements are put back into one comma-separated text for StringToSet; an empty
            // set passes an empty text.
            std::string items;
            for (const std::string &item : v.SetItems)
                items += (items.empty() ? "" : ",") + item;
            return TVariant(StringToSet(prop, items));
        }
        case TTypeKind::tkVariant:
            return ValueToVariant(v);
        default:
            throw EReadError("Property " + prop.Name + " cannot be read");
        }
    }

    // "OnClick = Button1Click": the host's resolver gives the callable for the name.
    void ReadEvent(TObject *target, const TPropInfo &prop, const FormValue &v) const {
        if (v.Type != TValueType::vaIdent)
            BadKind(v, "handler name");
        if (!prop.SetHandler)
            throw EReadError("Event " + prop.Name + " cannot be set from a form file");
        // Without a resolver the handler is empty and the event is refused, so a text that names
        // handlers needs FindHandler in the options. The name is handed on beside the callable,
        // because an event is written back by its name.
        const std::any handler = FOptions.FindHandler ? FOptions.FindHandler(v.Text, prop) : std::any();
        if (!handler.has_value())
            throw EReadError("Handler " + v.Text + " not found");
        prop.SetHandler(target, v.Text, handler);
    }

    void ReadObjectProp(TObject *target, const TPropInfo &prop, const FormValue &v,
                        const std::string &where) {
        // An object owned by the property is not replaced by a value. The one case accepted here
        // is a list given directly to a string list; other contents come through dotted names.
        if (!prop.IsReference) {
            auto *strings = dynamic_cast<TStrings *>(prop.GetObject(target));
            if (!strings || v.Type != TValueType::vaList)
                BadKind(v, "property of the object");
            return ReadStrings(*strings, v);
        }
        if (v.Type != TValueType::vaIdent)
            BadKind(v, "component name");
        if (!prop.SetObject)
            throw EReadError("Property " + prop.Name + " is read-only");
        // "nil" clears the reference at once; there is no component to wait for.
        if (SameText(v.Text, "nil"))
            return prop.SetObject(target, nullptr);
        FFixups.push_back({target, &prop, v.Text, where, v.Line});
    }

    static void ReadStrings(TStrings &strings, const FormValue &v) {
        if (v.Type != TValueType::vaList)
            BadKind(v, "list of strings");
        // The items are checked before the list is cleared, so a wrong item leaves the old lines
        // in place.
        for (const FormValue &item : v.Items)
            if (item.Type != TValueType::vaString)
                BadKind(item, "string");
        strings.Updating([&] {
            strings.Clear();
            for (const FormValue &item : v.Items)
                strings.Add(item.Text);
        });
    }

    // Steps from base through the names, one owner level for each part. The first part may also be
    // the name of base itself, but a component of base with that name is preferred. Returns null
    // as soon as a part is not found.
    static TComponent *Walk(TComponent *base, const std::vector<std::string> &path) {
        TComponent *cur = base;
        for (size_t i = 0; cur && i < path.size(); ++i) {
            if (path[i].empty())
                return nullptr;
            TComponent *child = cur->FindComponent(path[i]);
            if (!child && i == 0 && SameText(base->GetName(), path[i]))
                child = base;
            cur = child;
        }
        return cur;
    }

    // Searches the root first, then the components beside it on the reader's owner, and asks the
    // host last. A name that exists in both places therefore means the one inside the form.
    TComponent *Resolve(const std::string &path) const {
        const std::vector<std::string> parts = SplitPath(path);
        if (TComponent *c = Walk(FRoot, parts))
            return c;
        if (FOwner)
            if (TComponent *c = Walk(FOwner, parts))
                return c;
        return FOptions.FindComponent ? FOptions.FindComponent(path) : nullptr;
    }

    // Runs after the whole tree has been created, which lets a property name a component that
    // stands further down in the text. SetObject is called inside Guard too, so its errors name
    // the line of the reference.
    void ResolveFixups() {
        for (const Fixup &f : FFixups) {
            Guard(f.Line, "Error reading " + f.Where, [&] {
                TComponent *c = Resolve(f.Path);
                if (!c)
                    throw EReadError("Component " + f.Path + " not found");
                f.Prop->SetObject(f.Target, c);
            });
        }
    }

    // Frees what this read created (a created component's own components go with it) and lets
    // the components it did not create leave the loading state.
    void Discard() {
        const std::set<TComponent *> created(FCreated.begin(), FCreated.end());
        // Picked out before anything is deleted. These are the given root and the components its
        // constructor made; they go on living after the failed read.
        std::vector<TComponent *> kept;
        for (TComponent *c : FLoading)
            if (!created.count(c))
                kept.push_back(c);
        // Newest first. A component whose owner was also created here is skipped, because the
        // owner deletes it. Owners were created before what they own, so in this order such a
        // component is still alive when its Owner is asked for.
        for (auto it = FCreated.rbegin(); it != FCreated.rend(); ++it)
            if (!created.count((*it)->Owner()))
                delete *it;
        for (TComponent *c : kept) {
            try {
                c->Loaded();
            } catch (...) {
                // The read's own error is the one to report.
            }
        }
    }

    TComponent *FOwner;
    // A reference, not a copy: the caller's options must live as long as the loader does.
    const TFormReadOptions &FOptions;
    TComponent *FRoot = nullptr;
    // What this read made and has to delete on failure, in order of creation.
    std::vector<TComponent *> FCreated;
    // What is in the loading state, in the order of reading, including a given root and reused
    // components. Loaded is called in this order, so an object comes before those nested in it.
    std::vector<TComponent *> FLoading;
    std::vector<Fixup> FFixups;
};

// Writes a component tree in the grammar the parser reads. One saver serves one call of Save,
// which moves the finished text out. TWriter calls back into Emit for defined properties, so these
// land in the same text.
class Saver {
public:
    explicit Saver(TComponent *root) : FRoot(root) {}

    std::string Save() {
        WriteObject(FRoot, 0);
        return std::move(FOut);
    }

    // Writes one "name = value" entry. With variantFloat set, whole doubles keep their ".0", which
    // is needed where the reader has no property type to tell a double from an integer.
    void Emit(int indent, const std::string &name, const FormValue &v, bool variantFloat = false) {
        FOut += std::string(static_cast<size_t>(indent), ' ') + name + " = " +
                ValueText(v, indent, variantFloat) + "\n";
    }

private:
    // Properties come first and nested objects after them, the order ParseObject demands.
    void WriteObject(TComponent *c, int indent) {
        const TClassInfo *info = GetClassInfo(c);
        if (!info)
            throw EWriteError("Class " + c->ClassName() + " is not registered");
        const std::string pad(static_cast<size_t>(indent), ' ');
        FOut += pad + "object " + (c->GetName().empty() ? "" : c->GetName() + ": ") + info->Name + "\n";
        WriteProperties(c, "", indent + 2);
        // Marks the component before its children are written. The root uses the marks afterwards
        // to find the owned components that no parent has listed; writing one of those can mark
        // others still to come.
        FWritten.insert(c);
        std::vector<TComponent *> children;
        // The children are collected first and written after GetChildren has returned, so the
        // writing does not run inside its enumeration.
        c->GetChildren([&](TComponent *child) { children.push_back(child); }, FRoot);
        for (TComponent *child : children)
            WriteObject(child, indent + 2);
        // Every component the root owns belongs in its file, also those no parent lists (a
        // parser or a filter in a report that is not a form): a reference to one must load. An
        // unnamed one is a part the root makes itself, which nothing in a file can refer to.
        if (c == FRoot)
            for (TComponent *owned : std::vector<TComponent *>(FRoot->Components()))
                if (!FWritten.count(owned) && !owned->GetName().empty())
                    WriteObject(owned, indent + 2);
        FOut += pad + "end\n";
    }

    void WriteProperties(TObject *obj, const std::string &prefix, int indent) {
        // FPath holds the objects from the current component down to this one. An object already
        // on it would lead to endless recursion; the same object reached again after it has been
        // finished is not held back.
        if (std::find(FPath.begin(), FPath.end(), obj) != FPath.end())
            return; // a sub-object that leads back to one being written
        FPath.push_back(obj);
        // An empty prefix marks the component itself. A component written as a sub-object has a
        // prefix, and its Name is treated like another property, since no object line carries it.
        const bool isComponent = prefix.empty() && dynamic_cast<TComponent *>(obj);
        for (const TPropInfo *prop : GetPropList(obj)) {
            if (isComponent && SameText(prop->Name, "Name"))
                continue; // the object line carries it
            if (!IsStoredProp(*prop, obj))
                continue;
            WriteProperty(obj, *prop, prefix, indent);
        }
        // The lines of a string list appear under the list's own name, for example
        // "Items.Strings", which ReadProperty recognises by its last part.
        if (auto *strings = dynamic_cast<TStrings *>(obj); strings && !isComponent)
            WriteStrings(*strings, prefix + "Strings", indent);
        if (auto *persistent = dynamic_cast<TPersistent *>(obj)) {
            // The writer is given the prefix, so what a sub-object defines gets a dotted name like
            // its published properties and is found by the same path when read.
            TWriter writer;
            writer.FSaver = this;
            writer.FRoot = FRoot;
            writer.FPrefix = prefix;
            writer.FIndent = indent;
            persistent->DefineProperties(&writer);
        }
        FPath.pop_back();
    }

    void WriteProperty(TObject *obj, const TPropInfo &prop, const std::string &prefix, int indent) {
        const std::string name = prefix + prop.Name;
        if (prop.Kind == TTypeKind::tkMethod) {
            // Only a handler that carries its name can be found again; others are code, not data.
            const std::string handler = prop.GetHandlerName ? prop.GetHandlerName(obj) : std::string();
            if (!handler.empty())
                Emit(indent, name, TextValue(TValueType::vaIdent, handler));
            return;
        }
        if (prop.Kind == TTypeKind::tkClass) {
            TObject *value = prop.GetObject(obj);
            if (!value)
                return;
            // An owned object has no line of its own: its properties are flattened into dotted
            // names at the same indent.
            if (!prop.IsReference)
                return WriteProperties(value, name + ".", indent);
            // The cast is unchecked, so a property marked as a reference must hold a TComponent.
            const std::string path = ReferencePath(static_cast<TComponent *>(value));
            if (!path.empty())
                Emit(indent, name, TextValue(TValueType::vaIdent, path));
            return;
        }
        // A value equal to the declared default is left out, and reading then keeps what the
        // constructor set. The declared default and the constructor must therefore agree; if one
        // is changed alone, the property changes its value on the way through a file.
        if (prop.IsReadOnly() || IsDefaultPropValue(prop, obj))
            return;
        try {
            Emit(indent, name, PropToValue(obj, prop), prop.Kind == TTypeKind::tkVariant);
        } catch (const EWriteError &e) {
            throw EWriteError("Cannot write property " + name + ": " + e.Message);
        }
    }

    // The counterpart of RawValue: the kinds of value produced here must be ones it accepts for
    // the same property kind.
    static FormValue PropToValue(TObject *obj, const TPropInfo &prop) {
        const TVariant raw = prop.Get(obj);
        switch (prop.Kind) {
        case TTypeKind::tkEnumeration:
            return TextValue(TValueType::vaIdent, EnumName(prop, raw.AsInt64()));
        case TTypeKind::tkSet: {
            FormValue v = MakeValue(TValueType::vaSet);
            const std::string text = SetToString(prop, raw.AsInt64());
            // SplitList turns an empty text into one empty element, so an empty set skips it and
            // is written "[]".
            if (!text.empty())
                v.SetItems = SplitList(text);
            return v;
        }
        case TTypeKind::tkFloat:
            return FloatValue(raw.AsDouble());
        case TTypeKind::tkString:
        case TTypeKind::tkLString:
        case TTypeKind::tkWString:
            return TextValue(TValueType::vaString, raw.AsString());
        case TTypeKind::tkVariant:
            return VariantToValue(raw);
        default: {
            std::string ident;
            if (IntegerToIdent(prop.TypeName, raw.AsInt64(), ident))
                return TextValue(TValueType::vaIdent, ident);
            return IntegerValue(raw.AsInt64());
        }
        }
    }

    static std::vector<std::string> SplitList(const std::string &text) {
        std::vector<std::string> items;
        size_t start = 0;
        while (true) {
            const size_t comma = text.find(',', start);
            items.push_back(text.substr(start, comma - start));
            if (comma == std::string::npos)
                return items;
            start = comma + 1;
        }
    }

    // Lists the lines as strings in their order; ReadStrings accepts nothing else as an item.
    void WriteStrings(TStrings &strings, const std::string &name, int indent) {
        if (strings.Count() == 0)
            return;
        FormValue list = MakeValue(TValueType::vaList);
        for (int i = 0; i < strings.Count(); ++i)
            list.Items.push_back(TextValue(TValueType::vaString, strings.Get(i)));
        Emit(indent, name, list);
    }

    // Names from the root down; a component outside the tree is named from its topmost owner,
    // except that an unnamed owner of the root is left out: reading looks among the owner's
    // components too (a data set beside the report on a host's unnamed owner). Empty when a
    // component on the way has no name (nothing could find it again).
    std::string ReferencePath(TComponent *ref) const {
        // The root's own name is enough, because Walk accepts the name of its base as the first
        // part.
        if (ref == FRoot)
            return FRoot->GetName();
        const TComponent *rootOwner = FRoot->Owner();
        const bool skipOwner = rootOwner && rootOwner->GetName().empty();
        std::vector<std::string> names;
        // Climbs the owners and collects names from the inside out. Beside a root whose owner is
        // named Host, Data1 becomes "Host.Data1"; with an unnamed owner it is just "Data1". The
        // unnamed owner itself yields no names and so an empty path.
        for (TComponent *c = ref; c && c != FRoot && !(skipOwner && c == rootOwner); c = c->Owner())
            names.push_back(c->GetName());
        std::string path;
        for (auto it = names.rbegin(); it != names.rend(); ++it) {
            if (it->empty())
                return "";
            path += (path.empty() ? "" : ".") + *it;
        }
        return path;
    }

    TComponent *FRoot;
    std::string FOut;
    // The stack of objects being written, used to stop at cycles.
    std::vector<TObject *> FPath;
    // Components whose own lines and properties are already in the text.
    std::unordered_set<const TComponent *> FWritten;
};

} // namespace streaming_detail

// ---- TReader ----

TReader::~TReader() = default;

// One call serves both directions, since the filer uses the procedure that fits it. Both capture
// Field by reference, and the filers here run them before DefineProperty returns. The comparison
// with Default is exact, and an equal value is not written.
void DefineFloatProperty(TFiler &Filer, const std::string &Name, double &Field, double Default) {
    Filer.DefineProperty(
        Name, [&Field](TReader &Reader) { Field = Reader.ReadFloat(); },
        [&Field](TWriter &Writer) { Writer.WriteFloat(Field); }, Field != Default);
}

// Called for every property an object defines, but acts on the one whose name is being read.
// FFound ends the search, so a second definition under the same name is ignored, and it reports
// the match to ReadDefined.
void TReader::DefineProperty(const std::string &Name, TReaderProc ReadData, TWriterProc, bool) {
    if (FFound || !ReadData || !SameText(Name, FPropName))
        return;
    FFound = true;
    // The bottom cursor has no list: it stands for the property's single value. ReadListBegin puts
    // a further cursor on top for each list entered.
    FStack.assign(1, Cursor{nullptr, 0});
    ReadData(*this);
    // The procedure must have taken the value and closed the lists it opened. An extra cursor
    // means a missing ReadListEnd, index 0 at the bottom means that nothing was read.
    if (FStack.size() != 1 || FStack.back().Index == 0)
        throw EReadError("Invalid property value: the value of " + Name + " was not read completely");
}

void TReader::DefineBinaryProperty(const std::string &Name, TStreamProc ReadData, TStreamProc, bool) {
    if (FFound || !ReadData || !SameText(Name, FPropName))
        return;
    FFound = true;
    if (FValue->Type != TValueType::vaBinary)
        BadKind(*FValue, "binary data");
    TMemoryStream stream;
    stream.WriteBytes(FValue->Text);
    // Writing left the position at the end; the procedure has to read from the start.
    stream.SetPosition(0);
    ReadData(stream);
}

// Returns the value under the cursor without moving on. The Read methods check the type first and
// call Advance afterwards. The reference points into the parsed tree and not into the cursor
// stack, so it stays good after Advance and after a new cursor is pushed.
const streaming_detail::FormValue &TReader::Next(const char *what) const {
    if (FStack.empty())
        throw EReadError("No value to read");
    const Cursor &top = FStack.back();
    if (!top.List) {
        // The bottom level holds one value, so an index above 0 means it has been used up.
        if (top.Index > 0)
            throw EReadError(std::string("Invalid property value: ") + what + " expected after the value");
        return *FValue;
    }
    if (top.Index >= top.List->Items.size())
        throw EReadError(std::string("Invalid property value: ") + what + " expected at the end of the list");
    return top.List->Items[top.Index];
}

void TReader::Advance() {
    ++FStack.back().Index;
}

// Looks at the kind of the next value without taking it. At the end of a list it gives vaNull
// instead of throwing, and True, False and nil get kinds of their own although the parser delivers
// them as identifiers.
TValueType TReader::NextValue() const {
    if (EndOfList())
        return TValueType::vaNull;
    const FormValue &v = Next("value");
    if (v.Type != TValueType::vaIdent)
        return v.Type;
    if (SameText(v.Text, "True"))
        return TValueType::vaTrue;
    if (SameText(v.Text, "False"))
        return TValueType::vaFalse;
    if (SameText(v.Text, "nil"))
        return TValueType::vaNil;
    return TValueType::vaIdent;
}

int TReader::ReadInteger() {
    const FormValue &v = Next("integer");
    if (v.Type != TValueType::vaInteger)
        BadKind(v, "integer");
    // The range is checked before the conversion to int, so a larger number is reported and not
    // cut down to 32 bits.
    if (v.Int < INT32_MIN || v.Int > INT32_MAX)
        throw EReadError("Integer out of range: " + IntToStr(v.Int));
    Advance();
    return static_cast<int>(v.Int);
}

int64_t TReader::ReadInt64() {
    const FormValue &v = Next("integer");
    if (v.Type != TValueType::vaInteger)
        BadKind(v, "integer");
    Advance();
    return v.Int;
}

// Takes an integer as well, so "2" and "2.0" both serve where a number is wanted.
double TReader::ReadFloat() {
    const FormValue &v = Next("number");
    if (v.Type != TValueType::vaInteger && v.Type != TValueType::vaExtended)
        BadKind(v, "number");
    Advance();
    return v.Type == TValueType::vaInteger ? static_cast<double>(v.Int) : v.Float;
}

std::string TReader::ReadString() {
    const FormValue &v = Next("string");
    if (v.Type != TValueType::vaString)
        BadKind(v, "string");
    Advance();
    return v.Text;
}

bool TReader::ReadBoolean() {
    const FormValue &v = Next("boolean");
    if (v.Type != TValueType::vaIdent || (!SameText(v.Text, "True") && !SameText(v.Text, "False")))
        BadKind(v, "True or False");
    Advance();
    return SameText(v.Text, "True");
}

std::string TReader::ReadIdent() {
    const FormValue &v = Next("identifier");
    if (v.Type != TValueType::vaIdent)
        BadKind(v, "identifier");
    Advance();
    return v.Text;
}

TVariant TReader::ReadVariant() {
    TVariant result = ValueToVariant(Next("value"));
    Advance();
    return result;
}

// The outer cursor moves past the list before the new one is pushed, because Advance works on the
// top cursor. When the list ends, the outer level then stands on the value after it.
void TReader::ReadListBegin() {
    const FormValue &v = Next("list");
    if (v.Type != TValueType::vaList)
        BadKind(v, "list");
    Advance();
    FStack.push_back(Cursor{&v, 0});
}

// False at the bottom level, which is no list.
bool TReader::EndOfList() const {
    return !FStack.empty() && FStack.back().List && FStack.back().Index >= FStack.back().List->Items.size();
}

// The list must be read to its end; items left over are an error, as is a call without an open
// list.
void TReader::ReadListEnd() {
    if (FStack.size() < 2 || !EndOfList())
        throw EReadError("Invalid property value: end of list expected");
    FStack.pop_back();
}

// ---- TWriter ----

TWriter::TWriter() = default;
TWriter::~TWriter() = default;

// Collects what the procedure writes as one value in FTop and puts it into the text once it is
// complete. A procedure that writes nothing leaves no entry. The final true keeps ".0" on whole
// doubles, so that the reader sees a number and not an integer.
void TWriter::DefineProperty(const std::string &Name, TReaderProc, TWriterProc WriteData, bool HasData) {
    if (!HasData || !WriteData)
        return;
    FTop.reset();
    FOpen.clear();
    WriteData(*this);
    if (!FOpen.empty())
        throw EWriteError("Cannot write property " + FPrefix + Name + ": a list was not ended");
    if (FTop)
        FSaver->Emit(FIndent, FPrefix + Name, *FTop, true);
}

// Here HasData decides alone: when it is true and the procedure writes no bytes, the entry "{}"
// still appears.
void TWriter::DefineBinaryProperty(const std::string &Name, TStreamProc, TStreamProc WriteData,
                                   bool HasData) {
    if (!HasData || !WriteData)
        return;
    TMemoryStream stream;
    WriteData(stream);
    FSaver->Emit(FIndent, FPrefix + Name, TextValue(TValueType::vaBinary, stream.Data()));
}

// Places a value at the top level or in the innermost open list. A second value at the top level
// is refused, since a property has a single value; several belong in a list.
void TWriter::Put(FormValue value) {
    const bool isList = value.Type == TValueType::vaList;
    FormValue *placed = nullptr;
    if (FOpen.empty()) {
        if (FTop)
            throw EWriteError("A defined property wrote more than one value");
        FTop = std::make_unique<FormValue>(std::move(value));
        placed = FTop.get();
    } else {
        FOpen.back()->Items.push_back(std::move(value));
        // This pointer into the parent's Items stays valid while the new list is open, because
        // further values go into that list and not into its parent. The parent can grow, and move
        // its items, after the list has been ended and its pointer dropped.
        placed = &FOpen.back()->Items.back();
    }
    if (isList)
        FOpen.push_back(placed);
}

void TWriter::WriteInteger(int64_t value) {
    Put(IntegerValue(value));
}
void TWriter::WriteFloat(double value) {
    Put(FloatValue(value));
}
void TWriter::WriteString(const std::string &value) {
    Put(TextValue(TValueType::vaString, value));
}
void TWriter::WriteBoolean(bool value) {
    Put(TextValue(TValueType::vaIdent, value ? "True" : "False"));
}

// An identifier is written bare, so a text that the lexer would split or take for something else
// is refused, such as "My Item" or "2nd". Dots are refused too.
void TWriter::WriteIdent(const std::string &value) {
    const bool valid = !value.empty() && IsIdentStart(value[0]) &&
                       std::all_of(value.begin(), value.end(), [](char c) { return IsIdentChar(c); });
    if (!valid)
        throw EWriteError("Invalid identifier \"" + value + "\"");
    Put(TextValue(TValueType::vaIdent, value));
}

void TWriter::WriteVariant(const TVariant &value) {
    Put(VariantToValue(value));
}
void TWriter::WriteListBegin() {
    Put(MakeValue(TValueType::vaList));
}

// Closes the innermost list. Its contents already stand in their parent, so just the pointer is
// removed.
void TWriter::WriteListEnd() {
    if (FOpen.empty())
        throw EWriteError("WriteListEnd without WriteListBegin");
    FOpen.pop_back();
}

// ---- Entry points ----

void WriteComponentToText(TComponent *root, TStream &stream) {
    stream.WriteBytes(ComponentToText(root));
}

std::string ComponentToText(TComponent *root) {
    if (!root)
        throw EWriteError("No component to write");
    return streaming_detail::Saver(root).Save();
}

TComponent *ReadComponentFromText(TStream &stream, TComponent *owner, TComponent *root,
                                  const TFormReadOptions &options) {
    // Reads from the current position to the end of the stream, not from its beginning. A position
    // past the end counts as an empty text, which the parser then refuses.
    const int64_t size = stream.GetSize() - stream.GetPosition();
    return TextToComponent(stream.ReadBytes(std::max<int64_t>(size, 0)), owner, root, options);
}

TComponent *TextToComponent(const std::string &text, TComponent *owner, TComponent *root,
                            const TFormReadOptions &options) {
    std::string_view body = text;
    // A UTF-8 byte order mark is skipped; the lexer would report it as an invalid character.
    if (body.substr(0, 3) == "\xEF\xBB\xBF")
        body.remove_prefix(3);
    // Parsing is complete before the loader starts, so a syntax error leaves the owner and the
    // given root untouched. The tree is a local that outlives the loader, which works with
    // pointers into its values.
    const ObjectNode tree = Parser(body).ParseRoot();
    return streaming_detail::Loader(owner, options).Load(tree, root);
}

} // namespace kp
