// The PDF filter's document: object numbering and cross references, the information dictionary,
// the catalog's options, page sizes of chained stores, runs over no pages and runs that fail.
// Every file is checked by qpdf; page counts, sizes and information by pdfinfo.
#include "tests/filters/PDFTestSupport.h"

#include "foundation/KPMetaVCL.h"
#include "platform/Streaming.h"
#include "tests/support/KPTestText.h"

namespace kp {
namespace {

using namespace test;

// Builds a page with one text at (100, 100) and returns it as a raw pointer, which the tests hand
// to a store. The default 794 by 1123 pixels make 595.5 by 842.25 points at three quarters of a
// point per pixel, the A4 size that pdfinfo reports below.
TKPGraphicSurface *TextPage(const std::string &Text, int Width = 794, int Height = 1123,
                            TKPMetaOrientation Orientation = 1) {
    TKPGraphicSurface *page = NewPage(Width, Height, Orientation);
    page->TextOut(100, 100, Text);
    return page;
}

// The store gets neither pages nor a paper size, and the run still has to give a readable
// document: one A4 page whose font and image dictionaries are written out empty.
TEST(PDFDocument, RunOverNoPagesWritesOneEmptyPage) {
    TTempFolder folder;
    TOwnedStore owned;
    TKPGraphicStorage &store = owned.Store;
    SavePdf(store, folder.File("empty.pdf"));
    ExpectValidPdf(folder.File("empty.pdf"));
    const TToolResult info = RunTool("pdfinfo " + Quoted(folder.File("empty.pdf")));
    EXPECT_TRUE(HasField(info.Output, "Pages", "1")) << info.Output;
    EXPECT_TRUE(HasField(info.Output, "Page size", "595.5 x 842.25 pts (A4)")) << info.Output;
    const std::string bytes = ReadFileBytes(folder.File("empty.pdf"));
    EXPECT_TRUE(Contains(bytes, "/Font <<\r\n>>\r\n/XObject <<\r\n>>"));
}

// Pins the order in which objects get their numbers, so a change that writes one object more, or
// in another place, shows up here. The page uses one picture and one font, which brings in each
// kind of resource once.
TEST(PDFDocument, OnePageWithAnImageAndATrueTypeFontNumbersItsObjects) {
    TTempFolder folder;
    TOwnedStore owned;
    TKPGraphicStorage &store = owned.Store;
    TKPGraphicSurface *page = NewPage();
    TBitmap picture(3, 2);
    page->Draw(10, 10, &picture);
    page->GetFont()->SetName("Arial");
    page->TextOut(100, 100, "Numbered");
    store.Add(page);
    SavePdf(store, folder.File("numbers.pdf"));
    ExpectValidPdf(folder.File("numbers.pdf"));

    const std::string bytes = ReadFileBytes(folder.File("numbers.pdf"));
    // Each pair is an object number and a text that only needs to occur somewhere in that object.
    // Number 9 is checked indirectly, as the length that stream 8 refers to.
    const std::pair<int, const char *> objects[] = {
        {1, "/CreationDate("}, {2, "/Type/Catalog"},      {3, "/Type/Pages"},
        {4, "/ProcSet"},       {6, "/Subtype/Image"},     {7, "/Type/Page\r\n"},
        {8, "/Length 9 0 R"},  {10, "/Subtype/TrueType"}, {11, "/Type/FontDescriptor"}};
    for (const auto &[number, marker] : objects)
        EXPECT_TRUE(Contains(ObjectText(bytes, number), marker)) << number << ": " << marker;
    // Twelve entries are the eleven objects plus entry 0, the head of the free list that the
    // format requires.
    EXPECT_TRUE(Contains(bytes, "xref\r\n0 12\r\n0000000000 65535 f\r\n"));

    // Each cross-reference entry points at its object's header, and the stream lengths hold.
    const size_t xref = bytes.find("xref\r\n");
    // Start of entry 0, the base for the offsets below. Searching from the table's heading keeps
    // an equal run of bytes earlier in the file from matching.
    const size_t free = bytes.find("0000000000 65535 f\r\n", xref);
    for (const auto &[number, offset] : ObjectOffsets(bytes)) {
        // An entry is exactly 20 bytes: ten digits, a space, five digits, a space, a letter and
        // the two-byte line end. Entry 7 therefore starts 140 bytes after entry 0, and a line end
        // of one byte would shift every later entry.
        const std::string entry = bytes.substr(free + 20 * number, 20);
        EXPECT_EQ(entry, TKPPDFFilter::PDF_Zeros(int64_t(offset), 10) + " 00000 n\r\n") << number;
    }
    // A reader starts from this number at the end of the file, so it must be the byte position of
    // the table's heading. The earlier search stops at the table itself, since "startxref" comes
    // after it.
    EXPECT_TRUE(Contains(bytes, "startxref\r\n" + IntToStr(int64_t(xref)) + "\r\n%%EOF\r\n"));
}

TEST(PDFDocument, DocumentInformationIsEncodedLikeEveryText) {
    TTempFolder folder;
    TOwnedStore owned;
    TKPGraphicStorage &store = owned.Store;
    store.Add(TextPage("Info"));
    TKPPDFFilter filter(nullptr);
    filter.SetFileName(folder.File("info.pdf"));
    // The object belongs to the filter, so the setters below take effect without handing it back.
    TKPPDFFilterDocumentInfo *info = filter.GetDocumentInfo();
    // Parentheses delimit a PDF string and the backslash escapes, and the last parenthesis here
    // has no partner. Written without escapes, the string would run on past its end.
    info->SetTitle("Sales (2024) \\ draft (");
    info->SetSubject("\xd0\x9a\xd0\xb2\xd0\xb0\xd1\x80\xd1\x82\xd0\xb0\xd0\xbb \xe5\xad\xa3\xf0\x9f\x93\x88");
    info->SetAuthor("Zo\xc3\xab");
    info->SetKeyWords("a, b");
    info->SetCreator("");
    info->SetProducer("KPLib");
    RunPdf(filter, store);
    ExpectValidPdf(folder.File("info.pdf"));

    const TToolResult pdfinfo = RunTool("pdfinfo " + Quoted(folder.File("info.pdf")));
    EXPECT_TRUE(HasField(pdfinfo.Output, "Title", "Sales (2024) \\ draft (")) << pdfinfo.Output;
    EXPECT_TRUE(HasField(pdfinfo.Output, "Author", "Zo\xc3\xab")) << pdfinfo.Output;
    // A text beyond cp1252 comes out as written, a character beyond the first plane included.
    EXPECT_TRUE(
        HasField(pdfinfo.Output, "Subject",
                 "\xd0\x9a\xd0\xb2\xd0\xb0\xd1\x80\xd1\x82\xd0\xb0\xd0\xbb \xe5\xad\xa3\xf0\x9f\x93\x88"))
        << pdfinfo.Output;
    EXPECT_TRUE(HasField(pdfinfo.Output, "Keywords", "a, b")) << pdfinfo.Output;
    EXPECT_TRUE(HasField(pdfinfo.Output, "Producer", "KPLib")) << pdfinfo.Output;
    // The colon matters: the creation date's label also starts with "Creat", but does not contain
    // "Creator:".
    EXPECT_TRUE(Lacks(pdfinfo.Output, "Creator:")) << "an empty entry is left out";
    EXPECT_TRUE(Contains(pdfinfo.Output, "CreationDate:"));
}

// Setting the information to null has to leave a usable filter whose object 1 still carries the
// date.
TEST(PDFDocument, EmptyInformationHasTheCreationDateOnly) {
    TTempFolder folder;
    TOwnedStore owned;
    TKPGraphicStorage &store = owned.Store;
    TKPPDFFilter filter(nullptr);
    filter.SetFileName(folder.File("bare.pdf"));
    filter.SetDocumentInfo(nullptr);
    RunPdf(filter, store);
    const std::string info = ObjectText(ReadFileBytes(folder.File("bare.pdf")), 1);
    // The whole object must match, not just a part of it, so one further entry, even an empty one,
    // fails the test.
    EXPECT_TRUE(std::regex_match(info, std::regex("1 0 obj <<\r\n/CreationDate\\(D:\\d{14}\\)\r\n>> endobj")))
        << info;
}

// One row of the table below: the settings given to the filter and the exact lines they must
// produce, in order.
struct TCatalogCase {
    TKPPDFFilterPageMode PageMode;
    TKPPDFFilterPageMode FullPageMode;
    TKPPDFFilterPageLayout Layout;
    TKPPDFFilterViewerOptions Options;
    std::vector<std::string> Lines; // the catalog's lines after "/Pages 3 0 R"
};

TEST(PDFDocument, CatalogOptions) {
    using enum TKPPDFFilterPageMode;
    using enum TKPPDFFilterPageLayout;
    using enum TKPPDFFilterViewerOption;
    // The rows also pin what is left out. Regular values write no line, and the mode for leaving
    // full screen appears only when the page mode is full screen: the last row sets pmOutlines for
    // it and expects no such line.
    const TCatalogCase cases[] = {
        {pmRegular, pmRegular, plRegular, {voRegular}, {}},
        {pmOutlines, pmRegular, plRegular, {}, {"/Outlines 4 0 R", "/PageMode/UseOutlines"}},
        {pmThumbs, pmRegular, plTwoColumnRight, {}, {"/PageMode/UseThumbs", "/PageLayout/TwoColumnRight"}},
        {pmFullScreen, pmRegular, plRegular, {}, {"/PageMode/FullScreen"}},
        {pmFullScreen,
         pmThumbs,
         plSinglePage,
         {voHideToolBar, voCenterWindow},
         {"/PageMode/FullScreen", "/PageLayout/SinglePage", "/ViewerPreferences <<", "/HideToolbar true",
          "/CenterWindow true", "/NonFullScreenPageMode/UseThumbs", ">>"}},
        {pmRegular,
         pmOutlines,
         plOneColumn,
         {voHideMenuBar, voHideWindowUI, voFitWindow},
         {"/PageLayout/OneColumn", "/ViewerPreferences <<", "/HideMenubar true", "/HideWindowUI true",
          "/FitWindow true", ">>"}},
    };
    for (const TCatalogCase &c : cases) {
        TTempFolder folder;
        TOwnedStore owned;
        TKPGraphicStorage &store = owned.Store;
        store.Add(TextPage("Catalog"));
        TKPPDFFilter filter(nullptr);
        filter.SetFileName(folder.File("catalog.pdf"));
        filter.SetPageMode(c.PageMode);
        filter.SetFullPageMode(c.FullPageMode);
        filter.SetPageLayout(c.Layout);
        filter.SetViewerOptions(c.Options);
        RunPdf(filter, store);
        ExpectValidPdf(folder.File("catalog.pdf"));
        // The expected object is built in full and compared as a whole, so an extra line or a
        // changed order fails as well as a missing one.
        std::string expected = "2 0 obj <<\r\n/Type/Catalog\r\n/Pages 3 0 R\r\n";
        for (const std::string &line : c.Lines)
            expected += line + "\r\n";
        expected += ">> endobj";
        const std::string bytes = ReadFileBytes(folder.File("catalog.pdf"));
        EXPECT_EQ(ObjectText(bytes, 2), expected);
        // The outlines take object 4, which moves the resources from 4 to 5. In the other rows no
        // outline object is expected in the catalog.
        if (c.PageMode == pmOutlines) {
            EXPECT_EQ(ObjectText(bytes, 4), "4 0 obj <<\r\n/Count 0\r\n>> endobj");
            EXPECT_TRUE(Contains(ObjectText(bytes, 5), "/ProcSet"));
        }
    }
}

// The middle page is landscape between two portrait ones, so a size carried over from the page
// before, or taken from the store's 210 by 297, would show.
TEST(PDFDocument, ChainedStoreKeepsEachPagesSizeAndPlacesItsTexts) {
    TTempFolder folder;
    TOwnedStore owned;
    TKPGraphicStorage &store = owned.Store;
    store.SetPaperWidth(210);
    store.SetPaperHeight(297);
    store.Add(TextPage("PortraitFirst"));
    store.Add(TextPage("LandscapeSecond", 1123, 794, 2));
    store.Add(TextPage("PortraitThird"));
    const std::string file = SaveValidPdf(store, folder.File("chain.pdf"));

    const TToolResult info = RunTool("pdfinfo -f 1 -l 3 " + Quoted(file));
    EXPECT_TRUE(HasField(info.Output, "Page    1 size", "595.5 x 842.25 pts (A4)")) << info.Output;
    EXPECT_TRUE(HasField(info.Output, "Page    2 size", "842.25 x 595.5 pts (A4)")) << info.Output;
    EXPECT_TRUE(HasField(info.Output, "Page    3 size", "595.5 x 842.25 pts (A4)")) << info.Output;
    // Each page's text lands on its own page, near the top where it was drawn.
    const char *texts[] = {"PortraitFirst", "LandscapeSecond", "PortraitThird"};
    for (int page = 1; page <= 3; ++page) {
        // The crop is in points at pdftotext's default 72 dpi. A text drawn at y = 100 pixels lies
        // about 75 points down, inside the 120. PDF measures y from the bottom, so placing page
        // 2's text by a portrait height of 842.25 would put it near 767, above a page only 595.5
        // high.
        const TToolResult text = RunTool("pdftotext -layout -f " + IntToStr(page) + " -l " + IntToStr(page) +
                                         " -y 0 -x 0 -W 1000 -H 120 " + Quoted(file) + " -");
        EXPECT_TRUE(Contains(text.Output, texts[page - 1])) << page << ": " << text.Output;
    }
}

// Zero and -1 both count as no size. The store's 210 by 297 is then used with its orientation 2,
// which turns it to landscape: 842.25 by 595.5 points.
TEST(PDFDocument, PagesWithoutSizeTakeTheStoresSize) {
    TTempFolder folder;
    TOwnedStore owned;
    TKPGraphicStorage &store = owned.Store;
    store.SetOrientation(2);
    store.SetPaperWidth(210);
    store.SetPaperHeight(297);
    store.Add(TextPage("NoSize", 0, 0));
    store.Add(TextPage("DefaultPaper", -1, -1));
    const std::string file = SaveValidPdf(store, folder.File("nosize.pdf"));
    const TToolResult info = RunTool("pdfinfo -f 1 -l 2 " + Quoted(file));
    EXPECT_TRUE(HasField(info.Output, "Page    1 size", "842.25 x 595.5 pts (A4)")) << info.Output;
    EXPECT_TRUE(HasField(info.Output, "Page    2 size", "842.25 x 595.5 pts (A4)")) << info.Output;
    const TToolResult text = RunTool("pdftotext -layout " + Quoted(file) + " -");
    EXPECT_TRUE(Contains(text.Output, "NoSize")) << text.Output;
}

TEST(PDFDocument, TextsComeOutInPageOrder) {
    TTempFolder folder;
    TOwnedStore owned;
    TKPGraphicStorage &store = owned.Store;
    for (int i = 1; i <= 600; ++i)
        store.Add(TextPage("Page number " + IntToStr(i)));
    const std::string file = SaveValidPdf(store, folder.File("many.pdf"));
    const TToolResult info = RunTool("pdfinfo " + Quoted(file));
    EXPECT_TRUE(HasField(info.Output, "Pages", "600")) << info.Output;
    const TToolResult text = RunTool("pdftotext -layout " + Quoted(file) + " -");
    size_t at = 0;
    for (int i = 1; i <= 600; ++i) {
        // The line end keeps "Page number 1" from matching "Page number 10". Searching from the
        // previous hit makes this a test of order, not just of presence.
        const size_t found = text.Output.find("Page number " + IntToStr(i) + "\n", at);
        ASSERT_NE(found, std::string::npos) << i;
        at = found;
    }
}

// One filter object runs twice, so numbers, offsets or fonts left over from the first run would
// change the second file.
TEST(PDFDocument, TwoRunsNumberFromOneAndKeepTheInformation) {
    TTempFolder folder;
    TOwnedStore owned;
    TKPGraphicStorage &store = owned.Store;
    store.Add(TextPage("Again"));
    TKPPDFFilter filter(nullptr);
    filter.GetDocumentInfo()->SetTitle("Kept");
    for (const char *name : {"first.pdf", "second.pdf"}) {
        filter.SetFileName(folder.File(name));
        RunPdf(filter, store);
    }
    const std::string first = ReadFileBytes(folder.File("first.pdf"));
    const std::string second = ReadFileBytes(folder.File("second.pdf"));
    // Offsets can be compared between runs because the creation date always has fourteen digits; a
    // later time changes its bytes but not its length.
    EXPECT_EQ(ObjectOffsets(first), ObjectOffsets(second));
    EXPECT_TRUE(Contains(second, "/Title(Kept)"));
    ExpectValidPdf(folder.File("second.pdf"));
}

// The damaged page stands between two good ones, so the failure comes with a document partly done.
// The old file must keep its bytes, and the folder listing shows that no partial or temporary file
// stays behind.
TEST(PDFDocument, OnlyACompleteDocumentReplacesAnOldFile) {
    TTempFolder folder;
    const std::string file = folder.File("report.pdf");
    WriteFileBytes(file, "the previous report");
    TOwnedStore owned;
    TKPGraphicStorage &store = owned.Store;
    store.Add(TextPage("Fine"));
    TKPGraphicSurface *broken = TextPage("Broken");
    auto *image = new TKPImageObject(broken);
    image->BoundsRect = MetaRect(0, 0, 10, 10);
    // The space after \x10 ends the hexadecimal escape; a "d" directly after it would be read as
    // another digit.
    image->Data = "BMPBM\x10 damaged picture";
    store.Add(broken);
    store.Add(TextPage("Never reached"));
    EXPECT_ANY_THROW(SavePdf(store, file));
    EXPECT_EQ(ReadFileBytes(file), "the previous report");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"report.pdf"});

