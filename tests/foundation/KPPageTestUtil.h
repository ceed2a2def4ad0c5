// Helpers of the page tests: a builder for little-endian byte fixtures written by hand from the
// formats' field tables, and small page and store makers.
#pragma once

#include "foundation/KPGraphicStorage.h"
#include "foundation/KPGraphicSurface.h"

#include <cstdint>
#include <string>

namespace kp::test {

struct TBytes {
    std::string s;
    TBytes &U8(uint8_t v) {
        s.push_back(static_cast<char>(v));
        return *this;
    }
    TBytes &U16(uint16_t v) { return U8(uint8_t(v)).U8(uint8_t(v >> 8)); }
    TBytes &I32(int32_t v) {
        const auto u = static_cast<uint32_t>(v);
        return U8(uint8_t(u)).U8(uint8_t(u >> 8)).U8(uint8_t(u >> 16)).U8(uint8_t(u >> 24));
    }
    TBytes &Raw(const std::string &v) {
        s += v;
        return *this;
    }
    TBytes &Str(const std::string &v) { return I32(static_cast<int32_t>(v.size())).Raw(v); }
    TBytes &Rect(int l, int t, int r, int b) { return I32(l).I32(t).I32(r).I32(b); }
    TBytes &Color(uint8_t r, uint8_t g, uint8_t b) { return U8(r).U8(g).U8(b); }
    // One page-stream object record: kind, payload length, payload.
    TBytes &Object(uint8_t kind, const TBytes &payload) {
        return U8(kind).I32(static_cast<int32_t>(payload.s.size())).Raw(payload.s);
    }
};

// A 2 x 2 icon with a 32-bit image: directory, one entry, info header, pixels and AND mask.
inline std::string SampleIcoFile() {
    TBytes image;
    image.I32(40).I32(2).I32(4).U16(1).U16(32).I32(0).I32(16).I32(0).I32(0).I32(0).I32(0);
    image.Raw(std::string("\x00\x00\xFF\xFF\x00\xFF\x00\xFF\xFF\x00\x00\xFF\x10\x20\x30\xFF", 16));
    image.Raw(std::string(8, '\0'));
    TBytes file;
    file.U16(0).U16(1).U16(1).U8(2).U8(2).U8(0).U8(0).U16(1).U16(32);
    file.I32(static_cast<int32_t>(image.s.size())).I32(22);
    return file.Raw(image.s).s;
}

inline std::string PageHeaderBytes() {
    return std::string("KPGraphicSurface3\x1A", 18);
}

inline std::string SaveToBytes(const TKPGraphicSurface &page) {
    TStringStream stream;
    page.SaveToStream(stream);
    return stream.DataString();
}

inline std::string SaveToBytes(TKPGraphicStorage &store) {
    TStringStream stream;
    store.SaveToStream(stream);
    return stream.DataString();
}

} // namespace kp::test
