// The system information control: a label whose caption comes from the report itself (the
// preparation date and time, page numbers, record and detail counts, the title, copy numbers and
// the continuation texts of page breaks), placed into the slots of a template. The last page
// number is known only when the preparation ends, so the control prints the page store's macro
// "{LastPageNumber}", which the store replaces wherever a page's text is shown, printed or saved.
#pragma once

#include "engine/KPTextControls.h"

#include <array>
#include <string>

namespace kp {

enum class TKPInfoType {
    itCarbonCopy,
    itDate,
    itDetailCount,
    itFullDate,
    itHour,
    itJunction,
    itLastPageNumber,
    itMend,
    itNow,
    itPageNumber,
    itPagePreview,
    itTitle,
    itRecNo,
    itCopyNo
};

// The names of the kinds shown at design time.
extern const std::array<const char *, 14> KPInfoTypeNames;

// The caption from a template and a value: the template up to its first "|", each TAB-separated
// part of Value in the next "#" slot (or appended when no slot is left); empty when Value holds
// "^CLEAR".
std::string ComposeSystemInfo(const std::string &Text, const std::string &Value);

// Text's two alternative texts: after its first "|" (up to a second one), split at the first ";".
void SplitSystemInfoAlternatives(const std::string &Text, std::string &A, std::string &B);

// A label showing one item of information about the report run (Info) in the Text template.
// The junction shows A (else "Continues...") while the chain goes on and B (else "End") once its
// last report closes; the mend shows A (else "Continuation") once the pager has counted details,
// else B (else nothing).
class TKPCustomSystemInfo : public TKPCustomLabel {
public:
    using TKPCustomLabel::TKPCustomLabel;

    TKPInfoType GetInfo() const { return FInfo; }
    void SetInfo(TKPInfoType Value);
    const std::string &GetText() const { return FText; }
    void SetText(const std::string &Value);

    std::string InternalMakeCaption() override;

private:
    // The value while the report prepares, its parts separated by TAB.
    std::string PreparedValue() const;
    std::string DesignValue() const;
    std::string JunctionText() const;
    std::string MendText() const;

    TKPInfoType FInfo = TKPInfoType::itDate;
    std::string FText;
};

class TKPSystemInfo : public TKPCustomSystemInfo {
public:
    using TKPCustomSystemInfo::TKPCustomSystemInfo;
};

void RegisterKPSystemInfoClasses();

} // namespace kp
