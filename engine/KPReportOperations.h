// What a report does with its pages beyond preparing them: the options of its preview window, and
// the two unit routines that preview a page file through a report of their own. The operations
// themselves (preview, print, save, load) are members of TKPCustomReport, written in
// KPReportOperations.cpp; the expression hooks the report gives its parser are in
// KPReportExpressions.cpp.
#pragma once

#include "platform/Classes.h"
#include "platform/Forms.h"

#include <string>

namespace kp {

class TKPCustomReport;

enum class TKPPreviewOptionsDefaults { pdUseDefaults, pdIgnoreDefaults };

// The preview window of a report: with pdIgnoreDefaults these options, else the process-wide
// defaults of the preview window.
class TKPPreviewOptions : public TPersistent {
public:
    explicit TKPPreviewOptions(TKPCustomReport *Report);

    // Copies all nine options.
    void Assign(const TKPPreviewOptions *Source);
    TKPCustomReport *GetReport() const { return FReport; }

    TKPPreviewOptionsDefaults GetDefaults() const { return FDefaults; }
    void SetDefaults(TKPPreviewOptionsDefaults Value) { FDefaults = Value; }
    bool GetShowModal() const { return FShowModal; }
    void SetShowModal(bool Value) { FShowModal = Value; }
    TFormStyle GetFormStyle() const { return FFormStyle; }
    void SetFormStyle(TFormStyle Value) { FFormStyle = Value; }
    TPosition GetPosition() const { return FPosition; }
    void SetPosition(TPosition Value) { FPosition = Value; }
    TWindowState GetWindowState() const { return FWindowState; }
    void SetWindowState(TWindowState Value) { FWindowState = Value; }
    TBorderIcons GetBorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(TBorderIcons Value) { FBorderIcons = Value; }
    const std::string &GetHelpFile() const { return FHelpFile; }
    void SetHelpFile(const std::string &Value) { FHelpFile = Value; }
    int GetHelpContext() const { return FHelpContext; }
    void SetHelpContext(int Value) { FHelpContext = Value; }
    const std::string &GetCaption() const { return FCaption; }
    void SetCaption(const std::string &Value) { FCaption = Value; }
    // The stored test of Caption: written only when it is not the localized "Preview".
    bool IsCaption() const;

private:
    TKPCustomReport *FReport;
    TKPPreviewOptionsDefaults FDefaults = TKPPreviewOptionsDefaults::pdUseDefaults;
    bool FShowModal = false;
    TFormStyle FFormStyle = TFormStyle::fsNormal;
    TPosition FPosition = TPosition::poScreenCenter;
    TWindowState FWindowState = TWindowState::wsMaximized;
    TBorderIcons FBorderIcons{TBorderIcon::biSystemMenu, TBorderIcon::biMinimize, TBorderIcon::biMaximize};
    std::string FHelpFile;
    int FHelpContext = 0;
    std::string FCaption;
};

// Previews a page file: a report of its own loads it and shows the pages as they are. Raises
// "File not found" with the quoted name for a missing file; format errors come from the store.
void LoadReportFromFile(const std::string &FileName);
// Asks for a page file and previews it.
void LoadReportDialog();

void RegisterKPReportOperationsClasses();

} // namespace kp
