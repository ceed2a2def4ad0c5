// The save parameters and the save dialog, built in code from its layout table.
#include "preview/KPSaveDialog.h"

#include "foundation/KPConsts.h"
#include "foundation/KPStartup.h"
#include "foundation/KPUtils.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"

namespace kp {

namespace {

// One parameter object serves the whole process. StartKPSaveDialog fills this holder,
// StopKPSaveDialog empties it, and the dialog and the setup component reach the object through
// SaveParams(). constinit makes the holder ready before any dynamic initializer runs, so it does
// not depend on the start order of other units.
constinit TKPUnitObject<TKPSaveParams> Params;

} // namespace

// ---------------------------------------------------------------------------------------------
// TKPSaveParams

TKPSaveParams::TKPSaveParams(TComponent *AOwner) : TKPJobParams(AOwner) {}

TKPSaveParams::~TKPSaveParams() {
    // Called while FFileName and the other members of this class are still alive; by the time a
    // base destructor runs they are gone.
    BeforeDestruction();
}

// FOptions, FSaveInBackground and the filter are left alone on purpose: TKPSaveDialogSetup writes
// a host's defaults straight into this object, and a reset here would lose them at the first save.
void TKPSaveParams::Clear() {
    ClearJob();
    FFileName.clear();
    FSaveRange = TKPSaveRange::rsrAllPages;
}

// The dialog uses the result without a check, so it may only run between StartKPSaveDialog and
// StopKPSaveDialog.
TKPSaveParams *SaveParams() {
    return Params.Peek();
}

void StartKPSaveDialog() {
    // The object gets no owner, so no component frees it; StopKPSaveDialog ends its life.
    Params.Get([] { return new TKPSaveParams(nullptr); });
}

void StopKPSaveDialog() {
    Params.Free();
}

// ---------------------------------------------------------------------------------------------
// TKPSaveDialog: layout

TKPSaveDialog::TKPSaveDialog(TComponent *AOwner) : TForm(AOwner) {
    SetName("KPSaveDialog");
    SetClientWidth(391);
    SetClientHeight(244);
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poScreenCenter);
    SetColor(clBtnFace);
    SetDialogFont(this, 11);
    SetCaption(LS_SaveStr);

    LabelFileName = AddLabel(this, this, "LabelFileName", LS_FileNameStr + ":", 12, 16, 84, 13);
    EditFileName = AddControl<TEdit>(this, this, "EditFileName", 108, 12, 249, 21);
    EditFileName->SetTabOrder(0);
    // The button joins the edit: that one ends at 108 + 249 = 357, this one starts at 356, with
    // the same top and height. A speed button takes no focus and so has no place in the tab order,
    // which runs from 0 at the file name to 5 at Cancel.
    SpeedButtonLookup = AddControl<TSpeedButton>(this, this, "SpeedButtonLookup", 356, 12, 21, 21);
    SpeedButtonLookup->SetCaption("...");
    SpeedButtonLookup->OnClick = [this](TObject *Sender) { SpeedButtonLookupClick(Sender); };
    LabelUseFilter = AddLabel(this, this, "LabelUseFilter", LS_UseFilterStr + ":", 12, 44, 86, 13);
    ComboBoxFilters = AddControl<TComboBox>(this, this, "ComboBoxFilters", 108, 40, 177, 21);
    // A pure drop-down list takes no typed text, so the choice is one of the entries LoadFilters
    // put there.
    ComboBoxFilters->SetStyle(TComboBoxStyle::csDropDownList);
    ComboBoxFilters->SetItemHeight(13);
    ComboBoxFilters->SetTabOrder(1);
    BuildPagesGroup();
    CheckBoxSaveInBackground =
        AddControl<TCheckBox>(this, this, "CheckBoxSaveInBackground", 12, 172, 365, 17);
    CheckBoxSaveInBackground->SetCaption(LS_SaveInBackground);
    CheckBoxSaveInBackground->SetTabOrder(3);
    // The modal results are what ShowModal hands back: Execute saves on mrOk and on nothing else.
    // The last arguments, 4 and 5, continue the tab order after the check box.
    ButtonSave = AddModalButton(this, this, "ButtonSave", LS_SaveStr, mrOk, 220, 204, 4);
    ButtonCancel = AddModalButton(this, this, "ButtonCancel", LS_CancelStr, mrCancel, 304, 204, 5);
    SaveDialog = Create<TSaveDialog>(this);
    SaveDialog->SetName("SaveDialog");
}

TKPSaveDialog::~TKPSaveDialog() {
    BeforeDestruction();
}

