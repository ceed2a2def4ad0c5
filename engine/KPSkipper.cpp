// Data traversal: the record state machine of skippers (first, next, ignored, repeated and blank
// records, record ranges), the record loop of sub-details, and groups with their break keys.
#include "engine/KPSkipper.h"

#include "engine/KPCustomReport.h"
#include "engine/KPSitePublish.h"
#include "foundation/KPConsts.h"
#include "platform/DB.h"
#include "platform/ScopeGuard.h"

namespace kp {

// --- Skippers ----------------------------------------------------------------------------------

TKPCustomSkipper::~TKPCustomSkipper() {
    // Runs while this class's fields and its Notification override still exist; by the time the
    // base destructor starts, both are gone.
    BeforeDestruction();
}

// The source is not owned here. The free notification lets Notification clear the pointer when the
// source is destroyed first, so swapping sources must drop the old registration and make a new
// one.
void TKPCustomSkipper::SetDataSource(TDataSource *Value) {
    if (Value == FDataSource)
        return;
    if (FDataSource)
        FDataSource->RemoveFreeNotification(this);
    FDataSource = Value;
    if (Value)
        Value->FreeNotification(this);
}

void TKPCustomSkipper::Notification(TComponent *AComponent, TOperation Operation) {
    TKPCustomPager::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FDataSource)
        FDataSource = nullptr;
}

TDataSet *TKPCustomSkipper::ActiveDataSet() const {
    TDataSet *set = FDataSource ? FDataSource->GetDataSet() : nullptr;
    return set && set->GetActive() ? set : nullptr;
}

int TKPCustomSkipper::DataCount() {
    // The host's count replaces the data set's record count entirely. A handler that leaves count
    // alone answers 0, as does a skipper with no handler and no active data set.
    if (OnDataCount) {
        int count = 0;
        OnDataCount(this, count);
        return count;
    }
    TDataSet *set = ActiveDataSet();
    return set ? set->GetRecordCount() : 0;
}

bool TKPCustomSkipper::Fetch(bool First) {
    // An assigned data source settles the matter: when its set is missing or inactive there are no
    // records, and OnNeedData is not consulted.
    if (FDataSource) {
        TDataSet *set = ActiveDataSet();
        if (!set)
            return false;
        // Only rrAllRecords rewinds. The other ranges start from the record on which the data set
        // already stands, so the caller's position matters for them.
        if (!First)
            set->Next();
        else if (FRecordRange == TKPRecordRange::rrAllRecords)
            set->First();
        return !set->Eof();
    }
    // The host gets the same question for the first record and for later ones. Without a handler
    // the answer stays false and the run is empty.
    bool more = false;
    if (OnNeedData)
        OnNeedData(this, more);
    return more;
}

bool TKPCustomSkipper::LimitReached() const {
    // RecNo is already the number of the record about to be offered. With FRangeCount 3, RecNo 3
    // still prints and RecNo 4 ends the range; with 0, the first record is already past it.
    return FRecordRange == TKPRecordRange::rrNextN && RecNo > FRangeCount;
}

void TKPCustomSkipper::OfferRecord() {
    for (;;) {
        // Reset before each question, so a record is used unless the handler says otherwise and no
        // answer carries over from the record before.
        RecordAction = TKPRecordAction::raUseIt;
        if (OnDataRecord)
            OnDataRecord(this, RecNo, CopyNo, Eof, RecordAction);
        // The handler is also called once the data has ended, with Eof true. Its answer cannot
        // prolong the loop then, because Eof is tested first.
        if (Eof || RecordAction != TKPRecordAction::raIgnoreIt)
            return;
        // The ignored record is skipped without being counted.
        Eof = !Fetch(false) || FRecordRange == TKPRecordRange::rrCurrentOnly || LimitReached();
    }
}

