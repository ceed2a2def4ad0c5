// Sites: the surface life cycle (open, draw, close, throw), the rectangle model from the size
// down to the client area, the walks over the children, and the design-time look with its aids.
// The aligner and the automatic size are in KPSiteAligner.cpp.
#include "engine/KPSite.h"

#include "engine/KPBackground.h"
#include "engine/KPBand.h"
#include "engine/KPCustomReport.h"
#include "engine/KPPager.h"
#include "engine/KPReportProps.h"
#include "engine/KPSitePublish.h"
#include "foundation/KPUtils.h"
#include "platform/TypInfo.h"

namespace kp {

namespace {

// About 37.795 pixels; kept unrounded so that each track line is rounded from its own exact
// position.
constexpr double PixelsPerCentimetre = 96 / 2.54;

TRect Moved(const TRect &Rect, int DX, int DY) {
    return {Rect.Left + DX, Rect.Top + DY, Rect.Right + DX, Rect.Bottom + DY};
}

// The four side widths between an outer rectangle and one inside it.
TRect SidesBetween(const TRect &Outer, const TRect &Inner) {
    // The result holds four widths in the fields of a TRect and is no rectangle itself. They are
    // positive where Inner lies inside Outer: {0, 0, 200, 100} around {20, 20, 180, 80} gives 20
    // on each side.
    return {Inner.Left - Outer.Left, Inner.Top - Outer.Top, Outer.Right - Inner.Right,
            Outer.Bottom - Inner.Bottom};
}

} // namespace

// Changes the canvas's own font, so call it before measuring or writing text. The empty style set
// clears bold, italic and the like left by earlier drawing.
void SetDesignFont(TCanvas &Canvas, const std::string &Name, int Size, TColor Color) {
    TFont *font = Canvas.GetFont();
    font->SetName(Name);
    font->SetSize(Size);
    font->SetStyle({});
    font->SetColor(Color);
}

int MillimetresToPixels(double Millimetres) {
    // For example 5 mm is 18.897, so 19 pixels, and 10 mm is 37.795, so 38.
    return Round(Millimetres * 96 / 25.4);
}

void ForEachChild(TWinControl *Container, const std::function<void(TControl *)> &Proc) {
    // A copy: a child's step may move or free siblings.
    const std::vector<TControl *> children = Container->Controls();
    for (TControl *child : children) {
        // A frame is not handed to Proc itself; its children are, at whatever depth frames are
        // nested. Child sites are handed over but not entered, so a Proc that must go deeper
        // recurses on its own, as InvalidateAll does.
        if (IsFrame(child))
            ForEachChild(static_cast<TWinControl *>(child), Proc);
        else
            Proc(child);
    }
}

TKPCustomSite::TKPCustomSite(TComponent *AOwner)
    : TKPCustomControl(AOwner), FBackground(std::make_unique<TKPBackground>(this)),
      FDegrade(std::make_unique<TKPDegradeEffect>(this)), FInsideMargins(std::make_unique<TKPMargins>(this)),
      FMargins(std::make_unique<TKPMargins>(this)), FSurface(std::make_unique<TKPGraphicSurface>()) {
    // Adds to the styles the base class has set; assigning the new items alone would drop those.
    ControlStyleRef() =
        ControlStyle() +
        TControlStyle{TControlStyleItem::csAcceptsControls, TControlStyleItem::csCaptureMouse,
                      TControlStyleItem::csClickEvents,     TControlStyleItem::csDoubleClicks,
                      TControlStyleItem::csOpaque,          TControlStyleItem::csReplicatable};
}

TKPCustomSite::~TKPCustomSite() {
    // Runs while the property objects and the surface still exist; the members are released only
    // after this body.
    BeforeDestruction();
}

// --- Property objects --------------------------------------------------------------------------

void TKPCustomSite::SetBackground(TKPBackground *Value) {
    // Null and the site's own object leave everything as it is, without a repaint.
    if (!Value || Value == FBackground.get())
        return;
    // The values are copied into the existing object, so pointers handed out by GetBackground stay
    // valid and Value stays the caller's.
    FBackground->SetAlign(Value->GetAlign());
    FBackground->SetArrange(Value->GetArrange());
    FBackground->SetAutoSize(Value->GetAutoSize());
    FBackground->SetHeight(Value->GetHeight());
    FBackground->SetStretch(Value->GetStretch());
    FBackground->SetWidth(Value->GetWidth());
    FBackground->SetPicture(Value->GetPicture());
    Invalidate();
}

void TKPCustomSite::SetDegrade(TKPDegradeEffect *Value) {
    if (!Value || Value == FDegrade.get())
        return;
    FDegrade->SetDirection(Value->GetDirection());
    FDegrade->SetOppositeColor(Value->GetOppositeColor());
    FDegrade->SetGranularity(Value->GetGranularity());
    Invalidate();
}

void TKPCustomSite::SetInsideMargins(TKPMargins *Value) {
    if (Value && Value != FInsideMargins.get())
        FInsideMargins->Assign(Value);
    // Repaints even when nothing was copied. The cached pixels need no reset here, because
    // MarginPixels compares the millimetres on each call.
    Invalidate();
}

void TKPCustomSite::SetMargins(TKPMargins *Value) {
    if (Value && Value != FMargins.get())
        FMargins->Assign(Value);
    Invalidate();
}

// --- Surface life cycle ------------------------------------------------------------------------

void TKPCustomSite::OpenSurface() {
    if (FSurface->IsOpen)
        return;
    // Parents always open before their children.
    if (TKPCustomSite *parent = FindPrintParentSite(); parent && !parent->GetSurface()->IsOpen)
        parent->OpenSurface();
    // This hook comes before the position is marked, so an override can still change the bounds
    // that MarkPrintPosition reads.
    SurfaceOpening();
    MarkPrintPosition();
    // The recording surface takes the size just marked, so this must follow MarkPrintPosition.
    FSurface->Width = PrintWidth;
    FSurface->Height = PrintHeight;
    FSurface->Open();
    FSurface->Clear();
    FSurface->Margins = GetClientRect();
    // A disabled site still opens and keeps its place, but its static children are not drawn.
    // SurfaceOpened runs either way.
    if (GetEnabled())
        SurfaceBeginDraw();
    SurfaceOpened();
}

void TKPCustomSite::CloseSurface() {
    if (!FSurface->IsOpen)
        return;
    // The order matters: the last drawing needs an open surface, truncation has to settle the
    // print size before ThrowSurface reads it for the target rectangle, and the surface is closed
    // only once its content has moved to the parent.
    if (GetEnabled())
        SurfaceEndDraw();
    TruncateSurface();
    ThrowSurface();
    FSurface->Close();
    SurfaceClosed();
}

void TKPCustomSite::SurfaceBeginDraw() {
    // Statics are prepared before any is printed. Panels override this method to leave the
    // preparing out.
    PrepareStatics();
    PrintStatics();
}

void TKPCustomSite::MarkPrintPosition() {
    // Intermediate containers that are no sites (frames) add their offsets.
    int left = GetLeft();
    int top = GetTop();
    // Stops at the nearest enclosing site, whose own corner is the origin. A site at left 10 in a
    // frame at left 30 gets PrintLeft 40.
    for (TWinControl *p = GetParent(); p && !FastCast<TKPCustomSite>(p); p = p->GetParent()) {
        left += p->GetLeft();
        top += p->GetTop();
    }
    PrintLeft = left;
    PrintTop = top;
    PrintWidth = GetWidth();
    PrintHeight = GetHeight();
}

void TKPCustomSite::ThrowSurface() {
    TKPGraphicSurface *target = RequestParentSurface();
    const TRect r = CalcPrintBoundsRect();
    // The background goes into the parent's surface before the site's content is moved there, so
    // it lies beneath the children. A disabled site skips the background, yet its recorded content
    // still moves.
    if (GetEnabled())
        PrepareBackgroundSurface(target, r);
    // The surface is cleared when it opens again: its objects move rather than being copied.
    target->MoveDraw(r.Left, r.Top, FSurface.get());
}

bool TKPCustomSite::DegradeApplies() const {
    // A gradient towards the site's own colour would be a flat fill, so it counts as none and the
    // plain fill or transparency decides instead.
    return FDegrade->GetDirection() != TKPDegradeDirection::ddNone &&
           FDegrade->GetOppositeColor() != GetColor();
}

void TKPCustomSite::PrepareBackgroundSurface(TKPGraphicSurface *S, const TRect &Rect) {
    S->CurrentControl = this;
    NewGroupId();
    // A gradient replaces the plain fill and is painted even when the site is transparent.
    // Picture, host drawing and borders follow in that order, each over the ones before.
    if (DegradeApplies()) {
        FDegrade->PaintTo(*S, Rect, GetColor());
    } else if (!GetTransparent()) {
        S->GetBrush()->SetColor(GetColor());
        S->GetBrush()->SetStyle(TBrushStyle::bsSolid);
        S->FillRect(Rect);
    }
    FBackground->PaintTo(*S, Rect);
    DoOnDraw(S, Rect);
    const TRect marginal = CalcPrintMarginalRect();
    // The fill covers all of Rect, margins included, while the borders run inside the margins. The
    // marginal rectangle starts from 0, 0 and has to be moved to where the site lies in S.
    GetBorders()->PaintTo(*S, Moved(marginal, Rect.Left, Rect.Top));
}

// Mirrors the steps of PrepareBackgroundSurface: a new kind of drawing there needs a condition
// here as well, or a site that has only that drawing would be reported as empty.
bool TKPCustomSite::HasBackground() const {
    const TGraphic *picture = FBackground->GetPicture()->GetGraphic();
    const TRect sides = GetBorders()->DrawnSides(0);
    return DegradeApplies() || !GetTransparent() || (picture && !picture->GetEmpty()) || OnDraw ||
           sides != TRect{};
}

void TKPCustomSite::DoOnDraw(TKPGraphicSurface *S, const TRect &Rect) {
    if (!OnDraw)
        return;
    // The print client rectangle placed where the site lies in S (margins counted once).
    const TRect client = CalcPrintClientRect();
    // A client rectangle {10, 10, 190, 90} in a site at (50, 100) reaches the handler as {60, 110,
    // 240, 190}.
    OnDraw(this, S, Moved(client, Rect.Left, Rect.Top));
}

// --- Rectangles --------------------------------------------------------------------------------

TRect TKPCustomSite::CalcEffectiveRect() {
    // The whole size unless a derived site narrows it; the marginal, borders and client rectangles
    // then follow. The print rectangles start from the print size and do not pass through here.
    return CalcSizeRect();
}

TRect TKPCustomSite::MarginPixels(const TKPMargins &Margins, TMarginPixels &Cache) const {
    const std::array<double, 4> mm{Margins.GetLeftMargin(), Margins.GetTopMargin(), Margins.GetRightMargin(),
                                   Margins.GetBottomMargin()};
    // Converts again only when one of the four millimetre values differs from those of the last
    // call. Each margin set has its own cache, mutable so that const methods can refresh it.
    if (mm != Cache.Millimetres) {
        Cache.Millimetres = mm;
        Cache.Pixels = {MillimetresToPixels(mm[0]), MillimetresToPixels(mm[1]), MillimetresToPixels(mm[2]),
                        MillimetresToPixels(mm[3])};
    }
    return Cache.Pixels;
}

TRect TKPCustomSite::CalcMarginalPixels() {
    return MarginPixels(*FMargins, FMarginPixels);
}

TRect TKPCustomSite::CalcMarginalRect() {
    return ReduceRect(CalcEffectiveRect(), CalcMarginalPixels());
}

TRect TKPCustomSite::CalcBordersPixels() const {
    return GetBorders()->DrawnSides(0);
}

TRect TKPCustomSite::CalcBordersRect() {
    return ReduceRect(CalcMarginalRect(), CalcBordersPixels());
}

TRect TKPCustomSite::CalcClientPixels() const {
    return MarginPixels(*FInsideMargins, FInsideMarginPixels);
}

// The end of the design-time chain. With a size of 200 by 100, margins of 5 mm (19 pixels),
// borders of 1 pixel and no inside margins: marginal {19, 19, 181, 81}, borders {20, 20, 180, 80},
// and the client the same.
TRect TKPCustomSite::GetClientRect() {
    return ReduceRect(CalcBordersRect(), CalcClientPixels());
}

TRect TKPCustomSite::CalcPrintBoundsRect() {
    // In the coordinates of the surface the site prints into, unlike CalcPrintSizeRect, which has
    // the same size at 0, 0.
    return Bounds(PrintLeft, PrintTop, PrintWidth, PrintHeight);
}

TRect TKPCustomSite::CalcPrintSizeRect() {
    return {0, 0, PrintWidth, PrintHeight};
}

TRect TKPCustomSite::CalcPrintMarginalRect() {
    return ReduceRect(CalcPrintSizeRect(), CalcMarginalPixels());
}

TRect TKPCustomSite::CalcPrintBordersRect() {
    return ReduceRect(CalcPrintMarginalRect(), CalcBordersPixels());
}

TRect TKPCustomSite::CalcPrintClientRect() {
    return ReduceRect(CalcPrintBordersRect(), CalcClientPixels());
}

void TKPCustomSite::CalcWastedPixels(TRect &Rect) {
    Rect = SidesBetween(CalcSizeRect(), GetClientRect());
}

TRect TKPCustomSite::CalcPrintWastedPixels() {
    return SidesBetween(CalcPrintSizeRect(), CalcPrintClientRect());
}

TRect TKPCustomSite::CalcPrintWastedPixelsSum() {
    TRect sum = CalcPrintWastedPixels();
    // The recursion adds one pager after another: 20 pixels at the left here and 10 in the
    // enclosing pager make 30.
    if (TKPCustomPager *pager = FindParentPager()) {
        const TRect outer = pager->CalcPrintWastedPixelsSum();
        sum = {sum.Left + outer.Left, sum.Top + outer.Top, sum.Right + outer.Right,
               sum.Bottom + outer.Bottom};
    }
    return sum;
}

TPoint TKPCustomSite::CalcGlobalPrintPosition() {
    TPoint p{PrintLeft, PrintTop};
    // Follows the surfaces and not the control parents, which differ where FindPrintParentSite is
    // overridden. OpenSurface marks the positions, so the sum is current once this site and its
    // print parents have opened.
    if (TKPCustomSite *parent = FindPrintParentSite()) {
        const TPoint outer = parent->CalcGlobalPrintPosition();
        p.X += outer.X;
        p.Y += outer.Y;
    }
    return p;
}

TKPGraphicSurface *TKPCustomSite::FindParentSurface() {
    TKPCustomSite *site = FindPrintParentSite();
    return site ? site->GetSurface() : nullptr;
}

// The inverse of GetClientRect: the bounds grow by the wasted pixels so that the client area gets
// the size of Rect. With 20 wasted on each side, {50, 50, 150, 90} sets left 30, top 30, width 140
// and height 80.
void TKPCustomSite::SetClientRect(const TRect &Rect) {
    TRect wasted;
    CalcWastedPixels(wasted);
    SetBounds(Rect.Left - wasted.Left, Rect.Top - wasted.Top, Rect.Width() + wasted.Left + wasted.Right,
              Rect.Height() + wasted.Top + wasted.Bottom);
}

void TKPCustomSite::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    TKPCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    // Reads back the size the base class accepted, which may differ from the one asked for. The
    // print position is left alone until the surface opens.
    PrintWidth = GetWidth();
    PrintHeight = GetHeight();
}

