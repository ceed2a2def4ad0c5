// Checked reads and writes of the page stream and page file; see KPStreamIO.h.
#include "foundation/KPStreamIO.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace kp {

namespace {
constexpr size_t MaxHeaderBytes = 20;
}

[[noreturn]] void RaiseFileCorrupted() {
    throw Exception(SFileCorrupted);
}

int64_t StreamBytesLeft(TStream &Stream) {
    // The result goes negative when the position lies beyond the end; CheckedCount and
    // CheckedLength then refuse any positive number.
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

namespace {

// A count read as Count, of entries of at least EntryBytes each, with Left bytes after it.
int CheckedCount(int32_t Count, int64_t Left, int64_t EntryBytes) {
    if (Count <= 0)
        return 0;
    // Dividing the bytes left, rather than multiplying the count, cannot overflow. With 10 bytes
    // left and 4-byte entries, 10 / 4 = 2, so a count of 3 is refused. EntryBytes must not be 0.
    if (Count > Left / EntryBytes)
        RaiseFileCorrupted();
    return Count;
}

// A string length read as Length, with Left bytes after it.
size_t CheckedLength(int32_t Length, int64_t Left) {
    if (Length <= 0)
        return 0;
    if (Length > Left)
        RaiseFileCorrupted();
    return static_cast<size_t>(Length);
}

int32_t StringLength(const std::string &Value) {
    // Checked while the length is being worked out, so an oversized string raises before either
    // its length or its bytes are written.
    if (Value.size() > static_cast<size_t>(INT32_MAX))
        throw EWriteError("Stream write error");
    return static_cast<int32_t>(Value.size());
}

} // namespace

int StreamReadCount(TStream &Stream, int64_t EntryBytes) {
    // Read in a statement of its own, so that the bytes left are measured after the count's own
    // four bytes.
    const int32_t count = StreamReadInt32(Stream);
    return CheckedCount(count, StreamBytesLeft(Stream), EntryBytes);
}

std::string StreamReadString(TStream &Stream) {
    const int32_t length = StreamReadInt32(Stream);
    std::string s(CheckedLength(length, StreamBytesLeft(Stream)), '\0');
    StreamReadExact(Stream, s.data(), static_cast<int64_t>(s.size()));
    return s;
}

void StreamWriteString(TStream &Stream, const std::string &Value) {
    StreamWriteInt32(Stream, StringLength(Value));
    if (!Value.empty())
        Stream.WriteBuffer(Value.data(), static_cast<int64_t>(Value.size()));
}

// --- Bytes in memory -------------------------------------------------------------------------

void TKPByteWriter::WriteString(const std::string &Value) {
    WriteInt32(StringLength(Value));
    WriteBytes(Value.data(), Value.size());
}

void TKPByteWriter::Grow(size_t Count) {
    // Doubling keeps the number of reallocations low for many small writes, and the sum covers one
    // large write. With 256 bytes held, position 254 and Count 4, the size becomes max(258, 768) =
    // 768. The surplus is cut off by the writer's destructor.
    FBytes.resize(std::max(FPosition + Count, 2 * FBytes.size() + 256));
}

void TKPByteReader::SetPosition(size_t Value) {
    // Clamping keeps FPosition at or below FLength; BytesLeft subtracts unsigned values and would
    // wrap otherwise.
    FPosition = std::min(Value, FLength);
}

void TKPByteReader::ReadExact(void *Buffer, int64_t Count) {
    if (Count <= 0)
        return;
    if (Count > BytesLeft())
        RaiseFileCorrupted();
    std::memcpy(Buffer, FBytes + FPosition, static_cast<size_t>(Count));
    FPosition += static_cast<size_t>(Count);
}

int TKPByteReader::ReadCount(int64_t EntryBytes) {
    const int32_t count = ReadInt32();
    return CheckedCount(count, BytesLeft(), EntryBytes);
}

std::string TKPByteReader::ReadString() {
    const int32_t stored = ReadInt32();
    const size_t length = CheckedLength(stored, BytesLeft());
    std::string s(FBytes + FPosition, length);
    FPosition += length;
    return s;
}

TKPByteReader TKPByteReader::ReadWindow(int64_t Length) {
    if (Length < 0 || Length > BytesLeft())
        RaiseFileCorrupted();
    // The window shares the bytes without owning them, so they must outlive it. Its own length
    // stops reads at its end, and this reader moves past the whole window however little of it is
    // read.
    const TKPByteReader window(FBytes + FPosition, static_cast<size_t>(Length));
    FPosition += static_cast<size_t>(Length);
    return window;
}

void ReadStreamBytes(TStream &Stream, const std::function<void(TKPByteReader &)> &Read) {
    const int64_t start = Stream.GetPosition();
    const int64_t size = Stream.GetSize();
    const auto left = static_cast<size_t>(std::max<int64_t>(size - start, 0));
    // A memory stream's bytes are read in place; any other stream's are copied first.
    std::string copy;
    const char *bytes = nullptr;
    if (auto *memory = dynamic_cast<TMemoryStream *>(&Stream)) {
        // A start beyond the end is held at the end, where left is 0.
        bytes = memory->Memory() + std::min(start, size);
    } else {
        copy.resize(left);
        StreamReadExact(Stream, copy.data(), static_cast<int64_t>(left));
        bytes = copy.data();
    }
    TKPByteReader reader(bytes, left);
    Read(reader);
    // Copying moved the stream to its end, so the position is set from what Read consumed: start
    // 100 and 40 bytes taken give 140. An exception from Read skips this step.
    Stream.SetPosition(start + static_cast<int64_t>(reader.GetPosition()));
}

std::string StreamReadHeader(TStream &Stream) {
    std::string header;
    char c = 0;
    // A short or empty stream raises nothing here; the caller gets whatever bytes there were.
    while (header.size() < MaxHeaderBytes && Stream.Read(&c, 1) == 1) {
        header.push_back(c);
        if (c == '\x1A')
            break;
    }
    return header;
}

} // namespace kp
