// Data traversal: skippers walk records and print their pager's details once per record, groups
// repeat their bands while a break key stays the same, sub-details are skippers placed among their
// parent's bands. Records come from a data set through a data source or from the host's events.
//
// First form: the class chain and the members the control base reads.
#pragma once

#include "engine/KPPager.h"

namespace kp {

class TDataSource;

class TKPCustomSkipper : public TKPCustomPager {
public:
    using TKPCustomPager::TKPCustomPager;
    TDataSource *GetDataSource() const { return FDataSource; }

    TKPRecordAction RecordAction = TKPRecordAction::raUseIt; // answer for the current record
    bool Eof = true;
    int RecNo = 0;
    int CopyNo = 0;

private:
    TDataSource *FDataSource = nullptr;
};

class TKPCustomGroup : public TKPCustomPager {
public:
    using TKPCustomPager::TKPCustomPager;
};

class TKPCustomSubDetail : public TKPCustomSkipper {
public:
    using TKPCustomSkipper::TKPCustomSkipper;
    TKPBandType GetPositioning() const { return FPositioning; }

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

} // namespace kp
