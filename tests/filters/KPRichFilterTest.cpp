// The RTF filter: texts as positioned paragraph frames, drawing objects, pictures as metafiles of
// 8-bit bitmaps, pages, fonts, clips, the escaping of texts and runs that fail. Every document is
// read back by the strict reader of RTFTestSupport.h, and its texts by unrtf too.
#include "filters/KPRichFilter.h"
#include "foundation/KPConsts.h"
#include "platform/Streaming.h"
#include "tests/filters/RTFTestSupport.h"
#include "tests/support/KPTestText.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kp {
namespace {

using namespace kp::test;

// Saves small pages as RTF and checks both the raw bytes and the document that a strict reader
// makes of them. In the fixture's tests AddPage puts a page into the store, the test draws on it,
// and Save runs the filter, keeps the file's bytes in Rtf and returns the parsed document.
// LineWith and the searches in Rtf therefore need a Save before them. Pages are drawn in pixels
// and written in twips at 15 to the pixel, so 10 pixels become 150.
class RichFilter : public ::testing::Test {
protected:
    void SetUp() override {
        Filter.SetShowProgress(false);
        Filter.SetFileName(Folder.File("rep.rtf"));
    }

    // The default size of 794 by 1123 pixels is written as paper of 11910 by 16845 twips. The page
    // is in the store before anything is drawn, so a test goes on drawing through the reference
    // until it saves.
    TKPGraphicSurface &AddPage(int Width = 794, int Height = 1123) {
        TKPGraphicSurface *page = TextPage(Width, Height);
        Owned.Store.Add(page);
        return *page;
    }
    // Saves the store and reads the document back; a document the reader refuses fails the test.
    TRtfDocument Save() {
        // The run goes from page 1 to the last one, which -1 stands for. With false the call
        // returns when the file is written, so the next line can read it at once.
        FilterPages(&Owned.Store, &Filter, 1, -1, false);
        Rtf = ReadFileBytes(Path());
        TRtfDocument doc = ReadRtf(Rtf);
        // ASSERT cannot be used in a function that returns a value, so after a refused document
        // the test goes on with whatever was read.
        EXPECT_EQ(doc.Error, "") << Rtf;
        return doc;
    }
    std::string Path() const { return Folder.File("rep.rtf"); }
    // The line of the document that holds Text, without its line end.
    std::string LineWith(const std::string &Text) const {
        std::istringstream lines(Rtf);
        // The document's lines end in a carriage return and a line feed: getline takes off the
        // line feed and the substr below the carriage return. The first match wins, so Text has to
        // be something that no earlier line holds. An empty result means that no line has it.
        for (std::string line; std::getline(lines, line);)
            if (line.find(Text) != std::string::npos)
                return line.substr(0, line.size() - 1);
        return {};
    }

