// Test support: where an automatic label sits once its caption has sized it. The layout tables
// give a label's designed bounds; the label keeps their left (the right edge when it is
// right-aligned) and top, and takes the size its caption needs in its font, measured as the
// platform measures text.
#pragma once

#include "platform/Graphics.h"
#include "platform/StdCtrls.h"

namespace kp::test {

inline TRect LabelPlace(const TLabel &Label, const TRect &Designed) {
    TBitmap measure(1, 1);
    measure.GetCanvas()->GetFont()->Assign(Label.GetFont());
    const TSize size = measure.GetCanvas()->TextExtent(Label.GetCaption().empty() ? " " : Label.GetCaption());
    const int width = Label.GetCaption().empty() ? 0 : size.cx;
    const int left =
        Label.GetAlignment() == TAlignment::taRightJustify ? Designed.Right - width : Designed.Left;
    return Bounds(left, Designed.Top, width, size.cy);
}

} // namespace kp::test
