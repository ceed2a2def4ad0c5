// The rich-text report controls: a memo whose lines, and a data memo whose field or formula, hold
// a rich text (a subset of RTF, or plain text). Each owns a rich-text document
// (KPRichTextParser.h) that it reads its caption into when the text changes and lays out at its
// client width when the width or the word wrap changes; it sizes its height to the laid-out text,
// paints the document on its canvas at design time, and records the document's word parts as text
// objects on its parent site's page while its report prepares. The document's own fonts, colours
// and paragraph alignments rule: the control's Font, Alignment and Layout leave the text as it is,
// and the text's background is the window colour.
#pragma once

#include "controls/KPRichTextParser.h"
#include "engine/KPMemo.h"

#include <memory>
#include <string>

namespace kp {

// What both rich-text controls add to their memo base Base (defined for TKPCustomMemo and
// TKPCustomDBMemo only).
template <typename Base> class TKPRichTextControl : public Base {
public:
    using Base::Base;
    ~TKPRichTextControl() override;

    // The document, none before the control first prepared it.
    TKPRichParser *GetParser() const { return FParser.get(); }
    // Reads the caption into the document (at rest an empty caption reads as EmptyCaptionText)
    // and lays it out at the client width.
    void PrepareParser();
    // Lays the document out at Width unless its last layout had that width and word wrap.
    void FormatNeeded(int Width);

    // With AutoSize, the height of the laid-out document and the drawn top and bottom borders;
    // the width stays.
    void CalcSize(TPoint &Size) override;
    void InternalPrint() override;

protected:
    void InternalPaint() override;
    // What an empty control shows at rest, so that it can be found on its form.
    virtual std::string EmptyCaptionText() const { return this->GetName(); }

private:
    TKPRichParser &NeedParser();

    std::unique_ptr<TKPRichParser> FParser;
};

extern template class TKPRichTextControl<TKPCustomMemo>;
extern template class TKPRichTextControl<TKPCustomDBMemo>;

// A rich text held in Lines.
class TKPCustomRichText : public TKPRichTextControl<TKPCustomMemo> {
public:
    using TKPRichTextControl::TKPRichTextControl;
    ~TKPCustomRichText() override;

    // The lines, each ended by CR LF.
    std::string InternalMakeCaption() override;
};

// A rich text of a data set field or of a formula its report evaluates.
class TKPCustomDBRichText : public TKPRichTextControl<TKPCustomDBMemo> {
public:
    using TKPRichTextControl::TKPRichTextControl;
    ~TKPCustomDBRichText() override;

protected:
    // The field's name when one is set, else the control's.
    std::string EmptyCaptionText() const override;
};

class TKPRichText : public TKPCustomRichText {
public:
    using TKPCustomRichText::TKPCustomRichText;
};

class TKPDBRichText : public TKPCustomDBRichText {
public:
    using TKPCustomDBRichText::TKPCustomDBRichText;
};

void RegisterKPRichTextClasses();

} // namespace kp
