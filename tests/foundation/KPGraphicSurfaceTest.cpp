// Tests of the page surface: recording calls, the page stream byte for byte, damaged streams,
// painting, copying pages into pages, page breaks and the page macros.
#include "KPPageTestUtil.h"

#include "foundation/KPGraphicStorage.h"
#include "foundation/KPGraphicSurface.h"
#include "foundation/KPMetaVCL.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace kp {
namespace {

using test::TBytes;

// Base payload: bounds (1, 2, 30, 40), group 7, source 9.
TBytes Base() {
    // Place sets these same values on a real object, so the two must change together. The order is
    // the order in the stream: the bounds first, then the group, then the source.
    return TBytes().Rect(1, 2, 30, 40).I32(7).I32(9);
}

// Records an object without going through a drawing call, so a test decides each stored field
// itself. The constructor enters the object in the page's list, which is why callers neither add
// it nor delete the returned pointer; they use it just to fill in the fields of the kind.
template <typename T> T *Place(TKPGraphicSurface &page) {
    auto *obj = new T(&page);
    obj->BoundsRect = MetaRect(1, 2, 30, 40);
    obj->GroupId = 7;
    obj->SourceId = 9;
    return obj;
}

// The values are paired with PenBytes: colour (1, 2, 3), mode 15, style 2, width 3. Changing one
// of the two functions alone breaks each fixture that has a pen.
void SetPen(TKPMetaPen &pen) {
    pen.SetColor(MetaColor(1, 2, 3));
    pen.SetMode(15);
    pen.SetStyle(2);
    pen.SetWidth(3);
}
// Appends to the buffer it is given and returns that same buffer, so calls can be chained. It
// takes a non-const reference, which a temporary cannot bind to; that is why the fixtures first
// store Base() in a named variable. Mode and style take one byte each, the width a 32-bit integer.
TBytes &PenBytes(TBytes &b) {
    return b.Color(1, 2, 3).U8(15).U8(2).I32(3);
}

void SetBrush(TKPMetaBrush &brush) {
    brush.SetColor(MetaColor(200, 100, 50));
    brush.SetStyle(7);
}
// Must match SetBrush in the same way: colour (200, 100, 50), then the style byte 7. In the
// payloads that have both, the brush follows the pen.
TBytes &BrushBytes(TBytes &b) {
    return b.Color(200, 100, 50).U8(7);
}

// One object kind seen from two sides: Record builds it on a page, and Payload gives the bytes
// expected for it. Payload leaves out the kind and the length, which ExpectedPage adds around it.
// FontNames lists what the page's font table must hold after recording.
struct TStreamFixture {
    const char *Name;
    std::function<void(TKPGraphicSurface &)> Record;
    uint8_t Kind;
    std::function<TBytes()> Payload;
    std::vector<std::string> FontNames;
};

// Several tests share this list and lean on its shape. Each Record adds exactly one object, and
// each object lies at (1, 2, 30, 40), so the move tests can count objects by the size of the list
// and catch them all with one source rectangle. A kind added here is covered by the byte,
// truncation and move tests at once.
std::vector<TStreamFixture> StreamFixtures() {
    return {
        {"pixel",
         [](TKPGraphicSurface &p) { Place<TKPPixelObject>(p)->Color = MetaColor(10, 20, 30); },
         1,
         [] { return Base().Color(10, 20, 30); },
         {}},
        {"line",
         [](TKPGraphicSurface &p) {
             auto *o = Place<TKPLineObject>(p);
             o->FromPoint = MetaPoint(5, 6);
             o->ToPoint = MetaPoint(-7, 8);
             SetPen(o->Pen);
             SetBrush(o->Brush);
         },
         2,
         [] {
             // The points come before the pen and brush, unlike in the polygon and polyline, where
             // they come last. The -7 checks that a coordinate keeps its sign in the stream.
             TBytes b = Base().I32(5).I32(6).I32(-7).I32(8);
             return BrushBytes(PenBytes(b));
         },
         {}},
        {"rectangle",
         [](TKPGraphicSurface &p) {
             auto *o = Place<TKPRectangleObject>(p);
             SetPen(o->Pen);
             SetBrush(o->Brush);
         },
         3,
         [] {
             TBytes b = Base();
             return BrushBytes(PenBytes(b));
         },
         {}},
        {"text",
         [](TKPGraphicSurface &p) {
             // The text is stored with its macro in braces, unexpanded. Expansion belongs to
             // display, so the saved bytes must hold "Hello {Title}" as it was recorded.
             auto *o = Place<TKPTextObject>(p);
             o->Alignment = 3;
             o->Layout = 2;
             o->Origin = MetaPoint(11, 12);
             o->TextFlags = 4;
             o->Text = "Hello {Title}";
             SetBrush(o->Brush);
             o->Font.SetName("Courier New");
             o->Font.SetPixelsPerInch(96);
             o->Font.SetCharset(1);
             o->Font.SetColor(MetaColor(9, 8, 7));
             o->Font.SetHeight(-13);
             o->Font.SetPitch(3);
             o->Font.SetSize(10);
             o->Font.SetStyle(5);
         },
         4,
         [] {
             // The font's name is not in the payload. The 0 after the height -13 is its index in
             // the page's font table, where "Courier New" is the first entry. Height and size are
             // both stored, so a reader need not work out one from the other.
             TBytes b = Base().U8(3).U8(2).I32(11).I32(12).U16(4).Str("Hello {Title}");
             return BrushBytes(b).I32(96).U8(1).Color(9, 8, 7).I32(-13).I32(0).U8(3).I32(10).U8(5);
         },
         {"Courier New"}},
        {"fill rectangle",
         [](TKPGraphicSurface &p) { SetBrush(Place<TKPFillRectObject>(p)->Brush); },
         5,
         [] {
             TBytes b = Base();
             return BrushBytes(b);
         },
         {}},
        {"ellipse",
         [](TKPGraphicSurface &p) {
             auto *o = Place<TKPEllipseObject>(p);
             SetPen(o->Pen);
             SetBrush(o->Brush);
         },
         6,
         [] {
             TBytes b = Base();
             return BrushBytes(PenBytes(b));
         },
         {}},
        {"polygon",
         [](TKPGraphicSurface &p) {
             auto *o = Place<TKPPolygonObject>(p);
             SetPen(o->Pen);
             SetBrush(o->Brush);
             o->Points = {MetaPoint(1, 2), MetaPoint(3, 4), MetaPoint(-5, 6)};
         },
         7,
         [] {
             TBytes b = Base();
             // The point list ends the payload: the count 3, then x and y of each point in turn. A
             // reader can therefore check the count against the bytes left in the payload before
             // it makes room for the points.
             return BrushBytes(PenBytes(b)).I32(3).I32(1).I32(2).I32(3).I32(4).I32(-5).I32(6);
         },
         {}},
        {"polyline",
         [](TKPGraphicSurface &p) {
             auto *o = Place<TKPPolylineObject>(p);
             SetPen(o->Pen);
             o->Points = {MetaPoint(8, 9)};
         },
         8,
         [] {
             TBytes b = Base();
             // A polyline has no brush, so the point count follows the pen directly. A reader that
             // expected a brush here would take the count's first bytes for a colour.
             return PenBytes(b).I32(1).I32(8).I32(9);
         },
         {}},
        {"image",
         [](TKPGraphicSurface &p) {
             // The picture is kept as a string and written with its length, as given. SnapWidth
             // follows as one byte, 1 for true.
             auto *o = Place<TKPImageObject>(p);
             o->Data = "NIL";
             o->SnapWidth = true;
         },
         9,
         [] { return Base().Str("NIL").U8(1); },
         {}},
        {"set clip",
         [](TKPGraphicSurface &p) { Place<TKPSetClipRectObject>(p); },
         10,
         [] { return Base(); },
         {}},
        {"reset clip",
         [](TKPGraphicSurface &p) { Place<TKPResetClipRectObject>(p); },
         11,
         [] { return Base(); },
         {}},
    };
}

// Spells out the whole page layout: header, width, height, the macro lines with their count, the
// font names with theirs, then the object count and one record. The size and the two macros repeat
// what MakeFixturePage sets. Macros are written in the order they were first set, so Orientation
// must precede PaperWidth in both functions.
std::string ExpectedPage(const TStreamFixture &f) {
    TBytes b;
    b.Raw(test::PageHeaderBytes()).I32(100).I32(50);
    b.I32(2).Str("Orientation=2").Str("PaperWidth=210.0000");
    b.I32(static_cast<int32_t>(f.FontNames.size()));
    for (const std::string &name : f.FontNames)
        b.Str(name);
    b.I32(1).Object(f.Kind, f.Payload());
    return b.s;
}

void MakeFixturePage(const TStreamFixture &f, TKPGraphicSurface &page) {
    page.Width = 100;
    page.Height = 50;
    page.SetOrientation(2);
    page.SetPaperWidth(210);
    f.Record(page);
}

// The expected bytes are built by hand rather than by saving, so an error made alike in the writer
// and the reader still shows. Saving the loaded page once more catches fields that were read but
// not kept.
TEST(KPGraphicSurfaceTest, PageStreamOfEveryKindIsByteExactAndReadsBack) {
    for (const TStreamFixture &f : StreamFixtures()) {
        SCOPED_TRACE(f.Name);
        TKPGraphicSurface page;
        MakeFixturePage(f, page);
        const std::string expected = ExpectedPage(f);
        EXPECT_EQ(test::SaveToBytes(page), expected);

        TKPGraphicSurface loaded;
        TStringStream input(expected);
        loaded.LoadFromStream(input);
        // Loading must not count as an edit. The store writes a changed page again when it leaves
        // the cache, so a page marked as changed by its own loading would make the temporary file
        // grow at each visit.
        EXPECT_FALSE(loaded.Changed);
        ASSERT_EQ(loaded.GetObjectCount(), 1);
        EXPECT_EQ(static_cast<int>(loaded.GetObjects(0)->GetKind()), f.Kind);
        EXPECT_EQ(loaded.Width, 100);
        EXPECT_EQ(loaded.GetOrientation(), 2);
        EXPECT_EQ(test::SaveToBytes(loaded), expected);
    }
}

// One page holds every fixture kind, so the cuts fall inside each sort of field: header, counts,
// strings and payloads.
TEST(KPGraphicSurfaceTest, EveryTruncationOfAPageStreamRaisesAndLeavesThePageEmpty) {
    TKPGraphicSurface page;
    page.Width = 100;
    page.Height = 50;
    page.SetPaperWidth(210);
    for (const TStreamFixture &f : StreamFixtures())
        f.Record(page);
    const std::string full = test::SaveToBytes(page);
    // The loop starts with an empty stream and stops one byte short of the full length, since the
    // full length is a valid page.
    for (size_t length = 0; length < full.size(); ++length) {
        SCOPED_TRACE(length);
        TKPGraphicSurface loaded;
        TStringStream input(full.substr(0, length));
        try {
            loaded.LoadFromStream(input);
            ADD_FAILURE() << "a truncated stream loaded";
        } catch (const Exception &e) {
            EXPECT_STREQ(e.what(), "File is corrupted!");
        }
        // Most cuts come after the macros, and many after some objects, have already been read.
        // The load must take back what it read before it raises, or the caller would be left with
        // half a page.
        EXPECT_EQ(loaded.GetObjectCount(), 0);
        EXPECT_EQ(loaded.Macros.Count(), 0);
    }
}

TEST(KPGraphicSurfaceTest, DamagedCountsAndLengthsRaiseInsteadOfAllocating) {
    // The valid part ends after the height, so the next integer in a case is the macro count,
    // followed by the font count and the object count. A case that sets the first two to 0 reaches
    // the objects directly.
    const std::string head = test::PageHeaderBytes() + TBytes().I32(10).I32(10).s;
    // Each case claims more than its stream holds. The point count 0x10000000 would need 2 GiB at
    // eight bytes a point, though the payload ends right after it; the font index 3 points into a
    // table of one name; the short pixel record stops after its bounds. The sizes must be checked
    // before memory is reserved, because a failed allocation would raise something other than the
    // expected message.
    const struct {
        const char *Name;
        std::string Bytes;
    } cases[] = {
        {"wrong header",
         std::string("KPGraphicSurface2\x1A", 18) + TBytes().I32(0).I32(0).I32(0).I32(0).I32(0).s},
        {"header without end byte", std::string(20, 'K')},
        {"huge macro count", head + TBytes().I32(0x7FFFFFFF).s},
        {"huge string length", head + TBytes().I32(1).I32(0x7FFFFFF0).s},
        {"huge object count", head + TBytes().I32(0).I32(0).I32(0x7FFFFFFF).s},
        {"payload longer than the stream",
         head + TBytes().I32(0).I32(0).I32(1).U8(1).I32(1000).s + std::string(27, '\0')},
        {"negative payload length", head + TBytes().I32(0).I32(0).I32(1).U8(1).I32(-1).s},
        {"payload shorter than its kind",
         head + TBytes().I32(0).I32(0).I32(1).Object(1, TBytes().Rect(0, 0, 1, 1)).s},
        {"point count beyond the payload", head + TBytes()
                                                      .I32(0)
                                                      .I32(0)
                                                      .I32(1)
                                                      .Object(8, TBytes()
                                                                     .Rect(0, 0, 1, 1)
                                                                     .I32(0)
                                                                     .I32(0)
                                                                     .Color(0, 0, 0)
                                                                     .U8(5)
                                                                     .U8(1)
                                                                     .I32(0)
                                                                     .I32(0x10000000))
                                                      .s},
        {"font name index outside the table", head + TBytes()
                                                         .I32(0)
                                                         .I32(1)
                                                         .Str("Arial")
                                                         .I32(1)
                                                         .Object(4, TBytes()
                                                                        .Rect(0, 0, 1, 1)
                                                                        .I32(0)
                                                                        .I32(0)
                                                                        .U8(1)
                                                                        .U8(1)
                                                                        .I32(0)
                                                                        .I32(0)
                                                                        .U16(5)
                                                                        .Str("x")
                                                                        .Color(0, 0, 0)
                                                                        .U8(1)
                                                                        .I32(96)
                                                                        .U8(0)
                                                                        .Color(0, 0, 0)
                                                                        .I32(0)
                                                                        .I32(3)
                                                                        .U8(1)
                                                                        .I32(10)
                                                                        .U8(0))
                                                         .s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TKPGraphicSurface page;
        TStringStream input(c.Bytes);
        // The exception is caught by hand because its text matters as well as its type: a damaged
        // file gives the same message wherever the damage lies.
        try {
            page.LoadFromStream(input);
            ADD_FAILURE() << "a damaged stream loaded";
        } catch (const Exception &e) {
            EXPECT_STREQ(e.what(), "File is corrupted!");
        }
        EXPECT_EQ(page.GetObjectCount(), 0);
    }
}

TEST(KPGraphicSurfaceTest, UnknownKindIsSkippedByItsLength) {
    TBytes b;
    b.Raw(test::PageHeaderBytes()).I32(10).I32(10).I32(0).I32(0).I32(2);
    // Kind 12 is one past the highest kind in the fixtures. Its payload is seven bytes that fit no
    // record, so the reader can reach the next object just by trusting the length. The stream
    // counts two objects, the loaded page one, and the pixel's exact fields show that reading
    // resumed at the right byte.
    b.Object(12, TBytes().Raw("1234567"));
    b.Object(1, TBytes().Rect(1, 2, 3, 4).I32(0).I32(0).Color(9, 9, 9));
    TKPGraphicSurface page;
    TStringStream input(b.s);
    page.LoadFromStream(input);
    ASSERT_EQ(page.GetObjectCount(), 1);
    const auto *pixel = dynamic_cast<TKPPixelObject *>(page.GetObjects(0));
    ASSERT_NE(pixel, nullptr);
    EXPECT_EQ(pixel->Color, MetaColor(9, 9, 9));
    EXPECT_EQ(pixel->BoundsRect, MetaRect(1, 2, 3, 4));
}

TEST(KPGraphicSurfaceTest, FileRoundTrip) {
    TKPGraphicSurface page;
    page.Width = 30;
    page.Rectangle(1, 2, 3, 4);
    const std::string name = testing::TempDir() + "kp_surface_test.page";
    page.SaveToFile(name);
    TKPGraphicSurface loaded;
    loaded.LoadFromFile(name);
    // Comparing the saved bytes covers size, macros, fonts and objects in one step. The page's
    // Changed flag and its drawing tools are not part of the comparison.
    EXPECT_EQ(test::SaveToBytes(loaded), test::SaveToBytes(page));
    DeleteFile(name);
}

TEST(KPGraphicSurfaceTest, TextCallsRecordBoundsOriginAndFlags) {
    TKPGraphicSurface page;
    page.GetFont()->SetName("Arial");
    page.GetFont()->SetSize(12);
    // Text is measured after the font is set, and the expected bounds are built from these results
    // instead of fixed numbers, since the font found, and so its widths, may differ from one
    // machine to another.
    const int w = page.TextWidth("Total");
    const int h = page.TextHeight("Total");
    ASSERT_GT(w, 0);
    page.TextOut(10, 20, "Total");
    page.TextRect(Rect(0, 0, 50, 60), 3, 4, "Clipped");
    ASSERT_EQ(page.GetObjectCount(), 2);
    const auto *out = dynamic_cast<TKPTextObject *>(page.GetObjects(0));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->BoundsRect, MetaRect(10, 20, 10 + w, 20 + h));
    EXPECT_EQ(out->Origin, MetaPoint(10, 20));
    EXPECT_EQ(out->Alignment, 1);
    EXPECT_EQ(out->Layout, 1);
    // TextOut and TextRect record the same kind of object and differ here in the flags, 5 against
    // 4, and in the bounds: TextOut measures the text, whereas TextRect takes the rectangle it is
    // given, with the origin (3, 4) kept apart from it.
    EXPECT_EQ(out->TextFlags, 5);
    EXPECT_EQ(out->Font.GetName(), "Arial");
    EXPECT_EQ(out->Font.GetSize(), 12);
    const auto *rect = dynamic_cast<TKPTextObject *>(page.GetObjects(1));
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->TextFlags, 4);
    EXPECT_EQ(rect->BoundsRect, MetaRect(0, 0, 50, 60));
    EXPECT_EQ(rect->Origin, MetaPoint(3, 4));
    // The font name is kept once per page.
    EXPECT_EQ(page.FontNames.Count(), 1);
}

