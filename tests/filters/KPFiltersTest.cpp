// The filter run with a filter that records its steps: ranges and emulated copies, cancel, the
// failures of each step and what the end step is told, the worker thread with its error report,
// refusal of a second run, the store held for the run, destruction during a run, the filter list
// and the choice of a save filter by file name.
#include "KPFilterTestUtil.h"

#include "filters/KPFilters.h"
#include "foundation/KPConsts.h"
#include "foundation/KPPrinters.h"
#include "platform/Forms.h"
#include "platform/Threads.h"
#include "preview/KPFeedBack.h"
#include "tests/support/KPLater.h"
#include "tests/support/KPTestText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

namespace kp::test {
namespace {

using namespace std::chrono_literals;

// One row is one foreground run. First and Last are the arguments as the caller gives them,
// counted from 1. RunFirst, RunLast and RunCopies are what the filter's fields must hold
// afterwards.
struct RangeCase {
    int PageCount;
    int First, Last;
    int PrinterCopies; // 0: the filter does not emulate copies
    const char *Steps;
    int RunFirst, RunLast, RunCopies;
};

// Last of -1 means up to the last page, and both ends are cut to the store: 0 to 5 over 3 pages
// runs as 1 to 3. An empty range, such as 3 to 2, keeps its crossed ends and still gets a begin
// and an end step. Copies repeat the range as a whole: 2 to 4 three times gives 9 draws with 8
// new-page steps between them, and none before the first or after the last.
const RangeCase Ranges[] = {
    {3, 1, -1, 0, "B D1 N D2 N D3 E", 1, 3, 1},
    {3, 0, 5, 0, "B D1 N D2 N D3 E", 1, 3, 1},
    {3, -4, 2, 0, "B D1 N D2 E", 1, 2, 1},
    {3, 2, 2, 0, "B D2 E", 2, 2, 1},
    {0, 1, -1, 0, "B E", 1, 0, 1},
    {3, 3, 2, 0, "B E", 3, 2, 1},
    {5, 2, 4, 3, "B D2 N D3 N D4 N D2 N D3 N D4 N D2 N D3 N D4 E", 2, 4, 3},
    {2, 1, -1, 1, "B D1 N D2 E", 1, 2, 1},
};

class KPFiltersTest : public ::testing::Test {
protected:
    // The printer object is shared by the tests, so a copy count left behind would change the next
    // test's steps. TearDown also runs when an ASSERT has left the test early.
    void TearDown() override { KPPrinter()->SetCopies(1); }
};

// The run has let go of the filter and of the store.
void ExpectRunEnded(const TKPCustomFilter &Filter, const TKPGraphicStorage &Store) {
    // The store must still exist here, so callers pass one that has an owner; an ownerless store
    // frees itself when the run drops the last link.
    EXPECT_FALSE(Filter.GetBusy());
    EXPECT_EQ(Filter.Pages, nullptr);
    EXPECT_EQ(Store.GetLinkCount(), 0);
    EXPECT_FALSE(Store.GetPagesLocked());
}

TEST_F(KPFiltersTest, RangesAndEmulatedCopies) {
    for (const RangeCase &c : Ranges) {
        SCOPED_TRACE(c.Steps);
        TComponent owner(nullptr);
        // The owner keeps the run's end from freeing a store that lives on the stack. Locals die
        // in reverse order: first the filter, then the store, then the owner.
        TKPGraphicStorage store(&owner);
        FillStore(store, c.PageCount);
        TRecordingFilter filter(nullptr);
        filter.SetShowProgress(false);
        // With 0 the option stays off and the printer's count is left alone. The row with 1
        // switches the option on and must still draw each page once.
        if (c.PrinterCopies > 0) {
            filter.ClassOptions.Include(TKPFilterClassOption::foEmulateCopies);
            KPPrinter()->SetCopies(c.PrinterCopies);
        }
        filter.FilterPages(&store, c.First, c.Last, false);
        EXPECT_EQ(filter.Log->Get(), c.Steps);
        EXPECT_EQ(filter.FirstPage, c.RunFirst);
        EXPECT_EQ(filter.LastPage, c.RunLast);
        EXPECT_EQ(filter.Copies, c.RunCopies);
        EXPECT_FALSE(filter.GetRunFailed());
        ExpectRunEnded(filter, store);
        KPPrinter()->SetCopies(1);
    }
}

// Without foEmulateCopies the count is the device's business: the printer is set to 4, yet the run
// draws each page once and reports 1 copy.
TEST_F(KPFiltersTest, CopiesOfTheDeviceAreNotRepeated) {
    TComponent owner(nullptr);
    TKPGraphicStorage store(&owner);
    FillStore(store, 2);
    TRecordingFilter filter(nullptr);
    filter.SetShowProgress(false);
    KPPrinter()->SetCopies(4);
    filter.FilterPages(&store, 1, -1, false);
    EXPECT_EQ(filter.Log->Get(), "B D1 N D2 E");
    EXPECT_EQ(filter.Copies, 1);
}

// The request arrives inside the draw of page 5, after "D5" is logged. No new-page step follows,
// the second copy is dropped as well, and the end step logs "E" rather than "E!" because a cancel
// is not a failure.
TEST_F(KPFiltersTest, CancelFinishesThePageAndEndsTheDocument) {
    TComponent owner(nullptr);
    TKPGraphicStorage store(&owner);
    FillStore(store, 10);
    TRecordingFilter filter(nullptr);
    filter.SetShowProgress(false);
    filter.ClassOptions.Include(TKPFilterClassOption::foEmulateCopies);
    KPPrinter()->SetCopies(2);
    filter.OnDraw = [&](int number) {
        if (number == 5) {
            bool cancelIt = true;
            // No progress window exists in this run, so the test calls the cancel handler itself.
            filter.ProgressCanceled(nullptr, cancelIt);
        }
    };
    filter.FilterPages(&store, 1, -1, false);
    EXPECT_EQ(filter.Log->Get(), "B D1 N D2 N D3 N D4 N D5 E");
    EXPECT_TRUE(filter.Canceled);
    EXPECT_FALSE(filter.GetRunFailed());

    // The next run starts uncancelled.
    filter.Log->Steps.clear();
    filter.OnDraw = nullptr;
    // Both copies are still in force, so pages 9 and 10 come out twice.
    filter.FilterPages(&store, 9, 10, false);
    EXPECT_FALSE(filter.Canceled);
    EXPECT_EQ(filter.Log->Get(), "B D9 N D10 N D9 N D10 E");
}

enum class FailAt { Begin, NewPage, Draw, End };

struct FailureCase {
    FailAt Step;
    const char *Steps;
};

// The recorder logs a step before it calls the hook, so the failing step itself appears in the
// text. That is also why the last row shows "E" and not "E!": the run had not failed yet when its
// end step was entered.
const FailureCase Failures[] = {
    {FailAt::Begin, "B"},             // no end step for a document that never began
    {FailAt::NewPage, "B D1 N E!"},   // the end step knows the run failed
    {FailAt::Draw, "B D1 N D2 E!"},   //
    {FailAt::End, "B D1 N D2 N D3 E"} // a failing end step fails the run
};

TEST_F(KPFiltersTest, AFailingStepEndsTheRunAndReachesTheCaller) {
    for (const FailureCase &c : Failures) {
        SCOPED_TRACE(c.Steps);
        TComponent owner(nullptr);
        TKPGraphicStorage store(&owner);
        FillStore(store, 3);
        TRecordingFilter filter(nullptr);
        filter.SetShowProgress(false);
        // Each row installs all four hooks, and each hook names its own step, so just the one that
        // matches the row throws.
        const auto fail = [](FailAt step, FailAt at) {
            if (step == at)
                throw Exception("disk full");
        };
        filter.OnBegin = [&] { fail(c.Step, FailAt::Begin); };
        filter.OnNewPage = [&] { fail(c.Step, FailAt::NewPage); };
        filter.OnDraw = [&](int number) {
            // Page 2, so that one page has gone through before the draw fails.
            if (number == 2)
                fail(c.Step, FailAt::Draw);
        };
        filter.OnEnd = [&] { fail(c.Step, FailAt::End); };
        try {
            filter.FilterPages(&store, 1, -1, false);
            ADD_FAILURE() << "the failure did not reach the caller";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message, "disk full");
        }
        EXPECT_EQ(filter.Log->Get(), c.Steps);
        // The flag outlives the run, and it is also set in the row where the end step itself
        // failed.
        EXPECT_TRUE(filter.GetRunFailed());
        ExpectRunEnded(filter, store);
    }
}

TEST_F(KPFiltersTest, AnUnreadablePageRaisesWithoutABlankPageBeforeIt) {
    TComponent owner(nullptr);
    TKPGraphicStorage store(&owner);
    FillStore(store, 7);
    // Page 1 back in the cache; pages 2 and 3 only in the temporary file, which is then lost.
    ASSERT_NE(store.GetPages(0), nullptr);
    // The file stays in place but holds nothing, so page 1 still comes from the cache while page 2
    // has to be read and cannot be.
    std::filesystem::resize_file(store.GetTempFileName(), 0);
    TRecordingFilter filter(nullptr);
    filter.SetShowProgress(false);
    EXPECT_THROW(filter.FilterPages(&store, 1, 3, false), Exception);
    // There is no "N" after "D1": the run must have the next page in hand before it takes the
    // new-page step, otherwise a printer would put out a blank sheet ahead of the error.
    EXPECT_EQ(filter.Log->Get(), "B D1 E!");
}

TEST_F(KPFiltersTest, ASecondRunOfABusyFilterIsRefused) {
    TComponent owner(nullptr);
    TKPGraphicStorage store(&owner);
    FillStore(store, 2);
    TRecordingFilter filter(nullptr);
    filter.SetShowProgress(false);
    // A handler run from within the first run (as the progress window's messages are).
    filter.OnDraw = [&](int number) {
        if (number == 1) {
            // The macro catches the refusal inside the handler, so the outer run carries on. Its
            // steps below show that the refused call changed nothing.
            EXPECT_THROW(filter.FilterPages(&store, 1, -1, false), Exception);
        }
    };
    filter.FilterPages(&store, 1, -1, false);
    EXPECT_EQ(filter.Log->Get(), "B D1 N D2 E");
    // The filter is idle again by now; this call, to the free function, is refused for its missing
    // store.
    EXPECT_THROW(FilterPages(nullptr, &filter, 1, -1, false), Exception);
}

TEST_F(KPFiltersTest, TheStoreRefusesNewPagesWhileARunReadsIt) {
    TComponent owner(nullptr);
    TKPGraphicStorage store(&owner);
    FillStore(store, 2);
    TRecordingFilter filter(nullptr);
    filter.SetShowProgress(false);
    filter.OnDraw = [&](int) {
        // Checked from inside the draw, on the thread that runs the filter: the lock has to stop
        // calls made by handlers too, not just those of other threads.
        EXPECT_TRUE(store.GetPagesLocked());
        EXPECT_EQ(filter.Pages, &store);
        EXPECT_THROW(store.Clear(), Exception);
        EXPECT_THROW(store.New(210, 297), Exception);
        auto *page = PaperPage("late");
        EXPECT_THROW(store.Add(page), Exception);
        // The refused Add has not taken the page, so it still belongs to the test.
        delete page;
        TStringStream empty;
        EXPECT_THROW(store.LoadFromStream(empty), Exception);
    };
    filter.FilterPages(&store, 1, -1, false);
    EXPECT_EQ(filter.Log->Get(), "B D1 N D2 E");
    EXPECT_FALSE(store.GetPagesLocked());
    EXPECT_NO_THROW(store.Clear());
}

TEST_F(KPFiltersTest, AnOwnerlessStoreLivesUntilTheRunEnds) {
    // There is no delete in this test: the run links the store and frees it when it lets go. The
    // pointer dangles once FilterPages returns, so the checks below ask the filter alone.
    auto *store = new TKPGraphicStorage(nullptr);
    FillStore(*store, 2);
    TRecordingFilter filter(nullptr);
    filter.SetShowProgress(false);
    filter.FilterPages(store, 1, -1, false);
    EXPECT_EQ(filter.Log->Get(), "B D1 N D2 E");
    // The run was its only link: the store has freed itself (the sanitizers see a leak otherwise).
    EXPECT_EQ(filter.Pages, nullptr);
}

TEST_F(KPFiltersTest, ABackgroundRunReturnsBeforeItBegins) {
    TComponent owner(nullptr);
    TKPGraphicStorage store(&owner);
    FillStore(store, 3);
    TRecordingFilter filter(nullptr);
    filter.SetShowProgress(false);
    // Two signals hold the run still: "reached" tells this thread that the worker is in its begin
    // step, and "go" lets the worker out of it. In between, the busy state can be checked without
    // a race.
    std::promise<void> go;
    std::shared_future<void> started = go.get_future().share();
    std::promise<void> reached;
    std::thread::id worker;
    filter.OnBegin = [&] {
        // Written before the signal and read after WaitFor, so the plain variable needs no lock.
        worker = std::this_thread::get_id();
        reached.set_value();
        // Bounded, so a run that wrongly stays on this thread fails instead of hanging.
        started.wait_for(std::chrono::seconds(30));
    };
    filter.FilterPages(&store, 1, -1, true);
    // The worker logs "B" before it blocks: wait for it, then nothing past the begin step.
    ASSERT_EQ(reached.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(filter.Log->Get(), "B");
    EXPECT_TRUE(filter.GetBusy());
    // Held by the run: no new preparation, no second run.
    EXPECT_THROW(store.Clear(), Exception);
    // This refusal is raised at the caller even though a background run was asked for; it does not
    // go through OnError.
    EXPECT_THROW(filter.FilterPages(&store, 1, -1, true), Exception);
    // Must come before WaitFor, which would otherwise sit out the worker's 30 seconds.
    go.set_value();
    filter.WaitFor();
    EXPECT_EQ(filter.Log->Get(), "B D1 N D2 N D3 E");
    EXPECT_NE(worker, std::this_thread::get_id());
    ExpectRunEnded(filter, store);
    EXPECT_NO_THROW(store.Clear());
}

TEST_F(KPFiltersTest, ABackgroundFailureReachesOnErrorOnTheUserInterfaceThread) {
    TComponent owner(nullptr);
    TKPGraphicStorage store(&owner);
    FillStore(store, 3);
    TRecordingFilter filter(nullptr);
    filter.SetShowProgress(false);
    // FilterPages has already returned when this is thrown on the worker, so the error can reach
    // the host just through OnError.
    filter.OnDraw = [](int number) {
        if (number == 2)
            throw Exception("printer on fire");
    };
    std::string message;
    std::thread::id reportedOn;
    TObject *sender = nullptr;
    filter.OnError = [&](TObject *Sender, const std::string &Message) {
        sender = Sender;
        message = Message;
        reportedOn = std::this_thread::get_id();
    };
    filter.FilterPages(&store, 1, -1, true);
    filter.WaitFor();
    EXPECT_EQ(filter.Log->Get(), "B D1 N D2 E!");
    EXPECT_EQ(message, "printer on fire");
    EXPECT_EQ(sender, &filter);
    // The handler ran on the thread that called WaitFor, and before WaitFor returned. This is why
    // the locals it fills can be read here without a lock.
    EXPECT_EQ(reportedOn, std::this_thread::get_id());
    ExpectRunEnded(filter, store);
}

TEST_F(KPFiltersTest, WithoutOnErrorTheUserSeesTheMessage) {
    Application()->SetTitle("kpfilterstest");
    TComponent owner(nullptr);
    TKPGraphicStorage store(&owner);
    FillStore(store, 1);
    TRecordingFilter filter(nullptr);
    filter.SetShowProgress(false);
    filter.OnBegin = [] { throw Exception("no paper"); };
    // The capture has to span WaitFor, because the worker's error is shown from there and not from
    // FilterPages.
    testing::internal::CaptureStderr();
    filter.FilterPages(&store, 1, -1, true);
    filter.WaitFor();
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(Contains(shown, "no paper")) << shown;
}

TEST_F(KPFiltersTest, ASilentAbortOnTheWorkerIsNotReported) {
    TComponent owner(nullptr);
    TKPGraphicStorage store(&owner);
    FillStore(store, 2);
    TRecordingFilter filter(nullptr);
    filter.SetShowProgress(false);
    filter.OnDraw = [](int) { throw EAbort("quiet"); };
    bool reported = false;
    filter.OnError = [&](TObject *, const std::string &) { reported = true; };
    filter.FilterPages(&store, 1, -1, true);
    filter.WaitFor();
    // The abort still counts as a failed run for the end step, which logs "E!"; just the report to
    // the user is left out.
    EXPECT_EQ(filter.Log->Get(), "B D1 E!");
    EXPECT_FALSE(reported);
}

TEST_F(KPFiltersTest, AHandlerMayStartTheNextRunFromOnError) {
    TComponent owner(nullptr);
    TKPGraphicStorage store(&owner);
    FillStore(store, 2);
    TRecordingFilter filter(nullptr);
    filter.SetShowProgress(false);
    bool failed = false;
    // The flag lets the first draw alone fail. Without it each retry would fail in turn and start
    // yet another run.
    filter.OnDraw = [&](int) {
        if (!failed) {
            failed = true;
            throw Exception("first try");
        }
    };
    // This works because the failed run has let go of the filter before it reports; a filter still
    // busy would refuse the call.
    filter.OnError = [&](TObject *, const std::string &) { filter.FilterPages(&store, 1, -1, true); };
    filter.FilterPages(&store, 1, -1, true);
    filter.WaitFor(); // the failed run; its report starts the second one
    filter.WaitFor();
    // One log covers both runs: "B D1 E!" is the failed one, the rest the retry.
    EXPECT_EQ(filter.Log->Get(), "B D1 E! B D1 N D2 E");
}

TEST_F(KPFiltersTest, NoProgressWindowWithoutShowProgress) {
    TComponent owner(nullptr);
    TKPGraphicStorage store(&owner);
    FillStore(store, 2);
    TRecordingFilter filter(nullptr);
    filter.SetShowProgress(false);
    filter.OnDraw = [&](int) { EXPECT_EQ(filter.Progress, nullptr); };
    filter.FilterPages(&store, 1, -1, false);
    EXPECT_EQ(filter.Log->Get(), "B D1 N D2 E");
}

TEST_F(KPFiltersTest, NoPagesIsAnError) {
    TRecordingFilter filter(nullptr);
    // The refusal comes before the begin step and must not leave the filter marked busy, or it
    // could never run again.
    EXPECT_THROW(filter.FilterPages(nullptr, 1, -1, false), Exception);
    EXPECT_EQ(filter.Log->Get(), "");
    EXPECT_FALSE(filter.GetBusy());
}

// ---------------------------------------------------------------------------------------------
// The progress window

TEST_F(KPFiltersTest, ARunShowsItsProgressAndFreesTheWindow) {
    TComponent owner(nullptr);
    TKPGraphicStorage store(&owner);
    FillStore(store, 5);
    TRecordingFilter filter(nullptr);
    filter.ClassOptions.Include(TKPFilterClassOption::foEmulateCopies);
    KPPrinter()->SetCopies(3);
    std::vector<int> positions;
    filter.OnDraw = [&](int) {
        // A failing ASSERT leaves this handler but not the test; the run goes on, and the list of
        // positions then comes out short.
        ASSERT_NE(filter.Progress, nullptr);
        EXPECT_TRUE(filter.Progress->GetVisible());
        EXPECT_EQ(filter.Progress->GetCaption(), LS_PrintingInProgressStr);
        // Three pages, 2 to 4, times three copies make 9 steps. The position seen in a draw is the
        // number of pages already finished, so it goes from 0 to 8 and does not reach 9 here.
        EXPECT_EQ(filter.Progress->ProgressBar->GetMax(), 9);
        positions.push_back(filter.Progress->ProgressBar->GetPosition());
    };
    filter.FilterPages(&store, 2, 4, false);
    EXPECT_EQ(positions, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(filter.Progress, nullptr);
}

TEST_F(KPFiltersTest, ASaveFilterShowsTheFilterTitle) {
    TComponent owner(nullptr);
    TKPGraphicStorage store(&owner);
    FillStore(store, 1);
    TRecording<TKPCustomSaveFilter> filter(nullptr);
    std::string title;
    // The caption is copied during the draw, since the window is gone once the run returns.
    filter.OnDraw = [&](int) { title = filter.Progress->GetCaption(); };
    filter.FilterPages(&store, 1, -1, false);
    EXPECT_EQ(title, LS_FilterInProgressStr);
}

// The user's click or close arrives while the run ticks between pages.
TEST_F(KPFiltersTest, TheWindowsCancelButtonAndTitleBarStopTheRun) {
    for (const bool titleBar : {false, true}) {
        SCOPED_TRACE(titleBar);
        TComponent owner(nullptr);
        TKPGraphicStorage store(&owner);
        FillStore(store, 50);
        TRecordingFilter filter(nullptr);
        // Fifty pages at 3 ms take at least 150 ms, which leaves time for the click to arrive
        // before the run is over.
        filter.OnDraw = [](int) { std::this_thread::sleep_for(3ms); };
        const TLater user([&] {
            if (titleBar)
                filter.Progress->Close();
            else
                filter.Progress->BitBtnCancel->Click();
        });
        filter.FilterPages(&store, 1, -1, false);
        EXPECT_TRUE(filter.Canceled);
        EXPECT_FALSE(filter.GetRunFailed());
        const std::string steps = filter.Log->Get();
        // A failed run would end in "E!", so these two characters also show that the cancel was
        // taken as a normal end. How many pages were drawn depends on timing; the next check asks
        // just that the last one was not.
        EXPECT_EQ(steps.substr(steps.size() - 2), " E");
        EXPECT_TRUE(Lacks(steps, "D50")) << steps;
    }
}

// Destruction waits for a background run; from inside a foreground run (a host's handler of a
// message the progress window handles) it drops the run, and the caller gets the silent abort.
TEST_F(KPFiltersTest, DestroyingAFilterDuringItsRun) {
    for (const bool background : {true, false}) {
        SCOPED_TRACE(background);
        TComponent owner(nullptr);
        TKPGraphicStorage store(&owner);
        FillStore(store, 3);
        auto *filter = new TRecordingFilter(nullptr);
        // The log is shared, so it can be read after the filter is deleted.
        const std::shared_ptr<TRunLog> log = filter->Log;
        filter->OnDraw = [](int) { std::this_thread::sleep_for(10ms); };
        if (background) {
            filter->FilterPages(&store, 1, -1, true);
            // The delete comes while pages are still being drawn and returns after the worker's
            // end step, so the log is complete.
            delete filter;
            EXPECT_EQ(log->Get(), "B D1 N D2 N D3 E");
        } else {
            // The delete happens inside FilterPages, between pages. Afterwards the pointer is dead
            // and the test touches the log and the store alone.
            const TLater host([&] { delete filter; });
            EXPECT_THROW(filter->FilterPages(&store, 1, -1, false), EAbort);
            EXPECT_EQ(log->Get(), "B D1 E!");
        }
        EXPECT_EQ(store.GetLinkCount(), 0);
        EXPECT_FALSE(store.GetPagesLocked());
        // Handles what is still queued, so a late call into the deleted filter would show in this
        // round and not in a later test.
        Application()->ProcessMessages();
    }
}

TEST_F(KPFiltersTest, ABackgroundRunShowsItsProgressOnTheUserInterfaceThread) {
    TComponent owner(nullptr);
    TKPGraphicStorage store(&owner);
    FillStore(store, 3);
    TRecordingFilter filter(nullptr);
    filter.FilterPages(&store, 1, -1, true);
    filter.WaitFor();
    EXPECT_EQ(filter.Log->Get(), "B D1 N D2 N D3 E");
    EXPECT_EQ(filter.Progress, nullptr);
    ExpectRunEnded(filter, store);
}

// ---------------------------------------------------------------------------------------------
// Save filters

class TRecordingSaveFilter : public TRecording<TKPCustomSaveFilter> {
public:
    explicit TRecordingSaveFilter(TComponent *AOwner, const std::string &Ext = ".txt") : TRecording(AOwner) {
        // Given with or without the dot and in either case; the lookup by file name has to treat
        // ".htm" and "HTM" alike.
        DefaultExt = Ext;
    }
    // Needed here although the base destructor makes the same call: by the time that one runs,
    // FOut is destroyed and virtual calls no longer reach this class, so a background run must
    // have ended before this body returns.
    ~TRecordingSaveFilter() override { BeforeDestruction(); }

protected:
    void InternalBeginDoc() override {
        // The hook runs before the file is opened, so a begin step that throws has created
        // nothing.
        TRecording::InternalBeginDoc();
        FOut.open(GetFileName(), std::ios::binary | std::ios::trunc);
    }
    void InternalDrawPage(TKPGraphicSurface *Page) override {
        // Written before the hook runs, so a page whose handler cancels the run is already in the
        // file.
        FOut << PageText(Page) << "\n";
        TRecording::InternalDrawPage(Page);
    }
    void InternalEndDoc() override {
        // Closed before the hook, so the text is flushed when OnEnd looks at the file. The end
        // step also runs after a failed draw, which closes the file in that case too.
        FOut.close();
        TRecording::InternalEndDoc();
    }

private:
    std::ofstream FOut;
};

// Read as binary, so line ends are compared as written. A file that cannot be opened reads as
// empty text.
std::string ReadFile(const std::string &name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(KPFiltersTest, AFailedSaveLeavesNoFileAndACancelledOneAShorterFile) {
    // The process number keeps test programs that run side by side off each other's file.
    const std::string name =
        (std::filesystem::temp_directory_path() / ("kpfilters_" + std::to_string(getpid()) + ".txt"))
            .string();
    TComponent owner(nullptr);
    TKPGraphicStorage store(&owner);
    FillStore(store, 4);
    TRecordingSaveFilter filter(nullptr);
    filter.SetShowProgress(false);
    filter.SetFileName(name);

    // By page 3 the file is open and holds output, so its absence below means that the run removed
    // it.
    filter.OnDraw = [](int number) {
        if (number == 3)
            throw Exception("write error");
    };
    EXPECT_THROW(filter.FilterPages(&store, 1, -1, false), Exception);
    EXPECT_FALSE(std::filesystem::exists(name));

    filter.OnDraw = [&](int number) {
        if (number == 2)
            filter.Canceled = true;
    };
    filter.FilterPages(&store, 1, -1, false);
    // Page 2 is finished and kept, and nothing follows it.
    EXPECT_EQ(ReadFile(name), "1\n2\n");

    filter.OnDraw = nullptr;
    // The same filter and name again: the file is opened truncated, so the full text replaces the
    // shorter one instead of following it.
    filter.FilterPages(&store, 1, -1, false);
    EXPECT_EQ(ReadFile(name), "1\n2\n3\n4\n");
    std::filesystem::remove(name);
}

struct ExtCase {
    const char *FileName;
    int Expected; // index into the filters below, -1 for none
};

TEST_F(KPFiltersTest, SaveFilterByFileName) {
    TComponent owner(nullptr);
    TRecordingSaveFilter html1(&owner, ".htm");
    TRecordingSaveFilter pdf(&owner, "pdf");
    TRecordingSaveFilter html2(&owner, "HTM");
    TRecordingSaveFilter none(&owner, "");
    TRecordingFilter printer(&owner); // not a save filter
    const TKPCustomSaveFilter *filters[] = {&html1, &pdf, &html2, &none};
    // Where two filters share an extension the first one created wins, so "report.HTM" gives index
    // 0 and not 2. Just the part after the last dot of the file name counts: "report.htm.bak" is a
    // .bak, and the dot in "/tmp/dir.d/noext" belongs to the folder. A name that ends in a dot
    // matches no filter.
    const ExtCase cases[] = {
        {"report.HTM", 0}, {"/tmp/out/report.htm", 0}, {"a.b.pdf", 1},
        {"a.PDF", 1},      {"noextension", 3},         {"/tmp/dir.d/noext", 3},
        {"a.xls", -1},     {"report.htm.bak", -1},     {"trailing.", -1},
    };
    for (const ExtCase &c : cases) {
        SCOPED_TRACE(c.FileName);
        const TKPCustomSaveFilter *expected = c.Expected >= 0 ? filters[c.Expected] : nullptr;
        EXPECT_EQ(SaveFilterByFileName(c.FileName), expected);
    }
    // FileName is left alone.
    EXPECT_EQ(html1.GetFileName(), "");
}

TEST_F(KPFiltersTest, ActiveFiltersListsEveryFilterInOrderOfCreation) {
    TList *list = ActiveFilters();
    ASSERT_NE(list, nullptr);
    // The list belongs to the whole program and may already hold filters, so positions are counted
    // from here.
    const int before = list->Count();
    auto *a = new TRecordingFilter(nullptr);
    auto *b = new TRecordingSaveFilter(nullptr);
    auto *c = new TRecordingFilter(nullptr);
    ASSERT_EQ(list->Count(), before + 3);
    EXPECT_EQ(list->Get(before), a);
    EXPECT_EQ(list->Get(before + 1), b);
    EXPECT_EQ(list->Get(before + 2), c);
    delete b;
    EXPECT_EQ(list->IndexOf(b), -1);
    // The gap closes: c moves from before + 2 to before + 1 and the order of creation is kept.
    EXPECT_EQ(list->Get(before + 1), c);
    delete a;
    delete c;
    EXPECT_EQ(list->Count(), before);
}

TEST_F(KPFiltersTest, DisplayNameFallsBackToTheNameAndIsStoredOnlyWhenItDiffers) {
    TRecordingFilter filter(nullptr);
    filter.SetName("Printer1");
    EXPECT_EQ(filter.GetDisplayName(), "Printer1");
    EXPECT_EQ(filter.GetDisplayLabel(), "Printer1");
    // True just while the label differs from Name, which is when it is worth storing; setting it
    // equal to Name again, as at the end, turns it off.
    EXPECT_FALSE(filter.IsDisplayName());
    filter.SetDisplayName("Office printer");
    EXPECT_EQ(filter.GetDisplayLabel(), "Office printer");
    EXPECT_TRUE(filter.IsDisplayName());
    filter.SetDisplayName("printer1"); // compared with regard to case
    EXPECT_TRUE(filter.IsDisplayName());
    filter.SetDisplayName("Printer1");
    EXPECT_FALSE(filter.IsDisplayName());
}

// A filter the child process below leaves running as it ends; held here for the leak check.
TKPCustomFilter *RunningAtExit = nullptr;

[[noreturn]] void StartARunAndExit(const std::string &Path) {
    auto *store = new TKPGraphicStorage(nullptr); // freed by the run's end
    FillStore(*store, 3);
    // Left undeleted on purpose: a delete would itself wait for the run, and the wait at shut-down
    // would go untested.
    auto *filter = new TRecordingFilter(nullptr);
    RunningAtExit = filter;
    // Three pages at 30 ms keep the worker busy for at least 90 ms, so the exit below starts in
    // mid-run.
    filter->OnDraw = [](int) { std::this_thread::sleep_for(30ms); };
    // Log and path are captured by value, since the hook runs on the worker while the program is
    // ending. "E" is logged before the hook is called, so the file holds the complete run, and the
    // temporary stream closes it within this statement.
    filter->OnEnd = [log = filter->Log, Path] { std::ofstream(Path) << log->Get(); };
    filter->FilterPages(store, 1, -1, true);
    // std::exit runs the exit handlers and static destructors, which gives shut-down the chance to
    // wait; _exit would skip them.
    std::exit(0);
}

// The child starts a background run and ends the program at once: shut-down waits for the run,
// whose end step writes what it did into a file the parent reads.
TEST(KPFiltersDeathTest, ShutDownWaitsForABackgroundRun) {
    // In this style the child starts the test program afresh instead of going on from a plain
    // fork, which would carry over just the calling thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this test again from the start: it finds the parent's name in its environment.
    const std::string mine =
        (std::filesystem::temp_directory_path() / ("kpfilters-exit-" + std::to_string(getpid()) + ".txt"))
            .string();
    // The last argument of 0 keeps a value that is already set. The child has another process
    // number and so another name in "mine", but it inherits the parent's variable and writes where
    // the parent reads.
    setenv("KP_FILTERS_EXIT_FILE", mine.c_str(), 0);
    const std::string path = std::getenv("KP_FILTERS_EXIT_FILE");
    // The first argument is executed in the child alone; the parent waits for it to end with code
    // 0.
    EXPECT_EXIT(StartARunAndExit(path), testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadFile(path), "B D1 N D2 N D3 E");
    std::filesystem::remove(path);
    // Removed so that a repeat of the test in the same process sets its own name again.
    unsetenv("KP_FILTERS_EXIT_FILE");
}

} // namespace
} // namespace kp::test
