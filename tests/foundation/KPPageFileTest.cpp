// Tests of the page file in its three versions: byte layouts, save-load-save identity, the
// conversions of the legacy layouts, and damaged or truncated files.
#include "KPPageTestUtil.h"

#include "foundation/KPGraphicStorage.h"
#include "foundation/KPMetaVCL.h"
#include "foundation/KPPageFile.h"
#include "foundation/KPStreamIO.h"
#include "tests/support/KPTestText.h"

#include <gtest/gtest.h>

#include <climits>

namespace kp {
namespace {

using test::TBytes;

// One page with every kind of object, recorded through the drawing calls.
TKPGraphicSurface *RichPage(int n) {
    // The font, brush and pen set on the page stick until changed, and each drawing call records
    // the values in force at that moment. The order of the calls below is therefore part of what
    // later tests check.
    auto *page = new TKPGraphicSurface;
    page->Width = 794;
    page->Height = 1123;
    page->SetOrientation(1);
    page->SetPaperWidth(210);
    page->SetPaperHeight(297);
    page->GetFont()->SetName("Arial");
    page->GetFont()->SetSize(10);
    page->GetFont()->SetColor(clNavy);
    page->GetBrush()->SetStyle(TBrushStyle::bsClear);
    page->TextOut(20, 20, "Page " + IntToStr(n) + " of {LastPageNumber}");
    page->GetFont()->SetName("courier new");
    page->GetFont()->SetStyle({TFontStyle::fsBold});
    // The arguments 3 and 1 are the ones later read back as Alignment 3 and Layout 1.
    page->TextRectEx(Rect(20, 60, 200, 80), 20, 60, "Clipped", 3, 1, tfTextRect);
    page->GetBrush()->SetStyle(TBrushStyle::bsSolid);
    page->GetBrush()->SetColor(clYellow);
    page->GetPen()->SetColor(clRed);
    page->GetPen()->SetWidth(2);
    page->GetPen()->SetStyle(TPenStyle::psDash);
    // The line is horizontal on purpose: its two points span no height, which makes it the edge
    // case for the bounds checked after a round trip.
    page->MoveTo(10, 100);
    page->LineTo(300, 100);
    page->Rectangle(10, 110, 100, 150);
    page->Ellipse(110, 110, 200, 150);
    page->FillRect(Rect(210, 110, 250, 150));
    page->SetPixels(5, 5, clGreen);
    page->Polygon({Point(10, 200), Point(50, 240), Point(10, 240)}, 2);
    page->Polyline({Point(60, 200), Point(90, 230), Point(120, 200)}, 2);
    page->SetClipRect(Rect(0, 300, 400, 500));
    TBitmap bitmap(4, 3);
    bitmap.GetCanvas()->SetPixel(1, 1, clBlue);
    page->StretchDraw(Rect(0, 300, 40, 330), &bitmap);
    // A null graphic is still recorded, as an image object whose data is just the tag "NIL". A
    // rich page therefore holds two image objects, the bitmap first.
    page->StretchDraw(Rect(0, 340, 40, 370), static_cast<const TGraphic *>(nullptr));
    page->ResetClipRect();
    return page;
}

// The store gets orientation 2 while each page from RichPage has orientation 1. The difference
// lets a test tell whether a loaded value came from the store's settings or from the page.
void FillRich(TKPGraphicStorage &store, int pages) {
    store.SetTitle("Sales");
    store.SetOrientation(2);
    store.SetPaperWidth(210);
    store.SetPaperHeight(297);
    store.SetFirstPageNumber(1);
    store.SetLastPageNumber(pages);
    for (int i = 0; i < pages; ++i)
        store.Add(RichPage(i + 1));
}

// The stream holds nothing but the given bytes and is read from its beginning. Exceptions from the
// load pass through to the caller, which the tests of damaged files rely on.
void LoadBytes(TKPGraphicStorage &store, const std::string &bytes) {
    TStringStream input(bytes);
    store.LoadFromStream(input);
}

// The chosen version stays set on the store afterwards, so a later plain save of the same store
// uses it too.
std::string SavedAs(TKPGraphicStorage &store, int version) {
    store.SetFileVersion(version);
    return test::SaveToBytes(store);
}

// Finds the first object of the kind in recording order. T has to be the class that goes with the
// kind, as a mismatch makes the cast return null just as a missing object does. The pointer refers
// to an object held by the page, so it is good only while the page lives.
template <typename T> const T *ObjectOf(TKPGraphicSurface *page, TKPGraphicKind kind) {
    for (int i = 0; i < page->GetObjectCount(); ++i)
        if (page->GetObjects(i)->GetKind() == kind)
            return dynamic_cast<const T *>(page->GetObjects(i));
    return nullptr;
}

// Collects the texts in recording order, so on a rich page index 0 is the "Page n" text and index
// 1 the clipped one.
std::vector<const TKPTextObject *> Texts(TKPGraphicSurface *page) {
    std::vector<const TKPTextObject *> texts;
    for (int i = 0; i < page->GetObjectCount(); ++i)
        if (const auto *t = dynamic_cast<const TKPTextObject *>(page->GetObjects(i)))
            texts.push_back(t);
    return texts;
}

TEST(KPPageFileTest, SaveLoadSaveGivesIdenticalBytesForEveryVersion) {
    for (int version = 1; version <= 3; ++version) {
        SCOPED_TRACE(version);
        TKPGraphicStorage store;
        FillRich(store, 7);
        const std::string first = SavedAs(store, version);
        TKPGraphicStorage loaded;
        LoadBytes(loaded, first);
        EXPECT_EQ(loaded.GetFileVersion(), version);
        EXPECT_EQ(loaded.GetPageCount(), 7);
        // The loaded store took over the file's version, so saving it without setting a version
        // must give the same layout again.
        EXPECT_EQ(test::SaveToBytes(loaded), first);
    }
}

TEST(KPPageFileTest, Version3KeepsPageStreamsAndMacrosVerbatim) {
    TKPGraphicStorage store;
    FillRich(store, 7);
    TKPGraphicStorage loaded;
    // A new store already has version 3. Starting from 1 makes sure that the 3 seen after loading
    // was taken from the file.
    loaded.SetFileVersion(1);
    LoadBytes(loaded, SavedAs(store, 3));
    EXPECT_EQ(loaded.GetFileVersion(), 3);
    EXPECT_EQ(loaded.Macros.GetText(), store.Macros.GetText());
    // Comparing page by page shows which page differs, since the index is added to the failure
    // message.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(test::SaveToBytes(*loaded.GetPages(i)), test::SaveToBytes(*store.GetPages(i))) << i;
}

TEST(KPPageFileTest, Version3LayoutByteForByte) {
    TKPGraphicStorage store;
    store.SetTitle("T");
    auto *page = new TKPGraphicSurface;
    page->Width = 10;
    page->Height = 20;
    store.Add(page);
    // The page stream on its own: the common header, then the width 10 and the height 20, then
    // three zero integers for this page without objects.
    const std::string pageStream = test::PageHeaderBytes() + TBytes().I32(10).I32(20).I32(0).I32(0).I32(0).s;
    TBytes expected;
    // The length 18 is given explicitly and covers the 17 letters and digits plus the closing
    // 0x1A. After it come the macro count, one length-prefixed macro and the page count.
    expected.Raw(std::string("KPGraphicStorage3\x1A", 18)).I32(1).Str("Title=T").I32(1);
    // The offset table has one entry, which counts from the start of the file and points at the
    // page's length field: 18 header + 4 macro count + 11 for "Title=T" with its length + 4 page
    // count + 4 for the table itself = 41.
    expected.I32(18 + 4 + 11 + 4 + 4).I32(static_cast<int32_t>(pageStream.size())).Raw(pageStream);
    EXPECT_EQ(test::SaveToBytes(store), expected.s);
}

TEST(KPPageFileTest, Version3InsideALargerStreamLoadsBackFromThatStream) {
    TKPGraphicStorage store;
    FillRich(store, 3);
    const std::string alone = test::SaveToBytes(store);
    TStringStream stream;
    // These 21 bytes push the page file away from position 0, so offsets counted from the start of
    // the stream would differ from those of the file saved alone.
    stream.WriteBytes("some other data first");
    const int64_t start = stream.GetPosition();
    store.SaveToStream(stream);
    // Offsets count from the file's own start: the embedded file is the file saved alone.
    EXPECT_EQ(stream.DataString().substr(static_cast<size_t>(start)), alone);
    // Loading begins at the stream's current position, which is behind the written file after the
    // save, so it has to be moved back first.
    stream.SetPosition(start);
    TKPGraphicStorage loaded;
    loaded.LoadFromStream(stream);
    ASSERT_EQ(loaded.GetPageCount(), 3);
    EXPECT_EQ(test::SaveToBytes(*loaded.GetPages(2)), test::SaveToBytes(*store.GetPages(2)));
}

TEST(KPPageFileTest, Version3OffsetTableRefusesOffsetsBeyond32Bits) {
    // Each page takes 4 bytes for its length plus its own size: 100, then 100 + 4 + 10 = 114, then
    // 114 + 4 + 20 = 138. The size of the last page, 30, affects no offset.
    EXPECT_EQ(PageFileOffsets(100, {10, 20, 30}), (std::vector<int32_t>{100, 114, 138}));
    // Chosen so that the second offset, 100 + 4 + big, is exactly INT32_MAX, the highest value
    // that still fits.
    const int32_t big = INT32_MAX - 4 - 100;
    EXPECT_EQ(PageFileOffsets(100, {big, 1}).back(), INT32_MAX);
    try {
        // One more page would start at INT32_MAX + 4 + 1, so this list must be refused rather than
        // wrap round to a negative offset.
        PageFileOffsets(100, {big, 1, 1});
        ADD_FAILURE() << "an offset beyond 2 GiB was accepted";
    } catch (const Exception &e) {
        EXPECT_TRUE(Contains(std::string(e.what()), "version 3"));
    }
}

TEST(KPPageFileTest, Version2StoresOrientationZeroBased) {
    TKPGraphicStorage store;
    FillRich(store, 1);
    // Adds a second orientation entry, with spaces around the name and the value, beside the one
    // from SetOrientation. With both present the loaded store must still report 2.
    store.Macros.Add(" Orientation = 2 ");
    const std::string bytes = SavedAs(store, 2);
    EXPECT_EQ(bytes.substr(0, 5), std::string("QDX2\x1A", 5));
    // Str puts the length in front of the text, so this matches a complete macro entry and not
    // merely the beginning of a longer one.
    EXPECT_TRUE(Contains(bytes, TBytes().Str("Orientation=1").s));
    EXPECT_TRUE(Lacks(bytes, "Orientation=2"));
    TKPGraphicStorage loaded;
    LoadBytes(loaded, bytes);
    EXPECT_EQ(loaded.GetOrientation(), 2);
    EXPECT_EQ(loaded.GetTitle(), "Sales");
    // The page was recorded with orientation 1 but comes back with 2. The legacy page layout has
    // no field for orientation or paper size, so a version-2 page gets them from the file's
    // macros.
    EXPECT_EQ(loaded.GetPages(0)->GetOrientation(), 2);
    EXPECT_EQ(loaded.GetPages(0)->GetPaperWidth(), 210);
}

TEST(KPPageFileTest, Version1HasNoMacrosAndRelativeOffsets) {
    TKPGraphicStorage store;
    FillRich(store, 2);
    const std::string bytes = SavedAs(store, 1);
    TBytes head;
    // The page count follows the 16-byte header directly, with no macro count between them. The
    // first offset is 0 because legacy offsets count from the end of the offset table, not from
    // the start of the file.
    head.Raw(std::string("Tavrel Metafile\x1A", 16)).I32(2).I32(0);
    EXPECT_EQ(bytes.substr(0, head.s.size()), head.s);
    TKPGraphicStorage loaded;
    LoadBytes(loaded, bytes);
    EXPECT_EQ(loaded.Macros.Count(), 0);
    EXPECT_EQ(loaded.GetFileVersion(), 1);
    TKPGraphicSurface *page = loaded.GetPages(1);
    ASSERT_NE(page, nullptr);
    // Without macros neither the store's orientation 2 nor the paper width 210 survives the round
    // trip. The page's own width and height do, as they are stored in the page itself.
    EXPECT_EQ(page->GetOrientation(), 1);
    EXPECT_EQ(page->GetPaperWidth(), 0);
    EXPECT_EQ(page->Width, 794);
    // With no paper size the store's oriented size comes from the pages.
    EXPECT_EQ(loaded.GetOrientedWidth(), 794);
    EXPECT_EQ(loaded.GetOrientedHeight(), 1123);
}

TEST(KPPageFileTest, Version2RoundTripKeepsEveryKind) {
    TKPGraphicStorage store;
    FillRich(store, 1);
    TKPGraphicSurface *original = store.GetPages(0);
    // Takes the data of the first image, which is the bitmap; the "NIL" image was recorded after
    // it.
    const std::string originalBitmap = ObjectOf<TKPImageObject>(original, TKPGraphicKind::gkImage)->Data;
    TKPGraphicStorage loaded;
    LoadBytes(loaded, SavedAs(store, 2));
    TKPGraphicSurface *page = loaded.GetPages(0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetObjectCount(), original->GetObjectCount());

    const auto texts = Texts(page);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0]->Text, "Page 1 of {LastPageNumber}");
    EXPECT_EQ(texts[0]->TextFlags, tfTextOut);
    // A clipped text stays clipped.
    EXPECT_EQ(texts[1]->TextFlags, tfTextRect);
    EXPECT_EQ(texts[1]->Alignment, 3);
    EXPECT_EQ(texts[1]->Layout, 1);
    EXPECT_EQ(texts[1]->Font.GetPixelsPerInch(), 96);
    EXPECT_EQ(texts[1]->Font.GetName(), "courier new");
    EXPECT_EQ(texts[1]->Font.GetStyle(), 1);
    EXPECT_EQ(texts[0]->Font.GetColor(), MetaColor(0, 0, 128));
    // Size follows from the height at 96 pixels per inch, with the sign reversed: a height of -13
    // gives 13 * 72 / 96 = 9.75, rounded to 10.
    EXPECT_EQ(texts[0]->Font.GetSize(), -Round(texts[0]->Font.GetHeight() * 72.0 / 96.0));
    EXPECT_EQ(texts[0]->Font.GetSize(), 10);
    EXPECT_EQ(texts[0]->Brush.GetStyle(), 2);

