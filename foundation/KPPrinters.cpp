// The printer wrapper over the platform printer. Selecting a printer always reloads its driver
// defaults, so whatever a job set (paper, orientation, copies) does not leak into the next one.
#include "foundation/KPPrinters.h"

#include "foundation/KPConsts.h"
#include "foundation/KPStartup.h"
#include "foundation/KPUtils.h"
#include "platform/Graphics.h"
#include "platform/Printers.h"
#include "platform/ScopeGuard.h"

#include <algorithm>

namespace kp {

namespace {

// Tenths of a millimetre, the precision a printer receives sizes in.
double ToTenths(double mm) {
    return Round(mm * 10) / 10.0;
}

// The first sheet with a platform code, for callers that give a code without its size.
const TKPPaperInfo *PaperInfoByCode(int code) {
    for (const TKPPaperInfo &info : PaperInfoArray) {
        if (!info.Emulated && info.PaperCode == code)
            return &info;
    }
    return nullptr;
}

} // namespace

// A 300 dots per inch Letter sheet with quarter-inch unprintable edges.
const TKPPrinterMetrics TKPPrinterWrapper::FallbackMetrics = {
    .PPIX = 300,
    .PPIY = 300,
    .PhysicalWidth = 2550,
    .PhysicalHeight = 3300,
    .MarginLeft = 75,
    .MarginTop = 75,
    .MarginRight = 75,
    .MarginBottom = 75,
    .ClientWidth = 2400,
    .ClientHeight = 3150,
};

TKPPrinterWrapper::TKPPrinterWrapper() = default;

TKPPrinterWrapper::~TKPPrinterWrapper() = default;

TStrings *TKPPrinterWrapper::Printers() {
    const auto guard = Serialize();
    PrintersNeeded();
    return FPrinters.get();
}

void TKPPrinterWrapper::PrintersNeeded() {
    const auto guard = Serialize();
    if (FPrinters)
        return;
    auto list = std::make_unique<TStringList>();
    LoadPrintersList(list.get());
    FPrinters = std::move(list);
}

void TKPPrinterWrapper::LoadPrintersList(TStrings *List) {
    const auto guard = Serialize();
    List->Clear();
    for (const std::string &name : Printer()->Printers())
        List->Add(name);
}

// The platform reloads the driver defaults of every printer it selects.
void TKPPrinterWrapper::ResetPrinterDevMode(int Index) {
    Printer()->SetPrinterIndex(Index);
}

bool TKPPrinterWrapper::AnyPrinter() {
    const auto guard = Serialize();
    PrintersNeeded();
    TPrinter *printer = Printer();
    if (printer->GetPrinterIndex() == -1 && FPrinters->Count() > 0 && !printer->Printers().empty())
        ResetPrinterDevMode(0);
    return printer->GetPrinterIndex() != -1;
}

int TKPPrinterWrapper::GetPrinterIndex() {
    const auto guard = Serialize();
    AnyPrinter();
    return Printer()->GetPrinterIndex();
}

void TKPPrinterWrapper::SetPrinterIndex(int Index) {
    const auto guard = Serialize();
    PrintersNeeded();
    if (Index < 0 || Index >= FPrinters->Count())
        return;
    // The cached list may be older than the platform's; an index it no longer has is ignored too.
    if (Index >= static_cast<int>(Printer()->Printers().size()))
        return;
    ResetPrinterDevMode(Index);
}

std::string TKPPrinterWrapper::EntryField(int Index, int Field) {
    PrintersNeeded();
    return Token(FPrinters->Get(Index), Field, '|');
}

int TKPPrinterWrapper::SelectedEntry() {
    if (!AnyPrinter())
        return -1;
    const int index = Printer()->GetPrinterIndex();
    return index < FPrinters->Count() ? index : -1;
}

std::string TKPPrinterWrapper::GetPrinterName() {
    const auto guard = Serialize();
    const int index = SelectedEntry();
    return index >= 0 ? EntryField(index, 1) : std::string();
}

std::string TKPPrinterWrapper::StripPortSuffix(const std::string &Name) {
    const size_t on = Name.find(" on ");
    return on == std::string::npos ? Name : Name.substr(0, on);
}

void TKPPrinterWrapper::SetPrinterName(const std::string &Name) {
    const auto guard = Serialize();
    PrintersNeeded();
    const std::string target = StripPortSuffix(Token(Name, 1, '|'));
    for (int i = 0; i < FPrinters->Count(); ++i) {
        if (SameText(StripPortSuffix(EntryField(i, 1)), target)) {
            SetPrinterIndex(i);
            return;
        }
    }
}

std::string TKPPrinterWrapper::GetPrinterNames(int Index) {
    const auto guard = Serialize();
    return EntryField(Index, 1);
}

std::string TKPPrinterWrapper::GetPrinterPorts(int Index) {
    const auto guard = Serialize();
    return EntryField(Index, 2);
}

std::string TKPPrinterWrapper::GetPrinterPort() {
    const auto guard = Serialize();
    if (SelectedEntry() < 0)
        return {};
    try {
        return Printer()->GetPortName();
    } catch (const Exception &) {
        return {};
    }
}

int TKPPrinterWrapper::GetCopies() {
    const auto guard = Serialize();
    return std::max(1, Printer()->GetCopies());
}

void TKPPrinterWrapper::SetCopies(int Count) {
    const auto guard = Serialize();
    Printer()->SetCopies(Count);
}

void TKPPrinterWrapper::SetPaperSize(double Width, double Height, bool Landscape, bool ForceEmulation) {
    const auto guard = Serialize();
    int code = 0;
    int orientation = 0;
    double paperWidth = 0;
    double paperHeight = 0;
    DetectPaperSize(Width, Height, Landscape, ForceEmulation, code, paperWidth, paperHeight, orientation);
    SelectSystemPaperSize(code, paperWidth, paperHeight, orientation);
}

void TKPPrinterWrapper::SelectSystemPaperSize(int PaperCode, double Width, double Height, int Orientation) {
    const auto guard = Serialize();
    TPrinter *printer = Printer();
    if (AnyPrinter()) {
        if (!printer->HasSettings())
            ResetPrinterDevMode(printer->GetPrinterIndex());
        // A driver without settings used to end the caller's run silently; it is an error.
        if (!printer->HasSettings())
            throw Exception(LS_PrinterDriverErrorStr);
        // The printer's own default size: the paper it has is left as it is.
        if (PaperCode == KPPaperCodeUser) {
            printer->SetPaperSize(ToTenths(Width), ToTenths(Height));
        } else if (PaperCode != KPPaperCodeDefault) {
            // Sent as the sheet's own millimetres, so the page prints on the size it was laid out on.
            const TKPPaperInfo *info = PaperInfoByCode(PaperCode);
            if ((Width <= 0 || Height <= 0) && info != nullptr)
                printer->SetPaperSize(info->Width, info->Height);
            else
                printer->SetPaperSize(Width, Height);
        }
    }
    printer->SetOrientation(Orientation == KPOrientationPortrait ? TPrinterOrientation::poPortrait
                                                                 : TPrinterOrientation::poLandscape);
}

void TKPPrinterWrapper::LoadMetrics(TKPPrinterMetrics &Metrics) {
    const auto guard = Serialize();
    try {
        if (!AnyPrinter())
            throw Exception(LS_PrinterNotFoundStr);
        TPrinter *printer = Printer();
        TPrinterDeviceMetrics device;
        if (!printer->GetDeviceMetrics(device)) {
            ResetPrinterDevMode(printer->GetPrinterIndex());
            if (!printer->GetDeviceMetrics(device))
                throw Exception(LS_PrinterDriverErrorStr);
        }
        Metrics.PPIX = device.DpiX;
        Metrics.PPIY = device.DpiY;
        Metrics.PhysicalWidth = device.PaperWidth;
        Metrics.PhysicalHeight = device.PaperHeight;
        Metrics.MarginLeft = device.PageLeft;
        Metrics.MarginTop = device.PageTop;
        Metrics.ClientWidth = device.PageWidth;
        Metrics.ClientHeight = device.PageHeight;
        Metrics.MarginRight = Metrics.PhysicalWidth - Metrics.MarginLeft - Metrics.ClientWidth;
        Metrics.MarginBottom = Metrics.PhysicalHeight - Metrics.MarginTop - Metrics.ClientHeight;
    } catch (const Exception &) {
        Metrics = FallbackMetrics;
    }
}

void TKPPrinterWrapper::BeginDoc() {
    const auto guard = Serialize();
    if (!AnyPrinter())
        throw EPrinter(LS_PrinterNotFoundStr);
    TPrinter *printer = Printer();
    printer->BeginDoc();
    TPrinterDeviceMetrics device;
    if (printer->GetDeviceMetrics(device))
        printer->GetCanvas()->GetFont()->SetPixelsPerInch(device.DpiY);
}

void TKPPrinterWrapper::NewPage() {
    const auto guard = Serialize();
    Printer()->NewPage();
}

TCanvas *TKPPrinterWrapper::GetCanvas() {
    const auto guard = Serialize();
    return Printer()->GetCanvas();
}

void TKPPrinterWrapper::EndDoc() {
    const auto guard = Serialize();
    if (!Printer()->GetPrinting()) {
        Printer()->EndDoc(); // raises: no job to end
        return;
    }
    const int index = GetPrinterIndex();
    // The job's settings go even when the queue refuses the job.
    const ScopeExit reselect([this, index] {
        try {
            SetPrinterIndex(index);
        } catch (const Exception &) {
            // The job's own outcome is the one to report.
        }
    });
    Printer()->EndDoc();
}

void TKPPrinterWrapper::AbortDoc() {
    const auto guard = Serialize();
    Printer()->Abort();
}

void TKPPrinterWrapper::Refresh() {
    const auto guard = Serialize();
    FPrinters.reset();
    TPrinter *printer = Printer();
    const int remembered = printer->GetPrinterIndex();
    printer->Refresh();
    try {
        ResetPrinterDevMode(-1);
        const int last = static_cast<int>(printer->Printers().size()) - 1;
        ResetPrinterDevMode(std::min(remembered, last));
    } catch (const Exception &) {
    }
}

void TKPPrinterWrapper::ExecuteSetup() {
    const auto guard = Serialize();
    Refresh();
    if (!AnyPrinter())
        return;
    Printer()->ExecuteSetup();
}

namespace {

constinit TKPUnitObject<TKPPrinterWrapper> Wrapper;

} // namespace

TKPPrinterWrapper *KPPrinter() {
    return Wrapper.Get([] { return new TKPPrinterWrapper; });
}

void StopKPPrinters() {
    Wrapper.Free();
}

} // namespace kp
