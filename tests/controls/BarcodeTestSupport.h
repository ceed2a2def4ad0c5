// Shared pieces of the barcode tests: patterns written from the published element widths, an
// encoder set up for one symbology, and zbarimg reading an image file.
#pragma once

#include "controls/KPBarcodeSymbologies.h"
#include "tests/filters/FileTestSupport.h"

#include <string>
#include <string_view>

namespace kp::test {

// Element widths 1-4 (bar first, then alternating) as pattern characters: what the published
// tables give, in the pattern alphabet of the encoders.
inline std::string Bars(std::string_view Widths) {
    std::string out;
    bool bar = true;
    for (const char w : Widths) {
        out += static_cast<char>((bar ? '5' : '0') + (w - '1'));
        bar = !bar;
    }
    return out;
}

inline TKPBarcodeEncoder Encoder(TKPBarcodeType Type, bool CheckSum = false,
                                 TKPBarcodeCheckSumMethod Method = TKPBarcodeCheckSumMethod::cmModule10) {
    TKPBarcodeEncoder e;
    e.BarcodeType = Type;
    e.CheckSum = CheckSum;
    e.CheckSumMethod = Method;
    return e;
}

// What zbarimg reads in File, one "SYMBOLOGY:data" line per code, without the last line end.
inline std::string Decode(const std::string &File, const char *Options = "") {
    const TToolResult result = RunTool(std::string("zbarimg -q --nodbus ") + Options + " " + Quoted(File));
    std::string out = result.Output;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

} // namespace kp::test
