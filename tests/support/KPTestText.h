// Assertions on texts: whether a text holds a part, failing with the part and the text itself
// (cut to its first few thousand characters) rather than with two positions.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace kp {

inline std::string ShownText(std::string_view Text) {
    constexpr size_t Most = 4000;
    if (Text.size() <= Most)
        return std::string(Text);
    return std::string(Text.substr(0, Most)) + "... (" + std::to_string(Text.size()) + " bytes)";
}

inline testing::AssertionResult Contains(std::string_view Text, std::string_view Part) {
    if (Text.find(Part) != std::string_view::npos)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "\"" << Part << "\" is not in:\n" << ShownText(Text);
}

inline testing::AssertionResult Lacks(std::string_view Text, std::string_view Part) {
    const size_t at = Text.find(Part);
    if (at == std::string_view::npos)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "\"" << Part << "\" is at " << at << " of:\n" << ShownText(Text);
}

inline testing::AssertionResult Contains(std::string_view Text, char Part) {
    return Contains(Text, std::string_view(&Part, 1));
}

inline testing::AssertionResult Lacks(std::string_view Text, char Part) {
    return Lacks(Text, std::string_view(&Part, 1));
}

} // namespace kp
