// Iterates a 1,000,000-row SQLite table of five fields, reading each field's display text, and
// reports rows per second and the peak resident memory (which must not grow with the rows). Its
// yardstick is a bare loop of SQLite's own interface reading the same query's cells as text, run
// in the same process before the data set: the data set's time is given beside it as a ratio.
#include "BareSQLite.h"
#include "BenchSupport.h"
#include "platform/SQLDataSet.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

constexpr const char *Query = "SELECT id, name, amount, placed, flag FROM t";

} // namespace

int main(int argc, char **argv) {
    const int rows = argc > 1 ? std::stoi(argv[1]) : 1000000;
    const std::string path = "/tmp/kp-bench-db-" + std::to_string(getpid()) + ".sqlite";
    std::remove(path.c_str());
    kp::TSQLConnection connection;
    connection.SetDatabaseName(path);
    connection.ExecSQL("CREATE TABLE t (id INTEGER, name TEXT, amount REAL, placed TEXT, flag BOOLEAN)");
    connection.ExecSQL("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :rows) "
                       "INSERT INTO t SELECT i, 'name ' || i, i * 1.25, '2024-01-01', i % 2 FROM n",
                       {{"rows", rows}});
    size_t bareBytes = 0;
    const double bare = bench::BareLoopSeconds(path, Query, 5, bareBytes);
    const long before = bench::PeakResidentKiB();

    kp::TSQLDataSet set;
    set.SetConnection(&connection);
    set.SetSQL(Query);
    set.AddField("id", kp::TFieldType::ftInteger);
    set.AddField("name", kp::TFieldType::ftString);
    set.AddField("amount", kp::TFieldType::ftCurrency);
    set.AddField("placed", kp::TFieldType::ftDate);
    set.AddField("flag", kp::TFieldType::ftBoolean);
    const auto start = std::chrono::steady_clock::now();
    set.Open();
    size_t bytes = 0;
    int count = 0;
    for (; !set.Eof(); set.Next(), ++count)
        for (const auto &field : set.Fields())
            bytes += field->GetDisplayText().size();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    set.Close();
    connection.Close();
    std::remove(path.c_str());

    std::cout << "rows read:            " << count << " (" << bytes << " bytes of display text)\n"
              << "rows per second:      " << static_cast<long>(count / seconds) << "\n"
              << "data set:             " << seconds << " s\n"
              << "bare SQLite loop:     " << bare << " s (" << bareBytes << " bytes of text)\n"
              << "against the bare loop " << seconds / bare << " x\n"
              << "peak RSS before walk: " << before / 1024 << " MiB\n"
              << "peak RSS after walk:  " << bench::PeakResidentKiB() / 1024 << " MiB\n";
    return count == rows ? 0 : 1;
}
