// The PDF filter's page content: the operators each kind of drawing object writes, and pages
// rendered by pdftoppm at 96 pixels per inch compared with the page surface's own painting of the
// same page (texts aside, where the reader's fonts may differ). Text placement is checked with
// pdftotext's word boxes.
#include "tests/filters/PDFTestSupport.h"

#include "foundation/KPMetaVCL.h"
#include "tests/support/KPTestText.h"

#include <limits>

namespace kp {
namespace {

using namespace test;

// The content stream of the file's first page, as written.
std::string FirstPageContent(const std::string &Bytes) {
    // The line break in the search text keeps "/Type/Pages", the page tree, from matching. The
    // first stream after the page object is taken as its content, and it must be uncompressed to
    // be compared as text.
    const size_t start = Bytes.find("stream\r\n", Bytes.find("/Type/Page\r\n"));
    const size_t end = Bytes.find("endstream", start);
    // Eight is the length of "stream" with its CR and LF, so the result begins with the first
    // operator.
    return Bytes.substr(start + 8, end - start - 8);
}

// Writes a one-page document of Page and returns its first page's content stream.
std::string ContentOf(TKPGraphicSurface *Page, const std::string &File) {
    // Callers neither use nor delete the page after passing it here.
    return FirstPageContent(ReadFileBytes(SaveOnePage(Page, File)));
}

void SetPen(TKPGraphicSurface &Page, TColor Color, int Width, TPenStyle Style = TPenStyle::psSolid) {
    // Colour, width and style are set together, so a call that leaves out the style also ends an
    // earlier clear or dashed pen.
    Page.GetPen()->SetColor(Color);
    Page.GetPen()->SetWidth(Width);
    Page.GetPen()->SetStyle(Style);
}

void SetBrush(TKPGraphicSurface &Page, TColor Color, TBrushStyle Style = TBrushStyle::bsSolid) {
    Page.GetBrush()->SetColor(Color);
    Page.GetBrush()->SetStyle(Style);
}

// Renders page Number of File and compares it with Page painted by the surface.
void ExpectRenderedLikePainted(TKPGraphicSurface &Page, const std::string &File, int Number,
                               const std::vector<TRect> &Texts = {}) {
    // Number counts from 1 as the renderer does, whereas the store counts its pages from 0. Areas
    // in Texts are left out of the comparison. A failed ASSERT leaves only this helper, and the
    // calling test goes on.
    const std::unique_ptr<TBitmap> painted = PaintPage(Page);
    const std::unique_ptr<TBitmap> rendered = RenderPdfPage(File, Number);
    ASSERT_NE(rendered, nullptr);
    // A few stray pixels come from rasterising one-pixel lines and round caps differently; a
    // missing, extra or misplaced shape costs far more.
    EXPECT_LE(CountMismatches(*painted, *rendered, Texts), 100);
}

TEST(PDFPage, ClearPenAndClearBrushLeaveEarlierContentAlone) {
    TTempFolder folder;
    TOwnedStore owned;
    TKPGraphicSurface *page = NewPage();
    SetPen(*page, clBlack, 1, TPenStyle::psClear);
    SetBrush(*page, clRed);
    // With a clear pen this area is plain red up to its edges, and it serves as the ground that
    // the later shapes must leave visible.
    page->FillRect(Rect(100, 100, 300, 300));
    // A frame only: the red stays visible inside it.
    SetPen(*page, clBlack, 1);
    SetBrush(*page, clWhite, TBrushStyle::bsClear);
    page->Rectangle(150, 150, 250, 250);
    // A fill only: no black outline.
    SetPen(*page, clBlack, 1, TPenStyle::psClear);
    SetBrush(*page, clBlue);
    page->Rectangle(120, 320, 200, 400);
    // Neither: nothing at all over the red.
    SetBrush(*page, clWhite, TBrushStyle::bsClear);
    page->Rectangle(110, 110, 140, 140);
    page->Ellipse(260, 110, 290, 140);
    owned.Store.Add(page);
    const std::string file = SaveValidPdf(owned.Store, folder.File("clear.pdf"));

    const std::unique_ptr<TBitmap> rendered = RenderPdfPage(file, 1);
    ASSERT_NE(rendered, nullptr);
    // The first three points lie inside the frame, the invisible rectangle and the invisible
    // ellipse in turn. A white fill written for a clear brush would cover the red there.
    EXPECT_EQ(PixelAt(*rendered, 200, 200), clRed);
    EXPECT_EQ(PixelAt(*rendered, 125, 125), clRed);
    EXPECT_EQ(PixelAt(*rendered, 275, 125), clRed);
    EXPECT_EQ(PixelAt(*rendered, 150, 200), clBlack);
    // Columns 120 and 199 are the first and last of the blue rectangle, whose right bound of 200
    // is exclusive. An outline written for the clear pen would show up in them.
    EXPECT_EQ(PixelAt(*rendered, 120, 360), clBlue);
    EXPECT_EQ(PixelAt(*rendered, 199, 360), clBlue);
    ExpectRenderedLikePainted(*owned.Store.GetPages(0), file, 1);

    const std::string content = FirstPageContent(ReadFileBytes(file));
    // The text searched for is a pen set-up of width zero, which a reader would draw as its
    // thinnest line rather than as nothing.
    EXPECT_TRUE(Lacks(content, "0 w\r\n0 J\r\n[] 0 d")) << "a clear pen strokes nothing";
}

TEST(PDFPage, ShapesLinesAndPicturesRenderAsThePagePaintsThem) {
    TTempFolder folder;
    TOwnedStore owned;
    TKPGraphicSurface *page = NewPage();
    SetBrush(*page, RGB(255, 255, 0));
    SetPen(*page, RGB(0, 128, 0), 1);
    page->Rectangle(40, 40, 200, 120);
    // Pens of one, three and four pixels are used because a stroke's width decides how it lies
    // around its path, so odd and even widths can go wrong separately.
    SetPen(*page, clNavy, 3);
    page->Rectangle(240, 40, 400, 120);
    SetPen(*page, clBlack, 1);
    page->MoveTo(40, 160);
    page->LineTo(400, 160);
    page->MoveTo(40, 170);
    page->LineTo(400, 260);
    SetPen(*page, clMaroon, 4);
    page->MoveTo(420, 40);
    page->LineTo(420, 260);
    SetPen(*page, clBlack, 1);
    SetBrush(*page, clAqua);
    page->Ellipse(40, 300, 240, 400);
    SetBrush(*page, clFuchsia);
    // The second argument is one less than the number of points: three points pass 2.
    page->Polygon({Point(300, 300), Point(400, 400), Point(260, 400)}, 2);
    page->Polyline({Point(450, 300), Point(550, 350), Point(450, 400)}, 2);
    page->SetPixels(600, 300, clRed);
    // Each of the sixteen pixels gets its own colour, with red following x and green following y,
    // so a flipped or transposed picture would not match. Stretched to 160 by 160, every pixel
    // becomes a block of 40 by 40. The largest product is 240 and the smallest difference 75, so
    // the colours stay within a byte.
    TBitmap picture(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            picture.GetCanvas()->SetPixel(x, y, RGB(x * 80, y * 80, 255 - x * 60));
    page->StretchDraw(Rect(40, 440, 200, 600), &picture);
    // The clip keeps the big rectangle inside 300..500 x 450..550.
    page->SetClipRect(Rect(300, 450, 500, 550));
    SetBrush(*page, clGreen);
    // The rectangle reaches past the clip on all four sides, so each edge of the clip is tested.
    page->Rectangle(250, 420, 550, 650);
    // Without the reset, the silver bar at 700 to 720 would fall outside the clip and vanish.
    page->ResetClipRect();
    SetBrush(*page, clSilver);
    page->FillRect(Rect(40, 700, 700, 720));
    owned.Store.Add(page);
    const std::string file = SaveValidPdf(owned.Store, folder.File("shapes.pdf"));
    ExpectRenderedLikePainted(*owned.Store.GetPages(0), file, 1);
}

TEST(PDFPage, LandscapePageOfAChainRendersOnItsOwnHeight) {
    TTempFolder folder;
    TOwnedStore owned;
    // The store's paper is portrait A4 in millimetres, while the second page below is wider than
    // it is high, so the page's size cannot be taken from the store alone.
    owned.Store.SetPaperWidth(210);
    owned.Store.SetPaperHeight(297);
    TKPGraphicSurface *portrait = NewPage();
    SetBrush(*portrait, clRed);
    portrait->FillRect(Rect(50, 50, 150, 150));
    owned.Store.Add(portrait);
    // PDF measures y upwards from the bottom of the page, so each position is flipped using the
    // page's height. This page is 794 pixels or 595.5 points high; flipping it with the portrait
    // height of 842.25 would shift everything by 246.75 points.
    TKPGraphicSurface *landscape = NewPage(1123, 794, 2);
    SetBrush(*landscape, clBlue);
    landscape->FillRect(Rect(50, 50, 150, 150));
    // This rectangle starts at x = 1000, beyond the 794 pixels of a portrait page's width, so a
    // page written with portrait bounds would lose it.
    landscape->FillRect(Rect(1000, 700, 1100, 780));
    // Texts are compared apart: the reader's font may differ from the page's.
    SetBrush(*landscape, clWhite, TBrushStyle::bsClear);
    landscape->TextOut(200, 60, "Landscape heading");
    // The heading was drawn last, so the last object holds its bounds, which are then left out of
    // the pixel comparison.
    const TKPMetaRect heading = landscape->GetObjects(landscape->GetObjectCount() - 1)->BoundsRect;
    owned.Store.Add(landscape);
    const std::string file = SaveValidPdf(owned.Store, folder.File("landscape.pdf"));
    ExpectRenderedLikePainted(*owned.Store.GetPages(0), file, 1);
    ExpectRenderedLikePainted(*owned.Store.GetPages(1), file, 2, {FromMetaRect(heading)});
    // The two options limit the output to page 2, so the heading must really be on that page.
    const TToolResult text = RunTool("pdftotext -layout -f 2 -l 2 " + Quoted(file) + " -");
    EXPECT_TRUE(Contains(text.Output, "Landscape heading")) << text.Output;
}

TEST(PDFPage, TextLinesFollowTheSpecimen) {
    TTempFolder folder;
    TKPGraphicSurface *page = NewPage();
    page->GetFont()->SetName("Helvetica");
    page->GetFont()->SetSize(10);
    page->GetFont()->SetColor(clBlack);
    SetBrush(*page, clWhite, TBrushStyle::bsClear);
    // The bounds convert at 0.75 points per pixel: left 96 gives 72, the width of 96 gives 72 and
    // the height of 16 gives 12. The bottom at 112 pixels is 84 points below the top, and 842.25 -
    // 84 = 758.25, the y of the clip rectangle.
    page->TextRect(Rect(96, 96, 192, 112), 96, 96, "Hi");
    const std::string content = ContentOf(page, folder.File("hi.pdf"));
    // Only the baseline is captured, since it depends on the font's metrics; all else is fixed.
    const std::regex specimen("q\r\n0 0 0 rg\r\n72 758.25 72 12 re\r\nW n\r\nBT\r\n/F1 10 Tf\r\n72 ([0-9.]+) "
                              "Td\r\n\\(Hi\\) Tj\r\nET\r\nQ\r\n");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(content, match, specimen)) << content;
    // The baseline lies inside the text's bounds, below their top by the font's ascent.
    const double baseline = std::stod(match[1]);
    EXPECT_GT(baseline, 758.25);
    // The top of the bounds is 758.25 + 12 = 770.25. An ascent of more than 0.6 of the ten-point
    // size puts the baseline below 764.25.
    EXPECT_LT(baseline, 770.25 - 10 * 0.6);
}

TEST(PDFPage, TextsLieInsideTheirBounds) {
    TTempFolder folder;
    TKPGraphicSurface *page = NewPage();
    page->GetFont()->SetName("Arial");
    page->GetFont()->SetSize(12);
    const TRect left = Rect(100, 100, 400, 120);
    const TRect right = Rect(100, 140, 400, 160);
    const TRect centre = Rect(100, 180, 400, 200);
    // The first number after the text aligns it: 1 to the left, 2 to the right and 3 to the
    // centre. Each word ends in letters with descenders, so that text set too low shows up in its
    // box.
    page->TextRectEx(left, 100, 100, "Leftgjpq", 1, 1, tfTextRect);
    page->TextRectEx(right, 100, 140, "Rightgjpq", 2, 1, tfTextRect);
    page->TextRectEx(centre, 100, 180, "Centregjpq", 3, 1, tfTextRect);
    TOwnedStore owned;
    owned.Store.Add(page);
    const std::string file = folder.File("bounds.pdf");
    SavePdf(owned.Store, file);
    const TToolResult boxes = RunTool("pdftotext -bbox " + Quoted(file) + " -");
    // This finds the line for a word and returns its left, top, right and bottom. If the word is
    // missing, the EXPECT reports it together with the output, and std::stod then throws on the
    // empty capture, which ends the test.
    const auto box = [&](const std::string &word) {
        const std::regex line("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">" +
                              word);
        std::smatch m;
        EXPECT_TRUE(std::regex_search(boxes.Output, m, line)) << word << boxes.Output;
        return std::array<double, 4>{std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])};
    };
    // The word boxes are measured in points from the top of the page downwards, so pixels need
    // scaling but no flipping, unlike in the content stream.
    const auto points = [](int pixels) { return pixels * 0.75; };
    // Word boxes span the font's ascent and descent: descenders stay inside the bounds.
    for (const auto &[word, r] :
         {std::pair{"Leftgjpq", left}, {"Rightgjpq", right}, {"Centregjpq", centre}}) {
        const auto b = box(word);
        EXPECT_GE(b[1], points(r.Top) - 1) << word;
        EXPECT_LE(b[3], points(r.Bottom) + 1) << word;
    }
    // Only the aligned edge or centre is checked, because the width of a word depends on the font
    // the reader uses. The right edge of 400 pixels is 300 points, and the centre of 250 pixels is
    // 187.5.
    EXPECT_NEAR(box("Leftgjpq")[0], points(100), 1);
    EXPECT_NEAR(box("Rightgjpq")[2], points(400), 1.5);
    const auto c = box("Centregjpq");
    EXPECT_NEAR((c[0] + c[2]) / 2, points(250), 1.5);
}

