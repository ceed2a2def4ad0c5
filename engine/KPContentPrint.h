// What the content controls (texts, memos, totals, pictures, shapes) share when they place and
// print their content: the metafile codes of a control's alignment and layout, a box placed in a
// rectangle by them, the start of the content's own group on the parent site's page, and the text
// a control sizes and draws when it has no caption of its own. Internal to the engine.
#pragma once

#include "engine/KPControl.h"
#include "foundation/KPGraphicObjects.h"
#include "foundation/KPGraphicSurface.h"
#include "foundation/KPMetaVCL.h"

#include <cstdint>
#include <string>

namespace kp {

inline TKPMetaTextAlignment MetaAlignment(TKPTextAlignment Alignment) {
    return ToMetaTextAlignment(static_cast<int>(Alignment));
}

inline TKPMetaTextAlignment MetaAlignment(const TKPCustomControl &Control) {
    return MetaAlignment(Control.GetAlignment());
}

inline TKPMetaTextLayout MetaLayout(const TKPCustomControl &Control) {
    return ToMetaTextLayout(static_cast<int>(Control.GetLayout()));
}

// The left of a box of Width placed in R by a control's alignment; in 64 bits and clamped, as a
// control may stand at the int limits.
inline int AlignedLeft(TKPTextAlignment Alignment, const TRect &R, int Width) {
    switch (Alignment) {
    case TKPTextAlignment::taRightJustify:
        return ClampToInt(double(R.Right) - Width);
    case TKPTextAlignment::taCenter:
        return ClampToInt(double((int64_t(R.Left) + R.Right - Width) / 2));
    default:
        return R.Left;
    }
}

inline int AlignedTop(TKPTextLayout Layout, const TRect &R, int Height) {
    switch (Layout) {
    case TKPTextLayout::tlCenter:
        return ClampToInt(double((int64_t(R.Top) + R.Bottom - Height) / 2));
    case TKPTextLayout::tlBottom:
        return ClampToInt(double(R.Bottom) - Height);
    default:
        return R.Top;
    }
}

// Starts the content of a control's print: a group of its own on the parent site's page.
inline TKPGraphicSurface &BeginContentGroup(TKPCustomControl &Control) {
    TKPGraphicSurface &surface = *Control.RequestParentSurface();
    surface.CurrentControl = &Control;
    NewGroupId();
    return surface;
}

// The same, with the page in the control's font.
inline TKPGraphicSurface &BeginContent(TKPCustomControl &Control) {
    TKPGraphicSurface &surface = BeginContentGroup(Control);
    surface.SetFont(Control.GetFont());
    return surface;
}

// The text a control sizes and draws: Caption, or the name for an empty caption while the report
// is not preparing.
inline std::string DesignText(const TKPCustomControl &Control, const std::string &Caption) {
    return Caption.empty() && !Control.IsPreparing() ? Control.GetName() : Caption;
}

} // namespace kp
