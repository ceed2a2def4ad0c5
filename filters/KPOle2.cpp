// The compound file writer (see KPOle2.h). Every multi-byte number is little-endian; the file is
// the header, the stream's sectors, the allocation table, its continued list when the header's
// 109 places do not suffice, and one directory sector.
#include "filters/KPOle2.h"

#include "filters/KPLittleEndian.h"
#include "foundation/KPUtils.h"
#include "platform/ScopeGuard.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <unistd.h>
#include <vector>

namespace kp {

namespace ole2 {

namespace {

constexpr int64_t EntriesPerSector = SectorSize / 4;
// A continued-list sector ends with the number of the next one.
constexpr int64_t DifatEntriesPerSector = EntriesPerSector - 1;

int64_t DifatSectorsFor(int64_t FatSectors) {
    const int64_t beyond = FatSectors - HeaderFatEntries;
    return beyond <= 0 ? 0 : (beyond + DifatEntriesPerSector - 1) / DifatEntriesPerSector;
}

} // namespace

TLayout LayoutFor(int64_t StreamSize) {
    TLayout layout;
    layout.StreamSectors = (StreamSize + SectorSize - 1) / SectorSize;
    // The table covers every sector of the file, its own and the continued list's included.
    int64_t fat = 1;
    while (EntriesPerSector * fat < layout.StreamSectors + fat + DifatSectorsFor(fat) + 1)
        ++fat;
    layout.FatSectors = fat;
    layout.DifatSectors = DifatSectorsFor(fat);
    layout.DirectorySector = layout.StreamSectors + fat + layout.DifatSectors;
    return layout;
}

} // namespace ole2

namespace {

using namespace ole2;

constexpr size_t CopyChunk = 64 * 1024;

// Writes Out to Stream once it holds a chunk (or at Flush).
class TSectorWriter {
public:
    explicit TSectorWriter(TStream &Stream) : FStream(Stream) {}
    std::string &Buffer() { return FBuffer; }
    void Sent() {
        if (FBuffer.size() >= CopyChunk)
            Flush();
    }
    void Flush() {
        FStream.WriteBuffer(FBuffer.data(), static_cast<int64_t>(FBuffer.size()));
        FBuffer.clear();
    }

private:
    TStream &FStream;
    std::string FBuffer;
};

// The content is made in a temporary file and copied behind the header, padded to whole sectors
// (and to the mini-stream cutoff); gives the stream's recorded size.
int64_t CopyContent(TStream &Stream, const std::function<void(TStream &)> &WriteContent) {
    const std::string name = GetTempFileName();
    const ScopeExit removeTemp([&name] { ::unlink(name.c_str()); });
    TFileStream content(name, TFileMode::fmOpenReadWrite);
    WriteContent(content);
    const int64_t size = content.GetSize();
    const int64_t recorded = std::max(size, MiniStreamCutoff);
    if (recorded > MaxStreamSize)
        throw EWriteError("The stream of " + IntToStr(size) + " bytes is more than a compound file holds");
    content.SetPosition(0);
    std::vector<char> chunk(CopyChunk);
    int64_t copied = 0;
    while (copied < size) {
        const int64_t n = content.Read(chunk.data(), std::min<int64_t>(CopyChunk, size - copied));
        if (n <= 0)
            throw EReadError("Stream read error");
        Stream.WriteBuffer(chunk.data(), n);
        copied += n;
    }
    const int64_t padded = LayoutFor(recorded).StreamSectors * SectorSize;
    const std::string zeros(CopyChunk, '\0');
    for (int64_t left = padded - size; left > 0; left -= static_cast<int64_t>(CopyChunk))
        Stream.WriteBuffer(zeros.data(), std::min<int64_t>(left, CopyChunk));
    return recorded;
}

int32_t SectorNumber(int64_t Sector) {
    return static_cast<int32_t>(Sector);
}

// What the allocation table says of sector Sector.
int32_t FatEntry(const TLayout &Layout, int64_t Sector) {
    const int64_t fatStart = Layout.StreamSectors;
    const int64_t difatStart = fatStart + Layout.FatSectors;
    if (Sector < fatStart)
        return Sector + 1 < fatStart ? SectorNumber(Sector + 1) : EndOfChain;
    if (Sector < difatStart)
        return FatSector;
    if (Sector < Layout.DirectorySector)
        return DifatSector;
    if (Sector == Layout.DirectorySector)
        return EndOfChain;
    return FreeSector;
}

void WriteFat(TSectorWriter &Out, const TLayout &Layout) {
    const int64_t entries = Layout.FatSectors * (SectorSize / 4);
    for (int64_t sector = 0; sector < entries; ++sector) {
        le::PutI32(Out.Buffer(), FatEntry(Layout, sector));
        Out.Sent();
    }
}

// The allocation table sector numbers past the header's 109, 127 a sector, each sector ending with
// the next one's number.
void WriteDifat(TSectorWriter &Out, const TLayout &Layout) {
    int64_t fat = HeaderFatEntries;
    for (int64_t d = 0; d < Layout.DifatSectors; ++d) {
        for (int i = 0; i < SectorSize / 4 - 1; ++i, ++fat)
            le::PutI32(Out.Buffer(),
                       fat < Layout.FatSectors ? SectorNumber(Layout.StreamSectors + fat) : FreeSector);
        const int64_t next = Layout.StreamSectors + Layout.FatSectors + d + 1;
        le::PutI32(Out.Buffer(), d + 1 < Layout.DifatSectors ? SectorNumber(next) : EndOfChain);
        Out.Sent();
    }
}

struct TDirectoryEntry {
    std::u16string Name;
    uint8_t Type = 0;
    uint8_t Colour = 0;
    int32_t Child = FreeSector;
    int32_t Start = 0;
    uint32_t Size = 0;
};

void PutDirectoryEntry(std::string &Out, const TDirectoryEntry &Entry) {
    std::string name;
    le::PutUtf16(name, Entry.Name);
    if (!Entry.Name.empty())
        le::PutU16(name, 0);
    name.resize(64, '\0');
    Out += name;
    le::PutU16(Out, static_cast<uint16_t>(Entry.Name.empty() ? 0 : (Entry.Name.size() + 1) * 2));
    le::PutU8(Out, Entry.Type);
    le::PutU8(Out, Entry.Colour);
    le::PutI32(Out, FreeSector); // left sibling
    le::PutI32(Out, FreeSector); // right sibling
    le::PutI32(Out, Entry.Child);
    Out.append(0x74 - 0x50, '\0'); // class id, state bits, times
    le::PutI32(Out, Entry.Start);
    le::PutU32(Out, Entry.Size);
    le::PutU32(Out, 0);
}

void WriteDirectory(TSectorWriter &Out, const std::u16string &StreamName, int64_t StreamSize) {
    PutDirectoryEntry(Out.Buffer(), {u"Root Entry", 5, 1, 1, EndOfChain, 0});
    PutDirectoryEntry(Out.Buffer(), {StreamName, 2, 1, FreeSector, 0, static_cast<uint32_t>(StreamSize)});
    PutDirectoryEntry(Out.Buffer(), {});
    PutDirectoryEntry(Out.Buffer(), {});
}

std::string Header(const TLayout &Layout) {
    std::string header("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header.append(16, '\0');
    le::PutU16(header, 0x003E);
    le::PutU16(header, 3);
    le::PutU16(header, 0xFFFE);
    le::PutU16(header, 9);
    le::PutU16(header, 6);
    header.append(6, '\0');
    le::PutU32(header, 0);
    le::PutU32(header, static_cast<uint32_t>(Layout.FatSectors));
    le::PutI32(header, SectorNumber(Layout.DirectorySector));
    le::PutU32(header, 0);
    le::PutU32(header, static_cast<uint32_t>(MiniStreamCutoff));
    le::PutI32(header, EndOfChain);
    le::PutU32(header, 0);
    le::PutI32(header,
               Layout.DifatSectors > 0 ? SectorNumber(Layout.StreamSectors + Layout.FatSectors) : EndOfChain);
    le::PutU32(header, static_cast<uint32_t>(Layout.DifatSectors));
    for (int i = 0; i < HeaderFatEntries; ++i)
        le::PutI32(header, i < Layout.FatSectors ? SectorNumber(Layout.StreamSectors + i) : FreeSector);
    return header;
}

} // namespace

void WriteCompoundFile(TStream &Stream, const std::string &StreamName,
                       const std::function<void(TStream &Content)> &WriteContent) {
    const std::u16string name = Utf8ToUtf16(StreamName);
    // A directory entry holds 31 characters and the terminator.
    if (name.empty() || name.size() > 31)
        throw EWriteError("Invalid compound file stream name \"" + StreamName + "\"");
    const int64_t start = Stream.GetPosition();
    const std::string placeholder(SectorSize, '\0');
    Stream.WriteBuffer(placeholder.data(), SectorSize);
    const int64_t size = CopyContent(Stream, WriteContent);
    const TLayout layout = LayoutFor(size);
    TSectorWriter out(Stream);
    WriteFat(out, layout);
    WriteDifat(out, layout);
    WriteDirectory(out, name, size);
    out.Flush();
    const int64_t end = Stream.GetPosition();
    const std::string header = Header(layout);
    Stream.SetPosition(start);
    Stream.WriteBuffer(header.data(), static_cast<int64_t>(header.size()));
    Stream.SetPosition(end);
}

} // namespace kp
