// Background pictures and degrade effects: placement by alignment, centring, tiling with and
// without the brick offset, the gradient's strips checked on painted pixels, and the limits that
// keep tiling and strips finite.
#include "ControlTestSupport.h"

#include "engine/KPBackground.h"

#include <memory>

namespace kp::test {
namespace {

using A = TKPControlAlign;

// A picture of W x H pixels in one colour.
std::unique_ptr<TPicture> SolidPicture(int W, int H, TColor Color) {
    // The bitmap ends with this function while the picture is handed to the caller, so the picture
    // has to stay usable without it.
    TBitmap bitmap(W, H);
    bitmap.GetCanvas()->GetBrush()->SetColor(Color);
    bitmap.GetCanvas()->FillRect(Rect(0, 0, W, H));
    auto picture = std::make_unique<TPicture>();
    picture->Assign(&bitmap);
    return picture;
}

// The bounds of the one image object a background records for Rect.
TRect RecordedRect(TKPBackground &Background, const TRect &R) {
    TKPGraphicSurface surface;
    Background.PaintTo(surface, R);
    // This check does not stop the test, so the return below guards the index itself. With no
    // object or several, the caller gets an empty rectangle and its own comparison fails as well.
    EXPECT_EQ(1, surface.GetObjectCount());
    return surface.GetObjectCount() == 1 ? MetaToRect(surface.GetObjects(0)->BoundsRect) : TRect{};
}

// The far edges come from the rectangle less the box: x = 210 - 40 = 170 and y = 120 - 30 = 90.
// Plain side alignments also fill the other direction, so faRight gives 170,20 to 210,120, while
// faCenterRight keeps the box height and gives 170,55 to 210,85.
struct TAlignCase {
    A Align;
    TRect Expected; // for Rect (10, 20, 210, 120), a 40 x 30 box, stretched
};

class BackgroundAlignTest : public ::testing::TestWithParam<TAlignCase> {};

TEST_P(BackgroundAlignTest, StretchedIntoTheAlignedBox) {
    TKPBackground background(nullptr);
    const auto picture = SolidPicture(8, 6, clRed);
    // Switched off before the picture is set, because with AutoSize on the box would take the
    // picture's 8 x 6 pixels.
    background.SetAutoSize(false);
    background.SetPicture(picture.get());
    background.SetWidth(40);
    background.SetHeight(30);
    background.SetStretch(true);
    background.SetAlign(GetParam().Align);
    EXPECT_EQ(GetParam().Expected, RecordedRect(background, Rect(10, 20, 210, 120)));
}

// x = (10 + 210 - 40) div 2 = 90, y = (20 + 120 - 30) div 2 = 55.
INSTANTIATE_TEST_SUITE_P(
    Table, BackgroundAlignTest,
    ::testing::Values(
        TAlignCase{A::faNone, {10, 20, 50, 50}}, TAlignCase{A::faLeftTop, {10, 20, 50, 50}},
        TAlignCase{A::faLeft, {10, 20, 50, 120}}, TAlignCase{A::faLeftMost, {10, 20, 50, 120}},
        TAlignCase{A::faTop, {10, 20, 210, 50}}, TAlignCase{A::faRight, {170, 20, 210, 120}},
        TAlignCase{A::faRightMost, {170, 20, 210, 120}}, TAlignCase{A::faBottom, {10, 90, 210, 120}},
        TAlignCase{A::faClient, {10, 20, 210, 120}}, TAlignCase{A::faRightTop, {170, 20, 210, 50}},
        TAlignCase{A::faLeftBottom, {10, 90, 50, 120}}, TAlignCase{A::faRightBottom, {170, 90, 210, 120}},
        TAlignCase{A::faCenter, {90, 55, 130, 85}}, TAlignCase{A::faCenterLeft, {10, 55, 50, 85}},
        TAlignCase{A::faClientLeft, {10, 55, 50, 85}}, TAlignCase{A::faLeftOnly, {10, 55, 50, 85}},
        TAlignCase{A::faCenterTop, {90, 20, 130, 50}}, TAlignCase{A::faClientTop, {90, 20, 130, 50}},
        TAlignCase{A::faTopOnly, {90, 20, 130, 50}}, TAlignCase{A::faCenterRight, {170, 55, 210, 85}},
        TAlignCase{A::faClientRight, {170, 55, 210, 85}}, TAlignCase{A::faRightOnly, {170, 55, 210, 85}},
        TAlignCase{A::faCenterBottom, {90, 90, 130, 120}}, TAlignCase{A::faClientBottom, {90, 90, 130, 120}},
        TAlignCase{A::faBottomOnly, {90, 90, 130, 120}}, TAlignCase{A::faHeight, {90, 20, 130, 120}},
        TAlignCase{A::faWidth, {10, 55, 210, 85}}));

TEST(BackgroundTest, WithoutStretchThePictureKeepsItsSizeAtTheBoxCorner) {
    TKPBackground background(nullptr);
    const auto picture = SolidPicture(8, 6, clRed);
    background.SetAutoSize(false);
    background.SetPicture(picture.get());
    EXPECT_EQ(40, background.GetWidth()); // AutoSize off keeps the 40 x 40 box
    background.SetAlign(A::faRightBottom);
    // The alignment places the 40 x 40 box, whose corner is at 210 - 40 = 170 and 120 - 40 = 80.
    // The 8 x 6 picture starts there and ends at 178,86, so it does not touch the right or bottom
    // edge of the rectangle.
    EXPECT_EQ(Rect(170, 80, 178, 86), RecordedRect(background, Rect(10, 20, 210, 120)));
}

TEST(BackgroundTest, AutoSizeTakesThePictureSize) {
    TKPBackground background(nullptr);
    const auto picture = SolidPicture(100, 50, clRed);
    // AutoSize is on in a new background, so setting the picture is enough to replace the 40 x 40
    // box.
    background.SetPicture(picture.get());
    EXPECT_EQ(100, background.GetWidth());
    EXPECT_EQ(50, background.GetHeight());
}

TEST(BackgroundTest, CenterWithoutStretchCentresByTheBox) {
    TKPBackground background(nullptr);
    const auto picture = SolidPicture(100, 80, clRed);
    background.SetAutoSize(false);
    background.SetPicture(picture.get());
    // The box corner is at (200 - 40) / 2 = 80 in both directions. Centring the 100 x 80 picture
    // itself would give 50,60 instead.
    background.SetArrange(TKPImageArrange::baCenter);
    // The 40 x 40 box is centred, so the larger picture starts left of and above the centre.
    EXPECT_EQ(Rect(80, 80, 180, 160), RecordedRect(background, Rect(0, 0, 200, 200)));
    // Stretching fits the picture to the box, so the corner stays and the far edges become 80 + 40
    // = 120.
    background.SetStretch(true);
    EXPECT_EQ(Rect(80, 80, 120, 120), RecordedRect(background, Rect(0, 0, 200, 200)));
}

TEST(BackgroundTest, NoGraphicOrAnEmptyOnePaintsNothing) {
    TKPBackground background(nullptr);
    TKPGraphicSurface surface;
    // First case: no picture has been set at all.
    background.PaintTo(surface, Rect(0, 0, 100, 100));
    TPicture empty;
    TBitmap none;
    empty.Assign(&none);
    background.SetPicture(&empty);
    // A tiling arrangement is the hard case for an empty graphic, since it has no size by which to
    // step from one tile to the next.
    background.SetArrange(TKPImageArrange::baDistributed);
    background.PaintTo(surface, Rect(0, 0, 100, 100));
    EXPECT_EQ(0, surface.GetObjectCount());
    // Painting on a canvas is a separate overload, so it is checked too. A new bitmap is white,
    // and a pixel that is still white shows that nothing was drawn.
    TBitmap bitmap(20, 20);
    background.PaintTo(*bitmap.GetCanvas(), Rect(0, 0, 20, 20));
    EXPECT_EQ(clWhite, bitmap.GetCanvas()->GetPixel(10, 10));
}

// A 4 x 2 picture: red on the left half, blue on the right, tiled into a 20 x 4 canvas.
std::unique_ptr<TBitmap> PaintTiles(TKPImageArrange Arrange) {
    // AutoSize makes the tile step equal to the picture, 4 across and 2 down, so the 20 x 4 target
    // holds five tiles in each of two rows. The picture is declared before the background and so
    // outlives it. Only the target bitmap leaves the function.
    TBitmap tile(4, 2);
    TCanvas *tc = tile.GetCanvas();
    tc->GetBrush()->SetColor(clRed);
    tc->FillRect(Rect(0, 0, 2, 2));
    tc->GetBrush()->SetColor(clBlue);
    tc->FillRect(Rect(2, 0, 4, 2));
    TPicture picture;
    picture.Assign(&tile);
    TKPBackground background(nullptr);
    background.SetPicture(&picture);
    background.SetArrange(Arrange);
    auto target = std::make_unique<TBitmap>(20, 4);
    background.PaintTo(*target->GetCanvas(), Rect(0, 0, 20, 4));
    return target;
}

TEST(BackgroundTest, SideBySideRepeatsTheTileInEveryRow) {
    const auto target = PaintTiles(TKPImageArrange::baSidebySide);
    // Rows 0 and 2 are the top pixel rows of the first and second row of tiles. Both must show the
    // same pattern, with red where x mod 4 is 0 or 1.
    for (int y : {0, 2})
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(x % 4 < 2 ? clRed : clBlue, target->GetCanvas()->GetPixel(x, y)) << x << "," << y;
}

TEST(BackgroundTest, DistributedShiftsEverySecondRowByHalfATile) {
    const auto target = PaintTiles(TKPImageArrange::baDistributed);
    for (int x = 0; x < 20; ++x) {
        EXPECT_EQ(x % 4 < 2 ? clRed : clBlue, target->GetCanvas()->GetPixel(x, 0)) << x;
        // Half a tile is 2 pixels. At x = 0, (0 + 2) mod 4 = 2 gives blue, and at x = 2 the sum
        // wraps to 0 and gives red. The row therefore begins with the right half of a tile, and no
        // gap may be left at the left edge.
        EXPECT_EQ((x + 2) % 4 < 2 ? clRed : clBlue, target->GetCanvas()->GetPixel(x, 2)) << x;
    }
}

TEST(BackgroundTest, TilingRecordsOneImageOverTheRect) {
    TKPBackground background(nullptr);
    const auto picture = SolidPicture(8, 8, clRed);
    background.SetPicture(picture.get());
    background.SetArrange(TKPImageArrange::baSidebySide);
    // Covering 100 x 50 pixels with 8 x 8 tiles takes 13 x 7 = 91 of them, yet the surface must
    // hold a single object with the bounds of the whole rectangle. RecordedRect checks the count.
    EXPECT_EQ(Rect(5, 5, 105, 55), RecordedRect(background, Rect(5, 5, 105, 55)));
}

TEST(BackgroundTest, TileSizeAndGranularityStayAtLeastOne) {
    TKPBackground background(nullptr);
    // Width, height and granularity are step sizes of loops, so zero and negative values are
    // raised to 1 when they are set.
    background.SetWidth(0);
    background.SetHeight(-5);
    EXPECT_EQ(1, background.GetWidth());
    EXPECT_EQ(1, background.GetHeight());
    TKPDegradeEffect degrade(nullptr);
    degrade.SetGranularity(0);
    EXPECT_EQ(1, degrade.GetGranularity());

    // Also from a form file: a damaged one cannot stop tiling from advancing.
    RegisterKPControlClasses();
    // Writing by property name must respect the same lower limit as calling the setters: 0 and -3
    // both read back as 1.
    SetPropValue(&background, "Width", TVariant(int64_t(0)));
    SetPropValue(&degrade, "Granularity", TVariant(int64_t(-3)));
    EXPECT_EQ(1, background.GetWidth());
    EXPECT_EQ(1, degrade.GetGranularity());
    const auto picture = SolidPicture(3, 3, clRed);
    background.SetPicture(picture.get()); // AutoSize: 3 x 3
    background.SetAutoSize(false);
    // The width becomes 1, so the tiles advance by one pixel across. With a step of 0 the painting
    // would never end, and the red pixel in the far corner shows that it got there.
    background.SetWidth(0);
    background.SetArrange(TKPImageArrange::baSidebySide);
    TBitmap target(6, 6);
    background.PaintTo(*target.GetCanvas(), Rect(0, 0, 6, 6));
    EXPECT_EQ(clRed, target.GetCanvas()->GetPixel(5, 5));
}

// --- Degrade ------------------------------------------------------------------------------------

TEST(DegradeTest, HorizontalStripsOnPixels) {
    TKPDegradeEffect degrade(nullptr);
    degrade.SetDirection(TKPDegradeDirection::ddHorizontal);
    degrade.SetGranularity(30);
    degrade.SetOppositeColor(RGB(0, 0, 200));
    TBitmap bitmap(100, 10);
    degrade.PaintTo(*bitmap.GetCanvas(), Rect(0, 0, 100, 10), RGB(200, 100, 0));
    TCanvas &c = *bitmap.GetCanvas();
    // 4 strips of 30, 30, 30 and 10 pixels; strip i is at t = i / 4 of the way.
    const auto expected = [](int i) {
        const double t = i / 4.0;
        // The two products are rounded separately and then combined. For strip 1, t = 0.25: red is
        // 200 - 50 + 0 = 150, green is 100 - 25 + 0 = 75 and blue is 0 - 0 + 50 = 50.
        const auto ch = [t](int s, int e) { return s - Round(s * t) + Round(e * t); };
        return RGB(ch(200, 0), ch(100, 0), ch(0, 200));
    };
    EXPECT_EQ(RGB(200, 100, 0), c.GetPixel(0, 5)); // the first strip has the site's colour
    // Pixel 29 is the last of the first strip and pixel 30 the first of the second, which pins the
    // boundary exactly.
    EXPECT_EQ(RGB(200, 100, 0), c.GetPixel(29, 5));
    EXPECT_EQ(expected(1), c.GetPixel(30, 5));
    EXPECT_EQ(RGB(150, 75, 50), c.GetPixel(30, 5)); // red falls, blue rises: no channel swap
    EXPECT_EQ(expected(2), c.GetPixel(60, 0));
    EXPECT_EQ(expected(3), c.GetPixel(90, 9));
    // The last strip is cut to 10 pixels but keeps its full colour step, t = 3/4, which gives
    // RGB(50, 25, 150). The opposite colour itself is not reached, because t stays below 1.
    EXPECT_EQ(expected(3), c.GetPixel(99, 9));
}

// The number of strips is the extent divided by the granularity, rounded up, and the last strip
// takes what is left: 100 / 30 gives 4 strips, the last 100 - 90 = 10 high. A granularity above
// the extent, 50 for 7, gives one strip of 7.
TEST(DegradeTest, StripCountFollowsGranularity) {
    struct {
        int Extent;
        int Granularity;
        int Strips;
        int LastWidth;
    } cases[] = {{100, 30, 4, 10}, {100, 1, 100, 1}, {100, 100, 1, 100}, {90, 30, 3, 30}, {7, 50, 1, 7}};
    for (const auto &k : cases) {
        TKPDegradeEffect degrade(nullptr);
        degrade.SetDirection(TKPDegradeDirection::ddVertical);
        degrade.SetGranularity(k.Granularity);
        degrade.SetOppositeColor(clWhite);
        TKPGraphicSurface surface;
        // The direction is vertical, so the extent is the height. The rectangle starts at 5,10
        // rather than 0,0, so strips that ignored its origin would show up in the edge checks
        // below.
        degrade.PaintTo(surface, Rect(5, 10, 25, 10 + k.Extent), clBlack);
        // Has to stop the test on a mismatch, because the count is used as an index next.
        ASSERT_EQ(k.Strips, surface.GetObjectCount()) << k.Extent << "/" << k.Granularity;
        const TRect last = MetaToRect(surface.GetObjects(k.Strips - 1)->BoundsRect);
        EXPECT_EQ(k.LastWidth, last.Height());
        EXPECT_EQ(10 + k.Extent, last.Bottom);
        EXPECT_EQ(5, last.Left);
        EXPECT_EQ(25, last.Right);
        const auto *first = dynamic_cast<const TKPFillRectObject *>(surface.GetObjects(0));
        ASSERT_NE(nullptr, first);
        EXPECT_EQ(MetaColor(0, 0, 0), first->Brush.GetColor());
    }
}

TEST(DegradeTest, HalvesRoundToEven) {
    // Two strips, t = 1/2: 1 - N(0.5) + N(2.5) = 1 - 0 + 2 and 3 - N(1.5) + N(0) = 3 - 2.
    TKPDegradeEffect degrade(nullptr);
    // The direction is left at its default, and the two strips expected from a 20 x 5 rectangle
    // show that it is horizontal: 5 pixels of height would give only one.
    degrade.SetGranularity(10);
    degrade.SetOppositeColor(RGB(5, 0, 0));
    TKPGraphicSurface surface;
    degrade.PaintTo(surface, Rect(0, 0, 20, 5), RGB(1, 3, 0));
    ASSERT_EQ(2, surface.GetObjectCount());
    const auto *second = dynamic_cast<const TKPFillRectObject *>(surface.GetObjects(1));
    ASSERT_NE(nullptr, second);
    // Green shows that the products are rounded before they are combined: 3 - 2 + 0 = 1, whereas
    // rounding the result 1.5 once would give 2.
    EXPECT_EQ(MetaColor(3, 1, 0), second->Brush.GetColor());
}

TEST(DegradeTest, SystemColoursAreResolvedFirst) {
    TKPDegradeEffect degrade(nullptr);
    degrade.SetOppositeColor(clBtnFace);
    TKPGraphicSurface surface;
    // One pixel makes one strip at t = 0, so the result depends on the start colour alone. A
    // system colour such as clWindow names an entry of the system's colour table and holds no
    // channels of its own, so it must go through ColorToRGB before it is split.
    degrade.PaintTo(surface, Rect(0, 0, 1, 1), clWindow);
    ASSERT_EQ(1, surface.GetObjectCount());
    const TColor window = ColorToRGB(clWindow);
    const auto *strip = dynamic_cast<const TKPFillRectObject *>(surface.GetObjects(0));
    EXPECT_EQ(MetaColor(uint8_t(GetRValue(window)), uint8_t(GetGValue(window)), uint8_t(GetBValue(window))),
              strip->Brush.GetColor());
}

TEST(DegradeTest, SettersRepaintTheSite) {
    RegisterKPControlClasses();
    // Declared before the two effects, which hold a pointer to it, so that it is destroyed after
    // them.
    std::unique_ptr<TKPPanel> panel(Create<TKPPanel>(nullptr));
    TKPDegradeEffect degrade(panel.get());
    TKPBackground background(panel.get());
    // Creating the objects may already have invalidated the panel, so only the difference counts.
    const int before = panel->InvalidateCount();
    degrade.SetDirection(TKPDegradeDirection::ddVertical);
    // Setting the same direction again must not repaint. Of the three calls, only the first
    // direction change and the stretch count, which makes 2.
    degrade.SetDirection(TKPDegradeDirection::ddVertical);
    background.SetStretch(true);
    EXPECT_EQ(before + 2, panel->InvalidateCount());
}

} // namespace
} // namespace kp::test
