// Memos and data memos: the line breaker and the block drawer shared by the design canvas, the
// measuring and the page, the sizes, the drawing and the print, and the captions of both memos.
#include "engine/KPMemo.h"

#include "engine/KPBand.h"
#include "engine/KPContentPrint.h"
#include "engine/KPControlPublish.h"
#include "engine/KPCustomReport.h"
#include "engine/KPReportProps.h"
#include "foundation/KPMetaVCL.h"
#include "foundation/KPUtils.h"
#include "platform/Classes.h"
#include "platform/DB.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <climits>

namespace kp {

namespace {

bool IsLineBlank(char C) {
    return C == ' ' || C == '\t';
}

// LF (text stored on Linux), CR LF and CR each end a line.
bool IsLineEnd(char C) {
    return C == '\r' || C == '\n';
}

// The next line of Text from Index on, at most MaxWidth wide unless its first word is wider.
// Index ends past the line (past the line end that ends it, or the blanks where it wrapped);
// LineWidth is what the line measured, blanks included.
template <typename Target>
std::string NextLine(const std::string &Text, size_t &Index, bool &Wrapped, int &LineWidth, Target &Into,
                     int MaxWidth) {
    const int blank = Into.TextWidth(" ");
    const size_t start = Index;
    Wrapped = false;
    LineWidth = 0;
    bool wordSeen = false;
    while (Index < Text.size()) {
        const char c = Text[Index];
        if (IsLineBlank(c)) {
            if (LineWidth > MaxWidth && wordSeen) {
                Wrapped = true;
                std::string line = Text.substr(start, Index - start);
                while (Index < Text.size() && IsLineBlank(Text[Index]))
                    ++Index;
                return line;
            }
            LineWidth += c == '\t' ? 8 * blank : blank;
            ++Index;
            continue;
        }
        if (IsLineEnd(c)) {
            std::string line = Text.substr(start, Index - start);
            Index += c == '\r' && Index + 1 < Text.size() && Text[Index + 1] == '\n' ? 2 : 1;
            return line;
        }
        // A word, measured character by character (a character is all bytes of its code point).
        const size_t word = Index;
        while (Index < Text.size() && !IsLineBlank(Text[Index]) && !IsLineEnd(Text[Index])) {
            const size_t length =
                std::min<size_t>(std::max(Utf8CharLength(Text, Index), 1), Text.size() - Index);
            LineWidth += Into.TextWidth(Text.substr(Index, length));
            Index += length;
        }
        if (LineWidth > MaxWidth && wordSeen) {
            Index = word;
            Wrapped = true;
            return Text.substr(start, word - start);
        }
        wordSeen = true;
    }
    return Text.substr(start);
}

const TKPMetaTextLayout TopLayout = ToMetaTextLayout(static_cast<int>(TKPTextLayout::tlTop));

// One line on the page: placed by the alignment in R, recorded unclipped.
void DrawTextLine(TKPGraphicSurface &Into, const TRect &R, const std::string &Line,
                  TKPTextAlignment Alignment) {
    const int x =
        Alignment == TKPTextAlignment::taJustify ? R.Left : AlignedLeft(Alignment, R, Into.TextWidth(Line));
    Into.TextRectEx(R, x, R.Top, Line, MetaAlignment(Alignment), TopLayout,
                    TKPMetaTextFlags(tfUnclipped | tfNoBreak));
}

// One line on a canvas: clipped to R, placed by the canvas bridge.
void DrawTextLine(TCanvas &Into, const TRect &R, const std::string &Line, TKPTextAlignment Alignment) {
    CanvasTextRectEx(Into, R, R.Left, R.Top, Line, MetaAlignment(Alignment), TopLayout, tfNoBreak);
}

// Measures on a canvas without drawing.
struct TMeasuring {
    TCanvas &Canvas;
    int TextWidth(const std::string &Text) const { return Canvas.TextWidth(Text); }
    int TextHeight(const std::string &Text) const { return Canvas.TextHeight(Text); }
};

void DrawTextLine(TMeasuring &, const TRect &, const std::string &, TKPTextAlignment) {}

// Draws the lines of Text from the top of Rect while their top lies within MaxHeight, each line
// one "A" high; answers the widest line and the height used. A line's rectangle is WrapWidth wide,
// cut to Rect (so that unwrapped lines align in the control); justified text ends each paragraph
// left-aligned.
template <typename Target>
TPoint DrawTextLines(const std::string &Text, Target &Into, TKPTextAlignment Alignment, int MaxHeight,
                     int WrapWidth, const TRect &Rect) {
    TPoint size{0, 0};
    const int h = Into.TextHeight("A");
    const int right = Rect.Left + std::min(WrapWidth, Rect.Right - Rect.Left);
    int y = 0;
    size_t index = 0;
    while (index < Text.size()) {
        bool wrapped = false;
        int lineWidth = 0;
        const std::string line = NextLine(Text, index, wrapped, lineWidth, Into, WrapWidth);
        size.X = std::max(size.X, lineWidth);
        const int top = Rect.Top + y;
        const TRect r{Rect.Left, top, right,
                      static_cast<int>(std::min<long long>(Rect.Bottom, 1LL * top + h))};
        const bool lastOfParagraph = Alignment == TKPTextAlignment::taJustify && !wrapped;
        DrawTextLine(Into, r, line, lastOfParagraph ? TKPTextAlignment::taLeftJustify : Alignment);
        y += h;
        if (y > MaxHeight)
            break;
    }
    size.Y = y;
    return size;
}

template <typename Target>
void DrawTextBlock(const std::string &Text, Target &Into, TKPTextAlignment Alignment, bool WordWrap,
                   const TRect &Rect, int MaxHeight) {
    DrawTextLines(Text, Into, Alignment, MaxHeight, WordWrap ? Rect.Width() : INT_MAX, Rect);
}

// How much of a print rectangle R (on its site's surface) can show. A band that is not cut across
// pages stands whole on one page, so no line deeper than a page below the band's top shows: an
// auto-sized memo of a megabyte records its first page of lines, not all of them on every page.
int PrintableHeight(const TKPCustomControl &Control, const TRect &R) {
    const TKPCustomReport *report = Control.FindParentReport();
    const TKPCustomBand *band = Control.FindParentBand();
    if (!report || !band || !band->GetIntegralHeight())
        return R.Height();
    return std::clamp(report->GetHeight() - R.Top, 0, R.Height());
}

void SetTextBrush(TBrush &Brush, const TKPCustomControl &Control) {
    Brush.SetColor(Control.GetColor());
    Brush.SetStyle(Control.GetTransparent() ? TBrushStyle::bsClear : TBrushStyle::bsSolid);
}

// Nothing but blanks and control characters.
bool IsEmptyText(const std::string &Text) {
    return std::all_of(Text.begin(), Text.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

} // namespace

TPoint MeasureTextLines(const std::string &Text, TFont *Font, int WrapWidth) {
    TBitmap bitmap(1, 1);
    bitmap.GetCanvas()->SetFont(Font);
    TMeasuring measuring{*bitmap.GetCanvas()};
    return DrawTextLines(Text, measuring, TKPTextAlignment::taLeftJustify, INT_MAX, WrapWidth,
                         TRect{0, 0, WrapWidth, INT_MAX});
}

// ---------------------------------------------------------------------------------------------
// TKPCustomMultiLine

TKPCustomMultiLine::TKPCustomMultiLine(TComponent *AOwner) : TKPCustomControl(AOwner) {
    SetBounds(GetLeft(), GetTop(), 185, 89);
    DefaultBehavior = {TKPControlBehaviorType::beSiteExpander};
    SetBehavior(DefaultBehavior);
    SetAutoSizeDir({TKPAutoSizeDirType::asHeightDir});
}

void TKPCustomMultiLine::AfterConstruction() {
    TKPCustomControl::AfterConstruction();
    SetAutoSize(true);
}

void TKPCustomMultiLine::SetWordWrap(bool Value) {
    if (FWordWrap == Value)
        return;
    FWordWrap = Value;
    MakeCaption();
}

void TKPCustomMultiLine::CalcSize(TPoint &Size) {
    if (!GetAutoSize())
        return TKPCustomControl::CalcSize(Size);
    int height = MeasureTextLines(DesignText(*this, GetCaption()), GetFont(), GetWidth()).Y;
    if (height == 0)
        height = TextBounds(" ", *GetFont(), 0).Y;
    const TRect borders = GetBorders()->DrawnSides(1);
    Size = {GetWidth(), height + borders.Top + borders.Bottom};
}

void TKPCustomMultiLine::InternalPaint() {
    PaintAsCustomControl();
    TCanvas &canvas = *GetCanvas();
    canvas.SetFont(GetFont());
    SetTextBrush(*canvas.GetBrush(), *this);
    const TRect client = GetClientRect();
    DrawTextBlock(DesignText(*this, GetCaption()), canvas, GetAlignment(), FWordWrap, client,
                  client.Height());
}

void TKPCustomMultiLine::InternalPrint() {
    TKPCustomControl::InternalPrint();
    const TRect r = CalcPrintClientRect();
    TKPGraphicSurface &surface = BeginContent(*this);
    SetTextBrush(*surface.GetBrush(), *this);
    DrawTextBlock(GetCaption(), surface, GetAlignment(), FWordWrap, r, PrintableHeight(*this, r));
}

// ---------------------------------------------------------------------------------------------
// TKPCustomMemo

TKPCustomMemo::TKPCustomMemo(TComponent *AOwner)
    : TKPCustomMultiLine(AOwner), FLines(std::make_unique<TStringList>()) {
    FLines->OnChange = [this](TObject *) { MakeCaption(); };
}

TKPCustomMemo::~TKPCustomMemo() {
    BeforeDestruction();
}

TStrings *TKPCustomMemo::GetLines() const {
    return FLines.get();
}

void TKPCustomMemo::SetLines(TStrings *Value) {
    FLines->Assign(Value);
}

std::string TKPCustomMemo::InternalMakeCaption() {
    const std::string text = FLines->GetText();
    if (!IsPreparing() && IsEmptyText(text))
        return GetDefaultCaption();
    return text;
}

// ---------------------------------------------------------------------------------------------
// Registration

void RegisterKPMemoClasses() {
    static const bool done = [] {
        RegisterKPTextControlsClasses();
        RegisterClass<TKPCustomMultiLine, TKPCustomControl>("TKPCustomMultiLine");
        RegisterClass<TKPCustomMemo, TKPCustomMultiLine>("TKPCustomMemo");
        RegisterClass<TKPCustomDBMemo, TKPCustomMultiLine>("TKPCustomDBMemo");
        PublishMultiLine(RegisterClass<TKPMemo, TKPCustomMemo>("TKPMemo").Factory(), PublishLines<TKPMemo>);
        PublishMultiLine(RegisterClass<TKPDBMemo, TKPCustomDBMemo>("TKPDBMemo").Factory(),
                         PublishDataSource<TKPDBMemo>);
        return true;
    }();
    (void)done;
}

} // namespace kp
