// The layout every report control shares: auto size around an anchored edge, the bounds pipeline
// (fixed size, platform frames, holders, size constraints), controls that follow a holder, the
// growth of the parent site when a child grows, alignment and anchor changes, and the saving and
// restoring of bounds around a band's print. The placement of children inside a site (the
// aligner) belongs to the site.
#include "engine/KPControl.h"

#include "engine/KPSite.h"
#include "platform/ScopeGuard.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace kp {

using St = TKPControlStateType;
using Dir = TKPAutoSizeDirType;

// ---------------------------------------------------------------------------------------------
// Auto size and the bounds pipeline

void TKPCustomControl::AdjustBounds() {
    // Bounds changes can lead back here, for instance when two controls hold each other: SetBounds
    // realigns the followers, and each follower's adjustment realigns its own. The flag turns the
    // inner call into a no-op, so the outermost call settles the bounds.
    if (ControlState.Contains(St::stAdjustingBounds))
        return;
    TSetGuard adjusting(ControlState, St::stAdjustingBounds);
    TPoint size{GetWidth(), GetHeight()};
    // CalcSize starts from the current size, so a dimension it leaves alone keeps its value.
    CalcSize(size);
    int w = size.X;
    int h = size.Y;
    // A computed size of 0 becomes 1 at design time, so the control still has an area on the form.
    if (IsDesigning()) {
        w = w == 0 ? 1 : w;
        h = h == 0 ? 1 : h;
    }
    // In 64 bits: a control may stand at the int limits.
    int64_t left = GetLeft();
    int64_t top = GetTop();
    switch (FAlignment) {
    case TKPTextAlignment::taRightJustify:
        // The right edge stays put. With left 100, width 50 and a new width of 80, left becomes
        // 100 + 50 - 80 = 70 and the right edge remains at 150.
        left += int64_t(GetWidth()) - w;
        break;
    case TKPTextAlignment::taCenter:
        // An odd width is rounded up to an even one, unless that would overflow. With left 100,
        // width 50 and a computed 31, w becomes 32 and left 100 + 9 = 109, so the centre stays at
        // 125. Without the rounding the halved difference would lose a pixel, and the centre would
        // drift over repeated adjustments.
        w += w & 1 && w < std::numeric_limits<int>::max() ? 1 : 0;
        left += (int64_t(GetWidth()) - w) / 2;
        break;
    default:
        break;
    }
    switch (FLayout) {
    case TKPTextLayout::tlBottom:
        // The same arithmetic as for the width, here keeping the bottom edge in place.
        top += int64_t(GetHeight()) - h;
        break;
    case TKPTextLayout::tlCenter:
        h += h & 1 && h < std::numeric_limits<int>::max() ? 1 : 0;
        top += (int64_t(GetHeight()) - h) / 2;
        break;
    default:
        break;
    }
    // The size goes through the whole pipeline of SetBounds, so a fixed size, a holder or a
    // constraint can still override what was computed here.
    SetBounds(ClampToInt(double(left)), ClampToInt(double(top)), w, h);
}

void TKPCustomControl::Loaded() {
    TCustomControl::Loaded();
    // Sizing is repeated after loading, when the properties that the size depends on have all been
    // read.
    AdjustBounds();
}

void TKPCustomControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // AdjustToParentFrame is moving the platform frame around this control. A SetBounds that the
    // frame sends back to its child must not start the pipeline again, or the offset would be
    // applied to the frame twice.
    if (FAdjustingFrame)
        return;
    const TRect old = GetBoundsRect();
    OldBoundsRect = old;
    // Each step edits the values left by the one before, so the order is a ranking: the second
    // holder overrides the first where both set the same value, and the constraints have the last
    // word on width and height.
    AdjustToFixedSize(ALeft, ATop, AWidth, AHeight);
    AdjustToParentFrame(ALeft, ATop, AWidth, AHeight);
    AdjustToHolder(FHolder, ALeft, ATop, AWidth, AHeight);
    AdjustToHolder(FSecondHolder, ALeft, ATop, AWidth, AHeight);
    AdjustToConstraints(ALeft, ATop, AWidth, AHeight);
    // An unchanged rectangle does not mean that nothing moved. A control on a platform frame ends
    // at (0, 0) even when its frame has just travelled, so children and followers are still
    // realigned. The parent site is left alone here, since this control takes the same room as
    // before.
    if (Bounds(ALeft, ATop, AWidth, AHeight) == old) {
        RealignControls();
        RealignHoldeds();
        return;
    }
    OriginalSetBounds(ALeft, ATop, AWidth, AHeight);
    OldBoundsRect = old; // nested calls may have overwritten it
    // The parent site grows first, so that Realign then places its children in the new size.
    // Followers come last because they read this control's final position and size.
    ExpandParentSite();
    Realign();
    RealignControls();
    RealignHoldeds();
}

// The way past the pipeline: the rectangle is set as given, with no fixed size, holder or
// constraint applied and no realigning started from here.
void TKPCustomControl::OriginalSetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TKPCustomControl::AdjustToFixedSize(int & /*ALeft*/, int & /*ATop*/, int &AWidth, int &AHeight) {
    // TKPCustomReport::CalcSize sets the pair HasFixedSize and FixedSize to keep a report at the
    // size of its paper.
    if (!HasFixedSize)
        return;
    AWidth = FixedSize.X;
    AHeight = FixedSize.Y;
}

// A report control on a platform frame moves and sizes the frame and sits at its origin.
void TKPCustomControl::AdjustToParentFrame(int &ALeft, int &ATop, int &AWidth, int &AHeight) {
    TWinControl *frame = GetParent();
    if (!IsFrame(frame))
        return;
    {
        // Resizing the frame can make it lay out its child, which is this control. The guard makes
        // SetBounds ignore such calls until the frame is done.
        TValueGuard<bool> adjusting(FAdjustingFrame, true);
        // Because the control rests at the frame's origin, the requested left and top act as a
        // displacement. With the frame at (40, 20) and a request for (5, 3), the frame goes to
        // (45, 23) and the control back to (0, 0). Repeating SetBounds with the control's current
        // bounds therefore leaves the frame where it is.
        frame->SetBounds(frame->GetLeft() + ALeft, frame->GetTop() + ATop, AWidth, AHeight);
    }
    ALeft = 0;
    ATop = 0;
}

