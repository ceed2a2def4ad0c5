// The control base: the print decision with its events, the print step onto the nearest site's
// page, captions, friendly names, parent look-ups, the child walks of a site, transparency,
// design-time painting with the corner marks, and a small control tree through a form file.
#include "ControlTestSupport.h"

#include "EngineTestUtil.h"
#include "engine/KPReportProps.h"
#include "foundation/KPConsts.h"
#include "tests/support/KPTestText.h"

#include <functional>
#include <memory>
#include <vector>

namespace kp::test {
namespace {

// --- CanPrint -----------------------------------------------------------------------------------

struct TCanPrintCase {
    const char *Name;
    // When false, CanPrint answers no before it fires any event.
    bool Visible;
    bool PrintRefuses;
    const char *TextSet; // BeforeText replaces the text (nullptr: leaves it)
    bool TextRefuses;
    bool FilterRefuses;
    // Expected:
    bool Result;
    // The expected event log in firing order; "text:" and "filter:" entries carry the text as it
    // was when the handler was entered.
    std::vector<std::string> Calls;
    // The caption after the call, which differs from "made" only when every handler accepts.
    const char *Caption;
};

// Joins the form, panel and control of the fixture with one row of the table, so each row runs on
// newly built controls.
class CanPrintTest : public TControlFixture, public ::testing::WithParamInterface<TCanPrintCase> {};

// Attaches a handler to each of the three events, calls CanPrint once and compares the answer, the
// event log and the caption with the row.
TEST_P(CanPrintTest, FiresTheEventsInOrderAndFixesTheCaption) {
    const TCanPrintCase &k = GetParam();
    auto *report = Create<TKPReport>(Form);
    report->SetParent(Form);
    // OnFilterText belongs to the report, so the panel is moved from the form to the report for
    // the control to reach it.
    Panel->SetParent(report);
    Control->SetCaption("made");
    Control->SetVisible(k.Visible);
    std::vector<std::string> calls;
    Control->BeforePrint = [&](TObject *sender, bool &printIt) {
        EXPECT_EQ(Control, sender);
        calls.push_back("print");
        if (k.PrintRefuses)
            printIt = false;
    };
    Control->BeforeText = [&](TObject *, std::string &text, bool &printIt) {
        // Logged before the replacement, so the entry reads "text:made" even when the handler goes
        // on to set "other".
        calls.push_back("text:" + text);
        if (k.TextSet)
            text = k.TextSet;
        if (k.TextRefuses)
            printIt = false;
    };
    report->OnFilterText = [&](TObject *sender, std::string &text, bool &printIt) {
        // The sender is the report, not the control whose text is being filtered.
        EXPECT_EQ(report, sender);
        calls.push_back("filter:" + text);
        // The mark shows that the filter's edit reaches the caption: "made" becomes "other" in
        // BeforeText and "other!" here.
        text += "!";
        if (k.FilterRefuses)
            printIt = false;
    };
    EXPECT_EQ(k.Result, Control->CanPrint());
    // The decision is also kept in WillPrint, where a later print step can read it without firing
    // the events again.
    EXPECT_EQ(k.Result, Control->WillPrint);
    EXPECT_EQ(k.Calls, calls);
    // A refusal discards the edits: in the TextRefuses row the handler sets "other", yet the
    // caption stays "made".
    EXPECT_EQ(k.Caption, Control->GetCaption());
}

// The generator at the end turns Name into part of the test's name, so names must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, CanPrintTest,
    ::testing::Values(
        TCanPrintCase{"InvisibleFiresNothing", false, false, nullptr, false, false, false, {}, "made"},
        TCanPrintCase{"BeforePrintRefuses", true, true, nullptr, false, false, false, {"print"}, "made"},
        TCanPrintCase{
            "TextRefuses", true, false, "other", true, false, false, {"print", "text:made"}, "made"},
        TCanPrintCase{"FilterRefuses",
                      true,
                      false,
                      nullptr,
                      false,
                      true,
                      false,
                      {"print", "text:made", "filter:made"},
                      "made"},
        TCanPrintCase{"AllAccept",
                      true,
                      false,
                      "other",
                      false,
                      false,
                      true,
                      {"print", "text:made", "filter:other"},
                      "other!"}),
    [](const ::testing::TestParamInfo<TCanPrintCase> &info) { return std::string(info.param.Name); });

struct ControlTest : TControlFixture {};

// Either of two report states makes a control ballast: a pager status of psCompleting, or the
// record action raBlankAndRetain. The made caption is then empty although a caption is set.
TEST_F(ControlTest, BallastMakesAnEmptyCaption) {
    auto *report = Create<TKPReport>(Form);
    report->SetParent(Form);
    Panel->SetParent(report);
    Control->SetCaption("data");
    EXPECT_EQ("data", Control->GetMadeCaption());
    report->PagerStatus.Include(TKPPagerStatusType::psCompleting);
    EXPECT_TRUE(Control->IsBallast());
    EXPECT_EQ("", Control->GetMadeCaption());
    // Cleared first, so that the next check depends on the record action alone.
    report->PagerStatus = {};
    report->RecordAction = TKPRecordAction::raBlankAndRetain;
    EXPECT_TRUE(Control->IsBallast());
    report->RecordAction = TKPRecordAction::raUseAndRetain;
    EXPECT_FALSE(Control->IsBallast());
}

// --- Print --------------------------------------------------------------------------------------

TEST_F(ControlTest, PrintRecordsFillAndFrameInOneGroup) {
    // A plain frame is not a site, so a control on it must print on the panel's surface with the
    // frame's offset added.
    auto *frame = Create<TFrame>(Form);
    frame->SetParent(Panel);
    frame->SetBounds(100, 50, 200, 100);
    auto *second = NewControl("Control2", Panel);
    Control->SetBounds(10, 20, 50, 20);
    Control->SetColor(clRed);
    EXPECT_FALSE(Control->GetTransparent()); // a colour other than white ends transparency
    Control->GetBorders()->SetFixedLeft(true);
    Control->GetBorders()->SetFixedBottom(true);
    // Two pixels wide, so the left side covers columns 10 to 12 and the bottom side rows 38 to 40
    // of a control that spans 10,20 to 60,40.
    Control->GetBorders()->SetWidth(2);
    second->SetParent(frame);
    second->SetBounds(5, 6, 30, 10);
    second->GetBorders()->SetFixedTop(true);

    Control->Print();
    second->Print();
    TKPGraphicSurface *surface = Panel->GetSurface();
    // The surface still names the last control printed on it.
    EXPECT_EQ(second, surface->CurrentControl);
    // Each Print opens one group, shared by the fill and the sides. The second control starts at
    // 100 + 5 = 105 and 50 + 6 = 56, and its top side is one pixel high, hence 105,56,135,57.
    EXPECT_EQ("fill 10,20,60,40 g1\n"
              "rect 10,20,12,40 g1\n"
              "rect 10,38,60,40 g1\n"
              // The control on the frame prints at its place in the panel, transparent.
              "rect 105,56,135,57 g2\n",
              DumpPage(*surface));
    const auto *fill = dynamic_cast<const TKPFillRectObject *>(surface->GetObjects(0));
    ASSERT_NE(nullptr, fill);
    EXPECT_EQ(MetaColor(255, 0, 0), fill->Brush.GetColor());
    EXPECT_EQ(Rect(105, 56, 135, 66), second->CalcPrintBoundsRect());
    // The client area leaves out the one-pixel top side, so it starts at row 57 instead of 56.
    EXPECT_EQ(Rect(105, 57, 135, 66), second->CalcPrintClientRect());
}

// A control that records the state it prints in, and may fail.
class TProbeControl : public TTestControl {
public:
    using TTestControl::TTestControl;
    // Notes the state before the possible throw, so PrintingSeen is set for a failing print as
    // well.
    void InternalPrint() override {
        PrintingSeen = ControlState.Contains(TKPControlStateType::stPrinting);
        if (Fail)
            throw Exception("print failed");
        TTestControl::InternalPrint();
    }
    // Lets a test choose which of the site's walks picks the control up.
    bool IsStatic() const override { return Static; }
    bool PrintingSeen = false;
    bool Fail = false;
    bool Static = true;
};

// A flag left set after an exception would make the control look as if it were still printing, so
// both ways out of Print are checked.
TEST_F(ControlTest, PrintingFlagLastsForThePrintAlsoOnFailure) {
    auto *probe = Create<TProbeControl>(Form);
    // Print needs a surface, which the control finds through the panel.
    probe->SetParent(Panel);
    probe->Print();
    EXPECT_TRUE(probe->PrintingSeen);
    EXPECT_FALSE(probe->ControlState.Contains(TKPControlStateType::stPrinting));
    probe->Fail = true;
    EXPECT_THROW(probe->Print(), Exception);
    EXPECT_FALSE(probe->ControlState.Contains(TKPControlStateType::stPrinting));
}

// The control has an owner but no parent, so each look-up runs out at once. The Request methods
// then throw with the control's name and what was sought.
TEST_F(ControlTest, LookupsThatMustSucceedNameTheControl) {
    auto *lonely = Create<TTestControl>(Form);
    lonely->SetName("Lonely");
    // Returns the exception's text, or "no error" when nothing was thrown, so a missing exception
    // shows up as an ordinary mismatch.
    const auto message = [](const std::function<void()> &f) {
        try {
            f();
        } catch (const Exception &e) {
            return e.Message;
        }
        return std::string("no error");
    };
    EXPECT_EQ("Not found: Lonely.ParentPager", message([&] { lonely->RequestParentPager(); }));
    EXPECT_EQ("Not found: Lonely.ParentSkipper", message([&] { lonely->RequestParentSkipper(); }));
    EXPECT_EQ("Not found: Lonely.ParentReport", message([&] { lonely->RequestParentReport(); }));
    EXPECT_EQ("Not found: Lonely.ParentSurface", message([&] { lonely->RequestParentSurface(); }));
    // Print fails on the surface look-up, with the same message as asking for the surface
    // directly.
    EXPECT_EQ("Not found: Lonely.ParentSurface", message([&] { lonely->Print(); }));
}

// The chain is form, report, group, band, panel, control. Some look-ups stop at the nearest match
// and others pass over it, so the expected answers differ by kind.
TEST_F(ControlTest, ParentLookupsWalkTheParents) {
    auto *report = Create<TKPReport>(Form);
    report->SetParent(Form);
    auto *group = Create<TKPGroup>(Form);
    group->SetParent(report);
    auto *band = Create<TKPBand>(Form);
    band->SetParent(group);
    Panel->SetParent(band);
    EXPECT_EQ(report, Control->FindParentReport());
    EXPECT_EQ(report, report->FindParentReport()); // a report finds itself
    // The group in between is a pager but not a skipper, so the look-up goes on to the report.
    EXPECT_EQ(report, Control->FindParentSkipper());
    EXPECT_EQ(Panel, Control->FindParentSite());
    // The search for a site starts above the control asked: the panel is a site itself, yet it
    // answers the band.
    EXPECT_EQ(band, Panel->FindParentSite());
    EXPECT_EQ(band, Control->FindParentBand());
    EXPECT_EQ(group, Control->FindParentPager());
    EXPECT_EQ(group, Control->FindParentGroup());
    EXPECT_EQ(report, Control->GetMasterReport());
    EXPECT_EQ(Panel->GetSurface(), Control->FindParentSurface());
    EXPECT_EQ(nullptr, band->FindParentBand());
    // A pager that is no group hides the groups above it.
    auto *sub = Create<TKPSubDetail>(Form);
    // The sub-detail now stands between the new band and the group. It is the nearest pager, so
    // the search for a group ends there with nothing.
    sub->SetParent(group);
    auto *inner = Create<TKPBand>(Form);
    inner->SetParent(sub);
    EXPECT_EQ(nullptr, inner->FindParentGroup());
    EXPECT_EQ(sub, inner->FindParentSkipper());
}

// The look-ups are remembered until a parent changes anywhere up the chain.
TEST_F(ControlTest, ParentLookupsFollowAMoveToAnotherReport) {
    auto *first = Create<TKPReport>(Form);
    first->SetParent(Form);
    auto *second = Create<TKPReport>(Form);
    second->SetParent(Form);
    auto *band = Create<TKPBand>(Form);
    band->SetParent(first);
    Panel->SetParent(band);
    // These first calls fill the remembered answers, which the moves below must then invalidate.
    EXPECT_EQ(first, Control->FindParentReport());
    EXPECT_EQ(band, Control->FindParentBand());
    // The move happens two levels above the control, so the change has to reach descendants and
    // not just the band itself.
    band->SetParent(second);
    EXPECT_EQ(second, Control->FindParentReport());
    EXPECT_EQ(second, Control->FindParentPager());
    // Cutting the panel loose loses the report and the band, but the control still sits on the
    // panel and keeps it as its site.
    Panel->SetParent(nullptr);
    EXPECT_EQ(nullptr, Control->FindParentReport());
    EXPECT_EQ(nullptr, Control->FindParentBand());
    EXPECT_EQ(Panel, Control->FindParentSite());
    // Freed by hand although the form owns it, which takes it off the form's list; the report it
    // stood on must still answer look-ups afterwards.
    delete band;
    EXPECT_EQ(nullptr, second->FindParentSite());
}

// SetParent may choose another parent than the one given, so code that places bands or pagers must
// read GetParent afterwards.
TEST_F(ControlTest, BandsAndPagersAreMovedOffUnsuitableParents) {
    auto *report = Create<TKPReport>(Form);
    report->SetParent(Form);
    auto *outer = Create<TKPBand>(Form);
    outer->SetParent(report);
    auto *band = Create<TKPBand>(Form);
    band->SetParent(outer);
    EXPECT_EQ(report, band->GetParent()); // a band dropped on a band goes to its parent
    Panel->SetParent(report);
    auto *group = Create<TKPGroup>(Form);
    group->SetParent(Panel);
    EXPECT_EQ(report, group->GetParent()); // never on a panel
    Control->SetParent(Panel);
    EXPECT_EQ(Panel, Control->GetParent()); // content controls go where they are put
}

// --- Captions and names ---------------------------------------------------------------------------

TEST_F(ControlTest, DesignTimeCaptionDefaultsToTheName) {
    EXPECT_EQ("", Control->GetCaption()); // at run time an empty caption stays empty
    Form->SetDesigning(true);
    EXPECT_EQ("Control1", Control->GetCaption());
    // A caption equal to the name counts as the default. It is not stored, and it gives way to the
    // friendly name set next.
    Control->SetCaption("Control1");
    EXPECT_FALSE(Control->IsCaptionStored());
    Control->SetFriendlyName("Total");
    EXPECT_EQ("Total", Control->GetCaption());
    Control->SetCaption("Sum");
    EXPECT_TRUE(Control->IsCaptionStored());
    EXPECT_EQ("Sum", Control->GetCaption());
    // The attribute name is ignored: a content control answers its caption whatever is asked.
    EXPECT_EQ("Sum", Control->GetAttribute("anything").AsString());
    // False means the attribute was not taken, and the caption must be unchanged.
    EXPECT_FALSE(Control->SetAttribute("Caption", TVariant(std::string("x"))));
    EXPECT_EQ("Sum", Control->GetCaption());
}

// One attempt to rename a control whose friendly name is already "Mine".
struct TFriendlyCase {
    const char *Name;
    const char *Value;
    // Puts the control in its loading state first, where a bad name is dropped without an
    // exception.
    bool Loading;
    const char *Error; // nullptr: accepted
    // The friendly name afterwards: "Mine" whenever the attempt is refused with an exception.
    const char *Result;
};

class FriendlyNameTest : public TControlFixture, public ::testing::WithParamInterface<TFriendlyCase> {};

TEST_P(FriendlyNameTest, ChecksTheName) {
    const TFriendlyCase &k = GetParam();
    // A second control takes a name, so that "tAKEN" in the table clashes with it regardless of
    // case.
    NewControl("Control2", Panel)->SetFriendlyName("Taken");
    Control->SetFriendlyName("Mine");
    if (k.Loading)
        Control->Loading();
    if (k.Error) {
        try {
            Control->SetFriendlyName(k.Value);
            // Records the failure without leaving the test, so the final name is still compared.
            ADD_FAILURE() << "accepted";
        } catch (const Exception &e) {
            EXPECT_EQ(k.Error, e.Message);
        }
    } else {
        Control->SetFriendlyName(k.Value);
    }
    EXPECT_EQ(k.Result, Control->GetFriendlyName());
}

// Setting the very same name again is accepted, while "MINE" over "Mine" is refused as in use. A
// name equal to the component's own is stored as empty, and so is an invalid one met while
// loading.
INSTANTIATE_TEST_SUITE_P(
    Table, FriendlyNameTest,
    ::testing::Values(
        TFriendlyCase{"Valid", "Grand_Total2", false, nullptr, "Grand_Total2"},
        TFriendlyCase{"Same", "Mine", false, nullptr, "Mine"}, TFriendlyCase{"Empty", "", false, nullptr, ""},
        TFriendlyCase{"EqualToName", "Control1", false, nullptr, ""},
        TFriendlyCase{"OtherControlsName", "tAKEN", false, "Name already in use \"tAKEN\"", "Mine"},
        TFriendlyCase{"OwnNameInOtherCase", "MINE", false, "Name already in use \"MINE\"", "Mine"},
        TFriendlyCase{"StartsWithDigit", "1st", false, "Invalid name \"1st\"", "Mine"},
        TFriendlyCase{"HasDot", "a.b", false, "Invalid name \"a.b\"", "Mine"},
        TFriendlyCase{"InvalidWhileLoading", "a b", true, nullptr, ""}),
    [](const ::testing::TestParamInfo<TFriendlyCase> &info) { return std::string(info.param.Name); });

// An empty friendly name is the default and is left out of form files.
TEST_F(ControlTest, FriendlyNameIsStoredOnlyWhenSet) {
    EXPECT_FALSE(Control->IsFriendlyNameStored());
    Control->SetFriendlyName("Total");
    EXPECT_TRUE(Control->IsFriendlyNameStored());
}

// --- Transparency ---------------------------------------------------------------------------------

TEST_F(ControlTest, ColourAndTransparency) {
    EXPECT_TRUE(Control->GetTransparent());
    Control->SetColor(clWhite);
    EXPECT_TRUE(Control->GetTransparent()); // white keeps it
    // A colour other than white ends transparency and also cuts the link to the parent's colour.
    Control->SetColor(clYellow);
    EXPECT_FALSE(Control->GetTransparent());
    EXPECT_FALSE(Control->GetParentColor());
    Control->SetTransparent(true);
    EXPECT_TRUE(Control->GetTransparent());
    EXPECT_TRUE(Control->GetParentColor()); // turning it on follows the parent again
    EXPECT_EQ(Panel->GetColor(), Control->GetColor());

    // A report has no parent colour to fall back on here, so turning transparency on gives it a
    // fixed colour instead.
    auto *report = Create<TKPReport>(Form);
    report->SetColor(clAqua);
    EXPECT_FALSE(report->GetTransparent());
    report->SetTransparent(true);
    EXPECT_EQ(clWhite, report->GetColor()); // a report turns white
}

TEST_F(ControlTest, BordersAndRealBoundsAreCopiedIn) {
    // A local object without a parent control. The control must copy its values, because the
    // object is gone when the test ends.
    TKPBorders borders(nullptr);
    borders.SetSides(TKPBorderSides::sdAll);
    borders.SetWidth(4);
    Control->SetBorders(&borders);
    EXPECT_NE(&borders, Control->GetBorders());
    EXPECT_EQ(4, Control->GetBorders()->GetWidth());
    // The copy takes the sides and width but not the source's empty parent link.
    EXPECT_EQ(Control, Control->GetBorders()->GetParentControl());
    TKPRealBounds real(nullptr);
    real.SetWidth(12.5);
    Control->SetRealBounds(&real);
    EXPECT_DOUBLE_EQ(12.5, Control->GetRealBounds()->GetWidth());
    EXPECT_EQ(Control, Control->GetRealBounds()->GetParentControl());
}

// --- Measuring ------------------------------------------------------------------------------------

TEST_F(ControlTest, MeasureHeightRunsForMeasurableVisibleControls) {
    int fired = 0;
    Control->OnMeasureHeight = [&](TObject *) {
        ++fired;
        EXPECT_TRUE(Control->ControlState.Contains(TKPControlStateType::stMeasuringHeights));
        // Without the guard on the measuring state, this call would fire the event again and
        // recurse without end.
        Control->MeasureHeight(); // re-entered: returns at once
    };
    Control->MeasureHeight();
    EXPECT_EQ(1, fired);
    EXPECT_FALSE(Control->ControlState.Contains(TKPControlStateType::stMeasuringHeights));
    // An invisible control is skipped, so the count stays at one.
    Control->SetVisible(false);
    Control->MeasureHeight();
    EXPECT_EQ(1, fired);
    auto *plain = NewControl("Plain", Panel);
    // With neither a handler nor automatic sizing there is nothing to measure; AutoExpand alone is
    // enough to change that.
    EXPECT_FALSE(plain->IsMeasurable());
    plain->SetAutoExpand(true);
    EXPECT_TRUE(plain->IsMeasurable());
}

TEST_F(ControlTest, MeasureHeightResizesAnAutoSizedControl) {
    Control->SetAutoSize(true);
    Control->Content = {30, 12};
    // The event changes the content from 12 to 40 high, so the final height shows that the size is
    // computed after the event and not before it.
    Control->OnMeasureHeight = [&](TObject *) { Control->Content = {30, 40}; };
    Control->MeasureHeight();
    EXPECT_EQ(40, Control->GetHeight()); // AdjustBounds follows the event
}

// --- Child walks ----------------------------------------------------------------------------------

// A platform control that paints a red square, or fails to paint.
class TForeignControl : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    bool Fail = false;

protected:
    // Throws before drawing anything when Fail is set; otherwise fills the whole control from its
    // own origin.
    void Paint() override {
        if (Fail)
            throw Exception("cannot paint");
        GetCanvas()->GetBrush()->SetColor(clRed);
        GetCanvas()->FillRect(Rect(0, 0, GetWidth(), GetHeight()));
    }
};

