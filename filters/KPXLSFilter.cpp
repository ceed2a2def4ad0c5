// The XLS filter's component and its page step: one page of drawing objects becomes one worksheet.
// Columns and rows come from where the page's texts begin (edges closer than ten pixels fold into
// one), sized at the page's resolution; every text fills the cells from its start edge to the last
// edge it reaches, and none is lost where texts share cells. Each sheet takes its page's paper,
// orientation and margins, so that it prints as the page.
#include "filters/KPXLSFilter.h"

#include "filters/KPFileOutput.h"
#include "filters/KPOle2.h"
#include "filters/KPPageWalk.h"
#include "filters/KPXLSWriter.h"
#include "foundation/KPConsts.h"
#include "foundation/KPGraphicSurface.h"
#include "foundation/KPMetaVCL.h"
#include "foundation/KPTypes.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"

#include <algorithm>
#include <vector>

namespace kp {

namespace {

// One column or row edge of a page in pixels: where it begins and how far the next begins.
struct TEdge {
    int64_t Position = 0;
    int64_t Size = 0;
};
using TEdgeList = std::vector<TEdge>;

// Edges closer than ten pixels fold into one.
constexpr int64_t EdgeThreshold = 10;

// Sorted by position; of several edges at one position the one of the largest size stays.
void SortEdges(TEdgeList &List) {
    std::sort(List.begin(), List.end(), [](const TEdge &A, const TEdge &B) {
        return A.Position != B.Position ? A.Position < B.Position : A.Size > B.Size;
    });
    List.erase(std::unique(List.begin(), List.end(),
                           [](const TEdge &A, const TEdge &B) { return A.Position == B.Position; }),
               List.end());
}

// Every edge but the last reaches the next; then the narrow ones go, from the last to the first:
// an inner edge that goes leaves its space to the edge before it, the last one that goes leaves
// the edge before it as it was. One pass from the end, so a page of many texts stays cheap.
void SettleEdges(TEdgeList &List) {
    TEdgeList kept;
    bool keptAfter = false;
    for (size_t i = List.size(); i-- > 0;) {
        TEdge edge = List[i];
        if (keptAfter)
            edge.Size = kept.back().Position - edge.Position;
        else if (i + 1 < List.size())
            edge.Size = List[i + 1].Position - edge.Position;
        if (edge.Size < EdgeThreshold)
            continue;
        kept.push_back(edge);
        keptAfter = true;
    }
    List.assign(kept.rbegin(), kept.rend());
}

// The index of the first edge from From on that is not below Position; the count when none is.
int FirstEdgeFrom(const TEdgeList &List, int From, int64_t Position) {
    const auto at = std::lower_bound(List.begin() + From, List.end(), Position,
                                     [](const TEdge &Edge, int64_t P) { return Edge.Position < P; });
    return static_cast<int>(at - List.begin());
}

// The cells a text from Start to End covers: from its first edge to the edge before the one it
// reaches within a threshold of its end, at least one.
void CellSpan(const TEdgeList &List, int64_t Start, int64_t End, int &First, int &Last) {
    First = FirstEdgeFrom(List, 0, Start);
    Last = std::max(First, FirstEdgeFrom(List, First, End - EdgeThreshold) - 1);
}

int ClampSize(int64_t Size) {
    return static_cast<int>(std::clamp<int64_t>(Size, INT32_MIN, INT32_MAX));
}

struct TPageText {
    const TKPTextObject *Object;
    std::string Text;
};

// The texts of the page with something to show, in drawing order; a sheet holds nothing else, and
// every text becomes a cell whatever clip it stands in.
class TPageTexts : public TKPPageVisitor {
public:
    std::vector<TPageText> Texts;

