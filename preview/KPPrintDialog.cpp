// The print parameters and the print dialog, built in code from its layout table.
#include "preview/KPPrintDialog.h"

#include "foundation/KPConsts.h"
#include "foundation/KPPrinters.h"
#include "foundation/KPStartup.h"
#include "platform/TypInfo.h"

namespace kp {

// ---------------------------------------------------------------------------------------------
// TKPPrintParams

namespace {

// The one set of print parameters that the dialog and the setup component in this file both work
// on. It is constant-initialised, so it exists before any dynamic initialiser runs; the object
// inside is made by StartKPPrintDialog and freed by StopKPPrintDialog.
constinit TKPUnitObject<TKPPrintParams> Params;

} // namespace

TKPPrintParams::TKPPrintParams(TComponent *AOwner) : TKPJobParams(AOwner) {}

TKPPrintParams::~TKPPrintParams() {
    // Called from the body because the members of this class are still alive here; they are
    // destroyed as soon as the body ends.
    BeforeDestruction();
}

// Resets the job part first, then the fields added here. The copies are not reset to 1 but read
// from the printer: with the printer set to 3 copies, FCopies becomes 3.
void TKPPrintParams::Clear() {
    ClearJob();
    FPrintRange = TKPPrintRange::rprAllPages;
    FFileName.clear();
    FCopies = KPPrinter()->GetCopies();
}

// The opposite direction of Clear's last step: the stored number of copies goes to the printer. No
// other parameter is passed on here.
void TKPPrintParams::Apply() {
    KPPrinter()->SetCopies(FCopies);
}

// Only looks the object up: no factory is passed, so a call outside the span from
// StartKPPrintDialog to StopKPPrintDialog does not create one.
TKPPrintParams *PrintParams() {
    return Params.Peek();
}

void StartKPPrintDialog() {
    // Made without an owner, so no other component will free it; StopKPPrintDialog has to.
    Params.Get([] { return new TKPPrintParams(nullptr); });
}

void StopKPPrintDialog() {
    Params.Free();
}

// ---------------------------------------------------------------------------------------------
// TKPPrintDialog: layout

TKPPrintDialog::TKPPrintDialog(TComponent *AOwner) : TForm(AOwner) {
    SetName("KPPrintDialog");
    SetClientWidth(430);
    SetClientHeight(267);
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poScreenCenter);
    // The layout below is in fixed pixel positions that must fit together: the printer group ends
    // at 4 + 113 = 117, the lower groups start at 120 and end at 221, and the buttons stand at
    // 232. Both right-hand edges are at 421 (8 + 413 and 236 + 185) of the 430 available.
    SetScaled(false);
    SetColor(clBtnFace);
    SetDialogFont(this, -11);
    GetFont()->SetColor(clWindowText);
    SetCaption(LS_PrintStr);
    BuildPrinterGroup();
    BuildPagesGroup();
    BuildCopiesGroup();

    // The last argument carries on from the tab orders 0 to 2 that the three group boxes take, so
    // a further group would have to move both buttons along.
    ButtonOk = AddModalButton(this, this, "ButtonOk", LS_OkStr, mrOk, 260, 232, 3);
    ButtonCancel = AddModalButton(this, this, "ButtonCancel", LS_CancelStr, mrCancel, 344, 232, 4);
}

TKPPrintDialog::~TKPPrintDialog() {
    BeforeDestruction();
}

