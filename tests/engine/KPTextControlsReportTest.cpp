// Text controls while their report prepares: labels and data texts on a detail band over an
// in-memory data set, their print captions, BeforeText, expressions with display masks over a
// table of field kinds, a missing field, a turned label over a coloured band, and what the
// control base asks of the report (its state, its paper, its chain).
#include "ControlTestSupport.h"
#include "ReportTestSupport.h"

#include "EngineTestUtil.h"
#include "engine/KPMemo.h"
#include "engine/KPReport.h"
#include "engine/KPReportProps.h"
#include "foundation/KPUtils.h"
#include "parser/KPParser.h"
#include "platform/Dialogs.h"
#include "platform/MemDataSet.h"
#include "tests/support/KPTestText.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

namespace kp::test {
namespace {

// The report fixture on A4, with one detail band and a data set of four fields.
struct ReportTextTest : TReportFixture {
    // The base SetUp must run first, because Report and Form come from it. The data set is only
    // given its fields here. It stays closed, and the report has no data source until a test calls
    // AddRecords.
    void SetUp() override {
        TReportFixture::SetUp();
        Report->GetPageSetup()->SetPaperSize(TKPPaperSize::fpA4);
        Band = AddBand(Report, TKPBandType::btDetail, 30, "Detail");
        Data = Create<TMemDataSet>(Form);
        Data->SetName("Data");
        Data->AddField("Name", TFieldType::ftString, 20);
        Data->AddField("Count", TFieldType::ftInteger);
        Data->AddField("Price", TFieldType::ftFloat);
        Data->AddField("Placed", TFieldType::ftDate);
        Source = Create<TDataSource>(Form);
        Source->SetName("Source");
        Source->SetDataSet(Data);
    }

    // Fills the data set with two records, opens it and hands its source to the report, so the
    // detail band prints once for Ann and once for Bob. Controls that read fields still need their
    // own SetDataSource call.
    void AddRecords() {
        Data->AppendRecord(
            {TVariant("Ann"), TVariant(1234), TVariant(2.5), TVariant(EncodeDate(2024, 3, 5))});
        Data->AppendRecord(
            {TVariant("Bob"), TVariant(7), TVariant(0.125), TVariant(EncodeDate(2023, 12, 31))});
        Data->Open();
        Report->SetDataSource(Source);
    }
    // The form is the owner and Parent decides where the control prints. Tests pass the band for
    // controls that repeat per record, or a report to place one directly on it.
    template <typename T> T *New(const std::string &Name, TWinControl *Parent, int Left = 0) {
        auto *c = Create<T>(Form);
        c->SetName(Name);
        c->SetParent(Parent);
        c->SetLeft(Left);
        return c;
    }
    // The texts the first page holds, in order.
    std::vector<std::string> PageTexts() {
        // Reads the stored Text of each text object in page order and skips other objects, such as
        // the pictures of turned labels. Page 0 is used without a check, so call this only after a
        // Prepare that produced a page.
        std::vector<std::string> texts;
        const TKPGraphicSurface *page = Report->GetPages()->GetPages(0);
        for (int i = 0; i < page->GetObjectCount(); ++i)
            if (const auto *text = dynamic_cast<const TKPTextObject *>(page->GetObjects(i)))
                texts.push_back(text->Text);
        return texts;
    }