void TKPSaveDialog::BuildPagesGroup() {
    GroupBoxPages = AddControl<TGroupBox>(this, this, "GroupBoxPages", 12, 68, 365, 101);
    GroupBoxPages->SetCaption(" " + LS_PageRangeStr + " ");
    GroupBoxPages->SetTabOrder(2);
    // The controls below are placed in the group box, with positions counted from its corner, but
    // the form stays their owner.
    TGroupBox *group = GroupBoxPages;
    RadioButtonPagesAll = AddControl<TRadioButton>(this, group, "RadioButtonPagesAll", 8, 20, 113, 17);
    RadioButtonPagesAll->SetCaption(LS_AllStr);
    RadioButtonPagesAll->SetChecked(true);
    RadioButtonPagesAll->SetTabStop(true);
    RadioButtonPagesInterval =
        AddControl<TRadioButton>(this, group, "RadioButtonPagesInterval", 8, 44, 61, 17);
    RadioButtonPagesInterval->SetCaption(LS_PagesStr);
    RadioButtonPagesSelect = AddControl<TRadioButton>(this, group, "RadioButtonPagesSelect", 8, 68, 73, 17);
    RadioButtonPagesSelect->SetCaption(LS_SelectionStr);
    LabelFromPage = AddLabel(this, group, "LabelFromPage", LS_RangeFromStr + ":", 68, 45, 15, 13);
    EditFromPage = AddControl<TEdit>(this, group, "EditFromPage", 88, 44, 41, 21);
    // Tab passes over both page edits.
    EditFromPage->SetTabStop(false);
    // Both edits share one handler, which can ignore its Sender because FRange treats the two as a
    // pair.
    EditFromPage->OnChange = [this](TObject *Sender) { EditFromPageChange(Sender); };
    LabelToPage = AddLabel(this, group, "LabelToPage", LS_RangeToStr + ":", 136, 45, 18, 13);
    EditToPage = AddControl<TEdit>(this, group, "EditToPage", 160, 44, 41, 21);
    EditToPage->SetTabStop(false);
    EditToPage->OnChange = [this](TObject *Sender) { EditFromPageChange(Sender); };
    // Filled last, when all five controls exist. The change handlers above reach FRange only when
    // a page text changes, so nothing may set those texts before this point.
    FRange = {RadioButtonPagesAll, RadioButtonPagesInterval, RadioButtonPagesSelect, EditFromPage,
              EditToPage};
}

// ---------------------------------------------------------------------------------------------
// TKPSaveDialog: running

bool TKPSaveDialog::Execute() {
    LoadFilters();
    LoadEditors();
    SetActiveControl(EditFileName);
    // Loading only reads SaveParams(), and the first write to it is in SaveEditors. Cancelling or
    // closing the dialog therefore needs no undo.
    if (ShowModal() != mrOk)
        return false;
    SaveEditors();
    return true;
}

void TKPSaveDialog::LoadFilters() {
    ListFilters(ComboBoxFilters, SaveParams()->GetFilter(), false);
}

void TKPSaveDialog::LoadEditors() {
    const TKPSaveParams *params = SaveParams();
    // The range travels as a plain number: 0 all pages, 1 selection, 2 page numbers. The order of
    // TKPSaveRange must therefore stay in step with what FRange expects here and returns from
    // ChosenRange; TKPPrintRange has the same order.
    FRange.ShowRange(static_cast<int>(params->GetSaveRange()), params->GetFromPage(), params->GetToPage());
    EditFileName->SetText(params->GetFileName());
    CheckBoxSaveInBackground->SetChecked(params->GetSaveInBackground());
    // The option only greys the check box. The flag is still shown, and SaveEditors writes the
    // same value back.
    CheckBoxSaveInBackground->SetEnabled(
        !params->GetOptions().Contains(TKPSaveDialogOption::rsoDisableSaveInBackground));
    FRange.EnableChoices(true, false);
}

void TKPSaveDialog::EditFromPageChange(TObject * /*Sender*/) {
    FRange.PageTyped();
}

void TKPSaveDialog::SpeedButtonLookupClick(TObject * /*Sender*/) {
    // No filter stands for the library's own page file, so each value below falls back to the page
    // file's label or extension.
    const TKPCustomSaveFilter *filter = ChosenFilter<TKPCustomSaveFilter>(ComboBoxFilters);
    const std::string label = filter ? filter->GetDisplayLabel() : PageFileLabel;
    const std::string ext = filter ? FormatFileExt(filter->DefaultExt) : PageFileExt;
    SaveDialog->SetFilter(AddFileFilter("", label, ext));
    SaveDialog->SetDefaultExt(filter ? filter->DefaultExt : PageFileExt);
    // Browsing starts from the text now in the edit, which may differ from the name in
    // SaveParams().
    SaveDialog->SetFileName(EditFileName->GetText());
    // The chosen name goes into the edit only; it reaches SaveParams() when the user confirms this
    // dialog. Cancelling the file dialog keeps the typed name.
    if (SaveDialog->Execute())
        EditFileName->SetText(SaveDialog->GetFileName());
}