TEST(PDFPage, UnclippedTextsWriteNoClip) {
    TTempFolder folder;
    TKPGraphicSurface *page = NewPage();
    page->TextOut(10, 10, "Free");
    page->TextRect(Rect(10, 40, 100, 60), 10, 40, "Clipped");
    const std::string content = ContentOf(page, folder.File("clip.pdf"));
    const size_t free = content.find("(Free) Tj");
    const size_t clipped = content.find("(Clipped) Tj");
    // Both positions must exist before they are used to cut the content into pieces below.
    ASSERT_NE(free, std::string::npos);
    ASSERT_NE(clipped, std::string::npos);
    EXPECT_TRUE(Lacks(content.substr(0, free), "W n"));
    // A clip is written ahead of its text, so the one for the second text lies between the two
    // strings.
    EXPECT_TRUE(Contains(content.substr(free, clipped - free), "W n"));
}

TEST(PDFPage, TextsReadBackInCp1252) {
    TTempFolder folder;
    TKPGraphicSurface *page = NewPage();
    // The literal is split before the "e" because a hexadecimal escape would otherwise take that
    // letter as a further digit.
    page->TextOut(50, 50,
                  "Gr\xc3\xb6\xc3\x9f"
                  "e 12 \xe2\x82\xac (net) \\ a\tb");
    const std::string file = folder.File("text.pdf");
    // The returned content is not needed; the call is made to write the file.
    ContentOf(page, file);
    const TToolResult text = RunTool("pdftotext -layout " + Quoted(file) + " -");
    // The comparison stops before the tab, whose spacing in the output is up to the tool. The tab
    // is checked in the raw bytes instead.
    EXPECT_TRUE(Contains(text.Output, "Gr\xc3\xb6\xc3\x9f"
                                      "e 12 \xe2\x82\xac (net) \\ a"))
        << text.Output;
    const std::string bytes = ReadFileBytes(file);
    // The UTF-8 input is stored with one byte per character: the two bytes of o umlaut become F6,
    // and the three of the euro sign become 80. Parentheses and backslash are escaped and the tab
    // becomes \011.
    EXPECT_TRUE(Contains(bytes, "(Gr\xf6\xdf"
                                "e 12 \x80 \\(net\\) \\\\ a\\011b) Tj"));
}

