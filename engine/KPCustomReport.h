// The report: the outermost pager and skipper, the component a host binds to data and asks to
// prepare. Preparing walks its records, lets its bands, groups and sub-details print, turns every
// closed report surface into a page of the page store, numbers the pages and records the
// report-wide settings in the store. Reports chain: the followers prepare into the first report's
// store and share its page numbering, progress window and cancel state.
//
// First form: a report at rest, with the members the controls read (its state, print quality,
// design aids, chain, text filter and expressions); preparation follows.
#pragma once

#include "engine/KPSkipper.h"
#include "parser/KPParser.h"
#include "platform/ScopeGuard.h"

#include <string>

namespace kp {

class TKPCustomReport : public TKPCustomSkipper {
public:
    using TKPCustomSkipper::TKPCustomSkipper;

    TKPReportState GetReportState() const { return FReportState; }
    TKPPrintQuality GetPrintQuality() const { return FPrintQuality; }
    void SetPrintQuality(TKPPrintQuality Value) { FPrintQuality = Value; }
    bool GetShowDesigners() const { return FShowDesigners; }
    void SetShowDesigners(bool Value) { FShowDesigners = Value; }
    bool GetShowTracks() const { return FShowTracks; }
    void SetShowTracks(bool Value) { FShowTracks = Value; }
    TKPCustomReport *GetNextReport() const { return FNextReport; }
    TKPCustomReport *GetPriorReport() const { return FPriorReport; }
    bool GetCanceled() const { return FCanceled; }
    TKPExpressionParser *GetExpressionParser() const { return FExpressionParser; }
    void SetExpressionParser(TKPExpressionParser *Value) { FExpressionParser = Value; }

    // The report's text filter, run on every control's text before it prints.
    void DoFilterText(std::string &Text, bool &PrintIt) {
        if (OnFilterText)
            OnFilterText(this, Text, PrintIt);
    }
    // Evaluates Expression for Sender through the linked expression parser; Null without one.
    TVariant Parse(TObject *Sender, const std::string &Expression) {
        if (!FExpressionParser)
            return TVariant::Null();
        TValueGuard<TObject *> sender(ParseSender, Sender);
        return FExpressionParser->Evaluate(Expression);
    }

    TObject *ParseSender = nullptr; // the control whose expression is being evaluated
    TKPBeforeTextEvent OnFilterText;

private:
    TKPReportState FReportState = TKPReportState::rsAbout;
    TKPPrintQuality FPrintQuality = TKPPrintQuality::pqFullFeature;
    bool FShowDesigners = true;
    bool FShowTracks = true;
    bool FCanceled = false;
    TKPCustomReport *FNextReport = nullptr;
    TKPCustomReport *FPriorReport = nullptr;
    TKPExpressionParser *FExpressionParser = nullptr;
};

class TKPReport : public TKPCustomReport {
public:
    using TKPCustomReport::TKPCustomReport;
};

} // namespace kp
