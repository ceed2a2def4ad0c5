// Publishing the properties of the site leaves (panel, band, detail grid, group, sub-detail,
// report): the steps that sites, bands, pagers and skippers share, beside the control steps of
// KPControlPublish.h. Each leaf lists them in its own order.
#pragma once

#include "engine/KPBackground.h"
#include "engine/KPBand.h"
#include "engine/KPControlPublish.h"
#include "engine/KPSkipper.h"
#include "platform/DB.h"

namespace kp {

// Registers the properties of site classes with a class builder through chained steps.
// PublishSite, PublishBand and PublishPager wrap a leaf's builder in the matching publisher, and
// each step passes accessors of T to that builder and returns the publisher for the next call.
// Bands and pagers add their steps to those of sites. Members of a template are compiled only when
// used, so a leaf needs just the accessors of the steps it calls.
template <typename T> class TKPSitePublisher : public TKPControlPublisher<T> {
public:
    using TKPControlPublisher<T>::TKPControlPublisher;

    TKPSitePublisher &Background() {
        // Builder() comes from a base class that depends on T, so it is found only through this->.
        this->Builder().Object("Background", &T::GetBackground, &T::SetBackground);
        return *this;
    }
    TKPSitePublisher &Degrade() {
        this->Builder().Object("Degrade", &T::GetDegrade, &T::SetDegrade);
        return *this;
    }
    TKPSitePublisher &InsideMargins() {
        this->Builder().Object("InsideMargins", &T::GetInsideMargins, &T::SetInsideMargins);
        return *this;
    }
    TKPSitePublisher &Margins() {
        this->Builder().Object("Margins", &T::GetMargins, &T::SetMargins);
        return *this;
    }
    TKPSitePublisher &OnDraw() {
        // OnDraw is published as a field, without getter or setter. The type name is plain text
        // that the compiler does not check against the alias in KPSite.h.
        this->Builder().Event("OnDraw", "TKPOnDrawEvent", &T::OnDraw);
        return *this;
    }
};

// A step returns the class that declares it: after Background() the chain is a TKPSitePublisher
// and Completion() no longer compiles. Band steps therefore come before site steps in one chain,
// or start again from the band publisher.
template <typename T> class TKPBandPublisher : public TKPSitePublisher<T> {
public:
    using TKPSitePublisher<T>::TKPSitePublisher;

    TKPBandPublisher &Completion() {
        this->Builder().Enum("Completion", &T::GetCompletion, &T::SetCompletion, TKPCompletionType::ctNone);
        return *this;
    }
    TKPBandPublisher &Computable() {
        // The default here is true, as for IntegralHeight, while the pagers' ForceMinBands has
        // false.
        this->Builder().Bool("Computable", &T::GetComputable, &T::SetComputable, true);
        return *this;
    }
    TKPBandPublisher &GroupIndex() {
        this->Builder().Int("GroupIndex", &T::GetGroupIndex, &T::SetGroupIndex, 0);
        return *this;
    }
    TKPBandPublisher &IntegralHeight() {
        this->Builder().Bool("IntegralHeight", &T::GetIntegralHeight, &T::SetIntegralHeight, true);
        return *this;
    }
    TKPBandPublisher &PageBreaking() {
        this->Builder().Enum("PageBreaking", &T::GetPageBreaking, &T::SetPageBreaking,
                             TKPPageBreaking::pbNone);
        return *this;
    }
};

template <typename T> class TKPPagerPublisher : public TKPSitePublisher<T> {
public:
    using TKPSitePublisher<T>::TKPSitePublisher;

    TKPPagerPublisher &AllowedBands() {
        this->Builder().Set("AllowedBands", &T::GetAllowedBands, &T::SetAllowedBands, TKPAllowedBands{});
        return *this;
    }
    TKPPagerPublisher &FooterMeasuring() {
        this->Builder().Enum("FooterMeasuring", &T::GetFooterMeasuring, &T::SetFooterMeasuring,
                             TKPFooterMeasuring::fmNone);
        return *this;
    }
    TKPPagerPublisher &ForceMinBands() {
        this->Builder().Bool("ForceMinBands", &T::GetForceMinBands, &T::SetForceMinBands, false);
        return *this;
    }
    TKPPagerPublisher &MaxBands() {
        this->Builder().Int("MaxBands", &T::GetMaxBands, &T::SetMaxBands, 0);
        return *this;
    }
    TKPPagerPublisher &MinBands() {
        this->Builder().Int("MinBands", &T::GetMinBands, &T::SetMinBands, 0);
        return *this;
    }
    // Repeated from the band publisher because neither class derives from the other, and so the
    // chain stays a pager's.
    TKPPagerPublisher &PageBreaking() {
        this->Builder().Enum("PageBreaking", &T::GetPageBreaking, &T::SetPageBreaking,
                             TKPPageBreaking::pbNone);
        return *this;
    }
    // Skippers.
    TKPPagerPublisher &DataSource() {
        this->Builder().Object("DataSource", &T::GetDataSource, &T::SetDataSource);
        return *this;
    }
    // The leaf passes the default itself, so skippers can differ in it.
    TKPPagerPublisher &PrintEmpty(bool Default) {
        this->Builder().Bool("PrintEmpty", &T::GetPrintEmpty, &T::SetPrintEmpty, Default);
        return *this;
    }
    TKPPagerPublisher &RangeCount() {
        // No default is given here; IsNextNRecordRange is handed over as the test for storing the
        // value.
        this->Builder()
            .Int("RangeCount", &T::GetRangeCount, &T::SetRangeCount)
            .Stored(&T::IsNextNRecordRange);
        return *this;
    }
    TKPPagerPublisher &RecordRange() {
        this->Builder().Enum("RecordRange", &T::GetRecordRange, &T::SetRecordRange,
                             TKPRecordRange::rrAllRecords);
        return *this;
    }
    TKPPagerPublisher &DataEvents() {
        // One step publishes three events, so a leaf that calls it must have all three fields.
        this->Builder()
            .Event("OnDataCount", "TKPOnDataCountEvent", &T::OnDataCount)
            .Event("OnDataRecord", "TKPOnDataRecordEvent", &T::OnDataRecord)
            .Event("OnNeedData", "TKPOnNeedDataEvent", &T::OnNeedData);
        return *this;
    }
};

template <typename T> TKPSitePublisher<T> PublishSite(TClassBuilder<T> Builder) {
    return TKPSitePublisher<T>(std::move(Builder));
}

// T is deduced from the builder, which is taken by value and moved on. The publisher returned is a
// temporary: a reference kept from a chain begun on it dangles once the statement ends.
template <typename T> TKPBandPublisher<T> PublishBand(TClassBuilder<T> Builder) {
    return TKPBandPublisher<T>(std::move(Builder));
}

template <typename T> TKPPagerPublisher<T> PublishPager(TClassBuilder<T> Builder) {
    return TKPPagerPublisher<T>(std::move(Builder));
}

} // namespace kp
