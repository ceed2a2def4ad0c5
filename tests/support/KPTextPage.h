// Test support: a recorded page of 200 by 300 pixels holding one text, for the viewer and the
// preview window to show and search.
#pragma once

#include "foundation/KPGraphicSurface.h"

#include <string>

namespace kp::test {

inline TKPGraphicSurface *TextPage(const std::string &Text) {
    auto *page = new TKPGraphicSurface;
    page->Width = 200;
    page->Height = 300;
    NewGroupId();
    page->TextOut(10, 10, Text);
    return page;
}

} // namespace kp::test