    void VisitText(const TKPTextObject &Obj, const TKPMetaRect &) override {
        std::string shown = Obj.GetDisplayText();
        if (!shown.empty())
            Texts.push_back({&Obj, std::move(shown)});
    }
    void VisitPixel(const TKPPixelObject &, const TKPMetaRect &) override {}
    void VisitLine(const TKPLineObject &, const TKPMetaRect &) override {}
    void VisitRectangle(const TKPRectangleObject &, const TKPMetaRect &) override {}
    void VisitFillRect(const TKPFillRectObject &, const TKPMetaRect &) override {}
    void VisitEllipse(const TKPEllipseObject &, const TKPMetaRect &) override {}
    void VisitPolygon(const TKPPolygonObject &, const TKPMetaRect &) override {}
    void VisitPolyline(const TKPPolylineObject &, const TKPMetaRect &) override {}
    void VisitImage(const TKPImageObject &, const TKPMetaRect &) override {}
};

std::vector<TPageText> PageTexts(const TKPGraphicSurface &Page) {
    TPageTexts visitor;
    WalkPage(Page, visitor);
    return std::move(visitor.Texts);
}

TKPXLSHorizontalAlignmentType HorizontalAlignmentOf(TKPMetaTextAlignment Alignment) {
    using enum TKPXLSHorizontalAlignmentType;
    switch (Alignment) {
    case 1:
        return haLeft;
    case 2:
        return haRight;
    case 3:
        return haCenter;
    case 4:
        return haJustify;
    default:
        return haGeneral;
    }
}

TKPXLSVerticalAlignmentType VerticalAlignmentOf(TKPMetaTextLayout Layout) {
    using enum TKPXLSVerticalAlignmentType;
    switch (Layout) {
    case 1:
        return vaTop;
    case 3:
        return vaCenter;
    case 4:
        return vaJustify;
    default:
        return vaBottom;
    }
}

// A worksheet beyond what BIFF8 holds would be written with wrapped indexes: the run fails instead.
void CheckSheetSize(const TKPXLSWorksheet &Sheet) {
    const auto check = [&Sheet](int Last, int Max, const char *What) {
        if (Last >= Max)
            throw Exception("The texts of worksheet \"" + Sheet.GetTitle() + "\" need more " + What +
                            " than the " + IntToStr(Max) + " a worksheet holds");
    };
    check(Sheet.GetLastCol(), TKPXLSFilter::MaxColumns, "columns");
    check(Sheet.GetLastRow(), TKPXLSFilter::MaxRows, "rows");
}

// The resolution a page was drawn at, from its size in pixels and its paper in millimetres (the
// longer sides of both, whatever the orientation); 96 dots per inch for a page without paper.
double PageResolution(const TKPGraphicSurface &Page) {
    const double pixels = std::max(Page.Width, Page.Height);
    const double millimetres = std::max(Page.GetPaperWidth(), Page.GetPaperHeight());
    if (pixels <= 0 || millimetres <= 0)
        return 96;
    // Page sizes are whole pixels: 794 pixels of 210 mm are 96 dots per inch, not 96.04.
    return std::max(1.0, std::nearbyint(pixels * 25.4 / millimetres));
}

// The width of a digit of the workbook's first font (Arial, 10 points) in twentieths of a point:
// column widths count in 1/256 of it.
constexpr double DigitTwips = 10 * 20 * 1139.0 / 2048;

// A page's pixels as a sheet measures them.
struct TPageScale {
    double PixelsPerInch = 96;

