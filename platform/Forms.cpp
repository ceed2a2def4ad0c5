// The application object over QApplication, which the graphics layer creates on first use.
#include "Forms.h"

#include "Graphics.h"
#include "Threads.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

namespace kp {

namespace {

std::string RunningProgramPath() {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

} // namespace

TApplication::TApplication() : TComponent(nullptr), FExeName(RunningProgramPath()) {
    FTitle = std::filesystem::path(FExeName).stem().string();
    // One place creates the Qt application, for graphics and windows alike; a host that made its
    // own keeps it. It is never deleted: see EnsureGuiApplication.
    EnsureGuiApplication();
}

TApplication::~TApplication() {
    BeforeDestruction();
}

void TApplication::ProcessMessages() {
    QCoreApplication::processEvents();
    CheckSynchronize();
}

void TApplication::Terminate() {
    FTerminated = true;
    // Ends an event loop the host runs through Qt, as the framework's quit message does.
    QCoreApplication::quit();
}

void TApplication::SetTitle(const std::string &value) {
    FTitle = value;
    // The display name is what window titles show; the application name keys settings paths.
    QGuiApplication::setApplicationDisplayName(QString::fromStdString(value));
}

void TApplication::ShowException(const std::string &Message) {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
        std::cerr << FTitle << ": " << Message << std::endl;
        return;
    }
    QMessageBox::critical(nullptr, QString::fromStdString(FTitle), QString::fromStdString(Message));
}

TApplication *Application() {
    // Constructed inside the holder's initialisation, so the holder is destroyed before the Qt
    // statics that the application's construction brought to life.
    static const std::unique_ptr<TApplication> instance = [] {
        if (!IsMainThread())
            throw EThread("The application must be created on the main thread");
        return std::make_unique<TApplication>();
    }();
    return instance.get();
}

} // namespace kp