// Counters are set before Fetch and LimitReached because the limit test reads RecNo. Moved is
// cleared last, so that positioning on the first record does not count as a step made by a detail.
void TKPCustomSkipper::DataFirst() {
    RecNo = 1;
    CopyNo = 1;
    Eof = !Fetch(true) || LimitReached();
    OfferRecord();
    Moved = false;
}

void TKPCustomSkipper::DataNext() {
    // The answer given for the record being left decides how to step, and OfferRecord overwrites
    // it below. For example, raUseAndRetain at RecNo 5, CopyNo 1 leads to RecNo 5, CopyNo 2;
    // raUseIt then leads to RecNo 6, CopyNo 1. Blank records leave RecNo as it is, so they do not
    // use up a rrNextN range.
    const TKPRecordAction last = RecordAction;
    CopyNo = last == TKPRecordAction::raUseAndRetain ? CopyNo + 1 : 1;
    if (last == TKPRecordAction::raUseIt)
        RecNo += 1;
    const bool retained =
        last == TKPRecordAction::raUseAndRetain || last == TKPRecordAction::raBlankAndRetain;
    // A retained record short-circuits the fetch, so the data set stays where it is and the same
    // record is offered again.
    const bool more = retained || Fetch(false);
    Eof = !more || FRecordRange == TKPRecordRange::rrCurrentOnly || LimitReached();
    OfferRecord();
    Moved = true;
}

void TKPCustomSkipper::PrintRecords(const TKPCustomReport &Report) {
    // A cancel reaches the chain's first report (its progress window, or Cancel on any report of
    // the chain): a follower's loops test that one, or they would read all their data first.
    while (!Eof && !Report.GetChainCanceled()) {
        // Details such as groups call DataNext themselves. The flag shows whether that happened
        // during PrintDetails; stepping again would skip the record they left current.
        Moved = false;
        PrintDetails();
        if (!Moved)
            DataNext();
    }
}

// Has to follow the record loop, when DetailCount is settled, and precede EndRun, as InternalPrint
// does.
void TKPCustomSkipper::PrintAnything() {
    if (!FPrintEmpty || DetailCount != 0)
        return;
    OpenSurface();
    PrintEmptySkippers();
}

void TKPCustomSkipper::InternalPrint() {
    TKPCustomReport *report = RequestParentReport();
    BreakPageBeforeRun(*report);
    BeginRun();
    DataFirst();
    PrintRecords(*report);
    PrintAnything();
    EndRun();
    BreakPageAfterRun(*report);
}

// --- Groups ------------------------------------------------------------------------------------

TKPCustomGroup::TKPCustomGroup(TComponent *AOwner) : TKPCustomPager(AOwner) {
    SetAutoTrunc(true);
    SetHeight(64);
}

// Fields and formula exclude each other: setting one to a non-empty text clears the other. Setting
// an empty text leaves the other alone, so the order in which the two are assigned does no harm
// when one is empty.
void TKPCustomGroup::SetDataFields(const std::string &Value) {
    FDataFields = Value;
    if (!Value.empty())
        FDataFormula.clear();
}

void TKPCustomGroup::SetDataFormula(const std::string &Value) {
    FDataFormula = Value;
    if (!Value.empty())
        FDataFields.clear();
}

// Without an active data set the key is empty, even with a formula. Two empty keys are equal, so
// such a group breaks on its own only through OnGetBreak.
TKPGroupKey TKPCustomGroup::GetKey() {
    TKPCustomSkipper *skipper = RequestParentSkipper();
    TDataSource *source = skipper->GetDataSource();
    TDataSet *set = source ? source->GetDataSet() : nullptr;
    if (!set || !set->GetActive())
        return {};
    if (!FDataFormula.empty())
        return {VarToStr(RequestParentReport()->Parse(this, FDataFormula))};
    TKPGroupKey key;
    size_t start = 0;
    // Splits at semicolons and skips empty names: "A;;B" gives the values of A and B. The test is
    // <= so that an end on the last character still finishes cleanly: for "A;B" start goes 0, 2, 4
    // and the loop ends.
    while (start <= FDataFields.size()) {
        size_t end = FDataFields.find(';', start);
        if (end == std::string::npos)
            end = FDataFields.size();
        const std::string name = FDataFields.substr(start, end - start);
        start = end + 1;
        if (name.empty())
            continue;
        const TField *field = set->FindField(name);
        if (!field)
            throw Exception(LS_NotFoundStr + ": " + GetName() + ".DataField \"" + name + "\"");
        key.push_back(field->GetAsString());
    }
    return key;
}