// --- Printing ----------------------------------------------------------------------------------

bool TKPCustomSite::CanPrint() {
    // A site that is already printing answers false, so it is not entered twice. A hidden or
    // printing site does not reach DoBeforePrint.
    WillPrint = GetVisible() && !ControlState.Contains(TKPControlStateType::stPrinting);
    if (WillPrint)
        DoBeforePrint(WillPrint);
    // Read after DoBeforePrint, so what that call leaves in WillPrint is the answer.
    return WillPrint;
}

void TKPCustomSite::InternalPrint() {
    OpenSurface();
    WriteSurface();
    CloseSurface();
}

void TKPCustomSite::Initialize() {
    ForEachChild(this, [](TControl *child) {
        if (auto *control = FastCast<TKPCustomControl>(child))
            control->Initialize();
    });
}

void TKPCustomSite::ComputeDetail(TObject *Sender) {
    ForEachChild(this, [Sender](TControl *child) {
        auto *control = FastCast<TKPCustomControl>(child);
        // Sender is passed over, so the control that started the computation is not computed again
        // from here.
        if (!control || control == Sender)
            return;
        // Bands pass the call on to their own children; other child sites that are not static are
        // left out of this walk.
        if (control->IsStatic() || FastCast<TKPCustomBand>(control))
            control->ComputeDetail(Sender);
    });
}

