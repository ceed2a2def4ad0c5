// The site aligner: the 27 alignment kinds on a site of known size, shared rows and columns, the
// order of bands by type and carbon group, anchors on a resized site (without drift when nothing
// was resized), invisible children, and the automatic size of a site from its children.
#include "ReportTestSupport.h"

namespace kp::test {
namespace {

using A = TKPControlAlign;
using K = TKPControlAnchorsType;

// Puts text boxes on a 100 x 50 panel and compares the bounds they end up with against rectangles
// worked out by hand; the band test does the same on Report. SetUp needs the base fixture first,
// because the panel is created on its Form. Child then adds boxes with known starting bounds, and
// a new alignment, a new site size or RealignControls makes the site place them again. The order
// of calls in a test therefore matters: alignment starts from the bounds a box has at that moment,
// and anchors from the site's previous size.
struct AlignerTest : TReportFixture {
    void SetUp() override {
        TReportFixture::SetUp();
        Site = Create<TKPPanel>(Form);
        Site->SetName("Site");
        Site->SetParent(Form);
        Site->SetBounds(0, 0, 100, 50);
    }
    // A 20 x 10 child at (5, 5).
    TTextBox *Child(A Align = A::faNone, int Width = 20, int Height = 10, int Left = 5, int Top = 5) {
        TTextBox *box = AddText(Site, Left, Width, "");
        box->SetBounds(Left, Top, Width, Height);
        // Aligned last, so the placing starts from the bounds just set. Kinds that change one axis
        // keep the other from here: faHeight leaves left 5 and width 20, faWidth leaves top 5 and
        // height 10.
        box->SetAlign(Align);
        return box;
    }
    TKPPanel *Site = nullptr;
};

struct TAlignCase {
    A Align;
    // Edges in the order left, top, right, bottom, not a width and height: {5, 5, 25, 15} is the
    // 20 x 10 child at (5, 5).
    TRect Expected;
};

class AlignKindTest : public AlignerTest, public ::testing::WithParamInterface<TAlignCase> {};

TEST_P(AlignKindTest, PlacesOneChildInTheClientArea) {
    TTextBox *box = Child(GetParam().Align);
    EXPECT_EQ(GetParam().Expected, box->GetBoundsRect());
}

// Right and bottom kinds subtract the child's size from the site's: 100 - 20 = 80 and 50 - 10 =
// 40. Centred kinds halve what is left over: (100 - 20) / 2 = 40 and (50 - 10) / 2 = 20. With a
// single child, a kind and its Client variant, such as faLeft and faClientLeft, give the same
// rectangle; the tests further down tell some of them apart with several children.
INSTANTIATE_TEST_SUITE_P(
    AllKinds, AlignKindTest,
    ::testing::Values(
        TAlignCase{A::faNone, {5, 5, 25, 15}}, TAlignCase{A::faLeft, {0, 0, 20, 50}},
        TAlignCase{A::faTop, {0, 0, 100, 10}}, TAlignCase{A::faRight, {80, 0, 100, 50}},
        TAlignCase{A::faBottom, {0, 40, 100, 50}}, TAlignCase{A::faLeftMost, {0, 0, 20, 50}},
        TAlignCase{A::faRightMost, {80, 0, 100, 50}}, TAlignCase{A::faClient, {0, 0, 100, 50}},
        TAlignCase{A::faLeftTop, {0, 0, 20, 10}}, TAlignCase{A::faRightTop, {80, 0, 100, 10}},
        TAlignCase{A::faLeftBottom, {0, 40, 20, 50}}, TAlignCase{A::faRightBottom, {80, 40, 100, 50}},
        TAlignCase{A::faCenter, {40, 20, 60, 30}}, TAlignCase{A::faCenterLeft, {0, 20, 20, 30}},
        TAlignCase{A::faCenterTop, {40, 0, 60, 10}}, TAlignCase{A::faCenterRight, {80, 20, 100, 30}},
        TAlignCase{A::faCenterBottom, {40, 40, 60, 50}}, TAlignCase{A::faClientLeft, {0, 0, 20, 50}},
        TAlignCase{A::faClientTop, {0, 0, 100, 10}}, TAlignCase{A::faClientRight, {80, 0, 100, 50}},
        TAlignCase{A::faClientBottom, {0, 40, 100, 50}}, TAlignCase{A::faHeight, {5, 0, 25, 50}},
        TAlignCase{A::faWidth, {0, 5, 100, 15}}, TAlignCase{A::faLeftOnly, {0, 5, 20, 15}},
        TAlignCase{A::faRightOnly, {80, 5, 100, 15}}, TAlignCase{A::faTopOnly, {5, 0, 25, 10}},
        TAlignCase{A::faBottomOnly, {5, 40, 25, 50}}));

// Sites and children at the int limits: every kind places its child (and anchors move it) with
// positions summed in 64 bits and clamped; an overflow would stop the sanitized test here.
TEST_F(AlignerTest, EveryKindPlacesAtTheIntLimits) {
    constexpr int Max = std::numeric_limits<int>::max();
    constexpr int Min = std::numeric_limits<int>::min();
    const TRect sites[] = {
        {0, 0, Max, Max}, {Min, Min, Max, Max}, {Max - 5, Max - 5, Max, Max}, {0, 0, 100, 50}};
    const TRect children[] = {
        {0, 0, Max, Max}, {Max - 1, Max - 1, Max, Max}, {Min, Min, 0, 0}, {5, 5, 25, 15}};
    // The cast relies on the kinds being numbered from zero without gaps and on faBottomOnly being
    // the last; a kind declared after it would not be run here.
    for (int kind = 0; kind <= static_cast<int>(A::faBottomOnly); ++kind)
        for (const TRect &site : sites)
            for (const TRect &child : children) {
                SCOPED_TRACE(testing::Message() << "kind " << kind << ", site " << site.Left << ","
                                                << site.Top << "-" << site.Right << "," << site.Bottom
                                                << ", child " << child.Left << "," << child.Top);
                // Every combination starts from the plain size, so the extreme site that follows
                // is a real resize and the anchors have a difference to apply.
                Site->SetBounds(0, 0, 100, 50);
                TTextBox *box = Child(A::faNone, 20, 10);
                // Left with right stretches the width and bottom alone moves the top, so one child
                // takes both the resizing and the moving path.
                box->SetAnchors({K::fkLeft, K::fkRight, K::fkBottom});
                box->SetBounds(child.Left, child.Top, child.Width(), child.Height());
                box->SetAlign(static_cast<A>(kind));
                Site->SetBounds(site.Left, site.Top, site.Width(), site.Height());
                // The way back is a second resize, this time from the extreme size down to 100 x
                // 50, with differences of the opposite sign.
                Site->SetBounds(0, 0, 100, 50);
                // Back at a plain size, a child that fills the client area fills it again.
                if (static_cast<A>(kind) == A::faClient) {
                    EXPECT_EQ(box->GetBoundsRect(), Rect(0, 0, 100, 50));
                }
                // The next combination needs the site to itself: a box left behind would share the
                // client area, and the faClient check expects the full 100 x 50.
                delete box;
            }
}

TEST_F(AlignerTest, EdgesTakeStripsOffTheAreaTheOthersShare) {
    TTextBox *top = Child(A::faTop);
    TTextBox *left = Child(A::faLeft);
    TTextBox *client = Child(A::faClient);
    EXPECT_EQ((TRect{0, 0, 100, 10}), top->GetBoundsRect());
    // The top strip is taken first over the full width, so the left column begins at 10. The
    // client child gets what both leave, 80 x 40 from (20, 10).
    EXPECT_EQ((TRect{0, 10, 20, 50}), left->GetBoundsRect());
    EXPECT_EQ((TRect{20, 10, 100, 50}), client->GetBoundsRect());
}

TEST_F(AlignerTest, SharedRowsGiveTheRestToTheLastChild) {
    // The different lefts, 0, 40 and 80, fix the order in the row. The width is then split evenly,
    // 100 / 3 = 33, and the last child also takes the remainder: 100 - 66 = 34.
    TTextBox *a = Child(A::faClient, 20, 10, 0);
    TTextBox *b = Child(A::faClient, 20, 10, 40);
    TTextBox *c = Child(A::faClient, 20, 10, 80);
    EXPECT_EQ(33, a->GetWidth());
    EXPECT_EQ(33, b->GetWidth());
    EXPECT_EQ(34, c->GetWidth());
    EXPECT_EQ((std::vector<int>{0, 33, 66}), (std::vector<int>{a->GetLeft(), b->GetLeft(), c->GetLeft()}));
}

TEST_F(AlignerTest, ClientBottomRowStartsWithTheGreaterLeft) {
    // This kind orders its row from right to left: b, at 60, is placed before a, at 10, and each
    // gets half of the width.
    TTextBox *a = Child(A::faClientBottom, 20, 10, 10);
    TTextBox *b = Child(A::faClientBottom, 20, 10, 60);
    EXPECT_EQ(0, b->GetLeft());
    EXPECT_EQ(50, a->GetLeft());
}

TEST_F(AlignerTest, CornersLowerTheColumnsBeside) {
    // The corner is 20 high and the row only 10, so the column's top of 20 can only come from the
    // corner.
    Child(A::faLeftTop, 20, 20);
    TTextBox *column = Child(A::faClientLeft);
    TTextBox *row = Child(A::faClientTop);
    EXPECT_EQ(20, column->GetTop());
    EXPECT_EQ(0, row->GetTop());
    EXPECT_EQ(20, row->GetLeft()); // the top row starts after the corner
}

TEST_F(AlignerTest, CentredChildrenShareOneRow) {
    TTextBox *a = Child(A::faCenter, 20, 10, 0);
    TTextBox *b = Child(A::faCenter, 30, 20, 50);
    // Sum of widths 50 and of heights 30: x from 25, y at (50 - 30) / 2.
    EXPECT_EQ((TRect{25, 10, 45, 20}), a->GetBoundsRect());
    // It starts where the first one ends, 25 + 20 = 45. Both share the top of 10, which comes from
    // the summed heights; the tallest child alone would give (50 - 20) / 2 = 15.
    EXPECT_EQ((TRect{45, 10, 75, 30}), b->GetBoundsRect());
}

TEST_F(AlignerTest, BandsStackByTypeThenCarbonGroupWhateverTheirTop) {
    Site->SetBounds(0, 0, 200, 400);
    auto *detail = AddBand(Report, TKPBandType::btDetail, 20, "Detail");
    auto *title = AddBand(Report, TKPBandType::btTitle, 20, "Title");
    auto *second = AddBand(Report, TKPBandType::btDetail, 20, "Second");
    second->SetGroupIndex(2);
    detail->SetGroupIndex(1);
    // Moves the title far below both details, so only the ordering by type can bring it back to
    // the top of the client area.
    title->SetTop(500);
    Report->RealignControls();
    EXPECT_LT(title->GetTop(), detail->GetTop());
    EXPECT_LT(detail->GetTop(), second->GetTop());
    EXPECT_EQ(Report->GetClientRect().Top, title->GetTop());
}

TEST_F(AlignerTest, AnchorsFollowARealResize) {
    TTextBox *fixed = Child();
    fixed->SetAnchors({K::fkLeft, K::fkTop});
    TTextBox *right = Child();
    right->SetAnchors({K::fkRight});
    TTextBox *stretched = Child();
    stretched->SetAnchors({K::fkLeft, K::fkRight});
    TTextBox *bottom = Child();
    bottom->SetAnchors({K::fkTop, K::fkBottom});
    // The site grows by 50 in width and 20 in height. A right anchor alone moves the box, 5 + 50 =
    // 55; together with the left one it moves just the right edge, 25 + 50 = 75. Top with bottom
    // stretches the height in the same way, 15 + 20 = 35.
    Site->SetBounds(0, 0, 150, 70);
    EXPECT_EQ((TRect{5, 5, 25, 15}), fixed->GetBoundsRect());
    EXPECT_EQ((TRect{55, 5, 75, 15}), right->GetBoundsRect());
    EXPECT_EQ((TRect{5, 5, 75, 15}), stretched->GetBoundsRect());
    EXPECT_EQ((TRect{5, 5, 25, 35}), bottom->GetBoundsRect());
}

TEST_F(AlignerTest, AnchorsDoNotDriftWhenTheSiteRealignsWithoutResizing) {
    TTextBox *right = Child();
    right->SetAnchors({K::fkRight});
    Site->SetBounds(0, 0, 150, 50);
    ASSERT_EQ(55, right->GetLeft());
    // The site is still 150 wide, so there is no difference to apply. If the move from 100 to 150
    // were counted again, each of these calls would push the box another 50 pixels.
    Site->RealignControls();
    Site->RealignControls();
    Site->SetBounds(0, 0, 150, 50);
    EXPECT_EQ(55, right->GetLeft());
    Site->SetBounds(0, 0, 140, 50);
    // The difference is taken from the last size, 150, and not from the first: 55 - 10 = 45.
    EXPECT_EQ(45, right->GetLeft());
}

TEST_F(AlignerTest, ProportionalMovesSkipAnEmptyOldSize) {
    Site->SetBounds(0, 0, 0, 0);
    TTextBox *floating = Child();
    floating->SetAnchors({K::fkLeft});
    Site->SetBounds(0, 0, 100, 50);
    // Growing from a height of 0 offers no ratio to scale by, so the top stays at 5. The next
    // resize starts from 50 and does have one.
    EXPECT_EQ(5, floating->GetTop());
    Site->SetBounds(0, 0, 100, 100);
    EXPECT_EQ(10, floating->GetTop()); // Round(5 x 100 / 50)
}

TEST_F(AlignerTest, InvisibleChildrenAreLeftOutAtRunTimeOnly) {
    TTextBox *hidden = Child(A::faTop);
    hidden->SetVisible(false);
    TTextBox *shown = Child(A::faTop);
    EXPECT_EQ(0, shown->GetTop());
    // The flag is followed by an explicit realign, after which the hidden box takes its 10 pixel
    // strip and the shown one moves below it.
    Site->SetDesigning(true);
    Site->RealignControls();
    EXPECT_EQ(0, hidden->GetTop());
    EXPECT_EQ(10, shown->GetTop());
}

TEST_F(AlignerTest, AutoSizeFollowsTheChildren) {
    Child(A::faLeft, 30, 10);
    // Its right edge, 40 + 20 = 60, lies beyond the 30 pixel column, and its bottom is 60 + 10 =
    // 70, so the site shrinks in width and grows in height.
    Child(A::faNone, 20, 10, 40, 60);
    Site->SetAutoSize(true);
    // Width from the left-aligned child and the free one's right edge; height from its bottom.
    EXPECT_EQ(60, Site->GetWidth());
    EXPECT_EQ(70, Site->GetHeight());
}

TEST_F(AlignerTest, AutoSizeAtTheIntLimitsIsClamped) {
    constexpr int Max = std::numeric_limits<int>::max();
    // Two columns of Max add up to twice the int range, and the free child's far edges lie at Max
    // - 1 + Max. Both sums must be held at Max instead of wrapping to a negative size.
    Child(A::faLeft, Max, 10);
    Child(A::faLeft, Max, 10);
    Child(A::faNone, Max, Max, Max - 1, Max - 1);
    Site->SetAutoSize(true);
    EXPECT_EQ(Max, Site->GetWidth());
    EXPECT_EQ(Max, Site->GetHeight());
}

} // namespace
} // namespace kp::test
