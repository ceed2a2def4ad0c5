// XLS benchmark: fills a page store with listing pages (a page header, 50 rows of five texts and
// a page footer per page) for a number of rows, writes the store as an XLS workbook (one worksheet
// a page, numbers found among the texts) and reports the time to write it, the file's size and the
// peak resident memory. The workbook model holds every page until the end of the run, so memory
// grows with the rows; the time should grow with them in proportion.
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

bool Run(int Rows, const std::string &Folder) {
    using namespace kp;
    TComponent owner(nullptr);
    int pageNumber = 0;
    TKPGraphicStorage *store = ListingStore(owner, Rows, pageNumber);

    const std::string fileName = IncludeTrailingPathDelimiter(Folder) + "xls_write_bench.xls";
    TKPXLSFilter filter(&owner);
    filter.SetFileName(fileName);
    filter.SetShowProgress(false);
    filter.SetOptions({TKPXLSFilterOption::foFindValueCells});
    TStopwatch write;
    FilterPages(store, &filter, 1, -1, false);
    const double writeSeconds = write.Seconds();
    const int64_t size = FileSize(fileName);
    std::remove(fileName.c_str());

    const double mebibytes = size / (1024.0 * 1024.0);
    std::cout << Rows << " rows, " << pageNumber << " pages: XLS " << writeSeconds << " s ("
              << Rows / writeSeconds << " rows/s), " << mebibytes << " MiB; peak RSS "
              << PeakResidentKiB() / 1024 << " MiB\n";
    return size > 0;
}

} // namespace

int main(int argc, char **argv) {
    return bench::RunForRows(argc, argv, {10000, 100000}, "xls_write", Run);
}
