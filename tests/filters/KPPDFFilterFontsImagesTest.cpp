// The PDF filter's fonts and images, read back by pdffonts and pdfimages: standard and TrueType
// fonts with their dictionaries and descriptors, and pictures written once per document yet never
// shared by two different pictures.
#include "tests/filters/PDFTestSupport.h"
#include "tests/foundation/KPPageTestUtil.h"

#include "foundation/KPMetaVCL.h"
#include "tests/support/KPTestText.h"

#include <map>
#include <set>

namespace kp {
namespace {

using namespace test;

// All three font properties are set on every call, so each text stands by itself and the order of
// the calls matters only for the numbering of the fonts.
void Say(TKPGraphicSurface &Page, int Y, const std::string &Font, TFontStyles Style, int Size,
         const std::string &Text) {
    Page.GetFont()->SetName(Font);
    Page.GetFont()->SetStyle(Style);
    Page.GetFont()->SetSize(Size);
    Page.TextOut(50, Y, Text);
}

// pdffonts' rows as name and type ("Type 1", "TrueType"), with the encoding column.
struct TFontRow {
    std::string Type;
    std::string Encoding;
};

std::map<std::string, TFontRow> FontRows(const std::string &File) {
    // The three "no" columns of the pattern are embedded, subset and Unicode map. A font with any
    // of them set gives no row, so finding a name here also says that the font is merely referred
    // to. Rows are keyed by name, and two of the same name become one.
    std::map<std::string, TFontRow> rows;
    for (const auto &m : ToolRows("pdffonts " + Quoted(File),
                                  std::regex("^(\\S+)\\s+(Type 1|TrueType)\\s+(\\S+)\\s+no\\s+no\\s+no.*")))
        rows[m[1]] = {m[2], m[3]};
    return rows;
}

TEST(PDFFonts, StandardAndTrueTypeFonts) {
    TTempFolder folder;
    TKPGraphicSurface *page = NewPage();
    using enum TFontStyle;
    Say(*page, 50, "Arial", {}, 10, "Arial regular");
    // Another size of the same face must not add a font: the eight texts give seven fonts.
    Say(*page, 70, "Arial", {}, 14, "Arial again, larger");
    Say(*page, 90, "arial", {fsBold, fsItalic, fsUnderline}, 10, "Arial bold italic underlined");
    Say(*page, 110, "Courier New", {}, 10, "Courier New");
    Say(*page, 130, "Courier", {}, 10, "Courier");
    Say(*page, 150, "Helvetica", {fsBold}, 10, "Bold Helvetica");
    Say(*page, 170, "Symbol", {}, 10, "abc");
    Say(*page, 190, "Times New Roman", {fsItalic}, 10, "Times New Roman italic");
    const std::string file = SaveOnePage(page, folder.File("fonts.pdf"));

    const std::map<std::string, TFontRow> rows = FontRows(file);
    // Spaces are dropped from TrueType names and the styles follow a comma, the underline among
    // them. The lower-case "arial" must come out under the same spelling as the others. Standard
    // fonts carry their style in the usual hyphenated name.
    const std::map<std::string, std::string> expected = {{"Arial", "TrueType"},
                                                         {"Arial,BoldItalic,Underline", "TrueType"},
                                                         {"CourierNew", "TrueType"},
                                                         {"Courier", "Type 1"},
                                                         {"Helvetica-Bold", "Type 1"},
                                                         {"Symbol", "Type 1"},
                                                         {"TimesNewRoman,Italic", "TrueType"}};
    EXPECT_EQ(rows.size(), expected.size());
    for (const auto &[name, type] : expected) {
        ASSERT_EQ(rows.count(name), 1u) << name;
        EXPECT_EQ(rows.at(name).Type, type) << name;
        EXPECT_EQ(rows.at(name).Encoding, name == "Symbol" ? "Symbol" : "WinAnsi") << name;
    }

    // Fonts are numbered from 1 in the order of their first use. The second Arial text takes no
    // number, so Courier, the fifth text, is F4 and Symbol is F6. The line end right after Symbol
    // shows that it gets no encoding entry.
    const std::string bytes = ReadFileBytes(file);
    EXPECT_TRUE(
        Contains(bytes, "/Type/Font/Subtype/Type1/Name/F4/BaseFont/Courier/Encoding/WinAnsiEncoding\r\n"));
    EXPECT_TRUE(Contains(bytes, "/Type/Font/Subtype/Type1/Name/F6/BaseFont/Symbol\r\n"));
    // Four TrueType fonts, four descriptors of their own.
    std::set<std::string> descriptors;
    // The object numbers go into a set, so two fonts that shared a descriptor would make it
    // smaller than four.
    const std::regex reference("/FontDescriptor (\\d+) 0 R");
    for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), reference); it != std::sregex_iterator();
         ++it)
        descriptors.insert((*it)[1]);
    EXPECT_EQ(descriptors.size(), 4u);
}