// The form is passed as the owner throughout, while the group box is the parent, so positions
// count from the group's corner. The printer list and the options list share a right edge: 68 +
// 329 and 308 + 89 both give 397.
void TKPPrintDialog::BuildPrinterGroup() {
    GroupBoxPrinter = AddControl<TGroupBox>(this, this, "GroupBoxPrinter", 8, 4, 413, 113);
    GroupBoxPrinter->SetCaption(" " + LS_PrinterStr + " ");
    GroupBoxPrinter->SetTabOrder(0);
    TGroupBox *group = GroupBoxPrinter;

    LabelPrinterName = AddLabel(this, group, "LabelPrinterName", LS_NameStr + ":", 12, 24, 31, 13);
    ComboBoxPrinterNames = AddControl<TComboBox>(this, group, "ComboBoxPrinterNames", 68, 20, 329, 21);
    ComboBoxPrinterNames->SetStyle(TComboBoxStyle::csDropDownList);
    ComboBoxPrinterNames->SetItemHeight(13);
    ComboBoxPrinterNames->SetTabOrder(0);

    LabelFilterName = AddLabel(this, group, "LabelFilterName", LS_UseFilterStr + ":", 12, 48, 47, 13);
    ComboBoxFilters = AddControl<TComboBox>(this, group, "ComboBoxFilters", 68, 44, 177, 21);
    ComboBoxFilters->SetStyle(TComboBoxStyle::csDropDownList);
    ComboBoxFilters->SetTabOrder(1);
    // Runs on the user's choice. LoadFilters calls the same method itself after filling the list,
    // so the options are also right when the dialog opens.
    ComboBoxFilters->OnChange = [this](TObject *Sender) { ComboBoxFiltersChange(Sender); };

    // Gets no caption here, since the text comes from the chosen filter. Its right edge, 264 + 40
    // = 304, leaves 4 pixels before ComboBoxOptions at 308.
    LabelOptions = AddControl<TLabel>(this, group, "LabelOptions", 264, 48, 40, 13);
    // Right-aligned, it keeps its right edge as its caption changes.
    LabelOptions->SetAlignment(TAlignment::taRightJustify);
    LabelOptions->SetBounds(264, 48, 40, 13);
    LabelOptions->SetVisible(false);
    ComboBoxOptions = AddControl<TComboBox>(this, group, "ComboBoxOptions", 308, 44, 89, 21);
    ComboBoxOptions->SetStyle(TComboBoxStyle::csDropDownList);
    ComboBoxOptions->SetItemHeight(13);
    ComboBoxOptions->SetTabOrder(2);
    // Label and list start hidden and are shown or hidden together by ComboBoxFiltersChange; the
    // list has no meaning without a filter that offers options.
    ComboBoxOptions->SetVisible(false);

    CheckBoxPrintToFile = AddControl<TCheckBox>(this, group, "CheckBoxPrintToFile", 12, 68, 325, 17);
    CheckBoxPrintToFile->SetCaption(LS_PrintToFileStr);
    CheckBoxPrintToFile->SetTabOrder(3);
    CheckBoxPrintInBackground =
        AddControl<TCheckBox>(this, group, "CheckBoxPrintInBackground", 12, 88, 325, 17);
    CheckBoxPrintInBackground->SetCaption(LS_PrintInBackgroundStr);
    CheckBoxPrintInBackground->SetTabOrder(4);
}

void TKPPrintDialog::BuildPagesGroup() {
    GroupBoxPages = AddControl<TGroupBox>(this, this, "GroupBoxPages", 8, 120, 217, 101);
    GroupBoxPages->SetCaption(" " + LS_PageRangeStr + " ");
    GroupBoxPages->SetTabOrder(1);
    TGroupBox *group = GroupBoxPages;

    LabelFromPage = AddLabel(this, group, "LabelFromPage", LS_RangeFromStr + ":", 72, 49, 15, 13);
    LabelToPage = AddLabel(this, group, "LabelToPage", LS_RangeToStr + ":", 140, 49, 18, 13);
    RadioButtonPagesAll = AddControl<TRadioButton>(this, group, "RadioButtonPagesAll", 12, 24, 113, 17);
    RadioButtonPagesAll->SetCaption(LS_AllStr);
    RadioButtonPagesAll->SetChecked(true);
    RadioButtonPagesAll->SetTabOrder(0);
    RadioButtonPagesAll->SetTabStop(true);
    RadioButtonPagesInterval =
        AddControl<TRadioButton>(this, group, "RadioButtonPagesInterval", 12, 48, 61, 17);
    RadioButtonPagesInterval->SetCaption(LS_PagesStr);
    RadioButtonPagesInterval->SetTabOrder(1);
    RadioButtonPagesSelect = AddControl<TRadioButton>(this, group, "RadioButtonPagesSelect", 12, 72, 73, 17);
    RadioButtonPagesSelect->SetCaption(LS_SelectionStr);
    RadioButtonPagesSelect->SetTabOrder(2);
    EditFromPage = AddControl<TEdit>(this, group, "EditFromPage", 92, 44, 41, 21);
    // Tab passes over both page boxes, although they hold a place in the tab order; a mouse click
    // still reaches them.
    EditFromPage->SetTabStop(false);
    EditFromPage->SetTabOrder(3);
    EditFromPage->OnChange = [this](TObject *Sender) { EditFromPageChange(Sender); };
    EditToPage = AddControl<TEdit>(this, group, "EditToPage", 164, 44, 41, 21);
    EditToPage->SetTabStop(false);
    EditToPage->SetTabOrder(4);
    // Both page boxes share one handler, because typing in either means the same to FRange.
    EditToPage->OnChange = [this](TObject *Sender) { EditFromPageChange(Sender); };
    // The initialiser is positional, and three of its entries are radio buttons and two are edits:
    // swapping two of the same type still compiles but makes FRange read the wrong control. From
    // here on the range controls are filled, enabled and read through FRange.
    FRange = {RadioButtonPagesAll, RadioButtonPagesInterval, RadioButtonPagesSelect, EditFromPage,
              EditToPage};
}

