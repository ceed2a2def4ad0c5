// What the PDF filter's sources share: the number, string and name formats they append to the
// lines they build, and the run's records of fonts and images.
#pragma once

#include "filters/KPPDFContent.h"
#include "filters/KPPDFFilter.h"
#include "foundation/KPGraphicObjects.h"

#include <cstdint>
#include <string>
#include <string_view>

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
// delimiters ( ) < > [ ] { } / % # as "#" and two hexadecimal digits.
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
};

} // namespace kp
