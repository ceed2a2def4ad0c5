// Memos and data memos: captions from lines, fields and formulas, the breaking of lines at the
// control's width (blanks and TABs, a long word alone, justified paragraphs ending left) and at
// LF, CR LF and CR line ends (also of SQLite text), a fixed-size memo with more lines than fit,
// growth of the band, design texts, a missing field and both leaves through a form file.
#include "ReportTestSupport.h"

#include "engine/KPMemo.h"
#include "foundation/KPMetaVCL.h"
#include "foundation/KPUtils.h"
#include "parser/KPParser.h"
#include "platform/MemDataSet.h"
#include "platform/Streaming.h"
#include "tests/support/KPTestText.h"

#include <limits>
#include <memory>

namespace kp::test {
namespace {

using V = std::vector<std::string>;

// Each test starts with one 100 pixel band for its memos. SetUp must run the base one first,
// because Report and Form are used straight after it. The memo counter starts at 0 for each test,
// which is why tests can expect names such as Memo1.
struct MemoTest : TReportFixture {
    void SetUp() override {
        TReportFixture::SetUp();
        Detail = AddBand(Report, TKPBandType::btDetail, 100, "Detail");
        HostRecords(Report, 1);
    }
    // The memo is owned by Form, but a test may delete it sooner. It gets its parent before its
    // text, so the text is set on a memo that already stands in the band.
    TKPMemo *AddMemo(const std::string &Text) {
        auto *memo = Create<TKPMemo>(Form);
        memo->SetName("Memo" + std::to_string(++Memos));
        memo->SetParent(Detail);
        memo->GetLines()->SetText(Text);
        return memo;
    }
    // What a line of characters measures in the memo's font, character by character.
    static int Width(const std::string &Text, TFont *Font) {
        // The bitmap only lends a canvas to measure with, so one pixel is enough.
        TBitmap bitmap(1, 1);
        bitmap.GetCanvas()->SetFont(Font);
        int width = 0;
        // Widths are summed byte by byte, so the result fits only text of single-byte characters.
        for (char c : Text)
            width += bitmap.GetCanvas()->TextWidth(std::string(1, c));
        return width;
    }
    std::vector<const TKPTextObject *> TextObjects(int Page) const {
        std::vector<const TKPTextObject *> texts;
        // Page counts from 1 as in Texts, while the page list counts from 0. A null page gives an
        // empty list.
        const TKPGraphicSurface *page = Report->GetPages()->GetPages(Page - 1);
        for (int i = 0; page && i < page->GetObjectCount(); ++i)
            if (const auto *text = dynamic_cast<const TKPTextObject *>(page->GetObjects(i)))
                texts.push_back(text);
        return texts;
    }
    TKPBand *Detail = nullptr;
    int Memos = 0;
};

TEST_F(MemoTest, LinesMakeTheCaptionAndPrintALineEach) {
    TKPMemo *memo = AddMemo("");
    memo->GetLines()->Add("A");
    memo->GetLines()->Add("B");
    // Every added line ends in CR LF, the last one too, so the height below is measured with that
    // ending in place.
    EXPECT_EQ("A\r\nB\r\n", memo->GetCaption());
    EXPECT_EQ(185, memo->GetWidth()); // the height follows the text, the width stays
    EXPECT_EQ(MeasureTextLines("A\r\nB\r\n", memo->GetFont(), 185).Y, memo->GetHeight());
    ASSERT_TRUE(Prepare());
    ExpectDump(Dump(), "memo.txt");
    for (const TKPTextObject *text : TextObjects(1))
        EXPECT_EQ(TKPMetaTextFlags(tfUnclipped | tfNoBreak), text->TextFlags);
}

TEST_F(MemoTest, AnEmptyMemoShowsItsNameAtRestAndPrintsNothing) {
    // Blanks and TABs alone count as nothing to see, just like no lines at all.
    TKPMemo *memo = AddMemo(" \t");
    EXPECT_EQ("Memo1", memo->GetCaption()); // nothing to see: the name
    memo->GetLines()->Clear();
    int height = 0;
    // The height has to be caught while printing: afterwards the memo shows its name again and is
    // measured by it, as the last check confirms.
    memo->AfterPrint = [&](TObject *) { height = memo->GetHeight(); };
    ASSERT_TRUE(Prepare());
    // While it prints, the empty memo is as high as one blank, not zero.
    EXPECT_EQ(TextBounds(" ", *memo->GetFont(), 0).Y, height);
    EXPECT_EQ((V{}), Texts(1));
    EXPECT_EQ(MeasureTextLines("Memo1", memo->GetFont(), 185).Y, memo->GetHeight());
}

TEST_F(MemoTest, MeasuringGivesTheWidestLineAndTheHeightOfAll) {
    TFont *font = Form->GetFont();
    const int h = MeasureTextLines("A", font, 100).Y;
    // The limit of 1000 is far wider than the text, so only the CR LF breaks it: the width comes
    // from the longer second line, the height from both.
    EXPECT_EQ((TPoint{Width("abcd", font), 2 * h}), MeasureTextLines("ab\r\nabcd", font, 1000));
    EXPECT_EQ((TPoint{0, 0}), MeasureTextLines("", font, 1000));
}

TEST_F(MemoTest, TheDesignCanvasShowsTheLines) {
    Form->SetDesigning(true);
    TKPMemo *memo = AddMemo("WWWW\r\nWWWW");
    // An opaque white ground leaves the glyphs as the only source of dark pixels.
    memo->SetColor(clWhite);
    memo->SetTransparent(false);
    TBitmap *bitmap = memo->PaintWindow();
    const int h = MeasureTextLines("A", memo->GetFont(), 185).Y;
    int dark[2] = {0, 0};
    // Each line has its own strip of rows, 0 to h - 1 and h to 2h - 1, so two lines drawn over
    // each other would leave the second count at zero.
    for (int line = 0; line < 2; ++line)
        for (int y = line * h; y < (line + 1) * h; ++y)
            for (int x = 0; x < Width("WWWW", memo->GetFont()); ++x)
                dark[line] += GetRValue(bitmap->GetCanvas()->GetPixel(x, y)) < 100;
    EXPECT_GT(dark[0], 10);
    EXPECT_GT(dark[1], 10);
}

struct TWrapCase {
    const char *Text;
    const char *Fits; // the widest run of text the memo's width holds
    TKPTextAlignment Alignment;
    bool WordWrap;
    V Lines;
    // Left empty where a case does not check alignments.
    std::vector<TKPTextAlignment> Alignments;
};

TEST_F(MemoTest, LinesBreakAtTheWidth) {
    using A = TKPTextAlignment;
    // The blank or TAB at a break stays at the end of its line even though it no longer fits: "aaa
    // bbb " is wider than the "aaa bbb" the memo holds. A word wider than the memo gets a line of
    // its own, uncut, and the blank after it is dropped. Without word wrap the text stays whole
    // however narrow the memo is.
    const TWrapCase cases[] = {
        {"aaa bbb ccc", "aaa bbb", A::taLeftJustify, true, {"aaa bbb ", "ccc"}, {}},
        {"a verylongword b", "a b", A::taLeftJustify, true, {"a ", "verylongword", "b"}, {}},
        {"aaa bbb ccc", "aaa", A::taLeftJustify, false, {"aaa bbb ccc"}, {}},
        {"aaa\tbbb", "aaa", A::taLeftJustify, true, {"aaa\t", "bbb"}, {}},
        {"aaa bbb ccc\r\nddd",
         "aaa bbb",
         A::taJustify,
         true,
         {"aaa bbb ", "ccc", "ddd"},
         {A::taJustify, A::taLeftJustify, A::taLeftJustify}},
    };
    for (const TWrapCase &c : cases) {
        SCOPED_TRACE(c.Text);
        TKPMemo *memo = AddMemo("");
        // The width is measured from the memo's own font, so the expected breaks do not hang on
        // one font's metrics.
        memo->SetWidth(Width(c.Fits, memo->GetFont()) + 2);
        memo->SetAlignment(c.Alignment);
        memo->SetWordWrap(c.WordWrap);
        memo->GetLines()->SetText(c.Text);
        ASSERT_TRUE(Prepare());
        EXPECT_EQ(c.Lines, Texts(1));
        const auto texts = TextObjects(1);
        // Both bounds are needed: an empty list checks nothing, and too few printed lines, already
        // reported above, must not be indexed past their end.
        for (size_t i = 0; i < c.Alignments.size() && i < texts.size(); ++i)
            EXPECT_EQ(ToMetaTextAlignment(static_cast<int>(c.Alignments[i])), texts[i]->Alignment) << i;
        // Without this the next case would print this memo's lines as well.
        delete memo;
    }
}

TEST_F(MemoTest, AFixedSizeMemoPrintsTheLinesStartingInsideItInFull) {
    TKPMemo *memo = AddMemo("1\r\n2\r\n3\r\n4\r\n5\r\n6");
    // Automatic sizing goes off first, since otherwise the height would follow the six lines
    // instead of the bounds set below.
    memo->SetAutoSize(false);
    const int h = MeasureTextLines("A", memo->GetFont(), 185).Y;
    // Lines start at 0, h, 2h and 3h. The third start lies inside 3h - 5, the fourth below it.
    memo->SetBounds(0, 0, 185, 3 * h - 5);
    ASSERT_TRUE(Prepare());
    // The third line starts inside and is cut at the bottom edge, unclipped: it prints whole.
    EXPECT_EQ((V{"1", "2", "3"}), Texts(1));
    const auto texts = TextObjects(1);
    ASSERT_EQ(3u, texts.size());
    // 38 is the top margin of the page. The rectangle ends at the memo's edge, 5 pixels short of a
    // full third line.
    EXPECT_EQ(38 + 3 * h - 5, texts[2]->BoundsRect.Bottom);
    EXPECT_EQ(TKPMetaTextFlags(tfUnclipped | tfNoBreak), texts[2]->TextFlags);
}

TEST_F(MemoTest, AnExactMultipleOfTheLineHeightDrawsOneLineOfNoHeightMore) {
    TKPMemo *memo = AddMemo("1\r\n2\r\n3\r\n4\r\n5\r\n6");
    memo->SetAutoSize(false);
    const int h = MeasureTextLines("A", memo->GetFont(), 185).Y;
    // The fourth line starts exactly on the bottom edge, at 3h, and still counts as reached; the
    // fifth, at 4h, does not.
    memo->SetBounds(0, 0, 185, 3 * h);
    std::string drawn;
    // The band's surface is dumped while it prints, so the rows count from the band, without the
    // page margin of 38.
    memo->AfterPrint = [&](TObject *) { drawn = DumpPage(*memo->RequestParentSurface()); };
    ASSERT_TRUE(Prepare());
    // Top and bottom are both 3h: the line is there with no height.
    const std::string last =
        "text 0," + std::to_string(3 * h) + ",185," + std::to_string(3 * h) + " g1 \"4\"\n";
    EXPECT_TRUE(Contains(drawn, last)) << drawn;
    EXPECT_TRUE(Lacks(drawn, "\"5\"")) << drawn;
}

TEST_F(MemoTest, AGrowingMemoGrowsItsBandByAsMuch) {
    Detail->SetAutoSizeDir({TKPAutoSizeDirType::asHeightDir});
    Detail->SetAutoExpand(true);
    TKPMemo *memo = AddMemo("one");
    // Both heights are taken after the first text is set, so only the growth from one line to
    // three is compared.
    const int band = Detail->GetHeight();
    const int before = memo->GetHeight();
    memo->GetLines()->SetText("one\r\ntwo\r\nthree");
    EXPECT_GT(memo->GetHeight(), before);
    EXPECT_EQ(band + memo->GetHeight() - before, Detail->GetHeight());
    EXPECT_EQ(185, memo->GetWidth());
}

// A memo far taller than a page records only the lines a page can show while its band stands
// whole on one page; a band cut across pages keeps every line, each on the page of its slice.
TEST_F(MemoTest, ATallMemoRecordsTheLinesAPageCanShow) {
    Detail->SetAutoSizeDir({TKPAutoSizeDirType::asHeightDir});
    Detail->SetAutoExpand(true);
    constexpr int Lines = 2000;
    std::string text;
    for (int i = 0; i < Lines; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    TKPMemo *memo = AddMemo(text);
    // The quotient is the height of one line. It must be above zero, because it divides the report
    // height below.
    const int h = memo->GetHeight() / Lines;
    ASSERT_GT(h, 0);
    ASSERT_TRUE(Prepare());
    ASSERT_EQ(1, Report->GetPages()->GetPageCount());
    const auto texts = TextObjects(1);
    EXPECT_EQ("line 0", texts.front()->Text);
    // The report is 302 pixels high: its lines and one more, never the 2000.
    EXPECT_LE(texts.size(), size_t(Report->GetHeight() / h + 2));
    // The last recorded line must come within one line of the bottom margin, so recording too few
    // lines fails as well. With lines of 13 pixels that is row 302 - 38 - 13 = 251 or lower.
    EXPECT_GE(texts.back()->BoundsRect.Bottom, Report->GetHeight() - 38 - h);

    // Now the band may be cut across pages, so the same memo has to yield all its lines.
    Detail->SetIntegralHeight(false);
    ASSERT_TRUE(Prepare());
    size_t all = 0;
    for (int page = 1; page <= Report->GetPages()->GetPageCount(); ++page)
        all += TextObjects(page).size();
    // At least, not exactly: a line cut by a page edge may be recorded on both pages.
    EXPECT_GE(all, size_t(Lines));
}

// Replaces the hosted record of the base fixture with a data set of one record, so the base SetUp
// has to run before the report is given its new source.
struct DBMemoTest : MemoTest {
    void SetUp() override {
        MemoTest::SetUp();
        Data = Create<TMemDataSet>(Form);
        Data->SetName("Data");
        Data->AddField("Name", TFieldType::ftString, 20);
        // The label differs from the field name, so a design caption shows which of the two it was
        // taken from.
        Data->AddField("Notes", TFieldType::ftMemo)->SetDisplayLabel("Remarks");
        Data->AddField("Raw", TFieldType::ftMemo);
        // Values follow the order in which the fields were added. Raw holds a bare LF, Notes a CR
        // LF.
        Data->AppendRecord({TVariant("Ann"), TVariant("first\r\nsecond"), TVariant("A\nB")});
        Data->Open();
        Source = Create<TDataSource>(Form);
        Source->SetName("Source");
        Source->SetDataSet(Data);
        Report->SetDataSource(Source);
        Report->OnNeedData = nullptr; // the data set gives the records
        Report->SetExpressionParser(Create<TKPExpressionParser>(Form));
    }
    // Shares its counter with AddMemo, so the numbers run on across both kinds of memo.
    TKPDBMemo *AddDBMemo() {
        auto *memo = Create<TKPDBMemo>(Form);
        memo->SetName("DBMemo" + std::to_string(++Memos));
        memo->SetParent(Detail);
        memo->SetDataSource(Source);
        return memo;
    }
    TMemDataSet *Data = nullptr;
    TDataSource *Source = nullptr;
};

TEST_F(DBMemoTest, FieldsAndFormulasPrintTheirLines) {
    AddDBMemo()->SetDataField("Notes");
    // The formula is evaluated for the record: "Ann" joined to " and Bob".
    AddDBMemo()->SetDataFormula("Name + ' and Bob'");
    AddDBMemo()->SetDataField("Raw");
    ASSERT_TRUE(Prepare());
    EXPECT_EQ((V{"first", "second", "Ann and Bob", "A", "B"}), Texts(1));
}

// Notes as a Linux program stores them (LF), as others do (CR LF, CR), and mixed.
TEST_F(DBMemoTest, EveryKindOfLineEndBreaksALineOnce) {
    // An empty line between two ends is kept, while an end after the last text adds no line: "h\n"
    // gives just "h". LF followed by CR is two ends, so "i\n\rj" has an empty line in the middle.
    const struct {
        const char *Text;
        V Lines;
    } cases[] = {
        {"line one\nline two", {"line one", "line two"}},
        {"a\r\nb", {"a", "b"}},
        {"c\rd", {"c", "d"}},
        {"e\n\nf", {"e", "", "f"}},
        {"g\r\n\r\nh\n", {"g", "", "h"}},
        {"i\n\rj", {"i", "", "j"}},
    };
    // Declared before the database, so it is destroyed after it and the folder outlives the open
    // file.
    TTempFolder temp;
    TCustomerDatabase db(temp.File("notes.sqlite"));
    db.Connection->ExecSQL("CREATE TABLE notes (id INTEGER, body TEXT)");
    // Bound parameters carry the CR and LF characters without any quoting in the SQL, and the ids
    // from 0 keep the records in the order of the cases.
    for (size_t i = 0; i < std::size(cases); ++i)
        db.Connection->ExecSQL("INSERT INTO notes VALUES (:id, :body)",
                               {{"id", TVariant(static_cast<int>(i))}, {"body", TVariant(cases[i].Text)}});
    TDataSource *notes = db.Query("SELECT id, body FROM notes ORDER BY id");
    Report->SetDataSource(notes);
    TKPDBMemo *memo = AddDBMemo();
    memo->SetDataSource(notes);
    memo->SetDataField("body");
    ASSERT_TRUE(Prepare());
    V all;
    for (const auto &k : cases)
        all.insert(all.end(), k.Lines.begin(), k.Lines.end());
    // The lines of all pages are joined before comparing, so it does not matter where the records
    // break across pages.
    V printed;
    for (int page = 1; page <= PageCount(); ++page)
        for (const std::string &text : Texts(page))
            printed.push_back(text);
    EXPECT_EQ(all, printed);
}

TEST_F(DBMemoTest, DesignTextsAndTheSourceThatIsSet) {
    TKPDBMemo *memo = AddDBMemo();
    EXPECT_EQ("DBMemo1", memo->GetCaption());
    // A field shows its display label at rest, a formula its text in parentheses, and a memo with
    // neither its name.
    memo->SetDataField("Notes");
    EXPECT_EQ("Remarks", memo->GetCaption());
    memo->SetDataFormula("Name");
    EXPECT_EQ("", memo->GetDataField()); // one source at a time
    EXPECT_EQ("(Name)", memo->GetCaption());
    memo->SetDataField("Name");
    EXPECT_EQ("", memo->GetDataFormula());
}

TEST_F(DBMemoTest, AMissingFieldEndsThePreparation) {
    // Has to exist before Prepare so that it collects the message.
    TMessageCatcher messages;
    // Setting an unknown field name goes through; it is Prepare that fails, with a single message
    // naming the memo, the property and the value.
    AddDBMemo()->SetDataField("Surname");
    EXPECT_FALSE(Prepare());
    ASSERT_EQ(1u, messages.Messages.size());
    EXPECT_TRUE(Contains(messages.Messages[0], "Not found: DBMemo1.DataField \"Surname\""));
}

TEST_F(DBMemoTest, LeavesRoundTripThroughAFormFile) {
    auto *form = Create<TCustomForm>(nullptr);
    // The form has no owner, so this pointer frees it, and the two memos it owns go with it.
    std::unique_ptr<TComponent> owned(form);
    form->SetName("Sheet");
    auto *memo = Create<TKPMemo>(form);
    memo->SetName("Memo");
    memo->SetParent(form);
    memo->GetLines()->SetText("one\r\ntwo");
    // Both settings must show up in the text, while AutoSize, left untouched, must not.
    memo->SetWordWrap(false);
    memo->SetIntegralHeight(true);
    auto *data = Create<TKPDBMemo>(form);
    data->SetName("Data");
    data->SetParent(form);
    data->SetDataFormula("1 + 2");
    const std::string text = ComponentToText(form);
    for (const char *present :
         {"WordWrap = False", "IntegralHeight = True", "DataFormula = '1 + 2'", "'two'"})
        EXPECT_TRUE(Contains(text, present)) << present << "\n" << text;
    for (const char *absent : {"Behavior", "AutoSize", "Caption"})
        EXPECT_TRUE(Lacks(text, absent)) << absent << "\n" << text;
    std::unique_ptr<TComponent> loaded(TextToComponent(text, nullptr));
    auto *memo2 = dynamic_cast<TKPMemo *>(loaded->FindComponent("Memo"));
    ASSERT_NE(nullptr, memo2);
    EXPECT_EQ(2, memo2->GetLines()->Count());
    EXPECT_FALSE(memo2->GetWordWrap());
    // Writing the loaded form again must give the same text, which also covers the data memo that
    // is not looked at by itself.
    EXPECT_EQ(text, ComponentToText(loaded.get()));
}

} // namespace
} // namespace kp::test

namespace kp::test {
namespace {

// A memo at the int limit of height in a growing band: the page rows stay in range.
TEST_F(MemoTest, AMemoAsHighAsAnIntCanBeReached) {
    Detail->SetAutoSizeDir({TKPAutoSizeDirType::asHeightDir});
    Detail->SetAutoExpand(true);
    TKPMemo *memo = AddMemo("one\r\ntwo");
    // With automatic sizing on, the height would follow the two lines instead of staying at the
    // limit.
    memo->SetAutoSize(false);
    // Adding even one pixel of offset to this height would overflow an int, so rows must be
    // limited before they are summed.
    memo->SetHeight(std::numeric_limits<int>::max());
    ASSERT_TRUE(Report->Prepare());
    // A band that cannot fit any page prints on one, cut to it.
    ASSERT_EQ(1, Report->GetPages()->GetPageCount());
    EXPECT_EQ("one", TextObjects(1).front()->Text);
}

} // namespace
} // namespace kp::test
