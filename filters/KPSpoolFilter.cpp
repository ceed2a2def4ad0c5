// The spool filter over the printer wrapper. Pages paint themselves (TKPGraphicSurface::PaintTo)
// with the factors of the printer's resolution, so the printout and the preview share one painter.
#include "filters/KPSpoolFilter.h"

#include "foundation/KPGraphicStorage.h"
#include "foundation/KPGraphicSurface.h"
#include "foundation/KPPrinters.h"
#include "foundation/KPStartup.h"
#include "foundation/KPUtils.h"

namespace kp {

namespace {

int DevicePixels(int PixelsPerInch, double Millimetres) {
    return Round(PixelsPerInch * Millimetres / 25.4);
}

// The sheet of the job in device pixels with (0, 0) at the printable area's corner. The metrics
// come in the job's orientation (width across the sheet as printed, margins as seen in it).
TRect SheetRect(const TKPPrinterMetrics &M, double Width, double Height, bool Landscape) {
    int right = M.PhysicalWidth;
    int bottom = M.PhysicalHeight;
    // A page without paper size (the printer's default paper) fills the sheet the printer has.
    if (Width > 0 && Height > 0) {
        right = DevicePixels(M.PPIX, Landscape ? Height : Width);
        bottom = DevicePixels(M.PPIY, Landscape ? Width : Height);
    }
    TRect sheet = Rect(0, 0, right, bottom);
    MoveRect(sheet, -M.MarginLeft, -M.MarginTop);
    return sheet;
}

} // namespace

TKPSpoolFilter::TKPSpoolFilter(TComponent *AOwner) : TKPCustomPrintFilter(AOwner) {}

TKPSpoolFilter::~TKPSpoolFilter() {
    BeforeDestruction();
    // Only a job the run could not end is still open here; it is dropped, never printed.
    if (DocStarted)
        KPPrinter()->AbortDoc();
}

bool TKPSpoolFilter::SetDocBounds(double APaperWidth, double APaperHeight, TKPMetaOrientation AOrientation) {
    if (DocStarted && APaperWidth == PaperWidth && APaperHeight == PaperHeight && AOrientation == Orientation)
        return false;
    PaperWidth = APaperWidth;
    PaperHeight = APaperHeight;
    Orientation = AOrientation;
    if (DocStarted)
        EndJob();
    TKPPrinterWrapper *printer = KPPrinter();
    const bool landscape = AOrientation == moLandscape;
    printer->SetPaperSize(APaperWidth, APaperHeight, landscape, false);
    TKPPrinterMetrics metrics;
    printer->LoadMetrics(metrics);
    PrinterRect = SheetRect(metrics, APaperWidth, APaperHeight, landscape);
    // Ending a job selects the printer again with its driver's defaults.
    printer->SetCopies(FRunCopies);
    printer->BeginDoc();
    DocStarted = true;
    FPageBreakPending = false;
    return true;
}

void TKPSpoolFilter::EndJob() {
    DocStarted = false;
    FPageBreakPending = false;
    KPPrinter()->EndDoc();
}

void TKPSpoolFilter::InternalBeginDoc() {
    DocStarted = false;
    FPageBreakPending = false;
    FRunCopies = KPPrinter()->GetCopies();
}

void TKPSpoolFilter::InternalNewPage() {
    FPageBreakPending = true;
}

void TKPSpoolFilter::InternalEndDoc() {
    if (!DocStarted)
        return;
    if (!GetRunFailed()) {
        EndJob();
        return;
    }
    DocStarted = false;
    KPPrinter()->AbortDoc();
}

void TKPSpoolFilter::InternalDrawPage(TKPGraphicSurface *Page) {
    const bool newJob = SetDocBounds(Page->GetPaperWidth(), Page->GetPaperHeight(), Page->GetOrientation());
    if (FPageBreakPending && !newJob)
        KPPrinter()->NewPage();
    FPageBreakPending = false;
    Page->PaintTo(*KPPrinter()->GetCanvas(), PrinterRect);
}

namespace {

constinit TKPUnitObject<TKPSpoolFilter> Singleton;

} // namespace

TKPSpoolFilter *SpoolFilter() {
    return Singleton.Get([] { return Create<TKPSpoolFilter>(nullptr); });
}

void StopKPSpoolFilter() {
    Singleton.Free();
}

void RegisterKPSpoolFilterClasses() {
    static const bool done = [] {
        RegisterKPFiltersClasses();
        RegisterClass<TKPSpoolFilter, TKPCustomPrintFilter>("TKPSpoolFilter");
        return true;
    }();
    static_cast<void>(done);
}

} // namespace kp
