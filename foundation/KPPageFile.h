// The page file: a prepared report saved without its data, for preview, printing or export later.
// The page store writes and reads it in one of three layouts chosen by its FileVersion: version 3
// holds the store's own page streams verbatim; versions 1 and 2 are older layouts with a fixed
// 120-byte record per drawing operation, converted to and from page streams on the fly. Every
// count, length, offset and index read from a file is checked against the bytes the file holds: a
// damaged file raises "File is corrupted!" (or the header message) and never leaves a half-filled
// store behind.
#pragma once

#include "foundation/KPGraphicSurface.h"
#include "platform/Classes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kp {

class TKPGraphicStorage;

// The default extension of page files.
inline constexpr const char *PageFileExt = ".qdx";

// The store's page file steps (the store's SaveToStream and LoadFromStream call these).
struct TKPPageFile {
    // Versions 1 and 2 hold bitmaps and icons only: a store with another picture, or a damaged
    // one, raises before anything is written.
    static void Save(TKPGraphicStorage &Storage, TStream &Stream);
    // Fills a store that the caller has cleared; a failure leaves it for the caller to clear.
    static void Load(TKPGraphicStorage &Storage, TStream &Stream);
};

// The offset table of a version-3 file: each page record's position from the file's start, when
// the first record starts at FirstRecord and the records hold page streams of these lengths (each
// record adds its 4-byte length field). Raises when an offset would not fit the table's 32-bit
// fields, before anything is written.
std::vector<int32_t> PageFileOffsets(int64_t FirstRecord, const std::vector<int32_t> &Lengths);

// A page in the layout of versions 1 and 2: size, string table, 120-byte records. Raises for a
// picture these layouts cannot hold (one of another kind than bitmap or icon, or damaged).
void WriteLegacyPage(const TKPGraphicSurface &Page, TStream &Stream);
// Reads one legacy page into Page (whose page macros the caller sets), adding its objects.
void ReadLegacyPage(TStream &Stream, TKPGraphicSurface &Page);

} // namespace kp
