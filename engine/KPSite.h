// Sites: report controls that hold other report controls and own a page surface of their own.
// While a report prepares, a site records its children's drawing on its surface and, when it
// closes, throws (copies) that surface into its parent site's at its print position; the report,
// the outermost site, throws into the page that goes into the page store. At design time a site
// paints itself with its design aids (client frame, bounds, centimetre tracks, name tag) and
// places its children with its own aligner (KPSiteAligner.cpp), not the platform's.
//
// Bands and pagers (KPBand.h, KPPager.h) are sites; a panel is a free container that prints with
// the site it sits on.
#pragma once

#include "engine/KPControl.h"
#include "foundation/KPGraphicSurface.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace kp {

class TKPBackground;
class TKPDegradeEffect;
class TKPMargins;

using TKPOnDrawEvent = std::function<void(TObject *Sender, TKPGraphicSurface *Surface, const TRect &Rect)>;

class TKPCustomSite : public TKPCustomControl {
public:
    explicit TKPCustomSite(TComponent *AOwner);
    ~TKPCustomSite() override;

    // --- Property objects (the setters copy) -------------------------------------------------
    TKPBackground *GetBackground() const { return FBackground.get(); }
    void SetBackground(TKPBackground *Value);
    TKPDegradeEffect *GetDegrade() const { return FDegrade.get(); }
    void SetDegrade(TKPDegradeEffect *Value);
    TKPMargins *GetInsideMargins() const { return FInsideMargins.get(); }
    void SetInsideMargins(TKPMargins *Value);
    TKPMargins *GetMargins() const { return FMargins.get(); }
    void SetMargins(TKPMargins *Value);
    // The site's own recording surface, created with the site.
    TKPGraphicSurface *GetSurface() const { return FSurface.get(); }

    // Print position and size in the parent site's surface.
    int PrintLeft = 0;
    int PrintTop = 0;
    int PrintWidth = 0;
    int PrintHeight = 0;
    TKPOnDrawEvent OnDraw;

    // --- Surface life cycle ------------------------------------------------------------------
    // Both are idempotent; opening opens closed parent sites first.
    void OpenSurface();
    void CloseSurface();
    virtual void SurfaceOpening() {}
    virtual void SurfaceBeginDraw(); // prints the static children
    virtual void SurfaceOpened() {}
    virtual void WriteSurface() {}
    virtual void SurfaceEndDraw() {}
    virtual void SurfaceClosed() {}
    virtual void TruncateSurface() {}
    virtual void MarkPrintPosition();
    virtual void ThrowSurface();
    // Fill (or gradient), background picture, host drawing and borders of the site in Rect of S.
    virtual void PrepareBackgroundSurface(TKPGraphicSurface *S, const TRect &Rect);
    void DoOnDraw(TKPGraphicSurface *S, const TRect &Rect);
    // Whether PrepareBackgroundSurface records anything: a fill or gradient, a picture, the
    // host's drawing or a border side.
    bool HasBackground() const;

    // --- Rectangles (pixels) -----------------------------------------------------------------
    // Design time: size > effective > marginal > borders > client. Print time: the same from the
    // print size (the print bounds moved to 0, 0).
    virtual TRect CalcEffectiveRect();
    virtual TRect CalcMarginalPixels();
    TRect CalcMarginalRect();
    TRect CalcBordersPixels() const;
    TRect CalcBordersRect();
    TRect CalcClientPixels() const;
    TRect CalcPrintMarginalRect();
    TRect CalcPrintBordersRect();
    TRect GetClientRect() override;
    TRect CalcPrintSizeRect() override;
    TRect CalcPrintBoundsRect() override;
    TRect CalcPrintClientRect() override;
    void CalcWastedPixels(TRect &Rect) override;
    TRect CalcPrintWastedPixels();
    // The print wasted pixels added side by side over this site and its enclosing pagers.
    TRect CalcPrintWastedPixelsSum();
    // The print position on the page: (PrintLeft, PrintTop) plus the parent sites'.
    TPoint CalcGlobalPrintPosition();
    // The site whose surface this one prints into: the parent site, but for a pager inside a
    // band, which prints after the band into the band's own pager.
    virtual TKPCustomSite *FindPrintParentSite() { return FindParentSite(); }
    TKPGraphicSurface *FindParentSurface() override;
    void SetClientRect(const TRect &Rect) override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

