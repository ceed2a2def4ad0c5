// The dot-matrix filter's page step: the drawing objects of a page become items in printer units
// (texts on a character grid in the pitch of their font, line art and fill characters, bands of
// bit image for pictures and shapes), sorted from the top of the page down, then printed by
// moving the head. Texts of one row, pitch and style are merged into one write.
//
// What lies beyond the page's edges cannot be printed: shapes and pictures are cut to the page
// before they become bit images, and line art is limited to the page's rows and columns, so that
// a damaged page with a huge object costs no more than a full page.
#include "filters/KPDraftFilter.h"

#include "filters/KPFilterShapes.h"
#include "filters/KPPageWalk.h"
#include "foundation/KPGraphicSurface.h"
#include "foundation/KPMetaVCL.h"
#include "foundation/KPUtils.h"
#include "platform/Graphics.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kp {

namespace {

// Accented letters, their marks and their base letters.
struct TAccent {
    char32_t Letter;
    char32_t Mark;
    char Base;
};
constexpr char32_t Acute = 39, Grave = 96, Tilde = 126, Circumflex = 94, Comma = 44, Underscore = 95;
constexpr char32_t Diaeresis = 168;
constexpr TAccent Accents[] = {
    {U'á', Acute, 'a'},      {U'à', Grave, 'a'},      {U'ã', Tilde, 'a'},      {U'â', Circumflex, 'a'},
    {U'ä', Diaeresis, 'a'},  {U'Á', Acute, 'A'},      {U'À', Grave, 'A'},      {U'Ã', Tilde, 'A'},
    {U'Â', Circumflex, 'A'}, {U'Ä', Diaeresis, 'A'},  {U'é', Acute, 'e'},      {U'è', Grave, 'e'},
    {U'ê', Circumflex, 'e'}, {U'ë', Diaeresis, 'e'},  {U'É', Acute, 'E'},      {U'È', Grave, 'E'},
    {U'Ê', Circumflex, 'E'}, {U'Ë', Diaeresis, 'E'},  {U'í', Acute, 'i'},      {U'ì', Grave, 'i'},
    {U'î', Circumflex, 'i'}, {U'ï', Diaeresis, 'i'},  {U'Í', Acute, 'I'},      {U'Ì', Grave, 'I'},
    {U'Î', Circumflex, 'I'}, {U'Ï', Diaeresis, 'I'},  {U'ó', Acute, 'o'},      {U'ò', Grave, 'o'},
    {U'õ', Tilde, 'o'},      {U'ô', Circumflex, 'o'}, {U'ö', Diaeresis, 'o'},  {U'Ó', Acute, 'O'},
    {U'Ò', Grave, 'O'},      {U'Õ', Tilde, 'O'},      {U'Ô', Circumflex, 'O'}, {U'Ö', Diaeresis, 'O'},
    {U'ú', Acute, 'u'},      {U'ù', Grave, 'u'},      {U'û', Circumflex, 'u'}, {U'ü', Diaeresis, 'u'},
    {U'Ú', Acute, 'U'},      {U'Ù', Grave, 'U'},      {U'Û', Circumflex, 'U'}, {U'Ü', Diaeresis, 'U'},
    {U'ç', Comma, 'c'},      {U'Ç', Comma, 'C'},      {U'º', Underscore, 'o'}, {U'ª', Underscore, 'a'},
};

const TAccent *AccentOf(char32_t Letter) {
    for (const TAccent &a : Accents)
        if (a.Letter == Letter)
            return &a;
    return nullptr;
}

// Dot thresholds for AddGraphic, one per pixel of a repeating cell of 4 x 4, at index column + 4 *
// row. A pixel below its threshold becomes a dot, so an even grey turns into a regular pattern.
constexpr uint8_t Bayer[16] = {0, 192, 48, 240, 128, 64, 176, 112, 32, 224, 16, 208, 160, 96, 144, 80};

// The sample is 136 characters long, and FontSizeToCPP divides by that number; a change of the
// text needs a change there too.
constexpr const char *PitchSample =
    "In addition, a check is made to see if the screen or printer is a palette device, and "
    "if so, palette handling for the device is enabled.";

// Pitches of the printer, and the widest of them for a text of no measurable width.
constexpr int Pitches[] = {5, 10, 12, 17};
constexpr int FinestPitch = 20;

// The plain average of the channels decides: pure red (255, 0, 0) gives 85 and counts as dark, a
// grey of 192 does not.
bool IsDark(const TKPMetaColor &C) {
    return (int(C.Red) + C.Green + C.Blue) / 3 <= 127;
}

// The part [First, First + Count) of Text, 0-based, cut to what Text holds.
std::string Part(const std::string &Text, int First, int Count) {
    First = std::max(First, 0);
    if (Count <= 0 || First >= static_cast<int>(Text.size()))
        return {};
    // substr shortens a Count that runs past the end, while a start past the end would throw,
    // hence the test before it.
    return Text.substr(static_cast<size_t>(First), static_cast<size_t>(Count));
}

} // namespace

