// The report property objects: border sides with their summary and print-quality test, margins
// written to form files only when they differ from their defaults, the page setup over the paper
// table, and real bounds.
#include "engine/KPReportProps.h"

#include "engine/KPControl.h"
#include "engine/KPCustomReport.h"
#include "foundation/KPGraphicSurface.h"
#include "platform/Streaming.h"
#include "platform/TypInfo.h"

namespace kp {

// ---------------------------------------------------------------------------------------------
// TKPBorders

void TKPBorders::Assign(TPersistent *Source) {
    // The cast gives null both for a null Source and for an object of another class, and either
    // case is handed to the base class.
    const auto *other = dynamic_cast<const TKPBorders *>(Source);
    if (!other)
        return TPersistent::Assign(Source);
    // The fields are copied directly and not through the setters, so FSides and the four draw
    // flags arrive as one matching set and CheckSides has nothing to correct. FParentControl is
    // not copied: these borders stay with their own control, which gets no AdjustBounds or
    // Invalidate from here.
    FSides = other->FSides;
    FDrawLeft = other->FDrawLeft;
    FDrawTop = other->FDrawTop;
    FDrawRight = other->FDrawRight;
    FDrawBottom = other->FDrawBottom;
    FWidth = other->FWidth;
    FColor = other->FColor;
    FStyle = other->FStyle;
    FFixedLeft = other->FFixedLeft;
    FFixedTop = other->FFixedTop;
    FFixedRight = other->FFixedRight;
    FFixedBottom = other->FFixedBottom;
}

// Decides whether a side appears now. A side that is not switched on never does; a fixed one
// appears at any print quality; any other needs a master report whose quality is pqFullFeature.
// With Draw true and Fixed false, borders without a parent control or master report therefore give
// false.
bool TKPBorders::CanDraw(bool Draw, bool Fixed) const {
    if (!Draw)
        return false;
    if (Fixed)
        return true;
    const TKPCustomReport *master = FParentControl ? FParentControl->GetMasterReport() : nullptr;
    return master && master->GetPrintQuality() == TKPPrintQuality::pqFullFeature;
}

// The result is four thicknesses held in a TRect, not a rectangle. Extra is added only to sides
// that can be drawn: with FWidth 1, Extra 2 and only left and top drawn, it is {3, 3, 0, 0}. A
// width of 0 does not suppress Extra here, so such a side would still count 2.
TRect TKPBorders::DrawnSidesOf(int Extra) const {
    const int w = FWidth + Extra;
    return {CanDrawLeft() ? w : 0, CanDrawTop() ? w : 0, CanDrawRight() ? w : 0, CanDrawBottom() ? w : 0};
}

// Calls Fill once for each side that can be drawn, with a strip lying inside Rect. For Rect {0, 0,
// 100, 50} and width 2 these are left (0, 0, 2, 50), top (0, 0, 100, 2), right (98, 0, 100, 50)
// and bottom (0, 48, 100, 50). Each strip runs the full length of its side, so adjoining sides
// overlap in the corners and Fill must tolerate covering the same spot twice.
template <typename F> void TKPBorders::ForEachSide(const TRect &Rect, F Fill) const {
    if (FWidth <= 0)
        return;
    const int w = FWidth;
    const auto [l, t, r, b] = Rect;
    if (CanDrawLeft())
        Fill(l, t, l + w, b);
    if (CanDrawTop())
        Fill(l, t, r, t + w);
    if (CanDrawRight())
        Fill(r - w, t, r, b);
    if (CanDrawBottom())
        Fill(l, b - w, r, b);
}

namespace {

// Sides are drawn as filled rectangles in the border colour; the stored style never applies.
void PrepareSideTools(TPen &Pen, TBrush &Brush, TColor Color) {
    // Rectangle outlines with the pen and fills with the brush, so both get the border colour;
    // otherwise each strip would show a rim of the previous pen. Copy mode keeps the doubly
    // covered corners the same colour, where an inverting mode would flip them back. The earlier
    // pen and brush settings are not restored, so whoever draws next on the same target has to set
    // its own.
    Pen.SetColor(Color);
    Pen.SetStyle(TPenStyle::psSolid);
    Pen.SetMode(TPenMode::pmCopy);
    Pen.SetWidth(1);
    Brush.SetColor(Color);
    Brush.SetStyle(TBrushStyle::bsSolid);
}

} // namespace

// A width of zero leaves before the tools are touched, so the canvas keeps its pen and brush. With
// a positive width they are changed even if CanDraw then turns down all four sides.
void TKPBorders::PaintTo(TCanvas &Canvas, const TRect &Rect) {
    if (FWidth <= 0)
        return;
    PrepareSideTools(*Canvas.GetPen(), *Canvas.GetBrush(), FColor);
    ForEachSide(Rect, [&](int l, int t, int r, int b) { Canvas.Rectangle(l, t, r, b); });
}

// The same steps for a graphic surface. Both overloads share PrepareSideTools and ForEachSide, so
// a change to the geometry or the tools belongs there, to keep the two outputs alike.
void TKPBorders::PaintTo(TKPGraphicSurface &Surface, const TRect &Rect) {
    if (FWidth <= 0)
        return;
    PrepareSideTools(*Surface.GetPen(), *Surface.GetBrush(), FColor);
    ForEachSide(Rect, [&](int l, int t, int r, int b) { Surface.Rectangle(l, t, r, b); });
}

// For changes that can alter the space the borders take up. The bounds are adjusted before the
// control is invalidated, so the repaint is requested for the final size. Borders without a parent
// control just keep their values.
void TKPBorders::AdjustOwner() {
    if (!FParentControl)
        return;
    FParentControl->AdjustBounds();
    FParentControl->Invalidate();
}

// The lighter counterpart of AdjustOwner, for changes of look that leave the size alone.
void TKPBorders::Repaint() {
    if (FParentControl)
        FParentControl->Invalidate();
}

// The new control is adjusted at once, because it now has to make room for these borders. The
// previous control is not notified, and passing null only detaches, since AdjustOwner then has
// nothing to act on.
void TKPBorders::SetParentControl(TKPCustomControl *Value) {
    if (FParentControl == Value)
        return;
    FParentControl = Value;
    AdjustOwner();
}

// Keeps FSides true to the four flags after one of them changed. It only ever moves towards
// sdCustom: clearing one side under sdAll gives sdCustom, but switching on all four sides one by
// one under sdCustom leaves it at sdCustom, not sdAll.
void TKPBorders::CheckSides() {
    const bool all = FDrawLeft && FDrawTop && FDrawRight && FDrawBottom;
    const bool none = !FDrawLeft && !FDrawTop && !FDrawRight && !FDrawBottom;
    if ((all && FSides == TKPBorderSides::sdAll) || (none && FSides == TKPBorderSides::sdNone))
        return;
    FSides = TKPBorderSides::sdCustom;
}

// Both flags of a side come in by reference, so one body can serve any side. A side that is
// switched off also loses its fixed flag, which keeps the rule that a fixed side is a drawn side.
// CheckSides has to run after the flag is written, because it judges the new state.
void TKPBorders::SetDraw(bool &Draw, bool &Fixed, bool Value) {
    if (Draw == Value)
        return;
    Draw = Value;
    if (!Value)
        Fixed = false;
    CheckSides();
    AdjustOwner();
}

// Draw is the side's current draw flag, passed by value and used only for the test below. Clearing
// Fixed leaves the side drawn, but from then on it depends on the print quality again.
void TKPBorders::SetFixed(bool &Fixed, bool Value, void (TKPBorders::*SetDrawSide)(bool), bool Draw) {
    if (Fixed == Value)
        return;
    Fixed = Value;
    // CanDraw looks at the draw flag first, so a fixed side that is not drawn would show nothing.
    // Drawing is therefore switched on as well, through the side's setter and not by writing the
    // field, so that the setter's own follow-up work is done.
    if (Value && !Draw)
        (this->*SetDrawSide)(true);
}

// Applies a summary value to the flags. sdAll leaves the fixed flags as they were, since a drawn
// side may be fixed or not.
void TKPBorders::SetSides(TKPBorderSides Value) {
    if (FSides == Value)
        return;
    FSides = Value;
    switch (Value) {
    case TKPBorderSides::sdNone:
        // The flags are written directly because going through SetDraw would spoil the summary: on
        // the way from sdNone to sdAll, the first flag set would leave one side on and three off,
        // and CheckSides would turn FSides into sdCustom. It also means the control is adjusted
        // once and not four times.
        FDrawLeft = FDrawTop = FDrawRight = FDrawBottom = false;
        // Undrawn sides may not stay fixed, so these flags go together with the draw flags.
        FFixedLeft = FFixedTop = FFixedRight = FFixedBottom = false;
        break;
    case TKPBorderSides::sdAll:
        FDrawLeft = FDrawTop = FDrawRight = FDrawBottom = true;
        break;
    case TKPBorderSides::sdCustom:
        // Custom means the flags speak for themselves. They stay as they are, nothing visible
        // changes, and the control needs no adjusting.
        return;
    }
    AdjustOwner();
}

// A negative width is ignored without an error. Zero is accepted and makes both PaintTo overloads
// draw nothing, whatever the side flags say.
void TKPBorders::SetWidth(int Value) {
    if (FWidth == Value || Value < 0)
        return;
    FWidth = Value;
    AdjustOwner();
}

void TKPBorders::SetColor(TColor Value) {
    if (FColor == Value)
        return;
    // The colour takes no space, so a repaint is enough and the bounds stay as they are.
    FColor = Value;
    Repaint();
}

void TKPBorders::SetStyle(TBrushStyle Value) {
    if (FStyle == Value)
        return;
    FStyle = Value;
    Repaint();
}

// ---------------------------------------------------------------------------------------------
// TKPMargins

void TKPMargins::Assign(TPersistent *Source) {
    const auto *other = dynamic_cast<const TKPMargins *>(Source);
    if (!other)
        return TPersistent::Assign(Source);
    // The setters are used here so that a changed margin reaches the parent control. The defaults
    // are not copied: the target goes on comparing with its own, so a left margin of 10 that was
    // the default in the source is written to the form file if the target's default is 5.
    SetLeftMargin(other->FLeftMargin);
    SetTopMargin(other->FTopMargin);
    SetRightMargin(other->FRightMargin);
    SetBottomMargin(other->FBottomMargin);
}

void TKPMargins::DefineProperties(TFiler *Filer) {
    TPersistent::DefineProperties(Filer);
    // Each margin is passed with its default held in this object, because the defaults are set at
    // run time through SetDefaults and can differ between objects. A fixed default in the class
    // registration could not express that.
    DefineFloatProperty(*Filer, "LeftMargin", FLeftMargin, FDefaultLeft);
    DefineFloatProperty(*Filer, "TopMargin", FTopMargin, FDefaultTop);
    DefineFloatProperty(*Filer, "RightMargin", FRightMargin, FDefaultRight);
    DefineFloatProperty(*Filer, "BottomMargin", FBottomMargin, FDefaultBottom);
}

// Sets the current margins along with the defaults, so it overwrites margins assigned earlier and
// belongs before any loading or assigning. The fields are written directly, and the parent control
// is neither adjusted nor invalidated.
void TKPMargins::SetDefaults(double Left, double Top, double Right, double Bottom) {
    FLeftMargin = FDefaultLeft = Left;
    FTopMargin = FDefaultTop = Top;
    FRightMargin = FDefaultRight = Right;
    FBottomMargin = FDefaultBottom = Bottom;
}

// Field is one of the four margins, passed by reference. The comparison is exact, so even a tiny
// difference counts as a change. The value is kept without a parent control too; only the
// adjusting is left out.
void TKPMargins::SetMargin(double &Field, double Value) {
    if (Field == Value)
        return;
    Field = Value;
    if (!FParentControl)
        return;
    FParentControl->AdjustBounds();
    FParentControl->Invalidate();
}

// ---------------------------------------------------------------------------------------------
// TKPPageSetup

TKPPageSetup::TKPPageSetup(TComponent *AOwner)
    : FOwnerReport(dynamic_cast<TKPCustomReport *>(AOwner)),
      FPaperHeight(PaperInfoArray[TKPPaperSize::fpA4].Height),
      FPaperWidth(PaperInfoArray[TKPPaperSize::fpA4].Width) {}

void TKPPageSetup::Assign(TPersistent *Source) {
    const auto *other = dynamic_cast<const TKPPageSetup *>(Source);
    if (!other)
        return TPersistent::Assign(Source);
    // The size must come first, because SetDimension refuses a measure unless the paper is custom.
    // Copying a custom 200 by 300 page onto a standard one works only once the target is custom;
    // with the width first, the 200 would be dropped. For a standard size the table has already
    // supplied both measures, and the two later calls change nothing.
    SetPaperSize(other->FPaperSize);
    SetOrientation(other->FOrientation);
    SetPaperWidth(other->FPaperWidth);
    SetPaperHeight(other->FPaperHeight);
    // Copied straight to the field, so this option on its own does not make the owner report
    // reload its printer.
    FForceEmulation = other->FForceEmulation;
}

// FOwnerReport is null when the owner given to the constructor is not a TKPCustomReport; the setup
// then works as a plain store of values. Otherwise the printer is reloaded first and the repaint
// is requested last, after the bounds have been adjusted.
void TKPPageSetup::AdjustOwner() {
    if (!FOwnerReport)
        return;
    FOwnerReport->ReloadPrinter();
    FOwnerReport->AdjustBounds();
    FOwnerReport->Invalidate();
}

void TKPPageSetup::SetPaperSize(TKPPaperSize Value) {
    if (FPaperSize == Value)
        return;
    FPaperSize = Value;
    // Switching to fpCustom keeps the measures of the previous size as a starting point, which
    // SetDimension can then change. Any other value, fpDefault included, is looked up in
    // PaperInfoArray and so needs an entry there.
    if (Value != TKPPaperSize::fpCustom) {
        FPaperWidth = PaperInfoArray[Value].Width;
        FPaperHeight = PaperInfoArray[Value].Height;
    }
    AdjustOwner();
}

void TKPPageSetup::SetOrientation(TKPPageOrientation Value) {
    if (FOrientation == Value)
        return;
    // The stored width and height are not swapped. They describe the upright sheet in either
    // orientation, and the oriented getters and setters do the exchange.
    FOrientation = Value;
    AdjustOwner();
}

// Changes a measure only for custom paper, so that a standard size cannot drift from its table
// entry. The test is written as !(Value > 0) so that it turns away NaN along with zero and
// negative values; Value <= 0 would let NaN through. A refused value is dropped without an error.
void TKPPageSetup::SetDimension(double &Field, double Value) {
    if (Field == Value || !IsCustomPaperSize() || !(Value > 0))
        return;
    Field = Value;
    AdjustOwner();
}

// The width of the page as it is read. With a stored width of 210 and height of 297, portrait
// gives 210 and landscape 297.
double TKPPageSetup::GetOrientedWidth() const {
    return IsLandscape() ? FPaperHeight : FPaperWidth;
}

double TKPPageSetup::GetOrientedHeight() const {
    return IsLandscape() ? FPaperWidth : FPaperHeight;
}

// The reverse of GetOrientedWidth: in landscape the page's width is the sheet's height. The
// orientation should be settled first, since a width of 300 set in portrait becomes the page's
// height after a switch to landscape. On paper that is not custom the call has no effect.
void TKPPageSetup::SetOrientedWidth(double Value) {
    if (IsLandscape())
        SetPaperHeight(Value);
    else
        SetPaperWidth(Value);
}

// Mirrors SetOrientedWidth with the two measures exchanged, under the same limits on paper size
// and value.
void TKPPageSetup::SetOrientedHeight(double Value) {
    if (IsLandscape())
        SetPaperWidth(Value);
    else
        SetPaperHeight(Value);
}

// ---------------------------------------------------------------------------------------------
// TKPRealBounds

void TKPRealBounds::Assign(TPersistent *Source) {
    const auto *other = dynamic_cast<const TKPRealBounds *>(Source);
    if (!other)
        return TPersistent::Assign(Source);
    // The unit is copied together with the four numbers, because they have a meaning only in that
    // unit. Writing the fields directly takes the numbers over exactly as they are in the source.
    FUsedUnit = other->FUsedUnit;
    FLeft = other->FLeft;
    FTop = other->FTop;
    FWidth = other->FWidth;
    FHeight = other->FHeight;
}

// ---------------------------------------------------------------------------------------------
// Registration

namespace {

void RegisterPaperEnums() {
    // The list holds names without values, so a name is tied to its enumerator by position alone.
    // A paper size added to the enum needs its name at the same place here; otherwise the names
    // after it would stand for the wrong sizes in form files.
    RegisterEnum<TKPPaperSize>("TKPPaperSize", {"fpA0",
                                                "fpA1",
                                                "fpA2",
                                                "fpA3",
                                                "fpA4",
                                                "fpA5",
                                                "fpA6",
                                                "fpA7",
                                                "fpA8",
                                                "fpA9",
                                                "fpA10",
                                                "fpB0",
                                                "fpB1",
                                                "fpB2",
                                                "fpB3",
                                                "fpB4",
                                                "fpB5",
                                                "fpB6",
                                                "fpB7",
                                                "fpB8",
                                                "fpB9",
                                                "fpB10",
                                                "fpSRA0",
                                                "fpSRA1",
                                                "fpSRA2",
                                                "fpSRA3",
                                                "fpSRA4",
                                                "fpRA0",
                                                "fpRA1",
                                                "fpRA2",
                                                "fpRA3",
                                                "fpRA4",
                                                "fp2A",
                                                "fp2B",
                                                "fp4A",
                                                "fp4B",
                                                "fp9x11",
                                                "fp10x11",
                                                "fp10x14",
                                                "fp11x17",
                                                "fp12x11",
                                                "fp15x11",
                                                "fpA3_Extra",
                                                "fpA3_Extra_Transverse",
                                                "fpA3_Transverse",
                                                "fpA4_Small",
                                                "fpA4_Extra",
                                                "fpA4_Plus",
                                                "fpA4_Transverse",
                                                "fpA5_Extra",
                                                "fpA5_Transverse",
                                                "fpA_Plus",
                                                "fpB4_JIS",
                                                "fpB5_Extra",
                                                "fpB5_Transverse",
                                                "fpB6_JIS",
                                                "fpB_Plus",
                                                "fpEnv_9",
                                                "fpEnv_10",
                                                "fpEnv_11",
                                                "fpEnv_12",
                                                "fpEnv_14",
                                                "fpEnv_B4",
                                                "fpEnv_B5",
                                                "fpEnv_B6",
                                                "fpEnv_C0",
                                                "fpEnv_C1",
                                                "fpEnv_C2",
                                                "fpEnv_C3",
                                                "fpEnv_C4",
                                                "fpEnv_C5",
                                                "fpEnv_C5E",
                                                "fpEnv_C6",
                                                "fpEnv_C65",
                                                "fpEnv_C7",
                                                "fpEnv_C8",
                                                "fpEnv_C9",
                                                "fpEnv_C10",
                                                "fpEnv_DL",
                                                "fpEnv_Invite",
                                                "fpEnv_Italy",
                                                "fpEnv_Monarch",
                                                "fpEnv_Personal",
                                                "fpLetter",
                                                "fpLegal",
                                                "fpLedger",
                                                "fpTabloid",
                                                "fpExecutive",
                                                "fpFanfold_US",
                                                "fpComm10E",
                                                "fpDLE",
                                                "fpFolio",
                                                "fpNote",
                                                "fpPostcard",
                                                "fpQuarto",
                                                "fpStatement",
                                                "fpLegal_Extra",
                                                "fpLegal3",
                                                "fpLetter_Small",
                                                "fpLetter_Extra",
                                                "fpLetter_Extra_Transverse",
                                                "fpLetter_Plus",
                                                "fpLetter_Transverse",
                                                "fpP16K",
                                                "fpP32K",
                                                "fpP32KBig",
                                                "fpPEnv_1",
                                                "fpPEnv_2",
                                                "fpPEnv_3",
                                                "fpPEnv_4",
                                                "fpPEnv_5",
                                                "fpPEnv_6",
                                                "fpPEnv_7",
                                                "fpPEnv_8",
                                                "fpPEnv_9",
                                                "fpPEnv_10",
                                                "fpTabloid_Extra",
                                                "fpGerman_Legal_Fanfold",
                                                "fpGerman_Std_Fanfold",
                                                "fpJap_DblPostcard",
                                                "fpJap_Postcard",
                                                "fpEng_Foolscap",
                                                "fpEng_DoubleFoolscap",
                                                "fpEng_QuadFoolscap",
                                                "fpEng_Crown",
                                                "fpEng_DoubleCrown",
                                                "fpEng_QuadCrown",
                                                "fpEng_DoubleQuad",
                                                "fpEng_Post",
                                                "fpEng_DoublePost",
                                                "fpEng_DoubleLarge",
                                                "fpEng_Demy",
                                                "fpEng_DoubleDemy",
                                                "fpEng_QuadDemy",
                                                "fpEng_MusicDemy",
                                                "fpEng_Medium",
                                                "fpEng_Royal",
                                                "fpEng_SuperRoyal",
                                                "fpEng_Elephant",
                                                "fpEng_Imperial",
                                                "fpCustom",
                                                "fpDefault"});
    RegisterEnum<TKPPageOrientation>("TKPPageOrientation", {"poPortrait", "poLandscape"});
}

} // namespace

void RegisterKPReportPropsClasses() {
    // The initializer of a function-local static runs once, so this routine may be called
    // repeatedly and from several places without registering anything twice.
    static const bool done = [] {
        RegisterGraphicsClasses();
        RegisterKPReportTypes();
        // Has to come before TKPPageSetup is registered below, whose PaperSize and Orientation
        // properties use these two enums.
        RegisterPaperEnums();
        // Under sdAll or sdNone the Sides value is enough, since SetSides rebuilds the four draw
        // flags from it; they are stored only when IsCustom says the summary cannot describe them.
        // The fixed flags have no such summary and are stored whenever they differ from false.
        RegisterClass<TKPBorders, TPersistent>("TKPBorders")
            .Enum("Sides", &TKPBorders::GetSides, &TKPBorders::SetSides, TKPBorderSides::sdNone)
            .Bool("DrawLeft", &TKPBorders::GetDrawLeft, &TKPBorders::SetDrawLeft, false)
            .Stored(&TKPBorders::IsCustom)
            .Bool("DrawTop", &TKPBorders::GetDrawTop, &TKPBorders::SetDrawTop, false)
            .Stored(&TKPBorders::IsCustom)
            .Bool("DrawRight", &TKPBorders::GetDrawRight, &TKPBorders::SetDrawRight, false)
            .Stored(&TKPBorders::IsCustom)
            .Bool("DrawBottom", &TKPBorders::GetDrawBottom, &TKPBorders::SetDrawBottom, false)
            .Stored(&TKPBorders::IsCustom)
            .Int("Width", &TKPBorders::GetWidth, &TKPBorders::SetWidth, 1)
            .Int("Color", &TKPBorders::GetColor, &TKPBorders::SetColor, clBlack)
            .TypeName("TColor")
            .Enum("Style", &TKPBorders::GetStyle, &TKPBorders::SetStyle, TBrushStyle::bsSolid)
            .Bool("FixedLeft", &TKPBorders::GetFixedLeft, &TKPBorders::SetFixedLeft, false)
            .Bool("FixedTop", &TKPBorders::GetFixedTop, &TKPBorders::SetFixedTop, false)
            .Bool("FixedRight", &TKPBorders::GetFixedRight, &TKPBorders::SetFixedRight, false)
            .Bool("FixedBottom", &TKPBorders::GetFixedBottom, &TKPBorders::SetFixedBottom, false);
        // The margins are marked as not stored because DefineProperties already writes them, with
        // defaults that belong to each object. Storing them here as well would put them into the
        // form file twice. They remain registered, so they can still be reached by name.
        RegisterClass<TKPMargins, TPersistent>("TKPMargins")
            .Float("LeftMargin", &TKPMargins::GetLeftMargin, &TKPMargins::SetLeftMargin)
            .Stored(false)
            .Float("TopMargin", &TKPMargins::GetTopMargin, &TKPMargins::SetTopMargin)
            .Stored(false)
            .Float("RightMargin", &TKPMargins::GetRightMargin, &TKPMargins::SetRightMargin)
            .Stored(false)
            .Float("BottomMargin", &TKPMargins::GetBottomMargin, &TKPMargins::SetBottomMargin)
            .Stored(false);
        // The measures are stored only for custom paper, as the table supplies them for any other
        // size. PaperSize stands ahead of them for the same reason as in Assign: a measure is
        // accepted only when the size is already custom.
        RegisterClass<TKPPageSetup, TPersistent>("TKPPageSetup")
            .Enum("PaperSize", &TKPPageSetup::GetPaperSize, &TKPPageSetup::SetPaperSize, TKPPaperSize::fpA4)
            .Enum("Orientation", &TKPPageSetup::GetOrientation, &TKPPageSetup::SetOrientation,
                  TKPPageOrientation::poPortrait)
            .Float("PaperWidth", &TKPPageSetup::GetPaperWidth, &TKPPageSetup::SetPaperWidth)
            .NoDefault()
            .Stored(&TKPPageSetup::IsCustomPaperSize)
            .Float("PaperHeight", &TKPPageSetup::GetPaperHeight, &TKPPageSetup::SetPaperHeight)
            .NoDefault()
            .Stored(&TKPPageSetup::IsCustomPaperSize)
            .Bool("ForceEmulation", &TKPPageSetup::GetForceEmulation, &TKPPageSetup::SetForceEmulation,
                  false);
        // Only the unit has a default. The four numbers declare none, since zero is as real a
        // position or size as any other.
        RegisterClass<TKPRealBounds, TPersistent>("TKPRealBounds")
            .Enum("UsedUnit", &TKPRealBounds::GetUsedUnit, &TKPRealBounds::SetUsedUnit,
                  TKPRealBoundsUnit::buNone)
            .Float("Left", &TKPRealBounds::GetLeft, &TKPRealBounds::SetLeft)
            .NoDefault()
            .Float("Top", &TKPRealBounds::GetTop, &TKPRealBounds::SetTop)
            .NoDefault()
            .Float("Width", &TKPRealBounds::GetWidth, &TKPRealBounds::SetWidth)
            .NoDefault()
            .Float("Height", &TKPRealBounds::GetHeight, &TKPRealBounds::SetHeight)
            .NoDefault();
        // The value itself has no meaning; the lambda returns something only so that it can
        // initialize the static.
        return true;
    }();
    (void)done;
}

} // namespace kp
