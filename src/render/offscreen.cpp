#include "render/offscreen.h"

#include <memory>

#include <QByteArray>
#include <QGuiApplication>

namespace nv::render {

void EnsureGuiApplication() {
    if (QGuiApplication::instance()) return;
    // No window is ever shown: the offscreen platform needs no display and answers 96 dpi.
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "notavel";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QGuiApplication> app = std::make_unique<QGuiApplication>(argc, argv);
}

} // namespace nv::render
