// Message boxes over QMessageBox, on the application's title, and the file dialogs over
// QFileDialog.
#include "Dialogs.h"

#include "Forms.h"
#include "SysUtils.h"
#include "TypInfo.h"
#include "WidgetsQt.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

#include <iostream>
#include <utility>

namespace kp {

namespace {

// Holds the installed message handler; an empty function means none. Being a function-local
// static, it is constructed on first use, so a handler can be installed even during static
// initialisation.
TShowMessageHandler &Handler() {
    static TShowMessageHandler handler;
    return handler;
}

} // namespace

void ShowMessage(const std::string &Msg) {
    // The handler is tested before the platform, so an installed one gets the text with or without
    // a screen.
    if (const TShowMessageHandler &handler = Handler()) {
        handler(Msg);
        return;
    }
    TApplication *application = Application();
    if (HeadlessPlatform()) {
        std::cerr << application->GetTitle() << ": " << Msg << std::endl;
        return;
    }
    QMessageBox::information(nullptr, QString::fromStdString(application->GetTitle()),
                             QString::fromStdString(Msg));
}

TShowMessageHandler SetShowMessageHandler(TShowMessageHandler NewHandler) {
    return std::exchange(Handler(), std::move(NewHandler));
}

// ---------------------------------------------------------------------------------------------
// File dialogs

namespace {

// The same slot pattern for file dialogs, shared by Execute and SetFileDialogHandler.
TFileDialogHandler &FileHandler() {
    static TFileDialogHandler handler;
    return handler;
}

} // namespace

// A name that shows its patterns already ("All (*.*)") keeps them once.
QString QtFilterOf(const std::string &Filter) {
    // "Text|*.txt;*.log|All (*.*)|*.*" becomes "Text (*.txt *.log);;All (*.*)". A last part
    // without a partner is dropped, and an empty Filter gives an empty string.
    const QStringList parts = QString::fromStdString(Filter).split('|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = "(" + parts[i + 1].split(';').join(' ') + ")";
        const QString name = parts[i].trimmed();
        filters << (name.endsWith(patterns) ? name : name + " " + patterns);
    }
    return filters.join(";;");
}

TOpenDialog::TOpenDialog(TComponent *AOwner) : TComponent(AOwner) {}

TOpenDialog::~TOpenDialog() {
    BeforeDestruction();
}

TSaveDialog::~TSaveDialog() {
    // Runs while the object is still a TSaveDialog; once ~TOpenDialog starts, virtual calls no
    // longer reach this class. That destructor then makes the same call again.
    BeforeDestruction();
}

bool TOpenDialog::Execute() {
    // The handler's answer is final: FFileName stays as the handler left it, and DefaultExt is not
    // added.
    if (const TFileDialogHandler &handler = FileHandler())
        return handler(*this);
    WidgetsNeeded();
    if (HeadlessPlatform())
        return false;
    const QString title = QString::fromStdString(FTitle);
    // A name already set wins over FInitialDir, so after a successful choice the next Execute
    // starts from that file.
    const QString start = QString::fromStdString(FFileName.empty() ? FInitialDir : FFileName);
    const QString filter = QtFilterOf(FFilter);
    const QStringList filters = filter.split(";;");
    // FFilterIndex 2 picks filters[1]; an index outside the list leaves the preselection empty.
    QString selected =
        FFilterIndex >= 1 && FFilterIndex <= filters.size() ? filters[FFilterIndex - 1] : QString();
    const QString chosen = IsSaveDialog()
                               ? QFileDialog::getSaveFileName(nullptr, title, start, filter, &selected)
                               : QFileDialog::getOpenFileName(nullptr, title, start, filter, &selected);
    // Cancelling returns before FFileName is assigned, so the earlier name survives.
    if (chosen.isEmpty())
        return false;
    std::string name = chosen.toStdString();
    // With DefaultExt "txt" or ".txt", "report" becomes "report.txt", while "report.log" stays as
    // it is. The extension is looked for in the file name alone, so a dot in a directory name does
    // not count.
    if (!FDefaultExt.empty() && ExtractFileExt(ExtractFileName(name)).empty())
        name += FDefaultExt.front() == '.' ? FDefaultExt : "." + FDefaultExt;
    FFileName = name;
    return true;
}

TFileDialogHandler SetFileDialogHandler(TFileDialogHandler NewHandler) {
    return std::exchange(FileHandler(), std::move(NewHandler));
}

void RegisterDialogsClasses() {
    // The static's initialiser runs once, so repeated calls register nothing more.
    static const bool done = [] {
        RegisterClass<TOpenDialog, TComponent>("TOpenDialog")
            .Factory()
            .String("FileName", &TOpenDialog::GetFileName, &TOpenDialog::SetFileName)
            .String("Filter", &TOpenDialog::GetFilter, &TOpenDialog::SetFilter)
            .String("DefaultExt", &TOpenDialog::GetDefaultExt, &TOpenDialog::SetDefaultExt)
            .String("Title", &TOpenDialog::GetTitle, &TOpenDialog::SetTitle)
            .String("InitialDir", &TOpenDialog::GetInitialDir, &TOpenDialog::SetInitialDir);
        RegisterClass<TSaveDialog, TOpenDialog>("TSaveDialog").Factory();
        return true;
    }();
    (void)done;
}

} // namespace kp
