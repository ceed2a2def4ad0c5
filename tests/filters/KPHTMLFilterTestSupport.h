// Helpers shared by the HTML filter's tests: setting a page's pen and brush in one call, as the
// tables of shapes draw them.
#pragma once

#include "foundation/KPGraphicSurface.h"
#include "platform/Graphics.h"

#include <optional>

namespace kp::test {

// A pen of Width and Style in Color, the brush solid in BrushColor or clear.
inline void SetPaint(TKPGraphicSurface &Page, TColor Color, int Width = 1,
                     TPenStyle Style = TPenStyle::psSolid, std::optional<TColor> BrushColor = std::nullopt) {
    Page.GetPen()->SetColor(Color);
    Page.GetPen()->SetWidth(Width);
    Page.GetPen()->SetStyle(Style);
    Page.GetBrush()->SetStyle(BrushColor ? TBrushStyle::bsSolid : TBrushStyle::bsClear);
    if (BrushColor)
        Page.GetBrush()->SetColor(*BrushColor);
}

} // namespace kp::test
