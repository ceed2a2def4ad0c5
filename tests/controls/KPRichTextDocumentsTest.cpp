// The rich-text reader over RTF as word processors write it: one source document (styles,
// colours, a highlight, three fonts in three sizes, centred, right and justified paragraphs, a
// tab table, accents, the euro sign, Cyrillic, braces and a backslash) converted to RTF by
// LibreOffice and by AbiWord when the test runs. The words the reader finds, with their styles,
// must be the source's, and must be what LibreOffice shows of the same RTF: its PDF read
// character by character by MuPDF (fonts, sizes, colours) and rasterised by pdftoppm (highlights
// and underlines), against the library's own painting of the document.
#include "controls/KPRichTextParser.h"
#include "tests/support/KPOfficeReaders.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace kp::test {
namespace {

// The six paragraphs use the styles L, C, R, J, L and L, which the test expects back as the
// alignments "lcrjll". The first eighteen words, down to back\slash, are listed again in the test
// in the same order, so a word changed here must be changed there too. The filler after them is
// checked only against what LibreOffice shows.
constexpr const char *Source = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:font-face-decls>
<style:font-face style:name="Liberation Sans" svg:font-family="'Liberation Sans'"/>
<style:font-face style:name="Liberation Serif" svg:font-family="'Liberation Serif'"/>
<style:font-face style:name="Liberation Mono" svg:font-family="'Liberation Mono'"/>
</office:font-face-decls>
<office:automatic-styles>
<style:style style:name="L" style:family="paragraph"><style:paragraph-properties fo:text-align="start"/><style:text-properties style:font-name="Liberation Sans" fo:font-size="12pt"/></style:style>
<style:style style:name="C" style:family="paragraph"><style:paragraph-properties fo:text-align="center"/><style:text-properties style:font-name="Liberation Sans" fo:font-size="12pt"/></style:style>
<style:style style:name="R" style:family="paragraph"><style:paragraph-properties fo:text-align="end"/><style:text-properties style:font-name="Liberation Sans" fo:font-size="12pt"/></style:style>
<style:style style:name="J" style:family="paragraph"><style:paragraph-properties fo:text-align="justify"/><style:text-properties style:font-name="Liberation Sans" fo:font-size="12pt"/></style:style>
<style:style style:name="b" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
<style:style style:name="i" style:family="text"><style:text-properties fo:font-style="italic"/></style:style>
<style:style style:name="u" style:family="text"><style:text-properties style:text-underline-style="solid" style:text-underline-width="auto" style:text-underline-color="font-color"/></style:style>
<style:style style:name="red" style:family="text"><style:text-properties fo:color="#ff0000"/></style:style>
<style:style style:name="blue" style:family="text"><style:text-properties fo:color="#0000ff"/></style:style>
<style:style style:name="hl" style:family="text"><style:text-properties fo:background-color="#ffff00"/></style:style>
<style:style style:name="serif" style:family="text"><style:text-properties style:font-name="Liberation Serif" fo:font-size="18pt"/></style:style>
<style:style style:name="mono" style:family="text"><style:text-properties style:font-name="Liberation Mono" fo:font-size="9pt"/></style:style>
</office:automatic-styles>
<office:body><office:text>
<text:p text:style-name="L"><text:span text:style-name="b">Bold</text:span> <text:span text:style-name="i">italic</text:span> <text:span text:style-name="u">under</text:span> <text:span text:style-name="red">red</text:span> <text:span text:style-name="blue">blue</text:span> <text:span text:style-name="hl">marked</text:span> plain</text:p>
<text:p text:style-name="C">Centred <text:span text:style-name="serif">Serif</text:span> <text:span text:style-name="mono">mono</text:span></text:p>
<text:p text:style-name="R">Right café €5</text:p>
<text:p text:style-name="J">Justified Привет мир {braces} back\slash and enough further words to fill the whole line and wrap onto the next one</text:p>
<text:p text:style-name="L">Name<text:tab/>Price<text:tab/>Qty</text:p>
<text:p text:style-name="L">Tea<text:tab/>1.50<text:tab/>3</text:p>
</office:text></office:body></office:document>
)";

// In pixels. Layout, bitmap and paint rectangle share this width, so the bounds of a word are also
// its place in the bitmap.
constexpr int PaintWidth = 700;

// What a word shows: its font, size and colour, whether it is underlined or highlighted.
struct TShown {
    // UTF-8, as the expected words in the test are spelled byte by byte.
    std::string Text;
    std::string Family; // the font's name without blanks
    bool Bold = false;
    bool Italic = false;
    // In points. It may hold a fraction when it comes from the PDF, which is why Describe rounds
    // it.
    double Size = 0;
    // 0xRRGGBB, with 0 for black and for the automatic colour.
    uint32_t Color = 0;
    bool Underline = false;
    bool Highlight = false;

