// Tests of the graphic objects: payload sizes and byte layout, reading damaged payloads, copying
// onto other pages, moving and scaling with the metafile's rounding, macros in texts, and painting
// the kinds onto a bitmap.
#include "foundation/KPGraphicObjects.h"
#include "foundation/KPMetaVCL.h"
#include "tests/foundation/KPFakeSurface.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kp {
namespace {

using test::TFakeSurface;

// Returns just the fields of the object. The kind is not among them, so whoever reads a payload
// back must first create an object of the right kind.
std::string Payload(const TKPGraphicObject &Obj) {
    TStringStream stream;
    Obj.SaveToStream(stream);
    return stream.DataString();
}

// Goes through uint8_t because char may be signed: a stored 238 would otherwise compare as -18. An
// index past the end throws and so fails the test instead of reading stray memory.
uint8_t Byte(const std::string &Data, size_t Index) {
    return static_cast<uint8_t>(Data.at(Index));
}

// Joins four bytes, lowest first, in unsigned arithmetic so that the top byte can be shifted
// without overflowing an int. The bytes F3 FF FF FF give 0xFFFFFFF3, which becomes -13.
int Int32At(const std::string &Data, size_t Index) {
    return static_cast<int>(uint32_t(Byte(Data, Index)) | (uint32_t(Byte(Data, Index + 1)) << 8) |
                            (uint32_t(Byte(Data, Index + 2)) << 16) |
                            (uint32_t(Byte(Data, Index + 3)) << 24));
}

// Gives an object values that differ from its defaults, so that a field lost in saving or loading
// shows up. The casts pick out the kinds with content of variable length; these lengths are part
// of the expected sizes in the Kinds table, so a change here must be matched there. The negative
// left edge exercises the sign.
void FillSample(TKPGraphicObject &Obj) {
    Obj.BoundsRect = MetaRect(-3, 4, 50, 60);
    Obj.SourceId = 77;
    if (auto *text = dynamic_cast<TKPTextObject *>(&Obj))
        text->Text = "Hello";
    if (auto *polygon = dynamic_cast<TKPPolygonObject *>(&Obj))
        polygon->Points = {MetaPoint(1, 2), MetaPoint(3, 4), MetaPoint(5, 6)};
    if (auto *polyline = dynamic_cast<TKPPolylineObject *>(&Obj))
        polyline->Points = {MetaPoint(1, 2), MetaPoint(3, 4)};
    if (auto *image = dynamic_cast<TKPImageObject *>(&Obj))
        image->Data = "NIL";
}

// Bytes is the size of the whole payload. The fields common to all kinds take 24 bytes: four
// edges, group id and source id at 4 bytes each. A fill rectangle adds 4 for its brush, giving 28,
// and a rectangle 9 more for its pen, giving 37. Where a kind has variable content, the table
// writes its length as a separate term.
struct PayloadCase {
    TKPGraphicKind Kind;
    size_t Bytes;
};

class PayloadSizeTest : public ::testing::TestWithParam<PayloadCase> {};

// Saves a filled object, loads the bytes into a fresh one of the same kind and saves that again.
// Comparing the two payloads covers all stored fields without naming them per kind.
TEST_P(PayloadSizeTest, SizeMatchesTheKindAndReadsBackUnchanged) {
    TFakeSurface page;
    // The object registers with the page, whose destructor deletes whatever is still registered.
    // Tests therefore never delete objects made this way, except to test deletion itself.
    TKPGraphicObject *obj = CreateGraphicObject(GetParam().Kind, &page);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->GetKind(), GetParam().Kind);
    FillSample(*obj);
    const std::string saved = Payload(*obj);
    EXPECT_EQ(saved.size(), GetParam().Bytes);

    TKPGraphicObject *copy = CreateGraphicObject(GetParam().Kind, &page);
    TStringStream stream(saved);
    copy->LoadFromStream(stream);
    // Reading must stop exactly at the end of the payload: taking too few or too many bytes would
    // put the next object in a longer stream out of step.
    EXPECT_EQ(stream.GetPosition(), static_cast<int64_t>(saved.size()));
    EXPECT_EQ(Payload(*copy), saved);
}

