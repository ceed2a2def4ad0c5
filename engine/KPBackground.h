// The two property objects a site (panel, band, pager, report) shows as Background and Degrade:
// a picture placed behind the site's content (aligned, centred or tiled) and a colour gradient
// painted in strips. Both paint on a canvas (the site's design-time view) and record on a page
// surface (printing) with the same rectangles and colours; the site decides when to call them.
#pragma once

#include "engine/KPReportTypes.h"
#include "platform/Graphics.h"

#include <memory>

namespace kp {

class TKPCustomControl;
class TKPGraphicSurface;

class TKPBackground : public TPersistent {
public:
    explicit TKPBackground(TKPCustomControl *ASite);
    ~TKPBackground() override;

    // Paint the picture into Rect; nothing without a graphic or with an empty one.
    void PaintTo(TCanvas &Canvas, const TRect &Rect);
    void PaintTo(TKPGraphicSurface &Surface, const TRect &Rect);

    TKPCustomControl *GetSite() const { return FSite; }
    TKPControlAlign GetAlign() const { return FAlign; }
    void SetAlign(TKPControlAlign Value);
    TKPImageArrange GetArrange() const { return FArrange; }
    void SetArrange(TKPImageArrange Value);
    bool GetAutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    // The tile and box size; at least 1, so tiling always advances.
    int GetHeight() const { return FHeight; }
    void SetHeight(int Value);
    int GetWidth() const { return FWidth; }
    void SetWidth(int Value);
    bool GetStretch() const { return FStretch; }
    void SetStretch(bool Value);
    TPicture *GetPicture() const { return FPicture.get(); }
    void SetPicture(TPicture *Value); // copies

private:
    // The graphic to paint, or null when there is none or it is empty.
    const TGraphic *Graphic() const;
    // Where the graphic goes for the aligned and centred arrangements.
    TRect PlacedRect(const TRect &Rect, const TGraphic &Graphic) const;
    TRect AlignedRect(const TRect &Rect) const;
    // The tiled picture, a bitmap of Rect's size; null for an empty Rect.
    std::unique_ptr<TBitmap> TiledBitmap(const TRect &Rect, const TGraphic &Graphic) const;
    void AdjustSize();
    void Repaint();

    TKPCustomControl *FSite;
    TKPControlAlign FAlign = TKPControlAlign::faClient;
    TKPImageArrange FArrange = TKPImageArrange::baAligned;
    bool FAutoSize = true;
    int FHeight = 40;
    std::unique_ptr<TPicture> FPicture;
    bool FStretch = false;
    int FWidth = 40;
};

class TKPDegradeEffect : public TPersistent {
public:
    explicit TKPDegradeEffect(TKPCustomControl *ASite) : FSite(ASite) {}

    // The gradient from Color (the site's) to OppositeColor, strip by strip.
    void PaintTo(TCanvas &Canvas, const TRect &Rect, TColor Color);
    void PaintTo(TKPGraphicSurface &Surface, const TRect &Rect, TColor Color);

    TKPCustomControl *GetSite() const { return FSite; }
    TColor GetOppositeColor() const { return FOppositeColor; }
    void SetOppositeColor(TColor Value);
    TKPDegradeDirection GetDirection() const { return FDirection; }
    void SetDirection(TKPDegradeDirection Value);
    // The strip width in pixels; at least 1.
    int GetGranularity() const { return FGranularity; }
    void SetGranularity(int Value);

private:
    // Calls Fill(StripRect, StripColor) for every strip.
    template <typename F> void ForEachStrip(const TRect &Rect, TColor Color, F Fill) const;
    void Repaint();

    TKPCustomControl *FSite;
    TColor FOppositeColor = clBlack;
    TKPDegradeDirection FDirection = TKPDegradeDirection::ddNone;
    int FGranularity = 1;
};

void RegisterKPBackgroundClasses();

} // namespace kp
