// The state of a report's run, kept behind the report's public class so that it is no part of
// the installed header: the progress window, the nesting of runs, the deferred free, the cancel
// and the preview's close request. A chain's followers read the window and the cancel of their
// first report's state.
#pragma once

namespace kp {

class TfrmKPFeedBack;

struct TKPReportRun {
    TfrmKPFeedBack *ProgressForm = nullptr; // the chain's progress window, on its first report
    int Running = 0;                        // Prepare calls in progress (a handler may nest one)
    bool FreePending = false;               // freed during its own run: freed once the run ends
    bool Canceled = false;                  // for the whole chain on its first report
    bool ClosePreviewRequested = false;
};

} // namespace kp
