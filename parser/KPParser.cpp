// The expression parser: tree building, evaluation, identifier resolution, user functions and
// named values. Property paths live in KPParserPaths.cpp, the scanner in KPParserTokens.cpp.
//
// Recursion is bounded everywhere a text can make it deep: bracket levels and tree depth when
// compiling, node nesting and user-function calls when evaluating. The work of one evaluation and
// the length of the texts it builds are bounded too, so that no text makes it run for ever or eat
// the memory. Hitting a bound raises the parser's own error, which OnException may handle, long
// before the stack or the memory would run out.
#include "parser/KPParser.h"

#include "platform/ScopeGuard.h"
#include "platform/TypInfo.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace kp {

namespace {

using Op = TKPParserOperation;
using TokenKind = TKPParserTokenKind;

// Bracket and block levels, and the depth of a compiled tree.
constexpr int MaxCompileDepth = 256;
// Nested node evaluations, across user-function calls.
constexpr int MaxEvalDepth = 512;
// Nested user-function calls.
constexpr int MaxCallDepth = 128;
// Nodes one evaluation may visit, user functions included. The depth limits alone let a function
// that calls itself twice run for 2^128 calls; a report's formula visits a few thousand nodes.
constexpr int64_t MaxEvalSteps = 1'000'000;
// Bytes of a text an expression builds by concatenation: far beyond any text a report prints,
// well below what doubling a text forty times would ask of the memory.
constexpr size_t MaxTextLength = size_t(16) << 20;

// Compiling appends " at ", the position and "!" to this text, while evaluation raises it as it
// stands.
const std::string TooDeepMessage = "Expression too deeply nested";
const std::string TooMuchWorkMessage = "Expression too complex to evaluate";
const std::string TooLongMessage = "Expression builds a text too long";

// Concatenation is how an expression grows a text: refused before the long text is made.
TVariant Sum(const TVariant &A, const TVariant &B) {
    // The lengths are taken from the text form of both operands, whatever their type, before the
    // sum exists. A result of exactly 16,777,216 bytes still passes.
    if (A.StringValue().size() + B.StringValue().size() > MaxTextLength)
        ParserError(TooLongMessage);
    return A + B;
}

// Tests only for too few children. FinishTree relies on it, so that EvalUnary may take child 0 and
// EvalBinary children 0 and 1 of a compiled tree without counting them.
bool LacksOperand(const TKPParserNode &Node) {
    if (IsBinaryOperation(Node.GetOperation()))
        return Node.ChildCount() < 2;
    if (IsUnaryOperation(Node.GetOperation()))
        return Node.ChildCount() < 1;
    return false;
}

// Whether the tree builder climbs above Node when placing an operator of Operation. Climbing over
// an equal priority makes the earlier operator the left operand: "a - b - c" is (a - b) - c.
bool ClimbsOver(const TKPParserNode &Node, TKPParserOperation Operation) {
    // The larger priority binds tighter. In "a - b - c" the second minus starts at b, climbs over
    // it, then over the first minus of equal priority, and so ends up above both. A
    // right-associative operator stops at its equal and goes beneath it.
    const uint8_t priority = OperationPriority(Operation);
    if (Node.GetPriority() != priority)
        return Node.GetPriority() > priority;
    return IsBinaryOperation(Operation) && !IsRightAssociative(Operation);
}

// The power operators compute in single precision, as the language always has.
float ToSingle(double Value) {
    // Converting a double outside the range of float is undefined in C++, so such values become
    // infinities by hand. 1e39 turns into infinity: to the power 1 it ends as EOverflow in
    // SinglePower, to the power -1 it gives 0.
    if (std::isnan(Value))
        return std::numeric_limits<float>::quiet_NaN();
    if (Value > std::numeric_limits<float>::max())
        return std::numeric_limits<float>::infinity();
    if (Value < -std::numeric_limits<float>::max())
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(Value);
}

// Both operands are float, so std::pow works in single precision too. A negative base with a
// fractional exponent, such as -8 with 1/3, yields NaN and raises EInvalidOp; 0 with -1 yields
// infinity and raises EOverflow.
TVariant SinglePower(float Base, float Exponent) {
    const float result = std::pow(Base, Exponent);
    if (std::isnan(result))
        throw EInvalidOp("Invalid floating point operation");
    if (std::isinf(result))
        throw EOverflow("Floating point overflow");
    return TVariant(static_cast<double>(result));
}

// The name and parameter names of a user function's head, such as "twice(n)".
struct FunctionHead {
    std::string Name;
    std::vector<std::string> Params;
};

// Reads one head in a single forward pass. FIndex never goes back, so a reader serves for one
// Read.
class HeadReader {
public:
    explicit HeadReader(const std::string &Text) : FText(Text) {}

