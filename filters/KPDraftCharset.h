// The character tables of dot-matrix printers and how a text's characters are put into one. A
// printer prints bytes through the table it has selected; a character the table lacks must not
// come out as whatever glyph its byte has there, so it becomes a plain letter or sign (an accent
// overwritten or taken out is the draft filter's own choice, see KPDraftFilterPage.cpp).
#pragma once

#include <string>

namespace kp {

// The tables the filter maps into: the IBM PC code pages 437 and 850, Windows 1252, and plain
// ASCII for a printer whose table is not known.
enum class TKPDraftCodePage { cpAscii, cp437, cp850, cp1252 };

// The table a command table's "CodePage" value names ("437", "850", "1252"); anything else is
// ASCII.
TKPDraftCodePage DraftCodePageOf(const std::string &Value);

// The byte of character U in the table, or -1 when the table has none for it. Control characters
// have none, so a text cannot send printer commands.
int DraftCharCode(TKPDraftCodePage Table, char32_t U);

// A plain ASCII letter or sign for U (the letter without its accent, "o" for "\u00f8", "E" for
// the euro sign), or "?" when there is none.
char DraftSubstitute(char32_t U);

} // namespace kp
