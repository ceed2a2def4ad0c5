// The listing workload end to end: a report on A4 with a page header of five column titles, a
// detail band of five data texts and a page footer with the page number, over a SQLite table of
// 10,000 and of 1,000,000 rows, prepared into the report's page store and then written as a PDF
// document through the PDF filter. For each size (each in a process of its own, so each peak is
// that run's) it reports the time to prepare (rows and pages per second), the time to write the
// PDF (each also in processor time), the PDF's size, the time the same bytes take to write
// plainly (into the page cache and to the disk), and the peak resident memory. The page store
// keeps five pages in memory and the rest in its temporary file: nothing else may grow with the
// pages. The floors, measured in the same run: a bare SQLite loop reading the query's cells as
// text (for preparing) and the plain write (for the PDF). Goals: 10,000 rows prepared in under
// 0.02 s and 1,000,000 in under 2 s, the PDF within four times a plain write of its bytes into
// the page cache, and a flat peak under 40 MiB.
//
//     report_listing                       both sizes; the PDF in the temporary folder, removed
//     report_listing 250000 --out out      one size; the PDF kept as out/listing-250000.pdf
#include "BareSQLite.h"
#include "BenchSupport.h"
#include "engine/KPReport.h"
#include "filters/KPPDFFilter.h"
#include "foundation/KPGraphicStorage.h"
#include "platform/SQLDataSet.h"

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>

namespace {

void MakeTable(kp::TSQLConnection &Connection, int Rows) {
    Connection.ExecSQL("CREATE TABLE customer (id INTEGER, name TEXT, city TEXT, since TEXT, credit REAL)");
    Connection.ExecSQL(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :rows) "
        "INSERT INTO customer SELECT i, 'Customer ' || i, 'City ' || (i % 97), '2024-01-01', i * 1.25 FROM n",
        {{"rows", Rows}});
}

kp::TKPDBText *Field(kp::TKPReport *Report, kp::TKPBand *Band, int Left, kp::TDataSource *Source,
                     const std::string &Name) {
    auto *text = kp::Create<kp::TKPDBText>(Report);
    text->SetParent(Band);
    text->SetLeft(Left);
    text->SetDataSource(Source);
    text->SetDataField(Name);
    return text;
}

kp::TKPBand *Band(kp::TKPReport *Report, kp::TKPBandType Type, int Top) {
    auto *band = kp::Create<kp::TKPBand>(Report);
    band->SetTop(Top);
    band->SetParent(Report);
    band->SetBandType(Type);
    band->SetHeight(18);
    return band;
}

// The listing report over Source: column titles, the five fields, "Page n of m".
std::unique_ptr<kp::TKPReport> ListingReport(kp::TDataSource &Source) {
    kp::RegisterKPReportClasses();
    std::unique_ptr<kp::TKPReport> report(kp::Create<kp::TKPReport>(nullptr));
    report->SetShowProgress(false);
    report->SetDataSource(&Source);
    report->SetTitle("Customer listing");
    const int columns[] = {0, 80, 300, 450, 580};
    const char *const names[] = {"id", "name", "city", "since", "credit"};
    kp::TKPBand *header = Band(report.get(), kp::TKPBandType::btHeader, 0);
    for (int i = 0; i < 5; ++i) {
        auto *title = kp::Create<kp::TKPLabel>(report.get());
        title->SetParent(header);
        title->SetLeft(columns[i]);
        title->SetCaption(names[i]);
    }
    kp::TKPBand *detail = Band(report.get(), kp::TKPBandType::btDetail, 100);
    for (int i = 0; i < 5; ++i)
        Field(report.get(), detail, columns[i], &Source, names[i]);
    kp::TKPBand *footer = Band(report.get(), kp::TKPBandType::btFooter, 200);
    auto *number = kp::Create<kp::TKPLabel>(report.get());
    number->SetParent(footer);
    kp::TKPReport *r = report.get();
    number->BeforeText = [r](kp::TObject *, std::string &text, bool &) {
        text = "Page " + kp::IntToStr(r->GetPageNumber()) + " of {LastPageNumber}";
    };
    return report;
}

