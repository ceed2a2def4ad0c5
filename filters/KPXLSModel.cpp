// The XLS filter's workbook model (see KPXLSModel.h).
#include "filters/KPXLSModel.h"

#include "filters/KPXLSFilter.h"
#include "foundation/KPConsts.h"
#include "platform/Streaming.h"
#include "platform/SysUtils.h"

#include <algorithm>

namespace kp {

namespace {

// Text cut to its first Count characters as a worksheet tab counts them (UTF-16 units), never
// inside a character.
std::string FirstUtf16Units(const std::string &Text, size_t Count) {
    // i is a byte offset that stands at the end of the last character that fits, while units
    // counts UTF-16 units. A character above 0xFFFF costs two: with Count 31, thirty ASCII letters
    // and an emoji make 32, so only the letters stay.
    size_t units = 0;
    size_t i = 0;
    while (i < Text.size()) {
        size_t next = i;
        const char32_t cp = Utf8Decode(Text, next);
        units += cp > 0xFFFF ? 2 : 1;
        // Tested before i moves on, so a character that would pass the limit is left out whole.
        if (units > Count)
            break;
        i = next;
    }
    return Text.substr(0, i);
}

// A copy of Text as a number in the user's notation: line breaks as blanks, thousands separators
// dropped, the decimal separator as a point. False when it is not one.
bool ReadLocaleNumber(std::string Text, double &Number) {
    // Breaks turn into blanks first, so that Trim also takes those at the ends of the text.
    std::replace(Text.begin(), Text.end(), '\n', ' ');
    Text = Trim(Text);
    if (Text.empty())
        return false;
    const char decimal = FormatSettings().DecimalSeparator;
    const char thousands = decimal == '.' ? ',' : '.';
    // The thousands separator has to go before the decimal one becomes a point. With a decimal
    // comma "1.234,5" becomes "1234,5" and then "1234.5"; in the other order the decimal point
    // would be erased too.
    std::erase(Text, thousands);
    std::replace(Text.begin(), Text.end(), decimal, '.');
    return TryStrToFloat(Text, Number);
}

bool RectsOverlap(const TKPXLSRange &Range, int Left, int Top, int Right, int Bottom) {
    // Both ends belong to a range, hence <=: columns 0-2 and 2-4 share column 2, while 0-2 and 3-4
    // share none.
    return Range.Left <= Right && Left <= Range.Right && Range.Top <= Bottom && Top <= Range.Bottom;
}

// Widens [First, Last] to include [From, To]; -1 marks an unset area.
void Widen(int &First, int &Last, int From, int To) {
    First = First < 0 ? From : std::min(First, From);
    Last = Last < 0 ? To : std::max(Last, To);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Ranges

TKPXLSRange::TKPXLSRange(TKPXLSWorksheet *AWorksheet)
    : FWorksheet(AWorksheet), FBorders(std::make_unique<TKPXLSBorders>()), FFont(std::make_unique<TFont>()) {
    FFont->SetName("Arial");
    FFont->SetSize(10);
    FFont->SetColor(clBlack);
}

TKPXLSRange::~TKPXLSRange() = default;

TKPXLSWorkbook *TKPXLSRange::GetWorkbook() const {
    return FWorksheet != nullptr ? FWorksheet->GetWorkbook() : nullptr;
}

void TKPXLSRange::SetValue(const std::string &Text) {
    FValue = StringReplaceAll(Text, "\r\n", "\n");
    // Reset before the early returns, so a range that FindRange hands out again does not keep the
    // number of its earlier text.
    FDataType = TKPXLSCellDataType::ctString;
    FNumber = 0;
    const TKPXLSWorkbook *book = GetWorkbook();
    const TKPXLSFilter *filter = book != nullptr ? book->GetFilter() : nullptr;
    if (filter == nullptr || !filter->GetOptions().Contains(TKPXLSFilterOption::foFindValueCells))
        return;
    double number = 0;
    if (!ReadLocaleNumber(FValue, number))
        return;
    // FValue keeps the text as it was shown; only the type and FNumber tell that it was read as a
    // number.
    FDataType = TKPXLSCellDataType::ctNumber;
    FNumber = number;
}

// ---------------------------------------------------------------------------------------------
// Worksheets

int TKPXLSWorksheet::GetIndex() const {
    return FWorkbook != nullptr ? FWorkbook->IndexOf(this) : -1;
}

void TKPXLSWorksheet::SetTitle(const std::string &Value) {
    // Cut first and trimmed after, so a blank left at the cut goes too and the title can be
    // shorter than 31.
    FTitle = Trim(FirstUtf16Units(Value, 31));
}

TKPXLSRow *TKPXLSWorksheet::FindRow(int Index, bool Create) {
    for (const auto &row : FRows)
        if (row->Index == Index)
            return row.get();
    return Create ? NewRow(Index) : nullptr;
}

TKPXLSCol *TKPXLSWorksheet::FindCol(int Index, bool Create) {
    for (const auto &col : FCols)
        if (col->Index == Index)
            return col.get();
    return Create ? NewCol(Index) : nullptr;
}

// Only an identical rectangle matches, and it comes back with its old font and alignments, which
// the caller must set anew. A request for columns 0-2 does not find a range over 0-1: it goes to
// NewRange, which removes that one.
TKPXLSRange *TKPXLSWorksheet::FindRange(int Left, int Top, int Right, int Bottom, bool Create) {
    for (const auto &range : FRanges)
        if (range->Left == Left && range->Top == Top && range->Right == Right && range->Bottom == Bottom)
            return range.get();
    return Create ? NewRange(Left, Top, Right, Bottom) : nullptr;
}

// Keeps the ranges free of shared cells. Pointers to the ranges removed here become invalid; the
// others stay good, since the list holds owning pointers and not the objects.
TKPXLSRange *TKPXLSWorksheet::NewRange(int Left, int Top, int Right, int Bottom) {
    // Of two texts in overlapping cells the later one stays.
    std::erase_if(FRanges, [&](const auto &range) { return RectsOverlap(*range, Left, Top, Right, Bottom); });
    auto &range = FRanges.emplace_back(std::make_unique<TKPXLSRange>(this));
    range->Left = Left;
    range->Top = Top;
    range->Right = Right;
    range->Bottom = Bottom;
    WidenCols(Left, Right);
    WidenRows(Top, Bottom);
    return range.get();
}

// Does not look for an existing row of this index: a second call adds a second entry, which
// FindRow never reaches. FindRow with Create avoids that.
TKPXLSRow *TKPXLSWorksheet::NewRow(int Index) {
    auto &row = FRows.emplace_back(std::make_unique<TKPXLSRow>());
    row->Index = Index;
    WidenRows(Index, Index);
    return row.get();
}

TKPXLSCol *TKPXLSWorksheet::NewCol(int Index) {
    auto &col = FCols.emplace_back(std::make_unique<TKPXLSCol>());
    col->Index = Index;
    WidenCols(Index, Index);
    return col.get();
}

// The used area only grows; removing ranges does not shrink it.
void TKPXLSWorksheet::WidenCols(int First, int Last) {
    Widen(FFirstCol, FLastCol, First, Last);
}

void TKPXLSWorksheet::WidenRows(int First, int Last) {
    Widen(FFirstRow, FLastRow, First, Last);
}

// ---------------------------------------------------------------------------------------------
// Page setup

void TKPXLSPageSetup::Assign(TPersistent *Source) {
    // Copies all settings at once, margins and paper size included. A null or foreign Source fails
    // the cast and goes to the base class.
    if (const auto *source = dynamic_cast<const TKPXLSPageSetup *>(Source))
        F = source->F;
    else
        TPersistent::Assign(Source);
}

void TKPXLSPageSetup::DefineProperties(TFiler *Filer) {
    TPersistent::DefineProperties(Filer);
    DefineFloatProperty(*Filer, "LeftMargin", F.LeftMargin, DefaultLeftMargin);
    DefineFloatProperty(*Filer, "TopMargin", F.TopMargin, DefaultTopMargin);
    DefineFloatProperty(*Filer, "RightMargin", F.RightMargin, DefaultRightMargin);
    DefineFloatProperty(*Filer, "BottomMargin", F.BottomMargin, DefaultBottomMargin);
}

// ---------------------------------------------------------------------------------------------
// Workbooks

TKPXLSWorkbook::TKPXLSWorkbook(TKPXLSFilter *AFilter)
    : FFilter(AFilter), FPageSetup(std::make_unique<TKPXLSPageSetup>()) {}

TKPXLSWorkbook::~TKPXLSWorkbook() = default;

void TKPXLSWorkbook::SetUserName(const std::string &Value) {
    FUserName = Trim(FirstUtf16Units(Value, MaxUserName));
}

TKPXLSWorksheet *TKPXLSWorkbook::NewSheet() {
    auto sheet = std::make_unique<TKPXLSWorksheet>(this);
    // Titled before it joins the list, so the count in NewSheetTitle covers only the earlier
    // sheets and the first one gets number 1.
    sheet->SetTitle(NewSheetTitle());
    return FSheets.emplace_back(std::move(sheet)).get();
}

std::string TKPXLSWorkbook::NewSheetTitle() const {
    const auto taken = [this](const std::string &Title) {
        return std::any_of(FSheets.begin(), FSheets.end(),
                           [&](const auto &sheet) { return SameText(sheet->GetTitle(), Title); });
    };
    // With two sheets the search starts at 3; if one of them already has that title, the new sheet
    // gets 4.
    for (int64_t n = GetSheetCount() + 1;; ++n) {
        const std::string title = LS_PageStr + IntToStr(n);
        if (!taken(title))
            return title;
    }
}

int TKPXLSWorkbook::IndexOf(const TKPXLSWorksheet *Sheet) const {
    for (size_t i = 0; i < FSheets.size(); ++i)
        if (FSheets[i].get() == Sheet)
            return static_cast<int>(i);
    return -1;
}

// The page setup and the user name stay for the next run; pointers to the sheets and their ranges
// become invalid.
void TKPXLSWorkbook::Clear() {
    FSheets.clear();
}

} // namespace kp