TEST(PDFFonts, TrueTypeWidthsAndDescriptor) {
    TTempFolder folder;
    TOwnedStore owned;
    TKPGraphicSurface *page = NewPage();
    Say(*page, 50, "Arial", {}, 10, "Widths");
    owned.Store.Add(page);
    const std::string file = folder.File("widths.pdf");
    SavePdf(owned.Store, file);
    // 5 page, 6 contents, 7 its length, 8 the font, 9 its descriptor.
    const std::string font = ObjectText(ReadFileBytes(file), 8);
    TKPMetaFontMetrics metrics;
    FontGetMetrics("Arial", {}, metrics);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(font, m,
                                  std::regex("/FirstChar (\\d+)\r\n/LastChar (\\d+)\r\n/Widths \\[\r\n"
                                             "([0-9 \r\n]*)\\]\r\n/FontDescriptor 9 0 R\r\n/Encoding/"
                                             "WinAnsiEncoding\r\n>> endobj")))
        << font;
    EXPECT_EQ(std::stoi(m[1]), metrics.FirstChar);
    EXPECT_EQ(std::stoi(m[2]), metrics.LastChar);
    // Splitting at the line feed leaves a carriage return at the end of each line, which is white
    // space to the number stream and does no harm.
    std::istringstream widthLines(m[3].str());
    std::string line;
    std::vector<int> widths;
    while (std::getline(widthLines, line)) {
        std::istringstream numbers(line);
        int count = 0;
        for (int w = 0; numbers >> w; ++count)
            widths.push_back(w);
        // Checks the wrapping of the array, at most 18 widths to a line.
        EXPECT_LE(count, 18);
    }
    // One width for each code, with both the first and the last included.
    ASSERT_EQ(static_cast<int>(widths.size()), metrics.LastChar - metrics.FirstChar + 1);
    // The array in the file starts at FirstChar, while the metrics are indexed by the code itself.
    // If FirstChar is 32, the width of 'A', code 65, stands at position 33.
    EXPECT_EQ(widths['A' - metrics.FirstChar], metrics.Widths['A']);
    // The euro sign's width sits at its cp1252 code.
    EXPECT_EQ(widths[0x80 - metrics.FirstChar], metrics.Widths[0x80]);

    const std::string descriptor = ObjectText(ReadFileBytes(file), 9);
    // The box is written as left, bottom, right, top, the order of a PDF rectangle. The metrics
    // hold the descent without a sign and the file shows it below the baseline, so 212 would be
    // expected as -212.
    const TKPMetaFontDescriptor &d = metrics.FontDescriptor;
    EXPECT_TRUE(Contains(descriptor, "/Type/FontDescriptor\r\n/FontName/Arial\r\n/Flags 32\r\n/FontBBox [ " +
                                         IntToStr(d.FontBBox.Left) + " " + IntToStr(d.FontBBox.Bottom) + " " +
                                         IntToStr(d.FontBBox.Right) + " " + IntToStr(d.FontBBox.Top) +
                                         " ]\r\n"))
        << descriptor;
    EXPECT_TRUE(Contains(descriptor,
                         "/Ascent " + IntToStr(d.Ascent) + "\r\n/Descent -" + IntToStr(d.Descent) + "\r\n"))
        << descriptor;
}

TEST(PDFFonts, FontNamesAreEscaped) {
    TTempFolder folder;
    TKPGraphicSurface *page = NewPage();
    Say(*page, 50, "My (Odd)#Font", {}, 10, "Odd");
    const std::string file = SaveOnePage(page, folder.File("names.pdf"));
    // Brackets and the number sign cannot stand in a PDF name as they are, so each becomes # and
    // its hexadecimal code: 28, 29 and 23. The space is dropped. pdffonts then undoes the escapes,
    // which shows that a reader gets the name back.
    EXPECT_TRUE(Contains(ReadFileBytes(file), "/BaseFont/My#28Odd#29#23Font\r\n"));
    EXPECT_EQ(FontRows(file).count("My(Odd)#Font"), 1u);
}