    // Both sides are compared through this text, so a failed comparison prints readable words and
    // small differences in size vanish: 11.96 and 12.0 both give "12pt". The highlighted word
    // reads "marked LiberationSans 12pt #000000 highlighted".
    std::string Describe() const {
        char colour[8];
        std::snprintf(colour, sizeof colour, "%06X", Color);
        return Text + " " + Family + (Bold ? " bold" : "") + (Italic ? " italic" : "") + " " +
               std::to_string(static_cast<int>(Size + 0.5)) + "pt #" + colour +
               (Underline ? " underlined" : "") + (Highlight ? " highlighted" : "");
    }
};

// Brings "Liberation Sans" from the RTF font table to "LiberationSans", the form the PDF's font
// names are compared in.
std::string WithoutBlanks(const std::string &Name) {
    std::string out;
    for (const char c : Name)
        if (c != ' ')
            out += c;
    return out;
}

// Underline and highlight in a box of a picture: a row of the box's lower half dark across
// nearly all its width, and yellow over a third of it.
template <typename PixelAt>
void Marks(TShown &Word, int Left, int Top, int Right, int Bottom, PixelAt Pixel) {
    // Yellow pixels and the total are summed over the whole box, while dark pixels are counted
    // afresh for each row, since an underline has to fill a single row.
    int yellow = 0;
    int all = 0;
    for (int y = Top; y < Bottom; ++y) {
        int dark = 0;
        // One column is left out at either side, so a row has Right - Left - 2 pixels to look at;
        // the underline threshold below counts with the same number.
        for (int x = Left + 1; x < Right - 1; ++x) {
            const uint32_t p = Pixel(x, y);
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            // Dark means a channel sum below 300, so pure red or blue (255) counts as well as
            // black and a coloured underline is still found. Yellow sums to 510 and white to 765,
            // so neither is dark.
            if (r > 200 && g > 200 && b < 100)
                ++yellow;
            else if (r + g + b < 300)
                ++dark;
            ++all;
        }
        // Looking only from the middle row down keeps strokes in the upper half of letters from
        // counting. A box 42 wide has 40 pixels in a row and needs 36 dark ones. The width check
        // matters because the threshold falls to 0 for a box 2 or 3 wide, which a row without dark
        // pixels would meet.
        if (y >= (Top + Bottom) / 2 && Right - Left > 4 && dark >= (Right - Left - 2) * 9 / 10)
            Word.Underline = true;
    }
    // The total includes the pixels covered by the letters, hence a third and not nearly the whole
    // box: of 400 pixels, 134 must be yellow.
    Word.Highlight = all > 0 && yellow * 3 > all;
}

// The words of the document as the library reads and paints them.
std::vector<TShown> LibraryWords(TKPRichParser &Parser) {
    // The height is known only after Format has laid out the text at this width, so the bitmap
    // starts one pixel high and is enlarged before painting.
    TBitmap bitmap(PaintWidth, 1);
    Parser.Format(PaintWidth);
    bitmap.SetSize(PaintWidth, Parser.GetExtent().Y + 10);
    Parser.PaintTo(*bitmap.GetCanvas(), Rect(0, 0, PaintWidth, Parser.GetExtent().Y + 10));
    const auto pixel = [&bitmap](int X, int Y) {
        // A box may reach past the bitmap. White there counts as neither dark nor yellow, though
        // it does add to the box's total.
        if (X < 0 || Y < 0 || X >= bitmap.GetWidth() || Y >= bitmap.GetHeight())
            return 0xFFFFFFu;
        return bitmap.ScanLine(Y)[X] & 0xFFFFFFu;
    };
    std::vector<TShown> words;
    for (int p = 0; p < Parser.GetParagraphCount(); ++p)
        for (const TKPRichElement *e : Parser.GetParagraphs(p)->GetElements()) {
            // The cast gives null for elements that are not words, such as tabs. Blanks are words
            // of their own in the parser and are dropped, as the list from the PDF is compared
            // without them.
            const auto *word = dynamic_cast<const TKPRichWord *>(e);
            if (!word || word->GetText().empty() || word->GetText()[0] == ' ')
                continue;
            // A word whose style changes midway has several parts; the first one speaks for the
            // whole word. Underline and highlight are not taken from the style but measured in the
            // painted picture further down, so the painting is tested too.
            const auto &part = static_cast<const TKPRichWordPart &>(*word->GetItems(0));
            TShown shown;
            shown.Text = word->GetText();
            shown.Family = WithoutBlanks(Parser.GetFont(part.Style.FontIndex).Name);
            shown.Bold = part.Style.Bold;
            shown.Italic = part.Style.Italic;
            // RTF counts font sizes in half points: 36 becomes 18.
            shown.Size = part.Style.FontSize / 2;
            // ForeColor is one more than the index in the colour table, and 0 means that no colour
            // was set, which leaves black. A value of 2 reads entry 1; red 255 with green and blue
            // 0 then gives 0xFF0000.
            if (part.Style.ForeColor != 0) {
                const TKPRichColor &c = Parser.GetColor(part.Style.ForeColor - 1);
                shown.Color = c.Auto ? 0 : uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
            }
            const TRect b = word->GetBounds();
            Marks(shown, b.Left, b.Top, b.Right, b.Bottom, pixel);
            words.push_back(shown);
        }
    return words;
}

