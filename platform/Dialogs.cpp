// Message boxes over QMessageBox, on the application's title.
#include "Dialogs.h"

#include "Forms.h"

#include <QGuiApplication>
#include <QMessageBox>

#include <iostream>
#include <utility>

namespace kp {

namespace {

TShowMessageHandler &Handler() {
    static TShowMessageHandler handler;
    return handler;
}

} // namespace

void ShowMessage(const std::string &Msg) {
    if (const TShowMessageHandler &handler = Handler()) {
        handler(Msg);
        return;
    }
    TApplication *application = Application();
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
        std::cerr << application->GetTitle() << ": " << Msg << std::endl;
        return;
    }
    QMessageBox::information(nullptr, QString::fromStdString(application->GetTitle()),
                             QString::fromStdString(Msg));
}

TShowMessageHandler SetShowMessageHandler(TShowMessageHandler NewHandler) {
    return std::exchange(Handler(), std::move(NewHandler));
}

} // namespace kp
