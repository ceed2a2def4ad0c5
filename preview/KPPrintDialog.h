// The parameters of the next print job and the dialog that edits them. One process-wide
// TKPPrintParams, PrintParams(), carries the page range, the copies, the filter and the background
// flag from whoever starts a print (the report's print operation, the preview window's print
// button) to the filter run: the caller clears it, fills in the page count and orientation,
// optionally lets the user edit it in a TKPPrintDialog, and hands its range, filter and
// background flag to FilterPages. TKPPrintDialogSetup is the component a host drops on a form to
// set the defaults of PrintParams() at design time. User-interface thread only.
#pragma once

#include "filters/KPFilters.h"
#include "foundation/KPTypes.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "preview/KPDialogParts.h"

#include <string>

namespace kp {

enum class TKPPrintDialogOption {
    rpoPrintToFile,
    rpoPageNums,
    rpoSelection,
    rpoWarning,
    rpoHelp,
    rpoDisablePrintToFile,
    rpoDisableCopies,
    rpoDisablePrintInBackground
};
using TKPPrintDialogOptions = TSet<TKPPrintDialogOption>;
enum class TKPPrintRange { rprAllPages, rprSelection, rprPageNums };

// Bits 0, 1, 2, 3 and 5: print to file shown but disabled, page numbers, selection, warning.
inline constexpr TKPPrintDialogOptions DefaultPrintDialogOptions = TKPPrintDialogOptions::FromBits(47);

// The print filter (none: the spool filter) and the range come from TKPJobParams.
class TKPPrintParams : public TKPJobParams<TKPCustomPrintFilter> {
public:
    explicit TKPPrintParams(TComponent *AOwner);
    ~TKPPrintParams() override;

    // Starts a print road: the pages 1 to 9999, all of them, no file name or help context, and
    // the printer's current copies. Options, print to file, background, orientation and filter
    // stay.
    void Clear();
    // Gives the printer wrapper the copies (the print road without the dialog).
    void Apply();

    TKPPrintDialogOptions GetOptions() const { return FOptions; }
    void SetOptions(TKPPrintDialogOptions Value) { FOptions = Value; }
    TKPPrintRange GetPrintRange() const { return FPrintRange; }
    void SetPrintRange(TKPPrintRange Value) { FPrintRange = Value; }
    bool GetPrintToFile() const { return FPrintToFile; }
    void SetPrintToFile(bool Value) { FPrintToFile = Value; }
    bool GetPrintInBackground() const { return FPrintInBackground; }
    void SetPrintInBackground(bool Value) { FPrintInBackground = Value; }
    const std::string &GetFileName() const { return FFileName; }
    void SetFileName(const std::string &Value) { FFileName = Value; }
    TKPPageOrientation GetOrientation() const { return FOrientation; }
    void SetOrientation(TKPPageOrientation Value) { FOrientation = Value; }
    int GetCopies() const { return FCopies; }
    void SetCopies(int Value) { FCopies = Value; }

private:
    TKPPrintDialogOptions FOptions = DefaultPrintDialogOptions;
    TKPPrintRange FPrintRange = TKPPrintRange::rprAllPages;
    bool FPrintToFile = false;
    bool FPrintInBackground = false;
    std::string FFileName;
    TKPPageOrientation FOrientation = TKPPageOrientation::poPortrait;
    int FCopies = 0;
};

// The process-wide print parameters; null outside the library's lifetime.
TKPPrintParams *PrintParams();
// Start-up and shut-down of the unit (KPStartup runs them).
void StartKPPrintDialog();
void StopKPPrintDialog();

// The modal print dialog: printer, filter and its options, page range, copies, print to file and
// in background. Callers create it without owner, run Execute and free it.
class TKPPrintDialog : public TForm {
public:
    explicit TKPPrintDialog(TComponent *AOwner);
    ~TKPPrintDialog() override;

    // Loads the printers, the filters and the editors from PrintParams(), shows the dialog
    // modally and, on OK, writes the editors back and answers True. Otherwise nothing changes.
    bool Execute();

    void EditFromPageChange(TObject *Sender);
    void ComboBoxFiltersChange(TObject *Sender);

    TGroupBox *GroupBoxPrinter;
    TComboBox *ComboBoxPrinterNames;
    TLabel *LabelPrinterName;
    TGroupBox *GroupBoxPages;
    TGroupBox *GroupBoxCopies;
    TButton *ButtonOk;
    TButton *ButtonCancel;
    TRadioButton *RadioButtonPagesAll;
    TRadioButton *RadioButtonPagesInterval;
    TRadioButton *RadioButtonPagesSelect;
    TLabel *LabelFromPage;
    TEdit *EditFromPage;
    TLabel *LabelToPage;
    TEdit *EditToPage;
    TLabel *LabelCopies;
    TEdit *EditCopies;
    TCheckBox *CheckBoxPrintToFile;
    TComboBox *ComboBoxFilters;
    TLabel *LabelFilterName;
    TLabel *LabelOptions;
    TComboBox *ComboBoxOptions;
    TCheckBox *CheckBoxPrintInBackground;

private:
    void BuildPrinterGroup();
    void BuildPagesGroup();
    void BuildCopiesGroup();
    void LoadPrinters();
    void LoadFilters();
    void LoadEditors();
    void SaveEditors();

    TKPPageRangeEditors FRange;
};

// Sets the defaults of PrintParams() from a form: it holds nothing of its own.
class TKPPrintDialogSetup : public TComponent {
public:
    explicit TKPPrintDialogSetup(TComponent *AOwner);
    TKPPrintDialogOptions GetOptions() const;
    void SetOptions(TKPPrintDialogOptions Value);
    int GetCopies() const;
    void SetCopies(int Value);
    bool GetPrintInBackground() const;
    void SetPrintInBackground(bool Value);
    bool GetPrintToFile() const;
    void SetPrintToFile(bool Value);
    TKPCustomPrintFilter *GetFilter() const;
    void SetFilter(TKPCustomPrintFilter *Value);
};

void RegisterKPPrintDialogClasses();

} // namespace kp