TEST(PDFFonts, EncodingAndForceASCII) {
    using enum TKPPDFFilterFontEncoding;
    // Each expected text includes the line end, so without an encoding nothing may follow
    // LastChar.
    const std::pair<TKPPDFFilterFontEncoding, const char *> cases[] = {
        {feNoEncoding, "/BaseFont/Helvetica/FirstChar 0/LastChar 255\r\n"},
        {feMacRomanEncoding, "/BaseFont/Helvetica/FirstChar 0/LastChar 255/Encoding/MacRomanEncoding\r\n"},
        {feWinAnsiEncoding, "/BaseFont/Helvetica/FirstChar 0/LastChar 255/Encoding/WinAnsiEncoding\r\n"}};
    // Every case has a folder, store and filter of its own, so no setting or file of one encoding
    // reaches the next.
    for (const auto &[encoding, line] : cases) {
        TTempFolder folder;
        TOwnedStore owned;
        TKPGraphicSurface *page = NewPage();
        Say(*page, 50, "Helvetica", {}, 10, "Encoded");
        owned.Store.Add(page);
        TKPPDFFilter filter(nullptr);
        filter.SetFileName(folder.File("encoding.pdf"));
        filter.SetFontEncoding(encoding);
        filter.SetForceASCII(true);
        RunPdf(filter, owned.Store);
        // The filter is run directly here to set its properties, so the file's validity has to be
        // checked separately.
        ExpectValidPdf(folder.File("encoding.pdf"));
        const std::string bytes = ReadFileBytes(folder.File("encoding.pdf"));
        EXPECT_TRUE(Contains(bytes, line)) << line;
        EXPECT_TRUE(Lacks(bytes, "/FontDescriptor")) << "standard fonts have no descriptor";
    }
}

// pdfimages' rows: the object number of each image drawn, per page.
std::vector<int> ImageObjects(const std::string &File) {
    // Matches RGB pictures of three components with 8 bits each and captures the object number.
    // There is a row for each time a picture is drawn, so one that is shared repeats its number.
    const std::regex row(
        "^\\s*\\d+\\s+\\d+\\s+image\\s+\\d+\\s+\\d+\\s+rgb\\s+3\\s+8\\s+image\\s+no\\s+(\\d+)\\s+0.*");
    std::vector<int> objects;
    for (const auto &m : ToolRows("pdfimages -list " + Quoted(File), row))
        objects.push_back(std::stoi(m[1]));
    return objects;
}

