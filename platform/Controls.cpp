// The control layer: parents and child lists, bounds with size constraints, the platform's
// alignment and anchors, colour and font inheritance from the parent, and painting onto a bitmap.
// Nothing here creates a widget; the window classes build on these objects.
#include "Controls.h"

#include "ScopeGuard.h"
#include "TypInfo.h"

#include <algorithm>
#include <atomic>

namespace kp {

// ---------------------------------------------------------------------------------------------
// TSizeConstraints

void TSizeConstraints::Assign(TPersistent *Source) {
    const auto *other = dynamic_cast<TSizeConstraints *>(Source);
    if (!other) {
        TPersistent::Assign(Source);
        return;
    }
    FMaxHeight = other->FMaxHeight;
    FMaxWidth = other->FMaxWidth;
    FMinHeight = other->FMinHeight;
    FMinWidth = other->FMinWidth;
    if (OnChange)
        OnChange(this);
}

int TSizeConstraints::Constrain(int value, int minimum, int maximum) {
    // Zero means no limit. With 50 and 200 as limits, 30 becomes 50 and 250 becomes 200; with 50
    // and 0, 250 stays.
    if (minimum != 0 && value < minimum)
        return minimum;
    if (maximum != 0 && value > maximum)
        return maximum;
    return value;
}

void TSizeConstraints::SetValue(int &field, int value) {
    if (field == value)
        return;
    field = value;
    if (OnChange)
        OnChange(this);
}

// ---------------------------------------------------------------------------------------------
// TControl

TControl::TControl(TComponent *AOwner)
    : TComponent(AOwner), FFont(std::make_unique<TFont>()),
      FConstraints(std::make_unique<TSizeConstraints>(this)) {
    FFont->OnChange = [this](TObject *) { FontObjectChanged(); };
    // New limits apply at once, through the (possibly overridden) bounds step.
    FConstraints->OnChange = [this](TObject *) { SetBounds(FLeft, FTop, FWidth, FHeight); };
}

TControl::~TControl() {
    BeforeDestruction();
}

void TControl::BeforeDestruction() {
    TComponent::BeforeDestruction();
    // Leave the parent's list while still whole, so the parent never sees a half-gone child.
    if (FParent)
        FParent->RemoveControl(this);
}

void TControl::SetParent(TWinControl *AParent) {
    if (FParent == AParent)
        return;
    // Walks from the new parent up to the top: finding this control there would close a loop, and
    // a walk up the parents would then run forever. Checked before anything is moved, so a refused
    // parent leaves the tree as it was.
    for (const TControl *p = AParent; p; p = p->FParent)
        if (p == this)
            throw EInvalidOperation("Control '" + GetName() + "' cannot be its own parent");
    if (FParent)
        FParent->RemoveControl(this);
    if (AParent)
        AParent->InsertControl(this);
    // Colour and font are taken once FParent names the new parent, and before the control is
    // placed. With no parent both steps return at once and the control keeps its last colour and
    // font.
    ParentChanged();
    if (FParent)
        RequestAlign();
}

void TControl::ParentChanged() {
    ParentColorChanged();
    ParentFontChanged();
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    AWidth = FConstraints->ConstrainWidth(AWidth);
    AHeight = FConstraints->ConstrainHeight(AHeight);
    // Recorded even when the bounds turn out unchanged, because ApplyAnchors measures the next
    // change from this size. A control held at its maximum width while the parent grows from 300
    // to 400 must next be measured from 400.
    if (FParent) {
        const TRect client = FParent->GetClientRect();
        FAnchorParentSize = {client.Width(), client.Height()};
    }
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight)
        return;
    const bool resized = AWidth != FWidth || AHeight != FHeight;
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    Invalidate();
    if (FParent)
        RequestAlign();
    if (resized)
        Resize();
}

TRect TControl::GetClientRect() {
    return Rect(0, 0, FWidth, FHeight);
}

void TControl::Resize() {
    if (OnResize)
        OnResize(this);
}