    // For "twice(n)" the name ends at index 5, the bracket; "n" is read from index 6 and the
    // closing bracket at index 7 ends the list. A head without brackets, such as "twice", is a
    // function without parameters.
    FunctionHead Read() {
        FunctionHead head;
        SkipBlanks();
        if (AtEnd())
            ParserError("Identifier name expected!");
        head.Name = ReadName();
        SkipBlanks();
        if (AtEnd())
            return head;
        if (FText[FIndex] != '(')
            ParserError("Brackets expected!");
        ++FIndex;
        while (!AtEnd()) {
            SkipBlanks();
            if (AtEnd() || FText[FIndex] == ')')
                break;
            head.Params.push_back(ReadName());
            SkipBlanks();
            if (AtEnd())
                ParserError("Unclosed brackets!");
            if (FText[FIndex] == ')')
                break;
            if (FText[FIndex] != ',')
                ParserError("Sintax error!");
            ++FIndex;
        }
        return head;
    }

private:
    bool AtEnd() const { return FIndex >= FText.size(); }
    void SkipBlanks() {
        while (!AtEnd() && IsBlank(FText[FIndex]))
            ++FIndex;
    }
    // The callers test AtEnd first, so that a missing name at the end of the text gets their own
    // handling. A name is at least one character long, because the first one must pass
    // IsNameStart.
    std::string ReadName() {
        if (!IsNameStart(FText[FIndex]))
            ParserError("Identifier expected!");
        const size_t start = FIndex;
        while (!AtEnd() && IsNameChar(FText[FIndex]))
            ++FIndex;
        return FText.substr(start, FIndex - start);
    }

    // A reference, not a copy: the text must outlive the reader. CreateFunction uses the reader
    // within one statement, while its argument is alive.
    const std::string &FText;
    size_t FIndex = 0;
};

} // namespace

// ---- Nodes ----

TKPParserNode::TKPParserNode(TKPExpressionParser *Parser, TKPParserOperation Operation,
                             const std::string &Text)
    : FParser(Parser), FOperation(Operation), FText(Text), FPriority(OperationPriority(Operation)) {
    // The value is settled here once, and EvalNode returns it unchanged for numbers and literals.
    // Operators and blocks leave FValue as it was; their results are computed on every evaluation.
    if (Operation == Op::opIdentifier || Operation == Op::opLiteral) {
        FValue = Text;
    } else if (Operation == Op::opValue) {
        double value = 0.0; // the compiler rejects texts that do not convert
        TryStrToFloat(Text, value);
        FValue = value;
    }
}

TKPParserNode::~TKPParserNode() {
    // Leaves the parent's list first, so that a branch deleted on its own does not stay behind
    // there as a dangling pointer.
    Detach();
    // Iterative, so that no tree, however it was built, can exhaust the stack when freed.
    std::vector<TKPParserNode *> pending = std::move(FChildren);
    while (!pending.empty()) {
        TKPParserNode *node = pending.back();
        pending.pop_back();
        pending.insert(pending.end(), node->FChildren.begin(), node->FChildren.end());
        // The children are already in the pending list, so the destructor called below finds none
        // and the calls never nest deeper than one. FParent must be cleared too: Detach would
        // otherwise search a list that has been emptied and erase its end iterator.
        node->FChildren.clear();
        node->FParent = nullptr;
        delete node;
    }
}

// Only unlinks the node. Whoever calls this owns the node afterwards, until it is attached or
// deleted.
void TKPParserNode::Detach() {
    if (!FParent)
        return;
    std::vector<TKPParserNode *> &siblings = FParent->FChildren;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    FParent = nullptr;
}

void TKPParserNode::AddChild(TKPParserNode *Node) {
    Node->SetParentNode(this);
}

// Node goes to the end of the parent's list and this node moves beneath it. The order of siblings
// is kept only if this node was the last child, as it is for the tree builder, which works along
// the most recently added branch. Without a parent, Node becomes the new root.
void TKPParserNode::InsertBefore(TKPParserNode *Node) {
    Node->SetParentNode(FParent);
    SetParentNode(Node);
}

// Detaching first keeps a node in one list at most. The order of attaching is the order of
// operands and arguments. A null Node leaves this one a root that its caller must own.
void TKPParserNode::SetParentNode(TKPParserNode *Node) {
    Detach();
    if (!Node)
        return;
    Node->FChildren.push_back(this);
    FParent = Node;
}

TKPParserNode *TKPParserNode::Children(int Index) const {
    if (Index < 0 || Index >= ChildCount())
        throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
    return FChildren[static_cast<size_t>(Index)];
}

// Adds up the 1-based child positions on the way to the root: the first child of the root's second
// child gives 1 + 2 = 3. The root's third child gives 3 as well, so the number does not identify a
// node; the site index set in FinishTree does.
int TKPParserNode::GetRootDistance() const {
    int distance = 0;
    for (const TKPParserNode *node = this; node->FParent; node = node->FParent) {
        const std::vector<TKPParserNode *> &siblings = node->FParent->FChildren;
        distance +=
            static_cast<int>(std::find(siblings.begin(), siblings.end(), node) - siblings.begin()) + 1;
    }
    return distance;
}

// Goes straight to EvalNode, so errors reach the caller without OnException being asked.
TVariant TKPParserNode::Eval() {
    return FParser->EvalNode(this);
}

// ---- Item lists ----

template <typename T> T *TKPParserItemList<T>::ByIndex(int Index) const {
    if (Index < 0 || Index >= Count())
        throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
    return FItems[static_cast<size_t>(Index)];
}

// Names match without regard to case. Of several items with one name the one added first is
// returned, and null if there is none. front() needs no check, because Unmap removes a name
// together with its last item.
template <typename T> T *TKPParserItemList<T>::ByName(const std::string &Name) const {
    const auto it = FByName.find(UpperCase(Name));
    return it == FByName.end() ? nullptr : it->second.front();
}