    const auto *line = ObjectOf<TKPLineObject>(page, TKPGraphicKind::gkLine);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->FromPoint, MetaPoint(10, 100));
    EXPECT_EQ(line->ToPoint, MetaPoint(300, 100));
    // A horizontal line keeps bounds that copies can meet.
    EXPECT_EQ(line->BoundsRect, MetaRect(9, 99, 301, 101));
    EXPECT_EQ(line->Pen.GetColor(), MetaColor(255, 0, 0));
    EXPECT_EQ(line->Pen.GetStyle(), 2);
    EXPECT_EQ(line->Pen.GetWidth(), 2);
    // The brush was solid yellow when the line was recorded, yet the line comes back with a black
    // brush of style 1. The rectangle, recorded under the same brush, keeps the yellow.
    EXPECT_EQ(line->Brush.GetColor(), MetaColor(0, 0, 0));
    EXPECT_EQ(line->Brush.GetStyle(), 1);

    const auto *rect = ObjectOf<TKPRectangleObject>(page, TKPGraphicKind::gkRectangle);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->BoundsRect, MetaRect(10, 110, 100, 150));
    EXPECT_EQ(rect->Brush.GetColor(), MetaColor(255, 255, 0));
    EXPECT_NE(ObjectOf<TKPEllipseObject>(page, TKPGraphicKind::gkEllipse), nullptr);
    EXPECT_EQ(ObjectOf<TKPFillRectObject>(page, TKPGraphicKind::gkFillRect)->BoundsRect,
              MetaRect(210, 110, 250, 150));
    EXPECT_EQ(ObjectOf<TKPPixelObject>(page, TKPGraphicKind::gkPixel)->Color, MetaColor(0, 128, 0));
    EXPECT_EQ(ObjectOf<TKPPolygonObject>(page, TKPGraphicKind::gkPolygon)->Points,
              (TKPMetaPointArray{MetaPoint(10, 200), MetaPoint(50, 240), MetaPoint(10, 240)}));
    EXPECT_EQ(ObjectOf<TKPPolylineObject>(page, TKPGraphicKind::gkPolyline)->Points.size(), 3u);

    // ObjectOf returns just the first image, so both are gathered here to reach the second one,
    // which has no picture.
    std::vector<const TKPImageObject *> images;
    for (int i = 0; i < page->GetObjectCount(); ++i)
        if (const auto *image = dynamic_cast<const TKPImageObject *>(page->GetObjects(i)))
            images.push_back(image);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0]->Data, originalBitmap);
    // No picture stays no picture.
    EXPECT_EQ(images[1]->Data, "NIL");

    const auto *setClip = ObjectOf<TKPSetClipRectObject>(page, TKPGraphicKind::gkSetClipRect);
    const auto *resetClip = ObjectOf<TKPResetClipRectObject>(page, TKPGraphicKind::gkResetClipRect);
    ASSERT_NE(setClip, nullptr);
    ASSERT_NE(resetClip, nullptr);
    EXPECT_EQ(setClip->BoundsRect, MetaRect(0, 300, 400, 500));
    // A reset carries the rectangle it ends, as recorded, so a copy of a page cut anywhere keeps
    // set and reset paired.
    EXPECT_EQ(resetClip->BoundsRect, MetaRect(0, 300, 400, 500));
}

