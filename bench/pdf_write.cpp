// PDF benchmark: fills a page store with listing pages (a page header, 50 rows of five texts and
// a page footer per page) for a number of rows, writes the store as a PDF and reports the time to
// write it (the pages read back from the store included, which is also timed alone), its size,
// the time the same bytes take to write as one plain file, and the peak resident memory. Writing the PDF
// should take a few times the plain write at most, and memory stays flat whatever the number of rows.
//
//   pdf_write [rows ...] [--out folder]        (rows default to 10000 and 1000000)
#include "BenchSupport.h"
#include "filters/KPPDFFilter.h"
#include "foundation/KPGraphicStorage.h"
#include "foundation/KPUtils.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace bench;

bool Run(int Rows, const std::string &Folder) {
    using namespace kp;
    TComponent owner(nullptr);
    TStopwatch fill;
    int pageNumber = 0;
    TKPGraphicStorage *store = ListingStore(owner, Rows, pageNumber);
    const double fillSeconds = fill.Seconds();

    // What the run spends fetching the pages back from the store, apart from writing them.
    TStopwatch read;
    for (int i = 0; i < store->GetPageCount(); ++i)
        store->GetPages(i);
    const double readSeconds = read.Seconds();

    const std::string fileName = IncludeTrailingPathDelimiter(Folder) + "pdf_write_bench.pdf";
    TKPPDFFilter filter(&owner);
    filter.SetFileName(fileName);
    filter.SetShowProgress(false);
    TStopwatch write;
    FilterPages(store, &filter, 1, -1, false);
    const double writeSeconds = write.Seconds();
    const int64_t size = FileSize(fileName);
    std::remove(fileName.c_str());
    const double plainSeconds = PlainWriteSeconds(fileName, size, false);
    const double syncedSeconds = PlainWriteSeconds(fileName, size, true);

    const double mebibytes = size / (1024.0 * 1024.0);
    std::cout << Rows << " rows, " << pageNumber << " pages: fill " << fillSeconds << " s, read back "
              << readSeconds << " s, PDF " << writeSeconds << " s, " << mebibytes << " MiB ("
              << mebibytes / writeSeconds << " MiB/s); the same bytes written plainly " << plainSeconds
              << " s (PDF " << writeSeconds / plainSeconds << " x), to the disk " << syncedSeconds
              << " s (PDF " << writeSeconds / syncedSeconds << " x); peak RSS "
              << bench::PeakResidentKiB() / 1024 << " MiB\n";
    return size > 0;
}

} // namespace

int main(int argc, char **argv) {
    return bench::RunForRows(argc, argv, {10000, 1000000}, "pdf_write", Run);
}
