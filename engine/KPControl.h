// The base of every report element. A report control lives two lives: on a form it paints itself
// on its own canvas (colour, borders, content, the designer's marks); while its report prepares it
// never paints, and the engine instead asks it whether it prints (CanPrint: the host's events and
// the caption), then to print (Print: drawing objects recorded on the page surface of its nearest
// parent site). The base also carries the layout every element shares: 27 alignments inside the
// parent site, anchors, auto size around an anchored edge, growth of the parent site, holders
// that a control follows, fixed sizes and size constraints (the operations are in
// KPControlLayout.cpp). Sites (KPSite.h) and content controls (KPTextControls.h, ...) override
// the virtual steps.
#pragma once

#include "engine/KPReportTypes.h"
#include "platform/Controls.h"
#include "platform/Variants.h"

#include <memory>
#include <string>
#include <vector>

namespace kp {

class TKPGraphicSurface;
class TKPBorders;
class TKPRealBounds;
class TKPCustomSite;
class TKPCustomBand;
class TKPCustomPager;
class TKPCustomSkipper;
class TKPCustomGroup;
class TKPCustomReport;

// Every component written as a DataField property has this type, on which the design-time field
// editor is registered.
using TKPDataFieldProperty = std::string;

class TKPCustomControl : public TCustomControl {
public:
    explicit TKPCustomControl(TComponent *AOwner);
    ~TKPCustomControl() override;
    void AfterConstruction() override; // MakeCaption, once the final class is built

    // --- Fields the engine reads and writes directly -----------------------------------------
    std::string PrintCaption;                // caption made for the current print
    TKPControlState ControlState;            // re-entrance flags
    TPoint HolderOffset;                     // offset to Holder taken when the hold was made
    TPoint SecondHolderOffset;               // offset to SecondHolder
    std::vector<TKPCustomControl *> Holdeds; // controls that hold on to this one
    TRect PushedBoundsRect;                  // bounds saved by PushBoundsRect
    TRect OldBoundsRect;                     // bounds before the current SetBounds
    TPoint FixedSize;                        // forced width and height while HasFixedSize
    bool HasFixedSize = false;               // set by the report from its paper size
    bool WillPrint = false;                  // result of the last CanPrint
    bool SizedByCaption = false;             // the last CanPrint set the caption, which sized it
    TKPControlBehavior DefaultBehavior;      // class default of Behavior (its stored test)

    // --- Events ------------------------------------------------------------------------------
    TKPAfterPrintEvent AfterPrint;
    TKPBeforePrintEvent BeforePrint;
    TKPBeforeTextEvent BeforeText; // published as BeforePrint by the text controls
    TNotifyEvent OnMeasureHeight;

    // --- Properties --------------------------------------------------------------------------
    TKPControlAlign GetAlign() const { return FAlign; }
    void SetAlign(TKPControlAlign Value);
    TKPTextAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TKPTextAlignment Value);
    TKPTextLayout GetLayout() const { return FLayout; }
    void SetLayout(TKPTextLayout Value);
    bool GetAutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    TKPAutoSizeDirSet GetAutoSizeDir() const { return FAutoSizeDir; }
    void SetAutoSizeDir(TKPAutoSizeDirSet Value) { FAutoSizeDir = Value; }
    bool GetAutoExpand() const { return FAutoExpand; }
    void SetAutoExpand(bool Value);
    bool GetAutoTrunc() const { return FAutoTrunc; }
    void SetAutoTrunc(bool Value);
    TKPControlAnchors GetAnchors() const { return FAnchors; }
    void SetAnchors(TKPControlAnchors Value);
    TKPControlBehavior GetBehavior() const { return FBehavior; }
    void SetBehavior(TKPControlBehavior Value) { FBehavior = Value; }
    bool IsBehaviorStored() const { return FBehavior != DefaultBehavior; }
    TKPBorders *GetBorders() const { return FBorders.get(); }
    void SetBorders(TKPBorders *Value); // copies
    TKPRealBounds *GetRealBounds() const { return FRealBounds.get(); }
    void SetRealBounds(TKPRealBounds *Value); // copies
    // While the report prepares, PrintCaption; otherwise the stored caption (at design time an
    // empty one reads as the default caption).
    std::string GetCaption() const;
    void SetCaption(const std::string &Value);
    bool IsCaptionStored() const;
    const std::string &GetFriendlyName() const { return FFriendlyName; }
    void SetFriendlyName(const std::string &Value);
    bool IsFriendlyNameStored() const;
    TKPCustomControl *GetHolder() const { return FHolder; }
    void SetHolder(TKPCustomControl *Value);
    TKPHoldStyle GetHoldStyle() const { return FHoldStyle; }
    void SetHoldStyle(TKPHoldStyle Value);
    TKPCustomControl *GetSecondHolder() const { return FSecondHolder; }
    void SetSecondHolder(TKPCustomControl *Value);
    TKPHoldStyle GetSecondHoldStyle() const { return FSecondHoldStyle; }
    void SetSecondHoldStyle(TKPHoldStyle Value);
    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    void SetClientWidth(int Value);
    void SetClientHeight(int Value);
    void SetClientSize(TPoint Size);

