// The small property objects that report controls own and the designer shows as expandable
// properties: the frame of every control (TKPBorders), millimetre margins of sites and barcodes
// (TKPMargins), the paper of a report (TKPPageSetup) and bounds in real units kept with the form
// (TKPRealBounds). Each keeps a reference to its owner and, after a change that affects the
// owner's size or look, asks it to adjust its bounds and repaint. Borders also ask the owner's
// master report whether non-fixed sides print (its print quality).
#pragma once

#include "engine/KPReportTypes.h"
#include "foundation/KPTypes.h"
#include "platform/Graphics.h"

namespace kp {

class TKPCustomControl;
class TKPCustomReport;
class TKPGraphicSurface;

class TKPBorders : public TPersistent {
public:
    explicit TKPBorders(TKPCustomControl *AParentControl) : FParentControl(AParentControl) {}
    // Copies the sides, flags, width, colour and style; the owner stays this object's own.
    void Assign(TPersistent *Source) override;

    // Design-time frame on a canvas and the run-time frame recorded on a page: the same sides.
    void PaintTo(TCanvas &Canvas, const TRect &Rect);
    void PaintTo(TKPGraphicSurface &Surface, const TRect &Rect);

    // Whether a side is drawn now: wanted, and fixed or printed by a full-feature master report.
    // Every size and client-rectangle calculation uses these, not the Draw flags.
    bool CanDrawLeft() const { return FDrawLeft && CanDraw(FDrawLeft, FFixedLeft); }
    bool CanDrawTop() const { return FDrawTop && CanDraw(FDrawTop, FFixedTop); }
    bool CanDrawRight() const { return FDrawRight && CanDraw(FDrawRight, FFixedRight); }
    bool CanDrawBottom() const { return FDrawBottom && CanDraw(FDrawBottom, FFixedBottom); }
    // Width (a drawn side's thickness) per side that is drawn now, 0 elsewhere and everywhere
    // when Width is 0 or less; Extra is added to every drawn side.
    TRect DrawnSides(int Extra) const {
        // Most controls draw no side: nothing to ask the master report.
        if (FWidth <= 0 || !(FDrawLeft || FDrawTop || FDrawRight || FDrawBottom))
            return {};
        return DrawnSidesOf(Extra);
    }

    TKPCustomControl *GetParentControl() const { return FParentControl; }
    void SetParentControl(TKPCustomControl *Value);
    TKPBorderSides GetSides() const { return FSides; }
    void SetSides(TKPBorderSides Value);
    bool IsCustom() const { return FSides == TKPBorderSides::sdCustom; }
    bool GetDrawLeft() const { return FDrawLeft; }
    void SetDrawLeft(bool Value) { SetDraw(FDrawLeft, FFixedLeft, Value); }
    bool GetDrawTop() const { return FDrawTop; }
    void SetDrawTop(bool Value) { SetDraw(FDrawTop, FFixedTop, Value); }
    bool GetDrawRight() const { return FDrawRight; }
    void SetDrawRight(bool Value) { SetDraw(FDrawRight, FFixedRight, Value); }
    bool GetDrawBottom() const { return FDrawBottom; }
    void SetDrawBottom(bool Value) { SetDraw(FDrawBottom, FFixedBottom, Value); }
    bool GetFixedLeft() const { return FFixedLeft; }
    void SetFixedLeft(bool Value) { SetFixed(FFixedLeft, Value, &TKPBorders::SetDrawLeft, FDrawLeft); }
    bool GetFixedTop() const { return FFixedTop; }
    void SetFixedTop(bool Value) { SetFixed(FFixedTop, Value, &TKPBorders::SetDrawTop, FDrawTop); }
    bool GetFixedRight() const { return FFixedRight; }
    void SetFixedRight(bool Value) { SetFixed(FFixedRight, Value, &TKPBorders::SetDrawRight, FDrawRight); }
    bool GetFixedBottom() const { return FFixedBottom; }
    void SetFixedBottom(bool Value) {
        SetFixed(FFixedBottom, Value, &TKPBorders::SetDrawBottom, FDrawBottom);
    }
    int GetWidth() const { return FWidth; }
    void SetWidth(int Value);
    TColor GetColor() const { return FColor; }
    void SetColor(TColor Value);
    TBrushStyle GetStyle() const { return FStyle; }
    void SetStyle(TBrushStyle Value);

private:
    bool CanDraw(bool Draw, bool Fixed) const;
    TRect DrawnSidesOf(int Extra) const;
    void SetDraw(bool &Draw, bool &Fixed, bool Value);
    void SetFixed(bool &Fixed, bool Value, void (TKPBorders::*SetDrawSide)(bool), bool Draw);
    void CheckSides();
    void AdjustOwner();
    void Repaint();
    // Calls Fill(Left, Top, Right, Bottom) for every side drawn now, in the order left, top,
    // right, bottom.
    template <typename F> void ForEachSide(const TRect &Rect, F Fill) const;

