// Pagers: the run, page breaks up the chain of enclosing pagers, the band lists by type with
// their carbon groups, headers and footers per page, completion with blank bands, and the rows
// where footers, summaries and column footers start.
#include "engine/KPPager.h"

#include "engine/KPCustomReport.h"
#include "engine/KPSkipper.h"
#include "foundation/KPUtils.h"
#include "platform/ScopeGuard.h"

#include <algorithm>

namespace kp {

// --- Sorted bands ------------------------------------------------------------------------------

void TKPSortedBands::Add(TKPCustomSite *Site) {
    // A band is filed under its band type and a sub detail under its positioning. A site of
    // another class is left out of the lists.
    TKPBandType type;
    if (auto *band = FastCast<TKPCustomBand>(Site))
        type = band->GetBandType();
    else if (auto *sub = FastCast<TKPCustomSubDetail>(Site))
        type = sub->GetPositioning();
    else
        return;
    // The list stays sorted by Top, and a site goes behind those with the same Top. With tops 0,
    // 20 and 40, a new site at 20 lands between 20 and 40, so equal tops keep the order they were
    // added in.
    std::vector<TKPCustomSite *> &list = Entry(type).List;
    const auto later = std::find_if(list.begin(), list.end(),
                                    [Site](const TKPCustomSite *s) { return s->GetTop() > Site->GetTop(); });
    list.insert(later, Site);
}

// Empties the lists but leaves the Printed flags as they are; ResetAll and ResetPage see to those.
void TKPSortedBands::Clear() {
    for (TEntry &e : FEntries)
        e.List.clear();
}

void TKPSortedBands::ResetAll() {
    for (TEntry &e : FEntries)
        e.Printed = false;
}

// The title keeps its flag across pages, so a title printed on page 1 is skipped by PrintHeaders
// on page 2, while headers and footers become due again. ResetAll at the start of a run clears the
// title too.
void TKPSortedBands::ResetPage() {
    const bool title = Entry(TKPBandType::btTitle).Printed;
    ResetAll();
    Entry(TKPBandType::btTitle).Printed = title;
}

const std::vector<TKPCustomSite *> &TKPSortedBands::GetList(TKPBandType Type) const {
    return Entry(Type).List;
}

bool TKPSortedBands::GetPrinted(TKPBandType Type) const {
    return Entry(Type).Printed;
}

void TKPSortedBands::SetPrinted(TKPBandType Type, bool Value) {
    Entry(Type).Printed = Value;
}

// Drops the pointer from whichever list holds it, because the lists do not own their sites and
// would otherwise point at a destroyed one.
void TKPSortedBands::Remove(TKPCustomSite *Site) {
    for (TEntry &e : FEntries)
        std::erase(e.List, Site);
}

// --- Pager -------------------------------------------------------------------------------------

TKPCustomPager::TKPCustomPager(TComponent *AOwner) : TKPCustomBandSet(AOwner) {
    SetAlign(TKPControlAlign::faTop);
    SetAutoSizeDir({TKPAutoSizeDirType::asHeightDir});
}

TKPCustomPager::~TKPCustomPager() {
    BeforeDestruction();
}

void TKPCustomPager::BeginRun() {
    InternalBeginRun();
    MarkPrintPosition();
}

void TKPCustomPager::EndRun() {
    InternalEndRun();
}

void TKPCustomPager::InternalBeginRun() {
    FSortedBands.ResetAll();
    Initialize();
}

void TKPCustomPager::InternalEndRun() {
    // A pager that never opened a page has nothing to complete or close: footers alone would
    // make a page that PrintEmpty did not ask for.
    if (GetSurface()->IsOpen) {
        // Completion comes first, since blank bands belong in the body above the footers.
        // FClosingRun is set just for the footers, where it makes GoColumnFooterRow leave room for
        // the summary.
        PrintCompletion();
        TValueGuard<bool> closing(FClosingRun, true);
        PrintFooters(true);
    }
    CloseSurface();
}

void TKPCustomPager::NewPage() {
    InternalNewPage(nullptr, false);
}

// Answers the pager that shares page breaks and footer room with this one. A null ends the walk up
// the chain in InternalNewPage, MeasureFooters, HeightSum and GetWastedBottomSum.
TKPCustomPager *TKPCustomPager::ParentPagerDirect() const {
    if (auto *pager = FastCast<TKPCustomPager>(GetParent()))
        return pager;
    // Inside a band the pager breaks pages and keeps room for footers with the band's pager.
    if (FastCast<TKPCustomBand>(FindParentSite()))
        return FindParentPager();
    return nullptr;
}

void TKPCustomPager::InternalNewPage(TObject *Caller, bool MoveOnly) {
    // While the break is under way, PrintBands stops at the band that asked for it. Without this,
    // a footer that caused the break would be printed again from inside its own print.
    TValueGuard<TObject *> caller(NewPageCaller, Caller);
    // Moving a pager that holds all the page has would leave that page blank: it closes there.
    if (MoveOnly)
        if (const TKPCustomPager *parent = FindParentPager(); parent && parent->IsAtFreshPage())
            MoveOnly = false;
    // Surfaces close from the inside out and open from the outside in: this pager closes, its
    // parent breaks its own page, and then this one opens on the new page. With MoveOnly this
    // pager's surface stays as it is and just takes a new position, but the parent still makes a
    // real break.
    if (!MoveOnly)
        CloseSurface();
    if (TKPCustomPager *parent = ParentPagerDirect())
        parent->InternalNewPage(Caller, false);
    if (MoveOnly)
        MarkPrintPosition();
    else
        OpenSurface();
}

bool TKPCustomPager::IsSatisfied() const {
    // The minimum counts only when it is forced and above 0. Forced with FMinBands 3, a page with
    // 2 bands is not satisfied; unforced, one printed data band is enough.
    return (!FForceMinBands || FMinBands <= 0 || BandsOnPage >= FMinBands) && DataBandPrinted;
}

// Reading the request also clears it, so a second call answers false until NewPageNeeded is set
// again.
bool TKPCustomPager::GetNewPageNeeded() {
    const bool needed = NewPageNeeded;
    NewPageNeeded = false;
    return needed;
}

bool TKPCustomPager::IsAtFreshPage() const {
    // FBodyRow is the row just below the headers, so a CurrentRow beyond it means that something
    // of the body has been printed.
    if (!GetSurface()->IsOpen || CurrentRow > FBodyRow || PageSerial == InnerPagersPage)
        return false;
    // The enclosing pagers must be fresh as well; a row used in one of them already makes this
    // answer false.
    const TKPCustomPager *parent = FindParentPager();
    return !parent || parent->IsAtFreshPage();
}

// --- Printing bands ----------------------------------------------------------------------------

TKPPrintBandResults TKPCustomPager::PrintBands(TKPBandType Type) {
    // Prints the list from top to bottom. The Printed flag is set once the whole list is through;
    // an empty list and a stack exit both leave it unset.
    const std::vector<TKPCustomSite *> &list = FSortedBands.GetList(Type);
    if (list.empty())
        return TKPPrintBandResults::brNoBands;
    size_t i = 0;
    while (i < list.size()) {
        TKPCustomSite *site = list[i];
        if (site == NewPageCaller)
            return TKPPrintBandResults::brStackExit; // that band goes on by itself
        auto *band = FastCast<TKPCustomBand>(site);
        if (!band) {
            PrintSite(site);
            ++i;
            continue;
        }
        // A carbon group (consecutive bands sharing a group index above 0) prints together,
        // once per copy; a band without group alone.
        const int group = band->GetGroupIndex();
        // With no carbon copies the loop below does not run, and this start value still takes the
        // outer loop past the band.
        size_t end = i + 1;
        // The first band of the group decides the number of copies. Bands A and B in group 1
        // followed by C without group, with 2 copies set on A, print as A B A B and then C. A site
        // that is no band ends the group, as does another index.
        for (int copy = 0; copy < band->GetCarbonCopies(); ++copy) {
            size_t j = i;
            while (j < list.size()) {
                auto *member = FastCast<TKPCustomBand>(list[j]);
                if (!member || member->GetGroupIndex() != group)
                    break;
                member->CarbonIndex = copy;
                PrintBand(member);
                ++j;
                // Bands without a group all have index 0 and would otherwise count as one group.
                if (group == 0)
                    break;
            }
            end = j;
        }
        i = end;
    }
    FSortedBands.SetPrinted(Type, true);
    return TKPPrintBandResults::brPrinted;
}

void TKPCustomPager::PrintBand(TKPCustomBand *Band) {
    // The bounds are saved before the first test, so the early returns below also pass through the
    // restore, which undoes the two pushes in reverse order.
    Band->PushBoundsRect();
    PushBoundsTree(Band);
    // The design bounds come back after every print, also when it fails.
    ScopeExit restore([Band] {
        PopBoundsTree(Band);
        Band->PopBoundsRect();
    });
    if (!Band->GetVisible())
        return;
    // A band that refuses to print must not force a page break first.
    if (!Band->CanPrint())
        return;
    if (!Band->GetOptions().Contains(TKPBandOption::boOptimisticPageBreak))
        Band->CheckPageBreak();
    Band->AdjustBounds();
    Band->Print();
    Band->DoAfterPrint();
}

// Unlike PrintBand, this saves no bounds here and checks neither visibility nor the page break. A
// site that refuses to print gets no DoAfterPrint.
void TKPCustomPager::PrintSite(TKPCustomSite *Site) {
    if (!Site->CanPrint())
        return;
    Site->AdjustBounds();
    Site->Print();
    Site->DoAfterPrint();
}

void TKPCustomPager::PrintPagers(const std::function<bool(TKPCustomPager *)> &Accepts) {
    // A copy of the child list, so that a change to the children during printing does not disturb
    // the loop.
    const std::vector<TControl *> children = Controls();
    for (TControl *child : children)
        if (auto *pager = FastCast<TKPCustomPager>(child); pager && Accepts(pager))
            PrintSite(pager);
}

void TKPCustomPager::PrintEmptySkippers() {
    PrintPagers([](TKPCustomPager *pager) {
        const auto *skipper = FastCast<TKPCustomSkipper>(pager);
        return skipper && skipper->GetPrintEmpty();
    });
}

void TKPCustomPager::PrintHeaders() {
    if (!GetEnabled())
        return;
    // The order here is the order on the page. A stack exit leaves out the later types and the
    // footer measuring, because the band that asked for the page is still being printed.
    for (TKPBandType type : {TKPBandType::btHeader, TKPBandType::btTitle, TKPBandType::btColumnHeader})
        if (!FSortedBands.GetPrinted(type) && PrintBands(type) == TKPPrintBandResults::brStackExit)
            return;
    if (FFooterMeasuring == TKPFooterMeasuring::fmAfterHeader)
        MeasureFooters();
}

void TKPCustomPager::PrintFooters(bool WithSummary) {
    if (!GetEnabled())
        return;
    // A column footer that moved to a new page while this one closes must not take the page's
    // footer along: the later types go on.
    if (!FSortedBands.GetPrinted(TKPBandType::btColumnFooter))
        PrintBands(TKPBandType::btColumnFooter);
    if (WithSummary && !FSortedBands.GetPrinted(TKPBandType::btSummary)) {
        const TKPPrintBandResults summary = PrintBands(TKPBandType::btSummary);
        if (summary == TKPPrintBandResults::brStackExit)
            return;
        // The column footer closed the details before the summary; a page the summary moved
        // to holds no details to close again.
        if (summary == TKPPrintBandResults::brPrinted)
            FSortedBands.SetPrinted(TKPBandType::btColumnFooter, true);
    }
    if (!FSortedBands.GetPrinted(TKPBandType::btFooter))
        PrintBands(TKPBandType::btFooter);
}

void TKPCustomPager::PrintDetails() {
    // Footers are measured ahead of the details because the rows that limit the body are computed
    // from the footers' current heights.
    if (FFooterMeasuring == TKPFooterMeasuring::fmBeforeDetail)
        MeasureFooters();
    PrintPagers([](TKPCustomPager *pager) { return FastCast<TKPCustomGroup>(pager) != nullptr; });
    PrintBands(TKPBandType::btDetail);
}

void TKPCustomPager::Complete(TKPCustomBand *Band, const std::function<bool()> &Fits) {
    // Progress is judged by the row for ctFullPage and by the band count for the other kinds,
    // matching what Fits tests.
    const bool byRows = Band->GetCompletion() == TKPCompletionType::ctFullPage;
    while (Fits()) {
        const int row = CurrentRow;
        const int bands = BandsOnPage;
        const int page = PageSerial;
        PrintBand(Band);
        // A copy that started a page means the page being completed is full; a copy that
        // printed nothing (invisible, refused, no height) would repeat for ever.
        if (PageSerial != page)
            break;
        if (byRows ? CurrentRow == row : BandsOnPage == bands)
            break;
    }
}

void TKPCustomPager::PrintCompletion() {
    TSetGuard completing(PagerStatus, TKPPagerStatusType::psCompleting);
    TKPCustomBand *band = nullptr;
    // The first detail band in print order that asks for completion and is computable supplies the
    // blank copies; later ones are ignored.
    for (TKPCustomSite *site : FSortedBands.GetList(TKPBandType::btDetail))
        if (auto *b = FastCast<TKPCustomBand>(site);
            b && b->GetCompletion() != TKPCompletionType::ctNone && b->GetComputable()) {
            band = b;
            break;
        }
    if (!band)
        return;
    switch (band->GetCompletion()) {
    case TKPCompletionType::ctFullPage: {
        // The lower of two limits counts: one keeps room for the summaries and column footers
        // aligned to the bottom, the other for all visible column footers. With the footer row at
        // 700, an aligned summary of 30, an aligned column footer of 20 and an unaligned one of
        // 25, the limits are 650 and 655, so 650 holds. A copy must end above that row, and
        // FMaxBands 0 sets no limit.
        const int h = band->CalcPrintBoundsRect().Height();
        Complete(band, [&] {
            return CurrentRow + h < std::min(GetRelativeColumnFooterRow(), GetRelativeBodyRow()) &&
                   !(FMaxBands > 0 && BandsOnPage >= FMaxBands);
        });
        break;
    }
    case TKPCompletionType::ctMaxBands:
        // With FMaxBands 5 and 3 bands on the page, two copies are added; with 0, none.
        Complete(band, [&] { return BandsOnPage < FMaxBands; });
        break;
    case TKPCompletionType::ctMinBands:
        Complete(band, [&] { return BandsOnPage < FMinBands; });
        break;
    case TKPCompletionType::ctNone:
        break;
    }
}

void TKPCustomPager::SortBands() {
    // The lists are rebuilt from the children, looking through frames, and the rebuild goes down
    // into child pagers and into the pagers standing inside bands.
    FSortedBands.Clear();
    for (TControl *child : Controls()) {
        auto *site = FastCast<TKPCustomSite>(UnwrapFrame(child));
        if (!site)
            continue;
        FSortedBands.Add(site);
        if (auto *pager = FastCast<TKPCustomPager>(site))
            pager->SortBands();
        else if (auto *band = FastCast<TKPCustomBand>(site))
            for (TKPCustomPager *inner : band->InnerPagers())
                inner->SortBands();
    }
}

void TKPCustomPager::MeasureFooters() {
    // Measuring goes on up the chain because GetRelativeFooterRow subtracts the footer heights of
    // the enclosing pagers too.
    for (TKPCustomSite *site : FSortedBands.GetList(TKPBandType::btFooter))
        if (FastCast<TKPCustomBand>(site))
            site->MeasureHeight();
    if (TKPCustomPager *parent = ParentPagerDirect())
        parent->MeasureFooters();
}

// --- Rows --------------------------------------------------------------------------------------

bool TKPCustomPager::GoRow(int Row) {
    // A band that ends exactly on the row leaves it free.
    if (CurrentRow > Row)
        return false;
    // The row moves down or stays, not up. For Row 700, a CurrentRow of 680 or 700 ends at 700,
    // while 701 answers false and is left unchanged.
    CurrentRow = Row;
    return true;
}

bool TKPCustomPager::GoFooterRow() {
    // With AutoTrunc the row is not moved, so the footer follows the content directly instead of
    // going to the bottom.
    return !GetAutoTrunc() && GoRow(GetRelativeFooterRow());
}

bool TKPCustomPager::GoSummaryRow() {
    return GoRow(GetRelativeSummaryRow());
}

bool TKPCustomPager::GoColumnFooterRow() {
    // Only the closing of the run prints the summary: other pages keep no room for it, and where
    // the details took that room the summary goes to the next page instead of the column footer.
    if (FClosingRun && GoRow(GetRelativeColumnFooterRow()))
        return true;
    // With the footer row at 700, an aligned summary of 30 and a column footer of 20, the closing
    // run first tries row 650. If the details already reach 660, this takes row 680, where the
    // column footer still fits above the footer.
    return GoRow(GetRelativeFooterRow() - GetColumnFooterHeightSum());
}

int TKPCustomPager::GetRelativeFooterRow() {
    // The result counts from this pager's own top, as CurrentRow does. With the page's bottom at
    // 1000, the pager at 100, 20 wasted at the bottom and footers of 60, the footers start at row
    // 820.
    return RequestParentReport()->CalcPrintBoundsRect().Bottom - CalcGlobalPrintPosition().Y -
           GetWastedBottomSum() - GetFooterHeightSum();
}

int TKPCustomPager::GetRelativeSummaryRow() {
    return GetRelativeFooterRow() - GetSummaryHeightSum();
}

int TKPCustomPager::GetRelativeColumnFooterRow() {
    return GetRelativeSummaryRow() - GetColumnFooterHeightSum();
}

int TKPCustomPager::GetRelativeBodyRow() {
    // All visible column footers count here, whereas GetRelativeColumnFooterRow counts those
    // aligned to the bottom.
    return GetRelativeFooterRow() - HeightSum(&TKPCustomPager::GetAllColumnFootersHeight);
}

int TKPCustomPager::SumOfVisibleBands(TKPBandType Type, bool AlignedToBottomOnly) const {
    // Hidden bands and sub details take no room in this sum. Visible bands of 20 and 30 beside a
    // hidden one of 40 give 50.
    int sum = 0;
    for (const TKPCustomSite *site : FSortedBands.GetList(Type))
        if (const auto *band = FastCast<const TKPCustomBand>(site))
            if (band->GetVisible() && (!AlignedToBottomOnly || band->GetAlignToBottom()))
                sum += band->GetHeight();
    return sum;
}

int TKPCustomPager::GetFooterHeight() const {
    return SumOfVisibleBands(TKPBandType::btFooter, false);
}

int TKPCustomPager::GetSummaryHeight() const {
    return SumOfVisibleBands(TKPBandType::btSummary, true);
}

int TKPCustomPager::GetColumnFooterHeight() const {
    return SumOfVisibleBands(TKPBandType::btColumnFooter, true);
}

int TKPCustomPager::GetAllColumnFootersHeight() const {
    return SumOfVisibleBands(TKPBandType::btColumnFooter, false);
}

int TKPCustomPager::HeightSum(int (TKPCustomPager::*Height)() const) const {
    // Adds this pager's height to that of each pager up the ParentPagerDirect chain, since footers
    // of enclosing pagers also stand below this one's on the page.
    int sum = (this->*Height)();
    for (const TKPCustomPager *p = ParentPagerDirect(); p; p = p->ParentPagerDirect())
        sum += (p->*Height)();
    return sum;
}

int TKPCustomPager::GetFooterHeightSum() const {
    return HeightSum(&TKPCustomPager::GetFooterHeight);
}

int TKPCustomPager::GetSummaryHeightSum() const {
    return HeightSum(&TKPCustomPager::GetSummaryHeight);
}

int TKPCustomPager::GetColumnFooterHeightSum() const {
    return HeightSum(&TKPCustomPager::GetColumnFooterHeight);
}

int TKPCustomPager::GetWastedBottomSum() {
    TRect wasted;
    CalcWastedPixels(wasted);
    TKPCustomPager *parent = ParentPagerDirect();
    return wasted.Bottom + (parent ? parent->GetWastedBottomSum() : 0);
}

void TKPCustomPager::InitializePageInfo() {
    // Runs for a new run and again for every page opened, so BandsOnPage and DataBandPrinted speak
    // of the current page. The first row lies below the wasted top.
    DataBandPrinted = false;
    BandsOnPage = 0;
    NewPageNeeded = false;
    CurrentRow = CalcPrintWastedPixels().Top;
}

void TKPCustomPager::Initialize() {
    TKPCustomBandSet::Initialize();
    // Details are counted over the whole run: a new page goes through InitializePageInfo, which
    // leaves this count alone.
    DetailCount = 0;
    InitializePageInfo();
}

void TKPCustomPager::ComputeDetail(TObject *Sender) {
    TKPCustomBandSet::ComputeDetail(Sender);
    DetailCount += 1;
}

// --- Surface steps -----------------------------------------------------------------------------

void TKPCustomPager::SurfaceOpening() {
    // Paired with the PopBoundsRect in SurfaceClosed.
    PushBoundsRect();
    InitializePageInfo();
    FSortedBands.ResetPage();
    // Complete compares this number before and after a print to notice that a band has started a
    // new page.
    ++PageSerial;
    // A provisional value: until SurfaceBeginDraw has printed the headers, the body is taken to
    // start at the top row.
    FBodyRow = CurrentRow;
}

void TKPCustomPager::SurfaceBeginDraw() {
    TKPCustomBandSet::SurfaceBeginDraw();
    PrintHeaders();
    FBodyRow = CurrentRow;
}

void TKPCustomPager::SurfaceEndDraw() {
    // The summary is left out because a page closing is not the end of the run. Types that
    // InternalEndRun has already printed carry their flag and are skipped.
    PrintFooters(false);
}

void TKPCustomPager::TruncateSurface() {
    // The wasted bottom is included before PrintHeight is taken, so the truncated height covers
    // it.
    MoveCurrentRow(CalcPrintWastedPixels().Bottom);
    if (GetAutoTrunc())
        PrintHeight = CurrentRow;
}

void TKPCustomPager::SurfaceClosed() {
    TKPCustomBandSet::SurfaceClosed();
    // The enclosing pager moves on by the height printed here. This must come before
    // PopBoundsRect, which brings the saved bounds back.
    if (TKPCustomPager *pager = FindParentPager())
        pager->MoveCurrentRow(CalcPrintBoundsRect().Height());
    PopBoundsRect();
}

void TKPCustomPager::BreakPageBeforeRun(const TKPCustomReport &Report) {
    // No break is made before the first data band of the report, which would leave a page without
    // data ahead of this pager.
    if (GetPageBreaking() != TKPPageBreaking::pbBeforePrint || !Report.DataBandPrinted)
        return;
    TKPCustomPager *pager = RequestParentPager();
    // A satisfied enclosing pager is closed and opened again; one still short of its bands stays
    // open and moves to the new page. Either way its row has changed, so this pager's position is
    // marked again.
    pager->InternalNewPage(this, !pager->IsSatisfied());
    MarkPrintPosition();
}

void TKPCustomPager::BreakPageAfterRun(TKPCustomReport &Report) {
    if (GetPageBreaking() == TKPPageBreaking::pbAfterPrint)
        Report.InvalidatePage();
}

void TKPCustomPager::MarkPrintPosition() {
    TKPCustomPager *pager = FindParentPager();
    // Without an enclosing pager the print starts at 0, 0 in the control's own size.
    if (!pager) {
        PrintLeft = 0;
        PrintTop = 0;
        PrintWidth = GetWidth();
        PrintHeight = GetHeight();
        return;
    }
    // Inside a band (or a frame) the pager sits where the band places it across the page.
    PrintLeft = GetLeft();
    // Lefts add up through the parents between: a pager at 10 in a band at 5 prints at 15.
    for (TWinControl *p = GetParent(); p && p != pager; p = p->GetParent())
        PrintLeft += p->GetLeft();
    PrintTop = pager->CurrentRow;
    PrintWidth = GetWidth();
    if (GetAutoTrunc())
        // All the room down to the enclosing pager's footers; truncation cuts it to the content.
        PrintHeight = RequestParentReport()->CalcPrintBoundsRect().Bottom - CalcGlobalPrintPosition().Y -
                      pager->CalcPrintWastedPixelsSum().Bottom - pager->GetFooterHeightSum();
    else
        PrintHeight = GetHeight();
}

TKPCustomSite *TKPCustomPager::FindPrintParentSite() {
    // A pager inside a band prints on the pager around that band, not on the band itself.
    TKPCustomSite *site = FindParentSite();
    if (FastCast<TKPCustomBand>(site))
        return FindParentPager();
    return site;
}

// --- Design time -------------------------------------------------------------------------------

TKPCustomBand *TKPCustomPager::FindChild(TKPBandType Type) const {
    for (TControl *child : Controls())
        if (auto *band = FastCast<TKPCustomBand>(child); band && band->GetBandType() == Type)
            return band;
    return nullptr;
}

TKPCustomBand *TKPCustomPager::CreateChild(TKPBandType Type) {
    // A band of this type that already exists is answered unchanged, so calling this twice adds no
    // second band.
    if (TKPCustomBand *band = FindChild(Type))
        return band;
    auto *band = Create<TKPBand>(Owner());
    band->SetParent(this);
    // In a report the new band is aligned to the top whatever its type. In other pagers the order
    // of TKPBandType matters: types before btDetail go to the top, btDetail fills the middle and
    // later types go to the bottom.
    TKPControlAlign align = TKPControlAlign::faTop;
    if (!FastCast<TKPCustomReport>(this) && Type >= TKPBandType::btDetail)
        align = Type == TKPBandType::btDetail ? TKPControlAlign::faClient : TKPControlAlign::faBottom;
    band->SetAlign(align);
    band->SetBandType(Type);
    band->SetHeight(20);
    band->SetName(NewComponentName(*band));
    return band;
}

void TKPCustomPager::KillChild(TKPBandType Type) {
    // Deleting null does nothing, so a type without a band is no error.
    delete FindChild(Type);
}

void TKPCustomPager::SetAllowedBands(TKPAllowedBands Value) {
    if (Value == FAllowedBands)
        return;
    // The old set is kept for the comparison below, since FAllowedBands is replaced first and
    // Notification may change it again as bands come and go.
    const TKPAllowedBands old = FAllowedBands;
    FAllowedBands = Value;
    if (!IsDesigning() || IsLoading())
        return;
    // Only the difference is acted on. Going from header and detail to detail and footer creates a
    // footer, deletes the header and leaves the detail band untouched.
    for (int i = 0; i < TKPSortedBands::TypeCount; ++i) {
        const auto type = static_cast<TKPBandType>(i);
        if (Value.Contains(type) && !old.Contains(type))
            CreateChild(type);
        else if (!Value.Contains(type) && old.Contains(type))
            KillChild(type);
    }
}

void TKPCustomPager::Notification(TComponent *AComponent, TOperation Operation) {
    TKPCustomBandSet::Notification(AComponent, Operation);
    // A removed site leaves the sorted lists whatever its parent is, while the allowed set below
    // follows just the bands placed directly on this pager.
    if (Operation == TOperation::opRemove)
        if (auto *site = FastCast<TKPCustomSite>(AComponent))
            FSortedBands.Remove(site);
    auto *band = FastCast<TKPCustomBand>(AComponent);
    if (!band || band->GetParent() != this)
        return;
    if (Operation == TOperation::opInsert)
        FAllowedBands.Include(band->GetBandType());
    else
        FAllowedBands.Exclude(band->GetBandType());
}

void RegisterKPPagerClasses() {
    // The static initializer makes repeated calls harmless, and the band classes are registered
    // before the pager that derives from one of them.
    static const bool done = [] {
        RegisterKPBandClasses();
        RegisterClass<TKPCustomPager, TKPCustomBandSet>("TKPCustomPager");
        return true;
    }();
    (void)done;
}

} // namespace kp