TEST(KPGraphicSurfaceTest, WriteAndWriteLnMoveThePenPosition) {
    TKPGraphicSurface page;
    page.Margins = Rect(5, 7, 0, 0);
    page.Write("ab");
    // No MoveTo comes first, yet the text starts at the margins' top-left corner, (5, 7). Write
    // then moves the pen right by the width of the text and leaves the row alone.
    EXPECT_EQ(page.PenPos, Point(5 + page.TextWidth("ab"), 7));
    page.WriteLn("c");
    // WriteLn goes back to the left margin, not to where the row's text began or ended, and down
    // by the height of its own text.
    EXPECT_EQ(page.PenPos, Point(5, 7 + page.TextHeight("c")));
}

TEST(KPGraphicSurfaceTest, LineToRecordsGrownBoundsAndMovesThePen) {
    TKPGraphicSurface page;
    page.GetPen()->SetColor(clRed);
    page.GetPen()->SetWidth(2);
    page.MoveTo(0, 0);
    page.LineTo(10, 5);
    ASSERT_EQ(page.GetObjectCount(), 1);
    const auto *line = dynamic_cast<TKPLineObject *>(page.GetObjects(0));
    ASSERT_NE(line, nullptr);
    // A pen of width 2 paints beyond the line itself, so the bounds of (0, 0) to (10, 5) grow by 1
    // on each side. Without that, a copy that picks objects by their bounds could miss a line
    // whose edge just reaches into the source.
    EXPECT_EQ(line->BoundsRect, MetaRect(-1, -1, 11, 6));
    EXPECT_EQ(line->ToPoint, MetaPoint(10, 5));
    EXPECT_EQ(line->Pen.GetColor(), MetaColor(255, 0, 0));
    EXPECT_EQ(line->Pen.GetWidth(), 2);
    EXPECT_EQ(page.PenPos, Point(10, 5));
    EXPECT_TRUE(page.Changed);
}