    // The damaged page has to go first, or the next run would fail again. This run then shows that
    // a complete document does replace the old file.
    store.Clear();
    store.Add(TextPage("New"));
    SaveValidPdf(store, file);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"report.pdf"});
}

TEST(PDFDocument, FileThatCannotBeCreatedRaisesFromTheBeginStep) {
    TTempFolder folder;
    TOwnedStore owned;
    owned.Store.Add(TextPage("Unsaved"));
    TKPPDFFilter filter(nullptr);
    filter.SetFileName(folder.File("missing/report.pdf"));
    // Caught by hand instead of with EXPECT_THROW, because the message must name the file. The
    // folder "missing" is never created, which makes the creation fail.
    try {
        RunPdf(filter, owned.Store);
        ADD_FAILURE() << "no error";
    } catch (const EFCreateError &e) {
        EXPECT_TRUE(Contains(e.Message, folder.File("missing/report.pdf"))) << e.Message;
    }
    // The same filter is used again after its failed run, now with the folder's own path as the
    // file name.
    filter.SetFileName(folder.File(""));
    EXPECT_THROW(RunPdf(filter, owned.Store), EFCreateError) << "a folder is no file";
    EXPECT_TRUE(folder.Entries().empty());
}

// Cancels its run once it has drawn two pages, as the progress window's button would.
class TCancellingFilter : public TKPPDFFilter {
public:
    using TKPPDFFilter::TKPPDFFilter;

protected:
    // The count goes up after the inherited drawing, so the second page is finished before the run
    // is cancelled. The count is never reset, so an object cancels only its first run to reach two
    // pages.
    void InternalDrawPage(TKPGraphicSurface *Page) override {
        TKPPDFFilter::InternalDrawPage(Page);
        if (++FDrawn == 2)
            Canceled = true;
    }

private:
    int FDrawn = 0;
};