template <typename T> void TKPParserItemList<T>::Clear() {
    // The loop ends only because the destructor of each item type calls Remove on this list. An
    // item type whose destructor did not do so would be deleted over and over.
    while (!FItems.empty())
        delete FItems.back(); // the item removes itself
}

template <typename T> void TKPParserItemList<T>::Add(T *Item) {
    // The order number records when the item was added and never changes, even when the item is
    // renamed. A second Add of the same item changes nothing in the list.
    const TEntry entry{UpperCase(Item->GetName()), FNextOrder++};
    if (!FEntries.emplace(Item, entry).second)
        return;
    FItems.push_back(Item);
    Map(Item, entry);
}

template <typename T> void TKPParserItemList<T>::Remove(T *Item) {
    const auto entry = FEntries.find(Item);
    if (entry == FEntries.end())
        return;
    // The entry must still exist here: Unmap reads its key, and Map looks up the order of every
    // item filed under a name in FEntries.
    Unmap(Item, entry->second);
    FEntries.erase(entry);
    // From the back: Clear removes the last item each time.
    const auto it = std::find(FItems.rbegin(), FItems.rend(), Item);
    // A reverse iterator's base lies one element after the one it refers to, hence the step by
    // next. For the last item this gives end() - 1.
    FItems.erase(std::next(it).base());
}

template <typename T> void TKPParserItemList<T>::Renamed(T *Item) {
    const auto entry = FEntries.find(Item);
    if (entry == FEntries.end())
        return;
    // The item already has its new name, so the stored key is the only way to find where it was
    // filed. The order number stays: an item created first and later renamed to a name in use
    // comes before the younger ones and is the one ByName returns.
    std::string key = UpperCase(Item->GetName());
    if (key == entry->second.Key)
        return;
    Unmap(Item, entry->second);
    entry->second.Key = std::move(key);
    Map(Item, entry->second);
}

template <typename T> void TKPParserItemList<T>::Map(T *Item, const TEntry &Entry) {
    // Creates the list for a name not seen before. The items in it are sorted by order number, so
    // the binary search finds the place of a renamed item among older and younger ones.
    std::vector<T *> &same = FByName[Entry.Key];
    const auto at =
        std::upper_bound(same.begin(), same.end(), Entry.Order,
                         [this](uint64_t order, const T *item) { return order < FEntries.at(item).Order; });
    same.insert(at, Item);
}

template <typename T> void TKPParserItemList<T>::Unmap(T *Item, const TEntry &Entry) {
    const auto it = FByName.find(Entry.Key);
    if (it == FByName.end())
        return;
    std::erase(it->second, Item);
    // An empty list must not stay behind, since ByName takes the front of whatever list it finds.
    if (it->second.empty())
        FByName.erase(it);
}

// The members of the template are defined in this file alone, so other units link against these
// instantiations. A further item type needs its own line here.
template class TKPParserItemList<TKPParserParam>;
template class TKPParserItemList<TKPParserFunction>;
template class TKPParserItemList<TKPParserValue>;

void TKPParserParamList::Reset() {
    for (int i = 0; i < Count(); ++i)
        ByIndex(i)->Clear();
}

// Fills the parameters by position, from the array's low bound. Two arguments for three parameters
// leave the third cleared; arguments beyond the last parameter are ignored. A value that is no
// array goes to the first parameter, and an empty one to none.
void TKPParserParamList::Assign(const TVariant &Params) {
    Reset();
    if (Params.IsArray()) {
        const int count = std::min(Count(), Params.ArrayCount());
        for (int i = 0; i < count; ++i)
            ByIndex(i)->Value = Params.GetElement(Params.ArrayLowBound() + i);
        return;
    }
    if (!Params.IsEmpty() && Count() > 0)
        ByIndex(0)->Value = Params;
}

void TKPParserParamList::Assign(const std::vector<TVariant> &Params) {
    // Clears first, so that a parameter without an argument does not keep the value of an earlier
    // call.
    Reset();
    const int count = std::min(Count(), static_cast<int>(Params.size()));
    for (int i = 0; i < count; ++i)
        ByIndex(i)->Value = Params[static_cast<size_t>(i)];
}

// ---- Parameters, functions, values ----

TKPParserParam::TKPParserParam(TKPParserFunction *Function, const std::string &Name)
    : FFunction(Function), FName(Name) {
    // From here on the function's list frees the parameter, which is why callers may drop the
    // pointer returned by new. FName is set before this line, so the parameter is filed under its
    // final name.
    FFunction->GetParams().Add(this);
}

TKPParserParam::~TKPParserParam() {
    FFunction->GetParams().Remove(this);
}

TKPParserFunction::TKPParserFunction(TKPExpressionParser *Parser) : FParser(Parser) {
    RegisterKPParserClasses();
    FParser->GetFunctions().Add(this);
}

TKPParserFunction::~TKPParserFunction() {
    // Each parameter's destructor calls back into this function's list, so they must go while the
    // function is still whole.
    FParams.Clear();
    FParser->GetFunctions().Remove(this);
}

void TKPParserFunction::SetName(const std::string &Value) {
    FName = Value;
    // Must follow the assignment, because Renamed reads the new name from the item. The
    // constructor adds the function to the list before it has been given a name, and this call
    // files it properly.
    FParser->GetFunctions().Renamed(this);
}