// The words of the same RTF as LibreOffice shows them.
std::vector<TShown> LibreOfficeWords(const TTempFolder &Folder, const std::string &Rtf) {
    const std::string pdf = LibreOfficeConvert(Folder, Rtf, "pdf", "shown.pdf");
    if (pdf.empty())
        return {};
    // The raster and the conversion from points to pixels must use the same resolution, or the
    // boxes would miss their words.
    constexpr int dpi = 96;
    const TRaster raster = RasterisePdf(Folder, pdf, dpi);
    // An EXPECT, because googletest's ASSERT macros cannot be used in a function that returns a
    // value.
    EXPECT_GT(raster.Width, 0);
    std::vector<TShown> words;
    for (const TPdfWord &w : PdfWords(pdf)) {
        TShown shown;
        shown.Text = w.Text;
        // "LiberationSans-BoldItalic" splits into the family "LiberationSans" and the face
        // "-BoldItalic". Without a dash the whole name is the family and the face stays empty, so
        // the word is neither bold nor italic.
        const size_t dash = w.Font.find('-');
        shown.Family = w.Font.substr(0, dash);
        const std::string face = dash == std::string::npos ? "" : w.Font.substr(dash);
        shown.Bold = face.find("Bold") != std::string::npos;
        shown.Italic = face.find("Italic") != std::string::npos || face.find("Oblique") != std::string::npos;
        shown.Size = w.Size;
        shown.Color = w.Color;
        // Rounds to the nearest pixel: 9 points are 12 pixels, 10 points are 13.
        const auto px = [](double Points) { return static_cast<int>(Points * dpi / 72 + 0.5); };
        Marks(shown, px(w.Left), px(w.Top), px(w.Right), px(w.Bottom),
              [&raster](int X, int Y) { return raster.Pixel(X, Y); });
        words.push_back(shown);
    }
    return words;
}

std::vector<std::string> Described(const std::vector<TShown> &Words) {
    std::vector<std::string> out;
    for (const TShown &w : Words)
        out.push_back(w.Describe());
    return out;
}

// googletest builds a new fixture for each parameter, so the two cases work in separate folders
// although they use the same file names.
class RichTextDocuments : public ::testing::TestWithParam<const char *> {
protected:
    // The source converted to RTF by the word processor the case names; empty to skip.
    std::string WordProcessorRtf() {
        // Needed for both cases: whichever program writes the RTF, LibreOffice shows it, and the
        // PDF is then read and rasterised.
        if (!HasTool("soffice") || !HasTool("mutool") || !HasTool("pdftoppm"))
            return {};
        const std::string source = Folder.File("source.fodt");
        WriteFileBytes(source, Source);
        // The parameter is a char pointer; without the std::string the comparison would be between
        // addresses.
        if (std::string(GetParam()) == "LibreOffice")
            return LibreOfficeConvert(Folder, source, "rtf", "written.rtf");
        if (!HasTool("abiword"))
            return {};
        // AbiWord reads no flat file: LibreOffice packs the source first.
        const std::string odt = LibreOfficeConvert(Folder, source, "odt", "source.odt");
        const std::string rtf = Folder.File("written.rtf");
        // The time limit keeps a hanging AbiWord from blocking the run. Success is judged by the
        // file it leaves and not by an exit status: if nothing can be read from it, the path
        // returned is empty.
        RunTool("timeout 120 abiword --to=rtf -o " + Quoted(rtf) + " " + Quoted(odt));
        return ReadFileBytes(rtf).empty() ? std::string() : rtf;
    }

    TTempFolder Folder;
};