void TKPCustomSite::InternalMeasureHeight() {
    ForEachChild(this, [](TControl *child) {
        if (auto *control = FastCast<TKPCustomControl>(UnwrapFrame(child)))
            control->MeasureHeight();
    });
    // Comes after the children, so the site's own measuring finds their heights already updated.
    TKPCustomControl::InternalMeasureHeight();
}

void TKPCustomSite::InvalidateAll() {
    Invalidate();
    ForEachChild(this, [](TControl *child) {
        if (auto *site = FastCast<TKPCustomSite>(child))
            site->InvalidateAll();
        else
            child->Invalidate();
    });
}

// --- Design time -------------------------------------------------------------------------------

void TKPCustomSite::InternalPaint() {
    PaintAsCustomSite();
}

void TKPCustomSite::PaintAsCustomSite() {
    TCanvas &canvas = *GetCanvas();
    const TRect size = CalcSizeRect();
    const TRect effective = CalcEffectiveRect();
    canvas.GetBrush()->SetColor(GetColor());
    canvas.GetBrush()->SetStyle(TBrushStyle::bsSolid);
    // The whole size gets the site's colour first; the grey strips and the gradient then cover
    // their parts of it.
    canvas.FillRect(size);
    // The strips outside the effective area, each across what the earlier ones left.
    canvas.GetBrush()->SetColor(DesignGrey);
    canvas.GetPen()->SetColor(DesignGrey);
    canvas.GetPen()->SetStyle(TPenStyle::psSolid);
    // Top and bottom strips take the full width and the side strips only the height between them,
    // so no corner is filled twice. A size of 100 by 50 with effective {0, 0, 100, 40} leaves only
    // the bottom strip {0, 40, 100, 50}.
    const TRect strips[] = {{size.Left, size.Top, size.Right, effective.Top},
                            {size.Left, effective.Bottom, size.Right, size.Bottom},
                            {size.Left, effective.Top, effective.Left, effective.Bottom},
                            {effective.Right, effective.Top, size.Right, effective.Bottom}};
    for (const TRect &strip : strips)
        if (!strip.IsEmpty())
            canvas.FillRect(strip);
    if (DegradeApplies())
        FDegrade->PaintTo(canvas, effective, GetColor());
    DrawBackground(effective);
    GetBorders()->PaintTo(canvas, CalcMarginalRect());
}

