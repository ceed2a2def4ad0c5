// What the PDF filter's sources share: the number, string and name formats they append to the
// lines they build, and the run's records of fonts and images.
#pragma once

#include "filters/KPPDFContent.h"
#include "filters/KPPDFFilter.h"
#include "foundation/KPGraphicObjects.h"
#include "platform/FontPrograms.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kp {

// A page of no size of its own, in a store of none either, is an A4 page.
inline constexpr int DefaultPageWidth = 794;
inline constexpr int DefaultPageHeight = 1123;

// Appends X rounded to four decimals (halves to even), without trailing zeros or a trailing
// point; a value that rounds to zero is "0" whatever its sign, one that is not finite is "0" too,
// and magnitudes are cut at 1e14.
void AppendPdfNumber(std::string &Out, double X);
// Appends the bytes of Text as string-literal content: "(", ")" and "\" escaped, bytes below 32
// and 127 as a backslash and three octal digits.
void AppendPdfString(std::string &Out, std::string_view Text);
// Appends Name as the characters of a PDF name after its "/": bytes outside "!".."~" and the
// delimiters ( ) < > [ ] { } / % # as "#" and two hexadecimal digits; NUL, which no name may
// hold, is left out.
void AppendPdfName(std::string &Out, std::string_view Name);

// A picture already written in this document: its image number, its checksum and its bytes, so
// that two pictures sharing a checksum still get images of their own.
struct TKPImageFile {
    int ImageNumber = 0;
    uint16_t Crc = 0;
    std::string Data;
};

// What the run learnt about a font of its table from the platform's outline metrics, asked once.
struct TKPPDFFilter::TFontMetricsCache {
    bool Known = false;
    // The metrics could be read: a TrueType font with widths and a descriptor.
    bool Valid = false;
    TKPMetaFontMetrics Metrics;
    // The standard font the font is written as (empty for a TrueType font), and its ascent per
    // 1000 units of em.
    std::string StandardName;
    int Ascent = 0;
};

// A face written as a composite font (Type0 over Identity-H, a CIDFontType2 descendant with the
// face's subset embedded): the glyphs the document's texts use, each a CID in order of first use,
// with its width and the characters it stands for. CID 0 is the missing glyph.
struct TKPPDFCompositeFont {
    std::unique_ptr<TFontProgram> Program;
    int ObjectNumber = 0;
    std::vector<uint32_t> Glyphs{0};
    std::vector<int> Widths{0};
    std::vector<std::u32string> Texts{std::u32string()};
    std::unordered_map<uint32_t, uint16_t> Cids;
};

// Consecutive characters of a text that one composite font draws, as its CIDs.
struct TKPPDFCompositeRun {
    int Font = 0;
    std::vector<uint16_t> Cids;
};

// The run's composite fonts, by program, and what each character of each font of the run's font
// table became: its composite font's index and CID.
struct TKPPDFFilter::TCompositeFonts {
    std::vector<std::unique_ptr<TKPPDFCompositeFont>> Fonts;
    std::unordered_map<std::string, int> ByKey;
    // The fonts opened for each face the platform named, by family, weight and slant.
    std::unordered_map<std::string, std::vector<int>> ByFace;
    std::map<std::pair<int, char32_t>, std::pair<int, uint16_t>> Chars;
};

} // namespace kp
