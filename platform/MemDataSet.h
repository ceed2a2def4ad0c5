// A data set held in memory, for data a host program already has: fields are declared, rows are
// appended. As a detail set it shows the rows whose detail fields equal the master's values.
#pragma once

#include "DB.h"

#include <vector>

namespace kp {

class TMemDataSet : public TDataSet {
public:
    explicit TMemDataSet(TComponent *AOwner = nullptr);
    ~TMemDataSet() override;

    // One value per declared field, in field order; values are converted to the fields' kinds.
    // Raises EDatabaseError when the count does not match or a field cannot take its value.
    void AppendRecord(const std::vector<TVariant> &values);
    void ClearRecords();
    int RowCount() const { return static_cast<int>(FRows.size()); }

protected:
    void InternalOpen() override;
    void InternalClose() override;
    void InternalFirst() override;
    bool InternalNext(std::vector<TVariant> &record) override;
    int InternalRecordCount() override;

private:
    bool Matches(const std::vector<TVariant> &row, const std::vector<int> &columns,
                 const std::vector<TVariant> &values) const;
    bool Filtering(std::vector<int> &columns, std::vector<TVariant> &values) const;

    std::vector<std::vector<TVariant>> FRows;
    size_t FCursor = 0;
    // The master's selection, taken when the walk starts.
    bool FFiltering = false;
    std::vector<int> FFilterColumns;
    std::vector<TVariant> FFilterValues;
};

} // namespace kp
