// What the preview's windows share: the busy pointer and, as they build themselves in code, the
// dialog font, placing a control by its layout row, page numbers in edits, the filter box, and
// the page-range group of the print and save dialogs (three choices and two page edits, loaded
// and read back the same way in both).
#pragma once

#include "filters/KPFilters.h"
#include "foundation/KPConsts.h"
#include "foundation/KPPageFile.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"

#include <functional>
#include <string>

namespace kp {

// The page file's own format as file dialogs name it (its extension is PageFileExt).
inline constexpr const char *PageFileLabel = "TavrelReport";

// The hourglass pointer for the length of a scope, and then Restore (by default the pointer it
// found), however the scope ends.
class TBusyCursor {
public:
    explicit TBusyCursor(TCursor Restore = Screen()->GetCursor()) : FRestore(Restore) {
        Screen()->SetCursor(crHourGlass);
    }
    ~TBusyCursor() { Screen()->SetCursor(FRestore); }
    TBusyCursor(const TBusyCursor &) = delete;
    TBusyCursor &operator=(const TBusyCursor &) = delete;

private:
    TCursor FRestore;
};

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

// A dialog's closing button of Owner, 75 by 25 on Parent: the OK one (mrOk) answers Enter, the
// cancel one (mrCancel) Esc.
TButton *AddModalButton(TComponent *Owner, TWinControl *Parent, const std::string &Name,
                        const std::string &Caption, TModalResult Result, int Left, int Top, int TabOrder);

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
    // ReadPages into the print or save parameters' first and last page.
    template <typename P> void SavePages(P *Params) const {
        int from = 0;
        int to = 0;
        ReadPages(Params->GetMinPage(), Params->GetMaxPage(), from, to);
        Params->SetFromPage(from);
        Params->SetToPage(to);
    }
    // The page numbers choice and its edits, and the selection choice, enabled as the dialog
    // allows; the edits coloured to match.
    void EnableChoices(bool PageNumbers, bool Selection) const;
    // Typing a page number chooses the page numbers (not while the editors are loaded).
    void PageTyped() const;
    bool Loading = false;
};

// What the print and the save parameters share: the pages that exist and the range to put out,
// the caller's help context, and the filter (not owned; a filter that is freed leaves).
template <typename TFilter> class TKPJobParams : public TComponent {
public:
    using TComponent::TComponent;
    ~TKPJobParams() override { SetFilter(nullptr); }

    int GetMaxPage() const { return FMaxPage; }
    // A range that ended at the last page keeps ending at the last page.
    void SetMaxPage(int Value) {
        if (FToPage == FMaxPage)
            FToPage = Value;
        FMaxPage = Value;
    }
    int GetToPage() const { return FToPage; }
    void SetToPage(int Value) { FToPage = Value; }
    int GetMinPage() const { return FMinPage; }
    void SetMinPage(int Value) { FMinPage = Value; }
    int GetFromPage() const { return FFromPage; }
    void SetFromPage(int Value) { FFromPage = Value; }
    int GetHelpContext() const { return FHelpContext; }
    void SetHelpContext(int Value) { FHelpContext = Value; }
    TFilter *GetFilter() const { return FFilter; }
    void SetFilter(TFilter *Value) { SetReference(this, FFilter, Value); }

protected:
    // The start of every print or save road: pages 1 to 9999, no help context.
    void ClearJob() {
        FMinPage = 1;
        FMaxPage = 9999;
        FFromPage = 1;
        FToPage = 9999;
        FHelpContext = 0;
    }
    void Notification(TComponent *AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        ClearReference(FFilter, AComponent, Operation);
    }

private:
    int FMaxPage = 0;
    int FToPage = 0;
    int FMinPage = 0;
    int FFromPage = 0;
    int FHelpContext = 0;
    TFilter *FFilter = nullptr;
};

// The setup components read and write the process-wide parameters, which exist only while the
// library runs: without them a read gives Default and a write does nothing.
template <typename P, typename G, typename D> auto ReadParam(const P *Params, G Getter, D Default) {
    return Params ? std::invoke(Getter, Params) : Default;
}
template <typename P, typename S, typename V> void WriteParam(P *Params, S Setter, const V &Value) {
    if (Params)
        std::invoke(Setter, Params, Value);
}

// The edit's colour follows its enabled state: the window colour, or the face of a disabled one.
void ColorByEnabled(TEdit *Edit);

// Fills the filter box: the default item (no filter) first, then the active filters of the
// dialog's kind (with LabelledOnly, those with a display label); Current is chosen, else the
// default item.
template <typename TFilter> void ListFilters(TComboBox *Box, const TFilter *Current, bool LabelledOnly) {
    TStrings *items = Box->GetItems();
    items->Clear();
    items->AddObject(LS_DefaultStr, nullptr);
    int selected = 0;
    if (TList *filters = ActiveFilters())
        for (void *item : filters->Items()) {
            auto *filter = dynamic_cast<TFilter *>(static_cast<TKPCustomFilter *>(item));
            if (!filter)
                continue;
            const std::string label = filter->GetDisplayLabel();
            if (LabelledOnly && label.empty())
                continue;
            const int index = items->AddObject(label, filter);
            if (filter == Current)
                selected = index;
        }
    Box->SetItemIndex(selected);
}

// The filter of the box's chosen item; none for the default item or no choice.
template <typename TFilter> TFilter *ChosenFilter(TComboBox *Box) {
    const int index = Box->GetItemIndex();
    if (index < 0)
        return nullptr;
    return dynamic_cast<TFilter *>(Box->GetItems()->GetObject(index));
}

} // namespace kp
