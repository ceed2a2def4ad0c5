// The filter framework. Every output of prepared pages (the printer, the dot-matrix printer, the
// PDF, XLS, HTML and RTF files) is a filter: a component fed the pages of one page store, one page
// at a time, between a begin-document and an end-document step. This unit holds the three filter
// bases, the list of every filter in existence, the run itself (page range, emulated copies,
// progress window, cancel, the optional worker thread) and the choice of a save filter by file
// name. A leaf filter implements only the four document and page steps; everything about ranges,
// copies, progress and threads lives here.
//
// A run is one call of FilterPages. It links the filter to the store for its length, and while it
// lasts the store refuses to change its pages (KPGraphicStorage). A filter takes one run at a
// time: a second FilterPages while one is active raises. A run that fails after its begin step
// still gets its end step, told that the run failed (GetRunFailed): the spool filter then drops
// its print job, and a save filter's partial file is deleted once its end step has closed it. A
// failure on the worker thread reaches the user-interface thread through OnError, or is shown to
// the user when OnError is not set.
//
// Destruction waits for a background run and ends a foreground one that it interrupts (a host
// freeing the filter from within the progress window's message processing). The leaf's parts must
// still exist at that point, so every leaf filter's destructor starts with BeforeDestruction().
#pragma once

#include "foundation/KPTypes.h"
#include "platform/Classes.h"
#include "platform/TypInfo.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace kp {

class TKPGraphicStorage;
class TKPGraphicSurface;
class TThread;
class TfrmKPFeedBack;

enum class TKPFilterClassOption { foEmulateCopies };
using TKPFilterClassOptions = TSet<TKPFilterClassOption>;

// Receives the message of a background run that failed, on the user-interface thread.
using TKPFilterErrorEvent = std::function<void(TObject *Sender, const std::string &Message)>;

class TKPCustomFilter : public TComponent {
public:
    explicit TKPCustomFilter(TComponent *AOwner);
    ~TKPCustomFilter() override;

    // The label in the dialogs: the stored display name, or Name when that is empty. Stored in
    // form files only when it differs from Name.
    std::string GetDisplayName() const;
    void SetDisplayName(const std::string &Value) { FDisplayName = Value; }
    bool IsDisplayName() const;
    virtual std::string GetDisplayLabel() const;
    bool GetShowProgress() const { return FShowProgress; }
    void SetShowProgress(bool Value) { FShowProgress = Value; }

    // Runs the filter over pages FirstPage to LastPage (1-based; LastPage -1 is the store's last
    // page) of Pages. With Background it returns once the worker has started; otherwise when
    // the run has ended, raising what made it fail. Raises when a run is already active.
    void FilterPages(TKPGraphicStorage *APages, int AFirstPage, int ALastPage, bool Background);
    // The run itself; Thread is the worker of a background run, or null.
    void DoFilterPages(TThread *Thread);
    // True from FilterPages until the run has ended and let go of the store.
    bool GetBusy() const { return FBusy; }
    // Waits for a background run to end (running the calls it hands to this thread meanwhile);
    // returns at once when none is active. User-interface thread only.
    void WaitFor();

    void BeginDoc();
    void NewPage();
    void DrawPage(TKPGraphicSurface *Page);
    void EndDoc();
    // True during the end step of a run that failed (and afterwards, until the next run).
    bool GetRunFailed() const { return FRunFailed; }

    // Unlinks the store held and links Value instead (none when null).
    void SetPages(TKPGraphicStorage *Value);

    // The progress steps of a run, each run on the user-interface thread.
    void CreateProgress();
    void BoundProgress();
    void StepProgress();
    void DestroyProgress();
    // The progress window's cancel handler: sets Canceled.
    void ProgressCanceled(TObject *Sender, bool &CancelIt);

    // The state of the current (or last) run.
    TKPGraphicStorage *Pages = nullptr;
    TfrmKPFeedBack *Progress = nullptr;
    // Set from the user-interface thread, read by the worker.
    std::atomic<bool> Canceled{false};
    TKPFilterClassOptions ClassOptions;
    int Copies = 0;
    int FirstPage = 0;
    int LastPage = 0;

