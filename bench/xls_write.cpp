// XLS benchmark: fills a page store with listing pages (a page header, 50 rows of five texts and
// a page footer per page) for a number of rows, writes the store as an XLS workbook (one worksheet
// a page, numbers found among the texts) and reports the time to write it, the file's size and the
// peak resident memory. The workbook model holds every page until the end of the run, so memory
// grows with the rows; the time should grow with them in proportion. Then one page of 10,000
// texts (2,000 rows of five) is written alone: placing a page's texts into cells should cost about
// n log n, so this page takes about as long as 200 pages of 50 rows.
//
//   xls_write [rows ...] [--out folder]        (rows default to 10000 and 100000)
#include "BenchSupport.h"
#include "filters/KPXLSFilter.h"
#include "foundation/KPGraphicStorage.h"
#include "foundation/KPUtils.h"

#include <cstdio>
#include <iostream>
#include <string>

namespace {

using namespace bench;

// Writes Store into the folder as a workbook (numbers found among the texts); gives the file's
// size and the time the run took.
int64_t WriteTimed(kp::TComponent &Owner, kp::TKPGraphicStorage *Store, const std::string &Folder,
                   double &Seconds) {
    using namespace kp;
    const std::string fileName = IncludeTrailingPathDelimiter(Folder) + "xls_write_bench.xls";
    TKPXLSFilter filter(&Owner);
    filter.SetFileName(fileName);
    filter.SetShowProgress(false);
    filter.SetOptions({TKPXLSFilterOption::foFindValueCells});
    TStopwatch write;
    FilterPages(Store, &filter, 1, -1, false);
    Seconds = write.Seconds();
    const int64_t size = FileSize(fileName);
    std::remove(fileName.c_str());
    return size;
}

bool Run(int Rows, const std::string &Folder) {
    using namespace kp;
    TComponent owner(nullptr);
    int pageNumber = 0;
    TKPGraphicStorage *store = ListingStore(owner, Rows, pageNumber);
    double writeSeconds = 0;
    const int64_t size = WriteTimed(owner, store, Folder, writeSeconds);
    const double mebibytes = size / (1024.0 * 1024.0);
    std::cout << Rows << " rows, " << pageNumber << " pages: XLS " << writeSeconds << " s ("
              << Rows / writeSeconds << " rows/s), " << mebibytes << " MiB; peak RSS "
              << PeakResidentKiB() / 1024 << " MiB\n";
    return size > 0;
}

// One page of Rows listing rows, five texts each, as tall as they need.
bool RunOnePage(int Rows, const std::string &Folder) {
    using namespace kp;
    TComponent owner(nullptr);
    auto *store = new TKPGraphicStorage(&owner);
    TKPGraphicSurface *page = ListingPage(1, 0, Rows);
    page->Height = std::max(page->Height, 100 + Rows * RowHeight);
    store->Add(page);
    double writeSeconds = 0;
    const int64_t size = WriteTimed(owner, store, Folder, writeSeconds);
    std::cout << "one page of " << Rows * 5 << " texts: XLS " << writeSeconds << " s, " << size / 1024
              << " KiB\n";
    return size > 0;
}

} // namespace

int main(int argc, char **argv) {
    const int status = bench::RunForRows(argc, argv, {10000, 100000}, "xls_write", Run);
    if (status != 0)
        return status;
    try {
        return RunOnePage(2000, kp::TempDir) ? 0 : 1;
    } catch (const std::exception &e) {
        std::cerr << "xls_write: " << e.what() << "\n";
        return 1;
    }
}
