// Totals: accumulating one value per computed record, the statistic shown, its text at design
// time and while preparing, and the states of the built-in aggregate functions of a formula.
#include "engine/KPTotals.h"

#include "engine/KPControlPublish.h"
#include "engine/KPCustomReport.h"
#include "parser/KPParser.h"
#include "platform/DB.h"
#include "platform/SysUtils.h"

namespace kp {

namespace {

// Null and unassigned both count as missing here, so each test below treats them alike.
bool IsMissing(const TVariant &Value) {
    return Value.IsNull() || Value.IsEmpty();
}

// Sum plus Value by variant addition, kept as a real. A missing value adds nothing: Null would
// make the whole sum Null, which no real holds.
void AddTo(double &Sum, const TVariant &Value) {
    if (!IsMissing(Value))
        Sum = (TVariant(Sum) + Value).AsDouble();
}

// A call's parameters may arrive as an array or as a single value. The array is read from its own
// low bound, which need not be 0, and an empty array gives an unassigned value, so a sum called
// without arguments adds nothing.
TVariant FirstParam(const TVariant &Params) {
    if (Params.IsArray() && Params.ArrayCount() > 0)
        return Params.GetElement(Params.ArrayLowBound());
    return Params.IsArray() ? TVariant() : Params;
}

} // namespace

TVariant FieldEmptyValue(const TField *Field) {
    if (!Field)
        return TVariant::Null();
    switch (Field->GetDataType()) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
        return TVariant(0);
    case TFieldType::ftBoolean:
        return TVariant(false);
    case TFieldType::ftString:
    case TFieldType::ftBlob:
    case TFieldType::ftMemo:
    case TFieldType::ftGraphic:
        return TVariant(std::string());
    case TFieldType::ftUnknown:
        break;
    }
    return TVariant::Null();
}

// ---------------------------------------------------------------------------------------------
// The run of values

TKPCustomDBResult::TKPCustomDBResult(TComponent *AOwner) : TKPCustomDBText(AOwner) {
    // No data source is set yet, so GetField finds nothing and the empty value starts as Null. It
    // takes the field's kind only at the next Initialize.
    Initialize();
}

TKPCustomDBResult::~TKPCustomDBResult() {
    BeforeDestruction();
}

void TKPCustomDBResult::SetInfo(TKPResultInfo Value) {
    // All statistics are accumulated side by side whatever Info says, so a change needs only a new
    // caption and no recomputing.
    if (FInfo == Value)
        return;
    FInfo = Value;
    MakeCaption();
}

void TKPCustomDBResult::Initialize() {
    // Must come first, since the lines below copy it. A control with a DataFormula has an empty
    // DataField, hence no field, and its empty value is Null.
    FEmptyValue = FieldEmptyValue(GetField());
    FCount = 0;
    FSum = 0;
    FMaximum = FMinimum = FLastValue = FFirstValue = FEmptyValue;
    FFirstText.clear();
    FLastText.clear();
    FSimpleValue = FEmptyValue;
    // Ends the life of every state that BuiltIn has handed out, so no such pointer may be kept
    // across a reset.
    FBuiltIns.clear();
}

bool TKPCustomDBResult::RecordValue(TVariant &Value, std::string &Text) {
    Value = TVariant::Null();
    Text.clear();
    if (!GetDataFormula().empty()) {
        // Evaluating is not free of side effects: aggregate functions in the formula come back
        // through Resolve and advance their states. Parse the formula once per record, or a count
        // would step twice.
        Value = RequestParentReport()->Parse(this, GetDataFormula());
        if (IsMissing(Value) && FComputeNulls)
            Value = FEmptyValue;
        Text = VarToStr(Value);
    } else if (const TField *field = GetField(); field && IsOnRecord(GetDataSet())) {
        // Off a record this branch is skipped and the value stays Null with an empty text. The
        // ComputeNulls rule below then decides whether it counts.
        Value = field->GetValue();
        Text = field->GetAsString();
    }
    bool computeIt = true;
    // The handler may replace the value and the text or refuse the record. It runs before the
    // missing-value test, so a Null it sets follows the same rule as a Null from the field.
    if (OnCompute)
        OnCompute(this, Value, Text, computeIt);
    if (!computeIt)
        return false;
    // For an integer field with 4, Null and 8, ComputeNulls turns the Null into 0 and the average
    // is 12 / 3 = 4. Without it the record is left out and the average is 12 / 2 = 6.
    if (IsMissing(Value)) {
        if (!FComputeNulls)
            return false;
        Value = FEmptyValue;
    }
    return true;
}

