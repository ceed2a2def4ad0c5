// The floor of the benchmarks that read SQLite: a bare loop of SQLite's own interface that steps
// through a query and reads every cell as text, nothing else.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <string>

namespace bench {

// The seconds the loop takes over Query's Columns in the database at Path; Bytes counts the text.
inline double BareLoopSeconds(const std::string &Path, const char *Query, int Columns, size_t &Bytes) {
    sqlite3 *db = nullptr;
    sqlite3_open_v2(Path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, Query, -1, &statement, nullptr);
    const auto start = std::chrono::steady_clock::now();
    while (sqlite3_step(statement) == SQLITE_ROW)
        for (int i = 0; i < Columns; ++i)
            if (const unsigned char *text = sqlite3_column_text(statement, i))
                Bytes += std::strlen(reinterpret_cast<const char *>(text));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return seconds;
}

} // namespace bench
