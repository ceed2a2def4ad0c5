// The find dialog of the preview window: a small modeless window where the user types a text to
// find in the previewed pages, with whole words, case and direction. It searches nothing itself:
// its find button hands the text and options to OnFind and says "not found" in a message box when
// the handler found nothing. It closes (hides) when it loses the activation or on its cancel
// button; the preview window keeps it and shows it again. User-interface thread only.
#pragma once

#include "platform/Buttons.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"

#include <functional>
#include <string>

namespace kp {

enum class TKPFindOption { foWholeWords, foMatchCase, foFindBackward };
using TKPFindOptions = TSet<TKPFindOption>;
using TKPOnFindEvent =
    std::function<void(TObject *Sender, const std::string &Text, TKPFindOptions Options, bool &Found)>;

class TfrmKPFindDialog : public TForm {
public:
    // The form's create-new constructor: no form resource, Dummy unused.
    TfrmKPFindDialog(TComponent *AOwner, int Dummy);
    ~TfrmKPFindDialog() override;

    std::string GetTextValue() const;
    void SetTextValue(const std::string &Value);
    TKPFindOptions GetOptions() const;
    void SetOptions(TKPFindOptions Options);

    void BitBtnFindNextClick(TObject *Sender);
    void BitBtnCancelClick(TObject *Sender);
    void FormDeactivate(TObject *Sender);

    TLabel *LabelTextToFind;
    TEdit *EditTextToFind;
    TBitBtn *BitBtnFindNext;
    TBitBtn *BitBtnCancel;
    TCheckBox *CheckBoxWholeWords;
    TCheckBox *CheckBoxMatchCase;
    TRadioGroup *RadioGroupDirection;

    TKPOnFindEvent OnFind;
};

// A form variable for hosts; nothing in the library assigns or reads it.
extern TfrmKPFindDialog *frmKPFindDialog;

} // namespace kp
