// The preview window and what opens it. TKPPreviewForm shows a page store in one or two page
// viewers below a toolbar: paging, zoom, search, the object-selection mode, a split view, the
// printer set-up, printing through the print dialog, saving through the save dialog and sending
// through a host event. It is opened by the preview routines below, which hand it the store and
// the window options, and it frees itself when closed. The process-wide defaults of the window
// live here too, with TKPPreviewSetup, the one component by which a host sets them and hooks the
// print, save and send buttons. User-interface thread only.
#pragma once

#include "foundation/KPGraphicStorage.h"
#include "platform/Buttons.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "preview/KPFindDialog.h"
#include "preview/KPPreview.h"

#include <functional>
#include <string>
#include <vector>

namespace kp {

enum class TKPPreviewFormButtons { pbPrint, pbSave, pbSend };
using TKPPreviewFormButtonsSet = TSet<TKPPreviewFormButtons>;
enum class TKPPreviewEditOptions {
    eoCanReposition,
    eoCanResizeItems,
    eoCanEditText,
    eoCanDeleteItems,
    eoCanPointOut
};
using TKPPreviewEditOptionsSet = TSet<TKPPreviewEditOptions>;

// DefaultZoomFactor's values that name a way to fit the pages rather than a percentage.
inline constexpr double zfFullWidth = -1;
inline constexpr double zfFullPage = -2;
inline constexpr double zfMultiplePages = -3;

// The defaults of windows opened with them. Every closing preview window writes its state and
// bounds back; DefaultZoomFactor is a percentage above 0, or one of the fits above.
extern TWindowState DefaultWindowState;
extern TFormStyle DefaultFormStyle;
extern bool DefaultShowModal;
extern TPosition DefaultPosition;
extern TBorderIcons DefaultBorderIcons;
extern std::string DefaultHelpFile;
extern int DefaultHelpContext;
extern std::string DefaultCaption;
extern double DefaultZoomFactor;
// False when a preview window opens; True once its print button has handed pages to a filter.
extern bool SentToPrinter;
extern TRect DefaultWindowBounds;

class TKPPreviewSetup;

class TKPPreviewForm : public TForm {
public:
    explicit TKPPreviewForm(TComponent *AOwner);
    ~TKPPreviewForm() override;

    // The viewer at the current index; setting one makes it current (and active).
    TKPPreview *GetPreview() const;
    void SetPreview(TKPPreview *Viewer);
    int GetPreviewCount() const { return static_cast<int>(FPreviews.size()); }
    TKPPreview *GetPreviews(int Index) const; // raises EListError when out of range
    TfrmKPFindDialog *GetFindDialog() const { return FFindDialog; }

    void NewPreview();
    void ReleasePreview();
    void OrganizePreviews();
    // Puts "&" before the first unused letter or digit of each speed button's caption.
    void CreateShortCuts();
    void RefreshZoom();
    void RefreshPageNo();

    void ComboBoxZoomChange(TObject *Sender);
    void EditPageNoChange(TObject *Sender);
    void SpeedButtonZoomUpClick(TObject *Sender);
    void SpeedButtonZoomDownClick(TObject *Sender);
    void SpeedButtonViewsClick(TObject *Sender);
    void SpeedButtonEditClick(TObject *Sender);
    void SpeedButtonPrintClick(TObject *Sender);
    void SpeedButtonSaveClick(TObject *Sender);
    void SpeedButtonSendClick(TObject *Sender);
    void SpeedButtonSetupClick(TObject *Sender);
    void TimerRepeatTimer(TObject *Sender);
    void FormKeyDown(TObject *Sender, uint16_t &Key, TShiftState Shift);
    void ShowFindDialog();

    TTimer *TimerRepeat;
    TPanel *PanelContainer;
    TPanel *PanelTools;
    TSpeedButton *SpeedButtonPrint;
    TSpeedButton *SpeedButtonSetup;
    TSpeedButton *SpeedButtonFirst;
    TSpeedButton *SpeedButtonPrior;
    TSpeedButton *SpeedButtonNext;
    TSpeedButton *SpeedButtonLast;
    TSpeedButton *SpeedButtonZoomDown;
    TSpeedButton *SpeedButtonZoomUp;
    TSpeedButton *SpeedButtonClose;
    TBevel *Bevel1;
    TBevel *Bevel2;
    TBevel *Bevel3;
    TBevel *Bevel4;
    TSpeedButton *SpeedButtonSave;
    TSpeedButton *SpeedButtonViews;
    TBevel *Bevel5;
    TPanel *PanelPages;
    TLabel *LabelPage;
    TLabel *LabelOf;
    TEdit *EditPageNo;
    TPanel *PanelZoom;
    TComboBox *ComboBoxZoom;
    TPanel *PanelPageCount;
    TPanel *PanelCredit;
    TSpeedButton *SpeedButtonCredit;
    TSpeedButton *SpeedButtonEdit;
    TBevel *Bevel6;
    TSpeedButton *SpeedButtonSend;

protected:
    void DoClose(TCloseAction &Action) override;

private:
    void BuildToolbar();
    void BuildPageBox();
    void BuildZoomBox();
    void EnableButtons();
    TSpeedButton *ToolButton(const std::string &Name, int Left, int Width, const std::string &Caption,
                             const std::string &Hint, const char *Glyph);
    TBevel *Separator(const std::string &Name, int Left);
    void ViewChanged(TObject *Sender);
    void RepeatMouseDown(TSpeedButton *Button, TMouseButton MouseButton);
    void StepPage(TSpeedButton *Button);
    void RestoreFocus(TControl *Remembered);
    // The print and save buttons' road: the setup's event Before, the Job on the current pages
    // (true when it put them out), the focus back however it ends, and the event After a job done.
    void RunJob(TNotifyEvent TKPPreviewSetup::*Before, TNotifyEvent TKPPreviewSetup::*After,
                const std::function<bool(TKPGraphicStorage *Pages)> &Job);
    void Find(TObject *Sender, const std::string &Text, TKPFindOptions Options, bool &Found);