void TKPCustomControl::AdjustToHolder(TKPCustomControl *AHolder, int &ALeft, int &ATop, int &AWidth,
                                      int &AHeight) {
    // A control that is not one of the two current holders has no say. The holder setters
    // therefore store the new holder before they call Hold.
    if (!AHolder || (AHolder != FHolder && AHolder != FSecondHolder))
        return;
    const bool first = AHolder == FHolder;
    const TPoint offset = first ? HolderOffset : SecondHolderOffset;
    const TKPHoldStyle style = first ? FHoldStyle : FSecondHoldStyle;
    const int holderWidth = AHolder->GetWidth();
    const int holderHeight = AHolder->GetHeight();
    int dx = 0;
    // The shift that lines up the chosen edge or the middle with the holder's. For a holder 200
    // wide and a control 50 wide it is 150 for right, 75 for centre and 0 for left.
    if (FAlignment == TKPTextAlignment::taRightJustify)
        dx = holderWidth - AWidth;
    else if (FAlignment == TKPTextAlignment::taCenter)
        dx = (holderWidth - AWidth) / 2;
    int dy = 0;
    if (FLayout == TKPTextLayout::tlCenter)
        dy = (holderHeight - AHeight) / 2;
    else if (FLayout == TKPTextLayout::tlBottom)
        dy = holderHeight - AHeight;
    const TPoint origin = AHolder->AbsolutePosition();
    // The holder may sit in another parent, so positions are worked out in absolute coordinates
    // and turned back into the control's own parent. An absolute left of 300 in a parent that
    // starts at 120 gives 180. The 0 fills the axis that is not used.
    const auto moveLeft = [&](int absoluteLeft) { ALeft = AbsoluteToParent(this, {absoluteLeft, 0}).X; };
    const auto moveTop = [&](int absoluteTop) { ATop = AbsoluteToParent(this, {0, absoluteTop}).Y; };
    // The copy is skipped where the control's alignment or its auto size already decides this
    // dimension.
    const auto copyWidth = [&] {
        if (CanSetWidth())
            AWidth = holderWidth;
    };
    const auto copyHeight = [&] {
        if (CanSetHeight())
            AHeight = holderHeight;
    };
    switch (style) {
    case TKPHoldStyle::hsAsColumn:
        moveLeft(origin.X + dx);
        copyWidth();
        break;
    case TKPHoldStyle::hsHorizontally:
        // The offset is the distance measured in Hold, so the control keeps its place beside the
        // holder as the holder moves. Top is left as it came in.
        moveLeft(origin.X + offset.X + dx);
        break;
    case TKPHoldStyle::hsVertically:
        moveTop(origin.Y + offset.Y + dy);
        break;
    case TKPHoldStyle::hsRelatively:
        moveLeft(origin.X + offset.X + dx);
        moveTop(origin.Y + offset.Y + dy);
        break;
    case TKPHoldStyle::hsCopyWidth:
        copyWidth();
        break;
    case TKPHoldStyle::hsCopyHeight:
        copyHeight();
        break;
    case TKPHoldStyle::hsCopySize:
        copyWidth();
        copyHeight();
        break;
    }
}

void TKPCustomControl::AdjustToConstraints(int & /*ALeft*/, int & /*ATop*/, int &AWidth, int &AHeight) {
    const TSizeConstraints &c = *GetConstraints();
    AWidth = c.ConstrainWidth(AWidth);
    AHeight = c.ConstrainHeight(AHeight);
}

bool TKPCustomControl::CanSetWidth() const {
    // Auto size takes the width away only if its directions include the width; a control that
    // sizes itself in height alone can still copy a holder's width.
    return WidthSettableAligns.Contains(FAlign) && !(FAutoSize && FAutoSizeDir.Contains(Dir::asWidthDir));
}

bool TKPCustomControl::CanSetHeight() const {
    return HeightSettableAligns.Contains(FAlign) && !(FAutoSize && FAutoSizeDir.Contains(Dir::asHeightDir));
}

// ---------------------------------------------------------------------------------------------
// Realigning

void TKPCustomControl::Realign() {
    if (IsLoading())
        return;
    if (TKPCustomSite *site = FindParentSite())
        site->RealignControls();
}

// Does nothing at this level; SetBounds calls it after each accepted change, so a class with
// children to place can do so here.
void TKPCustomControl::RealignControls() {}

void TKPCustomControl::RealignHoldeds() {
    // Two controls that hold each other would otherwise keep realigning one another without end.
    if (Holdeds.empty() || ControlState.Contains(St::stAdjustingHoldeds))
        return;
    TSetGuard adjusting(ControlState, St::stAdjustingHoldeds);
    // Adjusting one follower may add or remove others, so the loop runs over a copy of the list.
    // Each entry is looked up in the live list before it is used, because one that was dropped in
    // the meantime may already be freed.
    for (TKPCustomControl *held : std::vector<TKPCustomControl *>(Holdeds))
        if (std::find(Holdeds.begin(), Holdeds.end(), held) != Holdeds.end())
            held->AdjustBounds();
}

// ---------------------------------------------------------------------------------------------
// Holders

