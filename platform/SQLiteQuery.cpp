// Queries on SQLite's own interface (see private/SQLiteQuery.h).
#include "SQLiteQuery.h"

#include "SysUtils.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include <cstring>

namespace kp {

namespace {

// Qt's SQLite driver knows these declared types by name (without regard to case); every other
// name, BIGINT and DECIMAL among them, reads as text.
TFieldType DeclaredType(const char *Declared) {
    const std::string name = LowerCase(Declared);
    if (name == "integer" || name == "int")
        return TFieldType::ftLargeint; // SQLite's integers are 64-bit whatever the column declares
    // Numeric alone is matched by its start, so "NUMERIC(10,2)" gives ftFloat; the other names
    // must match whole, so "DOUBLE PRECISION" falls through to ftString.
    if (name == "double" || name == "float" || name == "real" || name.starts_with("numeric"))
        return TFieldType::ftFloat;
    if (name == "blob")
        return TFieldType::ftBlob;
    if (name == "boolean" || name == "bool")
        return TFieldType::ftBoolean;
    return TFieldType::ftString;
}

// Stands in for a column without a declared type, judging by the storage class of one value. A
// NULL lands in the default case and reads as ftString.
TFieldType StoredType(int Storage) {
    switch (Storage) {
    case SQLITE_INTEGER:
        return TFieldType::ftLargeint;
    case SQLITE_FLOAT:
        return TFieldType::ftFloat;
    case SQLITE_BLOB:
        return TFieldType::ftBlob;
    default:
        return TFieldType::ftString;
    }
}

} // namespace

// Borrows the native handle from Qt's driver, or gives null unless the database is open and is
// SQLite. The handle still belongs to Qt's connection and must not be closed through this pointer.
sqlite3 *TSQLiteQuery::HandleOf(const QSqlDatabase &Db) {
    const QSqlDriver *driver = Db.driver();
    if (!driver || driver->dbmsType() != QSqlDriver::SQLite || !Db.isOpen())
        return nullptr;
    const QVariant handle = driver->handle();
    // constData() is untyped, so the type name is checked before the cast. The variant holds the
    // pointer itself, hence the pointer to a pointer below.
    if (!handle.isValid() || std::strcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

// A throw here skips the destructor but leaks nothing: SQLite leaves the statement null both when
// the prepare fails and when the text holds no statement.
TSQLiteQuery::TSQLiteQuery(sqlite3 *Db, const std::string &Sql, const std::string &Context) : FDb(Db) {
    if (sqlite3_prepare_v2(FDb, Sql.c_str(), static_cast<int>(Sql.size()), &FStatement, nullptr) != SQLITE_OK)
        Fail(Context);
    if (!FStatement) // only blanks and comments
        throw EDatabaseError("No SQL statement available");
}

TSQLiteQuery::~TSQLiteQuery() {
    sqlite3_finalize(FStatement);
}

// Does not return. The text is the connection's latest error, so call this right after the failing
// call, before another call on FDb replaces it; Context serves when that text is blank.
void TSQLiteQuery::Fail(const std::string &Context) const {
    const std::string message = Trim(sqlite3_errmsg(FDb));
    throw EDatabaseError(message.empty() ? Context : message);
}

bool TSQLiteQuery::IsSelect() const {
    // The column count is known once the statement is prepared, so this answers without running
    // it. An INSERT without RETURNING has no columns.
    return sqlite3_column_count(FStatement) > 0;
}

int TSQLiteQuery::ColumnCount() const {
    return sqlite3_column_count(FStatement);
}

std::string TSQLiteQuery::ColumnName(int Index) const {
    // SQLite may give null here, and a std::string must not be built from null.
    const char *name = sqlite3_column_name(FStatement, Index);
    return name ? name : "";
}

// FTypes is filled by Execute, so before the first run each column reads as ftString. A negative
// index turns into a huge size_t and fails the range test too.
TFieldType TSQLiteQuery::ColumnType(int Index) const {
    return static_cast<size_t>(Index) < FTypes.size() ? FTypes[static_cast<size_t>(Index)]
                                                      : TFieldType::ftString;
}

void TSQLiteQuery::Execute(const std::vector<TVariant> &Values) {
    // SQLite refuses to bind on a statement that is still running, so the reset comes first. A
    // reset keeps the old bindings; clearing them makes parameters beyond Values NULL.
    sqlite3_reset(FStatement);
    sqlite3_clear_bindings(FStatement);
    for (size_t i = 0; i < Values.size(); ++i) {
        // SQLite numbers parameters from 1, so Values[0] binds to parameter 1.
        const int at = static_cast<int>(i) + 1;
        const TVariant &v = Values[i];
        int rc = SQLITE_OK;
        switch (v.VarType()) {
        case TVarType::varEmpty:
        case TVarType::varNull:
            rc = sqlite3_bind_null(FStatement, at);
            break;
        case TVarType::varBoolean:
        case TVarType::varInteger:
        case TVarType::varInt64:
            rc = sqlite3_bind_int64(FStatement, at, v.AsInt64());
            break;
        case TVarType::varDouble:
        case TVarType::varCurrency:
            rc = sqlite3_bind_double(FStatement, at, v.AsDouble());
            break;
        default: {
            // Bytes that are no text (a picture) go in as a blob.
            const std::string text = v.AsString();
            // SQLITE_TRANSIENT makes SQLite copy the bytes; text is gone at the end of this case,
            // before the statement runs.
            rc = IsValidUtf8(text) ? sqlite3_bind_text(FStatement, at, text.data(),
                                                       static_cast<int>(text.size()), SQLITE_TRANSIENT)
                                   : sqlite3_bind_blob(FStatement, at, text.data(),
                                                       static_cast<int>(text.size()), SQLITE_TRANSIENT);
        }
        }
        if (rc != SQLITE_OK)
            Fail("Cannot open query");
    }
    // The first step runs at once, so errors surface here and a statement without rows is done. It
    // must precede the type loop, where "SELECT count(*)" has no declared type and takes
    // ftLargeint from its first row.
    FPending = Step("Cannot open query");
    FTypes.clear();
    for (int i = 0; i < ColumnCount(); ++i) {
        const char *declared = sqlite3_column_decltype(FStatement, i);
        FTypes.push_back(declared && *declared ? DeclaredType(declared)
                         : FPending            ? StoredType(sqlite3_column_type(FStatement, i))
                                               : TFieldType::ftString);
    }
}

bool TSQLiteQuery::Step(const std::string &Context) {
    const int rc = sqlite3_step(FStatement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        Fail(Context);
    return false;
}

bool TSQLiteQuery::Next() {
    // The row that Execute fetched is handed out before any further step. With two rows, the first
    // call returns the waiting one, the second steps to row two and the third gives false. Stop
    // there: stepping a finished statement again starts it over.
    if (FPending) {
        FPending = false;
        return true;
    }
    return Step("Cannot read the next row");
}

TVariant TSQLiteQuery::Value(int Index) const {
    // Goes by the storage class of this cell, not by ColumnType: SQLite lets a text stand in an
    // INTEGER column, and it then comes back as a string.
    switch (sqlite3_column_type(FStatement, Index)) {
    case SQLITE_NULL:
        return TVariant::Null();
    case SQLITE_INTEGER:
        return TVariant(static_cast<int64_t>(sqlite3_column_int64(FStatement, Index)));
    case SQLITE_FLOAT:
        return TVariant(sqlite3_column_double(FStatement, Index));
    case SQLITE_BLOB: {
        // An empty blob comes back as a null pointer, hence the "" with length 0.
        const auto *bytes = static_cast<const char *>(sqlite3_column_blob(FStatement, Index));
        return TVariant(
            std::string(bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(FStatement, Index))));
    }
    default: {
        // The text is fetched before its length, because the fetch may convert the value. Taking
        // the length from SQLite keeps embedded zero bytes.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(FStatement, Index));
        return TVariant(
            std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(FStatement, Index))));
    }
    }
}

} // namespace kp