TEST(KPGraphicSurfaceTest, ShapesPixelsAndPolygons) {
    TKPGraphicSurface page;
    page.GetBrush()->SetColor(clBlue);
    page.SetPixels(3, 4, clLime);
    // The last argument is the index of the last point used, not a count: 2 takes three points.
    // The fourth point, (99, 99), must leave no trace, neither in the list nor in the bounds.
    page.Polygon({Point(0, 0), Point(10, 0), Point(5, 8), Point(99, 99)}, 2);
    page.Ellipse(Rect(1, 1, 9, 9));
    // A page records calls and has no pixels to read back, so GetPixels answers with the brush
    // colour, blue, and not with the lime just set at that place.
    EXPECT_EQ(page.GetPixels(3, 4), clBlue);
    ASSERT_EQ(page.GetObjectCount(), 3);
    const auto *pixel = dynamic_cast<TKPPixelObject *>(page.GetObjects(0));
    ASSERT_NE(pixel, nullptr);
    // Right and bottom lie just outside the object, so a single pixel has bounds one unit wide and
    // high. With equal edges it would count as empty and CopyRect would pass over it.
    EXPECT_EQ(pixel->BoundsRect, MetaRect(3, 4, 4, 5));
    EXPECT_EQ(pixel->Color, MetaColor(0, 255, 0));
    const auto *polygon = dynamic_cast<TKPPolygonObject *>(page.GetObjects(1));
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(polygon->Points.size(), 3u);
    EXPECT_EQ(polygon->BoundsRect, MetaRect(-1, -1, 11, 9));
    EXPECT_EQ(polygon->Brush.GetColor(), MetaColor(0, 0, 255));
}