void TKPParserFunction::SetExpression(const std::string &Value) {
    // Setting the same text again keeps the compiled tree. A changed text is compiled at the next
    // evaluation, so its syntax errors show up then and not here.
    if (Value == FExpression)
        return;
    FExpression = Value;
    Invalidate();
}

void TKPParserFunction::Invalidate() {
    FTree.reset();
}

TVariant TKPParserFunction::Evaluate() {
    FParams.Reset();
    return InternalEvaluate();
}

TVariant TKPParserFunction::Evaluate(const TVariant &Params) {
    FParams.Assign(Params);
    return InternalEvaluate();
}

TVariant TKPParserFunction::Evaluate(const std::vector<TVariant> &Params) {
    FParams.Assign(Params);
    return InternalEvaluate();
}

TVariant TKPParserFunction::InternalEvaluate() {
    const TCountGuard calls(FParser->FCallDepth);
    // The 129th nested call fails here, outside this function's own TryEvalNode. The error
    // therefore goes to the handler on behalf of the calling expression.
    if (FParser->FCallDepth > MaxCallDepth)
        ParserError(TooDeepMessage);
    if (!FTree)
        FTree = FParser->Compile(FExpression);
    // The body sees its own parameters and not those of the function that called it. The guard
    // brings the caller's list back when the body ends, by an error as well.
    const TValueGuard<TKPParserParamList *> params(FParser->FCurrentParams, &FParams);
    // OnException may supply a result for this call alone, and the calling expression then goes on
    // with it. An expression without tokens has a null tree and gives an empty result.
    return FParser->TryEvalNode(FTree.get());
}

TKPParserValue::TKPParserValue(TKPExpressionParser *Parser) : FParser(Parser) {
    RegisterKPParserClasses();
    FParser->GetValues().Add(this);
}

TKPParserValue::~TKPParserValue() {
    FParser->GetValues().Remove(this);
}

void TKPParserValue::SetName(const std::string &Value) {
    FName = Value;
    FParser->GetValues().Renamed(this);
}

// ---- The component ----

TKPExpressionParser::TKPExpressionParser(TComponent *AOwner) : TComponent(AOwner) {
    RegisterKPParserClasses();
}

TKPExpressionParser::~TKPExpressionParser() {
    // Functions and values take themselves out of the parser's lists as they are destroyed, so
    // they must be freed before those lists are.
    Clear();
    FTree.reset();
}

void TKPExpressionParser::SetExpression(const std::string &Value) {
    if (Value == FExpression)
        return;
    FExpression = Value;
    // Lets a running Evaluate notice that its tree belongs to an older text.
    ++FExpressionVersion;
    Invalidate();
}

void TKPExpressionParser::Invalidate() {
    FTree.reset();
}

TVariant TKPExpressionParser::Evaluate() {
    // FTree is null while its tree is being evaluated. A nested Evaluate, from an event for
    // instance, therefore compiles a tree of its own. Errors from compiling leave here directly;
    // OnException is asked only about the evaluation.
    if (!FTree)
        FTree = Compile(FExpression);
    // The evaluation may assign Expression (by a property path) and so drop the cached tree:
    // keep it alive here and put it back only if it still belongs to the current text.
    struct Keeper {
        TKPExpressionParser &Parser;
        std::unique_ptr<TKPParserNode> Tree;
        int Version;
        ~Keeper() {
            // Runs after errors too, so a failed evaluation does not cost a new compilation. If a
            // nested Evaluate has already put its own tree back, this one is simply freed.
            if (!Parser.FTree && Parser.FExpressionVersion == Version)
                Parser.FTree = std::move(Tree);
        }
    } keeper{*this, std::move(FTree), FExpressionVersion};
    return TryEvalNode(keeper.Tree.get());
}

TVariant TKPExpressionParser::Evaluate(const std::string &Text) {
    // Compiled anew on every call and freed afterwards. The cached tree of Expression is not
    // touched.
    const std::unique_ptr<TKPParserNode> tree = Compile(Text);
    return TryEvalNode(tree.get());
}

TKPParserFunction *TKPExpressionParser::CreateFunction(const std::string &Head,
                                                       const std::string &Expression) {
    // The head is read before anything is deleted, so a malformed one raises its error and leaves
    // an existing function of that name in place.
    const FunctionHead head = HeadReader(Head).Read();
    delete FFunctions.ByName(head.Name);
    auto *function = new TKPParserFunction(this);
    function->SetName(head.Name);
    function->SetExpression(Expression);
    // The order of creation is the order in which Assign hands out the arguments.
    for (const std::string &name : head.Params)
        new TKPParserParam(function, name);
    return function;
}

TKPParserValue *TKPExpressionParser::CreateValue(const std::string &Name, const TVariant &Value) {
    // A value whose name matches in any case is replaced by a new object, so a pointer to the old
    // one is no longer valid after this call.
    delete FValues.ByName(Name);
    auto *value = new TKPParserValue(this);
    value->SetName(Name);
    value->Value = Value;
    return value;
}

void TKPExpressionParser::Clear() {
    FFunctions.Clear();
    FValues.Clear();
}

// ---- Compiling ----

// The state of one level of the tree builder: its root, which it owns until it hands it over,
// and the node the next token attaches to.
struct TKPExpressionParser::CompileLevel {
    // Owning the root here means that an error raised halfway through a level frees all that has
    // been attached to it.
    std::unique_ptr<TKPParserNode> Root;
    TKPParserNode *Current = nullptr;

