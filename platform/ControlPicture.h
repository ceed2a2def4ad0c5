// A window-class control (a label, an edit box, a button, a panel with what it holds) drawn into a
// bitmap as it looks on a form, offscreen. A report prints such a control placed on a band as this
// picture; the control keeps no widget afterwards that it did not have before.
#pragma once

namespace kp {

class TBitmap;
class TControl;

// The control's look at its size into Bitmap (resized to it): through the widget it has on a shown
// form, or one made for the picture and freed after it. False for a control that is no window
// class, has no size, or cannot have widgets (a host's application without them).
bool PaintControlPicture(TControl &Control, TBitmap &Bitmap);

} // namespace kp
