// Little-endian numbers and UTF-16 text appended to a byte string: the building blocks of the
// binary records the XLS filter writes (BIFF8 records and the compound file around them).
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

namespace kp::le {

inline void PutU8(std::string &Out, uint8_t Value) {
    Out += static_cast<char>(Value);
}

inline void PutU16(std::string &Out, uint16_t Value) {
    Out += static_cast<char>(Value & 0xFF);
    Out += static_cast<char>(Value >> 8);
}

inline void PutU32(std::string &Out, uint32_t Value) {
    PutU16(Out, static_cast<uint16_t>(Value & 0xFFFF));
    PutU16(Out, static_cast<uint16_t>(Value >> 16));
}

inline void PutI32(std::string &Out, int32_t Value) {
    PutU32(Out, static_cast<uint32_t>(Value));
}

inline void PutF64(std::string &Out, double Value) {
    const auto bits = std::bit_cast<uint64_t>(Value);
    PutU32(Out, static_cast<uint32_t>(bits & 0xFFFFFFFFu));
    PutU32(Out, static_cast<uint32_t>(bits >> 32));
}

inline void PutUtf16(std::string &Out, std::u16string_view Text) {
    for (const char16_t unit : Text)
        PutU16(Out, static_cast<uint16_t>(unit));
}

// Overwrites the 16 or 32 bits at Offset.
inline void SetU16(std::string &Out, size_t Offset, uint16_t Value) {
    Out[Offset] = static_cast<char>(Value & 0xFF);
    Out[Offset + 1] = static_cast<char>(Value >> 8);
}

inline void SetU32(std::string &Out, size_t Offset, uint32_t Value) {
    SetU16(Out, Offset, static_cast<uint16_t>(Value & 0xFFFF));
    SetU16(Out, Offset + 2, static_cast<uint16_t>(Value >> 16));
}

} // namespace kp::le