// New laid over Base from the 1-based Column on; "-" meeting "|" becomes "+".
void TKPDraftFilter::OverlayText(const TDraftObj &New, TDraftObj &Base, int Column) {
    Column = std::max(Column, 1);
    const size_t end = static_cast<size_t>(Column) - 1 + New.Bytes.size();
    if (Base.Bytes.size() < end) {
        Base.Bytes.resize(end, ' ');
        Base.Marks.resize(end, '\0');
    }
    for (size_t k = 0; k < New.Bytes.size(); ++k) {
        const size_t at = static_cast<size_t>(Column) - 1 + k;
        char &b = Base.Bytes[at];
        const char n = New.Bytes[k];
        const bool crossing = (b == '-' && n == '|') || (b == '|' && n == '-');
        b = crossing ? '+' : n;
        Base.Marks[at] = crossing ? '\0' : New.Marks[k];
    }
}

// ---------------------------------------------------------------------------------------------
// Printing

void TKPDraftFilter::InternalDrawPage(TKPGraphicSurface *Page) {
    try {
        DrawPage(*Page);
    } catch (const Exception &) {
        throw;
    } catch (const std::exception &e) {
        // A damaged page must not end the run with an error the library's callers do not know.
        throw Exception(std::string("The page cannot be printed: ") + e.what());
    }
}

void TKPDraftFilter::DrawPage(const TKPGraphicSurface &Page) {
    TDraftList list;
    GetObjList(Page, list);
    // The head is not sent beyond the sheet (a damaged page could ask for miles of paper).
    const int lowest = PixelToPinY(FPageRect.Bottom);
    const int rightmost = PixelToPinX(FPageRect.Right);
    std::erase_if(list, [=](const TDraftObj &Item) { return Item.Top > lowest || Item.Left > rightmost; });
    if (FResetPending) {
        Write("Reset");
        Write("CharTable");
        FResetPending = false;
    }
    SetHorzCompression(10, true);
    SetVertCompression(6, true);
    SetPrintStyle(0);
    for (size_t i = 0; i < list.size(); ++i) {
        TDraftObj &item = list[i];
        if (!item.IsText) {
            PrintRaster(item);
            continue;
        }
        const int cw = CPPToPins(item.CPP);
        while (i + 1 < list.size() && list[i + 1].IsText && list[i + 1].CPP == item.CPP &&
               list[i + 1].Style == item.Style && list[i + 1].Top == item.Top) {
            const TDraftObj &next = list[++i];
            OverlayText(next, item, (next.Left / cw + 1) - (item.Left / cw + 1) + 1);
        }
        PrintText(item);
    }
    SetHorzCompression(10, false);
    SetVertCompression(6, false);
    SetPrintStyle(0);
}

void TKPDraftFilter::SetCells(const std::string &Text, TDraftObj &T) const {
    T.Bytes.clear();
    T.Marks.clear();
    const auto cell = [&T](char Byte, char Mark) {
        T.Bytes += Byte;
        T.Marks += Mark;
    };
    for (size_t i = 0; i < Text.size();) {
        const char32_t u = Utf8Decode(Text, i);
        const TAccent *accent = AccentOf(u);
        if (accent && FAccentMethod == TKPDraftAccentMethod::amTakeOut) {
            cell(accent->Base, 0);
            continue;
        }
        if (const int code = DraftCharCode(FCodePage, u); code >= 0) {
            cell(static_cast<char>(code), 0);
            continue;
        }
        // Not in the printer's table: the letter with its accent printed over it where the
        // table has the accent, else the plain letter or sign; never the byte of another glyph.
        if (accent) {
            const int mark = DraftCharCode(FCodePage, accent->Mark);
            const bool over = FAccentMethod == TKPDraftAccentMethod::amOverwrite && mark >= 0;
            cell(accent->Base, over ? static_cast<char>(mark) : '\0');
            continue;
        }
        cell(DraftSubstitute(u), 0);
    }
}