// Text "Hello" (5 bytes), polygon 3 points, polyline 2 points, image data "NIL" (3 bytes).
INSTANTIATE_TEST_SUITE_P(Kinds, PayloadSizeTest,
                         ::testing::Values(PayloadCase{TKPGraphicKind::gkPixel, 27},
                                           PayloadCase{TKPGraphicKind::gkLine, 53},
                                           PayloadCase{TKPGraphicKind::gkRectangle, 37},
                                           PayloadCase{TKPGraphicKind::gkText, 66 + 5},
                                           PayloadCase{TKPGraphicKind::gkFillRect, 28},
                                           PayloadCase{TKPGraphicKind::gkEllipse, 37},
                                           PayloadCase{TKPGraphicKind::gkPolygon, 41 + 8 * 3},
                                           PayloadCase{TKPGraphicKind::gkPolyline, 37 + 8 * 2},
                                           PayloadCase{TKPGraphicKind::gkImage, 29 + 3},
                                           PayloadCase{TKPGraphicKind::gkSetClipRect, 24},
                                           PayloadCase{TKPGraphicKind::gkResetClipRect, 24}));

// Both values lie outside the eleven kinds listed above. The caller gets a null pointer and no
// exception, and nothing may have been registered with the page on the way.
TEST(GraphicObjects, UnknownKindsCreateNothing) {
    TFakeSurface page;
    EXPECT_EQ(CreateGraphicObject(TKPGraphicKind::gkNone, &page), nullptr);
    EXPECT_EQ(CreateGraphicObject(static_cast<TKPGraphicKind>(12), &page), nullptr);
    EXPECT_TRUE(page.Objects.empty());
}

TEST(GraphicObjects, PixelPayloadIsLittleEndianInFieldOrder) {
    TFakeSurface page;
    // An object on the stack must be declared after its page. It is then destroyed first and takes
    // itself off the page, so the page's destructor does not try to delete it.
    TKPPixelObject pixel(&page);
    // The right edge has four different bytes, which reveals any change of byte order, and -2
    // shows that negative numbers are stored in two's complement as FE FF FF FF.
    pixel.BoundsRect = MetaRect(1, -2, 0x01020304, 4);
    pixel.GroupId = 5;
    pixel.SourceId = 6;
    pixel.Color = MetaColor(7, 8, 9);
    // The length is given explicitly because the data contains zero bytes; without it the string
    // would end after the first byte.
    const std::string expected(
        "\x01\0\0\0\xFE\xFF\xFF\xFF\x04\x03\x02\x01\x04\0\0\0\x05\0\0\0\x06\0\0\0\x07\x08\x09", 27);
    EXPECT_EQ(Payload(pixel), expected);
}

// Pins the offset of each field, which the round trip cannot do: swapping two fields in both
// saving and loading would pass there. The fields therefore get values that can be told apart.
TEST(GraphicObjects, TextPayloadLayout) {
    TFakeSurface page;
    page.FontNames = {"Arial", "Courier New"};
    TKPTextObject text(&page);
    text.Alignment = 3;
    text.Layout = 2;
    text.Origin = MetaPoint(10, 20);
    text.TextFlags = 0x0104;
    text.Text = "ab";
    text.Brush.SetColor(MetaColor(1, 2, 3));
    text.Brush.SetStyle(2);
    text.Font.SetPixelsPerInch(96);
    text.Font.SetCharset(238);
    text.Font.SetColor(MetaColor(4, 5, 6));
    text.Font.SetHeight(-13);
    text.Font.SetName("courier new");
    text.Font.SetPitch(3);
    text.Font.SetSize(10);
    text.Font.SetStyle(5);
    const std::string data = Payload(text);
    // Stops here on a wrong size, since the fixed offsets below would then be meaningless. The 66
    // bytes of an empty text plus two characters make 68.
    ASSERT_EQ(data.size(), 68u);
    // Offset 24 is the first byte after the fields common to all kinds.
    EXPECT_EQ(Byte(data, 24), 3);
    EXPECT_EQ(Byte(data, 25), 2);
    EXPECT_EQ(Int32At(data, 26), 10);
    EXPECT_EQ(Int32At(data, 30), 20);
    // The flags take two bytes, low byte first, so 0x0104 is stored as 04 01.
    EXPECT_EQ(Byte(data, 34), 0x04);
    EXPECT_EQ(Byte(data, 35), 0x01);
    // The length precedes the characters, and all later offsets depend on it: the brush starts at
    // 40 + 2 = 42 here, but would start at 45 for "Hello".
    EXPECT_EQ(Int32At(data, 36), 2);
    EXPECT_EQ(data.substr(40, 2), "ab");
    EXPECT_EQ(data.substr(42, 4), std::string("\x01\x02\x03\x02", 4));
    EXPECT_EQ(Int32At(data, 46), 96);
    EXPECT_EQ(Byte(data, 50), 238);
    EXPECT_EQ(data.substr(51, 3), std::string("\x04\x05\x06", 3));
    EXPECT_EQ(Int32At(data, 54), -13);
    EXPECT_EQ(Int32At(data, 58), 1); // the name already in the table, found without regard to case
    EXPECT_EQ(Byte(data, 62), 3);
    EXPECT_EQ(Int32At(data, 63), 10);
    EXPECT_EQ(Byte(data, 67), 5);
}