    // --- Printing ----------------------------------------------------------------------------
    bool CanPrint() override;
    void InternalPrint() override; // open, write, close
    void Initialize() override;
    void ComputeDetail(TObject *Sender) override;
    void InternalMeasureHeight() override;
    bool IsStatic() const override { return false; }
    // Repaints the site and, recursively, everything inside it.
    void InvalidateAll();

    // --- Layout (KPSiteAligner.cpp) ----------------------------------------------------------
    // Places the children in Rect by their alignment and anchors.
    void AlignChildren(const TRect &Rect);
    void RealignControls() override;
    void CalcSize(TPoint &Size) override;
    void Loaded() override;
    // The platform's alignment never moves a site's children.
    void AlignControls(TControl * /*AControl*/, TRect & /*Rect*/) override {}
    // The alignment steps, public for the sites that order their children.
    static int AlignWeight(TControl *Control);
    static bool AlignedBefore(TControl *A, TControl *B, TKPControlAlign Kind);
    static bool ControlPrecedes(TControl *A, TControl *B, TKPControlAlign Kind);
    static void InsertInAlignList(std::vector<TControl *> &List, TControl *Control, TKPControlAlign Kind);
    static void SetChildBounds(TControl *Control, const TRect &Rect);

    // Design-time name tag at the top-left corner.
    void Signup(const std::string &Text, bool Big);

protected:
    void InternalPaint() override;
    void InternalPaintFinish() override;
    void DrawBounds() override;
    virtual void DrawClient();
    virtual void DrawBackground(const TRect &Rect);
    void PaintAsCustomSite();
    void DrawTracks();
    // Degrade applies when it has a direction and a colour other than the site's.
    bool DegradeApplies() const;

private:
    // A child with what the aligner asks of it, found once: type tests cost more than placing.
    struct TChildEntry {
        TControl *Control = nullptr;
        TKPCustomControl *Report = nullptr; // a report control, else none (frames, platform controls)
        TKPCustomSite *Site = nullptr;      // a site, else none
    };
    const std::vector<TChildEntry> &ClassifiedChildren();
    TKPControlAlign EntryAlign(const TChildEntry &Entry) const;
    // Whether AlignChildren has anything to do: an aligned child, or anchored ones on a resize.
    bool NeedsAlignment(const std::vector<TChildEntry> &Entries);
    void PlaceAnchored(const std::vector<TControl *> &List);

    std::unique_ptr<TKPBackground> FBackground;
    std::unique_ptr<TKPDegradeEffect> FDegrade;
    std::unique_ptr<TKPMargins> FInsideMargins;
    std::unique_ptr<TKPMargins> FMargins;
    std::unique_ptr<TKPGraphicSurface> FSurface;
    // The size the children were last aligned for: anchors follow the change since then.
    TPoint FAlignedSize{-1, -1};
    std::vector<TChildEntry> FChildEntries;
    // Margins in pixels, kept with the millimetres they came from (the rectangles ask often).
    struct TMarginPixels {
        std::array<double, 4> Millimetres{-1, -1, -1, -1};
        TRect Pixels;
    };
    TRect MarginPixels(const TKPMargins &Margins, TMarginPixels &Cache) const;
    mutable TMarginPixels FMarginPixels;
    mutable TMarginPixels FInsideMarginPixels;
};

// A free container; it prints with the site it sits on (a static control).
class TKPCustomPanel : public TKPCustomSite {
public:
    explicit TKPCustomPanel(TComponent *AOwner);
    bool IsStatic() const override { return true; }
    // Prints the static children only: the enclosing site's walk of its statics has already
    // prepared them, and preparing them again would fire their events twice.
    void SurfaceBeginDraw() override;

protected:
    void DrawBounds() override;
};

class TKPPanel : public TKPCustomPanel {
public:
    using TKPCustomPanel::TKPCustomPanel;
};

// Calls Proc for every child control of Container, entering platform frames.
void ForEachChild(TWinControl *Container, const std::function<void(TControl *)> &Proc);
// Millimetres to pixels at 96 per inch, rounded to the even neighbour.
int MillimetresToPixels(double Millimetres);
// The grey of what the designer shows outside a site's printable or effective area.
constexpr TColor DesignGrey = RGB(244, 244, 244);
// The plain font of the designer's marks and captions on Canvas.
void SetDesignFont(TCanvas &Canvas, const std::string &Name, int Size, TColor Color);

void RegisterKPSiteClasses();

} // namespace kp
