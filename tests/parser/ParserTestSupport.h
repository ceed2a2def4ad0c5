// Helpers shared by the expression parser's tests: comparing variant results and catching the
// parser's silent abort with its message.
#pragma once

#include "platform/SysUtils.h"
#include "platform/Variants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

namespace kp::parsertest {

inline std::string Show(const TVariant &v) {
    return v.TypeName() + " " + VarToStr(v);
}

// Numbers compare by value whatever their kind; everything else by kind and payload.
inline ::testing::AssertionResult SameValue(const TVariant &actual, const TVariant &expected) {
    if (expected.IsNumeric() && actual.IsNumeric()) {
        if (std::fabs(actual.AsDouble() - expected.AsDouble()) <=
            1e-12 * std::max(1.0, std::fabs(expected.AsDouble())))
            return ::testing::AssertionSuccess();
    } else if (actual.Identical(expected)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got " << Show(actual) << ", expected " << Show(expected);
}

// The message of the parser's silent abort raised by f, or a note that none came.
template <typename F> std::string AbortMessage(F f) {
    try {
        f();
    } catch (const EAbort &e) {
        return e.Message;
    } catch (const std::exception &e) {
        return std::string("other exception: ") + e.what();
    }
    return "no exception";
}

} // namespace kp::parsertest
