// Pagers: band sets that compose pages out of their child bands. A pager keeps its bands sorted by
// type and position, prints headers when its surface opens and footers when it closes, places
// each band at its current row, reserves room at the bottom for footers, column footers and
// summaries, fills the last page with blank copies of a detail band when asked, and breaks pages
// by closing its surface and those of all enclosing pagers up to the report, then opening them
// again. Groups, sub-details and the report are pagers (KPSkipper.h, KPCustomReport.h).
//
// A pager run is BeginRun (flags, counters, rows and print position reset), a loop of details
// driven by its owner (the report's record loop, a group's break loop or a skipper's record
// loop), then EndRun (completion, footers with summary, close).
#pragma once

#include "engine/KPBand.h"
#include "platform/TypInfo.h"

#include <array>
#include <functional>
#include <vector>

namespace kp {

// The bands (and sub-details) of one pager by type, each list in order of Top.
class TKPSortedBands : public TPersistent {
public:
    static constexpr int TypeCount = static_cast<int>(TKPBandType::btFooter) + 1;

    // A band goes into the list of its type, a sub-detail into the list of its positioning,
    // before the first entry whose Top is greater; anything else is ignored.
    void Add(TKPCustomSite *Site);
    void Clear();
    void ResetAll();
    void ResetPage(); // every Printed flag off but the title's
    const std::vector<TKPCustomSite *> &GetList(TKPBandType Type) const;
    bool GetPrinted(TKPBandType Type) const;
    void SetPrinted(TKPBandType Type, bool Value);
    // Takes a freed site out of every list.
    void Remove(TKPCustomSite *Site);

private:
    struct TEntry {
        std::vector<TKPCustomSite *> List;
        bool Printed = false;
    };
    TEntry &Entry(TKPBandType Type) { return FEntries[static_cast<size_t>(Type)]; }
    const TEntry &Entry(TKPBandType Type) const { return FEntries[static_cast<size_t>(Type)]; }

    std::array<TEntry, TypeCount> FEntries;
};

class TKPCustomPager : public TKPCustomBandSet {
public:
    explicit TKPCustomPager(TComponent *AOwner);
    ~TKPCustomPager() override;

    TKPAllowedBands GetAllowedBands() const { return FAllowedBands; }
    void SetAllowedBands(TKPAllowedBands Value);
    int GetMaxBands() const { return FMaxBands; }
    void SetMaxBands(int Value) { FMaxBands = Value; }
    int GetMinBands() const { return FMinBands; }
    void SetMinBands(int Value) { FMinBands = Value; }
    TKPPageBreaking GetPageBreaking() const { return FPageBreaking; }
    void SetPageBreaking(TKPPageBreaking Value) { FPageBreaking = Value; }
    bool GetForceMinBands() const { return FForceMinBands; }
    void SetForceMinBands(bool Value) { FForceMinBands = Value; }
    TKPFooterMeasuring GetFooterMeasuring() const { return FFooterMeasuring; }
    void SetFooterMeasuring(TKPFooterMeasuring Value) { FFooterMeasuring = Value; }
    TKPSortedBands &GetSortedBands() { return FSortedBands; }

    int DetailCount = 0; // details printed in the current run
    int CurrentRow = 0;  // row of the pager's surface where the next band goes
    // Moves the current row in 64 bits, clamped: a band or a pager may be as high as an int.
    void MoveCurrentRow(int64_t Delta) { CurrentRow = ClampToInt(double(int64_t(CurrentRow) + Delta)); }
    int BandsOnPage = 0;              // computable detail bands on the current page
    bool NewPageNeeded = false;       // a band asked for a new page before the next data band
    TObject *NewPageCaller = nullptr; // the band or pager that started the break in progress
    bool DataBandPrinted = false;     // a detail or summary printed inside this pager on the page
    TKPPagerStatus PagerStatus;       // psCompleting while blank completion copies print
    // Counts the pager's page openings; a detail grid starts a new block of cells on a new page.
    int PageSerial = 0;
    // The page of a band whose groups and sub-details print now, from rows above CurrentRow: that
    // page holds the band, so it is no fresh page.
    int InnerPagersPage = -1;

