// The expression parser's scanner and operation table. Numbers are scanned by hand and checked
// with the locale-free conversion later, so a user's decimal comma never changes what "1.5" means.
#include "KPParserTokens.h"

#include "platform/SysUtils.h"

#include <array>

namespace kp {

namespace {

using Op = TKPParserOperation;

struct OperatorText {
    std::string_view Text;
    Op Operation;
};

// Operators whose operation does not depend on their position.
constexpr std::array<OperatorText, 14> PlainOperators{{{"*", Op::opMultiply},
                                                       {"/", Op::opDivide},
                                                       {"^", Op::opPower},
                                                       {"\\", Op::opRoot},
                                                       {">", Op::opGreater},
                                                       {"<", Op::opLess},
                                                       {"=", Op::opEqual},
                                                       {"#", Op::opInequal},
                                                       {"<>", Op::opInequal},
                                                       {">=", Op::opNotLess},
                                                       {"<=", Op::opNotGreater},
                                                       {"|", Op::opOr},
                                                       {"&", Op::opAnd},
                                                       {":=", Op::opSet}}};

bool IsDigit(char Ch) {
    return Ch >= '0' && Ch <= '9';
}
// Bytes of the form 10xxxxxx continue a character; only the lead byte before them is counted in
// the position.
bool IsUtf8Continuation(char Ch) {
    return (static_cast<unsigned char>(Ch) & 0xC0) == 0x80;
}

// The colon is left out because Scan treats it separately: it is an operator only when "="
// follows.
bool IsOperatorChar(char Ch) {
    constexpr std::string_view Chars = "!#&*+-/<=>\\^|";
    return Chars.find(Ch) != std::string_view::npos;
}

} // namespace

bool IsBlank(char Ch) {
    return Ch == '\t' || Ch == '\n' || Ch == '\r' || Ch == ' ';
}

bool IsNameStart(char Ch) {
    return (Ch >= 'A' && Ch <= 'Z') || (Ch >= 'a' && Ch <= 'z') || Ch == '_';
}

bool IsNameChar(char Ch) {
    return IsNameStart(Ch) || IsDigit(Ch) || Ch == '.';
}

// Each operator has a level of its own: "a + b * c" groups as a + (b * c), 9 against 11. The
// logical operators (7 and 8) bind tighter than the comparisons (1 to 6), so "a > 1 & b > 2" takes
// 1 & b first; joining two comparisons needs brackets.
uint8_t OperationPriority(TKPParserOperation Operation) {
    switch (Operation) {
    case Op::opSum:
        return 9;
    case Op::opSubtract:
        return 10;
    case Op::opMultiply:
        return 11;
    case Op::opDivide:
        return 12;
    case Op::opPower:
        return 13;
    case Op::opRoot:
        return 14;
    case Op::opPlus:
        return 15;
    case Op::opMinus:
        return 16;
    case Op::opNot:
        return 17;
    case Op::opGreater:
        return 3;
    case Op::opLess:
        return 4;
    case Op::opEqual:
        return 1;
    case Op::opInequal:
        return 2;
    case Op::opNotLess:
        return 5;
    case Op::opNotGreater:
        return 6;
    case Op::opOr:
        return 7;
    case Op::opAnd:
        return 8;
    case Op::opSet:
        return 0;
    // Operands, opNull and opInline are no operators and land above all of them.
    default:
        return 255;
    }
}

bool IsOperandOperation(TKPParserOperation Operation) {
    return Operation == Op::opIdentifier || Operation == Op::opValue || Operation == Op::opLiteral;
}

bool IsUnaryOperation(TKPParserOperation Operation) {
    return Operation == Op::opPlus || Operation == Op::opMinus || Operation == Op::opNot;
}

// Relies on the order of the enumeration: opPlus, opMinus and opNot stand between the two ranges
// and opInline after the second. A new operation inserted inside a range becomes binary.
bool IsBinaryOperation(TKPParserOperation Operation) {
    return (Operation >= Op::opSum && Operation <= Op::opRoot) ||
           (Operation >= Op::opGreater && Operation <= Op::opSet);
}

bool IsRightAssociative(TKPParserOperation Operation) {
    return Operation == Op::opSet;
}

// Text without a match, such as "!" in binary position, gives opNull. The remaining operators
// ignore Unary, so "*" is opMultiply even where an operand was due.
TKPParserOperation TokenToOperation(std::string_view Token, bool Unary) {
    if (Token == "+")
        return Unary ? Op::opPlus : Op::opSum;
    if (Token == "-")
        return Unary ? Op::opMinus : Op::opSubtract;
    if (Token == "!")
        return Unary ? Op::opNot : Op::opNull;
    for (const OperatorText &o : PlainOperators)
        if (o.Text == Token)
            return o.Operation;
    return Op::opNull;
}

void ParserError(const std::string &Message) {
    throw EAbort(Message);
}

// The text is copied, so the caller's buffer need not outlive this call. Clearing the put-back
// character keeps the previous text from leaking into the new one.
void TKPParserScanner::Reset(std::string_view Text) {
    FText = std::string(Text);
    FIndex = 0;
    FPosition = 0;
    FPutBack = '\0';
}

// A put-back character is served first and not counted again. At the end Ch becomes NUL, which
// RefuseCh ignores, so callers can hand back whatever they read last without checking for the end.
bool TKPParserScanner::NextCh(char &Ch) {
    if (FPutBack != '\0') {
        Ch = FPutBack;
        FPutBack = '\0';
        return true;
    }
    if (FIndex >= FText.size()) {
        Ch = '\0';
        return false;
    }
    Ch = FText[FIndex++];
    if (!IsUtf8Continuation(Ch))
        ++FPosition;
    // A NUL byte inside the text is no end of it: refused wherever it stands.
    if (Ch == '\0')
        ParserError("Invalid character at " + IntToStr(FPosition) + "!");
    return true;
}

// There is room for one character: a second refusal before the next read overwrites the first.
void TKPParserScanner::RefuseCh(char Ch) {
    if (Ch != '\0')
        FPutBack = Ch;
}

// The blanks passed over are gone even if the caller then refuses the character found.
bool TKPParserScanner::NextValidCh(char &Ch) {
    while (NextCh(Ch))
        if (!IsBlank(Ch))
            return true;
    return false;
}

// The first non-blank character decides the kind. Helpers that read one character too far put it
// back for the next call. tkNull with an empty Token marks the end of the text.
void TKPParserScanner::Scan(std::string &Token, TKPParserTokenKind &Kind) {
    Token.clear();
    char ch;
    if (!NextValidCh(ch)) {
        Kind = TKPParserTokenKind::tkNull;
        return;
    }
    if (IsNameStart(ch)) {
        Kind = TKPParserTokenKind::tkIdentifier;
        ScanIdentifier(ch, Token);
    } else if (IsDigit(ch)) {
        Kind = TKPParserTokenKind::tkValue;
        ScanNumber(ch, Token);
    } else if (ch == '\'' || ch == '"') {
        Kind = TKPParserTokenKind::tkLiteral;
        ScanLiteral(ch, Token);
    } else if (IsOperatorChar(ch)) {
        Kind = TKPParserTokenKind::tkOperator;
        ScanOperator(ch, Token);
    } else if (ch == ':') {
        char next;
        // Blanks may stand between the two, so ": =" is an assignment as well. Otherwise the
        // character read goes back and the colon is an unknown token by itself.
        if (NextValidCh(next) && next == '=') {
            Kind = TKPParserTokenKind::tkOperator;
            Token = ":=";
        } else {
            RefuseCh(next);
            Kind = TKPParserTokenKind::tkUnknown;
            Token = ":";
        }
    } else {
        Token = ch;
        switch (ch) {
        case '(':
            Kind = TKPParserTokenKind::tkEnterBrackets;
            break;
        case ')':
            Kind = TKPParserTokenKind::tkExitBrackets;
            break;
        case ',':
            Kind = TKPParserTokenKind::tkBracketsBreak;
            break;
        case '{':
            Kind = TKPParserTokenKind::tkCodeEnter;
            break;
        case ';':
            Kind = TKPParserTokenKind::tkCodeBreak;
            break;
        case '}':
            Kind = TKPParserTokenKind::tkCodeExit;
            break;
        default:
            Kind = TKPParserTokenKind::tkUnknown;
            TakeUtf8Tail(Token);
        }
    }
}

// Dots belong to the name, so "Customer.Address.City" leaves as a single token.
void TKPParserScanner::ScanIdentifier(char First, std::string &Token) {
    Token = First;
    char ch;
    while (NextCh(ch) && IsNameChar(ch))
        Token += ch;
    RefuseCh(ch);
}

// Only collects the text; the conversion comes later. "1.5e-3" is taken whole, while in "2-1" the
// minus comes without an exponent, ends the number at "2" and goes back for the next token.
void TKPParserScanner::ScanNumber(char First, std::string &Token) {
    Token = First;
    bool point = false;
    bool exponent = false;
    bool sign = false;
    char ch;
    while (NextCh(ch)) {
        if (IsDigit(ch)) {
            Token += ch;
        } else if (ch == '.') {
            // A second point, or one after the exponent, is an error: "1.2.3" at the start of a
            // text fails at position 4.
            if (point || exponent)
                NumberError();
            point = true;
            Token += ch;
        } else if (ch == 'E' || ch == 'e') {
            if (exponent)
                NumberError();
            exponent = true;
            Token += ch;
        } else if (ch == '+' || ch == '-') {
            if (!exponent)
                break;
            if (sign)
                NumberError();
            sign = true;
            Token += ch;
        } else {
            break;
        }
    }
    RefuseCh(ch);
}

// Token receives the contents without the outer quotes: 'it''s' gives it's. A quote of the other
// sort inside is ordinary text.
void TKPParserScanner::ScanLiteral(char Quote, std::string &Token) {
    for (;;) {
        char ch;
        while (NextCh(ch) && ch != Quote)
            Token += ch;
        if (ch != Quote)
            return; // the text ended inside the literal
        // A doubled quote, blanks allowed between the two, stands for one quote.
        char next;
        if (!NextValidCh(next) || next != Quote) {
            RefuseCh(next);
            return;
        }
        Token += Quote;
    }
}

// Only "<" and ">" can grow to two characters, with blanks allowed between them: "< >" becomes
// "<>". A ">" after ">" goes back, so ">>" makes two tokens.
void TKPParserScanner::ScanOperator(char First, std::string &Token) {
    Token = First;
    if (First != '<' && First != '>')
        return;
    char next;
    if (NextValidCh(next) && (next == '=' || (First == '<' && next == '>')))
        Token += next;
    else
        RefuseCh(next);
}

// Reads FText directly instead of through NextCh; continuation bytes do not count, so FPosition
// stays right.
void TKPParserScanner::TakeUtf8Tail(std::string &Token) {
    // A character outside ASCII is one unknown token, not a run of stray bytes.
    while (FPutBack == '\0' && FIndex < FText.size() && IsUtf8Continuation(FText[FIndex]))
        Token += FText[FIndex++];
}

void TKPParserScanner::NumberError() const {
    ParserError("Incorrect number format at " + IntToStr(FPosition) + "!");
}

} // namespace kp