TEST(KPGraphicSurfaceTest, NestedClipRectsReplaceAndRestore) {
    TKPGraphicSurface page;
    page.Width = 100;
    page.Height = 100;
    page.SetClipRect(Rect(0, 0, 50, 50));
    page.SetClipRect(Rect(10, 10, 20, 20));
    EXPECT_EQ(page.ClipRect, Rect(10, 10, 20, 20));
    page.ResetClipRect();
    EXPECT_EQ(page.ClipRect, Rect(0, 0, 50, 50));
    const auto *reset = dynamic_cast<TKPResetClipRectObject *>(page.GetObjects(2));
    ASSERT_NE(reset, nullptr);
    // The reset object carries the clip it ends, (10, 10, 20, 20), not the one it brings back. It
    // is object 2 because the two clip settings come before it.
    EXPECT_EQ(reset->BoundsRect, MetaRect(10, 10, 20, 20));
    page.ResetClipRect();
    EXPECT_EQ(page.ClipRect, Rect(0, 0, 100, 100));
    // The second reset has already brought back the whole page, 100 by 100, so nothing is left to
    // undo. The failed call must record nothing either: two settings and two resets make the four
    // objects.
    EXPECT_THROW(page.ResetClipRect(), EListError);
    EXPECT_EQ(page.GetObjectCount(), 4);
}

TEST(KPGraphicSurfaceTest, ClearKeepsSizeAndOpenState) {
    TKPGraphicSurface page;
    page.Width = 40;
    page.TextOut(0, 0, "x");
    page.SetOrientation(2);
    // Recording has set the flag, so it is lowered first; otherwise the check below would pass
    // even if Clear left it untouched.
    page.Changed = false;
    page.Clear();
    EXPECT_EQ(page.GetObjectCount(), 0);
    EXPECT_EQ(page.FontNames.Count(), 0);
    EXPECT_EQ(page.Macros.Count(), 0);
    EXPECT_TRUE(page.Changed);
    EXPECT_TRUE(page.IsOpen);
    EXPECT_EQ(page.Width, 40);
}

TColor PixelAt(TBitmap &bitmap, int x, int y) {
    return bitmap.GetCanvas()->GetPixel(x, y);
}

