// The Qt side of the platform graphics, for other platform units only (windows, printers, the
// clipboard): conversions between the framework's colours, pens, brushes and fonts and Qt's, and
// the pixel helpers the canvas is built from. Code outside platform/ includes Graphics.h instead.
#pragma once

#include "Graphics.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>

namespace kp {

// A system colour is resolved first; clNone and clDefault give their low three bytes.
QColor ToQColor(TColor color);
TColor FromQRgb(QRgb rgb);

// The Qt font for a framework font, built once per change of the font. Height in device pixels.
const QFont &ToQFont(const TFont &font);

inline QRect ToQRect(const TRect &r) {
    return QRect(r.Left, r.Top, r.Width(), r.Height());
}
inline TRect FromQRect(const QRect &r) {
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// The bitmap's pixels with the transparent colour turned fully transparent (a copy), or the
// pixels themselves when the bitmap is not transparent.
QImage TransparentImage(const TBitmap &bitmap);

// Stretches image into rect on the canvas (nearest pixel), inside the canvas's clip.
void DrawImage(TCanvas &canvas, const TRect &rect, const QImage &image);

} // namespace kp
