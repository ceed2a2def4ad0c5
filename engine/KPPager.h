// Pagers: band sets that compose pages from their child bands (headers when a page opens, footers
// when it closes, details at the current row, room reserved for footers and summaries, blank
// completion bands, page breaks up the chain of enclosing pagers). Groups, sub-details and the
// report are pagers (KPSkipper.h, KPCustomReport.h).
//
// First form: the class chain and the members the control base reads.
#pragma once

#include "engine/KPBand.h"

namespace kp {

class TKPCustomPager : public TKPCustomBandSet {
public:
    using TKPCustomBandSet::TKPCustomBandSet;

    int DetailCount = 0;          // details printed in the current run
    int CurrentRow = 0;           // row of the pager's surface where the next band goes
    int BandsOnPage = 0;          // computable detail bands on the current page
    bool DataBandPrinted = false; // a detail or summary printed inside this pager on the page
    TKPPagerStatus PagerStatus;   // psCompleting while blank completion copies print
};

} // namespace kp
