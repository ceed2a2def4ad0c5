// Helpers of the PDF filter tests: the independent PDF readers (qpdf and the poppler tools), runs
// of the PDF filter, and a pixel comparison of a rendered PDF page with the page surface's own
// painting.
#pragma once

#include "filters/KPPDFFilter.h"
#include "foundation/KPGraphicStorage.h"
#include "foundation/KPGraphicSurface.h"
#include "foundation/KPUtils.h"
#include "platform/Graphics.h"
#include "platform/SysUtils.h"
#include "tests/filters/FileTestSupport.h"
#include "tests/support/KPTestText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace kp::test {

// qpdf --check passes without warnings.
inline void ExpectValidPdf(const std::string &Path) {
    const TToolResult check = RunTool("qpdf --check " + Quoted(Path));
    EXPECT_EQ(check.ExitCode, 0) << check.Output;
    EXPECT_TRUE(Contains(check.Output, "No syntax or stream encoding errors found")) << check.Output;
}

// The groups of each line of Command's output that matches Row whole; the tool must succeed.
inline std::vector<std::vector<std::string>> ToolRows(const std::string &Command, const std::regex &Row) {
    const TToolResult result = RunTool(Command);
    EXPECT_EQ(result.ExitCode, 0) << result.Output;
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(result.Output);
    std::string line;
    while (std::getline(lines, line)) {
        std::smatch m;
        if (std::regex_match(line, m, Row))
            rows.emplace_back(m.begin(), m.end());
    }
    return rows;
}

// pdfinfo's "Name:   Value" line holds exactly Value.
inline bool HasField(const std::string &Output, const std::string &Name, const std::string &Value) {
    std::istringstream lines(Output);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind(Name + ":", 0) == 0)
            return Trim(line.substr(Name.size() + 1)) == Value;
    return false;
}

// A foreground run over every page of Store, without a progress window.
inline void RunPdf(TKPPDFFilter &Filter, TKPGraphicStorage &Store) {
    Filter.SetShowProgress(false);
    FilterPages(&Store, &Filter, 1, -1, false);
}

inline void SavePdf(TKPGraphicStorage &Store, const std::string &FileName) {
    TKPPDFFilter filter(nullptr);
    filter.SetFileName(FileName);
    RunPdf(filter, Store);
}

// Saves Store as File, which qpdf must find valid; returns File.
inline std::string SaveValidPdf(TKPGraphicStorage &Store, const std::string &File) {
    SavePdf(Store, File);
    ExpectValidPdf(File);
    return File;
}

// Saves a document of Page alone as File, which qpdf must find valid; returns File.
inline std::string SaveOnePage(TKPGraphicSurface *Page, const std::string &File) {
    TOwnedStore owned;
    owned.Store.Add(Page);
    return SaveValidPdf(owned.Store, File);
}

inline std::unique_ptr<TBitmap> PaintPage(TKPGraphicSurface &Page) {
    auto bitmap = std::make_unique<TBitmap>(Page.Width, Page.Height);
    Page.PaintTo(*bitmap->GetCanvas(), Rect(0, 0, Page.Width, Page.Height));
    return bitmap;
}

// Page Number (1-based) of the PDF as pdftoppm renders it at 96 pixels per inch.
inline std::unique_ptr<TBitmap> RenderPdfPage(const std::string &Path, int Number) {
    const std::string prefix = Path + "-page" + IntToStr(Number);
    const TToolResult render =
        RunTool("pdftoppm -r 96 -aa no -aaVector no -png -singlefile -f " + IntToStr(Number) + " -l " +
                IntToStr(Number) + " " + Quoted(Path) + " " + Quoted(prefix));
    if (render.ExitCode != 0) {
        ADD_FAILURE() << render.Output;
        return nullptr;
    }
    TPicture picture;
    picture.LoadFromFile(prefix + ".png");
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->Assign(picture.GetGraphic());
    std::remove((prefix + ".png").c_str());
    return bitmap;
}

