// The XLS save filter: writes the pages of a page store as an Excel workbook, one worksheet per
// page. Only the texts of a page are kept: where they begin gives the sheet's column and row
// edges, and each text becomes a range of cells (merged when it spans several) holding its text,
// or its number with foFindValueCells. The run builds the workbook model (KPXLSModel) page by
// page; its end writes the model as BIFF8 records (KPXLSWriter) into the "Workbook" stream of a
// compound file (KPOle2), beside the target under a temporary name that takes the target's name
// once the file is complete.
//
// A worksheet holds at most 256 columns and 65536 rows: a page whose texts need more fails the
// run, and the target is left as it was.
#pragma once

#include "filters/KPFilters.h"
#include "filters/KPXLSModel.h"

#include <memory>
#include <string>

namespace kp {

class TKPGraphicSurface;

// Registers the filter and its page setup with their published properties.
void RegisterKPXLSFilterClasses();

class TKPXLSFilter : public TKPCustomSaveFilter {
public:
    // The sizes of a BIFF8 worksheet.
    static constexpr int MaxColumns = 256;
    static constexpr int MaxRows = 65536;
    // The most worksheets a workbook's sheet list numbers.
    static constexpr int MaxSheets = 65535;

    explicit TKPXLSFilter(TComponent *AOwner);
    ~TKPXLSFilter() override;

    TKPXLSFilterOptions GetOptions() const { return FOptions; }
    void SetOptions(TKPXLSFilterOptions Value) { FOptions = Value; }
    TKPXLSPageSetup *GetPageSetup() const;
    // Copies Value in.
    void SetPageSetup(TKPXLSPageSetup *Value);
    // The model of the last run (emptied when the next one begins).
    TKPXLSWorkbook *GetWorkbook() const { return FWorkbook.get(); }

    // Writes the workbook as a complete file; an earlier file of that name is replaced only once
    // the new one is complete.
    void SaveToFile(const std::string &FileName);
    // The compound file, from the stream's position.
    void SaveToStream(TStream &Stream);
    void WriteStorageToStream(TStream &Stream);
    // The BIFF8 record stream alone, from the stream's position.
    void WriteBookToStream(TStream &Stream);

protected:
    void InternalBeginDoc() override;
    void InternalNewPage() override {}
    void InternalDrawPage(TKPGraphicSurface *Page) override;
    void InternalEndDoc() override;
    // The file is written only at the end of a run that did not fail: nothing to drop, and an
    // earlier file of the target's name stays as it was.
    void DiscardOutput() override {}

private:
    TKPXLSFilterOptions FOptions;
    std::unique_ptr<TKPXLSWorkbook> FWorkbook;
};

} // namespace kp
