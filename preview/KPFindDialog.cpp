// The find dialog, built in code from its layout table.
#include "preview/KPFindDialog.h"

#include "foundation/KPConsts.h"
#include "platform/Dialogs.h"
#include "preview/KPDialogParts.h"

namespace kp {

TfrmKPFindDialog *frmKPFindDialog = nullptr;

// Creates the controls at fixed places in a client area of 367 by 94; the tab order runs from the
// edit through the two buttons and the check boxes to the direction. Enter triggers the find
// button and Esc the cancel button, as their default and cancel settings say.
TfrmKPFindDialog::TfrmKPFindDialog(TComponent *AOwner, int /*Dummy*/) : TForm(AOwner) {
    OnFind = nullptr;
    SetName("frmKPFindDialog");
    SetClientWidth(367);
    SetClientHeight(94);
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetBorderIcons({TBorderIcon::biSystemMenu});
    SetPosition(TPosition::poScreenCenter);
    SetColor(clBtnFace);
    SetCaption(LS_FindCaptionStr);
    OnDeactivate = [this](TObject *Sender) { FormDeactivate(Sender); };

    LabelTextToFind = AddLabel(this, this, "LabelTextToFind", LS_TextToFindStr + ":", 8, 16, 30, 13);
    EditTextToFind = AddControl<TEdit>(this, this, "EditTextToFind", 48, 12, 229, 21);
    EditTextToFind->SetTabOrder(0);
    LabelTextToFind->SetFocusControl(EditTextToFind);
    BitBtnFindNext = AddControl<TBitBtn>(this, this, "BitBtnFindNext", 284, 12, 75, 21);
    BitBtnFindNext->SetCaption(LS_FindNextStr);
    BitBtnFindNext->SetDefault(true);
    BitBtnFindNext->SetTabOrder(1);
    BitBtnFindNext->OnClick = [this](TObject *Sender) { BitBtnFindNextClick(Sender); };
    BitBtnCancel = AddControl<TBitBtn>(this, this, "BitBtnCancel", 284, 36, 75, 21);
    BitBtnCancel->SetCaption(LS_CancelStr);
    BitBtnCancel->SetCancel(true);
    BitBtnCancel->SetTabOrder(2);
    BitBtnCancel->OnClick = [this](TObject *Sender) { BitBtnCancelClick(Sender); };
    CheckBoxWholeWords = AddControl<TCheckBox>(this, this, "CheckBoxWholeWords", 8, 44, 133, 17);
    CheckBoxWholeWords->SetCaption(LS_WholeWordsStr);
    CheckBoxWholeWords->SetTabOrder(3);
    CheckBoxMatchCase = AddControl<TCheckBox>(this, this, "CheckBoxMatchCase", 8, 64, 193, 17);
    CheckBoxMatchCase->SetCaption(LS_MatchCaseStr);
    CheckBoxMatchCase->SetTabOrder(4);
    RadioGroupDirection = AddControl<TRadioGroup>(this, this, "RadioGroupDirection", 204, 36, 73, 49);
    RadioGroupDirection->SetCaption(" " + LS_DirectionCaptionStr + " ");
    RadioGroupDirection->GetItems()->Add(LS_DirectionUpStr);
    // The order of the two items matters: GetOptions and SetOptions take index 0 as up (backward)
    // and 1 as down. Down is preselected.
    RadioGroupDirection->GetItems()->Add(LS_DirectionDownStr);
    RadioGroupDirection->SetItemIndex(1);
    RadioGroupDirection->SetTabOrder(5);
    SetActiveControl(EditTextToFind);
}

// BeforeDestruction is called here, while this class's members still exist.
TfrmKPFindDialog::~TfrmKPFindDialog() {
    BeforeDestruction();
}

std::string TfrmKPFindDialog::GetTextValue() const {
    return EditTextToFind->GetText();
}

void TfrmKPFindDialog::SetTextValue(const std::string &Value) {
    EditTextToFind->SetText(Value);
}

// Builds the set afresh from the controls, which are the only place the options are kept. A
// direction index other than 0 counts as forward, even when nothing is chosen.
TKPFindOptions TfrmKPFindDialog::GetOptions() const {
    TKPFindOptions options;
    if (CheckBoxWholeWords->GetChecked())
        options.Include(TKPFindOption::foWholeWords);
    if (CheckBoxMatchCase->GetChecked())
        options.Include(TKPFindOption::foMatchCase);
    if (RadioGroupDirection->GetItemIndex() == 0)
        options.Include(TKPFindOption::foFindBackward);
    return options;
}

// The counterpart of GetOptions: an option missing from the set clears its check box, and without
// foFindBackward the direction goes to down. It only loads the controls and starts no search.
void TfrmKPFindDialog::SetOptions(TKPFindOptions Options) {
    CheckBoxWholeWords->SetChecked(Options.Contains(TKPFindOption::foWholeWords));
    CheckBoxMatchCase->SetChecked(Options.Contains(TKPFindOption::foMatchCase));
    RadioGroupDirection->SetItemIndex(Options.Contains(TKPFindOption::foFindBackward) ? 0 : 1);
}

// Found starts as false, so a missing handler or one that leaves it alone ends in the "not found"
// message. The busy pointer lives only in the inner block: it is restored before the message box
// opens, and also when the handler throws, in which case no message is shown.
void TfrmKPFindDialog::BitBtnFindNextClick(TObject * /*Sender*/) {
    bool found = false;
    if (OnFind) {
        // The pointer goes back to the default one, whatever it was before.
        const TBusyCursor busy(crDefault);
        OnFind(this, EditTextToFind->GetText(), GetOptions(), found);
    }
    if (!found)
        ShowMessage(LS_NotFoundStr);
}

void TfrmKPFindDialog::BitBtnCancelClick(TObject * /*Sender*/) {
    Close();
}

// Losing the activation closes the dialog the same way as the cancel button; text and options stay
// in the controls.
void TfrmKPFindDialog::FormDeactivate(TObject * /*Sender*/) {
    Close();
}

} // namespace kp