void TControl::SetVisible(bool value) {
    if (FVisible == value)
        return;
    FVisible = value;
    VisibleChanged();
}

void TControl::VisibleChanged() {
    Invalidate();
    if (FParent)
        RequestAlign();
}

void TControl::SetEnabled(bool value) {
    if (FEnabled == value)
        return;
    FEnabled = value;
    EnabledChanged();
}

void TControl::EnabledChanged() {
    Invalidate();
}

// Setting a colour ends following the parent, even when the value equals the present one.
void TControl::SetColor(TColor value) {
    FParentColor = false;
    if (FColor == value)
        return;
    FColor = value;
    ColorChanged();
}

void TControl::SetParentColor(bool value) {
    if (FParentColor == value)
        return;
    FParentColor = value;
    ParentColorChanged();
}

void TControl::ParentColorChanged() {
    // An equal colour ends the descent here: this control's children are not told, as nothing
    // changed for them.
    if (!FParentColor || !FParent || FParent->FColor == FColor)
        return;
    FColor = FParent->FColor;
    ColorChanged();
}

void TControl::ColorChanged() {
    Invalidate();
}

void TControl::SetFont(TFont *value) {
    FFont->Assign(value);
}

void TControl::SetParentFont(bool value) {
    if (FParentFont == value)
        return;
    FParentFont = value;
    ParentFontChanged();
}

void TControl::ParentFontChanged() {
    if (!FParentFont || !FParent)
        return;
    // Marks the change as inherited while the copy runs. Without it FontObjectChanged would clear
    // FParentFont, and the control would follow its parent only once.
    const TValueGuard taking(FTakingParentFont, true);
    FFont->Assign(FParent->FFont.get());
}

void TControl::FontObjectChanged() {
    // A font set on the control itself ends following the parent's.
    if (!FTakingParentFont)
        FParentFont = false;
    FontChanged();
}

void TControl::FontChanged() {
    Invalidate();
}

void TControl::SetAlign(TAlign value) {
    if (FAlign == value)
        return;
    FAlign = value;
    if (FParent)
        RequestAlign();
}

void TControl::SetAnchors(TAnchors value) {
    if (FAnchors == value)
        return;
    // New anchors count from the parent's present size; otherwise a size recorded earlier would
    // make the next pass shift the control by an old difference.
    FAnchors = value;
    if (FParent)
        FAnchorParentSize = {FParent->ClientWidth(), FParent->ClientHeight()};
}

void TControl::SetConstraints(TSizeConstraints *value) {
    FConstraints->Assign(value);
}

void TControl::Invalidate() {
    ++FInvalidateCount;
}

void TControl::RequestAlign() {
    if (FParent)
        FParent->AlignControl(this);
}

TPoint TControl::AbsolutePosition() const {
    // Adds the offsets up to the form and leaves out the form's own: a button at 10,5 in a panel
    // at 20,30 gives 30,35 wherever the form stands. Without a form the topmost control's offset
    // counts too.
    TPoint p;
    for (const TControl *c = this; c && !dynamic_cast<const TCustomForm *>(c); c = c->FParent) {
        p.X += c->FLeft;
        p.Y += c->FTop;
    }
    return p;
}

void TControl::Click() {
    if (OnClick)
        OnClick(this);
}

void TControl::DblClick() {
    if (OnDblClick)
        OnDblClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseDown)
        OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseUp)
        OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::SetPopupMenu(TComponent *value) {
    SetReference(this, FPopupMenu, value);
}

void TControl::Notification(TComponent *AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    ClearReference(FPopupMenu, AComponent, Operation);
}

TComponent *TControl::GetParentComponent() const {
    return FParent;
}

void TControl::SetParentComponent(TComponent *Value) {
    // A component that cannot hold controls raises an error, as the failed cast would otherwise
    // read as null and quietly take the control off its parent.
    auto *parent = dynamic_cast<TWinControl *>(Value);
    if (Value && !parent)
        throw EInvalidOperation("Control '" + GetName() + "' cannot be placed on " + Value->ClassName());
    SetParent(parent);
}