// Adds three controls to the panel that log when they are asked to print, of which B refuses. The
// fixture's own control is on the panel too, but without fill or borders it records nothing.
struct ChildWalkTest : TControlFixture {
    void SetUp() override {
        // Runs first, because the loop needs the form and the panel.
        TControlFixture::SetUp();
        for (const char *name : {"A", "B", "C"}) {
            auto *c = NewControl(name, Panel);
            c->BeforePrint = [this, name](TObject *, bool &printIt) {
                Calls.push_back(name);
                printIt = std::string(name) != "B";
            };
            Walked.push_back(c);
        }
        // Each control has its own row and just a left side, so a dump line such as "rect
        // 0,40,1,50" can come from C alone.
        Walked[0]->SetBounds(0, 0, 10, 10);
        Walked[1]->SetBounds(0, 20, 10, 10);
        Walked[2]->SetBounds(0, 40, 10, 10);
        Walked[0]->GetBorders()->SetFixedLeft(true);
        Walked[1]->GetBorders()->SetFixedLeft(true);
        Walked[2]->GetBorders()->SetFixedLeft(true);
    }
    std::vector<std::string> Calls;
    std::vector<TTestControl *> Walked;
};

TEST_F(ChildWalkTest, StaticsAreDecidedInComponentOrderAndPrintedWhenTheyWill) {
    Walked[2]->SetComponentIndex(0); // C now comes first in the owner's list
    // Asks the controls and keeps their answers but prints nothing; PrintStatics then acts on
    // those answers, so it has to come second.
    Panel->PrepareStatics();
    EXPECT_EQ((std::vector<std::string>{"C", "A", "B"}), Calls);
    int after = 0;
    for (TTestControl *c : Walked)
        c->AfterPrint = [&](TObject *) { ++after; };
    Panel->PrintStatics();
    // A and C printed; B refused and must not fire AfterPrint.
    EXPECT_EQ(2, after);
    EXPECT_EQ("rect 0,40,1,50 g1\n"
              "rect 0,0,1,10 g2\n",
              DumpPage(*Panel->GetSurface()));
}