// A store of one page holding one picture of the given tagged data.
void FillWithPicture(TKPGraphicStorage &store, const std::string &data) {
    // The image joins the page by being constructed with it; no separate call adds it. Setting
    // Data directly, instead of drawing, lets a test store tagged bytes that no drawing call would
    // produce. Data is a three-letter tag followed by the picture's bytes, or the tag "NIL" alone.
    auto *page = new TKPGraphicSurface;
    page->Width = 100;
    page->Height = 80;
    auto *image = new TKPImageObject(page);
    image->BoundsRect = MetaRect(1, 2, 30, 40);
    image->Data = data;
    store.Add(page);
}

std::string PictureOfFirstPage(TKPGraphicStorage &store) {
    return ObjectOf<TKPImageObject>(store.GetPages(0), TKPGraphicKind::gkImage)->Data;
}

// The older layouts hold bitmaps and icons; every file they are given loads back with its picture.
TEST(KPPageFileTest, LegacyVersionsKeepBitmapsIconsAndNoPicture) {
    TBitmap bitmap(3, 2);
    bitmap.GetCanvas()->SetPixel(1, 1, clRed);
    for (const std::string &data :
         {ToMetaGraphic(&bitmap), "ICO" + test::SampleIcoFile(), std::string("NIL")})
        for (int version = 1; version <= 2; ++version) {
            SCOPED_TRACE(data.substr(0, 3) + " as version " + IntToStr(version));
            TKPGraphicStorage store;
            FillWithPicture(store, data);
            TKPGraphicStorage loaded;
            LoadBytes(loaded, SavedAs(store, version));
            EXPECT_EQ(PictureOfFirstPage(loaded), data);
        }
}