void TKPSaveDialog::SaveEditors() {
    TKPSaveParams *params = SaveParams();
    // Stored first, because the end of this method reads the name back to settle the filter.
    params->SetFileName(EditFileName->GetText());
    params->SetSaveRange(static_cast<TKPSaveRange>(FRange.ChosenRange()));
    FRange.SavePages(params);
    params->SetSaveInBackground(CheckBoxSaveInBackground->GetChecked());
    TKPCustomSaveFilter *filter = ChosenFilter<TKPCustomSaveFilter>(ComboBoxFilters);
    // Provisional: it stands when the name has no extension. With a filter whose DefaultExt is
    // "pdf", the name "report" becomes "report.pdf" and the filter stays, whereas "report.html"
    // keeps its name and has its filter looked up from ".html".
    params->SetFilter(filter);
    // The name decides: its extension picks the filter (or the page file), whatever the list says.
    const std::string &name = params->GetFileName();
    // Only the last part of the path is examined, so a dot in a folder name, as in "out.d/report",
    // does not count as an extension.
    if (!ExtractFileExt(ExtractFileName(name)).empty()) {
        params->SetFilter(SaveFilterByFileName(name));
        return;
    }
    // A bare "pdf" would run into the name: the extension is added with its dot.
    params->SetFileName(name + (filter ? FormatFileExt(filter->DefaultExt) : PageFileExt));
}

// ---------------------------------------------------------------------------------------------
// TKPSaveDialogSetup

TKPSaveDialogSetup::TKPSaveDialogSetup(TComponent *AOwner) : TComponent(AOwner) {}

TKPSaveDialogOptions TKPSaveDialogSetup::GetOptions() const {
    // The last argument is the fallback; the setup component stores no copy, so two of them in one
    // program read and write the same values.
    return ReadParam(SaveParams(), &TKPSaveParams::GetOptions, TKPSaveDialogOptions{});
}

void TKPSaveDialogSetup::SetOptions(TKPSaveDialogOptions Value) {
    WriteParam(SaveParams(), &TKPSaveParams::SetOptions, Value);
}

bool TKPSaveDialogSetup::GetSaveInBackground() const {
    return ReadParam(SaveParams(), &TKPSaveParams::GetSaveInBackground, false);
}

void TKPSaveDialogSetup::SetSaveInBackground(bool Value) {
    WriteParam(SaveParams(), &TKPSaveParams::SetSaveInBackground, Value);
}

TKPCustomSaveFilter *TKPSaveDialogSetup::GetFilter() const {
    return ReadParam(SaveParams(), &TKPSaveParams::GetFilter, nullptr);
}

void TKPSaveDialogSetup::SetFilter(TKPCustomSaveFilter *Value) {
    WriteParam(SaveParams(), &TKPSaveParams::SetFilter, Value);
}

// ---------------------------------------------------------------------------------------------
// Published properties

void RegisterKPSaveDialogClasses() {
    // The initializer of a local static runs once, so repeated calls register nothing twice. The
    // filter, form and dialog classes come first because the registrations below build on them.
    static const bool done = [] {
        RegisterKPFiltersClasses();
        RegisterFormsClasses();
        RegisterDialogsClasses();
        RegisterEnum<TKPSaveDialogOption>("TKPSaveDialogOption", {"rsoDisableSaveInBackground"});
        // The names are matched to the values by position, so this list must change together with
        // the enumeration.
        RegisterEnum<TKPSaveRange>("TKPSaveRange", {"rsrAllPages", "rsrSelection", "rsrPageNums"});
        using P = TKPSaveParams;
        RegisterClass<P, TComponent>("TKPSaveParams")
            .Factory()
            .String("FileName", &P::GetFileName, &P::SetFileName)
            .Int("MaxPage", &P::GetMaxPage, &P::SetMaxPage)
            .Int("ToPage", &P::GetToPage, &P::SetToPage)
            .Int("MinPage", &P::GetMinPage, &P::SetMinPage)
            .Int("FromPage", &P::GetFromPage, &P::SetFromPage)
            .Set("Options", &P::GetOptions, &P::SetOptions, TKPSaveDialogOptions{})
            .Enum("SaveRange", &P::GetSaveRange, &P::SetSaveRange)
            .Bool("SaveInBackground", &P::GetSaveInBackground, &P::SetSaveInBackground)
            .Object("Filter", &P::GetFilter, &P::SetFilter)
            .Int("HelpContext", &P::GetHelpContext, &P::SetHelpContext);
        using S = TKPSaveDialogSetup;
        RegisterClass<S, TComponent>("TKPSaveDialogSetup")
            .Factory()
            .Set("Options", &S::GetOptions, &S::SetOptions, TKPSaveDialogOptions{})
            .Bool("SaveInBackground", &S::GetSaveInBackground, &S::SetSaveInBackground)
            .Object("Filter", &S::GetFilter, &S::SetFilter);
        // Registered without a factory or properties: the constructor builds the layout in code
        // and callers create the dialog directly.
        RegisterClass<TKPSaveDialog, TForm>("TKPSaveDialog");
        return true;
    }();
    (void)done;
}

} // namespace kp