// Other tests depend on these defaults: the assignment across kinds, for instance, recognizes an
// untouched pen by width 0 and an untouched brush by style 1.
TEST(GraphicObjects, DefaultsOfTheKinds) {
    TFakeSurface page;
    TKPTextObject text(&page);
    EXPECT_EQ(text.Alignment, 1);
    EXPECT_EQ(text.Layout, 1);
    EXPECT_EQ(text.TextFlags, 5);
    EXPECT_EQ(text.Font.GetPixelsPerInch(), 72);
    EXPECT_EQ(text.Font.GetPitch(), 1);
    TKPLineObject line(&page);
    EXPECT_EQ(line.Pen.GetMode(), 5);
    EXPECT_EQ(line.Pen.GetStyle(), 1);
    EXPECT_EQ(line.Pen.GetWidth(), 0);
    EXPECT_EQ(line.Brush.GetStyle(), 1);
    EXPECT_EQ(line.SourceId, 0);
    EXPECT_EQ(line.Tag, 0);
    EXPECT_EQ(page.Objects.size(), 2u);
}

// Runs Read and requires the library's exception with exactly this message. An exception of an
// unrelated type, such as std::bad_alloc from an oversized allocation, is not caught here and
// fails the test by escaping.
void ExpectCorrupted(const std::function<void()> &Read) {
    try {
        Read();
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message, "File is corrupted!");
    }
}

// A payload that claims more text or points than the stream holds must fail, not allocate or read
// past the end; a length of 0 or less gives an empty text.
TEST(GraphicObjects, DamagedPayloads) {
    TFakeSurface page;
    TKPTextObject text(&page);
    // Taken while the text is still empty, so the payload holds no characters and the fields after
    // the length follow at once. The cases below change just the length.
    std::string data = Payload(text);
    // The length follows 24 common bytes, two single bytes, an origin of 8 and flags of 2: 24 + 2
    // + 8 + 2 = 36.
    const size_t lengthAt = 36;
    const auto withLength = [&](int length) {
        std::string bytes = data;
        // Writes the length lowest byte first. The detour over uint32_t gives negative numbers a
        // defined bit pattern: -5 is written as FB FF FF FF.
        for (int i = 0; i < 4; ++i)
            bytes[lengthAt + i] = static_cast<char>((static_cast<uint32_t>(length) >> (8 * i)) & 0xFF);
        return bytes;
    };
    // So close to the largest 32-bit integer that adding the 40 bytes before the text would
    // overflow an int. A bounds check computed that way could wrongly accept it.
    TStringStream huge(withLength(0x7FFFFFF0));
    ExpectCorrupted([&] { text.LoadFromStream(huge); });

    // Without old content the check below would prove nothing: it has to show that loading clears
    // the text and does not leave the former one standing.
    text.Text = "keep";
    TStringStream negative(withLength(-5));
    text.LoadFromStream(negative);
    EXPECT_EQ(text.Text, "");

    TKPPolygonObject polygon(&page);
    polygon.Points = {MetaPoint(1, 1)};
    std::string poly = Payload(polygon);
    // The point count sits at offset 37, after the common fields, pen and brush. The bytes give
    // 0x0FFFFFFF, or 268435455 points, which at 8 bytes each would need almost 2 GB, while the
    // stream holds a single point.
    poly[37] = '\xFF';
    poly[38] = '\xFF';
    poly[39] = '\xFF';
    poly[40] = '\x0F';
    TStringStream many(poly);
    ExpectCorrupted([&] { polygon.LoadFromStream(many); });

    // Thirty bytes end in the middle of the origin, after its x and before its y, so this tests a
    // fixed field running out and not a false length.
    TStringStream truncated(data.substr(0, 30));
    ExpectCorrupted([&] { text.LoadFromStream(truncated); });
}

// A clone lives on the other page, keeps group and source id, and is independent of its source.
struct CloneCase {
    const char *Name;
    // Returns an object created with new on the given page, which then owns it. It must not return
    // a stack object, as the page would keep a pointer to it and delete it.
    std::function<TKPGraphicObject *(TFakeSurface &)> Make;
};

class CloneTest : public ::testing::TestWithParam<CloneCase> {};

