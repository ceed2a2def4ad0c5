// The in-memory data set: rows kept as variants in field order.
#include "MemDataSet.h"

#include "TypInfo.h"

namespace kp {

namespace {

// Keeps rows in FRows and walks them with FCursor, which always points at the next row to examine.
// InternalFirst rewinds and takes the master's selection, and InternalNext then returns the rows
// that match it. Counting works out the selection separately, so it does not disturb a walk in
// progress.
void RegisterMemDataSetClass() {
    static const bool done = [] {
        RegisterDBClasses();
        RegisterClass<TMemDataSet, TDataSet>("TMemDataSet").Factory();
        return true;
    }();
    (void)done;
}

} // namespace

TMemDataSet::TMemDataSet(TComponent *AOwner) : TDataSet(AOwner) {
    RegisterMemDataSetClass();
}

TMemDataSet::~TMemDataSet() {
    // Called while the object is still a TMemDataSet; once this destructor ends, virtual calls no
    // longer reach its overrides.
    BeforeDestruction();
}

void TMemDataSet::AppendRecord(const std::vector<TVariant> &values) {
    if (values.size() != Fields().size())
        DatabaseError("Record has " + IntToStr(static_cast<int64_t>(values.size())) + " values for " +
                      IntToStr(FieldCount()) + " fields");
    // The row is completed before it joins FRows, so a value that raises an error leaves the
    // stored rows as they were. RowCount() + 1 is the one-based number of the row being added.
    std::vector<TVariant> row;
    row.reserve(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        row.push_back(RecordValue(*Fields()[i], values[i], RowCount() + 1));
    FRows.push_back(std::move(row));
}

void TMemDataSet::ClearRecords() {
    FRows.clear();
    FCursor = 0;
    if (GetActive())
        First();
}

void TMemDataSet::InternalOpen() {
    std::vector<std::pair<std::string, TFieldType>> columns;
    for (const auto &field : Fields())
        columns.emplace_back(field->GetFieldName(), field->GetDataType());
    BindFields(columns);
}

void TMemDataSet::InternalClose() {
    FCursor = 0;
}

// Filtering appends to the column list, so the old selection must be emptied first or columns
// would pile up with each rewind.
void TMemDataSet::InternalFirst() {
    FCursor = 0;
    FFilterColumns.clear();
    FFilterValues.clear();
    FFiltering = Filtering(FFilterColumns, FFilterValues);
}

bool TMemDataSet::Filtering(std::vector<int> &columns, std::vector<TVariant> &values) const {
    if (!GetMasterSource() || MasterFieldNames().empty())
        return false;
    values = MasterValues();
    // Matches uses these numbers directly as indexes into a row, so they count from zero in field
    // order.
    for (const std::string &name : DetailFieldNames())
        columns.push_back(FieldByName(name)->GetFieldNo());
    return true;
}

bool TMemDataSet::Matches(const std::vector<TVariant> &row, const std::vector<int> &columns,
                          const std::vector<TVariant> &values) const {
    // Without a master record (or with fewer values than fields) no row belongs to it.
    if (values.size() != columns.size())
        return false;
    // A null on either side never matches, not even another null.
    for (size_t i = 0; i < columns.size(); ++i) {
        const TVariant &cell = row[static_cast<size_t>(columns[i])];
        if (cell.IsNull() || values[i].IsNull() || cell != values[i])
            return false;
    }
    return true;
}

// The cursor moves on before the test. With detail values 1, 2, 1 and master value 2, the first
// call skips row 0, returns row 1 and leaves FCursor at 2; the second skips row 2 and returns
// false with record untouched.
bool TMemDataSet::InternalNext(std::vector<TVariant> &record) {
    while (FCursor < FRows.size()) {
        const std::vector<TVariant> &row = FRows[FCursor++];
        if (FFiltering && !Matches(row, FFilterColumns, FFilterValues))
            continue;
        record = row;
        return true;
    }
    return false;
}

int TMemDataSet::InternalRecordCount() {
    std::vector<int> columns;
    std::vector<TVariant> values;
    if (!Filtering(columns, values))
        return RowCount();
    int count = 0;
    for (const auto &row : FRows)
        count += Matches(row, columns, values) ? 1 : 0;
    return count;
}

} // namespace kp
