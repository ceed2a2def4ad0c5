// The control base: construction and ownership, rectangles, captions, the print decision and the
// print step onto the nearest site's page surface, the child walks that sites run, parent
// look-ups, friendly names, colour and transparency, and the design-time painting with the
// designer's corner marks. The layout pipeline is in KPControlLayout.cpp.
#include "engine/KPControl.h"

#include "engine/KPBackground.h"
#include "engine/KPCustomReport.h"
#include "engine/KPReportProps.h"
#include "foundation/KPConsts.h"
#include "foundation/KPGraphicSurface.h"
#include "foundation/KPUtils.h"
#include "platform/ControlPicture.h"
#include "platform/ScopeGuard.h"
#include "platform/TypInfo.h"

#include <algorithm>

namespace kp {

using St = TKPControlStateType;

namespace {

// The search starts at the parent, so a control is not returned as its own ancestor.
template <typename T> T *NearestAncestor(const TControl *Control) {
    for (TWinControl *p = Control->GetParent(); p; p = p->GetParent())
        if (auto *found = FastCast<T>(p))
            return found;
    return nullptr;
}

template <typename T> T *SelfOrAncestor(const TKPCustomControl *Control) {
    if (auto *self = FastCast<T>(const_cast<TKPCustomControl *>(Control)))
        return self;
    return NearestAncestor<T>(Control);
}

// Marked noreturn because the RequestParent functions end with this call and have no return after
// it.
[[noreturn]] void RaiseNotFound(const TComponent &Control, const char *Suffix) {
    throw Exception(LS_NotFoundStr + ": " + Control.GetName() + Suffix);
}

// The children of a container in the order of their owners' component lists.
// Whether children all of one owner stand in its list in their order: one walk of the list
// instead of a search of it for each child.
bool InOwnerOrder(const std::vector<TControl *> &Children) {
    // The list must not be empty; ChildrenInComponentOrder sends at least two children.
    const TComponent *owner = Children.front()->Owner();
    if (!owner)
        return false;
    size_t next = 0;
    // Components that are not in the list are passed over: owner list A, X, B, C with children A,
    // B, C matches, while children B, A do not, as A went by before B was found. A child of
    // another owner is not met, which gives false too.
    for (const TComponent *component : owner->Components())
        if (component == Children[next] && ++next == Children.size())
            return true;
    return false;
}

std::vector<TControl *> ChildrenInComponentOrder(const TWinControl &Container) {
    std::vector<TControl *> children = Container.Controls();
    // The size test comes first, as it also protects the front() calls from an empty list.
    if (children.size() < 2 || InOwnerOrder(children))
        return children;
    // Mostly in order already.
    int previous = children.front()->GetComponentIndex();
    size_t next = 1;
    for (; next < children.size(); ++next) {
        const int index = children[next]->GetComponentIndex();
        if (index < previous)
            break;
        previous = index;
    }
    if (next == children.size())
        return children;
    // Each index is looked up once for the sort: the look-up searches the owner's list.
    std::vector<std::pair<int, TControl *>> indexed;
    indexed.reserve(children.size());
    for (TControl *child : children)
        indexed.emplace_back(child->GetComponentIndex(), child);
    // Only the index is compared. Children of different owners can share one, and the stable sort
    // leaves those in control order.
    std::stable_sort(indexed.begin(), indexed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (size_t i = 0; i < indexed.size(); ++i)
        children[i] = indexed[i].second;
    return children;
}

// The walks below enter a frame only if it is visible, so hiding a frame leaves out everything in
// it.
bool IsVisibleFrame(const TControl *Control) {
    return IsFrame(Control) && Control->GetVisible();
}

void PrepareStaticsOf(const TWinControl &Container) {
    for (TControl *child : ChildrenInComponentOrder(Container)) {
        if (IsVisibleFrame(child)) {
            PrepareStaticsOf(static_cast<TWinControl &>(*child));
            continue;
        }
        if (!IsStaticControl(child))
            continue;
        auto *control = static_cast<TKPCustomControl *>(child);
        // Cleared first so that a flag left from an earlier print does not pass for this one.
        control->SizedByCaption = false;
        // This also raises BeforePrint and leaves the answer in WillPrint, which PrintStaticsOf
        // reads later.
        if (!control->CanPrint())
            continue;
        // Setting the caption sized the control already, and nothing has changed since.
        if (!control->SizedByCaption)
            control->AdjustBounds();
        // The flag holds only straight after CanPrint; later changes must size the control again.
        control->SizedByCaption = false;
        // The children follow once this control's own bounds are settled.
        control->PrepareStatics();
    }
}

// A platform control placed among report controls prints as a picture of itself on the page of
// the site it sits in, at its position relative to that site: drawn by itself where it paints on
// any canvas, else as its window class looks on a form.
void PrintForeignControl(TControl &Control) {
    TPoint position{Control.GetLeft(), Control.GetTop()};
    TWinControl *parent = Control.GetParent();
    // The parents between the control and the site add their offsets: a button at left 10 in a
    // frame at left 30 is drawn at 40. The walk ends at a site or at null, which makes the cast
    // below valid.
    for (; parent && !FastCast<TKPCustomSite>(parent); parent = parent->GetParent()) {
        position.X += parent->GetLeft();
        position.Y += parent->GetTop();
    }
    auto *site = static_cast<TKPCustomSite *>(parent);
    // Controls outside a site have no page to go to, and an empty one gives no bitmap.
    if (!site || Control.GetWidth() <= 0 || Control.GetHeight() <= 0)
        return;
    TBitmap bitmap(Control.GetWidth(), Control.GetHeight());
    if (auto *paintable = FastCast<IPaintable>(&Control)) {
        try {
            paintable->PaintTo(*bitmap.GetCanvas(), 0, 0);
        } catch (const std::exception &) {
            return; // a control that cannot paint itself is left out; the print goes on
        }
    } else if (!PaintControlPicture(Control, bitmap)) {
        return;
    }
    site->GetSurface()->Draw(position.X, position.Y, &bitmap);
}

void PrintStaticsOf(const TWinControl &Container) {
    for (TControl *child : ChildrenInComponentOrder(Container)) {
        if (IsVisibleFrame(child)) {
            PrintStaticsOf(static_cast<TWinControl &>(*child));
            continue;
        }
        auto *control = FastCast<TKPCustomControl>(child);
        if (!control) {
            if (child->GetVisible())
                PrintForeignControl(*child);
            continue;
        }
        // The decision comes from the prepare pass. CanPrint is not called again, since that would
        // raise BeforePrint and the text events a second time.
        if (!control->IsStatic() || !control->WillPrint)
            continue;
        control->Print();
        control->DoAfterPrint();
    }
}

void PrintNonStaticsOf(const TWinControl &Container) {
    for (TControl *child : ChildrenInComponentOrder(Container)) {
        if (IsVisibleFrame(child)) {
            PrintNonStaticsOf(static_cast<TWinControl &>(*child));
            continue;
        }
        auto *control = FastCast<TKPCustomControl>(child);
        // Groups and sub-details inside a band print after it, into its pager (PrintInnerPagers).
        if (!control || control->IsStatic() || FastCast<TKPCustomPager>(control) || !control->CanPrint())
            continue;
        control->Print();
        control->DoAfterPrint();
    }
}

bool IsReportPreparing(const TKPCustomReport *Report) {
    if (!Report)
        return false;
    const TKPReportState state = Report->GetReportState();
    // Writing and closing both count, so captions and painting keep to their print behaviour until
    // the report has closed.
    return state == TKPReportState::rsWriting || state == TKPReportState::rsClosing;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and ownership

TKPCustomControl::TKPCustomControl(TComponent *AOwner)
    : TCustomControl(AOwner), FBorders(std::make_unique<TKPBorders>(this)),
      FRealBounds(std::make_unique<TKPRealBounds>(this)) {
    // The control fills its whole rectangle when it paints, which is what csOpaque promises.
    ControlStyleRef().Include(TControlStyleItem::csOpaque).Include(TControlStyleItem::csReplicatable);
}

TKPCustomControl::~TKPCustomControl() {
    // In a destructor this call reaches this class's version, not an override in a derived class.
    BeforeDestruction();
}

void TKPCustomControl::AfterConstruction() {
    TCustomControl::AfterConstruction();
    // Left until after construction, because setting the caption goes on to adjust the bounds and
    // repaint.
    MakeCaption();
}

void TKPCustomControl::BeforeDestruction() {
    // Holds are undone while the control is whole, so neither side is ever called once gone.
    if (FHolder)
        FHolder->Unhold(this);
    // A control may have the same holder in both places; it is then released once.
    if (FSecondHolder && FSecondHolder != FHolder)
        FSecondHolder->Unhold(this);
    FHolder = FSecondHolder = nullptr;
    for (TKPCustomControl *held : std::vector<TKPCustomControl *>(Holdeds)) {
        // A held control can point here through either field or both, so the two are tested
        // separately.
        if (held->FHolder == this)
            held->FHolder = nullptr;
        if (held->FSecondHolder == this)
            held->FSecondHolder = nullptr;
    }
    Holdeds.clear();
    TCustomControl::BeforeDestruction();
}

void TKPCustomControl::Notification(TComponent *AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    if (Operation != TOperation::opRemove || !AComponent)
        return;
    // The pointers are not owning. Dropping them when the other component goes away keeps
    // BeforeDestruction from calling into a control that no longer exists.
    if (FHolder == AComponent)
        FHolder = nullptr;
    if (FSecondHolder == AComponent)
        FSecondHolder = nullptr;
    std::erase(Holdeds, AComponent);
}

// ---------------------------------------------------------------------------------------------
// Sizes and rectangles

void TKPCustomControl::CalcSize(TPoint &Size) {
    Size = {GetWidth(), GetHeight()};
}

TRect TKPCustomControl::CalcSizeRect() {
    return Rect(0, 0, GetWidth(), GetHeight());
}

TRect TKPCustomControl::CalcPrintSizeRect() {
    return CalcSizeRect();
}

TRect TKPCustomControl::GetClientRect() {
    return ReduceRect(CalcSizeRect(), FBorders->DrawnSides(1));
}

void TKPCustomControl::SetClientRect(const TRect &Rect) {
    TRect wasted;
    CalcWastedPixels(wasted);
    // The reverse of taking the client area: the border widths are added around the wanted
    // rectangle to get the outer bounds.
    SetBoundsRect(IncreaseRect(Rect, wasted));
}

void TKPCustomControl::CalcWastedPixels(TRect &Rect) {
    Rect = FBorders->DrawnSides(0);
}

TRect TKPCustomControl::CalcPrintBoundsRect() {
    TRect r = GetBoundsRect();
    // The walk stops before the site, whose own position plays no part on its own surface. A
    // control at left 10 in a panel at left 30 prints at 40.
    for (TWinControl *p = GetParent(); p && !FastCast<TKPCustomSite>(p); p = p->GetParent())
        OffsetRect(r, p->GetLeft(), p->GetTop());
    return r;
}

TRect TKPCustomControl::CalcPrintClientRect() {
    return ReduceRect(CalcPrintBoundsRect(), FBorders->DrawnSides(0));
}

void TKPCustomControl::SetClientWidth(int Value) {
    SetClientSize({Value, ClientHeight()});
}

void TKPCustomControl::SetClientHeight(int Value) {
    SetClientSize({ClientWidth(), Value});
}

void TKPCustomControl::SetClientSize(TPoint Size) {
    // The difference between outer and client size is kept: a width of 100 with a client width of
    // 96, asked for 120, becomes 124.
    SetBounds(GetLeft(), GetTop(), GetWidth() - ClientWidth() + Size.X,
              GetHeight() - ClientHeight() + Size.Y);
}

// ---------------------------------------------------------------------------------------------
// Painting (design time)

void TKPCustomControl::Paint() {
    // While the report writes or closes, the caption and bounds are those of the print, so the
    // screen is left alone.
    if (IsPreparing())
        return;
    InternalPaint();
    InternalPaintFinish();
}

void TKPCustomControl::InternalPaint() {
    PaintAsCustomControl();
}

void TKPCustomControl::PaintAsCustomControl() {
    TCanvas *canvas = GetCanvas();
    const TRect r = CalcSizeRect();
    canvas->GetBrush()->SetColor(GetColor());
    canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
    canvas->FillRect(r);
    // The borders come after the fill, which would cover them.
    FBorders->PaintTo(*canvas, r);
}

void TKPCustomControl::InternalPaintFinish() {
    const TKPCustomReport *report = FindParentReport();
    // A control outside a report shows its corner marks too.
    if (!report || report->GetShowDesigners())
        DrawBounds();
}

void TKPCustomControl::DrawBounds() {
    TCanvas *canvas = GetCanvas();
    TPen *pen = canvas->GetPen();
    pen->SetColor(clBlack);
    pen->SetStyle(TPenStyle::psSolid);
    pen->SetMode(TPenMode::pmCopy);
    const auto [l, t, r, b] = CalcSizeRect();
    const auto corner = [canvas](TPoint from, TPoint mid, TPoint to) {
        canvas->MoveTo(from.X, from.Y);
        canvas->LineTo(mid.X, mid.Y);
        canvas->LineTo(to.X, to.Y);
    };
    // Right and bottom lie one past the last pixel, hence the - 1 at those edges.
    corner({l, t + 5}, {l, t}, {l + 5, t});
    corner({r - 5, t}, {r - 1, t}, {r - 1, t + 5});
    corner({r - 1, b - 5}, {r - 1, b - 1}, {r - 5, b - 1});
    corner({l + 5, b - 1}, {l, b - 1}, {l, b - 5});
}

// ---------------------------------------------------------------------------------------------
// Printing

bool TKPCustomControl::CanPrint() {
    // The answer is kept in the member and passed by reference through the handlers below, and
    // each of them can turn it to false.
    WillPrint = GetVisible();
    if (WillPrint)
        DoBeforePrint(WillPrint);
    if (!WillPrint)
        return false;
    // The text is made after BeforePrint, so values set by that handler are already in it.
    std::string text = GetMadeCaption();
    DoBeforeText(text, WillPrint);
    // The report's filter sees the text as BeforeText left it, and is not asked about a control
    // already refused.
    if (WillPrint)
        if (TKPCustomReport *report = FindParentReport())
            report->DoFilterText(text, WillPrint);
    // A refused control keeps its former caption and size.
    if (WillPrint) {
        SetCaption(text);
        SizedByCaption = true;
    }
    return WillPrint;
}

void TKPCustomControl::Print() {
    // A print started inside another print of the same control must not clear the state early, so
    // only the outermost call does. The guard clears it after an exception as well.
    const bool outer = !ControlState.Contains(St::stPrinting);
    ControlState.Include(St::stPrinting);
    ScopeExit clear([&] {
        if (outer)
            ControlState.Exclude(St::stPrinting);
    });
    InternalPrint();
}

void TKPCustomControl::InternalPrint() {
    PrintAsCustomControl();
}

void TKPCustomControl::PrintAsCustomControl() {
    const TRect r = CalcPrintBoundsRect();
    TKPGraphicSurface *surface = RequestParentSurface();
    // The control is set before the new group starts and the drawing follows both, so that what is
    // recorded belongs to this control.
    surface->CurrentControl = this;
    NewGroupId();
    // A transparent control leaves out the fill but still prints its borders.
    if (!FTransparent) {
        surface->GetBrush()->SetColor(GetColor());
        surface->GetBrush()->SetStyle(TBrushStyle::bsSolid);
        surface->FillRect(r);
    }
    FBorders->PaintTo(*surface, r);
}

void TKPCustomControl::Initialize() {}

void TKPCustomControl::ComputeDetail(TObject * /*Caller*/) {}

void TKPCustomControl::PrepareStatics() {
    // A disabled container leaves out its children in the prepare pass and in both print passes.
    if (GetEnabled())
        PrepareStaticsOf(*this);
}

void TKPCustomControl::PrintStatics() {
    if (GetEnabled())
        PrintStaticsOf(*this);
}

void TKPCustomControl::PrintNonStatics() {
    if (GetEnabled())
        PrintNonStaticsOf(*this);
}

bool TKPCustomControl::IsBallast() {
    // Two cases print blank: copies that fill up a page while the pager completes, and records
    // that the skipper keeps as blanks. GetMadeCaption gives an empty text for both.
    if (const TKPCustomPager *pager = FindParentPager())
        if (pager->PagerStatus.Contains(TKPPagerStatusType::psCompleting))
            return true;
    const TKPCustomSkipper *skipper = FindParentSkipper();
    return skipper && skipper->RecordAction == TKPRecordAction::raBlankAndRetain;
}

bool TKPCustomControl::IsMeasurable() const {
    // A handler alone is enough to make a control measurable, even with automatic sizing off.
    return FAutoSize || FAutoExpand || static_cast<bool>(OnMeasureHeight);
}

void TKPCustomControl::MeasureHeight() {
    // The state test stops a second entry: measuring sets the caption, which adjusts the bounds
    // and could lead back here.
    if (!GetVisible() || !IsMeasurable() || IsLoading() || ControlState.Contains(St::stMeasuringHeights))
        return;
    {
        TSetGuard measuring(ControlState, St::stMeasuringHeights);
        InternalMeasureHeight();
        DoOnMeasureHeight();
    }
    // Runs after the guard's block has ended, so this adjustment no longer sees the measuring
    // state.
    AdjustBounds();
}

void TKPCustomControl::InternalMeasureHeight() {
    SetCaption(GetMadeCaption());
}

void TKPCustomControl::DoBeforePrint(bool &PrintIt) {
    if (BeforePrint)
        BeforePrint(this, PrintIt);
}

void TKPCustomControl::DoBeforeText(std::string &Text, bool &PrintIt) {
    if (BeforeText)
        BeforeText(this, Text, PrintIt);
}

void TKPCustomControl::DoAfterPrint() {
    if (AfterPrint)
        AfterPrint(this);
}

void TKPCustomControl::DoOnMeasureHeight() {
    if (OnMeasureHeight)
        OnMeasureHeight(this);
}

// ---------------------------------------------------------------------------------------------
// Captions

std::string TKPCustomControl::GetCaption() const {
    // During the print the text of the current record is given, not the one that was designed.
    if (IsPreparing())
        return PrintCaption;
    // In the designer an empty caption shows the default, so the control can still be recognised.
    if (FCaption.empty() && IsDesigning())
        return GetDefaultCaption();
    return FCaption;
}

void TKPCustomControl::SetCaption(const std::string &Value) {
    PrintCaption = Value;
    // FCaption is left alone while preparing, so the designed text outlives the print. In the
    // designer a text equal to the default is kept as empty and therefore follows later changes of
    // name.
    if (!IsPreparing())
        FCaption = IsDesigning() && Value == GetDefaultCaption() ? std::string() : Value;
    AdjustBounds();
    Invalidate();
}

bool TKPCustomControl::IsCaptionStored() const {
    return !FCaption.empty() && FCaption != GetDefaultCaption();
}

std::string TKPCustomControl::GetDefaultCaption() const {
    return FFriendlyName.empty() ? GetName() : FFriendlyName;
}

std::string TKPCustomControl::InternalMakeCaption() {
    return GetCaption();
}

std::string TKPCustomControl::GetMadeCaption() {
    return IsBallast() ? std::string() : InternalMakeCaption();
}

void TKPCustomControl::MakeCaption() {
    SetCaption(GetMadeCaption());
}

// ---------------------------------------------------------------------------------------------
// Parent look-ups

const TKPCustomControl::TAncestors &TKPCustomControl::FindAncestors() const {
    // Report and skipper may be the control itself, the other three must lie above it: a report
    // answers as its own parent report, but a band is not its own parent band.
    FAncestors.Report = SelfOrAncestor<TKPCustomReport>(this);
    FAncestors.Skipper = SelfOrAncestor<TKPCustomSkipper>(this);
    FAncestors.Site = NearestAncestor<TKPCustomSite>(this);
    FAncestors.Band = NearestAncestor<TKPCustomBand>(this);
    FAncestors.Pager = NearestAncestor<TKPCustomPager>(this);
    // Version and type record what the answers were based on. The type matters because during
    // construction typeid names the class built so far, and the casts above answer for that class.
    FAncestors.Version = ControlTreeVersion();
    FAncestors.Type = &typeid(*this);
    return FAncestors;
}

TKPCustomGroup *TKPCustomControl::FindParentGroup() const {
    for (TWinControl *p = GetParent(); p; p = p->GetParent()) {
        // Tested before the pager, so that a group which is itself a pager is returned. Any other
        // pager ends the search: a group beyond it does not count as this control's group.
        if (auto *group = FastCast<TKPCustomGroup>(p))
            return group;
        if (FastCast<TKPCustomPager>(p))
            return nullptr;
    }
    return nullptr;
}

TKPCustomReport *TKPCustomControl::GetMasterReport() const {
    TKPCustomReport *report = FindParentReport();
    if (!report)
        return nullptr;
    // A chain that leads back to a report it passed has no first report: the report answers
    // for itself rather than walking the ring for ever.
    std::vector<const TKPCustomReport *> seen{report};
    TKPCustomReport *master = report;
    // With C after B after A, each of the three answers A.
    while (TKPCustomReport *prior = master->GetPriorReport()) {
        if (std::find(seen.begin(), seen.end(), prior) != seen.end())
            return report;
        seen.push_back(prior);
        master = prior;
    }
    return master;
}

TKPGraphicSurface *TKPCustomControl::FindParentSurface() {
    TKPCustomSite *site = FindParentSite();
    return site ? site->GetSurface() : nullptr;
}

TKPCustomPager *TKPCustomControl::RequestParentPager() const {
    if (TKPCustomPager *pager = FindParentPager())
        return pager;
    RaiseNotFound(*this, ".ParentPager");
}

TKPCustomSkipper *TKPCustomControl::RequestParentSkipper() const {
    if (TKPCustomSkipper *skipper = FindParentSkipper())
        return skipper;
    RaiseNotFound(*this, ".ParentSkipper");
}

TKPCustomReport *TKPCustomControl::RequestParentReport() const {
    if (TKPCustomReport *report = FindParentReport())
        return report;
    RaiseNotFound(*this, ".ParentReport");
}

TKPGraphicSurface *TKPCustomControl::RequestParentSurface() {
    if (TKPGraphicSurface *surface = FindParentSurface())
        return surface;
    RaiseNotFound(*this, ".ParentSurface");
}

bool TKPCustomControl::IsPreparing() const {
    return IsReportPreparing(FindParentReport());
}

// ---------------------------------------------------------------------------------------------
// Attributes

TVariant TKPCustomControl::GetAttribute(const std::string & /*Name*/) {
    // The base class gives the caption for any name and, in SetAttribute below, accepts none.
    return TVariant(GetCaption());
}

bool TKPCustomControl::SetAttribute(const std::string & /*Name*/, const TVariant & /*Value*/) {
    return false;
}

// ---------------------------------------------------------------------------------------------
// Names, parents, colours and property objects

void TKPCustomControl::SetName(const std::string &NewName) {
    TCustomControl::SetName(NewName);
    // The name can be what the control shows, through GetDefaultCaption, so its size may depend on
    // it.
    AdjustBounds();
    Invalidate();
}

void TKPCustomControl::SetFriendlyName(const std::string &Value) {
    if (Value == FFriendlyName)
        return;
    // A friendly name equal to the name is kept as empty, so it goes on following the name.
    if (Value.empty() || Value == GetName()) {
        FFriendlyName.clear();
    } else if (IsValidIdent(Value)) {
        // The check runs before the assignment, so a refused name leaves the old one in place.
        // Upper and lower case count as the same, and without an owner there is nothing to compare
        // with.
        if (TComponent *owner = Owner())
            for (TComponent *c : owner->Components())
                if (auto *control = FastCast<TKPCustomControl>(c);
                    control && SameText(control->FFriendlyName, Value))
                    throw Exception(LS_DuplicateNameStr + " \"" + Value + "\"");
        FFriendlyName = Value;
    } else if (IsLoading()) {
        // While loading, an invalid name is dropped instead of raised, so that it does not stop
        // the load.
        FFriendlyName.clear();
    } else {
        throw Exception(LS_InvalidNameStr + " \"" + Value + "\"");
    }
    AdjustBounds();
    Invalidate();
}

bool TKPCustomControl::IsFriendlyNameStored() const {
    return !FFriendlyName.empty() && FFriendlyName != GetName();
}

void TKPCustomControl::SetParent(TWinControl *AParent) {
    // CheckParent can replace the parent asked for, so the base call below must use the changed
    // pointer.
    if (AParent)
        CheckParent(AParent);
    TCustomControl::SetParent(AParent);
    // A control taken out of its parent has nothing to be laid out in.
    if (!GetParent())
        return;
    AdjustBounds();
    Realign();
}

void TKPCustomControl::CheckParent(TWinControl *&AParent) {
    const bool isBand = FastCast<TKPCustomBand>(this) != nullptr;
    // A band put on another band becomes its sibling, since bands do not nest directly.
    if (isBand && FastCast<TKPCustomBand>(AParent))
        AParent = AParent->GetParent();
    if (!isBand && !FastCast<TKPCustomPager>(this))
        return;
    // Bands and pagers do not stay in panels either; they climb to the first parent that is not
    // one. Other controls keep the parent they were given.
    while (FastCast<TKPCustomPanel>(AParent))
        AParent = AParent->GetParent();
}

void TKPCustomControl::ColorChanged() {
    // A colour other than white would not show on a transparent control, so choosing one makes it
    // opaque. While loading, the flag is left as it was read, whatever order the properties come
    // in.
    if (!IsLoading() && GetColor() != clWhite)
        FTransparent = false;
    TCustomControl::ColorChanged();
}

void TKPCustomControl::FontChanged() {
    AdjustBounds();
    Invalidate();
    TCustomControl::FontChanged();
}

void TKPCustomControl::SetTransparent(bool Value) {
    if (FTransparent == Value)
        return;
    if (Value) {
        // A report takes plain white, as it cannot rely on a parent's colour; other controls take
        // on that of their parent.
        if (FastCast<TKPCustomReport>(this))
            SetColor(clWhite);
        else
            SetParentColor(true);
    }
    // Set after the colour change, because ColorChanged can clear the flag when the new colour is
    // not white.
    FTransparent = Value;
}

void TKPCustomControl::SetBorders(TKPBorders *Value) {
    // The values are copied into the control's own object, so the caller keeps the one it passed.
    // Borders take room from the client area, hence the new bounds.
    FBorders->Assign(Value);
    AdjustBounds();
    Invalidate();
}

void TKPCustomControl::SetRealBounds(TKPRealBounds *Value) {
    FRealBounds->Assign(Value);
}

// ---------------------------------------------------------------------------------------------
// Unit routines

bool IsTransparentControl(TControl *Control) {
    const auto *control = FastCast<const TKPCustomControl>(Control);
    // Controls from outside the engine count as not transparent, and in IsStaticControl as not
    // static.
    return control && control->GetTransparent();
}

bool IsStaticControl(TControl *Control) {
    const auto *control = FastCast<const TKPCustomControl>(Control);
    return control && control->IsStatic();
}

void RegisterKPControlClasses() {
    static const bool done = [] {
        // The base class is registered before the class that names it as parent, and the static
        // makes a repeated call do nothing.
        RegisterControlsClasses();
        RegisterKPReportPropsClasses();
        RegisterKPBackgroundClasses();
        RegisterClass<TKPCustomControl, TCustomControl>("TKPCustomControl");
        return true;
    }();
    (void)done;
}

} // namespace kp
