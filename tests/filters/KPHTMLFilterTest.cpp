// The HTML filter: pages of drawing objects to positioned elements, the two document styles with
// their page breaks and navigation bars, the encoding of texts, titles and names, font classes,
// clips, picture files shared by their bytes, and runs that fail. Every page is read back by
// libxml2's HTML parser (xmllint --html), which must find no error, and every picture file by a
// small reader of the bitmap and icon formats (picture_info.py).
#include "filters/KPHTMLFilter.h"
#include "foundation/KPConsts.h"
#include "platform/Streaming.h"
#include "tests/filters/FileTestSupport.h"
#include "tests/filters/KPHTMLFilterTestSupport.h"
#include "tests/support/KPTestText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace kp {
namespace {

using namespace kp::test;

// Wraps Text in single quotes so the shell takes it as one literal word. A quote inside closes the
// string, adds an escaped quote and opens it again: it's becomes 'it'\''s'. The XPath expressions
// below contain quotes, brackets and bars, and some file names contain blanks and #, so paths and
// expressions both go through here.
std::string ShellWord(const std::string &Text) {
    return "'" + StringReplaceAll(Text, "'", "'\\''") + "'";
}

// What xmllint finds in an HTML file, without the line end it adds.
std::string XPath(const std::string &Path, const std::string &Expression) {
    // The exit code is not looked at, so a failed call shows only through the text that the caller
    // compares.
    std::string found =
        RunTool("xmllint --html --xpath " + ShellWord(Expression) + " " + ShellWord(Path)).Output;
    // back() needs a non-empty string, and an expression that finds nothing may give one. One line
    // end at most is dropped, so any others that belong to the value stay.
    if (!found.empty() && found.back() == '\n')
        found.pop_back();
    return found;
}

// The number of nodes that Expression selects. Output that is no integer gives -1 rather than 0,
// so a check for zero nodes cannot pass because xmllint failed.
int Count(const std::string &Path, const std::string &Expression) {
    return StrToIntDef(XPath(Path, "count(" + Expression + ")"), -1);
}

// The parser's complaints: none for a well-formed page.
std::string ParseErrors(const std::string &Path) {
    // --noout keeps the parsed tree out of the output, which leaves the complaints alone to be
    // compared with an empty string.
    return RunTool("xmllint --html --noout " + ShellWord(Path)).Output;
}

// The script's line about a picture, with its line end kept, so expected values end in \n. For a
// bitmap it gives kind, width, height and bits per pixel, as in "bmp 8 8 32". KP_TEST_DATA_DIR
// must be a string literal, because it is joined to its neighbours at compile time.
std::string PictureInfo(const std::string &Path) {
    return RunTool("/usr/bin/python3 " KP_TEST_DATA_DIR "/../filters/picture_info.py " + ShellWord(Path))
        .Output;
}

// A red square of Size pixels.
std::unique_ptr<TBitmap> RedSquare(int Size = 8, TColor Color = clRed) {
    // The caller owns the bitmap. In a call such as StretchDraw(..., RedSquare().get()) it is
    // destroyed at the end of that statement, before the filter runs.
    auto bitmap = std::make_unique<TBitmap>(Size, Size);
    bitmap->GetCanvas()->GetBrush()->SetColor(Color);
    bitmap->GetCanvas()->FillRect(Rect(0, 0, Size, Size));
    return bitmap;
}

// Appends the low 16 bits of Value, low byte first, as bitmap and icon files store numbers: 0x1234
// becomes the bytes 34 12.
void Put16(std::string &Bytes, unsigned Value) {
    Bytes += static_cast<char>(Value & 0xFF);
    Bytes += static_cast<char>(Value >> 8 & 0xFF);
}
// The low half goes first, which keeps the whole number little-endian: 40 becomes 28 00 00 00.
void Put32(std::string &Bytes, uint32_t Value) {
    Put16(Bytes, Value & 0xFFFF);
    Put16(Bytes, Value >> 16);
}

// An icon file of one blue Size x Size image of 32 bits per pixel.
std::string IconFile(unsigned Size) {
    // A mask row has one bit per pixel and is padded to whole 32-bit words. Size 16 gives 47 / 32
    // * 4 = 4 bytes, and size 33 would give 8.
    const unsigned maskStride = (Size + 31) / 32 * 4;
    std::string image;
    // The header's own length, the width, and twice the height, because an icon counts the colour
    // rows and the mask rows together: 40, 16, 32 for Size 16.
    for (const unsigned v : {40u, Size, 2 * Size})
        Put32(image, v);
    // One plane of 32 bits per pixel.
    Put16(image, 1);
    Put16(image, 32);
    // The other six header fields stay zero. They bring the header to the 40 bytes it declares: 12
    // + 4 + 24.
    for (int i = 0; i < 6; ++i)
        Put32(image, 0);
    // Stored low byte first, this value becomes FF 00 00 FF, which is blue, green, red and alpha:
    // opaque blue.
    for (unsigned i = 0; i < Size * Size; ++i)
        Put32(image, 0xFF0000FF);
    // A mask of zero bits hides no pixel.
    image.append(maskStride * Size, '\0');
    std::string file;
    // The directory at the start of the file: a reserved zero, type 1 for icons, and one image.
    for (const unsigned v : {0u, 1u, 1u})
        Put16(file, v);
    // Width and height have one byte each in the entry, so Size must not exceed 256, which wraps
    // to the 0 that the format reads as 256.
    file += static_cast<char>(Size);
    file += static_cast<char>(Size);
    // The palette size and a reserved byte, both zero for an image without a palette.
    file.append(2, '\0');
    Put16(file, 1);
    Put16(file, 32);
    // The length covers header, pixels and mask: 40 + 1024 + 64 = 1128 bytes for Size 16.
    Put32(file, static_cast<uint32_t>(image.size()));
    // The image starts right behind the 6 bytes of the directory and the 16 of its one entry. A
    // field added before it would have to raise this offset.
    Put32(file, 22);
    return file + image;
}

// Gives each test an empty folder, a page store and a filter that writes rep.htm there. A test
// records drawing on pages from AddPage, calls Run, and then reads the files back through Path,
// Html, XPath and Count. Filter settings have to be changed before Run.
class HTMLFilter : public ::testing::Test {
protected:
    void SetUp() override {
        Filter.SetShowProgress(false);
        Filter.SetFileName(Folder.File("rep.htm"));
    }

