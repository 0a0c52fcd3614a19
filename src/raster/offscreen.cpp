#include "raster/offscreen.h"

#include <cstdlib>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QGuiApplication>

namespace nv::raster {

void EnsureGuiApplication() {
    if (QGuiApplication::instance()) return;
    // No window is ever shown: the offscreen platform needs no display and answers 96 dpi.
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt wants a private runtime folder and complains on stderr without one.
    if (qgetenv("XDG_RUNTIME_DIR").isEmpty()) {
        std::string dir = "/tmp/notavel-runtime-" + std::to_string(getuid());
        mkdir(dir.c_str(), 0700);
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(dir));
    }
    static int argc = 1;
    static char name[] = "notavel";
    static char* argv[] = {name, nullptr};
    // Never destroyed: among the static destructors at exit it would clear the font database
    // (application fonts included) after the storage that needs is gone.
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

} // namespace nv::raster
