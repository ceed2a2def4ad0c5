// Sites: report controls that hold other report controls and own a page surface of their own.
// While a report prepares, a site records its children's drawing on its surface and, when it
// closes, throws that surface into its parent site's at its print position; the report, the
// outermost site, throws into the page that goes into the page store. Bands and pagers
// (KPBand.h, KPPager.h) are sites; a panel is a free container that prints with its band.
//
// First form: the class chain and the members the control base reads; the surface protocol,
// rectangles, design aids and the aligner follow.
#pragma once

#include "engine/KPControl.h"
#include "foundation/KPGraphicSurface.h"

#include <memory>

namespace kp {

class TKPCustomSite : public TKPCustomControl {
public:
    explicit TKPCustomSite(TComponent *AOwner)
        : TKPCustomControl(AOwner), FSurface(std::make_unique<TKPGraphicSurface>()) {}

    // The site's own recording surface, created with the site.
    TKPGraphicSurface *GetSurface() const { return FSurface.get(); }
    bool IsStatic() const override { return false; }

    // Print position and size in the parent site's surface.
    int PrintLeft = 0;
    int PrintTop = 0;
    int PrintWidth = 0;
    int PrintHeight = 0;

private:
    std::unique_ptr<TKPGraphicSurface> FSurface;
};

// A free container; it prints with the site it sits on (a static control).
class TKPCustomPanel : public TKPCustomSite {
public:
    using TKPCustomSite::TKPCustomSite;
    bool IsStatic() const override { return true; }
};

class TKPPanel : public TKPCustomPanel {
public:
    using TKPCustomPanel::TKPCustomPanel;
};

} // namespace kp
