// Helpers of the engine tests: a compact text dump of what a page recorded, one line per object
// (kind, bounds, group and text), and the comparison of a dump with an expected file under
// tests/data/engine. Group ids are process-wide, so a dump numbers them in order of first use on
// the page: "g1" is the first group met, whatever its id. Set KP_UPDATE_DUMPS=1 to write the
// expected files from the current output (then read the changes before committing them).
#pragma once

#include "foundation/KPGraphicObjects.h"
#include "foundation/KPGraphicStorage.h"
#include "foundation/KPGraphicSurface.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace kp::test {

inline const char *DumpKindName(TKPGraphicKind Kind) {
    switch (Kind) {
    case TKPGraphicKind::gkPixel:
        return "pixel";
    case TKPGraphicKind::gkLine:
        return "line";
    case TKPGraphicKind::gkRectangle:
        return "rect";
    case TKPGraphicKind::gkText:
        return "text";
    case TKPGraphicKind::gkFillRect:
        return "fill";
    case TKPGraphicKind::gkEllipse:
        return "ellipse";
    case TKPGraphicKind::gkPolygon:
        return "polygon";
    case TKPGraphicKind::gkPolyline:
        return "polyline";
    case TKPGraphicKind::gkImage:
        return "image";
    case TKPGraphicKind::gkSetClipRect:
        return "clip";
    case TKPGraphicKind::gkResetClipRect:
        return "unclip";
    case TKPGraphicKind::gkNone:
        break;
    }
    return "none";
}

// The text quoted, with quotes, backslashes and line breaks escaped so a dump stays one line each.
inline std::string DumpQuoted(const std::string &Text) {
    std::string out = "\"";
    for (char c : Text) {
        if (c == '"' || c == '\\')
            out += '\\', out += c;
        else if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out + "\"";
}

// One line per object: "text 10,20,60,36 g1 \"Hello\"".
inline std::string DumpPage(const TKPGraphicSurface &Page) {
    std::ostringstream out;
    std::map<int, int> groups;
    for (int i = 0; i < Page.GetObjectCount(); ++i) {
        const TKPGraphicObject *obj = Page.GetObjects(i);
        const auto [it, added] = groups.try_emplace(obj->GroupId, static_cast<int>(groups.size()) + 1);
        const TKPMetaRect &r = obj->BoundsRect;
        out << DumpKindName(obj->GetKind()) << ' ' << r.Left << ',' << r.Top << ',' << r.Right << ','
            << r.Bottom << " g" << it->second;
        if (const auto *text = dynamic_cast<const TKPTextObject *>(obj))
            out << ' ' << DumpQuoted(text->Text);
        out << '\n';
    }
    return out.str();
}

// Every page of a store, each after a line "page <number> <width>x<height>".
inline std::string DumpStore(TKPGraphicStorage &Store) {
    std::string out;
    for (int i = 0; i < Store.GetPageCount(); ++i) {
        const TKPGraphicSurface *page = Store.GetPages(i);
        out += "page " + std::to_string(i + 1) + ' ' + std::to_string(page->Width) + 'x' +
               std::to_string(page->Height) + '\n';
        out += DumpPage(*page);
    }
    return out;
}

inline std::string EngineDataPath(const std::string &Name) {
    return std::string(KP_TEST_DATA_DIR) + "/engine/" + Name;
}

// Compares a dump with the expected file; with KP_UPDATE_DUMPS set, writes the file instead.
inline void ExpectDump(const std::string &Actual, const std::string &FileName) {
    const std::string path = EngineDataPath(FileName);
    if (const char *update = std::getenv("KP_UPDATE_DUMPS"); update && *update) {
        std::ofstream(path, std::ios::binary) << Actual;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "missing expected dump " << path;
    std::ostringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(expected.str(), Actual) << "dump differs from " << path;
}

} // namespace kp::test
