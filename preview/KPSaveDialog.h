// The parameters of the next save and the dialog that edits them. One process-wide
// TKPSaveParams, SaveParams(), carries the file name, the format (a save filter, or none for the
// library's own page file), the page range and the background flag from the preview window's save
// button to the save itself; the report's SaveToFile reads its background flag. The caller clears
// it, sets the page count, proposes a file name and lets the user edit it all in a TKPSaveDialog.
// TKPSaveDialogSetup is the component a host drops on a form to set the defaults of SaveParams()
// at design time. User-interface thread only.
#pragma once

#include "filters/KPFilters.h"
#include "platform/Buttons.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "preview/KPDialogParts.h"

#include <string>

namespace kp {

enum class TKPSaveDialogOption { rsoDisableSaveInBackground };
using TKPSaveDialogOptions = TSet<TKPSaveDialogOption>;
enum class TKPSaveRange { rsrAllPages, rsrSelection, rsrPageNums };

// The save filter (none: the page file) and the range come from TKPJobParams.
class TKPSaveParams : public TKPJobParams<TKPCustomSaveFilter> {
public:
    explicit TKPSaveParams(TComponent *AOwner);
    ~TKPSaveParams() override;

    // Starts a save road: no file name, the pages 1 to 9999, all of them, no help context.
    // Options, background and filter stay.
    void Clear();

    const std::string &GetFileName() const { return FFileName; }
    void SetFileName(const std::string &Value) { FFileName = Value; }
    TKPSaveDialogOptions GetOptions() const { return FOptions; }
    void SetOptions(TKPSaveDialogOptions Value) { FOptions = Value; }
    TKPSaveRange GetSaveRange() const { return FSaveRange; }
    void SetSaveRange(TKPSaveRange Value) { FSaveRange = Value; }
    bool GetSaveInBackground() const { return FSaveInBackground; }
    void SetSaveInBackground(bool Value) { FSaveInBackground = Value; }

private:
    std::string FFileName;
    TKPSaveDialogOptions FOptions;
    TKPSaveRange FSaveRange = TKPSaveRange::rsrAllPages;
    bool FSaveInBackground = false;
};

// The process-wide save parameters; null outside the library's lifetime.
TKPSaveParams *SaveParams();
// Start-up and shut-down of the unit (KPStartup runs them).
void StartKPSaveDialog();
void StopKPSaveDialog();

// The modal save dialog: file name (with a "..." button to browse), format, page range and the
// background flag. Callers create it without owner, run Execute and free it.
class TKPSaveDialog : public TForm {
public:
    explicit TKPSaveDialog(TComponent *AOwner);
    ~TKPSaveDialog() override;

    // Loads the formats and the editors from SaveParams(), shows the dialog modally and, on OK,
    // writes the editors back and answers True. Otherwise nothing changes.
    bool Execute();

    void EditFromPageChange(TObject *Sender);
    void SpeedButtonLookupClick(TObject *Sender);

    TGroupBox *GroupBoxPages;
    TButton *ButtonSave;
    TButton *ButtonCancel;
    TRadioButton *RadioButtonPagesAll;
    TRadioButton *RadioButtonPagesInterval;
    TRadioButton *RadioButtonPagesSelect;
    TLabel *LabelFromPage;
    TEdit *EditFromPage;
    TLabel *LabelToPage;
    TEdit *EditToPage;
    TLabel *LabelFileName;
    TEdit *EditFileName;
    TLabel *LabelUseFilter;
    TComboBox *ComboBoxFilters;
    TSpeedButton *SpeedButtonLookup;
    TSaveDialog *SaveDialog;
    TCheckBox *CheckBoxSaveInBackground;

private:
    void BuildPagesGroup();
    void LoadFilters();
    void LoadEditors();
    void SaveEditors();

    TKPPageRangeEditors FRange;
};

// Sets the defaults of SaveParams() from a form: it holds nothing of its own.
class TKPSaveDialogSetup : public TComponent {
public:
    explicit TKPSaveDialogSetup(TComponent *AOwner);
    TKPSaveDialogOptions GetOptions() const;
    void SetOptions(TKPSaveDialogOptions Value);
    bool GetSaveInBackground() const;
    void SetSaveInBackground(bool Value);
    TKPCustomSaveFilter *GetFilter() const;
    void SetFilter(TKPCustomSaveFilter *Value);
};

void RegisterKPSaveDialogClasses();

} // namespace kp
