// The main example: a customer listing by city over the example SQLite database (made when it is
// missing), prepared into the report's page store, saved as a page file and as a PDF document
// through the PDF filter, its first two pages painted to PNG files, and its definition saved as a
// text form file. With --load the report is read back from that definition instead of being built
// in code.
#include "CustomerReport.h"
#include "DemoDatabase.h"

#include "filters/KPPDFFilter.h"
#include "foundation/KPGraphicStorage.h"
#include "foundation/KPPageFile.h"
#include "platform/Forms.h"

#include <chrono>
#include <iostream>
#include <memory>
#include <string>

namespace {

void PaintPage(kp::TKPGraphicStorage &Pages, int Index, const std::string &FileName) {
    kp::TKPGraphicSurface *page = Pages.GetPages(Index);
    if (!page)
        return;
    kp::TBitmap bitmap(page->GetOrientedWidth(), page->GetOrientedHeight());
    bitmap.GetCanvas()->GetBrush()->SetColor(kp::clWhite);
    bitmap.GetCanvas()->FillRect(kp::Rect(0, 0, bitmap.GetWidth(), bitmap.GetHeight()));
    page->PaintTo(*bitmap.GetCanvas(), kp::Rect(0, 0, bitmap.GetWidth(), bitmap.GetHeight()));
    if (!bitmap.SaveToPngFile(FileName))
        throw kp::EInOutError("Cannot write " + FileName);
}

// The pages as a PDF document, titled as the report, written without a progress window.
void SavePdf(kp::TKPReport &Report, const std::string &FileName) {
    kp::TKPPDFFilter pdf(nullptr);
    pdf.SetFileName(FileName);
    pdf.SetShowProgress(false);
    pdf.GetDocumentInfo()->SetTitle(Report.GetTitle());
    kp::FilterPages(Report.GetPages(), &pdf, 1, -1, false);
}

int Run(const std::string &OutDir, bool Load) {
    const std::string dir = kp::IncludeTrailingPathDelimiter(OutDir);
    const std::string definition = dir + "report.dfm";
    demo::EnsureExampleDatabase(dir + "example.sqlite");
    kp::RegisterKPReportClasses();

    kp::TSQLConnection db;
    db.SetDatabaseName(dir + "example.sqlite");
    std::unique_ptr<kp::TCustomForm> host(kp::Create<kp::TCustomForm>(nullptr));
    host->SetName("Main");
    const demo::TCustomerData data(host.get(), &db);

    kp::TKPReport *report = nullptr;
    if (Load) {
        kp::TStringList text;
        text.LoadFromFile(definition);
        report = demo::LoadCustomerReport(host.get(), text.GetText());
        std::cout << "Report read from " << definition << "\n";
    } else {
        report = demo::BuildCustomerReport(host.get(), data);
    }

    int records = 0;
    kp::TKPCustomControl *row = dynamic_cast<kp::TKPCustomControl *>(report->FindComponent("CustomerRow"));
    if (row)
        row->AfterPrint = [&records](kp::TObject *) { ++records; };
    const auto start = std::chrono::steady_clock::now();
    if (!report->Prepare())
        return 1;
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;

    kp::TKPGraphicStorage &pages = *report->GetPages();
    std::cout << "Prepared " << records << " customers on " << pages.GetPageCount() << " pages in "
              << kp::FormatFloat("0.000", took.count()) << " s\n";
    pages.SaveToFile(dir + "report" + kp::PageFileExt);
    PaintPage(pages, 0, dir + "report-page1.png");
    PaintPage(pages, 1, dir + "report-page2.png");
    std::cout << "Pages saved as " << dir << "report" << kp::PageFileExt << ", pages 1 and 2 painted to "
              << dir << "report-page1.png and report-page2.png\n";
    SavePdf(*report, dir + "report.pdf");
    std::cout << "Document saved as " << dir << "report.pdf\n";
    if (!Load) {
        kp::TStringList text;
        text.SetText(kp::ComponentToText(report));
        text.SaveToFile(definition);
        std::cout << "Definition saved as " << definition << " (run with --load to read it back)\n";
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    try {
        std::string outDir = ".";
        bool load = false;
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            if (arg == "--load")
                load = true;
            else
                outDir = arg;
        }
        return Run(outDir, load);
    } catch (const std::exception &e) {
        std::cerr << "kpdemo: " << e.what() << "\n";
        return 1;
    }
}