    // The store gets the page before anything is drawn on it, and the reference lets the test go
    // on drawing until Run. The default page is 794 x 1123 pixels, which the expected styles
    // repeat.
    TKPGraphicSurface &AddPage() {
        TKPGraphicSurface *page = TextPage();
        Owned.Store.Add(page);
        return *page;
    }
    // A page with one text, as the report engine records a label.
    TKPGraphicSurface &TextOnPage(const std::string &Text) {
        TKPGraphicSurface &page = AddPage();
        // The box is 200 x 20 pixels with its corner at 100,100, and the text is aligned left.
        AddText(page, 100, 100, 300, 120, Text);
        return page;
    }
    // Writes the pages First to Last, counted from 1, with -1 standing for the last page in the
    // store. The final false runs the filter in the calling thread, so the files can be read as
    // soon as this returns.
    void Run(int First = 1, int Last = -1) { FilterPages(&Owned.Store, &Filter, First, Last, false); }
    std::string Path(const std::string &Name = "rep.htm") const { return Folder.File(Name); }
    // The raw bytes, so that checks can see line ends and character references, which the parser
    // behind XPath would already have resolved.
    std::string Html(const std::string &Name = "rep.htm") const { return ReadFileBytes(Path(Name)); }

    // The names in the folder, sorted.
    std::vector<std::string> Files() const {
        // Sorting makes the lists comparable whatever order the folder yields. It goes by byte
        // value, where '-' comes before '.' and '.' before digits: rep-img1.bmp, rep.htm,
        // rep1.htm.
        std::vector<std::string> names = Folder.Entries();
        std::sort(names.begin(), names.end());
        return names;
    }

