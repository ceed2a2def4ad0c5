// Connections and queries over Qt's SQL module. Each connection registers a Qt database under a
// name of its own; a query is forward-only so that rows stream from the driver.
#include "SQLDataSet.h"

#include "SQLiteQuery.h"
#include "TypInfo.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTime>
#include <QVariant>

#include <atomic>
#include <cctype>
#include <cmath>
#include <limits>
#include <optional>

namespace kp {

namespace {

// The length is passed explicitly, so a zero byte inside the text does not cut it short.
QString ToQt(const std::string &s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

std::string FromQt(const QString &s) {
    // Most cells are ASCII, which is its own UTF-8: one pass, without a byte array between.
    std::string text(static_cast<size_t>(s.size()), '\0');
    // The buffer has one byte per UTF-16 unit, which fits only while every unit is below 0x80. The
    // first larger unit abandons the partial copy and converts the whole string again.
    const QChar *chars = s.constData();
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t ch = chars[i].unicode();
        if (ch >= 0x80)
            return s.toUtf8().toStdString();
        text[i] = static_cast<char>(ch);
    }
    return text;
}

// The driver's own text; a driver that echoes its connection settings never shows the password.
[[noreturn]] void RaiseDriverError(const QSqlError &error, const std::string &context,
                                   const std::string &password = {}) {
    // The context is used only when the driver gives no text. The password is masked after that
    // choice, so it is hidden in whichever of the two is raised.
    std::string message = Trim(FromQt(error.text()));
    if (message.empty())
        message = context;
    if (!password.empty())
        message = StringReplaceAll(message, password, "********");
    throw EDatabaseError(message);
}

constexpr double kMsPerDay = 86400000.0;

// Calendar fields both ways, never through local time: a zone's summer shift must not move a date.
QDateTime QtDateTime(TDateTime dt) {
    int year = 0, month = 0, day = 0, hour = 0, min = 0, sec = 0, msec = 0;
    DecodeDate(dt, year, month, day);
    DecodeTime(dt, hour, min, sec, msec);
    return QDateTime(QDate(year, month, day), QTime(hour, min, sec, msec), Qt::UTC);
}

// Joins a calendar date and a time of day into the day count of TDateTime; an invalid time counts
// as midnight. For 06:00 the fraction is 21600000 / 86400000 = 0.25, so day 2 gives 2.25 and day
// -2 gives -2.25.
TDateTime FromQtDate(const QDate &date, const QTime &time) {
    const TDateTime day = EncodeDate(date.year(), date.month(), date.day());
    const double fraction = static_cast<double>(time.isValid() ? time.msecsSinceStartOfDay() : 0) / kMsPerDay;
    // Before the epoch the day counts down while the time of day still adds to it.
    return day < 0 ? day - fraction : day + fraction;
}

std::string DateText(TDateTime dt) {
    // Only a value with a fraction gets a time part: 2.25 is written with "06:00:00", while 2.0 is
    // written as the date alone.
    const bool timeOfDay = dt != std::floor(dt);
    return FormatDateTime(timeOfDay ? "yyyy-mm-dd hh:nn:ss" : "yyyy-mm-dd", dt);
}

// SQLite keeps dates as text: they go in as "yyyy-mm-dd hh:nn:ss", which its date functions and
// this layer's reading both understand.
QVariant ToQVariant(const TVariant &v, bool sqlite) {
    // Cases that break out of the switch end in the text conversion at the bottom; the others
    // return a typed value. Empty and null both become an invalid QVariant, which binds as SQL
    // NULL.
    switch (v.VarType()) {
    case TVarType::varEmpty:
    case TVarType::varNull:
        return QVariant();
    case TVarType::varBoolean:
        return QVariant(v.AsBoolean());
    case TVarType::varInteger:
    case TVarType::varInt64:
        return QVariant(static_cast<qlonglong>(v.AsInt64()));
    case TVarType::varDouble:
    case TVarType::varCurrency:
        return QVariant(v.AsDouble());
    case TVarType::varDate:
        if (sqlite)
            return QVariant(ToQt(DateText(v.AsDateTime())));
        return QVariant(QtDateTime(v.AsDateTime()));
    case TVarType::varString:
        // Bytes that are no text (a picture) go to the driver as a blob.
        if (!IsValidUtf8(v.AsString())) {
            const std::string bytes = v.AsString();
            return QVariant(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
        }
        break;
    case TVarType::varArray:
        break;
    }
    return QVariant(ToQt(v.AsString()));
}

TVariant FromQVariant(const QVariant &v) {
    // Null is tested before the type, because a null cell still carries its column's type and
    // would otherwise convert to 0, false or an empty text.
    if (v.isNull() || !v.isValid())
        return TVariant::Null();
    switch (v.typeId()) {
    case QMetaType::Bool:
        return TVariant(v.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
        return TVariant(v.toInt());
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        return TVariant(static_cast<int64_t>(v.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return TVariant(v.toDouble());
    case QMetaType::QDate:
        return TVariant::DateTime(FromQtDate(v.toDate(), QTime(0, 0)));
    case QMetaType::QTime:
        // A time alone becomes the fraction of a day with day 0, so 18:00 gives 0.75.
        return TVariant::DateTime(static_cast<double>(v.toTime().msecsSinceStartOfDay()) / kMsPerDay);
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // Date and time are taken as they stand in the value, without converting between zones, to
        // match QtDateTime on the way in.
        return TVariant::DateTime(FromQtDate(dt.date(), dt.time()));
    }
    case QMetaType::QByteArray: {
        const QByteArray bytes = v.toByteArray();
        return TVariant(std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
    }
    default:
        return TVariant(FromQt(v.toString()));
    }
}

// SQLite declares its INTEGER columns as Int but stores 64-bit values in them.
TFieldType FieldTypeOf(const QSqlField &field, bool sqlite) {
    switch (field.metaType().id()) {
    case QMetaType::Bool:
        return TFieldType::ftBoolean;
    case QMetaType::Int:
        return sqlite ? TFieldType::ftLargeint : TFieldType::ftInteger;
    case QMetaType::Short:
    case QMetaType::UShort:
        return TFieldType::ftInteger;
    // An unsigned 32-bit value can exceed 2147483647 and so needs the 64-bit field, while an
    // unsigned short ends at 65535 and fits ftInteger above.
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return TFieldType::ftLargeint;
    case QMetaType::Double:
    case QMetaType::Float:
        return TFieldType::ftFloat;
    case QMetaType::QDate:
        return TFieldType::ftDate;
    case QMetaType::QTime:
        return TFieldType::ftTime;
    case QMetaType::QDateTime:
        return TFieldType::ftDateTime;
    case QMetaType::QByteArray:
        return TFieldType::ftBlob;
    default:
        return TFieldType::ftString;
    }
}

// The password is not published: a form file never holds it in the clear.
void RegisterSQLClasses() {
    // The initialiser of the static runs once, however many connections and datasets are
    // constructed; both constructors call this function, and later calls do nothing.
    static const bool done = [] {
        RegisterDBClasses();
        RegisterClass<TSQLConnection, TComponent>("TSQLConnection")
            .Factory()
            .String("DriverName", &TSQLConnection::GetDriverName, &TSQLConnection::SetDriverName, "QSQLITE")
            .String("DatabaseName", &TSQLConnection::GetDatabaseName, &TSQLConnection::SetDatabaseName)
            .String("HostName", &TSQLConnection::GetHostName, &TSQLConnection::SetHostName)
            .Int("Port", &TSQLConnection::GetPort, &TSQLConnection::SetPort, -1)
            .String("UserName", &TSQLConnection::GetUserName, &TSQLConnection::SetUserName)
            .String("ConnectOptions", &TSQLConnection::GetConnectOptions, &TSQLConnection::SetConnectOptions);
        RegisterClass<TSQLDataSet, TDataSet>("TSQLDataSet")
            .Factory()
            .Object("Connection", &TSQLDataSet::GetConnection, &TSQLDataSet::SetConnection)
            .String("SQL", &TSQLDataSet::GetSQL, &TSQLDataSet::SetSQL);
        return true;
    }();
    (void)done;
}

std::string NewConnectionName() {
    // Qt finds connections by name in one process-wide registry, so two objects must not share a
    // name. The atomic counter keeps the names distinct even when connections are created on
    // several threads.
    static std::atomic<int> counter{0};
    return "kp-connection-" + std::to_string(++counter);
}

// Calls placeholder(start, end) for each ":name" outside quotes and comments, and comment(start,
// end) for each comment; [start, end) spans the colon and the name, or the whole comment.
template <class P, class C> void ScanSQL(const std::string &sql, P placeholder, C comment) {
    auto isNameChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (c == '\'' || c == '"' || c == '`') {
            const size_t close = sql.find(c, i + 1);
            i = close == std::string::npos ? sql.size() : close;
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            const size_t close = sql.find("*/", i + 2);
            const size_t end = close == std::string::npos ? sql.size() : close + 2;
            comment(i, end);
            i = end - 1;
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            const size_t eol = sql.find('\n', i);
            const size_t end = eol == std::string::npos ? sql.size() : eol;
            comment(i, end);
            i = end;
        } else if (c == ':' && i + 1 < sql.size() && isNameChar(sql[i + 1]) &&
                   (i == 0 || sql[i - 1] != ':')) {
            size_t end = i + 1;
            while (end < sql.size() && isNameChar(sql[end]))
                ++end;
            placeholder(i, end);
            i = end - 1;
        }
    }
}

// A statement with its ":name" placeholders turned into "?" and the names in the order they
// stand, repeats included. Values then bind by position. Qt scans the text again for named
// placeholders and reads comments as text: a ":name" there would count as one more value, and an
// apostrophe ("-- don't") would open a quote that hides what follows. So the comments go to the
// driver without colons, quotes and brackets.
struct TPositionalSQL {
    std::string Text;
    std::vector<std::string> Names;
};

TPositionalSQL PositionalSQL(const std::string &sql) {
    TPositionalSQL result;
    size_t copied = 0;
    const auto copyTo = [&](size_t start) {
        result.Text.append(sql, copied, start - copied);
        copied = start;
    };
    ScanSQL(
        sql,
        [&](size_t start, size_t end) {
            copyTo(start);
            result.Text += '?';
            result.Names.push_back(sql.substr(start + 1, end - start - 1));
            copied = end;
        },
        [&](size_t start, size_t end) {
            copyTo(start);
            for (size_t i = start; i < end; ++i) {
                const char c = sql[i];
                result.Text += std::string_view(":'\"`[]").find(c) == std::string_view::npos ? c : ' ';
            }
            copied = end;
        });
    result.Text.append(sql, copied);
    return result;
}

void PrepareQuery(QSqlQuery &query, const TPositionalSQL &sql, const std::string &context) {
    if (!query.prepare(ToQt(sql.Text)))
        RaiseDriverError(query.lastError(), context);
}

// The value a placeholder binds to: Null where no parameter of its name is set.
TVariant ParamValue(const std::map<std::string, TVariant> &params, const std::string &name) {
    auto it = params.find(LowerCase(name));
    return it == params.end() ? TVariant::Null() : it->second;
}

void BindParameters(QSqlQuery &query, const TPositionalSQL &sql,
                    const std::map<std::string, TVariant> &params) {
    const bool sqlite = query.driver() && query.driver()->dbmsType() == QSqlDriver::SQLite;
    for (size_t i = 0; i < sql.Names.size(); ++i)
        query.bindValue(static_cast<int>(i), ToQVariant(ParamValue(params, sql.Names[i]), sqlite));
}

// Column names as fields take them: a name already taken by an earlier column gets "_1", "_2" ...
// (the first free one), so that "t1.id, t2.id" gives the fields id and id_1.
void MakeNamesUnique(std::vector<std::pair<std::string, TFieldType>> &columns) {
    // Looks only at the columns before the given one; these have their final names already, so a
    // new suffix is also checked against suffixes given earlier.
    auto taken = [&](const std::string &name, size_t before) {
        for (size_t k = 0; k < before; ++k)
            if (SameText(columns[k].first, name))
                return true;
        return false;
    };
    for (size_t i = 1; i < columns.size(); ++i) {
        const std::string base = columns[i].first;
        // Each try adds the number to the original name, not to the previous try: "id, id, id"
        // becomes id, id_1, id_2. A real column can collide with a made-up name too: "id, id,
        // id_1" becomes id, id_1, id_1_1.
        for (int n = 1; taken(columns[i].first, i); ++n)
            columns[i].first = base + "_" + IntToStr(n);
    }
}

// A date column read as text: the framework's forms first, then ISO 8601 as other programs write it.
TVariant DateFromText(const TVariant &text, TFieldType type) {
    try {
        return CoerceFieldValue(text, type);
    } catch (const EConvertError &) {
        const QDateTime iso = QDateTime::fromString(ToQt(Trim(text.AsString())), Qt::ISODateWithMs);
        if (!iso.isValid())
            throw;
        return TVariant::DateTime(FromQtDate(iso.date(), iso.time()));
    }
}

bool IsDateType(TFieldType type) {
    return type == TFieldType::ftDate || type == TFieldType::ftTime || type == TFieldType::ftDateTime;
}

} // namespace

std::vector<std::string> SQLParameterNames(const std::string &sql) {
    std::vector<std::string> names;
    // The loop keeps the temporary statement alive until it ends, so its names can be moved out.
    // The first spelling of a name is the one returned, in order of appearance.
    for (std::string &name : PositionalSQL(sql).Names) {
        bool seen = false;
        for (const auto &n : names)
            seen = seen || SameText(n, name);
        if (!seen)
            names.push_back(std::move(name));
    }
    return names;
}

// ---- TSQLConnection ----

TSQLConnection::TSQLConnection(TComponent *AOwner)
    : TComponent(AOwner), FConnectionName(NewConnectionName()) {
    RegisterSQLClasses();
}

TSQLConnection::~TSQLConnection() {
    // Called here while the object is still a TSQLConnection; from a base destructor the virtual
    // call would no longer reach this class's override. A second run finds no datasets and no
    // registered database, so its own steps have nothing left to do.
    BeforeDestruction();
}

void TSQLConnection::BeforeDestruction() {
    Destroying();
    // Works on a copy, because SetConnection(nullptr) calls Detach, which erases from FDataSets
    // during the loop. It also closes each dataset, so their queries are gone before the database
    // is closed.
    for (TSQLDataSet *set : std::vector<TSQLDataSet *>(FDataSets))
        set->SetConnection(nullptr);
    Close();
    TComponent::BeforeDestruction();
}

void TSQLConnection::CheckInactive() const {
    // The settings are handed to Qt only in Open, so a change on an open connection would not
    // reach the database while the property already showed it.
    if (GetConnected())
        throw EDatabaseError("Cannot perform this operation on an open connection");
}

void TSQLConnection::SetDriverName(const std::string &value) {
    CheckInactive();
    FDriverName = value;
}
void TSQLConnection::SetDatabaseName(const std::string &value) {
    CheckInactive();
    FDatabaseName = value;
}
void TSQLConnection::SetHostName(const std::string &value) {
    CheckInactive();
    FHostName = value;
}
void TSQLConnection::SetPort(int value) {
    CheckInactive();
    FPort = value;
}
void TSQLConnection::SetUserName(const std::string &value) {
    CheckInactive();
    FUserName = value;
}
void TSQLConnection::SetPassword(const std::string &value) {
    CheckInactive();
    FPassword = value;
}
void TSQLConnection::SetConnectOptions(const std::string &value) {
    CheckInactive();
    FConnectOptions = value;
}

bool TSQLConnection::GetConnected() const {
    // The name is checked first because it is registered only between Open and Close. The false
    // argument stops Qt from opening the database merely because its state is asked for.
    return QSqlDatabase::contains(ToQt(FConnectionName)) &&
           QSqlDatabase::database(ToQt(FConnectionName), false).isOpen();
}

void TSQLConnection::Open() {
    if (GetConnected())
        return;
    if (!QSqlDatabase::isDriverAvailable(ToQt(FDriverName)))
        throw EDatabaseError("SQL driver \"" + FDriverName + "\" is not available");
    {
        // A name that is still registered is reused, since addDatabase with a name in use would
        // replace the existing connection.
        QSqlDatabase db = QSqlDatabase::contains(ToQt(FConnectionName))
                              ? QSqlDatabase::database(ToQt(FConnectionName), false)
                              : QSqlDatabase::addDatabase(ToQt(FDriverName), ToQt(FConnectionName));
        db.setDatabaseName(ToQt(FDatabaseName));
        db.setHostName(ToQt(FHostName));
        db.setPort(FPort);
        db.setUserName(ToQt(FUserName));
        db.setPassword(ToQt(FPassword));
        db.setConnectOptions(ToQt(FConnectOptions));
        // The local handle may go out of scope here: Qt's registry holds the connection, and the
        // other methods fetch it again by name.
        if (db.open())
            return;
        // The error is copied before the handle is given up. The handle is then emptied before
        // removeDatabase, because Qt expects no QSqlDatabase object to refer to a connection being
        // removed.
        const QSqlError error = db.lastError();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(ToQt(FConnectionName));
        RaiseDriverError(error, "Cannot connect to database \"" + FDatabaseName + "\"", FPassword);
    }
}

void TSQLConnection::Close() {
    // Datasets close first, as their queries run on this database. They stay attached, so opening
    // one later opens the connection again through RunQuery.
    for (TSQLDataSet *set : std::vector<TSQLDataSet *>(FDataSets))
        set->Close();
    if (!QSqlDatabase::contains(ToQt(FConnectionName)))
        return;
    {
        // The inner block ends the handle's life before removeDatabase below, which wants no
        // handle left in use.
        QSqlDatabase db = QSqlDatabase::database(ToQt(FConnectionName), false);
        db.close();
    }
    QSqlDatabase::removeDatabase(ToQt(FConnectionName));
}

void TSQLConnection::SetConnected(bool value) {
    if (value)
        Open();
    else
        Close();
}

void TSQLConnection::ExecSQL(const std::string &sql, const std::map<std::string, TVariant> &params) {
    Open();
    QSqlQuery query(QSqlDatabase::database(ToQt(FConnectionName), false));
    const TPositionalSQL statement = PositionalSQL(sql);
    PrepareQuery(query, statement, "Cannot prepare statement");
    // BindParameters looks names up in lower case, so the caller's keys are folded first. If the
    // caller passes both "ID" and "id", they become one entry and the value of "id", later in map
    // order, wins.
    std::map<std::string, TVariant> folded;
    for (const auto &[name, value] : params)
        folded[LowerCase(name)] = value;
    BindParameters(query, statement, folded);
    if (!query.exec())
        RaiseDriverError(query.lastError(), "Cannot execute statement");
}

void TSQLConnection::StartTransaction() {
    Open();
    QSqlDatabase db = QSqlDatabase::database(ToQt(FConnectionName), false);
    if (!db.transaction())
        RaiseDriverError(db.lastError(), "Cannot start a transaction");
}

void TSQLConnection::Commit() {
    // Unlike StartTransaction, this does not open the connection. On a closed one the name is not
    // registered, Qt returns an invalid database, commit fails and the error is raised; Rollback
    // behaves the same.
    QSqlDatabase db = QSqlDatabase::database(ToQt(FConnectionName), false);
    if (!db.commit())
        RaiseDriverError(db.lastError(), "Cannot commit");
}

void TSQLConnection::Rollback() {
    QSqlDatabase db = QSqlDatabase::database(ToQt(FConnectionName), false);
    if (!db.rollback())
        RaiseDriverError(db.lastError(), "Cannot roll back");
}

void TSQLConnection::Attach(TSQLDataSet *set) {
    // The list does not own the datasets. SetConnection pairs each Attach with a Detach, and its
    // early return for an unchanged connection keeps a dataset from being listed twice.
    FDataSets.push_back(set);
}

void TSQLConnection::Detach(TSQLDataSet *set) {
    std::erase(FDataSets, set);
}

// ---- TSQLDataSet ----

struct TSQLDataSet::TQueryState {
    TQueryState(const QSqlDatabase &db, TPositionalSQL sql) : Query(db), SQL(std::move(sql)) {}
    QSqlQuery Query;                    // Qt's driver, unless Lite reads the rows
    std::unique_ptr<TSQLiteQuery> Lite; // an SQLite connection's statement, read on its own terms
    TPositionalSQL SQL;
    std::vector<const TField *> Fields;    // the field each column goes to, nullptr for none
    std::vector<TVariant> Row;             // the row being converted, swapped in when all of it is
    int RowsRead = 0;                      // since the query last ran, for messages
    std::map<std::string, TVariant> Bound; // the parameters it last ran with
    bool AtFirst = false;                  // the last fetch gave the first row, or found none
    std::optional<int> Count;              // rows of the current run, once asked
};

TSQLDataSet::TSQLDataSet(TComponent *AOwner) : TDataSet(AOwner) {
    RegisterSQLClasses();
}

TSQLDataSet::~TSQLDataSet() {
    BeforeDestruction();
}

void TSQLDataSet::BeforeDestruction() {
    TDataSet::BeforeDestruction();
    // Closes the dataset if still open and takes it off the connection's list, which would
    // otherwise keep a pointer to a freed object.
    SetConnection(nullptr);
}

void TSQLDataSet::CheckInactive() const {
    if (GetActive())
        DatabaseError("Cannot perform this operation on an open dataset");
}

void TSQLDataSet::SetConnection(TSQLConnection *value) {
    if (value == FConnection)
        return;
    // The query belongs to the old connection, so it is closed before the pointer changes.
    Close();
    if (FConnection) {
        FConnection->Detach(this);
        FConnection->RemoveFreeNotification(this);
    }
    FConnection = value;
    if (FConnection) {
        // Two links are made: the list lets the connection close its datasets, and the free
        // notification lets Notification clear the pointer when the connection goes.
        FConnection->Attach(this);
        FConnection->FreeNotification(this);
    }
}

void TSQLDataSet::Notification(TComponent *AComponent, TOperation Operation) {
    TDataSet::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FConnection) {
        // The query is closed while the pointer is still set, and the pointer is then cleared so
        // that it cannot outlive the connection.
        Close();
        FConnection = nullptr;
    }
}

void TSQLDataSet::SetSQL(const std::string &value) {
    CheckInactive();
    FSQL = value;
}

void TSQLDataSet::SetParam(const std::string &name, const TVariant &value) {
    // Allowed on an open dataset, unlike SetSQL. The new value takes effect the next time the
    // query runs; InternalAtFirst notices the difference from the values last bound.
    FParams[LowerCase(name)] = value;
}

TVariant TSQLDataSet::GetParam(const std::string &name) const {
    auto it = FParams.find(LowerCase(name));
    return it == FParams.end() ? TVariant() : it->second;
}

void TSQLDataSet::ClearParams() {
    FParams.clear();
}

std::map<std::string, TVariant> TSQLDataSet::BoundParams() const {
    // A copy, so master values never overwrite what SetParam stored. With a detail field
    // "CustomerId" and a master value of 7, ":customerid" binds 7 even if another value was set by
    // hand; a detail field without a master value binds NULL.
    std::map<std::string, TVariant> params = FParams;
    if (!GetMasterSource())
        return params;
    const std::vector<std::string> detailNames = DetailFieldNames();
    const std::vector<TVariant> masterValues = MasterValues();
    for (size_t i = 0; i < detailNames.size(); ++i)
        params[LowerCase(detailNames[i])] = i < masterValues.size() ? masterValues[i] : TVariant::Null();
    return params;
}

void TSQLDataSet::Execute(TQueryState &state) const {
    QSqlQuery &query = state.Query;
    state.AtFirst = false;
    state.Bound = BoundParams();
    state.RowsRead = 0;
    state.Count.reset();
    if (state.Lite) {
        std::vector<TVariant> values;
        for (const std::string &name : state.SQL.Names) {
            const TVariant value = ParamValue(state.Bound, name);
            // As the driver's own road binds them: SQLite keeps dates as text.
            values.push_back(value.VarType() == TVarType::varDate ? TVariant(DateText(value.AsDateTime()))
                                                                  : value);
        }
        state.Lite->Execute(values);
        return;
    }
    BindParameters(query, state.SQL, state.Bound);
    if (!query.exec())
        RaiseDriverError(query.lastError(), "Cannot open query");
}

std::unique_ptr<TSQLDataSet::TQueryState> TSQLDataSet::RunQuery() const {
    if (!FConnection)
        DatabaseError("Missing connection");
    if (Trim(FSQL).empty())
        DatabaseError("No SQL statement available");
    FConnection->Open();
    const QSqlDatabase db = QSqlDatabase::database(ToQt(FConnection->ConnectionName()), false);
    auto state = std::make_unique<TQueryState>(db, PositionalSQL(FSQL));
    if (sqlite3 *handle = TSQLiteQuery::HandleOf(db)) {
        state->Lite = std::make_unique<TSQLiteQuery>(handle, state->SQL.Text, "Cannot prepare query");
        // Checked before it runs: a statement that returns no rows is not carried out.
        if (!state->Lite->IsSelect())
            DatabaseError("The statement returns no rows");
        Execute(*state);
        return state;
    }
    QSqlQuery &query = state->Query;
    query.setForwardOnly(true);
    PrepareQuery(query, state->SQL, "Cannot prepare query");
    Execute(*state);
    if (!query.isSelect())
        DatabaseError("The statement returns no rows");
    return state;
}

std::vector<std::pair<std::string, TFieldType>> TSQLDataSet::Columns(const TQueryState &state) const {
    std::vector<std::pair<std::string, TFieldType>> columns;
    if (state.Lite) {
        for (int i = 0; i < state.Lite->ColumnCount(); ++i)
            columns.emplace_back(state.Lite->ColumnName(i), state.Lite->ColumnType(i));
    } else {
        const bool sqlite = FConnection->GetDriverName() == "QSQLITE";
        const QSqlRecord rec = state.Query.record();
        for (int i = 0; i < rec.count(); ++i)
            columns.emplace_back(FromQt(rec.fieldName(i)), FieldTypeOf(rec.field(i), sqlite));
    }
    MakeNamesUnique(columns);
    return columns;
}

std::vector<std::string> TSQLDataSet::InternalColumnNames() const {
    // Runs the statement in a state of its own, which is freed on return; an open dataset keeps
    // its FQuery and its position.
    const auto state = RunQuery();
    std::vector<std::string> names;
    for (const auto &column : Columns(*state))
        names.push_back(column.first);
    return names;
}

void TSQLDataSet::InternalOpen() {
    FQuery = RunQuery();
    // Tells InternalFirst that this run has not been read yet, which spares a second execution
    // right after opening.
    FFreshlyExecuted = true;
    try {
        const std::vector<std::pair<std::string, TFieldType>> columns = Columns(*FQuery);
        BindFields(columns);
        // Every column starts without a field, and the loop fills in those that have one. A
        // field's number is used as the zero-based column index, so InternalNext can go from
        // column to field directly.
        FQuery->Fields.assign(columns.size(), nullptr);
        for (const auto &field : Fields())
            FQuery->Fields[static_cast<size_t>(field->GetFieldNo())] = field.get();
    } catch (...) {
        // A failure while binding fields must not leave a query behind on a dataset that did not
        // open.
        FQuery.reset();
        throw;
    }
}

int TSQLDataSet::InternalRecordCount() {
    if (!FQuery)
        return -1;
    if (!FQuery->Count)
        FQuery->Count = CountRows(*FQuery);
    return *FQuery->Count;
}

int TSQLDataSet::CountRows(const TQueryState &state) const {
    const QSqlQuery &rows = state.Query;
    if (rows.driver() && rows.driver()->hasFeature(QSqlDriver::QuerySize) && rows.size() >= 0)
        return rows.size();
    // The driver cannot tell (SQLite streams its rows): the statement is counted by the database,
    // with the values it ran with. A statement that cannot be wrapped so stays uncounted.
    std::string inner = state.SQL.Text;
    while (!inner.empty() && (inner.back() == ';' || std::isspace(static_cast<unsigned char>(inner.back()))))
        inner.pop_back();
    // The line ends keep a closing comment of the statement from hiding the bracket.
    const TPositionalSQL count{"SELECT COUNT(*) FROM (\n" + inner + "\n) AS kp_rows", state.SQL.Names};
    QSqlQuery query(QSqlDatabase::database(ToQt(FConnection->ConnectionName()), false));
    query.setForwardOnly(true);
    if (!query.prepare(ToQt(count.Text)))
        return -1;
    BindParameters(query, count, state.Bound);
    if (!query.exec() || !query.next())
        return -1;
    const qlonglong n = query.value(0).toLongLong();
    return n > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(n);
}

void TSQLDataSet::InternalClose() {
    FQuery.reset();
}

void TSQLDataSet::InternalFirst() {
    // A forward-only query starts over by running again, which also picks up new master values.
    if (!FFreshlyExecuted)
        Execute(*FQuery);
    // The run made by InternalOpen serves one call only; each later call executes the query again.
    FFreshlyExecuted = false;
}

bool TSQLDataSet::InternalAtFirst() const {
    // A run still on its first row with the same parameters gives that row again: sparing the run
    // spares a sorted query its whole sort.
    if (!FQuery || !FQuery->AtFirst)
        return false;
    const std::map<std::string, TVariant> params = BoundParams();
    // Both maps are sorted by name, so they compare pair by pair, and giving both ends makes maps
    // of different size unequal. Parameters that the statement does not use count as well:
    // changing one makes the query run again.
    return std::equal(
        params.begin(), params.end(), FQuery->Bound.begin(), FQuery->Bound.end(),
        [](const auto &a, const auto &b) { return a.first == b.first && a.second.Identical(b.second); });
}

bool TSQLDataSet::FetchRow() {
    QSqlQuery &query = FQuery->Query;
    if (FQuery->Lite)
        return FQuery->Lite->Next();
    if (query.next())
        return true;
    if (query.lastError().isValid())
        RaiseDriverError(query.lastError(), "Cannot read the next row");
    return false;
}

TVariant TSQLDataSet::CellValue(size_t Column) const {
    if (FQuery->Lite)
        return FQuery->Lite->Value(static_cast<int>(Column));
    return FromQVariant(FQuery->Query.value(static_cast<int>(Column)));
}

bool TSQLDataSet::InternalNext(std::vector<TVariant> &record) {
    FQuery->AtFirst = false;
    if (!FetchRow()) {
        FQuery->AtFirst = FQuery->RowsRead == 0;
        return false;
    }
    // A cell its field cannot take fails the row as a whole: the last good record stays current.
    const int recNo = ++FQuery->RowsRead;
    std::vector<TVariant> &row = FQuery->Row;
    row.resize(FQuery->Fields.size());
    for (size_t i = 0; i < row.size(); ++i) {
        const TField *field = FQuery->Fields[i];
        if (!field)
            continue; // a column no declared field asked for
        const TVariant value = CellValue(i);
        const TFieldType type = field->GetDataType();
        std::function<TVariant()> convert;
        if (IsDateType(type) && value.IsString())
            convert = [&] { return DateFromText(value, type); };
        row[i] = RecordValue(*field, value, recNo, convert);
    }
    record.swap(row);
    FQuery->AtFirst = recNo == 1;
    return true;
}

} // namespace kp