void TKPCustomSite::DrawBackground(const TRect &Rect) {
    FBackground->PaintTo(*GetCanvas(), Rect);
}

void TKPCustomSite::InternalPaintFinish() {
    const TKPCustomReport *report = FindParentReport();
    const bool designers = !report || report->GetShowDesigners();
    // Outside a report all the aids are drawn. Inside one, ShowDesigners governs them all and the
    // tracks need ShowTracks as well.
    if (!report || (report->GetShowDesigners() && report->GetShowTracks()))
        DrawTracks();
    if (designers) {
        DrawClient();
        DrawBounds();
    }
}

void TKPCustomSite::DrawTracks() {
    TCanvas &canvas = *GetCanvas();
    const TRect r = CalcSizeRect();
    canvas.GetPen()->SetColor(clAqua);
    // A clear brush keeps the labels from painting a box over what lies behind them.
    canvas.GetBrush()->SetStyle(TBrushStyle::bsClear);
    SetDesignFont(canvas, "Small Fonts", 6, clBlack);
    // Counts half centimetres from 1, so no line falls on the top edge: half 1 is a dotted line at
    // 19, half 2 a solid one at 38 labelled 1. Each position is computed afresh, so rounding
    // errors do not add up.
    for (int half = 1;; ++half) {
        const double cm = half / 2.0;
        const int y = r.Top + Round(cm * PixelsPerCentimetre);
        if (y >= r.Bottom)
            break;
        const bool whole = half % 2 == 0;
        canvas.GetPen()->SetStyle(whole ? TPenStyle::psSolid : TPenStyle::psDot);
        canvas.MoveTo(r.Left, y);
        canvas.LineTo(r.Right, y);
        if (whole)
            canvas.TextOut(r.Left + 1, y + 1, IntToStr(Round(cm)));
    }
    // The same steps across the width, with each label to the right of its line.
    for (int half = 1;; ++half) {
        const double cm = half / 2.0;
        const int x = r.Left + Round(cm * PixelsPerCentimetre);
        if (x >= r.Right)
            break;
        const bool whole = half % 2 == 0;
        canvas.GetPen()->SetStyle(whole ? TPenStyle::psSolid : TPenStyle::psDot);
        canvas.MoveTo(x, r.Top);
        canvas.LineTo(x, r.Bottom);
        if (whole)
            canvas.TextOut(x + 1, r.Top + 1, IntToStr(Round(cm)));
    }
}

