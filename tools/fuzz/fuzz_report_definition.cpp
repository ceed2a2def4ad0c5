// Fuzzes report definitions: the input is read as a form file with every report, control, parser
// and filter class registered (but no data-set class, so that no input opens a database). A report
// that loads is prepared into its page store, then saved; the saved text must load again and save
// again to the same text.
//
//     cmake --build build-fuzz --target fuzz_report_definition   (configured with -DKP_FUZZ=ON)
//     mkdir -p build-fuzz/corpus/report_definition
//     KP_FUZZ_WRITE_SEEDS=build-fuzz/corpus/report_definition build-fuzz/fuzz_report_definition
//     build-fuzz/fuzz_report_definition build-fuzz/corpus/report_definition -max_total_time=300 \
//         -rss_limit_mb=2048 -timeout=10
#include "FuzzSupport.h"

#include "controls/KPBarcode.h"
#include "controls/KPRichText.h"
#include "design/KPReg.h"
#include "engine/KPReport.h"
#include "filters/KPDraftFilter.h"
#include "filters/KPPDFFilter.h"
#include "parser/KPParser.h"
#include "platform/Dialogs.h"
#include "platform/Streaming.h"

#include <cstdlib>

using namespace kp;

namespace {

template <typename T> T *Placed(TKPReport *Report, TWinControl *Parent, const char *Name, int Left, int Top) {
    T *c = Create<T>(Report);
    c->SetName(Name);
    c->SetParent(Parent);
    c->SetBounds(Left, Top, 120, 20);
    return c;
}

std::vector<std::string> Seeds() {
    TComponent owner(nullptr);
    auto *report = Create<TKPReport>(&owner);
    report->SetName("Report");
    report->SetShowProgress(false);
    report->SetTitle("Orders");
    auto *parser = Create<TKPExpressionParser>(report);
    parser->SetName("Parser");
    report->SetExpressionParser(parser);
    Create<TKPPDFFilter>(report)->SetName("Pdf");
    auto *draft = Create<TKPDraftFilter>(report);
    draft->SetName("Draft");
    report->SetDefaultFilter(draft);

    auto *title = Placed<TKPBand>(report, report, "Title", 0, 0);
    title->SetBandType(TKPBandType::btTitle);
    auto *label = Placed<TKPLabel>(report, title, "Heading", 10, 4);
    label->SetCaption("Customers by city");
    label->SetAutoSize(true);
    label->GetFont()->SetHeight(-20);
    auto *info = Placed<TKPSystemInfo>(report, title, "PageNo", 200, 4);
    info->SetInfo(TKPInfoType::itPageNumber);

    auto *detail = Placed<TKPBand>(report, report, "Detail", 0, 40);
    detail->SetBandType(TKPBandType::btDetail);
    auto *memo = Placed<TKPMemo>(report, detail, "Notes", 10, 2);
    memo->GetLines()->Add("A memo of two lines that wraps at the width of its box");
    memo->GetLines()->Add("and a second one");
    memo->SetWordWrap(true);
    auto *rich = Placed<TKPRichText>(report, detail, "Rich", 140, 2);
    rich->GetLines()->Add("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Plain \\b bold\\b0 text\\par}");
    rich->SetAlignment(TKPTextAlignment::taCenter);
    rich->SetAutoSize(true);
    auto *code = Placed<TKPBarcode>(report, detail, "Code", 270, 2);
    code->SetCaption("12345670");

    return {ComponentToText(report),
            "object R: TKPReport\n  object B: TKPBand\n    Height = 20\n    object L: "
            "TKPLabel\n      Caption = 'x'\n    end\n  end\nend\n"};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::UseOffscreenPlatform();
    Register();
    // A failed preparation reports in a message box; here it is only dropped.
    SetShowMessageHandler([](const std::string &) {});
    fuzz::WriteSeedsIfAsked(Seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
    TComponent owner(nullptr);
    TComponent *root = fuzz::ReadForm(Data, Size, owner);
    if (!root)
        return 0;
    if (auto *report = dynamic_cast<TKPReport *>(root)) {
        report->SetShowProgress(false);
        try {
            report->Prepare();
        } catch (const Exception &) {
        }
    }
    fuzz::CheckSavesAgain(root);
    return 0;
}