void TKPCustomDBResult::Accumulate(const TVariant &Value, const std::string &Text) {
    FSimpleValue = Value;
    FCount += 1;
    if (FCount == 1) {
        FFirstValue = Value;
        FFirstText = Text;
    }
    FLastValue = Value;
    FLastText = Text;
    // A value that is not numeric still raises the count, so it also takes part in the divisor of
    // the average.
    if (Value.IsNumeric())
        AddTo(FSum, Value);
    // The first value is taken without comparing, because the maximum still holds the empty value.
    // With -5 and -3, a starting 0 would otherwise win over both; this way the result is -3.
    if (FCount == 1 || Value > FMaximum)
        FMaximum = Value;
    if (FCount == 1 || Value < FMinimum)
        FMinimum = Value;
}

void TKPCustomDBResult::ComputeDetail(TObject * /*Caller*/) {
    // The reset asked for by a print happens only when the next record arrives, so the printed
    // statistic stays readable until then. With ResetAfterPrint, records 1 and 2 print a sum of 3,
    // and a following 5 starts again and prints 5.
    if (FResetPending) {
        Initialize();
        FResetPending = false;
    }
    TVariant value;
    std::string text;
    if (RecordValue(value, text))
        Accumulate(value, text);
}

void TKPCustomDBResult::InternalPrint() {
    TKPCustomDBText::InternalPrint();
    if (FResetAfterPrint)
        FResetPending = true;
}

TVariant TKPCustomDBResult::GetValue() const {
    switch (FInfo) {
    case TKPResultInfo::riAverage:
        // An empty run averages to 0 instead of dividing by zero.
        return FCount == 0 ? TVariant(0) : TVariant(FSum / FCount);
    case TKPResultInfo::riCount:
        return TVariant(FCount);
    case TKPResultInfo::riFirst:
        return FFirstValue;
    case TKPResultInfo::riLast:
        return FLastValue;
    case TKPResultInfo::riMax:
        return FMaximum;
    case TKPResultInfo::riMin:
        return FMinimum;
    case TKPResultInfo::riSum:
        return TVariant(FSum);
    case TKPResultInfo::riFirstText:
        return TVariant(FFirstText);
    case TKPResultInfo::riLastText:
        return TVariant(FLastText);
    case TKPResultInfo::riSimple:
        break;
    }
    return FSimpleValue;
}

// The name is ignored: every attribute asked for yields the statistic that Info selects.
TVariant TKPCustomDBResult::GetAttribute(const std::string & /*Name*/) {
    return GetValue();
}

// ---------------------------------------------------------------------------------------------
// Texts

std::string TKPCustomDBResult::DesignFieldText() const {
    std::string label = GetFriendlyName();
    if (label.empty() && !GetDataField().empty())
        label = GetFieldLabel();
    else if (label.empty() && !GetDataFormula().empty())
        label = "(" + GetDataFormula() + ")";
    // Indexed by the enum's number, so the order must match TKPResultInfo exactly.
    static const char *const names[] = {"Average", "Count", "First",     "Last",     "Max",
                                        "Min",     "Sum",   "FirstText", "LastText", "Simple"};
    if (FInfo == TKPResultInfo::riCount)
        return "(Count)";
    // Sum over a field labelled Price gives "(Sum Price)"; over the formula a*b it gives "(Sum
    // (a*b))".
    return std::string("(") + names[static_cast<int>(FInfo)] + " " + label + ")";
}

std::string TKPCustomDBResult::GetFieldText() {
    if (!IsPreparing())
        return DesignFieldText();
    const TVariant value = GetValue();
    if (IsMissing(value))
        return {};
    // Counts and stored texts bypass ApplyMask, so a count does not pick up the display mask or
    // the number format of the field.
    switch (FInfo) {
    case TKPResultInfo::riCount:
    case TKPResultInfo::riFirstText:
    case TKPResultInfo::riLastText:
        return VarToStr(value);
    default: {
        std::string text;
        ApplyMask(value, text);
        return text;
    }
    }
}

// ---------------------------------------------------------------------------------------------
// Built-in aggregates

TKPDBResultBuiltIn *TKPCustomDBResult::BuiltIn(int Id, bool CanCreate) {
    for (const auto &state : FBuiltIns)
        if (state->IdentifierId == Id)
            return state.get();
    if (!CanCreate)
        return nullptr;
    // Each state is allocated on its own, so pointers returned earlier stay valid when the vector
    // grows.
    FBuiltIns.push_back(std::make_unique<TKPDBResultBuiltIn>(Id));
    return FBuiltIns.back().get();
}

