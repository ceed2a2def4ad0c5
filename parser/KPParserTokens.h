// The expression parser's vocabulary and its scanner: the token kinds, the operations with their
// binding priorities, and the character-level reader that cuts an expression text into tokens.
// The scanner knows nothing of hooks or trees; the parser component (KPParser.h) resolves word
// operators and token hooks on top of it and builds the tree from what it returns.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kp {

enum class TKPParserTokenKind {
    tkNull,
    tkUnknown,
    tkIdentifier,
    tkValue,
    tkLiteral,
    tkOperator,
    tkEnterBrackets,
    tkExitBrackets,
    tkBracketsBreak,
    tkCodeEnter,
    tkCodeBreak,
    tkCodeExit
};

enum class TKPParserOperation {
    opNull,
    opIdentifier,
    opValue,
    opLiteral,
    opSum,
    opSubtract,
    opMultiply,
    opDivide,
    opPower,
    opRoot,
    opPlus,
    opMinus,
    opNot,
    opGreater,
    opLess,
    opEqual,
    opInequal,
    opNotLess,
    opNotGreater,
    opOr,
    opAnd,
    opSet,
    opInline
};

// Binding priority of an operation; a higher number binds tighter.
uint8_t OperationPriority(TKPParserOperation Operation);
// Identifiers, numbers and literals.
bool IsOperandOperation(TKPParserOperation Operation);
bool IsUnaryOperation(TKPParserOperation Operation);
bool IsBinaryOperation(TKPParserOperation Operation);
// Operators of equal priority group to the left ("2 ^ 3 ^ 2" is 64), except the assignment, which
// groups to the right so that "x := y := 3" assigns y first.
bool IsRightAssociative(TKPParserOperation Operation);
// Operation of an operator token; "+", "-" and "!" depend on whether they stand in unary position.
TKPParserOperation TokenToOperation(std::string_view Token, bool Unary);

// Character classes of expression texts and function heads.
bool IsBlank(char Ch);
// A letter A-Z, a-z or "_": what a name starts with.
bool IsNameStart(char Ch);
// What a name continues with: letters, digits, "_" and "." (dotted paths are one name).
bool IsNameChar(char Ch);

// Raises the parser's error: the silent abort carrying Message.
[[noreturn]] void ParserError(const std::string &Message);

// Reads tokens from one expression text. The position counts characters (not bytes) taken from
// the text, a character read ahead and put back included; messages report it.
class TKPParserScanner {
public:
    void Reset(std::string_view Text);
    int GetPosition() const { return FPosition; }

    // Scans the raw token that follows; word operators and hooks are the parser's business.
    void Scan(std::string &Token, TKPParserTokenKind &Kind);

    bool NextCh(char &Ch);
    void RefuseCh(char Ch);
    bool NextValidCh(char &Ch);

private:
    void ScanIdentifier(char First, std::string &Token);
    void ScanNumber(char First, std::string &Token);
    void ScanLiteral(char Quote, std::string &Token);
    void ScanOperator(char First, std::string &Token);
    void TakeUtf8Tail(std::string &Token);
    [[noreturn]] void NumberError() const;

    std::string FText;
    size_t FIndex = 0;
    int FPosition = 0;
    char FPutBack = '\0';
};

} // namespace kp