    TTempFolder Folder;
    TOwnedStore Owned;
    TKPRichFilter Filter{nullptr};
    std::string Rtf;
};

TEST_F(RichFilter, TwoPagesOfOneBoldTextEach) {
    for (const char *text : {"First", "Second"}) {
        TKPGraphicSurface &page = AddPage();
        page.GetFont()->SetStyle({TFontStyle::fsBold});
        AddText(page, 10, 10, 100, 30, text);
    }
    const TRtfDocument doc = Save();
    // Both pages use the same font, and the table still holds it once.
    EXPECT_EQ(doc.Fonts, std::vector<std::string>{"Arial"});
    EXPECT_EQ(LineWith("\\fonttbl"), "{\\fonttbl{");
    EXPECT_EQ(LineWith("\\fnil"), "\\f0\\fnil\\fcharset0 Arial;");
    // 90 pixels wide: Trunc(94.5) = 94, so the frame is 5 pixels wider.
    // The page's white brush behind the black text: colours 1 and 2.
    EXPECT_EQ(doc.Colors, (std::vector<uint32_t>{0xFFFFFFFFu, 0x000000u, 0xFFFFFFu}));
    // The box runs from 10 to 100, so the width is 90 + 5 = 95 pixels, or 1425 twips. Its height
    // of 20 pixels gives 300, written negative because RTF reads a negative absh as an exact
    // height. The size in fs counts half points, so fs20 is 10 points.
    EXPECT_EQ(LineWith("\\pard\\plain\\absw"),
              "\\pard\\plain\\absw1425\\absh-300\\rin-1000\\pvpg\\posy150\\phpg\\posx150"
              "{\\*\\flyanchor2\\flypage1}\\ql{\\f0\\fs20\\cf1\\cb2\\chcbpat2\\b First\\b0}\\par\\pard");
    EXPECT_TRUE(Contains(Rtf, "\\par\\pard\r\n}}\r\n\\par\\page\\pard\\plain\\par\r\n{\\shp"));
    EXPECT_EQ(doc.Pages, 2);
    const TRtfParagraph *second = doc.FrameWithText("Second");
    ASSERT_NE(second, nullptr);
    // The anchor names the page its frame belongs to, so it has to count up with the pages.
    EXPECT_EQ(second->Value("flypage"), 2);
    const std::string start = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1046\r\n{\\fonttbl{\r\n";
    EXPECT_EQ(Rtf.substr(0, start.size()), start);
    // The ending has seven characters: four for the par word, the closing brace and the two of the
    // line end.
    EXPECT_EQ(Rtf.substr(Rtf.size() - 7), "\\par}\r\n");
    // The colour table opens with a semicolon, which is an empty entry 0 for the automatic colour.
    // That is why black is colour 1 and white colour 2 in the frame above, and why the reader
    // reports an extra first entry.
    EXPECT_TRUE(Contains(
        Rtf, "}}\r\n{\\colortbl;\\red0\\green0\\blue0;\\red255\\green255\\blue255;}\r\n\\paperw11910\r\n"
             "\\paperh16845\r\n\\viewkind1\r\n\\margl0\\margt0\\margr0\\margb0\r\n"));
    // A second, independent reader has to find the texts too, so a mistake shared by the filter
    // and the strict reader does not pass unseen.
    const std::string text = UnrtfText(Path());
    EXPECT_TRUE(Contains(text, "First")) << text;
    EXPECT_TRUE(Contains(text, "Second")) << text;
}

TEST_F(RichFilter, TextsAreEscapedAndReadBackAsWritten) {
    // One text for each way of writing a character: RTF's own syntax characters, characters of
    // code page 1252, characters outside it with one beyond 16 bits, and a tab.
    const std::string texts[] = {"a{b}c\\d", "caf\xC3\xA9 \xE2\x82\xAC", "\xCE\xBB\xCF\x80 \xF0\x9F\x98\x80",
                                 "tab\there"};
    TKPGraphicSurface &page = AddPage();
    int top = 10;
    for (const std::string &text : texts) {
        AddText(page, 10, top, 300, top + 20, text);
        top += 30;
    }
    const TRtfDocument doc = Save();
    for (const std::string &text : texts)
        EXPECT_NE(doc.FrameWithText(text), nullptr) << text;
    // The space in front ends the control word before the text and is not part of the text.
    EXPECT_TRUE(Contains(Rtf, " a\\{b\\}c\\\\d}"));
    // Both characters are in code page 1252, which the header declares, so each is a single byte
    // in hexadecimal: e9 for the accented e and 80 for the euro sign.
    EXPECT_TRUE(Contains(Rtf, " caf\\'e9 \\'80}"));
    // RTF takes the number after u as a signed 16-bit value. The last character, U+1F600, is the
    // surrogate pair D83D DE00, and 55357 - 65536 = -10179 while 56832 - 65536 = -8704. The
    // question mark after each number is what a reader without Unicode shows instead.
    EXPECT_TRUE(Contains(Rtf, " \\u955?\\u960? \\u-10179?\\u-8704?}"));
    const std::string text = UnrtfText(Path());
    EXPECT_TRUE(Contains(text, "a{b}c\\d")) << text;
}

TEST_F(RichFilter, FramesWidenOnTheSideTheirTextRunsTo) {
    TKPGraphicSurface &page = AddPage();
    // The last argument sets the alignment: 2 is right, 3 centred and 4 justified. All three boxes
    // are 90 pixels wide, so each of these frames could gain 5.
    AddText(page, 100, 10, 190, 30, "right", 2);
    AddText(page, 100, 40, 190, 60, "centre", 3);
    AddText(page, 100, 70, 190, 90, "justified text", 4);
    const TRtfDocument doc = Save();
    const TRtfParagraph *right = doc.FrameWithText("right");
    ASSERT_NE(right, nullptr);
    // A right-aligned text keeps its right edge, so all 5 extra pixels go to the left and the
    // frame starts at 95 instead of 100.
    EXPECT_EQ(right->Value("posx"), 95 * 15);
    EXPECT_EQ(right->Value("absw"), 95 * 15);
    // The negative indent is on the side the text runs to: lin here, rin for the left-aligned text
    // of the first test, both for a centred text and neither for a justified one.
    EXPECT_EQ(right->Value("lin"), -1000);
    EXPECT_FALSE(right->Has("rin"));
    EXPECT_TRUE(right->Has("qr"));
    const TRtfParagraph *centre = doc.FrameWithText("centre");
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(centre->Value("posx"), 98 * 15); // d = 5: 2 to the left, 3 to the right
    EXPECT_EQ(centre->Value("absw"), 95 * 15);
    EXPECT_TRUE(centre->Has("lin") && centre->Has("rin") && centre->Has("qc"));
    EXPECT_NE(LineWith("justified"), "");
    EXPECT_TRUE(Contains(Rtf, "\\qj{\\f0\\fs20\\cf1\\cb2\\chcbpat2 justified text\\line}\\par\\pard"));
    // The line word written after a justified text comes back from the reader as a newline, so the
    // text to look for ends in one.
    const TRtfParagraph *justified = doc.FrameWithText("justified text\n");
    ASSERT_NE(justified, nullptr);
    EXPECT_FALSE(justified->Has("lin") || justified->Has("rin"));
}

TEST_F(RichFilter, DrawingObjectsCarryTheirPensBrushesAndPoints) {
    TKPGraphicSurface &page = AddPage();
    // A pixel has no drawing object of its own in the file: it becomes a rectangle of 15 by 15
    // twips without an outline, filled with the pixel's colour.
    page.SetPixels(7, 8, RGB(1, 2, 3));
    page.GetPen()->SetColor(RGB(10, 20, 30));
    page.GetPen()->SetWidth(2);
    page.GetBrush()->SetColor(RGB(40, 50, 60));
    page.GetBrush()->SetStyle(TBrushStyle::bsCross);
    page.Rectangle(10, 20, 110, 70);
    page.GetPen()->SetStyle(TPenStyle::psDash);
    // Drawn from right to left on purpose, from x 300 to x 200, so that the sign of the width is
    // tested.
    page.MoveTo(300, 100);
    page.LineTo(200, 150);
    page.GetBrush()->SetStyle(TBrushStyle::bsSolid);
    page.FillRect(Rect(5, 400, 50, 420));
    page.GetPen()->SetStyle(TPenStyle::psClear);
    page.Ellipse(500, 500, 540, 530);
    page.GetPen()->SetStyle(TPenStyle::psInsideFrame);
    page.Polygon({TPoint{600, 600}, TPoint{640, 600}, TPoint{620, 630}}, 2);
    page.GetPen()->SetStyle(TPenStyle::psDot);
    page.Polyline({TPoint{700, 700}, TPoint{740, 720}}, 1);
    const TRtfDocument doc = Save();
    ASSERT_EQ(doc.DrawingObjects.size(), 7u);
    // The backslash that ends the searched text stops it from matching a longer number that starts
    // with 1. The same goes for the search for dpline below, which would otherwise find the line
    // styles as well.
    EXPECT_EQ(LineWith("dpfillbgcr1\\"),
              "{\\*\\do\\dobxpage\\dobypage\\dprect\\dpx105\\dpy120\\dpxsize15\\dpysize15"
              "\\dplinehollow\\dpfillpat1\\dpfillbgcr1\\dpfillbgcg2\\dpfillbgcb3}");
    // The pen's width is scaled like the positions, so 2 pixels give dplinew30. The box of 100 by
    // 50 pixels gives 1500 by 750.
    EXPECT_EQ(LineWith("\\dpx150\\dpy300"),
              "{\\*\\do\\dobxpage\\dobypage\\dprect\\dpx150\\dpy300\\dpxsize1500"
              "\\dpysize750\\dplinesolid\\dplinecor10\\dplinecog20\\dplinecob30"
              "\\dplinew30\\dpfillpat18\\dpfillbgcr40\\dpfillbgcg50\\dpfillbgcb60}");
    // A line drawn leftwards has a negative width.
    EXPECT_EQ(LineWith("\\dpline\\"),
              "{\\*\\do\\dobxpage\\dobypage\\dpline\\dpx4500\\dpy1500\\dpxsize-1500"
              "\\dpysize750\\dplinedash\\dplinecor10\\dplinecog20\\dplinecob30\\dplinew30}");
    // The pen is still dashed and 2 wide at this point, but a filled rectangle has no outline, so
    // the line is hollow with width 0. Only the brush counts.
    EXPECT_EQ(LineWith("\\dpy6000"),
              "{\\*\\do\\dobxpage\\dobypage\\dprect\\dpx75\\dpy6000\\dpxsize675\\dpysize300"
              "\\dplinehollow\\dplinew0\\dpfillpat1\\dpfillbgcr40\\dpfillbgcg50\\dpfillbgcb60}");
    // A clear pen gives a hollow line and still writes its colour.
    EXPECT_TRUE(Contains(LineWith("\\dpellipse"), "\\dplinehollow\\dplinecor10"));
    // The points count from the shape's own corner, with one pixel added: 600,600 becomes 15,15
    // and 640,600 becomes 40 x 15 + 15 = 615 and 15. The inside-frame pen is written as a solid
    // line.
    EXPECT_TRUE(Contains(LineWith("\\dppolygon"),
                         "\\dppolycount3\\dpptx15\\dppty15\\dpptx615\\dppty15\\dpptx315"
                         "\\dppty465\\dplinesolid"))
        << LineWith("\\dppolygon");
    EXPECT_TRUE(
        Contains(LineWith("\\dppolyline"), "\\dppolycount2\\dpptx15\\dppty15\\dpptx615\\dppty315\\dplinedot"))
        << LineWith("\\dppolyline");
    // The brush is solid when the polyline is drawn, but an open line must not be filled.
    EXPECT_TRUE(Lacks(LineWith("\\dppolyline"), "\\dpfill"));
}

TEST_F(RichFilter, TextsCarryTheirColoursFromOneTable) {
    TKPGraphicSurface &page = AddPage();
    page.GetBrush()->SetStyle(TBrushStyle::bsClear);
    page.GetFont()->SetColor(clRed);
    AddText(page, 10, 10, 100, 30, "red");
    page.GetFont()->SetColor(RGB(0, 128, 255));
    AddText(page, 10, 40, 100, 60, "sky");
    page.GetBrush()->SetStyle(TBrushStyle::bsSolid);
    page.GetBrush()->SetColor(RGB(1, 2, 3));
    page.GetFont()->SetColor(clRed);
    AddText(page, 10, 70, 100, 90, "on dark");
    const TRtfDocument doc = Save();
    // Colours enter the table in the order of their first use and only once: the third text is red
    // again and refers back to entry 1. The reader gives them as red, green, blue from the high
    // byte down.
    EXPECT_EQ(doc.Colors, (std::vector<uint32_t>{0xFFFFFFFFu, 0xFF0000u, 0x0080FFu, 0x010203u}));
    const struct {
        const char *Text;
        int Fore;
        int Back;
    } cases[] = {{"red", 1, INT_MIN}, {"sky", 2, INT_MIN}, {"on dark", 1, 3}};
    for (const auto &c : cases) {
        const TRtfParagraph *frame = doc.FrameWithText(c.Text);
        ASSERT_NE(frame, nullptr) << c.Text;
        EXPECT_EQ(frame->Value("cf"), c.Fore) << c.Text;
        // A text drawn with a clear brush has no cb word at all, and for a missing word the reader
        // returns INT64_MIN. INT_MIN in the table above only marks those cases.
        EXPECT_EQ(frame->Value("cb"), c.Back == INT_MIN ? INT64_MIN : c.Back) << c.Text;
    }
    // The text boxes have no fill of their own; the background is a shape just under its text.
    EXPECT_TRUE(Contains(LineWith("red}"), "{\\sp{\\sn fFilled}{\\sv 0}}"));
    // The fill colour is one decimal number with red in the lowest byte: 1 + 2 x 256 + 3 x 65536 =
    // 197121. Its order number 4 is one below the 5 of the text it belongs to.
    EXPECT_TRUE(Contains(Rtf,
                         "\\shpz4{\\sp{\\sn shapeType}{\\sv 1}}{\\sp{\\sn posrelh}{\\sv 1}}{\\sp{\\sn "
                         "posrelv}{\\sv 1}}{\\sp{\\sn fLine}{\\sv 0}}{\\sp{\\sn fFilled}{\\sv 1}}{\\sp{\\sn "
                         "fillColor}{\\sv 197121}}}}"));
    EXPECT_TRUE(Contains(LineWith("on dark}"), "\\shpz5{"));
}

// A text whose box is tighter than its line keeps the line's full height: an exact height cuts
// the descenders.
TEST_F(RichFilter, ATightTextKeepsItsFullLineHeight) {
    TKPGraphicSurface &page = AddPage();
    page.GetFont()->SetSize(20);
    AddText(page, 10, 10, 200, 15, "gjpq");
    // The bitmap is there only for its canvas, which measures the line with the same font as the
    // page.
    TBitmap measure(1, 1);
    measure.GetCanvas()->GetFont()->Assign(page.GetFont());
    const int line = measure.GetCanvas()->TextHeight("Ag");
    // The box is 5 pixels high. If the line were no higher than that, the test would prove
    // nothing.
    ASSERT_GT(line, 5);
    const TRtfDocument doc = Save();
    const TRtfParagraph *frame = doc.FrameWithText("gjpq");
    ASSERT_NE(frame, nullptr);
    // The frame takes the height of the line, not the 5 pixels of the box, which would give -75.
    EXPECT_EQ(frame->Value("absh"), -15 * line);
    // 190 pixels and 10 more (Trunc(199.5) - 190 + 1).
    EXPECT_TRUE(Contains(LineWith("gjpq"), "\\shpleft150\\shptop150\\shpright3150\\shpbottom" +
                                               std::to_string(150 + 15 * line) + "\\"));
}

// The file holds the page's objects sorted by place; the shapes' order keeps the order the page
// draws them in, and a polygon's shape runs through every point back to the first.
TEST_F(RichFilter, ShapesKeepThePagesDrawingOrderAndEveryPoint) {
    TKPGraphicSurface &page = AddPage();
    page.GetBrush()->SetColor(clYellow);
    page.FillRect(Rect(10, 50, 200, 100));
    page.GetBrush()->SetStyle(TBrushStyle::bsClear);
    AddText(page, 20, 40, 150, 60, "over");
    page.Polygon({TPoint{300, 300}, TPoint{340, 300}, TPoint{320, 330}}, 2);
    page.Polyline({TPoint{400, 400}, TPoint{440, 420}, TPoint{400, 440}}, 2);
    Save();
    // The shapes drawn take the numbers 1, 3, 5 and 7 in turn. The number just below a text's own
    // is the one its background uses when it has one, so the text here is 3 as the second object.
    const size_t text = Rtf.find("\\shpz3{");
    const size_t fill = Rtf.find("\\shpz1{");
    ASSERT_NE(text, std::string::npos);
    ASSERT_NE(fill, std::string::npos);
    EXPECT_LT(text, fill); // the text stands higher on the page, the fill lies under it
    // The points are in twips from the polygon's top left corner: 340,300 is 40 pixels to the
    // right and gives (600,0), and 320,330 gives (300,450). The first point is repeated at the
    // end, so three corners make four points. The second list has a 1 for each of the three sides.
    EXPECT_TRUE(Contains(LineWith("\\shpz5{"),
                         "{\\sp{\\sn pVerticies}{\\sv 8;4;(0,0);(600,0);(300,450);(0,0)}}"
                         "{\\sp{\\sn pSegmentInfo}{\\sv 2;6;16384;1;1;1;24577;32768}}"));
    // The polyline has its three points and no fourth, and a 1 for each of its two sides. The
    // entry 24577 of the polygon's list must not appear, since the line stays open.
    EXPECT_TRUE(Contains(LineWith("\\shpz7{"), "{\\sp{\\sn pVerticies}{\\sv 8;3;(0,0);(600,300);(0,600)}}"
                                               "{\\sp{\\sn pSegmentInfo}{\\sv 2;4;16384;1;1;32768}}"));
}

TEST(RichFilterWords, PenStylesAndFillPatterns) {
    const std::pair<TPenStyle, const char *> pens[] = {
        {TPenStyle::psSolid, "\\dplinesolid"},       {TPenStyle::psDash, "\\dplinedash"},
        {TPenStyle::psDot, "\\dplinedot"},           {TPenStyle::psDashDot, "\\dplinedado"},
        {TPenStyle::psDashDotDot, "\\dplinedadodo"}, {TPenStyle::psClear, "\\dplinehollow"},
        {TPenStyle::psInsideFrame, "\\dplinesolid"}};
    const std::pair<TBrushStyle, int> brushes[] = {
        {TBrushStyle::bsSolid, 1},     {TBrushStyle::bsClear, 0},      {TBrushStyle::bsHorizontal, 14},
        {TBrushStyle::bsVertical, 15}, {TBrushStyle::bsFDiagonal, 16}, {TBrushStyle::bsBDiagonal, 17},
        {TBrushStyle::bsCross, 18},    {TBrushStyle::bsDiagCross, 19}};
    TTempFolder folder;
    TOwnedStore owned;
    TKPGraphicSurface *page = TextPage();
    int y = 10;
    // Each rectangle is placed 10 pixels below the one before. The file is sorted by place, so
    // only this keeps the drawing objects in the order of the two tables, which the checks by
    // index rely on.
    for (const auto &[pen, word] : pens) {
        page->GetPen()->SetStyle(pen);
        page->Rectangle(10, y, 20, y + 5);
        y += 10;
    }
    for (const auto &[brush, word] : brushes) {
        page->GetBrush()->SetStyle(brush);
        page->Rectangle(10, y, 20, y + 5);
        y += 10;
    }
    owned.Store.Add(page);
    TKPRichFilter filter(nullptr);
    filter.SetShowProgress(false);
    filter.SetFileName(folder.File("words.rtf"));
    FilterPages(&owned.Store, &filter, 1, -1, false);
    const TRtfDocument doc = ReadRtf(ReadFileBytes(folder.File("words.rtf")));
    // The loops below index the list without further checks, so the count has to be right first.
    ASSERT_EQ(doc.DrawingObjects.size(), std::size(pens) + std::size(brushes));
    // The reader keeps its words without the backslash, so the + 1 steps over the one in the
    // table.
    for (size_t i = 0; i < std::size(pens); ++i)
        EXPECT_TRUE(doc.DrawingObjects[i].Has(pens[i].second + 1)) << pens[i].second;
    for (size_t i = 0; i < std::size(brushes); ++i)
        EXPECT_EQ(doc.DrawingObjects[std::size(pens) + i].Value("dpfillpat"), brushes[i].second);
}

TEST_F(RichFilter, ObjectsAreWrittenFromTheTopDownThenLeftToRight) {
    TKPGraphicSurface &page = AddPage();
    // The texts are drawn in an order that is neither the sorted one nor its reverse. A and A2
    // share the top 10 and are then ordered by their left sides, 100 before 300.
    AddText(page, 300, 50, 400, 70, "C");
    AddText(page, 100, 10, 200, 30, "A");
    AddText(page, 100, 50, 200, 70, "B");
    AddText(page, 300, 10, 400, 30, "A2");
    const TRtfDocument doc = Save();
    std::vector<std::string> order;
    for (const TRtfParagraph *frame : doc.Frames())
        order.push_back(frame->Text);
    EXPECT_EQ(order, (std::vector<std::string>{"A", "A2", "B", "C"}));
}

TEST_F(RichFilter, ALandscapeStoreWritesItsOrientedPaper) {
    Owned.Store.SetOrientation(2);
    Owned.Store.SetPaperWidth(210);
    Owned.Store.SetPaperHeight(297);
    AddText(AddPage(1123, 794), 10, 10, 100, 30, "wide");
    Save();
    // The paper is set upright, 210 wide and 297 high, and the orientation swaps the two in the
    // file: the width is 1123 x 15 = 16845 and the height 794 x 15 = 11910.
    EXPECT_TRUE(Contains(Rtf, "\\paperw16845\r\n\\paperh11910\r\n\\landscape\r\n\\viewkind1")) << Rtf;
}

TEST_F(RichFilter, OneFontTableEntryPerNameWhateverItsLetterCase) {
    AddText(AddPage(), 10, 10, 100, 30, "one");
    TKPGraphicSurface &second = AddPage();
    // Differs from the first page's Arial only in its letters' case, so it must share entry 0,
    // which keeps the spelling that came first.
    second.GetFont()->SetName("ARIAL");
    AddText(second, 10, 10, 100, 30, "two");
    // A semicolon ends a name in RTF's font table, so one inside the name has to be written in a
    // way that the reader gives back whole.
    second.GetFont()->SetName("Courier; New");
    AddText(second, 10, 40, 100, 60, "three");
    const TRtfDocument doc = Save();
    EXPECT_EQ(doc.Fonts, (std::vector<std::string>{"Arial", "Courier; New"}));
    EXPECT_EQ(doc.FrameWithText("two")->Value("f"), 0);
    EXPECT_EQ(doc.FrameWithText("three")->Value("f"), 1);
}

// A blue left half and a red right half.
std::unique_ptr<TBitmap> TwoColours(int Width, int Height) {
    auto bitmap = std::make_unique<TBitmap>(Width, Height);
    TCanvas &canvas = *bitmap->GetCanvas();
    canvas.GetBrush()->SetColor(clBlue);
    canvas.FillRect(Rect(0, 0, Width / 2, Height));
    canvas.GetBrush()->SetColor(clRed);
    canvas.FillRect(Rect(Width / 2, 0, Width, Height));
    return bitmap;
}

TEST_F(RichFilter, APictureIsAMetafileOfAnEightBitBitmap) {
    // The bitmap is a temporary that is gone at the end of this statement, long before the page is
    // saved, so the page cannot depend on it after the call.
    AddPage().StretchDraw(Rect(20, 30, 60, 60), TwoColours(4, 2).get());
    const TRtfDocument doc = Save();
    const std::vector<const TRtfParagraph *> frames = doc.Frames();
    ASSERT_EQ(frames.size(), 1u);
    const TRtfParagraph &frame = *frames[0];
    // A picture's frame is exactly its box, 40 x 15 = 600, without the extra pixels a text gets.
    EXPECT_EQ(frame.Value("absw"), 600);
    EXPECT_EQ(frame.Value("absh"), -450);
    EXPECT_EQ(frame.Value("posx"), 300);
    EXPECT_EQ(frame.Value("posy"), 450);
    EXPECT_EQ(frame.Value("picw"), 1059); // Round(40 x 26.46875)
    EXPECT_EQ(frame.Value("pich"), 794);
    EXPECT_TRUE(frame.Has("wmetafile") && frame.Has("picbmp"));
    EXPECT_EQ(frame.Value("picbpp"), 8);
    const TMetafilePicture picture = ReadMetafile(frame.Picture);
    EXPECT_EQ(picture.Error, "");
    // The bitmap in the file has the size of the box on the page, not the 4 by 2 of the source.
    EXPECT_EQ(picture.Width, 40);
    EXPECT_EQ(picture.Height, 30);
    EXPECT_EQ(picture.Bits, 8);
    EXPECT_EQ(picture.Pixel(0, 0), 0x0000FFu);
    EXPECT_EQ(picture.Pixel(39, 29), 0xFF0000u);
    // The hexadecimal lines break once they pass 128 characters: the header's pieces make the first
    // line 132 long, and after it 65 bytes of the bitmap make a line of 130.
    std::istringstream lines(Rtf);
    std::vector<size_t> hexLines;
    // Only long lines without a backslash are counted, which leaves out the control words. The
    // size still includes the carriage return, hence the - 1.
    for (std::string line; std::getline(lines, line);)
        if (line.size() > 100 && line.find('\\') == std::string::npos)
            hexLines.push_back(line.size() - 1);
    ASSERT_GT(hexLines.size(), 10u);
    EXPECT_EQ(hexLines[0], 132u);
    for (size_t i = 1; i < hexLines.size(); ++i)
        EXPECT_EQ(hexLines[i], 130u) << i;
}

TEST_F(RichFilter, GreysAndColoursKeepTheirLook) {
    TBitmap bitmap(4, 1);
    const TColor colours[] = {RGB(128, 128, 128), RGB(255, 128, 0), clWhite, clBlack};
    for (int x = 0; x < 4; ++x)
        bitmap.GetCanvas()->SetPixel(x, 0, colours[x]);
    // The box has the bitmap's own size, so no scaling mixes neighbouring colours.
    AddPage().StretchDraw(Rect(0, 0, 4, 1), &bitmap);
    const TRtfDocument doc = Save();
    const TMetafilePicture picture = ReadMetafile(doc.Frames().at(0)->Picture);
    ASSERT_EQ(picture.Error, "");
    for (int x = 0; x < 4; ++x) {
        const uint32_t p = picture.Pixel(x, 0);
        const TColor c = ColorToRGB(colours[x]);
        // An 8-bit bitmap cannot hold every colour, so each channel may be off by up to 26 of 255.
        EXPECT_LE(std::abs(int(p >> 16) - GetRValue(c)), 26) << x;
        EXPECT_LE(std::abs(int((p >> 8) & 0xFF) - GetGValue(c)), 26) << x;
        EXPECT_LE(std::abs(int(p & 0xFF) - GetBValue(c)), 26) << x;
    }
    EXPECT_EQ(picture.Pixel(0, 0) >> 16, picture.Pixel(0, 0) & 0xFF); // grey stays grey
}

TEST_F(RichFilter, AnEmptyPictureStillWritesItsFrame) {
    TKPGraphicSurface &page = AddPage();
    // The cast gives the null pointer its graphic type. The frame must still take its place on the
    // page, 20 x 15 = 300 twips wide, with a white picture in it.
    page.StretchDraw(Rect(10, 10, 30, 20), static_cast<const TGraphic *>(nullptr));
    const TRtfDocument doc = Save();
    ASSERT_EQ(doc.Frames().size(), 1u);
    EXPECT_EQ(doc.Frames()[0]->Value("absw"), 300);
    const TMetafilePicture picture = ReadMetafile(doc.Frames()[0]->Picture);
    EXPECT_EQ(picture.Error, "");
    EXPECT_EQ(picture.Pixel(5, 5), 0xFFFFFFu);
}

TEST_F(RichFilter, WhatTheClipRemovesIsNotWritten) {
    TKPGraphicSurface &page = AddPage();
    page.SetClipRect(Rect(100, 100, 200, 200));
    // Drawn inside the clip but sorted after its clip objects: still clipped.
    AddText(page, 150, 100, 250, 120, "cut");
    AddText(page, 300, 300, 400, 320, "hidden");
    // The picture covers 60 to 140, so its blue half ends at 100, just where the clip begins. Only
    // the red half may show.
    page.StretchDraw(Rect(60, 150, 140, 170), TwoColours(2, 1).get());
    // Wholly to the right of the clip, so no frame may come from it; the count of pictures below
    // checks that.
    page.StretchDraw(Rect(300, 150, 340, 170), TwoColours(2, 1).get());
    page.ResetClipRect();
    AddText(page, 150, 400, 250, 420, "whole");
    const TRtfDocument doc = Save();
    EXPECT_EQ(doc.FrameWithText("hidden"), nullptr);
    const TRtfParagraph *cut = doc.FrameWithText("cut");
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->Value("absw"), 53 * 15); // 50 pixels show: d = Trunc(52.5) - 50 + 1
    // Drawn after the reset, so it has its full width: 100 pixels and Trunc(105) - 100 + 1 = 6
    // more.
    EXPECT_EQ(doc.FrameWithText("whole")->Value("absw"), 106 * 15);
    std::vector<const TRtfParagraph *> pictures;
    for (const TRtfParagraph *frame : doc.Frames())
        if (!frame->Picture.empty())
            pictures.push_back(frame);
    ASSERT_EQ(pictures.size(), 1u);
    // The right half of the picture shows, where it shows.
    EXPECT_EQ(pictures[0]->Value("posx"), 100 * 15);
    EXPECT_EQ(pictures[0]->Value("absw"), 40 * 15);
    EXPECT_EQ(pictures[0]->Value("picw"), TKPRichFilter::PictureUnits(40));
    const TMetafilePicture picture = ReadMetafile(pictures[0]->Picture);
    ASSERT_EQ(picture.Error, "");
    EXPECT_EQ(picture.Width, 40);
    // Red in the first column shows that the hidden half was cut off. Squeezing the whole picture
    // into the 40 pixels would put blue here.
    EXPECT_EQ(picture.Pixel(0, 0), 0xFF0000u);
    EXPECT_EQ(picture.Pixel(39, 19), 0xFF0000u);
    const std::string text = UnrtfText(Path());
    EXPECT_TRUE(Contains(text, "cut")) << text;
    EXPECT_TRUE(Contains(text, "whole")) << text;
    EXPECT_TRUE(Lacks(text, "hidden")) << text;
}

TEST_F(RichFilter, AResetWithoutItsSetGoesBackToTheWholePage) {
    TKPGraphicSurface &page = AddPage();
    AddText(page, 10, 10, 100, 30, "before");
    // Put on the page directly, with no clip set before it. The text after it must be written like
    // the one before.
    new TKPResetClipRectObject(&page);
    AddText(page, 10, 40, 100, 60, "after");
    const TRtfDocument doc = Save();
    EXPECT_EQ(doc.Frames().size(), 2u);
}

TEST_F(RichFilter, AFailedRunKeepsTheOldFileAndLeavesNoWorkFile) {
    WriteFileBytes(Path(), "old document");
    AddText(AddPage(), 10, 10, 100, 30, "one");
    // The broken picture is on the second page, behind a page that can be written, so the run
    // fails with part of its work already done.
    auto *image = new TKPImageObject(&AddPage());
    image->BoundsRect = MetaRect(10, 10, 50, 50);
    image->Data = "BMPnot a bitmap";
    const std::string oldTemp = TempDir;
    TTempFolder temp;
    // Work files go to an empty folder of the test's own, where a forgotten one would show up.
    TempDir = temp.File("");
    EXPECT_THROW(FilterPages(&Owned.Store, &Filter, 1, -1, false), Exception);
    // TempDir is global, so it has to be put back for the other tests. EXPECT_THROW does not leave
    // the test when it fails, so this line is still reached.
    TempDir = oldTemp;
    EXPECT_EQ(ReadFileBytes(Path()), "old document");
    EXPECT_EQ(Folder.Entries(), std::vector<std::string>{"rep.rtf"});
    EXPECT_TRUE(temp.Entries().empty());
}

TEST_F(RichFilter, AFileThatCannotBeCreatedFailsTheRun) {
    AddText(AddPage(), 10, 10, 100, 30, "one");
    Filter.SetFileName(Folder.File("missing/rep.rtf"));
    // The folder in the path does not exist, and the run must neither create it nor end quietly.
    // The check below finds nothing left behind.
    EXPECT_THROW(FilterPages(&Owned.Store, &Filter, 1, -1, false), EFCreateError);
    EXPECT_TRUE(Folder.Entries().empty());
}

TEST_F(RichFilter, AnEmptyRangeGivesAnEmptyDocument) {
    AddText(AddPage(), 10, 10, 100, 30, "unused");
    // The store has one page, so a run from page 3 finds none. It still has to write a document
    // that the reader accepts. Save cannot be used here because it starts at page 1.
    FilterPages(&Owned.Store, &Filter, 3, -1, false);
    const TRtfDocument doc = ReadRtf(ReadFileBytes(Path()));
    EXPECT_EQ(doc.Error, "");
    EXPECT_TRUE(doc.Frames().empty());
}

TEST_F(RichFilter, ABackgroundRunWritesTheFile) {
    AddText(AddPage(), 10, 10, 100, 30, "Background");
    FilterPages(&Owned.Store, &Filter, 1, -1, true);
    // With true the call may return before the file is written, so reading it has to wait for the
    // run to end.
    Filter.WaitFor();
    EXPECT_NE(ReadRtf(ReadFileBytes(Path())).FrameWithText("Background"), nullptr);
}

// ---------------------------------------------------------------------------------------------
// The component

TEST(RichFilterComponent, IsFoundByItsExtensionAndLabelledAsRichText) {
    TKPRichFilter filter(nullptr);
    EXPECT_EQ(filter.DefaultExt, ".rtf");
    EXPECT_EQ(filter.GetDisplayLabel(), LS_RichFormatStr);
    // The filter is found just by existing, without a call here to register it, and the extension
    // matches whatever its letter case.
    EXPECT_EQ(SaveFilterByFileName("/tmp/Report.Rtf"), &filter);
    EXPECT_EQ(TKPRichFilter::Twips(90), 1350);
    // 3 x 26.46875 = 79.4, rounded to 79.
    EXPECT_EQ(TKPRichFilter::PictureUnits(3), 79);
    // Braces and the backslash get a backslash in front, and the control character is dropped.
    EXPECT_EQ(TKPRichFilter::EscapeText("{\\}\x01"), "\\{\\\\\\}");
}

TEST(RichFilterComponent, PublishedPropertiesSurviveAFormFile) {
    // Reading a component from text looks its class up by name, so the class has to be registered
    // first.
    RegisterKPRichFilterClasses();
    TComponent form(nullptr);
    auto *filter = new TKPRichFilter(&form);
    filter->SetName("RichFilter1");
    filter->SetFileName("out.rtf");
    filter->SetShowProgress(false);
    const std::string text = ComponentToText(filter);
    // The copy gets another owner, so the two components named RichFilter1 do not meet in one
    // form.
    TComponent other(nullptr);
    auto *read = dynamic_cast<TKPRichFilter *>(TextToComponent(text, &other));
    ASSERT_NE(read, nullptr) << text;
    EXPECT_EQ(read->GetFileName(), "out.rtf");
    EXPECT_FALSE(read->GetShowProgress());
    // No display name was set, so the label stands in for it.
    EXPECT_EQ(read->GetDisplayName(), LS_RichFormatStr);
}

} // namespace
} // namespace kp