TEST(KPGraphicSurfaceTest, PaintToScalesIntoTheRectangle) {
    TKPGraphicSurface page;
    page.Width = 100;
    page.Height = 100;
    page.GetBrush()->SetColor(clRed);
    page.FillRect(Rect(10, 10, 20, 20));

    TBitmap bitmap(220, 220);
    // The target is 200 wide for a page of 100, which gives the scale 2. The bitmap is larger than
    // the target, so a fill that missed the offset of 10 would show at (25, 25).
    page.PaintTo(*bitmap.GetCanvas(), Rect(10, 10, 210, 210));
    // Twice the size, moved by the rectangle's top-left: (30, 30) to (50, 50).
    EXPECT_EQ(PixelAt(bitmap, 31, 31), clRed);
    EXPECT_EQ(PixelAt(bitmap, 49, 49), clRed);
    EXPECT_EQ(PixelAt(bitmap, 51, 51), clWhite);
    EXPECT_EQ(PixelAt(bitmap, 25, 25), clWhite);
    EXPECT_TRUE(page.ClipStack.empty());
}

TEST(KPGraphicSurfaceTest, PaintToOfAnEmptySizePagePaintsAtScaleOne) {
    TKPGraphicSurface page;
    page.GetBrush()->SetColor(clBlue);
    page.FillRect(Rect(0, 0, 5, 5));
    TBitmap bitmap(40, 40);
    // Width and Height are still 0, so no scale can be derived from the target's 20 by 20. At
    // scale one the fill covers 20 to 25 and leaves (26, 26) white; stretched to the target it
    // would have reached that pixel.
    page.PaintTo(*bitmap.GetCanvas(), Rect(20, 20, 40, 40));
    EXPECT_EQ(PixelAt(bitmap, 22, 22), clBlue);
    EXPECT_EQ(PixelAt(bitmap, 26, 26), clWhite);
}

// A page may hold any int coordinates and any font height. Recorded through the page's own calls,
// saved and loaded, such a page paints at any scale; everything is red, so the whole-range fill
// must cover the bitmap and nothing else may leave a gap or a stray colour.
TEST(KPGraphicSurfaceTest, PageWithExtremeCoordinatesAndFontHeightsSavesLoadsAndPaints) {
    constexpr int IntMin = std::numeric_limits<int>::min();
    constexpr int IntMax = std::numeric_limits<int>::max();
    // The width of this rectangle, 4294967295, does not fit in an int. Code that subtracts its
    // edges has to do so in a wider type.
    const TRect all = Rect(IntMin, IntMin, IntMax, IntMax);
    TKPGraphicSurface page;
    page.Width = 40;
    page.Height = 40;
    page.GetBrush()->SetColor(clRed);
    page.GetPen()->SetColor(clRed);
    page.GetFont()->SetColor(clRed);
    page.FillRect(all);
    page.Rectangle(all);
    page.Ellipse(IntMax - 2, IntMin, IntMax, IntMin + 2);
    page.SetPixels(IntMax, IntMin, clRed);
    page.Polygon({Point(IntMin, IntMin), Point(IntMax, IntMin), Point(IntMin, IntMax)}, 2);
    page.Polyline({Point(IntMax, IntMax), Point(IntMin, 0), Point(IntMax, IntMin)}, 2);
    page.GetPen()->SetWidth(3);
    // The dashed line runs over the whole int range both ways. Painting it dash by dash from its
    // start would take far too long for a bitmap of 40 pixels.
    page.GetPen()->SetStyle(TPenStyle::psDash);
    page.MoveTo(IntMin, IntMin);
    page.LineTo(IntMax, IntMax);
    // The smallest int has no positive counterpart in an int, so a height cannot simply be
    // negated. The ordinary -12 puts normal glyphs at the same far positions, and the alignments 3
    // and 4 add arithmetic on the rectangle's width and the text's.
    for (const int height : {IntMin, IntMax, -12}) {
        page.GetFont()->SetHeight(height);
        page.TextOut(IntMax - 1, IntMin, "Wide text");
        page.TextRectEx(all, IntMin, IntMax, "Centred", 3, 3, tfTextRect);
        page.TextRectEx(all, IntMin, IntMax, "Justified text", 4, 2, tfTextOut);
    }
    page.GetFont()->SetSize(IntMin);
    page.TextOut(0, 0, "Size");
    TBitmap picture(4, 4);
    // A picture 4 wide placed one short of the largest int would end past it, so the recorded
    // right and bottom edges need the same limit as the pixel's.
    page.Draw(IntMax - 1, IntMax - 1, &picture, true);
    page.StretchDraw(Rect(IntMax, IntMin, IntMin, IntMax), static_cast<const TGraphic *>(nullptr));
    // Edges past the largest int are kept at it.
    EXPECT_EQ(page.GetObjects(3)->BoundsRect, MetaRect(IntMax, IntMin, IntMax, IntMin + 1));

    const std::string saved = test::SaveToBytes(page);
    TStringStream input(saved);
    TKPGraphicSurface loaded;
    loaded.LoadFromStream(input);
    ASSERT_EQ(loaded.GetObjectCount(), page.GetObjectCount());
    EXPECT_EQ(test::SaveToBytes(loaded), saved);

    // The targets give the scales 1, 3 and 0.1 for a page of 40. Scale 3 takes the extreme
    // coordinates well outside int. Pixels outside the target are not counted, since in the last
    // case just 4 by 4 of them belong to the page.
    for (const TRect &target : {Rect(0, 0, 40, 40), Rect(-40, -40, 80, 80), Rect(0, 0, 4, 4)}) {
        TBitmap bitmap(40, 40);
        loaded.PaintTo(*bitmap.GetCanvas(), target);
        int stray = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                stray += PixelAt(bitmap, x, y) != clRed && target.Contains(Point(x, y));
        EXPECT_EQ(stray, 0) << target.Left << " " << target.Right;
        EXPECT_TRUE(loaded.ClipStack.empty());
    }
}

