// The expression parser component. A host (or a report, through the five hook fields) asks it to
// evaluate a text such as "(Price * Qty) > 100 and Customer.Name = 'x'" to a variant value. The
// text is compiled into a tree of nodes and the tree is evaluated over variants; identifiers are
// resolved through events, user functions, named values, built-in names, the host's resource hook
// and dotted paths to published properties of the owner's components. Errors of the parser are
// the silent abort carrying a message; evaluation errors may be handed to OnException.
#pragma once

#include "parser/KPParserTokens.h"

#include "platform/Classes.h"
#include "platform/Variants.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace kp {

class TKPExpressionParser;
class TKPParserFunction;

enum class TKPParserOption { poScanComponents };
using TKPParserOptions = TSet<TKPParserOption>;

using TKPParserOnIdentifierEvent = std::function<void(TObject *Sender, const std::string &Identifier,
                                                      const TVariant &Params, TVariant &Result)>;
using TKPParserOnTokenEvent =
    std::function<void(TObject *Sender, std::string &Token, TKPParserTokenKind &Kind)>;
// The exception counts as handled; the evaluation returns the Result the handler leaves.
using TKPParserOnException = std::function<void(TObject *Sender, Exception &E, TVariant &Result)>;
using TKPParserOnFindAgregateEvent =
    std::function<void(TObject *Sender, TPersistent *Owner, const std::string &Name, TPersistent *&Agregate)>;
using TKPParserOnGetAttributeEvent =
    std::function<void(TObject *Sender, TPersistent *Owner, const std::string &Name, TVariant &Value)>;
using TKPParserOnSetAttributeEvent = std::function<void(
    TObject *Sender, TPersistent *Owner, const std::string &Name, const TVariant &Value, bool &Handled)>;

// One node of a compiled expression; it owns its children.
class TKPParserNode : public TObject {
public:
    TKPParserNode(TKPExpressionParser *Parser, TKPParserOperation Operation, const std::string &Text);
    // Detaches from the parent and destroys the subtree.
    ~TKPParserNode() override;

    void AddChild(TKPParserNode *Node);
    // Node takes this node's place; this node becomes Node's last child.
    void InsertBefore(TKPParserNode *Node);
    void SetParentNode(TKPParserNode *Node);

    TKPParserNode *Children(int Index) const; // raises EListError out of range
    int ChildCount() const { return static_cast<int>(FChildren.size()); }
    TKPParserNode *GetParentNode() const { return FParent; }
    TKPExpressionParser *GetParser() const { return FParser; }
    TKPParserOperation GetOperation() const { return FOperation; }
    const TVariant &GetValue() const { return FValue; }
    // The token the node was made from (an identifier's name, an operator's symbol).
    const std::string &GetText() const { return FText; }
    uint8_t GetPriority() const { return FPriority; }
    void SetPriority(uint8_t Value) { FPriority = Value; }
    bool GetClosed() const { return FClosed; }
    void SetClosed(bool Value) { FClosed = Value; }
    // Reading position just after the node's token, for messages.
    int GetPosition() const { return FPosition; }
    void SetPosition(int Value) { FPosition = Value; }

    // Index among the parent's children plus one plus the parent's distance; 0 for a root.
    int GetRootDistance() const;
    // The node's place in a breadth-first walk of its compiled tree (the root is 0): unique within
    // the tree, and equal to the root distance for the root and its direct children.
    int GetSiteIndex() const { return FSiteIndex; }
    void SetSiteIndex(int Value) { FSiteIndex = Value; }

    TVariant Eval();

private:
    void Detach();

    TKPExpressionParser *FParser;
    TKPParserNode *FParent = nullptr;
    TKPParserOperation FOperation;
    std::string FText;
    TVariant FValue;
    std::vector<TKPParserNode *> FChildren;
    uint8_t FPriority;
    bool FClosed = false;
    int FPosition = 0;
    int FSiteIndex = 0;
};

