// A host of the installed library: a report of 30 host records on small pages, prepared into
// its page store without a display.
#include "engine/KPReport.h"
#include "foundation/KPGraphicStorage.h"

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