    void Attach(TKPParserNode *Node) {
        if (Current)
            Current->AddChild(Node);
        else if (Root)
            Root->AddChild(Node);
        else
            Root.reset(Node);
    }
};

// Returns null for a text without operands or operators, which the evaluation turns into an empty
// result. The guards give a nested compilation its own scanner, last token and level count and
// bring back the outer ones afterwards, even after an error.
std::unique_ptr<TKPParserNode> TKPExpressionParser::Compile(const std::string &Text) {
    // A token hook may evaluate another text while this one compiles.
    const TValueGuard<TKPParserScanner> scanner(FScanner, TKPParserScanner());
    const TValueGuard<std::string> lastToken(FLastToken, std::string());
    const TValueGuard<TKPParserTokenKind> lastKind(FLastKind, TokenKind::tkNull);
    const TValueGuard<int> depth(FCompileDepth, 0);
    FScanner.Reset(Text);
    std::unique_ptr<TKPParserNode> root(CompileNode());
    if (root)
        FinishTree(root.get());
    return root;
}

// Builds one level: the whole text, a bracketed group, one argument or one statement of a block.
// It stops at whatever token may end a level and leaves it in FLastKind, where CompileBrackets and
// CompileInline check that it is the one they need.
TKPParserNode *TKPExpressionParser::CompileNode() {
    const TCountGuard nesting(FCompileDepth);
    if (FCompileDepth > MaxCompileDepth)
        PositionError(TooDeepMessage + " at ");
    CompileLevel level;
    std::string token;
    TKPParserTokenKind kind;
    bool ended = false;
    while (!ended && NextToken(token, kind)) {
        switch (kind) {
        case TokenKind::tkIdentifier:
        case TokenKind::tkValue:
        case TokenKind::tkLiteral:
            CompileOperand(level, token, kind);
            break;
        case TokenKind::tkOperator:
            CompileOperator(level, token);
            break;
        case TokenKind::tkEnterBrackets:
            CompileBrackets(level);
            break;
        case TokenKind::tkCodeEnter:
            CompileInline(level);
            break;
        case TokenKind::tkExitBrackets:
        case TokenKind::tkBracketsBreak:
        case TokenKind::tkCodeBreak:
        case TokenKind::tkCodeExit:
            ended = true;
            break;
        default:
            break;
        }
    }
    // In "(a + b) - c" the plus is the root of the inner level. Priority 255 makes the minus climb
    // over it whole, whatever the plus had before, and the closed mark makes the minus a
    // subtraction, although an operator stands to its left.
    if (level.Root) {
        // A finished group or argument counts as an operand.
        level.Root->SetPriority(255);
        level.Root->SetClosed(true);
    }
    // The caller takes over ownership and attaches the node at once, or wraps it as Compile does.
    return level.Root.release();
}

TKPParserNode *TKPExpressionParser::NewNode(TKPParserOperation Operation, const std::string &Text) {
    auto *node = new TKPParserNode(this, Operation, Text);
    node->SetPosition(FScanner.GetPosition());
    return node;
}

void TKPExpressionParser::CompileOperand(CompileLevel &Level, const std::string &Token,
                                         TKPParserTokenKind Kind) {
    Op operation = Op::opLiteral;
    if (Kind == TokenKind::tkIdentifier) {
        operation = Op::opIdentifier;
    } else if (Kind == TokenKind::tkValue) {
        operation = Op::opValue;
        double value;
        // Refused here because the node's constructor ignores a failed conversion and would keep a
        // number the text does not hold.
        if (!TryStrToFloat(Token, value))
            PositionError("Incorrect number format at ");
    }
    TKPParserNode *node = NewNode(operation, Token);
    // After an operator, Current is that operator: in "a - b" the minus already has a as its child
    // 0, and b becomes child 1.
    Level.Attach(node);
    Level.Current = node;
}

void TKPExpressionParser::CompileOperator(CompileLevel &Level, const std::string &Token) {
    TKPParserNode *current = Level.Current;
    // An operator is a prefix one if nothing stands to its left, or only an operator still waiting
    // for its operand. In "a - -b" the first minus follows an operand and subtracts; the second
    // follows the open subtraction and negates b.
    const bool unary = !current || (!IsOperandOperation(current->GetOperation()) && !current->GetClosed());
    const Op operation = TokenToOperation(Token, unary);
    TKPParserNode *node = NewNode(operation, Token);
    // A binary operator at the very start is attached as well. It is left with too few children,
    // and FinishTree reports it with its position.
    if (!current || (unary && IsUnaryOperation(operation))) {
        // A prefix operator applies to what follows it; it never climbs.
        Level.Attach(node);
        Level.Current = node;
        return;
    }
    TKPParserNode *at = current;
    TKPParserNode *from = nullptr;
    while (ClimbsOver(*at, operation)) {
        if (!at->GetParentNode()) {
            // The old root is about to become a child of the new one. Without the release, the
            // reset below would delete it along with everything under it.
            static_cast<void>(Level.Root.release());
            at->InsertBefore(node);
            Level.Root.reset(node);
            Level.Current = node;
            return;
        }
        from = at;
        at = at->GetParentNode();
    }
    // Here from is the topmost node climbed over. The new operator takes its place under at and
    // gets it as the left operand. If "a - b" is followed by an operator that binds tighter, that
    // is b alone, and the minus stays on top.
    if (from)
        from->InsertBefore(node);
    else
        at->AddChild(node);
    Level.Current = node;
}

