// Band sets, bands and detail grids. A band is a horizontal strip of a report (header, title,
// column header, detail, column footer, summary, footer); its pager prints it at the pager's
// current row, deciding about page breaks and cutting a band that does not fit. A detail grid is a
// detail band printed in cells, by rows or by columns.
//
// First form: the class chain and the members the control base reads.
#pragma once

#include "engine/KPSite.h"

namespace kp {

// The common base of bands and pagers.
class TKPCustomBandSet : public TKPCustomSite {
public:
    using TKPCustomSite::TKPCustomSite;
};

class TKPCustomBand : public TKPCustomBandSet {
public:
    using TKPCustomBandSet::TKPCustomBandSet;
    TKPBandType GetBandType() const { return FBandType; }
    int GetGroupIndex() const { return FGroupIndex; }
    int GetCarbonCopies() const { return FCarbonCopies; }

    int CarbonIndex = 0; // 0-based number of the copy being printed

private:
    TKPBandType FBandType = TKPBandType::btDetail;
    int FGroupIndex = 0;
    int FCarbonCopies = 1;
};

class TKPCustomDetailGrid : public TKPCustomBand {
public:
    using TKPCustomBand::TKPCustomBand;
};

class TKPBand : public TKPCustomBand {
public:
    using TKPCustomBand::TKPCustomBand;
};

class TKPDetailGrid : public TKPCustomDetailGrid {
public:
    using TKPCustomDetailGrid::TKPCustomDetailGrid;
};

} // namespace kp
