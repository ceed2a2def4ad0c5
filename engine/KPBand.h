// Band sets, bands and detail grids. A band is a horizontal strip of a report (header, title,
// column header, detail, column footer, summary or footer) holding report controls. When its
// pager prints it, the band records its controls on its own surface and copies that surface into
// the pager's surface at the pager's current row, deciding first whether a new page must start,
// where footers and summaries go, and how a band that does not fit is cut across pages. A detail
// grid is a detail band printed in cells side by side, filled by rows or by columns.
#pragma once

#include "engine/KPSite.h"

#include <string>
#include <vector>

namespace kp {

class TKPCustomBandSet;

// The common base of bands and pagers: it remembers which band sets opened inside it since its
// own surface last opened or closed.
class TKPCustomBandSet : public TKPCustomSite {
public:
    using TKPCustomSite::TKPCustomSite;

    void SurfaceBeginDraw() override;
    void SurfaceOpened() override;
    void SurfaceClosed() override;

    void AddBandSet(TKPCustomBandSet *BandSet) { BandSets.push_back(BandSet); }
    int CountBandSet(const TKPCustomBandSet *BandSet) const;
    // How often this band set opened inside its parent band set's current surface.
    int BandSetCount() const;
    bool IsFirstBandSet() const { return BandSetCount() == 1; }
    TKPCustomBandSet *FindParentBandSet() const;

    std::vector<TKPCustomBandSet *> BandSets;
};

class TKPCustomBand : public TKPCustomBandSet {
public:
    explicit TKPCustomBand(TComponent *AOwner);

    TKPBandType GetBandType() const { return FBandType; }
    void SetBandType(TKPBandType Value);
    bool GetComputable() const { return FComputable; }
    void SetComputable(bool Value) { FComputable = Value; }
    TKPPageBreaking GetPageBreaking() const { return FPageBreaking; }
    void SetPageBreaking(TKPPageBreaking Value) { FPageBreaking = Value; }
    TKPCompletionType GetCompletion() const { return FCompletion; }
    void SetCompletion(TKPCompletionType Value) { FCompletion = Value; }
    bool GetAlignToBottom() const { return FAlignToBottom; }
    void SetAlignToBottom(bool Value) { FAlignToBottom = Value; }
    int GetCarbonCopies() const { return FCarbonCopies; }
    void SetCarbonCopies(int Value);
    int GetGroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int Value);
    bool GetIntegralHeight() const { return FIntegralHeight; }
    void SetIntegralHeight(bool Value) { FIntegralHeight = Value; }
    TKPBandOptions GetOptions() const { return FOptions; }
    void SetOptions(TKPBandOptions Value) { FOptions = Value; }

    int CarbonIndex = 0; // 0-based number of the copy being printed

    // A detail or summary band that prints real data (not ballast).
    bool IsDataBand();
    bool GetCompleting() const;
    void NotifyDataBandPrinted();
    // The page-break test made before the band prints.
    void CheckPageBreak();

    // The band's own steps.
    virtual void VerticalExceeded();
    virtual bool HeightFits(int Height, int &Fit);
    virtual void SkipToNextPosition(int Width, int Height);
    virtual std::string GetBandTypeName() const;

    void InternalPrint() override;
    void SurfaceClosed() override;
    void ThrowSurface() override;
    void MarkPrintPosition() override;
    // The groups and sub-details placed inside the band (frames entered), by their top.
    std::vector<TKPCustomPager *> InnerPagers() const;

protected:
    void InternalPaintFinish() override;
    // A break at the band's place would only leave a blank page: it is the first thing below
    // the headers of a fresh page.
    virtual bool AtFreshPage();

private:
    void AdjustCarbonGroup();
    void AdjustFromCarbonGroup();
    // Bands of the parent site that share this band's carbon group, this one left out.
    std::vector<TKPCustomBand *> CarbonGroup() const;
    void StartNewPageBefore();
    // The height of the slice that goes on the current page (Done pixels already placed).
    int NextSlice(int Done);
    void PlaceSlice(int Done, int Slice);
    // Prints the inner pagers from the band's place downwards into its pager, and grows the
    // band's room to hold them.
    void PrintInnerPagers();

    TKPBandType FBandType = TKPBandType::btDetail;
    bool FComputable = true;
    TKPPageBreaking FPageBreaking = TKPPageBreaking::pbNone;
    TKPCompletionType FCompletion = TKPCompletionType::ctNone;
    bool FAlignToBottom = false;
    int FCarbonCopies = 1;
    int FGroupIndex = 0;
    bool FIntegralHeight = true;
    TKPBandOptions FOptions;
    // The pager row of the band's top on the page its last slice went to (above the page for a
    // band cut across pages).
    int FOriginRow = 0;
};

class TKPCustomDetailGrid : public TKPCustomBand {
public:
    using TKPCustomBand::TKPCustomBand;

    int GetColCount() const { return FColCount; }
    void SetColCount(int Value);
    double GetColSpacing() const { return FColSpacing; }
    void SetColSpacing(double Value);
    double GetColWidth() const { return FColWidth; }
    void SetColWidth(double Value);
    TKPDetailGridOrganization GetOrganization() const { return FOrganization; }
    void SetOrganization(TKPDetailGridOrganization Value) { FOrganization = Value; }
    bool IsManyCols() const { return FColCount > 1; }

    int ColIndex = 0;   // column of the cell to print next
    int RowIndex = 0;   // row of the cell to print next
    int GridTop = 0;    // pager row where the current block of cells starts
    int GridBottom = 0; // lowest pager row the block's cells reached

    // A cell relative to the band's top-left.
    TRect GetClientCellRect(int Col, int Row);

    void Initialize() override;
    TRect CalcEffectiveRect() override;
    void VerticalExceeded() override;
    bool HeightFits(int Height, int &Fit) override;
    void SkipToNextPosition(int Width, int Height) override;
    void SurfaceOpening() override;
    void SurfaceClosed() override;
    void MarkPrintPosition() override;
    std::string GetBandTypeName() const override { return "DetailGrid"; }

protected:
    void DrawClient() override;
    bool AtFreshPage() override;

private:
    // Starts a block of cells at the pager's current row.
    void StartBlock();
    void ChangeLayout();

    int FColCount = 1;
    double FColSpacing = 0;
    double FColWidth = 0;
    TKPDetailGridOrganization FOrganization = TKPDetailGridOrganization::goInRows;
    // The pager page the current block belongs to; a new page starts a new block.
    int FBlockPage = -1;
};

class TKPBand : public TKPCustomBand {
public:
    using TKPCustomBand::TKPCustomBand;
};

class TKPDetailGrid : public TKPCustomDetailGrid {
public:
    using TKPCustomDetailGrid::TKPCustomDetailGrid;
};

void RegisterKPBandClasses();

} // namespace kp