void TKPCustomControl::Hold(TKPCustomControl *Control, int Index) {
    if (!Control || Control == this)
        return;
    // A control that follows this one through both of its holds is listed once, so it is adjusted
    // once per change.
    if (std::find(Holdeds.begin(), Holdeds.end(), Control) == Holdeds.end())
        Holdeds.push_back(Control);
    // Both sides hear when the other goes, so neither is called once it is freed.
    FreeNotification(Control);
    const TPoint mine = AbsolutePosition();
    const TPoint theirs = Control->AbsolutePosition();
    // Measured in absolute coordinates, since the two may have different parents: a holder at 10
    // and a control at 30 give 20. It must be stored before AdjustBounds, which reads it back
    // through AdjustToHolder.
    const TPoint offset{theirs.X - mine.X, theirs.Y - mine.Y};
    (Index == 0 ? Control->HolderOffset : Control->SecondHolderOffset) = offset;
    Control->AdjustBounds();
}

void TKPCustomControl::Unhold(TKPCustomControl *Control) {
    // Just the list entry goes; the control's own holder pointers are the business of the setter
    // that calls this.
    std::erase(Holdeds, Control);
}

namespace {

// The control still follows Holder through one of its two holds.
bool StillHolds(const TKPCustomControl &Control, const TKPCustomControl *Holder) {
    return Control.GetHolder() == Holder || Control.GetSecondHolder() == Holder;
}

} // namespace

void TKPCustomControl::SetHolder(TKPCustomControl *Value) {
    if (FHolder == Value || Value == this)
        return;
    TKPCustomControl *old = FHolder;
    FHolder = Value;
    // FHolder already has its new value here, so StillHolds reports whether the second hold still
    // points at the old holder. In that case the entry must stay in the old holder's list.
    if (old && !StillHolds(*this, old))
        old->Unhold(this);
    if (Value)
        Value->Hold(this, 0);
}

void TKPCustomControl::SetSecondHolder(TKPCustomControl *Value) {
    if (FSecondHolder == Value || Value == this)
        return;
    TKPCustomControl *old = FSecondHolder;
    FSecondHolder = Value;
    if (old && !StillHolds(*this, old))
        old->Unhold(this);
    if (Value)
        Value->Hold(this, 1);
}

void TKPCustomControl::SetHoldStyle(TKPHoldStyle Value) {
    if (FHoldStyle == Value)
        return;
    FHoldStyle = Value;
    if (!FHolder)
        return;
    // While the second hold uses the same holder, the entry stays; Hold does not add it twice.
    if (FSecondHolder != FHolder)
        FHolder->Unhold(this);
    // Hold measures the offset afresh from where the control stands now, then applies the new
    // style. An offset kept from an earlier position would make the control jump.
    FHolder->Hold(this, 0);
}

void TKPCustomControl::SetSecondHoldStyle(TKPHoldStyle Value) {
    if (FSecondHoldStyle == Value)
        return;
    FSecondHoldStyle = Value;
    if (!FSecondHolder)
        return;
    if (FSecondHolder != FHolder)
        FSecondHolder->Unhold(this);
    // Index 1 stores the new distance in SecondHolderOffset and leaves the first hold's offset as
    // it was.
    FSecondHolder->Hold(this, 1);
}

// ---------------------------------------------------------------------------------------------
// Growing the parent site

namespace {

// The first parent site whose own alignment leaves the dimension free.
TKPCustomSite *FirstSettableSite(const TKPCustomControl &Control, const TKPControlAligns &Settable) {
    for (TKPCustomSite *site = Control.FindParentSite(); site; site = site->FindParentSite())
        if (Settable.Contains(site->GetAlign()))
            return site;
    return nullptr;
}

} // namespace