// ---------------------------------------------------------------------------------------------
// TWinControl

TWinControl::TWinControl(TComponent *AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
    BeforeDestruction();
}

void TWinControl::BeforeDestruction() {
    // Marks this control as going first, so that AlignControl returns at once for the removals
    // below instead of laying out the remaining children each time.
    Destroying();
    // Child controls go first, whoever owns them, as windows take their child windows along.
    while (!FControls.empty()) {
        // The list is read afresh each round, since deleting a child can remove further ones. The
        // child leaves the list before it is deleted, so its own BeforeDestruction finds no parent
        // to call.
        TControl *child = FControls.back();
        RemoveControl(child);
        delete child;
    }
    TControl::BeforeDestruction();
}

TControl *TWinControl::GetControl(int index) const {
    if (index < 0 || index >= ControlCount())
        throw EListError("List index out of bounds (" + IntToStr(index) + ")");
    return FControls[static_cast<size_t>(index)];
}

bool TWinControl::ContainsControl(const TControl *control) const {
    for (const TControl *c = control; c; c = c->GetParent())
        if (c == this)
            return true;
    return false;
}

// One number for all control trees, raised by each insertion and removal; a move between two
// parents raises it twice. Something worked out from the parent links holds only while it stays
// the same.
std::atomic<uint64_t> detail::ControlTreeVersion{1};

void TWinControl::InsertControl(TControl *AControl) {
    // Goes to the end of the list, so it is painted after, and over, its siblings. No layout here:
    // SetParent asks for it once colour and font are settled.
    FControls.push_back(AControl);
    AControl->FParent = this;
    detail::ControlTreeVersion.fetch_add(1, std::memory_order_acq_rel);
}

void TWinControl::RemoveControl(TControl *AControl) {
    FControls.erase(std::remove(FControls.begin(), FControls.end(), AControl), FControls.end());
    // Cleared before the layout below, which closes the gap among the remaining aligned children.
    AControl->FParent = nullptr;
    detail::ControlTreeVersion.fetch_add(1, std::memory_order_acq_rel);
    AlignControl(nullptr);
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // The old size is compared with what the control became, not with what was asked for, as the
    // limits may have cancelled the change. OnResize runs inside the base call, so before this
    // layout of the children.
    const int oldWidth = GetWidth();
    const int oldHeight = GetHeight();
    TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (GetWidth() != oldWidth || GetHeight() != oldHeight)
        AlignControl(nullptr);
}

void TWinControl::Realign() {
    AlignControl(nullptr);
}

void TWinControl::EnableAlign() {
    if (FAlignLevel > 0 && --FAlignLevel == 0)
        AlignControl(nullptr);
}

// AControl is the child whose change asked for the pass, null for none in particular. A request
// made while the level is above zero is dropped, not queued; EnableAlign makes up for it with a
// full pass.
void TWinControl::AlignControl(TControl *AControl) {
    // Children placed here call back through RequestAlign; one pass at a time.
    // Nothing to place without children (report controls resize at every print).
    if (FAlignLevel > 0 || FControls.empty() || IsDestroying() || IsLoading())
        return;
    const TCountGuard aligning(FAlignLevel);
    TRect client = GetClientRect();
    AlignControls(AControl, client);
}

