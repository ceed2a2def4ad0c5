// The report: the outermost pager and skipper, the component a host binds to data and asks to
// prepare. Preparing walks the report's records, lets its bands, groups and sub-details print,
// turns every closed report surface into a page of the page store, numbers the pages and records
// the report-wide settings in the store. Reports chain through NextReport: the followers prepare
// into the first report's store, continue its page numbering and share its progress window and
// cancel state; each keeps its own data, bands and paper.
//
// The report's paper comes from its page setup (its size is the oriented sheet) and the selected
// printer's metrics (its unprintable margins; none without a printer).
#pragma once

#include "engine/KPSkipper.h"
#include "foundation/KPTypes.h"
#include "parser/KPParserTokens.h"
#include "platform/SysUtils.h"

#include <memory>
#include <new>
#include <string>

namespace kp {

class TKPCustomPrintFilter;
class TKPExpressionParser;
class TKPGraphicStorage;
class TKPPageSetup;
class TKPPreview;
class TKPPreviewOptions;
class TStream;
class TfrmKPFeedBack;
struct TKPReportRun;

class TKPCustomReport : public TKPCustomSkipper {
public:
    explicit TKPCustomReport(TComponent *AOwner);
    ~TKPCustomReport() override;
    void AfterConstruction() override;
    // Freeing a report in the middle of its own preparation (from a handler reached through the
    // progress window's message loop) is deferred: the run is canceled and the report freed once
    // it ends, so no frame of the run is left with a freed report.
    void operator delete(TKPCustomReport *Report, std::destroying_delete_t);

    // --- Preparation ---------------------------------------------------------------------
    // Prepares the report and its chain into the page store; True when the pages are complete.
    // Errors are shown in a message box and answer False. Refused (with an error) while the
    // report is already preparing.
    bool Prepare();
    // Empties the page store and returns to rsAbout; refused while preparing.
    void Clear();
    void Cancel();
    void ProgressCanceled(TObject *Sender, bool &CancelIt);
    void ReloadPrinter();
    void UpdateMacros();
    bool IsRunning() const;

    TKPReportState GetReportState() const { return FReportState; }
    bool GetCanceled() const;
    // The cancel of the chain, kept by its first report: every loop of every report stops at it.
    bool GetChainCanceled() const;
    TKPGraphicStorage *GetPages() const { return FPages; }
    TKPGraphicSurface *GetPageSurface() const { return FPageSurface.get(); }
    TDateTime GetPrepareTime() const { return FPrepareTime; }

    // --- Pages ---------------------------------------------------------------------------
    int GetFirstPageNumber() const { return FFirstPageNumber; }
    void SetFirstPageNumber(int Value) { FFirstPageNumber = Value; }
    // Pages closed so far in this run (on the first report of the chain); after the run, the
    // page chosen by SetPageIndex.
    int GetPageIndex() const { return FPageIndex; }
    void SetPageIndex(int Index);
    // The number of the page being written (while preparing) or chosen (after): the chain's.
    int GetPageNumber() const;
    void SetPageNumber(int Number) { SetPageIndex(Number - FFirstPageNumber); }
    int GetLastPageNumber() const;
    // A page of the store, lent (see TKPGraphicStorage::GetPages); none outside the numbers.
    TKPGraphicSurface *PageByNumber(int Number);
    TKPGraphicSurface *CurrentPage() { return PageByNumber(GetPageNumber()); }

    // --- Chain ---------------------------------------------------------------------------
    TKPCustomReport *GetNextReport() const { return FNextReport; }
    // Refuses a report whose chain leads back to this one.
    void SetNextReport(TKPCustomReport *Value);
    TKPCustomReport *GetPriorReport() const { return FPriorReport; }
    void SetPriorReport(TKPCustomReport *Value);

    // --- Progress (on the first report of the chain) -------------------------------------
    void CreateProgress();
    void SetProgressSize(int Count);
    void SetProgressPhase(const std::string &Text);
    void StepProgress();
    void DestroyProgress();
    TfrmKPFeedBack *GetProgressForm() const;