std::string TKPDraftFilter::Overwritten(const TDraftObj &T) const {
    if (T.Marks.find_first_not_of('\0') == std::string::npos)
        return T.Bytes;
    const std::string backspace = PrintCode("BS");
    std::string out;
    for (size_t i = 0; i < T.Bytes.size(); ++i) {
        if (T.Marks[i] != '\0')
            out += T.Marks[i] + backspace;
        out += T.Bytes[i];
    }
    return out;
}

void TKPDraftFilter::PrintText(TDraftObj &T) {
    SetHorzCompression(T.CPP, false);
    // The head never goes back up.
    T.Top = std::max(T.Top, FHeadY);
    SetPrintPos(T.Top, T.Left);
    const std::string bytes = Overwritten(T);
    SetPrintStyle(T.Style);
    DeviceWrite(bytes);
    FHeadX = ClampToInt(FHeadX + int64_t(T.Bytes.size()) * FCharWidth);
    SetPrintStyle(0);
}

void TKPDraftFilter::PrintRaster(TDraftObj &R) {
    R.Top = std::max(R.Top, FHeadY);
    SetPrintPos(R.Top, R.Left);
    // Blanks bring the head to within a character; the band's own blank columns (one a
    // horizontal unit) bring it to its dot column, so that every band of a picture starts there.
    std::string columns;
    if (R.Left >= FHeadX)
        columns.assign(static_cast<size_t>(R.Left - FHeadX), '\0');
    const size_t cut = R.Left < FHeadX ? static_cast<size_t>(FHeadX - int64_t(R.Left)) : 0;
    if (cut < R.Bytes.size())
        columns.append(R.Bytes, cut);
    columns.resize(std::min<size_t>(columns.size(), 0xFFFF)); // what one command can count
    if (columns.empty())
        return;
    Write("RAW", static_cast<int>(columns.size()));
    DeviceWrite(columns);
    FHeadX = ClampToInt(FHeadX + int64_t(columns.size()));
}

// ---------------------------------------------------------------------------------------------
// The item list

// Clip objects are passed over: a character grid cannot cut a character, and line art and
// pictures are already kept to the page.
class TKPDraftFilter::TPageLayout : public TKPPageVisitor {
public:
    TPageLayout(TKPDraftFilter &Filter, TDraftList &List) : F(Filter), L(List) {}
    void VisitPixel(const TKPPixelObject &Obj, const TKPMetaRect &) override { F.AddShape(Obj, L); }
    void VisitLine(const TKPLineObject &Obj, const TKPMetaRect &) override { F.AddLine(Obj, L); }
    void VisitRectangle(const TKPRectangleObject &Obj, const TKPMetaRect &) override {
        F.AddRectangle(Obj, L);
    }
    void VisitText(const TKPTextObject &Obj, const TKPMetaRect &) override { F.AddText(Obj, L); }
    void VisitFillRect(const TKPFillRectObject &Obj, const TKPMetaRect &) override { F.AddFillRect(Obj, L); }
    void VisitEllipse(const TKPEllipseObject &Obj, const TKPMetaRect &) override { F.AddShape(Obj, L); }
    void VisitPolygon(const TKPPolygonObject &Obj, const TKPMetaRect &) override { F.AddShape(Obj, L); }
    void VisitPolyline(const TKPPolylineObject &Obj, const TKPMetaRect &) override { F.AddShape(Obj, L); }
    void VisitImage(const TKPImageObject &Obj, const TKPMetaRect &) override { F.AddImage(Obj, L); }

private:
    TKPDraftFilter &F;
    TDraftList &L;
};

void TKPDraftFilter::GetObjList(const TKPGraphicSurface &Page, TDraftList &List) {
    List.clear();
    FPageRect = {0, 0, Page.Width, Page.Height};
    // A page of no size (or a negative one, from a damaged file) shows nothing.
    if (IsEmptyMetaRect(FPageRect))
        return;
    FindDominantFont(Page);
    FindVertTabs(Page);
    TPageLayout layout(*this, List);
    WalkPage(Page, layout);
    SortObjs(List);
}

void TKPDraftFilter::AddObj(TDraftObj &&Item, TDraftList &List) {
    List.push_back(std::move(Item));
}