void TKPPrintDialog::BuildCopiesGroup() {
    GroupBoxCopies = AddControl<TGroupBox>(this, this, "GroupBoxCopies", 236, 120, 185, 101);
    GroupBoxCopies->SetCaption(" " + LS_CopiesStr + " ");
    GroupBoxCopies->SetTabOrder(2);
    LabelCopies = AddLabel(this, GroupBoxCopies, "LabelCopies", LS_NumberOfCopiesStr + ":", 12, 24, 89, 13);
    EditCopies = AddControl<TEdit>(this, GroupBoxCopies, "EditCopies", 108, 20, 49, 21);
    EditCopies->SetTabOrder(0);
}

// ---------------------------------------------------------------------------------------------
// TKPPrintDialog: running

bool TKPPrintDialog::Execute() {
    LoadPrinters();
    LoadFilters();
    LoadEditors();
    SetActiveControl(ComboBoxPrinterNames);
    if (ShowModal() != mrOk)
        return false;
    SaveEditors();
    return true;
}

// Adds exactly one entry per printer, in the printer's own order, because SaveEditors uses the
// list position as the printer index. Sorting the list or leaving an entry out would select the
// wrong printer.
void TKPPrintDialog::LoadPrinters() {
    TKPPrinterWrapper *printer = KPPrinter();
    ComboBoxPrinterNames->GetItems()->Clear();
    // Comes before the current name and the count are read, so that both belong to the refreshed
    // list.
    printer->Refresh();
    const std::string current = printer->GetPrinterName();
    // The first printer stays selected when the current name is not in the list. If the name
    // occurs twice, the later entry wins, as the loop runs on.
    int selected = 0;
    const int count = printer->Printers()->Count();
    for (int i = 0; i < count; ++i) {
        const std::string name = printer->GetPrinterNames(i);
        // Compares the bare name, before any port is added to the text shown.
        if (name == current)
            selected = i;
        const std::string port = printer->GetPrinterPorts(i);
        // The port is added only when it tells something new: "Office" on port "LPT1:" is listed
        // as both, joined by LS_AtStr, while an empty port or one equal to the name leaves just
        // "Office".
        ComboBoxPrinterNames->GetItems()->Add(
            !port.empty() && port != name ? name + " " + LS_AtStr + " " + port : name);
    }
    ComboBoxPrinterNames->SetItemIndex(selected);
}

void TKPPrintDialog::LoadFilters() {
    ListFilters(ComboBoxFilters, PrintParams()->GetFilter(), true);
    // A single entry leaves nothing to choose, so the list is disabled and takes the form's colour
    // to look it.
    if (ComboBoxFilters->GetItems()->Count() == 1) {
        ComboBoxFilters->SetEnabled(false);
        ComboBoxFilters->SetColor(GetColor());
    }
    ComboBoxFiltersChange(ComboBoxFilters);
}

void TKPPrintDialog::ComboBoxFiltersChange(TObject * /*Sender*/) {
    TKPCustomPrintFilter *filter = ChosenFilter<TKPCustomPrintFilter>(ComboBoxFilters);
    if (!filter || !filter->GetOptions()) {
        LabelOptions->SetVisible(false);
        ComboBoxOptions->SetVisible(false);
        return;
    }
    // Set before the label, list and index are read, so that a filter whose options depend on the
    // orientation answers for this job.
    filter->SetOrientation(PrintParams()->GetOrientation());
    LabelOptions->SetCaption(filter->GetOptionsLabel() + ":");
    ComboBoxOptions->GetItems()->Assign(filter->GetOptions());
    // Follows the filling of the list, since the index refers to the entries just assigned.
    ComboBoxOptions->SetItemIndex(filter->GetOptionIndex());
    LabelOptions->SetVisible(true);
    ComboBoxOptions->SetVisible(true);
}