void TKPCustomSite::DrawClient() {
    TCanvas &canvas = *GetCanvas();
    canvas.GetPen()->SetColor(clGray);
    canvas.GetPen()->SetStyle(TPenStyle::psDot);
    // Without the clear brush the frame would be filled and hide what is already painted.
    canvas.GetBrush()->SetStyle(TBrushStyle::bsClear);
    const TRect client = GetClientRect();
    canvas.RoundRect(client.Left, client.Top, client.Right, client.Bottom, 6, 6);
}

void TKPCustomSite::DrawBounds() {
    TCanvas &canvas = *GetCanvas();
    canvas.GetPen()->SetColor(clBlue);
    canvas.GetPen()->SetStyle(TPenStyle::psDot);
    canvas.GetBrush()->SetStyle(TBrushStyle::bsClear);
    canvas.Rectangle(CalcSizeRect());
}

void TKPCustomSite::Signup(const std::string &Text, bool Big) {
    TCanvas &canvas = *GetCanvas();
    if (Big)
        SetDesignFont(canvas, "MS Sans Serif", 8, clWhite);
    else
        SetDesignFont(canvas, "Small Fonts", 6, clWhite);
    const std::string text = " " + Text + " ";
    // Measured after the font is chosen, since the tag's box takes its size from the text with its
    // padding spaces.
    const int w = canvas.TextWidth(text);
    const int h = canvas.TextHeight(text);
    canvas.GetPen()->SetColor(clBlue);
    canvas.GetPen()->SetStyle(TPenStyle::psSolid);
    canvas.GetBrush()->SetColor(clBlue);
    canvas.GetBrush()->SetStyle(TBrushStyle::bsSolid);
    canvas.RoundRect(1, 1, 1 + w, 1 + h, 5, 5);
    canvas.TextOut(1, 1, text);
}

