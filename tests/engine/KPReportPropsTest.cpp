// Borders, margins, page setup and real bounds: the borders' state rules, the print-quality test,
// their frames on a page, and what each writes to a form file and reads back.
#include "ControlTestSupport.h"

#include "engine/KPReportProps.h"
#include "foundation/KPTypes.h"
#include "tests/support/KPTestText.h"

#include <functional>
#include <memory>

namespace kp::test {
namespace {

// --- Borders: state rules ---------------------------------------------------------------------

struct TBorderState {
    TKPBorderSides Sides;
    bool Draw[4];
    bool Fixed[4];
};

// The four flags are packed in the order left, top, right, bottom, so index 0 is the left side and
// index 3 the bottom one. The expected arrays in the table and the "draw side" messages rely on
// the same order.
TBorderState StateOf(const TKPBorders &b) {
    return {b.GetSides(),
            {b.GetDrawLeft(), b.GetDrawTop(), b.GetDrawRight(), b.GetDrawBottom()},
            {b.GetFixedLeft(), b.GetFixedTop(), b.GetFixedRight(), b.GetFixedBottom()}};
}

// Steps runs on newly built borders, and Expected is the whole state afterwards. A case therefore
// also catches a setter that disturbs a side or flag it was not meant to touch.
struct TBorderCase {
    const char *Name;
    std::function<void(TKPBorders &)> Steps;
    TBorderState Expected;
};

using S = TKPBorderSides;

class BordersStateTest : public ::testing::TestWithParam<TBorderCase> {};

TEST_P(BordersStateTest, EndsInExpectedState) {
    // The borders get no owner here, so the state rules are checked without a control that could
    // react to the changes.
    TKPBorders borders(nullptr);
    GetParam().Steps(borders);
    const TBorderState got = StateOf(borders);
    const TBorderState &want = GetParam().Expected;
    EXPECT_EQ(want.Sides, got.Sides);
    // The index goes into the message because a bare comparison of two bools would not tell which
    // side differs: 2 means right, for example.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(want.Draw[i], got.Draw[i]) << "draw side " << i;
        EXPECT_EQ(want.Fixed[i], got.Fixed[i]) << "fixed side " << i;
    }
}

// An empty pair of braces for Draw or Fixed value-initialises the array, so it stands for four
// times false. The last argument turns Name into the test's suffix, so each name must be unique
// and hold just characters that GoogleTest accepts in test names.
INSTANTIATE_TEST_SUITE_P(
    Table, BordersStateTest,
    ::testing::Values(TBorderCase{"New", [](TKPBorders &) {}, {S::sdNone, {}, {}}},
                      TBorderCase{"AllSetsFourSides",
                                  [](TKPBorders &b) { b.SetSides(S::sdAll); },
                                  {S::sdAll, {true, true, true, true}, {}}},
                      TBorderCase{"OneSideOffMakesCustom",
                                  [](TKPBorders &b) {
                                      // Taking one side away from a full frame leaves the other
                                      // three drawn, and Sides drops from sdAll to sdCustom
                                      // because it no longer describes them.
                                      b.SetSides(S::sdAll);
                                      b.SetDrawLeft(false);
                                  },
                                  {S::sdCustom, {false, true, true, true}, {}}},
                      TBorderCase{"LastSideOffStaysCustom",
                                  [](TKPBorders &b) {
                                      // Sides does not fall back to sdNone when the last drawn
                                      // side goes. Code that wants to know whether a frame is
                                      // empty must look at the four flags, not just at Sides.
                                      b.SetDrawTop(true);
                                      b.SetDrawTop(false);
                                  },
                                  {S::sdCustom, {}, {}}},
                      TBorderCase{"FourSidesByHandStayCustom",
                                  [](TKPBorders &b) {
                                      // The reverse holds too: four sides switched on singly are
                                      // not folded into sdAll, although the drawn result is the
                                      // same. Sides records how the frame was chosen.
                                      b.SetDrawLeft(true);
                                      b.SetDrawTop(true);
                                      b.SetDrawRight(true);
                                      b.SetDrawBottom(true);
                                  },
                                  {S::sdCustom, {true, true, true, true}, {}}},
                      TBorderCase{"AllKeepsFixedFlags",
                                  [](TKPBorders &b) {
                                      // Fixing the right side first also draws it and makes the
                                      // frame custom. sdAll then adds the other three sides and
                                      // leaves the fixed flag as it was.
                                      b.SetFixedRight(true);
                                      b.SetSides(S::sdAll);
                                  },
                                  {S::sdAll, {true, true, true, true}, {false, false, true, false}}},
                      TBorderCase{"NoneClearsFixedFlags",
                                  [](TKPBorders &b) {
                                      // The fixed flag is set after sdAll so that there is one to
                                      // lose. sdNone has to clear it along with the drawn sides,
                                      // since a fixed side is a drawn one.
                                      b.SetSides(S::sdAll);
                                      b.SetFixedRight(true);
                                      b.SetSides(S::sdNone);
                                  },
                                  {S::sdNone, {}, {}}},
                      TBorderCase{"FixedTurnsItsSideOn",
                                  [](TKPBorders &b) { b.SetFixedTop(true); },
                                  {S::sdCustom, {false, true, false, false}, {false, true, false, false}}},
                      TBorderCase{"FixedOnAllFrameKeepsAll",
                                  [](TKPBorders &b) {
                                      // The bottom side is drawn already, so fixing it changes no
                                      // drawn side and Sides may remain sdAll.
                                      b.SetSides(S::sdAll);
                                      b.SetFixedBottom(true);
                                  },
                                  {S::sdAll, {true, true, true, true}, {false, false, false, true}}},
                      TBorderCase{"SideOffClearsItsFixedFlag",
                                  [](TKPBorders &b) {
                                      // Two sides are fixed and one is switched off. The top side
                                      // keeps both its flags, which shows that the clearing is
                                      // confined to the side concerned.
                                      b.SetFixedLeft(true);
                                      b.SetFixedTop(true);
                                      b.SetDrawLeft(false);
                                  },
                                  {S::sdCustom, {false, true, false, false}, {false, true, false, false}}},
                      TBorderCase{"CustomChangesNoSide",
                                  [](TKPBorders &b) {
                                      // Choosing sdCustom just relabels the frame. The four sides
                                      // that sdAll turned on stay drawn, ready to be changed one
                                      // at a time.
                                      b.SetSides(S::sdAll);
                                      b.SetSides(S::sdCustom);
                                  },
                                  {S::sdCustom, {true, true, true, true}, {}}}),
    [](const ::testing::TestParamInfo<TBorderCase> &info) { return std::string(info.param.Name); });

TEST(BordersTest, NegativeWidthIsIgnoredAndZeroIsKept) {
    TKPBorders borders(nullptr);
    // The width is set to 3 first so that an ignored -2 can be told from one clamped to 0: the
    // value must still be 3.
    borders.SetWidth(3);
    borders.SetWidth(-2);
    EXPECT_EQ(3, borders.GetWidth());
    borders.SetWidth(0);
    EXPECT_EQ(0, borders.GetWidth());
}

// --- Borders on controls: the print-quality test and the allowances ---------------------------

struct BordersOnControlTest : TControlFixture {};

TEST_F(BordersOnControlTest, OutsideAnyReportOnlyFixedSidesDraw) {
    TKPBorders *b = Control->GetBorders();
    // All four sides are on, yet just the fixed left one may draw: with no report among the
    // parents there is no print quality that would allow the others.
    b->SetSides(S::sdAll);
    b->SetFixedLeft(true);
    EXPECT_TRUE(b->CanDrawLeft());
    EXPECT_FALSE(b->CanDrawTop());
    EXPECT_FALSE(b->CanDrawRight());
    EXPECT_FALSE(b->CanDrawBottom());
}

TEST_F(BordersOnControlTest, ReportPrintQualityDecidesNonFixedSides) {
    auto *report = Create<TKPReport>(Form);
    report->SetParent(Form);
    // Putting the panel inside the report gives the control a report above it, and with it a print
    // quality to consult.
    Panel->SetParent(report);
    TKPBorders *b = Control->GetBorders();
    b->SetSides(S::sdAll);
    b->SetWidth(2);
    b->SetFixedTop(true);
    Control->SetBounds(0, 0, 50, 20);
    EXPECT_TRUE(b->CanDrawLeft());
    // With width 2 each drawn side takes 3 pixels from the client area, the width and one more.
    // The 50 by 20 control is left with 3 to 47 across and 3 to 17 down.
    EXPECT_EQ(Rect(3, 3, 47, 17), Control->GetClientRect());

    // The switch to pqFixedOnly takes effect without touching the borders, so the answer has to be
    // worked out at each call. The top side alone keeps its allowance, hence the rectangle from 0,
    // 3 to 50, 20.
    report->SetPrintQuality(TKPPrintQuality::pqFixedOnly);
    EXPECT_FALSE(b->CanDrawLeft());
    EXPECT_TRUE(b->CanDrawTop());
    EXPECT_EQ(Rect(0, 3, 50, 20), Control->GetClientRect());
    // The rectangle holds four amounts rather than corners. Top is 2, the bare border width,
    // without the extra pixel that the client area gives up.
    TRect wasted;
    Control->CalcWastedPixels(wasted);
    EXPECT_EQ(Rect(0, 2, 0, 0), wasted);
}

TEST_F(BordersOnControlTest, ZeroWidthAddsNoAllowance) {
    TKPBorders *b = Control->GetBorders();
    b->SetSides(S::sdAll);
    // The left side is fixed so that it would draw outside a report. Width 0 alone must then be
    // what suppresses both the allowance and the painting.
    b->SetFixedLeft(true);
    b->SetWidth(0);
    Control->SetBounds(0, 0, 50, 20);
    EXPECT_EQ(Rect(0, 0, 50, 20), Control->GetClientRect());
    TKPGraphicSurface surface;
    b->PaintTo(surface, Rect(0, 0, 50, 20));
    EXPECT_EQ(0, surface.GetObjectCount());
}

TEST_F(BordersOnControlTest, SideChangesAdjustTheOwner) {
    Control->SetAutoSize(true);
    Control->Content = {20, 10};
    Control->AdjustBounds();
    // The count is read after AdjustBounds, so repaints caused by the sizing itself do not hide
    // whether the border change asks for one.
    const int repaints = Control->InvalidateCount();
    // The auto size takes no border allowance of its own here; the owner is asked again.
    Control->GetBorders()->SetFixedLeft(true);
    EXPECT_GT(Control->InvalidateCount(), repaints);
    const int before = Control->InvalidateCount();
    // A colour does not alter the size, and exactly one repaint is expected for it. The side
    // change above is checked with a looser bound.
    Control->GetBorders()->SetColor(clRed);
    EXPECT_EQ(before + 1, Control->InvalidateCount());
}

TEST(BordersPaintTest, SidesAreRecordedAsRectanglesInOrder) {
    TKPBorders borders(nullptr);
    // All four sides are fixed because there is no report here to permit the others.
    borders.SetFixedLeft(true);
    borders.SetFixedTop(true);
    borders.SetFixedRight(true);
    borders.SetFixedBottom(true);
    borders.SetWidth(2);
    borders.SetColor(clRed);
    TKPGraphicSurface surface;
    borders.PaintTo(surface, Rect(10, 20, 110, 70));
    ASSERT_EQ(4, surface.GetObjectCount());
    // The order is left, top, right, bottom. With width 2 the right strip starts at 110 - 2 = 108
    // and the bottom one at 70 - 2 = 68. The strips run the full length of their sides, so they
    // overlap in the corners.
    const TRect expected[] = {{10, 20, 12, 70}, {10, 20, 110, 22}, {108, 20, 110, 70}, {10, 68, 110, 70}};
    for (int i = 0; i < 4; ++i) {
        // The cast checks that the recorded object is a rectangle, and the assertion after it ends
        // the test before a null pointer could be read.
        const auto *r = dynamic_cast<const TKPRectangleObject *>(surface.GetObjects(i));
        ASSERT_NE(nullptr, r);
        EXPECT_EQ(expected[i], MetaToRect(r->BoundsRect));
        EXPECT_EQ(MetaColor(255, 0, 0), r->Brush.GetColor());
        EXPECT_EQ(MetaColor(255, 0, 0), r->Pen.GetColor());
        EXPECT_EQ(1, r->Brush.GetStyle()); // solid, whatever the stored style
    }
}

TEST(BordersPaintTest, CanvasFrameFillsTheSides) {
    TKPBorders borders(nullptr);
    borders.SetFixedLeft(true);
    borders.SetFixedBottom(true);
    borders.SetWidth(3);
    borders.SetColor(clBlue);
    // A cross-hatched brush is stored, yet the pixels read below are plain blue, as for a solid
    // fill.
    borders.SetStyle(TBrushStyle::bsCross);
    TBitmap bitmap(40, 30);
    borders.PaintTo(*bitmap.GetCanvas(), Rect(0, 0, 40, 30));
    TCanvas &c = *bitmap.GetCanvas();
    // With width 3 on a 40 by 30 bitmap the left strip covers columns 0 to 2 and the bottom one
    // rows 27 to 29. The pixels on both sides of each edge are read, so a strip one pixel too wide
    // or too narrow shows up.
    EXPECT_EQ(clBlue, c.GetPixel(0, 0));
    EXPECT_EQ(clBlue, c.GetPixel(2, 15));
    EXPECT_EQ(clWhite, c.GetPixel(3, 15));
    EXPECT_EQ(clBlue, c.GetPixel(39, 27));
    EXPECT_EQ(clWhite, c.GetPixel(39, 26));
    EXPECT_EQ(clWhite, c.GetPixel(39, 0)); // no right side
}

// --- Form files -------------------------------------------------------------------------------

// A component that owns one object of each kind, so that they reach a form file.
class TPropsHolder : public TComponent {
public:
    explicit TPropsHolder(TComponent *AOwner) : TComponent(AOwner) {}
    // The four getters hand out pointers to members, as the registration below needs. The holder
    // keeps ownership, so a pointer is good for as long as the holder lives.
    TKPBorders *GetBorders() { return &Borders; }
    TKPMargins *GetMargins() { return &Margins; }
    TKPPageSetup *GetPageSetup() { return &PageSetup; }
    TKPRealBounds *GetRealBounds() { return &RealBounds; }
    TKPBorders Borders{nullptr};
    TKPMargins Margins{nullptr};
    // Passing this is possible in a member initialiser because the TComponent base is complete
    // before the members are built.
    TKPPageSetup PageSetup{this};
    TKPRealBounds RealBounds{nullptr};
};

// Each test's SetUp calls this. The function-local static runs the lambda the first time and skips
// it afterwards, so the class is registered once per process.
void RegisterPropsHolder() {
    static const bool done = [] {
        RegisterKPControlClasses();
        // The names given to Object become the prefixes in a form file, as in Borders.Sides, so
        // the expected texts below depend on them.
        RegisterClass<TPropsHolder, TComponent>("TPropsHolder")
            .Factory()
            .Object("Borders", &TPropsHolder::GetBorders)
            .Object("Margins", &TPropsHolder::GetMargins)
            .Object("PageSetup", &TPropsHolder::GetPageSetup)
            .Object("RealBounds", &TPropsHolder::GetRealBounds);
        return true;
    }();
    (void)done;
}

struct PropsFormTest : ::testing::Test {
    void SetUp() override { RegisterPropsHolder(); }
    // Text is handed back so that a test can check what was written apart from what was read: a
    // property left out may still read back correctly from its default.
    std::unique_ptr<TPropsHolder> RoundTrip(TPropsHolder &Source, std::string &Text) {
        Text = ComponentToText(&Source);
        // The component is read with no owner, which leaves the returned unique_ptr as its sole
        // owner.
        return std::unique_ptr<TPropsHolder>(dynamic_cast<TPropsHolder *>(TextToComponent(Text, nullptr)));
    }
    TPropsHolder Holder{nullptr};
};

TEST_F(PropsFormTest, DefaultsWriteOnlyTheAlwaysStoredRealBounds) {
    // The name appears in the object line, so the exact text needs one. Borders, margins and page
    // setup add nothing at their defaults, and the unit of the real bounds is left out too.
    Holder.SetName("Holder1");
    EXPECT_EQ("object Holder1: TPropsHolder\n"
              "  RealBounds.Left = 0\n"
              "  RealBounds.Top = 0\n"
              "  RealBounds.Width = 0\n"
              "  RealBounds.Height = 0\n"
              "end\n",
              ComponentToText(&Holder));
}

TEST_F(PropsFormTest, BordersRoundTripWithStoredPredicates) {
    Holder.Borders.SetSides(S::sdAll);
    Holder.Borders.SetWidth(2);
    Holder.Borders.SetFixedTop(true);
    std::string text;
    auto loaded = RoundTrip(Holder, text);
    // The single sides are left out because reading sdAll turns them all on again. The fixed flag
    // has no such source and must be written.
    EXPECT_TRUE(Lacks(text, "DrawLeft")) << text; // implied by sdAll
    EXPECT_TRUE(Contains(text, "Borders.Sides = sdAll")) << text;
    EXPECT_TRUE(Contains(text, "Borders.FixedTop = True")) << text;
    EXPECT_TRUE(Lacks(text, "Borders.Color")) << text;
    const TBorderState got = StateOf(loaded->Borders);
    EXPECT_EQ(S::sdAll, got.Sides);
    EXPECT_TRUE(got.Draw[0] && got.Draw[1] && got.Draw[2] && got.Draw[3]);
    EXPECT_TRUE(got.Fixed[1]);
    EXPECT_EQ(2, loaded->Borders.GetWidth());

    // A second holder starts from a blank frame. With custom sides Sides alone cannot restore the
    // frame, so the side that is drawn has to be written by itself.
    TPropsHolder custom(nullptr);
    custom.Borders.SetDrawRight(true);
    custom.Borders.SetColor(clRed);
    loaded = RoundTrip(custom, text);
    EXPECT_TRUE(Contains(text, "Borders.DrawRight = True")) << text;
    EXPECT_TRUE(Lacks(text, "Borders.DrawLeft")) << text; // default False
    const TBorderState c = StateOf(loaded->Borders);
    EXPECT_EQ(S::sdCustom, c.Sides);
    EXPECT_TRUE(c.Draw[2]);
    EXPECT_FALSE(c.Draw[0]);
    EXPECT_EQ(clRed, loaded->Borders.GetColor());
}

TEST_F(PropsFormTest, MarginsAreWrittenOnlyWhenTheyDifferFromTheirDefaults) {
    // No margin is written right after this call, so the values in hand must equal the new
    // defaults.
    Holder.Margins.SetDefaults(10, 10, 10, 10);
    std::string text;
    RoundTrip(Holder, text);
    EXPECT_TRUE(Lacks(text, "Margin")) << text;

    Holder.Margins.SetLeftMargin(12.5);
    // Zero differs from the default of 10 and must be written. The loaded margin would be 0 either
    // way, so the check on the text is the one that proves it.
    Holder.Margins.SetBottomMargin(0);
    auto loaded = RoundTrip(Holder, text);
    EXPECT_TRUE(Contains(text, "Margins.LeftMargin = 12.5")) << text;
    EXPECT_TRUE(Contains(text, "Margins.BottomMargin = 0")) << text;
    EXPECT_TRUE(Lacks(text, "TopMargin")) << text;
    EXPECT_DOUBLE_EQ(12.5, loaded->Margins.GetLeftMargin());
    EXPECT_DOUBLE_EQ(0, loaded->Margins.GetTopMargin()); // the loaded object's defaults are 0
    EXPECT_DOUBLE_EQ(0, loaded->Margins.GetBottomMargin());
}

// A named paper size implies its dimensions, so they are looked up again on loading. That makes
// the name sufficient and the width redundant in the file.
TEST_F(PropsFormTest, PageSetupStoresItsSizeOnlyWhenCustom) {
    Holder.PageSetup.SetPaperSize(TKPPaperSize::fpLetter);
    Holder.PageSetup.SetOrientation(TKPPageOrientation::poLandscape);
    std::string text;
    auto loaded = RoundTrip(Holder, text);
    EXPECT_TRUE(Contains(text, "PageSetup.PaperSize = fpLetter")) << text;
    EXPECT_TRUE(Lacks(text, "PaperWidth")) << text;
    EXPECT_EQ(TKPPageOrientation::poLandscape, loaded->PageSetup.GetOrientation());
    EXPECT_DOUBLE_EQ(PaperInfoArray[TKPPaperSize::fpLetter].Width, loaded->PageSetup.GetPaperWidth());

    // The size has to become custom before the dimensions are set, because they are refused for a
    // named size.
    Holder.PageSetup.SetPaperSize(TKPPaperSize::fpCustom);
    Holder.PageSetup.SetPaperWidth(100);
    Holder.PageSetup.SetPaperHeight(150.5);
    Holder.PageSetup.SetForceEmulation(true);
    loaded = RoundTrip(Holder, text);
    EXPECT_TRUE(Contains(text, "PageSetup.PaperWidth = 100")) << text;
    EXPECT_EQ(TKPPaperSize::fpCustom, loaded->PageSetup.GetPaperSize());
    EXPECT_DOUBLE_EQ(100, loaded->PageSetup.GetPaperWidth());
    EXPECT_DOUBLE_EQ(150.5, loaded->PageSetup.GetPaperHeight());
    EXPECT_TRUE(loaded->PageSetup.GetForceEmulation());
}

TEST_F(PropsFormTest, RealBoundsRoundTrip) {
    // The spelling buMilimeters is what the form file carries, so renaming the value would change
    // the text that is read and written.
    Holder.RealBounds.SetUsedUnit(TKPRealBoundsUnit::buMilimeters);
    Holder.RealBounds.SetLeft(1.5);
    Holder.RealBounds.SetHeight(20);
    std::string text;
    auto loaded = RoundTrip(Holder, text);
    EXPECT_TRUE(Contains(text, "RealBounds.UsedUnit = buMilimeters")) << text;
    EXPECT_EQ(TKPRealBoundsUnit::buMilimeters, loaded->RealBounds.GetUsedUnit());
    EXPECT_DOUBLE_EQ(1.5, loaded->RealBounds.GetLeft());
    EXPECT_DOUBLE_EQ(20, loaded->RealBounds.GetHeight());
}

// --- Page setup -------------------------------------------------------------------------------

TEST(PageSetupTest, StartsAsA4Portrait) {
    TKPPageSetup setup(nullptr);
    EXPECT_EQ(TKPPaperSize::fpA4, setup.GetPaperSize());
    EXPECT_DOUBLE_EQ(210, setup.GetPaperWidth());
    EXPECT_DOUBLE_EQ(297, setup.GetPaperHeight());
    EXPECT_EQ(TKPPageOrientation::poPortrait, setup.GetOrientation());
    EXPECT_EQ(nullptr, setup.GetOwnerReport());
}

// No real paper has a size of -1, so a caller can tell the default size from a known one.
TEST(PageSetupTest, DefaultSizeIsMinusOne) {
    TKPPageSetup setup(nullptr);
    setup.SetPaperSize(TKPPaperSize::fpDefault);
    EXPECT_DOUBLE_EQ(-1, setup.GetPaperWidth());
    EXPECT_DOUBLE_EQ(-1, setup.GetPaperHeight());
}

TEST(PageSetupTest, DimensionsChangeOnlyForCustomSizesAboveZero) {
    TKPPageSetup setup(nullptr);
    // The paper is still A4, so 100 is dropped silently and the width remains 210.
    setup.SetPaperWidth(100);
    EXPECT_DOUBLE_EQ(210, setup.GetPaperWidth()); // not custom
    setup.SetPaperSize(TKPPaperSize::fpCustom);
    EXPECT_DOUBLE_EQ(210, setup.GetPaperWidth()); // a custom size starts from the current one
    // Zero and negative values are ignored rather than clamped or thrown on; the last accepted
    // size, 210 by 297, stands.
    for (double refused : {0.0, -50.0})
        setup.SetPaperWidth(refused);
    setup.SetPaperHeight(-1);
    EXPECT_DOUBLE_EQ(210, setup.GetPaperWidth());
    EXPECT_DOUBLE_EQ(297, setup.GetPaperHeight());
    setup.SetPaperWidth(100);
    EXPECT_DOUBLE_EQ(100, setup.GetPaperWidth());
}

TEST(PageSetupTest, OrientedSizesFollowTheOrientation) {
    TKPPageSetup setup(nullptr);
    setup.SetPaperSize(TKPPaperSize::fpCustom);
    // Landscape leaves the paper's own size alone and swaps how it is seen: the oriented width is
    // the paper height of 297.
    setup.SetOrientation(TKPPageOrientation::poLandscape);
    EXPECT_DOUBLE_EQ(297, setup.GetOrientedWidth());
    EXPECT_DOUBLE_EQ(210, setup.GetOrientedHeight());
    // The setters swap in the same way, so in landscape an oriented width of 300 lands in the
    // paper height and an oriented height of 200 in the paper width. Back in portrait that 200 is
    // the oriented width.
    setup.SetOrientedWidth(300);
    EXPECT_DOUBLE_EQ(300, setup.GetPaperHeight());
    setup.SetOrientedHeight(200);
    EXPECT_DOUBLE_EQ(200, setup.GetPaperWidth());
    setup.SetOrientation(TKPPageOrientation::poPortrait);
    EXPECT_DOUBLE_EQ(200, setup.GetOrientedWidth());
}

TEST(PageSetupTest, AssignTakesACustomSize) {
    TKPPageSetup source(nullptr);
    source.SetPaperSize(TKPPaperSize::fpCustom);
    source.SetPaperWidth(123);
    source.SetPaperHeight(45);
    source.SetOrientation(TKPPageOrientation::poLandscape);
    source.SetForceEmulation(true);
    // The target starts as A4, where the width setter would refuse 123. The copied dimensions
    // therefore show that Assign does not lose them to that rule.
    TKPPageSetup target(nullptr);
    target.Assign(&source);
    EXPECT_EQ(TKPPaperSize::fpCustom, target.GetPaperSize());
    EXPECT_DOUBLE_EQ(123, target.GetPaperWidth());
    EXPECT_DOUBLE_EQ(45, target.GetPaperHeight());
    EXPECT_EQ(TKPPageOrientation::poLandscape, target.GetOrientation());
    EXPECT_TRUE(target.GetForceEmulation());
}

TEST(PageSetupTest, OwnerReportIsRemembered) {
    RegisterKPControlClasses();
    // The report is declared before the setup that points to it, so the setup is destroyed first.
    std::unique_ptr<TKPReport> report(Create<TKPReport>(nullptr));
    TKPPageSetup setup(report.get());
    EXPECT_EQ(report.get(), setup.GetOwnerReport());
    const int repaints = report->InvalidateCount();
    setup.SetOrientation(TKPPageOrientation::poLandscape);
    EXPECT_GT(report->InvalidateCount(), repaints);
}

TEST(MarginsTest, AssignCopiesTheFourMarginsAndRefusesOtherSources) {
    TKPMargins source(nullptr);
    // Four different values make a mix-up between two sides visible.
    source.SetLeftMargin(1);
    source.SetTopMargin(2);
    source.SetRightMargin(3);
    source.SetBottomMargin(4);
    TKPMargins target(nullptr);
    target.Assign(&source);
    EXPECT_DOUBLE_EQ(1, target.GetLeftMargin());
    EXPECT_DOUBLE_EQ(2, target.GetTopMargin());
    EXPECT_DOUBLE_EQ(3, target.GetRightMargin());
    EXPECT_DOUBLE_EQ(4, target.GetBottomMargin());
    // Real bounds are another kind of property object, so Assign must raise a conversion error
    // instead of copying nothing in silence.
    TKPRealBounds other(nullptr);
    EXPECT_THROW(target.Assign(&other), EConvertError);
}

} // namespace
} // namespace kp::test