// Compares payloads before and after changing the clone. Points, pen or font shared between the
// two objects would show up as a change in the original.
TEST_P(CloneTest, MovingAndScalingACloneLeavesItsSourceAlone) {
    TFakeSurface source;
    TFakeSurface target;
    TKPGraphicObject *original = GetParam().Make(source);
    original->BoundsRect = MetaRect(10, 20, 30, 40);
    original->GroupId = 4321;
    original->SourceId = 99;
    // The tag is neither copied nor stored: the clone has 0, yet its payload equals the
    // original's.
    original->Tag = 7;
    const std::string before = Payload(*original);

    TKPGraphicObject *clone = original->Clone(&target);
    ASSERT_EQ(target.Objects.size(), 1u);
    EXPECT_EQ(target.Objects[0], clone);
    EXPECT_EQ(clone->Surface, &target);
    EXPECT_EQ(clone->GetKind(), original->GetKind());
    EXPECT_EQ(clone->GroupId, 4321);
    EXPECT_EQ(clone->SourceId, 99);
    EXPECT_EQ(clone->Tag, 0);
    EXPECT_EQ(Payload(*clone), before);

    clone->Offset(5, -7);
    clone->Inflate(2.5, 0.5);
    // Makes sure the clone really changed; if moving and scaling had no effect, the last check
    // would pass without proving independence.
    EXPECT_NE(Payload(*clone), before);
    EXPECT_EQ(Payload(*original), before);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CloneTest,
    ::testing::Values(CloneCase{"Polygon",
                                [](TFakeSurface &page) {
                                    auto *obj = new TKPPolygonObject(&page);
                                    obj->Points = {MetaPoint(1, 2), MetaPoint(30, 4), MetaPoint(5, 60)};
                                    // A width above zero is needed for the pen to take part in the
                                    // test, because scaling leaves a width of 0 at 0. The other
                                    // shapes set one for the same reason.
                                    obj->Pen.SetWidth(3);
                                    return obj;
                                }},
                      CloneCase{"Polyline",
                                [](TFakeSurface &page) {
                                    auto *obj = new TKPPolylineObject(&page);
                                    obj->Points = {MetaPoint(1, 2), MetaPoint(30, 4)};
                                    obj->Pen.SetWidth(2);
                                    return obj;
                                }},
                      CloneCase{"Line",
                                [](TFakeSurface &page) {
                                    auto *obj = new TKPLineObject(&page);
                                    obj->FromPoint = MetaPoint(1, 2);
                                    obj->ToPoint = MetaPoint(30, 40);
                                    obj->Pen.SetWidth(4);
                                    return obj;
                                }},
                      CloneCase{"Text",
                                [](TFakeSurface &page) {
                                    auto *obj = new TKPTextObject(&page);
                                    obj->Text = "abc";
                                    obj->Origin = MetaPoint(11, 21);
                                    obj->Font.SetSize(10);
                                    return obj;
                                }},
                      CloneCase{"Ellipse",
                                [](TFakeSurface &page) {
                                    auto *obj = new TKPEllipseObject(&page);
                                    obj->Pen.SetWidth(3);
                                    return obj;
                                }}),
    [](const ::testing::TestParamInfo<CloneCase> &info) { return std::string(info.param.Name); });

// A font stores an index into the name table of its page, so the number has no meaning on another
// page. "Courier New" is 0 in the source, but 0 in the target is "Arial"; copying the index would
// silently change the font. Cloning has to look the name up and, as here, append it as 1.
TEST(GraphicObjects, CloneEntersTheFontNameInTheTargetPagesTable) {
    TFakeSurface source;
    TFakeSurface target;
    target.FontNames = {"Arial"};
    auto *text = new TKPTextObject(&source);
    text->Font.SetName("Courier New");
    EXPECT_EQ(text->Font.GetNameIndex(), 0);
    auto *clone = static_cast<TKPTextObject *>(text->Clone(&target));
    EXPECT_EQ(clone->Font.GetNameIndex(), 1);
    EXPECT_EQ(clone->Font.GetName(), "Courier New");
    EXPECT_EQ(target.FontNames.size(), 2u);
}

// Rectangles and ellipses share their fields, but an Assign across the two kinds copies only the
// fields every object has.
TEST(GraphicObjects, AssignFromAnotherKindCopiesOnlyTheBaseFields) {
    TFakeSurface page;
    TKPEllipseObject ellipse(&page);
    ellipse.BoundsRect = MetaRect(1, 2, 3, 4);
    // Width 7 and style 2 differ from the defaults 0 and 1, so a copied field can be told from an
    // untouched one.
    ellipse.Pen.SetWidth(7);
    ellipse.Brush.SetStyle(2);
    TKPRectangleObject rect(&page);
    rect.Assign(&ellipse);
    EXPECT_EQ(rect.BoundsRect, ellipse.BoundsRect);
    EXPECT_EQ(rect.Pen.GetWidth(), 0);
    EXPECT_EQ(rect.Brush.GetStyle(), 1);
    // The counterpart with equal kinds: it shows that pen and brush are copied there, and that the
    // values above stayed behind because of the kind.
    TKPEllipseObject other(&page);
    other.Assign(&ellipse);
    EXPECT_EQ(other.Pen.GetWidth(), 7);
    EXPECT_EQ(other.Brush.GetStyle(), 2);
}

