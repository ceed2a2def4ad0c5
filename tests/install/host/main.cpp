// A host of the installed library: a report of 30 host records on small pages, prepared into
// its page store without a display. It includes every area's public header, so each is shown to
// compile from the installed tree alone.
#include "controls/KPBarcode.h"
#include "controls/KPRichText.h"
#include "design/KPReg.h"
#include "engine/KPReport.h"
#include "filters/KPDraftFilter.h"
#include "filters/KPHTMLFilter.h"
#include "filters/KPPDFFilter.h"
#include "filters/KPRichFilter.h"
#include "filters/KPSpoolFilter.h"
#include "filters/KPXLSFilter.h"
#include "foundation/KPGraphicStorage.h"
#include "parser/KPParser.h"
#include "preview/KPPreviewForm.h"
#include "preview/KPPrintDialog.h"
#include "preview/KPSaveDialog.h"
#include "platform/SQLDataSet.h"

#include <iostream>
#include <memory>

int main() {
    using namespace kp;
    RegisterKPReportClasses();
    std::unique_ptr<TKPReport> report(Create<TKPReport>(nullptr));
    report->SetShowProgress(false);
    report->GetPageSetup()->SetPaperSize(TKPPaperSize::fpCustom);
    report->GetPageSetup()->SetPaperWidth(100);
    report->GetPageSetup()->SetPaperHeight(80); // eleven rows a page
    auto *detail = Create<TKPBand>(report.get());
    detail->SetParent(report.get());
    detail->SetHeight(20);
    auto *label = Create<TKPLabel>(report.get());
    label->SetParent(detail);
    int record = 0;
    label->BeforeText = [&record](TObject *, std::string &text, bool &) { text = "Row " + IntToStr(record); };
    report->OnNeedData = [&record](TObject *, bool &more) { more = ++record <= 30; };
    if (!report->Prepare())
        return 1;
    std::cout << "kphost: " << report->GetPages()->GetPageCount() << " pages\n";
    return 0;
}
