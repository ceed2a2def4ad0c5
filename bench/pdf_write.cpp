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

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int RowsPerPage = 50;
constexpr int RowHeight = 18;

class TStopwatch {
public:
    double Seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - FStart).count();
    }

private:
    std::chrono::steady_clock::time_point FStart = std::chrono::steady_clock::now();
};

void SetFont(kp::TKPGraphicSurface &Page, int Size, kp::TFontStyles Style) {
    Page.GetFont()->SetName("Arial");
    Page.GetFont()->SetSize(Size);
    Page.GetFont()->SetStyle(Style);
}

// One listing page as the report engine lays it out: header band with title and rule, detail
// rows (code, name and city left-aligned, quantity and amount right-aligned), footer band.
kp::TKPGraphicSurface *ListingPage(int PageNumber, int FirstRow, int Rows) {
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

// The time to write Size bytes as one plain file in blocks, the floor any writer of that file has:
// into the page cache, or (Synced) until they are on the disk.
double PlainWriteSeconds(const std::string &FileName, int64_t Size, bool Synced) {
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

int64_t FileSize(const std::string &FileName) {
    std::ifstream in(FileName, std::ios::binary | std::ios::ate);
    return in ? static_cast<int64_t>(in.tellg()) : -1;
}

bool Run(int Rows, const std::string &Folder) {
    using namespace kp;
    TComponent owner(nullptr);
    auto *store = new TKPGraphicStorage(&owner);
    store->SetPaperWidth(210);
    store->SetPaperHeight(297);
    TStopwatch fill;
    int pageNumber = 0;
    for (int row = 0; row < Rows; row += RowsPerPage)
        store->Add(ListingPage(++pageNumber, row, std::min(RowsPerPage, Rows - row)));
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
    std::vector<int> rows;
    std::string folder = kp::TempDir;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            folder = argv[++i];
        else
            rows.push_back(std::atoi(argv[i]));
    }
    if (rows.empty())
        rows = {10000, 1000000};
    for (const int count : rows)
        if (!Run(count, folder)) {
            std::cerr << "pdf_write: no PDF written for " << count << " rows\n";
            return 1;
        }
    return 0;
}