    // --- A run ---------------------------------------------------------------------------
    void BeginRun();
    void EndRun();
    virtual void InternalBeginRun();
    virtual void InternalEndRun();
    // A page break asked for by the host or an event handler.
    void NewPage();
    // The page break: closes this pager (unless MoveOnly) and its enclosing pagers up to the
    // report, then opens them again on the next page (or only moves this one there).
    void InternalNewPage(TObject *Caller, bool MoveOnly);
    bool IsSatisfied() const;
    void InvalidatePage() { NewPageNeeded = true; }
    bool GetNewPageNeeded();
    // Whether nothing but headers is on the page above the current row, here and in every
    // enclosing pager: a page break now would only leave a blank page.
    bool IsAtFreshPage() const;

    // --- Printing bands ------------------------------------------------------------------
    TKPPrintBandResults PrintBands(TKPBandType Type);
    void PrintBand(TKPCustomBand *Band);
    void PrintSite(TKPCustomSite *Site);
    // PrintSite for every direct child pager that Accepts takes, in child order.
    void PrintPagers(const std::function<bool(TKPCustomPager *)> &Accepts);
    void PrintEmptySkippers();
    void PrintHeaders();
    void PrintFooters(bool WithSummary);
    void PrintDetails();
    void PrintCompletion();
    void SortBands();
    void MeasureFooters();

    // --- Rows of the pager's surface -----------------------------------------------------
    bool GoFooterRow();
    bool GoSummaryRow();
    bool GoColumnFooterRow();
    int GetRelativeFooterRow();
    int GetRelativeSummaryRow();
    int GetRelativeColumnFooterRow();
    // Where the bands printed before the column footers must end: above the footers and every
    // column footer (aligned or not) of this pager and the enclosing ones, so that the column
    // footers always fit below the details and the page footer stays on the page.
    int GetRelativeBodyRow();
    int GetFooterHeight() const;
    int GetSummaryHeight() const;
    int GetColumnFooterHeight() const;
    int GetFooterHeightSum() const;
    int GetSummaryHeightSum() const;
    int GetColumnFooterHeightSum() const;
    int GetWastedBottomSum();

    void InitializePageInfo();
    void Initialize() override;
    void ComputeDetail(TObject *Sender) override;

    // --- Surface steps -------------------------------------------------------------------
    void SurfaceOpening() override;
    void SurfaceBeginDraw() override;
    void SurfaceEndDraw() override;
    void TruncateSurface() override;
    void SurfaceClosed() override;
    void MarkPrintPosition() override;
    TKPCustomSite *FindPrintParentSite() override;
    // The current row once the page's headers printed: where the page's body starts.
    int GetBodyRow() const { return FBodyRow; }

    // --- Design time ---------------------------------------------------------------------
    TKPCustomBand *CreateChild(TKPBandType Type);
    TKPCustomBand *FindChild(TKPBandType Type) const;
    void KillChild(TKPBandType Type);

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;
    // The page breaks a pager that runs records (a skipper, a group) asks for around its run: a
    // new page of its parent pager before it, once a data band printed; the page given up after.
    void BreakPageBeforeRun(const TKPCustomReport &Report);
    void BreakPageAfterRun(TKPCustomReport &Report);

private:
    // Goes to Row when the current row is above it.
    bool GoRow(int Row);
    int SumOfVisibleBands(TKPBandType Type, bool AlignedToBottomOnly) const;
    int GetAllColumnFootersHeight() const;
    // The same sum over this pager and its enclosing pagers.
    int HeightSum(int (TKPCustomPager::*Height)() const) const;
    TKPCustomPager *ParentPagerDirect() const;
    // Prints blank copies of Band while Fits answers True and each copy advanced the page.
    void Complete(TKPCustomBand *Band, const std::function<bool()> &Fits);

    TKPAllowedBands FAllowedBands;
    int FMaxBands = 0;
    int FMinBands = 0;
    TKPPageBreaking FPageBreaking = TKPPageBreaking::pbNone;
    bool FForceMinBands = false;
    TKPFooterMeasuring FFooterMeasuring = TKPFooterMeasuring::fmNone;
    TKPSortedBands FSortedBands;
    // The current row once the page's headers printed.
    int FBodyRow = 0;
    // Set while the run's last footers, with the summary, print.
    bool FClosingRun = false;
};

void RegisterKPPagerClasses();

} // namespace kp