    // Catches messages during the test, so a failed Prepare can be reported with its reason. It
    // must stay declared before Messages, which is a reference into it and is bound in declaration
    // order.
    TMessageCatcher Caught;
    std::vector<std::string> &Messages = Caught.Messages;
    TKPBand *Band = nullptr;
    TMemDataSet *Data = nullptr;
    TDataSource *Source = nullptr;
};

TEST_F(ReportTextTest, LabelsAndDataTextsPrintTheirCaptionsPerRecord) {
    AddRecords();
    New<TKPLabel>("Title", Band)->SetCaption("Name:");
    auto *text = New<TKPDBText>("NameText", Band, 100);
    text->SetDataSource(Source);
    text->SetDataField("Name");
    // The field's value replaces the hash, so the record of Ann gives "<Ann>".
    text->SetText("<#>");
    ASSERT_TRUE(Report->Prepare()) << (Messages.empty() ? "" : Messages[0]);
    // The order is record by record, and within a record the order in which the controls were
    // created.
    EXPECT_EQ((std::vector<std::string>{"Name:", "<Ann>", "Name:", "<Bob>"}), PageTexts());
    // At rest again, the captions describe the controls.
    EXPECT_EQ(TKPReportState::rsReady, Report->GetReportState());
    // With no record being printed, the field's name fills the same template: "<#>" becomes
    // "<Name>".
    EXPECT_EQ("<Name>", text->GetCaption());
}

// Labels at the int limits, in every alignment and layout, turned labels and memos: their texts are placed in
// 64 bits and clamped, so preparing never overflows (the sanitized test would stop here).
TEST_F(ReportTextTest, LabelsAtTheIntLimitsPrint) {
    // The positions below are chosen so that adding a width or height to them leaves the int
    // range: Left = Max with a width of 40 already does.
    constexpr int Max = std::numeric_limits<int>::max();
    constexpr int Min = std::numeric_limits<int>::min();
    AddRecords();
    int n = 0;
    // Four positions, four alignments and three layouts make 48 labels. The counter n gives each
    // its own name and also varies the size settings.
    for (const TPoint at : {TPoint{Max, 0}, TPoint{Max - 3, Max - 3}, TPoint{Min, 0}, TPoint{0, Min}})
        for (const TKPTextAlignment alignment :
             {TKPTextAlignment::taLeftJustify, TKPTextAlignment::taRightJustify, TKPTextAlignment::taCenter,
              TKPTextAlignment::taJustify})
            for (const TKPTextLayout layout :
                 {TKPTextLayout::tlTop, TKPTextLayout::tlCenter, TKPTextLayout::tlBottom}) {
                auto *label = New<TKPLabel>("Far" + IntToStr(++n), Band);
                label->SetCaption("far");
                label->SetAlignment(alignment);
                label->SetLayout(layout);
                // Even labels size themselves and odd ones keep their bounds. The parity differs
                // between neighbouring layouts, so each layout meets both settings.
                label->SetAutoSize(n % 2 == 0);
                // The layout is the innermost loop, so n % 3 == 0 falls on the tlBottom labels: 3,
                // 6, 9 and so on get the width Max, the others 40.
                label->SetBounds(at.X, at.Y, n % 3 == 0 ? Max : 40, 20);
            }
    // Turned labels and memos take other routes to the page than plain labels, so they get the
    // extreme positions too. The counter runs on, which makes the first two Turned49 and Memo50.
    for (const TPoint at : {TPoint{Max, 0}, TPoint{Max - 3, Max - 3}, TPoint{Min, 0}}) {
        auto *turned = New<TKPAngleLabel>("Turned" + IntToStr(++n), Band);
        turned->SetCaption("turned");
        turned->SetAngle(90);
        turned->SetBounds(at.X, at.Y, 40, 20);
        auto *memo = New<TKPMemo>("Memo" + IntToStr(++n), Band);
        memo->GetLines()->Add("a memo of some words");
        memo->SetBounds(at.X, at.Y, 40, 60);
    }
    New<TKPLabel>("Near", Band)->SetCaption("near");
    ASSERT_TRUE(Report->Prepare()) << (Messages.empty() ? "" : Messages[0]);
    const std::vector<std::string> texts = PageTexts();
    // Where the far texts end up is not checked. What counts is that Prepare gets through them and
    // that an ordinary label on the same band still prints.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "near"), texts.end());
}

TEST_F(ReportTextTest, AnEmptyLabelPrintsNothingAndSizesToOneBlank) {
    AddRecords();
    auto *label = New<TKPLabel>("Empty", Band);
    // Both handlers store the width, so the value left after Prepare is one taken during printing.
    // The start value of -1 cannot be mistaken for a measured width.
    int width = -1;
    label->BeforeText = [&](TObject *, std::string &, bool &) { width = label->GetWidth(); };
    label->AfterPrint = [&](TObject *) { width = label->GetWidth(); };
    ASSERT_TRUE(Report->Prepare());
    EXPECT_EQ(TextBounds(" ", *label->GetFont(), 0).X, width);
    // An empty caption still puts a text object on the page, one for each of the two records.
    EXPECT_EQ((std::vector<std::string>{"", ""}), PageTexts());
    EXPECT_EQ(TextBounds("Empty ", *label->GetFont(), 0).X, label->GetWidth()); // at rest: the name
}

TEST_F(ReportTextTest, BeforeTextShapesOrRefusesThePrint) {
    AddRecords();
    auto *text = New<TKPDBText>("NameText", Band);
    text->SetDataSource(Source);
    text->SetDataField("Name");
    // The text arrives by reference, so a change to it is what prints. The comparison has to come
    // before the "!" is added, or "Bob!" would no longer match. Clearing printIt drops the object
    // altogether, so no empty text is left for Bob.
    text->BeforeText = [](TObject *, std::string &t, bool &printIt) {
        if (t == "Bob")
            printIt = false;
        t += "!";
    };
    ASSERT_TRUE(Report->Prepare());
    EXPECT_EQ((std::vector<std::string>{"Ann!"}), PageTexts());
}

TEST_F(ReportTextTest, AFormulaWithoutDataSourcePrintsEmpty) {
    AddRecords();
    // The parser is set so that its absence cannot explain the empty result. The report has a data
    // source but the text has none, and that alone leaves even a formula without fields
    // unevaluated.
    Report->SetExpressionParser(Create<TKPExpressionParser>(Form));
    auto *text = New<TKPDBText>("Formula", Band);
    text->SetDataFormula("1 + 2");
    ASSERT_TRUE(Report->Prepare());
    EXPECT_EQ((std::vector<std::string>{"", ""}), PageTexts());
}

struct TFormulaCase {
    const char *Formula;
    const char *Mask;
    const char *Expected; // for the record of Ann
};

// Each case becomes one data text on the band, so a single Prepare covers the table. For Ann,
// Price * 2 is 2.5 * 2 = 5, which "0.000" shows as "5.000". The five places of "!>CCCCC;0" hold
// "Ann" at the right end, with two blanks before it.
TEST_F(ReportTextTest, DisplayMasksOverATableOfFieldKinds) {
    AddRecords();
    auto *parser = Create<TKPExpressionParser>(Form);
    Report->SetExpressionParser(parser);
    const TFormulaCase cases[] = {
        {"Count", "#,##0.00", "1,234.00"},          // integer: a float format
        {"Price * 2", "0.000", "5.000"},            // double
        {"Placed", "00/00/0000;1;_", "05/03/2024"}, // date: an edit mask over its text
        {"Name", "!>CCCCC;0", "  Ann"},             // text: filled from the right
        {"Count", "", "1234"},                      // no mask, no field: the value as text
    };
    std::vector<TKPDBText *> texts;
    int left = 0;
    for (const TFormulaCase &k : cases) {
        auto *text = New<TKPDBText>("Text" + std::to_string(texts.size()), Band, left);
        left += 120;
        text->SetDataSource(Source);
        text->SetDataFormula(k.Formula);
        text->SetDisplayMask(k.Mask);
        texts.push_back(text);
    }
    ASSERT_TRUE(Report->Prepare()) << (Messages.empty() ? "" : Messages[0]);
    const std::vector<std::string> printed = PageTexts();
    // Two records of five texts make ten. The first five belong to Ann and line up with the cases
    // by index. Bob's are only counted.
    ASSERT_EQ(2 * std::size(cases), printed.size());
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].Expected, printed[i]) << cases[i].Formula << " " << cases[i].Mask;
}

