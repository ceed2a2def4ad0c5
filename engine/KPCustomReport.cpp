// The report: its preparation over its records, its pages into the store of the first report of
// its chain, page numbers, the chain links, the progress of a run, its paper geometry and the
// store's settings. Its operations on prepared pages and its expression hooks are in
// KPReportOperations.cpp and KPReportExpressions.cpp.
#include "engine/KPCustomReport.h"
#include "engine/KPReportRun.h"

#include "engine/KPReportOperations.h"
#include "engine/KPReportProps.h"
#include "engine/KPSitePublish.h"
#include "filters/KPFilters.h"
#include "foundation/KPConsts.h"
#include "foundation/KPGraphicStorage.h"
#include "foundation/KPPrinters.h"
#include "parser/KPParser.h"
#include "platform/Dialogs.h"
#include "platform/ScopeGuard.h"
#include "preview/KPFeedBack.h"

#include <algorithm>
#include <utility>

namespace kp {

namespace {

TKPMetaOrientation MetaOrientation(const TKPPageSetup &Setup) {
    return Setup.GetOrientation() == TKPPageOrientation::poLandscape ? KPOrientationLandscape
                                                                     : KPOrientationPortrait;
}

// Every site from Site down, children before their parents.
void ForEachSite(TKPCustomSite *Site, const std::function<void(TKPCustomSite *)> &Proc) {
    ForEachChild(Site, [&Proc](TControl *child) {
        if (auto *site = FastCast<TKPCustomSite>(child))
            ForEachSite(site, Proc);
    });
    Proc(Site);
}

} // namespace

TKPCustomReport::TKPCustomReport(TComponent *AOwner)
    : TKPCustomSkipper(AOwner), FPages(new TKPGraphicStorage(nullptr)),
      FRun(std::make_unique<TKPReportRun>()) {
    // The destructor's Unlink is the counterpart of this link.
    FPages->Link(this);
    FPageSetup = std::make_unique<TKPPageSetup>(this);
    FPreviewOptions = std::make_unique<TKPPreviewOptions>(this);
    GetMargins()->SetDefaults(10, 10, 10, 10);
    SetPrintEmpty(true);
    SetParentFont(false);
    TFont font;
    font.SetName("Arial");
    font.SetSize(10);
    font.SetStyle({});
    font.SetColor(clBlack);
    // The font and colour are the report's own, which is why following the parent is switched off
    // before each of them is set.
    SetFont(&font);
    SetParentColor(false);
    SetColor(clWhite);
    ReloadPrinter();
}

TKPCustomReport::~TKPCustomReport() {
    // An ownerless store frees itself with its last link; the free notifications of the
    // destruction step would unlink it too, so it goes first.
    FPages->Unlink(this);
    // Cleared at once, so that nothing in the rest of the destruction can reach a store that may
    // already be gone.
    FPages = nullptr;
    // A parser that outlives the report must not call back into it.
    SetExpressionParser(nullptr);
    BeforeDestruction();
    DestroyProgress();
}

void TKPCustomReport::AfterConstruction() {
    TKPCustomSkipper::AfterConstruction();
    // Sizing waits until construction is complete: in a constructor, virtual calls stop at the
    // class being constructed, so a derived class's CalcSize would not be reached.
    AdjustBounds(); // the size of the paper
}

// With a destroying operator delete, a delete expression does not run the destructor itself; this
// function decides whether and when that happens, and it must also release the memory.
void TKPCustomReport::operator delete(TKPCustomReport *Report, std::destroying_delete_t) {
    // The run still has frames of this object on the stack, so the destruction is put off. Leaving
    // the owner and the parent keeps them from deleting or using the report in the meantime, and
    // cancelling both this report and the first of the chain lets the run notice. Prepare carries
    // out the pending delete once Running is back to 0.
    if (Report->FRun->Running > 0) {
        // Out of every tree now; the run stops at its next check and frees the report at its end.
        Report->FRun->FreePending = true;
        Report->Cancel();
        Report->Master()->Cancel();
        if (TComponent *owner = Report->Owner())
            owner->RemoveComponent(Report);
        Report->SetParent(nullptr);
        return;
    }
    // The start of the block is taken while the object is still alive; it cannot be asked of the
    // object after the destructor has run.
    void *memory = FastCast<void>(Report);
    Report->~TKPCustomReport();
    ::operator delete(memory);
}

// --- Preparation -------------------------------------------------------------------------------

TKPCustomReport *TKPCustomReport::Master() const {
    // The first report of the chain holds what the chain shares: the page store, the page index,
    // the progress window and the cancel flag that ends a run. The loop ends because SetNextReport
    // and SetPriorReport refuse links that would close a circle.
    const TKPCustomReport *report = this;
    while (report->FPriorReport)
        report = report->FPriorReport;
    return const_cast<TKPCustomReport *>(report);
}

void TKPCustomReport::CheckNotRunning() const {
    if (FRun->Running > 0)
        throw EInvalidOperation(GetName() + ": the report is being prepared");
}

void TKPCustomReport::Cancel() {
    // This just raises a flag. The run goes on until a place that checks it, and ClearPages lowers
    // it again when the next preparation starts.
    FRun->Canceled = true;
}

bool TKPCustomReport::IsRunning() const {
    return FRun->Running > 0;
}

bool TKPCustomReport::GetCanceled() const {
    return FRun->Canceled;
}

bool TKPCustomReport::GetChainCanceled() const {
    return Master()->FRun->Canceled;
}

TfrmKPFeedBack *TKPCustomReport::GetProgressForm() const {
    return FRun->ProgressForm;
}

void TKPCustomReport::ClosePreview() {
    FRun->ClosePreviewRequested = true;
}

bool TKPCustomReport::GetClosePreviewRequested() const {
    return FRun->ClosePreviewRequested;
}

bool TKPCustomReport::Prepare() {
    CheckNotRunning();
    bool result = false;
    {
        // The count must drop before the pending delete below. With Running still above 0,
        // operator delete would put the destruction off again and the report would stay behind.
        TCountGuard<int> running(FRun->Running);
        result = RunPreparation();
    }
    if (FRun->FreePending)
        delete this; // freed while it ran: now that nothing of the run is left
    // The result is a local variable because the report may no longer exist at this point; no
    // member may be touched after the delete.
    return result;
}

bool TKPCustomReport::RunPreparation() {
    // The controls on the report itself are sized by their print captions too, and no band
    // restores them: the whole tree returns to the bounds it had at rest.
    PushBoundsRect();
    // The tree walk leaves out its own container, so the report saves its rectangle in a separate
    // call, and the exit guard restores it in one too.
    PushBoundsTree(this);
    // Scope guards run in reverse order of declaration. On a failed run notReady closes the
    // surfaces first, and then this one removes the window and restores the bounds. Swapping the
    // two would let AbandonSurfaces move pagers after the tree had been put back.
    ScopeExit finally([this] {
        DestroyProgress();
        PopBoundsTree(this);
        PopBoundsRect();
    });
    // Every way out but complete pages leaves the report not prepared, with no surface open.
    ScopeExit notReady([this] {
        FReportState = TKPReportState::rsAbout;
        AbandonSurfaces();
    });
    try {
        // Clear cannot be used here: Running is already 1, so its check would throw.
        ClearPages();
        FReportState = TKPReportState::rsWriting;
        FPrepareTime = Now();
        // The first report's setting counts for the whole chain; the followers' own ShowProgress
        // is not consulted.
        if (Master()->GetShowProgress())
            CreateProgress();
        bool printIt = true;
        // A handler can refuse the print through printIt. The run then ends like a failed one,
        // with no pages ready.
        DoBeforePrint(printIt);
        if (!printIt)
            return false;
        SortBands();
        // The printer may have changed since the report was created, and the margins of the pages
        // depend on its metrics.
        ReloadPrinter();
        BeginRun();
        DataFirst();
        PrintRecords(*this);
        FReportState = TKPReportState::rsClosing;
        PrintAnything();
        EndRun();
        // EndRun has set rsReady by now, cancelled or not. Returning with notReady still armed
        // takes the state back to rsAbout.
        if (Master()->GetCanceled())
            return false;
        DoAfterPrint();
        // A chain that failed further on is incomplete: no report of it is ready.
        if (FNextReport && !FNextReport->Prepare())
            return false;
        // The page total goes into the store here, after the followers have run, because they add
        // their pages to the first report's store. Taken earlier, the last page number would miss
        // them.
        UpdateMacros();
        // From here on the pages count as complete. The other guard stays active and restores the
        // bounds on success as well.
        notReady.Dismiss();
        return true;
    } catch (const Exception &E) {
        // The error is shown and not passed on, so callers learn of it through the false result.
        // Both guards stand outside the try block and run after the message has been closed.
        ShowPrepareError(E.Message);
        return false;
    }
}

void TKPCustomReport::ShowPrepareError(const std::string &Message) const {
    ShowMessage(GetName() + ": " + LS_PrepareErrorStr + "\r" + Message);
}

void TKPCustomReport::AbandonSurfaces() {
    // Only sites with an open surface have anything to undo. Children come before their parents,
    // so an inner surface is closed before the one of the site around it.
    ForEachSite(this, [](TKPCustomSite *site) {
        TKPGraphicSurface *surface = site->GetSurface();
        if (!surface->IsOpen)
            return;
        if (FastCast<TKPCustomPager>(site))
            site->PopBoundsRect();
        surface->Close();
        surface->Clear();
    });
    // The page in progress has not been handed to the store yet, so dropping it here frees it.
    FPageSurface.reset();
}

void TKPCustomReport::ClearPages() {
    // A half-drawn page goes together with the finished ones; otherwise FindParentSurface would
    // hand it out as the first page of the next run.
    FPageSurface.reset();
    FPages->Clear();
    FReportState = TKPReportState::rsAbout;
    FRun->Canceled = false;
    FPageIndex = 0;
}

void TKPCustomReport::Clear() {
    // Clearing during a run would take away the page that is being drawn.
    CheckNotRunning();
    ClearPages();
}

void TKPCustomReport::ProgressCanceled(TObject * /*Sender*/, bool & /*CancelIt*/) {
    // CancelIt keeps the value the window passed in. The request travels through the cancel flag
    // alone.
    Cancel();
}

void TKPCustomReport::ReloadPrinter() {
    // Without a printer the paper alone sets the page: no unprintable margins.
    if (KPPrinter()->AnyPrinter())
        KPPrinter()->LoadMetrics(PrinterMetrics);
    else
        PrinterMetrics = {};
}

void TKPCustomReport::UpdateMacros() {
    FPages->SetFirstPageNumber(FFirstPageNumber);
    FPages->SetLastPageNumber(GetLastPageNumber());
    FPages->SetTitle(FTitle);
    FPages->SetOrientation(MetaOrientation(*FPageSetup));
    FPages->SetPaperWidth(FPageSetup->GetPaperWidth());
    FPages->SetPaperHeight(FPageSetup->GetPaperHeight());
    FPages->SetWidth(GetWidth());
    FPages->SetHeight(GetHeight());
}

// --- Steps of the run --------------------------------------------------------------------------

void TKPCustomReport::SurfaceBeginDraw() {
    TKPCustomSkipper::SurfaceBeginDraw();
    // The page events fire inside the base class's begin and end steps, so handlers at both ends
    // of a page find the drawing begun and not yet ended.
    DoPageStarting();
}

void TKPCustomReport::SurfaceEndDraw() {
    DoPageEnding();
    TKPCustomSkipper::SurfaceEndDraw();
}

TKPGraphicSurface *TKPCustomReport::FindParentSurface() {
    // A page is created when it is first asked for, and the same one is returned until
    // SurfaceClosed passes it on.
    if (!FPageSurface) {
        auto page = std::make_unique<TKPGraphicSurface>();
        page->Width = GetWidth();
        page->Height = GetHeight();
        page->SetOrientation(MetaOrientation(*FPageSetup));
        page->SetPaperWidth(FPageSetup->GetPaperWidth());
        page->SetPaperHeight(FPageSetup->GetPaperHeight());
        page->Open();
        // The page is stored after it has been opened. If Open throws, the member stays empty and
        // the unfinished page is freed.
        FPageSurface = std::move(page);
    }
    return FPageSurface.get();
}

void TKPCustomReport::SurfaceClosed() {
    TKPCustomSkipper::SurfaceClosed();
    TKPCustomReport *master = Master();
    // Pages go to the first report's store, whichever report of the chain drew them. The release
    // also empties FPageSurface, so the next call of FindParentSurface starts a new page.
    if (FPageSurface)
        master->FPages->Add(FPageSurface.release()); // the store owns it now
    // The index counts over the whole chain, which makes the page numbers run on from one report
    // to the next.
    master->FPageIndex += 1;
}

void TKPCustomReport::InternalEndRun() {
    TKPCustomSkipper::InternalEndRun();
    // This is provisional: RunPreparation goes back to rsAbout if the run was cancelled or a later
    // report fails.
    FReportState = TKPReportState::rsReady;
}

void TKPCustomReport::DataFirst() {
    // The range of the bar is set before the base class moves to the first record, so the first
    // step already has a scale.
    SetProgressSize(DataCount());
    TKPCustomSkipper::DataFirst();
}

void TKPCustomReport::DataNext() {
    // The caption is put together just when there is a window to show it.
    if (Master()->FRun->ProgressForm) {
        StepProgress();
        SetProgressPhase(LS_PageStr + " " + IntToStr(Master()->GetPageNumber()));
    }
    TKPCustomSkipper::DataNext();
}

// --- Pages -------------------------------------------------------------------------------------

void TKPCustomReport::SetPageIndex(int Index) {
    // An index out of range, or one set before the report is ready, is ignored without an error.
    // With 5 pages the range is 0 to 4.
    if (FReportState == TKPReportState::rsReady && Index >= 0 && Index < FPages->GetPageCount())
        FPageIndex = Index;
}

int TKPCustomReport::GetPageNumber() const {
    const TKPCustomReport *master = Master();
    // With a first page number of 5 and two pages finished, the page being printed is 5 + 2 = 7. A
    // follower gets its number from the first report as well.
    return master->FFirstPageNumber + master->FPageIndex;
}

int TKPCustomReport::GetLastPageNumber() const {
    // Ten pages starting at 5 end at 10 + 5 - 1 = 14. An empty store gives the first number minus
    // 1, so PageByNumber then finds no number in range.
    return FPages->GetPageCount() + FFirstPageNumber - 1;
}

TKPGraphicSurface *TKPCustomReport::PageByNumber(int Number) {
    if (FReportState != TKPReportState::rsReady || Number < FFirstPageNumber || Number > GetLastPageNumber())
        return nullptr;
    // Page numbers start at FFirstPageNumber and the store's indexes at 0: with a first number of
    // 5, page 7 is index 2.
    return FPages->GetPages(Number - FFirstPageNumber);
}

// --- Chain -------------------------------------------------------------------------------------

bool TKPCustomReport::ChainLeadsTo(const TKPCustomReport *From, const TKPCustomReport *Target) const {
    // From counts as part of its own chain, so the answer is true if both are the same report.
    for (const TKPCustomReport *r = From; r; r = r->FNextReport)
        if (r == Target)
            return true;
    return false;
}

int TKPCustomReport::ChainLength() const {
    int count = 0;
    for (const TKPCustomReport *r = this; r; r = r->FNextReport)
        ++count;
    return count;
}

void TKPCustomReport::SetNextReport(TKPCustomReport *Value) {
    // In a chain A, B, C, giving C the next report A is refused, because A already leads to C and
    // Master and the chain loops would then never end. The report itself passes this check, and
    // Link ignores it.
    if (Value && Value != this && ChainLeadsTo(Value, this))
        throw EInvalidOperation(GetName() + ".NextReport: the chain of \"" + Value->GetName() +
                                "\" leads back to this report");
    Link(Value, &TKPCustomReport::FNextReport, &TKPCustomReport::FPriorReport);
}

void TKPCustomReport::SetPriorReport(TKPCustomReport *Value) {
    if (Value && Value != this && ChainLeadsTo(this, Value))
        throw EInvalidOperation(GetName() + ".PriorReport: \"" + Value->GetName() +
                                "\" follows this report in its chain");
    Link(Value, &TKPCustomReport::FPriorReport, &TKPCustomReport::FNextReport);
}

// One routine serves both directions: Mine is the link being set and Theirs the opposite one on
// the partner. The calls to a partner swap the two.
void TKPCustomReport::Link(TKPCustomReport *Value, TKPCustomReport *TKPCustomReport::*Mine,
                           TKPCustomReport *TKPCustomReport::*Theirs) {
    if (Value == this->*Mine || Value == this)
        return;
    TKPCustomReport *old = this->*Mine;
    // The own link is set before any partner is called. When the partner calls back with this same
    // link, the first check finds it in place and returns, which ends the recursion.
    this->*Mine = Value;
    // Each side unlinks only a partner that still points back at it; the partner's own link
    // back ends the mutual calls.
    if (old && old->*Theirs == this)
        old->Link(nullptr, Theirs, Mine);
    if (Value) {
        // If the new partner had another neighbour on this side, its own Link call releases that
        // one. When A takes B as next and X came before B, B points back at A and X loses its next
        // report.
        Value->Link(this, Theirs, Mine);
        Value->FreeNotification(this);
    }
}

void TKPCustomReport::Notification(TComponent *AComponent, TOperation Operation) {
    TKPCustomSkipper::Notification(AComponent, Operation);
    if (Operation != TOperation::opRemove)
        return;
    // These are plain pointers that own nothing. A report that stayed here after being freed would
    // be followed by the next walk along the chain.
    if (AComponent == FNextReport)
        FNextReport = nullptr;
    if (AComponent == FPriorReport)
        FPriorReport = nullptr;
    if (AComponent == FExpressionParser)
        FExpressionParser = nullptr;
    if (AComponent == FDefaultFilter)
        FDefaultFilter = nullptr;
}

// --- Progress ----------------------------------------------------------------------------------

void TKPCustomReport::CreateProgress() {
    // A follower moves the first report's window to its own bar.
    if (FPriorReport) {
        // The chain shares one window, with one bar per report. Without a window, because progress
        // is off, there is nothing to move.
        if (TfrmKPFeedBack *window = Master()->FRun->ProgressForm)
            window->NextBar();
        return;
    }
    DestroyProgress();
    // ChainLength counts from this report on, and this is the first one, so there is a bar for
    // each report of the chain.
    FRun->ProgressForm = Create<TfrmKPFeedBack>(LS_PreparingReportStr, ChainLength());
    FRun->ProgressForm->Show();
    FRun->ProgressForm->SetFocus();
    // The handler captures this report. That holds because the window belongs to the report's own
    // run state and is deleted in its destructor at the latest.
    FRun->ProgressForm->OnCancel = [this](TObject *Sender, bool &CancelIt) {
        ProgressCanceled(Sender, CancelIt);
    };
}

void TKPCustomReport::SetProgressSize(int Count) {
    // With progress switched off there is no window, and this call and the other progress steps do
    // nothing.
    if (TfrmKPFeedBack *window = Master()->FRun->ProgressForm)
        window->Max(Count);
}

void TKPCustomReport::SetProgressPhase(const std::string &Text) {
    if (TfrmKPFeedBack *window = Master()->FRun->ProgressForm)
        window->StepCaption(Text);
}

void TKPCustomReport::StepProgress() {
    if (TfrmKPFeedBack *window = Master()->FRun->ProgressForm)
        window->Tick();
}

void TKPCustomReport::DestroyProgress() {
    // The pointer is cleared before the window is deleted, so code that asks for the window during
    // its destruction finds none. In a follower the pointer is null and the delete has no effect.
    delete std::exchange(FRun->ProgressForm, nullptr);
}

// --- Paper geometry ----------------------------------------------------------------------------

void TKPCustomReport::SetPageSetup(TKPPageSetup *Value) {
    if (Value && Value != FPageSetup.get())
        FPageSetup->Assign(Value);
}

void TKPCustomReport::CalcSize(TPoint &Size) {
    const bool paper = FPageSetup->GetPaperSize() != TKPPaperSize::fpDefault;
    if (paper)
        Size = {MillimetresToPixels(FPageSetup->GetOrientedWidth()),
                MillimetresToPixels(FPageSetup->GetOrientedHeight())};
    else
        Size = {GetWidth(), GetHeight()};
    // The bounds keep the paper's size whatever is asked for.
    FixedSize = Size;
    // A named paper makes AdjustToFixedSize impose its size on each SetBounds. With fpDefault the
    // report keeps its current size and can be resized freely. Both fields are refreshed each time
    // the size is calculated, so a changed page setup takes effect with the next AdjustBounds.
    HasFixedSize = paper;
}

TRect TKPCustomReport::CalcSizeRect() {
    TPoint size;
    CalcSize(size);
    return {0, 0, size.X, size.Y};
}

TRect TKPCustomReport::GetOrientedUnprintablePixels() const {
    const TKPPrinterMetrics &m = PrinterMetrics;
    // ReloadPrinter leaves the metrics empty when there is no printer. This also keeps the
    // divisions below from dividing by zero.
    if (m.PPIX == 0 || m.PPIY == 0)
        return {};
    // Printer dots become pixels at 96 per inch: 150 dots at 600 per inch give 150 * 96 / 600 =
    // 24. The double avoids both overflow and the loss of the fraction before rounding.
    const int left = Round(double(m.MarginLeft) * 96 / m.PPIX);
    const int top = Round(double(m.MarginTop) * 96 / m.PPIY);
    const int right = Round(double(m.MarginRight) * 96 / m.PPIX);
    const int bottom = Round(double(m.MarginBottom) * 96 / m.PPIY);
    if (FPageSetup->GetOrientation() == TKPPageOrientation::poLandscape)
        return {top, right, bottom, left};
    return {left, top, right, bottom};
}

TRect TKPCustomReport::GetOrientedUnprintableRect() {
    const TRect u = GetOrientedUnprintablePixels();
    const TRect size = CalcSizeRect();
    // Margin widths become coordinates here: a right margin of 24 on a page 800 wide gives a right
    // edge of 776.
    return {u.Left, u.Top, size.Right - u.Right, size.Bottom - u.Bottom};
}

TRect TKPCustomReport::CalcMarginalPixels() {
    TRect margins = TKPCustomSkipper::CalcMarginalPixels();
    if (!FAdjustableMargins)
        return margins;
    const TRect u = GetOrientedUnprintablePixels();
    // Each side takes the larger of the two, so a set margin of 10 grows to an unprintable 24
    // while one of 40 stays as it is.
    return {std::max(margins.Left, u.Left), std::max(margins.Top, u.Top), std::max(margins.Right, u.Right),
            std::max(margins.Bottom, u.Bottom)};
}

void TKPCustomReport::SetAdjustableMargins(bool Value) {
    if (Value == FAdjustableMargins)
        return;
    FAdjustableMargins = Value;
    // The margins in use may change with the setting, so the layout is worked out again before
    // repainting.
    AdjustBounds();
    Invalidate();
}

// --- Settings ----------------------------------------------------------------------------------

void TKPCustomReport::RefreshAll() {
    InvalidateAll();
}

void TKPCustomReport::SetShowDesigners(bool Value) {
    if (Value != FShowDesigners) {
        FShowDesigners = Value;
        RefreshAll();
    }
}

void TKPCustomReport::SetShowTracks(bool Value) {
    if (Value != FShowTracks) {
        FShowTracks = Value;
        RefreshAll();
    }
}

void TKPCustomReport::SetShowExplosion(bool Value) {
    if (Value != FShowExplosion) {
        FShowExplosion = Value;
        RefreshAll();
    }
}

void TKPCustomReport::SetPrintQuality(TKPPrintQuality Value) {
    if (Value != FPrintQuality) {
        FPrintQuality = Value;
        RefreshAll();
    }
}

// --- Events and expressions --------------------------------------------------------------------

void TKPCustomReport::DoPageStarting() {
    if (OnPageStarting)
        OnPageStarting(this);
}

void TKPCustomReport::DoPageEnding() {
    if (OnPageEnding)
        OnPageEnding(this);
}

void TKPCustomReport::DoFilterText(std::string &Text, bool &PrintIt) {
    // Text and PrintIt are passed by reference, so the handler can change the text or suppress it;
    // without a handler both stay as they were.
    if (OnFilterText)
        OnFilterText(this, Text, PrintIt);
}

// --- Design time -------------------------------------------------------------------------------

void TKPCustomReport::DrawBackground(const TRect &Rect) {
    TKPCustomSkipper::DrawBackground(Rect);
    TCanvas &canvas = *GetCanvas();
    const TRect p = GetOrientedUnprintableRect();
    const int w = GetWidth(), h = GetHeight();
    canvas.GetBrush()->SetColor(DesignGrey);
    canvas.GetBrush()->SetStyle(TBrushStyle::bsSolid);
    // The four strips frame the printable rectangle without overlapping. On a page of 800 by 1000
    // with margins of 24, the left strip takes the full height, the top one runs from 24 to 800,
    // the right one starts below it at 24, and the bottom one fills 24 to 776. With no unprintable
    // margins all four are empty and are skipped.
    const TRect strips[] = {
        {0, 0, p.Left, h}, {p.Left, 0, w, p.Top}, {p.Right, p.Top, w, h}, {p.Left, p.Bottom, p.Right, h}};
    for (const TRect &strip : strips)
        if (!strip.IsEmpty())
            canvas.FillRect(strip);
}

void TKPCustomReport::InternalPaintFinish() {
    TKPCustomSkipper::InternalPaintFinish();
    // The name is drawn after the base class has finished painting, so it lies on top.
    if (FShowDesigners)
        Signup("Report " + GetName(), true);
}

// --- Registration ------------------------------------------------------------------------------

void RegisterKPCustomReportClasses() {
    // The initializer of a static local runs once, so repeated calls register nothing twice. The
    // classes this one builds on are registered before it.
    static const bool done = [] {
        RegisterKPSkipperClasses();
        RegisterKPParserClasses();
        RegisterKPFiltersClasses();
        RegisterKPReportOperationsClasses();
        RegisterClass<TKPCustomReport, TKPCustomSkipper>("TKPCustomReport");
        using R = TKPReport;
        // The order of the steps is the order in which the properties are published. The shared
        // steps return TKPControlPublisher, which lacks the pager's own ones, so the list starts
        // again from r where such a step follows.
        auto r = PublishPager(RegisterClass<R, TKPCustomReport>("TKPReport").Factory());
        r.AllowedBands();
        r.Builder().Bool("AdjustableMargins", &R::GetAdjustableMargins, &R::SetAdjustableMargins, false);
        r.Background();
        // The white colour, like ParentColor, ParentFont and PrintEmpty further down, repeats a
        // value set in the constructor. The two places have to be changed together, or the
        // published default no longer matches a new report.
        r.Borders().Color(clWhite).Constraints();
        r.DataSource();
        r.Builder().Object("DefaultFilter", &R::GetDefaultFilter, &R::SetDefaultFilter);
        r.Degrade();
        r.Builder().Int("FirstPageNumber", &R::GetFirstPageNumber, &R::SetFirstPageNumber, 1);
        r.Font();
        r.FooterMeasuring().ForceMinBands();
        r.Builder().Bool("ForcePrepare", &R::GetForcePrepare, &R::SetForcePrepare, true);
        r.FriendlyName();
        r.InsideMargins().Margins();
        r.MaxBands().MinBands();
        r.Builder()
            .Object("NextReport", &R::GetNextReport, &R::SetNextReport)
            .Object("PageSetup", &R::GetPageSetup, &R::SetPageSetup);
        r.ParentColor(false).ParentFont(false);
        r.Builder().Object("PreviewOptions", &R::GetPreviewOptions, &R::SetPreviewOptions);
        r.Builder().Bool("PrintDialog", &R::GetPrintDialog, &R::SetPrintDialog, true);
        r.PrintEmpty(true);
        r.Builder().Enum("PrintQuality", &R::GetPrintQuality, &R::SetPrintQuality,
                         TKPPrintQuality::pqFullFeature);
        r.RangeCount();
        r.RealBounds();
        r.RecordRange();
        r.Builder()
            .Bool("ShowDesigners", &R::GetShowDesigners, &R::SetShowDesigners, true)
            .Bool("ShowExplosion", &R::GetShowExplosion, &R::SetShowExplosion, false)
            .Bool("ShowProgress", &R::GetShowProgress, &R::SetShowProgress, true)
            .Bool("ShowTracks", &R::GetShowTracks, &R::SetShowTracks, true)
            .String("Title", &R::GetTitle, &R::SetTitle)
            .Object("ExpressionParser", &R::GetExpressionParser, &R::SetExpressionParser);
        r.Transparent().Visible().AfterPrint().BeforePrint();
        r.Builder()
            .Event("OnDataCount", "TKPOnDataCountEvent", &R::OnDataCount)
            .Event("OnDataRecord", "TKPOnDataRecordEvent", &R::OnDataRecord)
            .Event("OnFilterText", "TKPBeforeTextEvent", &R::OnFilterText)
            .Event("OnNeedData", "TKPOnNeedDataEvent", &R::OnNeedData)
            .Event("OnPageEnding", "TNotifyEvent", &R::OnPageEnding)
            .Event("OnPageStarting", "TNotifyEvent", &R::OnPageStarting);
        return true;
    }();
    (void)done;
}

} // namespace kp
