// The single-line text controls: a label with a fixed caption, a label turned by any angle, and a
// data text that shows a data set field or an expression, placed into a template and shaped by a
// display mask. Each makes its caption when its text source changes, shows a descriptive caption
// at design time and the real text while its report prepares, sizes itself to its text with
// AutoSize, and prints its text as one text object (the angle label as one turned picture) on its
// parent site's page. The data-bound base TKPCustomDBControl and the field look-ups shared with
// the other data-bound controls are here too.
#pragma once

#include "engine/KPControl.h"

#include <optional>
#include <string>

namespace kp {

class TDataSet;
class TDataSource;
class TField;

// The data set of a data source, or none.
TDataSet *GetSourceDataSet(const TDataSource *Source);
// The field named DataField in the data set of Source: none without a data set or with an empty
// DataField; raises "Not found: <Control>.DataField \"<name>\"" when the set has no such field.
TField *RequestDataField(const TComponent &Control, const TDataSource *Source, const std::string &DataField);
// True when the data set is there, open and on a record.
bool IsOnRecord(const TDataSet *DataSet);

// Where a data-bound control's text comes from: a field of its data source's set, or a formula its
// report evaluates. At most one of DataField and DataFormula is set: setting one empties the
// other. The control holds one and forwards its properties and notifications to it.
class TKPFieldFormula {
public:
    explicit TKPFieldFormula(TKPCustomControl &Control) : FControl(Control) {}

    const TKPDataFieldProperty &GetDataField() const { return FDataField; }
    const std::string &GetDataFormula() const { return FDataFormula; }
    TDataSource *GetDataSource() const { return FDataSource; }
    // Each answers whether the value changed; the source is asked for its free notification.
    bool SetDataField(const TKPDataFieldProperty &Value);
    bool SetDataFormula(const std::string &Value);
    bool SetDataSource(TDataSource *Value);
    void Notification(TComponent *AComponent, TOperation Operation);

    TDataSet *GetDataSet() const;
    TField *GetField() const;
    // The field's display label, or DataField itself when the data set has no such field.
    std::string GetFieldLabel() const;
    // At design time: FriendlyName, the field's label, "(" formula ")" or the control's name.
    std::string DesignText() const;
    // While preparing: empty off a record or without a source, else the field's display text (or
    // its plain text); none when the formula is to be evaluated.
    std::optional<std::string> FieldText(bool DisplayText = true) const;
    // The whole text: at design time DesignText; while preparing FieldText, else the formula's
    // value as the report evaluates it, as text.
    std::string Text(bool DisplayText) const;

private:
    TKPCustomControl &FControl;
    TKPDataFieldProperty FDataField;
    std::string FDataFormula;
    TDataSource *FDataSource = nullptr;
};

// A control of class Base whose text comes from a TKPFieldFormula: its properties, a caption
// remade when one changes, and the source's removal.
template <typename Base> class TKPFieldFormulaSource : public Base {
public:
    using Base::Base;

    // At most one of DataField and DataFormula is set: setting one empties the other.
    const TKPDataFieldProperty &GetDataField() const { return FSource.GetDataField(); }
    void SetDataField(const TKPDataFieldProperty &Value) {
        if (FSource.SetDataField(Value))
            this->MakeCaption();
    }
    const std::string &GetDataFormula() const { return FSource.GetDataFormula(); }
    void SetDataFormula(const std::string &Value) {
        if (FSource.SetDataFormula(Value))
            this->MakeCaption();
    }
    TDataSource *GetDataSource() const { return FSource.GetDataSource(); }
    void SetDataSource(TDataSource *Value) {
        if (FSource.SetDataSource(Value))
            this->MakeCaption();
    }

    TDataSet *GetDataSet() const { return FSource.GetDataSet(); }
    // None without a data set or a DataField; raises "Not found" when the set has no such field.
    TField *GetField() const { return FSource.GetField(); }
    std::string GetFieldLabel() const { return FSource.GetFieldLabel(); }

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override {
        Base::Notification(AComponent, Operation);
        FSource.Notification(AComponent, Operation);
    }

    TKPFieldFormula FSource{*this};
};

// A report control bound to a data set field.
class TKPCustomDBControl : public TKPCustomControl {
public:
    explicit TKPCustomDBControl(TComponent *AOwner);

