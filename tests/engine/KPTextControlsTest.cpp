// Labels, angle labels and data texts at rest: sizes around their text, their text objects and
// turned pictures on the page, the turned picture's transparency over a coloured background, the
// design-time captions and templates of data texts, display masks over a table of field kinds,
// and the three leaves through a form file.
#include "ControlTestSupport.h"

#include "EngineTestUtil.h"
#include "engine/KPTextControls.h"
#include "foundation/KPUtils.h"
#include "platform/DB.h"
#include "platform/MemDataSet.h"
#include "tests/support/KPTestText.h"

#include <memory>

namespace kp::test {
namespace {

struct TextControlTest : TControlFixture {
    // Registration lets the form file test turn class names in the text back into controls. The
    // base SetUp comes first, since it supplies the Form and Panel used by New.
    void SetUp() override {
        TControlFixture::SetUp();
        RegisterKPTextControlsClasses();
    }
    // The form owns the control and the panel is its parent, so what Print produces is found on
    // the panel's surface.
    template <typename T> T *New(const std::string &Name) {
        auto *c = Create<T>(Form);
        c->SetName(Name);
        c->SetParent(Panel);
        return c;
    }
    // Measures exactly the text given. Labels reserve room for one blank after their text, so
    // tests comparing sizes add that blank themselves, as in "Label1 ".
    static TPoint Measure(const std::string &Text, const TFont &Font, double Angle = 0) {
        return TextBounds(Text, Font, Angle);
    }
};

// --- Labels ---------------------------------------------------------------------------------------

TEST_F(TextControlTest, LabelSizesToItsTextAndABlank) {
    auto *label = New<TKPLabel>("Label1");
    EXPECT_TRUE(label->GetAutoSize());
    const TPoint named = Measure("Label1 ", *label->GetFont());
    EXPECT_EQ(named.X, label->GetWidth()); // an empty caption sizes by the name
    EXPECT_EQ(named.Y, label->GetHeight());
    label->SetCaption("Hello world");
    const TPoint text = Measure("Hello world ", *label->GetFont());
    EXPECT_EQ(text.X, label->GetWidth());
    // Each drawn side takes its width plus one: with a width of 2 the left side adds 3 to the
    // label's width and the bottom side adds 3 to its height. The size follows at once because the
    // label is still auto-sized.
    label->GetBorders()->SetFixedLeft(true);
    label->GetBorders()->SetFixedBottom(true);
    label->GetBorders()->SetWidth(2);
    EXPECT_EQ(text.X + 3, label->GetWidth()); // width + 1 per drawn side
    EXPECT_EQ(text.Y + 3, label->GetHeight());
    // Auto-sizing has to be off before the caption changes, otherwise the longer text would widen
    // the label.
    label->SetAutoSize(false);
    label->SetCaption("A much longer text than before");
    EXPECT_EQ(text.X + 3, label->GetWidth()); // a fixed size stays
}

TEST_F(TextControlTest, RightJustifiedLabelKeepsItsRightEdgeWhenTheTextGrows) {
    auto *label = New<TKPLabel>("Label1");
    label->SetCaption("ab");
    label->SetBounds(100, 10, label->GetWidth(), label->GetHeight());
    label->SetAlignment(TKPTextAlignment::taRightJustify);
    // The right edge is recorded after the alignment is set. From then on a growing text has to
    // move Left instead of pushing the right edge outwards.
    const int right = label->GetLeft() + label->GetWidth();
    label->SetCaption("a longer text");
    EXPECT_EQ(right, label->GetLeft() + label->GetWidth());
    // Shows that the label really grew. Without growth the right edge would have stayed put for
    // any alignment.
    EXPECT_GT(label->GetWidth(), Measure("ab ", *label->GetFont()).X);
}

TEST_F(TextControlTest, LabelPrintsOneTextObjectInAGroupOfItsOwn) {
    auto *label = New<TKPLabel>("Label1");
    label->SetCaption("Total");
    label->SetBounds(10, 20, label->GetWidth(), label->GetHeight());
    label->GetBorders()->SetFixedTop(true);
    label->Print();
    TKPGraphicSurface &page = *Panel->GetSurface();
    // The drawn top side makes a frame object at index 0, and the text follows at index 1. A label
    // without borders prints the text alone.
    ASSERT_EQ(2, page.GetObjectCount());
    const auto *text = dynamic_cast<const TKPTextObject *>(page.GetObjects(1));
    ASSERT_NE(nullptr, text);
    EXPECT_EQ("Total", text->Text);
    EXPECT_NE(page.GetObjects(0)->GroupId, text->GroupId); // frame and content apart
    // The text is bounded by the area inside the borders, not by the label's outer bounds.
    EXPECT_EQ(label->CalcPrintClientRect(), MetaToRect(text->BoundsRect));
    // An auto-sized label is one blank wider than its text. Half of that blank goes before the
    // text, so it starts at 10 plus half a blank.
    const int halfBlank = page.TextWidth(" ") / 2;
    EXPECT_EQ(10 + halfBlank, text->Origin.X);
    // The label's top is 20, and the drawn top side moves the text down by one.
    EXPECT_EQ(21, text->Origin.Y);
    EXPECT_EQ(tfUnclipped | tfNoBreak, text->TextFlags); // auto-sized: unclipped
    EXPECT_EQ(2, text->Brush.GetStyle());                // clear
    EXPECT_EQ(label, page.CurrentControl);
}

TEST_F(TextControlTest, FixedSizeLabelIsClippedAndAligned) {
    auto *label = New<TKPLabel>("Label1");
    // Auto-sizing is switched off before the bounds are set, so the later caption cannot shrink
    // the 200 by 40 box that the alignment is measured against.
    label->SetAutoSize(false);
    label->SetBounds(0, 0, 200, 40);
    label->SetCaption("Right");
    label->SetAlignment(TKPTextAlignment::taRightJustify);
    label->SetLayout(TKPTextLayout::tlBottom);
    label->Print();
    TKPGraphicSurface &page = *Panel->GetSurface();
    ASSERT_EQ(1, page.GetObjectCount());
    const auto *text = dynamic_cast<const TKPTextObject *>(page.GetObjects(0));
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(tfNoBreak, text->TextFlags);
    // The reserved blank is split between both ends. With a blank of 4 and "Right " 30 wide, the
    // origin is 2 + 200 - 30 = 172, and the 26 wide text ends at 198, half a blank before the
    // edge.
    EXPECT_EQ(page.TextWidth(" ") / 2 + 200 - page.TextWidth("Right "), text->Origin.X);
    // Bottom layout puts the text's lower edge at the box's: the origin is the height of 40 less
    // the height of the text.
    EXPECT_EQ(40 - page.TextHeight("Right "), text->Origin.Y);
    EXPECT_EQ(2, text->Alignment); // the metafile's right
    EXPECT_EQ(2, text->Layout);    // the metafile's bottom
}

TEST_F(TextControlTest, DesignTimeLabelDrawsItsNameInsideTheClientArea) {
    Form->SetDesigning(true);
    auto *label = New<TKPLabel>("Label1");
    label->SetColor(clWhite);
    label->GetFont()->SetColor(clBlack);
    EXPECT_EQ("Label1", label->GetCaption());
    TCanvas &c = *label->PaintWindow()->GetCanvas();
    int dark = 0;
    // The scan leaves out one row at the top and bottom and six columns at each side, where design
    // marks may lie. The background is white, so other colours found inside come from the text.
    for (int y = 1; y < label->GetHeight() - 1; ++y)
        for (int x = 6; x < label->GetWidth() - 6; ++x)
            dark += c.GetPixel(x, y) != clWhite;
    EXPECT_GT(dark, 10); // the text is there, away from the corner marks
}

// --- Angle labels ---------------------------------------------------------------------------------

TEST_F(TextControlTest, AngleLabelAtNinetyDegreesSwapsItsSize) {
    auto *label = New<TKPAngleLabel>("Angle1");
    label->SetCaption("Upward");
    const TPoint flat = Measure("Upward ", *label->GetFont());
    EXPECT_EQ(flat.X, label->GetWidth());
    // A quarter turn exchanges the two measures: the height of the flat text becomes the width,
    // and its width with the trailing blank becomes the height.
    label->SetAngle(90);
    EXPECT_EQ(flat.Y, label->GetWidth());
    EXPECT_EQ(flat.X, label->GetHeight());
    label->SetBounds(30, 40, label->GetWidth(), label->GetHeight());
    label->Print();
    TKPGraphicSurface &page = *Panel->GetSurface();
    ASSERT_EQ(1, page.GetObjectCount());
    // A turned label reaches the page as a picture, not as a text object, so its texts cannot be
    // found by looking for TKPTextObject.
    const auto *image = dynamic_cast<const TKPImageObject *>(page.GetObjects(0));
    ASSERT_NE(nullptr, image);
    const TRect r = MetaToRect(image->BoundsRect);
    EXPECT_EQ(30, r.Left);
    EXPECT_EQ(40, r.Top);
    // The picture keeps the label's position, and its sides are the page's own text measures,
    // exchanged in the same way.
    EXPECT_EQ(page.TextHeight("Upward "), r.Width());
    EXPECT_EQ(page.TextWidth("Upward "), r.Height());
}

// The label's page painted over a blue page: what the label's own colour covers, and what shows.
std::unique_ptr<TBitmap> PaintOverBlue(TKPCustomAngleLabel &Label, TKPGraphicSurface &Page) {
    // Two surfaces are in play: the local page is the blue background, while the parameter Page is
    // the surface that the label prints to. Callers must pass the surface of the label's own
    // parent, or the label will be missing from the result.
    TKPGraphicSurface page;
    page.Width = 200;
    page.Height = 200;
    page.GetBrush()->SetColor(clBlue);
    page.FillRect(Rect(0, 0, 200, 200));
    // The order matters: blue is filled first, the label is printed to its own surface, and that
    // surface is then drawn on top. Drawing before Print would copy a surface without the label.
    Label.Print();
    page.Draw(0, 0, &Page);
    auto bitmap = std::make_unique<TBitmap>(200, 200);
    // Page and bitmap are both 200 by 200, so a label placed at 20, 20 is found at the same pixel.
    page.PaintTo(*bitmap->GetCanvas(), Rect(0, 0, 200, 200));
    return bitmap;
}

TEST_F(TextControlTest, TransparentTurnedLabelShowsTheBackgroundThrough) {
    auto *label = New<TKPAngleLabel>("Angle1");
    label->SetCaption("WWWW");
    label->GetFont()->SetColor(clRed);
    label->GetFont()->SetSize(20);
    label->SetAngle(45);
    label->SetBounds(20, 20, label->GetWidth(), label->GetHeight());
    // No colour was set, and the label is transparent by itself. The pixel counts below depend on
    // that.
    ASSERT_TRUE(label->GetTransparent());
    const auto bitmap = PaintOverBlue(*label, *Panel->GetSurface());
    TCanvas &c = *bitmap->GetCanvas();
    int blue = 0, red = 0, other = 0;
    for (int y = 20; y < 20 + label->GetHeight(); ++y)
        for (int x = 20; x < 20 + label->GetWidth(); ++x) {
            // Each pixel falls into exactly one count: exact blue is background, strong red is
            // text, and the rest, such as blended edges, is other. A background filled by the
            // label would raise other and fail the comparison with blue.
            const TColor p = c.GetPixel(x, y);
            (p == clBlue ? blue : GetRValue(p) > 200 && GetBValue(p) < 80 ? red : other)++;
        }
    EXPECT_GT(red, 20);                    // the text
    EXPECT_GT(blue, 4 * (red + other));    // the rest shows the page behind the label
    EXPECT_EQ(clBlue, c.GetPixel(21, 21)); // a corner outside the turned text
}

TEST_F(TextControlTest, OpaqueTurnedLabelCoversTheBackgroundWithItsColour) {
    auto *label = New<TKPAngleLabel>("Angle1");
    label->SetCaption("WWWW");
    // Giving the label a colour is enough to make it opaque; SetTransparent is not called.
    label->SetColor(clYellow);
    EXPECT_FALSE(label->GetTransparent());
    label->SetAngle(90);
    label->SetBounds(20, 20, label->GetWidth(), label->GetHeight());
    const auto bitmap = PaintOverBlue(*label, *Panel->GetSurface());
    TCanvas &c = *bitmap->GetCanvas();
    int yellow = 0, blue = 0;
    for (int y = 20; y < 20 + label->GetHeight(); ++y)
        for (int x = 20; x < 20 + label->GetWidth(); ++x) {
            yellow += c.GetPixel(x, y) == clYellow;
            blue += c.GetPixel(x, y) == clBlue;
        }
    // The text covers part of the yellow, so only more than half of the area is asked for. The
    // stricter rule is that no blue remains inside the bounds.
    EXPECT_GT(yellow, label->GetWidth() * label->GetHeight() / 2);
    EXPECT_EQ(0, blue);
    // The pixel just outside the corner at 20, 20 is still blue, so the colour does not spill over
    // the label's bounds.
    EXPECT_EQ(clBlue, c.GetPixel(19, 19));
}

// --- Data texts -----------------------------------------------------------------------------------

struct DBTextTest : TextControlTest {
    // The data set gets field definitions but no records, and is not opened. The tests read
    // captions and fields from the definitions or pass values to ApplyMask directly. Text starts
    // without a source, and each test binds it as needed.
    void SetUp() override {
        TextControlTest::SetUp();
        Data = Create<TMemDataSet>(Form);
        Data->SetName("Data");
        // This is the only field whose display label differs from its name, which lets a test tell
        // which of the two a caption uses.
        Data->AddField("Name", TFieldType::ftString, 20)->SetDisplayLabel("Customer name");
        Data->AddField("Count", TFieldType::ftInteger);
        Data->AddField("Price", TFieldType::ftFloat);
        Data->AddField("Paid", TFieldType::ftCurrency);
        Data->AddField("Placed", TFieldType::ftDate);
        Source = Create<TDataSource>(Form);
        Source->SetName("Source");
        Source->SetDataSet(Data);
        Text = New<TKPDBText>("DBText1");
    }
    TMemDataSet *Data = nullptr;
    TDataSource *Source = nullptr;
    TKPDBText *Text = nullptr;
};

TEST_F(DBTextTest, DesignCaptionsDescribeTheSource) {
    Form->SetDesigning(true);
    // With nothing to describe yet, the caption falls back to the control's name.
    EXPECT_EQ("DBText1", Text->GetCaption());
    Text->SetDataSource(Source);
    Text->SetDataField("Name");
    EXPECT_EQ("Customer name", Text->GetCaption());
    Text->SetDataField("Missing");
    EXPECT_EQ("Missing", Text->GetCaption()); // the label falls back, never raises
    // A data text holds either a field or a formula: setting one empties the other, in both
    // directions. A formula is shown in parentheses to tell it from a field.
    Text->SetDataFormula("Price * 2");
    EXPECT_EQ("", Text->GetDataField());
    EXPECT_EQ("(Price * 2)", Text->GetCaption());
    Text->SetDataField("Count");
    EXPECT_EQ("", Text->GetDataFormula());
    EXPECT_EQ("Count", Text->GetCaption());
    // A friendly name takes precedence over the description derived from the field, here "Count".
    Text->SetFriendlyName("Amount");
    EXPECT_EQ("Amount", Text->GetFieldText());
}

TEST_F(DBTextTest, TemplatePlacesTheTextAtTheFirstHash) {
    // The friendly name supplies the text to be placed, so no data source is needed. Only the
    // first hash is filled: "#-#" gives "S-#". A template without a hash is put in front, and an
    // empty one leaves the text alone.
    Text->SetFriendlyName("S");
    const struct {
        const char *Template;
        const char *Caption;
    } cases[] = {{"A#B", "ASB"}, {"Total: ", "Total: S"}, {"#-#", "S-#"}, {"#", "S"}, {"", "S"}};
    for (const auto &k : cases) {
        Text->SetText(k.Template);
        EXPECT_EQ(k.Caption, Text->GetCaption()) << k.Template;
    }
}

TEST_F(DBTextTest, MissingFieldRaisesNamingTheControl) {
    Text->SetDataSource(Source);
    Text->SetDataField("Missing");
    try {
        // Asking for the field itself raises, while the design caption of the same missing field
        // shows just its name. The message carries the control's name and the property, so the
        // user can find the control.
        Text->GetField();
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ("Not found: DBText1.DataField \"Missing\"", e.Message);
    }
    // Field names are looked up without regard to case, so "count" finds "Count".
    Text->SetDataField("count");
    EXPECT_EQ(Data->FindField("Count"), Text->GetField());
    // Without a data source there is nothing to search. The result is null and no error is raised,
    // although a field name is still set.
    Text->SetDataSource(nullptr);
    EXPECT_EQ(nullptr, Text->GetField());
}

TEST_F(DBTextTest, AFreedDataSourceIsForgotten) {
    Text->SetDataSource(Source);
    // The source is freed while the data text still refers to it. The control has to drop its
    // reference by itself, and its data set, reached through the source, goes with it.
    delete Source;
    EXPECT_EQ(nullptr, Text->GetDataSource());
    EXPECT_EQ(nullptr, Text->GetDataSet());
}

// One row of the mask table. Name becomes part of the test's name, so it has to be unique and made
// of letters and digits.
struct TMaskCase {
    const char *Name;
    const char *Field; // the data text's field, for its number format ("" for none)
    const char *Mask;
    TVariant Value;
    const char *Expected;
};

// Joins the data text fixture with a table row, so SetUp builds fresh fields and formats for each
// case.
class DisplayMaskTest : public DBTextTest, public ::testing::WithParamInterface<TMaskCase> {};

TEST_P(DisplayMaskTest, FormatsTheValue) {
    const TMaskCase &k = GetParam();
    // The formats are set in each case but matter only to rows that name the field and have no
    // mask. Price has both an edit format and a precision: 3.5 comes out as "3.500", so the format
    // wins over the precision.
    dynamic_cast<TNumericField *>(Data->FindField("Count"))->SetDisplayFormat("#,##0 pcs");
    dynamic_cast<TNumericField *>(Data->FindField("Price"))->SetEditFormat("0.000");
    dynamic_cast<TFloatField *>(Data->FindField("Price"))->SetPrecision(4);
    Text->SetDataSource(Source);
    Text->SetDataField(k.Field);
    Text->SetDisplayMask(k.Mask);
    // The start text shows that ApplyMask writes its result even when that is empty: a null or
    // unassigned value must give "" and not leave "unchanged" behind.
    std::string text = "unchanged";
    Text->ApplyMask(k.Value, text);
    EXPECT_EQ(k.Expected, text);
}

// The kind of the value decides how a mask is read. The number 42 under "000000" gives "000042",
// while true first becomes the text "True" and then fills the places of the edit mask, giving
// "T-rue". Null and unassigned values come out empty whatever the mask or field. The function at
// the end takes the test names from the rows.
INSTANTIATE_TEST_SUITE_P(
    Table, DisplayMaskTest,
    ::testing::Values(
        // A mask formats numbers as a float format...
        TMaskCase{"IntegerWithMask", "", "#,##0.00", TVariant(1234), "1,234.00"},
        TMaskCase{"Int64WithMask", "", "000000", TVariant(int64_t(42)), "000042"},
        TMaskCase{"DoubleWithMask", "", "0.0", TVariant(2.26), "2.3"},
        TMaskCase{"CurrencyWithMask", "", "#,##0.00", TVariant::Currency(1500.5), "1,500.50"},
        // ... and other values as an edit mask over their text.
        TMaskCase{"TextWithMask", "", "(000) 000-0000;0", TVariant("5551234567"), "(555) 123-4567"},
        TMaskCase{"DateWithMask", "", "00/00/0000;1;_", TVariant::DateTime(EncodeDate(2024, 3, 5)),
                  "05/03/2024"},
        TMaskCase{"BooleanWithMask", "", "L\\-LLL;0", TVariant(true), "T-rue"},
        // Without a mask, a numeric field's own format: the edit format first, else the display one.
        TMaskCase{"DisplayFormat", "Count", "", TVariant(1234), "1,234 pcs"},
        TMaskCase{"EditFormat", "Price", "", TVariant(3.5), "3.500"},
        TMaskCase{"CurrencyField", "Paid", "", TVariant(1234.5), "$1,234.50"},
        TMaskCase{"StringField", "Name", "", TVariant(12.5), "12.5"},
        TMaskCase{"NoField", "", "", TVariant("as is"), "as is"},
        TMaskCase{"Null", "Count", "0.00", TVariant::Null(), ""},
        TMaskCase{"Unassigned", "", "0.00", TVariant(), ""}),
    [](const ::testing::TestParamInfo<TMaskCase> &info) { return std::string(info.param.Name); });

TEST_F(DBTextTest, FloatFieldsWithoutFormatUseTheirPrecision) {
    Text->SetDataSource(Source);
    Text->SetDataField("Price");
    // Precision counts significant digits, not decimals: 3.14159 with a precision of 3 gives
    // "3.14". It applies because Price has neither an edit nor a display format in this test.
    dynamic_cast<TFloatField *>(Data->FindField("Price"))->SetPrecision(3);
    std::string text;
    Text->ApplyMask(TVariant(3.14159), text);
    EXPECT_EQ("3.14", text);
    Text->SetDataField("Count");
    // The value need not match the field's type. Count is an integer field, yet a third is written
    // with its decimals instead of being rounded to 0.
    Text->ApplyMask(TVariant(1.0 / 3.0), text);
    EXPECT_EQ("0.333333333333333", text); // another numeric field: general format, 15 digits
}

// --- Form files -----------------------------------------------------------------------------------

TEST_F(DBTextTest, LeavesRoundTripThroughAFormFile) {
    Form->SetDesigning(true);
    auto *label = New<TKPLabel>("Label1");
    label->SetCaption("Title");
    auto *angle = New<TKPAngleLabel>("Angle1");
    angle->SetAngle(30.5);
    angle->SetAngleBorders(true);
    Text->SetDataSource(Source);
    Text->SetDataField("Count");
    Text->SetText("Count: #");
    // The controls leave the panel before it is deleted, so that they belong to the form and are
    // written as its direct children.
    Text->SetDisplayMask(">L");
    for (TControl *c : std::vector<TControl *>{label, angle, Text})
        c->SetParent(Form);
    delete Panel; // the fixture's panel is no published class
    // Clears the fixture's pointer, which would otherwise still refer to the deleted panel.
    Panel = nullptr;
    const std::string text = ComponentToText(Form);
    // Properties at their default are left out of the file, and so is the formula, which setting
    // the field has emptied.
    for (const char *absent : {"AutoSize", "Transparent", "ParentFont", "DataFormula"})
        EXPECT_TRUE(Lacks(text, absent)) << absent << "\n" << text;
    for (const char *present :
         {"Caption = 'Title'", "Angle = 30.5", "AngleBorders = True", "DataField = 'Count'",
          "DataSource = Source", "Text = 'Count: #'", "DisplayMask = '>L'"})
        EXPECT_TRUE(Contains(text, present)) << present << "\n" << text;
    // The caption of a data text is derived from its field and template, so it is not stored,
    // unlike the caption of a plain label.
    EXPECT_TRUE(Lacks(text, "object DBText1: TKPDBText\n    Caption")) << text;

    // The loaded form has no owner, so the unique_ptr has to free it. Its components are freed
    // with it.
    std::unique_ptr<TComponent> loaded(TextToComponent(text, nullptr));
    auto *angle2 = dynamic_cast<TKPAngleLabel *>(loaded->FindComponent("Angle1"));
    auto *text2 = dynamic_cast<TKPDBText *>(loaded->FindComponent("DBText1"));
    ASSERT_NE(nullptr, angle2);
    ASSERT_NE(nullptr, text2);
    EXPECT_DOUBLE_EQ(30.5, angle2->GetAngle());
    EXPECT_TRUE(angle2->GetAngleBorders());
    // The reference is resolved by name within the loaded form, so it points to the new form's
    // Source and not to the one of the fixture.
    EXPECT_EQ(loaded->FindComponent("Source"), text2->GetDataSource());
    EXPECT_EQ("Count", text2->GetDataField());
    EXPECT_EQ(">L", text2->GetDisplayMask());
    // Writing the loaded form again must give the same text, which also covers the properties not
    // checked one by one above.
    EXPECT_EQ(text, ComponentToText(loaded.get()));
}

} // namespace
} // namespace kp::test