// None of the three walks may ask a control or record an object while the site is disabled.
TEST_F(ChildWalkTest, ADisabledSiteWalksNothing) {
    Panel->SetEnabled(false);
    Panel->PrepareStatics();
    Panel->PrintStatics();
    Panel->PrintNonStatics();
    EXPECT_TRUE(Calls.empty());
    EXPECT_EQ(0, Panel->GetSurface()->GetObjectCount());
}

TEST_F(ChildWalkTest, FramesAreEnteredAndForeignControlsPrintAsPictures) {
    auto *frame = Create<TFrame>(Form);
    frame->SetParent(Panel);
    // B is now reached through the frame, which was created after A and C, so B is asked last.
    Walked[1]->SetParent(frame);
    auto *foreignFrame = Create<TFrame>(Form);
    foreignFrame->SetParent(Panel);
    foreignFrame->SetBounds(100, 100, 50, 50);
    auto *foreign = Create<TForeignControl>(Form);
    foreign->SetParent(foreignFrame);
    // Frame and control offsets add up: 100 + 10 = 110 and 100 + 5 = 105, and the size of 8 by 6
    // puts the far corner at 118,111.
    foreign->SetBounds(10, 5, 8, 6);
    auto *broken = Create<TForeignControl>(Form);
    broken->SetParent(Panel);
    broken->SetBounds(0, 0, 5, 5);
    // Its exception must not stop the walk or reach the test.
    broken->Fail = true;
    Panel->PrepareStatics();
    EXPECT_EQ((std::vector<std::string>{"A", "C", "B"}), Calls);
    Panel->PrintStatics();
    const TKPGraphicSurface &page = *Panel->GetSurface();
    int images = 0;
    for (int i = 0; i < page.GetObjectCount(); ++i) {
        // The cast picks out the pictures and passes over the border rectangles of A and C.
        const auto *image = dynamic_cast<const TKPImageObject *>(page.GetObjects(i));
        if (!image)
            continue;
        ++images;
        EXPECT_EQ(Rect(110, 105, 118, 111), MetaToRect(image->BoundsRect));
    }
    EXPECT_EQ(1, images); // the control that cannot paint is left out
}