    // Members are destroyed in reverse order: the filter goes first, then the store with the
    // pages, and the folder last. Moving Filter up would let it outlive what it works on.
    TTempFolder Folder;
    TOwnedStore Owned;
    TKPHTMLFilter Filter{nullptr};
};

// The blocks of the pages: relatively positioned, of the document's page size.
constexpr const char *PageBlocks = "//body/div[starts-with(@style,'position:relative;width:')]";
// Every page block breaks the sheet after it.
constexpr const char *PageBreaks = "//body/div[contains(@style,';break-after:page;')]";

TEST_F(HTMLFilter, ThreePagesInOneFileEachBreakingTheSheet) {
    for (const char *text : {"First", "Second", "Third"})
        TextOnPage(text);
    Run();

    // In the default style the three pages share one file, with no side files for texts.
    EXPECT_EQ(Files(), std::vector<std::string>{"rep.htm"});
    EXPECT_EQ(ParseErrors(Path()), "");
    EXPECT_EQ(Count(Path(), PageBlocks), 3);
    EXPECT_EQ(Count(Path(), PageBreaks), 3);
    EXPECT_EQ(Count(Path(), "//body/div"), 3); // no blocks between the pages
    EXPECT_EQ(Count(Path(), "//html"), 1);
    // The parentheses make [3] pick the third block of the whole document. Without them it would
    // count among the children of one parent.
    EXPECT_EQ(XPath(Path(), "string((" + std::string(PageBlocks) + ")[3]//font)"), "Third");
    const std::string html = Html();
    // This marker must not be left in the finished page.
    EXPECT_TRUE(Lacks(html, "<HTMLFilter.Page>"));
    // The whole opening tag is compared, since size, clipping at the page's edge and sheet break
    // all hang on this one style. Lines end in CR LF.
    EXPECT_TRUE(Contains(html,
                         "<div style=\"position:relative;width:794px;height:1123px;background-color:#FFFFFF;"
                         "overflow:hidden;break-after:page;\">\r\n"));
    EXPECT_TRUE(Contains(html, "<meta name=\"GENERATOR\" content=\"TavrelReport 3.23\">\r\n"));
    EXPECT_TRUE(Contains(html, "<style>\r\n@page {size:794px 1123px; margin:0;}\r\nbody {margin:0;}\r\nfont "
                               "{white-space:pre;}\r\n@media print\r\n{"
                               "\r\n.nonprintable {display:none;}\r\n}\r\n"));
    const std::string footer = "</div>\r\n\r\n</body>\r\n\r\n</html>\r\n";
    // Comparing the file's last bytes also proves that nothing follows the closing tag.
    EXPECT_EQ(html.substr(html.size() - footer.size()), footer);
}

TEST_F(HTMLFilter, OldStyleGivesAFilePerPageWithANavigationBar) {
    Filter.SetDocumentStyle(TKPHTMLDocumentStyle::dsOldStyle);
    for (const char *text : {"First", "Second", "Third"})
        TextOnPage(text);
    Run();

    // The first page keeps the plain name and later pages get their index from zero: page 2 is
    // rep1.htm, page 3 is rep2.htm.
    EXPECT_EQ(Files(), (std::vector<std::string>{"rep.htm", "rep1.htm", "rep2.htm"}));
    for (const std::string name : {"rep.htm", "rep1.htm", "rep2.htm"}) {
        EXPECT_EQ(ParseErrors(Path(name)), "") << name;
        EXPECT_EQ(Count(Path(name), PageBlocks), 1) << name;
        EXPECT_EQ(Count(Path(name), "//table"), 1) << name;
        // The bar is not printed: a page prints on one sheet.
        EXPECT_EQ(Count(Path(name), "//div[@class='nonprintable']/table"), 1) << name;
        EXPECT_EQ(Count(Path(name), PageBreaks), 1) << name;
    }
    EXPECT_EQ(XPath(Path("rep1.htm"), "string(//font)"), "Second");
    // The first page: 1 plain, links to 2 and 3, then next and last.
    EXPECT_EQ(XPath(Path(), "normalize-space(//td)"), "1 2 3 > >|");
    // The links on page 1 are, in order, 2, 3, > and >|. The first and third therefore both lead
    // to page 2, and the fourth to the last page. Indexing with //a[n] works because the links are
    // children of one cell.
    EXPECT_EQ(XPath(Path(), "string(//a[1]/@href)"), "rep1.htm");
    EXPECT_EQ(XPath(Path(), "string(//a[3]/@href)"), "rep1.htm");
    EXPECT_EQ(XPath(Path(), "string(//a[4]/@href)"), "rep2.htm");
    // The last page: first and previous, links to 1 and 2, 3 plain.
    EXPECT_EQ(XPath(Path("rep2.htm"), "normalize-space(//td)"), "|< < 1 2 3");
    // On page 3 the order is |<, <, 1, 2, so the first link goes to page 1 and the second to page
    // 2. With page 3 itself unlinked that makes four links.
    EXPECT_EQ(XPath(Path("rep2.htm"), "string(//a[1]/@href)"), "rep.htm");
    EXPECT_EQ(XPath(Path("rep2.htm"), "string(//a[2]/@href)"), "rep1.htm");
    EXPECT_EQ(Count(Path("rep2.htm"), "//a"), 4);
    EXPECT_TRUE(Contains(Html(), "\r\n.nonprintable {display:none;}\r\n"));
}

// The bar holds a window of 21 page numbers. For page 26 it runs from 26 - 20 = 6 to 26, so the
// current page stands at its end and pages 27 to 30 are reached through > and >|.
TEST_F(HTMLFilter, TheBarOfPage26Of30ShowsPages6To26) {
    Filter.SetDocumentStyle(TKPHTMLDocumentStyle::dsOldStyle);
    for (int i = 1; i <= 30; ++i)
        TextOnPage(IntToStr(i));
    Run();
    ASSERT_EQ(Files().size(), 30u);
    std::string expected = "|< <";
    for (int i = 6; i <= 26; ++i)
        expected += " " + IntToStr(i);
    EXPECT_EQ(XPath(Path("rep25.htm"), "normalize-space(//td)"), expected + " > >|");
    // The current page appears as plain text, not as a link to itself.
    EXPECT_EQ(Count(Path("rep25.htm"), "//a[.='26']"), 0);
    // Page numbers count from 1 and file names from 0, so page 6 is in rep5.htm and page 30 in
    // rep29.htm.
    EXPECT_EQ(XPath(Path("rep25.htm"), "string(//a[.='6']/@href)"), "rep5.htm");
    EXPECT_EQ(XPath(Path("rep25.htm"), "string(//a[.='>|']/@href)"), "rep29.htm");
    // Near the start the bar shows pages 1 to 21.
    EXPECT_EQ(XPath(Path(), "normalize-space(//td)").substr(0, 5), "1 2 3");
    // Of the 21 numbers, page 1 is plain, which leaves 20 links. The other two are > and >|, as
    // the first page has no |< or <.
    EXPECT_EQ(Count(Path(), "//td/a"), 20 + 2);
}

TEST_F(HTMLFilter, LinksOfARelativeFileNameNameTheFilesBesideThePage) {
    Filter.SetDocumentStyle(TKPHTMLDocumentStyle::dsOldStyle);
    // A blank and a # are both legal in a file name but not in a link as they stand: an unescaped
    // # would start a fragment and cut the name short.
    Filter.SetFileName(Folder.File("my report #1.htm"));
    TextOnPage("One");
    TKPGraphicSurface &page = TextOnPage("Two");
    // The picture lies on the second page, yet its file is named after the document, my report #1,
    // and not after that page's own file.
    page.StretchDraw(Rect(10, 10, 50, 50), RedSquare().get());
    Run();
    EXPECT_EQ(Files(),
              (std::vector<std::string>{"my report #1-img1.bmp", "my report #1.htm", "my report #11.htm"}));
    // On disk the names keep the blank and the #, while in links they turn into %20 and %23. The
    // links hold no folder, so the files can be moved together.
    EXPECT_EQ(XPath(Folder.File("my report #1.htm"), "string(//a[.='2']/@href)"), "my%20report%20%2311.htm");
    EXPECT_EQ(XPath(Folder.File("my report #11.htm"), "string(//a[.='1']/@href)"), "my%20report%20%231.htm");
    EXPECT_EQ(XPath(Folder.File("my report #11.htm"), "string(//img/@src)"), "my%20report%20%231-img1.bmp");
}

TEST_F(HTMLFilter, TextsAreEncodedAndReadBackAsWritten) {
    // In UTF-8 this has the markup characters < and &, quotes, an e with acute accent, the euro
    // sign and a Greek lambda, covering plain, named and numeric encoding.
    const std::string text = "a<b & \"c\" caf\xC3\xA9 \xE2\x82\xAC \xCE\xBB";
    TextOnPage(text);
    Run();
    EXPECT_EQ(ParseErrors(Path()), "");
    EXPECT_EQ(XPath(Path(), "string(//font)"), text);
    const std::string html = Html();
    // Quotes stay as they are in element text. The accented e has a named reference, while the
    // euro sign (U+20AC = 8364) and lambda (U+03BB = 955) are written as decimal numbers.
    EXPECT_TRUE(Contains(html, "a&lt;b &amp; \"c\" caf&eacute; &#8364; &#955;</font>"));
    // Pure ASCII output reads the same whatever ASCII-based encoding a reader assumes. The cast
    // matters where char is signed: bytes above 127 would be negative there and pass the
    // comparison.
    EXPECT_TRUE(
        std::all_of(html.begin(), html.end(), [](char c) { return static_cast<unsigned char>(c) < 128; }));
}

TEST(HTMLEncoding, EncodeISOTable) {
    // CR, LF and tab each become one blank, so "line\r\nend\t" keeps its length. A character
    // beyond 16 bits is one reference (U+1F600 = 128512), not two surrogates. A lone E9 byte is
    // malformed UTF-8 and becomes U+FFFD, 65533. U+FDF0 = 65008 lies just behind the noncharacters
    // U+FDD0 to U+FDEF and must pass unchanged.
    const struct {
        std::string Text, Encoded;
    } cases[] = {{"<>&", "&lt;&gt;&amp;"},
                 {"\xC2\xA0", "&nbsp;"},
                 {"\xC3\xBF", "&yuml;"},
                 {"\xC3\xA9", "&eacute;"},
                 {"\"quoted\"", "\"quoted\""},
                 {"line\r\nend\t", "line  end "},
                 {"\xE2\x82\xAC", "&#8364;"},
                 {"\xF0\x9F\x98\x80", "&#128512;"},
                 {"\xE9", "&#65533;"},
                 // What HTML cannot reference: noncharacters, C1 controls.
                 {"\xEF\xBF\xBF\xEF\xBF\xBE", "&#65533;&#65533;"},
                 {"\xEF\xB7\x90\xEF\xB7\xAF", "&#65533;&#65533;"},
                 {"\xF0\x9F\xBF\xBF\xF4\x8F\xBF\xBE", "&#65533;&#65533;"},
                 {"\xC2\x80\xC2\x9F", "&#65533;&#65533;"},
                 {"\xEF\xB7\xB0\xEF\xBF\xBD", "&#65008;&#65533;"}};
    for (const auto &c : cases)
        EXPECT_EQ(EncodeISO(c.Text), c.Encoded) << c.Text;
    EXPECT_EQ(ColorToHex(clRed), "FF0000");
    // Three different channel values show a swapped order, and the 1 shows that a leading zero is
    // kept.
    EXPECT_EQ(ColorToHex(RGB(1, 0xAB, 0x20)), "01AB20");
}

TEST_F(HTMLFilter, CharactersHTMLCannotReferenceAreReplacementCharacters) {
    Owned.Store.SetTitle("title \xEF\xBF\xBF");
    // The text has U+FFFF, U+FFFE, U+FDD0 and the control U+0085. Each must turn into exactly one
    // U+FFFD, and the letters around them must stay.
    TextOnPage("a\xEF\xBF\xBF b\xEF\xBF\xBE c\xEF\xB7\x90 d\xC2\x85");
    Run();
    EXPECT_EQ(ParseErrors(Path()), "");
    EXPECT_EQ(XPath(Path(), "string(//font)"), "a\xEF\xBF\xBD b\xEF\xBF\xBD c\xEF\xBF\xBD d\xEF\xBF\xBD");
    EXPECT_EQ(XPath(Path(), "string(//title)"), "title \xEF\xBF\xBD");
}

TEST_F(HTMLFilter, TheTitleAndFontNamesCannotBreakThePage) {
    // If the title were written raw, it would end the title element early and add a script to the
    // page. Encoded, it reads back as the same characters.
    Owned.Store.SetTitle("Sales </title><script>x</script> \xC3\xA9");
    TKPGraphicSurface &page = AddPage();
    // The font name lands in a quoted CSS string inside the style element, so it could break out
    // in two ways: by its quote, or by a closing style tag, which the HTML parser looks for
    // without regard to CSS quoting.
    page.GetFont()->SetName("Evil\"}</style><b>");
    AddText(page, 10, 10, 100, 30, "text");
    Run();
    EXPECT_EQ(ParseErrors(Path()), "");
    EXPECT_EQ(XPath(Path(), "string(//title)"), "Sales </title><script>x</script> \xC3\xA9");
    EXPECT_EQ(Count(Path(), "//script"), 0);
    EXPECT_EQ(Count(Path(), "//style"), 1);
    // The quote gets a backslash, and < and > become the escapes \3C and \3E. The blank after each
    // ends the escape. Without it the b of "<b>" would be read as another hex digit, giving \3Cb.
    EXPECT_TRUE(Contains(
        Html(), "font.f0 {font-family:\"Evil\\\"}\\3C /style\\3E \\3C b\\3E \", sans-serif; font-size:10pt; "
                "color:#000000}"))
        << Html();
}

TEST_F(HTMLFilter, TextsAreClassedByFontAndPlacedByAlignment) {
    TKPGraphicSurface &page = AddPage();
    // With a clear brush the texts get no background boxes, so the fragments expected below hold
    // the text element alone.
    page.GetBrush()->SetStyle(TBrushStyle::bsClear);
    AddText(page, 100, 100, 300, 120, "left");
    AddText(page, 100, 130, 300, 150, "right", 2);
    page.GetFont()->SetColor(clBlue);
    // Bold and underline are not part of a font class. They are written as b and u elements around
    // the text, so only the colour makes a new class here.
    page.GetFont()->SetStyle({TFontStyle::fsBold, TFontStyle::fsUnderline});
    AddText(page, 100, 160, 300, 180, "centre", 3);
    page.GetFont()->SetSize(12);
    page.GetFont()->SetStyle({});
    page.TextOut(40, 400, "out");
    // Another page's table spells the name in other letters: the same class.
    TKPGraphicSurface &second = AddPage();
    second.GetFont()->SetName("ARIAL");
    AddText(second, 100, 100, 300, 120, "upper");
    Run();
    EXPECT_EQ(ParseErrors(Path()), "");
    // Colour and size make classes of their own, letter case of the name does not.
    ASSERT_NE(Filter.GetFontList(), nullptr);
    // One line per class in order of first use, as name, size and colour. The position in the list
    // is the number in the class name, so the third line is f2.
    EXPECT_EQ(Filter.GetFontList()->GetText(), "Arial|10|000000\r\nArial|10|0000FF\r\nArial|12|0000FF\r\n");
    EXPECT_EQ(XPath(Path(), "string(//font[.='right']/@class)"), "f0");
    EXPECT_EQ(XPath(Path(), "string(//font[.='upper']/@class)"), "f0");
    EXPECT_EQ(XPath(Path(), "string(//font[.='centre']/@class)"), "f1");
    EXPECT_EQ(Count(Path(), "//font[@class='f1']/b/u"), 1);
    const std::string html = Html();
    EXPECT_TRUE(
        Contains(html, "font.f1 {font-family:\"Arial\", sans-serif; font-size:10pt; color:#0000FF}\r\n"));
    EXPECT_TRUE(Contains(
        html, "\r\n<div style=\"position:absolute;left:100px;top:100px;\"><font class=\"f0\">left</font>"));
    // Right and centred texts begin where their measured width puts them.
    TBitmap measure(1, 1);
    // The expected positions come from measuring with the same font, not from fixed numbers,
    // because text widths depend on the fonts installed.
    TFont &font = *measure.GetCanvas()->GetFont();
    font.SetName("Arial");
    font.SetSize(10);
    const int right = 300 - measure.GetCanvas()->TextWidth("right");
    EXPECT_TRUE(Contains(html, "left:" + IntToStr(right) + "px;top:130px;\"><font class=\"f0\">right"))
        << html;
    // The style must be set before measuring, since bold glyphs can be wider than plain ones.
    font.SetStyle({TFontStyle::fsBold, TFontStyle::fsUnderline});
    // Half of what the box leaves over goes on each side: a text 40 pixels wide in 100 to 300
    // would start at (400 - 40) / 2 = 180.
    const int centre = (100 + 300 - measure.GetCanvas()->TextWidth("centre")) / 2;
    EXPECT_TRUE(Contains(html, "left:" + IntToStr(centre) +
                                   "px;top:160px;\"><font class=\"f1\"><b><u>centre</u></b>"))
        << html;
    EXPECT_TRUE(Contains(html, "left:40px;top:400px;\"><font class=\"f2\">out</font></div>\r\n"));
}

TEST_F(HTMLFilter, EveryFontFamilyFallsBackOnTheKindOfItsFace) {
    // DejaVu Sans Mono has Sans in its name yet must fall back on monospace, so a fixed-width face
    // takes precedence over that word.
    const struct {
        const char *Name, *Generic;
    } cases[] = {{"Arial", "sans-serif"},
                 {"Times New Roman", "serif"},
                 {"Courier New", "monospace"},
                 {"Liberation Serif", "serif"},
                 {"DejaVu Sans Mono", "monospace"}};
    TKPGraphicSurface &page = AddPage();
    for (const auto &c : cases) {
        page.GetFont()->SetName(c.Name);
        AddText(page, 10, 10, 100, 30, c.Name);
    }
    Run();
    const std::string html = Html();
    // Each name is new when its text is added, so the position in the table is also the class
    // number.
    for (size_t n = 0; n < std::size(cases); ++n)
        EXPECT_TRUE(Contains(html, "font.f" + IntToStr(static_cast<int64_t>(n)) + " {font-family:\"" +
                                       cases[n].Name + "\", " + cases[n].Generic + "; font-size:10pt;"));
}

TEST_F(HTMLFilter, ClearBrushesWriteNoBackgroundAndSolidOnesDo) {
    TKPGraphicSurface &page = AddPage();
    page.GetBrush()->SetStyle(TBrushStyle::bsClear);
    AddText(page, 10, 10, 90, 30, "clear");
    page.GetBrush()->SetColor(clYellow);
    page.GetBrush()->SetStyle(TBrushStyle::bsSolid);
    page.FillRect(Rect(5, 300, 50, 320));
    AddText(page, 10, 40, 90, 60, "yellow");
    page.GetBrush()->SetStyle(TBrushStyle::bsClear);
    page.FillRect(Rect(5, 400, 50, 420));
    Run();
    EXPECT_EQ(ParseErrors(Path()), "");
    const std::string html = Html();
    EXPECT_TRUE(Contains(html, "\r\n<div style=\"position:absolute;left:10px;top:10px;\"><font"));
    // The two semicolons enclose the place of the clip, which is empty for an element wholly
    // inside the clip area.
    EXPECT_TRUE(Contains(html, "<div style=\"position:absolute;left:5px;top:300px;width:45px;height:20px;;"
                               "background-color:#FFFF00;\"></div>\r\n"));
    // A text with a solid brush is two elements: a box that fills the whole 80 x 20 bounds, then
    // the text on top. The order matters, because the later element covers the earlier one.
    EXPECT_TRUE(Contains(
        html, "<div style=\"position:absolute;left:10px;top:40px;width:80px;height:20px;;"
              "background-color:#FFFF00;\"></div><div style=\"position:absolute;left:10px;top:40px;\">"));
    EXPECT_TRUE(Lacks(html, "top:400px"));
}

TEST_F(HTMLFilter, ElementsReachingOutsideTheClipAreClipped) {
    TKPGraphicSurface &page = AddPage();
    page.GetBrush()->SetStyle(TBrushStyle::bsClear);
    // The clip applies to what is drawn from here up to ResetClipRect, so the same page holds
    // clipped and unclipped elements.
    page.SetClipRect(Rect(100, 100, 200, 200));
    AddText(page, 150, 150, 250, 170, "half");
    AddText(page, 120, 120, 180, 140, "inside");
    page.MoveTo(50, 110);
    page.LineTo(150, 110);
    page.ResetClipRect();
    AddText(page, 150, 300, 250, 320, "after");
    Run();
    EXPECT_EQ(ParseErrors(Path()), "");
    const std::string html = Html();
    // CSS gives the sides as top, right, bottom, left, measured from the element's own corner. The
    // box starts at 150 and the clip ends at 200, so 50 pixels remain to the right.
    EXPECT_TRUE(Contains(html, "left:150px;top:150px;clip:rect(0px 50px 20px 0px)\"><font class=\"f0\">half"))
        << html;
    EXPECT_TRUE(Contains(html, "left:120px;top:120px;\"><font class=\"f0\">inside"));
    // A line is the pixels it paints: from its start up to its end.
    EXPECT_TRUE(Contains(html, "<div style=\"position:absolute;left:50px;top:110px;width:100px;height:1px;"
                               "clip:rect(0px 100px 1px 50px);background-color:#000000;\"></div>"))
        << html;
    EXPECT_TRUE(Contains(html, "left:150px;top:300px;\"><font class=\"f0\">after"));
}

TEST_F(HTMLFilter, PixelsStraightLinesAndRectanglesAreBoxesOfThePixelsThePagePaints) {
    TKPGraphicSurface &page = AddPage();
    // The entries share one page, its pen and its pen position, so they must be drawn in table
    // order. An entry inserted between two others can change what the next one draws.
    const struct {
        std::function<void()> Draw;
        std::string Box; // after "position:absolute;"
    } cases[] = {
        {[&] { page.SetPixels(7, 8, clRed); },
         "left:7px;top:8px;width:1px;height:1px;;background-color:#FF0000;"},
        // A one-pixel pen leaves out the end point, whichever way the line runs.
        {[&] {
             // The pixels run from 300 down to 201, so the box starts at 201 and is 100 wide.
             SetPaint(page, clBlue);
             page.MoveTo(300, 100);
             // The pen is left at 200,100, where the next case starts its line down to 150.
             page.LineTo(200, 100);
         },
         "left:201px;top:100px;width:100px;height:1px;;background-color:#0000FF;"},
        {[&] { page.LineTo(200, 150); },
         "left:200px;top:100px;width:1px;height:50px;;background-color:#0000FF;"},
        // A wide pen is centred on the line and reaches beyond its ends.
        {[&] {
             // One pixel on either side of x = 50 gives 49 to 51. Along its length the line covers
             // 199 to 261, which is 60 + 3 = 63 pixels.
             SetPaint(page, clRed, 3);
             page.MoveTo(50, 200);
             page.LineTo(50, 260);
         },
         "left:49px;top:199px;width:3px;height:63px;;background-color:#FF0000;"},
        // Dashes are a dashed border; their gaps show a solid brush.
        {[&] {
             // A level line uses the top border of its box, an upright one the left border.
             // Without a solid brush no background is written, which the closing quote in the
             // expected text proves.
             SetPaint(page, clBlue, 1, TPenStyle::psDash);
             page.MoveTo(400, 50);
             page.LineTo(500, 50);
         },
         "left:400px;top:50px;width:100px;height:1px;;box-sizing:border-box;border-top:1px dashed "
         "#0000FF;\""},
        {[&] {
             SetPaint(page, clBlue, 1, TPenStyle::psDot, clYellow);
             page.MoveTo(400, 60);
             page.LineTo(400, 90);
         },
         "left:400px;top:60px;width:1px;height:30px;;box-sizing:border-box;border-left:1px dotted #0000FF;"
         "background-color:#FFFF00;"},
        {[&] {
             // The right and bottom edges are exclusive, so the box is 100 x 50. border-box counts
             // the frame into that size; otherwise the browser would add the border outside it.
             SetPaint(page, clBlack, 1, TPenStyle::psSolid, clLime);
             page.Rectangle(10, 20, 110, 70);
         },
         "left:10px;top:20px;width:100px;height:50px;;box-sizing:border-box;border:1px solid #000000;"
         "background-color:#00FF00;"},
        {[&] {
             // The 4-pixel frame is centred on the edges: it starts 2 pixels outside, at 598, and
             // the box is 100 + 4 - 1 = 103 pixels wide.
             SetPaint(page, clRed, 4);
             page.Rectangle(600, 600, 700, 650);
         },
         "left:598px;top:598px;width:103px;height:53px;;box-sizing:border-box;border:4px solid #FF0000;\""},
        {[&] {
             // An inside frame keeps to the given bounds, so the same pen width leaves the box at
             // 100 x 50.
             SetPaint(page, clRed, 4, TPenStyle::psInsideFrame, clBlue);
             page.Rectangle(600, 700, 700, 750);
         },
         "left:600px;top:700px;width:100px;height:50px;;box-sizing:border-box;border:4px solid #FF0000;"
         "background-color:#0000FF;"},
        {[&] {
             // Without a pen only the filling remains: no border, and the same size as with a
             // one-pixel frame.
             SetPaint(page, clRed, 1, TPenStyle::psClear, clYellow);
             page.Rectangle(600, 800, 700, 850);
         },
         "left:600px;top:800px;width:100px;height:50px;;background-color:#FFFF00;\""},
    };
    for (const auto &c : cases)
        c.Draw();
    // Nothing shows: no element.
    SetPaint(page, clRed, 1, TPenStyle::psClear);
    // Neither pen nor brush paints anything here, and the line below ends where it starts, so it
    // has no pixels once its end point is left out.
    page.Rectangle(600, 900, 700, 950);
    SetPaint(page, clRed);
    page.MoveTo(10, 1000);
    page.LineTo(10, 1000);
    Run();
    EXPECT_EQ(ParseErrors(Path()), "");
    const std::string html = Html();
    for (const auto &c : cases)
        EXPECT_TRUE(Contains(html, "<div style=\"position:absolute;" + c.Box)) << c.Box << "\n" << html;
    // The count catches an element written for either of the two invisible shapes, or a case that
    // wrote more than one.
    EXPECT_EQ(Count(Path(), "//div[contains(@style,'position:absolute')]"),
              static_cast<int>(std::size(cases)));
    EXPECT_TRUE(Lacks(html, "<hr"));
}

TEST_F(HTMLFilter, SlantedLinesHatchesAndPolygonsArePictures) {
    TKPGraphicSurface &page = AddPage();
    SetPaint(page, clBlue);
    page.MoveTo(300, 100);
    page.LineTo(200, 50);
    SetPaint(page, clRed, 5);
    page.MoveTo(100, 300);
    page.LineTo(150, 340);
    // The pen is still red from the line above; only its width is changed back. The red frame
    // pixel checked below depends on that.
    page.GetBrush()->SetStyle(TBrushStyle::bsCross);
    page.GetBrush()->SetColor(clBlue);
    page.GetPen()->SetWidth(1);
    page.Rectangle(300, 300, 340, 330);
    SetPaint(page, clBlack);
    page.Polygon({TPoint{400, 400}, TPoint{440, 400}, TPoint{420, 430}}, 2);
    page.Polyline({TPoint{500, 500}, TPoint{540, 520}}, 1);
    Run();
    EXPECT_EQ(ParseErrors(Path()), "");
    EXPECT_EQ(Count(Path(), "//img"), 5);
    // A slanted line's picture is its bounds, and half a wide pen's width beyond them.
    EXPECT_EQ(XPath(Path(), "string(//img[@src='rep-img1.bmp']/../@style)"),
              "position:absolute;left:199px;top:49px;width:102px;height:52px;");
    EXPECT_EQ(XPath(Path(), "string(//img[@src='rep-img2.bmp']/../@style)"),
              "position:absolute;left:97px;top:297px;width:56px;height:46px;");
    // The rectangle with its one-pixel frame needs no margin and keeps 40 x 30. The polygon and
    // the polyline get 1 pixel on each side, so 40 x 30 becomes 42 x 32.
    EXPECT_EQ(PictureInfo(Path("rep-img3.bmp")), "bmp 40 30 32\n");
    EXPECT_EQ(PictureInfo(Path("rep-img4.bmp")), "bmp 42 32 32\n");
    EXPECT_EQ(PictureInfo(Path("rep-img5.bmp")), "bmp 42 22 32\n");
    // The line is drawn from corner to corner, the hatch leaves gaps.
    TBitmap line;
    line.LoadFromFile(Path("rep-img1.bmp"));
    // Picture coordinates start at 199,49 on the page. So 101,51 is the line's start at 300,100,
    // and 51,26 is its middle at 250,75. The third point, 200,99, lies away from the line and must
    // be background.
    EXPECT_EQ(line.GetCanvas()->GetPixel(101, 51), clBlue);
    EXPECT_EQ(line.GetCanvas()->GetPixel(51, 26), clBlue);
    EXPECT_EQ(line.GetCanvas()->GetPixel(1, 50), clWhite);
    TBitmap hatch;
    hatch.LoadFromFile(Path("rep-img3.bmp"));
    EXPECT_EQ(hatch.GetCanvas()->GetPixel(0, 0), clRed);
    int white = 0;
    int blue = 0;
    // Columns 0 and 39 belong to the red frame and are left out. Row 15 must be mostly gaps,
    // crossed by several upright hatch lines.
    for (int x = 1; x < 39; ++x) {
        white += hatch.GetCanvas()->GetPixel(x, 15) == clWhite ? 1 : 0;
        blue += hatch.GetCanvas()->GetPixel(x, 15) == clBlue ? 1 : 0;
    }
    EXPECT_GT(white, 20);
    EXPECT_GT(blue, 2);
}

TEST_F(HTMLFilter, APictureOnTenPagesIsWrittenOnceAndShapesShareTheirFiles) {
    const std::unique_ptr<TBitmap> picture = RedSquare();
    // Ten pages draw the same 8 x 8 bitmap, which must be written once. The img element scales it
    // to 80 x 80, so the file keeps the original size.
    for (int i = 0; i < 10; ++i)
        AddPage().StretchDraw(Rect(10, 10, 90, 90), picture.get());
    TKPGraphicSurface &last = AddPage();
    last.Ellipse(100, 100, 140, 130);
    // The same size, pen and brush as the ellipse before it, so its picture has the same bytes and
    // shares the file although it lies elsewhere. The next one is 10 pixels wider and needs its
    // own.
    last.Ellipse(300, 300, 340, 330);
    last.Ellipse(300, 400, 350, 430);
    // As large as the red square but of another colour, so the comparison must go by content and
    // not by size alone.
    last.StretchDraw(Rect(10, 500, 30, 520), RedSquare(8, clBlue).get());
    Run();

    EXPECT_EQ(Files(), (std::vector<std::string>{"rep-img1.bmp", "rep-img2.bmp", "rep-img3.bmp",
                                                 "rep-img4.bmp", "rep.htm"}));
    EXPECT_EQ(ParseErrors(Path()), "");
    EXPECT_EQ(Count(Path(), "//img[@src='rep-img1.bmp']"), 10);
    EXPECT_EQ(Count(Path(), "//img[@src='rep-img2.bmp']"), 2);
    EXPECT_EQ(Count(Path(), "//img[@src='rep-img3.bmp']"), 1);
    EXPECT_EQ(Count(Path(), "//img[@src='rep-img4.bmp']"), 1);
    EXPECT_EQ(PictureInfo(Path("rep-img1.bmp")), "bmp 8 8 32\n");
    EXPECT_EQ(PictureInfo(Path("rep-img2.bmp")), "bmp 40 30 32\n");
    EXPECT_EQ(PictureInfo(Path("rep-img3.bmp")), "bmp 50 30 32\n");
    EXPECT_EQ(XPath(Path(), "string(//img[@src='rep-img2.bmp']/../@style)"),
              "position:absolute;left:100px;top:100px;width:40px;height:30px;");
    EXPECT_TRUE(Contains(Html(), "<img src=\"rep-img1.bmp\" width=80 height=80></div>"));
    // The shape is drawn: black outline on white.
    TBitmap shape;
    shape.LoadFromFile(Path("rep-img2.bmp"));
    // Row 15 is half the height of 30, where the ellipse touches the left edge of its bounds. The
    // corner at 0,0 lies outside the outline.
    EXPECT_EQ(shape.GetCanvas()->GetPixel(0, 15), clBlack);
    EXPECT_EQ(shape.GetCanvas()->GetPixel(0, 0), clWhite);
}

TEST_F(HTMLFilter, AShapeIsDrawnOnlyWhereItLiesOnThePage) {
    TKPGraphicSurface &page = AddPage();
    page.GetBrush()->SetColor(clLime);
    // Drawn in full this picture would be 200000 pixels on each side. Cut to the page it is 794 x
    // 1123, all of it inside the ellipse, so even the page's corners are filled.
    page.Ellipse(-100000, -100000, 100000, 100000);
    // This ellipse lies to the right of the page, which ends at 794, and the next one above and to
    // the left of it. Neither may leave an element or a file.
    page.Ellipse(900, 100, 950, 150);
    page.Ellipse(-200, -200, -100, -100);
    page.GetBrush()->SetColor(clWhite);
    // Only 774 to 794 by 1103 to 1123 lies on the page, which leaves a picture of 20 x 20.
    page.Ellipse(774, 1103, 814, 1133);
    Run();

    EXPECT_EQ(ParseErrors(Path()), "");
    EXPECT_EQ(Files(), (std::vector<std::string>{"rep-img1.bmp", "rep-img2.bmp", "rep.htm"}));
    EXPECT_EQ(Count(Path(), "//img"), 2);
    EXPECT_EQ(PictureInfo(Path("rep-img1.bmp")), "bmp 794 1123 32\n");
    EXPECT_EQ(XPath(Path(), "string(//img[@src='rep-img1.bmp']/../@style)"),
              "position:absolute;left:0px;top:0px;width:794px;height:1123px;");
    EXPECT_TRUE(Contains(Html(), "<img src=\"rep-img1.bmp\" width=794 height=1123></div>"));
    TBitmap huge;
    huge.LoadFromFile(Path("rep-img1.bmp"));
    EXPECT_EQ(huge.GetCanvas()->GetPixel(0, 0), clLime);
    EXPECT_EQ(huge.GetCanvas()->GetPixel(793, 1122), clLime);
    // The part of a shape across the page's corner shows as it did: its left edge on its middle.
    EXPECT_EQ(PictureInfo(Path("rep-img2.bmp")), "bmp 20 20 32\n");
    EXPECT_EQ(XPath(Path(), "string(//img[@src='rep-img2.bmp']/../@style)"),
              "position:absolute;left:774px;top:1103px;width:20px;height:20px;");
    TBitmap corner;
    corner.LoadFromFile(Path("rep-img2.bmp"));
    // The whole ellipse has its middle at (1103 + 1133) / 2 = 1118, which is row 15 of the cut
    // picture. An ellipse squeezed into the 20 x 20 part would touch the left edge at row 10
    // instead.
    EXPECT_EQ(corner.GetCanvas()->GetPixel(0, 15), clBlack);
    EXPECT_EQ(corner.GetCanvas()->GetPixel(0, 0), clWhite);
}

TEST_F(HTMLFilter, AnIconIsWrittenAsAnIconFile) {
    TIcon icon;
    TMemoryStream stream(IconFile(16));
    icon.LoadFromStream(stream);
    ASSERT_EQ(icon.GetWidth(), 16);
    AddPage().StretchDraw(Rect(10, 10, 26, 26), &icon);
    Run();
    EXPECT_EQ(Files(), (std::vector<std::string>{"rep-img1.ico", "rep.htm"}));
    EXPECT_EQ(PictureInfo(Path("rep-img1.ico")), "ico 1 16 16\n");
    // The file must equal the loaded one byte for byte, so the icon is passed on and not drawn
    // again as a bitmap.
    EXPECT_EQ(ReadFileBytes(Path("rep-img1.ico")), IconFile(16));
}

TEST_F(HTMLFilter, AHandlerSavesPicturesItselfOrLeavesThemOut) {
    std::vector<std::string> offered;
    // FileName and Saved are passed by reference and carry the answer back. A changed FileName is
    // what the page links to, and setting Saved to false leaves the picture out of the page.
    Filter.OnSaveGraphic = [&](TObject *Sender, TGraphic *Graphic, std::string &FileName, bool &Saved) {
        EXPECT_EQ(Sender, &Filter);
        offered.push_back(ExtractFileName(FileName));
        // The width tells the two kinds apart: the squares are 8 pixels wide, the ellipse's
        // picture 40.
        if (Graphic->GetWidth() == 8) {
            FileName = Folder.File("own.png");
            EXPECT_TRUE(dynamic_cast<TBitmap *>(Graphic)->SaveToPngFile(FileName));
        } else {
            Saved = false;
        }
    };
    TKPGraphicSurface &page = AddPage();
    page.StretchDraw(Rect(10, 10, 90, 90), RedSquare().get());
    page.Ellipse(100, 100, 140, 130);
    // A second bitmap object with the same bytes as the first. The handler is not asked again, and
    // the name it chose for the first serves both elements.
    page.StretchDraw(Rect(10, 200, 90, 290), RedSquare().get());
    Run();
    // The names offered still count the ellipse as the second picture, although it ends up neither
    // in the folder nor on the page.
    EXPECT_EQ(offered, (std::vector<std::string>{"rep-img1.bmp", "rep-img2.bmp"}));
    EXPECT_EQ(Files(), (std::vector<std::string>{"own.png", "rep.htm"}));
    EXPECT_EQ(Count(Path(), "//img"), 2);
    EXPECT_EQ(Count(Path(), "//img[@src='own.png']"), 2);
}

TEST_F(HTMLFilter, AnEmptyRangeGivesOneFileWithoutPageBlocks) {
    TextOnPage("unused");
    // The store has one page, so a range starting at page 5 selects none. The file must still be a
    // complete document.
    Run(5, -1);
    EXPECT_EQ(Files(), std::vector<std::string>{"rep.htm"});
    EXPECT_EQ(ParseErrors(Path()), "");
    EXPECT_EQ(Count(Path(), PageBlocks), 0);
    EXPECT_EQ(Count(Path(), PageBreaks), 0);
    EXPECT_EQ(Count(Path(), "//body"), 1);
}

TEST_F(HTMLFilter, ALaterDocumentListsTheFontsOfTheEarlierOnes) {
    TKPGraphicSurface &page = AddPage();
    page.GetFont()->SetName("Courier New");
    AddText(page, 10, 10, 100, 30, "first");
    Run();
    TOwnedStore other;
    TKPGraphicSurface *second = TextPage();
    AddText(*second, 10, 10, 100, 30, "second");
    other.Store.Add(second);
    // The same filter writes again under the same name. Its font list is kept between runs, so
    // Courier New remains f0 and Arial becomes f1, although the second document uses only Arial.
    FilterPages(&other.Store, &Filter, 1, -1, false);
    const std::string html = Html();
    EXPECT_TRUE(
        Contains(html, "font.f0 {font-family:\"Courier New\", monospace; font-size:10pt; color:#000000}"));
    EXPECT_TRUE(Contains(html, "font.f1 {font-family:\"Arial\""));
    EXPECT_EQ(XPath(Path(), "string(//font/@class)"), "f1");
}

TEST_F(HTMLFilter, AFailedRunKeepsTheOldFilesAndLeavesNoneOfItsOwn) {
    WriteFileBytes(Path(), "old page");
    TextOnPage("one").StretchDraw(Rect(10, 10, 90, 90), RedSquare().get());
    TKPGraphicSurface &second = TextOnPage("two");
    // The green square differs from the red one in its bytes, so the handler is called a second
    // time. An equal picture would be shared and the failure below would not happen.
    second.StretchDraw(Rect(10, 10, 90, 90), RedSquare(8, clGreen).get());
    int pictures = 0;
    Filter.OnSaveGraphic = [&](TObject *, TGraphic *, std::string &, bool &Saved) {
        // Failing on the second picture stops the run after the first page has already been
        // handled, when there is work to undo.
        if (++pictures == 2)
            throw EInOutError("disk full");
        Saved = false;
    };
    const std::string oldTemp = TempDir;
    TTempFolder temp;
    // TempDir is a global. Pointing it at an empty folder of this test makes a work file left
    // behind visible.
    TempDir = temp.File("");
    EXPECT_THROW(Run(), EInOutError);
    // EXPECT_THROW lets the test go on even when it fails, so this line is reached and later tests
    // get the old folder back.
    TempDir = oldTemp;
    EXPECT_EQ(Html(), "old page");
    EXPECT_EQ(Files(), std::vector<std::string>{"rep.htm"});
    EXPECT_TRUE(temp.Entries().empty()); // the work file is gone
}

TEST_F(HTMLFilter, PicturesOfAFailedRunAreNotLeftBehind) {
    TextOnPage("one").StretchDraw(Rect(10, 10, 90, 90), RedSquare().get());
    // The target folder does not exist, so creating the output fails. The check on the parent
    // folder shows that the red square was not left there.
    Filter.SetFileName(Folder.File("no such folder/rep.htm"));
    EXPECT_THROW(Run(), EFCreateError);
    EXPECT_TRUE(Folder.Entries().empty());
}

TEST_F(HTMLFilter, ABackgroundRunWritesTheFile) {
    TextOnPage("Background");
    FilterPages(&Owned.Store, &Filter, 1, -1, true);
    // The file may be incomplete until the background run has ended. The wait also keeps the pages
    // and the filter alive for as long as the run uses them.
    Filter.WaitFor();
    EXPECT_EQ(XPath(Path(), "string(//font)"), "Background");
}

// ---------------------------------------------------------------------------------------------
// The component

TEST(HTMLFilterComponent, IsFoundByItsExtensionAndLabelledAsAWebPage) {
    TKPHTMLFilter filter(nullptr);
    EXPECT_EQ(filter.DefaultExt, ".htm");
    EXPECT_EQ(filter.GetDisplayLabel(), LS_WebPageStr);
    EXPECT_EQ(filter.GetDocumentStyle(), TKPHTMLDocumentStyle::dsCSS2);
    // Constructing the filter is enough for it to be found, and the extension matches without
    // regard to case: .HTM finds .htm.
    EXPECT_EQ(SaveFilterByFileName("/tmp/Report.HTM"), &filter);
    filter.SetFileName("/out/rep.htm");
    // Index 0 is the name itself. Other indexes go in front of the extension.
    EXPECT_EQ(filter.FileNameByIndex(0), "/out/rep.htm");
    EXPECT_EQ(filter.FileNameByIndex(2), "/out/rep2.htm");
    // The dot here belongs to the folder, not to an extension, so the number must go to the end of
    // the name: /out.d/rep12.
    filter.SetFileName("/out.d/rep");
    EXPECT_EQ(filter.FileNameByIndex(12), "/out.d/rep12");
}

TEST(HTMLFilterComponent, PublishedPropertiesSurviveAFormFile) {
    // Reading the text back creates the component from its class name, which works only for
    // registered classes.
    RegisterKPHTMLFilterClasses();
    TComponent form(nullptr);
    // The form is the owner, so the test does not delete the filter itself.
    auto *filter = new TKPHTMLFilter(&form);
    filter->SetName("HTMLFilter1");
    filter->SetFileName("out.htm");
    const std::string defaults = ComponentToText(filter);
    // The style is written even at its default value.
    EXPECT_TRUE(Contains(defaults, "DocumentStyle = dsCSS2")) << defaults;
    // Both properties are moved away from what a new filter has, so the values read back must come
    // from the text.
    filter->SetDocumentStyle(TKPHTMLDocumentStyle::dsOldStyle);
    filter->SetShowProgress(false);
    const std::string text = ComponentToText(filter);
    TComponent other(nullptr);
    auto *read = dynamic_cast<TKPHTMLFilter *>(TextToComponent(text, &other));
    // The lines below use the pointer, so a failed read or a component of another class has to end
    // the test here.
    ASSERT_NE(read, nullptr) << text;
    EXPECT_EQ(read->GetFileName(), "out.htm");
    EXPECT_EQ(read->GetDocumentStyle(), TKPHTMLDocumentStyle::dsOldStyle);
    EXPECT_FALSE(read->GetShowProgress());
    EXPECT_EQ(read->GetDisplayName(), LS_WebPageStr);
}

} // namespace
} // namespace kp
