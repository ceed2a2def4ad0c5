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

// A text read as one number in the user's notation, and the number format that shows it as it reads.
struct TNumberReading {
    double Number = 0;
    std::string Format;
};

// The parts of a number's text: its sign, whole digits (grouping separators taken out), fraction
// digits and exponent (its letter, its sign or 0, its digits).
struct TNumberParts {
    bool Negative = false;
    std::string Whole;
    bool Grouped = false;
    std::string_view Fraction;
    char ExponentLetter = 0;
    char ExponentSign = 0;
    std::string_view Exponent;
};

// A double holds 15 significant decimal digits: a text with more would show other digits.
constexpr size_t MaxSignificantDigits = 15;

size_t SignificantDigits(const std::string &Digits) {
    const size_t first = Digits.find_first_not_of('0');
    if (first == std::string::npos)
        return 0;
    return Digits.find_last_not_of('0') - first + 1;
}

bool AllDigits(std::string_view Text) {
    return !Text.empty() &&
           std::all_of(Text.begin(), Text.end(), [](char C) { return C >= '0' && C <= '9'; });
}

// The whole-number digits of Part with its grouping separators taken out: a separator counts only
// between groups of three digits after a first group of one to three. False when Part is none.
bool UngroupedDigits(std::string_view Part, char Thousands, TNumberParts &Parts) {
    size_t group = 0;
    for (const char ch : Part) {
        if (ch == Thousands) {
            if (group == 0 || group > 3 || (Parts.Grouped && group != 3))
                return false;
            Parts.Grouped = true;
            group = 0;
        } else if (ch >= '0' && ch <= '9') {
            Parts.Whole += ch;
            ++group;
        } else {
            return false;
        }
    }
    return !Parts.Grouped || group == 3;
}

// Cuts the exponent (a letter, an optional sign, digits) off the end of Rest.
bool SplitExponent(std::string_view &Rest, TNumberParts &Parts) {
    const size_t e = Rest.find_first_of("eE");
    if (e == std::string_view::npos)
        return true;
    Parts.ExponentLetter = Rest[e];
    Parts.Exponent = Rest.substr(e + 1);
    Rest = Rest.substr(0, e);
    if (!Parts.Exponent.empty() && (Parts.Exponent.front() == '-' || Parts.Exponent.front() == '+')) {
        Parts.ExponentSign = Parts.Exponent.front();
        Parts.Exponent.remove_prefix(1);
    }
    return AllDigits(Parts.Exponent);
}

// Cuts the fraction (digits after the decimal separator) off the end of Rest.
bool SplitFraction(std::string_view &Rest, char Decimal, TNumberParts &Parts) {
    const size_t point = Rest.find(Decimal);
    if (point == std::string_view::npos)
        return true;
    Parts.Fraction = Rest.substr(point + 1);
    Rest = Rest.substr(0, point);
    return AllDigits(Parts.Fraction);
}

// Text as one number in the user's notation: an optional minus, whole digits (grouped by threes
// or not, no leading zero but a lone one), an optional fraction after the decimal separator and an
// optional exponent. A date ("01.02.2003"), a version ("3.5" where the comma is the decimal
// separator), a code with leading zeros ("0012") or a plus sign read as no number, since a number
// cell would show them otherwise.
bool SplitNumber(std::string_view Text, TNumberParts &Parts) {
    const char decimal = FormatSettings().DecimalSeparator;
    Parts.Negative = !Text.empty() && Text.front() == '-';
    if (Parts.Negative)
        Text.remove_prefix(1);
    if (!SplitExponent(Text, Parts) || !SplitFraction(Text, decimal, Parts) ||
        !UngroupedDigits(Text, decimal == '.' ? ',' : '.', Parts))
        return false;
    const std::string &whole = Parts.Whole;
    if ((whole.empty() && Parts.Fraction.empty()) || (whole.size() > 1 && whole.front() == '0'))
        return false;
    return SignificantDigits(whole + std::string(Parts.Fraction)) <= MaxSignificantDigits;
}

// The format that shows the number as its parts read.
std::string FormatOf(const TNumberParts &Parts) {
    std::string format = Parts.Grouped ? "#,##0" : Parts.Whole.empty() ? "#" : "0";
    if (!Parts.Fraction.empty())
        format += "." + std::string(Parts.Fraction.size(), '0');
    // "E-" shows a sign only where the exponent is negative; "E+" always.
    if (!Parts.Exponent.empty())
        format += Parts.ExponentLetter + std::string(Parts.ExponentSign == '+' ? "+" : "-") +
                  std::string(Parts.Exponent.size(), '0');
    return format;
}

// Text (line breaks as blanks, blanks around it ignored) as one number in the user's notation.
bool ReadLocaleNumber(std::string Text, TNumberReading &Reading) {
    std::replace(Text.begin(), Text.end(), '\n', ' ');
    Text = Trim(Text);
    TNumberParts parts;
    if (!SplitNumber(Text, parts))
        return false;
    std::string plain = (parts.Negative ? "-" : "") + parts.Whole;
    if (!parts.Fraction.empty())
        plain += "." + std::string(parts.Fraction);
    if (!parts.Exponent.empty())
        plain += (parts.ExponentSign == '-' ? "e-" : "e") + std::string(parts.Exponent);
    if (!TryStrToFloat(plain, Reading.Number) || !std::isfinite(Reading.Number))
        return false;
    Reading.Format = FormatOf(parts);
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
    if (Earlier.Left < Left)
        Earlier.Right = Left - 1;
    else if (Earlier.Top < Top)
        Earlier.Bottom = Top - 1;
    else if (Earlier.Right > Right)
        Earlier.Left = Right + 1;
    else if (Earlier.Bottom > Bottom)
        Earlier.Top = Bottom + 1;
    else
        MoveToFreeCell(Earlier, Left, Top, Right, Bottom);
    Index(Earlier);
}

// The nearest cell of the range's top row that neither a range nor the new rectangle covers.
void TKPXLSWorksheet::MoveToFreeCell(TKPXLSRange &Range, int Left, int Top, int Right, int Bottom) {
    const int row = Range.Top;
    const auto free = [&](int Col) {
        const bool inNew = Col >= Left && Col <= Right && row >= Top && row <= Bottom;
        return Col >= 0 && Col < TKPXLSFilter::MaxColumns && !inNew && IsFree(Col, row);
    };
    for (int distance = 1; distance < TKPXLSFilter::MaxColumns; ++distance)
        for (const int col : {Range.Left + distance, Range.Left - distance})
            if (free(col)) {
                Range.Left = Range.Right = col;
                Range.Bottom = row;
                WidenCols(col, col);
                return;
            }
    throw Exception("Row " + IntToStr(row + 1) + " of worksheet \"" + FTitle +
                    "\" has no free cell left for the text \"" + Range.GetValue() + "\"");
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
