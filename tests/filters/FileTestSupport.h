// Helpers of the filter tests that write files: a temporary folder per test, the independent
// readers run as commands, stores that stay with their test, and pages started as the report
// engine starts them.
#pragma once

#include "foundation/KPGraphicStorage.h"
#include "foundation/KPGraphicSurface.h"
#include "foundation/KPUtils.h"
#include "platform/SysUtils.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace kp::test {

struct TToolResult {
    int ExitCode = -1;
    std::string Output; // standard output and error together
};

inline TToolResult RunTool(const std::string &Command) {
    TToolResult result;
    FILE *pipe = ::popen((Command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return result;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.Output.append(buffer, n);
    const int status = ::pclose(pipe);
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline std::string Quoted(const std::string &Path) {
    return "'" + Path + "'";
}

inline std::string ReadFileBytes(const std::string &Path) {
    std::ifstream in(Path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A folder of its own for each test, removed with everything in it.
class TTempFolder {
public:
    TTempFolder() {
        std::string pattern = IncludeTrailingPathDelimiter(TempDir) + "kpfiltertest-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr)
            FPath = pattern;
    }
    ~TTempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    std::string File(const std::string &Name) const { return FPath + "/" + Name; }
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(FPath))
            names.push_back(entry.path().filename().string());
        return names;
    }

private:
    std::string FPath;
};

// A store that stays with its test: a store without owner frees itself when its last link goes.
struct TOwnedStore {
    TComponent Owner{nullptr};
    TKPGraphicStorage Store{&Owner};
};

inline void WriteFileBytes(const std::string &Path, const std::string &Bytes) {
    std::ofstream out(Path, std::ios::binary);
    out << Bytes;
}

// A page of Width x Height pixels (A4 portrait by default) with a white solid brush and a black
// pen, as the report engine starts a page.
inline TKPGraphicSurface *NewPage(int Width = 794, int Height = 1123, TKPMetaOrientation Orientation = 1) {
    auto *page = new TKPGraphicSurface;
    page->Width = Width;
    page->Height = Height;
    page->SetOrientation(Orientation);
    page->SetPaperWidth(Orientation == 1 ? 210 : 297);
    page->SetPaperHeight(Orientation == 1 ? 297 : 210);
    page->Open();
    return page;
}

// A text in the rectangle Left, Top, Right, Bottom (pixels) of Page, in the page's font.
inline TKPTextObject *AddText(TKPGraphicSurface &Page, int Left, int Top, int Right, int Bottom,
                              const std::string &Text, TKPMetaTextAlignment Alignment = 1,
                              TKPMetaTextLayout Layout = 1) {
    Page.TextRectEx(Rect(Left, Top, Right, Bottom), Left, Top, Text, Alignment, Layout, tfTextRect);
    return dynamic_cast<TKPTextObject *>(Page.GetObjects(Page.GetObjectCount() - 1));
}

// A page of Width x Height pixels with an Arial 10 font.
inline TKPGraphicSurface *TextPage(int Width = 794, int Height = 1123) {
    TKPGraphicSurface *page = NewPage(Width, Height);
    page->GetFont()->SetName("Arial");
    page->GetFont()->SetSize(10);
    return page;
}

} // namespace kp::test