    // --- Paper geometry ------------------------------------------------------------------
    TKPPageSetup *GetPageSetup() const { return FPageSetup.get(); }
    void SetPageSetup(TKPPageSetup *Value); // copies
    TKPPrinterMetrics PrinterMetrics;
    // The printer's unprintable margins in pixels, turned with the page.
    TRect GetOrientedUnprintablePixels() const;
    // The printable area of the page.
    TRect GetOrientedUnprintableRect();
    bool GetAdjustableMargins() const { return FAdjustableMargins; }
    void SetAdjustableMargins(bool Value);
    TRect CalcMarginalPixels() override;
    void CalcSize(TPoint &Size) override;
    TRect CalcSizeRect() override;

    // --- Settings ------------------------------------------------------------------------
    bool GetShowDesigners() const { return FShowDesigners; }
    void SetShowDesigners(bool Value);
    bool GetShowTracks() const { return FShowTracks; }
    void SetShowTracks(bool Value);
    bool GetShowExplosion() const { return FShowExplosion; }
    void SetShowExplosion(bool Value);
    TKPPrintQuality GetPrintQuality() const { return FPrintQuality; }
    void SetPrintQuality(TKPPrintQuality Value);
    bool GetShowProgress() const { return FShowProgress; }
    void SetShowProgress(bool Value) { FShowProgress = Value; }
    bool GetPrintDialog() const { return FPrintDialog; }
    void SetPrintDialog(bool Value) { FPrintDialog = Value; }
    bool GetForcePrepare() const { return FForcePrepare; }
    void SetForcePrepare(bool Value) { FForcePrepare = Value; }
    const std::string &GetTitle() const { return FTitle; }
    void SetTitle(const std::string &Value) { FTitle = Value; }

    // --- Operations on the pages (KPReportOperations.cpp) ---------------------------------
    // Shows the pages in APreview, or in a preview window with the report's options (or the
    // window's defaults); a report being designed, or with ForcePrepare, is prepared anew, one
    // not prepared is prepared. False when the preparation was refused or failed.
    bool Preview(TKPPreview *APreview = nullptr);
    // The same in a modal window, whatever the options say.
    bool PreviewModal();
    // The print road, which the report's print step (Print) runs: paper and print parameters, the
    // print dialog with PrintDialog (cancelled: the silent abort), the preparation when needed and
    // the chosen pages through the chosen print filter (the spool filter when none).
    void PrintReport();
    void InternalPrint() override { PrintReport(); }
    bool ShowPrintDialog();
    // Saves the prepared pages (preparing first when needed) through the placed save filter that
    // claims the file's extension, else the library's filter for it (PDF, HTML, XLS, RTF), else
    // as a page file (its own extension, or none); other extensions raise an error. Pages of a
    // preparation that failed or was cancelled are not saved: the silent abort is raised instead.
    void SaveToFile(const std::string &FileName);
    void SaveToStream(TStream &Stream);
    // Loads a page file: the report is then ready with the file's pages and settings.
    void LoadFromFile(const std::string &FileName);
    void LoadFromStream(TStream &Stream);
    void BeforeSave();
    void AfterLoad();
    // Recorded only: an open preview window stays open.
    void ClosePreview();
    bool GetClosePreviewRequested() const;
    TKPCustomPrintFilter *GetDefaultFilter() const { return FDefaultFilter; }
    void SetDefaultFilter(TKPCustomPrintFilter *Value);
    TKPPreviewOptions *GetPreviewOptions() const { return FPreviewOptions.get(); }
    void SetPreviewOptions(TKPPreviewOptions *Value); // copies

    // --- Events and expressions ----------------------------------------------------------
    TNotifyEvent OnPageEnding;
    TNotifyEvent OnPageStarting;
    TKPBeforeTextEvent OnFilterText;
    void DoPageStarting();
    void DoPageEnding();
    // The report's text filter, run on every control's text before it prints.
    void DoFilterText(std::string &Text, bool &PrintIt);