// Compares without storing the key, so an inner group can ask this while the outer group still
// finds the change in its own CheckBreak.
bool TKPCustomGroup::KeyChanged() {
    return GetKey() != LastKey;
}

bool TKPCustomGroup::EnclosingGroupBreaks() {
    // With an outer key going from "A" to "B" while the inner key stays "1", the inner run still
    // has to end. Groups with an OnGetBreak handler are passed over, so their handler is not
    // called on behalf of an inner group.
    for (TKPCustomGroup *group = FindParentGroup(); group; group = group->FindParentGroup())
        if (group->GetEnabled() && !group->OnGetBreak && group->KeyChanged())
            return true;
    return false;
}

bool TKPCustomGroup::CheckBreak() {
    bool answer = false;
    if (!GetEnabled()) {
        // A disabled group has no break of its own and hands the question to the group around it,
        // whose LastKey and BreakDetected change as a result.
        TKPCustomGroup *outer = FindParentGroup();
        answer = outer && outer->CheckBreak();
    } else if (OnGetBreak) {
        OnGetBreak(this, answer);
        answer = answer || EnclosingGroupBreaks();
    } else {
        TKPGroupKey key = GetKey();
        answer = key != LastKey || EnclosingGroupBreaks();
        // Storing the new key means that a second call on the same record no longer sees this
        // group's change; BreakDetected is what keeps the answer.
        LastKey = std::move(key);
    }
    BreakDetected = answer;
    return answer;
}

void TKPCustomGroup::InternalPrint() {
    TKPCustomReport *report = RequestParentReport();
    TKPCustomSkipper *skipper = RequestParentSkipper();
    BreakPageBeforeRun(*report);
    BeginRun();
    LastKey = GetKey();
    bool broke = false;
    // For keys A, A, B the first record prints untested, since LastKey was just taken from it, the
    // second compares equal, and B ends the run.
    for (bool first = true; !skipper->Eof && !report->GetChainCanceled(); first = false) {
        BreakDetected = false;
        // The record that breaks stays current for the group's next run.
        if (!first && CheckBreak()) {
            broke = true;
            break;
        }
        // Cleared only after the break test. On a break Moved therefore stays true from the last
        // DataNext, and the loop around this group does not step past the record that broke.
        skipper->Moved = false;
        PrintDetails();
        // CheckBreak may have run on this group during PrintDetails, asked by a disabled inner
        // group. LastKey then already holds the new key, so comparing again would miss the break.
        if (BreakDetected) {
            broke = true;
            break;
        }
        if (!skipper->Moved)
            skipper->DataNext();
    }
    // When the data ran out or the chain was cancelled, no record broke the run, so there is
    // nothing to look back from.
    EndRunOnLastRecord(broke ? skipper->ActiveDataSet() : nullptr);
    BreakPageAfterRun(*report);
}

void TKPCustomGroup::EndRunOnLastRecord(TDataSet *BrokenSet) {
    // The closing bands (and headers repeated where they move to a new page) belong to the group
    // that ends: they read its last record, and the record that broke comes back for the next run.
    const bool lookedBack = BrokenSet && BrokenSet->BeginLookBack();
    // The guard restores the breaking record even if EndRun throws, and does nothing when the look
    // back did not start.
    ScopeExit back([&] {
        if (lookedBack)
            BrokenSet->EndLookBack();
    });
    EndRun();
}

