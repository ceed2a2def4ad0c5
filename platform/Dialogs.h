// Message boxes and file dialogs. ShowMessage shows a text to the user in a modal box; without a
// screen (the offscreen platform of command-line hosts and tests) it writes the text to the
// standard error stream instead of waiting for a click nobody can make. The open and save dialogs
// let the user choose a file; without a screen they answer "cancelled". A host or a test may take
// the messages and the file dialogs itself by installing a handler.
#pragma once

#include "Classes.h"

#include <functional>
#include <string>

namespace kp {

using TShowMessageHandler = std::function<void(const std::string &Msg)>;

void ShowMessage(const std::string &Msg);
// Installs Handler (an empty one restores the box) and returns the one before.
TShowMessageHandler SetShowMessageHandler(TShowMessageHandler Handler);

// The file dialogs. Filter lists "description|patterns" pairs separated by "|" (patterns
// separated by ";"); DefaultExt (without or with its dot) is added to a chosen name that has no
// extension.
class TOpenDialog : public TComponent {
public:
    explicit TOpenDialog(TComponent *AOwner);
    ~TOpenDialog() override;

    const std::string &GetFileName() const { return FFileName; }
    void SetFileName(const std::string &Value) { FFileName = Value; }
    const std::string &GetFilter() const { return FFilter; }
    void SetFilter(const std::string &Value) { FFilter = Value; }
    const std::string &GetDefaultExt() const { return FDefaultExt; }
    void SetDefaultExt(const std::string &Value) { FDefaultExt = Value; }
    // 1-based: the filter shown first.
    int GetFilterIndex() const { return FFilterIndex; }
    void SetFilterIndex(int Value) { FFilterIndex = Value; }
    const std::string &GetTitle() const { return FTitle; }
    void SetTitle(const std::string &Value) { FTitle = Value; }
    const std::string &GetInitialDir() const { return FInitialDir; }
    void SetInitialDir(const std::string &Value) { FInitialDir = Value; }
    // Shows the dialog modally; true when the user chose a file, which FileName then holds.
    virtual bool Execute();
    // Whether it asks for a file to write.
    virtual bool IsSaveDialog() const { return false; }

private:
    std::string FFileName;
    std::string FFilter;
    std::string FDefaultExt;
    int FFilterIndex = 1;
    std::string FTitle;
    std::string FInitialDir;
};

class TSaveDialog : public TOpenDialog {
public:
    using TOpenDialog::TOpenDialog;
    ~TSaveDialog() override;
    bool IsSaveDialog() const override { return true; }
};

// Stands in for the user of a file dialog: sets the dialog's FileName and answers whether a file
// was chosen.
using TFileDialogHandler = std::function<bool(TOpenDialog &Dialog)>;
// Installs Handler (an empty one restores the dialogs) and returns the one before.
TFileDialogHandler SetFileDialogHandler(TFileDialogHandler Handler);

void RegisterDialogsClasses();

} // namespace kp
