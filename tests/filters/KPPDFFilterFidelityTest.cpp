// The PDF filter shows every text and style as the page does: scripts beyond cp1252 in embedded
// composite fonts, the standard fonts of each style, underline, strike-out and text backgrounds,
// faces without outline metrics as the standard face of their kind, widths of a face that falls
// back for Latin letters, and dashed pens. Each page is read back by qpdf, pdftotext, pdffonts and
// pdftoppm, and its rendering compared with the page surface's own painting.
#include "tests/filters/PDFTestSupport.h"

#include "foundation/KPMetaVCL.h"

#include <map>

namespace kp {
namespace {

using namespace test;

// Name, style and size are set anew on every call, so nothing of one text's font carries over to
// the next. The colour is left alone: a test that sets it once keeps it for all texts that follow.
void Say(TKPGraphicSurface &Page, int Y, const std::string &Font, TFontStyles Style, const std::string &Text,
         int Size = 12) {
    Page.GetFont()->SetName(Font);
    Page.GetFont()->SetStyle(Style);
    Page.GetFont()->SetSize(Size);
    Page.TextOut(50, Y, Text);
}

// With a clear brush the texts get no background, so the dark pixels counted later come from the
// glyphs. The caller holds the page until it is handed on to be saved, and must delete it if it
// never gets that far.
TKPGraphicSurface *PageWithClearBrush() {
    TKPGraphicSurface *page = NewPage();
    page->GetBrush()->SetStyle(TBrushStyle::bsClear);
    return page;
}

// pdffonts' rows: name, type, whether embedded and whether a subset.
struct TFontRow {
    std::string Name;
    std::string Type;
    bool Embedded = false;
    bool Subset = false;
};

std::vector<TFontRow> FontRows(const std::string &File) {
    // The groups are name, type, encoding, embedded and subset. The encoding is matched only to
    // reach the two yes/no columns after it. A line of another type, or the table's heading, does
    // not match and gives no row.
    const std::regex row("^(\\S+)\\s+(Type 1|TrueType|CID TrueType)\\s+(\\S+)\\s+(yes|no)\\s+(yes|no)\\s+.*");
    std::vector<TFontRow> rows;
    for (const auto &m : ToolRows("pdffonts " + Quoted(File), row))
        rows.push_back({m[1], m[2], m[4] == "yes", m[5] == "yes"});
    return rows;
}

// The whole name must agree. A subset's name, with its tag in front as in ABCDEF+Arial, does not
// count as Arial, so a match on the plain name speaks for a font that is not a subset.
bool HasFont(const std::vector<TFontRow> &Rows, const std::string &Name) {
    return std::any_of(Rows.begin(), Rows.end(), [&](const TFontRow &row) { return row.Name == Name; });
}

// The final dash sends the text to standard output, where RunTool collects it, and -layout keeps
// the words in the places they have on the page.
std::string PdfText(const std::string &File) {
    return RunTool("pdftotext -layout " + Quoted(File) + " -").Output;
}

// Dark pixels of Bitmap inside Box.
int InkIn(const TBitmap &Bitmap, const TRect &Box) {
    // The box is clipped to the bitmap, so callers may pass one that reaches past its edges. Only
    // the low byte of a pixel, its blue, is tested. That suits black text on white; pure blue text
    // would count as no ink.
    int ink = 0;
    for (int y = std::max(Box.Top, 0); y < std::min(Box.Bottom, Bitmap.GetHeight()); ++y)
        for (int x = std::max(Box.Left, 0); x < std::min(Box.Right, Bitmap.GetWidth()); ++x)
            if ((Bitmap.ScanLine(y)[x] & 0xFF) < 128)
                ++ink;
    return ink;
}

// The last column of Box that holds a dark pixel, or -1.
int RightmostInk(const TBitmap &Bitmap, const TRect &Box) {
    // Columns are scanned from the right, so the first dark pixel found settles the answer. Right
    // and Bottom are exclusive, as in InkIn.
    for (int x = std::min(Box.Right, Bitmap.GetWidth()) - 1; x >= std::max(Box.Left, 0); --x)
        for (int y = std::max(Box.Top, 0); y < std::min(Box.Bottom, Bitmap.GetHeight()); ++y)
            if ((Bitmap.ScanLine(y)[x] & 0xFF) < 128)
                return x;
    return -1;
}

// The reader draws a text in Box with about as much ink as the page: its glyphs are the page's,
// or of a face of their kind.
void ExpectInkWherePainted(const TBitmap &Painted, const TBitmap &Rendered, const TRect &Box) {
    // The limits are wide because the reader may smooth glyphs differently or use a similar face.
    // With 300 painted pixels, 151 to 599 rendered ones pass. The check for some painted ink comes
    // first, so that a text missing from the page's own painting is reported as such.
    const int paintedInk = InkIn(Painted, Box);
    const int renderedInk = InkIn(Rendered, Box);
    EXPECT_GT(paintedInk, 0) << Box.Top;
    EXPECT_GT(renderedInk, paintedInk / 2) << Box.Top;
    EXPECT_LT(renderedInk, paintedInk * 2) << Box.Top;
}

// The same, the text ending within Tolerance pixels of where the page's ends: its widths are the
// page's too.
void ExpectInkLikePainted(const TBitmap &Painted, const TBitmap &Rendered, const TRect &Box, int Tolerance) {
    // This must accompany the comparison of ends: if neither bitmap had ink, both ends would be -1
    // and would agree.
    ExpectInkWherePainted(Painted, Rendered, Box);
    EXPECT_LE(std::abs(RightmostInk(Painted, Box) - RightmostInk(Rendered, Box)), Tolerance) << Box.Top;
}

// Bounds of the object added last, so it has to be called right after the text is written and
// before anything else is drawn. The page must hold at least one object, or the index becomes -1.
TRect LastBounds(TKPGraphicSurface &Page) {
    return FromMetaRect(Page.GetObjects(Page.GetObjectCount() - 1)->BoundsRect);
}

// A document of one page saved (qpdf finds it valid), the page painted by the surface and the
// file's page rendered by pdftoppm.
struct TPaintedAndRendered {
    // The store holds the page, so the page lives as long as this result does.
    TOwnedStore Owned;
    std::string File;
    std::unique_ptr<TBitmap> Painted;
    // May be null when the page could not be rendered; the tests assert that it is not before they
    // use it.
    std::unique_ptr<TBitmap> Rendered;
};

// Takes the page over into the result's store, so the caller must not delete it afterwards. The
// file is written before it is rendered, since pdftoppm reads it from disk. The temporary folder
// has to outlive the call, and any later reading of the file too.
std::unique_ptr<TPaintedAndRendered> SaveAndRender(TKPGraphicSurface *Page, const std::string &File) {
    auto result = std::make_unique<TPaintedAndRendered>();
    result->Owned.Store.Add(Page);
    result->File = SaveValidPdf(result->Owned.Store, File);
    result->Painted = PaintPage(*Page);
    result->Rendered = RenderPdfPage(File, 1);
    return result;
}

TEST(PDFFidelity, ScriptsBeyondCp1252ComeOutAsWritten) {
    const std::pair<const char *, const char *> scripts[] = {
        {"Arial", "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xd0\xbc\xd0\xb8\xd1\x80"}, // Привет мир
        {"Arial", "\xce\x9a\xce\xb1\xce\xbb\xce\xb7\xce\xbc\xce\xad\xcf\x81\xce\xb1"}, // Καλημέρα
        {"Arial", "\xe4\xbd\xa0\xe5\xa5\xbd\xe4\xb8\x96\xe7\x95\x8c"},                 // 你好世界
        {"Times New Roman", "caf\xc3\xa9 \xe2\x80\x94 \xce\xb1\xce\xb2\xce\xb3"},      // café — αβγ
    };
    TTempFolder folder;
    TKPGraphicSurface *page = PageWithClearBrush();
    // This text fits cp1252 and shares its face with the Cyrillic and Greek ones, which shows that
    // the choice between a simple and a composite font is made by the text and not by the face
    // alone.
    Say(*page, 40, "Arial", {}, "Plain Latin stays simple");
    std::vector<TRect> boxes;
    int y = 80;
    for (const auto &[font, text] : scripts) {
        Say(*page, y, font, {}, text);
        // The bounds are taken while this text is still the last object on the page.
        boxes.push_back(LastBounds(*page));
        y += 40;
    }
    const auto pdf = SaveAndRender(page, folder.File("scripts.pdf"));
    const std::string &file = pdf->File;

    const std::string text = PdfText(file);
    EXPECT_TRUE(Contains(text, "Plain Latin stays simple")) << text;
    // Each script must come back as the same UTF-8 bytes. A composite font stores glyph codes, so
    // this also proves that the file maps them back to characters.
    for (const auto &[font, script] : scripts)
        EXPECT_TRUE(Contains(text, script)) << script << "\n" << text;
    const std::vector<TFontRow> rows = FontRows(file);
    EXPECT_TRUE(HasFont(rows, "Arial")) << "the Latin text keeps its simple font";
    int composite = 0;
    // The simple Arial is left out here, as it need not be embedded. The composite fonts must be,
    // because their codes mean nothing without the glyphs they were made for.
    for (const TFontRow &row : rows)
        if (row.Type == "CID TrueType") {
            ++composite;
            EXPECT_TRUE(row.Embedded) << row.Name;
            EXPECT_TRUE(row.Subset) << row.Name;
        }
    EXPECT_GE(composite, 2) << "the CJK text falls back to a face of its own";
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // file begins with the header.
    EXPECT_EQ(ReadFileBytes(file).rfind("%PDF-1.2\r\n", 0), 0u) << "composite TrueType fonts need no more";

    ASSERT_NE(pdf->Rendered, nullptr);
    const TBitmap &painted = *pdf->Painted;
    const TBitmap &rendered = *pdf->Rendered;
    for (const TRect &box : boxes)
        ExpectInkLikePainted(painted, rendered, box, 4);
}

TEST(PDFFidelity, CharactersNoFaceHoldsLeaveTheRestOfTheTextAsWritten) {
    TTempFolder folder;
    TKPGraphicSurface *page = PageWithClearBrush();
    // A tab, and a private character of the last plane that no face draws.
    Say(*page, 50, "Arial", {}, "\xd0\x94\xd0\xb0\tda \xf4\x8f\xbf\xbd \xd0\x9d\xd0\xb5\xd1\x82");
    const std::string file = SaveOnePage(page, folder.File("missing.pdf"));
    // The words on both sides of the missing character are looked for separately, since what the
    // reader puts between them is not fixed. No question mark may turn up in its place.
    const std::string text = PdfText(file);
    EXPECT_TRUE(Contains(text, "\xd0\x94\xd0\xb0")) << text;
    EXPECT_TRUE(Contains(text, "\xd0\x9d\xd0\xb5\xd1\x82")) << text;
    EXPECT_TRUE(Lacks(text, "?")) << text;
}

TEST(PDFFidelity, StandardFacesTakeTheStandardFontOfTheirStyle) {
    using enum TFontStyle;
    const std::pair<TFontStyles, const char *> styles[] = {
        {{}, ""}, {{fsBold}, "-Bold"}, {{fsItalic}, "-Italic"}, {{fsBold, fsItalic}, "-BoldItalic"}};
    // The first name is the face asked for, the second the stem to which the style's suffix is
    // added, both for the text drawn and for the font name expected.
    const std::pair<const char *, const char *> faces[] = {
        {"Helvetica", "Helvetica"}, {"Times-Roman", "Times"}, {"Courier", "Courier"}};
    TTempFolder folder;
    TKPGraphicSurface *page = PageWithClearBrush();
    std::vector<TRect> boxes;
    int y = 40;
    for (const auto &[face, family] : faces)
        for (const auto &[style, suffix] : styles) {
            Say(*page, y, face, style, std::string(family) + suffix);
            boxes.push_back(LastBounds(*page));
            y += 25;
        }
    const auto pdf = SaveAndRender(page, folder.File("standard.pdf"));
    ASSERT_NE(pdf->Rendered, nullptr);
    // The box is extended to column 794, so that a reader's face with wider glyphs is not cut off
    // at the painted bounds. Only the amount of ink is compared, not where the text ends.
    for (const TRect &box : boxes)
        ExpectInkWherePainted(*pdf->Painted, *pdf->Rendered, Rect(box.Left, box.Top, 794, box.Bottom));
    const std::vector<TFontRow> rows = FontRows(pdf->File);
    for (const auto &[face, family] : faces)
        for (const auto &[style, suffix] : styles) {
            // Turns stem and suffix into the standard font's name. Plain Times becomes
            // Times-Roman, Times-BoldItalic stays as it is, and Helvetica-BoldItalic becomes
            // Helvetica-BoldOblique, as Helvetica and Courier call their slanted styles oblique.
            std::string name = std::string(family) + suffix;
            if (name == "Times")
                name = "Times-Roman";
            else if (std::string(family) != "Times")
                name = std::regex_replace(name, std::regex("Italic"), "Oblique");
            EXPECT_TRUE(HasFont(rows, name)) << name;
        }
    // Three faces in four styles give twelve fonts, and nothing else may be listed beside them.
    EXPECT_EQ(rows.size(), 12u);
}

// The first and last rows of Box that hold a pixel near Color, or -1, -1.
std::pair<int, int> RowsOf(const TBitmap &Bitmap, const TRect &Box, TColor Color) {
    const auto rgb = static_cast<uint32_t>(ColorToRGB(Color));
    // A TColor keeps red in its low byte, a bitmap pixel keeps blue there, so the two are swapped:
    // clBlue, 0xFF0000, becomes 0x0000FF.
    const uint32_t pixel = (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
    std::pair<int, int> rows{-1, -1};
    // The box is not clipped here, so it must lie inside the bitmap. One hit is enough for a row.
    // The first row found is kept while the second value moves on, so for a text both struck out
    // and underlined the pair runs from the strike-out to the underline.
    for (int y = Box.Top; y < Box.Bottom; ++y)
        for (int x = Box.Left; x < Box.Right; ++x)
            if (ChannelDistance(Bitmap.ScanLine(y)[x], pixel) <= 80) {
                rows = {rows.first < 0 ? y : rows.first, y};
                break;
            }
    return rows;
}

// Texts of blanks show their lines and backgrounds alone, which the page and the reader draw
// alike whatever faces they pick for the letters. The lines run as wide as each draws the text.
TEST(PDFFidelity, UnderlineStrikeOutAndBackgroundAreDrawnAsPainted) {
    using enum TFontStyle;
    TTempFolder folder;
    TKPGraphicSurface *page = PageWithClearBrush();
    // Set once for all the lines below, as Say does not touch the colour. Blue lines can be told
    // from the backgrounds drawn later.
    page->GetFont()->SetColor(clBlue);
    const TFontStyles styles[] = {{fsUnderline}, {fsStrikeOut}, {fsUnderline, fsStrikeOut, fsBold}};
    std::vector<TRect> boxes;
    int y = 50;
    for (const TFontStyles style : styles) {
        // The bold style is written at size 20, 14 + 6, the others at 14, so that the lines are
        // checked at two sizes.
        Say(*page, y, "Arial", style, std::string(10, ' '), 14 + 6 * (style.Contains(fsBold) ? 1 : 0));
        boxes.push_back(LastBounds(*page));
        y += 50;
    }
    // From here on texts have a background; those above were drawn with the clear brush and show
    // their lines alone.
    page->GetBrush()->SetStyle(TBrushStyle::bsSolid);
    page->GetBrush()->SetColor(clYellow);
    Say(*page, 200, "Arial", {}, std::string(15, ' '), 14);
    const TRect cell = LastBounds(*page);
    page->GetBrush()->SetColor(clLime);
    page->TextRect(Rect(50, 250, 300, 290), 60, 255, "   ");
    const auto pdf = SaveAndRender(page, folder.File("lines.pdf"));
    ASSERT_NE(pdf->Rendered, nullptr);
    const TBitmap &painted = *pdf->Painted;
    const TBitmap &rendered = *pdf->Rendered;
    for (const TRect &box : boxes) {
        // A little room to the right and below takes in lines that the reader draws slightly
        // longer or lower than the text's bounds.
        const TRect wide = Rect(box.Left, box.Top, box.Right + 10, box.Bottom + 4);
        const auto paintedRows = RowsOf(painted, wide, clBlue);
        const auto renderedRows = RowsOf(rendered, wide, clBlue);
        // Without this, lines missing from both pictures would give -1 twice and pass the
        // comparisons below.
        EXPECT_NE(paintedRows.first, -1);
        EXPECT_LE(std::abs(paintedRows.first - renderedRows.first), 1) << box.Top;
        EXPECT_LE(std::abs(paintedRows.second - renderedRows.second), 1) << box.Top;
    }
    const auto paintedCell = RowsOf(painted, Rect(0, 190, 794, 240), clYellow);
    EXPECT_EQ(RowsOf(rendered, Rect(0, 190, 794, 240), clYellow), paintedCell);
    // The background fills the text's bounds exactly. Bottom is exclusive, so the last coloured
    // row is the one above it.
    EXPECT_EQ(paintedCell, std::pair(cell.Top, cell.Bottom - 1));
    // A clipped text fills its bounds.
    EXPECT_LE(CountMismatches(painted, rendered, {Rect(0, 0, 794, 240)}), 0);
}

// The faces of this machine the platform resolves without outline metrics, with their kinds.
TEST(PDFFidelity, FacesWithoutOutlineMetricsBecomeTheStandardFaceOfTheirKind) {
    const std::pair<const char *, const char *> faces[] = {{"URW Bookman", "Times-Roman"},
                                                           {"Nimbus Roman", "Times-Roman"},
                                                           {"Nimbus Sans", "Helvetica"},
                                                           {"Nimbus Mono PS", "Courier"}};
    TTempFolder folder;
    TKPGraphicSurface *page = PageWithClearBrush();
    std::vector<std::pair<std::string, std::string>> cases;
    std::vector<TRect> boxes;
    int y = 40;
    for (const auto &[face, standard] : faces) {
        // Which faces are left depends on the machine, so only those drawn are kept in the cases
        // that are checked at the end.
        if (GetFontOutlineMetrics(face, {}).HasOutline)
            continue;
        Say(*page, y, face, {}, std::string("Kind of ") + face);
        boxes.push_back(LastBounds(*page));
        Say(*page, y + 20, face, {TFontStyle::fsBold}, std::string("Bold kind of ") + face);
        boxes.push_back(LastBounds(*page));
        cases.emplace_back(face, standard);
        y += 50;
    }
    if (cases.empty()) {
        // No store has taken the page over yet, and GTEST_SKIP leaves the test at once, so it is
        // deleted first.
        delete page;
        GTEST_SKIP() << "every installed face has outline metrics";
    }
    const auto pdf = SaveAndRender(page, folder.File("kinds.pdf"));
    ASSERT_NE(pdf->Rendered, nullptr);
    for (const TRect &box : boxes)
        ExpectInkWherePainted(*pdf->Painted, *pdf->Rendered, Rect(box.Left, box.Top, 794, box.Bottom));
    const std::vector<TFontRow> rows = FontRows(pdf->File);
    const std::string text = PdfText(pdf->File);
    for (const auto &[face, standard] : cases) {
        EXPECT_TRUE(HasFont(rows, standard)) << face;
        // Times-Roman loses its Roman in bold, while the others just take the suffix: Courier
        // becomes Courier-Bold.
        const std::string bold = standard == "Times-Roman" ? "Times-Bold" : standard + "-Bold";
        EXPECT_TRUE(HasFont(rows, bold)) << face;
        // The capital K finds the regular line alone, because the bold one reads "Bold kind of".
        EXPECT_TRUE(Contains(text, "Kind of " + face)) << text;
    }
}

TEST(PDFFidelity, AFallbackFaceTakesTheWidthsOfTheGlyphsDrawn) {
    TTempFolder folder;
    TKPGraphicSurface *page = PageWithClearBrush();
    Say(*page, 50, "Droid Sans Fallback", {}, "Fallback widths for Latin letters", 14);
    const TRect box = LastBounds(*page);
    const auto pdf = SaveAndRender(page, folder.File("fallback.pdf"));
    const std::string &file = pdf->File;
    const std::string text = PdfText(file);
    EXPECT_TRUE(Contains(text, "Fallback widths for Latin letters")) << text;
    ASSERT_NE(pdf->Rendered, nullptr);
    const TBitmap &painted = *pdf->Painted;
    const TBitmap &rendered = *pdf->Rendered;
    const TRect wide = Rect(box.Left, box.Top, 794, box.Bottom);
    // Errors in the widths add up along the text. It has 33 characters, so one pixel too many for
    // each would move its end by about 33, well over the 8 allowed.
    EXPECT_LE(std::abs(RightmostInk(painted, wide) - RightmostInk(rendered, wide)), 8);
}

TEST(PDFFidelity, DashedPensAreScaledAsPainted) {
    TTempFolder folder;
    TKPGraphicSurface *page = PageWithClearBrush();
    const TPenStyle styles[] = {TPenStyle::psDash, TPenStyle::psDot, TPenStyle::psDashDot,
                                TPenStyle::psDashDotDot};
    int y = 50;
    // Each style is drawn thin and thick, eight lines from row 50 to row 260, so that dashes which
    // did not follow the pen's width as the painting does would show up as mismatches.
    for (const int width : {1, 3})
        for (const TPenStyle style : styles) {
            page->GetPen()->SetWidth(width);
            page->GetPen()->SetStyle(style);
            page->MoveTo(50, y);
            page->LineTo(700, y);
            y += 30;
        }
    const auto pdf = SaveAndRender(page, folder.File("dashes.pdf"));
    ASSERT_NE(pdf->Rendered, nullptr);
    const TBitmap &painted = *pdf->Painted;
    const TBitmap &rendered = *pdf->Rendered;
    EXPECT_LE(CountMismatches(painted, rendered), 100);
}

TEST(PDFFidelity, NamesHoldOnlyTheCharactersPdfAllows) {
    TTempFolder folder;
    TKPGraphicSurface *page = PageWithClearBrush();
    // The explicit length keeps the NUL and the letters after it; built from the literal alone,
    // the name would end at "Ar".
    Say(*page, 50, std::string("Ar\0ial", 6), {}, "Name with a NUL");
    const std::string file = SaveOnePage(page, folder.File("nul.pdf"));
    const TToolResult check = RunTool("qpdf --check " + Quoted(file));
    EXPECT_TRUE(Lacks(check.Output, "WARNING")) << check.Output;
    const std::string bytes = ReadFileBytes(file);
    // The NUL is to be dropped, not escaped as #00, which leaves the plain name Arial.
    EXPECT_TRUE(Lacks(bytes, "#00"));
    EXPECT_TRUE(Contains(bytes, "/BaseFont/Arial"));
}

} // namespace
} // namespace kp