// Passes the detail on to the enclosing pager as well. Nested groups repeat this, so a detail
// printed in the innermost group reaches the pagers around it.
void TKPCustomGroup::ComputeDetail(TObject *Sender) {
    TKPCustomPager::ComputeDetail(Sender);
    if (TKPCustomPager *pager = FindParentPager())
        pager->ComputeDetail(Sender);
}

void TKPCustomGroup::InternalPaintFinish() {
    TKPCustomPager::InternalPaintFinish();
    const TKPCustomReport *report = FindParentReport();
    if (!report || report->GetShowDesigners())
        Signup("Group " + GetName(), false);
}

// --- Sub-details -------------------------------------------------------------------------------

TKPCustomSubDetail::TKPCustomSubDetail(TComponent *AOwner) : TKPCustomSkipper(AOwner) {
    SetAutoTrunc(true);
    SetHeight(64);
}

void TKPCustomSubDetail::SetPositioning(TKPBandType Value) {
    // An unchanged value returns before the realign and repaint.
    if (Value == FPositioning)
        return;
    FPositioning = Value;
    Realign();
    Invalidate();
}

void TKPCustomSubDetail::InternalPaintFinish() {
    TKPCustomSkipper::InternalPaintFinish();
    const TKPCustomReport *report = FindParentReport();
    if (!report || report->GetShowDesigners())
        Signup("SubDetail " + GetName(), false);
}

// --- Registration ------------------------------------------------------------------------------

void RegisterKPSkipperClasses() {
    // The static's initializer runs the registration once, however often this function is called.
    // Pager classes come first because the classes below name TKPCustomPager as their base.
    static const bool done = [] {
        RegisterKPPagerClasses();
        RegisterDBClasses();
        RegisterClass<TKPCustomSkipper, TKPCustomPager>("TKPCustomSkipper");
        RegisterClass<TKPCustomGroup, TKPCustomPager>("TKPCustomGroup");
        RegisterClass<TKPCustomSubDetail, TKPCustomSkipper>("TKPCustomSubDetail");

        auto g = PublishPager(RegisterClass<TKPGroup, TKPCustomGroup>("TKPGroup").Factory());
        g.AllowedBands().Background();
        g.Borders().Color().Constraints();
        g.Builder()
            .String("DataFields", &TKPGroup::GetDataFields, &TKPGroup::SetDataFields)
            .TypeName("TKPDataFieldsProperty")
            .String("DataFormula", &TKPGroup::GetDataFormula, &TKPGroup::SetDataFormula);
        g.Degrade();
        g.Enabled().Font();
        g.FooterMeasuring().ForceMinBands();
        g.FriendlyName();
        g.InsideMargins().Margins();
        g.MaxBands().MinBands().PageBreaking();
        g.ParentColor().ParentFont().RealBounds().Transparent().Visible().AfterPrint().BeforePrint();
        g.Builder().Event("OnGetBreak", "TKPOnGetBreakEvent", &TKPGroup::OnGetBreak);

        using S = TKPSubDetail;
        auto s = PublishPager(RegisterClass<S, TKPCustomSubDetail>("TKPSubDetail").Factory());
        s.AllowedBands().Background();
        s.Borders().Color().Constraints();
        s.DataSource().Degrade();
        s.Font();
        s.FooterMeasuring().ForceMinBands();
        s.FriendlyName();
        s.InsideMargins().Margins();
        s.MaxBands().MinBands().PageBreaking();
        s.ParentColor().ParentFont();
        // The default given here equals the initial value of FPositioning; keep the two in step.
        s.Builder().Enum("Positioning", &S::GetPositioning, &S::SetPositioning, TKPBandType::btDetail);
        s.PrintEmpty(false).RangeCount();
        s.RealBounds();
        s.RecordRange();
        s.Transparent().Visible().AfterPrint().BeforePrint();
        s.DataEvents();
        return true;
    }();
    (void)done;
}

} // namespace kp
