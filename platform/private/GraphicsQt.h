// The Qt side of the platform graphics, for other platform units only (windows, printers, the
// clipboard): conversions between the framework's colours, pens, brushes and fonts and Qt's, and
// the pixel helpers the canvas is built from. Code outside platform/ includes Graphics.h instead.
#pragma once

#include "platform/Graphics.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <array>
#include <memory>

namespace kp {

// A system colour is resolved first; clNone and clDefault give their low three bytes.
QColor ToQColor(TColor color);
TColor FromQRgb(QRgb rgb);

// The Qt font for a framework font, built once per change of the font (safe from several threads
// on one font). Height in device pixels.
QFont ToQFont(const TFont &font);

// A face's metrics on a screen device, measured once per face: the advances of the printable
// ASCII characters (AsciiFirst to AsciiLast) and the line height, in pixels.
inline constexpr char AsciiFirst = ' ';
inline constexpr char AsciiLast = '~';
using TAsciiAdvances = std::array<int, AsciiLast - AsciiFirst + 1>;
struct TScreenMetrics {
    TAsciiAdvances Advances;
    int Height = 0;
};
std::shared_ptr<const TScreenMetrics> ScreenMetrics(const TFont &font);

// Qt keeps a rectangle's width in an int and its raster engine wants far smaller coordinates, so
// edges are held within this bound: every width fits, and no device comes near it.
inline constexpr int QtCoordLimit = 1 << 24;

inline int ToQtCoord(int value) {
    return std::clamp(value, -QtCoordLimit, QtCoordLimit);
}

// By the corners (Right and Bottom exclusive), each edge held within the bound; an empty rectangle
// stays empty.
inline QRect ToQRect(const TRect &r) {
    return QRect(QPoint(ToQtCoord(r.Left), ToQtCoord(r.Top)),
                 QPoint(ToQtCoord(r.Right) - 1, ToQtCoord(r.Bottom) - 1));
}
inline TRect FromQRect(const QRect &r) {
    return {r.left(), r.top(), ClampToInt(r.right() + 1.0), ClampToInt(r.bottom() + 1.0)};
}

// The bitmap's pixels with the transparent colour turned fully transparent (a copy), or the
// pixels themselves when the bitmap is not transparent.
QImage TransparentImage(const TBitmap &bitmap);

// Stretches image into rect on the canvas (nearest pixel), inside the canvas's clip.
void DrawImage(TCanvas &canvas, const TRect &rect, const QImage &image);

} // namespace kp
