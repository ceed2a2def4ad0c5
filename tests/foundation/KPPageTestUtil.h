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
