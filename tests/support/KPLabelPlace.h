// Test support: where an automatic label sits once its caption has sized it. The layout tables
// give a label's designed bounds; the label keeps their left (the right edge when it is
// right-aligned) and top, and takes the size its caption needs in its font, as the platform
// measures a label's text.
#pragma once

#include "platform/StdCtrls.h"

namespace kp::test {

inline TRect LabelPlace(const TLabel &Label, const TRect &Designed) {
    const TSize size = LabelTextExtent(*Label.GetFont(), Label.GetCaption());
    const int left =
        Label.GetAlignment() == TAlignment::taRightJustify ? Designed.Right - size.cx : Designed.Left;
    return Bounds(left, Designed.Top, size.cx, size.cy);
}

} // namespace kp::test