std::string PictureData(TColor Color) {
    TBitmap bitmap(2, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            bitmap.GetCanvas()->SetPixel(x, y, Color);
    return ToMetaGraphic(&bitmap);
}

TKPImageObject *AddImage(TKPGraphicSurface &Page, const std::string &Data, int Left) {
    // The page given to the constructor takes the object in, which is why the tests can ignore the
    // returned pointer.
    auto *image = new TKPImageObject(&Page);
    image->BoundsRect = MetaRect(Left, 100, Left + 40, 140);
    image->Data = Data;
    return image;
}

TEST(PDFImages, ThePicturesOfADocumentAreWrittenOnce) {
    TTempFolder folder;
    TOwnedStore owned;
    const std::string logo = PictureData(clRed);
    for (int i = 0; i < 3; ++i) {
        TKPGraphicSurface *page = NewPage();
        AddImage(*page, logo, 50);
        AddImage(*page, logo, 150);
        // The blue picture is built anew for each page, so it can be shared only by its content
        // and not by being the same string.
        AddImage(*page, PictureData(clBlue), 250);
        owned.Store.Add(page);
    }
    const std::string file = SaveValidPdf(owned.Store, folder.File("logo.pdf"));
    const std::vector<int> drawn = ImageObjects(file);
    // Three pages with three pictures each make nine drawings, but just two image objects, the red
    // and the blue.
    EXPECT_EQ(drawn.size(), 9u);
    EXPECT_EQ(std::set<int>(drawn.begin(), drawn.end()).size(), 2u);
    const std::string bytes = ReadFileBytes(file);
    // Page units are scaled by 0.75: the left edge 150 becomes 112.5 and the side 40 becomes 30.
    // PDF counts upwards from the bottom of the page, so 737.25 is the height of the box's lower
    // edge, 140 units or 105 points below the top.
    EXPECT_TRUE(
        Contains(bytes, "/Image1 Do\r\nQ\r\nq\r\n1 0 0 1 112.5 737.25 cm\r\n30 0 0 30 0 0 cm\r\n/Image1 Do"));
    EXPECT_TRUE(Contains(bytes, "/Width 2\r\n/Height 2\r\n/ColorSpace/DeviceRGB\r\n/BitsPerComponent 8\r\n"));
    // Four red pixels in hexadecimal, red first, and the > that ends such data.
    EXPECT_TRUE(Contains(bytes, "stream\r\nFF0000FF0000FF0000FF0000>\r\nendstream"));
}

// Two different pictures whose checksums agree: the same bitmap with two of its pixel bytes
// changed until the 16-bit checksum of its tagged data repeats.
std::pair<std::string, std::string> PicturesSharingAChecksum() {
    const std::string base = PictureData(clWhite);
    std::map<uint16_t, std::string> seen;
    // A 16-bit checksum has 65536 values, so among 65537 different strings two must agree, and the
    // loop is sure to find a pair by value 65536. That value no longer fits two bytes, hence the
    // third one changed below.
    for (int value = 0; value < 65536 * 2; ++value) {
        std::string data = base;
        data[data.size() - 2] = static_cast<char>(value & 255);
        data[data.size() - 3] = static_cast<char>((value >> 8) & 255);
        data[data.size() - 4] = static_cast<char>(value >> 16);
        // Nothing is added when the checksum is already there; the iterator then points to the
        // earlier picture, which differs from this one because each value gives other bytes.
        const auto [it, added] = seen.emplace(CRC16(data), data);
        if (!added)
            return {it->second, data};
    }
    return {};
}

TEST(PDFImages, PicturesSharingAChecksumKeepImagesOfTheirOwn) {
    const auto [first, second] = PicturesSharingAChecksum();
    // Confirms the pair before it is used. The empty pair returned when no match is found would be
    // equal and stop the test here.
    ASSERT_NE(first, second);
    ASSERT_EQ(CRC16(first), CRC16(second));
    TTempFolder folder;
    TKPGraphicSurface *page = NewPage();
    AddImage(*page, first, 50);
    AddImage(*page, second, 150);
    const std::string file = SaveOnePage(page, folder.File("crc.pdf"));
    const std::vector<int> drawn = ImageObjects(file);
    ASSERT_EQ(drawn.size(), 2u);
    // Equal checksums must not be taken for equal pictures, or the second would be drawn as the
    // first.
    EXPECT_NE(drawn[0], drawn[1]);
}

TEST(PDFImages, EmptyPicturesDrawNothingAndIconsBecomeImages) {
    TTempFolder folder;
    TKPGraphicSurface *page = NewPage();
    AddImage(*page, "NIL", 50);
    AddImage(*page, "", 100);
    // The temporary bitmap lives to the end of the whole statement, so it is still there while its
    // data is made.
    AddImage(*page, ToMetaGraphic(std::make_unique<TBitmap>(0, 0).get()), 150);
    AddImage(*page, "ICO" + SampleIcoFile(), 200);
    page->TextOut(50, 200, "Still written");
    const std::string file = SaveOnePage(page, folder.File("empty-pictures.pdf"));
    // Of the four objects only the icon is drawn; the text written after them shows that the empty
    // ones do not cut the page short.
    EXPECT_EQ(ImageObjects(file).size(), 1u);
    const std::string bytes = ReadFileBytes(file);
    EXPECT_TRUE(Contains(bytes, "/Width 2\r\n/Height 2\r\n"));
    // Images are named from 1, so a name with 0 would mean that an empty picture had still been
    // drawn by reference.
    EXPECT_TRUE(Lacks(bytes, "/Image0"));
    const TToolResult text = RunTool("pdftotext -layout " + Quoted(file) + " -");
    EXPECT_TRUE(Contains(text.Output, "Still written"));
}

TEST(PDFImages, HexadecimalLinesHoldFourteenPixels) {
    TTempFolder folder;
    TKPGraphicSurface *page = NewPage();
    // A new bitmap is expected to be white. Its 30 pixels take six digits each and fill lines of
    // 14, 14 and 2, that is 84, 84 and 12 digits. The lines run on across the picture's own rows
    // of 10.
    TBitmap picture(10, 3);
    page->Draw(10, 10, &picture);
    const std::string file = SaveOnePage(page, folder.File("hex.pdf"));
    const std::string bytes = ReadFileBytes(file);
    const std::string row(84, 'F');
    EXPECT_TRUE(Contains(bytes, "stream\r\n" + row + "\r\n" + row + "\r\n" + std::string(12, 'F') +
                                    ">\r\nendstream"));
}

} // namespace
} // namespace kp
