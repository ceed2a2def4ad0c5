// Bands and detail grids: page breaks before and after, cutting a tall band across pages (with
// its minimum height and the rows where texts must not be cut), integral height, the per-page
// band limit, carbon copies, column footers below the details, and grids by rows and columns.
// The paper is 378 x 302 pixels with 38-pixel margins: the body runs from row 38 to row 264.
#include "ReportTestSupport.h"

#include <string>
#include <vector>

namespace kp::test {
namespace {

using V = std::vector<std::string>;

struct BandTest : TReportFixture {
    TKPBand *Detail(int Height, const std::string &Text, const std::string &Name = "Detail") {
        TKPBand *band = AddBand(Report, TKPBandType::btDetail, Height, Name);
        if (!Text.empty())
            AddText(band, 0, 100, Text);
        return band;
    }
    // A band that shows where it lands by its fill alone (no text to protect from a cut).
    TKPBand *Filled(int Height, bool Integral) {
        TKPBand *band = Detail(Height, "", "Tall");
        band->SetColor(clYellow);
        band->SetIntegralHeight(Integral);
        return band;
    }
};

TEST_F(BandTest, ACutBandGoesOnWithItsRestAtTheTopOfTheNextPage) {
    Detail(106, "first"); // 120 pixels are left below it
    Filled(300, false);
    HostRecords(Report, 1);
    ASSERT_TRUE(Prepare());
    ASSERT_EQ(2, PageCount());
    // The fill is the whole band shifted so that only the slice shows through the clip.
    EXPECT_EQ(V{"38,144,340,444"}, Bounds(1, TKPGraphicKind::gkFillRect));
    EXPECT_EQ(V{"38,-82,340,218"}, Bounds(2, TKPGraphicKind::gkFillRect));
    EXPECT_EQ((V{"38,38,340,218", "38,38,340,218"}), Bounds(2, TKPGraphicKind::gkSetClipRect));
}

TEST_F(BandTest, AMinimumHeightAboveWhatIsLeftMovesTheBandWhole) {
    Detail(106, "first");
    Filled(300, false)->GetConstraints()->SetMinHeight(150);
    HostRecords(Report, 1);
    ASSERT_TRUE(Prepare());
    ASSERT_EQ(3, PageCount());
    EXPECT_EQ(V{}, Bounds(1, TKPGraphicKind::gkFillRect));
    // Taller than a page, it starts whole on the next one and is cut there.
    EXPECT_EQ(V{"38,38,340,338"}, Bounds(2, TKPGraphicKind::gkFillRect));
    EXPECT_EQ(V{"38,-188,340,112"}, Bounds(3, TKPGraphicKind::gkFillRect));
}

TEST_F(BandTest, ACutAvoidsTextsThatMustNotBeCut) {
    Detail(106, "first");
    TKPBand *tall = Filled(300, false);
    AddText(tall, 0, 100, "kept")->SetBounds(0, 100, 100, 40); // spans the row 120 would cut
    HostRecords(Report, 1);
    ASSERT_TRUE(Prepare());
    ASSERT_EQ(2, PageCount());
    // The first band's clip, then the cut band's (around its fill, and around its copy) up to
    // the text's top.
    EXPECT_EQ((V{"38,38,340,144", "38,144,340,244", "38,144,340,244"}),
              Bounds(1, TKPGraphicKind::gkSetClipRect));
    EXPECT_EQ((V{"38,38,138,78"}), Bounds(2, TKPGraphicKind::gkText));
}

TEST_F(BandTest, AnIntegralBandThatDoesNotFitMovesWhole) {
    Detail(106, "first");
    Filled(200, true);
    HostRecords(Report, 1);
    ASSERT_TRUE(Prepare());
    ASSERT_EQ(2, PageCount());
    EXPECT_EQ(V{"38,38,340,238"}, Bounds(2, TKPGraphicKind::gkFillRect));
}

TEST_F(BandTest, AnIntegralBandTallerThanAPageStaysUncutWithoutABlankPage) {
    Filled(300, true);
    HostRecords(Report, 2);
    ASSERT_TRUE(Prepare());
    // Each record's band is alone on its page, placed uncut; no page stays blank.
    ASSERT_EQ(2, PageCount());
    EXPECT_EQ(V{"38,38,340,338"}, Bounds(1, TKPGraphicKind::gkFillRect));
    EXPECT_EQ(V{"38,38,340,338"}, Bounds(2, TKPGraphicKind::gkFillRect));
}

TEST_F(BandTest, BreakBeforeStartsAPageWhenADataBandIsAlreadyThere) {
    Detail(20, "row")->SetPageBreaking(TKPPageBreaking::pbBeforePrint);
    HostRecords(Report, 3);
    ASSERT_TRUE(Prepare());
    ASSERT_EQ(3, PageCount());
    for (int page = 1; page <= 3; ++page)
        EXPECT_EQ(V{"row"}, Texts(page));
}

TEST_F(BandTest, BreakAfterStartsAPageBeforeTheNextDataBand) {
    Detail(20, "A", "A")->SetPageBreaking(TKPPageBreaking::pbAfterPrint);
    Detail(20, "B", "B");
    AddText(AddBand(Report, TKPBandType::btHeader, 20, "Header"), 0, 100, "head");
    HostRecords(Report, 2);
    ASSERT_TRUE(Prepare());
    ASSERT_EQ(3, PageCount());
    EXPECT_EQ((V{"head", "A"}), Texts(1));
    EXPECT_EQ((V{"head", "B", "A"}), Texts(2));
    EXPECT_EQ((V{"head", "B"}), Texts(3));
}

TEST_F(BandTest, MaxBandsLimitsTheDetailsOfAPage) {
    Detail(20, "row");
    Report->SetMaxBands(3);
    HostRecords(Report, 7);
    ASSERT_TRUE(Prepare());
    ASSERT_EQ(3, PageCount());
    EXPECT_EQ(3u, Texts(1).size());
    EXPECT_EQ(3u, Texts(2).size());
    EXPECT_EQ(1u, Texts(3).size());
}

TEST_F(BandTest, ARefusingBandCannotForceAPageBreak) {
    Detail(200, "first");
    TKPBand *refusing = Detail(100, "never", "Refusing");
    refusing->BeforePrint = [](TObject *, bool &printIt) { printIt = false; };
    HostRecords(Report, 1);
    ASSERT_TRUE(Prepare());
    EXPECT_EQ(1, PageCount());
    EXPECT_EQ(V{"first"}, Texts(1));
}

TEST_F(BandTest, CarbonGroupsPrintTogetherOncePerCopy) {
    std::vector<std::string> printed;
    const auto place = [&](TKPBand *band, int top) {
        band->SetAlign(TKPControlAlign::faNone);
        band->SetTop(top);
        band->AfterPrint = [&printed, band](TObject *) {
            printed.push_back(band->GetName() + std::to_string(band->CarbonIndex));
        };
    };
    TKPBand *a = Detail(20, "A", "A");
    TKPBand *b = Detail(20, "B", "B");
    TKPBand *c = Detail(20, "C", "C");
    a->SetGroupIndex(1);
    a->SetCarbonCopies(2);
    b->SetGroupIndex(1); // takes the group's copies
    EXPECT_EQ(2, b->GetCarbonCopies());
    place(a, 38);
    place(b, 60);
    place(c, 80);
    HostRecords(Report, 1);
    ASSERT_TRUE(Prepare());
    EXPECT_EQ((V{"A0", "B0", "A1", "B1", "C0"}), printed);
    EXPECT_EQ((V{"A", "B", "A", "B", "C"}), Texts(1));
}

TEST_F(BandTest, CarbonCopiesAndGroupIndexStayInRange) {
    TKPBand *band = Detail(20, "");
    band->SetCarbonCopies(0);
    EXPECT_EQ(1, band->GetCarbonCopies());
    band->SetGroupIndex(-2);
    EXPECT_EQ(0, band->GetGroupIndex());
}

TEST_F(BandTest, AnAlignedColumnFooterFitsBelowDetailsThatEndOnItsRow) {
    AddText(AddBand(Report, TKPBandType::btFooter, 20, "Footer"), 0, 100, "Page end");
    TKPBand *columnFooter = AddBand(Report, TKPBandType::btColumnFooter, 20, "ColumnFooter");
    columnFooter->SetAlignToBottom(true);
    AddText(columnFooter, 0, 100, "Col end");
    Detail(62, "row"); // three rows end exactly at the column footer's row, 224
    HostRecords(Report, 4);
    ASSERT_TRUE(Prepare());
    // No page holds the column footer alone.
    ASSERT_EQ(2, PageCount());
    EXPECT_EQ((V{"row", "row", "row", "Col end", "Page end"}), Texts(1));
    const V bounds = Bounds(1, TKPGraphicKind::gkText);
    EXPECT_EQ((V{"38,224,138,244", "38,244,138,264"}), V(bounds.begin() + 3, bounds.end()));
    EXPECT_EQ((V{"row", "Col end", "Page end"}), Texts(2));
}

TEST_F(BandTest, FootersGoToTheFooterRowAndAlignedColumnFootersAboveThem) {
    AddText(AddBand(Report, TKPBandType::btFooter, 20, "Footer"), 0, 100, "Page end");
    TKPBand *columnFooter = AddBand(Report, TKPBandType::btColumnFooter, 20, "ColumnFooter");
    columnFooter->SetAlignToBottom(true);
    AddText(columnFooter, 0, 100, "Col end");
    AddText(AddBand(Report, TKPBandType::btColumnFooter, 20, "Loose"), 0, 100, "Loose");
    Detail(20, "row");
    HostRecords(Report, 1);
    ASSERT_TRUE(Prepare());
    EXPECT_EQ((V{"38,38,138,58", "38,58,138,78", "38,224,138,244", "38,244,138,264"}),
              Bounds(1, TKPGraphicKind::gkText));
}

// --- Detail grids ----------------------------------------------------------------------------

struct GridTest : TReportFixture {
    TKPDetailGrid *Grid(int Columns, TKPDetailGridOrganization Organization) {
        auto *grid = Create<TKPDetailGrid>(Form);
        grid->SetName("Grid");
        grid->SetParent(Report);
        grid->SetHeight(20);
        grid->SetColCount(Columns);
        grid->SetOrganization(Organization);
        AddText(grid, 0, 50, "cell");
        return grid;
    }
};

TEST_F(GridTest, InRowsCellsFillARowThenTheNext) {
    Grid(3, TKPDetailGridOrganization::goInRows);
    HostRecords(Report, 5);
    ASSERT_TRUE(Prepare());
    EXPECT_EQ((V{"38,38,88,58", "139,38,189,58", "240,38,290,58", "38,58,88,78", "139,58,189,78"}),
              Bounds(1, TKPGraphicKind::gkText));
}

TEST_F(GridTest, InColumnsCellsFillAColumnDownToTheFooters) {
    Grid(2, TKPDetailGridOrganization::goInColumns);
    HostRecords(Report, 25);
    ASSERT_TRUE(Prepare());
    ASSERT_EQ(2, PageCount());
    const V page1 = Bounds(1, TKPGraphicKind::gkText);
    ASSERT_EQ(22u, page1.size()); // eleven rows in each of two columns
    EXPECT_EQ("38,238,88,258", page1[10]);
    EXPECT_EQ("189,38,239,58", page1[11]);
    EXPECT_EQ((V{"38,38,88,58", "38,58,88,78", "38,78,88,98"}), Bounds(2, TKPGraphicKind::gkText));
}

TEST_F(GridTest, AForcedPageBreakStartsANewBlockAtTheTop) {
    AddBand(Report, TKPBandType::btTitle, 40, "Title");
    TKPDetailGrid *grid = Grid(1, TKPDetailGridOrganization::goInRows);
    int cells = 0;
    grid->AfterPrint = [&](TObject *) {
        if (++cells == 2)
            Report->NewPage();
    };
    HostRecords(Report, 4);
    ASSERT_TRUE(Prepare());
    ASSERT_EQ(2, PageCount());
    EXPECT_EQ((V{"38,78,88,98", "38,98,88,118"}), Bounds(1, TKPGraphicKind::gkText));
    EXPECT_EQ((V{"38,38,88,58", "38,58,88,78"}), Bounds(2, TKPGraphicKind::gkText));
}

TEST_F(GridTest, CellsKeepAWidthWhateverTheSpacing) {
    TKPDetailGrid *grid = Grid(3, TKPDetailGridOrganization::goInRows);
    grid->SetColSpacing(200);
    const TRect cell = grid->GetClientCellRect(1, 2);
    EXPECT_EQ(1, cell.Width());
    EXPECT_EQ((TRect{757, 40, 758, 60}), cell);
}

TEST_F(GridTest, ColumnsShareTheBandWidthOrTakeTheirOwn) {
    TKPDetailGrid *grid = Grid(2, TKPDetailGridOrganization::goInRows);
    grid->SetColSpacing(2.6458); // 10 pixels
    EXPECT_EQ((TRect{156, 0, 302, 20}), grid->GetClientCellRect(1, 0));
    grid->SetColWidth(26.458); // 100 pixels
    EXPECT_EQ((TRect{110, 20, 210, 40}), grid->GetClientCellRect(1, 1));
    EXPECT_EQ((TRect{0, 0, 100, 20}), grid->CalcEffectiveRect());
}

} // namespace
} // namespace kp::test
