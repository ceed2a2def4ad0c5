// A query run on SQLite's own interface, for data sets whose connection's Qt driver is SQLite.
// Qt's driver hands every cell out as a QString (UTF-16) that the data set turns back into UTF-8;
// reading the statement here gives SQLite's UTF-8 and numbers as they are stored, which is most of
// the cost of reading a large result. The statement runs on the handle of Qt's own connection, so
// both see one database (same transaction, same attached files). What it gives a data set (column
// names and kinds, values, parameters, errors) is what Qt's SQLite driver gives.
#pragma once

#include "platform/DB.h"

#include <string>
#include <vector>

class QSqlDatabase;
struct sqlite3;
struct sqlite3_stmt;

namespace kp {

class TSQLiteQuery {
public:
    // The SQLite handle of an open Qt connection; null for another driver.
    static sqlite3 *HandleOf(const QSqlDatabase &Db);

    // Prepares Sql ("?" placeholders) on Db; raises EDatabaseError with SQLite's message.
    TSQLiteQuery(sqlite3 *Db, const std::string &Sql, const std::string &Context);
    ~TSQLiteQuery();
    TSQLiteQuery(const TSQLiteQuery &) = delete;
    TSQLiteQuery &operator=(const TSQLiteQuery &) = delete;

    // A statement returns rows when it has columns; one that has none is never run here.
    bool IsSelect() const;
    // Runs the statement from its start with Values bound by position, and reads its first row,
    // as Qt's driver does: the kinds of computed columns come from that row.
    void Execute(const std::vector<TVariant> &Values);
    // The next row (the first one after Execute); false at the end.
    bool Next();

    int ColumnCount() const;
    std::string ColumnName(int Index) const;
    // The field kind of a column: its declared type, or the first row's value where it has none.
    TFieldType ColumnType(int Index) const;
    // The current row's cell: Null, a 64-bit integer, a double, UTF-8 text or the blob's bytes.
    TVariant Value(int Index) const;

private:
    [[noreturn]] void Fail(const std::string &Context) const;
    bool Step(const std::string &Context);

    sqlite3 *FDb;
    sqlite3_stmt *FStatement = nullptr;
    std::vector<TFieldType> FTypes;
    bool FPending = false; // the first row, read by Execute, not handed out yet
};

} // namespace kp
