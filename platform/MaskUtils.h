// Edit masks, as the framework's data controls and report texts shape values with them: a mask
// such as "!(999) 000-0000;0;_" places the characters of a value into input slots between literal
// characters. Only the formatting of a finished value is needed here (FormatMaskText); editing
// through a mask belongs to edit controls.
#pragma once

#include <string>
#include <string_view>

namespace kp {

// The value shaped by the mask. Slots: L l A a C c 0 9 # (required and optional letters, letters
// or digits, any characters, digits, digits or signs); literals: any other character, "\" taking
// the next one literally, ":" and "/" the time and date separators; directives ("!" fills from the
// right, ">" "<" change case while editing) take no place. After the mask, ";0" says the value
// holds no literals (they are inserted), ";1" or nothing that it holds them in place (missing
// ones are inserted and short segments padded); a third field names the editor's blank. Unfilled
// slots become blanks. Characters of the value beyond the mask are kept at its end.
std::string FormatMaskText(std::string_view EditMask, std::string_view Value);

} // namespace kp