TEST_F(ChildWalkTest, NonStaticsPrintThemselvesWhenTheyCan) {
    auto *site = Create<TProbeControl>(Form);
    site->SetParent(Panel);
    // Takes the control out of the static walks, so preparing and printing statics must not even
    // ask it.
    site->Static = false;
    bool asked = false;
    site->BeforePrint = [&](TObject *, bool &) { asked = true; };
    Panel->PrepareStatics();
    Panel->PrintStatics();
    EXPECT_FALSE(asked);
    EXPECT_FALSE(site->PrintingSeen);
    // Non-static controls are asked and printed in one step, without a prepare call.
    Panel->PrintNonStatics();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(site->PrintingSeen);
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), Calls); // statics were asked once only
}

// --- Design-time painting -------------------------------------------------------------------------

TEST_F(ControlTest, DesignTimePaintingWithCornerMarks) {
    Form->SetDesigning(true);
    Control->SetBounds(0, 0, 30, 20);
    Control->SetColor(clYellow);
    Control->GetBorders()->SetFixedRight(true);
    Control->GetBorders()->SetColor(clBlue);
    Control->GetBorders()->SetWidth(3);
    // Paints the control into a bitmap of its own size, so the last pixel is 29,19.
    TBitmap *bitmap = Control->PaintWindow();
    ASSERT_EQ(30, bitmap->GetWidth());
    TCanvas &c = *bitmap->GetCanvas();
    // LineTo leaves out its end pixel, so each mark is five pixels along both edges.
    const std::vector<TPoint> black = {{0, 0},   {0, 5},  {4, 0},   {25, 0},  {28, 0},
                                       {29, 0},  {29, 4}, {29, 15}, {29, 18}, {29, 19},
                                       {26, 19}, {5, 19}, {1, 19},  {0, 19},  {0, 16}};
    for (TPoint p : black)
        EXPECT_EQ(clBlack, c.GetPixel(p.X, p.Y)) << p.X << "," << p.Y;
    // Points just past the ends of the marks, plus 1,1 and 15,10 inside, so marks that are too
    // long or too thick fail.
    const std::vector<TPoint> yellow = {{0, 6},   {5, 0},  {24, 0}, {1, 1},
                                        {25, 19}, {6, 19}, {0, 15}, {15, 10}};
    for (TPoint p : yellow)
        EXPECT_EQ(clYellow, c.GetPixel(p.X, p.Y)) << p.X << "," << p.Y;
    // Just below the top right mark, which is black at 29,4 and so painted over the blue side.
    EXPECT_EQ(clBlue, c.GetPixel(29, 5));
    // Three pixels wide on a control 30 wide: the side covers columns 27 to 29, and column 26
    // keeps the fill.
    EXPECT_EQ(clBlue, c.GetPixel(27, 10)); // the fixed right side
    EXPECT_EQ(clBlue, c.GetPixel(29, 10));
    EXPECT_EQ(clYellow, c.GetPixel(26, 10));
}