// Cancelling is not a failure: of five pages the two drawn are kept, and the file is still closed
// as a valid document.
TEST(PDFDocument, CancelledRunLeavesAShorterCompleteDocument) {
    TTempFolder folder;
    TOwnedStore owned;
    for (int i = 1; i <= 5; ++i)
        owned.Store.Add(TextPage("Page " + IntToStr(i)));
    TCancellingFilter filter(nullptr);
    filter.SetFileName(folder.File("cancelled.pdf"));
    RunPdf(filter, owned.Store);
    ExpectValidPdf(folder.File("cancelled.pdf"));
    const TToolResult info = RunTool("pdfinfo " + Quoted(folder.File("cancelled.pdf")));
    EXPECT_TRUE(HasField(info.Output, "Pages", "2")) << info.Output;
}

TEST(PDFDocument, SavesInTheBackgroundAndIsFoundByItsExtension) {
    TTempFolder folder;
    TOwnedStore owned;
    owned.Store.Add(TextPage("Background"));
    TKPPDFFilter filter(nullptr);
    // Finding this very object shows that constructing a filter is enough to make it known. The
    // upper-case extension must match too, and the named file need not exist.
    EXPECT_EQ(SaveFilterByFileName("out/Report.PDF"), &filter);
    filter.SetFileName(folder.File("background.pdf"));
    filter.SetShowProgress(false);
    FilterPages(&owned.Store, &filter, 1, -1, true);
    // The file may be read only after this wait, since the run goes on in the background once
    // FilterPages has returned.
    filter.WaitFor();
    ExpectValidPdf(folder.File("background.pdf"));
    const TToolResult text = RunTool("pdftotext -layout " + Quoted(folder.File("background.pdf")) + " -");
    EXPECT_TRUE(Contains(text.Output, "Background")) << text.Output;
}