// A version-3 file may hold a picture the older layouts cannot: the save is refused, saying why,
// before a byte is written, and the store keeps its pages.
TEST(KPPageFileTest, LegacySaveRefusesPicturesThatWouldNotLoadBack) {
    // The icon case passes its length, 7, because the data contains zero bytes and would otherwise
    // end at the first of them. The other strings contain none.
    const struct {
        const char *Name;
        std::string Data;
        const char *Reason;
    } cases[] = {
        {"unknown tag", "PNG\x89PNG\r\n\x1A\n", "a picture of an unknown kind (tag \"PNG\")"},
        {"damaged bitmap", "BMPnot a bitmap file at all, but long enough", "a damaged picture"},
        {"damaged icon", std::string("ICO\x00\x00\x01\x00", 7), "a damaged picture"},
    };
    for (const auto &c : cases)
        for (int version = 1; version <= 2; ++version) {
            SCOPED_TRACE(std::string(c.Name) + " as version " + IntToStr(version));
            TKPGraphicStorage store;
            FillWithPicture(store, c.Data);
            TKPGraphicStorage loaded;
            // Going through version 3 first shows that this layout carries the data unchanged. The
            // legacy save is then tried on a store that came from a file.
            LoadBytes(loaded, SavedAs(store, 3));
            loaded.SetFileVersion(version);
            // Declared outside the try block so that its size can still be checked after the
            // exception.
            TStringStream output;
            try {
                loaded.SaveToStream(output);
                ADD_FAILURE() << "the save did not refuse";
            } catch (const Exception &e) {
                const std::string message = e.what();
                // Searching backwards from position 0 can match only at the very beginning, so
                // this checks that the message starts with the page number and the reason.
                EXPECT_EQ(message.rfind("Page 1 holds " + std::string(c.Reason), 0), 0u) << message;
                EXPECT_TRUE(Contains(message, "a version " + IntToStr(version) + " page file cannot hold"))
                    << message;
            }
            EXPECT_EQ(output.GetSize(), 0);
            // A refused save must leave the store usable: the picture is still there, and saving
            // as version 3 gives the same bytes as the source store.
            EXPECT_EQ(PictureOfFirstPage(loaded), c.Data);
            loaded.SetFileVersion(3);
            EXPECT_EQ(test::SaveToBytes(loaded), SavedAs(store, 3));
        }
}