void TKPCustomControl::ExpandParentSite() {
    // While bounds are being restored, a returning control must not resize its site as if it had
    // grown: WalkBoundsTree gives each site its own saved bounds.
    if (IsLoading() || ControlState.Contains(St::stRestoringBounds) ||
        ControlState.Contains(St::stExpandingParent))
        return;
    TSetGuard expanding(ControlState, St::stExpandingParent);
    const bool expander = FBehavior.Contains(TKPControlBehaviorType::beSiteExpander);
    // Handles one dimension at a time. The control's alignment must leave that dimension free, and
    // the site must auto size in that direction. A site with auto size then measures itself again;
    // one with auto expand grows by the difference, and just for a control marked beSiteExpander.
    const auto expand = [&](const TKPControlAligns &Settable, Dir Direction, auto Grow) {
        if (!Settable.Contains(FAlign))
            return;
        TKPCustomSite *site = FirstSettableSite(*this, Settable);
        if (!site || !site->GetAutoSizeDir().Contains(Direction))
            return;
        if (site->GetAutoSize())
            site->AdjustBounds();
        else if (site->GetAutoExpand() && expander)
            Grow(*site);
    };
    // Both differences are taken before the first expand, which may realign this control and
    // change its size. A width going from 100 to 130 widens an expanding site of 400 to 430; going
    // back gives -30 and narrows it again. Doubles keep sizes near the int limits from
    // overflowing.
    const double dw = double(GetWidth()) - OldBoundsRect.Width();
    const double dh = double(GetHeight()) - OldBoundsRect.Height();
    expand(WidthSettableAligns, Dir::asWidthDir,
           [dw](TKPCustomSite &site) { site.SetWidth(ClampToInt(site.GetWidth() + dw)); });
    expand(HeightSettableAligns, Dir::asHeightDir,
           [dh](TKPCustomSite &site) { site.SetHeight(ClampToInt(site.GetHeight() + dh)); });
}

// ---------------------------------------------------------------------------------------------
// Layout properties

void TKPCustomControl::SetAlign(TKPControlAlign Value) {
    if (FAlign == Value)
        return;
    const TKPControlAlign old = FAlign;
    // Alignment and anchors exclude each other: an alignment clears the anchors here, and
    // SetAnchors drops the alignment when it is given a set that is not empty.
    if (Value != TKPControlAlign::faNone)
        FAnchors = {};
    FAlign = Value;
    // Leaving a free dimension for a fixed one (or back) restores the natural size first.
    const bool swap = (HeightSettableAligns.Contains(old) && WidthSettableAligns.Contains(Value)) ||
                      (WidthSettableAligns.Contains(old) && HeightSettableAligns.Contains(Value));
    if (swap) {
        // With faNone in place, AdjustBounds sizes the control as an unaligned one. The new
        // alignment must be back before Realign, so that the site places the control by it.
        FAlign = TKPControlAlign::faNone;
        AdjustBounds();
        FAlign = Value;
    }
    Realign();
}

void TKPCustomControl::SetAnchors(TKPControlAnchors Value) {
    if (!Value.Empty())
        FAlign = TKPControlAlign::faNone;
    FAnchors = Value;
}

void TKPCustomControl::SetAutoSize(bool Value) {
    if (FAutoSize == Value)
        return;
    FAutoSize = Value;
    // Turning auto size off keeps the last size; there is no earlier one to return to.
    if (Value)
        AdjustBounds();
    Invalidate();
}

void TKPCustomControl::SetAutoExpand(bool Value) {
    if (FAutoExpand == Value)
        return;
    FAutoExpand = Value;
    if (Value)
        AdjustBounds();
    Invalidate();
}

void TKPCustomControl::SetAutoTrunc(bool Value) {
    if (FAutoTrunc == Value)
        return;
    FAutoTrunc = Value;
    if (Value)
        AdjustBounds();
}

void TKPCustomControl::SetAlignment(TKPTextAlignment Value) {
    if (FAlignment == Value)
        return;
    FAlignment = Value;
    // The control repaints but does not move. The new alignment affects the bounds the next time
    // AdjustBounds or SetBounds runs.
    Invalidate();
}

void TKPCustomControl::SetLayout(TKPTextLayout Value) {
    if (FLayout == Value)
        return;
    FLayout = Value;
    Invalidate();
}

// ---------------------------------------------------------------------------------------------
// Saving and restoring bounds

void TKPCustomControl::PushBoundsRect() {
    // There is one slot and not a stack: a second push before the pop replaces the first
    // rectangle. Popping does not empty it, so a repeated pop restores the same bounds.
    PushedBoundsRect = GetBoundsRect();
}

