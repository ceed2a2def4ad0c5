// What the benchmarks share: the process's peak resident memory, from the kernel's own account; a
// stopwatch; file sizes and the time a plain write of a file's bytes takes; for the filter
// benchmarks, listing pages as the report engine lays them out (a page header, 50 rows of five
// texts and a page footer); and the command line.
#pragma once

#include "foundation/KPGraphicStorage.h"
#include "foundation/KPGraphicSurface.h"
#include "foundation/KPUtils.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace bench {

// Peak resident set size in KiB; -1 when the kernel does not say.
inline long PeakResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// Wall time, and the processor time the process spent meanwhile: on a machine that other work
// shares, the second says what the run itself cost.
class TStopwatch {
public:
    double Seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - FStart).count();
    }
    double CpuSeconds() const { return ProcessCpuSeconds() - FCpuStart; }

private:
    static double ProcessCpuSeconds() {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    }

    std::chrono::steady_clock::time_point FStart = std::chrono::steady_clock::now();
    double FCpuStart = ProcessCpuSeconds();
};

inline int64_t FileSize(const std::string &FileName) {
    std::ifstream in(FileName, std::ios::binary | std::ios::ate);
    return in ? static_cast<int64_t>(in.tellg()) : -1;
}

// The time to write Size bytes as one plain file in blocks, the floor any writer of that file has:
// into the page cache, or (Synced) until they are on the disk.
inline double PlainWriteSeconds(const std::string &FileName, int64_t Size, bool Synced) {
    const std::vector<char> block(1 << 18, 'x');
    TStopwatch watch;
    FILE *file = std::fopen(FileName.c_str(), "wb");
    if (file == nullptr)
        return 0;
    for (int64_t left = Size; left > 0; left -= static_cast<int64_t>(block.size()))
        std::fwrite(block.data(), 1, static_cast<size_t>(std::min<int64_t>(left, block.size())), file);
    std::fflush(file);
    if (Synced)
        ::fsync(::fileno(file));
    std::fclose(file);
    const double seconds = watch.Seconds();
    std::remove(FileName.c_str());
    return seconds;
}

constexpr int RowsPerPage = 50;
constexpr int RowHeight = 18;

inline void SetFont(kp::TKPGraphicSurface &Page, int Size, kp::TFontStyles Style) {
    Page.GetFont()->SetName("Arial");
    Page.GetFont()->SetSize(Size);
    Page.GetFont()->SetStyle(Style);
}

// One listing page as the report engine lays it out: header band with title and rule, detail
// rows (code, name and city left-aligned, quantity and amount right-aligned), footer band.
inline kp::TKPGraphicSurface *ListingPage(int PageNumber, int FirstRow, int Rows) {
    using namespace kp;
    auto *page = new TKPGraphicSurface;
    page->Width = 794;
    page->Height = 1123;
    page->SetPaperWidth(210);
    page->SetPaperHeight(297);
    SetFont(*page, 14, {TFontStyle::fsBold});
    page->TextRect(Rect(40, 30, 754, 56), 40, 30, "Customer listing");
    page->GetPen()->SetWidth(1);
    page->MoveTo(40, 60);
    page->LineTo(754, 60);
    SetFont(*page, 9, {});
    for (int i = 0; i < Rows; ++i) {
        const int row = FirstRow + i;
        const int top = 70 + i * RowHeight;
        const int bottom = top + RowHeight;
        page->TextRectEx(Rect(40, top, 120, bottom), 40, top, "C" + IntToStr(100000 + row), 1, 1, tfTextRect);
        page->TextRectEx(Rect(120, top, 360, bottom), 120, top, "Customer name number " + IntToStr(row), 1, 1,
                         tfTextRect);
        page->TextRectEx(Rect(360, top, 520, bottom), 360, top, "City " + IntToStr(row % 977), 1, 1,
                         tfTextRect);
        page->TextRectEx(Rect(520, top, 620, bottom), 520, top, IntToStr(row % 1000), 2, 1, tfTextRect);
        page->TextRectEx(Rect(620, top, 754, bottom), 620, top,
                         IntToStr(row * 37 % 100000) + "." + IntToStr(10 + row % 90), 2, 1, tfTextRect);
    }
    page->MoveTo(40, 1070);
    page->LineTo(754, 1070);
    page->TextRectEx(Rect(40, 1075, 754, 1095), 40, 1075, "Page " + IntToStr(PageNumber), 2, 1, tfTextRect);
    return page;
}

// A store (owned by Owner) of listing pages for Rows rows; Pages is their number.
inline kp::TKPGraphicStorage *ListingStore(kp::TComponent &Owner, int Rows, int &Pages) {
    auto *store = new kp::TKPGraphicStorage(&Owner);
    store->SetPaperWidth(210);
    store->SetPaperHeight(297);
    Pages = 0;
    for (int row = 0; row < Rows; row += RowsPerPage)
        store->Add(ListingPage(++Pages, row, std::min(RowsPerPage, Rows - row)));
    return store;
}

// The benchmarks' command line, "[rows ...] [--out folder]": Run for each row count (Defaults when
// none is given) with the folder (the temporary folder by default). With OwnProcess each count runs
// in a process of its own, so that each peak resident memory is that run's.
inline int RunForRows(int argc, char **argv, std::vector<int> Defaults, const char *Name,
                      bool (*Run)(int Rows, const std::string &Folder), bool OwnProcess = false) {
    std::vector<int> rows;
    std::string folder = kp::TempDir;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            folder = argv[++i];
        else
            rows.push_back(std::atoi(argv[i]));
    }
    if (rows.empty())
        rows = std::move(Defaults);
    const auto runOne = [&](int Count) {
        try {
            return Run(Count, folder);
        } catch (const std::exception &e) {
            std::cerr << Name << ": " << e.what() << "\n";
            return false;
        }
    };
    for (const int count : rows) {
        bool ok = false;
        if (OwnProcess) {
            std::cout.flush();
            const pid_t child = fork();
            if (child == 0)
                _exit(runOne(count) ? 0 : 1);
            int status = 0;
            ok = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
                 WEXITSTATUS(status) == 0;
        } else {
            ok = runOne(count);
        }
        if (!ok) {
            std::cerr << Name << ": no file written for " << count << " rows\n";
            return 1;
        }
    }
    return 0;
}

} // namespace bench