// Shows the stored parameters and lets the options decide what can be changed. Values are loaded
// into disabled or hidden controls too, because SaveEditors reads them all back and would
// otherwise overwrite those parameters.
void TKPPrintDialog::LoadEditors() {
    const TKPPrintParams *params = PrintParams();
    const TKPPrintDialogOptions options = params->GetOptions();
    FRange.ShowRange(static_cast<int>(params->GetPrintRange()), params->GetFromPage(), params->GetToPage());
    EditCopies->SetText(CountText(params->GetCopies()));
    EditCopies->SetEnabled(!options.Contains(TKPPrintDialogOption::rpoDisableCopies));
    // Two separate options act here: one shows the box, the other greys it. With both set, the
    // user sees the stored tick but cannot change it.
    CheckBoxPrintToFile->SetVisible(options.Contains(TKPPrintDialogOption::rpoPrintToFile));
    CheckBoxPrintToFile->SetEnabled(!options.Contains(TKPPrintDialogOption::rpoDisablePrintToFile));
    CheckBoxPrintToFile->SetChecked(params->GetPrintToFile());
    CheckBoxPrintInBackground->SetEnabled(
        !options.Contains(TKPPrintDialogOption::rpoDisablePrintInBackground));
    CheckBoxPrintInBackground->SetChecked(params->GetPrintInBackground());
    FRange.EnableChoices(options.Contains(TKPPrintDialogOption::rpoPageNums),
                         options.Contains(TKPPrintDialogOption::rpoSelection));
    // A copy of the form's set, so the change takes effect only through SetBorderIcons below.
    TBorderIcons icons = GetBorderIcons();
    if (options.Contains(TKPPrintDialogOption::rpoHelp))
        icons.Include(TBorderIcon::biHelp);
    else
        icons.Exclude(TBorderIcon::biHelp);
    SetBorderIcons(icons);
    // Depends on the enabled state of the box, so it has to come after SetEnabled above.
    ColorByEnabled(EditCopies);
}

void TKPPrintDialog::EditFromPageChange(TObject * /*Sender*/) {
    FRange.PageTyped();
}

// Reached only after OK. Writes the controls to the parameters, and the printer, copies and filter
// option to the objects that use them.
void TKPPrintDialog::SaveEditors() {
    TKPPrintParams *params = PrintParams();
    // The number must mean the same as the one LoadEditors passed to ShowRange: the ordinal of a
    // TKPPrintRange.
    params->SetPrintRange(static_cast<TKPPrintRange>(FRange.ChosenRange()));
    FRange.SavePages(params);
    params->SetCopies(CountOf(EditCopies->GetText()));
    params->SetPrintToFile(CheckBoxPrintToFile->GetChecked());
    params->SetPrintInBackground(CheckBoxPrintInBackground->GetChecked());
    // An index below 0 means that no entry is selected, as with an empty list; the printer then
    // stays as it was.
    if (ComboBoxPrinterNames->GetItemIndex() >= 0)
        KPPrinter()->SetPrinterIndex(ComboBoxPrinterNames->GetItemIndex());
    TKPCustomPrintFilter *filter = ChosenFilter<TKPCustomPrintFilter>(ComboBoxFilters);
    params->SetFilter(filter);
    if (filter)
        filter->SetOptionIndex(ComboBoxOptions->GetItemIndex());
    // Done after the printer has been selected, so the count is set with the chosen printer
    // current.
    KPPrinter()->SetCopies(params->GetCopies());
}

// ---------------------------------------------------------------------------------------------
// TKPPrintDialogSetup

TKPPrintDialogSetup::TKPPrintDialogSetup(TComponent *AOwner) : TComponent(AOwner) {}

// The setup component stores nothing: its getters and setters work on the shared parameters, so
// several instances show the same values, including what the dialog saved. The last argument of
// each ReadParam matches the default registered for that property below; change the two together.
TKPPrintDialogOptions TKPPrintDialogSetup::GetOptions() const {
    return ReadParam(PrintParams(), &TKPPrintParams::GetOptions, DefaultPrintDialogOptions);
}

// A dialog already open does not follow the change, as LoadEditors reads the options once per
// Execute.
void TKPPrintDialogSetup::SetOptions(TKPPrintDialogOptions Value) {
    WriteParam(PrintParams(), &TKPPrintParams::SetOptions, Value);
}

int TKPPrintDialogSetup::GetCopies() const {
    return ReadParam(PrintParams(), &TKPPrintParams::GetCopies, 1);
}

// Changes the parameters; in this file the printer gets the number from Apply or SaveEditors.
void TKPPrintDialogSetup::SetCopies(int Value) {
    WriteParam(PrintParams(), &TKPPrintParams::SetCopies, Value);
}