// An owning list of named items; items add and remove themselves as they are made and destroyed,
// and tell the list when they are renamed. Names are looked up in a map: an expression may assign
// thousands of names, each assignment looking its name up first.
template <typename T> class TKPParserItemList {
public:
    TKPParserItemList() = default;
    TKPParserItemList(const TKPParserItemList &) = delete;
    TKPParserItemList &operator=(const TKPParserItemList &) = delete;
    ~TKPParserItemList() { Clear(); }

    int Count() const { return static_cast<int>(FItems.size()); }
    T *ByIndex(int Index) const;
    // The first item whose name equals Name ignoring case, or nullptr.
    T *ByName(const std::string &Name) const;
    void Clear();
    void Add(T *Item);
    void Remove(T *Item);
    void Renamed(T *Item);

private:
    // An item's place in the name map: its folded name and the order in which it was added.
    struct TEntry {
        std::string Key;
        uint64_t Order;
    };
    void Unmap(T *Item, const TEntry &Entry);
    void Map(T *Item, const TEntry &Entry);

    std::vector<T *> FItems;
    std::unordered_map<const T *, TEntry> FEntries;
    // Items of one folded name in list order.
    std::unordered_map<std::string, std::vector<T *>> FByName;
    uint64_t FNextOrder = 0;
};

class TKPParserParam;
class TKPParserValue;

class TKPParserParamList : public TKPParserItemList<TKPParserParam> {
public:
    void Reset();
    // A variant array goes by position into the parameters, surplus ignored; a single non-empty
    // value goes into the first parameter.
    void Assign(const TVariant &Params);
    void Assign(const std::vector<TVariant> &Params);
};

class TKPParserFunctionList : public TKPParserItemList<TKPParserFunction> {};
class TKPParserValueList : public TKPParserItemList<TKPParserValue> {};

// A parameter of a user function: one slot per function, shared by nested calls.
class TKPParserParam : public TObject {
public:
    TKPParserParam(TKPParserFunction *Function, const std::string &Name);
    ~TKPParserParam() override;
    void Clear() { Value = TVariant(); }
    TKPParserFunction *GetFunction() const { return FFunction; }
    const std::string &GetName() const { return FName; }

    TVariant Value;

private:
    TKPParserFunction *FFunction;
    std::string FName;
};

// A user function: a name, parameter names and an expression compiled on first use.
class TKPParserFunction : public TPersistent {
public:
    explicit TKPParserFunction(TKPExpressionParser *Parser);
    ~TKPParserFunction() override;

    TKPExpressionParser *GetParser() const { return FParser; }
    const std::string &GetName() const { return FName; }
    void SetName(const std::string &Value);
    const std::string &GetExpression() const { return FExpression; }
    void SetExpression(const std::string &Value);
    TKPParserParamList &GetParams() { return FParams; }

    TVariant Evaluate();
    TVariant Evaluate(const TVariant &Params);
    TVariant Evaluate(const std::vector<TVariant> &Params);
    void Invalidate();

private:
    TVariant InternalEvaluate();

    TKPExpressionParser *FParser;
    std::string FName;
    std::string FExpression;
    std::unique_ptr<TKPParserNode> FTree;
    TKPParserParamList FParams;
};

// A named value, made by CreateValue or by an assignment.
class TKPParserValue : public TPersistent {
public:
    explicit TKPParserValue(TKPExpressionParser *Parser);
    ~TKPParserValue() override;
    TKPExpressionParser *GetParser() const { return FParser; }
    const std::string &GetName() const { return FName; }
    void SetName(const std::string &Value);

    TVariant Value;

private:
    TKPExpressionParser *FParser;
    std::string FName;
};

class TKPExpressionParser : public TComponent {
public:
    explicit TKPExpressionParser(TComponent *AOwner);
    ~TKPExpressionParser() override;

    const std::string &GetExpression() const { return FExpression; }
    void SetExpression(const std::string &Value);
    TKPParserOptions GetOptions() const { return FOptions; }
    void SetOptions(TKPParserOptions Value) { FOptions = Value; }
    // While an identifier is resolved: the site index of its node in the tree being evaluated.
    int GetIdentifierId() const { return FIdentifierId; }

    TKPParserFunctionList &GetFunctions() { return FFunctions; }
    TKPParserValueList &GetValues() { return FValues; }
    // The parameters of the user function being evaluated, nullptr outside one.
    TKPParserParamList *GetCurrentParams() const { return FCurrentParams; }

    // Evaluates Expression, compiling it on first use.
    TVariant Evaluate();
    // Compiles Text into a temporary tree, evaluates it and frees it.
    TVariant Evaluate(const std::string &Text);