// A legacy page file written by hand: one page with the given records and strings.
std::string LegacyFile(const std::vector<std::string> &strings, const std::vector<TBytes> &records) {
    // A legacy page is its width and height, a counted table of length-prefixed strings, then a
    // counted run of fixed-size records that refer to the strings by index.
    TBytes page;
    page.I32(100).I32(80).I32(static_cast<int32_t>(strings.size()));
    for (const std::string &s : strings)
        page.Str(s);
    page.I32(static_cast<int32_t>(records.size()));
    for (const TBytes &r : records)
        page.Raw(r.s);
    // The version-2 header is followed by a macro count of 0, a page count of 1 and one offset of
    // 0, which places the page right behind the table.
    return TBytes().Raw(std::string("QDX2\x1A", 5)).I32(0).I32(1).I32(0).Raw(page.s).s;
}

// A 120-byte record of a kind with bounds and a string index.
TBytes Record(uint8_t kind, int32_t stringIndex, int left = 1, int top = 2, int right = 30, int bottom = 40) {
    // Only three fields are filled: the bounds in bytes 0 to 15, the kind at 28 and the string
    // index at 112. All else stays zero. Each replacement is as long as what it replaces, so the
    // record keeps its 120 bytes. A string index of -1 means no string.
    std::string r(120, '\0');
    TBytes head;
    head.Rect(left, top, right, bottom);
    r.replace(0, 16, head.s);
    r[28] = static_cast<char>(kind);
    r.replace(112, 4, TBytes().I32(stringIndex).s);
    return TBytes().Raw(r);
}