TEST(PDFPage, MacrosAreExpanded) {
    TTempFolder folder;
    TKPGraphicSurface *page = NewPage();
    // The macro is named without braces here and called with them in the text.
    page->SetMacro("Who", "world");
    page->TextOut(50, 50, "Hello {Who}");
    const std::string content = ContentOf(page, folder.File("macro.pdf"));
    EXPECT_TRUE(Contains(content, "(Hello world) Tj")) << content;
}

TEST(PDFPage, PathOperatorsFollowPenAndBrush) {
    TTempFolder folder;
    TKPGraphicSurface *page = NewPage();
    SetPen(*page, clBlack, 1, TPenStyle::psClear);
    SetBrush(*page, clRed);
    // The bounds of 96 by 48 pixels put the rightmost point at (96, 24), which is 72 points across
    // and 842.25 - 18 = 824.25 up.
    page->Ellipse(0, 0, 96, 48);
    page->MoveTo(10, 10);
    page->LineTo(50, 50);
    SetPen(*page, clBlack, 2, TPenStyle::psDash);
    page->MoveTo(10, 10);
    page->LineTo(50, 10);
    const std::string content = ContentOf(page, folder.File("ops.pdf"));
    // A fill-only ellipse: no pen set-up, its path starts at (96, 24), filled without stroking.
    EXPECT_EQ(content.find("1 0 0 rg\r\n72 824.25 m "), 0u) << content;
    EXPECT_TRUE(Contains(content, " f*\r\n"));
    // The clear pen's line writes nothing; the dashed one its gaps in the solid brush's colour,
    // then its width, round caps, dashes of four pen widths to a unit, and colour.
    EXPECT_NE(content.find(
                  "1.5 w\r\n0 J\r\n[] 0 d\r\n1 0 0 RG\r\n7.875 834.375 m \r\n37.875 834.375 l \r\nS\r\n"
                  "1.5 w\r\n1 J\r\n[18 6] 0 d\r\n0 0 0 RG\r\n7.875 834.375 m \r\n37.875 834.375 l \r\nS\r\n"),
              std::string::npos)
        << content;
    EXPECT_TRUE(Lacks(content, "0 w")) << content;
}