    // --- Sizes and rectangles (pixels) -------------------------------------------------------
    virtual void CalcSize(TPoint &Size);
    virtual TRect CalcSizeRect();
    virtual TRect CalcPrintSizeRect();
    TRect GetClientRect() override;
    virtual void SetClientRect(const TRect &Rect);
    virtual void CalcWastedPixels(TRect &Rect);
    // The control's rectangle in the coordinates of its nearest site's page surface.
    virtual TRect CalcPrintBoundsRect();
    virtual TRect CalcPrintClientRect();

    // --- Layout (KPControlLayout.cpp) --------------------------------------------------------
    void AdjustBounds();
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void OriginalSetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    // Asks the nearest parent site to place its children (nothing while loading).
    void Realign() override;
    virtual void RealignControls();
    void RealignHoldeds();
    bool CanSetWidth() const;
    bool CanSetHeight() const;
    void Hold(TKPCustomControl *Control, int Index);
    void Unhold(TKPCustomControl *Control);
    void ExpandParentSite();
    void AdjustToFixedSize(int &ALeft, int &ATop, int &AWidth, int &AHeight);
    void AdjustToParentFrame(int &ALeft, int &ATop, int &AWidth, int &AHeight);
    void AdjustToHolder(TKPCustomControl *AHolder, int &ALeft, int &ATop, int &AWidth, int &AHeight);
    void AdjustToConstraints(int &ALeft, int &ATop, int &AWidth, int &AHeight);
    void PushBoundsRect();
    void PopBoundsRect();
    // The platform's alignment never moves a report control.
    void RequestAlign() override {}

    // --- Printing (run time) -----------------------------------------------------------------
    virtual bool CanPrint();
    void Print(); // stPrinting set around InternalPrint
    virtual void InternalPrint();
    void PrintAsCustomControl();
    virtual void Initialize();
    virtual void ComputeDetail(TObject *Caller);
    void PrepareStatics();
    void PrintStatics();
    void PrintNonStatics();
    bool IsBallast();
    void MeasureHeight();
    bool IsMeasurable() const;
    virtual void InternalMeasureHeight();
    void DoBeforePrint(bool &PrintIt);
    void DoBeforeText(std::string &Text, bool &PrintIt);
    void DoAfterPrint();
    void DoOnMeasureHeight();
    // A static control is printed by its site's static walk: every control but the sites, which
    // print themselves (a panel is static).
    virtual bool IsStatic() const { return true; }

    // --- Captions ----------------------------------------------------------------------------
    std::string GetDefaultCaption() const;
    virtual std::string InternalMakeCaption();
    std::string GetMadeCaption();
    void MakeCaption();

    // --- Parent look-ups ---------------------------------------------------------------------
    TKPCustomReport *FindParentReport() const { return Ancestors().Report; }    // itself for a report
    TKPCustomSkipper *FindParentSkipper() const { return Ancestors().Skipper; } // likewise
    TKPCustomSite *FindParentSite() const { return Ancestors().Site; }
    TKPCustomBand *FindParentBand() const { return Ancestors().Band; }
    TKPCustomPager *FindParentPager() const { return Ancestors().Pager; }
    TKPCustomGroup *FindParentGroup() const;  // none when a pager that is no group comes first
    TKPCustomReport *GetMasterReport() const; // the first report of the chain
    virtual TKPGraphicSurface *FindParentSurface();
    // The same, raising "Not found: <Name>.ParentPager" (and so on) when nothing is found.
    TKPCustomPager *RequestParentPager() const;
    TKPCustomSkipper *RequestParentSkipper() const;
    TKPCustomReport *RequestParentReport() const;
    TKPGraphicSurface *RequestParentSurface();
    bool IsPreparing() const;