TEST(KPPageFileTest, LegacyRecordsOfUnknownKindsAreSkippedAndKind7IsAPicture) {
    TBitmap bitmap(2, 2);
    // Legacy strings hold the bare bitmap, so the "BMP" tag is cut off here; the load has to put
    // it back.
    const std::string bmp = ToMetaGraphic(&bitmap).substr(3);
    TKPGraphicStorage store;
    // Four records give two objects: kinds 13 and 200 are dropped, kind 7 becomes the picture and
    // kind 0 a pixel. The records behind a dropped one must still be read at the right place.
    LoadBytes(store, LegacyFile({bmp}, {Record(13, -1), Record(200, -1), Record(7, 0), Record(0, -1)}));
    TKPGraphicSurface *page = store.GetPages(0);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->GetObjectCount(), 2);
    const auto *image = dynamic_cast<const TKPImageObject *>(page->GetObjects(0));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Data.substr(0, 3), "BMP");
    EXPECT_EQ(page->GetObjects(1)->GetKind(), TKPGraphicKind::gkPixel);
    EXPECT_EQ(page->Width, 100);
}

TEST(KPPageFileTest, LegacyTextsOfOlderWritersAreReadAsCp1252) {
    TBytes text = Record(4, 0);
    // Offset 104 holds the index of the font name, here string 1, "Arial". Offset 76 holds the
    // font height, and -16 gives the size 16 * 72 / 96 = 12 expected below.
    text.s.replace(104, 4, TBytes().I32(1).s);
    text.s.replace(76, 4, TBytes().I32(-16).s);
    TKPGraphicStorage store;
    LoadBytes(store, LegacyFile({"\xE9t\xE9 \x80", "Arial"}, {text}));
    const auto texts = Texts(store.GetPages(0));
    ASSERT_EQ(texts.size(), 1u);
    // The single bytes E9 and 80 are é and the euro sign in code page 1252, and come back as their
    // UTF-8 sequences of two and three bytes.
    EXPECT_EQ(texts[0]->Text, "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(texts[0]->Font.GetName(), "Arial");
    EXPECT_EQ(texts[0]->Font.GetSize(), 12);
    EXPECT_EQ(texts[0]->TextFlags, tfTextRect);
}

TEST(KPPageFileTest, LegacyResetWithoutSetKeepsTheCurrentClip) {
    TKPGraphicStorage store;
    // Kind 11 sets the clip and kind 12 resets it. Only the second reset has a set to end; the
    // first and the last have none.
    LoadBytes(store,
              LegacyFile({}, {Record(12, -1), Record(11, -1, 5, 5, 9, 9), Record(12, -1), Record(12, -1)}));
    TKPGraphicSurface *page = store.GetPages(0);
    ASSERT_EQ(page->GetObjectCount(), 4);
    // The reset records carry the default bounds 1, 2, 30, 40, which the load replaces: with the
    // rectangle of the set they end, or with the whole page, 100 by 80, when no set is open.
    EXPECT_EQ(page->GetObjects(0)->BoundsRect, MetaRect(0, 0, 100, 80));
    EXPECT_EQ(page->GetObjects(2)->BoundsRect, MetaRect(5, 5, 9, 9));
    EXPECT_EQ(page->GetObjects(3)->BoundsRect, MetaRect(0, 0, 100, 80));
    // Painting keeps the clip at such a reset too, instead of raising for the empty clip stack.
    TBitmap bitmap(20, 20);
    EXPECT_NO_THROW(page->PaintTo(*bitmap.GetCanvas(), Rect(0, 0, 20, 20)));
}

TEST(KPPageFileTest, CorruptHeaderNamesTheBytesAndKeepsTheVersion) {
    TKPGraphicStorage store;
    FillRich(store, 2);
    // Version 2 differs from the 3 of a new store, so the check at the end can tell a kept version
    // from one put back to the default.
    store.SetFileVersion(2);
    // The message quotes exactly the first 20 bytes; the "more" behind them must not appear in it.
    const std::string junk(20, 'A');
    try {
        LoadBytes(store, junk + "more");
        ADD_FAILURE() << "a bad header loaded";
    } catch (const Exception &e) {
        EXPECT_EQ(std::string(e.what()), "Corrupt file header \"" + junk + "\"!");
    }
    // A failed load still empties the store: the two pages and the macros it held before are gone,
    // and only the version is kept.
    EXPECT_EQ(store.GetPageCount(), 0);
    EXPECT_EQ(store.Macros.Count(), 0);
    EXPECT_EQ(store.GetFileVersion(), 2);
}

TEST(KPPageFileTest, FileVersionSetter) {
    TKPGraphicStorage store;
    // 0 and 4 are the nearest values outside the accepted range of 1 to 3.
    for (const int bad : {0, 4, -1}) {
        try {
            store.SetFileVersion(bad);
            ADD_FAILURE() << bad;
        } catch (const Exception &e) {
            EXPECT_STREQ(e.what(), "Invalid file version!");
        }
    }
    EXPECT_EQ(store.GetFileVersion(), 3);
    FillRich(store, 1);
    store.SetFileVersion(1);
    const std::string name = testing::TempDir() + "kp_page_file_test" + PageFileExt;
    store.SaveToFile(name);
    // Reading the raw bytes back shows that the version chosen with the setter is the one written
    // to disk.
    TMemoryStream file;
    file.LoadFromFile(name);
    EXPECT_EQ(file.Data().substr(0, 16), std::string("Tavrel Metafile\x1A", 16));
    TKPGraphicStorage loaded;
    loaded.LoadFromFile(name);
    EXPECT_EQ(loaded.GetPageCount(), 1);
    DeleteFile(name);
}

TEST(KPPageFileTest, EveryTruncationRaisesAndLeavesTheStoreEmpty) {
    TKPGraphicStorage source;
    FillRich(source, 2);
    for (int version = 1; version <= 3; ++version) {
        SCOPED_TRACE(version);
        const std::string full = SavedAs(source, version);
        TKPGraphicStorage store;
        // Tries every proper prefix, from the empty file up to one byte short of the whole.
        for (size_t length = 0; length < full.size(); ++length) {
            // The store needs a page before each attempt, or the page count of 0 afterwards would
            // prove nothing about clearing.
            store.Add(RichPage(0));
            // Set to a version other than the file's, so that a load which took over the version
            // before failing would be noticed.
            store.SetFileVersion(version == 3 ? 1 : 3);
            EXPECT_THROW(LoadBytes(store, full.substr(0, length)), Exception) << length;
            ASSERT_EQ(store.GetPageCount(), 0) << length;
            ASSERT_EQ(store.Macros.Count(), 0) << length;
            ASSERT_EQ(store.GetFileVersion(), version == 3 ? 1 : 3) << length;
        }
        // The same store, after all those failed loads, must still accept the complete file and
        // hold just its two pages.
        LoadBytes(store, full);
        EXPECT_EQ(store.GetPageCount(), 2);
    }
}

TEST(KPPageFileTest, DamagedFilesRaiseFileIsCorrupted) {
    TKPGraphicStorage source;
    FillRich(source, 1);
    // The second page has to be the longer one. With pages of equal length, reading the second one
    // twice would add up to no more bytes than reading both once.
    TKPGraphicSurface *longer = RichPage(2);
    longer->TextOut(0, 0, "A second page longer than the first");
    source.Add(longer);
    const std::string v3 = SavedAs(source, 3);
    const std::string header3("KPGraphicStorage3\x1A", 18);
    // Offsets of the version-3 file: after the header, the macros and the page count.
    size_t table = 18 + 4;
    for (int i = 0; i < source.Macros.Count(); ++i)
        table += 4 + source.Macros.Get(i).size();
    table += 4;
    // Works on a copy and overwrites four bytes in place, so v3 stays intact for the other cases
    // and nothing behind the patched field moves.
    const auto patch = [](std::string s, size_t at, int32_t value) {
        s.replace(at, 4, TBytes().I32(value).s);
        return s;
    };
    // The table has two entries of 4 bytes and the first page record follows it directly. Adding
    // that record's length field and its length gives the start of the second.
    const auto firstOffset = static_cast<int32_t>(table + 8);
    const int32_t secondOffset = firstOffset + 4 + DecodeInt32(v3.data() + firstOffset);
    const std::string emptyPage = test::PageHeaderBytes() + TBytes().I32(1).I32(1).I32(0).I32(0).I32(0).s;
    // Each case keeps a valid header, so it is the content behind it that has to be rejected. In
    // the case of three pages from one, the offset 38 is 18 + 4 + 4 + 3 * 4, the end of the table,
    // and all three entries name the same well-formed record. The legacy counterpart does this
    // with three offsets of 0. The string index 1 is one past a table of a single string.
    const struct {
        const char *Name;
        std::string Bytes;
    } cases[] = {
        {"huge macro count", header3 + TBytes().I32(0x7FFFFFFF).s},
        {"huge page count", header3 + TBytes().I32(0).I32(0x7FFFFFFF).s},
        {"offset beyond the end", patch(v3, table, 0x7FFFFFF0)},
        {"negative offset", patch(v3, table, -50)},
        {"a page read twice from the bytes of a longer one", patch(v3, table, secondOffset)},
        {"three pages from the bytes of one",
         header3 + TBytes().I32(0).I32(3).I32(38).I32(38).I32(38).Str(emptyPage).s},
        {"negative record length", patch(v3, static_cast<size_t>(firstOffset), -1)},
        {"record length beyond the end", patch(v3, static_cast<size_t>(firstOffset), 0x7FFFFFF0)},
        {"damaged page stream", patch(v3, static_cast<size_t>(firstOffset) + 4, 0)},
        {"legacy string index outside the table", LegacyFile({"a"}, {Record(4, 1)})},
        {"legacy huge record count", TBytes()
                                         .Raw(std::string("QDX2\x1A", 5))
                                         .I32(0)
                                         .I32(1)
                                         .I32(0)
                                         .I32(1)
                                         .I32(1)
                                         .I32(0)
                                         .I32(0x7FFFFFFF)
                                         .s},
        {"legacy pages from the same bytes", TBytes()
                                                 .Raw(std::string("QDX2\x1A", 5))
                                                 .I32(0)
                                                 .I32(3)
                                                 .I32(0)
                                                 .I32(0)
                                                 .I32(0)
                                                 .I32(1)
                                                 .I32(1)
                                                 .I32(0)
                                                 .I32(0)
                                                 .s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TKPGraphicStorage store;
        try {
            LoadBytes(store, c.Bytes);
            ADD_FAILURE() << "a damaged file loaded";
        } catch (const Exception &e) {
            EXPECT_STREQ(e.what(), "File is corrupted!");
        }
        // The store was new, so a count above 0 would mean that pages read before the damage was
        // found had been left behind.
        EXPECT_EQ(store.GetPageCount(), 0);
    }
}

} // namespace
} // namespace kp