    int FCurrentIndex = 0;
    std::vector<TKPPreview *> FPreviews;
    std::vector<TSplitter *> FSplitters;
    bool FZoomGuard = false;
    bool FPageGuard = false;
    TfrmKPFindDialog *FFindDialog = nullptr;
    TKPPreview *FCurrent = nullptr;
};

// The window's defaults and its print, save and send hooks. At run time one instance at most
// exists; in the designer any number.
class TKPPreviewSetup : public TComponent {
public:
    explicit TKPPreviewSetup(TComponent *AOwner);
    ~TKPPreviewSetup() override;
    // Registers the instance, or fails when one is registered already (not in the designer).
    void AfterConstruction() override;

    TWindowState GetWindowState() const { return DefaultWindowState; }
    void SetWindowState(TWindowState Value) { DefaultWindowState = Value; }
    TFormStyle GetFormStyle() const { return DefaultFormStyle; }
    void SetFormStyle(TFormStyle Value) { DefaultFormStyle = Value; }
    bool GetShowModal() const { return DefaultShowModal; }
    void SetShowModal(bool Value) { DefaultShowModal = Value; }
    TPosition GetPosition() const { return DefaultPosition; }
    void SetPosition(TPosition Value) { DefaultPosition = Value; }
    TBorderIcons GetBorderIcons() const { return DefaultBorderIcons; }
    void SetBorderIcons(TBorderIcons Value) { DefaultBorderIcons = Value; }
    const std::string &GetHelpFile() const { return DefaultHelpFile; }
    void SetHelpFile(const std::string &Value) { DefaultHelpFile = Value; }
    int GetHelpContext() const { return DefaultHelpContext; }
    void SetHelpContext(int Value) { DefaultHelpContext = Value; }
    const std::string &GetCaption() const { return DefaultCaption; }
    void SetCaption(const std::string &Value) { DefaultCaption = Value; }
    double GetZoomFactor() const { return DefaultZoomFactor; }
    void SetZoomFactor(double Value) { DefaultZoomFactor = Value; }
    bool IsZoomFactorStored() const { return DefaultZoomFactor != 100; }
    bool GetSentToPrinter() const { return SentToPrinter; }
    void SetSentToPrinter(bool Value) { SentToPrinter = Value; }
    TRect GetWindowBounds() const { return DefaultWindowBounds; }
    void SetWindowBounds(const TRect &Value) { DefaultWindowBounds = Value; }
    TKPPreviewFormButtonsSet GetEnabledButtons() const { return EnabledButtons; }
    void SetEnabledButtons(TKPPreviewFormButtonsSet Value) { EnabledButtons = Value; }
    TKPPreviewEditOptionsSet GetEditOptions() const { return EditOptions; }
    void SetEditOptions(TKPPreviewEditOptionsSet Value) { EditOptions = Value; }

    TNotifyEvent BeforePrint;
    TNotifyEvent AfterPrint;
    TNotifyEvent BeforeSave;
    TNotifyEvent AfterSave;
    TNotifyEvent BeforeSend;
    TNotifyEvent OnSend;
    TNotifyEvent AfterSend;
    TKPPreviewFormButtonsSet EnabledButtons{TKPPreviewFormButtons::pbPrint, TKPPreviewFormButtons::pbSave,
                                            TKPPreviewFormButtons::pbSend};
    TKPPreviewEditOptionsSet EditOptions;
};

// The registered setup instance, or none.
TKPPreviewSetup *PreviewSetup();

// Opens a preview window on Pages with these options (Caption empty keeps the window's own); with
// ShowModal it returns when the window closes, else at once.
void PreviewPagesWithOptions(TKPGraphicStorage *Pages, bool ShowModal, TFormStyle FormStyle,
                             TPosition Position, TWindowState WindowState, TBorderIcons BorderIcons,
                             const std::string &HelpFile, int HelpContext, const std::string &Caption);
// The same with the defaults.
void PreviewPages(TKPGraphicStorage *Pages);
// A new store, loaded from the page file (or stream), in a window with the defaults; the store
// goes with the window. A missing file fails before anything is made.
void PreviewFromFile(const std::string &FileName);
void PreviewFromStream(TStream &Stream);
// Asks for a page file and previews it.
void PreviewFromFileDialog();
// The page-file dialog of the routines that load one: True with the chosen name, False when the
// user cancelled.
bool ExecutePageFileDialog(std::string &FileName);

void RegisterKPPreviewFormClasses();

} // namespace kp