// The wall and processor seconds the PDF takes.
std::pair<double, double> WritePdf(kp::TKPReport &Report, const std::string &FileName) {
    kp::TKPPDFFilter pdf(nullptr);
    pdf.SetFileName(FileName);
    pdf.SetShowProgress(false);
    pdf.GetDocumentInfo()->SetTitle(Report.GetTitle());
    const bench::TStopwatch watch;
    kp::FilterPages(Report.GetPages(), &pdf, 1, -1, false);
    return {watch.Seconds(), watch.CpuSeconds()};
}

bool Run(int Rows, const std::string &Folder) {
    const std::string database = kp::IncludeTrailingPathDelimiter(kp::TempDir) + "kp-bench-listing-" +
                                 std::to_string(getpid()) + ".sqlite";
    std::remove(database.c_str());
    kp::TSQLConnection connection;
    connection.SetDatabaseName(database);
    MakeTable(connection, Rows);
    const char *const query = "SELECT id, name, city, since, credit FROM customer ORDER BY id";
    size_t bareBytes = 0;
    const double bare = bench::BareLoopSeconds(database, query, 5, bareBytes);
    kp::TSQLDataSet set;
    set.SetConnection(&connection);
    set.SetSQL(query);
    set.Open();
    kp::TDataSource source;
    source.SetDataSet(&set);
    std::unique_ptr<kp::TKPReport> report = ListingReport(source);

    const long before = bench::PeakResidentKiB();
    const bench::TStopwatch prepare;
    const bool prepared = report->Prepare();
    const double prepareSeconds = prepare.Seconds();
    const double prepareCpu = prepare.CpuSeconds();
    const int pages = report->GetPages()->GetPageCount();
    const long afterPrepare = bench::PeakResidentKiB();

    const std::string pdfName =
        kp::IncludeTrailingPathDelimiter(Folder) + "listing-" + std::to_string(Rows) + ".pdf";
    const auto [pdfSeconds, pdfCpu] = prepared ? WritePdf(*report, pdfName) : std::pair<double, double>();
    const int64_t size = bench::FileSize(pdfName);
    const long peak = bench::PeakResidentKiB();
    const std::string plainName = pdfName + ".plain";
    const double plain = bench::PlainWriteSeconds(plainName, size, false);
    const double synced = bench::PlainWriteSeconds(plainName, size, true);
    const double mebibytes = static_cast<double>(size) / (1024 * 1024);
    std::printf("%9d rows %6d pages: prepare %7.3f s (CPU %.3f s; %7.0f rows/s, %5.0f pages/s, peak RSS "
                "%3ld MiB); PDF %7.3f s (CPU %.3f s), %7.1f MiB (plain write %.3f s: %.1f x, to the disk "
                "%.3f s: %.1f x); in all %7.3f s; peak RSS %3ld MiB (%ld before)\n",
                Rows, pages, prepareSeconds, prepareCpu, Rows / prepareSeconds, pages / prepareSeconds,
                afterPrepare / 1024, pdfSeconds, pdfCpu, mebibytes, plain, pdfSeconds / plain, synced,
                pdfSeconds / synced, prepareSeconds + pdfSeconds, peak / 1024, before / 1024);
    std::printf("%9d rows: floor a bare SQLite loop over the query %.3f s, prepare %.1f x, prepare and PDF "
                "against the loop and the plain write %.1f x\n",
                Rows, bare, prepareSeconds / bare, (prepareSeconds + pdfSeconds) / (bare + plain));
    std::fflush(stdout);
    report.reset();
    set.Close();
    connection.Close();
    std::remove(database.c_str());
    if (Folder == kp::TempDir)
        std::remove(pdfName.c_str());
    return prepared && size > 0;
}

} // namespace

int main(int argc, char **argv) {
    return bench::RunForRows(argc, argv, {10000, 1000000}, "report_listing", Run, true);
}
