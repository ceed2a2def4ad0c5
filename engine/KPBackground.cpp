// Background pictures and degrade effects of the sites. The canvas and the page-surface forms
// share every placement and colour computation; only the final drawing call differs.
#include "engine/KPBackground.h"

#include "engine/KPControl.h"
#include "foundation/KPGraphicSurface.h"
#include "platform/TypInfo.h"

#include <algorithm>
#include <cstdint>

namespace kp {

using A = TKPControlAlign;

// ---------------------------------------------------------------------------------------------
// TKPBackground

TKPBackground::TKPBackground(TKPCustomControl *ASite)
    : FSite(ASite), FPicture(std::make_unique<TPicture>()) {}

TKPBackground::~TKPBackground() = default;

// The pointer is borrowed from FPicture and should not be kept across a change of picture. The
// callers treat nullptr as nothing to draw or measure.
const TGraphic *TKPBackground::Graphic() const {
    const TGraphic *g = FPicture->GetGraphic();
    // An empty (or 0 by 0) graphic counts as none: nothing to place, nothing to scale by.
    if (!g || g->GetEmpty() || g->GetWidth() <= 0 || g->GetHeight() <= 0)
        return nullptr;
    return g;
}

// Places a box of FWidth by FHeight in Rect; alignments that fill a direction take that side from
// Rect instead. With Rect {0, 0, 100, 60} and a 40 x 20 box, faCenter gives {30, 20, 70, 40} and
// faRight gives {60, 0, 100, 60}. Nothing is clipped, so a box larger than Rect sticks out.
TRect TKPBackground::AlignedRect(const TRect &Rect) const {
    const auto [l, t, r, b] = Rect;
    const int w = FWidth;
    const int h = FHeight;
    // Integer division: if 61 pixels are left over, 30 go to the left and 31 to the right.
    const int x = (l + r - w) / 2;
    const int y = (t + b - h) / 2;
    switch (FAlign) {
    case A::faNone:
    case A::faLeftTop:
        return {l, t, l + w, t + h};
    case A::faLeft:
    case A::faLeftMost:
        return {l, t, l + w, b};
    case A::faTop:
        return {l, t, r, t + h};
    case A::faRight:
    case A::faRightMost:
        return {r - w, t, r, b};
    case A::faBottom:
        return {l, b - h, r, b};
    case A::faClient:
        return Rect;
    case A::faRightTop:
        return {r - w, t, r, t + h};
    case A::faLeftBottom:
        return {l, b - h, l + w, b};
    case A::faRightBottom:
        return {r - w, b - h, r, b};
    case A::faCenter:
        return {x, y, x + w, y + h};
    case A::faCenterLeft:
    case A::faClientLeft:
    case A::faLeftOnly:
        return {l, y, l + w, y + h};
    case A::faCenterTop:
    case A::faClientTop:
    case A::faTopOnly:
        return {x, t, x + w, t + h};
    case A::faCenterRight:
    case A::faClientRight:
    case A::faRightOnly:
        return {r - w, y, r, y + h};
    case A::faCenterBottom:
    case A::faClientBottom:
    case A::faBottomOnly:
        return {x, b - h, x + w, b};
    // faHeight fills the height and centres across; faWidth does the reverse.
    case A::faHeight:
        return {x, t, x + w, b};
    case A::faWidth:
        return {l, y, r, y + h};
    }
    // Reached only by a value that matches none of the cases, which is then treated like faClient.
    return Rect;
}

// Used for the aligned and centred arrangements only. Centring ignores FAlign and gives the same
// box as faCenter.
TRect TKPBackground::PlacedRect(const TRect &Rect, const TGraphic &Graphic) const {
    TRect target;
    if (FArrange == TKPImageArrange::baCenter) {
        const int left = (Rect.Left + Rect.Right - FWidth) / 2;
        const int top = (Rect.Top + Rect.Bottom - FHeight) / 2;
        target = {left, top, left + FWidth, top + FHeight};
    } else {
        target = AlignedRect(Rect);
    }
    // FWidth and FHeight still decide the corner, even though the size is then the picture's. A 16
    // x 16 picture with a 40 x 40 box at faRightBottom in {0, 0, 100, 60} starts at (60, 20) and
    // ends at (76, 36). With AutoSize the box normally equals the picture and the two agree.
    if (!FStretch) {
        // The picture at its own size from the chosen top-left corner.
        target.Right = target.Left + Graphic.GetWidth();
        target.Bottom = target.Top + Graphic.GetHeight();
    }
    return target;
}

// Draws the tiles into a bitmap exactly as large as Rect, so tiles that run over the right or
// bottom edge are cut there and do not paint outside the site. An empty Rect gives nullptr, and
// the callers then draw nothing.
std::unique_ptr<TBitmap> TKPBackground::TiledBitmap(const TRect &Rect, const TGraphic &Graphic) const {
    const int bw = Rect.Width();
    const int bh = Rect.Height();
    if (bw <= 0 || bh <= 0)
        return nullptr;
    auto bitmap = std::make_unique<TBitmap>(bw, bh);
    TCanvas *canvas = bitmap->GetCanvas();
    // This is the drawn size only; the step from tile to tile is FWidth and FHeight in either
    // case. An unstretched picture smaller than the step leaves gaps, and a larger one is partly
    // covered by the next tile.
    const int tw = FStretch ? FWidth : Graphic.GetWidth();
    const int th = FStretch ? FHeight : Graphic.GetHeight();
    // Every second row of a distributed arrangement starts half a tile to the left (bricks).
    int shift = 0;
    int y = 0;
    do {
        // With FWidth 40 a shifted row starts at -20, so its first tile shows only its right half
        // and the left edge stays covered.
        int x = -(shift * FWidth) / 2;
        do {
            canvas->StretchDraw(Bounds(x, y, tw, th), &Graphic);
            // The loops end because the step is positive: the size setters clamp to 1, and
            // AdjustSize takes sizes only from a graphic that passed Graphic(). With a width of
            // 100 and a step of 40, tiles go to 0, 40 and 80.
            x += FWidth;
        } while (x <= bw);
        if (FArrange == TKPImageArrange::baDistributed)
            shift = 1 - shift;
        y += FHeight;
    } while (y <= bh);
    return bitmap;
}

// A single picture is drawn straight to its place, while the tiled arrangements go through the
// bitmap. The overload for the page surface follows the same steps, so a change to one belongs in
// the other too.
void TKPBackground::PaintTo(TCanvas &Canvas, const TRect &Rect) {
    const TGraphic *graphic = Graphic();
    if (!graphic)
        return;
    if (FArrange == TKPImageArrange::baAligned || FArrange == TKPImageArrange::baCenter)
        return Canvas.StretchDraw(PlacedRect(Rect, *graphic), graphic);
    if (const auto tiles = TiledBitmap(Rect, *graphic))
        Canvas.StretchDraw(Rect, tiles.get());
}

void TKPBackground::PaintTo(TKPGraphicSurface &Surface, const TRect &Rect) {
    const TGraphic *graphic = Graphic();
    if (!graphic)
        return;
    if (FArrange == TKPImageArrange::baAligned || FArrange == TKPImageArrange::baCenter)
        return Surface.StretchDraw(PlacedRect(Rect, *graphic), graphic);
    if (const auto tiles = TiledBitmap(Rect, *graphic))
        Surface.StretchDraw(Rect, tiles.get());
}

void TKPBackground::Repaint() {
    if (FSite)
        FSite->Invalidate();
}

// Writes the fields directly instead of using the setters, so that the caller repaints once.
// Without a usable graphic the previous size stays.
void TKPBackground::AdjustSize() {
    if (const TGraphic *graphic = Graphic()) {
        FWidth = graphic->GetWidth();
        FHeight = graphic->GetHeight();
    }
}

void TKPBackground::SetAlign(TKPControlAlign Value) {
    if (FAlign == Value)
        return;
    FAlign = Value;
    Repaint();
}

void TKPBackground::SetArrange(TKPImageArrange Value) {
    if (FArrange == Value)
        return;
    FArrange = Value;
    Repaint();
}

// Switching it on adopts the picture's size at once; switching it off keeps the size last in use.
void TKPBackground::SetAutoSize(bool Value) {
    if (FAutoSize == Value)
        return;
    FAutoSize = Value;
    if (Value)
        AdjustSize();
    Repaint();
}

// Clamped before the comparison, so setting 0 when the height is already 1 counts as no change.
// AutoSize is left as it is: a height set by hand lasts until the next picture is assigned or
// AutoSize is switched on again.
void TKPBackground::SetHeight(int Value) {
    Value = std::max(Value, 1);
    if (FHeight == Value)
        return;
    FHeight = Value;
    Repaint();
}

void TKPBackground::SetWidth(int Value) {
    Value = std::max(Value, 1);
    if (FWidth == Value)
        return;
    FWidth = Value;
    Repaint();
}

void TKPBackground::SetStretch(bool Value) {
    if (FStretch == Value)
        return;
    FStretch = Value;
    Repaint();
}

// The content is assigned into the existing FPicture object, which itself stays in place. There is
// no test for an equal picture, so an assignment repaints each time.
void TKPBackground::SetPicture(TPicture *Value) {
    FPicture->Assign(Value);
    if (FAutoSize)
        AdjustSize();
    Repaint();
}

// ---------------------------------------------------------------------------------------------
// TKPDegradeEffect

template <typename F> void TKPDegradeEffect::ForEachStrip(const TRect &Rect, TColor Color, F Fill) const {
    // System colours have to be resolved to real RGB values before their channels can be read.
    const TColor start = ColorToRGB(Color);
    const TColor end = ColorToRGB(FOppositeColor);
    // Any direction other than ddVertical runs from left to right here, ddNone included, so the
    // decision to paint no effect belongs to the caller.
    const bool vertical = FDirection == TKPDegradeDirection::ddVertical;
    // 64-bit arithmetic keeps the rounding sum below from overflowing when the granularity is very
    // large.
    const int64_t extent = vertical ? Rect.Height() : Rect.Width();
    const int64_t g = FGranularity;
    // Rounds up, so a remainder gets a strip of its own: extent 100 with granularity 30 gives 129
    // / 30 = 4 strips. An extent of zero gives no strips, and the division by n below is never
    // reached.
    const int64_t n = (extent + g - 1) / g;
    // Each channel moves from the start towards the end; the last strip stops one step short.
    const auto channel = [](int s, int e, double t) { return s - Round(s * t) + Round(e * t); };
    for (int64_t i = 0; i < n; ++i) {
        // For a channel going from 0 to 255 in 4 strips, t is 0, 0.25, 0.5 and 0.75, and the
        // values are 0, 64, 128 and 191.
        const double t = static_cast<double>(i) / static_cast<double>(n);
        const TColor color =
            RGB(channel(GetRValue(start), GetRValue(end), t), channel(GetGValue(start), GetGValue(end), t),
                channel(GetBValue(start), GetBValue(end), t));
        const int from = static_cast<int>((vertical ? Rect.Top : Rect.Left) + i * g);
        // Cuts the last strip at the edge of Rect; in the example of 100 by 30 it runs from 90 to
        // 100 instead of 120.
        const int to =
            static_cast<int>(std::min<int64_t>(int64_t(from) + g, vertical ? Rect.Bottom : Rect.Right));
        Fill(vertical ? TRect{Rect.Left, from, Rect.Right, to} : TRect{from, Rect.Top, to, Rect.Bottom},
             color);
    }
}

// The canvas's own brush is used and not restored, so it keeps the last strip's colour and the
// solid style afterwards.
void TKPDegradeEffect::PaintTo(TCanvas &Canvas, const TRect &Rect, TColor Color) {
    TBrush *brush = Canvas.GetBrush();
    ForEachStrip(Rect, Color, [&](const TRect &strip, TColor stripColor) {
        brush->SetColor(stripColor);
        brush->SetStyle(TBrushStyle::bsSolid);
        Canvas.FillRect(strip);
    });
}

void TKPDegradeEffect::PaintTo(TKPGraphicSurface &Surface, const TRect &Rect, TColor Color) {
    TBrush *brush = Surface.GetBrush();
    ForEachStrip(Rect, Color, [&](const TRect &strip, TColor stripColor) {
        brush->SetColor(stripColor);
        brush->SetStyle(TBrushStyle::bsSolid);
        Surface.FillRect(strip);
    });
}

void TKPDegradeEffect::Repaint() {
    if (FSite)
        FSite->Invalidate();
}

void TKPDegradeEffect::SetOppositeColor(TColor Value) {
    if (FOppositeColor == Value)
        return;
    FOppositeColor = Value;
    Repaint();
}

void TKPDegradeEffect::SetDirection(TKPDegradeDirection Value) {
    if (FDirection == Value)
        return;
    FDirection = Value;
    Repaint();
}

void TKPDegradeEffect::SetGranularity(int Value) {
    // ForEachStrip divides by this value, so it must not fall below 1.
    Value = std::max(Value, 1);
    if (FGranularity == Value)
        return;
    FGranularity = Value;
    Repaint();
}

// ---------------------------------------------------------------------------------------------
// Registration

void RegisterKPBackgroundClasses() {
    // The initialiser of a local static runs once, so later calls skip the whole registration.
    static const bool done = [] {
        RegisterGraphicsClasses();
        RegisterKPReportTypes();
        // The properties are bound to the ordinary setters, so a value set by name gets the same
        // clamping and repaint as one set in code.
        RegisterClass<TKPBackground, TPersistent>("TKPBackground")
            .Enum("Align", &TKPBackground::GetAlign, &TKPBackground::SetAlign, A::faClient)
            .Enum("Arrange", &TKPBackground::GetArrange, &TKPBackground::SetArrange,
                  TKPImageArrange::baAligned)
            .Bool("AutoSize", &TKPBackground::GetAutoSize, &TKPBackground::SetAutoSize, true)
            .Int("Height", &TKPBackground::GetHeight, &TKPBackground::SetHeight, 40)
            .Bool("Stretch", &TKPBackground::GetStretch, &TKPBackground::SetStretch, false)
            .Int("Width", &TKPBackground::GetWidth, &TKPBackground::SetWidth, 40)
            .Object("Picture", &TKPBackground::GetPicture, &TKPBackground::SetPicture);
        RegisterClass<TKPDegradeEffect, TPersistent>("TKPDegradeEffect")
            .Enum("Direction", &TKPDegradeEffect::GetDirection, &TKPDegradeEffect::SetDirection,
                  TKPDegradeDirection::ddNone)
            .Int("OppositeColor", &TKPDegradeEffect::GetOppositeColor, &TKPDegradeEffect::SetOppositeColor,
                 clBlack)
            .TypeName("TColor")
            .Int("Granularity", &TKPDegradeEffect::GetGranularity, &TKPDegradeEffect::SetGranularity, 1);
        return true;
    }();
    (void)done;
}

} // namespace kp