namespace {

// Children of one alignment, in the order the platform stacks them: the outermost first.
std::vector<TControl *> ChildrenAligned(const std::vector<TControl *> &children, TAlign align) {
    std::vector<TControl *> list;
    for (TControl *c : children)
        if (c->GetVisible() && c->GetAlign() == align)
            list.push_back(c);
    // Sorts by the edge the child leans on. Bottom and right edges are negated so that the
    // farthest comes first: bottoms at 300 and 280 give -300 and -280, and the child at 300 keeps
    // the lowest place.
    const auto key = [align](const TControl *c) {
        switch (align) {
        case TAlign::alTop:
            return c->GetTop();
        case TAlign::alBottom:
            return -(c->GetTop() + c->GetHeight());
        case TAlign::alLeft:
            return c->GetLeft();
        case TAlign::alRight:
            return -(c->GetLeft() + c->GetWidth());
        default:
            return 0;
        }
    };
    // Equal keys keep the child list's order, so repeated passes do not swap children; client
    // children all get 0.
    std::stable_sort(list.begin(), list.end(),
                     [&](const TControl *a, const TControl *b) { return key(a) < key(b); });
    return list;
}

// Places one child at its side of the free space and cuts its strip off r. In a space 200 high, a
// bottom child of height 30 goes to 170, and r.Bottom becomes 170.
void PlaceAligned(TControl *c, TAlign align, TRect &r) {
    switch (align) {
    case TAlign::alTop:
        c->SetBounds(r.Left, r.Top, r.Width(), c->GetHeight());
        // Read again after SetBounds, since a size limit or an override may have changed the
        // height asked for.
        r.Top += c->GetHeight();
        break;
    case TAlign::alBottom:
        c->SetBounds(r.Left, r.Bottom - c->GetHeight(), r.Width(), c->GetHeight());
        r.Bottom -= c->GetHeight();
        break;
    case TAlign::alLeft:
        c->SetBounds(r.Left, r.Top, c->GetWidth(), r.Height());
        r.Left += c->GetWidth();
        break;
    case TAlign::alRight:
        c->SetBounds(r.Right - c->GetWidth(), r.Top, c->GetWidth(), r.Height());
        r.Right -= c->GetWidth();
        break;
    case TAlign::alClient:
        c->SetBounds(r.Left, r.Top, r.Width(), r.Height());
        break;
    default:
        break;
    }
}

} // namespace

void TWinControl::AlignControls(TControl * /*AControl*/, TRect &Rect) {
    // Top and bottom take the full width before left and right share the height left over. In 300
    // by 200, with a top of 20, a bottom of 30 and a left of 50, the client child gets 50,20 to
    // 300,170.
    for (TAlign align : {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient})
        for (TControl *c : ChildrenAligned(FControls, align))
            PlaceAligned(c, align, Rect);
    // Anchors count from the whole client area, not from what the aligned children left in Rect.
    const TRect client = GetClientRect();
    for (TControl *c : std::vector<TControl *>(FControls))
        if (c->GetAlign() == TAlign::alNone)
            ApplyAnchors(c, client);
}

void TWinControl::ApplyAnchors(TControl *c, const TRect &client) {
    const TSize now{client.Width(), client.Height()};
    const TSize before = c->FAnchorParentSize;
    if (before.cx < 0 || before == now)
        return;
    const TAnchors a = c->GetAnchors();
    int left = c->GetLeft(), top = c->GetTop(), width = c->GetWidth(), height = c->GetHeight();
    // With the parent grown from 300 to 400, a control at 10 and 280 wide becomes 380 wide when
    // anchored on both sides, or moves to 110 when only on the right. Without the right anchor it
    // stays where it is.
    const int dw = now.cx - before.cx;
    const int dh = now.cy - before.cy;
    if (a.Contains(TAnchorKind::akRight)) {
        if (a.Contains(TAnchorKind::akLeft))
            width += dw;
        else
            left += dw;
    }
    if (a.Contains(TAnchorKind::akBottom)) {
        if (a.Contains(TAnchorKind::akTop))
            height += dh;
        else
            top += dh;
    }
    c->SetBounds(left, top, width, height); // records the new parent size
}

void TWinControl::ColorChanged() {
    TControl::ColorChanged();
    // Each child that follows takes the colour and, through its own ColorChanged, passes it on; a
    // child with its own colour ends that branch.
    for (TControl *c : std::vector<TControl *>(FControls))
        c->ParentColorChanged();
}

