// The rich-text controls: the document read from the caption and laid out at the client width,
// the auto-size to its height, the design-time painting and the print, and their registration.
#include "controls/KPRichText.h"

#include "engine/KPContentPrint.h"
#include "engine/KPControlPublish.h"
#include "engine/KPReport.h"
#include "engine/KPReportProps.h"
#include "foundation/KPUtils.h"
#include "platform/DB.h"

namespace kp {

template <typename Base> TKPRichTextControl<Base>::~TKPRichTextControl() = default;

// Creates the document on first use. The methods below that use FParser directly call
// PrepareParser first, which comes through here, so the pointer is set by then.
template <typename Base> TKPRichParser &TKPRichTextControl<Base>::NeedParser() {
    if (!FParser)
        FParser = std::make_unique<TKPRichParser>();
    return *FParser;
}

template <typename Base> void TKPRichTextControl<Base>::PrepareParser() {
    std::string text = this->GetCaption();
    if (text.empty() && !this->IsPreparing())
        text = EmptyCaptionText();
    TKPRichParser &parser = NeedParser();
    // Text and word wrap must be set before FormatNeeded, which otherwise would judge and lay out
    // the previous content.
    parser.SetText(text);
    parser.SetWordWrap(this->GetWordWrap());
    FormatNeeded(this->ClientWidth());
}

template <typename Base> void TKPRichTextControl<Base>::FormatNeeded(int Width) {
    TKPRichParser &parser = NeedParser();
    if (parser.NeedsFormat(Width))
        parser.Format(Width);
}

template <typename Base> void TKPRichTextControl<Base>::CalcSize(TPoint &Size) {
    this->TKPCustomControl::CalcSize(Size);
    if (!this->GetAutoSize())
        return;
    PrepareParser();
    const TRect borders = this->GetBorders()->DrawnSides(1);
    // Replaces only the height the base computed: an extent of 40 with borders of 1 above and
    // below gives 42. The sum runs in double, so it cannot overflow before it is clamped to int.
    Size.Y = ClampToInt(static_cast<double>(FParser->GetExtent().Y) + borders.Top + borders.Bottom);
}

template <typename Base> void TKPRichTextControl<Base>::InternalPaint() {
    this->PaintAsCustomControl();
    PrepareParser();
    FParser->PaintTo(*this->GetCanvas(), this->GetClientRect());
}

template <typename Base> void TKPRichTextControl<Base>::InternalPrint() {
    // The frame of any control; the memo's own lines are not printed.
    this->TKPCustomControl::InternalPrint();
    const TRect r = this->CalcPrintClientRect();
    PrepareParser();
    // PaintTo lays the document out again if the width of r differs from the client width
    // PrepareParser used, so line breaks follow the printed rectangle.
    FParser->PaintTo(BeginContentGroup(*this), r);
}

// The member definitions live in this source file, so a further Base needs its instantiation here
// and a matching extern declaration in the header, or linking fails.
template class TKPRichTextControl<TKPCustomMemo>;
template class TKPRichTextControl<TKPCustomDBMemo>;

// ---------------------------------------------------------------------------------------------
// TKPCustomRichText and TKPCustomDBRichText

TKPCustomRichText::~TKPCustomRichText() {
    // Called here because the object still has its own overrides and its document; both are gone
    // once the base destructors run.
    BeforeDestruction();
}

std::string TKPCustomRichText::InternalMakeCaption() {
    return GetLines()->GetText();
}

TKPCustomDBRichText::~TKPCustomDBRichText() {
    BeforeDestruction();
}

std::string TKPCustomDBRichText::EmptyCaptionText() const {
    return GetDataField().empty() ? GetName() : GetDataField();
}

// ---------------------------------------------------------------------------------------------
// Registration

void RegisterKPRichTextClasses() {
    // The static's initialiser runs once, so repeated calls register nothing twice. Inside it,
    // each custom class is registered before the class that names it as parent.
    static const bool done = [] {
        RegisterKPReportClasses();
        RegisterClass<TKPCustomRichText, TKPCustomMemo>("TKPCustomRichText");
        RegisterClass<TKPCustomDBRichText, TKPCustomDBMemo>("TKPCustomDBRichText");
        PublishMultiLine(RegisterClass<TKPRichText, TKPCustomRichText>("TKPRichText").Factory(),
                         PublishLines<TKPRichText>);
        PublishMultiLine(RegisterClass<TKPDBRichText, TKPCustomDBRichText>("TKPDBRichText").Factory(),
                         PublishDataSource<TKPDBRichText>);
        return true;
    }();
    (void)done;
}

} // namespace kp
