// The platform printer: the print queues of the system (CUPS, through Qt's print support), the
// selected queue with the settings its next job is printed with (copies, paper size, orientation),
// the device metrics in pixels, the print job with the canvas of its current page, the queue's
// page set-up sheet and the device URI behind a queue. One process-wide object, reached with
// Printer(); the library's printer wrapper is its only user. Without any queue every query answers
// "nothing" (index -1, empty names, no settings) and only starting a job raises.
#pragma once

#include "Classes.h"

#include <memory>
#include <string>
#include <vector>

namespace kp {

class TCanvas;

enum class TPrinterOrientation { poPortrait, poLandscape };

// Device pixels of the selected queue's page as the next job lays it out.
struct TPrinterDeviceMetrics {
    int DpiX = 0;
    int DpiY = 0;
    int PaperWidth = 0; // the whole sheet
    int PaperHeight = 0;
    int PageLeft = 0; // the printable area inside the sheet
    int PageTop = 0;
    int PageWidth = 0;
    int PageHeight = 0;
};

class TPrinter : public TObject {
public:
    TPrinter();
    ~TPrinter() override;

    // Queue names in the order the system lists them, read on first use and by Refresh.
    const std::vector<std::string> &Printers();
    void Refresh();
    // The system's default queue, or the empty text.
    std::string DefaultPrinterName();

    // -1 when no queue is selected. On first use the default queue is selected, if there is one.
    int GetPrinterIndex();
    // Selects a queue with its own default settings; -1 selects the default queue (or none).
    // Raises EPrinter for an index outside the list.
    void SetPrinterIndex(int index);
    std::string GetPrinterName();
    // Back to the selected queue's own defaults, dropping what was set since it was selected.
    void ResetSettings();
    // Whether the selected queue still exists and gives settings (a queue removed since it was
    // selected gives none).
    bool HasSettings();

    // Settings of the next job. They are kept without a queue too, and apply once one is selected.
    int GetCopies() const { return FCopies; }
    void SetCopies(int value);
    TPrinterOrientation GetOrientation() const { return FOrientation; }
    void SetOrientation(TPrinterOrientation value);
    // Portrait millimetres; a side of 0 keeps the current paper's side.
    void SetPaperSize(double widthMM, double heightMM);
    void GetPaperSize(double &widthMM, double &heightMM) const;
    // Title of the next job, as the queue shows it.
    void SetTitle(const std::string &title) { FTitle = title; }
    const std::string &GetTitle() const { return FTitle; }

    // False when no queue is selected or the selected one gives no settings.
    bool GetDeviceMetrics(TPrinterDeviceMetrics &metrics);

    // The device URI of the selected queue ("ipp://host/printers/x", "cups-pdf:/", ...); empty
    // when there is none or the system cannot tell.
    std::string GetPortName();

    // The print job. BeginDoc raises EPrinter when no queue is selected or the job cannot start;
    // NewPage, EndDoc and GetCanvas raise EPrinter outside a job. EndDoc hands the job to the
    // queue; Abort drops it. Coordinates are device pixels from the printable area's top-left.
    void BeginDoc();
    void NewPage();
    void EndDoc();
    void Abort();
    bool GetPrinting() const { return FPrinting; }
    int GetPageNumber() const { return FPageNumber; }
    TCanvas *GetCanvas();

    // Shows the queue's page set-up sheet; its choices stay in the settings of the next job.
    // False when cancelled, when no queue is selected or when no window can be shown.
    bool ExecuteSetup();

    struct Impl;

private:
    void PrintersNeeded();
    void SelectDefaultOnce();
    void CheckPrinting(const char *operation) const;

    std::unique_ptr<Impl> FImpl;
    std::vector<std::string> FPrinters;
    bool FPrintersRead = false;
    bool FSelectionMade = false;
    int FPrinterIndex = -1;
    int FCopies = 1;
    TPrinterOrientation FOrientation = TPrinterOrientation::poPortrait;
    std::string FTitle;
    bool FPrinting = false;
    int FPageNumber = 0;
};

// The process-wide printer, created on first use.
TPrinter *Printer();

} // namespace kp
