// The shared parts of the preview's dialogs.
#include "preview/KPDialogParts.h"

#include "platform/ScopeGuard.h"
#include "platform/SysUtils.h"

#include <charconv>

namespace kp {

// Builds the labels and buttons the preview's dialogs share and runs their page range choice.
// ShowRange loads a range code (0 all, 1 selection, 2 interval) and two page numbers into the
// controls, and ReadPages turns the controls back into pages through ChosenRange. CountText and
// CountOf convert the numbers on the way, with 0 standing for an empty edit.
void SetDialogFont(TControl *Control, int Height) {
    Control->GetFont()->SetName("MS Sans Serif");
    Control->GetFont()->SetHeight(Height);
    Control->GetFont()->SetStyle({});
}

TLabel *AddLabel(TComponent *Owner, TWinControl *Parent, const std::string &Name, const std::string &Caption,
                 int Left, int Top, int Width, int Height) {
    auto *label = Create<TLabel>(Owner);
    label->SetName(Name);
    label->SetParent(Parent);
    label->SetCaption(Caption);
    label->SetBounds(Left, Top, Width, Height);
    return label;
}

TButton *AddModalButton(TComponent *Owner, TWinControl *Parent, const std::string &Name,
                        const std::string &Caption, TModalResult Result, int Left, int Top, int TabOrder) {
    auto *button = AddControl<TButton>(Owner, Parent, Name, Left, Top, 75, 25);
    button->SetCaption(Caption);
    if (Result == mrOk)
        button->SetDefault(true);
    if (Result == mrCancel)
        button->SetCancel(true);
    button->SetModalResult(Result);
    button->SetTabOrder(TabOrder);
    return button;
}

std::string CountText(int Value) {
    return Value == 0 ? std::string() : IntToStr(Value);
}

int CountOf(const std::string &Text) {
    const std::string digits = Trim(Text);
    const char *first = digits.data();
    const char *last = first + digits.size();
    // from_chars accepts a minus sign but no plus, so the plus is stepped over here.
    if (first != last && *first == '+')
        ++first;
    int value = 0;
    const auto result = std::from_chars(first, last, value, 10);
    // The whole text must be one number: "12a" stops before the end and gives 0, as do an empty
    // text, a lone "+" and a value too large for int. "-5" passes as -5.
    return result.ec == std::errc() && result.ptr == last && first != last ? value : 0;
}

void TKPPageRangeEditors::ShowRange(int Range, int FromPage, int ToPage) {
    // PageTyped does nothing while Loading is set, so filling the edits cannot move the choice to
    // Interval.
    const TValueGuard loading(Loading, true);
    (Range == 1 ? Select : Range == 2 ? Interval : All)->SetChecked(true);
    From->SetText(CountText(FromPage));
    To->SetText(CountText(ToPage));
}

int TKPPageRangeEditors::ChosenRange() const {
    if (All->GetChecked())
        return 0;
    if (Select->GetChecked())
        return 1;
    // Also the answer when none of the three is checked.
    return 2;
}

void TKPPageRangeEditors::ReadPages(int MinPage, int MaxPage, int &FromPage, int &ToPage) const {
    switch (ChosenRange()) {
    case 0:
        FromPage = MinPage;
        ToPage = MaxPage;
        break;
    case 1:
        // One page serves as both ends, and the To edit is ignored. Typed pages are not held
        // within MinPage and MaxPage.
        FromPage = ToPage = CountOf(From->GetText());
        break;
    default:
        FromPage = CountOf(From->GetText());
        ToPage = CountOf(To->GetText());
        break;
    }
}

void TKPPageRangeEditors::PageTyped() const {
    if (!Loading && !Interval->GetChecked())
        Interval->SetChecked(true);
}

void TKPPageRangeEditors::EnableChoices(bool PageNumbers, bool Selection) const {
    Interval->SetEnabled(PageNumbers);
    From->SetEnabled(PageNumbers);
    To->SetEnabled(PageNumbers);
    // Runs after the enabling, because the colour is taken from the edit's enabled state.
    ColorByEnabled(From);
    ColorByEnabled(To);
    Select->SetEnabled(Selection);
}

void ColorByEnabled(TEdit *Edit) {
    Edit->SetColor(Edit->GetEnabled() ? clWindow : clBtnFace);
}

} // namespace kp
