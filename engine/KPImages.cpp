// Pictures, data pictures and shapes: sizes, design-time drawing, the print onto the parent
// site's page, the loading of a field's picture, the shapes' points and their fitting, and the
// legacy "Kind" of old forms.
#include "engine/KPImages.h"

#include "engine/KPContentPrint.h"
#include "engine/KPControlPublish.h"
#include "engine/KPReportProps.h"
#include "foundation/KPGraphicSurface.h"
#include "foundation/KPUtils.h"
#include "platform/Classes.h"
#include "platform/DB.h"
#include "platform/Graphics.h"
#include "platform/Streaming.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kp {

namespace {

// The picture in a blob field's bytes, if they hold one.
void LoadFieldPicture(const TField &Field, TPicture &Picture) {
    // A field that is not a blob counts as one without data, and the early return leaves the
    // picture as it is. LoadPicture has already emptied it, so no image of an earlier record stays
    // behind.
    const auto *blob = dynamic_cast<const TBlobField *>(&Field);
    const std::string data = blob ? blob->GetBlobData() : std::string();
    if (data.empty())
        return;
    // Only bytes that hold no readable picture are tolerated here; other exceptions go on to the
    // caller.
    try {
        Picture.LoadFromBytes(data); // BMP, PNG, JPEG, ... told by the bytes, not by a tag
    } catch (const EInvalidGraphic &) {
        // no picture: the control shows its background alone
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TKPCustomImage

TKPCustomImage::TKPCustomImage(TComponent *AOwner)
    : TKPCustomControl(AOwner), FPicture(std::make_unique<TPicture>()) {
    // The hook sits on the picture itself, so a change made in place through GetPicture resizes
    // the control as well as one made through SetPicture.
    FPicture->OnChange = [this](TObject *) { PictureChanged(); };
    SetBounds(GetLeft(), GetTop(), 105, 105);
    SetAutoSizeDir({TKPAutoSizeDirType::asWidthDir, TKPAutoSizeDirType::asHeightDir});
}

// Called here because the picture and this class's overrides still exist; once the base destructor
// runs, virtual calls no longer reach them.
TKPCustomImage::~TKPCustomImage() {
    BeforeDestruction();
}

void TKPCustomImage::SetPicture(TPicture *Value) {
    // The content is copied into the control's own picture, whose OnChange hook therefore stays in
    // place. PictureChanged sets bounds only with auto size, so the repaint is asked for
    // separately.
    FPicture->Assign(Value);
    Invalidate();
}

void TKPCustomImage::PictureChanged() {
    const int width = FPicture->GetWidth();
    const int height = FPicture->GetHeight();
    // An empty picture has no size and leaves the bounds alone. LoadPicture empties the picture
    // before each load, and without this test the control would shrink to nothing in between.
    if (GetAutoSize() && width > 0 && height > 0)
        SetBounds(GetLeft(), GetTop(), width, height);
}

void TKPCustomImage::SetCenter(bool Value) {
    if (FCenter == Value)
        return;
    FCenter = Value;
    Invalidate();
}

void TKPCustomImage::SetStretch(bool Value) {
    if (FStretch == Value)
        return;
    FStretch = Value;
    // Stretch and Scaled exclude each other, and the one set last wins. The field is cleared
    // directly, as one repaint is enough for both. Turning Stretch off does not bring Scaled back;
    // with both off the picture is clipped.
    if (Value)
        FScaled = false;
    Invalidate();
}

void TKPCustomImage::SetScaled(bool Value) {
    if (FScaled == Value)
        return;
    FScaled = Value;
    if (Value)
        FStretch = false;
    Invalidate();
}

// Answers null for a missing graphic and for an empty one alike, so painting and printing need a
// single test.
const TGraphic *TKPCustomImage::Graphic() const {
    const TGraphic *graphic = FPicture->GetGraphic();
    return graphic && !graphic->GetEmpty() ? graphic : nullptr;
}

void TKPCustomImage::CalcSize(TPoint &Size) {
    if (!GetAutoSize())
        return TKPCustomControl::CalcSize(Size);
    // The bounds must hold the picture and its borders: a 200 by 100 picture with drawn sides of 1
    // all round needs 202 by 102. Without a picture only the borders count.
    const TRect borders = GetBorders()->DrawnSides(1);
    Size = {FPicture->GetWidth() + borders.Left + borders.Right,
            FPicture->GetHeight() + borders.Top + borders.Bottom};
}

void TKPCustomImage::InternalPaint() {
    PaintAsCustomControl();
    const TGraphic *graphic = Graphic();
    if (!graphic)
        return;
    TCanvas &canvas = *GetCanvas();
    TRect r = GetClientRect();
    // Scaled is tested first, then Stretch, and clipping is what remains. FCenter has no part in
    // stretching, which fills the whole rectangle. When ClipGraphic gives no bitmap, only the
    // background shows.
    if (FScaled) {
        canvas.StretchDraw(ScaleRect(Rect(0, 0, graphic->GetWidth(), graphic->GetHeight()), r, FCenter),
                           graphic);
    } else if (FStretch) {
        canvas.StretchDraw(r, graphic);
    } else if (const std::unique_ptr<TBitmap> part = ClipGraphic(graphic, r, FCenter)) {
        canvas.StretchDraw(r, part.get());
    }
}

void TKPCustomImage::InternalPrint() {
    // The inherited print comes first and runs even without a picture, so the control's own look
    // still reaches the page. The content group is begun only once there is a graphic to put in
    // it.
    TKPCustomControl::InternalPrint();
    const TRect r = CalcPrintClientRect();
    const TGraphic *graphic = Graphic();
    if (!graphic)
        return;
    TKPGraphicSurface &surface = BeginContentGroup(*this);
    // The same modes in the same order of precedence as in InternalPaint; a change to one belongs
    // in the other, or the design view and the page will differ.
    if (FScaled)
        surface.ScaleDraw(r, graphic, FCenter);
    else if (FStretch)
        surface.StretchDraw(r, graphic);
    else
        surface.ClipDraw(r, graphic, FCenter);
}

// ---------------------------------------------------------------------------------------------
// TKPCustomDBImage

TKPCustomDBImage::~TKPCustomDBImage() {
    BeforeDestruction();
}

void TKPCustomDBImage::SetDataSource(TDataSource *Value) {
    if (!FSource.SetDataSource(Value))
        return;
    LoadPictureUnlessLoading();
    Invalidate();
}

void TKPCustomDBImage::SetDataField(const TKPDataFieldProperty &Value) {
    if (!FSource.SetDataField(Value))
        return;
    LoadPictureUnlessLoading();
    AdjustBounds();
    Invalidate();
}

// A form is read before its data sets are open, when a query has no fields yet: a field missing
// then must not make the definition unreadable (the print still reports it).
void TKPCustomDBImage::LoadPictureUnlessLoading() {
    if (!IsLoading())
        LoadPicture();
}

void TKPCustomDBImage::LoadPicture() {
    // Emptied first, so that a missing field, a data set not on a record or unreadable bytes end
    // in no picture instead of the previous record's.
    GetPicture()->Assign(nullptr);
    const TField *field = GetField();
    if (field && IsOnRecord(field->GetDataSet()))
        LoadFieldPicture(*field, *GetPicture());
}

void TKPCustomDBImage::InternalPrint() {
    // Nothing in this class follows the data set as it moves, so the picture is fetched anew at
    // each print. It has to be loaded before the inherited print, since with auto size a new
    // picture can change the bounds.
    LoadPicture();
    TKPCustomImage::InternalPrint();
}

void TKPCustomDBImage::Notification(TComponent *AComponent, TOperation Operation) {
    TKPCustomImage::Notification(AComponent, Operation);
    // The shown picture came from the source being removed, so it goes too. The comparison has to
    // precede FSource.Notification, after which the source may no longer be linked and would not
    // match.
    if (Operation == TOperation::opRemove && AComponent == GetDataSource()) {
        GetPicture()->Assign(nullptr);
        Invalidate();
    }
    FSource.Notification(AComponent, Operation);
}

// ---------------------------------------------------------------------------------------------
// Points

namespace {

// Approximates the ellipse by 36 points, 10 degrees apart, on a circle of radius 1000 around
// (1000, 1000): point 0 is (2000, 1000) and point 9 is (1000, 2000). The large radius keeps
// rounding errors small, and the offset keeps coordinates from going negative, which
// DrawPointsFromText could not read back.
std::vector<TPoint> EllipsePoints() {
    std::vector<TPoint> points;
    for (int i = 0; i < 36; ++i) {
        const double a = i * 2 * std::numbers::pi / 36;
        points.push_back({Round(std::cos(a) * 1000 + 1000), Round(std::sin(a) * 1000 + 1000)});
    }
    return points;
}

// Each shape uses a grid of its own, as ScaleToFit later brings the points to the wanted size and
// only their proportions matter. The triangle's 100 by 87 makes it nearly equilateral. A custom
// shape has no base points and gives an empty list.
std::vector<TPoint> BasePoints(TKPDrawKind Kind) {
    switch (Kind) {
    case TKPDrawKind::dkRectangle:
        return {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    case TKPDrawKind::dkLine:
        return {{0, 0}, {1, 0}};
    case TKPDrawKind::dkTriangle:
        return {{0, 87}, {50, 0}, {100, 87}};
    case TKPDrawKind::dkElipse:
        return EllipsePoints();
    case TKPDrawKind::dkArrow:
        return {{0, 2}, {5, 2}, {5, 0}, {8, 3}, {5, 6}, {5, 4}, {0, 4}};
    case TKPDrawKind::dkCustom:
        break;
    }
    return {};
}

bool IsPointSeparator(char C) {
    return C == '\t' || C == '\n' || C == '\r' || C == 26 || C == ' ';
}

// A plain range test, independent of the locale and well defined for negative char values too,
// which std::isdigit is not.
bool IsDigit(char C) {
    return C >= '0' && C <= '9';
}

// The text of a string list as one piece, lines separated by CR.
std::string LinesText(const TStrings &Lines) {
    std::string text;
    for (int i = 0; i < Lines.Count(); ++i)
        text += (i ? "\r" : "") + Lines.Get(i);
    return text;
}

} // namespace

// Writes one point per line with no separator at the end: (0, 0) and (1, 0) become "0 0\r1 0".
// DrawPointsFromText restores the same points as long as no coordinate is negative.
std::string DrawPointsToText(const std::vector<TPoint> &Points) {
    std::string text;
    for (size_t i = 0; i < Points.size(); ++i)
        text += (i ? "\r" : "") + IntToStr(Points[i].X) + " " + IntToStr(Points[i].Y);
    return text;
}

// Numbers are paired purely by their order, so line breaks carry no meaning: "0 0 1\r1" gives (0,
// 0) and (1, 1). Reading ends quietly at the first character that is neither digit nor separator,
// a comma or minus sign included, and keeps the points found so far; "0 0 1,1" gives only (0, 0).
// A number left without a partner is dropped.
std::vector<TPoint> DrawPointsFromText(const std::string &Text) {
    std::vector<TPoint> points;
    std::vector<int> numbers;
    size_t i = 0;
    while (i < Text.size()) {
        if (IsPointSeparator(Text[i])) {
            ++i;
            continue;
        }
        if (!IsDigit(Text[i]))
            break;
        // A run too long for an integer is held at the largest one.
        long long number = 0;
        // Limiting after every digit, not at the end, keeps the product within long long however
        // many digits follow.
        for (; i < Text.size() && IsDigit(Text[i]); ++i)
            number = std::min<long long>(number * 10 + (Text[i] - '0'), INT32_MAX);
        numbers.push_back(static_cast<int>(number));
        if (numbers.size() == 2) {
            points.push_back({numbers[0], numbers[1]});
            numbers.clear();
        }
    }
    return points;
}

// ---------------------------------------------------------------------------------------------
// TKPCustomDraw

TKPCustomDraw::TKPCustomDraw(TComponent *AOwner)
    : TKPCustomControl(AOwner), FBrush(std::make_unique<TBrush>()), FPen(std::make_unique<TPen>()),
      FDrawData(std::make_unique<TStringList>()) {
    // The brush, pen and point list are handed out by their getters and can be edited in place, so
    // each reports its own changes for a repaint.
    FBrush->OnChange = [this](TObject *) { Invalidate(); };
    FPen->OnChange = [this](TObject *) { Invalidate(); };
    FDrawData->OnChange = [this](TObject *) { Invalidate(); };
    SetBounds(GetLeft(), GetTop(), 48, 48);
}

TKPCustomDraw::~TKPCustomDraw() {
    BeforeDestruction();
}

void TKPCustomDraw::SetAngle(double Value) {
    if (FAngle == Value)
        return;
    FAngle = Value;
    Invalidate();
}

void TKPCustomDraw::SetBrush(TBrush *Value) {
    FBrush->Assign(Value);
    Invalidate();
}

void TKPCustomDraw::SetPen(TPen *Value) {
    FPen->Assign(Value);
    Invalidate();
}

void TKPCustomDraw::SetDrawKind(TKPDrawKind Value) {
    if (FDrawKind == Value)
        return;
    FDrawKind = Value;
    // The list is filled with the built-in shape's points, so a later switch to dkCustom starts
    // from the shape last chosen. For dkCustom itself the list is left as it stands.
    if (Value != TKPDrawKind::dkCustom)
        FDrawData->SetText(DrawPointsToText(BasePoints(Value)));
    Invalidate();
}

TStrings *TKPCustomDraw::GetDrawData() const {
    return FDrawData.get();
}

void TKPCustomDraw::SetDrawData(TStrings *Value) {
    // Equal text is no change: a rectangle given its own points stays dkRectangle instead of
    // turning custom. Any different list makes the shape custom, since otherwise ProducePoints
    // would not read it.
    if (!Value || LinesText(*Value) == LinesText(*FDrawData))
        return;
    FDrawData->Assign(Value);
    FDrawKind = TKPDrawKind::dkCustom;
    Invalidate();
}

void TKPCustomDraw::SetCenter(bool Value) {
    if (FCenter == Value)
        return;
    FCenter = Value;
    Invalidate();
}

void TKPCustomDraw::SetDrawWidth(int Value) {
    if (FDrawWidth == Value)
        return;
    FDrawWidth = Value;
    AdjustBounds();
    Invalidate();
}

void TKPCustomDraw::SetDrawHeight(int Value) {
    if (FDrawHeight == Value)
        return;
    FDrawHeight = Value;
    AdjustBounds();
    Invalidate();
}

void TKPCustomDraw::SetOptions(TKPDrawOptions Value) {
    if (FOptions == Value)
        return;
    FOptions = Value;
    AdjustBounds();
    Invalidate();
}

void TKPCustomDraw::ProducePoints(std::vector<TPoint> &Points) const {
    Points = FDrawKind == TKPDrawKind::dkCustom ? DrawPointsFromText(LinesText(*FDrawData))
                                                : BasePoints(FDrawKind);
}

void TKPCustomDraw::ScaleToFit(std::vector<TPoint> &Points, const TRect &Rect) const {
    // A width or height of 0 means that side of the rectangle. A set size counts from the top left
    // corner and may reach past the rectangle; nothing here limits it.
    TRect box = Rect;
    if (FDrawWidth != 0)
        box.Right = box.Left + FDrawWidth;
    if (FDrawHeight != 0)
        box.Bottom = box.Top + FDrawHeight;
    if (FOptions.Contains(TKPDrawOption::doKeepVisible)) {
        // The box becomes a square on its shorter side, so a turned shape still fits: in a 100 by
        // 40 box a horizontal line is made 40 long, not 100, and after a turn of 90 degrees it
        // still fits the height.
        const int side = std::min(box.Width(), box.Height());
        box = Bounds(box.Left, box.Top, side, side);
    }
    if (FOptions.Contains(TKPDrawOption::doKeepAspectRatio))
        ScalePoints(Points, box);
    else
        StretchPoints(Points, box);
}

std::vector<TPoint> TKPCustomDraw::ShapePoints(TRect R) const {
    // The right and bottom edges of a rectangle lie just outside it, while points are drawn on. A
    // wide pen also spreads to both sides of its line, so the rectangle is drawn in by w - 1 in
    // all. For a 48 by 48 area and a pen of 3, the points run from 1 to 46 each way.
    R.Right -= 1;
    R.Bottom -= 1;
    if (const int w = FPen->GetWidth(); w > 1) {
        R.Left += w / 2;
        R.Top += w / 2;
        R.Right -= (w - 1) / 2;
        R.Bottom -= (w - 1) / 2;
    }
    std::vector<TPoint> points;
    ProducePoints(points);
    // A custom shape without a readable pair draws nothing.
    if (points.empty())
        return points;
    // The shape is fitted before it is turned because points are whole numbers: a 1 by 1 rectangle
    // turned in its own grid would lose its form to rounding. Turning changes the extent, hence
    // the second fit, which doKeepSize leaves out.
    ScaleToFit(points, R);
    RotatePoints(points, FAngle);
    if (!FOptions.Contains(TKPDrawOption::doKeepSize))
        ScaleToFit(points, R);
    // Centering comes last because fitting and turning both move the points. It uses the whole
    // inset rectangle, not the box narrowed by FDrawWidth and FDrawHeight.
    if (FCenter)
        CenterPoints(points, R);
    return points;
}

void TKPCustomDraw::InternalPaint() {
    PaintAsCustomControl();
    TCanvas &canvas = *GetCanvas();
    canvas.SetBrush(FBrush.get());
    canvas.SetPen(FPen.get());
    // Painting and printing both take their points from ShapePoints, each with its own rectangle,
    // so the two follow the same rules.
    const std::vector<TPoint> points = ShapePoints(GetClientRect());
    if (!points.empty())
        canvas.Polygon(points);
}

void TKPCustomDraw::InternalPrint() {
    TKPCustomControl::InternalPrint();
    const TRect r = CalcPrintClientRect();
    TKPGraphicSurface &surface = BeginContentGroup(*this);
    surface.SetBrush(FBrush.get());
    surface.SetPen(FPen.get());
    const std::vector<TPoint> points = ShapePoints(r);
    // The second argument is the highest index, 3 for a rectangle; an empty list would make it -1.
    if (!points.empty())
        surface.Polygon(points, static_cast<int>(points.size()) - 1);
}

void TKPCustomDraw::DefineProperties(TFiler *Filer) {
    TKPCustomControl::DefineProperties(Filer);
    // With a reader but no writer, "Kind" is accepted from old forms and not written again.
    Filer->DefineProperty(
        "Kind", [this](TReader &Reader) { ReadKind(Reader); }, nullptr, false);
}

void TKPCustomDraw::ReadKind(TReader &Reader) {
    // The value may be stored as an identifier or as a string. It is consumed before the name is
    // looked up, so the reader stays in step even when the name is unknown.
    const std::string kind =
        Reader.NextValue() == TValueType::vaIdent ? Reader.ReadIdent() : Reader.ReadString();
    using K = TKPDrawKind;
    using O = TKPDrawOption;
    struct TLegacy {
        const char *Name;
        K Kind;
        // The points of a custom shape; null for the built-in kinds, which need none.
        const char *Data;
        TKPDrawOptions Options;
        double Turn;
    };
    // Old names map to a present kind plus options. The old dkLine was a diagonal and so becomes a
    // custom shape; dkCircle is an ellipse that keeps its proportions; dkVertLine is the
    // horizontal line turned by 90 degrees, with doKeepVisible to keep it within the control's
    // height.
    static const TLegacy legacy[] = {
        {"dkRectangle", K::dkRectangle, nullptr, {O::doKeepSize}, 0},
        {"dkLine", K::dkCustom, "0 0 1 1", {O::doKeepSize}, 0},
        {"dkTriangle", K::dkTriangle, nullptr, {O::doKeepSize}, 0},
        {"dkElipse", K::dkElipse, nullptr, {O::doKeepSize}, 0},
        {"dkArrow", K::dkArrow, nullptr, {O::doKeepSize}, 0},
        {"dkCircle", K::dkElipse, nullptr, {O::doKeepAspectRatio}, 0},
        {"dkHorzLine", K::dkLine, nullptr, {O::doKeepSize}, 0},
        {"dkVertLine", K::dkLine, nullptr, {O::doKeepSize, O::doKeepVisible}, 90},
        {"dkReverseLine", K::dkCustom, "1 0 0 1", {O::doKeepSize}, 0},
    };
    for (const TLegacy &l : legacy) {
        if (!SameText(kind, l.Name))
            continue;
        // The fields are set directly, since the setters would also adjust the bounds in the
        // middle of reading. The turn is added to the angle already there: 15 degrees with
        // dkVertLine become 105. An unknown name changes nothing.
        FDrawKind = l.Kind;
        if (l.Data)
            FDrawData->SetText(l.Data);
        FOptions = l.Options;
        FAngle += l.Turn;
        return;
    }
}

// ---------------------------------------------------------------------------------------------
// Registration

namespace {

// The image's published list, with the picture's source put in after HoldStyle.
template <typename T, typename Source> void PublishImage(TClassBuilder<T> Builder, Source Sourced) {
    auto p = PublishControl(std::move(Builder));
    p.Align().Anchors().AutoSize(false).Behavior().Borders();
    p.Builder().Bool("Center", &T::GetCenter, &T::SetCenter, false);
    p.Font().FriendlyName().Holder().HoldStyle();
    Sourced(p.Builder());
    p.RealBounds();
    p.Builder().Bool("Scaled", &T::GetScaled, &T::SetScaled, false);
    p.SecondHolder().SecondHoldStyle();
    p.Builder().Bool("Stretch", &T::GetStretch, &T::SetStretch, false);
    p.Transparent().Visible().AfterPrint().BeforePrint().OnMeasureHeight();
}

void PublishDraw() {
    using D = TKPDraw;
    auto p = PublishControl(RegisterClass<D, TKPCustomDraw>("TKPDraw").Factory());
    p.Align().Anchors();
    // With no default value to compare against, IsAngleStored decides whether the angle is
    // written.
    p.Builder().Float("Angle", &D::GetAngle, &D::SetAngle).NoDefault().Stored(&D::IsAngleStored);
    p.Behavior().Borders();
    p.Builder()
        .Object("Brush", &D::GetBrush, &D::SetBrush)
        .Bool("Center", &D::GetCenter, &D::SetCenter, true);
    p.Color().Constraints();
    // DrawData stands ahead of DrawKind for a reason: SetDrawData turns the shape custom, so a
    // built-in kind must be read after it to prevail.
    p.Builder()
        .Object("DrawData", &D::GetDrawData, &D::SetDrawData)
        .Stored(&D::IsDrawDataStored)
        .Int("DrawHeight", &D::GetDrawHeight, &D::SetDrawHeight)
        .NoDefault()
        .Stored(&D::IsDrawSizeStored)
        .Int("DrawWidth", &D::GetDrawWidth, &D::SetDrawWidth)
        .NoDefault()
        .Stored(&D::IsDrawSizeStored)
        .Enum("DrawKind", &D::GetDrawKind, &D::SetDrawKind, TKPDrawKind::dkRectangle);
    p.Font().FriendlyName().Holder().HoldStyle();
    p.Builder().Set("Options", &D::GetOptions, &D::SetOptions, TKPDrawOptions{});
    p.ParentColor();
    p.Builder().Object("Pen", &D::GetPen, &D::SetPen);
    p.RealBounds()
        .SecondHolder()
        .SecondHoldStyle()
        .Transparent()
        .Visible()
        .AfterPrint()
        .BeforePrint()
        .OnMeasureHeight();
}

} // namespace

void RegisterKPImagesClasses() {
    // The static initializer runs once, however often and from whichever thread this is called.
    // Base classes and enumerations are registered ahead of the classes and properties that build
    // on them.
    static const bool done = [] {
        RegisterKPControlClasses();
        RegisterDBClasses();
        RegisterEnum<TKPDrawKind>("TKPDrawKind",
                                  {"dkRectangle", "dkLine", "dkTriangle", "dkElipse", "dkArrow", "dkCustom"});
        RegisterEnum<TKPDrawOption>("TKPDrawOption", {"doKeepAspectRatio", "doKeepSize", "doKeepVisible"});
        RegisterClass<TKPCustomImage, TKPCustomControl>("TKPCustomImage");
        RegisterClass<TKPCustomDBImage, TKPCustomImage>("TKPCustomDBImage");
        RegisterClass<TKPCustomDraw, TKPCustomControl>("TKPCustomDraw");
        PublishImage(RegisterClass<TKPImage, TKPCustomImage>("TKPImage").Factory(),
                     [](TClassBuilder<TKPImage> &b) {
                         b.Object("Picture", &TKPImage::GetPicture, &TKPImage::SetPicture);
                     });
        PublishImage(RegisterClass<TKPDBImage, TKPCustomDBImage>("TKPDBImage").Factory(),
                     [](TClassBuilder<TKPDBImage> &b) {
                         // The two properties may be read in either order, as
                         // LoadPictureUnlessLoading fetches no picture while the form is loading.
                         b.String("DataField", &TKPDBImage::GetDataField, &TKPDBImage::SetDataField)
                             .TypeName("TKPDataFieldProperty")
                             .Object("DataSource", &TKPDBImage::GetDataSource, &TKPDBImage::SetDataSource);
                     });
        PublishDraw();
        return true;
    }();
    (void)done;
}

} // namespace kp
