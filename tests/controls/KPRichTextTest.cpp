// The rich-text controls: the word parts printed inside the print client rectangle with the
// document's own fonts, colours and alignments, the auto-size to the laid-out height (borders,
// word wrap, trailing empty paragraphs) and the band's growth, an empty control at rest and while
// preparing, the data-bound control over a memory data set, a formula and a SQLite query, a text
// repeated on every record read once, both leaves through a form file, and the design canvas.
#include "controls/KPRichText.h"
#include "engine/KPReportProps.h"
#include "foundation/KPMetaVCL.h"
#include "parser/KPParser.h"
#include "platform/MemDataSet.h"
#include "platform/Streaming.h"
#include "tests/engine/ReportTestSupport.h"
#include "tests/support/KPTestText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kp::test {
namespace {

using V = std::vector<std::string>;

// Tables first, so that the control words after them belong to the body.
std::string Rtf(const std::string &Body) {
    // The empty first entry of the colour table is the default colour, so \cf0 gives the default
    // and \cf1 red. Body must close the groups it opens, because the brace added after it ends the
    // document.
    return "{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fmodern Courier New;}}"
           "{\\colortbl;\\red255\\green0\\blue0;}" +
           Body + "}";
}

TKPMetaColor Meta(TColor Color) {
    return ToMetaColor(Color);
}

// A report with one detail band and one record, so that a control on the band prints once, on page
// 1. The data-bound tests build on it and replace the record source.
struct RichTextTest : TReportFixture {
    void SetUp() override {
        RegisterKPRichTextClasses();
        TReportFixture::SetUp();
        Detail = AddBand(Report, TKPBandType::btDetail, 100, "Detail");
        HostRecords(Report, 1);
    }
    // The number in the name counts on through a test, and tests rely on it: an empty control
    // shows its name, which is RichText1 for the first one. The text comes last, when name, parent
    // and position are already set.
    TKPRichText *AddRichText(const std::string &Text) {
        auto *rich = Create<TKPRichText>(Form);
        rich->SetName("RichText" + std::to_string(++Count));
        rich->SetParent(Detail);
        rich->SetLeft(8);
        rich->GetLines()->SetText(Text);
        return rich;
    }
    // What the controls drew on a page, in drawing order: every object but the band's clip.
    std::vector<const TKPGraphicObject *> Printed(int Page = 1) const {
        std::vector<const TKPGraphicObject *> objects;
        // Page counts from 1, the page list from 0. A missing page gives an empty list through the
        // check in the loop, so a size assertion fails instead of a null pointer being read.
        const TKPGraphicSurface *page = Report->GetPages()->GetPages(Page - 1);
        for (int i = 0; page && i < page->GetObjectCount(); ++i)
            if (const TKPGraphicKind kind = page->GetObjects(i)->GetKind();
                kind != TKPGraphicKind::gkSetClipRect && kind != TKPGraphicKind::gkResetClipRect)
                objects.push_back(page->GetObjects(i));
        return objects;
    }
    // Null for an object that is no text, so callers assert on the result before using it.
    static const TKPTextObject *AsText(const TKPGraphicObject *Object) {
        return dynamic_cast<const TKPTextObject *>(Object);
    }
    // Word counts all elements of the paragraph, blanks and tabs too: in "Bold plain" the word
    // plain is element 2. Both indexes must exist and the element must be a word with at least one
    // part, as neither the pointers nor the cast are checked.
    static const TKPRichWordPart &Part(const TKPRichParser &Parser, int Paragraph, int Word) {
        const TKPRichElement *word = Parser.GetParagraphs(Paragraph)->GetItems(Word);
        return static_cast<const TKPRichWordPart &>(*word->GetItems(0));
    }
    // The height of one line of the default text.
    static int LineHeight() {
        // Measured with the parser itself, so the expected heights follow the fonts of the machine
        // instead of fixed pixel numbers. The width of 1000 leaves "Ag" on one line.
        TKPRichParser parser;
        parser.SetText("Ag");
        parser.Format(1000);
        return parser.GetExtent().Y;
    }