    TKPCustomControl *FParentControl;
    bool FDrawLeft = false;
    bool FDrawTop = false;
    bool FDrawRight = false;
    bool FDrawBottom = false;
    int FWidth = 1;
    TColor FColor = clBlack;
    TBrushStyle FStyle = TBrushStyle::bsSolid;
    TKPBorderSides FSides = TKPBorderSides::sdNone;
    bool FFixedLeft = false;
    bool FFixedTop = false;
    bool FFixedRight = false;
    bool FFixedBottom = false;
};

// Millimetre margins. The four values reach the form file only through DefineProperties, each
// only when it differs from its default (a report's 10 mm are not written, a site's 0 are not).
class TKPMargins : public TPersistent {
public:
    explicit TKPMargins(TKPCustomControl *AParentControl) : FParentControl(AParentControl) {}
    // From another margins object, through the setters; any other source raises.
    void Assign(TPersistent *Source) override;
    void DefineProperties(TFiler *Filer) override;
    // Sets the margins and their defaults; the owner is not adjusted.
    void SetDefaults(double Left, double Top, double Right, double Bottom);

    TKPCustomControl *GetParentControl() const { return FParentControl; }
    double GetLeftMargin() const { return FLeftMargin; }
    void SetLeftMargin(double Value) { SetMargin(FLeftMargin, Value); }
    double GetTopMargin() const { return FTopMargin; }
    void SetTopMargin(double Value) { SetMargin(FTopMargin, Value); }
    double GetRightMargin() const { return FRightMargin; }
    void SetRightMargin(double Value) { SetMargin(FRightMargin, Value); }
    double GetBottomMargin() const { return FBottomMargin; }
    void SetBottomMargin(double Value) { SetMargin(FBottomMargin, Value); }

private:
    void SetMargin(double &Field, double Value);

    TKPCustomControl *FParentControl;
    double FLeftMargin = 0;
    double FTopMargin = 0;
    double FRightMargin = 0;
    double FBottomMargin = 0;
    double FDefaultLeft = 0;
    double FDefaultTop = 0;
    double FDefaultRight = 0;
    double FDefaultBottom = 0;
};

// The paper of a report: a named size from the paper table, or a custom size in millimetres.
class TKPPageSetup : public TPersistent {
public:
    // The owner is remembered as the report to adjust when it is one.
    explicit TKPPageSetup(TComponent *AOwner);
    // Size, orientation, width and height through the setters, then ForceEmulation.
    void Assign(TPersistent *Source) override;

    TKPCustomReport *GetOwnerReport() const { return FOwnerReport; }
    TKPPaperSize GetPaperSize() const { return FPaperSize; }
    void SetPaperSize(TKPPaperSize Value);
    TKPPageOrientation GetOrientation() const { return FOrientation; }
    void SetOrientation(TKPPageOrientation Value);
    // Written only for a custom size, and only above 0 (a page cannot be negative).
    double GetPaperWidth() const { return FPaperWidth; }
    void SetPaperWidth(double Value) { SetDimension(FPaperWidth, Value); }
    double GetPaperHeight() const { return FPaperHeight; }
    void SetPaperHeight(double Value) { SetDimension(FPaperHeight, Value); }
    bool IsCustomPaperSize() const { return FPaperSize == TKPPaperSize::fpCustom; }
    bool GetForceEmulation() const { return FForceEmulation; }
    void SetForceEmulation(bool Value) { FForceEmulation = Value; }
    // The sheet as the orientation turns it.
    double GetOrientedWidth() const;
    void SetOrientedWidth(double Value);
    double GetOrientedHeight() const;
    void SetOrientedHeight(double Value);

private:
    bool IsLandscape() const { return FOrientation == TKPPageOrientation::poLandscape; }
    void SetDimension(double &Field, double Value);
    void AdjustOwner();

    TKPCustomReport *FOwnerReport = nullptr;
    double FPaperHeight;
    double FPaperWidth;
    TKPPaperSize FPaperSize = TKPPaperSize::fpA4;
    TKPPageOrientation FOrientation = TKPPageOrientation::poPortrait;
    bool FForceEmulation = false;
};

// Bounds in real units, saved with the form; they change neither layout nor printing.
class TKPRealBounds : public TPersistent {
public:
    explicit TKPRealBounds(TKPCustomControl *AParentControl) : FParentControl(AParentControl) {}
    void Assign(TPersistent *Source) override;

    TKPCustomControl *GetParentControl() const { return FParentControl; }
    TKPRealBoundsUnit GetUsedUnit() const { return FUsedUnit; }
    void SetUsedUnit(TKPRealBoundsUnit Value) { FUsedUnit = Value; }
    double GetLeft() const { return FLeft; }
    void SetLeft(double Value) { FLeft = Value; }
    double GetTop() const { return FTop; }
    void SetTop(double Value) { FTop = Value; }
    double GetWidth() const { return FWidth; }
    void SetWidth(double Value) { FWidth = Value; }
    double GetHeight() const { return FHeight; }
    void SetHeight(double Value) { FHeight = Value; }

private:
    TKPCustomControl *FParentControl;
    TKPRealBoundsUnit FUsedUnit = TKPRealBoundsUnit::buNone;
    double FLeft = 0;
    double FTop = 0;
    double FHeight = 0;
    double FWidth = 0;
};

// Publishes the four classes and the paper enumerations with the class registry.
void RegisterKPReportPropsClasses();

} // namespace kp
