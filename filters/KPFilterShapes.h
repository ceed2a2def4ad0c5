// Shapes as pictures. The HTML and the dot-matrix filters cannot draw ellipses, polygons,
// polylines, single pixels, slanted lines or hatched rectangles in their own terms, so they draw them into a
// white bitmap of the part of the page they show in and write that bitmap as they write pictures. The part
// that shows, of a clip rectangle or of the page, is a rectangle's intersection with it.
#pragma once

#include "foundation/KPGraphicObjects.h"
#include "platform/Graphics.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace kp {

// The part of A inside B; empty (right at or before left, or bottom at or above top) when none.
inline TKPMetaRect IntersectMetaRect(const TKPMetaRect &A, const TKPMetaRect &B) {
    return {std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
            std::min(A.Bottom, B.Bottom)};
}
inline bool IsEmptyMetaRect(const TKPMetaRect &R) {
    return R.Right <= R.Left || R.Bottom <= R.Top;
}

// A page coordinate worked out in 64 bits, cut back to what a canvas takes.
inline int ClampToInt(int64_t Value) {
    return static_cast<int>(std::clamp<int64_t>(Value, INT32_MIN, INT32_MAX));
}

// A 32-bit white bitmap of Area (page pixels) with the shape drawn into it where it lies on the
// page: the pen (colour, style, width unscaled) for every kind, the brush for ellipses, polygons
// and rectangles (and the gaps of a styled line), a pixel as the one pixel in its colour. Null for any other
// kind and for an empty Area.
std::unique_ptr<TBitmap> NewShapeBitmap(const TKPGraphicObject &Object, const TKPMetaRect &Area);

} // namespace kp