    TDataSource *GetDataSource() const { return FDataSource; }
    void SetDataSource(TDataSource *Value);
    const TKPDataFieldProperty &GetDataField() const { return FDataField; }
    void SetDataField(const TKPDataFieldProperty &Value);
    TDataSet *GetDataSet() const;
    TField *GetField() const;

    std::string InternalMakeCaption() override;

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    TKPDataFieldProperty FDataField;
    TDataSource *FDataSource = nullptr;
};

// A fixed caption, auto-sized by width.
class TKPCustomLabel : public TKPCustomControl {
public:
    explicit TKPCustomLabel(TComponent *AOwner);
    void AfterConstruction() override; // AutoSize on

    void CalcSize(TPoint &Size) override;
    void InternalPrint() override;

protected:
    void InternalPaint() override;
    // The text the control sizes and draws: the caption, or the name for an empty caption while
    // the report is not preparing.
    std::string SizingText() const;

private:
    // The extent of Text and a blank, and the width of a blank, in Font: a print measures again
    // what the sizing just measured, so the last measurement in the same face is kept.
    TSize BlankedExtent(const TFont &Font, const std::string &Text);
    int BlankWidth(const TFont &Font);
    struct TMeasure {
        std::string FontName;
        int FontHeight = 0;
        TFontPitch FontPitch = TFontPitch::fpDefault;
        TFontStyles FontStyle;
        bool Measured = false;
        std::string Text;
        TSize Extent;
        int Blank = -1;
        // Forgets the measurements unless Font has the face they were made in.
        void InFace(const TFont &Font);
    } FMeasure;
};

// A caption turned counter-clockwise by Angle degrees, printed as one picture.
class TKPCustomAngleLabel : public TKPCustomControl {
public:
    explicit TKPCustomAngleLabel(TComponent *AOwner);
    void AfterConstruction() override; // AutoSize on

    double GetAngle() const { return FAngle; }
    void SetAngle(double Value);
    bool IsAngleStored() const { return FAngle != 0; }
    bool GetAngleBorders() const { return FAngleBorders; }
    void SetAngleBorders(bool Value);

    void CalcSize(TPoint &Size) override;
    void InternalPrint() override;

protected:
    void InternalPaint() override;

private:
    std::string SizingText() const;

    double FAngle = 0;
    bool FAngleBorders = false;
};

// The text of a data set field or of an expression, placed into the Text template ("#" marks
// where it goes) and shaped by DisplayMask.
class TKPCustomDBText : public TKPFieldFormulaSource<TKPCustomLabel> {
public:
    using TKPFieldFormulaSource::TKPFieldFormulaSource;

    const std::string &GetText() const { return FText; }
    void SetText(const std::string &Value);
    const std::string &GetDisplayMask() const { return FDisplayMask; }
    void SetDisplayMask(const std::string &Value) { FDisplayMask = Value; }

    // The text before the template is applied.
    virtual std::string GetFieldText();
    // An expression's value as text: the display mask, else the field's number format.
    void ApplyMask(const TVariant &Value, std::string &Text) const;

    std::string InternalMakeCaption() override;

private:
    std::string FText;
    std::string FDisplayMask;
};

class TKPLabel : public TKPCustomLabel {
public:
    using TKPCustomLabel::TKPCustomLabel;
};

class TKPAngleLabel : public TKPCustomAngleLabel {
public:
    using TKPCustomAngleLabel::TKPCustomAngleLabel;
};

class TKPDBText : public TKPCustomDBText {
public:
    using TKPCustomDBText::TKPCustomDBText;
};

void RegisterKPTextControlsClasses();

} // namespace kp