TEST(KPGraphicSurfaceTest, RecordedClipLimitsPainting) {
    TKPGraphicSurface page;
    page.Width = 50;
    page.Height = 50;
    page.GetBrush()->SetColor(clRed);
    // The clip is an object in the list, so its place matters: it limits what is recorded after
    // it, up to the reset. The fill covers the whole page but paints just the first 10 by 10.
    page.SetClipRect(Rect(0, 0, 10, 10));
    page.FillRect(Rect(0, 0, 50, 50));
    page.ResetClipRect();
    TBitmap bitmap(50, 50);
    page.PaintTo(*bitmap.GetCanvas(), Rect(0, 0, 50, 50));
    EXPECT_EQ(PixelAt(bitmap, 5, 5), clRed);
    EXPECT_EQ(PixelAt(bitmap, 20, 20), clWhite);
}

TEST(KPGraphicSurfaceTest, CopyRectClonesOnlyObjectsMeetingTheSource) {
    TKPGraphicSurface band;
    band.Width = 200;
    band.Height = 200;
    band.Rectangle(0, 0, 10, 10);     // outside the source
    band.Rectangle(10, 120, 30, 140); // inside
    band.Rectangle(5, 90, 15, 110);   // partly inside: copied whole
    band.Rectangle(0, 100, 0, 150);   // empty bounds never meet

    TKPGraphicSurface page;
    // Source and target are both 200 by 100, so the clones are moved by (50, 300) and not scaled:
    // (10, 120) becomes (60, 420). The partly covered rectangle ends up at top 390, above the
    // target's 400; the recorded clip around the clones cuts that part off when painting.
    page.CopyRect(Rect(50, 400, 250, 500), &band, Rect(0, 100, 200, 200));
    // set clip, two clones, reset clip
    ASSERT_EQ(page.GetObjectCount(), 4);
    EXPECT_EQ(page.GetObjects(0)->GetKind(), TKPGraphicKind::gkSetClipRect);
    EXPECT_EQ(page.GetObjects(0)->BoundsRect, MetaRect(50, 400, 250, 500));
    EXPECT_EQ(page.GetObjects(1)->BoundsRect, MetaRect(60, 420, 80, 440));
    EXPECT_EQ(page.GetObjects(2)->BoundsRect, MetaRect(55, 390, 65, 410));
    EXPECT_EQ(page.GetObjects(3)->GetKind(), TKPGraphicKind::gkResetClipRect);
    // The source object keeps its old place, which shows that CopyRect moved a clone.
    EXPECT_EQ(band.GetObjects(1)->BoundsRect, MetaRect(10, 120, 30, 140));
}

TEST(KPGraphicSurfaceTest, CopyRectScalesClones) {
    TKPGraphicSurface band;
    band.Rectangle(10, 10, 20, 20);
    TKPGraphicSurface page;
    // The two directions scale separately: 200 / 100 doubles x, while 100 / 100 leaves y as it is.
    page.CopyRect(Rect(0, 0, 200, 100), &band, Rect(0, 0, 100, 100));
    ASSERT_EQ(page.GetObjectCount(), 3);
    EXPECT_EQ(page.GetObjects(1)->BoundsRect, MetaRect(20, 10, 40, 20));
}

TEST(KPGraphicSurfaceTest, CopyRectFromAnEmptySourceRecordsNothing) {
    TKPGraphicSurface band;
    band.Rectangle(0, 0, 10, 10);
    TKPGraphicSurface page;
    // A source of width 0 gives no scale to divide by. The call returns before it records
    // anything, even the pair of clip objects.
    EXPECT_NO_THROW(page.CopyRect(Rect(0, 0, 10, 10), &band, Rect(0, 0, 0, 10)));
    EXPECT_EQ(page.GetObjectCount(), 0);
}

TEST(KPGraphicSurfaceTest, DrawClonesWithOffsetAndIntoItself) {
    TKPGraphicSurface band;
    band.Rectangle(0, 0, 10, 10);
    TKPGraphicSurface page;
    page.Draw(5, 6, &band);
    ASSERT_EQ(page.GetObjectCount(), 1);
    EXPECT_EQ(page.GetObjects(0)->BoundsRect, MetaRect(5, 6, 15, 16));
    // The page is source and target at once. The number of objects to copy has to be settled
    // before the first clone is added, or the loop would go on to clone its own clones without
    // end.
    page.Draw(100, 0, &page);
    EXPECT_EQ(page.GetObjectCount(), 2);
}

// Every kind once, all at (1, 2, 30, 40), and a text in a second font beyond the first ones.
void RecordEveryKind(TKPGraphicSurface &Page) {
    for (const TStreamFixture &f : StreamFixtures())
        f.Record(Page);
    // Lies below y = 50, the bottom of the source rectangle in the MoveRect test, so it is the one
    // object that has to stay behind there. Its font gives the source page a second name.
    auto *far = Place<TKPTextObject>(Page);
    far->BoundsRect = MetaRect(0, 300, 40, 320);
    far->Font.SetName("Arial");
    far->Tag = 5;
}

// A page that already holds a font of its own, so that moved fonts get new indexes.
void PrepareTarget(TKPGraphicSurface &Page) {
    Page.GetFont()->SetName("Times New Roman");
    // The recorded text puts its font in the target's table at index 0. "Courier New", index 0 in
    // the source, therefore has to become index 1 when its text arrives here; an index carried
    // over unchanged would name the wrong font.
    Page.TextOut(0, 0, "x");
}

// Moving gives the page that copying gives, object for object and byte for byte.
TEST(KPGraphicSurfaceTest, MoveRectGivesTheCopyAndTakesTheMovedObjectsAlong) {
    TKPGraphicSurface copySource, moveSource, copied, moved;
    RecordEveryKind(copySource);
    RecordEveryKind(moveSource);
    PrepareTarget(copied);
    PrepareTarget(moved);
    copied.CopyRect(Rect(50, 60, 250, 160), &copySource, Rect(0, 0, 100, 50));
    // Both calls scale by 2 and then move by (50, 60), so (1, 2, 30, 40) becomes (52, 64, 110,
    // 140). Moving has to apply that to the original object, where copying applies it to a clone.
    moved.MoveRect(Rect(50, 60, 250, 160), &moveSource, Rect(0, 0, 100, 50));
    EXPECT_EQ(test::SaveToBytes(moved), test::SaveToBytes(copied));
    for (int i = 0; i < moved.GetObjectCount(); ++i) {
        // A moved object must point to its new page, since a text finds its font name and its
        // macros through the page it belongs to. The one tagged object, the far text with 5, was
        // not moved, so each tag here is 0.
        EXPECT_EQ(moved.GetObjects(i)->Surface, &moved);
        EXPECT_EQ(moved.GetObjects(i)->Tag, 0);
    }
    // What lies outside the source stays where it was.
    ASSERT_EQ(moveSource.GetObjectCount(), 1);
    EXPECT_EQ(moveSource.GetObjects(0)->BoundsRect, MetaRect(0, 300, 40, 320));
    EXPECT_EQ(copySource.GetObjectCount(), static_cast<int>(StreamFixtures().size()) + 1);
}

