// The word-wrapped text controls: a memo with lines of its own and a data memo that shows a field
// or an expression. They size themselves by height to their wrapped text, make their parent site
// grow with them, and print every line as a text object of its own. Lines break at blanks, TABs
// and CRs only; a word wider than the line stays whole on a line of its own.
#pragma once

#include "engine/KPTextControls.h"

#include <memory>
#include <string>

namespace kp {

class TStrings;
class TStringList;

// The layout and drawing of a multi-line text.
class TKPCustomMultiLine : public TKPCustomControl {
public:
    explicit TKPCustomMultiLine(TComponent *AOwner);
    void AfterConstruction() override; // AutoSize on

    bool GetWordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    // Kept with the form; it changes neither the layout nor the print.
    bool GetIntegralHeight() const { return FIntegralHeight; }
    void SetIntegralHeight(bool Value) { FIntegralHeight = Value; }

    // With AutoSize, the height of the text wrapped at the control's width; the width stays.
    void CalcSize(TPoint &Size) override;
    void InternalPrint() override;

protected:
    void InternalPaint() override;

private:
    bool FWordWrap = true;
    bool FIntegralHeight = false;
};

// A multi-line text of its own lines.
class TKPCustomMemo : public TKPCustomMultiLine {
public:
    explicit TKPCustomMemo(TComponent *AOwner);
    ~TKPCustomMemo() override;

    TStrings *GetLines() const;
    void SetLines(TStrings *Value); // copies

    // The lines, each ended by CR LF; at design time the default caption when they hold nothing
    // to see.
    std::string InternalMakeCaption() override;

private:
    std::unique_ptr<TStringList> FLines;
};

// A multi-line text of a data set field or an expression (no template, no mask).
class TKPCustomDBMemo : public TKPFieldFormulaSource<TKPCustomMultiLine> {
public:
    using TKPFieldFormulaSource::TKPFieldFormulaSource;

    // While preparing the field's plain text or the formula's value; at design time a
    // description of the source.
    virtual std::string GetFieldText() { return FSource.Text(false); }
    std::string InternalMakeCaption() override { return GetFieldText(); }
};

class TKPMemo : public TKPCustomMemo {
public:
    using TKPCustomMemo::TKPCustomMemo;
};

class TKPDBMemo : public TKPCustomDBMemo {
public:
    using TKPCustomDBMemo::TKPCustomDBMemo;
};

// Measures Text broken into lines at WrapWidth in Font: the widest line and the height of all.
TPoint MeasureTextLines(const std::string &Text, TFont *Font, int WrapWidth);

void RegisterKPMemoClasses();

} // namespace kp