    // --- Expressions (KPReportExpressions.cpp) -------------------------------------------
    TKPExpressionParser *GetExpressionParser() const { return FExpressionParser; }
    // Links the parser and gives it the report's five hooks (the old parser's are emptied).
    void SetExpressionParser(TKPExpressionParser *Value);
    // Evaluates Expression for Sender through the linked parser; Null without one. ParseSender
    // holds Sender meanwhile and gets its previous value back (nested evaluations). A parser
    // shared with other reports answers through this report's hooks for the evaluation.
    TVariant Parse(TObject *Sender, const std::string &Expression);
    TObject *ParseSender = nullptr; // the control whose expression is being evaluated

    // The hooks. Identifiers: a total's built-in aggregates, then fields of the data sources of
    // ParseSender and its parents. Parts of property paths: components of the owner by Name or
    // FriendlyName. Attributes: fields of data sets (and of data sources), report controls'
    // GetAttribute and SetAttribute, a font as its name and size.
    void ParserResource(TObject *Sender, const std::string &Identifier, const TVariant &Params,
                        TVariant &Result);
    void ParserTokener(TObject *Sender, std::string &Token, TKPParserTokenKind &Kind);
    void ParserFindAgregate(TObject *Sender, TPersistent *Owner, const std::string &Name,
                            TPersistent *&Agregate);
    void ParserGetAttribute(TObject *Sender, TPersistent *Owner, const std::string &Name, TVariant &Value);
    void ParserSetAttribute(TObject *Sender, TPersistent *Owner, const std::string &Name,
                            const TVariant &Value, bool &Handled);

    // --- Steps of the run ----------------------------------------------------------------
    void SurfaceBeginDraw() override;
    void SurfaceEndDraw() override;
    void SurfaceClosed() override;
    void InternalEndRun() override;
    void DataFirst() override;
    void DataNext() override;
    TKPGraphicSurface *FindParentSurface() override;

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;
    void DrawBackground(const TRect &Rect) override;
    void InternalPaintFinish() override;

private:
    bool RunPreparation();
    void ShowPrepareError(const std::string &Message) const;
    void ClearPages();
    void CheckNotRunning() const;
    // The steps of Preview and PreviewModal before the pages are shown; False when no pages.
    bool PreparePreview();
    void ShowPreviewWindow(bool Modal);
    // Whether the parser's hooks are this report's, and giving them to it or taking them back.
    bool OwnsParserHooks() const;
    void HookParser(TKPExpressionParser &Parser);
    void UnhookParser(TKPExpressionParser &Parser);
    // The run failed or stopped: closes every surface left open and restores the bounds the
    // open pagers pushed, so the next run starts clean.
    void AbandonSurfaces();
    // The number of reports from this one to the end of its chain.
    int ChainLength() const;
    bool ChainLeadsTo(const TKPCustomReport *From, const TKPCustomReport *Target) const;
    // Sets one side of a chain link (Mine) and the partner's other side (Theirs).
    void Link(TKPCustomReport *Value, TKPCustomReport *TKPCustomReport::*Mine,
              TKPCustomReport *TKPCustomReport::*Theirs);
    TKPCustomReport *Master() const;
    void RefreshAll();

    TKPGraphicStorage *FPages;
    std::unique_ptr<TKPGraphicSurface> FPageSurface;
    std::unique_ptr<TKPPageSetup> FPageSetup;
    std::unique_ptr<TKPPreviewOptions> FPreviewOptions;
    TKPCustomPrintFilter *FDefaultFilter = nullptr;
    TKPCustomReport *FNextReport = nullptr;
    TKPCustomReport *FPriorReport = nullptr;
    TKPExpressionParser *FExpressionParser = nullptr;
    TKPReportState FReportState = TKPReportState::rsAbout;
    TKPPrintQuality FPrintQuality = TKPPrintQuality::pqFullFeature;
    TDateTime FPrepareTime = 0;
    std::string FTitle;
    int FFirstPageNumber = 1;
    int FPageIndex = 0;
    bool FShowDesigners = true;
    bool FShowTracks = true;
    bool FShowExplosion = false;
    bool FShowProgress = true;
    bool FPrintDialog = true;
    bool FForcePrepare = true;
    bool FAdjustableMargins = false;
    std::unique_ptr<TKPReportRun> FRun;
};

class TKPReport : public TKPCustomReport {
public:
    using TKPCustomReport::TKPCustomReport;
};

void RegisterKPCustomReportClasses();

} // namespace kp