// From the top of the page down; within a row texts before bit images, texts of one pitch and
// style together from left to right, bit images from left to right; equal places keep page order.
void TKPDraftFilter::SortObjs(TDraftList &List) {
    std::stable_sort(List.begin(), List.end(), [](const TDraftObj &A, const TDraftObj &B) {
        if (A.Top != B.Top)
            return A.Top < B.Top;
        if (A.IsText != B.IsText)
            return A.IsText;
        if (A.IsText && (A.CPP != B.CPP || A.Style != B.Style))
            return std::pair(A.CPP, A.Style) < std::pair(B.CPP, B.Style);
        return A.Left < B.Left;
    });
}

void TKPDraftFilter::FindDominantFont(const TKPGraphicSurface &Page) {
    // Counts by upper-cased key; among equal counts the key seen first wins.
    struct TCount {
        int Count = 0;
        int First = 0;
        const TKPTextObject *Text = nullptr;
    };
    std::map<std::string, TCount> counts;
    for (int i = 0; i < Page.GetObjectCount(); ++i) {
        const TKPGraphicObject *object = Page.GetObjects(i);
        if (object->GetKind() != TKPGraphicKind::gkText)
            continue;
        const auto &text = static_cast<const TKPTextObject &>(*object);
        TCount &c = counts[UpperCase(text.Font.GetName() + "|" + IntToStr(text.Font.GetSize()))];
        if (c.Count++ == 0) {
            c.First = i;
            c.Text = &text;
        }
    }
    const TCount *best = nullptr;
    for (const auto &[key, c] : counts)
        if (!best || c.Count > best->Count || (c.Count == best->Count && c.First < best->First))
            best = &c;
    FDominantFontName = best ? best->Text->Font.GetName() : "Arial";
    FDominantFontSize = best ? best->Text->Font.GetSize() : 6;
}