// The page's destructor deletes the last registered object until the list is empty, so it ends
// only because each deletion removes its entry. Without that, it would delete the same object
// again.
TEST(GraphicObjects, DestroyingAnObjectTakesItOffItsPage) {
    TFakeSurface page;
    auto *a = new TKPPixelObject(&page);
    auto *b = new TKPPixelObject(&page);
    delete a;
    ASSERT_EQ(page.Objects.size(), 1u);
    EXPECT_EQ(page.Objects[0], b);
}

// Both corners move by the same amount, so the size stays the same: top 2 and bottom 4 become -18
// and -16. The origin of a text is a separate point and must move along, or the text would leave
// its bounds.
TEST(GraphicObjects, OffsetMovesBoundsAndPoints) {
    TFakeSurface page;
    TKPTextObject text(&page);
    text.BoundsRect = MetaRect(1, 2, 3, 4);
    text.Origin = MetaPoint(5, 6);
    text.Offset(10, -20);
    EXPECT_EQ(text.BoundsRect, MetaRect(11, -18, 13, -16));
    EXPECT_EQ(text.Origin, MetaPoint(15, -14));
    TKPFillRectObject fill(&page);
    fill.BoundsRect = MetaRect(0, 0, 1, 1);
    fill.Offset(-1, 1);
    EXPECT_EQ(fill.BoundsRect, MetaRect(-1, 1, 0, 2));
}

// With halves going to the even neighbour, 2.5 becomes 2 but 1.5 becomes 2 and 3.5 becomes 4. The
// bounds (5, 3, 7, 9) halve to 2.5, 1.5, 3.5, 4.5 and so to (2, 2, 4, 4). Rounding halves up would
// give 3 for the left edge. Negative values follow the same rule: -1.5 becomes -2.
TEST(GraphicObjects, InflateRoundsHalvesToEven) {
    TFakeSurface page;
    TKPLineObject line(&page);
    line.BoundsRect = MetaRect(5, 3, 7, 9);
    line.FromPoint = MetaPoint(1, 5);
    line.ToPoint = MetaPoint(3, -3);
    line.Inflate(0.5, 0.5);
    EXPECT_EQ(line.BoundsRect, MetaRect(2, 2, 4, 4));
    EXPECT_EQ(line.FromPoint, MetaPoint(0, 2));
    EXPECT_EQ(line.ToPoint, MetaPoint(2, -2));
}

struct PenInflateCase {
    int Width;
    double Scale;
    int Expected;
};

class MetaPenInflateTest : public ::testing::TestWithParam<PenInflateCase> {};

// A visible pen must not scale down to nothing, while width 0 is kept as a value of its own.
TEST_P(MetaPenInflateTest, WidthScalesWithRoundingAndAMinimumOfOne) {
    TKPMetaPen pen;
    pen.SetWidth(GetParam().Width);
    pen.Inflate(GetParam().Scale);
    EXPECT_EQ(pen.GetWidth(), GetParam().Expected);
}

// 3 × 1.5 = 4.5 and 5 × 0.5 = 2.5 go to the even 4 and 2. 1 × 0.3 and 2 × 0.1 round to 0 and are
// raised to 1. Width 0 stays 0 even at a scale of 3.
INSTANTIATE_TEST_SUITE_P(Cases, MetaPenInflateTest,
                         ::testing::Values(PenInflateCase{0, 3.0, 0}, PenInflateCase{1, 0.3, 1},
                                           PenInflateCase{3, 1.5, 4}, PenInflateCase{5, 0.5, 2},
                                           PenInflateCase{2, 0.1, 1}, PenInflateCase{4, 2.0, 8}));

struct TextScaleCase {
    int Size;
    double ScaleY;
    int Expected;
};

class TextInflateTest : public ::testing::TestWithParam<TextScaleCase> {};