TEST(KPGraphicSurfaceTest, MoveDrawGivesTheDrawAndEmptiesTheSource) {
    TKPGraphicSurface copySource, moveSource, copied, moved;
    RecordEveryKind(copySource);
    RecordEveryKind(moveSource);
    PrepareTarget(copied);
    PrepareTarget(moved);
    copied.Draw(5, 6, &copySource);
    // MoveDraw takes no source rectangle, so the far text goes along too and the source is left
    // empty.
    moved.MoveDraw(5, 6, &moveSource);
    EXPECT_EQ(test::SaveToBytes(moved), test::SaveToBytes(copied));
    EXPECT_EQ(moveSource.GetObjectCount(), 0);
    // Into itself, a move copies.
    const int count = moved.GetObjectCount();
    // Source and target are the same page, so taking the objects out would gain nothing. The 13
    // objects, the first text and the twelve moved ones, become 26.
    moved.MoveDraw(100, 0, &moved);
    EXPECT_EQ(moved.GetObjectCount(), 2 * count);
}

TEST(KPGraphicSurfaceTest, ClipDrawOfAPictureKeepsItsMiddle) {
    TBitmap picture(100, 100);
    picture.GetCanvas()->GetBrush()->SetColor(clRed);
    picture.GetCanvas()->FillRect(Rect(25, 25, 75, 75));
    TKPGraphicSurface page;
    // With the centring argument true, the picture of 100 is laid over the rectangle of 50
    // starting at -25, so its pixels 25 to 75 remain. Just that part is red; red in both opposite
    // corners of the result proves the cut was neither shifted nor scaled.
    page.ClipDraw(Rect(0, 0, 50, 50), &picture, true);
    ASSERT_EQ(page.GetObjectCount(), 1);
    const auto *image = dynamic_cast<TKPImageObject *>(page.GetObjects(0));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->BoundsRect, MetaRect(0, 0, 50, 50));
    const std::unique_ptr<TGraphic> decoded = FromMetaGraphic(image->Data);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->GetWidth(), 50);
    auto *bitmap = dynamic_cast<TBitmap *>(decoded.get());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetCanvas()->GetPixel(0, 0), clRed);
    EXPECT_EQ(bitmap->GetCanvas()->GetPixel(49, 49), clRed);
}

TEST(KPGraphicSurfaceTest, ClipDrawWithoutOverlapRecordsNothingAndKeepsThePageClosed) {
    TBitmap picture(10, 10);
    TRect empty = Rect(3, 3, 3, 8);
    // The rectangle is passed in and out. When nothing overlaps, the result is null and the
    // rectangle is set to zeros, so its old value (3, 3, 3, 8) must not be needed afterwards.
    EXPECT_EQ(ClipGraphic(&picture, empty, false), nullptr);
    EXPECT_EQ(empty, TRect{});
    TKPGraphicSurface page;
    page.ClipDraw(Rect(3, 3, 3, 8), &picture, false);
    EXPECT_EQ(page.GetObjectCount(), 0);
    // Recording an object is what opens a page. A call that records nothing must leave it closed,
    // or an empty page could pass for one that was drawn on.
    EXPECT_FALSE(page.IsOpen);
}

TEST(KPGraphicSurfaceTest, CopyRectFromACanvasRecordsItsPixels) {
    TBitmap screen(40, 30);
    screen.GetCanvas()->GetBrush()->SetColor(clRed);
    screen.GetCanvas()->FillRect(Rect(10, 10, 20, 20));
    TKPGraphicSurface page;
    // The pixels from (10, 10) to (30, 30) are stored as a picture, so the image counts from the
    // source's corner: the red square covers 0 to 10 in it and the rest stays white.
    page.CopyRect(Rect(100, 100, 120, 120), *screen.GetCanvas(), Rect(10, 10, 30, 30));
    ASSERT_EQ(page.GetObjectCount(), 1);
    const auto *image = dynamic_cast<TKPImageObject *>(page.GetObjects(0));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->BoundsRect, MetaRect(100, 100, 120, 120));
    const std::unique_ptr<TGraphic> decoded = FromMetaGraphic(image->Data);
    auto *bitmap = dynamic_cast<TBitmap *>(decoded.get());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetWidth(), 20);
    EXPECT_EQ(bitmap->GetCanvas()->GetPixel(5, 5), clRed);
    EXPECT_EQ(bitmap->GetCanvas()->GetPixel(15, 15), clWhite);
}

TEST(KPGraphicSurfaceTest, ScaleDrawKeepsProportions) {
    TBitmap picture(100, 50);
    TKPGraphicSurface page;
    // The smaller of 200 / 100 and 200 / 50 is taken, 2, giving 200 by 100. The 100 rows left over
    // are split evenly, so the picture runs from 50 to 150. A null picture has no proportions to
    // keep and takes the whole rectangle.
    page.ScaleDraw(Rect(0, 0, 200, 200), &picture, true);
    page.ScaleDraw(Rect(0, 0, 200, 200), static_cast<const TGraphic *>(nullptr), true);
    ASSERT_EQ(page.GetObjectCount(), 2);
    EXPECT_EQ(page.GetObjects(0)->BoundsRect, MetaRect(0, 50, 200, 150));
    EXPECT_EQ(page.GetObjects(1)->BoundsRect, MetaRect(0, 0, 200, 200));
}

