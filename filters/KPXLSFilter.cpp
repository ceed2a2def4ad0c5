// The XLS filter's component and its page step: one page of drawing objects becomes one worksheet.
// Columns and rows come from where the page's texts begin (edges closer than ten pixels fold into
// one), and every text fills the cells from its start edge to the last edge it reaches.
#include "filters/KPXLSFilter.h"

#include "filters/KPFileOutput.h"
#include "filters/KPOle2.h"
#include "filters/KPXLSWriter.h"
#include "foundation/KPConsts.h"
#include "foundation/KPGraphicSurface.h"
#include "foundation/KPMetaVCL.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"

#include <algorithm>
#include <vector>

namespace kp {

namespace {

// One column or row edge of a page: where it begins and how far the next begins.
struct TEdge {
    int64_t Position = 0;
    int64_t Size = 0;
};
using TEdgeList = std::vector<TEdge>;

// Column units of a page x in pixels.
int64_t PixelsToColumnUnits(int64_t X) {
    return Round64(static_cast<double>(X) / 96 * 1440 * 2.54);
}

// Edges closer than these fold into one.
const int64_t ColumnThreshold = PixelsToColumnUnits(10);
constexpr int64_t RowThreshold = 10;

// Keeps the list sorted; a second edge at one position keeps the larger size.
void EdgeListInsert(TEdgeList &List, int64_t Position, int64_t Size) {
    const auto at = std::lower_bound(List.begin(), List.end(), Position,
                                     [](const TEdge &Edge, int64_t P) { return Edge.Position < P; });
    if (at != List.end() && at->Position == Position) {
        at->Size = std::max(at->Size, Size);
        return;
    }
    List.insert(at, {Position, Size});
}

// An inner edge that goes leaves its space to the edge before it.
void EdgeListDelete(TEdgeList &List, size_t Index) {
    List.erase(List.begin() + static_cast<ptrdiff_t>(Index));
    if (Index > 0 && Index < List.size())
        List[Index - 1].Size = List[Index].Position - List[Index - 1].Position;
}

// Every edge but the last reaches the next; then the narrow ones go, from the last to the first.
void SettleEdges(TEdgeList &List, int64_t Threshold) {
    for (size_t i = 0; i + 1 < List.size(); ++i)
        List[i].Size = List[i + 1].Position - List[i].Position;
    for (size_t i = List.size(); i-- > 0;)
        if (List[i].Size < Threshold)
            EdgeListDelete(List, i);
}

// The index of the first edge from From on that is not below Position; the count when none is.
int FirstEdgeFrom(const TEdgeList &List, int From, int64_t Position) {
    const auto at = std::lower_bound(List.begin() + From, List.end(), Position,
                                     [](const TEdge &Edge, int64_t P) { return Edge.Position < P; });
    return static_cast<int>(at - List.begin());
}

// The cells a text from Start to End covers: from its first edge to the edge before the one it
// reaches within a threshold of its end, at least one.
void CellSpan(const TEdgeList &List, int64_t Start, int64_t End, int64_t Threshold, int &First, int &Last) {
    First = FirstEdgeFrom(List, 0, Start);
    Last = std::max(First, FirstEdgeFrom(List, First, End - Threshold) - 1);
}

int ClampSize(int64_t Size) {
    return static_cast<int>(std::clamp<int64_t>(Size, INT32_MIN, INT32_MAX));
}

struct TPageText {
    const TKPTextObject *Object;
    std::string Text;
};

// The texts of the page with something to show, in drawing order.
std::vector<TPageText> PageTexts(const TKPGraphicSurface &Page) {
    std::vector<TPageText> texts;
    for (int i = 0; i < Page.GetObjectCount(); ++i) {
        const auto *text = dynamic_cast<const TKPTextObject *>(Page.GetObjects(i));
        if (text == nullptr)
            continue;
        std::string shown = text->GetDisplayText();
        if (!shown.empty())
            texts.push_back({text, std::move(shown)});
    }
    return texts;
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

// The edges where the texts begin, and the sheet's columns and rows made from them.
void MakeGrid(TKPXLSWorksheet &Sheet, const std::vector<TPageText> &Texts, TEdgeList &Cols, TEdgeList &Rows) {
    for (const TPageText &text : Texts) {
        const TKPMetaRect &bounds = text.Object->BoundsRect;
        const int64_t left = PixelsToColumnUnits(bounds.Left);
        EdgeListInsert(Cols, left, PixelsToColumnUnits(bounds.Right) - left);
        EdgeListInsert(Rows, bounds.Top, int64_t(bounds.Bottom) - bounds.Top);
    }
    SettleEdges(Cols, ColumnThreshold);
    SettleEdges(Rows, RowThreshold);
    // Past the sheet's size no column or row is made: the check refuses the page.
    for (size_t i = 0; i < std::min<size_t>(Cols.size(), TKPXLSFilter::MaxColumns + 1); ++i)
        Sheet.NewCol(static_cast<int>(i))->Width = ClampSize(Cols[i].Size);
    for (size_t i = 0; i < std::min<size_t>(Rows.size(), TKPXLSFilter::MaxRows + 1); ++i)
        Sheet.NewRow(static_cast<int>(i))->Height = ClampSize(Rows[i].Size);
    CheckSheetSize(Sheet);
}

// Each text into the range of the cells it covers, in drawing order: a later text in cells that an
// earlier one shares takes them over.
void PlaceTexts(TKPXLSWorksheet &Sheet, const std::vector<TPageText> &Texts, const TEdgeList &Cols,
                const TEdgeList &Rows) {
    for (const TPageText &text : Texts) {
        const TKPMetaRect &bounds = text.Object->BoundsRect;
        int left = 0, right = 0, top = 0, bottom = 0;
        CellSpan(Cols, PixelsToColumnUnits(bounds.Left), PixelsToColumnUnits(bounds.Right), ColumnThreshold,
                 left, right);
        CellSpan(Rows, bounds.Top, bounds.Bottom, RowThreshold, top, bottom);
        TKPXLSRange &range = *Sheet.FindRange(left, top, right, bottom, true);
        range.SetValue(text.Text);
        FromMetaFont(text.Object->Font, *range.GetFont(), 1);
        range.HorizontalAlignment = HorizontalAlignmentOf(text.Object->Alignment);
        range.VerticalAlignment = VerticalAlignmentOf(text.Object->Layout);
    }
    CheckSheetSize(Sheet);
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
    TEdgeList cols;
    TEdgeList rows;
    MakeGrid(sheet, texts, cols, rows);
    PlaceTexts(sheet, texts, cols, rows);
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