    TKPBand *Detail = nullptr;
    int Count = 0;
};

TEST_F(RichTextTest, PrintsItsWordPartsInsideItsClientRectangle) {
    // Two blanks follow \b0: the first ends the control word, the second is text and becomes a
    // word of its own. The first paragraph therefore prints three parts, and "Red" is the sixth
    // object after the two backgrounds. \qr stands after \par, so it aligns only the second
    // paragraph.
    TKPRichText *rich = AddRichText(Rtf("\\b Bold\\b0  plain\\par\\qr\\cf1\\f1 Red"));
    rich->SetTop(6);
    rich->SetColor(clYellow);
    rich->SetTransparent(false);
    ASSERT_TRUE(Prepare());
    const auto objects = Printed();
    // The control's own background, then the document's window-coloured one and its parts.
    ASSERT_EQ(6u, objects.size()) << Dump();
    EXPECT_EQ(TKPGraphicKind::gkFillRect, objects[0]->GetKind());
    const auto *fill = dynamic_cast<const TKPFillRectObject *>(objects[1]);
    ASSERT_NE(nullptr, fill) << Dump();
    EXPECT_EQ(Meta(clWindow), fill->Brush.GetColor());
    EXPECT_EQ(objects[0]->BoundsRect, fill->BoundsRect); // no borders: client and bounds agree
    EXPECT_EQ(rich->GetWidth(), fill->BoundsRect.Right - fill->BoundsRect.Left);
    EXPECT_EQ(rich->GetHeight(), fill->BoundsRect.Bottom - fill->BoundsRect.Top);
    EXPECT_EQ((V{"Bold", " ", "plain", "Red"}), Texts(1));

    const TKPRichParser &parser = *rich->GetParser();
    const TKPTextObject *bold = AsText(objects[2]);
    const TKPTextObject *red = AsText(objects[5]);
    ASSERT_TRUE(bold && red);
    // The parser places its parts relative to the client rectangle, while printed objects carry
    // page coordinates. The corner of the document's background is the offset between the two.
    EXPECT_EQ(MetaPoint(fill->BoundsRect.Left + Part(parser, 0, 0).Left,
                        fill->BoundsRect.Top + Part(parser, 0, 0).Top),
              bold->Origin);
    EXPECT_EQ(ToMetaFontStyles({TFontStyle::fsBold}), bold->Font.GetStyle());
    EXPECT_EQ("Arial", bold->Font.GetName());
    EXPECT_EQ(Meta(clBlack), bold->Font.GetColor());
    EXPECT_EQ(Meta(clWindow), bold->Brush.GetColor());
    // Right-aligned in the client width, in the table's colour and font.
    EXPECT_EQ(fill->BoundsRect.Right, red->Origin.X + Part(parser, 1, 0).Width);
    EXPECT_EQ(Meta(clRed), red->Font.GetColor());
    EXPECT_EQ("Courier New", red->Font.GetName());
    // The document is one group of its own, after the frame's.
    EXPECT_NE(objects[0]->GroupId, fill->GroupId);
    // Starts at 2 because object 0 is the control's own background and object 1 is the fill
    // compared with.
    for (size_t i = 2; i < objects.size(); ++i)
        EXPECT_EQ(fill->GroupId, objects[i]->GroupId) << i;
}

TEST_F(RichTextTest, TheControlsFontAndAlignmentLeaveTheTextAlone) {
    TKPRichText *rich = AddRichText("Hello");
    const int height = rich->GetHeight();
    EXPECT_EQ(LineHeight(), height);
    rich->GetFont()->SetSize(40);
    rich->SetAlignment(TKPTextAlignment::taCenter);
    // Sets the text once more after the font and alignment have changed, so that a size taken from
    // the control's font of 40 would show up in the height.
    rich->GetLines()->SetText("Hello");
    EXPECT_EQ(height, rich->GetHeight());
    ASSERT_TRUE(Prepare());
    const auto objects = Printed();
    // This control draws no background of its own, so object 0 is the document's fill and object 1
    // the word.
    ASSERT_EQ(2u, objects.size()) << Dump();
    const TKPTextObject *hello = AsText(objects[1]);
    ASSERT_NE(nullptr, hello);
    // Still at the left edge although the control is centred: alignment comes from the document,
    // which sets none.
    EXPECT_EQ(objects[0]->BoundsRect.Left, hello->Origin.X);
    EXPECT_EQ(height, hello->BoundsRect.Bottom - hello->BoundsRect.Top);
}

// A text with the height expected at a width of 60 pixels: Lines times LineHeight() plus Extra.
// "one\par\par two" has two lines with text and 10 pixels for the empty paragraph between them, so
// 2 and 10.
struct TSizeCase {
    const char *Name;
    std::string Text;
    bool WordWrap;
    int Lines; // of the default text, each LineHeight() high; 0 for more than two
    int Extra; // pixels besides the lines
};

TEST_F(RichTextTest, AutoSizeTakesTheLaidOutHeight) {
    const TSizeCase cases[] = {
        {"one line", "Hello", true, 1, 0},
        {"two paragraphs", Rtf("one\\par two"), true, 2, 0},
        {"a trailing empty paragraph adds nothing", Rtf("one\\par two\\par"), true, 2, 0},
        {"an empty paragraph between moves the text down by 10", Rtf("one\\par\\par two"), true, 2, 10},
        {"wrapped at the width", Rtf("aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk"), true, 0, 0},
        {"without word wrap one line a paragraph",
         Rtf("aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk"), false, 1, 0},
        {"an empty text at rest shows the name", "", true, 1, 0},
    };
    const int line = LineHeight();
    for (const TSizeCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TKPRichText *rich = AddRichText("");
        // Width and word wrap are set while the control is still empty, so the text under test is
        // laid out with both already in place.
        rich->SetWidth(60);
        rich->SetWordWrap(c.WordWrap);
        rich->GetLines()->SetText(c.Text);
        // Auto-size changes the height alone. The width stays even without word wrap, where the
        // long line is wider than the control.
        EXPECT_EQ(60, rich->GetWidth());
        if (c.Lines > 0) {
            EXPECT_EQ(c.Lines * line + c.Extra, rich->GetHeight());
        } else {
            // How many lines the wrapped text takes depends on the font's widths, so only a lower
            // bound is checked.
            EXPECT_GT(rich->GetHeight(), 2 * line);
        }
        delete rich;
    }
}

TEST_F(RichTextTest, DrawnTopAndBottomBordersAddTheirWidthAndOnePixel) {
    TKPRichText *rich = AddRichText("Hello");
    const int height = rich->GetHeight();
    TKPBorders *borders = rich->GetBorders();
    borders->SetWidth(2);
    borders->SetFixedTop(true); // drawn whatever the report
    // One border of width 2 adds 2 + 1 = 3 pixels. Top and bottom together add 6 below, and the
    // left border adds nothing to the height.
    EXPECT_EQ(height + 3, rich->GetHeight());
    borders->SetFixedBottom(true);
    borders->SetFixedLeft(true);
    EXPECT_EQ(height + 6, rich->GetHeight());
    // Without auto-size a height stays as it is set, even when text and borders need more than 5
    // pixels.
    rich->SetAutoSize(false);
    rich->SetHeight(5);
    EXPECT_EQ(5, rich->GetHeight());
}

TEST_F(RichTextTest, AGrowingRichTextGrowsItsBand) {
    Detail->SetAutoSizeDir({TKPAutoSizeDirType::asHeightDir});
    Detail->SetAutoExpand(true);
    TKPRichText *rich = AddRichText("one");
    const int band = Detail->GetHeight();
    const int before = rich->GetHeight();
    rich->GetLines()->SetText(Rtf("one\\par two\\par three"));
    EXPECT_EQ(3 * before, rich->GetHeight());
    // The band grows by what the control gained, here two lines, and not merely until the control
    // fits.
    EXPECT_EQ(band + 2 * before, Detail->GetHeight());
}

TEST_F(RichTextTest, AnEmptyRichTextShowsItsNameAtRestAndPrintsOnlyItsBackground) {
    TKPRichText *rich = AddRichText("");
    EXPECT_EQ("", rich->GetCaption());
    // Painting at rest lays out the name in place of the empty text, so the parser holds a
    // document although the caption is empty.
    rich->PaintWindow();
    ASSERT_NE(nullptr, rich->GetParser());
    EXPECT_EQ("RichText1",
              static_cast<const TKPRichWord *>(rich->GetParser()->GetParagraphs(0)->GetItems(0))->GetText());
    EXPECT_EQ(LineHeight(), rich->GetHeight());
    // Auto-sized, the empty document has no height; at a fixed size its background fills it.
    int height = -1;
    // The height while preparing is taken in the event, since the height at rest is that of the
    // name. The starting value of -1 shows up if the event never runs.
    rich->AfterPrint = [&](TObject *) { height = rich->GetHeight(); };
    ASSERT_TRUE(Prepare());
    EXPECT_EQ(0, height);
    EXPECT_EQ((V{}), Texts(1));
    rich->SetAutoSize(false);
    ASSERT_TRUE(Prepare());
    const auto objects = Printed();
    ASSERT_EQ(1u, objects.size()) << Dump();
    EXPECT_EQ(TKPGraphicKind::gkFillRect, objects[0]->GetKind());
    EXPECT_EQ((V{}), Texts(1));
}

TEST_F(RichTextTest, TheDesignCanvasShowsTheDocumentOnTheWindowColour) {
    Form->SetDesigning(true);
    // \par does not end bold, so both lines are bold: the first red, the second in the default
    // colour.
    TKPRichText *rich = AddRichText(Rtf("\\cf1\\b WWWW\\par\\cf0 WWWW"));
    rich->SetColor(clBlue);
    rich->SetTransparent(false);
    TBitmap *bitmap = rich->PaintWindow();
    TCanvas &canvas = *bitmap->GetCanvas();
    // clWindow is a system colour. It is resolved to its RGB value first, as the pixels are
    // compared with it directly.
    const TColor window = ColorToRGB(clWindow);
    // Two lines of equal height, so half the height separates them. Red pixels count only above it
    // and dark ones only below, which checks the order of the lines along with their colours.
    const int line = rich->GetHeight() / 2;
    int red = 0, dark = 0, other = 0;
    for (int y = 0; y < bitmap->GetHeight(); ++y)
        for (int x = 0; x < bitmap->GetWidth(); ++x) {
            const TColor c = canvas.GetPixel(x, y);
            if (c == window)
                continue;
            // Ranges instead of exact colours: blended pixels at the edges of the letters fall
            // into none of the three groups and are ignored.
            if (GetRValue(c) > 200 && GetGValue(c) < 100 && GetBValue(c) < 100)
                red += y < line;
            else if (GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100)
                dark += y >= line;
            else if (GetBValue(c) > 200 && GetRValue(c) < 50 && GetGValue(c) < 50)
                ++other; // the control's own colour
        }
    EXPECT_GT(red, 20);
    EXPECT_GT(dark, 20);
    // The control is opaque and blue, yet no blue may remain, because the document's background
    // covers the whole client area.
    EXPECT_EQ(0, other);
}

TEST_F(RichTextTest, LeavesRoundTripThroughAFormFile) {
    auto *form = Create<TCustomForm>(nullptr);
    // The form has no owner, so this pointer frees it, and with it the two controls it owns.
    std::unique_ptr<TComponent> owned(form);
    form->SetName("Sheet");
    auto *rich = Create<TKPRichText>(form);
    rich->SetName("Rich");
    rich->SetParent(form);
    rich->GetLines()->SetText(Rtf("\\b one\\par two"));
    rich->SetWordWrap(false);
    auto *data = Create<TKPDBRichText>(form);
    data->SetName("Data");
    data->SetParent(form);
    // The quotes belong to the formula, a string constant. The form file doubles them inside its
    // own quotes, hence '''x''' in the text looked for below.
    data->SetDataFormula("'x'");
    const std::string text = ComponentToText(form);
    for (const char *present : {"object Rich: TKPRichText", "object Data: TKPDBRichText", "WordWrap = False",
                                "DataFormula = '''x'''", "\\b one"})
        EXPECT_TRUE(Contains(text, present)) << present << "\n" << text;
    std::unique_ptr<TComponent> loaded(TextToComponent(text, nullptr));
    auto *rich2 = dynamic_cast<TKPRichText *>(loaded->FindComponent("Rich"));
    auto *data2 = dynamic_cast<TKPDBRichText *>(loaded->FindComponent("Data"));
    ASSERT_TRUE(rich2 && data2) << text;
    EXPECT_EQ(rich->GetLines()->GetText(), rich2->GetLines()->GetText());
    EXPECT_FALSE(rich2->GetWordWrap());
    EXPECT_EQ(rich->GetBoundsRect(), rich2->GetBoundsRect());
    EXPECT_EQ("'x'", data2->GetDataFormula());
    // Writing the loaded form again must give the same text, which also covers the stored
    // properties not compared one by one above.
    EXPECT_EQ(text, ComponentToText(loaded.get()));
}

// --- The data-bound rich text -----------------------------------------------------------------

struct DBRichTextTest : RichTextTest {
    void SetUp() override {
        RichTextTest::SetUp();
        // The source must exist before UseRecords, which attaches the data set to it.
        Source = Create<TDataSource>(Form);
        Source->SetName("Source");
        UseRecords({Rtf("\\b Ann\\b0  first"), "Bob\r\nsecond"});
        Report->SetDataSource(Source);
        Report->OnNeedData = nullptr; // the data set gives the records
        Report->SetExpressionParser(Create<TKPExpressionParser>(Form));
    }
    // A new data set of names Ann, Bob, ... with the documents Docs.
    void UseRecords(const V &Docs) {
        // The form owns each data set, so an earlier one stays until the form goes, and Source
        // merely points to the new one. There are three names, and at() throws for a fourth
        // document.
        auto *data = Create<TMemDataSet>(Form);
        data->AddField("Name", TFieldType::ftString, 20);
        data->AddField("Doc", TFieldType::ftMemo)->SetDisplayLabel("Document");
        const V names{"Ann", "Bob", "Cid"};
        for (size_t i = 0; i < Docs.size(); ++i)
            data->AppendRecord({TVariant(names.at(i)), TVariant(Docs[i])});
        data->Open();
        Source->SetDataSet(data);
    }
    TKPDBRichText *AddDBRichText() {
        auto *rich = Create<TKPDBRichText>(Form);
        rich->SetName("DBRichText" + std::to_string(++Count));
        rich->SetParent(Detail);
        rich->SetDataSource(Source);
        return rich;
    }
    TDataSource *Source = nullptr;
};

TEST_F(DBRichTextTest, FieldsAndFormulasPrintTheirDocuments) {
    TKPDBRichText *field = AddDBRichText();
    field->SetDataField("Doc");
    ASSERT_TRUE(Prepare());
    // A plain text's line break is skipped: its lines run together into one word of two parts.
    EXPECT_EQ((V{"Ann", " ", "first", "Bob", "second"}), Texts(1));
    // Removed so that the next run prints the formula's control alone.
    delete field;
    // For the first record this gives {\rtf1 \i Ann}. The blank before the closing quote ends the
    // control word; without it the name would run into it as \iAnn and print nothing.
    AddDBRichText()->SetDataFormula("'{\\rtf1 \\i ' + Name + '}'");
    ASSERT_TRUE(Prepare());
    EXPECT_EQ((V{"Ann", "Bob"}), Texts(1));
}

TEST_F(DBRichTextTest, DesignTextsAndAMissingField) {
    TKPDBRichText *rich = AddDBRichText();
    EXPECT_EQ("DBRichText1", rich->GetCaption());
    rich->SetDataField("Doc");
    // With a field chosen, the caption is the field's display label, not its name.
    EXPECT_EQ("Document", rich->GetCaption());
    rich->SetDataField("Surname");
    TMessageCatcher messages;
    EXPECT_FALSE(Prepare());
    ASSERT_EQ(1u, messages.Messages.size());
    EXPECT_TRUE(Contains(messages.Messages[0], "Not found: DBRichText1.DataField \"Surname\""))
        << messages.Messages[0];
}

TEST_F(DBRichTextTest, TheSameTextOnEveryRecordIsReadOnce) {
    TKPDBRichText *rich = AddDBRichText();
    rich->SetDataFormula("'{\\rtf1 \\b same}'");
    std::vector<const TKPRichElement *> firstParagraphs;
    // Reading a text builds new paragraphs, so the same paragraph on both records shows that the
    // second did not read it again. The pointers are only compared.
    rich->AfterPrint = [&](TObject *) { firstParagraphs.push_back(rich->GetParser()->GetParagraphs(0)); };
    ASSERT_TRUE(Prepare());
    ASSERT_EQ(2u, firstParagraphs.size());
    EXPECT_EQ(firstParagraphs[0], firstParagraphs[1]);
    EXPECT_EQ((V{"same", "same"}), Texts(1));
}

TEST_F(DBRichTextTest, AGrowingRecordPushesTheNextOneDown) {
    Detail->SetAutoSizeDir({TKPAutoSizeDirType::asHeightDir});
    Detail->SetAutoExpand(true);
    Detail->SetHeight(30); // both records on the first page
    UseRecords({Rtf("1\\par 2\\par 3\\par 4\\par 5"), "6"});
    TKPDBRichText *rich = AddDBRichText();
    rich->SetDataField("Doc");
    // Both heights are taken before preparing, as the baseline for the growth checked at the end.
    const int band = Detail->GetHeight();
    const int designed = rich->GetHeight();
    std::vector<int> heights;
    rich->AfterPrint = [&](TObject *) { heights.push_back(rich->GetHeight()); };
    ASSERT_TRUE(Prepare());
    ASSERT_EQ(2u, heights.size());
    EXPECT_EQ(5 * LineHeight(), heights[0]);
    EXPECT_EQ(LineHeight(), heights[1]);
    const auto fills = Bounds(1, TKPGraphicKind::gkFillRect);
    ASSERT_EQ(2u, fills.size()) << Dump();
    // The top is the number after the first comma of the bounds text; stoi stops at the character
    // that follows it.
    const auto top = [](const std::string &Bounds) { return std::stoi(Bounds.substr(Bounds.find(',') + 1)); };
    // The second record starts one grown band below the first. With lines of 15 pixels, a band of
    // 30 and a designed height of 15, that is 30 + 75 - 15 = 90.
    EXPECT_EQ(band + heights[0] - designed, top(fills[1]) - top(fills[0])) << Dump();
}

TEST_F(DBRichTextTest, ASQLiteFieldGivesTheDocuments) {
    // Declared before the database, so it is destroyed after it and the file is no longer in use
    // when the folder goes.
    TTempFolder folder;
    TCustomerDatabase db(folder.File("customers.db"));
    db.AddCustomer(1, "Ann", "Lisbon");
    db.AddCustomer(2, "Bob", "Porto");
    // The query puts each document together from the row. The font table comes first so that \b
    // belongs to the body, and ORDER BY fixes the order of the expected texts.
    TDataSource *source = db.Query(
        "SELECT id, '{\\rtf1{\\fonttbl{\\f0 Arial;}}\\b ' || name || '\\b0  of ' || city || '}' AS doc "
        "FROM customer ORDER BY id");
    Report->SetDataSource(source);
    TKPDBRichText *rich = AddDBRichText();
    rich->SetDataSource(source);
    rich->SetDataField("doc");
    ASSERT_TRUE(Prepare());
    EXPECT_EQ((V{"Ann", " ", "of", " ", "Lisbon", "Bob", " ", "of", " ", "Porto"}), Texts(1));
    const auto objects = Printed();
    // Counts the bold texts: one name per record and nothing after \b0, so 2.
    int bold = 0;
    for (const TKPGraphicObject *object : objects)
        if (const TKPTextObject *text = AsText(object))
            bold += text->Font.GetStyle() == ToMetaFontStyles({TFontStyle::fsBold});
    EXPECT_EQ(2, bold);
    // The source comes from the local database, while the report and the control live on in the
    // fixture. Both let go of it before the database ends.
    Report->SetDataSource(nullptr);
    rich->SetDataSource(nullptr);
}

} // namespace
} // namespace kp::test