TEST(KPGraphicSurfaceTest, ClipSurfaceCutsToTheOverlap) {
    TKPGraphicSurface source;
    source.Width = 100;
    source.Height = 100;
    source.Rectangle(40, 40, 60, 60);
    // The rectangle is cut down to the overlap with the source. The page of 100, centred on it,
    // covers it completely, so here it comes back unchanged.
    TRect r = Rect(0, 0, 50, 50);
    const std::unique_ptr<TKPGraphicSurface> part = ClipSurface(&source, r, true);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(r, Rect(0, 0, 50, 50));
    EXPECT_EQ(part->Width, 50);
    // Placed at (-25, -25): the rectangle moves by (-25, -25) and stays whole.
    EXPECT_EQ(part->GetObjects(0)->BoundsRect, MetaRect(15, 15, 35, 35));
}

TEST(KPGraphicSurfaceTest, FindFreeRowCases) {
    // A row moves up to a protected text's top when it lies strictly between top and bottom; on
    // either edge it stays. In the first case 50 falls in 40 to 60 and becomes 40, which falls in
    // 30 to 45 and becomes 30. With the texts listed the other way round, 30 to 45 does not hold
    // 50 at first, so the search must start again after each move.
    const struct {
        const char *Name;
        std::vector<std::pair<int, int>> Protected;
        std::vector<std::pair<int, int>> Free;
        int Near;
        int Row;
        bool Result;
    } cases[] = {
        {"chain of protected texts", {{40, 60}, {30, 45}}, {}, 50, 30, true},
        {"text from the top", {{0, 80}}, {}, 50, 0, false},
        {"unprotected text never moves", {}, {{40, 60}}, 50, 50, true},
        {"top equal to row", {{50, 60}}, {}, 50, 50, true},
        {"bottom equal to row", {{40, 50}}, {}, 50, 50, true},
        {"later text found again in a second pass", {{30, 45}, {40, 60}}, {}, 50, 30, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TKPGraphicSurface page;
        for (const auto &[top, bottom] : c.Protected)
            page.TextRect(Rect(0, top, 10, bottom), 0, top, "p");
        // TextRectEx with flags 0 records a text that is not protected; the texts from TextRect
        // above are. Rows may break through the former.
        for (const auto &[top, bottom] : c.Free)
            page.TextRectEx(Rect(0, top, 10, bottom), 0, top, "f", 1, 1, 0);
        // Starts at a value no case expects, so the row has to be set even when the result is
        // false. For a text from 0 to 80 the row goes up to 0, and the false result says no free
        // row was found above it.
        int row = -1;
        EXPECT_EQ(page.FindFreeRow(c.Near, row), c.Result);
        EXPECT_EQ(row, c.Row);
    }
}

TEST(KPGraphicSurfaceTest, PaperMacros) {
    TKPGraphicSurface page;
    EXPECT_EQ(page.GetPaperWidth(), 0);
    EXPECT_EQ(page.GetOrientation(), 1);
    page.SetPaperWidth(210.5);
    EXPECT_EQ(page.GetMacro("PaperWidth"), "210.5000");
    // Negative sizes are all stored as -1, so -3 comes back as -1. The macro is found although its
    // name is asked for in another case.
    page.SetPaperHeight(-3);
    EXPECT_EQ(page.GetMacro("paperheight"), "-1.0000");
    EXPECT_EQ(page.GetPaperHeight(), -1);
    page.SetMacro("ORIENTATION", "2");
    EXPECT_EQ(page.Macros.Count(), 3);
    EXPECT_EQ(page.GetOrientation(), 2);
    // Orientation 2 swaps the sides: the oriented paper width is the paper height, -1, and the
    // oriented page width is the Height, 20. A macro that is not a number gives the default
    // orientation 1 again.
    EXPECT_EQ(page.GetOrientedPaperWidth(), -1);
    page.Width = 10;
    page.Height = 20;
    EXPECT_EQ(page.GetOrientedWidth(), 20);
    page.SetMacro("Orientation", "x");
    EXPECT_EQ(page.GetOrientation(), 1);
    // Only the store's empty values remove a line; a page keeps it.
    page.SetMacro("Note", "");
    ASSERT_EQ(page.Macros.Count(), 4);
    EXPECT_EQ(page.Macros.Get(3), "Note=");
}

TEST(KPGraphicSurfaceTest, FloatTextWithoutLocale) {
    // Values are written with four decimals and a point whatever the locale, so a page saved on
    // one machine reads the same on another.
    const struct {
        double Value;
        const char *Text;
    } written[] = {{210, "210.0000"}, {-1, "-1.0000"}, {0.12345, "0.1235"}, {1234567.5, "1234567.5000"}};
    for (const auto &w : written)
        EXPECT_EQ(FloatToPtStr(w.Value), w.Text);
    // The whole text must be a number. "3.5mm" and "12,5" give the default 7, not the 3.5 or 12 a
    // lenient parser would stop at. No readable case has the value 7, so the default cannot be
    // mistaken for a result.
    const struct {
        const char *Text;
        double Value;
    } read[] = {{"210.5", 210.5}, {"-1.0000", -1}, {"1e2", 100}, {"", 7},
                {"12,5", 7},      {"3.5mm", 7},    {"abc", 7}};
    for (const auto &r : read)
        EXPECT_EQ(PtStrToFloat(r.Text, 7), r.Value) << r.Text;
}

TEST(KPGraphicSurfaceTest, DisplayTextUsesPageMacrosBeforeStoreMacros) {
    TKPGraphicStorage store;
    store.SetMacro("Title", "Store title");
    store.SetLastPageNumber(12);
    auto *page = store.New(210, 297);
    page->SetMacro("Title", "Page title");
    page->TextOut(0, 0, "{title}: page 3 of {LastPageNumber} {Nothing}");
    const auto *text = dynamic_cast<TKPTextObject *>(page->GetObjects(0));
    ASSERT_NE(text, nullptr);
    // Each name is looked up on the page first and then in its store, ignoring case: {title} finds
    // the page's own, {LastPageNumber} comes from the store, and an unknown name stays with its
    // braces. The recorded text is not altered, so a last page number set after recording can
    // still appear.
    EXPECT_EQ(text->GetDisplayText(), "Page title: page 3 of 12 {Nothing}");
    EXPECT_EQ(text->Text, "{title}: page 3 of {LastPageNumber} {Nothing}");
}

} // namespace
} // namespace kp