void TKPExpressionParser::CompileBrackets(CompileLevel &Level) {
    // Brackets after an identifier hold its arguments, one child each; any others group a single
    // expression. "f()" adds no child and so evaluates just like "f".
    const bool call = Level.Current && Level.Current->GetOperation() == Op::opIdentifier;
    TKPParserNode *last = nullptr;
    for (;;) {
        if (TKPParserNode *part = CompileNode()) {
            Level.Attach(part);
            last = part;
        }
        // At the end of the text FLastKind is tkNull, so an unclosed bracket ends in the error
        // below.
        if (FLastKind == TokenKind::tkExitBrackets)
            break;
        if (FLastKind != TokenKind::tkBracketsBreak)
            PositionError("Brackets expected at ");
        if (!call)
            PositionError("Parameter list not suported at ");
    }
    // After a call Current stays the identifier, so that the next operator climbs over the call
    // with all its arguments. After a group it moves to the group's root.
    if (!call && last)
        Level.Current = last;
}

void TKPExpressionParser::CompileInline(CompileLevel &Level) {
    const bool argument = Level.Current && Level.Current->GetOperation() == Op::opIdentifier;
    TKPParserNode *block = NewNode(Op::opInline, "{");
    // Attached before its statements are read, so that the level owns the block and frees it if
    // one of them fails to compile.
    Level.Attach(block);
    // A block right after an identifier is an argument of it, and the identifier stays current, as
    // after a call. Otherwise the block itself is the operand that the next operator takes.
    if (!argument)
        Level.Current = block;
    for (;;) {
        // An empty statement yields no node, so it does not wipe out the block's result, which is
        // that of the last child.
        if (TKPParserNode *statement = CompileNode())
            block->AddChild(statement);
        if (FLastKind == TokenKind::tkCodeExit)
            break;
        if (FLastKind != TokenKind::tkCodeBreak)
            PositionError("Inline expected at ");
    }
    // A finished block is an operand: "{...} - 1" subtracts.
    block->SetClosed(true);
}

void TKPExpressionParser::FinishTree(TKPParserNode *Root) const {
    // Breadth-first: numbers the call sites, bounds the depth and finds operators without
    // operands, reporting the leftmost.
    std::vector<std::pair<TKPParserNode *, int>> queue{{Root, 0}};
    int missing = 0;
    for (size_t i = 0; i < queue.size(); ++i) {
        // A copy on purpose: appending to the queue below may move its elements, and a reference
        // into it would then dangle.
        auto [node, depth] = queue[i];
        node->SetSiteIndex(static_cast<int>(i));
        // CompileNode bounds only bracket and block levels, but a plain chain of operators grows
        // deep as well. "a - a - ..." with 256 minus signs puts its leftmost operand at depth 256
        // and passes; one more raises the error.
        if (depth > MaxCompileDepth)
            ParserError(TooDeepMessage + " at " + IntToStr(node->GetPosition()) + "!");
        // Breadth-first order is not the order of the text, so the smallest position is kept until
        // the whole tree has been seen.
        if (LacksOperand(*node) && (missing == 0 || node->GetPosition() < missing))
            missing = node->GetPosition();
        for (int c = 0; c < node->ChildCount(); ++c)
            queue.emplace_back(node->Children(c), depth + 1);
    }
    if (missing > 0)
        ParserError("Operand expected at " + IntToStr(missing) + "!");
}

void TKPExpressionParser::PositionError(const std::string &Prefix) const {
    ParserError(Prefix + IntToStr(FScanner.GetPosition()) + "!");
}

bool TKPExpressionParser::NextToken(std::string &Token, TKPParserTokenKind &Kind) {
    FScanner.Scan(Token, Kind);
    // Depends on the order in which the token kinds are declared: the words and hooks apply to the
    // kinds from tkUnknown to tkOperator, and others pass untouched.
    if (Kind >= TokenKind::tkUnknown && Kind <= TokenKind::tkOperator)
        ResolveToken(Token, Kind);
    // Stored after resolving, so that "end" counts as the end of a block for CompileInline.
    FLastToken = Token;
    FLastKind = Kind;
    return Kind != TokenKind::tkNull;
}

void TKPExpressionParser::ResolveToken(std::string &Token, TKPParserTokenKind &Kind) {
    // The words match in any case and are replaced before the hooks run, which thus see "&" and
    // not "and". "div" becomes the very token "/", so "7 div 2" and "7 / 2" compile alike.
    if (Kind == TokenKind::tkIdentifier) {
        if (SameText(Token, "not")) {
            Token = "!";
            Kind = TokenKind::tkOperator;
        } else if (SameText(Token, "and")) {
            Token = "&";
            Kind = TokenKind::tkOperator;
        } else if (SameText(Token, "or")) {
            Token = "|";
            Kind = TokenKind::tkOperator;
        } else if (SameText(Token, "div")) {
            Token = "/";
            Kind = TokenKind::tkOperator;
        } else if (SameText(Token, "begin")) {
            Token = "{";
            Kind = TokenKind::tkCodeEnter;
        } else if (SameText(Token, "end")) {
            Token = "}";
            Kind = TokenKind::tkCodeExit;
        }
    }
    if (TokenProc)
        TokenProc(this, Token, Kind);
    // Sees what TokenProc has made of the token and has the last word on both text and kind.
    if (OnToken)
        OnToken(this, Token, Kind);
}

