// Bands: printing at the pager's current row, the page-break decisions before a band goes down,
// cutting a band that does not fit across pages, carbon groups; detail grids: cells in rows or
// columns inside blocks that start at the pager's row.
#include "engine/KPBand.h"

#include "engine/KPCustomReport.h"
#include "engine/KPPager.h"
#include "engine/KPSitePublish.h"
#include "engine/KPSkipper.h"
#include "platform/ScopeGuard.h"

#include <algorithm>

namespace kp {

// --- Band sets ---------------------------------------------------------------------------------

void TKPCustomBandSet::SurfaceBeginDraw() {
    TKPCustomSite::SurfaceBeginDraw();
    // Pagers share this base class, so the test keeps the call to the two published band kinds; a
    // pager gets past this point without printing its non-static controls.
    if (FastCast<TKPBand>(this) || FastCast<TKPDetailGrid>(this))
        PrintNonStatics();
}

void TKPCustomBandSet::SurfaceOpened() {
    BandSets.clear();
    // One entry goes in per opening, duplicates included, because BandSetCount counts them: a band
    // opened three times since its parent last opened or closed counts 3, and IsFirstBandSet holds
    // for the first only.
    if (TKPCustomBandSet *parent = FindParentBandSet())
        parent->AddBandSet(this);
}

void TKPCustomBandSet::SurfaceClosed() {
    BandSets.clear();
}

int TKPCustomBandSet::CountBandSet(const TKPCustomBandSet *BandSet) const {
    return static_cast<int>(std::count(BandSets.begin(), BandSets.end(), BandSet));
}

int TKPCustomBandSet::BandSetCount() const {
    const TKPCustomBandSet *parent = FindParentBandSet();
    // Without a parent band set the count is 0, so IsFirstBandSet is false there too.
    return parent ? parent->CountBandSet(this) : 0;
}

TKPCustomBandSet *TKPCustomBandSet::FindParentBandSet() const {
    for (TWinControl *p = GetParent(); p; p = p->GetParent())
        if (auto *set = FastCast<TKPCustomBandSet>(p))
            return set;
    return nullptr;
}

// --- Bands -------------------------------------------------------------------------------------

TKPCustomBand::TKPCustomBand(TComponent *AOwner) : TKPCustomBandSet(AOwner) {
    SetAlign(TKPControlAlign::faTop);
    SetAutoExpand(true);
    SetAutoSizeDir({TKPAutoSizeDirType::asHeightDir});
    SetBounds(GetLeft(), GetTop(), 185, 16);
}

void TKPCustomBand::SetBandType(TKPBandType Value) {
    if (Value == FBandType)
        return;
    FBandType = Value;
    Realign();
    Invalidate();
}

std::vector<TKPCustomBand *> TKPCustomBand::CarbonGroup() const {
    std::vector<TKPCustomBand *> group;
    // Index 0 means no group, so bands that were never grouped do not find each other. Only direct
    // children of the same parent are searched.
    if (FGroupIndex <= 0 || !GetParent())
        return group;
    for (TControl *child : GetParent()->Controls())
        if (auto *band = FastCast<TKPCustomBand>(child); band && band != this)
            if (band->FGroupIndex == FGroupIndex)
                group.push_back(band);
    return group;
}

void TKPCustomBand::SetCarbonCopies(int Value) {
    if (Value == FCarbonCopies)
        return;
    // Zero and negative counts become 1.
    FCarbonCopies = Value <= 0 ? 1 : Value;
    AdjustCarbonGroup();
}

void TKPCustomBand::AdjustCarbonGroup() {
    // The fields are written directly: going through SetCarbonCopies would start this same pass
    // again from each changed member.
    for (TKPCustomBand *band : CarbonGroup())
        band->FCarbonCopies = FCarbonCopies;
}

void TKPCustomBand::SetGroupIndex(int Value) {
    if (Value == FGroupIndex)
        return;
    // Negative indexes become 0, which takes the band out of its group.
    FGroupIndex = Value < 0 ? 0 : Value;
    // Joining works the other way round from SetCarbonCopies: the band takes over the group's
    // count instead of imposing its own.
    AdjustFromCarbonGroup();
}

void TKPCustomBand::AdjustFromCarbonGroup() {
    const std::vector<TKPCustomBand *> group = CarbonGroup();
    // The first member in the parent's control order answers for the group, as the setters keep
    // the members' counts alike. A band alone in its group keeps its own count.
    if (!group.empty())
        FCarbonCopies = group.front()->FCarbonCopies;
}

bool TKPCustomBand::IsDataBand() {
    return (FBandType == TKPBandType::btDetail || FBandType == TKPBandType::btSummary) && !IsBallast();
}

bool TKPCustomBand::GetCompleting() const {
    const TKPCustomPager *pager = FindParentPager();
    return pager && pager->PagerStatus.Contains(TKPPagerStatusType::psCompleting);
}

void TKPCustomBand::NotifyDataBandPrinted() {
    // The flag goes up through the whole chain of pagers, so a detail printed in a nested group
    // also counts as data for the pagers around it.
    for (TKPCustomPager *p = FindParentPager(); p; p = p->FindParentPager())
        p->DataBandPrinted = true;
}

bool TKPCustomBand::AtFreshPage() {
    return RequestParentPager()->IsAtFreshPage();
}

void TKPCustomBand::CheckPageBreak() {
    if (FBandType == TKPBandType::btColumnFooter || FBandType == TKPBandType::btFooter)
        return;
    // HeightFits sets this to the rows left. With the body ending at row 1000 and the pager at 960
    // it is 40: a band of 60 stays to be cut if IntegralHeight is off and its minimum height is at
    // most 40, and breaks otherwise unless the page is fresh.
    int fit = 0;
    if (HeightFits(PrintHeight, fit))
        return;
    if (!FIntegralHeight && fit >= GetConstraints()->GetMinHeight())
        return; // the band will be cut
    if (!AtFreshPage())
        VerticalExceeded();
}

void TKPCustomBand::VerticalExceeded() {
    RequestParentPager()->InternalNewPage(this, false);
    // The pager's row has changed with the page, so the position is taken again; the next slice
    // would otherwise land at the old page's row.
    MarkPrintPosition();
}

bool TKPCustomBand::HeightFits(int Height, int &Fit) {
    TKPCustomPager *pager = RequestParentPager();
    // A summary prints after the column footers; everything else before them.
    const int bottom =
        FBandType == TKPBandType::btSummary ? pager->GetRelativeFooterRow() : pager->GetRelativeBodyRow();
    // The subtraction is done in 64 bits and clamped, so rows near the int limits do not wrap. Fit
    // is negative when the pager already stands below the limit.
    Fit = ClampToInt(double(int64_t(bottom) - pager->CurrentRow));
    return Fit >= Height;
}

void TKPCustomBand::SkipToNextPosition(int /*Width*/, int Height) {
    // A plain band moves the pager straight down; the detail grid overrides this step to move on
    // to its next cell.
    RequestParentPager()->MoveCurrentRow(Height);
}

std::string TKPCustomBand::GetBandTypeName() const {
    // The enum value is the index, so the order here must stay that of TKPBandType.
    static const char *const names[] = {"Header",       "Title",   "ColumnHeader", "Detail",
                                        "ColumnFooter", "Summary", "Footer"};
    return names[static_cast<int>(FBandType)];
}

void TKPCustomBand::InternalPrint() {
    // Worked out once before printing, so that the compute steps on both sides of the print agree
    // even if the pager's state changes in between. Blank copies are left out of both.
    const bool computableDetail = FBandType == TKPBandType::btDetail && FComputable && !IsBallast();
    if (computableDetail)
        ComputeDetail(this);
    TKPCustomBandSet::InternalPrint();
    if (computableDetail)
        RequestParentPager()->ComputeDetail(this);
    // A detail with FComputable off does not mark data as printed, so it does not by itself cause
    // a later pbBeforePrint break.
    if (computableDetail || FBandType == TKPBandType::btSummary)
        NotifyDataBandPrinted();
    // Blank copies hold no data to walk.
    if (!IsBallast())
        PrintInnerPagers();
}

namespace {

// Where a control inside the band sits in it, frames between included.
TPoint OffsetInBand(const TControl &Control, const TKPCustomBand &Band) {
    // Positions are relative to the direct parent, so the frames' offsets are added up: a control
    // at top 5 in a frame at top 20 sits at 25 in the band.
    TPoint offset{Control.GetLeft(), Control.GetTop()};
    for (const TWinControl *p = Control.GetParent(); p && p != &Band; p = p->GetParent()) {
        offset.X += p->GetLeft();
        offset.Y += p->GetTop();
    }
    return offset;
}

void CollectInnerPagers(const TWinControl &Container, std::vector<TKPCustomPager *> &Pagers) {
    for (TControl *child : Container.Controls()) {
        // A pager found here is not searched further: pagers nested deeper belong to the bands
        // inside it and print with those.
        if (auto *pager = FastCast<TKPCustomPager>(child))
            Pagers.push_back(pager);
        else if (IsFrame(child))
            CollectInnerPagers(static_cast<TWinControl &>(*child), Pagers);
    }
}

} // namespace

std::vector<TKPCustomPager *> TKPCustomBand::InnerPagers() const {
    std::vector<TKPCustomPager *> pagers;
    CollectInnerPagers(*this, pagers);
    // Tops are compared in band coordinates, since pagers in different frames have unrelated Top
    // values. The stable sort keeps pagers of equal top in the order they were collected.
    std::stable_sort(pagers.begin(), pagers.end(), [this](const TKPCustomPager *a, const TKPCustomPager *b) {
        return OffsetInBand(*a, *this).Y < OffsetInBand(*b, *this).Y;
    });
    return pagers;
}

void TKPCustomBand::PrintInnerPagers() {
    const std::vector<TKPCustomPager *> pagers = InnerPagers();
    if (pagers.empty())
        return;
    TKPCustomPager *pager = RequestParentPager();
    const int page = pager->PageSerial;
    // Tells the pager, for as long as the inner pagers print, which page the band itself ended on.
    TValueGuard<int> bandPage(pager->InnerPagersPage, page);
    const int origin = FOriginRow;
    const int height = PrintHeight;
    int end = pager->CurrentRow; // the band's bottom, then what the pagers reach on endPage
    int endPage = page;
    for (TKPCustomPager *inner : pagers) {
        const int top = OffsetInBand(*inner, *this).Y;
        // A band 100 high with a pager at top 30 and height 50 leaves 20 below it; that margin is
        // kept under the pager's last row, however far it grows.
        const int below = std::max(0, height - (top + inner->GetHeight())); // the band's room under it
        // Its rows start at its place in the band, below the pagers before it; on a page the
        // band did not reach, below the headers.
        int row = pager->GetBodyRow();
        // The maximum matters for a band cut across pages: its origin may lie above the page, and
        // the rows must still start below the headers.
        if (pager->PageSerial == page)
            row = std::max(row, origin + top);
        // A pager after the first starts no higher than where the one before it stopped, even if
        // their places in the band overlap.
        if (inner != pagers.front())
            row = std::max(row, pager->CurrentRow);
        // The pager already stands at the band's bottom, so its row is set back up to the inner
        // pager's place before that prints.
        pager->CurrentRow = row;
        pager->PrintSite(inner);
        const int reached = pager->CurrentRow + below;
        // On one page the lowest reach wins. After a page change the old end is a row of another
        // page and is dropped. With the row starting at 230, printing down to 340 and 20 below,
        // the reach is 360.
        end = pager->PageSerial == endPage ? std::max(end, reached) : reached;
        endPage = pager->PageSerial;
    }
    // The row only ever moves down here, so what follows cannot print over the band or its inner
    // pagers.
    pager->CurrentRow = std::max(pager->CurrentRow, end);
}

void TKPCustomBand::SurfaceClosed() {
    TKPCustomBandSet::SurfaceClosed();
    // This is the count that ThrowSurface holds against GetMaxBands; details with FComputable off
    // do not use up the limit.
    if (FBandType == TKPBandType::btDetail && FComputable)
        RequestParentPager()->BandsOnPage += 1;
    // No page starts here; the report is told, and ThrowSurface asks it for GetNewPageNeeded
    // before a later data band goes down.
    if (FPageBreaking == TKPPageBreaking::pbAfterPrint)
        RequestParentReport()->InvalidatePage();
}

void TKPCustomBand::MarkPrintPosition() {
    PrintLeft = GetLeft();
    PrintTop = RequestParentPager()->CurrentRow;
    PrintWidth = GetWidth();
    PrintHeight = GetHeight();
}

void TKPCustomBand::StartNewPageBefore() {
    TKPCustomPager *pager = RequestParentPager();
    // Unlike VerticalExceeded this does not mark the print position: ThrowSurface does so itself
    // once the bottom rows are settled.
    pager->InternalNewPage(this, !pager->IsSatisfied());
}

void TKPCustomBand::ThrowSurface() {
    TKPCustomPager *pager = RequestParentPager();
    TKPCustomReport *report = RequestParentReport();
    // Three causes for a break: a page change the report has pending, pbBeforePrint once some data
    // has printed, and a full page of details. With GetMaxBands at 3, a detail that finds three
    // bands on the page breaks; 0 sets no limit. Blank details of a completing pager are exempt,
    // as they fill up the page at hand.
    const bool breakFirst = (IsDataBand() && report->GetNewPageNeeded()) ||
                            (FPageBreaking == TKPPageBreaking::pbBeforePrint && report->DataBandPrinted) ||
                            (FBandType == TKPBandType::btDetail && pager->GetMaxBands() > 0 &&
                             pager->BandsOnPage >= pager->GetMaxBands() &&
                             !pager->PagerStatus.Contains(TKPPagerStatusType::psCompleting));
    if (breakFirst && !AtFreshPage())
        StartNewPageBefore();
    // A footer goes to its bottom row whatever AlignToBottom says; column footers and summaries do
    // so only on request.
    if (FAlignToBottom || FBandType == TKPBandType::btFooter) {
        switch (FBandType) {
        case TKPBandType::btColumnFooter:
            // False means that the row cannot be taken on this page, so a new one is started and
            // the move made there.
            if (!pager->GoColumnFooterRow()) {
                StartNewPageBefore();
                pager->GoColumnFooterRow();
            }
            break;
        case TKPBandType::btSummary:
            if (!pager->GoSummaryRow()) {
                StartNewPageBefore();
                pager->GoSummaryRow();
            }
            break;
        case TKPBandType::btFooter:
            pager->GoFooterRow();
            break;
        // Headers, titles, column headers and details have no bottom row; for them AlignToBottom
        // changes nothing.
        default:
            break;
        }
    }
    // Must come after the breaks and moves above, which change the pager's row.
    MarkPrintPosition();
    // Kept in a local because VerticalExceeded marks the position again while the loop runs.
    const int total = PrintHeight;
    const int width = PrintWidth;
    int done = 0;
    int slice = total;
    while (done < total) {
        // NextSlice may itself break to a new page and mark a new position, so it has to run
        // before PlaceSlice reads PrintLeft and PrintTop.
        slice = NextSlice(done);
        PlaceSlice(done, slice);
        done += slice;
        if (done < total)
            VerticalExceeded(); // the rest continues on a new page
    }
    // A band of 100 cut into 60 and 40, with the last slice at row 50, gets origin 50 - 60 = -10.
    // A band of height 0 skips the loop and has its origin at PrintTop.
    FOriginRow = PrintTop - (total - slice);
    // Only the last slice moves the pager; the earlier ones were each followed by a break.
    SkipToNextPosition(width, slice);
}

int TKPCustomBand::NextSlice(int Done) {
    const int rest = PrintHeight - Done;
    if (FBandType == TKPBandType::btColumnFooter || FBandType == TKPBandType::btFooter)
        return rest; // never cut
    int fit = 0;
    if (HeightFits(rest, fit))
        return rest;
    // Where nothing but headers is above, a break would only leave a blank page: an uncut band
    // stays here whole, a cut one is cut at what fits.
    const bool fresh = AtFreshPage();
    // An uncut band goes down whole even where it is taller than the room left; the break only
    // gives it a new place first.
    if (FIntegralHeight) {
        if (!fresh)
            VerticalExceeded();
        return rest;
    }
    const int minHeight = GetConstraints()->GetMinHeight();
    // A first piece smaller than the minimum height is not worth placing, so the rest moves on in
    // one piece.
    if (fit < minHeight && !fresh) {
        VerticalExceeded();
        return rest;
    }
    int row = 0;
    // The row found is counted from the band's top: with 60 done, 50 fitting and a free row at
    // 104, the slice is 44. The test row > Done keeps a slice from being empty, which would stall
    // the loop in ThrowSurface.
    if (GetSurface()->FindFreeRow(Done + fit, row) && (row >= minHeight || fresh) && row > Done)
        return row - Done;
    // On a fresh page another break gains nothing, so the cut is made at the last fitting row.
    // With no room at all the rest goes down whole, so the loop still ends.
    if (fresh)
        return fit > 0 ? fit : rest;
    VerticalExceeded();
    return rest;
}

void TKPCustomBand::PlaceSlice(int Done, int Slice) {
    TKPGraphicSurface *target = RequestParentSurface();
    // The source is in rows of the band's own surface, the destination in rows of the parent's:
    // with 60 done and a slice of 40, rows 60 to 100 go to PrintTop.
    const TRect source{0, Done, PrintWidth, Done + Slice};
    const TRect dest = Bounds(PrintLeft, PrintTop, PrintWidth, Slice);
    // A band without background records no clip around nothing.
    if (GetEnabled() && HasBackground()) {
        // The whole band's background, shifted so that only this slice shows.
        target->SetClipRect(dest);
        // Released on leaving the block, by exception too, so the clip does not reach the copy
        // below or later bands.
        ScopeExit resetClip([target] { target->ResetClipRect(); });
        PrepareBackgroundSurface(target, Bounds(PrintLeft, PrintTop - Done, PrintWidth, PrintHeight));
    }
    // The band's surface is cleared when it opens again: the last slice takes its objects along
    // instead of copies.
    if (Done + Slice >= PrintHeight)
        target->MoveRect(dest, GetSurface(), source);
    else
        target->CopyRect(dest, GetSurface(), source);
}

void TKPCustomBand::InternalPaintFinish() {
    TKPCustomBandSet::InternalPaintFinish();
    const TKPCustomReport *report = FindParentReport();
    // A band that stands outside a report shows its sign as well.
    if (!report || report->GetShowDesigners())
        Signup(GetBandTypeName() + " " + GetName(), false);
}

// --- Detail grids ------------------------------------------------------------------------------

void TKPCustomDetailGrid::ChangeLayout() {
    // Cell width follows from these settings and limits the area for the band's controls, so they
    // are laid out again.
    RealignControls();
    Invalidate();
}

void TKPCustomDetailGrid::SetColCount(int Value) {
    if (Value == FColCount)
        return;
    FColCount = Value <= 0 ? 1 : Value;
    ChangeLayout();
}

void TKPCustomDetailGrid::SetColSpacing(double Value) {
    if (Value == FColSpacing)
        return;
    FColSpacing = Value;
    ChangeLayout();
}

void TKPCustomDetailGrid::SetColWidth(double Value) {
    if (Value == FColWidth)
        return;
    FColWidth = Value;
    ChangeLayout();
}

TRect TKPCustomDetailGrid::GetClientCellRect(int Col, int Row) {
    const TRect r = CalcSizeRect();
    // Spacing and column width are held in millimetres, the cells in pixels.
    const int spacing = MillimetresToPixels(FColSpacing);
    int width;
    if (FColCount < 1)
        width = r.Width();
    else if (FColWidth > 0)
        width = MillimetresToPixels(FColWidth);
    else
        width = Round(double(r.Width() - (FColCount - 1) * spacing) / FColCount);
    // Wide spacing must not leave a cell without width.
    width = std::max(width, 1);
    const int h = r.Height();
    // A grid 620 wide with 3 columns and a spacing of 10 has cells of (620 - 20) / 3 = 200, so
    // column 1 runs from 210 to 410. Each row is as high as the whole grid.
    return {(width + spacing) * Col, h * Row, (width + spacing) * Col + width, h * Row + h};
}

void TKPCustomDetailGrid::Initialize() {
    TKPCustomBand::Initialize();
    ColIndex = 0;
    RowIndex = 0;
    // Stands for no page, so the next opening starts a new block.
    FBlockPage = -1;
}

TRect TKPCustomDetailGrid::CalcEffectiveRect() {
    const TRect r = CalcSizeRect();
    const TRect cell = GetClientCellRect(0, 0);
    // The controls are laid out in the first cell only, and that cell is repeated over the
    // columns. The limits keep a fixed column width from reaching past the grid.
    return Bounds(r.Left, r.Top, std::min(cell.Width(), r.Width()), std::min(cell.Height(), r.Height()));
}

void TKPCustomDetailGrid::StartBlock() {
    TKPCustomPager *pager = RequestParentPager();
    GridTop = pager->CurrentRow;
    // Top and bottom start out equal: the block has no cells yet.
    GridBottom = pager->CurrentRow;
    FBlockPage = pager->PageSerial;
}

void TKPCustomDetailGrid::SurfaceOpening() {
    TKPCustomBand::SurfaceOpening();
    // A page the block did not start on (a break made by another band or by the host) starts
    // a new block too: the old block's rows belong to the page before.
    const bool otherPage = FBlockPage != RequestParentPager()->PageSerial;
    // Filled by rows, the grid keeps its column: if the page changes after two cells of three, the
    // next cell still goes into the third column.
    if (otherPage) {
        RowIndex = 0;
        if (FOrganization == TKPDetailGridOrganization::goInColumns)
            ColIndex = 0;
    }
    if (otherPage || (ColIndex == 0 && RowIndex == 0))
        StartBlock();
}

void TKPCustomDetailGrid::MarkPrintPosition() {
    const TRect cell = GetClientCellRect(ColIndex, RowIndex);
    PrintLeft = GetLeft() + cell.Left;
    // Counted from the block's top and not from the pager's row, which stands at the bottom of the
    // block after the first cell.
    PrintTop = GridTop + cell.Top;
    PrintWidth = cell.Width();
    PrintHeight = cell.Height();
    int fit = 0;
    // With the block at row 100 and cells 40 high, row 2 ends at 220. A cell that will be cut
    // counts down to the page limit; an uncut one that does not fit leaves the bottom alone, as it
    // moves elsewhere.
    if (HeightFits(PrintHeight, fit))
        GridBottom = std::max(GridBottom, GridTop + cell.Bottom);
    else if (!GetIntegralHeight())
        GridBottom = std::max(GridBottom, GridTop + cell.Top + fit);
}

bool TKPCustomDetailGrid::HeightFits(int Height, int &Fit) {
    const TRect cell = GetClientCellRect(ColIndex, RowIndex);
    // The room is measured from the top of the current cell, so every row of the block sees less
    // of it.
    Fit = RequestParentPager()->GetRelativeBodyRow() - cell.Top - GridTop;
    return Fit >= Height;
}

void TKPCustomDetailGrid::SkipToNextPosition(int /*Width*/, int /*Height*/) {
    if (FOrganization == TKPDetailGridOrganization::goInColumns) {
        // There is no row limit in this order: a column ends when a cell no longer fits and
        // VerticalExceeded moves on.
        RowIndex += 1;
        return;
    }
    ColIndex += 1;
    if (ColIndex >= FColCount) {
        RowIndex += 1;
        ColIndex = 0;
    }
}

void TKPCustomDetailGrid::VerticalExceeded() {
    TKPCustomPager *pager = RequestParentPager();
    bool newPage = true;
    if (FOrganization == TKPDetailGridOrganization::goInColumns) {
        ColIndex += 1;
        // With 3 columns, a break from column 0 or 1 only moves right; the one from column 2
        // starts a page.
        newPage = ColIndex >= FColCount;
        if (newPage)
            ColIndex = 0;
    }
    if (newPage) {
        pager->InternalNewPage(this, false);
        // Must follow the page change, since the block's top is taken from the pager's new row.
        StartBlock();
    }
    // The next column starts again at the top of the block, as does the new page.
    RowIndex = 0;
    MarkPrintPosition();
}

bool TKPCustomDetailGrid::AtFreshPage() {
    // In columns a break moves to the next column, which has room, until the last one.
    if (FOrganization == TKPDetailGridOrganization::goInColumns && ColIndex + 1 < FColCount)
        return false;
    TKPCustomPager *pager = RequestParentPager();
    // Closing a cell moves the pager down to GridBottom, so a cell that follows another in the
    // block no longer counts as fresh.
    return RowIndex == 0 && GridTop == pager->CurrentRow && pager->IsAtFreshPage();
}

void TKPCustomDetailGrid::SurfaceClosed() {
    TKPCustomBand::SurfaceClosed();
    // What follows the grid starts below the longest column, not below the cell printed last.
    RequestParentPager()->CurrentRow = GridBottom;
}

void TKPCustomDetailGrid::DrawClient() {
    TKPCustomBand::DrawClient();
    TCanvas &canvas = *GetCanvas();
    for (int i = 0; i < std::max(FColCount, 1); ++i) {
        const TRect cell = GetClientCellRect(i, 0);
        canvas.GetPen()->SetColor(clGray);
        canvas.GetPen()->SetStyle(TPenStyle::psDot);
        canvas.GetBrush()->SetStyle(TBrushStyle::bsClear);
        canvas.RoundRect(cell.Left, cell.Top, cell.Right, cell.Bottom, 6, 6);
        SetDesignFont(canvas, "Small Fonts", 6, clBlue);
        const std::string number = IntToStr(i + 1);
        // The larger of text width and height, plus 2, so that the number fits a circle whether it
        // has one digit or several.
        const int d = 2 + std::max(canvas.TextWidth(" " + number + " "), canvas.TextHeight(number));
        const TRect circle = Bounds(cell.Left, cell.Bottom - d, d, d);
        canvas.GetPen()->SetStyle(TPenStyle::psSolid);
        canvas.GetPen()->SetColor(clBlue);
        canvas.GetBrush()->SetColor(DesignGrey);
        canvas.GetBrush()->SetStyle(TBrushStyle::bsSolid);
        canvas.Ellipse(circle);
        // Cleared again so that the number draws without a box over the circle.
        canvas.GetBrush()->SetStyle(TBrushStyle::bsClear);
        canvas.TextOut(circle.Left + (d - canvas.TextWidth(number)) / 2,
                       circle.Top + (d - canvas.TextHeight(number)) / 2, number);
    }
}

// --- Registration ------------------------------------------------------------------------------

void RegisterKPBandClasses() {
    // The static's initialiser runs once, so further calls register nothing twice.
    static const bool done = [] {
        // Base classes are registered before the classes that name them as parent, the site
        // classes first of all.
        RegisterKPSiteClasses();
        RegisterClass<TKPCustomBandSet, TKPCustomSite>("TKPCustomBandSet");
        RegisterClass<TKPCustomBand, TKPCustomBandSet>("TKPCustomBand");
        RegisterClass<TKPCustomDetailGrid, TKPCustomBand>("TKPCustomDetailGrid");

        auto b = PublishBand(RegisterClass<TKPBand, TKPCustomBand>("TKPBand").Factory());
        // The value given last repeats what the field starts with in the class, here and for
        // BandType and CarbonCopies below.
        b.Builder().Bool("AlignToBottom", &TKPBand::GetAlignToBottom, &TKPBand::SetAlignToBottom, false);
        b.AutoExpand(true).AutoSize(false);
        b.Background();
        b.Builder().Enum("BandType", &TKPBand::GetBandType, &TKPBand::SetBandType, TKPBandType::btDetail);
        b.Borders();
        b.Builder().Int("CarbonCopies", &TKPBand::GetCarbonCopies, &TKPBand::SetCarbonCopies, 1);
        b.Color().Constraints();
        b.Completion().Computable().Degrade();
        b.Font().FriendlyName();
        b.GroupIndex().InsideMargins();
        b.IntegralHeight().Margins();
        b.Builder().Set("Options", &TKPBand::GetOptions, &TKPBand::SetOptions, TKPBandOptions{});
        b.PageBreaking();
        b.ParentColor()
            .ParentFont()
            .RealBounds()
            .Transparent()
            .Visible()
            .AfterPrint()
            .BeforePrint()
            .OnMeasureHeight();

        using G = TKPDetailGrid;
        auto g = PublishBand(RegisterClass<G, TKPCustomDetailGrid>("TKPDetailGrid").Factory());
        g.AutoExpand(true).AutoSize(false);
        g.Background();
        g.Borders();
        g.Builder().Int("ColCount", &G::GetColCount, &G::SetColCount, 1);
        g.Color().Constraints();
        // Spacing and width are tied to IsManyCols, as they matter little to a grid of one column.
        g.Builder()
            .Float("ColSpacing", &G::GetColSpacing, &G::SetColSpacing)
            .Stored(&G::IsManyCols)
            .Float("ColWidth", &G::GetColWidth, &G::SetColWidth)
            .Stored(&G::IsManyCols);
        g.Completion().Computable().Degrade();
        g.Font().FriendlyName();
        g.GroupIndex().InsideMargins();
        g.IntegralHeight().Margins();
        g.Builder().Enum("Organization", &G::GetOrganization, &G::SetOrganization,
                         TKPDetailGridOrganization::goInRows);
        g.PageBreaking();
        g.ParentColor().ParentFont().RealBounds().Transparent().Visible().AfterPrint().BeforePrint();
        return true;
    }();
    (void)done;
}

} // namespace kp
