// Shapes as pictures. The HTML and the dot-matrix filters cannot draw ellipses, polygons,
// polylines or single pixels in their own terms, so they draw them into a white bitmap of the
// shape's bounds and write that bitmap as they write pictures.
#pragma once

#include "foundation/KPGraphicObjects.h"
#include "platform/Graphics.h"

#include <memory>

namespace kp {

// A 32-bit white bitmap of Object's bounds with the shape drawn into it at the bounds' top-left:
// the pen (colour, style, width unscaled) for every kind, the brush for ellipses and polygons, a
// pixel as a one-pixel line in its colour. Null for any other kind and for empty bounds.
std::unique_ptr<TBitmap> NewShapeBitmap(const TKPGraphicObject &Object);

} // namespace kp