void TWinControl::FontChanged() {
    TControl::FontChanged();
    for (TControl *c : std::vector<TControl *>(FControls))
        c->ParentFontChanged();
}

void TWinControl::PaintSelfTo(TCanvas & /*Canvas*/, int /*X*/, int /*Y*/) {}

void TWinControl::PaintTo(TCanvas &Canvas, int X, int Y) {
    // The control's own picture comes first, then the children in list order, so later ones cover
    // earlier ones.
    PaintSelfTo(Canvas, X, Y);
    for (TControl *c : FControls) {
        if (!c->GetVisible())
            continue;
        // IPaintable is tried first because a windowed control may have it too; a child that is
        // neither is not painted. Positions add up: X 10 and Left 20 give 30.
        if (auto *p = dynamic_cast<IPaintable *>(c))
            p->PaintTo(Canvas, X + c->GetLeft(), Y + c->GetTop());
        else if (auto *w = dynamic_cast<TWinControl *>(c))
            w->PaintTo(Canvas, X + c->GetLeft(), Y + c->GetTop());
    }
}

void TWinControl::DoEnter() {
    if (OnEnter)
        OnEnter(this);
}

void TWinControl::DoExit() {
    if (OnExit)
        OnExit(this);
}

void TWinControl::GetChildren(const std::function<void(TComponent *)> &Proc, TComponent *Root) {
    // A child owned by anything but Root is left out, as a form file holds only what its root
    // owns.
    for (TControl *c : FControls)
        if (c->Owner() == Root)
            Proc(c);
}

// ---------------------------------------------------------------------------------------------
// TCustomControl, TFrame, TCustomForm

TCustomControl::TCustomControl(TComponent *AOwner) : TWinControl(AOwner) {}

TCustomControl::~TCustomControl() {
    BeforeDestruction();
}

TCanvas *TCustomControl::GetCanvas() {
    // Made on first use and kept, at least 1 by 1 for a control without size. An existing bitmap
    // is returned at its last size; PaintArea is what resizes it.
    if (!FBitmap)
        FBitmap = std::make_unique<TBitmap>(std::max(1, GetWidth()), std::max(1, GetHeight()));
    return FBitmap->GetCanvas();
}

TBitmap *TCustomControl::PaintWindow() {
    return PaintArea(Rect(0, 0, GetWidth(), GetHeight()));
}

TBitmap *TCustomControl::PaintArea(const TRect &Area) {
    TRect area;
    if (!IntersectRect(area, Area, Rect(0, 0, GetWidth(), GetHeight())))
        area = Rect(0, 0, 1, 1);
    const int w = std::max(1, area.Width());
    const int h = std::max(1, area.Height());
    if (!FBitmap)
        FBitmap = std::make_unique<TBitmap>(w, h);
    else if (FBitmap->GetWidth() != w || FBitmap->GetHeight() != h)
        FBitmap->SetSize(w, h);
    TCanvas *canvas = FBitmap->GetCanvas();
    // The bitmap is reused, so clipping left by the last painting must go. The origin keeps Paint
    // in control coordinates: for an area starting at x 50, a drawing at 50 lands in the bitmap's
    // first column.
    canvas->ResetClip();
    canvas->SetOrigin({area.Left, area.Top});
    // An opaque control is expected to cover its whole surface in Paint, so the background fill is
    // skipped; what Paint leaves out may keep old pixels.
    if (!ControlStyle().Contains(TControlStyleItem::csOpaque)) {
        canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
        canvas->GetBrush()->SetColor(GetColor());
        canvas->FillRect(area);
    }
    Paint();
    return FBitmap.get();
}

void TCustomControl::PaintSelfTo(TCanvas &Canvas, int X, int Y) {
    Canvas.Draw(X, Y, PaintWindow());
}

TFrame::TFrame(TComponent *AOwner) : TWinControl(AOwner) {
    ControlStyleRef().Include(TControlStyleItem::csAcceptsControls);
    SetBounds(0, 0, 320, 240);
}

