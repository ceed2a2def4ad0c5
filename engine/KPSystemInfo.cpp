// The system information control: its value from the report run, the design-time names, and the
// placing of the value into its template.
#include "engine/KPSystemInfo.h"

#include "engine/KPBand.h"
#include "engine/KPControlPublish.h"
#include "engine/KPCustomReport.h"
#include "engine/KPPager.h"
#include "engine/KPSkipper.h"
#include "foundation/KPConsts.h"
#include "platform/SysUtils.h"

namespace kp {

// Indexed by the numeric value of TKPInfoType, so the order must follow the enumeration: itRecNo
// is 12 and finds "RecNo". A new kind needs an entry at the same place.
const std::array<const char *, 14> KPInfoTypeNames = {
    "CarbonCopy", "Date", "DetailCount", "FullDate",    "Hour",  "Junction", "LastPageNumber",
    "Mend",       "Now",  "PageNumber",  "PagePreview", "Title", "RecNo",    "CopyNo"};

namespace {

const char *const LastPageMacro = "{LastPageNumber}";
// A value containing this mark empties the whole caption, fixed template text included, which an
// empty value cannot do.
const char *const ClearMark = "^CLEAR";

std::string BracketedName(TKPInfoType Info) {
    return std::string("(") + KPInfoTypeNames[static_cast<size_t>(Info)] + ")";
}

// The first part of Value up to its TAB, taken off Value with the TAB.
std::string TakePart(std::string &Value) {
    // With no TAB, find returns npos: substr takes the whole text and Value becomes empty, which
    // ends the caller's loop.
    const size_t tab = Value.find('\t');
    std::string part = Value.substr(0, tab);
    Value = tab == std::string::npos ? std::string() : Value.substr(tab + 1);
    return part;
}

} // namespace

std::string ComposeSystemInfo(const std::string &Text, const std::string &Value) {
    if (Value.find(ClearMark) != std::string::npos)
        return {};
    // The part after the bar holds the alternative texts and must not show up in the caption.
    std::string result = Text.substr(0, Text.find('|'));
    std::string rest = Value;
    // "Page # of #" with the parts "3" and "{LastPageNumber}" becomes "Page 3 of
    // {LastPageNumber}"; "Page #" becomes "Page 3{LastPageNumber}". The body runs once even for an
    // empty value, so that an unfilled slot does not print its "#".
    do {
        const std::string part = TakePart(rest);
        if (const size_t slot = result.find('#'); slot != std::string::npos)
            result.replace(slot, 1, part);
        else
            result += part;
    } while (!rest.empty());
    return result;
}

void SplitSystemInfoAlternatives(const std::string &Text, std::string &A, std::string &B) {
    const size_t bar = Text.find('|');
    // "#|more;end|note" gives "more;end". Without a second bar the length comes out larger than
    // the text, and substr cuts it to what remains.
    const std::string alternatives =
        bar == std::string::npos ? std::string() : Text.substr(bar + 1, Text.find('|', bar + 1) - bar - 1);
    const size_t semicolon = alternatives.find(';');
    // Without a semicolon the whole text is A and B stays empty. Callers treat an empty
    // alternative as not given and use their default.
    A = alternatives.substr(0, semicolon);
    B = semicolon == std::string::npos ? std::string() : alternatives.substr(semicolon + 1);
}

void TKPCustomSystemInfo::SetInfo(TKPInfoType Value) {
    if (FInfo == Value)
        return;
    FInfo = Value;
    MakeCaption();
}

void TKPCustomSystemInfo::SetText(const std::string &Value) {
    if (FText == Value)
        return;
    FText = Value;
    MakeCaption();
}

std::string TKPCustomSystemInfo::InternalMakeCaption() {
    // The same template serves both modes, so the designer shows the fixed text around a
    // placeholder name.
    return ComposeSystemInfo(FText, IsPreparing() ? PreparedValue() : DesignValue());
}

std::string TKPCustomSystemInfo::DesignValue() const {
    if (!GetFriendlyName().empty())
        return GetFriendlyName();
    // Two parts, as in PreparedValue, so that a template with two slots looks filled at design
    // time too.
    if (FInfo == TKPInfoType::itPagePreview)
        return BracketedName(TKPInfoType::itPageNumber) + "\t" + BracketedName(TKPInfoType::itLastPageNumber);
    return BracketedName(FInfo);
}

std::string TKPCustomSystemInfo::JunctionText() const {
    std::string a, b;
    SplitSystemInfoAlternatives(FText, a, b);
    // The chain's end: its last report closing (the master stays closing while the reports after
    // it run, so its state alone would end every page of those).
    const TKPCustomReport *report = FindParentReport();
    // Without a parent report the chain counts as going on, and the A text is used.
    const bool ending =
        report && !report->GetNextReport() && report->GetReportState() == TKPReportState::rsClosing;
    if (ending)
        return b.empty() ? LS_ReportEndStr : b;
    return a.empty() ? LS_PageBreakStr : a;
}

std::string TKPCustomSystemInfo::MendText() const {
    std::string a, b;
    SplitSystemInfoAlternatives(FText, a, b);
    // The count is read when the caption is made. At zero nothing has been printed that could be
    // continued, so B is used.
    if (RequestParentPager()->DetailCount > 0)
        return a.empty() ? LS_PageMendStr : a;
    // The clear mark, unlike an empty string, also removes the template text around the slot.
    return b.empty() ? ClearMark : b;
}

// Without the band, pager or skipper an item needs, the value is empty.
std::string TKPCustomSystemInfo::PreparedValue() const {
    // Dates and times come from the master's single preparation time, so they agree on all pages;
    // itNow is not the clock at the moment of printing.
    const TDateTime prepared = GetMasterReport()->GetPrepareTime();
    switch (FInfo) {
    case TKPInfoType::itCarbonCopy:
        // CarbonIndex counts from 0, so the first copy shows 1.
        return FindParentBand() ? IntToStr(FindParentBand()->CarbonIndex + 1) : std::string();
    case TKPInfoType::itDate:
        return DateToStr(prepared);
    case TKPInfoType::itDetailCount:
        return FindParentPager() ? IntToStr(FindParentPager()->DetailCount) : std::string();
    case TKPInfoType::itFullDate:
        return FormatDateTime(FormatSettings().LongDateFormat, prepared);
    case TKPInfoType::itHour:
        return TimeToStr(prepared);
    case TKPInfoType::itJunction:
        return JunctionText();
    case TKPInfoType::itLastPageNumber:
        return LastPageMacro;
    case TKPInfoType::itMend:
        return MendText();
    case TKPInfoType::itNow:
        return DateTimeToStr(prepared);
    case TKPInfoType::itPageNumber:
        // The number comes from the master report, whereas the title below is that of the
        // control's own report.
        return IntToStr(GetMasterReport()->GetPageNumber());
    case TKPInfoType::itPagePreview:
        return IntToStr(GetMasterReport()->GetPageNumber()) + "\t" + LastPageMacro;
    case TKPInfoType::itTitle:
        return FindParentReport()->GetTitle();
    case TKPInfoType::itRecNo:
        // A repeated record keeps its RecNo while CopyNo goes up, so the two items together
        // identify each printed repeat.
        return FindParentSkipper() ? IntToStr(FindParentSkipper()->RecNo) : std::string();
    case TKPInfoType::itCopyNo:
        return FindParentSkipper() ? IntToStr(FindParentSkipper()->CopyNo) : std::string();
    }
    return {};
}

void RegisterKPSystemInfoClasses() {
    static const bool done = [] {
        RegisterKPTextControlsClasses();
        // These names must follow the order of TKPInfoType, just like KPInfoTypeNames.
        RegisterEnum<TKPInfoType>("TKPInfoType",
                                  {"itCarbonCopy", "itDate", "itDetailCount", "itFullDate", "itHour",
                                   "itJunction", "itLastPageNumber", "itMend", "itNow", "itPageNumber",
                                   "itPagePreview", "itTitle", "itRecNo", "itCopyNo"});
        RegisterClass<TKPCustomSystemInfo, TKPCustomLabel>("TKPCustomSystemInfo");
        PublishLabel(
            RegisterClass<TKPSystemInfo, TKPCustomSystemInfo>("TKPSystemInfo").Factory(),
            PublishNothing<TKPSystemInfo>,
            [](TClassBuilder<TKPSystemInfo> &b) {
                // The default matches the initial value of FInfo; change both together.
                b.Enum("Info", &TKPSystemInfo::GetInfo, &TKPSystemInfo::SetInfo, TKPInfoType::itDate)
                    .String("Text", &TKPSystemInfo::GetText, &TKPSystemInfo::SetText);
            },
            false);
        return true;
    }();
    (void)done;
}

} // namespace kp
