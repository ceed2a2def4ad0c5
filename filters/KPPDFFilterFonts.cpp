// The PDF filter's fonts. A font is its face name and style bits: one face in two sizes is one
// font. Each gets its object number at its first use on a page; at the end of the document a font
// named like one of the fourteen standard fonts is written as that Type 1 font in the font's style,
// any other as a TrueType font with the widths and descriptor of the face the platform resolves
// for its name, or as the standard font of its kind when that face has no outline metrics. These
// fonts are not embedded; readers find or substitute the face by name.
#include "filters/KPPDFFilter.h"

#include "filters/KPPDFFilterPrivate.h"
#include "foundation/KPMetaVCL.h"
#include "platform/SysUtils.h"

#include <algorithm>

namespace kp {

namespace {

// The font's face name as PDF names it: without blanks, and without the NUL bytes no name holds.
std::string PdfFontName(const std::string &Name) {
    std::string name;
    name.reserve(Name.size());
    for (const char ch : Name)
        if (ch != ' ' && ch != '\0')
            name += ch;
    return name;
}

// The standard font's index in PS1FONTNAMES, or -1.
int StandardFontIndex(std::string_view FontName) {
    for (size_t i = 0; i < PS1FONTNAMES.size(); ++i)
        if (SameText(FontName, PS1FONTNAMES[i]))
            return static_cast<int>(i);
    return -1;
}

// Courier, Helvetica and Times come in four styles each, in the order regular, bold, italic, bold
// italic from these indexes of PS1FONTNAMES; Symbol and ZapfDingbats in one.
constexpr int CourierIndex = 0;
constexpr int HelveticaIndex = 4;
constexpr int TimesIndex = 9;

int FamilyIndex(int Index) {
    if (Index >= TimesIndex && Index < TimesIndex + 4)
        return TimesIndex;
    if (Index >= CourierIndex && Index < HelveticaIndex + 4)
        return Index / 4 * 4;
    return -1;
}

// The standard font of Index's family in its own style and Style's bold and italic: the standard
// fonts carry their style in their names.
std::string StyledStandardName(int Index, TKPMetaFontStyles Style) {
    const int family = FamilyIndex(Index);
    if (family < 0)
        return std::string(PS1FONTNAMES[static_cast<size_t>(Index)]);
    const int variant = (Index - family) | (Style & mfsBold ? 1 : 0) | (Style & mfsItalic ? 2 : 0);
    return std::string(PS1FONTNAMES[static_cast<size_t>(family + variant)]);
}

// Symbol and ZapfDingbats have their own built-in encodings; a text encoding would remap them.
bool HasBuiltInEncoding(std::string_view BaseFont) {
    return SameText(BaseFont, "Symbol") || SameText(BaseFont, "ZapfDingbats");
}

// TrueType fonts carry their style in the base font name.
std::string StyledBaseName(const std::string &FontName, TKPMetaFontStyles Style) {
    const bool bold = Style & mfsBold;
    const bool italic = Style & mfsItalic;
    std::string name = FontName;
    if (bold && italic)
        name += ",BoldItalic";
    else if (bold)
        name += ",Bold";
    else if (italic)
        name += ",Italic";
    if (Style & mfsUnderline)
        name += ",Underline";
    if (Style & mfsStrikeOut)
        name += ",StrikeOut";
    return name;
}

// A face without outline metrics (the platform resolves the name to a bitmap or Type 1 face) is
// written as the standard font of its kind, told by its own shapes.
int StandardIndexOfKind(const TFontKind &Kind) {
    return Kind.FixedPitch ? CourierIndex : Kind.Serif ? TimesIndex : HelveticaIndex;
}

// The ascent of a face that tells none.
constexpr int FallbackAscent = 905;

} // namespace

int TKPPDFFilter::TWriter::GetFontId(const std::string &Name, TKPMetaFontStyles Style) {
    // Texts in a row mostly share their font: the last one found is tried first.
    const auto matches = [&](int Id) {
        const TKPPDFFilterFont &font = FFonts[Id - 1];
        return font.Style == Style && (font.Name == Name || SameText(font.Name, Name));
    };
    if (FLastFontId > 0 && matches(FLastFontId))
        return FLastFontId;
    for (int id = 1; id <= static_cast<int>(FFonts.size()); ++id)
        if (matches(id))
            return FLastFontId = id;
    FFonts.push_back({Name, Style, AddObj()});
    FFontMetrics.emplace_back();
    return FLastFontId = static_cast<int>(FFonts.size());
}

int TKPPDFFilter::TWriter::PageFontId(const TKPMetaFont &Font) {
    // The texts of a page name their font by its index in the page's table: the name is looked up
    // when the font changes, not for every text.
    if (Font.GetNameIndex() != FPageFont.NameIndex || Font.GetStyle() != FPageFont.Style)
        FPageFont = {Font.GetNameIndex(), Font.GetStyle(), GetFontId(Font.GetName(), Font.GetStyle())};
    return FPageFont.Id;
}

const TKPPDFFilter::TWriter::TFontMetricsCache &TKPPDFFilter::TWriter::FontMetrics(int FontId) {
    TFontMetricsCache &cache = FFontMetrics[FontId - 1];
    if (cache.Known)
        return cache;
    cache.Known = true;
    const TKPPDFFilterFont &font = FFonts[FontId - 1];
    const TFontStyles styles = FromMetaFontStyles(font.Style);
    try {
        FontGetMetrics(font.Name, styles, cache.Metrics);
        cache.Valid = true;
        cache.Ascent = cache.Metrics.FontDescriptor.Ascent;
    } catch (const Exception &) {
        cache.Valid = false;
    }
    // A font whose name a damaged page lost is written as Helvetica, for a name is required.
    const std::string fontName = PdfFontName(font.Name);
    const int standard = fontName.empty() ? HelveticaIndex : StandardFontIndex(fontName);
    if (standard >= 0) {
        cache.StandardName = StyledStandardName(standard, font.Style);
    } else if (!cache.Valid) {
        const TFontKind kind = GetFontKind(font.Name, styles);
        cache.StandardName = StyledStandardName(StandardIndexOfKind(kind), font.Style);
        cache.Ascent = kind.Ascent;
    }
    if (cache.Ascent <= 0)
        cache.Ascent = FallbackAscent;
    return cache;
}

int TKPPDFFilter::TWriter::FontAscent(int FontId) {
    return FontMetrics(FontId).Ascent;
}

void TKPPDFFilter::TWriter::WriteFonts() {
    for (int i = 1; i <= static_cast<int>(FFonts.size()); ++i)
        WriteFont(i);
}

void TKPPDFFilter::TWriter::WriteFont(int FontId) {
    const TKPPDFFilterFont &font = FFonts[FontId - 1];
    const TFontMetricsCache *metrics = &FontMetrics(FontId);
    const bool trueType = metrics->StandardName.empty();
    const std::string baseName =
        trueType ? StyledBaseName(PdfFontName(font.Name), font.Style) : metrics->StandardName;

    BeginObj(font.ObjectNumber);
    std::string line = "/Type/Font/Subtype";
    line += trueType ? "/TrueType" : "/Type1";
    line += "/Name/F" + IntToStr(FontId) + "/BaseFont/";
    AppendPdfName(line, baseName);
    int descriptor = 0;
    if (trueType) {
        WriteLn(line);
        line.clear();
        const TKPMetaFontMetrics &m = metrics->Metrics;
        const int first = std::clamp(m.FirstChar, 0, 255);
        const int last = std::clamp(m.LastChar, first, 255);
        WriteLn("/FirstChar " + IntToStr(first));
        WriteLn("/LastChar " + IntToStr(last));
        WriteLn("/Widths [");
        std::string widths;
        for (int c = first; c <= last; ++c) {
            if (c > first && (c - first) % 18 == 0)
                widths += "\r\n";
            widths += IntToStr(m.Widths[c]);
            widths += ' ';
        }
        WriteLn(widths);
        WriteLn("]");
        descriptor = AddObj();
        WriteLn("/FontDescriptor " + PDF_IndirectObjStr(descriptor));
    } else if (F.FForceASCII) {
        line += "/FirstChar 0/LastChar 255";
    }
    if (!HasBuiltInEncoding(baseName)) {
        if (F.FFontEncoding == TKPPDFFilterFontEncoding::feMacRomanEncoding)
            line += "/Encoding/MacRomanEncoding";
        else if (F.FFontEncoding == TKPPDFFilterFontEncoding::feWinAnsiEncoding)
            line += "/Encoding/WinAnsiEncoding";
    }
    WriteLn(line);
    EndObj();
    if (trueType)
        WriteFontDescriptor(descriptor, baseName, metrics->Metrics.FontDescriptor);
}

void TKPPDFFilter::TWriter::WriteFontDescriptor(int Number, const std::string &BaseName,
                                                const TKPMetaFontDescriptor &Descriptor) {
    BeginObj(Number);
    WriteLn("/Type/FontDescriptor");
    std::string name = "/FontName/";
    AppendPdfName(name, BaseName);
    WriteLn(name);
    WriteLn("/Flags " + IntToStr(Descriptor.Flags));
    const TKPMetaRect &box = Descriptor.FontBBox;
    WriteLn("/FontBBox [ " + IntToStr(box.Left) + " " + IntToStr(box.Bottom) + " " + IntToStr(box.Right) +
            " " + IntToStr(box.Top) + " ]");
    WriteLn("/MissingWidth 0");
    WriteLn("/StemV 73");
    WriteLn("/StemH 73");
    WriteLn("/ItalicAngle " + IntToStr(Descriptor.ItalicAngle));
    WriteLn("/CapHeight " + IntToStr(Descriptor.CapHeight));
    WriteLn("/XHeight " + IntToStr(Descriptor.XHeight));
    WriteLn("/Ascent " + IntToStr(Descriptor.Ascent));
    // The platform gives the depth below the baseline; PDF counts it downwards, as a negative value.
    WriteLn("/Descent " + IntToStr(-std::abs(Descriptor.Descent)));
    WriteLn("/Leading " + IntToStr(Descriptor.Leading));
    WriteLn("/MaxWidth " + IntToStr(Descriptor.MaxWidth));
    WriteLn("/AvgWidth " + IntToStr(Descriptor.AvgWidth));
    EndObj();
}

} // namespace kp
