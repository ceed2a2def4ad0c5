// The listing workload: a report on A4 with a page header of five column titles, a detail band of
// five data texts and a page footer with the page number, over a SQLite table of 10,000 and of
// 1,000,000 rows, prepared into the report's page store. Reports rows and pages per second and
// the peak resident memory of each run (every size runs in a process of its own, so each peak is
// that run's). The page store keeps five pages in memory and the rest in its temporary file:
// nothing else may grow with the pages. Goals: 10,000 rows under 0.1 s; 1,000,000 rows under 8 s
// with a peak under 100 MB.
//
//     report_listing            both sizes
//     report_listing 250000     one size
#include "BenchSupport.h"
#include "engine/KPReport.h"
#include "foundation/KPGraphicStorage.h"
#include "platform/SQLDataSet.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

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

int RunOne(int Rows) {
    const std::string path = "/tmp/kp-bench-listing-" + std::to_string(getpid()) + ".sqlite";
    std::remove(path.c_str());
    kp::TSQLConnection connection;
    connection.SetDatabaseName(path);
    MakeTable(connection, Rows);
    kp::TSQLDataSet set;
    set.SetConnection(&connection);
    set.SetSQL("SELECT id, name, city, since, credit FROM customer ORDER BY id");
    set.Open();
    kp::TDataSource source;
    source.SetDataSet(&set);

    kp::RegisterKPReportClasses();
    std::unique_ptr<kp::TKPReport> report(kp::Create<kp::TKPReport>(nullptr));
    report->SetShowProgress(false);
    report->SetDataSource(&source);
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
        Field(report.get(), detail, columns[i], &source, names[i]);
    kp::TKPBand *footer = Band(report.get(), kp::TKPBandType::btFooter, 200);
    auto *number = kp::Create<kp::TKPLabel>(report.get());
    number->SetParent(footer);
    kp::TKPReport *r = report.get();
    number->BeforeText = [r](kp::TObject *, std::string &text, bool &) {
        text = "Page " + kp::IntToStr(r->GetPageNumber()) + " of {LastPageNumber}";
    };

    const long before = bench::PeakResidentKiB();
    const auto start = std::chrono::steady_clock::now();
    const bool ok = report->Prepare();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int pages = report->GetPages()->GetPageCount();
    std::printf("%9d rows  %6d pages  %7.3f s  %9.0f rows/s  %7.0f pages/s  peak RSS %4ld MiB (%ld before)\n",
                Rows, pages, seconds, Rows / seconds, pages / seconds, bench::PeakResidentKiB() / 1024,
                before / 1024);
    std::fflush(stdout);
    report.reset();
    set.Close();
    connection.Close();
    std::remove(path.c_str());
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    try {
        if (argc > 1)
            return RunOne(std::stoi(argv[1]));
        int failures = 0;
        for (int rows : {10000, 1000000}) {
            const pid_t child = fork();
            if (child == 0)
                _exit(RunOne(rows));
            int status = 0;
            waitpid(child, &status, 0);
            failures += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        return failures;
    } catch (const std::exception &e) {
        std::cerr << "report_listing: " << e.what() << "\n";
        return 1;
    }
}