TEST_F(ControlTest, NoCornerMarksWhenTheReportHidesTheDesigners) {
    auto *report = Create<TKPReport>(Form);
    report->SetParent(Form);
    // The setting belongs to the report, so the control must be below it to find the setting.
    Panel->SetParent(report);
    report->SetShowDesigners(false);
    Control->SetBounds(0, 0, 30, 20);
    Control->SetColor(clYellow);
    TCanvas &c = *Control->PaintWindow()->GetCanvas();
    // These two corners are black in the test above; here they keep the fill colour.
    EXPECT_EQ(clYellow, c.GetPixel(0, 0));
    EXPECT_EQ(clYellow, c.GetPixel(29, 19));
}

// --- Form files -----------------------------------------------------------------------------------

TEST(ControlFormTest, SmallTreeRoundTripsWithDefaultsLeftOut) {
    // The text reader creates components by class name, so the class must be registered before
    // anything is loaded.
    RegisterTestControlClasses();
    std::unique_ptr<TCustomForm> form(Create<TCustomForm>(nullptr));
    form->SetName("Form1");
    auto *holder = Create<TTestControl>(form.get());
    holder->SetName("Holder1");
    holder->SetParent(form.get());
    holder->SetBounds(10, 10, 100, 20);
    auto *label = Create<TTestControl>(form.get());
    label->SetName("Label1");
    label->SetParent(form.get());
    label->SetBounds(40, 60, 30, 15);
    label->SetCaption("Hello");
    label->SetFriendlyName("Greeting");
    label->SetAlignment(TKPTextAlignment::taCenter);
    label->GetBorders()->SetSides(TKPBorderSides::sdAll);
    label->SetHoldStyle(TKPHoldStyle::hsVertically);
    // Written to the text as the holder's name, which works because both controls belong to the
    // same form.
    label->SetHolder(holder);
    label->SetBehavior({TKPControlBehaviorType::beSiteExpander});

    const std::string text = ComponentToText(form.get());
    // Properties at their defaults must not be written. "Align =" includes the equals sign because
    // "Alignment" is expected in the text.
    for (const char *absent : {"Align =", "Transparent", "ParentColor", "Layout", "SecondHoldStyle",
                               "Anchors", "AutoSize", "Visible"})
        EXPECT_TRUE(Lacks(text, absent)) << absent << "\n" << text;
    for (const char *present :
         {"Caption = 'Hello'", "FriendlyName = 'Greeting'", "Alignment = taCenter", "Borders.Sides = sdAll",
          "Holder = Holder1", "HoldStyle = hsVertically", "Behavior = [beSiteExpander]"})
        EXPECT_TRUE(Contains(text, present)) << present << "\n" << text;

    std::unique_ptr<TComponent> loaded(TextToComponent(text, nullptr));
    auto *label2 = dynamic_cast<TTestControl *>(loaded->FindComponent("Label1"));
    auto *holder2 = dynamic_cast<TTestControl *>(loaded->FindComponent("Holder1"));
    ASSERT_NE(nullptr, label2);
    ASSERT_NE(nullptr, holder2);
    EXPECT_EQ("Hello", label2->GetCaption());
    EXPECT_EQ("Greeting", label2->GetFriendlyName());
    // The name resolves to the holder loaded with the label, not to the one in the first form.
    EXPECT_EQ(holder2, label2->GetHolder());
    // Setting the holder also enters the label in the holder's own list, so the link works both
    // ways after loading.
    EXPECT_EQ(1u, holder2->Holdeds.size());
    EXPECT_EQ(TKPBorderSides::sdAll, label2->GetBorders()->GetSides());
    EXPECT_EQ(Rect(40, 60, 70, 75), label2->GetBoundsRect());
    // Writing the loaded form must give the same text again, which also covers written properties
    // not checked one by one above.
    EXPECT_EQ(text, ComponentToText(loaded.get()));
}

} // namespace
} // namespace kp::test
