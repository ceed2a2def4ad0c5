// Edit-mask formatting of finished values: literals inserted or kept, padding, reverse filling,
// escaped literals and the mask's fields.
#include "platform/MaskUtils.h"

#include <gtest/gtest.h>

namespace kp {
namespace {

TEST(MaskUtilsTest, FormatsValuesThroughMasks) {
    const struct {
        const char *Mask;
        const char *Value;
        const char *Expected;
    } cases[] = {
        {"(999) 000-0000;0;_", "5551234567", "(555) 123-4567"}, // literals inserted
        {"000-000;0", "12", "12 -   "},                         // short values padded with blanks
        {"000-000;0", "1234567", "123-4567"},                   // extra characters kept
        {"!000-000;0", "12345", " 12-345"},                     // filled from the right
        {"00/00/0000;1;_", "05/01/2024", "05/01/2024"},         // literals already in place
        {"00/00/0000;1;_", "5/1/2024", "5 /1 /2024"},           // short segments padded
        {"00/00/0000", "05012024", "05/01/2024"},               // missing literals inserted
        {"\\A\\B-00;0", "12", "AB-12"},                         // escaped mask characters
        {">LL:00;0", "ab12", "ab:12"},                          // directives take no place
        {"", "as is", "as is"},
        {"000;0", "", "   "},
        {"AAA;0", "éüx", "éüx"}, // whole UTF-8 characters fill the slots
    };
    for (const auto &k : cases)
        EXPECT_EQ(k.Expected, FormatMaskText(k.Mask, k.Value)) << k.Mask << " / " << k.Value;
}

} // namespace
} // namespace kp
