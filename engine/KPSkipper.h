// Data traversal: skippers walk records and print their pager's details once per record, groups
// repeat their bands while a break key stays the same, and sub-details are skippers placed among
// their parent's bands. Records come from a platform data set through a data source, or from the
// host's events that answer whether more data exists; every record can be used, ignored, repeated
// or printed blank. The report is a skipper too (KPCustomReport.h).
#pragma once

#include "engine/KPPager.h"

#include <string>
#include <vector>

namespace kp {

class TDataSet;
class TDataSource;

class TKPCustomSkipper : public TKPCustomPager {
public:
    using TKPCustomPager::TKPCustomPager;
    ~TKPCustomSkipper() override;

    TDataSource *GetDataSource() const { return FDataSource; }
    void SetDataSource(TDataSource *Value);
    TKPRecordRange GetRecordRange() const { return FRecordRange; }
    void SetRecordRange(TKPRecordRange Value) { FRecordRange = Value; }
    int GetRangeCount() const { return FRangeCount; }
    void SetRangeCount(int Value) { FRangeCount = Value; }
    bool IsNextNRecordRange() const { return FRecordRange == TKPRecordRange::rrNextN; }
    bool GetPrintEmpty() const { return FPrintEmpty; }
    void SetPrintEmpty(bool Value) { FPrintEmpty = Value; }

    TKPRecordAction RecordAction = TKPRecordAction::raUseIt; // answer for the current record
    bool Eof = true;                                         // no current record
    int RecNo = 0;      // 1-based number of the current record (records used, not repeats)
    int CopyNo = 0;     // 1-based repeat number of the current record
    bool Moved = false; // DataNext ran since the loop last cleared it
    TKPOnDataCountEvent OnDataCount;
    TKPOnDataRecordEvent OnDataRecord;
    TKPOnNeedDataEvent OnNeedData;

    virtual int DataCount();
    virtual void DataFirst();
    virtual void DataNext();
    // With PrintEmpty and no detail printed: the pager's page (headers, footers) all the same.
    void PrintAnything();

    void InternalPrint() override; // the record loop
    // The data set of the data source when it exists and is active, else none.
    TDataSet *ActiveDataSet() const;

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;
    // The record loop from the current record to the end or the chain's cancel: the details of
    // each record, then the next one unless a detail moved on already. The report runs it too.
    void PrintRecords(const TKPCustomReport &Report);

private:
    // Positions on the first (First) or next record; answers whether there is one.
    bool Fetch(bool First);
    // Asks the host about the record and skips the ignored ones.
    void OfferRecord();
    bool LimitReached() const;

    TDataSource *FDataSource = nullptr;
    TKPRecordRange FRecordRange = TKPRecordRange::rrAllRecords;
    int FRangeCount = 0;
    bool FPrintEmpty = false;
};

// A group's break key: the values of its fields, compared as a list (so that "1", "23" and
// "12", "3" differ), or the text of its formula.
using TKPGroupKey = std::vector<std::string>;

class TKPCustomGroup : public TKPCustomPager {
public:
    explicit TKPCustomGroup(TComponent *AOwner);

    const std::string &GetDataFields() const { return FDataFields; }
    void SetDataFields(const std::string &Value);
    const std::string &GetDataFormula() const { return FDataFormula; }
    void SetDataFormula(const std::string &Value);

    TKPOnGetBreakEvent OnGetBreak;
    TKPGroupKey LastKey;        // the key of the current run
    bool BreakDetected = false; // a break was found in this run

    TKPGroupKey GetKey();
    bool CheckBreak();

    void InternalPrint() override; // one run of equal keys
    void ComputeDetail(TObject *Sender) override;

protected:
    void InternalPaintFinish() override;

private:
    // An enclosing group whose key changed: an inner run must end with it.
    bool EnclosingGroupBreaks();
    bool KeyChanged();
    // EndRun on the group's last record when BrokenSet (the data set whose record broke the
    // run) can show it again.
    void EndRunOnLastRecord(TDataSet *BrokenSet);

    std::string FDataFields;
    std::string FDataFormula;
};

class TKPCustomSubDetail : public TKPCustomSkipper {
public:
    explicit TKPCustomSubDetail(TComponent *AOwner);

    TKPBandType GetPositioning() const { return FPositioning; }
    void SetPositioning(TKPBandType Value);

protected:
    void InternalPaintFinish() override;

private:
    TKPBandType FPositioning = TKPBandType::btDetail;
};

class TKPGroup : public TKPCustomGroup {
public:
    using TKPCustomGroup::TKPCustomGroup;
};

class TKPSubDetail : public TKPCustomSubDetail {
public:
    using TKPCustomSubDetail::TKPCustomSubDetail;
};

void RegisterKPSkipperClasses();

} // namespace kp
