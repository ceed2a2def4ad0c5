// The report: states, page numbers and the store's settings, refusal, cancel and errors in the
// middle of a run, chains into the first report's store, the paper geometry, expressions over
// the sender's fields, and a report loaded from a text form file preparing the same pages.
#include "ReportTestSupport.h"

#include "engine/KPReportProps.h"
#include "parser/KPParser.h"
#include "platform/MemDataSet.h"
#include "platform/Streaming.h"
#include "preview/KPFeedBack.h"
#include "tests/support/KPTestText.h"

#include <memory>
#include <string>
#include <vector>

namespace kp::test {
namespace {

using V = std::vector<std::string>;

// Paged gives a report a predictable page break and a printed page number, and Numbers reads those
// numbers back. The tests on numbering and chains compare the result with what the report and its
// store say.
struct ReportTest : TReportFixture {
    // Two details of 100 pixels fit on a page; the footer shows the page number.
    void Paged(TKPCustomReport *R, int Records) {
        // The fixture's paper is 302 pixels high with a top margin of 38. Less the footer's 20, at
        // most 244 remain, so a third detail of 100 has to start a new page.
        AddText(AddBand(R, TKPBandType::btDetail, 100, R->GetName() + "Detail"), 0, 100, "row");
        TTextBox *number =
            AddText(AddBand(R, TKPBandType::btFooter, 20, R->GetName() + "Footer"), 0, 100, "");
        // The box has no text of its own; the number is asked for while the footer prints. In a
        // chain this yields the continued number of the report that is printing.
        number->BeforeText = [R](TObject *, std::string &text, bool &) {
            text = "p" + std::to_string(R->GetPageNumber());
        };
        HostRecords(R, Records);
    }
    // The page numbers printed in the footers, page by page.
    V Numbers() const {
        // The footer prints last on a page, so its number is the page's last text. Each page must
        // therefore carry at least one text, since back on an empty vector is undefined.
        V numbers;
        for (int page = 1; page <= PageCount(); ++page)
            numbers.push_back(Texts(page).back());
        return numbers;
    }
};

TEST_F(ReportTest, PagesAreNumberedFromTheFirstPageNumber) {
    // Five records at two a page make three pages, numbered 5, 6 and 7.
    Report->SetFirstPageNumber(5);
    Report->SetTitle("Numbers");
    Paged(Report, 5);
    ASSERT_TRUE(Prepare());
    ASSERT_EQ(3, PageCount());
    EXPECT_EQ((V{"p5", "p6", "p7"}), Numbers());
    EXPECT_EQ(7, Report->GetLastPageNumber());
    // Both neighbours of the range are asked for: 4 lies just before the first page and 8 just
    // after the last.
    EXPECT_EQ(nullptr, Report->PageByNumber(4));
    EXPECT_EQ(nullptr, Report->PageByNumber(8));
    ASSERT_NE(nullptr, Report->PageByNumber(6));
    Report->SetPageIndex(3); // past the last page: ignored
    // Page numbers count from the first page number and indexes from 0, so number 7 gives index 7
    // - 5 = 2.
    Report->SetPageNumber(7);
    EXPECT_EQ(2, Report->GetPageIndex());
    EXPECT_EQ(7, Report->GetPageNumber());
    const TKPGraphicSurface *current = Report->CurrentPage();
    ASSERT_NE(nullptr, current);
    EXPECT_EQ(Report->GetPages()->GetPages(2), current);
    // The store's settings.
    TKPGraphicStorage *store = Report->GetPages();
    EXPECT_EQ(5, store->GetFirstPageNumber());
    EXPECT_EQ(7, store->GetLastPageNumber());
    EXPECT_EQ("Numbers", store->GetTitle());
    EXPECT_EQ(1, store->GetOrientation());
    EXPECT_EQ(100, store->GetPaperWidth());
    EXPECT_EQ(80, store->GetPaperHeight());
    // The paper is in millimetres and the store's size in pixels, at 96 to the inch: 100 / 25.4 *
    // 96 = 377.95 rounds to 378, and 80 gives 302.36, so 302.
    EXPECT_EQ(378, store->GetWidth());
    EXPECT_EQ(302, store->GetHeight());
    // Every page carries its paper.
    EXPECT_EQ(100, Report->PageByNumber(5)->GetPaperWidth());
    // Clearing drops the pages together with the ready state, so a page that was found a moment
    // ago is no longer there.
    Report->Clear();
    EXPECT_EQ(TKPReportState::rsAbout, Report->GetReportState());
    EXPECT_EQ(0, PageCount());
    EXPECT_EQ(nullptr, Report->PageByNumber(5));
}

TEST_F(ReportTest, ARefusingBeforePrintLeavesNoPage) {
    Paged(Report, 3);
    // A refusal is an ordinary outcome, not an error: Prepare returns false without an exception
    // and the report goes back to rsAbout.
    Report->BeforePrint = [](TObject *, bool &printIt) { printIt = false; };
    EXPECT_FALSE(Prepare());
    EXPECT_EQ(TKPReportState::rsAbout, Report->GetReportState());
    EXPECT_EQ(0, PageCount());
}

TEST_F(ReportTest, CancelStopsAfterTheRecordAndKeepsThePagesWritten) {
    TKPBand *detail = AddBand(Report, TKPBandType::btDetail, 20, "Detail");
    AddText(detail, 0, 100, "row");
    int rows = 0;
    // Cancel is asked for from inside the 15th record. That record is still completed and a 16th
    // is not begun, which is why rows ends at 15.
    detail->AfterPrint = [&](TObject *) {
        if (++rows == 15)
            Report->Cancel();
    };
    HostRecords(Report, 40);
    EXPECT_FALSE(Prepare());
    EXPECT_EQ(TKPReportState::rsAbout, Report->GetReportState());
    EXPECT_TRUE(Report->GetCanceled());
    EXPECT_EQ(15, rows);
    // The pages survive the cancel: 11 rows on the first and 4 on the second make up the 15 that
    // were printed.
    ASSERT_EQ(2, PageCount());
    EXPECT_EQ(11u, Texts(1).size());
    EXPECT_EQ(4u, Texts(2).size());
    // The next preparation starts afresh.
    Report->Clear();
    // The flag outlasts the cancelled run so that the caller can read it, and Clear resets it.
    EXPECT_FALSE(Report->GetCanceled());
}

TEST_F(ReportTest, AFailingEventReachesTheCallerAndLeavesTheReportNotReady) {
    TKPBand *detail = AddBand(Report, TKPBandType::btDetail, 20, "Detail");
    detail->BeforePrint = [](TObject *, bool &) { throw Exception("the host failed"); };
    HostRecords(Report, 3);
    // The catcher has to exist before the run, because the exception does not leave Prepare. It
    // arrives as a message, headed by the report's name, while Prepare returns false.
    TMessageCatcher messages;
    EXPECT_FALSE(Prepare());
    EXPECT_EQ(TKPReportState::rsAbout, Report->GetReportState());
    EXPECT_EQ(V{"Report1: Error while preparing report\rthe host failed"}, messages.Messages);
    // Nothing stays open: the next run prepares normally.
    detail->BeforePrint = nullptr;
    // The band had no text so far. Three rows come out of the second run, so the aborted one has
    // used up none of the host's records for it.
    AddText(detail, 0, 100, "row");
    EXPECT_TRUE(Prepare());
    EXPECT_EQ((V{"row", "row", "row"}), Texts(1));
}

TEST_F(ReportTest, PrepareAndClearAreRefusedWhileTheReportPrepares) {
    TKPBand *detail = AddBand(Report, TKPBandType::btDetail, 20, "Detail");
    AddText(detail, 0, 100, "row");
    int refused = 0;
    // The calls are made from an event because that is when the report is busy. Both must throw
    // without harming the run in progress: both records still print.
    detail->AfterPrint = [&](TObject *) {
        EXPECT_TRUE(Report->IsRunning());
        EXPECT_THROW(Report->Prepare(), EInvalidOperation);
        EXPECT_THROW(Report->Clear(), EInvalidOperation);
        ++refused;
    };
    HostRecords(Report, 2);
    EXPECT_TRUE(Prepare());
    EXPECT_EQ(2, refused);
    EXPECT_EQ((V{"row", "row"}), Texts(1));
    EXPECT_FALSE(Report->IsRunning());
}

TEST_F(ReportTest, FreeingTheReportDuringItsRunWaitsForTheRunToEnd) {
    TKPBand *detail = AddBand(Report, TKPBandType::btDetail, 20, "Detail");
    AddText(detail, 0, 100, "row");
    // The fixture's pointer is cleared before the run, so the handler and the checks after it work
    // through this copy.
    TKPReport *report = Report;
    int rows = 0;
    detail->AfterPrint = [&](TObject *) {
        if (++rows == 2)
            delete report;
        // The report is read after its delete, which is valid just because the real destruction is
        // put off until the run has ended.
        EXPECT_EQ(TKPReportState::rsWriting, report->GetReportState()); // still whole
    };
    HostRecords(Report, 10);
    Report = nullptr;
    // Freeing counts as a cancel, so Prepare returns false after the second record. The copied
    // pointer must not be followed from here on; the lookup by name confirms that the report has
    // left the form.
    EXPECT_FALSE(report->Prepare());
    EXPECT_EQ(2, rows);
    EXPECT_EQ(nullptr, Form->FindComponent("Report1"));
}

// --- Chains ------------------------------------------------------------------------------------

TEST_F(ReportTest, AChainPreparesIntoTheFirstStoreWithContinuedNumbers) {
    // Setting one end of the link sets the other as well, so the follower knows its predecessor
    // without a second call.
    TKPReport *second = NewReport("Report2");
    Report->SetNextReport(second);
    EXPECT_EQ(Report, second->GetPriorReport());
    Paged(Report, 4);
    Paged(second, 5);
    // Each report has its own records.
    int first = 0, next = 0;
    // The post-increment yields true exactly four times. Four records fill two pages and the
    // follower's five need three, which gives the five pages and numbers 1 to 5.
    Report->OnNeedData = [&](TObject *, bool &more) { more = first++ < 4; };
    second->OnNeedData = [&](TObject *, bool &more) { more = next++ < 5; };
    ASSERT_TRUE(Prepare());
    EXPECT_EQ(5, PageCount());
    EXPECT_EQ((V{"p1", "p2", "p3", "p4", "p5"}), Numbers());
    EXPECT_EQ(5, Report->GetPages()->GetLastPageNumber());
    // The follower writes into the first report's store, so its own remains empty although its
    // state is rsReady.
    EXPECT_EQ(0, second->GetPages()->GetPageCount());
    EXPECT_EQ(TKPReportState::rsReady, Report->GetReportState());
    EXPECT_EQ(TKPReportState::rsReady, second->GetReportState());
}

TEST_F(ReportTest, AFailingFollowerLeavesTheWholeChainNotReady) {
    TKPReport *second = NewReport("Report2");
    Report->SetNextReport(second);
    // The first report has valid records and gets through its own part. It must still lose its
    // ready state, since the chain's pages are incomplete without the follower.
    Paged(Report, 2);
    second->BeforePrint = [](TObject *, bool &) { throw Exception("follower broke"); };
    TMessageCatcher messages;
    EXPECT_FALSE(Prepare());
    EXPECT_EQ(TKPReportState::rsAbout, Report->GetReportState());
    EXPECT_EQ(TKPReportState::rsAbout, second->GetReportState());
    // The message names the report that failed, not the one on which Prepare was called.
    EXPECT_EQ(V{"Report2: Error while preparing report\rfollower broke"}, messages.Messages);
}

TEST_F(ReportTest, ACancelOfTheFirstReportStopsItsFollowers) {
    TKPReport *second = NewReport("Report2");
    Report->SetNextReport(second);
    // The first report has a single record and is finished by the time the follower prints. Its
    // Cancel must nevertheless reach the report that is running now.
    Paged(Report, 1);
    TKPBand *detail = AddBand(second, TKPBandType::btDetail, 20, "SecondDetail");
    int rows = 0;
    detail->AfterPrint = [&](TObject *) {
        if (++rows == 3)
            Report->Cancel();
    };
    HostRecords(second, 10);
    EXPECT_FALSE(Prepare());
    EXPECT_EQ(3, rows);
    EXPECT_EQ(TKPReportState::rsAbout, Report->GetReportState());
    EXPECT_EQ(TKPReportState::rsAbout, second->GetReportState());
}

// A follower over 200 SQLite rows, read inside a group or a sub-detail of its own, cancelled at
// the 30th: through Cancel on the first report, or the progress window's button.
struct TChainCancelCase {
    const char *Name;
    bool SubDetail; // else a group
    bool Window;    // else Cancel on the first report
};

// ReportTest already derives from the GoogleTest base class, so the parameter comes in through
// WithParamInterface; TestWithParam would bring that base in a second time.
class ChainCancelTest : public ReportTest, public ::testing::WithParamInterface<TChainCancelCase> {};

TEST_P(ChainCancelTest, EveryLoopOfAFollowerStopsAtTheChainsCancel) {
    const TChainCancelCase &k = GetParam();
    // The folder is declared before the database, so the database is destroyed first and no longer
    // uses the file when the folder goes.
    TTempFolder temp;
    TCustomerDatabase db(temp.File("chain.sqlite"));
    // One transaction covers all inserts. Otherwise SQLite would commit each of them separately,
    // which is much slower.
    db.Connection->StartTransaction();
    db.AddCustomer(1, "Customer 1", "Lisbon");
    for (int i = 1; i <= 200; ++i) {
        // The group case needs 200 customers, all from Lisbon so that they form one group. The
        // sub-detail case needs one customer with 200 orders. Customer 1 is added above for both,
        // so the loop skips it.
        if (!k.SubDetail && i > 1)
            db.AddCustomer(i, "Customer " + std::to_string(i), "Lisbon");
        db.AddOrder(i, 1, "Item " + std::to_string(i));
    }
    db.Connection->Commit();
    TDataSource *customers = db.Query("SELECT id, name, city FROM customer ORDER BY id");
    TKPReport *second = NewReport("Report2");
    Report->SetNextReport(second);
    // The window exists just when progress is shown, and the cases that click its button depend on
    // it.
    Report->SetShowProgress(k.Window);
    Paged(Report, 1);
    second->SetDataSource(customers);
    TKPCustomPager *loop = nullptr;
    // This is the source whose reading is watched below: the customers for a group, replaced by
    // the orders for a sub-detail.
    TDataSource *read = customers;
    if (k.SubDetail) {
        // The :customer parameter follows the id of the current customer, so the sub-detail reads
        // the orders of its master record.
        read = db.Query("SELECT id, customer, item FROM orders WHERE customer = :customer ORDER BY id",
                        customers, "id", "customer");
        auto *sub = Create<TKPSubDetail>(Form);
        sub->SetName("Orders");
        sub->SetParent(second);
        sub->SetDataSource(read);
        loop = sub;
    } else {
        loop = AddGroup(second, "City", "city");
    }
    TKPBand *detail = AddBand(loop, TKPBandType::btDetail, 20, "LoopDetail");
    int rows = 0;
    detail->AfterPrint = [&](TObject *) {
        // Both ways of cancelling are used once, at the 30th record. Any record printed after it
        // would raise rows above 30.
        if (++rows != 30)
            return;
        if (k.Window)
            Report->GetProgressForm()->BitBtnCancel->Click();
        else
            Report->Cancel();
    };
    int readAfterCancel = 0;
    // GetCanceled is false until the cancel, so it adds 0 for each earlier step and 1 for each
    // later one. The row count alone would miss a loop that stops printing but goes on reading the
    // data to its end.
    read->GetDataSet()->AfterScroll = [&](TDataSet *) { readAfterCancel += Report->GetCanceled(); };
    EXPECT_FALSE(Prepare());
    EXPECT_EQ(30, rows);
    // At most the step that ended the 30th record, and the master's that ended its orders.
    EXPECT_LE(readAfterCancel, 2);
    EXPECT_EQ(TKPReportState::rsAbout, second->GetReportState());
}

INSTANTIATE_TEST_SUITE_P(Loops, ChainCancelTest,
                         ::testing::Values(TChainCancelCase{"Group", false, false},
                                           TChainCancelCase{"GroupFromTheWindow", false, true},
                                           TChainCancelCase{"SubDetail", true, false},
                                           TChainCancelCase{"SubDetailFromTheWindow", true, true}),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST_F(ReportTest, ChainsThatLeadBackAreRefused) {
    TKPReport *b = NewReport("B");
    TKPReport *c = NewReport("C");
    // The chain is now Report, B, C. Each of the next three calls would close a circle: from the
    // end, from the middle, and through the prior link instead of the next one.
    Report->SetNextReport(b);
    b->SetNextReport(c);
    EXPECT_THROW(c->SetNextReport(Report), EInvalidOperation);
    EXPECT_THROW(b->SetNextReport(Report), EInvalidOperation);
    EXPECT_THROW(Report->SetPriorReport(c), EInvalidOperation);
    Report->SetNextReport(Report); // itself: nothing
    // The refused calls must leave the links as they were, so both ends of the chain are checked.
    EXPECT_EQ(b, Report->GetNextReport());
    EXPECT_EQ(nullptr, c->GetNextReport());
    EXPECT_EQ(Report, b->GetPriorReport());
    // Relinking unlinks the former partner; freeing a partner forgets it.
    Report->SetNextReport(c);
    EXPECT_EQ(nullptr, b->GetPriorReport());
    EXPECT_EQ(Report, c->GetPriorReport());
    // Deleting the last report clears the link that pointed to it, so the first is not left with a
    // dangling pointer.
    delete c;
    EXPECT_EQ(nullptr, Report->GetNextReport());
}

// --- Progress ----------------------------------------------------------------------------------

TEST_F(ReportTest, TheFirstReportShowsOneBarPerReportOfItsChain) {
    TKPReport *second = NewReport("Report2");
    Report->SetNextReport(second);
    Report->SetShowProgress(true);
    second->SetShowProgress(false); // the first report's choice counts
    V seen;
    // The lambda gives each report one band whose handler notes the state of the first report's
    // window, whichever report is printing.
    const auto watch = [&](TKPReport *report) {
        TKPBand *band = AddBand(report, TKPBandType::btDetail, 20, report->GetName() + "Detail");
        // The handler runs long after watch has returned, so it captures the test's list and the
        // fixture but none of watch's own variables.
        band->AfterPrint = [&seen, this](TObject *) {
            TfrmKPFeedBack *window = Report->GetProgressForm();
            // A failing ASSERT leaves just this handler, not the test; it still keeps the lines
            // below from reading a null window.
            ASSERT_NE(nullptr, window);
            // An entry reads bars, current bar, position. AfterPrint comes before the bar is
            // stepped, so a report's first record shows position 0 and its second 1.
            seen.push_back(std::to_string(window->GetBarCount()) + ":" +
                           std::to_string(window->GetCurrentBar()) + ":" +
                           std::to_string(window->GetBar(window->GetCurrentBar())->GetPosition()));
        };
    };
    watch(Report);
    watch(second);
    int first = 0, next = 0;
    Report->OnNeedData = [&](TObject *, bool &more) { more = first++ < 2; };
    second->OnNeedData = [&](TObject *, bool &more) { more = next++ < 2; };
    // The host supplies the records, so the report cannot count them itself; this event tells it
    // how many to expect.
    Report->OnDataCount = [](TObject *, int &count) { count = 2; };
    second->OnDataCount = [](TObject *, int &count) { count = 2; };
    ASSERT_TRUE(Prepare());
    // Two bars; each report steps its own after every record.
    EXPECT_EQ((V{"2:0:0", "2:0:1", "2:1:0", "2:1:1"}), seen);
    // The window belongs to the run and is gone once the run ends, so a pointer to it must not be
    // kept.
    EXPECT_EQ(nullptr, Report->GetProgressForm());
    EXPECT_EQ(nullptr, second->GetProgressForm());
}

TEST_F(ReportTest, TheProgressBarMovesOverSQLData) {
    TTempFolder temp;
    TCustomerDatabase db(temp.File("progress.sqlite"));
    for (int i = 1; i <= 4; ++i)
        db.AddCustomer(i, "Customer " + std::to_string(i), "Lisbon");
    // The condition leaves three of the four customers. The bar's maximum must be 3 from the first
    // record on, with no OnDataCount to supply it.
    Report->SetDataSource(db.Query("SELECT id, name FROM customer WHERE id > 1"));
    Report->SetShowProgress(true);
    V seen;
    AddBand(Report, TKPBandType::btDetail, 20, "Detail")->AfterPrint = [&](TObject *) {
        const TProgressBar *bar = Report->GetProgressForm()->GetBar(0);
        seen.push_back(std::to_string(bar->GetPosition()) + "/" + std::to_string(bar->GetMax()));
    };
    ASSERT_TRUE(Prepare());
    EXPECT_EQ((V{"0/3", "1/3", "2/3"}), seen);
}

TEST_F(ReportTest, CancelInTheProgressWindowStopsTheRun) {
    Report->SetShowProgress(true);
    TKPBand *detail = AddBand(Report, TKPBandType::btDetail, 20, "Detail");
    int rows = 0;
    detail->AfterPrint = [&](TObject *) {
        if (++rows == 3)
            Report->GetProgressForm()->BitBtnCancel->Click();
        if (rows == 5)
            Report->GetProgressForm()->Close(); // the title bar's close means cancel too
    };
    HostRecords(Report, 10);
    EXPECT_FALSE(Prepare());
    EXPECT_EQ(3, rows);
    EXPECT_TRUE(Report->GetCanceled());
    Report->Clear();
    // The host's record event is taken off before HostRecords is called again, so that the second
    // run gets a full set of ten.
    Report->OnNeedData = nullptr;
    HostRecords(Report, 10);
    // The second run closes the window instead of pressing the button, and has to stop in the same
    // way, here after the fifth record.
    detail->AfterPrint = [&](TObject *) {
        if (++rows == 5)
            Report->GetProgressForm()->Close();
    };
    // The counter still holds 3 from the first run and has to start from 0 for the new handler.
    rows = 0;
    EXPECT_FALSE(Prepare());
    EXPECT_EQ(5, rows);
}

// --- Paper -------------------------------------------------------------------------------------

TEST_F(ReportTest, ThePaperSetsTheSize) {
    TKPPageSetup *setup = Report->GetPageSetup();
    // A4 is 210 by 297 mm; at 96 pixels to the inch that is 793.7 and 1122.5, rounded to 794 and
    // 1123.
    setup->SetPaperSize(TKPPaperSize::fpA4);
    EXPECT_EQ(794, Report->GetWidth());
    EXPECT_EQ(1123, Report->GetHeight());
    Report->SetBounds(0, 0, 100, 100); // the paper wins
    EXPECT_EQ(794, Report->GetWidth());
    setup->SetOrientation(TKPPageOrientation::poLandscape);
    EXPECT_EQ(1123, Report->GetWidth());
    EXPECT_EQ(794, Report->GetHeight());
    // The default size prescribes no dimensions, so from here on the bounds that are set are the
    // bounds that count.
    setup->SetPaperSize(TKPPaperSize::fpDefault);
    Report->SetBounds(0, 0, 500, 400);
    EXPECT_EQ(500, Report->GetWidth());
    EXPECT_EQ(400, Report->GetHeight());
}

TEST_F(ReportTest, AdjustableMarginsGrowToThePrintersUnprintableMargins) {
    Report->GetMargins()->SetLeftMargin(5);
    // The metrics are blanked first, so the fields not set below are zero and cannot influence the
    // result.
    Report->PrinterMetrics = {};
    Report->PrinterMetrics.PPIX = 300;
    Report->PrinterMetrics.PPIY = 300;
    Report->PrinterMetrics.MarginLeft = 75; // a quarter inch
    Report->PrinterMetrics.MarginTop = 30;
    // The report's own margin applies at first: 5 mm are 18.9 pixels, rounded to 19.
    EXPECT_EQ(19, Report->CalcMarginalPixels().Left);
    Report->SetAdjustableMargins(true);
    // 75 dots at 300 to the inch are a quarter inch, or 24 pixels, which is wider than 19 and
    // wins. At the top 30 dots are just 10 pixels, less than the 38 already there.
    EXPECT_EQ(24, Report->CalcMarginalPixels().Left);
    EXPECT_EQ(38, Report->CalcMarginalPixels().Top); // the 10 mm margin is wider
    EXPECT_EQ((TRect{24, 10, 0, 0}), Report->GetOrientedUnprintablePixels());
    // This has to be a copy, not a reference, because the orientation change below overwrites the
    // report's metrics.
    const TKPPrinterMetrics metrics = Report->PrinterMetrics;
    Report->GetPageSetup()->SetOrientation(TKPPageOrientation::poLandscape);
    // A page setup change reloads the printer's metrics; the test printer's come back.
    Report->PrinterMetrics = metrics;
    // The unprintable margins turn with the page: the 10 pixels from the top are now on the left,
    // and the 24 from the left are now at the bottom.
    EXPECT_EQ((TRect{10, 0, 0, 24}), Report->GetOrientedUnprintablePixels());
    // Blank metrics have a resolution of 0. The result must then be an empty rectangle.
    Report->PrinterMetrics = {};
    EXPECT_EQ(TRect{}, Report->GetOrientedUnprintablePixels());
}

// --- Events and expressions --------------------------------------------------------------------

TEST_F(ReportTest, PagesStartAfterTheirHeadersAndEndBeforeTheirFooters) {
    V events;
    const auto band = [&](TKPBandType type, const std::string &name) {
        // The name is captured by value, because the parameter refers to a temporary string that
        // is gone before the band prints.
        AddBand(Report, type, 20, name)->AfterPrint = [&events, name](TObject *) { events.push_back(name); };
    };
    band(TKPBandType::btHeader, "header");
    band(TKPBandType::btDetail, "detail");
    band(TKPBandType::btFooter, "footer");
    // Two details take 160 pixels. A third would need 240, more than the 224 or fewer left between
    // header and footer, so three records make two pages.
    static_cast<TKPBand *>(Form->FindComponent("detail"))->SetHeight(80); // two a page
    Report->OnPageStarting = [&](TObject *sender) {
        EXPECT_EQ(Report, sender);
        events.push_back("starting");
    };
    Report->OnPageEnding = [&](TObject *) { events.push_back("ending"); };
    HostRecords(Report, 3);
    ASSERT_TRUE(Prepare());
    // The end of the run prints the last footers before the last page closes.
    EXPECT_EQ((V{"header", "starting", "detail", "detail", "ending", "footer", "header", "starting", "detail",
                 "footer", "ending"}),
              events);
}

TEST_F(ReportTest, ExpressionsReadTheFieldsOfTheSendersDataSource) {
    // The set is declared before the source that points to it, so the source is destroyed first.
    TMemDataSet set;
    set.AddField("name", TFieldType::ftString);
    set.AddField("qty", TFieldType::ftInteger);
    set.AppendRecord({"Ann", 3});
    set.Open();
    TDataSource source;
    source.SetDataSet(&set);
    TKPBand *band = AddBand(Report, TKPBandType::btDetail, 20, "Detail");
    TTextBox *box = AddText(band, 0, 100, "", "name", &source);
    TTextBox *plain = AddText(band, 100, 100, "");
    // Without a parser the result is a null value rather than an exception.
    EXPECT_TRUE(Report->Parse(box, "name").IsNull()); // no parser linked
    auto *parser = Create<TKPExpressionParser>(Form);
    Report->SetExpressionParser(parser);
    EXPECT_EQ("Ann", Report->Parse(box, "name").AsString());
    EXPECT_EQ(6, Report->Parse(box, "qty * 2").AsInteger());
    // Without a data source of its own the sender reads through its parents: the report's.
    Report->SetDataSource(&source);
    EXPECT_EQ("Ann!", Report->Parse(plain, "name + '!'").AsString());
    // A nested evaluation gives the sender back.
    parser->OnIdentifier = [&](TObject *, const std::string &identifier, const TVariant &, TVariant &result) {
        // Returning early leaves the result as it was passed in, so just this one name is answered
        // here.
        if (identifier != "inner")
            return;
        EXPECT_EQ(box, Report->ParseSender);
        // The nested call makes the plain box the sender for its own duration. The box must be the
        // sender again afterwards, or the rest of the outer expression would read through the
        // wrong data source.
        result = Report->Parse(plain, "qty");
        EXPECT_EQ(box, Report->ParseSender);
    };
    EXPECT_EQ(3, Report->Parse(box, "inner").AsInteger());
    EXPECT_EQ(nullptr, Report->ParseSender);
    // The source is a local variable that dies before the fixture's report, so the link is cut
    // here. Unlinking the parser must also empty the ResourceProc that the link had installed.
    Report->SetDataSource(nullptr);
    Report->SetExpressionParser(nullptr);
    EXPECT_FALSE(static_cast<bool>(parser->ResourceProc));
}

TEST_F(ReportTest, FreedPartnersAreForgotten) {
    auto *source = Create<TDataSource>(Form);
    auto *parser = Create<TKPExpressionParser>(Form);
    Report->SetDataSource(source);
    Report->SetExpressionParser(parser);
    // Both partners are deleted while the report still refers to them. It has to drop its pointers
    // by itself, since nobody calls its setters.
    delete source;
    delete parser;
    EXPECT_EQ(nullptr, Report->GetDataSource());
    EXPECT_EQ(nullptr, Report->GetExpressionParser());
}

// --- Form files --------------------------------------------------------------------------------

struct FormFileTest : ReportTest {
    void SetUp() override {
        ReportTest::SetUp();
        // Every third customer is from Porto, which gives two groups of 10 and 20. The query sorts
        // by city first because a group ends when the city changes.
        for (int i = 1; i <= 30; ++i)
            Db.AddCustomer(i, "Customer " + std::to_string(i), i % 3 ? "Lisbon" : "Porto");
        Customers = Db.Query("SELECT id, name, city FROM customer ORDER BY city, id");
        Customers->SetName("Customers");
        Form->InsertComponent(Customers); // named on the form: the definition refers to it
    }
    void TearDown() override {
        // A form frees the components it owns, so the data source is taken off it before the base
        // class's teardown runs.
        Form->RemoveComponent(Customers);
        ReportTest::TearDown();
    }
    void Build() {
        // The definition covers title, header, group, sub-bands, field boxes and a framed footer,
        // so that each kind has to survive the way through the text.
        Parts = Report;
        Report->SetDataSource(Customers);
        Report->SetTitle("Customers by city");
        AddText(AddBand(Report, TKPBandType::btTitle, 30, "Title"), 0, 200, "Customers by city");
        AddText(AddBand(Report, TKPBandType::btHeader, 20, "Header"), 0, 100, "Name");
        TKPGroup *group = AddGroup(Report, "City", "city");
        AddText(AddBand(group, TKPBandType::btHeader, 20, "CityHeader"), 0, 100, "", "city", Customers);
        TKPBand *detail = AddBand(group, TKPBandType::btDetail, 20, "Detail");
        AddText(detail, 10, 150, "", "name", Customers);
        AddText(detail, 160, 100, "#", "id", Customers);
        AddText(AddBand(group, TKPBandType::btFooter, 20, "CityFooter"), 0, 100, "end of city");
        TKPBand *footer = AddBand(Report, TKPBandType::btFooter, 20, "Footer");
        footer->GetBorders()->SetSides(TKPBorderSides::sdAll);
        AddText(footer, 0, 100, "page end");
    }
    // The folder comes before the database that lives in it; members are built in this order and
    // destroyed in reverse.
    TTempFolder Temp;
    TCustomerDatabase Db{Temp.File("form.sqlite")};
    TDataSource *Customers = nullptr;
};

TEST_F(FormFileTest, ALoadedDefinitionPreparesTheSamePages) {
    Build();
    ASSERT_TRUE(Prepare());
    // More than two pages make sure that page breaks and repeated headers and footers are part of
    // the comparison.
    ASSERT_GT(PageCount(), 2);
    // The built report is compared with a stored dump first. Otherwise the built and the loaded
    // report could agree on the same wrong pages.
    const std::string built = Dump();
    ExpectDump(built, "grouped.txt");
    const std::string text = ComponentToText(Report);
    EXPECT_TRUE(Contains(text, "DataSource = Form1.Customers")) << text;
    EXPECT_TRUE(Contains(text, "object City: TKPGroup")) << text;
    // Reloading replaces the report, so the band is looked up again by name instead of being kept
    // from before.
    ReloadReport(text);
    ASSERT_NE(nullptr, Report);
    ASSERT_EQ(Report, Form->FindComponent("Report1"));
    auto *detail = dynamic_cast<TKPBand *>(Report->FindComponent("Detail"));
    ASSERT_NE(nullptr, detail);
    // The band must be back inside its group; directly on the report it would still be found by
    // name but print in the wrong place.
    EXPECT_EQ("City", detail->GetParent()->GetName());
    Report->SetShowProgress(false);
    ASSERT_TRUE(Prepare());
    EXPECT_EQ(built, Dump());
    // Writing the loaded report again must give the same text, which also catches properties that
    // have no effect on the pages.
    EXPECT_EQ(text, ComponentToText(Report));
}

} // namespace
} // namespace kp::test
