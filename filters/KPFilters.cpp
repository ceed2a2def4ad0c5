// The filter run. Every step that touches what the user-interface thread also uses (the progress
// window, the store's links and locks, the error report) goes through TThread::Synchronize, which
// on the user-interface thread is a plain call; the document and page steps run on the thread of
// the run. The run's frame keeps a shared state that outlives the filter, so a filter destroyed
// inside its own foreground run (from the progress window's message processing) is never touched
// again by the frame further up the stack.
#include "filters/KPFilters.h"

#include "filters/KPSpoolFilter.h"
#include "foundation/KPConsts.h"
#include "foundation/KPGraphicStorage.h"
#include "foundation/KPPrinters.h"
#include "foundation/KPStartup.h"
#include "foundation/KPUtils.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/ScopeGuard.h"
#include "platform/Threads.h"
#include "preview/KPFeedBack.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <thread>

namespace kp {

namespace {

// Made by start-up and freed by shut-down, which runs after the library's static objects are
// gone. Filters destroyed after it (the spool filter singleton, filters of forms that outlive it)
// find it gone and leave it alone.
constinit TKPUnitObject<TList> Filters;

std::string MessageOf(const std::exception_ptr &Error) {
    try {
        std::rethrow_exception(Error);
    } catch (const std::exception &e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

bool IsAbort(const std::exception_ptr &Error) {
    try {
        std::rethrow_exception(Error);
    } catch (const EAbort &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

// What the frame of a run shares with the filter. Orphaned: the filter was destroyed inside its
// own foreground run and has already ended it.
struct TKPCustomFilter::TRunState {
    bool Background = false;
    std::thread::id Thread;
    // The run's own reader of the store: the page it lends is freed by no one else, however the
    // preview pages through the same store on the user-interface thread meanwhile. It ends with
    // the pages drawn, before the run lets go of the store.
    std::unique_ptr<TKPPageReader> Reader;
    bool DocBegun = false;
    bool DocEnded = false;
    bool Orphaned = false;
};

class TKPCustomFilter::TFilterThread : public TThread {
public:
    explicit TFilterThread(TKPCustomFilter *AFilter) : TThread(true), Filter(AFilter) {}
    ~TFilterThread() override {
        if (GetStarted())
            WaitFor();
    }
    TKPCustomFilter *Filter;

protected:
    void Execute() override { Filter->DoFilterPages(this); }
};

// ---------------------------------------------------------------------------------------------
// Life

TKPCustomFilter::TKPCustomFilter(TComponent *AOwner)
    : TComponent(AOwner), FAlive(std::make_shared<TKPCustomFilter *>(this)) {
    if (TList *list = ActiveFilters())
        list->Add(this);
}

TKPCustomFilter::~TKPCustomFilter() {
    BeforeDestruction();
    *FAlive = nullptr;
}

void TKPCustomFilter::BeforeDestruction() {
    if (!FDestroying) {
        FDestroying = true;
        if (TList *list = ActiveFilters())
            list->Remove(this);
        EndRunsBeforeDestruction();
        // Before the free notifications: the unlink they make may free an ownerless store.
        SetPages(nullptr);
        DestroyProgress();
    }
    TComponent::BeforeDestruction();
}

void TKPCustomFilter::EndRunsBeforeDestruction() {
    WaitForThread();
    if (!FBusy || !FRun)
        return;
    if (FRun->Thread == std::this_thread::get_id()) {
        EndInterruptedRun();
        return;
    }
    // A foreground run on a thread of the host's: it ends on its own.
    while (FBusy) {
        if (IsMainThread())
            CheckSynchronize();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void TKPCustomFilter::EndInterruptedRun() {
    // The run never finished: like a failed one, it leaves no job and no file behind.
    FRun->Orphaned = true;
    Canceled = true;
    if (FRun->DocBegun && !FRun->DocEnded) {
        // The run is given up already and its caller gone: a failing clean-up has nobody to tell.
        try {
            EndFailedRun();
        } catch (...) {
        }
    }
    EndRun();
}

void TKPCustomFilter::WaitForThread() {
    // Calls run while waiting may start the next run, with a worker of its own.
    while (FThread) {
        const std::unique_ptr<TFilterThread> thread = std::move(FThread);
        thread->WaitFor();
        // The failure report the worker queued as it ended.
        if (IsMainThread())
            CheckSynchronize();
    }
}

void TKPCustomFilter::WaitFor() {
    WaitForThread();
}

void TKPCustomFilter::Notification(TComponent *AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == Pages) {
        Pages = nullptr;
        FPagesLocked = false;
    }
}

// ---------------------------------------------------------------------------------------------
// Properties

std::string TKPCustomFilter::GetDisplayName() const {
    return FDisplayName.empty() ? GetName() : FDisplayName;
}

bool TKPCustomFilter::IsDisplayName() const {
    return GetDisplayName() != GetName();
}

std::string TKPCustomFilter::GetDisplayLabel() const {
    return GetDisplayName();
}

// ---------------------------------------------------------------------------------------------
// The run

void TKPCustomFilter::FilterPages(TKPGraphicStorage *APages, int AFirstPage, int ALastPage, bool Background) {
    if (FBusy || FDestroying)
        throw Exception("The filter \"" + GetName() + "\" is already printing or saving");
    if (!APages)
        throw Exception("The filter \"" + GetName() + "\" has no pages to print or save");
    // The worker of the last run has ended, or is ending right after its last step.
    WaitForThread();
    // A worker draws with fonts and bitmaps, which need the application; it can be made only on
    // the main thread, so a background run that would be the first to need it makes it here.
    if (Background)
        EnsureGuiApplication();
    Canceled = false;
    FRunFailed = false;
    FirstPage = std::max(1, AFirstPage);
    const int count = APages->GetPageCount();
    LastPage = ALastPage == -1 ? count : std::min(ALastPage, count);
    Copies = ClassOptions.Contains(TKPFilterClassOption::foEmulateCopies) ? KPPrinter()->GetCopies() : 1;
    FRun = std::make_shared<TRunState>();
    FRun->Background = Background;
    FBusy = true;
    try {
        SetPages(APages);
        if (Background) {
            FThread.reset(Create<TFilterThread>(this)); // suspended: Start below runs it
            FThread->Start();
        }
    } catch (...) {
        FThread.reset();
        EndRun();
        throw;
    }
    if (!Background)
        DoFilterPages(nullptr);
}

void TKPCustomFilter::DoFilterPages(TThread *Thread) {
    const std::shared_ptr<TRunState> run = FRun;
    if (!run || !FBusy)
        throw EInvalidOperation("DoFilterPages runs only inside FilterPages");
    run->Thread = std::this_thread::get_id();
    std::exception_ptr failure;
    try {
        RunPages(*run);
    } catch (...) {
        failure = std::current_exception();
    }
    if (run->Orphaned)
        std::rethrow_exception(failure ? failure : std::make_exception_ptr(EAbort("")));
    if (failure)
        FRunFailed = true;
    TThread::Synchronize([this] { EndRun(); });
    if (!failure)
        return;
    if (!Thread)
        std::rethrow_exception(failure);
    if (IsAbort(failure))
        return;
    // Nobody waits for a background run: its failure goes to the user-interface thread, without
    // holding the worker (a handler may well start the next run of this filter).
    TThread::Queue([alive = FAlive, message = MessageOf(failure)] {
        if (!LibraryStarted())
            std::cerr << message << std::endl; // shut-down: the application object is gone
        else if (TKPCustomFilter *filter = *alive)
            filter->ReportError(message);
        else
            Application()->ShowException(message);
    });
}

void TKPCustomFilter::RunPages(TRunState &Run) {
    if (FShowProgress) {
        TThread::Synchronize([this] { CreateProgress(); });
        TThread::Synchronize([this] { BoundProgress(); });
    }
    BeginDoc();
    Run.DocBegun = true;
    try {
        DrawRange(Run);
    } catch (...) {
        if (!Run.Orphaned)
            EndFailedRun();
        throw;
    }
    Run.DocEnded = true;
    EndDoc();
}

void TKPCustomFilter::DrawRange(TRunState &Run) {
    // Steps that handle messages (the progress window's) may free the filter: after each one the
    // frame looks at the shared state before it touches the filter again.
    const auto checked = [&Run](auto step) {
        step();
        if (Run.Orphaned)
            throw EAbort("");
    };
    const ScopeExit endReading([&Run] { Run.Reader.reset(); });
    bool started = false;
    for (int copy = 0; copy < Copies; ++copy) {
        for (int number = FirstPage; number <= LastPage; ++number) {
            // Fetched before the page break, so a page that cannot be read leaves no blank page.
            TKPGraphicSurface *page = FetchPage(Run, number);
            if (started)
                checked([this] { NewPage(); });
            started = true;
            checked([this, page] { DrawPage(page); });
            if (FShowProgress)
                checked([this] { TThread::Synchronize([this] { StepProgress(); }); });
            if (Canceled)
                return;
        }
    }
}

TKPGraphicSurface *TKPCustomFilter::FetchPage(TRunState &Run, int Number) {
    if (!Pages)
        throw Exception("The pages of the filter \"" + GetName() + "\" are gone");
    if (!Run.Reader || Run.Reader->Storage() != Pages)
        Run.Reader = std::make_unique<TKPPageReader>(*Pages);
    TKPGraphicSurface *page = Run.Reader->GetPages(Number - 1);
    if (!page)
        throw Exception("Page " + IntToStr(Number) + " of the filter \"" + GetName() + "\" cannot be read");
    return page;
}

void TKPCustomFilter::EndFailedRun() {
    FRunFailed = true;
    FRun->DocEnded = true;
    // The failure that ended the run is the one to report, not a later one of its clean-up.
    try {
        EndDoc();
    } catch (...) {
    }
}

void TKPCustomFilter::EndRun() {
    DestroyProgress();
    SetPages(nullptr);
    FBusy = false;
}

void TKPCustomFilter::ReportError(const std::string &Message) {
    if (OnError)
        OnError(this, Message);
    else
        Application()->ShowException(Message);
}

// ---------------------------------------------------------------------------------------------
// Document steps

void TKPCustomFilter::BeginDoc() {
    InternalBeginDoc();
}

void TKPCustomFilter::NewPage() {
    InternalNewPage();
}

void TKPCustomFilter::DrawPage(TKPGraphicSurface *Page) {
    InternalDrawPage(Page);
}

void TKPCustomFilter::EndDoc() {
    try {
        InternalEndDoc();
    } catch (...) {
        FRunFailed = true;
        DiscardOutput();
        TThread::Synchronize([this] { SetPages(nullptr); });
        throw;
    }
    if (FRunFailed)
        DiscardOutput();
    TThread::Synchronize([this] { SetPages(nullptr); });
}

void TKPCustomFilter::SetPages(TKPGraphicStorage *Value) {
    if (Value == Pages)
        return;
    if (Pages) {
        // Unlocked before the unlink, which may free an ownerless store.
        if (FPagesLocked)
            Pages->UnlockPages();
        FPagesLocked = false;
        TKPGraphicStorage *old = Pages;
        Pages = nullptr;
        old->Unlink(this);
    }
    Pages = Value;
    if (!Pages)
        return;
    Pages->Link(this);
    if (FBusy) {
        Pages->LockPages();
        FPagesLocked = true;
    }
}

// ---------------------------------------------------------------------------------------------
// Progress

void TKPCustomFilter::CreateProgress() {
    // Shut-down waits for runs after the application object is gone: they go on without a window.
    if (!LibraryStarted())
        return;
    const bool printing = dynamic_cast<TKPCustomPrintFilter *>(this) != nullptr;
    Progress = Create<TfrmKPFeedBack>(printing ? LS_PrintingInProgressStr : LS_FilterInProgressStr, 1);
    Progress->Show();
    Progress->SetFocus();
    Progress->OnCancel = [this](TObject *Sender, bool &CancelIt) { ProgressCanceled(Sender, CancelIt); };
}

void TKPCustomFilter::BoundProgress() {
    if (Progress)
        Progress->Max((LastPage - FirstPage + 1) * Copies);
}

void TKPCustomFilter::StepProgress() {
    // Tick handles messages, which may free this filter: nothing of it is touched afterwards.
    if (Progress && LibraryStarted())
        Progress->Tick();
}

void TKPCustomFilter::DestroyProgress() {
    TfrmKPFeedBack *progress = Progress;
    Progress = nullptr;
    delete progress;
}

void TKPCustomFilter::ProgressCanceled(TObject * /*Sender*/, bool & /*CancelIt*/) {
    Canceled = true;
}

// ---------------------------------------------------------------------------------------------
// Save filters

void TKPCustomSaveFilter::DiscardOutput() {
    if (!FFileName.empty())
        DeleteFile(FFileName);
}

// ---------------------------------------------------------------------------------------------
// Unit routines

TList *ActiveFilters() {
    return Filters.Peek();
}

void StartKPFilters() {
    Filters.Get([] { return new TList; });
}

void StopKPFilters() {
    // A print or save still running on a worker thread ends before the program does.
    TList *list = Filters.Peek();
    const std::vector<void *> running = list ? list->Items() : std::vector<void *>{};
    for (void *filter : running) {
        // The process is ending: a run that cannot be waited for (shut-down called from its own
        // worker) is left to end with it, and nothing is left to report to.
        try {
            static_cast<TKPCustomFilter *>(filter)->WaitFor();
        } catch (...) {
        }
    }
    Filters.Free();
}

void FilterPages(TKPGraphicStorage *Pages, TKPCustomFilter *Filter, int FirstPage, int LastPage,
                 bool Background) {
    if (!Filter)
        Filter = SpoolFilter();
    Filter->FilterPages(Pages, FirstPage, LastPage, Background);
}

TKPCustomSaveFilter *SaveFilterByFileName(const std::string &FileName) {
    const std::string ext = FormatFileExt(ExtractFileExt(ExtractFileName(FileName)));
    TList *list = ActiveFilters();
    if (!list)
        return nullptr;
    for (void *item : list->Items()) {
        auto *filter = dynamic_cast<TKPCustomSaveFilter *>(static_cast<TKPCustomFilter *>(item));
        if (filter && SameText(FormatFileExt(filter->DefaultExt), ext))
            return filter;
    }
    return nullptr;
}

void RegisterKPFiltersClasses() {
    static const bool done = [] {
        RegisterClass<TKPCustomFilter, TComponent>("TKPCustomFilter");
        RegisterClass<TKPCustomPrintFilter, TKPCustomFilter>("TKPCustomPrintFilter");
        RegisterClass<TKPCustomSaveFilter, TKPCustomFilter>("TKPCustomSaveFilter");
        return true;
    }();
    static_cast<void>(done);
}

} // namespace kp