TCustomForm::TCustomForm(TComponent *AOwner) : TWinControl(AOwner) {
    ControlStyleRef().Include(TControlStyleItem::csAcceptsControls);
    SetBounds(0, 0, 320, 240);
}

void TCustomForm::SetParent(TWinControl *AParent) {
    if (AParent)
        throw EInvalidOperation("A form cannot be placed on another control");
}

void TCustomForm::GetChildren(const std::function<void(TComponent *)> &Proc, TComponent *Root) {
    TWinControl::GetChildren(Proc, Root);
    // Components without a parent are added only for the form whose file is written; those with
    // one are passed over, since they are reached through their parent.
    if (Root != this)
        return;
    for (TComponent *c : Components())
        if (!c->HasParent())
            Proc(c);
}

TCustomForm *GetParentForm(const TControl *control) {
    for (const TControl *c = control; c; c = c->GetParent())
        if (auto *form = dynamic_cast<const TCustomForm *>(c))
            return const_cast<TCustomForm *>(form);
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Published properties

namespace {

// The properties a windowed container publishes (frames and forms).
template <typename T> void PublishContainer(TClassBuilder<T> b) {
    b.Enum("Align", &T::GetAlign, &T::SetAlign, TAlign::alNone)
        .Set("Anchors", &T::GetAnchors, &T::SetAnchors, TAnchors{TAnchorKind::akLeft, TAnchorKind::akTop})
        .Int("Color", &T::GetColor, &T::SetColor)
        .TypeName("TColor")
        .Stored(&T::IsColorStored)
        .Object("Constraints", &T::GetConstraints, &T::SetConstraints)
        .Bool("Enabled", &T::GetEnabled, &T::SetEnabled, true)
        .Object("Font", &T::GetFont, &T::SetFont)
        .Stored(&T::IsFontStored)
        .Bool("ParentColor", &T::GetParentColor, &T::SetParentColor, true)
        .Bool("ParentFont", &T::GetParentFont, &T::SetParentFont, true)
        .Bool("Visible", &T::GetVisible, &T::SetVisible, true);
}

} // namespace

void RegisterControlsClasses() {
    // The static runs the lambda on the first call only. Enumerations and ancestors are registered
    // before the classes that refer to them.
    static const bool done = [] {
        RegisterGraphicsClasses();
        RegisterEnum<TAlign>("TAlign",
                             {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"});
        RegisterEnum<TAnchorKind>("TAnchorKind", {"akLeft", "akTop", "akRight", "akBottom"});
        RegisterClass<TSizeConstraints, TPersistent>("TSizeConstraints")
            .Int("MaxHeight", &TSizeConstraints::GetMaxHeight, &TSizeConstraints::SetMaxHeight, 0)
            .Int("MaxWidth", &TSizeConstraints::GetMaxWidth, &TSizeConstraints::SetMaxWidth, 0)
            .Int("MinHeight", &TSizeConstraints::GetMinHeight, &TSizeConstraints::SetMinHeight, 0)
            .Int("MinWidth", &TSizeConstraints::GetMinWidth, &TSizeConstraints::SetMinWidth, 0);
        RegisterClass<TControl, TComponent>("TControl")
            .Int("Left", &TControl::GetLeft, &TControl::SetLeft)
            .Int("Top", &TControl::GetTop, &TControl::SetTop)
            .Int("Width", &TControl::GetWidth, &TControl::SetWidth)
            .Int("Height", &TControl::GetHeight, &TControl::SetHeight);
        RegisterClass<TWinControl, TControl>("TWinControl");
        RegisterClass<TCustomControl, TWinControl>("TCustomControl");
        PublishContainer(RegisterClass<TFrame, TWinControl>("TFrame").Factory());
        PublishContainer(RegisterClass<TCustomForm, TWinControl>("TCustomForm")
                             .Factory()
                             .String("Caption", &TCustomForm::GetCaption, &TCustomForm::SetCaption));
        return true;
    }();
    (void)done;
}

} // namespace kp
