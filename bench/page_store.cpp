// Page store benchmark: adds 100,000 pages of 60 texts each to a store, reads them all back in
// order and saves the page file, reporting pages per second for each step and the peak resident
// memory, which the five-page cache must keep bounded whatever the number of pages.
//
//   page_store [pages] [output folder]
#include "BenchSupport.h"
#include "foundation/KPMetaFile.h"
#include "foundation/KPUtils.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

namespace {

constexpr int TextsPerPage = 60;

using bench::TStopwatch;

void Report(const char *Step, int Pages, double Seconds) {
    std::cout << Step << ": " << Pages << " pages in " << Seconds << " s, "
              << static_cast<long>(Pages / Seconds) << " pages/s, peak RSS "
              << bench::PeakResidentKiB() / 1024 << " MiB\n";
}

kp::TKPGraphicSurface *MakePage(int Number) {
    auto *page = new kp::TKPGraphicSurface;
    page->Width = 794;
    page->Height = 1123;
    page->SetPaperWidth(210);
    page->SetPaperHeight(297);
    for (int i = 0; i < TextsPerPage; ++i)
        page->TextRect(kp::Rect(40, 40 + i * 17, 750, 56 + i * 17), 40, 40 + i * 17,
                       "Page " + kp::IntToStr(Number) + ", line " + kp::IntToStr(i) + ": quantity and price");
    return page;
}

} // namespace

int main(int argc, char **argv) {
    const int pages = argc > 1 ? std::atoi(argv[1]) : 100000;
    const std::string outDir = argc > 2 ? argv[2] : kp::TempDir;
    kp::TKPGraphicStorage store;

    TStopwatch add;
    for (int i = 0; i < pages; ++i)
        store.Add(MakePage(i));
    Report("add", pages, add.Seconds());

    TStopwatch read;
    long objects = 0;
    for (int i = 0; i < pages; ++i)
        objects += store.GetPages(i)->GetObjectCount();
    Report("read in order", pages, read.Seconds());
    if (objects != static_cast<long>(pages) * TextsPerPage) {
        std::cerr << "page_store: read " << objects << " objects back\n";
        return 1;
    }

    const std::string fileName =
        kp::IncludeTrailingPathDelimiter(outDir) + "page_store_bench" + kp::PageFileExt;
    TStopwatch save;
    store.SaveToFile(fileName);
    Report("save page file", pages, save.Seconds());
    kp::DeleteFile(fileName);
    std::cout << "peak resident memory: " << bench::PeakResidentKiB() / 1024 << " MiB (goal: under 64 MiB)\n";
    return 0;
}
