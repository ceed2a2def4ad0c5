// The compound file (OLE2 structured storage, version 3, 512-byte sectors) that carries the XLS
// filter's workbook: a root storage holding one stream. The stream is produced first into a
// temporary file, then copied sector by sector behind the header and followed by the file
// allocation table and the directory.
//
// A stream shorter than the mini-stream cutoff (4096 bytes) is padded with zero bytes to the
// cutoff: readers look for shorter streams in a mini stream, which this writer does not make, and
// the record stream it carries ends before the padding. A stream whose allocation table needs
// more sectors than the header lists continues the list in further sectors (DIFAT).
#pragma once

#include "platform/Classes.h"

#include <cstdint>
#include <functional>
#include <string>

namespace kp {

namespace ole2 {

constexpr int SectorSize = 512;
constexpr int64_t MiniStreamCutoff = 4096;
// Sector numbers.
constexpr int32_t FreeSector = -1;
constexpr int32_t EndOfChain = -2;
constexpr int32_t FatSector = -3;
constexpr int32_t DifatSector = -4;
// Allocation table sector numbers the header itself lists.
constexpr int HeaderFatEntries = 109;
// A version 3 file records a stream's size in 32 bits.
constexpr int64_t MaxStreamSize = 0xFFFFFFFFll;

// Where the parts of a compound file go for a stream of StreamSize bytes (after padding).
struct TLayout {
    int64_t StreamSectors = 0; // sectors 0 to StreamSectors - 1
    int64_t FatSectors = 0;    // then the allocation table
    int64_t DifatSectors = 0;  // then the continued list of allocation table sectors
    int64_t DirectorySector = 0;
};
TLayout LayoutFor(int64_t StreamSize);

} // namespace ole2

// Writes a compound file at Stream's position whose root storage holds one stream named
// StreamName, with the bytes WriteContent writes into the stream it is given (a temporary file,
// positioned at 0, deleted afterwards whatever happens). Raises EWriteError for content beyond
// what the format records.
void WriteCompoundFile(TStream &Stream, const std::string &StreamName,
                       const std::function<void(TStream &Content)> &WriteContent);

} // namespace kp