// ---- Evaluating ----

TVariant TKPExpressionParser::TryEvalNode(TKPParserNode *Node) {
    if (!Node)
        return TVariant();
    try {
        return EvalNode(Node);
    } catch (Exception &E) {
        // Without a handler the original exception goes on unchanged. With one, its result
        // replaces that of the whole tree. If it leaves the result empty inside a user function,
        // EvalIdentifier raises an error of its own in the calling expression.
        if (!OnException)
            throw;
        TVariant result;
        OnException(this, E, result);
        return result;
    }
}

TVariant TKPExpressionParser::EvalNode(TKPParserNode *Node) {
    if (!Node)
        return TVariant();
    // The outermost node starts the work count; once past the bound every node fails at once, so
    // that handled errors unwind the whole evaluation quickly.
    if (FEvalDepth == 0)
        FEvalSteps = 0;
    const TCountGuard nesting(FEvalDepth);
    if (FEvalDepth > MaxEvalDepth)
        ParserError(TooDeepMessage);
    // The count is not reset by user functions or by evaluations nested in events, since the depth
    // is above zero there. Node 1,000,000 is still evaluated, and the next one fails.
    if (++FEvalSteps > MaxEvalSteps)
        ParserError(TooMuchWorkMessage);
    const Op operation = Node->GetOperation();
    switch (operation) {
    case Op::opIdentifier:
        return EvalIdentifier(Node);
    case Op::opValue:
    case Op::opLiteral:
        return Node->GetValue();
    case Op::opPlus:
    case Op::opMinus:
    case Op::opNot:
        return EvalUnary(Node);
    case Op::opSet:
        return EvalAssignment(Node);
    case Op::opInline:
        return EvalInline(Node);
    default:
        return IsBinaryOperation(operation) ? EvalBinary(Node) : TVariant(); // opNull
    }
}

TVariant TKPExpressionParser::EvalUnary(TKPParserNode *Node) {
    TVariant value = EvalNode(Node->Children(0));
    switch (Node->GetOperation()) {
    case Op::opMinus:
        return -value;
    case Op::opNot:
        return TVariant::Not(value);
    default:
        return value;
    }
}

TVariant TKPExpressionParser::EvalInline(TKPParserNode *Node) {
    // An empty block gives an empty result.
    TVariant result;
    for (int i = 0; i < Node->ChildCount(); ++i)
        result = EvalNode(Node->Children(i));
    return result;
}

TVariant TKPExpressionParser::EvalBinary(TKPParserNode *Node) {
    // Both operands are evaluated, left first, whatever the operator.
    const TVariant a = EvalNode(Node->Children(0));
    const TVariant b = EvalNode(Node->Children(1));
    switch (Node->GetOperation()) {
    case Op::opSum:
        return Sum(a, b);
    case Op::opSubtract:
        return a - b;
    case Op::opMultiply:
        return a * b;
    case Op::opDivide:
        return a / b;
    case Op::opPower:
        return SinglePower(ToSingle(a.AsDouble()), ToSingle(b.AsDouble()));
    // The b-th root is taken as a to the power 1/b: for 9 and 2 the exponent is 0.5 and the result
    // 3.
    case Op::opRoot:
        return SinglePower(ToSingle(a.AsDouble()), ToSingle((TVariant(1) / b).AsDouble()));
    case Op::opGreater:
        return TVariant(a > b);
    case Op::opLess:
        return TVariant(a < b);
    case Op::opEqual:
        return TVariant(a == b);
    case Op::opInequal:
        return TVariant(a != b);
    case Op::opNotLess:
        return TVariant(a >= b);
    case Op::opNotGreater:
        return TVariant(a <= b);
    // Since both sides have been evaluated by now, an error on the right is raised even if the
    // left side decides the result. An expression that must skip a part has to use "if".
    case Op::opOr:
        return TVariant::Or(a, b);
    case Op::opAnd:
        return TVariant::And(a, b);
    default:
        return TVariant();
    }
}

TVariant TKPExpressionParser::EvalIdentifier(TKPParserNode *Node) {
    const std::string &name = Node->GetText();
    // Comes before the arguments are evaluated, so that only the chosen branch runs; a user
    // function that calls itself can end only because of this. It also precedes every lookup, so
    // no event, function or value can take over the name "if".
    if (SameText(name, "if")) {
        if (Node->ChildCount() != 3)
            ParserError("Wrong number of arguments");
        const bool condition = EvalNode(Node->Children(0)).AsBoolean();
        return EvalNode(Node->Children(condition ? 1 : 2));
    }
    TVariant params;
    if (Node->ChildCount() > 0) {
        std::vector<TVariant> items;
        items.reserve(static_cast<size_t>(Node->ChildCount()));
        for (int i = 0; i < Node->ChildCount(); ++i)
            items.push_back(EvalNode(Node->Children(i)));
        // Even a single argument arrives as an array counted from 0. Without arguments Params
        // stays empty, which is how events and functions can tell the two apart.
        params = TVariant::Array(std::move(items), 0);
    }
    TVariant result;
    ResolveIdentifier(name, Node->GetSiteIndex(), result, params);
    // An empty result is the only sign of a failed lookup. A parameter left without an argument,
    // or a function that returns nothing, therefore raises this error as well.
    if (result.IsEmpty())
        ParserError("Undefined identifier \"" + name + "\"");
    return result;
}