TEST(PDFDocument, PublishedPropertiesSurviveAFormFile) {
    // Reading looks the class up by the name in the text, so it has to be registered before
    // TextToComponent is called.
    RegisterKPPDFFilterClasses();
    TComponent form(nullptr);
    // The form owns the filter and frees it, so there is no delete here.
    auto *filter = new TKPPDFFilter(&form);
    filter->SetName("PDFFilter1");
    filter->SetFileName("out.pdf");
    filter->GetDocumentInfo()->SetTitle("Yearly (final)");
    filter->SetViewerOptions(
        {TKPPDFFilterViewerOption::voFitWindow, TKPPDFFilterViewerOption::voHideToolBar});
    filter->SetPageMode(TKPPDFFilterPageMode::pmThumbs);
    filter->SetFontEncoding(TKPPDFFilterFontEncoding::feNoEncoding);
    filter->SetForceASCII(true);
    const std::string text = ComponentToText(filter);
    EXPECT_TRUE(Contains(text, "DocumentInfo.Title = 'Yearly (final)'")) << text;
    // A second owner for the copy, so that two components named PDFFilter1 do not meet under one
    // form.
    TComponent other(nullptr);
    auto *read = dynamic_cast<TKPPDFFilter *>(TextToComponent(text, &other));
    // Asserted rather than expected, because the lines below use the pointer; the cast also gives
    // null when the text yields another class.
    ASSERT_NE(read, nullptr) << text;
    EXPECT_EQ(read->GetFileName(), "out.pdf");
    EXPECT_EQ(read->GetDocumentInfo()->GetTitle(), "Yearly (final)");
    EXPECT_EQ(read->GetViewerOptions(), filter->GetViewerOptions());
    EXPECT_EQ(read->GetPageMode(), TKPPDFFilterPageMode::pmThumbs);
    EXPECT_EQ(read->GetFontEncoding(), TKPPDFFilterFontEncoding::feNoEncoding);
    EXPECT_TRUE(read->GetForceASCII());
}

} // namespace
} // namespace kp
