// Checked little-endian reads and writes shared by the page stream and the page file. Both formats
// come from files that may be damaged or cut short, so every read here refuses a count or length
// that the rest of the stream cannot hold and raises "File is corrupted!" instead of reading past
// the end or allocating for a number it never received.
#pragma once

#include "platform/Classes.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kp {

// The message of every damaged or truncated page stream and page file.
inline constexpr const char *SFileCorrupted = "File is corrupted!";
[[noreturn]] void RaiseFileCorrupted();

// The 18 bytes that open every page stream.
inline constexpr std::string_view SPageStreamHeader{"KPGraphicSurface3\x1A", 18};

int64_t StreamBytesLeft(TStream &Stream);
// Count bytes or "File is corrupted!".
void StreamReadExact(TStream &Stream, void *Buffer, int64_t Count);
uint8_t StreamReadUInt8(TStream &Stream);
int32_t StreamReadInt32(TStream &Stream);
void StreamWriteInt32(TStream &Stream, int32_t Value);
// A count of entries that take at least EntryBytes each: 0 for a count of 0 or less, damage for
// one the rest of the stream cannot hold.
int StreamReadCount(TStream &Stream, int64_t EntryBytes);
// An int32 length and that many bytes; a length of 0 or less gives an empty string.
std::string StreamReadString(TStream &Stream);
void StreamWriteString(TStream &Stream, const std::string &Value);
// A file header: at most 20 bytes, stopping after the byte 0x1A or at the stream's end.
std::string StreamReadHeader(TStream &Stream);

// Int32 fields inside a byte buffer (the legacy page records).
int32_t DecodeInt32(const char *Bytes);
void EncodeInt32(char *Bytes, int32_t Value);

} // namespace kp