TEST_F(ReportTextTest, AMissingFieldEndsThePreparationNamingTheControl) {
    AddRecords();
    auto *text = New<TKPDBText>("NameText", Band);
    text->SetDataSource(Source);
    text->SetDataField("Surname");
    // Setting an unknown field name is accepted without complaint. The error appears when the
    // value is needed, and Prepare then returns false after one message instead of letting an
    // exception out.
    EXPECT_FALSE(Report->Prepare());
    ASSERT_EQ(1u, Messages.size());
    EXPECT_TRUE(Contains(Messages[0], "Not found: NameText.DataField \"Surname\"")) << Messages[0];
    // A failed run leaves the report in rsAbout, not in the rsReady of a completed one.
    EXPECT_EQ(TKPReportState::rsAbout, Report->GetReportState());
}

TEST_F(ReportTextTest, TurnedLabelOverAColouredBandShowsTheColour) {
    AddRecords();
    Band->SetColor(clBlue);
    // The band is made taller than the 30 of SetUp to give the turned text of size 20 some room.
    Band->SetHeight(120);
    auto *label = New<TKPAngleLabel>("Turned", Band, 20);
    label->SetCaption("WWWW");
    label->GetFont()->SetColor(clRed);
    label->GetFont()->SetSize(20);
    label->SetAngle(30);
    label->SetTransparent(true);
    ASSERT_TRUE(Report->Prepare());
    TKPGraphicSurface *page = Report->GetPages()->GetPages(0);
    // The bitmap has the size of the page, so page coordinates can be used directly as pixel
    // positions below.
    TBitmap bitmap(page->Width, page->Height);
    page->PaintTo(*bitmap.GetCanvas(), Rect(0, 0, page->Width, page->Height));
    const TKPImageObject *image = nullptr;
    // The loop stops at the first picture, so one printed label is examined.
    for (int i = 0; i < page->GetObjectCount() && !image; ++i)
        image = dynamic_cast<const TKPImageObject *>(page->GetObjects(i));
    ASSERT_NE(nullptr, image);
    int blue = 0, red = 0;
    const TKPMetaRect &box = image->BoundsRect;
    for (int y = box.Top; y < box.Bottom; ++y)
        for (int x = box.Left; x < box.Right; ++x) {
            const TColor p = bitmap.GetCanvas()->GetPixel(x, y);
            // Blue has to match exactly, because it is the untouched band. Red is matched within
            // limits, above 200 red and below 80 blue, so that slightly blended text pixels count
            // too.
            blue += p == clBlue;
            red += GetRValue(p) > 200 && GetBValue(p) < 80;
        }
    EXPECT_GT(red, 20);
    EXPECT_GT(blue, 2 * red); // the band's colour shows around the turned text
}

