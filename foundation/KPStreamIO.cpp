// Checked reads and writes of the page stream and page file; see KPStreamIO.h.
#include "foundation/KPStreamIO.h"

#include <climits>

namespace kp {

namespace {
constexpr size_t MaxHeaderBytes = 20;
}

[[noreturn]] void RaiseFileCorrupted() {
    throw Exception(SFileCorrupted);
}

int64_t StreamBytesLeft(TStream &Stream) {
    return Stream.GetSize() - Stream.GetPosition();
}

void StreamReadExact(TStream &Stream, void *Buffer, int64_t Count) {
    if (Count > 0 && Stream.Read(Buffer, Count) != Count)
        RaiseFileCorrupted();
}

uint8_t StreamReadUInt8(TStream &Stream) {
    uint8_t value = 0;
    StreamReadExact(Stream, &value, 1);
    return value;
}

int32_t DecodeInt32(const char *Bytes) {
    const auto *u = reinterpret_cast<const uint8_t *>(Bytes);
    return static_cast<int32_t>(uint32_t(u[0]) | (uint32_t(u[1]) << 8) | (uint32_t(u[2]) << 16) |
                                (uint32_t(u[3]) << 24));
}

void EncodeInt32(char *Bytes, int32_t Value) {
    const auto u = static_cast<uint32_t>(Value);
    for (int i = 0; i < 4; ++i)
        Bytes[i] = static_cast<char>(u >> (8 * i));
}

int32_t StreamReadInt32(TStream &Stream) {
    char b[4];
    StreamReadExact(Stream, b, 4);
    return DecodeInt32(b);
}

void StreamWriteInt32(TStream &Stream, int32_t Value) {
    char b[4];
    EncodeInt32(b, Value);
    Stream.WriteBuffer(b, 4);
}

int StreamReadCount(TStream &Stream, int64_t EntryBytes) {
    const int32_t count = StreamReadInt32(Stream);
    if (count <= 0)
        return 0;
    if (count > StreamBytesLeft(Stream) / EntryBytes)
        RaiseFileCorrupted();
    return count;
}

std::string StreamReadString(TStream &Stream) {
    const int32_t length = StreamReadInt32(Stream);
    if (length <= 0)
        return {};
    if (length > StreamBytesLeft(Stream))
        RaiseFileCorrupted();
    std::string s(static_cast<size_t>(length), '\0');
    StreamReadExact(Stream, s.data(), length);
    return s;
}

void StreamWriteString(TStream &Stream, const std::string &Value) {
    if (Value.size() > static_cast<size_t>(INT32_MAX))
        throw EWriteError("Stream write error");
    StreamWriteInt32(Stream, static_cast<int32_t>(Value.size()));
    if (!Value.empty())
        Stream.WriteBuffer(Value.data(), static_cast<int64_t>(Value.size()));
}

std::string StreamReadHeader(TStream &Stream) {
    std::string header;
    char c = 0;
    while (header.size() < MaxHeaderBytes && Stream.Read(&c, 1) == 1) {
        header.push_back(c);
        if (c == '\x1A')
            break;
    }
    return header;
}

} // namespace kp