inline int ChannelDistance(uint32_t A, uint32_t B) {
    int distance = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        distance = std::max(distance, std::abs(int((A >> shift) & 255) - int((B >> shift) & 255)));
    return distance;
}

// Pixels of Painted that no pixel of Rendered within one pixel comes close to, and the other way
// round: the comparison forgives antialiased edges and half-pixel shifts but not a missing or an
// extra shape, a wrong colour or a shape in the wrong place. Pixels inside Ignore (texts, whose
// fonts may differ) are left out.
inline int CountMismatches(const TBitmap &Painted, const TBitmap &Rendered,
                           const std::vector<TRect> &Ignore = {}) {
    if (Painted.GetWidth() != Rendered.GetWidth() || Painted.GetHeight() != Rendered.GetHeight()) {
        ADD_FAILURE() << "sizes differ: " << Painted.GetWidth() << "x" << Painted.GetHeight() << " and "
                      << Rendered.GetWidth() << "x" << Rendered.GetHeight();
        return -1;
    }
    constexpr int Tolerance = 80;
    const int width = Painted.GetWidth();
    const int height = Painted.GetHeight();
    const auto ignored = [&](int x, int y) {
        for (const TRect &r : Ignore)
            if (r.Contains(Point(x, y)))
                return true;
        return false;
    };
    const auto unmatched = [&](const TBitmap &from, const TBitmap &to, int x, int y) {
        const uint32_t pixel = from.ScanLine(y)[x];
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = x + dx;
                const int ny = y + dy;
                if (nx >= 0 && ny >= 0 && nx < width && ny < height &&
                    ChannelDistance(pixel, to.ScanLine(ny)[nx]) <= Tolerance)
                    return false;
            }
        return true;
    };
    // With KP_PDF_DIFF set to a folder, the two pictures and their differences (red) are kept there.
    const char *diffFolder = std::getenv("KP_PDF_DIFF");
    TBitmap diff(width, height);
    int mismatches = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (!ignored(x, y) &&
                (unmatched(Painted, Rendered, x, y) || unmatched(Rendered, Painted, x, y))) {
                ++mismatches;
                diff.ScanLine(y)[x] = 0xFFFF0000;
            }
    if (diffFolder != nullptr && mismatches > 0) {
        const std::string name =
            std::string(diffFolder) + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        Painted.SaveToPngFile(name + "-painted.png");
        Rendered.SaveToPngFile(name + "-rendered.png");
        diff.SaveToPngFile(name + "-diff.png");
    }
    return mismatches;
}

inline TColor PixelAt(const TBitmap &Bitmap, int X, int Y) {
    const uint32_t p = Bitmap.ScanLine(Y)[X];
    return RGB((p >> 16) & 255, (p >> 8) & 255, p & 255);
}

// Every "N 0 obj" of the file with its offset, as the writer laid them out.
inline std::vector<std::pair<int, size_t>> ObjectOffsets(const std::string &Bytes) {
    std::vector<std::pair<int, size_t>> objects;
    const std::regex header("(^|\r\n)(\\d+) 0 obj");
    for (auto it = std::sregex_iterator(Bytes.begin(), Bytes.end(), header); it != std::sregex_iterator();
         ++it)
        objects.emplace_back(std::stoi((*it)[2]), (*it).position(2));
    return objects;
}

// The object's text from "N 0 obj" to its "endobj".
inline std::string ObjectText(const std::string &Bytes, int Number) {
    const std::string head = IntToStr(Number) + " 0 obj";
    size_t start = Bytes.find("\r\n" + head);
    start = start == std::string::npos ? (Bytes.rfind(head, 0) == 0 ? 0 : std::string::npos) : start + 2;
    if (start == std::string::npos)
        return {};
    const size_t end = Bytes.find("endobj", start);
    return Bytes.substr(start, end == std::string::npos ? std::string::npos : end + 6 - start);
}

} // namespace kp::test