bool TKPPrintDialogSetup::GetPrintInBackground() const {
    return ReadParam(PrintParams(), &TKPPrintParams::GetPrintInBackground, false);
}

void TKPPrintDialogSetup::SetPrintInBackground(bool Value) {
    WriteParam(PrintParams(), &TKPPrintParams::SetPrintInBackground, Value);
}

bool TKPPrintDialogSetup::GetPrintToFile() const {
    return ReadParam(PrintParams(), &TKPPrintParams::GetPrintToFile, false);
}

void TKPPrintDialogSetup::SetPrintToFile(bool Value) {
    WriteParam(PrintParams(), &TKPPrintParams::SetPrintToFile, Value);
}

TKPCustomPrintFilter *TKPPrintDialogSetup::GetFilter() const {
    return ReadParam(PrintParams(), &TKPPrintParams::GetFilter, nullptr);
}

// The next Execute passes this filter to ListFilters as the current one.
void TKPPrintDialogSetup::SetFilter(TKPCustomPrintFilter *Value) {
    WriteParam(PrintParams(), &TKPPrintParams::SetFilter, Value);
}

// ---------------------------------------------------------------------------------------------
// Published properties

void RegisterKPPrintDialogClasses() {
    // The static's initialiser does the registering, so it runs once however often the function is
    // called. Should it throw, the next call tries again.
    static const bool done = [] {
        RegisterKPFiltersClasses();
        RegisterFormsClasses();
        RegisterStdCtrlsClasses();
        // Names are matched to values by position, so both lists of names must follow the order of
        // their enumerators; a new option needs its name at the same place.
        RegisterEnum<TKPPrintDialogOption>("TKPPrintDialogOption",
                                           {"rpoPrintToFile", "rpoPageNums", "rpoSelection", "rpoWarning",
                                            "rpoHelp", "rpoDisablePrintToFile", "rpoDisableCopies",
                                            "rpoDisablePrintInBackground"});
        RegisterEnum<TKPPrintRange>("TKPPrintRange", {"rprAllPages", "rprSelection", "rprPageNums"});
        using P = TKPPrintParams;
        // Copies has the registered default 1, which is independent of Clear, where the number
        // comes from the printer.
        RegisterClass<P, TComponent>("TKPPrintParams")
            .Factory()
            .Int("MaxPage", &P::GetMaxPage, &P::SetMaxPage)
            .Int("ToPage", &P::GetToPage, &P::SetToPage)
            .Int("MinPage", &P::GetMinPage, &P::SetMinPage)
            .Int("FromPage", &P::GetFromPage, &P::SetFromPage)
            .Set("Options", &P::GetOptions, &P::SetOptions, DefaultPrintDialogOptions)
            .Enum("PrintRange", &P::GetPrintRange, &P::SetPrintRange)
            .Bool("PrintToFile", &P::GetPrintToFile, &P::SetPrintToFile)
            .Bool("PrintInBackground", &P::GetPrintInBackground, &P::SetPrintInBackground)
            .String("FileName", &P::GetFileName, &P::SetFileName)
            .Enum("Orientation", &P::GetOrientation, &P::SetOrientation, {"poPortrait", "poLandscape"})
            .TypeName("TKPPageOrientation")
            .Object("Filter", &P::GetFilter, &P::SetFilter)
            .Int("HelpContext", &P::GetHelpContext, &P::SetHelpContext)
            .Int("Copies", &P::GetCopies, &P::SetCopies, 1);
        using S = TKPPrintDialogSetup;
        // These five properties are views of the same values registered for TKPPrintParams above,
        // under the same names.
        RegisterClass<S, TComponent>("TKPPrintDialogSetup")
            .Factory()
            .Set("Options", &S::GetOptions, &S::SetOptions, DefaultPrintDialogOptions)
            .Int("Copies", &S::GetCopies, &S::SetCopies, 1)
            .Bool("PrintInBackground", &S::GetPrintInBackground, &S::SetPrintInBackground, false)
            .Bool("PrintToFile", &S::GetPrintToFile, &S::SetPrintToFile, false)
            .Object("Filter", &S::GetFilter, &S::SetFilter);
        // Registered without a factory or properties, unlike the two classes above; the
        // constructor builds its controls.
        RegisterClass<TKPPrintDialog, TForm>("TKPPrintDialog");
        return true;
    }();
    (void)done;
}

} // namespace kp