TEST(PDFPage, ClipStatesStayBalanced) {
    TTempFolder folder;
    TKPGraphicSurface *page = NewPage();
    // This reset has no clip to end. Writing a Q for it would restore a state that was never
    // saved.
    new TKPResetClipRectObject(page);
    auto *set = new TKPSetClipRectObject(page);
    // The rectangle becomes 7.5 points from the left and 842.25 - 75 = 767.25 from the bottom,
    // with sides of 90 pixels or 67.5 points. No reset follows, so the clip is still open when the
    // page ends.
    set->BoundsRect = MetaRect(10, 10, 100, 100);
    page->TextOut(20, 20, "Clipped");
    const std::string content = ContentOf(page, folder.File("balanced.pdf"));
    // The tail is taken from the content itself, starting at the text's own q, so the comparison
    // requires that the clip alone comes before it.
    EXPECT_EQ(content,
              "q\r\n7.5 767.25 67.5 67.5 re\r\nW n\r\n" + content.substr(content.find("q\r\n0 0 0 rg")));
    // The last ten characters end the text object, then restore the state saved for the text, and
    // then the one saved for the open clip.
    EXPECT_EQ(content.substr(content.size() - 10), "ET\r\nQ\r\nQ\r\n");
}

TEST(PDFPage, ExtremeAndDamagedObjectsStillMakeAValidPage) {
    TTempFolder folder;
    TKPGraphicSurface *page = NewPage();
    constexpr int Far = std::numeric_limits<int>::max();
    SetBrush(*page, clRed);
    // The sides are twice the largest int long, so a width or height worked out in 32 bits would
    // overflow. The lower bound is -Far rather than the smallest int, which has no positive
    // counterpart.
    page->Rectangle(-Far, -Far, Far, Far);
    page->Ellipse(Far - 1, Far - 1, Far, Far);
    page->MoveTo(-Far, 0);
    page->LineTo(Far, 0);
    // A single point, passed with 0 as one less than its count, encloses no area.
    page->Polygon({Point(1, 1)}, 0);
    page->GetFont()->SetSize(30000);
    page->TextOut(-Far, Far, "Far away");
    // A text whose font name a damaged page lost, and one in an empty font.
    auto *lost = new TKPTextObject(page);
    lost->Text = "Lost font";
    lost->Font.SetNameIndex(99);
    lost->Font.SetSize(10);
    lost->BoundsRect = MetaRect(10, 10, 200, 30);
    // This polyline is left without points, so there is no first point from which to start a path.
    new TKPPolylineObject(page);
    const std::string file = folder.File("extreme.pdf");
    SaveOnePage(page, file);
    const TToolResult text = RunTool("pdftotext " + Quoted(file) + " -");
    // Finding the text shows both that the reader could open the file and that the object without
    // a valid font name was still written.
    EXPECT_TRUE(Contains(text.Output, "Lost font")) << text.Output;
    EXPECT_TRUE(Lacks(ReadFileBytes(file), "/BaseFont/\r\n")) << "a font always has a name";
}

} // namespace
} // namespace kp
