// Labels, angle labels and data texts: their sizes, their design-time drawing, their print onto
// the parent site's page, and the making of a data text's caption from a field or an expression.
#include "engine/KPTextControls.h"

#include "engine/KPContentPrint.h"
#include "engine/KPControlPublish.h"
#include "engine/KPCustomReport.h"
#include "foundation/KPConsts.h"
#include "foundation/KPGraphicSurface.h"
#include "foundation/KPMetaVCL.h"
#include "foundation/KPUtils.h"
#include "platform/DB.h"
#include "platform/MaskUtils.h"

namespace kp {

namespace {

// Text flags of a label's text: not to be cut by a page break, and unclipped when auto-sized.
TKPMetaTextFlags LabelTextFlags(bool AutoSize) {
    return AutoSize ? TKPMetaTextFlags(tfUnclipped | tfNoBreak) : tfNoBreak;
}

// A text's size with the allowance of every drawn border.
TPoint SizeWithBorders(const TKPCustomControl &Control, const TPoint &Text) {
    // The TRect holds one width per side here, not a rectangle: with 1 at left and right and 0 at
    // top and bottom, a text of 60 by 16 needs 62 by 16.
    const TRect borders = Control.GetBorders()->DrawnSides(1);
    return {Text.X + borders.Left + borders.Right, Text.Y + borders.Top + borders.Bottom};
}

// The size of Text plus one blank, turned by Angle, with the allowance of every drawn border.
TPoint TextSizeWithBorders(const TKPCustomControl &Control, const std::string &Text, double Angle) {
    return SizeWithBorders(Control, TextBounds(Text + " ", *Control.GetFont(), Angle));
}

// The text turned by the control's angle: a bitmap of the text on the control's colour, which
// is the transparent colour when the control is transparent.
std::unique_ptr<TBitmap> TurnedText(const TKPCustomAngleLabel &Control, const std::string &Text, int Width,
                                    int Height) {
    TBitmap bitmap(Width, Height);
    bitmap.SetPixelFormat(TPixelFormat::pf32bit);
    if (Control.GetTransparent()) {
        // The transparent colour has to equal the brush colour of the fill below, so that the
        // background drops out and the letters stay.
        bitmap.SetTransparentColor(Control.GetColor());
        bitmap.SetTransparent(true);
    }
    TCanvas &canvas = *bitmap.GetCanvas();
    canvas.SetFont(Control.GetFont());
    canvas.GetBrush()->SetColor(Control.GetColor());
    canvas.GetBrush()->SetStyle(TBrushStyle::bsSolid);
    canvas.GetPen()->SetStyle(TPenStyle::psClear);
    // The clear pen draws no outline, so the rectangle is one pixel larger each way to let the
    // fill reach the bitmap's last column and row.
    canvas.Rectangle(0, 0, Width + 1, Height + 1);
    canvas.TextOut(1, -1, Text);
    return RotatedBitmap(bitmap, Control.GetAngle());
}

// Draws the turned text into R on a canvas or a page, whose font is the control's already.
template <typename Target>
void DrawTurnedText(const TKPCustomAngleLabel &Control, Target &Into, const TRect &R, const std::string &Text,
                    bool KeepTransparency) {
    // The blank is measured but not drawn. It matches the blank that TextSizeWithBorders adds, so
    // the picture and an auto-sized control are built from the same text size.
    const std::string measured = Text + " ";
    const auto turned = TurnedText(Control, Text, Into.TextWidth(measured), Into.TextHeight(measured));
    // A page keeps pictures as streamed bitmaps, which have no transparent colour: the
    // transparency goes into the alpha channel, so what lies behind the label shows.
    if (KeepTransparency)
        turned->TransparencyToAlpha();
    // Alignment uses the size of the turned picture, since turning changes it: 60 by 16 becomes 16
    // by 60 at 90 degrees.
    const int x = AlignedLeft(Control.GetAlignment(), R, turned->GetWidth());
    const int y = AlignedTop(Control.GetLayout(), R, turned->GetHeight());
    Into.Draw(x, y, turned.get());
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Field look-ups

TDataSet *GetSourceDataSet(const TDataSource *Source) {
    return Source ? Source->GetDataSet() : nullptr;
}

TField *RequestDataField(const TComponent &Control, const TDataSource *Source, const std::string &DataField) {
    const TDataSet *dataSet = GetSourceDataSet(Source);
    // A control with no data set or no field name counts as unbound and gets null, which callers
    // must test. A name that the set lacks is an error and raises below.
    if (!dataSet || DataField.empty())
        return nullptr;
    if (TField *field = dataSet->FindField(DataField))
        return field;
    throw Exception(LS_NotFoundStr + ": " + Control.GetName() + ".DataField \"" + DataField + "\"");
}

// The order of the tests matters: a null set stops at the first one, and a closed set is not asked
// whether it is empty.
bool IsOnRecord(const TDataSet *DataSet) {
    // Past the end the last record stays current: the closing bands read it.
    return DataSet && DataSet->GetActive() && !DataSet->IsEmpty();
}

// ---------------------------------------------------------------------------------------------
// TKPFieldFormula

bool TKPFieldFormula::SetDataField(const TKPDataFieldProperty &Value) {
    // The result tells the owning control whether to remake its caption, so setting the same value
    // again costs nothing.
    if (FDataField == Value)
        return false;
    // Keeps at most one source set: with the formula "a+b" in place, setting the field "city"
    // leaves "city" and an empty formula. Emptying the field leaves both empty.
    if (!Value.empty())
        FDataFormula.clear();
    FDataField = Value;
    return true;
}

bool TKPFieldFormula::SetDataFormula(const std::string &Value) {
    if (FDataFormula == Value)
        return false;
    if (!Value.empty())
        FDataField.clear();
    FDataFormula = Value;
    return true;
}

bool TKPFieldFormula::SetDataSource(TDataSource *Value) {
    if (FDataSource == Value)
        return false;
    FDataSource = Value;
    // The source is not owned and may be destroyed first. The request makes it tell FControl,
    // whose Notification has to pass the call on to this object; otherwise FDataSource would
    // dangle.
    if (Value)
        Value->FreeNotification(&FControl);
    return true;
}

// Compares addresses, so the removal of an unrelated component changes nothing. The caption is
// left as it is.
void TKPFieldFormula::Notification(TComponent *AComponent, TOperation Operation) {
    if (Operation == TOperation::opRemove && AComponent == FDataSource)
        FDataSource = nullptr;
}

TDataSet *TKPFieldFormula::GetDataSet() const {
    return GetSourceDataSet(FDataSource);
}

TField *TKPFieldFormula::GetField() const {
    return RequestDataField(FControl, FDataSource, FDataField);
}

// Uses FindField directly instead of GetField, because a wrong field name must not raise while a
// report is being designed; the name itself is shown instead.
std::string TKPFieldFormula::GetFieldLabel() const {
    const TDataSet *dataSet = GetDataSet();
    const TField *field = dataSet ? dataSet->FindField(FDataField) : nullptr;
    return field ? field->GetDisplayLabel() : FDataField;
}

std::string TKPFieldFormula::DesignText() const {
    if (!FControl.GetFriendlyName().empty())
        return FControl.GetFriendlyName();
    if (!FDataField.empty())
        return GetFieldLabel();
    if (!FDataFormula.empty())
        return "(" + FDataFormula + ")";
    return FControl.GetName();
}

std::optional<std::string> TKPFieldFormula::FieldText(bool DisplayText) const {
    // The field is looked up first, so that a missing one raises on every record.
    const TField *field = GetField();
    // Tested before the formula case, so even an expression that reads no field, such as 1+1,
    // gives an empty text when the data set is missing, closed or empty.
    if (!IsOnRecord(GetDataSet()))
        return std::string();
    if (field)
        return DisplayText ? field->GetDisplayText() : field->GetAsString();
    if (FDataFormula.empty())
        return std::string();
    // No value means "evaluate the formula", which differs from an empty string, a finished text
    // that happens to be blank. Callers must keep the two apart.
    return std::nullopt;
}

// Takes the same steps as TKPCustomDBText::GetFieldText, but turns the formula's value into text
// without a display mask or number format. A change to the order of steps in one usually belongs
// in the other.
std::string TKPFieldFormula::Text(bool DisplayText) const {
    if (!FControl.IsPreparing())
        return DesignText();
    if (std::optional<std::string> text = FieldText(DisplayText))
        return *text;
    return VarToStr(FControl.RequestParentReport()->Parse(&FControl, FDataFormula));
}

// ---------------------------------------------------------------------------------------------
// TKPCustomDBControl

TKPCustomDBControl::TKPCustomDBControl(TComponent *AOwner) : TKPCustomControl(AOwner) {
    SetBounds(GetLeft(), GetTop(), 65, 17);
}

// A repaint is enough here: the design-time caption comes from FriendlyName, DataField or the
// name, none of which depends on the source. SetDataField has to remake the caption.
void TKPCustomDBControl::SetDataSource(TDataSource *Value) {
    if (FDataSource == Value)
        return;
    FDataSource = Value;
    if (Value)
        Value->FreeNotification(this);
    Invalidate();
}

void TKPCustomDBControl::SetDataField(const TKPDataFieldProperty &Value) {
    if (FDataField == Value)
        return;
    FDataField = Value;
    MakeCaption();
}

TDataSet *TKPCustomDBControl::GetDataSet() const {
    return GetSourceDataSet(FDataSource);
}

TField *TKPCustomDBControl::GetField() const {
    return RequestDataField(*this, FDataSource, FDataField);
}

std::string TKPCustomDBControl::InternalMakeCaption() {
    if (IsPreparing()) {
        const TField *field = GetField();
        // GetField has already raised for an unknown name, so a null field means the control is
        // unbound. Unbound and off a record both give an empty caption.
        return field && IsOnRecord(field->GetDataSet()) ? field->GetDisplayText() : std::string();
    }
    if (!GetFriendlyName().empty())
        return GetFriendlyName();
    // Shows the raw field name, not the field's display label that TKPFieldFormula::DesignText
    // would show.
    return FDataField.empty() ? GetName() : FDataField;
}

void TKPCustomDBControl::Notification(TComponent *AComponent, TOperation Operation) {
    TKPCustomControl::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FDataSource)
        FDataSource = nullptr;
}

// ---------------------------------------------------------------------------------------------
// TKPCustomLabel

TKPCustomLabel::TKPCustomLabel(TComponent *AOwner) : TKPCustomControl(AOwner) {
    SetBounds(GetLeft(), GetTop(), 65, 17);
    SetAutoSizeDir({TKPAutoSizeDirType::asWidthDir});
}

void TKPCustomLabel::AfterConstruction() {
    TKPCustomControl::AfterConstruction();
    // Switched on after construction because a virtual call made inside a constructor, to CalcSize
    // for example, would not reach a derived class's override.
    SetAutoSize(true);
}

std::string TKPCustomLabel::SizingText() const {
    return DesignText(*this, GetCaption());
}

void TKPCustomLabel::CalcSize(TPoint &Size) {
    if (!GetAutoSize())
        return TKPCustomControl::CalcSize(Size);
    // The extent includes one blank after the text. InternalPrint measures the same way and relies
    // on this when it shifts the text by half a blank.
    const TSize extent = BlankedExtent(*GetFont(), SizingText());
    Size = SizeWithBorders(*this, {extent.cx, extent.cy});
}

void TKPCustomLabel::TMeasure::InFace(const TFont &Font) {
    // What builds the screen face: the colour, for one, measures nothing.
    if (FontHeight == Font.GetHeight() && FontPitch == Font.GetPitch() && FontStyle == Font.GetStyle() &&
        FontName == Font.GetName())
        return;
    FontName = Font.GetName();
    FontHeight = Font.GetHeight();
    FontPitch = Font.GetPitch();
    FontStyle = Font.GetStyle();
    // Both measurements belong to the old face and are dropped together. They have separate marks
    // because each is refilled on its own, when first asked for.
    Measured = false;
    Blank = -1;
}

TSize TKPCustomLabel::BlankedExtent(const TFont &Font, const std::string &Text) {
    FMeasure.InFace(Font);
    // The Measured flag is needed besides the text: an empty caption equals the initial empty Text
    // although nothing has been measured yet.
    if (!FMeasure.Measured || FMeasure.Text != Text) {
        FMeasure.Extent = ScreenTextExtent(Font, Text + " ");
        FMeasure.Text = Text;
        FMeasure.Measured = true;
    }
    return FMeasure.Extent;
}

int TKPCustomLabel::BlankWidth(const TFont &Font) {
    FMeasure.InFace(Font);
    // Negative means not measured, so a width of 0 would still count as a kept result.
    if (FMeasure.Blank < 0)
        FMeasure.Blank = ScreenTextWidth(Font, " ");
    return FMeasure.Blank;
}

void TKPCustomLabel::InternalPaint() {
    PaintAsCustomControl();
    TCanvas &canvas = *GetCanvas();
    canvas.SetFont(GetFont());
    canvas.GetBrush()->SetColor(GetColor());
    canvas.GetBrush()->SetStyle(TBrushStyle::bsSolid);
    const TRect r = GetClientRect();
    // Passes true whatever AutoSize says, so a text too long for its control still shows whole at
    // design time. InternalPrint passes the real setting.
    CanvasTextRectEx(canvas, r, r.Left, r.Top, SizingText(), MetaAlignment(*this), MetaLayout(*this),
                     LabelTextFlags(true));
}

void TKPCustomLabel::InternalPrint() {
    TKPCustomControl::InternalPrint();
    const TRect r = CalcPrintClientRect();
    TKPGraphicSurface &surface = BeginContent(*this);
    // Prints the caption itself, not SizingText, so an empty caption does not put the control's
    // name on the page.
    const std::string text = GetCaption();
    // The page measures in the control's font, as TextWidth and TextExtent would.
    const int halfBlank = BlankWidth(*surface.GetFont()) / 2;
    const TSize extent = BlankedExtent(*surface.GetFont(), text);
    // Half of the measured blank goes before the text, so the text itself is centred. With a blank
    // of 4 and a text of 60, the extent is 64; centred in a width of 100 it starts at 18, plus 2
    // gives 20, leaving 20 on each side. The sum is a double so that it cannot overflow an int
    // before it is clamped.
    const int x = ClampToInt(double(halfBlank) + AlignedLeft(GetAlignment(), r, extent.cx));
    const int y = AlignedTop(GetLayout(), r, extent.cy);
    // A clear brush keeps the text from filling its background over what the base class has just
    // printed.
    surface.GetBrush()->SetStyle(TBrushStyle::bsClear);
    surface.TextRectEx(r, x, y, text, MetaAlignment(*this), MetaLayout(*this), LabelTextFlags(GetAutoSize()));
}

// ---------------------------------------------------------------------------------------------
// TKPCustomAngleLabel

TKPCustomAngleLabel::TKPCustomAngleLabel(TComponent *AOwner) : TKPCustomControl(AOwner) {
    SetBounds(GetLeft(), GetTop(), 65, 17);
    SetAutoSizeDir({TKPAutoSizeDirType::asWidthDir});
}

void TKPCustomAngleLabel::AfterConstruction() {
    TKPCustomControl::AfterConstruction();
    SetAutoSize(true);
}

std::string TKPCustomAngleLabel::SizingText() const {
    return DesignText(*this, GetCaption());
}

void TKPCustomAngleLabel::SetAngle(double Value) {
    if (FAngle == Value)
        return;
    FAngle = Value;
    // The turned text's size depends on the angle, so the bounds are adjusted first. The repaint
    // is asked for separately, as a new angle changes the picture even when the bounds stay the
    // same.
    AdjustBounds();
    Invalidate();
}

void TKPCustomAngleLabel::SetAngleBorders(bool Value) {
    if (FAngleBorders == Value)
        return;
    FAngleBorders = Value;
    Invalidate();
}

void TKPCustomAngleLabel::CalcSize(TPoint &Size) {
    if (!GetAutoSize())
        return TKPCustomControl::CalcSize(Size);
    Size = TextSizeWithBorders(*this, SizingText(), FAngle);
}

void TKPCustomAngleLabel::InternalPaint() {
    PaintAsCustomControl();
    TCanvas &canvas = *GetCanvas();
    canvas.SetFont(GetFont());
    // Passes false because a canvas draws the bitmap itself, with its transparent colour; the
    // alpha conversion is for pages.
    DrawTurnedText(*this, canvas, GetClientRect(), SizingText(), false);
}

void TKPCustomAngleLabel::InternalPrint() {
    TKPCustomControl::InternalPrint();
    const TRect r = CalcPrintClientRect();
    TKPGraphicSurface &surface = BeginContent(*this);
    DrawTurnedText(*this, surface, r, GetCaption(), GetTransparent());
}

// ---------------------------------------------------------------------------------------------
// TKPCustomDBText

void TKPCustomDBText::SetText(const std::string &Value) {
    if (FText == Value)
        return;
    FText = Value;
    // The template is part of the caption, so a new one takes effect by making the caption again.
    MakeCaption();
}

std::string TKPCustomDBText::GetFieldText() {
    if (!IsPreparing())
        return FSource.DesignText();
    if (std::optional<std::string> text = FSource.FieldText())
        return *text;
    std::string text;
    // Reached for a non-empty formula on a current record. A field's text has returned above in
    // the field's own display format, without going through ApplyMask.
    ApplyMask(RequestParentReport()->Parse(this, GetDataFormula()), text);
    return text;
}

namespace {

// A value in a numeric field's own number format.
std::string FieldNumberText(const TNumericField &Field, const TVariant &Value) {
    // The edit format wins over the display format when both are set. Without either, a float
    // field falls back on its currency flag and precision.
    const std::string &format =
        Field.GetEditFormat().empty() ? Field.GetDisplayFormat() : Field.GetEditFormat();
    const double number = Value.AsDouble();
    if (!format.empty())
        return FormatFloat(format, number);
    if (const auto *real = dynamic_cast<const TFloatField *>(&Field))
        return real->GetCurrency() ? CurrencyToStr(number, real->GetPrecision())
                                   : FloatToStrGeneral(number, real->GetPrecision());
    return FloatToStrGeneral(number, 0);
}

} // namespace

void TKPCustomDBText::ApplyMask(const TVariant &Value, std::string &Text) const {
    // Tested before the mask, so a missing value gives an empty text instead of being formatted as
    // a number.
    if (Value.IsNull() || Value.IsEmpty()) {
        Text.clear();
        return;
    }
    if (!FDisplayMask.empty()) {
        // The same mask property has two readings: a number is formatted by it, so 2.5 with "0.00"
        // gives 2.50, while any other value is turned into text and laid out as a character mask.
        Text = Value.IsNumeric() ? FormatFloat(FDisplayMask, Value.AsDouble())
                                 : FormatMaskText(FDisplayMask, VarToStr(Value));
        return;
    }
    // GetField may return null, and the cast then gives null too. That is the case for calls from
    // GetFieldText, where a set formula means an empty DataField, so an unmasked value ends at
    // VarToStr below.
    if (const auto *numeric = dynamic_cast<const TNumericField *>(GetField())) {
        Text = FieldNumberText(*numeric, Value);
        return;
    }
    Text = VarToStr(Value);
}

std::string TKPCustomDBText::InternalMakeCaption() {
    const std::string text = GetFieldText();
    if (FText.empty())
        return text;
    // The first "#" is replaced and later ones stay as written. "No. #/A" with the text 7 has its
    // slot at 4 and gives "No. 7/A"; "Total: " has no slot, so 42 is appended as "Total: 42". An
    // empty field text still leaves the template's fixed words.
    const size_t slot = FText.find('#');
    if (slot == std::string::npos)
        return FText + text;
    return FText.substr(0, slot) + text + FText.substr(slot + 1);
}

// ---------------------------------------------------------------------------------------------
// Registration

void RegisterKPTextControlsClasses() {
    // The initializer of a static local runs once, so further calls register nothing again. Inside
    // it, each base class is registered before the classes that name it as their base.
    static const bool done = [] {
        RegisterKPControlClasses();
        RegisterDBClasses();
        RegisterClass<TKPCustomDBControl, TKPCustomControl>("TKPCustomDBControl");
        RegisterClass<TKPCustomLabel, TKPCustomControl>("TKPCustomLabel");
        RegisterClass<TKPCustomAngleLabel, TKPCustomControl>("TKPCustomAngleLabel");
        RegisterClass<TKPCustomDBText, TKPCustomLabel>("TKPCustomDBText");
        PublishLabel(RegisterClass<TKPLabel, TKPCustomLabel>("TKPLabel").Factory(), PublishNothing<TKPLabel>,
                     PublishNothing<TKPLabel>, true);
        PublishLabel(
            RegisterClass<TKPAngleLabel, TKPCustomAngleLabel>("TKPAngleLabel").Factory(),
            [](TClassBuilder<TKPAngleLabel> &b) {
                // Angle has no default value to compare with; IsAngleStored decides instead, so an
                // angle of 0 is left out of the stored form and 45 is written.
                b.Float("Angle", &TKPAngleLabel::GetAngle, &TKPAngleLabel::SetAngle)
                    .NoDefault()
                    .Stored(&TKPAngleLabel::IsAngleStored)
                    .Bool("AngleBorders", &TKPAngleLabel::GetAngleBorders, &TKPAngleLabel::SetAngleBorders,
                          false);
            },
            PublishNothing<TKPAngleLabel>, true);
        PublishLabel(RegisterClass<TKPDBText, TKPCustomDBText>("TKPDBText").Factory(),
                     PublishNothing<TKPDBText>, PublishDBTextData<TKPDBText>, false);
        return true;
    }();
    (void)done;
}

} // namespace kp
