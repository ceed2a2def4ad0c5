// The library's one gateway to the platform printer: the list of printers and the selected one,
// copies, the paper size and orientation of the next job, the device metrics in pixels, the print
// job the spool filter draws into, the printer's set-up sheet and the device behind a printer
// (where the dot-matrix filter writes raw bytes). One shared instance, KPPrinter(); its only state
// of its own is a cached copy of the printer list. Without any printer every query answers
// "none" (empty names, fallback metrics) and never fails. A print run on a worker thread shares the
// wrapper with the user-interface thread, so every call holds the wrapper's lock.
#pragma once

#include "foundation/KPTypes.h"
#include "platform/Classes.h"

#include <memory>
#include <mutex>
#include <string>

namespace kp {

class TCanvas;

class TKPPrinterWrapper : public TObject {
public:
    TKPPrinterWrapper();
    ~TKPPrinterWrapper() override;

    // The cached printer list, built on first use. An entry is split at "|": name, then port.
    TStrings *Printers();
    void PrintersNeeded();
    void LoadPrintersList(TStrings *List);
    // Whether a printer is selected; selects the first one when none is and the list has any.
    bool AnyPrinter();

    int GetPrinterIndex();
    // Selects a printer of the list with its driver defaults; other indexes are ignored.
    void SetPrinterIndex(int Index);
    std::string GetPrinterName();
    // Selects the first printer whose name matches without regard to case; the text after a
    // " on " (a port) is ignored on both sides. No match leaves the selection alone.
    void SetPrinterName(const std::string &Name);
    std::string GetPrinterNames(int Index);
    std::string GetPrinterPorts(int Index);
    // The device behind the selected printer (its queue's device URI); empty when none.
    std::string GetPrinterPort();

    int GetCopies(); // at least 1
    void SetCopies(int Count);

    // The size in millimetres (a known sheet by its code, any other as a user size, a negative
    // side for the printer's own default) and the orientation, for the next job.
    void SetPaperSize(double Width, double Height, bool Landscape, bool ForceEmulation);
    // Raises Exception(LS_PrinterDriverErrorStr) when the selected printer gives no settings.
    void SelectSystemPaperSize(int PaperCode, double Width, double Height, int Orientation);
    // Never raises: without a usable printer the metrics of a 300 dpi Letter sheet.
    void LoadMetrics(TKPPrinterMetrics &Metrics);

    void BeginDoc();
    void NewPage();
    TCanvas *GetCanvas();
    // Ends the job, then selects the printer again so the job's settings do not outlive it.
    void EndDoc();
    void AbortDoc();

    // Drops the list cache, re-reads the printers and keeps the selection inside the new list.
    void Refresh();
    bool SetupEnabled() const { return true; }
    void ExecuteSetup();

    // Everything from the first " on " on: the port part of a printer list text.
    static std::string StripPortSuffix(const std::string &Name);
    static const TKPPrinterMetrics FallbackMetrics;

private:
    std::unique_lock<std::recursive_mutex> Serialize() { return std::unique_lock(FLock); }
    void ResetPrinterDevMode(int Index);
    // The selected printer's place in the cached list; -1 when none is selected or the list is older.
    int SelectedEntry();
    std::string EntryField(int Index, int Field);

    std::unique_ptr<TStringList> FPrinters;
    std::recursive_mutex FLock;
};

// The shared wrapper, created on first use and freed by shut-down (a call after that makes a new
// one, which lives to the end of the process).
TKPPrinterWrapper *KPPrinter();
// Shut-down of the unit (KPStartup runs it).
void StopKPPrinters();

} // namespace kp
