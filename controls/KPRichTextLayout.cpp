// The layout of a rich-text document in a width, and its painting on a canvas or a page. Words
// are cut into lines at the width (with word wrap), sit on their line's common baseline and are
// aligned by their paragraph; positions are pixels from the top-left of the laid-out area. Sums
// run in 64 bits, as a text of many wide words could pass the int range.
#include "controls/KPRichTextParser.h"

#include "foundation/KPGraphicSurface.h"
#include "foundation/KPUtils.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <limits>

namespace kp {

namespace {

int ToPixel(int64_t Value) {
    return ClampToInt(static_cast<double>(Value));
}

// The width, height and descent an element takes at X on its line.
struct TElementMetrics {
    int64_t Width = 0;
    int Height = 0;
    int Descent = 0;
};

TElementMetrics Measure(const TKPRichParagraph &Paragraph, const TKPRichElement *Element, int64_t X) {
    if (const auto *word = dynamic_cast<const TKPRichWord *>(Element)) {
        const TPoint size = word->GetSize();
        return {size.X, size.Y, word->GetBaseLine()};
    }
    const int stop = Paragraph.NextTab(ToPixel(X));
    return {stop ? stop - X : TKPRichParagraph::TabStopWidth, 0, 0};
}

// The place a tab moves the cursor X to.
int64_t AfterTab(const TKPRichParagraph &Paragraph, int64_t X) {
    const int stop = Paragraph.NextTab(ToPixel(X));
    return stop ? stop : X + TKPRichParagraph::TabStopWidth;
}

// One line of a paragraph: elements First to Last - 1, their width, height and descent.
struct TLine {
    size_t First = 0;
    size_t Last = 0;
    int64_t Width = 0;
    int Height = 0;
    int Descent = 0;
};

TLine TakeLine(const TKPRichParagraph &Paragraph, size_t First, int64_t Limit) {
    const auto elements = Paragraph.GetElements();
    TLine line{First, First};
    for (; line.Last < elements.size(); ++line.Last) {
        const TElementMetrics m = Measure(Paragraph, elements[line.Last], line.Width);
        // The last element of a paragraph always joins its line.
        const bool wraps =
            line.Last != First && line.Last + 1 != elements.size() && line.Width + m.Width > Limit;
        if (wraps)
            break;
        line.Width += m.Width;
        line.Height = std::max(line.Height, m.Height);
        line.Descent = std::max(line.Descent, m.Descent);
    }
    return line;
}

void PlaceParts(TKPRichWord &Word) {
    const int bottom = Word.Top + Word.GetSize().Y;
    const int descent = Word.GetBaseLine();
    int left = Word.Left;
    for (TKPRichElement *e : Word.GetElements()) {
        auto &part = static_cast<TKPRichWordPart &>(*e);
        part.Left = left;
        // On the word's baseline, which is the line's: the part's top is the line's ascent less
        // the part's own ascent, so a part of a smaller font sits on the same line as the others.
        part.Top = bottom - part.Height - descent + part.Descent;
        left = ToPixel(static_cast<int64_t>(left) + part.Width);
    }
}

} // namespace

void TKPRichParser::Format(int Width) {
    const int64_t limit = FWordWrap ? Width : std::numeric_limits<int>::max();
    int64_t y = 0;
    FExtent = {};
    for (TKPRichElement *e : GetElements())
        FormatParagraph(static_cast<TKPRichParagraph &>(*e), Width, limit, y);
    FLayoutWidth = Width;
    FLayoutWordWrap = FWordWrap;
}

void TKPRichParser::FormatParagraph(TKPRichParagraph &Paragraph, int64_t Width, int64_t Limit, int64_t &Y) {
    const auto elements = Paragraph.GetElements();
    if (elements.empty()) {
        Y += TKPRichParagraph::EmptyHeight;
        return;
    }
    for (size_t first = 0; first < elements.size();) {
        const TLine line = TakeLine(Paragraph, first, Limit);
        const bool lastLine = line.Last == elements.size();
        const int64_t space = Width - line.Width;
        const int64_t count = static_cast<int64_t>(line.Last - line.First);
        int64_t x = 0;
        for (size_t i = line.First; i < line.Last; ++i) {
            auto *word = dynamic_cast<TKPRichWord *>(elements[i]);
            if (!word) {
                x = AfterTab(Paragraph, x);
                continue;
            }
            const TPoint size = word->GetSize();
            int64_t left = x;
            int64_t advance = size.X;
            switch (Paragraph.Alignment) {
            case TKPRichParagraph::AlignRight:
                left = space + x;
                break;
            case TKPRichParagraph::AlignCenter:
                left = space / 2 + x;
                break;
            case TKPRichParagraph::AlignJustify:
                // Every word but the line's last is followed by an even share of the free space;
                // the last stays at the cursor.
                if (!lastLine && i + 1 != line.Last)
                    advance += space / count;
                break;
            default:
                break;
            }
            word->Left = ToPixel(left);
            // The line's baseline lies its descent above its bottom. The parts are placed from
            // their own word's descent (PlaceParts): taking the line's descent there as well
            // would count it twice and lift every part above the line.
            word->Top = ToPixel(Y + line.Height - size.Y - line.Descent + word->GetBaseLine());
            PlaceParts(*word);
            FExtent.X = std::max(FExtent.X, ToPixel(left + size.X));
            FExtent.Y = std::max(FExtent.Y, ToPixel(static_cast<int64_t>(word->Top) + size.Y));
            x += advance;
        }
        Y += line.Height;
        first = line.Last;
    }
}

// ---------------------------------------------------------------------------------------------
// Painting

TBitmap &TKPRichParser::NeedAuxBmp() {
    if (!FAuxBmp)
        FAuxBmp = std::make_unique<TBitmap>(1, 1);
    return *FAuxBmp;
}

template <typename Target> void TKPRichParser::ApplyStyle(const TKPRichStyle &Style, Target &Into) const {
    TFont &font = *Into.GetFont();
    font.SetName(GetFont(Style.FontIndex).Name);
    font.SetSize(Style.FontSize / 2);
    TFontStyles styles = font.GetStyle();
    const auto set = [&styles](TFontStyle Item, bool On) {
        if (On)
            styles.Include(Item);
        else
            styles.Exclude(Item);
    };
    set(TFontStyle::fsBold, Style.Bold);
    set(TFontStyle::fsItalic, Style.Italic);
    set(TFontStyle::fsUnderline, Style.Underline);
    font.SetStyle(styles);
    // Index 0, and the table's empty entry, are the default colour.
    const auto colour = [this](int Index, TColor Default) {
        if (Index == 0)
            return Default;
        const TKPRichColor &c = GetColor(Index - 1);
        return c.Auto ? Default : RGB(c.Red, c.Green, c.Blue);
    };
    Into.GetBrush()->SetColor(colour(Style.BackColor, clWindow));
    font.SetColor(colour(Style.ForeColor, clWindowText));
}

void TKPRichParser::CopyStyleToCanvas(const TKPRichStyle &Style, TCanvas &Target) const {
    ApplyStyle(Style, Target);
}

void TKPRichParser::CopyStyleToCanvas(const TKPRichStyle &Style, TKPGraphicSurface &Target) const {
    ApplyStyle(Style, Target);
}

template <typename Target> void TKPRichParser::PaintParts(Target &Into, const TRect &Rect) {
    if (NeedsFormat(RectWidth(Rect)))
        Format(RectWidth(Rect));
    Into.GetBrush()->SetStyle(TBrushStyle::bsSolid);
    Into.GetBrush()->SetColor(clWindow);
    Into.GetFont()->SetColor(clWindowText);
    Into.FillRect(Rect);
    for (const TKPRichElement *p : GetElements())
        for (const TKPRichElement *w : p->GetElements())
            for (const TKPRichElement *e : w->GetElements()) { // a tab has no parts
                const auto &part = static_cast<const TKPRichWordPart &>(*e);
                ApplyStyle(part.Style, Into);
                Into.TextOut(part.Left + Rect.Left, part.Top + Rect.Top, part.Text);
            }
}

void TKPRichParser::PaintTo(TCanvas &Target, const TRect &Rect) {
    PaintParts(Target, Rect);
}

void TKPRichParser::PaintTo(TKPGraphicSurface &Target, const TRect &Rect) {
    PaintParts(Target, Rect);
}

} // namespace kp
