// Checked little-endian reads and writes shared by the page stream and the page file. Both formats
// come from files that may be damaged or cut short, so every read here refuses a count or length
// that the rest of the stream cannot hold and raises "File is corrupted!" instead of reading past
// the end or allocating for a number it never received.
#pragma once

#include "platform/Classes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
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

// Int32 fields inside a byte buffer (the legacy page records, the page streams in memory).
inline int32_t DecodeInt32(const char *Bytes) {
    const auto *u = reinterpret_cast<const uint8_t *>(Bytes);
    return static_cast<int32_t>(uint32_t(u[0]) | (uint32_t(u[1]) << 8) | (uint32_t(u[2]) << 16) |
                                (uint32_t(u[3]) << 24));
}
inline void EncodeInt32(char *Bytes, int32_t Value) {
    const auto u = static_cast<uint32_t>(Value);
    for (int i = 0; i < 4; ++i)
        Bytes[i] = static_cast<char>(u >> (8 * i));
}

// The same fields appended to bytes in memory: a page stream is built whole and written at once,
// not field by field through a stream. The string grows in steps and gets its final size when the
// writer goes.
class TKPByteWriter {
public:
    explicit TKPByteWriter(std::string &Bytes) : FBytes(Bytes), FPosition(Bytes.size()) {}
    ~TKPByteWriter() { FBytes.resize(FPosition); }
    TKPByteWriter(const TKPByteWriter &) = delete;
    TKPByteWriter &operator=(const TKPByteWriter &) = delete;
    void WriteUInt8(uint8_t Value) { *Room(1) = static_cast<char>(Value); }
    void WriteUInt16(uint16_t Value) {
        char *at = Room(2);
        at[0] = static_cast<char>(Value);
        at[1] = static_cast<char>(Value >> 8);
    }
    void WriteInt32(int32_t Value) { EncodeInt32(Room(4), Value); }
    void WriteBytes(const void *Data, size_t Count) {
        if (Count > 0)
            std::memcpy(Room(Count), Data, Count);
    }
    // An int32 length and the bytes; a string longer than an int32 holds raises EWriteError.
    void WriteString(const std::string &Value);
    size_t GetPosition() const { return FPosition; }
    // Overwrites the int32 at At, written before.
    void PatchInt32(size_t At, int32_t Value) { EncodeInt32(FBytes.data() + At, Value); }

private:
    char *Room(size_t Count) {
        if (FBytes.size() - FPosition < Count)
            Grow(Count);
        char *at = FBytes.data() + FPosition;
        FPosition += Count;
        return at;
    }
    void Grow(size_t Count);

    std::string &FBytes;
    size_t FPosition;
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
    uint8_t ReadUInt8() {
        if (FPosition >= FLength)
            RaiseFileCorrupted();
        return static_cast<uint8_t>(FBytes[FPosition++]);
    }
    uint16_t ReadUInt16() {
        if (BytesLeft() < 2)
            RaiseFileCorrupted();
        const auto *u = reinterpret_cast<const uint8_t *>(FBytes + FPosition);
        FPosition += 2;
        return static_cast<uint16_t>(u[0] | (u[1] << 8));
    }
    int32_t ReadInt32() {
        if (BytesLeft() < 4)
            RaiseFileCorrupted();
        const int32_t value = DecodeInt32(FBytes + FPosition);
        FPosition += 4;
        return value;
    }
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
