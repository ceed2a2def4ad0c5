// The XLS filter's workbook model (see KPXLSModel.h).
#include "filters/KPXLSModel.h"

#include "filters/KPXLSFilter.h"
#include "foundation/KPConsts.h"
#include "platform/Streaming.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>

namespace kp {

namespace {

// Text cut to its first Count characters as a worksheet tab counts them (UTF-16 units), never
// inside a character.
std::string FirstUtf16Units(const std::string &Text, size_t Count) {
    size_t units = 0;
    size_t i = 0;
    while (i < Text.size()) {
        size_t next = i;
        const char32_t cp = Utf8Decode(Text, next);
        units += cp > 0xFFFF ? 2 : 1;
        if (units > Count)
            break;
        i = next;
    }
    return Text.substr(0, i);
}

// A text read as one number in the user's notation, and the number format that shows it as it reads.
struct TNumberReading {
    double Number = 0;
    std::string Format;
};

// A double holds 15 significant decimal digits: a text with more would show other digits.
constexpr size_t MaxSignificantDigits = 15;

size_t SignificantDigits(const std::string &Digits) {
    const size_t first = Digits.find_first_not_of('0');
    if (first == std::string::npos)
        return 0;
    return Digits.find_last_not_of('0') - first + 1;
}

// The whole-number digits of Part with its grouping separators taken out: a separator counts only
// between groups of three digits after a first group of one to three. Empty when Part is none.
std::string UngroupedDigits(std::string_view Part, char Thousands, bool &Grouped) {
    std::string digits;
    size_t group = 0;
    Grouped = false;
    for (const char ch : Part) {
        if (ch == Thousands) {
            if (group == 0 || group > 3 || (Grouped && group != 3))
                return {};
            Grouped = true;
            group = 0;
        } else if (ch >= '0' && ch <= '9') {
            digits += ch;
            ++group;
        } else {
            return {};
        }
    }
    if (Grouped && group != 3)
        return {};
    return digits;
}

bool AllDigits(std::string_view Text) {
    return !Text.empty() &&
           std::all_of(Text.begin(), Text.end(), [](char C) { return C >= '0' && C <= '9'; });
}

// Text as one number in the user's notation: line breaks as blanks and blanks around it ignored,
// an optional minus, whole digits (grouped by threes or not, no leading zero but a lone one), an
// optional fraction after the decimal separator and an optional exponent. A date ("01.02.2003"),
// a version ("3.5" where the comma is the decimal separator), a code with leading zeros ("0012")
// or a plus sign read as texts, since a number cell would show them otherwise.
bool ReadLocaleNumber(std::string Text, TNumberReading &Reading) {
    std::replace(Text.begin(), Text.end(), '\n', ' ');
    std::string_view rest = Text = Trim(Text);
    const char decimal = FormatSettings().DecimalSeparator;
    const char thousands = decimal == '.' ? ',' : '.';
    const bool negative = !rest.empty() && rest.front() == '-';
    if (negative)
        rest.remove_prefix(1);
    std::string_view exponent;
    char exponentLetter = 0;
    bool smallExponent = false;
    bool plusExponent = false;
    if (const size_t e = rest.find_first_of("eE"); e != std::string_view::npos) {
        exponentLetter = rest[e];
        exponent = rest.substr(e + 1);
        rest = rest.substr(0, e);
        smallExponent = !exponent.empty() && exponent.front() == '-';
        plusExponent = !exponent.empty() && exponent.front() == '+';
        if (smallExponent || plusExponent)
            exponent.remove_prefix(1);
        if (!AllDigits(exponent))
            return false;
    }
    std::string_view fraction;
    const size_t point = rest.find(decimal);
    if (point != std::string_view::npos) {
        fraction = rest.substr(point + 1);
        rest = rest.substr(0, point);
        if (!AllDigits(fraction))
            return false;
    }
    bool grouped = false;
    const std::string whole = UngroupedDigits(rest, thousands, grouped);
    if ((whole.empty() && (!rest.empty() || fraction.empty())) || (whole.size() > 1 && whole.front() == '0'))
        return false;
    if (SignificantDigits(whole + std::string(fraction)) > MaxSignificantDigits)
        return false;
    std::string plain = (negative ? "-" : "") + whole;
    if (!fraction.empty())
        plain += "." + std::string(fraction);
    if (!exponent.empty())
        plain += (smallExponent ? "e-" : "e") + std::string(exponent);
    double number = 0;
    if (!TryStrToFloat(plain, number) || !std::isfinite(number))
        return false;
    Reading.Number = number;
    Reading.Format = grouped ? "#,##0" : whole.empty() ? "#" : "0";
    if (!fraction.empty())
        Reading.Format += "." + std::string(fraction.size(), '0');
    if (!exponent.empty())
        // "E-" shows a sign only where the exponent is negative; "E+" always.
        Reading.Format +=
            exponentLetter + std::string(plusExponent ? "+" : "-") + std::string(exponent.size(), '0');
    return true;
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
    FDataType = TKPXLSCellDataType::ctString;
    FNumber = 0;
    NumberFormat.clear();
    const TKPXLSWorkbook *book = GetWorkbook();
    const TKPXLSFilter *filter = book != nullptr ? book->GetFilter() : nullptr;
    if (filter == nullptr || !filter->GetOptions().Contains(TKPXLSFilterOption::foFindValueCells))
        return;
    TNumberReading reading;
    if (!ReadLocaleNumber(FValue, reading))
        return;
    FDataType = TKPXLSCellDataType::ctNumber;
    FNumber = reading.Number;
    NumberFormat = reading.Format;
}

// ---------------------------------------------------------------------------------------------
// Worksheets

TKPXLSWorksheet::TKPXLSWorksheet(TKPXLSWorkbook *AWorkbook) : FWorkbook(AWorkbook) {}

TKPXLSWorksheet::~TKPXLSWorksheet() = default;

int TKPXLSWorksheet::GetIndex() const {
    return FWorkbook != nullptr ? FWorkbook->IndexOf(this) : -1;
}

void TKPXLSWorksheet::SetTitle(const std::string &Value) {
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

TKPXLSRange *TKPXLSWorksheet::FindRange(int Left, int Top, int Right, int Bottom, bool Create) {
    if (Top >= 0 && static_cast<size_t>(Top) < FRowRanges.size())
        if (const auto at = FRowRanges[Top].find(Left); at != FRowRanges[Top].end()) {
            TKPXLSRange *range = at->second;
            if (range->Top == Top && range->Right == Right && range->Bottom == Bottom)
                return range;
        }
    return Create ? NewRange(Left, Top, Right, Bottom) : nullptr;
}

TKPXLSRange *TKPXLSWorksheet::NewRange(int Left, int Top, int Right, int Bottom) {
    for (TKPXLSRange *earlier : Overlapping(Left, Top, Right, Bottom))
        GiveWay(*earlier, Left, Top, Right, Bottom);
    auto &range = FRanges.emplace_back(std::make_unique<TKPXLSRange>(this));
    range->Left = Left;
    range->Top = Top;
    range->Right = Right;
    range->Bottom = Bottom;
    Index(*range);
    WidenCols(Left, Right);
    WidenRows(Top, Bottom);
    return range.get();
}

bool TKPXLSWorksheet::IsFree(int Col, int Row) const {
    return Overlapping(Col, Row, Col, Row).empty();
}

// Every range sharing a cell with the rectangle, once each.
std::vector<TKPXLSRange *> TKPXLSWorksheet::Overlapping(int Left, int Top, int Right, int Bottom) const {
    std::vector<TKPXLSRange *> found;
    const int last = std::min<int64_t>(Bottom, static_cast<int64_t>(FRowRanges.size()) - 1);
    for (int row = std::max(Top, 0); row <= last; ++row) {
        const TRowRanges &ranges = FRowRanges[row];
        auto at = ranges.upper_bound(Left);
        if (at != ranges.begin() && std::prev(at)->second->Right >= Left)
            --at;
        for (; at != ranges.end() && at->first <= Right; ++at)
            if (std::find(found.begin(), found.end(), at->second) == found.end())
                found.push_back(at->second);
    }
    return found;
}

// An earlier range in the way of a new one keeps what the new one leaves it, or moves.
void TKPXLSWorksheet::GiveWay(TKPXLSRange &Earlier, int Left, int Top, int Right, int Bottom) {
    Unindex(Earlier);
    if (Earlier.Left < Left) {
        Earlier.Right = Left - 1;
    } else if (Earlier.Top < Top) {
        Earlier.Bottom = Top - 1;
    } else if (Earlier.Right > Right) {
        Earlier.Left = Right + 1;
    } else if (Earlier.Bottom > Bottom) {
        Earlier.Top = Bottom + 1;
    } else {
        const int row = Earlier.Top;
        const auto free = [&](int Col) {
            const bool inNew = Col >= Left && Col <= Right && row >= Top && row <= Bottom;
            return Col >= 0 && Col < TKPXLSFilter::MaxColumns && !inNew && IsFree(Col, row);
        };
        int col = -1;
        for (int distance = 1; distance < TKPXLSFilter::MaxColumns && col < 0; ++distance)
            col = free(Earlier.Left + distance)   ? Earlier.Left + distance
                  : free(Earlier.Left - distance) ? Earlier.Left - distance
                                                  : -1;
        if (col < 0)
            throw Exception("Row " + IntToStr(row + 1) + " of worksheet \"" + FTitle +
                            "\" has no free cell left for the text \"" + Earlier.GetValue() + "\"");
        Earlier.Left = Earlier.Right = col;
        Earlier.Bottom = row;
        WidenCols(col, col);
    }
    Index(Earlier);
}

void TKPXLSWorksheet::Index(TKPXLSRange &Range) {
    if (static_cast<size_t>(Range.Bottom) >= FRowRanges.size())
        FRowRanges.resize(static_cast<size_t>(Range.Bottom) + 1);
    for (int row = Range.Top; row <= Range.Bottom; ++row)
        FRowRanges[row][Range.Left] = &Range;
}

void TKPXLSWorksheet::Unindex(const TKPXLSRange &Range) {
    for (int row = Range.Top; row <= Range.Bottom; ++row)
        FRowRanges[row].erase(Range.Left);
}

TKPXLSPageSetup *TKPXLSWorksheet::GetPageSetup() const {
    if (FPageSetup != nullptr || FWorkbook == nullptr)
        return FPageSetup.get();
    return FWorkbook->GetPageSetup();
}

void TKPXLSWorksheet::SetPageSetup(const TKPXLSPageSetup &Value) {
    if (FPageSetup == nullptr)
        FPageSetup = std::make_unique<TKPXLSPageSetup>();
    FPageSetup->Assign(const_cast<TKPXLSPageSetup *>(&Value));
}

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

void TKPXLSWorksheet::WidenCols(int First, int Last) {
    Widen(FFirstCol, FLastCol, First, Last);
}

void TKPXLSWorksheet::WidenRows(int First, int Last) {
    Widen(FFirstRow, FLastRow, First, Last);
}

// ---------------------------------------------------------------------------------------------
// Page setup

void TKPXLSPageSetup::Assign(TPersistent *Source) {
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
    sheet->SetTitle(NewSheetTitle());
    return FSheets.emplace_back(std::move(sheet)).get();
}

std::string TKPXLSWorkbook::NewSheetTitle() const {
    const auto taken = [this](const std::string &Title) {
        return std::any_of(FSheets.begin(), FSheets.end(),
                           [&](const auto &sheet) { return SameText(sheet->GetTitle(), Title); });
    };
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

void TKPXLSWorkbook::Clear() {
    FSheets.clear();
}

} // namespace kp