// --- Panels ------------------------------------------------------------------------------------

TKPCustomPanel::TKPCustomPanel(TComponent *AOwner) : TKPCustomSite(AOwner) {
    // Keeps the position and gives a new panel its starting size; the print size follows through
    // SetBounds.
    SetBounds(GetLeft(), GetTop(), 64, 32);
    SetAutoSizeDir({TKPAutoSizeDirType::asWidthDir, TKPAutoSizeDirType::asHeightDir});
}

void TKPCustomPanel::SurfaceBeginDraw() {
    PrintStatics();
}

void TKPCustomPanel::DrawBounds() {
    // Corner marks, as every report control shows them.
    TKPCustomControl::DrawBounds();
}

// --- Registration ------------------------------------------------------------------------------

void RegisterKPSiteClasses() {
    // The static initialiser runs the registration once; later calls return without repeating it.
    static const bool done = [] {
        // Ancestors come first, since each registration below names its base class.
        RegisterKPControlClasses();
        RegisterClass<TKPCustomSite, TKPCustomControl>("TKPCustomSite");
        RegisterClass<TKPCustomPanel, TKPCustomSite>("TKPCustomPanel");
        // Of the three classes here, only this one publishes properties and events; the two above
        // are registered with their ancestors alone.
        auto p = PublishSite(RegisterClass<TKPPanel, TKPCustomPanel>("TKPPanel").Factory());
        p.Align().Alignment().Anchors().AutoExpand(false).AutoSize(false);
        p.Background();
        p.Behavior().Borders().Color().Constraints();
        p.Degrade();
        p.Font().FriendlyName().Holder().HoldStyle();
        p.InsideMargins();
        p.Layout();
        p.Margins();
        p.ParentColor().ParentFont().RealBounds().SecondHolder().SecondHoldStyle().Transparent().Visible();
        p.AfterPrint().BeforePrint();
        p.OnDraw();
        p.OnMeasureHeight();
        return true;
    }();
    (void)done;
}

} // namespace kp