    TKPFilterErrorEvent OnError;

protected:
    virtual void InternalBeginDoc() = 0;
    virtual void InternalEndDoc() = 0;
    virtual void InternalNewPage() = 0;
    virtual void InternalDrawPage(TKPGraphicSurface *Page) = 0;
    // Called after the end step of a failed run; a save filter deletes its file here.
    virtual void DiscardOutput() {}

    // Leaves the filter list, waits for a background run and ends a foreground one that the
    // destruction interrupts, then lets go of the store and the progress window. Every leaf's
    // destructor calls it first, while the leaf is still whole.
    void BeforeDestruction() override;

    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    struct TRunState;
    class TFilterThread;

    void RunPages(TRunState &Run);
    void DrawRange(TRunState &Run);
    TKPGraphicSurface *FetchPage(TRunState &Run, int Number);
    void EndFailedRun();
    void EndRunsBeforeDestruction();
    void EndInterruptedRun();
    void EndRun();
    void WaitForThread();
    void ReportError(const std::string &Message);

    std::string FDisplayName;
    bool FShowProgress = true;
    std::atomic<bool> FBusy{false};
    bool FRunFailed = false;
    bool FPagesLocked = false;
    bool FDestroying = false;
    std::shared_ptr<TRunState> FRun;
    std::unique_ptr<TFilterThread> FThread;
    // Cleared by the destructor: a failure report still queued then goes to the application.
    std::shared_ptr<TKPCustomFilter *> FAlive;
};

class TKPCustomPrintFilter : public TKPCustomFilter {
public:
    using TKPCustomFilter::TKPCustomFilter;

    // The options the print dialog offers; no options (null) hide them.
    virtual std::string GetOptionsLabel() { return {}; }
    virtual TStrings *GetOptions() { return nullptr; }
    virtual int GetOptionIndex() { return -1; }
    virtual void SetOptionIndex(int /*Value*/) {}
    // The orientation chosen in the print dialog, given before the options are read.
    virtual void SetOrientation(TKPPageOrientation /*Orientation*/) {}
};

class TKPCustomSaveFilter : public TKPCustomFilter {
public:
    using TKPCustomFilter::TKPCustomFilter;

    // The file the next run writes; set by the caller before the run.
    const std::string &GetFileName() const { return FFileName; }
    void SetFileName(const std::string &Value) { FFileName = Value; }
    // The extension the filter writes (".pdf" or "pdf"), set by the leaf's constructor.
    std::string DefaultExt;

protected:
    // A failed run leaves no file that looks complete.
    void DiscardOutput() override;

private:
    std::string FFileName;
};

// Every filter in existence, in order of creation; null once the library has shut down.
TList *ActiveFilters();
// Start-up and shut-down of the unit (KPStartup runs them): the list is made, and freed once the
// runs still going on worker threads have ended.
void StartKPFilters();
void StopKPFilters();

// Runs Filter (the spool filter when null) over the page range; see TKPCustomFilter::FilterPages.
void FilterPages(TKPGraphicStorage *Pages, TKPCustomFilter *Filter, int FirstPage, int LastPage,
                 bool Background);

// The first save filter in creation order whose DefaultExt is FileName's extension (compared
// without regard to case, with or without the dot); null when none is. A name without extension
// matches a filter without one.
TKPCustomSaveFilter *SaveFilterByFileName(const std::string &FileName);

// Publishes the properties every leaf filter shows (DisplayName, ShowProgress), and a save
// filter's FileName too, on the leaf's registration.
template <typename T> TClassBuilder<T> &PublishFilterProperties(TClassBuilder<T> &Builder) {
    return Builder.String("DisplayName", &TKPCustomFilter::GetDisplayName, &TKPCustomFilter::SetDisplayName)
        .Stored(&TKPCustomFilter::IsDisplayName)
        .Bool("ShowProgress", &TKPCustomFilter::GetShowProgress, &TKPCustomFilter::SetShowProgress, true);
}
template <typename T> TClassBuilder<T> &PublishSaveFilterProperties(TClassBuilder<T> &Builder) {
    return PublishFilterProperties(Builder).String("FileName", &TKPCustomSaveFilter::GetFileName,
                                                   &TKPCustomSaveFilter::SetFileName);
}

void RegisterKPFiltersClasses();

} // namespace kp
