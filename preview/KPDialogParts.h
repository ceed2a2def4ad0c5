// What the preview's windows share as they build themselves in code: the dialog font, placing a
// control by its layout row, page numbers in edits, and the page-range group of the print and
// save dialogs (three choices and two page edits, loaded and read back the same way in both).
#pragma once

#include "platform/Forms.h"
#include "platform/StdCtrls.h"

#include <string>

namespace kp {

// "MS Sans Serif" of the given height, plain.
void SetDialogFont(TControl *Control, int Height);

// A new control of Owner, placed on Parent at the given bounds.
template <typename C>
C *AddControl(TComponent *Owner, TWinControl *Parent, const std::string &Name, int Left, int Top, int Width,
              int Height) {
    auto *control = Create<C>(Owner);
    control->SetName(Name);
    control->SetParent(Parent);
    control->SetBounds(Left, Top, Width, Height);
    return control;
}

// A new label of Owner with its caption, placed on Parent at the given bounds (an automatic size
// follows the caption from then on).
TLabel *AddLabel(TComponent *Owner, TWinControl *Parent, const std::string &Name, const std::string &Caption,
                 int Left, int Top, int Width, int Height);

// A page or copy count as an edit shows it: 0 as an empty text.
std::string CountText(int Value);
// The decimal integer in Text (blanks around it allowed); 0 for anything else.
int CountOf(const std::string &Text);

// The page range editors. The range values of both dialogs run all pages, selection, page
// numbers (0, 1, 2).
struct TKPPageRangeEditors {
    TRadioButton *All = nullptr;
    TRadioButton *Interval = nullptr;
    TRadioButton *Select = nullptr;
    TEdit *From = nullptr;
    TEdit *To = nullptr;

    void ShowRange(int Range, int FromPage, int ToPage);
    // The choice, tested in the order all pages, selection, page numbers.
    int ChosenRange() const;
    // The pages the choice gives: all pages MinPage to MaxPage, a selection the one page in the
    // first edit, page numbers both edits.
    void ReadPages(int MinPage, int MaxPage, int &FromPage, int &ToPage) const;
    // Typing a page number chooses the page numbers (not while the editors are loaded).
    void PageTyped() const;
    bool Loading = false;
};

// The edit's colour follows its enabled state: the window colour, or the face of a disabled one.
void ColorByEnabled(TEdit *Edit);

} // namespace kp
