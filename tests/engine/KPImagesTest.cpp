// Pictures, data pictures and shapes: auto size to the picture, the three ways a picture prints,
// pictures from a blob field in any format (also empty, damaged and missing ones), the shapes' points as
// text, base shapes, custom ones, turning and fitting, the legacy "Kind" of old forms and the leaves through
// a form file.
#include "ReportTestSupport.h"

#include "engine/KPImages.h"
#include "foundation/KPUtils.h"
#include "platform/MemDataSet.h"
#include "platform/Streaming.h"
#include "tests/support/KPTestText.h"

#include <memory>

namespace kp::test {
namespace {

using V = std::vector<std::string>;
using P = std::vector<TPoint>;

// The caller owns the bitmap. Where a test passes get() of the returned pointer, the bitmap is
// destroyed at the end of that statement, so the tests count on SetGraphic leaving the picture
// with its own copy.
std::unique_ptr<TBitmap> Filled(int Width, int Height, TColor Color) {
    auto bitmap = std::make_unique<TBitmap>(Width, Height);
    bitmap->GetCanvas()->GetBrush()->SetColor(Color);
    bitmap->GetCanvas()->FillRect(Rect(0, 0, Width, Height));
    return bitmap;
}

// Saves the bitmap into a memory stream and hands out the bytes as a string, the form in which the
// tests put a picture into a blob field, of the memory data set as well as of SQLite.
std::string BitmapBytes(const TBitmap &Bitmap) {
    TMemoryStream stream;
    Bitmap.SaveToStream(stream);
    return stream.Data();
}

// Writes left, top, right, bottom with commas, the same order as in the strings Bounds is compared
// with, so shape rectangles and page bounds read alike.
std::string RectText(const TRect &R) {
    return std::to_string(R.Left) + "," + std::to_string(R.Top) + "," + std::to_string(R.Right) + "," +
           std::to_string(R.Bottom);
}

// One detail band, 150 pixels high, with a single hosted record, so a control placed on it prints
// once. Tests that give the report a data source also set OnNeedData to null and get one band per
// row instead.
struct ImagesTest : TReportFixture {
    void SetUp() override {
        TReportFixture::SetUp();
        Detail = AddBand(Report, TKPBandType::btDetail, 150, "Detail");
        HostRecords(Report, 1);
    }
    // Form is the owner and Detail the parent, so a test need not delete the control. The name
    // matters where messages are checked, as in "Photo1.DataField".
    template <typename T> T *Add(const std::string &Name) {
        auto *c = Create<T>(Form);
        c->SetName(Name);
        c->SetParent(Detail);
        return c;
    }
    TKPBand *Detail = nullptr;
};

// --- Pictures ------------------------------------------------------------------------------------

TEST_F(ImagesTest, AutoSizeTakesThePicturesSizeThenTheBorders) {
    auto *image = Add<TKPImage>("Image1");
    EXPECT_EQ(105, image->GetWidth());
    EXPECT_FALSE(image->GetAutoSize());
    image->SetAutoSize(true);
    image->GetBorders()->SetWidth(2);
    // Left is the only drawn side across and bottom the only one down. Each takes the border width
    // 2 plus 1, so AdjustBounds makes 30 x 20 into 30 + 3 = 33 by 20 + 3 = 23.
    image->GetBorders()->SetFixedLeft(true);
    image->GetBorders()->SetFixedBottom(true);
    image->GetPicture()->SetGraphic(Filled(30, 20, clRed).get());
    EXPECT_EQ(30, image->GetWidth()); // the picture's size alone at its change
    EXPECT_EQ(20, image->GetHeight());
    image->AdjustBounds();
    EXPECT_EQ(33, image->GetWidth()); // then one more than the width for each drawn side
    EXPECT_EQ(23, image->GetHeight());
}

TEST_F(ImagesTest, StretchAndScaledExcludeEachOther) {
    auto *image = Add<TKPImage>("Image1");
    // Setting either one to true clears the other, whichever comes first, so both orders are
    // tried.
    image->SetStretch(true);
    image->SetScaled(true);
    EXPECT_FALSE(image->GetStretch());
    image->SetStretch(true);
    EXPECT_FALSE(image->GetScaled());
}

TEST_F(ImagesTest, APicturePrintsCutStretchedOrScaled) {
    // The control stands at 10, 0 on a band that starts at 38, 38, and its 100 x 50 client area
    // gives 48,38,148,88. Scaling halves the 200 x 50 picture to 100 x 25, ending at 38 + 25 = 63.
    // Centring leaves 25 pixels free, of which 12 go above: 38 + 12 = 50, ending at 75.
    const struct {
        bool Stretch, Scaled, Center;
        const char *Expected; // the image object's bounds on the page
    } cases[] = {
        {false, false, false, "48,38,148,88"}, // cut to the client rectangle from its top-left
        {false, false, true, "48,38,148,88"},  // centred: the middle part, still the whole client
        {true, false, false, "48,38,148,88"},  // stretched into it
        {false, true, false, "48,38,148,63"},  // scaled: 4:1 fits as 100 x 25
        {false, true, true, "48,50,148,75"},   // and centred
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Expected);
        auto *image = Add<TKPImage>("Image1");
        image->SetBounds(10, 0, 100, 50);
        image->GetPicture()->SetGraphic(Filled(200, 50, clBlue).get());
        image->SetStretch(c.Stretch);
        image->SetScaled(c.Scaled);
        image->SetCenter(c.Center);
        ASSERT_TRUE(Prepare());
        EXPECT_EQ(V{c.Expected}, Bounds(1, TKPGraphicKind::gkImage));
        // The control must go before the next round: left on the band, it would print as well and
        // add its bounds to the next case's list.
        delete image;
    }
}

TEST_F(ImagesTest, AnImageWithoutPicturePrintsOnlyItsFrame) {
    auto *image = Add<TKPImage>("Image1");
    // With a colour and no transparency there is a background to fill, so the page gets one filled
    // rectangle although there is no picture to place.
    image->SetTransparent(false);
    image->SetColor(clYellow);
    ASSERT_TRUE(Prepare());
    EXPECT_EQ(V{}, Bounds(1, TKPGraphicKind::gkImage));
    EXPECT_EQ(1u, Bounds(1, TKPGraphicKind::gkFillRect).size());
}

TEST_F(ImagesTest, TheDesignCanvasShowsThePicture) {
    Form->SetDesigning(true);
    auto *image = Add<TKPImage>("Image1");
    image->SetBounds(0, 0, 40, 40);
    // The picture covers only 10 x 10 of the 40 x 40 control: (5, 5) lies inside it and (20, 20)
    // beyond it, while (30, 30) can turn red only once the picture is stretched.
    image->GetPicture()->SetGraphic(Filled(10, 10, clRed).get());
    TBitmap *painted = image->PaintWindow();
    EXPECT_EQ(clRed, painted->GetCanvas()->GetPixel(5, 5));
    EXPECT_NE(clRed, painted->GetCanvas()->GetPixel(20, 20)); // cut, not stretched
    image->SetStretch(true);
    painted = image->PaintWindow();
    EXPECT_EQ(clRed, painted->GetCanvas()->GetPixel(30, 30));
}

// --- Data pictures -------------------------------------------------------------------------------

struct DBImageTest : ImagesTest {
    // The base SetUp comes first because it makes the band and asks for one hosted record, which
    // the three rows of the data set then replace.
    void SetUp() override {
        ImagesTest::SetUp();
        Data = Create<TMemDataSet>(Form);
        Data->SetName("Data");
        Data->AddField("Photo", TFieldType::ftGraphic);
        Data->AddField("Name", TFieldType::ftString, 10);
        // One row for each case a blob field can bring: a readable picture, NULL, and bytes that
        // are no picture.
        const TVariant rows[] = {TVariant(BitmapBytes(*Filled(8, 6, clGreen))), TVariant::Null(),
                                 TVariant(std::string("no picture here"))};
        for (const TVariant &photo : rows)
            Data->AppendRecord({photo, TVariant("x")});
        // The rows are in place and the set is open before any control is bound, since a data
        // picture loads from the current record as soon as its field is set.
        Data->Open();
        Source = Create<TDataSource>(Form);
        Source->SetName("Source");
        Source->SetDataSet(Data);
        Report->SetDataSource(Source);
        Report->OnNeedData = nullptr;
    }
    // The source is set before the field: setting the field looks it up in the source, raises if
    // it is not there and loads the current record's picture.
    TKPDBImage *AddDBImage() {
        auto *image = Add<TKPDBImage>("Photo1");
        image->SetDataSource(Source);
        image->SetDataField("Photo");
        return image;
    }
    // Both components belong to Form, so the fixture never deletes them; a test that deletes
    // Source itself must clear the pointer.
    TMemDataSet *Data = nullptr;
    TDataSource *Source = nullptr;
};

TEST_F(DBImageTest, EachRecordPrintsItsPictureAndEmptyOrDamagedOnesNothing) {
    TKPDBImage *image = AddDBImage();
    EXPECT_EQ(8, image->GetPicture()->GetWidth()); // loaded when bound, on the first record
    image->SetStretch(true);
    ASSERT_TRUE(Prepare());
    // Stretched, the 8 x 6 picture fills the control's default 105 x 105 pixels, so it reaches
    // from 38 to 38 + 105 = 143 both ways.
    EXPECT_EQ(V{"38,38,143,143"}, Bounds(1, TKPGraphicKind::gkImage)); // only the first record's
}

// Pictures as a SQLite table holds them: a BMP, and PNG and JPEG files written by Qt, told apart
// by their bytes; text and NULL hold none. Each prints at its own size, in its own colour.
TEST_F(ImagesTest, APictureFieldDecodesEveryFormatByItsContent) {
    // Declared before the database and therefore destroyed after it, so the folder outlives the
    // object that uses a file in it.
    TTempFolder temp;
    TCustomerDatabase db(temp.File("photos.sqlite"));
    db.Connection->ExecSQL("CREATE TABLE photos (id INTEGER, photo BLOB)");
    TMemoryStream png, jpeg;
    png.LoadFromFile(EngineDataPath("red-10x4.png"));
    jpeg.LoadFromFile(EngineDataPath("blue-12x5.jpg"));
    const TVariant photos[] = {TVariant(BitmapBytes(*Filled(8, 6, clGreen))), TVariant(png.Data()),
                               TVariant(jpeg.Data()), TVariant(std::string("no picture here")),
                               TVariant::Null()};
    // The ids run from 0 to 4 in the order of the array and the query sorts by them, so the rows
    // print in that order.
    for (int i = 0; i < static_cast<int>(std::size(photos)); ++i)
        db.Connection->ExecSQL("INSERT INTO photos VALUES (:id, :photo)",
                               {{"id", TVariant(i)}, {"photo", photos[i]}});
    TDataSource *source = db.Query("SELECT id, photo FROM photos ORDER BY id");
    Report->OnNeedData = nullptr;
    Report->SetDataSource(source);
    // Five rows of 20 pixels fit on one page and start at 38, 58, 78, 98 and 118, which makes each
    // picture's row plain from its top.
    Detail->SetHeight(20);
    auto *image = Add<TKPDBImage>("Photo1");
    image->SetDataSource(source);
    image->SetDataField("photo");
    // The size is taken anew for each record: 8 x 6 gives 38,38,46,44, then 10 x 4 gives
    // 38,58,48,62 and 12 x 5 gives 38,78,50,83. The text and NULL rows add no image.
    image->SetAutoSize(true);
    ASSERT_TRUE(Prepare());
    ASSERT_EQ(1, PageCount());
    EXPECT_EQ((V{"38,38,46,44", "38,58,48,62", "38,78,50,83"}), Bounds(1, TKPGraphicKind::gkImage));
    // The page as the library paints it shows each picture's colour.
    TKPGraphicSurface *page = Report->GetPages()->GetPages(0);
    TBitmap painted(page->Width, page->Height);
    page->PaintTo(*painted.GetCanvas(), Rect(0, 0, page->Width, page->Height));
    // The channels may be off by up to 39, because JPEG is lossy and its blue need not come back
    // exactly. The points tested below each lie inside one of the three pictures.
    const auto near = [](TColor c, int r, int g, int b) {
        return std::abs(GetRValue(c) - r) < 40 && std::abs(GetGValue(c) - g) < 40 &&
               std::abs(GetBValue(c) - b) < 40;
    };
    EXPECT_TRUE(near(painted.GetCanvas()->GetPixel(42, 41), 0, 128, 0));
    EXPECT_TRUE(near(painted.GetCanvas()->GetPixel(43, 60), 255, 0, 0));
    EXPECT_TRUE(near(painted.GetCanvas()->GetPixel(44, 80), 0, 0, 255));
}

TEST_F(DBImageTest, AutoSizeFollowsEachRecordsPicture) {
    TKPDBImage *image = AddDBImage();
    image->SetAutoSize(true);
    // The data set stands on its first record, and no border is set, so the result is that
    // picture's 8 x 6 alone.
    image->AdjustBounds();
    EXPECT_EQ(8, image->GetWidth());
    EXPECT_EQ(6, image->GetHeight());
}

TEST_F(DBImageTest, AFieldThatIsNotThereRaisesWhenSetAndWhenPrinting) {
    TMessageCatcher messages;
    auto *image = Add<TKPDBImage>("Photo1");
    image->SetDataSource(Source);
    EXPECT_THROW(image->SetDataField("Portrait"), Exception);
    // The setter raised but kept the name, so preparing the report looks for the field again,
    // fails, and reports control, property and field in one message.
    EXPECT_FALSE(Prepare());
    ASSERT_EQ(1u, messages.Messages.size());
    EXPECT_TRUE(Contains(messages.Messages[0], "Not found: Photo1.DataField \"Portrait\""));
}

TEST_F(DBImageTest, AFieldThatIsNotThereYetDoesNotStopAFormBeingRead) {
    TMessageCatcher messages;
    auto *image = Add<TKPDBImage>("Photo1");
    // Between Loading and Loaded the setter accepts a field it can't find, so a form can be read
    // before its data has that field. Loaded does not raise either; the check is left to the
    // print.
    image->Loading();
    image->SetDataSource(Source);
    EXPECT_NO_THROW(image->SetDataField("Portrait"));
    image->Loaded();
    EXPECT_FALSE(Prepare()); // the print still names it
    ASSERT_EQ(1u, messages.Messages.size());
    EXPECT_TRUE(Contains(messages.Messages[0], "Photo1.DataField \"Portrait\""));
}

TEST_F(DBImageTest, TheRemovedSourceTakesThePictureAlong) {
    TKPDBImage *image = AddDBImage();
    ASSERT_TRUE(image->GetPicture()->GetGraphic());
    // The control must notice that its source is destroyed: it drops the pointer and empties the
    // picture loaded from it, so neither a dangling source nor an old record's image stays behind.
    delete Source;
    Source = nullptr;
    EXPECT_EQ(nullptr, image->GetDataSource());
    EXPECT_EQ(0, image->GetPicture()->GetWidth());
}

// --- Shapes --------------------------------------------------------------------------------------

TEST(DrawPoints, TextRoundTripAndReading) {
    EXPECT_EQ("0 87\r50 0\r100 87", DrawPointsToText({{0, 87}, {50, 0}, {100, 87}}));
    // Tab, line feed and the \x1a character all separate numbers. That literal is written in two
    // pieces because a hex escape takes in every hex digit after it, so an undivided "\x1a4" would
    // swallow the 4.
    const struct {
        const char *Text;
        P Points;
    } cases[] = {
        {"0 87\r50 0\r100 87", {{0, 87}, {50, 0}, {100, 87}}},
        {"1\t2\n3\x1a"
         "4",
         {{1, 2}, {3, 4}}},
        {"1 2 3", {{1, 2}}},     // a pair needs both numbers
        {"1 2 -3 4", {{1, 2}}},  // a minus sign ends the list
        {"5 6 x 7 8", {{5, 6}}}, // as does any other character
        {"", {}},
        {"99999999999 1", {{2147483647, 1}}}, // held at the largest integer
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.Points, DrawPointsFromText(c.Text)) << c.Text;
}

TEST_F(ImagesTest, ANewShapeHasNoDataAndAChosenKindWritesItsPoints) {
    auto *draw = Add<TKPDraw>("Draw1");
    EXPECT_EQ(48, draw->GetWidth());
    EXPECT_EQ(0, draw->GetDrawData()->Count());
    draw->SetDrawKind(TKPDrawKind::dkTriangle);
    EXPECT_EQ("0 87\r\n50 0\r\n100 87\r\n", draw->GetDrawData()->GetText());
    TStringList custom;
    custom.SetText("0 0\r\n10 0\r\n5 8");
    // Assigning points switches the kind to custom by itself, just as choosing a kind above wrote
    // that kind's points into the data.
    draw->SetDrawData(&custom);
    EXPECT_EQ(TKPDrawKind::dkCustom, draw->GetDrawKind());
    draw->SetDrawKind(TKPDrawKind::dkElipse);
    P points;
    draw->ProducePoints(points);
    // The ellipse is 36 points, 10 degrees apart, on a circle of radius 1000 around (1000, 1000).
    // Point 1 is 1000 + 984.8 and 1000 + 173.6, rounded to (1985, 1174); point 9, at 90 degrees,
    // is (1000, 2000).
    ASSERT_EQ(36u, points.size());
    EXPECT_EQ((TPoint{2000, 1000}), points[0]);
    EXPECT_EQ((TPoint{1985, 1174}), points[1]);
    EXPECT_EQ((TPoint{1000, 2000}), points[9]);
}

TEST_F(ImagesTest, ACustomShapeIsStretchedToTheControl) {
    auto *draw = Add<TKPDraw>("Draw1");
    TStringList custom;
    custom.SetText("0 0\r\n10 0\r\n5 8");
    draw->SetDrawData(&custom);
    // The last column and row are left off, so the 10 x 8 shape is spread over 99 x 39: the x of 5
    // becomes 5 * 99 / 10 = 49.5, rounded to 50, and the y of 8 becomes 39.
    EXPECT_EQ((P{{0, 0}, {99, 0}, {50, 39}}), draw->ShapePoints(Rect(0, 0, 100, 40)));
}

TEST_F(ImagesTest, TurningAndFitting) {
    const TRect box = Rect(0, 0, 101, 101); // 100 x 100 once the right and bottom pixel are off
    auto *draw = Add<TKPDraw>("Draw1");
    draw->SetAngle(45);
    // Fitted again after the turn: a diamond touching the box's sides.
    P diamond = draw->ShapePoints(box);
    EXPECT_EQ("0,0,100,100", RectText(PointsRect(diamond)));
    EXPECT_EQ(4u, diamond.size());
    // Any corner may come first, so the check holds for all four: a corner on the top or bottom
    // side must have X at 50, one on the left or right side Y at 50.
    EXPECT_EQ(50, diamond[0].Y == 0 || diamond[0].Y == 100 ? diamond[0].X : diamond[0].Y);
    // Kept at its size: the corners reach outside.
    draw->SetOptions({TKPDrawOption::doKeepSize});
    // The diagonal of a 100 x 100 square is about 141, so the turned corners lie some 21 pixels
    // beyond each side.
    const TRect kept = PointsRect(draw->ShapePoints(box));
    EXPECT_LT(kept.Left, 0);
    EXPECT_GT(kept.Right, 100);
    // A square of the shorter side, centred.
    draw->SetAngle(0);
    draw->SetOptions({TKPDrawOption::doKeepVisible});
    // The usable box is 100 x 40, so the square is 40 wide and starts at (100 - 40) / 2 = 30. With
    // centring off it moves to the left edge.
    EXPECT_EQ("30,0,70,40", RectText(PointsRect(draw->ShapePoints(Rect(0, 0, 101, 41)))));
    draw->SetCenter(false);
    EXPECT_EQ("0,0,40,40", RectText(PointsRect(draw->ShapePoints(Rect(0, 0, 101, 41)))));
    // The box of DrawWidth x DrawHeight, and room for a wide pen.
    draw->SetOptions({});
    // Centring is still off from the step before, so the 20 x 10 box sits at the top-left corner.
    draw->SetDrawWidth(20);
    draw->SetDrawHeight(10);
    EXPECT_EQ("0,0,20,10", RectText(PointsRect(draw->ShapePoints(Rect(0, 0, 101, 41)))));
    // Zero means that the control's own size counts again. The pen of 5 then takes 5 / 2 = 2
    // pixels off each side of 100 x 40, leaving 2,2,98,38.
    draw->SetDrawWidth(0);
    draw->SetDrawHeight(0);
    draw->GetPen()->SetWidth(5);
    EXPECT_EQ("2,2,98,38", RectText(PointsRect(draw->ShapePoints(Rect(0, 0, 101, 41)))));
}

TEST_F(ImagesTest, AShapePrintsOnePolygon) {
    auto *draw = Add<TKPDraw>("Draw1");
    draw->SetBounds(10, 5, 48, 48);
    draw->SetDrawKind(TKPDrawKind::dkLine);
    auto *empty = Add<TKPDraw>("Draw2");
    TStringList none;
    // The minus sign ends the reading at once, so this data has a line of text but yields no
    // point.
    none.SetText("-1 -1");
    empty->SetDrawData(&none);
    ASSERT_TRUE(Prepare());
    const TKPGraphicSurface *page = Report->GetPages()->GetPages(0);
    std::vector<const TKPPolygonObject *> polygons;
    for (int i = 0; i < page->GetObjectCount(); ++i)
        if (const auto *polygon = dynamic_cast<const TKPPolygonObject *>(page->GetObjects(i)))
            polygons.push_back(polygon);
    ASSERT_EQ(1u, polygons.size()); // the shape without a readable pair draws nothing
    // The control starts at 38 + 10 = 48 and 38 + 5 = 43. Its 48 pixels less the last one give a
    // line from 48 to 95, and half of 47, cut to 23, puts it at 43 + 23 = 66.
    EXPECT_EQ((TKPMetaPointArray{{48, 66}, {95, 66}}), polygons[0]->Points); // centred in the control
}

TEST_F(ImagesTest, OldFormsKindIsReadIntoTheShape) {
    // Each shape starts with an angle of 10. The vertical line becomes a plain line turned 90
    // degrees further, hence 100; the reverse line becomes custom points; names match in any case,
    // and an unknown one leaves the shape as it was.
    const struct {
        const char *Kind;
        TKPDrawKind Expected;
        const char *Data;
        TKPDrawOptions Options;
        double Angle;
    } cases[] = {
        {"dkVertLine",
         TKPDrawKind::dkLine,
         "",
         {TKPDrawOption::doKeepSize, TKPDrawOption::doKeepVisible},
         100},
        {"DKCIRCLE", TKPDrawKind::dkElipse, "", {TKPDrawOption::doKeepAspectRatio}, 10},
        {"dkReverseLine", TKPDrawKind::dkCustom, "1 0 0 1\r\n", {TKPDrawOption::doKeepSize}, 10},
        {"dkUnknown", TKPDrawKind::dkRectangle, "", {}, 10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Kind);
        auto *form = Create<TCustomForm>(nullptr);
        std::unique_ptr<TComponent> owned(form);
        form->SetName("Sheet");
        auto *draw = Create<TKPDraw>(form);
        draw->SetName("Shape");
        draw->SetParent(form);
        draw->SetAngle(10);
        // An old form names the kind after the properties it shares with new ones.
        std::string text = ComponentToText(form);
        // The line goes in just before the "end" that closes Shape, after Angle. The order
        // matters: the vertical line adds its 90 degrees to the angle already read, and an Angle
        // read later would replace the sum.
        text.insert(text.find("  end\n", text.find("object Shape")),
                    std::string("    Kind = ") + c.Kind + "\n");
        std::unique_ptr<TComponent> loaded(TextToComponent(text, nullptr));
        auto *draw2 = dynamic_cast<TKPDraw *>(loaded->FindComponent("Shape"));
        ASSERT_NE(nullptr, draw2);
        EXPECT_EQ(c.Expected, draw2->GetDrawKind());
        EXPECT_EQ(c.Data, draw2->GetDrawData()->GetText()); // set directly: no points written
        EXPECT_EQ(c.Options, draw2->GetOptions());
        EXPECT_EQ(c.Angle, draw2->GetAngle());
        EXPECT_TRUE(Lacks(ComponentToText(loaded.get()), " Kind =")); // never written
    }
}

TEST_F(ImagesTest, LeavesRoundTripThroughAFormFile) {
    auto *form = Create<TCustomForm>(nullptr);
    std::unique_ptr<TComponent> owned(form);
    form->SetName("Sheet");
    auto *image = Create<TKPImage>(form);
    image->SetName("Picture1");
    image->SetParent(form);
    image->GetPicture()->SetGraphic(Filled(4, 4, clRed).get());
    image->SetScaled(true);
    auto *rectangle = Create<TKPDraw>(form);
    rectangle->SetName("Box");
    rectangle->SetParent(form);
    auto *custom = Create<TKPDraw>(form);
    custom->SetName("Custom");
    custom->SetParent(form);
    TStringList points;
    points.SetText("0 0\r\n3 4");
    custom->SetDrawData(&points);
    custom->SetDrawWidth(30);
    custom->SetOptions({TKPDrawOption::doKeepAspectRatio});
    const std::string text = ComponentToText(form);
    for (const char *present : {"Scaled = True", "Picture.Data", "DrawData.Strings", "DrawKind = dkCustom",
                                "DrawWidth = 30", "DrawHeight = 0", "Options = [doKeepAspectRatio]"})
        EXPECT_TRUE(Contains(text, present)) << present << "\n" << text;
    // Cuts out the text of Box alone, which relies on Box being created, and so written, just
    // before Custom. Box keeps its defaults, so these properties must not appear in it, while
    // Custom writes its own.
    const std::string box =
        text.substr(text.find("object Box"), text.find("object Custom") - text.find("object Box"));
    for (const char *absent : {"DrawData", "DrawWidth", "Angle", "Center"})
        EXPECT_TRUE(Lacks(box, absent)) << absent << "\n" << box;
    std::unique_ptr<TComponent> loaded(TextToComponent(text, nullptr));
    auto *custom2 = dynamic_cast<TKPDraw *>(loaded->FindComponent("Custom"));
    auto *image2 = dynamic_cast<TKPImage *>(loaded->FindComponent("Picture1"));
    ASSERT_NE(nullptr, custom2);
    ASSERT_NE(nullptr, image2);
    EXPECT_EQ(TKPDrawKind::dkCustom, custom2->GetDrawKind());
    EXPECT_EQ(2, custom2->GetDrawData()->Count());
    EXPECT_EQ(4, image2->GetPicture()->GetWidth());
    // Writing the loaded form again must give the same text, which also covers the properties not
    // checked one by one above.
    EXPECT_EQ(text, ComponentToText(loaded.get()));
}

} // namespace
} // namespace kp::test
