// The application object over QApplication. Qt keeps a reference to argc and the argv array for
// the life of the application, so both live in static storage here.
#include "Forms.h"

#include "Threads.h"

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace kp {

namespace {

std::string RunningProgramPath() {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

bool IsUnset(const char *name) {
    const char *value = std::getenv(name);
    return !value || !*value;
}

// Without a display Qt would abort on start; the offscreen platform still measures fonts and
// paints images. An explicit choice of the host wins.
void ChooseQtPlatform() {
    if (IsUnset("QT_QPA_PLATFORM") && IsUnset("DISPLAY") && IsUnset("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
}

void CreateQtApplication(const std::string &exeName) {
    static std::string programName = exeName.empty() ? std::string("kplib") : exeName;
    static int argc = 1;
    static char *argv[] = {programName.data(), nullptr};
    ChooseQtPlatform();
    new QApplication(argc, argv); // deleted by ~TApplication
}

} // namespace

TApplication::TApplication() : TComponent(nullptr), FExeName(RunningProgramPath()) {
    FTitle = std::filesystem::path(FExeName).stem().string();
    // A host that made its own Qt application keeps it; this object only adopts it.
    if (!QCoreApplication::instance()) {
        CreateQtApplication(FExeName);
        FOwnsQtApplication = true;
    }
}

TApplication::~TApplication() {
    // The forms are widgets: they must go while the Qt application still exists.
    DestroyComponents();
    if (FOwnsQtApplication)
        delete QCoreApplication::instance();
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
