// Checked little-endian reads and writes shared by the page stream and the page file. Both formats
// come from files that may be damaged or cut short, so every read here refuses a count or length
// that the rest of the stream cannot hold and raises "File is corrupted!" instead of reading past
// the end or allocating for a number it never received.
#pragma once

#include "platform/Classes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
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

// The same fields appended to bytes in memory: a page stream is built whole and written at once,
// not field by field through a stream.
class TKPByteWriter {
public:
    explicit TKPByteWriter(std::string &Bytes) : FBytes(Bytes) {}
    void WriteUInt8(uint8_t Value) { FBytes.push_back(static_cast<char>(Value)); }
    void WriteUInt16(uint16_t Value);
    void WriteInt32(int32_t Value);
    void WriteBytes(const void *Data, size_t Count) { FBytes.append(static_cast<const char *>(Data), Count); }
    // An int32 length and the bytes; a string longer than an int32 holds raises EWriteError.
    void WriteString(const std::string &Value);
    size_t GetPosition() const { return FBytes.size(); }
    // Overwrites the int32 at At, written before.
    void PatchInt32(size_t At, int32_t Value) { EncodeInt32(FBytes.data() + At, Value); }

private:
    std::string &FBytes;
};

// Checked reads of the same fields from bytes in memory, which the reader does not own: a read
// past the end, a count or a length that the bytes left cannot hold raise "File is corrupted!",
// as the stream reads above do.
class TKPByteReader {
public:
    TKPByteReader(const char *Bytes, size_t Length) : FBytes(Bytes), FLength(Length) {}
    size_t GetPosition() const { return FPosition; }
    void SetPosition(size_t Value);
    int64_t BytesLeft() const { return static_cast<int64_t>(FLength - FPosition); }
    void ReadExact(void *Buffer, int64_t Count);
    uint8_t ReadUInt8();
    uint16_t ReadUInt16();
    int32_t ReadInt32();
    int ReadCount(int64_t EntryBytes);
    std::string ReadString();
    // A reader over the next Length bytes, which this reader then passes.
    TKPByteReader ReadWindow(int64_t Length);

private:
    const char *FBytes;
    size_t FLength;
    size_t FPosition = 0;
};

// The whole of Stream from its position on as one reader: Read gets a reader over those bytes (in
// place for a memory stream), and the stream is left after the bytes that Read took.
void ReadStreamBytes(TStream &Stream, const std::function<void(TKPByteReader &)> &Read);

} // namespace kp
