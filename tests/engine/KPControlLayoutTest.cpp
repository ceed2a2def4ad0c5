// The layout pipeline: auto size around each anchored edge, fixed sizes, platform frames, holders
// (following, restyling, freed on either side), size constraints, growth of the parent site,
// alignment and anchor changes, and pushing and popping bounds.
#include "ControlTestSupport.h"

#include <memory>

namespace kp::test {
namespace {

using TA = TKPTextAlignment;
using TL = TKPTextLayout;

// Controls placed on a form, which is no site: nothing realigns them behind the test's back.
struct LayoutTest : TControlFixture {
    // The base SetUp must run first, since it supplies Control and Form. It leaves Control on
    // Panel, which is a site, so Control is moved to the form here.
    void SetUp() override {
        TControlFixture::SetUp();
        Control->SetParent(Form);
    }
};

// Alignment decides which vertical edge stays put when the width changes, and Layout decides the
// same for the horizontal edges. Expected lists left, top, right, bottom.
struct TAutoSizeCase {
    TA Alignment;
    TL Layout;
    TRect Expected; // from (100, 50, 140, 70) growing to a 51 x 31 content
};

class AutoSizeTest : public LayoutTest, public ::testing::WithParamInterface<TAutoSizeCase> {};

// Auto size is switched on last, so the single jump from 40 x 20 to the content size is made with
// the alignment and layout of the row already in place.
TEST_P(AutoSizeTest, KeepsTheAnchoredEdge) {
    Control->SetBounds(100, 50, 40, 20);
    Control->SetAlignment(GetParam().Alignment);
    Control->SetLayout(GetParam().Layout);
    Control->Content = {51, 31};
    Control->SetAutoSize(true);
    EXPECT_EQ(GetParam().Expected, Control->GetBoundsRect());
}

// Right-justified keeps the right edge at 140, so the left becomes 140 - 51 = 89; bottom layout
// keeps 70, so the top becomes 70 - 31 = 39. Centring keeps the middle: x = 120 with 52 / 2 = 26
// on either side gives 94 to 146, and y = 60 with 16 on either side gives 44 to 76. The odd
// content size makes the rounding visible.
INSTANTIATE_TEST_SUITE_P(Table, AutoSizeTest,
                         ::testing::Values(TAutoSizeCase{TA::taLeftJustify, TL::tlTop, {100, 50, 151, 81}},
                                           TAutoSizeCase{TA::taJustify, TL::tlJustify, {100, 50, 151, 81}},
                                           TAutoSizeCase{TA::taRightJustify, TL::tlTop, {89, 50, 140, 81}},
                                           // Centred sizes are rounded up to even: 52 x 32.
                                           TAutoSizeCase{TA::taCenter, TL::tlTop, {94, 50, 146, 81}},
                                           TAutoSizeCase{TA::taLeftJustify, TL::tlBottom, {100, 39, 151, 70}},
                                           TAutoSizeCase{TA::taLeftJustify, TL::tlCenter, {100, 44, 151, 76}},
                                           TAutoSizeCase{TA::taCenter, TL::tlCenter, {94, 44, 146, 76}}));

// At run time a control with no content collapses to nothing at its own left and top. While
// designing it keeps one pixel. Changing the design state is followed by an explicit AdjustBounds,
// so the size is measured again under the new state.
TEST_F(LayoutTest, EmptyContentIsOnePixelAtDesignTimeOnly) {
    Control->SetBounds(5, 5, 40, 20);
    Control->Content = {0, 0};
    Control->SetAutoSize(true);
    EXPECT_EQ(Rect(5, 5, 5, 5), Control->GetBoundsRect());
    Form->SetDesigning(true);
    Control->AdjustBounds();
    EXPECT_EQ(Rect(5, 5, 6, 6), Control->GetBoundsRect());
}

TEST_F(LayoutTest, AdjustBoundsIsNotReentered) {
    // CalcSize is reached from AdjustBounds, so calling AdjustBounds from inside it would recurse
    // without end if the inner call were not turned away. Calls counts how often the size is
    // really measured.
    class TNested : public TTestControl {
    public:
        using TTestControl::TTestControl;
        void CalcSize(TPoint &Size) override {
            ++Calls;
            AdjustBounds(); // returns at once
            Size = {7, 8};
        }
        int Calls = 0;
    };
    auto *nested = Create<TNested>(Form);
    nested->Calls = 0; // creation made the first caption
    nested->AdjustBounds();
    EXPECT_EQ(1, nested->Calls);
    EXPECT_EQ(Rect(0, 0, 7, 8), nested->GetBoundsRect());
    // The state flag must be gone once the outer call returns; it covers the adjustment and
    // nothing after it.
    EXPECT_FALSE(nested->ControlState.Contains(TKPControlStateType::stAdjustingBounds));
}

// The position still comes from the request while the size is replaced: 3 + 794 = 797 and 4 + 1123
// = 1127. FixedSize is a plain field, so HasFixedSize is set beside it to put it into force.
TEST_F(LayoutTest, FixedSizeReplacesEveryRequestedSize) {
    Control->FixedSize = {794, 1123};
    Control->HasFixedSize = true;
    Control->SetBounds(3, 4, 100, 100);
    EXPECT_EQ(Rect(3, 4, 797, 1127), Control->GetBoundsRect());
}

// The limits work in both directions and separately for width and height: the requested 30 is
// raised to the minimum of 50, and the requested 40 is cut to the maximum of 25.
TEST_F(LayoutTest, ConstraintsLimitTheSize) {
    TSizeConstraints *c = Control->GetConstraints();
    c->SetMinWidth(50);
    c->SetMaxHeight(25);
    Control->SetBounds(0, 0, 30, 40);
    EXPECT_EQ(50, Control->GetWidth());
    EXPECT_EQ(25, Control->GetHeight());
    Control->SetBounds(0, 0, 5000, 10); // MaxWidth 0: no upper limit
    EXPECT_EQ(5000, Control->GetWidth());
    EXPECT_EQ(10, Control->GetHeight());
}

// A report control on a frame fills it and sits at its origin, so the bounds it is given are
// handed on to the frame. They are read relative to the frame's old position: 20 + 5 = 25 and 30 +
// 6 = 36. The frame's former size of 200 x 100 is replaced by 40 x 10.
TEST_F(LayoutTest, AControlOnAFrameMovesAndSizesTheFrame) {
    auto *frame = Create<TFrame>(Form);
    frame->SetParent(Form);
    frame->SetBounds(20, 30, 200, 100);
    Control->SetParent(frame);
    Control->SetBounds(5, 6, 40, 10);
    EXPECT_EQ(Rect(25, 36, 65, 46), frame->GetBoundsRect());
    EXPECT_EQ(Rect(0, 0, 40, 10), Control->GetBoundsRect());
}

// The natural size is the content, 30 x 10. Top and bottom alignment dictate the width and leave
// the height free, while left alignment does the reverse. When an alignment change alters which
// dimension is free, a size imposed earlier must not linger in the dimension that was dictated
// before.
TEST_F(LayoutTest, AlignmentChangesThatSwapTheFreeDimensionRestoreTheNaturalSize) {
    Control->Content = {30, 10};
    Control->SetAutoSize(true);
    Control->SetBounds(0, 0, 80, 40); // placed, say, by an aligner
    Control->SetAlign(TKPControlAlign::faTop);
    EXPECT_EQ(Rect(0, 0, 30, 10), Control->GetBoundsRect()); // faNone -> faTop restores
    Control->SetBounds(0, 0, 80, 40);
    Control->SetAlign(TKPControlAlign::faBottom);
    EXPECT_EQ(Rect(0, 0, 80, 40), Control->GetBoundsRect()); // both take the width: no restore
    // Going from faBottom to faLeft frees the width and takes the height, so the 80 x 40 placed
    // above is dropped for the natural size.
    Control->SetAlign(TKPControlAlign::faLeft);
    EXPECT_EQ(Rect(0, 0, 30, 10), Control->GetBoundsRect());
}

// Whichever of the two is set last wins: setting anchors resets Align to faNone, and setting an
// alignment empties the anchors.
TEST_F(LayoutTest, AnchorsAndAlignExcludeEachOther) {
    using K = TKPControlAnchorsType;
    Control->SetAlign(TKPControlAlign::faClient);
    Control->SetAnchors({K::fkLeft});
    EXPECT_EQ(TKPControlAlign::faNone, Control->GetAlign());
    EXPECT_EQ(TKPControlAnchors{K::fkLeft}, Control->GetAnchors());
    Control->SetAlign(TKPControlAlign::faRight);
    EXPECT_TRUE(Control->GetAnchors().Empty());
    Control->SetAnchors({});
    EXPECT_EQ(TKPControlAlign::faRight, Control->GetAlign()); // an empty set leaves Align alone
}

// A dimension can be set when neither the alignment nor auto size dictates it. Auto size works on
// the width alone here, so with faNone it blocks the width and leaves the height settable, while
// faClient blocks both even without auto size.
TEST(LayoutSetsTest, SettableDimensions) {
    using A = TKPControlAlign;
    TTestControl c(nullptr);
    c.SetAutoSizeDir({TKPAutoSizeDirType::asWidthDir});
    const struct {
        A Align;
        bool AutoSize;
        bool Width;
        bool Height;
    } cases[] = {{A::faNone, false, true, true},   {A::faTop, false, false, true},
                 {A::faLeft, false, true, false},  {A::faClient, false, false, false},
                 {A::faCenter, false, true, true}, {A::faNone, true, false, true},
                 {A::faWidth, true, false, true},  {A::faHeight, false, true, false}};
    // One control serves all rows, so alignment and auto size are both assigned in each pass and
    // nothing carries over from the row before.
    for (const auto &k : cases) {
        c.SetAlign(k.Align);
        c.SetAutoSize(k.AutoSize);
        EXPECT_EQ(k.Width, c.CanSetWidth()) << static_cast<int>(k.Align) << " " << k.AutoSize;
        EXPECT_EQ(k.Height, c.CanSetHeight()) << static_cast<int>(k.Align) << " " << k.AutoSize;
    }
}

// Two different allowances are at work. The client size loses border width + 1 for a drawn side,
// 50 - 3 = 47 across and 30 - 3 = 27 down. SetClientRect grows the rectangle by the border width
// itself, 20 - 2 = 18 at the left and top; the right and bottom sides are not drawn and stay where
// they are.
TEST_F(LayoutTest, ClientSizeKeepsTheBorderAllowance) {
    Control->GetBorders()->SetFixedLeft(true);
    Control->GetBorders()->SetFixedTop(true);
    Control->GetBorders()->SetWidth(2);
    Control->SetBounds(10, 10, 50, 30);
    EXPECT_EQ(47, Control->ClientWidth()); // width + 1 per drawn side inside
    Control->SetClientWidth(100);
    EXPECT_EQ(100, Control->ClientWidth());
    EXPECT_EQ(27, Control->ClientHeight());
    Control->SetClientRect(Rect(20, 20, 60, 40));
    EXPECT_EQ(Rect(18, 18, 60, 40), Control->GetBoundsRect()); // grown by the printed widths
}

// --- Holders ----------------------------------------------------------------------------------

struct HolderTest : LayoutTest {
    // The holder covers (10, 10, 110, 30) and Control (50, 80, 80, 95). Both are placed before a
    // test makes the hold, because the offset between them is taken at that moment.
    void SetUp() override {
        LayoutTest::SetUp();
        Holder = NewControl("Holder", Form);
        Holder->SetBounds(10, 10, 100, 20);
        Control->SetBounds(50, 80, 30, 15);
    }
    TTestControl *Holder = nullptr;
};

// No style is set, so this is the behaviour a control starts with. Top and height stay its own:
// the holder's move from top 10 to 0 has no effect on them.
TEST_F(HolderTest, AsColumnTakesTheHoldersLeftAndWidth) {
    Control->SetHolder(Holder);
    EXPECT_EQ(Rect(10, 80, 110, 95), Control->GetBoundsRect());
    Holder->SetBounds(40, 0, 60, 20);
    EXPECT_EQ(Rect(40, 80, 100, 95), Control->GetBoundsRect()); // followed at once
}

// The order of the two steps matters. The left is 10 + 70 = 80, and the width of 100 then puts the
// right edge at 180. Taking the holder's width first would leave no difference and put the left at
// 10.
TEST_F(HolderTest, RightJustifiedColumnComputesItsLeftFromTheRequestedWidth) {
    Control->SetAlignment(TA::taRightJustify);
    Control->SetHolder(Holder);
    // dx = 100 - 30 from the width asked for, then the holder's width is taken.
    EXPECT_EQ(Rect(80, 80, 180, 95), Control->GetBoundsRect());
}

// Auto size owns the width, so copying the holder's 100 would fight with it. The height is free
// and becomes 20, which moves the bottom to 100. The content equals the current size, so turning
// auto size on changes nothing by itself.
TEST_F(HolderTest, AutoSizedWidthIsNotCopied) {
    Control->SetAutoSizeDir({TKPAutoSizeDirType::asWidthDir});
    Control->Content = {30, 15};
    Control->SetAutoSize(true);
    Control->SetHoldStyle(TKPHoldStyle::hsCopySize);
    Control->SetHolder(Holder);
    EXPECT_EQ(Rect(50, 80, 80, 100), Control->GetBoundsRect()); // only the height follows
}

struct THoldCase {
    TKPHoldStyle Style;
    TRect Held;  // after the hold is made
    TRect Moved; // after the holder moves to (20, 30, 120, 70)
};

class HoldStyleTest : public HolderTest, public ::testing::WithParamInterface<THoldCase> {};

// The style is set before the holder, so the hold is made under the style being tested. The holder
// then moves by (10, 20) and doubles its height: a horizontal hold gives left 20 + 40 = 60, a
// vertical one gives top 30 + 70 = 100, and copying the height gives bottom 80 + 40 = 120. The
// holder's width stays 100, so hsCopyWidth shows no second change.
TEST_P(HoldStyleTest, FollowsTheHolder) {
    Control->SetHoldStyle(GetParam().Style);
    Control->SetHolder(Holder);
    EXPECT_EQ(GetParam().Held, Control->GetBoundsRect());
    Holder->SetBounds(20, 30, 100, 40);
    EXPECT_EQ(GetParam().Moved, Control->GetBoundsRect());
}

// The offset taken when the hold is made is (40, 70).
INSTANTIATE_TEST_SUITE_P(
    Table, HoldStyleTest,
    ::testing::Values(THoldCase{TKPHoldStyle::hsHorizontally, {50, 80, 80, 95}, {60, 80, 90, 95}},
                      THoldCase{TKPHoldStyle::hsVertically, {50, 80, 80, 95}, {50, 100, 80, 115}},
                      THoldCase{TKPHoldStyle::hsRelatively, {50, 80, 80, 95}, {60, 100, 90, 115}},
                      THoldCase{TKPHoldStyle::hsCopyWidth, {50, 80, 150, 95}, {50, 80, 150, 95}},
                      THoldCase{TKPHoldStyle::hsCopyHeight, {50, 80, 80, 100}, {50, 80, 80, 120}},
                      THoldCase{TKPHoldStyle::hsCopySize, {50, 80, 150, 100}, {50, 80, 150, 120}}));

// Coordinates in different parents cannot be compared directly, so both sides are first converted
// to absolute ones. The holder is then at (210, 310), which makes the offset (-160, -230). With
// the frame at the origin the held control lands on exactly that offset and keeps its 30 x 15
// size.
TEST_F(HolderTest, HoldersInOtherContainersUseAbsolutePositions) {
    auto *frame = Create<TFrame>(Form);
    frame->SetParent(Form);
    frame->SetBounds(200, 300, 10, 10);
    Holder->SetParent(frame); // now at the frame's origin, the frame moved to (210, 310)
    Control->SetHoldStyle(TKPHoldStyle::hsRelatively);
    Control->SetHolder(Holder);
    EXPECT_EQ(TPoint(50 - 210, 80 - 310), Control->HolderOffset);
    frame->SetBounds(0, 0, 100, 20);
    Holder->AdjustBounds(); // the holder's own bounds stay; its followers realign
    EXPECT_EQ(Rect(-160, -230, -130, -215), Control->GetBoundsRect());
}

// A restyled hold measures the offset from where the control stands now, (50 - 10, 80 - 10), and
// not from the refused top of 120. The holder's list must still contain one entry, as restyling is
// not a second hold.
TEST_F(HolderTest, RestylingTakesANewOffset) {
    Control->SetHoldStyle(TKPHoldStyle::hsVertically);
    Control->SetHolder(Holder);
    Control->SetBounds(50, 120, 30, 15); // follows: the top stays at holder top + 70
    EXPECT_EQ(80, Control->GetTop());
    Control->SetHoldStyle(TKPHoldStyle::hsRelatively);
    EXPECT_EQ(TPoint(40, 70), Control->HolderOffset);
    EXPECT_EQ(1u, Holder->Holdeds.size());
}

// A control is listed with at most one first holder, so it has to leave the old list when it joins
// the new one. As a column it takes left 0 and width 40 from the new holder and keeps its own top
// and height.
TEST_F(HolderTest, ChangingHolderMovesTheHold) {
    auto *other = NewControl("Other", Form);
    other->SetBounds(0, 200, 40, 10);
    Control->SetHolder(Holder);
    Control->SetHolder(other);
    EXPECT_TRUE(Holder->Holdeds.empty());
    ASSERT_EQ(1u, other->Holdeds.size());
    EXPECT_EQ(Rect(0, 80, 40, 95), Control->GetBoundsRect());
    Control->SetHolder(nullptr);
    EXPECT_TRUE(other->Holdeds.empty());
    Control->SetHolder(Control); // a control cannot follow itself
    EXPECT_EQ(nullptr, Control->GetHolder());
}

// The same control is registered as first and second holder, and both references have to be
// cleared when it goes.
TEST_F(HolderTest, AFreedHolderIsForgotten) {
    Control->SetHolder(Holder);
    Control->SetSecondHolder(Holder);
    delete Holder;
    EXPECT_EQ(nullptr, Control->GetHolder());
    EXPECT_EQ(nullptr, Control->GetSecondHolder());
    Control->SetBounds(1, 2, 3, 4); // must not reach the freed holder
    EXPECT_EQ(Rect(1, 2, 4, 6), Control->GetBoundsRect());
}

// Deleting a held control must take it out of the holder's list, because the holder walks that
// list when its bounds change. The remaining follower proves that the walk still works after the
// removal.
TEST_F(HolderTest, AFreedHeldControlIsForgotten) {
    auto *second = NewControl("Second", Form);
    second->SetHolder(Holder);
    Control->SetHolder(Holder);
    delete Control;
    Control = nullptr;
    ASSERT_EQ(1u, Holder->Holdeds.size());
    Holder->SetBounds(0, 0, 50, 20); // must not reach the freed control
    EXPECT_EQ(0, second->GetLeft());
    EXPECT_EQ(50, second->GetWidth());
}

// The two holds steer different axes, so neither undoes the other. The second offset is (50 - 0,
// 80 - 60) = (50, 20). Afterwards the top is 100 + 20 = 120 from the second holder, and the left
// is 30 + 40 = 70 from the first.
TEST_F(HolderTest, SecondHolderUsesItsOwnOffset) {
    auto *second = NewControl("Second", Form);
    second->SetBounds(0, 60, 20, 20);
    Control->SetHoldStyle(TKPHoldStyle::hsHorizontally);
    Control->SetHolder(Holder);
    Control->SetSecondHoldStyle(TKPHoldStyle::hsVertically);
    Control->SetSecondHolder(second);
    EXPECT_EQ(TPoint(50, 20), Control->SecondHolderOffset);
    second->SetBounds(0, 100, 20, 20);
    Holder->SetBounds(30, 10, 100, 20);
    EXPECT_EQ(Rect(70, 120, 100, 135), Control->GetBoundsRect());
}

// --- Growing the parent site --------------------------------------------------------------------

struct GrowthTest : TControlFixture {
    // Panel starts at 400 x 300. The content is as wide as the control and 7 higher than it, so
    // turning auto size on changes nothing but the height.
    void SetUp() override {
        TControlFixture::SetUp();
        Panel->SetAutoSizeDir({TKPAutoSizeDirType::asHeightDir});
        Panel->SetAutoExpand(true);
        Control->SetBounds(10, 10, 40, 20);
        Control->Content = {40, 27};
    }
};

// The site receives the difference and not the new height: 27 - 20 = 7, so 300 becomes 307.
// Setting equal bounds gives a difference of zero, which keeps repeated layout from inflating the
// site.
TEST_F(GrowthTest, ASiteExpanderGrowsTheSiteByItsGrowth) {
    Control->SetBehavior({TKPControlBehaviorType::beSiteExpander});
    Control->SetAutoSize(true);
    EXPECT_EQ(27, Control->GetHeight());
    EXPECT_EQ(307, Panel->GetHeight());
    EXPECT_EQ(400, Panel->GetWidth());  // no width direction
    Control->SetBounds(10, 10, 40, 27); // the same bounds again: no growth
    EXPECT_EQ(307, Panel->GetHeight());
}

TEST_F(GrowthTest, OtherControlsDoNotGrowTheSite) {
    Control->SetAutoSize(true);
    EXPECT_EQ(27, Control->GetHeight());
    EXPECT_EQ(300, Panel->GetHeight());
}

// The direction set here replaces the height direction from SetUp, so a height growth finds no
// direction to go in although the control is an expander.
TEST_F(GrowthTest, ASiteWithoutTheDirectionDoesNotGrow) {
    Panel->SetAutoSizeDir({TKPAutoSizeDirType::asWidthDir});
    Control->SetBehavior({TKPControlBehaviorType::beSiteExpander});
    Control->SetAutoSize(true);
    EXPECT_EQ(300, Panel->GetHeight());
}

// The tree covers a direct child, a control inside a frame and a control inside a nested panel, so
// pushing and popping must reach all three.
TEST_F(GrowthTest, PushAndPopRestoreBoundsWithoutGrowingTheSite) {
    Control->SetBehavior({TKPControlBehaviorType::beSiteExpander});
    auto *frame = Create<TFrame>(Form);
    frame->SetParent(Panel);
    auto *inFrame = NewControl("InFrame", frame);
    inFrame->SetBounds(3, 4, 5, 6); // the frame takes the place
    auto *inner = Create<TKPPanel>(Form);
    inner->SetParent(Panel);
    inner->SetBounds(200, 0, 50, 50);
    auto *deep = NewControl("Deep", inner);
    deep->SetBounds(1, 1, 10, 10);

    PushBoundsTree(Panel);
    Control->SetBounds(10, 10, 40, 60); // grows the site by 40
    inFrame->SetBounds(0, 0, 9, 9);
    deep->SetBounds(2, 2, 20, 20);
    EXPECT_EQ(340, Panel->GetHeight());
    // Going back from 60 to 20 would take 40 off the site if it counted as an ordinary resize. The
    // restoring state prevents that, and must be cleared again at the end. Panel itself keeps its
    // 340, as the root's own bounds are not restored.
    PopBoundsTree(Panel);
    EXPECT_EQ(Rect(10, 10, 50, 30), Control->GetBoundsRect());
    EXPECT_EQ(Rect(0, 0, 5, 6), inFrame->GetBoundsRect());
    EXPECT_EQ(Rect(1, 1, 11, 11), deep->GetBoundsRect());
    EXPECT_EQ(340, Panel->GetHeight()); // restoring never shrinks or grows the site
    EXPECT_FALSE(Control->ControlState.Contains(TKPControlStateType::stRestoringBounds));
}

// --- Unit routines ------------------------------------------------------------------------------

TEST_F(LayoutTest, PlatformControlsAnswerTheirAlignmentAndAnchors) {
    using A = TKPControlAlign;
    using K = TKPControlAnchorsType;
    // A plain platform control has no report alignment of its own, so its platform value is
    // translated. alCustom has no counterpart and reads as faNone, and a null control reads as
    // faNone with no anchors.
    auto *plain = Create<TCustomControl>(Form);
    const struct {
        TAlign Platform;
        A Report;
    } cases[] = {{TAlign::alNone, A::faNone},  {TAlign::alTop, A::faTop},     {TAlign::alBottom, A::faBottom},
                 {TAlign::alLeft, A::faLeft},  {TAlign::alRight, A::faRight}, {TAlign::alClient, A::faClient},
                 {TAlign::alCustom, A::faNone}};
    for (const auto &k : cases) {
        plain->SetAlign(k.Platform);
        EXPECT_EQ(k.Report, GetControlAlign(plain));
    }
    EXPECT_EQ(A::faNone, GetControlAlign(nullptr));
    plain->SetAnchors({TAnchorKind::akRight, TAnchorKind::akBottom});
    EXPECT_EQ((TKPControlAnchors{K::fkRight, K::fkBottom}), GetControlAnchors(plain));
    EXPECT_TRUE(GetControlAnchors(nullptr).Empty());

    // As long as the frame holds no report control, it stands for itself and answers with its own
    // alLeft. Once Control is on it, unwrapping yields Control.
    auto *frame = Create<TFrame>(Form);
    frame->SetAlign(TAlign::alLeft);
    EXPECT_EQ(frame, UnwrapFrame(frame));
    EXPECT_EQ(A::faLeft, GetControlAlign(frame));
    Control->SetParent(frame);
    Control->SetAlign(A::faCenter);
    EXPECT_EQ(Control, UnwrapFrame(frame));
    EXPECT_EQ(A::faCenter, GetControlAlign(frame)); // a frame answers for its report control
    EXPECT_TRUE(IsFrame(frame));
    EXPECT_FALSE(IsFrame(Control));
}

// The point is converted for the parent of the given control, not for the control itself: the
// frame at (30, 40) turns (100, 100) into (70, 60). The form has no parent, so its point comes
// back unchanged.
TEST_F(LayoutTest, AbsolutePositionsConvertIntoParentCoordinates) {
    auto *frame = Create<TFrame>(Form);
    frame->SetParent(Panel);
    frame->SetBounds(30, 40, 10, 10);
    auto *plain = Create<TCustomControl>(Form);
    plain->SetParent(frame);
    EXPECT_EQ(TPoint(70, 60), AbsoluteToParent(plain, {100, 100}));
    EXPECT_EQ(TPoint(100, 100), AbsoluteToParent(Form, {100, 100}));
}

} // namespace
} // namespace kp::test
