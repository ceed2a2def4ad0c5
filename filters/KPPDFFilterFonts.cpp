// The PDF filter's fonts. A font is its face name and style bits: one face in two sizes is one
// font. Each gets its object number at its first use on a page; at the end of the document a font
// named like one of the fourteen standard fonts is written as that Type 1 font, any other as a
// TrueType font with the widths and descriptor of the face the platform resolves for its name.
// Fonts are not embedded; readers find or substitute the face by name.
#include "filters/KPPDFFilter.h"

#include "filters/KPPDFFilterPrivate.h"
#include "foundation/KPMetaVCL.h"
#include "platform/SysUtils.h"

#include <algorithm>

namespace kp {

namespace {

// The font's face name as PDF names it: without blanks.
std::string PdfFontName(const std::string &Name) {
    std::string name;
    name.reserve(Name.size());
    for (const char ch : Name)
        if (ch != ' ')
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

// Symbol and ZapfDingbats have their own built-in encodings; a text encoding would remap them.
bool HasBuiltInEncoding(std::string_view BaseFont) {
    return SameText(BaseFont, "Symbol") || SameText(BaseFont, "ZapfDingbats");
}

// TrueType fonts carry their style in the base font name.
std::string StyledBaseName(const std::string &FontName, TKPMetaFontStyles Style) {
    const bool bold = Style & 1;
    const bool italic = Style & 2;
    std::string name = FontName;
    if (bold && italic)
        name += ",BoldItalic";
    else if (bold)
        name += ",Bold";
    else if (italic)
        name += ",Italic";
    if (Style & 4)
        name += ",Underline";
    if (Style & 8)
        name += ",StrikeOut";
    return name;
}

// A face without outline metrics (the platform resolves the name to a bitmap or Type 1 face)
// rises no further than this: its ascent is a common one and it is written as Helvetica.
constexpr int FallbackAscent = 905;
constexpr std::string_view FallbackFontName = "Helvetica";

} // namespace

int TKPPDFFilter::GetFontId(const std::string &Name, TKPMetaFontStyles Style) {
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

int TKPPDFFilter::PageFontId(const TKPMetaFont &Font) {
    // The texts of a page name their font by its index in the page's table: the name is looked up
    // when the font changes, not for every text.
    if (Font.GetNameIndex() != FPageFont.NameIndex || Font.GetStyle() != FPageFont.Style)
        FPageFont = {Font.GetNameIndex(), Font.GetStyle(), GetFontId(Font.GetName(), Font.GetStyle())};
    return FPageFont.Id;
}

const TKPPDFFilter::TFontMetricsCache &TKPPDFFilter::FontMetrics(int FontId) {
    TFontMetricsCache &cache = FFontMetrics[FontId - 1];
    if (cache.Known)
        return cache;
    cache.Known = true;
    const TKPPDFFilterFont &font = FFonts[FontId - 1];
    try {
        FontGetMetrics(font.Name, FromMetaFontStyles(font.Style), cache.Metrics);
        cache.Valid = true;
    } catch (const Exception &) {
        cache.Valid = false;
    }
    return cache;
}

int TKPPDFFilter::FontAscent(int FontId) {
    const TFontMetricsCache &cache = FontMetrics(FontId);
    return cache.Valid ? cache.Metrics.FontDescriptor.Ascent : FallbackAscent;
}

void TKPPDFFilter::WriteFonts() {
    for (int i = 1; i <= static_cast<int>(FFonts.size()); ++i)
        WriteFont(i);
}

void TKPPDFFilter::WriteFont(int FontId) {
    const TKPPDFFilterFont &font = FFonts[FontId - 1];
    // A font whose name a damaged page lost is written as the fallback, for a name is required.
    const std::string fontName = PdfFontName(font.Name);
    const bool standard = fontName.empty() || StandardFontIndex(fontName) >= 0;
    const TFontMetricsCache *metrics = standard ? nullptr : &FontMetrics(FontId);
    const bool trueType = metrics != nullptr && metrics->Valid;
    const std::string baseName = trueType                        ? StyledBaseName(fontName, font.Style)
                                 : standard && !fontName.empty() ? fontName
                                                                 : std::string(FallbackFontName);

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
    } else if (FForceASCII) {
        line += "/FirstChar 0/LastChar 255";
    }
    if (!HasBuiltInEncoding(baseName)) {
        if (FFontEncoding == TKPPDFFilterFontEncoding::feMacRomanEncoding)
            line += "/Encoding/MacRomanEncoding";
        else if (FFontEncoding == TKPPDFFilterFontEncoding::feWinAnsiEncoding)
            line += "/Encoding/WinAnsiEncoding";
    }
    WriteLn(line);
    EndObj();
    if (trueType)
        WriteFontDescriptor(descriptor, baseName, metrics->Metrics.FontDescriptor);
}

void TKPPDFFilter::WriteFontDescriptor(int Number, const std::string &BaseName,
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
