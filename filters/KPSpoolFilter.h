// The spool filter: prints pages on the platform printer. It opens a print job through the
// printer wrapper (KPPrinters), scales each page onto the printer's canvas and replays the page's
// drawing objects there through the page's own painter and the canvas bridge. One process-wide
// instance, SpoolFilter(), serves every print for which no other filter was chosen.
//
// A job holds pages of one paper and orientation: a page of another paper ends the job and opens
// the next. The job opens at the first page (an empty range sends none), a page break is issued
// only once the next page is known to go into the same job (a paper change leaves no blank page),
// the copies of the run are given to every job, and a failed run drops its job instead of printing
// half of it.
#pragma once

#include "filters/KPFilters.h"
#include "foundation/KPGraphicObjects.h"
#include "platform/Graphics.h"

namespace kp {

class TKPSpoolFilter : public TKPCustomPrintFilter {
public:
    explicit TKPSpoolFilter(TComponent *AOwner);
    ~TKPSpoolFilter() override;

    // Makes sure a job with this paper (millimetres) and orientation code is open; true when it
    // opened a new one.
    bool SetDocBounds(double APaperWidth, double APaperHeight, TKPMetaOrientation AOrientation);

    // The whole sheet in device pixels, offset so that (0, 0) is the corner of the printable area.
    TRect PrinterRect;
    // A job is open.
    bool DocStarted = false;
    // The paper of the open job.
    double PaperWidth = 0;
    double PaperHeight = 0;
    TKPMetaOrientation Orientation = 0;

protected:
    void InternalBeginDoc() override;
    void InternalEndDoc() override;
    void InternalNewPage() override;
    void InternalDrawPage(TKPGraphicSurface *Page) override;

private:
    void EndJob();

    bool FPageBreakPending = false;
    int FRunCopies = 1;
};

// The shared spool filter, created without owner on first use and freed by shut-down (a call after
// that makes a new one, which lives to the end of the process).
TKPSpoolFilter *SpoolFilter();
// Shut-down of the unit (KPStartup runs it).
void StopKPSpoolFilter();

void RegisterKPSpoolFilterClasses();

} // namespace kp