void TKPDraftFilter::FindVertTabs(const TKPGraphicSurface &Page) {
    std::vector<int> rows;
    for (int i = 0; i < Page.GetObjectCount(); ++i) {
        const TKPGraphicObject *object = Page.GetObjects(i);
        if (object->GetKind() == TKPGraphicKind::gkText)
            rows.push_back(PixelToPinY(static_cast<const TKPTextObject &>(*object).Origin.Y));
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const int l6 = LPIToPins(6);
    FRowStep = l6;
    FRowOffset = 0;
    if (rows.size() < 2)
        return;
    std::map<int, int> gapCounts;
    int best = rows[1] - rows[0];
    for (size_t i = 1; i < rows.size(); ++i) {
        const int gap = rows[i] - rows[i - 1];
        if (++gapCounts[gap] > gapCounts[best])
            best = gap;
    }
    const int step = std::max(1, std::min(best, l6));
    FRowStep = step;
    // A row's score is the sum of |r - q| mod step over the other rows q. The rows are sorted, so
    // q below r gives (r - q) mod step and q above it (q - r) mod step: counts of the rows' remainders
    // below and above r give each score in step operations, not one per row.
    const auto remainder = [step](int V) { return ((V % step) + step) % step; };
    std::vector<int64_t> below(static_cast<size_t>(step), 0);
    std::vector<int64_t> above(static_cast<size_t>(step), 0);
    for (const int q : rows)
        ++above[static_cast<size_t>(remainder(q))];
    int anchor = rows[0];
    int64_t bestScore = INT64_MAX;
    for (const int r : rows) {
        const int rr = remainder(r);
        --above[static_cast<size_t>(rr)];
        int64_t score = 0;
        for (int m = 0; m < step; ++m) {
            score += below[static_cast<size_t>(m)] * ((rr - m + step) % step);
            score += above[static_cast<size_t>(m)] * ((m - rr + step) % step);
        }
        if (score < bestScore) {
            bestScore = score;
            anchor = r;
        }
        ++below[static_cast<size_t>(rr)];
    }
    FRowOffset = anchor >= 0 ? anchor % FRowStep : anchor;
}

int TKPDraftFilter::RowGridSnap(int V) const {
    // Whatever lies above the second grid row, even above the page, goes to the first. Other
    // values are rounded down: with offset 2 and step 12, 40 becomes 38.
    if (V < FRowOffset + FRowStep)
        return FRowOffset;
    return FRowOffset + (V - FRowOffset) / FRowStep * FRowStep;
}

// ---------------------------------------------------------------------------------------------
// Texts

int TKPDraftFilter::StretchFontSize(int Size) const {
    // A factor below 1 makes the size smaller and so leads to a finer pitch: at 0.8 a size of 10
    // is measured as 8. The two middle settings let through just one direction of change.
    const double f = FormFactorX();
    switch (FStretchCharWidth) {
    case TKPStretchCharWidth::scNone:
        return Size;
    case TKPStretchCharWidth::scEnlargementsOnly:
        return f > 1 ? Round(f * Size) : Size;
    case TKPStretchCharWidth::scShrinksOnly:
        return f < 1 ? Round(f * Size) : Size;
    case TKPStretchCharWidth::scAlways:
        return Round(f * Size);
    }
    return Size;
}

int TKPDraftFilter::FontSizeToCPP(const std::string &FontName, int Size) {
    const std::string key = FontName + "|" + IntToStr(Size);
    if (const auto found = FFontCPPs.find(key); found != FFontCPPs.end())
        return found->second;
    // The bitmap serves for measuring and is not drawn on, so one pixel is enough. It is kept for
    // later fonts.
    if (!FFontSizeBitmap)
        FFontSizeBitmap = std::make_unique<TBitmap>(1, 1);
    TCanvas &canvas = *FFontSizeBitmap->GetCanvas();
    canvas.GetFont()->SetName(FontName);
    canvas.GetFont()->SetSize(Size);
    const double width = canvas.TextWidth(PitchSample);
    // A font in which a dot is as wide as a W has a fixed pitch and is taken at its measured
    // width. A proportional one is reckoned 1.4 times wider, which leads to a coarser pitch.
    const bool fixed = canvas.TextWidth(".") == canvas.TextWidth("W");
    const double average = (fixed ? width : width * 1.4) / 136;
    int cpp = FinestPitch;
    if (average > 0) {
        const double cpi = 96 / average;
        // Pitches must ascend, as the first one not below cpi is taken. A sample 680 pixels wide
        // gives 5 per character in a fixed font, so cpi is 19.2 and 20 remains; in a proportional
        // font it gives 7, cpi is about 13.7 and 17 is chosen.
        for (const int pitch : Pitches)
            if (cpi <= pitch) {
                cpp = pitch;
                break;
            }
    }
    FFontCPPs[key] = cpp;
    return cpp;
}

int TKPDraftFilter::SelectFontCPP(const std::string &FontName, int Size) {
    switch (FCPPSelection) {
    case TKPCPPSelection::csFixed5CPP:
        return 5;
    case TKPCPPSelection::csFixed10CPP:
        return 10;
    case TKPCPPSelection::csFixed12CPP:
        return 12;
    case TKPCPPSelection::csFixed17CPP:
        return 17;
    case TKPCPPSelection::csFixed20CPP:
        return 20;
    case TKPCPPSelection::csAutomatic:
        break;
    }
    // The form's stretching acts through the font size, so it has no effect on the fixed pitches
    // above.
    return FontSizeToCPP(FontName, StretchFontSize(Size));
}

void TKPDraftFilter::AddSimpleText(const std::string &Text, int CPP, uint8_t Style, int X, int Y,
                                   TDraftList &List) {
    const int cw = CPPToPins(CPP);
    TDraftObj item;
    item.IsText = true;
    item.CPP = CPP;
    item.Style = Style;
    item.Bytes = Text;
    item.Marks.assign(Text.size(), '\0');
    item.Left = X / cw * cw;
    item.Top = Y;
    item.Right = ClampToInt(item.Left + int64_t(Text.size()) * cw);
    item.Bottom = Y + LPIToPins(6);
    AddObj(std::move(item), List);
}

void TKPDraftFilter::AddText(const TKPTextObject &T, TDraftList &List) {
    TDraftObj item;
    item.IsText = true;
    item.CPP = SelectFontCPP(T.Font.GetName(), T.Font.GetSize());
    item.Style = T.Font.GetStyle();
    const int c = CPPToPins(item.CPP);
    const auto column = [this, c](int X) { return PixelToPinX(X) / c + 1; };
    SetCells(T.GetDisplayText(), item);
    const auto keep = [&item](int First, int Count) {
        item.Bytes = Part(item.Bytes, First, Count);
        item.Marks = Part(item.Marks, First, Count);
    };
    const TKPMetaRect &b = T.BoundsRect;
    const int colL = column(b.Left);
    const int colR = column(b.Right);
    if ((T.TextFlags & tfUnclipped) == 0) {
        const int n = std::max(0, colR - colL + 1);
        const int length = static_cast<int>(item.Bytes.size());
        switch (T.Alignment) {
        case 1:
            keep(0, n);
            break;
        case 2:
            keep(std::max(1, length - n + 1) - 1, n);
            break;
        case 3:
            keep(std::max(1, (length - n) / 2) - 1, n);
            break;
        case 4: {
            keep(0, n);
            const std::string cells = item.Bytes;
            int index = static_cast<int>(item.Bytes.size());
            while (static_cast<int>(item.Bytes.size()) < n && IterateJustification(item.Bytes, index)) {
            }
            // Justification only adds blanks: the accents stay with their letters.
            std::string marks;
            size_t j = 0;
            for (const char ch : item.Bytes)
                marks += j < cells.size() && cells[j] == ch ? item.Marks[j++] : '\0';
            item.Marks = std::move(marks);
            break;
        }
        default:
            break;
        }
    }
    const int64_t length = static_cast<int64_t>(item.Bytes.size());
    switch (T.Alignment) {
    case 1:
    case 4:
        item.Left = PixelToPinX(T.Origin.X) / c * c;
        break;
    case 2:
        item.Left = ClampToInt((colR - length - 1) * c);
        break;
    case 3:
        item.Left = ClampToInt(((colL + colR - length) / 2 - 1) * c);
        break;
    default:
        item.Left = 0;
        break;
    }
    // What lies beyond the page's right edge cannot be printed.
    keep(0, ClampToInt(std::max<int64_t>(0, (int64_t(PixelToPinX(FPageRect.Right)) - item.Left) / c + 1)));
    item.Top = PixelToPinY(T.Origin.Y);
    item.Right = ClampToInt(item.Left + int64_t(length) * c);
    item.Bottom = item.Top + LPIToPins(6);
    // Blanks are moved over, not printed, unless they carry an underline.
    if ((item.Style & 4) == 0) {
        const size_t last = item.Bytes.find_last_not_of(' ');
        const size_t end = last == std::string::npos ? 0 : last + 1;
        const size_t first = item.Bytes.find_first_not_of(' ');
        const size_t leading = first == std::string::npos ? 0 : first;
        item.Left = ClampToInt(item.Left + int64_t(leading) * c);
        keep(static_cast<int>(leading), static_cast<int>(end - std::min(end, leading)));
    }
    AddObj(std::move(item), List);
}

// ---------------------------------------------------------------------------------------------
// Line art and fills

bool TKPDraftFilter::LineArt(const TKPMetaPen &Pen, char &Horizontal, char &Vertical) const {
    // On false the two characters are left unset, so the caller has to test the result before
    // using them.
    if (FLineDrawMethod == TKPLineDrawMethod::ldNone || Pen.GetStyle() != 1 || !IsDark(Pen.GetColor()))
        return false;
    const bool thick = Pen.GetWidth() > 1;
    if (FLineDrawMethod == TKPLineDrawMethod::ldMinusAndPipe) {
        Horizontal = thick ? '=' : '-';
        Vertical = '|';
    } else {
        // These are codes of the printer's graphic set. In code page 1252 the codes 205, 196 and
        // 186 are "Í", "Ä" and "º", which have accents in the table, so they must reach the page
        // as art.
        Horizontal = static_cast<char>(thick ? 205 : 196);
        Vertical = static_cast<char>(thick ? 186 : 179);
    }
    return true;
}

void TKPDraftFilter::AddEdges(const TKPMetaRect &B, int Cols, int Rows, const TKPMetaPen &Pen, bool AsLine,
                              TDraftList &List) {
    char horizontal = 0;
    char vertical = 0;
    if (!LineArt(Pen, horizontal, vertical))
        return;
    const int pitch = SelectFontCPP(FDominantFontName, FDominantFontSize);
    const int c = CPPToPins(pitch);
    const int l6 = LPIToPins(6);
    if (Cols == 1 && Rows == 1) {
        if (std::abs(int64_t(B.Right) - B.Left) <= std::abs(int64_t(B.Bottom) - B.Top))
            Cols = 0;
        else
            Rows = 0;
    }
    // No more characters than the page holds.
    const int pageCols = std::max(0, PixelToPinX(FPageRect.Right) / c + 2);
    const int top = PixelToPinY(B.Top);
    const int bottom = PixelToPinY(B.Bottom);
    if (Cols > 0) {
        const std::string edge(static_cast<size_t>(std::min(Cols, pageCols)), horizontal);
        AddSimpleText(edge, pitch, 0, PixelToPinX(B.Left), top - l6 / 2, List);
        if (Rows > 1)
            AddSimpleText(edge, pitch, 0, PixelToPinX(B.Left), bottom - l6 / 2, List);
    }
    if (Rows <= 0)
        return;
    const int pageBottom = PixelToPinY(FPageRect.Bottom) + l6;
    const std::string bar(1, vertical);
    const auto side = [&](int y) {
        AddSimpleText(bar, pitch, 0, PixelToPinX(B.Left) - c / 2, y, List);
        if (Cols > 1)
            AddSimpleText(bar, pitch, 0, PixelToPinX(B.Right) - c / 2, y, List);
    };
    if (AsLine) {
        int y = FRowOffset;
        if (top - FRowStep > y)
            y += (top - FRowStep - y + FRowStep - 1) / FRowStep * FRowStep;
        for (; y < bottom && y <= pageBottom; y += FRowStep)
            side(y);
    } else {
        const int end = RowGridSnap(bottom);
        for (int y = RowGridSnap(top); y + FRowStep / 2 <= end && y <= pageBottom; y += FRowStep)
            side(y);
    }
}

void TKPDraftFilter::AddRectangle(const TKPRectangleObject &R, TDraftList &List) {
    const TKPMetaRect &b = R.BoundsRect;
    const int c = CPPToPins(SelectFontCPP(FDominantFontName, FDominantFontSize));
    const int l6 = LPIToPins(6);
    // Counts the column borders between the two sides: with characters 12 units wide, 24 to 60
    // gives 6 - 3 = 3. A box within one column gives 0 and gets no horizontal edges.
    const int cols = (PixelToPinX(b.Right) / c + 1) - (PixelToPinX(b.Left) / c + 1);
    const int rows = (PixelToPinY(b.Bottom) / l6 + 1) - (PixelToPinY(b.Top) / l6 + 1);
    AddEdges(b, cols, rows, R.Pen, false, List);
}

void TKPDraftFilter::AddLine(const TKPLineObject &L, TDraftList &List) {
    // A slanted line has no characters.
    if (L.FromPoint.X != L.ToPoint.X && L.FromPoint.Y != L.ToPoint.Y)
        return;
    const TKPMetaRect &b = L.BoundsRect;
    const int c = CPPToPins(SelectFontCPP(FDominantFontName, FDominantFontSize));
    const int cols = (PixelToPinX(L.ToPoint.X) / c + 1) - (PixelToPinX(L.FromPoint.X) / c + 1);
    // Whole line heights rather than rows crossed, so a line shorter than one height gives 0 and
    // draws no bars.
    const int rows = (PixelToPinY(b.Bottom) - PixelToPinY(b.Top)) / LPIToPins(6);
    AddEdges(b, cols, rows, L.Pen, true, List);
}

void TKPDraftFilter::AddFillRect(const TKPFillRectObject &F, TDraftList &List) {
    if (FFillArtMethod == TKPFillArtMethod::fmNone || F.Brush.GetStyle() != 1 || !IsDark(F.Brush.GetColor()))
        return;
    const char fill = FFillArtMethod == TKPFillArtMethod::fmLetterX ? 'x' : static_cast<char>(219);
    const TKPMetaRect &b = F.BoundsRect;
    const int pitch = SelectFontCPP(FDominantFontName, FDominantFontSize);
    const int c = CPPToPins(pitch);
    const int l6 = LPIToPins(6);
    const int cols = (PixelToPinX(b.Right) / c + 1) - (PixelToPinX(b.Left) / c + 1);
    const int rows = (PixelToPinY(b.Bottom) - PixelToPinY(b.Top)) / l6;
    if (cols > 0) {
        const int pageCols = std::max(0, PixelToPinX(FPageRect.Right) / c + 2);
        AddSimpleText(std::string(static_cast<size_t>(std::min(cols, pageCols)), fill), pitch, 0,
                      PixelToPinX(b.Left), PixelToPinY(b.Top) - l6 / 2, List);
        return;
    }
    const int pageRows = std::max(0, (PixelToPinY(FPageRect.Bottom) - PixelToPinY(0)) / l6 + 2);
    const int64_t h = rows > 0 ? (int64_t(b.Bottom) - b.Top) / rows : 0;
    for (int k = 0; k < std::min(rows, pageRows); ++k)
        AddSimpleText(std::string(1, fill), pitch, 0, PixelToPinX(b.Left) - c / 2,
                      PixelToPinY(ClampToInt(b.Top + k * h)), List);
}

// ---------------------------------------------------------------------------------------------
// Pictures and shapes

void TKPDraftFilter::AddShape(const TKPGraphicObject &Object, TDraftList &List) {
    if (FDitheringMethod == TKPDitheringMethod::dmNone)
        return;
    // Drawn into a bitmap of what shows of its bounds on the page, placed as the bounds are.
    const TKPMetaRect shown = IntersectMetaRect(Object.BoundsRect, FPageRect);
    // Without a bitmap, the shape adds no item.
    if (const std::unique_ptr<TBitmap> bitmap = NewShapeBitmap(Object, shown))
        AddGraphic(bitmap.get(), shown, List);
}

void TKPDraftFilter::AddImage(const TKPImageObject &I, TDraftList &List) {
    if (FDitheringMethod == TKPDitheringMethod::dmNone)
        return;
    std::unique_ptr<TGraphic> graphic;
    try {
        graphic = FromMetaGraphic(I.Data);
    } catch (const Exception &) {
        return; // a picture that cannot be decoded is left out
    }
    if (graphic && !graphic->GetEmpty())
        AddGraphic(graphic.get(), I.BoundsRect, List);
}

double TKPDraftFilter::DotRowsPerPoint() const {
    return FPrinterFamily == TKPPrinterFamily::fmESCP2 ? 60.0 / 72 : 1;
}

int TKPDraftFilter::DotRowUnits() const {
    return FPrinterFamily == TKPPrinterFamily::fmESCP2 ? 6 : 1;
}

void TKPDraftFilter::AddGraphic(const TGraphic *Graphic, const TKPMetaRect &Rect, TDraftList &List) {
    if (FDitheringMethod == TKPDitheringMethod::dmNone)
        return;
    // Only what lies on the page is printed.
    const TKPMetaRect shown = IntersectMetaRect(Rect, FPageRect);
    if (IsEmptyMetaRect(shown))
        return;
    constexpr double ScaleX = 1.26;                 // page pixels to bit-image columns
    const double ScaleY = 0.72 * DotRowsPerPoint(); // page pixels to dot rows
    const int columns = Round((shown.Right - shown.Left) * ScaleX);
    const int dots = Round((shown.Bottom - shown.Top) * ScaleY);
    if (columns <= 0 || dots <= 0)
        return;
    TBitmap scaled(columns, dots);
    scaled.SetPixelFormat(TPixelFormat::pf32bit);
    scaled.GetCanvas()->StretchDraw(::kp::Rect(Round((double(Rect.Left) - shown.Left) * ScaleX),
                                               Round((double(Rect.Top) - shown.Top) * ScaleY),
                                               Round((double(Rect.Right) - shown.Left) * ScaleX),
                                               Round((double(Rect.Bottom) - shown.Top) * ScaleY)),
                                    Graphic);
    std::uniform_int_distribution<int> random(0, 255);
    const auto black = [&](uint32_t Pixel, int X, int Y) {
        const int g = (int((Pixel >> 16) & 0xFF) + int((Pixel >> 8) & 0xFF) + int(Pixel & 0xFF)) / 3;
        const int v = 2 * (g - 128) + 128; // twice the contrast around the middle grey
        const int t = FDitheringMethod == TKPDitheringMethod::dmColorTable ? Bayer[(X % 4) + 4 * (Y % 4)]
                                                                           : random(FRandom);
        return v < t;
    };
    const int left = PixelToPinX(shown.Left);
    const int right = PixelToPinX(shown.Right);
    const int top = PixelToPinY(shown.Top);
    for (int y0 = 0; y0 < dots; y0 += 8) {
        const int rows = std::min(8, dots - y0);
        TDraftObj band;
        band.Bytes.assign(static_cast<size_t>(columns), '\0');
        for (int r = 0; r < rows; ++r) {
            const uint32_t *line = scaled.ScanLine(y0 + r);
            for (int x = 0; x < columns; ++x)
                if (black(line[x], x, y0 + r))
                    band.Bytes[static_cast<size_t>(x)] |= static_cast<char>(0x80 >> r);
        }
        band.Left = left;
        band.Right = right;
        // A band is as high as its rows print, and the next starts where it ends.
        band.Top = ClampToInt(top + int64_t(y0) * DotRowUnits());
        band.Bottom = ClampToInt(band.Top + int64_t(rows) * DotRowUnits());
        AddObj(std::move(band), List);
    }
}

} // namespace kp
