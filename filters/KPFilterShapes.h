// Shapes as pictures. The HTML and the dot-matrix filters cannot draw ellipses, polygons,
// polylines or single pixels in their own terms, so they draw them into a white bitmap of the
// part of the page they show in and write that bitmap as they write pictures.
#pragma once

#include "foundation/KPGraphicObjects.h"
#include "platform/Graphics.h"

#include <memory>

namespace kp {

// A 32-bit white bitmap of Area (page pixels) with the shape drawn into it where it lies on the
// page: the pen (colour, style, width unscaled) for every kind, the brush for ellipses and
// polygons, a pixel as the one pixel in its colour. Null for any other kind and for an empty Area.
std::unique_ptr<TBitmap> NewShapeBitmap(const TKPGraphicObject &Object, const TKPMetaRect &Area);

} // namespace kp