TVariant TKPExpressionParser::EvalAssignment(TKPParserNode *Node) {
    // The target is never evaluated; only its name counts.
    const TKPParserNode *target = Node->Children(0);
    if (target->GetOperation() != Op::opIdentifier)
        ParserError("Left side cannot be Assigned");
    TVariant value = EvalNode(Node->Children(1));
    const std::string name = target->GetText();
    // With the option set, an existing property takes the value first, and only if that fails is a
    // named value made. Such a value belongs to the parser, even when assigned inside a function,
    // where a parameter of the same name still comes first in lookups.
    if (FOptions.Contains(TKPParserOption::poScanComponents) && SetGlobalProperty(name, value))
        return value;
    CreateValue(name, value);
    return value;
}

void TKPExpressionParser::ResolveIdentifier(const std::string &Identifier, int Id, TVariant &Result,
                                            const TVariant &Params) {
    // Tells the handlers which call site is being resolved. A function called from here resolves
    // identifiers of its own, so the number has to be put back after each.
    const TValueGuard<int> id(FIdentifierId, Id);
    Result = DoResolveIdentifier(Identifier, Params);
}

// The first source that knows the name wins, in this order: OnIdentifier, the running function's
// parameters, functions, values, built-in names, ResourceProc, property paths, OnUnknown. A user
// function named "pi" thus hides the constant. Changing the order changes the meaning of existing
// expressions.
TVariant TKPExpressionParser::DoResolveIdentifier(const std::string &Identifier, const TVariant &Params) {
    TVariant result;
    if (OnIdentifier) {
        OnIdentifier(this, Identifier, Params, result);
        if (!result.IsEmpty())
            return result;
    }
    if (FCurrentParams)
        if (const TKPParserParam *param = FCurrentParams->ByName(Identifier))
            return param->Value;
    if (TKPParserFunction *function = FFunctions.ByName(Identifier))
        return function->Evaluate(Params);
    if (const TKPParserValue *value = FValues.ByName(Identifier))
        return value->Value;
    // A flag of its own, because a built-in name that was recognised ends the search whatever its
    // result is.
    bool found = false;
    result = EvalBuiltIn(Identifier, Params, found);
    if (found)
        return result;
    if (ResourceProc)
        ResourceProc(this, Identifier, Params, result);
    if (result.IsEmpty() && FOptions.Contains(TKPParserOption::poScanComponents))
        result = GetGlobalProperty(Identifier);
    if (result.IsEmpty() && OnUnknown)
        OnUnknown(this, Identifier, Params, result);
    return result;
}

TVariant TKPExpressionParser::EvalBuiltIn(const std::string &Identifier, const TVariant &Params,
                                          bool &Found) const {
    Found = true;
    if (SameText(Identifier, "pi"))
        return TVariant(std::numbers::pi);
    if (SameText(Identifier, "true"))
        return TVariant(true);
    if (SameText(Identifier, "false"))
        return TVariant(false);
    if (SameText(Identifier, "null"))
        return TVariant::Null();
    const bool minor = SameText(Identifier, "minor");
    if (!minor && !SameText(Identifier, "major")) {
        Found = false;
        return TVariant();
    }
    // Without arguments Params is no array, and the variant says so.
    const int low = Params.ArrayLowBound();
    TVariant result;
    for (int i = low; i <= Params.ArrayHighBound(); ++i) {
        // For minor(3, 1, 2) the result goes from 3 to 1 and stays there, as 2 is not smaller. Of
        // equal items the first is kept.
        const TVariant &item = Params.GetElement(i);
        if (result.IsEmpty() || (minor ? item < result : item > result))
            result = item;
    }
    return result;
}

// ---- Registration ----

void RegisterKPParserClasses() {
    // The static's initialiser runs once, even with several threads, so each constructor can call
    // this freely and the classes are registered before the first object is in use.
    static const bool done = [] {
        RegisterEnum<TKPParserOption>("TKPParserOption", {"poScanComponents"});
        RegisterClass<TKPExpressionParser, TComponent>("TKPExpressionParser")
            .Factory()
            .String("Expression", &TKPExpressionParser::GetExpression, &TKPExpressionParser::SetExpression)
            .Set("Options", &TKPExpressionParser::GetOptions, &TKPExpressionParser::SetOptions,
                 TKPParserOptions{TKPParserOption::poScanComponents})
            .Event("OnIdentifier", "TKPParserOnIdentifierEvent", &TKPExpressionParser::OnIdentifier)
            .Event("OnUnknown", "TKPParserOnIdentifierEvent", &TKPExpressionParser::OnUnknown)
            .Event("OnToken", "TKPParserOnTokenEvent", &TKPExpressionParser::OnToken)
            .Event("OnException", "TKPParserOnException", &TKPExpressionParser::OnException);
        RegisterClass<TKPParserFunction, TPersistent>("TKPParserFunction")
            .String("Name", &TKPParserFunction::GetName, &TKPParserFunction::SetName)
            .String("Expression", &TKPParserFunction::GetExpression, &TKPParserFunction::SetExpression);
        return true;
    }();
    static_cast<void>(done);
}

} // namespace kp