    TKPParserFunction *CreateFunction(const std::string &Head, const std::string &Expression);
    TKPParserValue *CreateValue(const std::string &Name, const TVariant &Value);
    // Destroys every user function and every named value.
    void Clear();

    // Compiling. Compile returns nullptr for a text without tokens; the caller owns the tree. A
    // malformed text raises the silent abort with its position, among them "Operand expected at n!"
    // for an operator without operand and "Expression too deeply nested at n!" past the depth limit.
    std::unique_ptr<TKPParserNode> Compile(const std::string &Text);
    TKPParserNode *CompileNode();
    bool NextToken(std::string &Token, TKPParserTokenKind &Kind);
    void ResolveToken(std::string &Token, TKPParserTokenKind &Kind);
    bool NextCh(char &Ch) { return FScanner.NextCh(Ch); }
    void RefuseCh(char Ch) { FScanner.RefuseCh(Ch); }
    bool NextValidCh(char &Ch) { return FScanner.NextValidCh(Ch); }

    // Evaluating.
    TVariant EvalNode(TKPParserNode *Node);
    // EvalNode, handing errors to OnException when it is set.
    TVariant TryEvalNode(TKPParserNode *Node);
    TVariant DoResolveIdentifier(const std::string &Identifier, const TVariant &Params);
    void ResolveIdentifier(const std::string &Identifier, int Id, TVariant &Result, const TVariant &Params);
    void Invalidate();

    // Property paths from the owner through its components and persistent sub-objects.
    TVariant GetPropValue(TPersistent *Object, const std::string &Name);
    bool SetPropValue(TPersistent *Object, const std::string &Name, const TVariant &Value);
    TPersistent *FindDependentPart(TPersistent *Object, const std::string &Name);
    bool FindPropertyPair(TPersistent *Object, const std::string &Path, TPersistent *&Target,
                          std::string &Name);
    TVariant GetGlobalProperty(const std::string &Path);
    bool SetGlobalProperty(const std::string &Path, const TVariant &Value);

    // Published events.
    TKPParserOnIdentifierEvent OnIdentifier;
    TKPParserOnIdentifierEvent OnUnknown;
    TKPParserOnTokenEvent OnToken;
    TKPParserOnException OnException;

    // Hooks a report fills in.
    TKPParserOnIdentifierEvent ResourceProc;
    TKPParserOnTokenEvent TokenProc;
    TKPParserOnFindAgregateEvent FindAgregateProc;
    TKPParserOnSetAttributeEvent SetAttributeProc;
    TKPParserOnGetAttributeEvent GetAttributeProc;

private:
    friend class TKPParserFunction;
    struct CompileLevel;

    void CompileOperand(CompileLevel &Level, const std::string &Token, TKPParserTokenKind Kind);
    void CompileOperator(CompileLevel &Level, const std::string &Token);
    void CompileBrackets(CompileLevel &Level);
    void CompileInline(CompileLevel &Level);
    void FinishTree(TKPParserNode *Root) const;
    [[noreturn]] void PositionError(const std::string &Prefix) const;
    TKPParserNode *NewNode(TKPParserOperation Operation, const std::string &Text);

    TVariant EvalIdentifier(TKPParserNode *Node);
    TVariant EvalUnary(TKPParserNode *Node);
    TVariant EvalBinary(TKPParserNode *Node);
    TVariant EvalInline(TKPParserNode *Node);
    TVariant EvalAssignment(TKPParserNode *Node);
    TVariant EvalBuiltIn(const std::string &Identifier, const TVariant &Params, bool &Found) const;

    std::string FExpression;
    TKPParserOptions FOptions{TKPParserOption::poScanComponents};
    int FIdentifierId = 0;
    std::unique_ptr<TKPParserNode> FTree;
    int FExpressionVersion = 0;
    TKPParserFunctionList FFunctions;
    TKPParserValueList FValues;
    TKPParserParamList *FCurrentParams = nullptr;
    int FEvalDepth = 0;
    int FCallDepth = 0;
    int64_t FEvalSteps = 0; // nodes visited by the evaluation in progress

    TKPParserScanner FScanner;
    std::string FLastToken;
    TKPParserTokenKind FLastKind = TKPParserTokenKind::tkNull;
    int FCompileDepth = 0;
};

// Registers TKPExpressionParser and its items with the runtime type information.
void RegisterKPParserClasses();

} // namespace kp
