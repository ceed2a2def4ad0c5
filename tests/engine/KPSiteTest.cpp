// Sites: the rectangle model from the size down to the client area at design and print time,
// the surface opened parent first and thrown into the parent at the print position, the
// background recording (fill, host drawing, borders) and the design aids.
#include "ReportTestSupport.h"

#include "engine/KPBackground.h"
#include "engine/KPReportProps.h"
#include "tests/support/KPTestText.h"

namespace kp::test {
namespace {

struct SiteTest : TReportFixture {
    void SetUp() override {
        TReportFixture::SetUp();
        Band = AddBand(Report, TKPBandType::btDetail, 60, "Band");
        Panel = Create<TKPPanel>(Form);
        Panel->SetName("Panel");
        Panel->SetParent(Band);
        Panel->SetBounds(10, 5, 100, 40);
    }
    TKPBand *Band = nullptr;
    TKPPanel *Panel = nullptr;
};

TEST_F(SiteTest, RectanglesShrinkByMarginsBordersAndInsideMargins) {
    Panel->GetMargins()->SetLeftMargin(2.6458);   // 10 pixels
    Panel->GetMargins()->SetBottomMargin(1.3229); // 5 pixels
    Panel->GetBorders()->SetSides(TKPBorderSides::sdAll);
    Panel->GetBorders()->SetWidth(2);
    Panel->GetInsideMargins()->SetTopMargin(0.7937); // 3 pixels
    EXPECT_EQ((TRect{10, 0, 100, 35}), Panel->CalcMarginalRect());
    EXPECT_EQ((TRect{12, 2, 98, 33}), Panel->CalcBordersRect());
    EXPECT_EQ((TRect{12, 5, 98, 33}), Panel->GetClientRect());
    TRect wasted;
    Panel->CalcWastedPixels(wasted);
    EXPECT_EQ((TRect{12, 5, 2, 7}), wasted);
    // At print time the same from the print size.
    Panel->PrintLeft = 7;
    Panel->PrintTop = 9;
    Panel->PrintWidth = 50;
    Panel->PrintHeight = 20;
    EXPECT_EQ((TRect{7, 9, 57, 29}), Panel->CalcPrintBoundsRect());
    EXPECT_EQ((TRect{12, 5, 48, 13}), Panel->CalcPrintClientRect());
    EXPECT_EQ((TRect{12, 5, 2, 7}), Panel->CalcPrintWastedPixels());
}

TEST_F(SiteTest, SetClientRectGrowsByTheWastedPixels) {
    Panel->GetBorders()->SetSides(TKPBorderSides::sdAll);
    Panel->GetBorders()->SetWidth(3);
    Panel->SetClientRect({20, 10, 60, 30});
    EXPECT_EQ((TRect{17, 7, 63, 33}), Panel->GetBoundsRect());
}

TEST_F(SiteTest, OpeningAChildOpensItsParentsFirst) {
    Report->SortBands();
    Report->BeginRun();
    ASSERT_FALSE(Report->GetSurface()->IsOpen);
    Band->OpenSurface();
    EXPECT_TRUE(Report->GetSurface()->IsOpen);
    EXPECT_TRUE(Band->GetSurface()->IsOpen);
    // The band sits at the report's current row, below the top margin.
    EXPECT_EQ(38, Band->PrintTop);
    Panel->OpenSurface();
    EXPECT_EQ((TRect{10, 5, 110, 45}), Panel->CalcPrintBoundsRect());
    Panel->CloseSurface();
    Band->CloseSurface();
    Report->CloseSurface();
    ASSERT_EQ(1, PageCount());
}

TEST_F(SiteTest, APanelPrintsWithItsBandAtItsPosition) {
    TTextBox *inside = AddText(Panel, 4, 50, "inside");
    int decided = 0;
    inside->BeforePrint = [&decided](TObject *, bool &) { ++decided; };
    HostRecords(Report, 1);
    ASSERT_TRUE(Prepare());
    EXPECT_EQ(1, decided); // prepared once, by the band's walk of its statics
    const std::string dump = Dump();
    // Panel at (10, 5) in the band at (38, 38): its text at 38 + 10 + 4, 38 + 5.
    EXPECT_TRUE(Contains(dump, "text 52,43,102,83 ")) << dump;
}

TEST_F(SiteTest, ATransparentSiteRecordsNoFill) {
    TKPGraphicSurface page;
    page.Open();
    Panel->PrintWidth = 100;
    Panel->PrintHeight = 40;
    Panel->PrepareBackgroundSurface(&page, {0, 0, 100, 40});
    EXPECT_EQ(0, page.GetObjectCount());
    Panel->SetColor(clRed);
    ASSERT_FALSE(Panel->GetTransparent());
    Panel->PrepareBackgroundSurface(&page, {0, 0, 100, 40});
    ASSERT_EQ(1, page.GetObjectCount());
    EXPECT_EQ("fill 0,0,100,40 g1\n", DumpPage(page));
}

TEST_F(SiteTest, BackgroundRecordsFillHostDrawingAndBordersInOneGroup) {
    TKPGraphicSurface page;
    page.Open();
    Panel->SetColor(clYellow);
    Panel->GetMargins()->SetLeftMargin(2.6458);       // 10 pixels
    Panel->GetInsideMargins()->SetLeftMargin(1.3229); // 5 pixels
    Panel->GetBorders()->SetSides(TKPBorderSides::sdAll);
    Panel->GetBorders()->SetWidth(1);
    TRect drawn;
    Panel->OnDraw = [&](TObject *sender, TKPGraphicSurface *surface, const TRect &rect) {
        EXPECT_EQ(Panel, sender);
        drawn = rect;
        surface->TextOut(rect.Left, rect.Top, "hook");
    };
    Panel->PrintWidth = 100;
    Panel->PrintHeight = 40;
    Panel->PrepareBackgroundSurface(&page, {200, 100, 300, 140});
    // The host draws in the client area where the site lies: margins and borders counted once.
    EXPECT_EQ((TRect{216, 101, 299, 139}), drawn);
    const std::string dump = DumpPage(page);
    EXPECT_EQ(0u, dump.find("fill 200,100,300,140 g1\ntext 216,101,")) << dump;
    // Four border sides inside the marginal rectangle, same group.
    EXPECT_TRUE(Contains(dump, "rect 210,100,211,140 g1")) << dump;
}

TEST_F(SiteTest, DegradeReplacesTheFill) {
    TKPGraphicSurface page;
    page.Open();
    Panel->GetDegrade()->SetDirection(TKPDegradeDirection::ddHorizontal);
    Panel->GetDegrade()->SetGranularity(50);
    Panel->GetDegrade()->SetOppositeColor(clBlue);
    Panel->PrepareBackgroundSurface(&page, {0, 0, 100, 40});
    EXPECT_EQ("fill 0,0,50,40 g1\nfill 50,0,100,40 g1\n", DumpPage(page));
}

TEST_F(SiteTest, AStaticSiteIsAPanelOnly) {
    EXPECT_TRUE(Panel->IsStatic());
    EXPECT_FALSE(Band->IsStatic());
    EXPECT_FALSE(Report->IsStatic());
}

TEST_F(SiteTest, DesignPaintingShowsTracksAndTheNameTag) {
    TBitmap *bitmap = Report->PaintWindow();
    // A solid aqua line at 2 cm, the blue name tag in the corner.
    EXPECT_EQ(clAqua, bitmap->GetCanvas()->GetPixel(200, 76));
    EXPECT_EQ(clBlue, bitmap->GetCanvas()->GetPixel(2, 3));
    Report->SetShowDesigners(false);
    bitmap = Report->PaintWindow();
    EXPECT_EQ(clWhite, bitmap->GetCanvas()->GetPixel(200, 76));
    EXPECT_EQ(clWhite, bitmap->GetCanvas()->GetPixel(2, 3));
}

} // namespace
} // namespace kp::test