// Counts every call, with no look at the argument, unlike the average, which passes over missing
// values.
TVariant TKPCustomDBResult::BuiltInCount(int Id) {
    TKPDBResultBuiltIn &state = *BuiltIn(Id, true);
    state.CallCount += 1;
    return TVariant(state.CallCount);
}

TVariant TKPCustomDBResult::BuiltInSum(int Id, const TVariant &Value) {
    TKPDBResultBuiltIn &state = *BuiltIn(Id, true);
    AddTo(state.Sum, Value);
    return TVariant(state.Sum);
}

TVariant TKPCustomDBResult::BuiltInMin(int Id, const TVariant &Value) {
    TKPDBResultBuiltIn &state = *BuiltIn(Id, true);
    if (IsMissing(state.Minimum) || Value < state.Minimum)
        state.Minimum = Value;
    return state.Minimum;
}

TVariant TKPCustomDBResult::BuiltInMax(int Id, const TVariant &Value) {
    TKPDBResultBuiltIn &state = *BuiltIn(Id, true);
    if (IsMissing(state.Maximum) || Value > state.Maximum)
        state.Maximum = Value;
    return state.Maximum;
}

// A missing value is not counted, and no call counted yet averages to 0 (never 0 / 0).
TVariant TKPCustomDBResult::BuiltInAvg(int Id, const TVariant &Value) {
    TKPDBResultBuiltIn &state = *BuiltIn(Id, true);
    if (!IsMissing(Value)) {
        state.CallCount += 1;
        AddTo(state.Sum, Value);
    }
    return TVariant(state.CallCount == 0 ? 0.0 : state.Sum / state.CallCount);
}

TVariant TKPCustomDBResult::BuiltInFirst(int Id, const TVariant &Value) {
    TKPDBResultBuiltIn &state = *BuiltIn(Id, true);
    // Decided by the call count and not by a missing First, so a Null in the first call remains
    // the answer.
    if (state.CallCount == 0)
        state.First = Value;
    state.CallCount += 1;
    return state.First;
}

TVariant TKPCustomDBResult::BuiltInLast(int Id, const TVariant &Value) {
    TKPDBResultBuiltIn &state = *BuiltIn(Id, true);
    state.Last = Value;
    return state.Last;
}

TVariant TKPCustomDBResult::Resolve(TObject *Sender, const std::string &Name, const TVariant &Params) {
    const auto *parser = FastCast<TKPExpressionParser>(Sender);
    if (!parser)
        return {};
    // The id keeps call sites apart: in sum(a) + sum(b) each sum adds to its own state.
    const int id = parser->GetIdentifierId();
    const TVariant value = FirstParam(Params);
    // SameText ignores case, so Count and COUNT are the same function.
    if (SameText(Name, "count"))
        return BuiltInCount(id);
    if (SameText(Name, "sum"))
        return BuiltInSum(id, value);
    if (SameText(Name, "min"))
        return BuiltInMin(id, value);
    if (SameText(Name, "max"))
        return BuiltInMax(id, value);
    if (SameText(Name, "avg"))
        return BuiltInAvg(id, value);
    if (SameText(Name, "first"))
        return BuiltInFirst(id, value);
    if (SameText(Name, "last"))
        return BuiltInLast(id, value);
    return {};
}

// ---------------------------------------------------------------------------------------------
// Registration

void RegisterKPTotalsClasses() {
    // The initializer of a static local runs once, so repeated calls register nothing twice.
    static const bool done = [] {
        // Comes first because the registration below names TKPCustomDBText as its parent class.
        RegisterKPTextControlsClasses();
        RegisterEnum<TKPResultInfo>("TKPResultInfo",
                                    {"riAverage", "riCount", "riFirst", "riLast", "riMax", "riMin", "riSum",
                                     "riFirstText", "riLastText", "riSimple"});
        RegisterClass<TKPCustomDBResult, TKPCustomDBText>("TKPCustomDBResult");
        using R = TKPDBResult;
        PublishLabel(
            RegisterClass<R, TKPCustomDBResult>("TKPDBResult").Factory(), PublishNothing<R>,
            [](TClassBuilder<R> &b) {
                // The defaults given in this block equal the member initializers in the class;
                // change both together.
                b.Bool("ComputeNulls", &R::GetComputeNulls, &R::SetComputeNulls, true);
                PublishDBTextData(b);
                b.Enum("Info", &R::GetInfo, &R::SetInfo, TKPResultInfo::riSimple)
                    .Bool("ResetAfterPrint", &R::GetResetAfterPrint, &R::SetResetAfterPrint, false)
                    .Event("OnCompute", "TKPOnComputeEvent", &R::OnCompute);
            },
            false);
        return true;
    }();
    (void)done;
}

} // namespace kp