TEST_P(RichTextDocuments, ShowEveryWordInOrderWithItsStyle) {
    const std::string rtf = WordProcessorRtf();
    if (rtf.empty())
        GTEST_SKIP() << GetParam() << ", LibreOffice, MuPDF or pdftoppm is not installed";
    TKPRichParser parser;
    parser.SetText(ReadFileBytes(rtf));
    const std::vector<TShown> library = LibraryWords(parser);

    // The source's words and styles.
    const std::string text[] = {"Bold",
                                "italic",
                                "under",
                                "red",
                                "blue",
                                "marked",
                                "plain",
                                "Centred",
                                "Serif",
                                "mono",
                                "Right",
                                "caf\xC3\xA9",
                                "\xE2\x82\xAC"
                                "5",
                                "Justified",
                                "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
                                "\xD0\xBC\xD0\xB8\xD1\x80",
                                "{braces}",
                                "back\\slash"};
    // Further words follow the listed ones, so the library may find more but not fewer. This must
    // be an ASSERT, as the loop below indexes the library's words up to the length of the list.
    ASSERT_GE(library.size(), std::size(text)) << rtf;
    for (size_t i = 0; i < std::size(text); ++i)
        EXPECT_EQ(text[i], library[i].Text);
    // emplace keeps the first of equal words; "the" and "and" occur twice in the filler, but the
    // words looked up here occur once. Looking up a word that was not found adds an empty entry
    // with size 0 and no family.
    std::map<std::string, TShown> byText;
    for (const TShown &w : library)
        byText.emplace(w.Text, w);
    EXPECT_TRUE(byText["Bold"].Bold && !byText["Bold"].Italic);
    EXPECT_TRUE(byText["italic"].Italic && !byText["italic"].Bold);
    EXPECT_TRUE(byText["under"].Underline);
    EXPECT_FALSE(byText["plain"].Underline || byText["plain"].Bold || byText["plain"].Highlight);
    EXPECT_EQ(0xFF0000u, byText["red"].Color);
    EXPECT_EQ(0x0000FFu, byText["blue"].Color);
    EXPECT_TRUE(byText["marked"].Highlight);
    EXPECT_EQ("LiberationSerif", byText["Serif"].Family);
    EXPECT_EQ(18, byText["Serif"].Size);
    EXPECT_EQ("LiberationMono", byText["mono"].Family);
    EXPECT_EQ(9, byText["mono"].Size);
    EXPECT_EQ("LiberationSans", byText["plain"].Family);
    EXPECT_EQ(12, byText["plain"].Size);
    // One letter for each paragraph that has elements; empty ones are passed over, so an extra
    // paragraph mark in the RTF does not disturb the sequence.
    std::string alignments;
    std::vector<std::string> tabbed;
    for (int p = 0; p < parser.GetParagraphCount(); ++p) {
        const TKPRichParagraph &paragraph = *parser.GetParagraphs(p);
        std::string line;
        // Elements that are not words become '|', so a row of the tab table reads "Tea|1.50|3" and
        // a lost or doubled tab shows up in the comparison.
        for (const TKPRichElement *e : paragraph.GetElements())
            line +=
                dynamic_cast<const TKPRichWord *>(e) ? static_cast<const TKPRichWord *>(e)->GetText() : "|";
        if (line.empty())
            continue;
        alignments += paragraph.Alignment;
        if (line.find('|') != std::string::npos)
            tabbed.push_back(line);
    }
    EXPECT_EQ("lcrjll", alignments);
    EXPECT_EQ((std::vector<std::string>{"Name|Price|Qty", "Tea|1.50|3"}), tabbed);

    // What LibreOffice shows of the same RTF, word by word.
    const std::vector<TShown> shown = LibreOfficeWords(Folder, rtf);
    ASSERT_FALSE(shown.empty());
    // Covers the filler and table words too, so both lists must have the same length and order.
    // Underline and highlight come from the same measurement on two different pictures.
    EXPECT_EQ(Described(shown), Described(library));
}

// A name other than "LibreOffice" takes the AbiWord branch in WordProcessorRtf, so another word
// processor needs a branch of its own there.
INSTANTIATE_TEST_SUITE_P(WordProcessors, RichTextDocuments, ::testing::Values("LibreOffice", "AbiWord"),
                         [](const ::testing::TestParamInfo<const char *> &Info) {
                             // The parameter becomes the end of the test's name, where googletest
                             // accepts only ASCII letters, digits and underscores, and no
                             // duplicates.
                             return std::string(Info.param);
                         });

} // namespace
} // namespace kp::test
