// Totals: a data text that accumulates a value over the detail records of a report run and prints
// one statistic of it (average, count, first, last, maximum, minimum, sum, first or last text, or
// the latest value). The engine resets it when a run of records starts (Initialize, as its pager
// begins), feeds it once for every record a computable detail band prints (ComputeDetail) and
// prints it as a label. The same control keeps the states of the built-in aggregate functions
// "count", "sum", "min", "max", "avg", "first" and "last" that its own DataFormula calls: the
// report's identifier hook asks it to resolve those names first, one state per place in the
// expression where a function is written.
#pragma once

#include "engine/KPTextControls.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kp {

enum class TKPResultInfo {
    riAverage,
    riCount,
    riFirst,
    riLast,
    riMax,
    riMin,
    riSum,
    riFirstText,
    riLastText,
    riSimple
};

using TKPOnComputeEvent =
    std::function<void(TObject *Sender, TVariant &Value, std::string &Text, bool &ComputeIt)>;

// The value a field of that kind holds when it is empty: 0 for numbers and dates, False for a
// Boolean, an empty text for texts and blobs, Null without a field.
TVariant FieldEmptyValue(const TField *Field);

// The state of one call site of a built-in aggregate function.
class TKPDBResultBuiltIn : public TObject {
public:
    explicit TKPDBResultBuiltIn(int AIdentifierId) : IdentifierId(AIdentifierId) {}
    int IdentifierId;
    int CallCount = 0;
    TVariant Maximum = TVariant::Null();
    TVariant Minimum = TVariant::Null();
    double Sum = 0;
    TVariant First = TVariant::Null();
    TVariant Last = TVariant::Null();
};

class TKPCustomDBResult : public TKPCustomDBText {
public:
    explicit TKPCustomDBResult(TComponent *AOwner);
    ~TKPCustomDBResult() override;

    TKPResultInfo GetInfo() const { return FInfo; }
    void SetInfo(TKPResultInfo Value);
    bool GetComputeNulls() const { return FComputeNulls; }
    void SetComputeNulls(bool Value) { FComputeNulls = Value; }
    bool GetResetAfterPrint() const { return FResetAfterPrint; }
    void SetResetAfterPrint(bool Value) { FResetAfterPrint = Value; }
    TKPOnComputeEvent OnCompute;

    // Starts again: every statistic back to the field's empty value, no built-in state left.
    void Initialize() override;
    // Accumulates the current record's value (the formula's, else the field's).
    void ComputeDetail(TObject *Caller) override;
    // The label's print; with ResetAfterPrint the next record starts a new run.
    void InternalPrint() override;
    // The statistic Info names.
    TVariant GetValue() const;
    TVariant GetAttribute(const std::string &Name) override;
    std::string GetFieldText() override;

    // The built-in aggregate Name for the call site the parser (Sender) resolves now; unassigned
    // for any other name, so that the report goes on with its other look-ups.
    TVariant Resolve(TObject *Sender, const std::string &Name, const TVariant &Params);
    // The state of call site Id; a new one when there is none and CanCreate.
    TKPDBResultBuiltIn *BuiltIn(int Id, bool CanCreate);
    TVariant BuiltInCount(int Id);
    TVariant BuiltInSum(int Id, const TVariant &Value);
    TVariant BuiltInMin(int Id, const TVariant &Value);
    TVariant BuiltInMax(int Id, const TVariant &Value);
    TVariant BuiltInAvg(int Id, const TVariant &Value);
    TVariant BuiltInFirst(int Id, const TVariant &Value);
    TVariant BuiltInLast(int Id, const TVariant &Value);

private:
    // The value and text of the current record; False when there is nothing to accumulate.
    bool RecordValue(TVariant &Value, std::string &Text);
    void Accumulate(const TVariant &Value, const std::string &Text);
    std::string DesignFieldText() const;

    int FCount = 0;
    TVariant FMaximum;
    TVariant FMinimum;
    double FSum = 0;
    TKPResultInfo FInfo = TKPResultInfo::riSimple;
    TVariant FFirstValue;
    TVariant FLastValue;
    std::string FFirstText;
    std::string FLastText;
    TVariant FSimpleValue;
    TVariant FEmptyValue;
    bool FResetAfterPrint = false;
    bool FResetPending = false;
    std::vector<std::unique_ptr<TKPDBResultBuiltIn>> FBuiltIns;
    bool FComputeNulls = true;
};

class TKPDBResult : public TKPCustomDBResult {
public:
    using TKPCustomDBResult::TKPCustomDBResult;
};

void RegisterKPTotalsClasses();

} // namespace kp