    int64_t Twips(int64_t Pixels) const {
        return Round64(static_cast<double>(Pixels) * 1440 / PixelsPerInch);
    }
    int64_t ColumnUnits(int64_t Pixels) const { return Round64(Twips(Pixels) * 256 / DigitTwips); }
    double Centimetres(int64_t Pixels) const {
        return std::max<double>(0, static_cast<double>(Pixels)) * 2.54 / PixelsPerInch;
    }
};

// A row edge taller than a row holds (a gap between texts) becomes several rows of equal height,
// so that the sheet keeps the page's height. Past a sheet's rows no more are made: the size check
// refuses the page.
void SplitTallRows(TEdgeList &Rows, const TPageScale &Scale) {
    const int64_t most =
        std::max<int64_t>(1, static_cast<int64_t>(TKPXLSRow::MaxHeight * Scale.PixelsPerInch / 1440));
    TEdgeList split;
    for (const TEdge &row : Rows) {
        const int64_t pieces = std::max<int64_t>(1, (row.Size + most - 1) / most);
        for (int64_t k = 0; k < pieces && split.size() <= size_t(TKPXLSFilter::MaxRows); ++k) {
            const int64_t from = row.Position + row.Size * k / pieces;
            const int64_t to = row.Position + row.Size * (k + 1) / pieces;
            split.push_back({from, to - from});
        }
    }
    Rows = std::move(split);
}

// The edges where the texts begin, and the sheet's columns and rows made from them.
void MakeGrid(TKPXLSWorksheet &Sheet, const std::vector<TPageText> &Texts, const TPageScale &Scale,
              TEdgeList &Cols, TEdgeList &Rows) {
    for (const TPageText &text : Texts) {
        const TKPMetaRect &bounds = text.Object->BoundsRect;
        Cols.push_back({bounds.Left, int64_t(bounds.Right) - bounds.Left});
        Rows.push_back({bounds.Top, int64_t(bounds.Bottom) - bounds.Top});
    }
    SortEdges(Cols);
    SortEdges(Rows);
    SettleEdges(Cols);
    SettleEdges(Rows);
    SplitTallRows(Rows, Scale);
    // Past the sheet's size no column or row is made: the check refuses the page.
    for (size_t i = 0; i < std::min<size_t>(Cols.size(), TKPXLSFilter::MaxColumns + 1); ++i)
        Sheet.NewCol(static_cast<int>(i))->Width = ClampSize(Scale.ColumnUnits(Cols[i].Size));
    for (size_t i = 0; i < std::min<size_t>(Rows.size(), TKPXLSFilter::MaxRows + 1); ++i)
        Sheet.NewRow(static_cast<int>(i))->Height = ClampSize(Scale.Twips(Rows[i].Size));
    CheckSheetSize(Sheet);
}

// Each text into the range of the cells it covers, in drawing order: a later text takes the cells
// it covers, and an earlier one there keeps what is left or moves aside (the worksheet's NewRange).
void PlaceTexts(TKPXLSWorksheet &Sheet, const std::vector<TPageText> &Texts, const TEdgeList &Cols,
                const TEdgeList &Rows) {
    for (const TPageText &text : Texts) {
        const TKPMetaRect &bounds = text.Object->BoundsRect;
        int left = 0, right = 0, top = 0, bottom = 0;
        CellSpan(Cols, bounds.Left, bounds.Right, left, right);
        CellSpan(Rows, bounds.Top, bounds.Bottom, top, bottom);
        TKPXLSRange &range = *Sheet.NewRange(left, top, right, bottom);
        range.SetValue(text.Text);
        FromMetaFont(text.Object->Font, *range.GetFont(), 1);
        range.HorizontalAlignment = HorizontalAlignmentOf(text.Object->Alignment);
        range.VerticalAlignment = VerticalAlignmentOf(text.Object->Layout);
    }
    CheckSheetSize(Sheet);
}

// The BIFF8 code of the page's paper (the printer's paper codes, portrait sizes); 0 for a paper
// the codes do not name.
TKPXLSPaperSizeType PaperSizeOf(const TKPGraphicSurface &Page) {
    const double width = Page.GetPaperWidth();
    const double height = Page.GetPaperHeight();
    const TKPPaperSize size = PaperSizeBySize(std::min(width, height), std::max(width, height));
    if (size == TKPPaperSize::fpCustom || size == TKPPaperSize::fpDefault)
        return TKPXLSPaperSizeType::szPaperOther;
    const int code = PaperInfoArray[size].PaperCode;
    if (code <= 0 || code > static_cast<int>(TKPXLSPaperSizeType::szPaperA3ExtraTransverse))
        return TKPXLSPaperSizeType::szPaperOther;
    return static_cast<TKPXLSPaperSizeType>(code);
}

// The sheet's paper in centimetres, oriented as the page: the page's paper, else its pixels.
void PaperCentimetres(const TKPGraphicSurface &Page, const TPageScale &Scale, double &Width, double &Height) {
    const double shorter = std::min(Page.GetPaperWidth(), Page.GetPaperHeight()) / 10;
    const double longer = std::max(Page.GetPaperWidth(), Page.GetPaperHeight()) / 10;
    const bool landscape = Page.Width > Page.Height;
    Width = shorter > 0 ? (landscape ? longer : shorter) : Scale.Centimetres(Page.Width);
    Height = shorter > 0 ? (landscape ? shorter : longer) : Scale.Centimetres(Page.Height);
}

// Room kept at the right and the bottom, so that sizes rounded by a reader still fit the page.
constexpr double RoundingRoom = 0.1;

// The workbook's setup with the page's paper and orientation, and margins that put the cells where
// the page has its texts: a sheet prints as its page, at its own size.
void SetUpSheet(TKPXLSWorksheet &Sheet, const TKPGraphicSurface &Page, const TPageScale &Scale,
                const TEdgeList &Cols, const TEdgeList &Rows) {
    TKPXLSPageSetup setup;
    setup.Assign(Sheet.GetWorkbook()->GetPageSetup());
    setup.SetPaperSize(PaperSizeOf(Page));
    setup.SetOrientation(Page.Width > Page.Height ? TKPXLSOrientationType::orLandscape
                                                  : TKPXLSOrientationType::orPortrait);
    if (!Cols.empty() && !Rows.empty()) {
        double width = 0, height = 0;
        PaperCentimetres(Page, Scale, width, height);
        const auto room = [](double Centimetres) { return std::max(0.0, Centimetres - RoundingRoom); };
        setup.SetLeftMargin(Scale.Centimetres(Cols.front().Position));
        setup.SetTopMargin(Scale.Centimetres(Rows.front().Position));
        setup.SetRightMargin(room(width - Scale.Centimetres(Cols.back().Position + Cols.back().Size)));
        setup.SetBottomMargin(room(height - Scale.Centimetres(Rows.back().Position + Rows.back().Size)));
    }
    Sheet.SetPageSetup(setup);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The component

void RegisterKPXLSFilterClasses() {
    static const bool done = [] {
        RegisterKPFiltersClasses();
        RegisterEnum<TKPXLSFilterOption>("TKPXLSFilterOption", {"foFindValueCells"});
        using TSetup = TKPXLSPageSetup;
        RegisterClass<TSetup, TPersistent>("TKPXLSPageSetup")
            .Int("Copies", &TSetup::GetCopies, &TSetup::SetCopies, 1)
            .Int("Zoom", &TSetup::GetZoom, &TSetup::SetZoom, 100)
            .Bool("CenterHorizontally", &TSetup::GetCenterHorizontally, &TSetup::SetCenterHorizontally, false)
            .Bool("CenterVertically", &TSetup::GetCenterVertically, &TSetup::SetCenterVertically, false)
            .Bool("BlackAndWhite", &TSetup::GetBlackAndWhite, &TSetup::SetBlackAndWhite, false)
            .Bool("Draft", &TSetup::GetDraft, &TSetup::SetDraft, false)
            .Bool("PrintNotes", &TSetup::GetPrintNotes, &TSetup::SetPrintNotes, false)
            .Bool("PrintGridLines", &TSetup::GetPrintGridLines, &TSetup::SetPrintGridLines, false)
            .Int("FirstPageNumber", &TSetup::GetFirstPageNumber, &TSetup::SetFirstPageNumber, 1)
            .Bool("FitToPagesTall", &TSetup::GetFitToPagesTall, &TSetup::SetFitToPagesTall, true)
            .Bool("FitToPagesWide", &TSetup::GetFitToPagesWide, &TSetup::SetFitToPagesWide, true)
            .String("LeftHeader", &TSetup::GetLeftHeader, &TSetup::SetLeftHeader)
            .String("CenterHeader", &TSetup::GetCenterHeader, &TSetup::SetCenterHeader)
            .String("RightHeader", &TSetup::GetRightHeader, &TSetup::SetRightHeader)
            .String("LeftFooter", &TSetup::GetLeftFooter, &TSetup::SetLeftFooter)
            .String("CenterFooter", &TSetup::GetCenterFooter, &TSetup::SetCenterFooter)
            .String("RightFooter", &TSetup::GetRightFooter, &TSetup::SetRightFooter)
            .Float("HeaderMargin", &TSetup::GetHeaderMargin, &TSetup::SetHeaderMargin, 0.0)
            .Float("FooterMargin", &TSetup::GetFooterMargin, &TSetup::SetFooterMargin, 0.0);
        auto builder = RegisterClass<TKPXLSFilter, TKPCustomSaveFilter>("TKPXLSFilter");
        PublishSaveFilterProperties(builder.Factory())
            .Set("Options", &TKPXLSFilter::GetOptions, &TKPXLSFilter::SetOptions, TKPXLSFilterOptions{})
            .Object("PageSetup", &TKPXLSFilter::GetPageSetup, &TKPXLSFilter::SetPageSetup);
        return true;
    }();
    static_cast<void>(done);
}

TKPXLSFilter::TKPXLSFilter(TComponent *AOwner)
    : TKPCustomSaveFilter(AOwner), FWorkbook(std::make_unique<TKPXLSWorkbook>(this)) {
    DefaultExt = ".xls";
    SetDisplayName(LS_XLSFormatStr);
}

TKPXLSFilter::~TKPXLSFilter() {
    BeforeDestruction();
}

TKPXLSPageSetup *TKPXLSFilter::GetPageSetup() const {
    return FWorkbook->GetPageSetup();
}

void TKPXLSFilter::SetPageSetup(TKPXLSPageSetup *Value) {
    TKPXLSPageSetup defaults;
    GetPageSetup()->Assign(Value != nullptr ? Value : &defaults);
}

// ---------------------------------------------------------------------------------------------
// The run

void TKPXLSFilter::InternalBeginDoc() {
    FWorkbook->Clear();
}

void TKPXLSFilter::InternalDrawPage(TKPGraphicSurface *Page) {
    if (Page == nullptr)
        return;
    if (FWorkbook->GetSheetCount() >= MaxSheets)
        throw Exception("A workbook holds at most " + IntToStr(MaxSheets) + " worksheets");
    TKPXLSWorksheet &sheet = *FWorkbook->NewSheet();
    const std::vector<TPageText> texts = PageTexts(*Page);
    const TPageScale scale{PageResolution(*Page)};
    TEdgeList cols;
    TEdgeList rows;
    MakeGrid(sheet, texts, scale, cols, rows);
    PlaceTexts(sheet, texts, cols, rows);
    SetUpSheet(sheet, *Page, scale, cols, rows);
}

void TKPXLSFilter::InternalEndDoc() {
    // A failed run writes nothing: the target keeps what it held.
    if (!GetRunFailed())
        SaveToFile(GetFileName());
}

// ---------------------------------------------------------------------------------------------
// Files

void TKPXLSFilter::SaveToFile(const std::string &FileName) {
    TKPReplacingFile file(FileName);
    SaveToStream(file.GetStream());
    file.Commit();
}

void TKPXLSFilter::SaveToStream(TStream &Stream) {
    WriteStorageToStream(Stream);
}

void TKPXLSFilter::WriteStorageToStream(TStream &Stream) {
    WriteCompoundFile(Stream, "Workbook", [this](TStream &Content) { WriteBookToStream(Content); });
}

void TKPXLSFilter::WriteBookToStream(TStream &Stream) {
    TKPXLSBiff8Writer writer(*FWorkbook, Stream);
    writer.WriteBookToStream();
}

} // namespace kp
