// Test support: a filter that puts nothing out, for the preview's dialogs and window, which list,
// choose and run filters without caring what a run writes.
#pragma once

#include "filters/KPFilters.h"

#include <string>

namespace kp::test {

// A print or save filter (Base) under the display label Label whose steps do nothing.
template <typename Base> class TQuietFilter : public Base {
public:
    explicit TQuietFilter(const std::string &Label) : Base(nullptr) { this->SetDisplayName(Label); }
    ~TQuietFilter() override { this->BeforeDestruction(); }

protected:
    void InternalBeginDoc() override {}
    void InternalEndDoc() override {}
    void InternalNewPage() override {}
    void InternalDrawPage(TKPGraphicSurface *) override {}
};

} // namespace kp::test