// The horizontal scale of 3.0 is there to be ignored: if it were used, size 10 would become 30 and
// not 12.
TEST_P(TextInflateTest, FontSizeFollowsTheVerticalScale) {
    TFakeSurface page;
    TKPTextObject text(&page);
    text.Font.SetSize(GetParam().Size);
    text.Inflate(3.0, GetParam().ScaleY);
    EXPECT_EQ(text.Font.GetSize(), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextInflateTest,
                         ::testing::Values(TextScaleCase{10, 1.25, 12}, TextScaleCase{14, 1.25, 18},
                                           TextScaleCase{1, 0.4, 0}, TextScaleCase{8, 0.5, 4}));

// The two scales differ to show that the pen follows the horizontal one: 3 × 2.0 = 6, where the
// vertical scale would give 15. For the polyline 3 × 0.5 = 1.5 rounds to 2, and the point (3, 3)
// takes one scale per axis to become (2, 6).
TEST(GraphicObjects, ShapesScaleTheirPenWidth) {
    TFakeSurface page;
    TKPRectangleObject rect(&page);
    rect.Pen.SetWidth(3);
    rect.Inflate(2.0, 5.0);
    EXPECT_EQ(rect.Pen.GetWidth(), 6);
    TKPPolylineObject polyline(&page);
    polyline.Pen.SetWidth(3);
    polyline.Points = {MetaPoint(3, 3)};
    polyline.Inflate(0.5, 2.0);
    EXPECT_EQ(polyline.Pen.GetWidth(), 2);
    EXPECT_EQ(polyline.Points[0], MetaPoint(2, 6));
}

// Objects take the current group id when they are constructed, so those made between two calls
// form one group. The test compares with the returned id and not a fixed number, because the
// counter is shared and other tests may have advanced it.
TEST(GraphicObjects, NewGroupIdIsTakenByLaterObjects) {
    TFakeSurface page;
    const int id = NewGroupId();
    TKPPixelObject first(&page);
    TKPPixelObject second(&page);
    EXPECT_EQ(first.GroupId, id);
    EXPECT_EQ(second.GroupId, id);
    EXPECT_EQ(NewGroupId(), id + 1);
    TKPPixelObject third(&page);
    EXPECT_EQ(third.GroupId, id + 1);
}

// The smallest and largest coordinates are moved outward by one: x from -2 to 7 gives -3 and 8, y
// from 4 to 9 gives 3 and 10. A single point thus still yields a rectangle of 2 by 2 and not an
// empty one.
TEST(GraphicObjects, PointsBoundsGrowByOnePixel) {
    EXPECT_EQ(GetPointsBounds({MetaPoint(3, 9), MetaPoint(-2, 4), MetaPoint(7, 5)}), MetaRect(-3, 3, 8, 10));
    EXPECT_EQ(GetPointsBounds({MetaPoint(0, 0)}), MetaRect(-1, -1, 1, 1));
}

// Macros.

struct MacroCase {
    const char *Text;
    const char *Expected;
};

class TranslateMacrosTest : public ::testing::TestWithParam<MacroCase> {};

// The two lists are set up so that each rule has an entry: a value that itself contains a macro,
// an empty value, and a name defined in both lists with different values.
TEST_P(TranslateMacrosTest, Expands) {
    TStringList page;
    page.Add("Title=Report");
    page.Add("Loop={Title}");
    page.Add("Empty=");
    page.Add("Both=from page");
    TStringList store;
    store.Add("LastPageNumber=12");
    store.Add("Both=from store");
    // The translation changes its argument in place, so the text is copied out of the parameter
    // first.
    std::string text = GetParam().Text;
    TranslateMacros(text, &page, &store);
    EXPECT_EQ(text, GetParam().Expected);
}

// Names match without regard to case but spaces count, so "{ Title}" stays. An unknown or unclosed
// macro is left as written and does not stop later ones. Inserted text is not expanded again: Loop
// yields "{Title}" literally, which also rules out endless expansion. In "{{Title}}" the first
// brace pairs with the first closing one, and the name "{Title" is unknown. The page wins over the
// store, and an empty value removes the macro.
INSTANTIATE_TEST_SUITE_P(
    Cases, TranslateMacrosTest,
    ::testing::Values(MacroCase{"Page 3 of {LastPageNumber}", "Page 3 of 12"},
                      MacroCase{"{lastpagenumber}", "12"}, MacroCase{"{Nothing}", "{Nothing}"},
                      MacroCase{"a {Title", "a {Title"}, MacroCase{"{{Title}}", "{{Title}}"},
                      MacroCase{"{Title}{Title}", "ReportReport"}, MacroCase{"<{Loop}>", "<{Title}>"},
                      MacroCase{"{Both}", "from page"}, MacroCase{"{ Title}", "{ Title}"},
                      MacroCase{"x{Empty}y", "xy"}, MacroCase{"{Nothing}{Title}}", "{Nothing}Report}"},
                      MacroCase{"", ""}, MacroCase{"}{Title}", "}Report"}));

TEST(GraphicObjects, DisplayTextUsesPageAndStoreMacros) {
    TFakeSurface page;
    page.PageMacros.Add("Title=Sales");
    page.StoreMacros.Add("LastPageNumber=12");
    TKPTextObject text(&page);
    text.Text = "{Title}: page 3 of {LastPageNumber}";
    // While the page is in no store, the fake page returns null for the store's macros, and names
    // found there alone remain visible in the text.
    EXPECT_EQ(text.GetDisplayText(), "Sales: page 3 of {LastPageNumber}");
    page.InStore = true;
    EXPECT_EQ(text.GetDisplayText(), "Sales: page 3 of 12");
    // Expansion works on a copy. The stored text keeps its macros, so the same object can show
    // another result once a value such as the last page number becomes known.
    EXPECT_EQ(text.Text, "{Title}: page 3 of {LastPageNumber}");
}

// Painting onto a bitmap.

class PaintTest : public ::testing::Test {
protected:
    // White serves as the background because the tests count other colours; the bitmap must hold
    // none of them before painting. Bitmap is set up before the body runs, so Canvas() can already
    // be used here.
    PaintTest() : Bitmap(40, 40) {
        Canvas().GetBrush()->SetColor(clWhite);
        Canvas().FillRect(Rect(0, 0, 40, 40));
    }
    TCanvas &Canvas() { return *Bitmap.GetCanvas(); }
    // Counts exact matches over the whole bitmap, so it also finds paint outside the expected
    // area, which checks of single pixels would miss. The bounds must stay equal to the size of
    // the bitmap.
    int CountColor(TColor Color) {
        int count = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                count += Canvas().GetPixel(x, y) == Color ? 1 : 0;
        return count;
    }
    // As a member of the fixture, the page outlives the objects that test bodies create on the
    // stack, so these can take themselves off it when they are destroyed.
    TFakeSurface Page;
    TBitmap Bitmap;
};

TEST_F(PaintTest, APixelNeverVanishes) {
    TKPPixelObject pixel(&Page);
    pixel.BoundsRect = MetaRect(10, 10, 11, 11);
    pixel.Color = MetaColor(255, 0, 0);
    // The arguments are the horizontal and vertical scale, then the offset added after scaling. At
    // a quarter of the size, one unit is only 0.25 pixels wide, yet exactly one pixel must appear.
    pixel.PaintTo(Canvas(), 0.25, 0.25, 5, 6);
    EXPECT_EQ(CountColor(clRed), 1);
    EXPECT_EQ(Canvas().GetPixel(5 + 2, 6 + 2), clRed); // Round(2.5) = 2
}

TEST_F(PaintTest, ARectangleNeverVanishesButAFillRectDoes) {
    // Mapped left and right both 8: the frame still gets one column.
    TKPRectangleObject rect(&Page);
    // Scaled by 0.1, the edges 80 and 84 give 8 and 8.4, both rounded to 8. With the offset of 20,
    // the frame stands in column 28. It runs from row 5 to about row 35, so row 20 lies well
    // within it.
    rect.BoundsRect = MetaRect(80, 0, 84, 300);
    rect.Pen.SetColor(MetaColor(0, 0, 255));
    rect.PaintTo(Canvas(), 0.1, 0.1, 20, 5);
    EXPECT_EQ(Canvas().GetPixel(28, 20), clBlue);
    EXPECT_EQ(Canvas().GetPixel(29, 20), clWhite);

    TKPFillRectObject fill(&Page);
    // Both edges round to 0, as 3 × 0.1 = 0.3, and a filled rectangle without extent paints
    // nothing; it gets no minimum size.
    fill.BoundsRect = MetaRect(0, 0, 3, 3);
    fill.Brush.SetColor(MetaColor(0, 255, 0));
    fill.PaintTo(Canvas(), 0.1, 0.1, 0, 0);
    EXPECT_EQ(CountColor(clLime), 0);
}

TEST_F(PaintTest, FillRectIsMappedByScaleAndOffset) {
    TKPFillRectObject fill(&Page);
    fill.BoundsRect = MetaRect(1, 2, 5, 4);
    fill.Brush.SetColor(MetaColor(0, 255, 0));
    // Left is 1 × 2 + 10 = 12 and top 2 × 3 + 1 = 7; right is 5 × 2 + 10 = 20 and bottom 4 × 3 + 1
    // = 13.
    fill.PaintTo(Canvas(), 2.0, 3.0, 10, 1);
    // (12, 7) to (20, 13), right and bottom exclusive.
    EXPECT_EQ(CountColor(clLime), 8 * 6);
    EXPECT_EQ(Canvas().GetPixel(12, 7), clLime);
    EXPECT_EQ(Canvas().GetPixel(19, 12), clLime);
    EXPECT_EQ(Canvas().GetPixel(20, 12), clWhite);
}

// Clipping takes a pair of objects: one puts the current clip on the page's stack and sets its
// own, the other takes the former clip back. They act on whatever is painted between them, so the
// order of the calls is what is tested.
TEST_F(PaintTest, ClipObjectsReplaceAndRestoreTheClip) {
    Page.ClipRect = Rect(0, 0, 40, 40);
    TKPSetClipRectObject set(&Page);
    set.BoundsRect = MetaRect(0, 0, 5, 5);
    TKPFillRectObject fill(&Page);
    fill.BoundsRect = MetaRect(0, 0, 40, 40);
    fill.Brush.SetColor(MetaColor(0, 255, 0));
    TKPResetClipRectObject reset(&Page);

    // The clip is scaled like any other bounds: 5 units at scale 2 give a clip of 10 by 10 pixels.
    set.PaintTo(Canvas(), 2.0, 2.0, 0, 0);
    EXPECT_EQ(Page.ClipRect, Rect(0, 0, 10, 10));
    fill.PaintTo(Canvas(), 1.0, 1.0, 0, 0);
    // The fill covers all 40 by 40 pixels but reaches just the 10 by 10 inside the clip. After the
    // reset, the same object paints all 1600.
    EXPECT_EQ(CountColor(clLime), 100);
    reset.PaintTo(Canvas(), 1.0, 1.0, 0, 0);
    EXPECT_EQ(Page.ClipRect, Rect(0, 0, 40, 40));
    EXPECT_TRUE(Page.ClipStack.empty());
    fill.PaintTo(Canvas(), 1.0, 1.0, 0, 0);
    EXPECT_EQ(CountColor(clLime), 1600);
    // A reset without a matching set finds the stack empty, and the page's exception passes
    // through PaintTo to the caller.
    EXPECT_THROW(reset.PaintTo(Canvas(), 1.0, 1.0, 0, 0), EListError);
}

TEST_F(PaintTest, ImageObjectsDrawTheirPicture) {
    TBitmap picture(2, 2);
    picture.GetCanvas()->GetBrush()->SetColor(clRed);
    picture.GetCanvas()->FillRect(Rect(0, 0, 2, 2));
    TKPImageObject image(&Page);
    // The picture is held as data in the object, in the form ToMetaGraphic produces, and not as a
    // reference to the bitmap.
    image.Data = ToMetaGraphic(&picture);
    image.BoundsRect = MetaRect(0, 0, 4, 4);
    // The bounds of 4 by 4 at scale 2 cover 8 by 8 pixels from (1, 1), so the last painted pixel
    // is (8, 8) and the count is 64. The 2 by 2 picture is stretched to the bounds; its own size
    // does not matter.
    image.PaintTo(Canvas(), 2.0, 2.0, 1, 1);
    EXPECT_EQ(CountColor(clRed), 64);
    EXPECT_EQ(Canvas().GetPixel(1, 1), clRed);
    EXPECT_EQ(Canvas().GetPixel(8, 8), clRed);
}

// Compares with a reference drawn directly on a second canvas instead of fixed pixels, because the
// shape of the letter depends on the fonts installed.
TEST_F(PaintTest, TextObjectsPaintTheirDisplayText) {
    Page.FontNames = {"Arial"};
    Page.PageMacros.Add("Mark=W");
    TKPTextObject text(&Page);
    text.Text = "{Mark}";
    text.Font.SetSize(12);
    text.Font.SetPixelsPerInch(96);
    text.Brush.SetStyle(2);
    text.Origin = MetaPoint(2, 2);
    text.BoundsRect = MetaRect(0, 0, 40, 40);
    text.PaintTo(Canvas(), 1.0, 1.0, 0, 0);
    // Two blank bitmaps would also be equal, so this first makes sure that some text was painted.
    EXPECT_GT(CountColor(clBlack), 0);

    TBitmap expected(40, 40);
    TCanvas &canvas = *expected.GetCanvas();
    canvas.GetBrush()->SetColor(clWhite);
    canvas.FillRect(Rect(0, 0, 40, 40));
    canvas.GetFont()->SetName("Arial");
    canvas.GetFont()->SetSize(12);
    canvas.GetFont()->SetColor(clBlack);
    // Leaves the background of the letter unpainted, to match the brush style set on the text
    // object.
    canvas.GetBrush()->SetStyle(TBrushStyle::bsClear);
    // The text begins half the width of a space to the right of its origin, while the vertical
    // position is used as it stands. "W" is the expanded macro; painting "{Mark}" literally would
    // differ from it.
    canvas.TextOut(2 + canvas.TextWidth(" ") / 2, 2, "W");
    // Stops at the first difference and names its position, since comparing on could print up to
    // 1600 failures.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(Canvas().GetPixel(x, y), canvas.GetPixel(x, y)) << x << "," << y;
}

} // namespace
} // namespace kp