void TKPCustomControl::PopBoundsRect() {
    if (ControlState.Contains(St::stRestoringBounds))
        return;
    // The flag keeps ExpandParentSite out while SetBounds puts the rectangle back.
    TSetGuard restoring(ControlState, St::stRestoringBounds);
    SetBoundsRect(PushedBoundsRect);
}

// ---------------------------------------------------------------------------------------------
// Unit routines

bool IsFrame(const TControl *Control) {
    return FastCast<const TFrame>(Control) != nullptr;
}

// Goes down through nested frames by their first child. An empty frame is returned itself.
TControl *UnwrapFrame(TControl *Control) {
    auto *frame = FastCast<TFrame>(Control);
    if (!frame || frame->ControlCount() == 0)
        return Control;
    return UnwrapFrame(frame->GetControl(0));
}

TKPControlAlign GetControlAlign(TControl *Control) {
    if (!Control)
        return TKPControlAlign::faNone;
    // A report control inside a frame answers with its own alignment, which can say more than the
    // platform alignment of the frame around it.
    if (const auto *control = FastCast<const TKPCustomControl>(UnwrapFrame(Control)))
        return control->GetAlign();
    switch (Control->GetAlign()) {
    case TAlign::alTop:
        return TKPControlAlign::faTop;
    case TAlign::alBottom:
        return TKPControlAlign::faBottom;
    case TAlign::alLeft:
        return TKPControlAlign::faLeft;
    case TAlign::alRight:
        return TKPControlAlign::faRight;
    case TAlign::alClient:
        return TKPControlAlign::faClient;
    default:
        return TKPControlAlign::faNone;
    }
}

TKPControlAnchors GetControlAnchors(TControl *Control) {
    if (!Control)
        return {};
    if (const auto *control = FastCast<const TKPCustomControl>(Control))
        return control->GetAnchors();
    using K = TKPControlAnchorsType;
    const TAnchors a = Control->GetAnchors();
    TKPControlAnchors result;
    if (a.Contains(TAnchorKind::akLeft))
        result.Include(K::fkLeft);
    if (a.Contains(TAnchorKind::akTop))
        result.Include(K::fkTop);
    if (a.Contains(TAnchorKind::akRight))
        result.Include(K::fkRight);
    if (a.Contains(TAnchorKind::akBottom))
        result.Include(K::fkBottom);
    return result;
}

// With the parent at (100, 40), the absolute point (130, 50) becomes (30, 10). Without a control
// or a parent the point comes back unchanged.
TPoint AbsoluteToParent(const TControl *Control, TPoint Absolute) {
    const TWinControl *parent = Control ? Control->GetParent() : nullptr;
    if (!parent)
        return Absolute;
    const TPoint origin = parent->AbsolutePosition();
    return {Absolute.X - origin.X, Absolute.Y - origin.Y};
}

namespace {

template <typename F> void WalkBoundsTree(TWinControl &Container, F Step) {
    for (TControl *child : Container.Controls()) {
        if (auto *control = FastCast<TKPCustomControl>(child)) {
            // A container is handled before its children. On a pop this matters: restoring a site
            // realigns its children, and their own saved bounds must be put back after that.
            // Container itself is not stepped on, so a caller that wants it included saves it
            // separately, as RunPreparation does.
            Step(*control);
            if (FastCast<TKPCustomSite>(control))
                WalkBoundsTree(*control, Step);
        } else if (IsFrame(child)) {
            WalkBoundsTree(static_cast<TWinControl &>(*child), Step);
        }
    }
}

} // namespace

void PushBoundsTree(TWinControl *Container) {
    if (Container)
        WalkBoundsTree(*Container, [](TKPCustomControl &c) { c.PushBoundsRect(); });
}

void PopBoundsTree(TWinControl *Container) {
    if (Container)
        WalkBoundsTree(*Container, [](TKPCustomControl &c) { c.PopBoundsRect(); });
}

} // namespace kp
