// What a host does with a report's pages: preview them in the preview window or in its own page
// viewer, print them through the print dialog and a print filter, save them through a save filter
// or as a page file, and load a page file back. Each operation prepares the report first when it
// holds no pages (Preview, by default, always prepares anew). The report's preview options and the
// routines that preview a page file are here too.
#include "engine/KPReportOperations.h"

#include "engine/KPCustomReport.h"
#include "engine/KPReportProps.h"
#include "engine/KPReportRun.h"
#include "filters/KPFilters.h"
#include "filters/KPHTMLFilter.h"
#include "filters/KPPDFFilter.h"
#include "filters/KPRichFilter.h"
#include "filters/KPSpoolFilter.h"
#include "filters/KPXLSFilter.h"
#include "foundation/KPConsts.h"
#include "foundation/KPGraphicStorage.h"
#include "foundation/KPPageFile.h"
#include "foundation/KPPrinters.h"
#include "foundation/KPUtils.h"
#include "platform/ScopeGuard.h"
#include "platform/TypInfo.h"
#include "preview/KPPreview.h"
#include "preview/KPPreviewForm.h"
#include "preview/KPPrintDialog.h"
#include "preview/KPSaveDialog.h"

#include <climits>
#include <memory>

namespace kp {

// --- Preview options ---------------------------------------------------------------------------

TKPPreviewOptions::TKPPreviewOptions(TKPCustomReport *Report) : FReport(Report), FCaption(LS_PreviewStr) {}

// Copies the option values only: FReport stays as it is, so the target keeps serving its own
// report. A null source or the object itself changes nothing.
void TKPPreviewOptions::Assign(const TKPPreviewOptions *Source) {
    if (!Source || Source == this)
        return;
    FDefaults = Source->FDefaults;
    FShowModal = Source->FShowModal;
    FFormStyle = Source->FFormStyle;
    FPosition = Source->FPosition;
    FWindowState = Source->FWindowState;
    FBorderIcons = Source->FBorderIcons;
    FHelpFile = Source->FHelpFile;
    FHelpContext = Source->FHelpContext;
    FCaption = Source->FCaption;
}

// Serves as the Stored test of the Caption property in the registration below: true only once the
// caption differs from the standard text.
bool TKPPreviewOptions::IsCaption() const {
    return FCaption != LS_PreviewStr;
}

// --- Settings ----------------------------------------------------------------------------------

void TKPCustomReport::SetDefaultFilter(TKPCustomPrintFilter *Value) {
    SetReference(this, FDefaultFilter, Value);
}

// Copies into the options object the report already has. The caller's object is not kept, and null
// leaves the current options untouched.
void TKPCustomReport::SetPreviewOptions(TKPPreviewOptions *Value) {
    FPreviewOptions->Assign(Value);
}

// --- Preview -----------------------------------------------------------------------------------

bool TKPCustomReport::PreparePreview() {
    // Pages of a run still going on are not shown: the run would change them under the window.
    CheckNotRunning();
    if (IsDesigning() || FForcePrepare)
        Clear();
    FRun->ClosePreviewRequested = false;
    if (FDefaultFilter)
        PrintParams()->SetFilter(FDefaultFilter);
    return FReportState != TKPReportState::rsAbout || Prepare();
}

// The settings come as a whole either from this report's options or from the Default* values,
// never mixed. Modal can only add modality: Preview passes false, so with GetShowModal() true the
// window is still modal; PreviewModal passes true, which wins over a false option.
void TKPCustomReport::ShowPreviewWindow(bool Modal) {
    const TKPPreviewOptions &o = *FPreviewOptions;
    if (o.GetDefaults() == TKPPreviewOptionsDefaults::pdIgnoreDefaults)
        PreviewPagesWithOptions(FPages, Modal || o.GetShowModal(), o.GetFormStyle(), o.GetPosition(),
                                o.GetWindowState(), o.GetBorderIcons(), o.GetHelpFile(), o.GetHelpContext(),
                                o.GetCaption());
    else
        PreviewPagesWithOptions(FPages, Modal || DefaultShowModal, DefaultFormStyle, DefaultPosition,
                                DefaultWindowState, DefaultBorderIcons, DefaultHelpFile, DefaultHelpContext,
                                DefaultCaption);
}

bool TKPCustomReport::Preview(TKPPreview *APreview) {
    if (!PreparePreview())
        return false;
    // A viewer supplied by the host just receives the pages, and the preview options play no part.
    // Without one, the preview window opens.
    if (APreview)
        APreview->SetPages(FPages);
    else
        ShowPreviewWindow(false);
    return true;
}

bool TKPCustomReport::PreviewModal() {
    if (!PreparePreview())
        return false;
    ShowPreviewWindow(true);
    return true;
}

// --- Print -------------------------------------------------------------------------------------

void TKPCustomReport::PrintReport() {
    CheckNotRunning();
    const TKPPageSetup &setup = *FPageSetup;
    KPPrinter()->SetPaperSize(setup.GetPaperWidth(), setup.GetPaperHeight(),
                              setup.GetOrientation() == TKPPageOrientation::poLandscape,
                              setup.GetForceEmulation());
    TKPPrintParams &params = *PrintParams();
    if (FDefaultFilter)
        params.SetFilter(FDefaultFilter);
    params.Clear();
    params.SetFromPage(1);
    params.SetToPage(INT_MAX);
    if (FPrintDialog) {
        if (!ShowPrintDialog()) {
            FRun->Canceled = true;
            throw EAbort("");
        }
    } else {
        params.Apply();
    }
    if (FReportState == TKPReportState::rsAbout && !Prepare())
        return; // the preparation showed why
    TKPCustomFilter *filter = params.GetFilter();
    if (!filter)
        filter = SpoolFilter();
    filter->SetShowProgress(FShowProgress);
    FilterPages(FPages, filter, params.GetFromPage(), params.GetToPage(), params.GetPrintInBackground());
}

// Fills the shared print parameters first and then runs the dialog; the result tells PrintReport
// whether to go on.
bool TKPCustomReport::ShowPrintDialog() {
    TKPPrintParams &params = *PrintParams();
    params.SetHelpContext(GetHelpContext());
    if (GetHelpContext() != 0)
        params.SetOptions(params.GetOptions() + TKPPrintDialogOptions{TKPPrintDialogOption::rpoHelp});
    // The page count is final only in state rsReady. A report not yet prepared leaves the maximum
    // alone, since its pages do not exist yet.
    if (FReportState == TKPReportState::rsReady)
        params.SetMaxPage(FPages->GetPageCount());
    params.SetOrientation(FPageSetup->GetOrientation());
    const std::unique_ptr<TKPPrintDialog> dialog(Create<TKPPrintDialog>(nullptr));
    return dialog->Execute();
}

// --- Save and load -----------------------------------------------------------------------------

void TKPCustomReport::BeforeSave() {
    // The result of Prepare is not needed here: the save methods call CheckComplete next, which
    // judges by the state reached.
    if (FReportState == TKPReportState::rsAbout)
        Prepare();
}

namespace {

// A preparation that failed or was cancelled leaves an incomplete run (or none) in the store; the
// preparation has said why, and a file of it would pass for the report.
void CheckComplete(const TKPCustomReport &Report) {
    if (Report.GetReportState() != TKPReportState::rsReady)
        throw EAbort("");
}

} // namespace

namespace {

// The library's own save filter for the file's extension, made for one run where the host placed
// none; none for an extension no filter writes.
std::unique_ptr<TKPCustomSaveFilter> LibrarySaveFilter(const std::string &Ext) {
    const auto make = [](auto *filter) { return std::unique_ptr<TKPCustomSaveFilter>(filter); };
    std::unique_ptr<TKPCustomSaveFilter> filter;
    if (SameText(Ext, ".pdf"))
        filter = make(Create<TKPPDFFilter>(nullptr));
    else if (SameText(Ext, ".htm") || SameText(Ext, ".html"))
        filter = make(Create<TKPHTMLFilter>(nullptr));
    else if (SameText(Ext, ".xls"))
        filter = make(Create<TKPXLSFilter>(nullptr));
    else if (SameText(Ext, ".rtf"))
        filter = make(Create<TKPRichFilter>(nullptr));
    return filter;
}

} // namespace

void TKPCustomReport::SaveToFile(const std::string &FileName) {
    CheckNotRunning();
    // The format follows the name: a placed filter that claims the extension, else the library's
    // filter for it, else the page file for its own extension (or none); any other extension is
    // refused before anything prepares, so no file holds one format under another's name.
    const std::string ext = FormatFileExt(ExtractFileExt(ExtractFileName(FileName)));
    TKPCustomSaveFilter *filter = SaveFilterByFileName(FileName);
    std::unique_ptr<TKPCustomSaveFilter> own;
    if (!filter && !ext.empty() && !SameText(ext, PageFileExt)) {
        own = LibrarySaveFilter(ext);
        if (!own)
            throw Exception(GetName() + ": no filter saves \"" + ext + "\" files (\"" + FileName + "\")");
        own->SetShowProgress(FShowProgress);
        filter = own.get();
    }
    BeforeSave();
    CheckComplete(*this);
    if (filter) {
        filter->SetFileName(FileName);
        // A filter made for this run goes with it: it cannot be left to a worker thread.
        FilterPages(FPages, filter, 1, -1, !own && SaveParams()->GetSaveInBackground());
        return;
    }
    FPages->SaveToFile(FileName);
}

// With no file name to choose a filter by, a stream always receives the page-file form.
void TKPCustomReport::SaveToStream(TStream &Stream) {
    CheckNotRunning();
    BeforeSave();
    CheckComplete(*this);
    FPages->SaveToStream(Stream);
}

// AfterLoad runs only when reading succeeded: an exception from the page store leaves the report
// without the ready state set there.
void TKPCustomReport::LoadFromFile(const std::string &FileName) {
    Clear();
    FPages->LoadFromFile(FileName);
    AfterLoad();
}

void TKPCustomReport::LoadFromStream(TStream &Stream) {
    Clear();
    FPages->LoadFromStream(Stream);
    AfterLoad();
}

// Brings the report's own settings into line with the pages just read, so that printing them later
// sets up the printer with their paper and orientation.
void TKPCustomReport::AfterLoad() {
    FFirstPageNumber = FPages->GetFirstPageNumber();
    FTitle = FPages->GetTitle();
    const double width = FPages->GetPaperWidth();
    const double height = FPages->GetPaperHeight();
    FPageSetup->SetPaperSize(PaperSizeBySize(width, height));
    FPageSetup->SetOrientation(FPages->GetOrientation() == KPOrientationLandscape
                                   ? TKPPageOrientation::poLandscape
                                   : TKPPageOrientation::poPortrait);
    // Set after paper size and orientation, so the exact measures from the file have the last word
    // whatever those two setters do to them.
    FPageSetup->SetPaperWidth(width);
    FPageSetup->SetPaperHeight(height);
    // From here on printing and saving use the loaded pages instead of preparing the report.
    FReportState = TKPReportState::rsReady;
}

// --- Page-file preview -------------------------------------------------------------------------

void LoadReportFromFile(const std::string &FileName) {
    if (!FileExists(FileName))
        throw Exception(LS_FileNotFoundStr + " \"" + FileName + "\"");
    const TCursor cursor = Screen()->GetCursor();
    Screen()->SetCursor(crHourGlass);
    // Covers a failing load only. On success the guard is dismissed and the cursor restored by
    // hand before Preview, because a modal window would otherwise keep the hourglass until it
    // closed.
    ScopeExit restoreCursor([cursor] { Screen()->SetCursor(cursor); });
    // The preview window links the store, which outlives the report and its form.
    const std::unique_ptr<TCustomForm> form(Create<TCustomForm>(nullptr));
    // The form owns the report, so both go when this function returns.
    auto *report = Create<TKPCustomReport>(form.get());
    report->LoadFromFile(FileName);
    restoreCursor.Dismiss();
    Screen()->SetCursor(cursor);
    // Without this, PreparePreview would clear the pages just loaded whenever preparation is
    // forced.
    report->SetForcePrepare(false); // the loaded pages, as they are
    report->Preview();
}

void LoadReportDialog() {
    std::string name;
    if (ExecutePageFileDialog(name))
        LoadReportFromFile(name);
}

// --- Registration ------------------------------------------------------------------------------

void RegisterKPReportOperationsClasses() {
    // The static initializer runs once, so repeated calls register nothing twice. The enumeration
    // is registered before the class whose Defaults property uses it.
    static const bool done = [] {
        RegisterFormsClasses();
        RegisterEnum<TKPPreviewOptionsDefaults>("TKPPreviewOptionsDefaults",
                                                {"pdUseDefaults", "pdIgnoreDefaults"});
        using O = TKPPreviewOptions;
        RegisterClass<O, TPersistent>("TKPPreviewOptions")
            .Enum("WindowState", &O::GetWindowState, &O::SetWindowState, TWindowState::wsMaximized)
            .Enum("Position", &O::GetPosition, &O::SetPosition, TPosition::poScreenCenter)
            .Enum("FormStyle", &O::GetFormStyle, &O::SetFormStyle, TFormStyle::fsNormal)
            .Bool("ShowModal", &O::GetShowModal, &O::SetShowModal, false)
            .Set("BorderIcons", &O::GetBorderIcons, &O::SetBorderIcons,
                 TBorderIcons{TBorderIcon::biSystemMenu, TBorderIcon::biMinimize, TBorderIcon::biMaximize})
            .TypeName("TBorderIcons")
            .String("HelpFile", &O::GetHelpFile, &O::SetHelpFile)
            .Int("HelpContext", &O::GetHelpContext, &O::SetHelpContext, 0)
            .String("Caption", &O::GetCaption, &O::SetCaption)
            .Stored(&O::IsCaption)
            .Enum("Defaults", &O::GetDefaults, &O::SetDefaults, TKPPreviewOptionsDefaults::pdUseDefaults);
        return true;
    }();
    (void)done;
}

} // namespace kp