    // --- Attributes (expression access) ------------------------------------------------------
    virtual TVariant GetAttribute(const std::string &Name);
    virtual bool SetAttribute(const std::string &Name, const TVariant &Value);

    // --- Names and parents -------------------------------------------------------------------
    void SetName(const std::string &NewName) override;
    void SetParent(TWinControl *AParent) override;
    virtual void CheckParent(TWinControl *&AParent);
    // Sizes the control once its whole definition is read: the order of the properties in a form
    // file must not change the size that a save writes again.
    void Loaded() override;

protected:
    void BeforeDestruction() override;
    void Notification(TComponent *AComponent, TOperation Operation) override;
    void ColorChanged() override;
    void FontChanged() override;

    // --- Painting (design time) --------------------------------------------------------------
    void Paint() override;
    virtual void InternalPaintFinish();
    virtual void InternalPaint();
    void PaintAsCustomControl();
    virtual void DrawBounds();

private:
    TKPControlAlign FAlign = TKPControlAlign::faNone;
    TKPTextAlignment FAlignment = TKPTextAlignment::taLeftJustify;
    TKPTextLayout FLayout = TKPTextLayout::tlTop;
    bool FAutoSize = false;
    TKPAutoSizeDirSet FAutoSizeDir;
    bool FAutoExpand = false;
    bool FAutoTrunc = false;
    TKPControlAnchors FAnchors;
    TKPControlBehavior FBehavior;
    std::unique_ptr<TKPBorders> FBorders;
    std::unique_ptr<TKPRealBounds> FRealBounds;
    std::string FCaption; // the stored caption
    std::string FFriendlyName;
    TKPCustomControl *FHolder = nullptr;
    TKPHoldStyle FHoldStyle = TKPHoldStyle::hsAsColumn;
    TKPCustomControl *FSecondHolder = nullptr;
    TKPHoldStyle FSecondHoldStyle = TKPHoldStyle::hsAsColumn;
    bool FTransparent = true;
    // Set while a parent frame takes this control's bounds: the frame's own alignment calls back
    // with the bounds not yet moved, which must not move the frame a second time.
    bool FAdjustingFrame = false;
    // The parent look-ups, found again once some parent changed anywhere (the platform's tree
    // version) or the control's own class did (while it is built or freed): every print asks for
    // them many times.
    struct TAncestors {
        uint64_t Version = 0;
        const std::type_info *Type = nullptr;
        TKPCustomReport *Report = nullptr;
        TKPCustomSkipper *Skipper = nullptr;
        TKPCustomSite *Site = nullptr;
        TKPCustomBand *Band = nullptr;
        TKPCustomPager *Pager = nullptr;
    };
    mutable TAncestors FAncestors;
    const TAncestors &Ancestors() const {
        if (FAncestors.Version == ControlTreeVersion() && FAncestors.Type == &typeid(*this))
            return FAncestors;
        return FindAncestors();
    }
    const TAncestors &FindAncestors() const;
};

// --- Unit routines ---------------------------------------------------------------------------

// The control itself, or, for a platform frame that has children, UnwrapFrame of its first child.
TControl *UnwrapFrame(TControl *Control);
bool IsFrame(const TControl *Control);
// The report alignment of any control (a platform control's alignment mapped), faNone for none.
TKPControlAlign GetControlAlign(TControl *Control);
TKPControlAnchors GetControlAnchors(TControl *Control);
// A position in the coordinates of Control's parent from an absolute one (absolute positions stop
// at the top-level form, see TControl::AbsolutePosition).
TPoint AbsoluteToParent(const TControl *Control, TPoint Absolute);
// PushBoundsRect / PopBoundsRect on every report control inside Container, entering sites and
// frames.
void PushBoundsTree(TWinControl *Container);
void PopBoundsTree(TWinControl *Container);
bool IsTransparentControl(TControl *Control);
bool IsStaticControl(TControl *Control);

void RegisterKPControlClasses();

} // namespace kp
