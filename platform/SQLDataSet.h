// Data sets over Qt's SQL drivers. A connection holds the driver settings (SQLite by default: a
// file path or ":memory:"); a data set runs one query on it and streams the rows forward, so a
// large result is never held in memory. Parameters are always bound, never pasted into the text,
// and the password is never put into a message.
#pragma once

#include "DB.h"

#include <map>
#include <memory>
#include <string>

namespace kp {

class TSQLDataSet;

class TSQLConnection : public TComponent {
public:
    explicit TSQLConnection(TComponent *AOwner = nullptr);
    ~TSQLConnection() override;

    // Qt driver name: "QSQLITE" (default), "QPSQL", "QMYSQL", "QODBC", ...
    const std::string &GetDriverName() const { return FDriverName; }
    void SetDriverName(const std::string &value);
    const std::string &GetDatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const std::string &value);
    const std::string &GetHostName() const { return FHostName; }
    void SetHostName(const std::string &value);
    int GetPort() const { return FPort; }
    void SetPort(int value);
    const std::string &GetUserName() const { return FUserName; }
    void SetUserName(const std::string &value);
    void SetPassword(const std::string &value);
    // Driver-specific options, as Qt's connect options ("QSQLITE_OPEN_READONLY", ...).
    const std::string &GetConnectOptions() const { return FConnectOptions; }
    void SetConnectOptions(const std::string &value);

    // Raise EDatabaseError with the driver's message.
    void Open();
    void Close();
    bool GetConnected() const;
    void SetConnected(bool value);
    // Runs a statement that returns no rows; parameters bind to ":name" placeholders.
    void ExecSQL(const std::string &sql, const std::map<std::string, TVariant> &params = {});
    void StartTransaction();
    void Commit();
    void Rollback();

    // Qt's name of this connection, for the data sets that use it.
    const std::string &ConnectionName() const { return FConnectionName; }

protected:
    // The queries let go and the connection closes before Qt's database goes.
    void BeforeDestruction() override;

private:
    friend class TSQLDataSet;
    void CheckInactive() const;
    void Attach(TSQLDataSet *set);
    void Detach(TSQLDataSet *set);

    std::string FDriverName = "QSQLITE";
    std::string FDatabaseName;
    std::string FHostName;
    int FPort = -1;
    std::string FUserName;
    std::string FPassword;
    std::string FConnectOptions;
    std::string FConnectionName;
    std::vector<TSQLDataSet *> FDataSets;
};

// A query's rows, read forward; the count of a run is asked of the database when wanted. As a detail set, its
// parameters named like the detail fields take the master's current values and the query runs again whenever
// the master moves.
class TSQLDataSet : public TDataSet {
public:
    explicit TSQLDataSet(TComponent *AOwner = nullptr);
    ~TSQLDataSet() override;

    TSQLConnection *GetConnection() const { return FConnection; }
    void SetConnection(TSQLConnection *value);
    const std::string &GetSQL() const { return FSQL; }
    void SetSQL(const std::string &value);
    void SetParam(const std::string &name, const TVariant &value);
    TVariant GetParam(const std::string &name) const;
    void ClearParams();

protected:
    void InternalOpen() override;
    void InternalClose() override;
    void InternalFirst() override;
    bool InternalAtFirst() const override;
    bool InternalNext(std::vector<TVariant> &record) override;
    // The rows of the current run: the driver's size where it knows it, else a count query over
    // the statement, run once per run when asked (a detail set's run follows its master).
    int InternalRecordCount() override;
    std::vector<std::string> InternalColumnNames() const override;
    void BeforeDestruction() override;
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    struct TQueryState;
    // Prepares and runs the statement on a forward-only query, parameters bound.
    std::unique_ptr<TQueryState> RunQuery() const;
    void Execute(TQueryState &state) const;
    // The parameters a run binds now: the set's own and the master's current values.
    std::map<std::string, TVariant> BoundParams() const;
    std::vector<std::pair<std::string, TFieldType>> Columns(const TQueryState &state) const;
    int CountRows(const TQueryState &state) const;
    // The next row of the running query (false at its end), and a cell of it.
    bool FetchRow();
    TVariant CellValue(size_t Column) const;
    void CheckInactive() const;

    TSQLConnection *FConnection = nullptr;
    std::string FSQL;
    std::map<std::string, TVariant> FParams;
    std::unique_ptr<TQueryState> FQuery;
    bool FFreshlyExecuted = false;
};

// The ":name" placeholders of a statement, in order of first use, outside quotes and comments.
std::vector<std::string> SQLParameterNames(const std::string &sql);

} // namespace kp