TEST_F(ReportTextTest, PaintingDoesNothingWhileTheReportPrepares) {
    Form->SetDesigning(true);
    auto *label = New<TKPLabel>("Label1", Band);
    label->SetColor(clYellow);
    TColor during = clNone;
    // AfterPrint runs inside Prepare, which makes it the place to ask for a painting while the
    // report is still busy. The same pixel is read again once Prepare has returned, and then shows
    // the label's colour.
    label->AfterPrint = [&](TObject *) {
        TBitmap *bitmap = label->PaintWindow();
        during = bitmap->GetCanvas()->GetPixel(2, 2);
    };
    ASSERT_TRUE(Report->Prepare());
    EXPECT_NE(clYellow, during);
    EXPECT_EQ(clYellow, label->PaintWindow()->GetCanvas()->GetPixel(2, 2));
}

TEST_F(ReportTextTest, PaperChangesResizeTheReport) {
    Report->GetPageSetup()->SetPaperSize(TKPPaperSize::fpA5);
    // Paper sizes are millimetres turned into pixels at 96 to the inch: 148 * 96 / 25.4 = 559.37
    // gives 559, and 210 gives 794. Landscape swaps the sides, so the width becomes 794.
    EXPECT_EQ(Round(148 * 96 / 25.4), Report->GetWidth());
    EXPECT_EQ(Round(210 * 96 / 25.4), Report->GetHeight());
    Report->GetPageSetup()->SetOrientation(TKPPageOrientation::poLandscape);
    EXPECT_EQ(Round(210 * 96 / 25.4), Report->GetWidth());
}

TEST_F(ReportTextTest, MasterReportIsTheFirstOfTheChain) {
    auto *second = Create<TKPReport>(Form);
    auto *third = Create<TKPReport>(Form);
    Report->SetNextReport(second);
    second->SetNextReport(third);
    auto *label = New<TKPLabel>("Label1", third);
    EXPECT_EQ(third, label->FindParentReport());
    // The label's own report is the third, but the master is found by going back along the chain
    // to the report that no other one names as its next.
    EXPECT_EQ(Report, label->GetMasterReport());
    // Borders follow the master's print quality.
    label->GetBorders()->SetSides(TKPBorderSides::sdAll);
    EXPECT_TRUE(label->GetBorders()->CanDrawLeft());
    // The quality is changed on the first report only, yet the border of a label on the third
    // reacts. Sides set through SetSides are not drawn under pqFixedOnly.
    Report->SetPrintQuality(TKPPrintQuality::pqFixedOnly);
    EXPECT_FALSE(label->GetBorders()->CanDrawLeft());
}

} // namespace
} // namespace kp::test
