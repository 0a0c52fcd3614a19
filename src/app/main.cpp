// notavel: the editor. The first argument, when there is one, is a score to open.
#include <QMessageBox>
#include <QScreen>

#include "app/error_window.h"
#include "app/main_window.h"
#include "settings/settings_file.h"

int main(int argc, char** argv) {
    nv::NotavelApplication app(argc, argv);
    app.setApplicationName("Notavel 5");
    app.setDesktopFileName("notavel");

    nv::SettingsContext context;
    // The locale and screen sizes go into the context the settings file is read with.
    context.americanLocale = nv::IsAmericanLocale(nv::LocaleFromEnvironment());
    // Without a primary screen the context keeps its default sizes.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect work = screen->availableGeometry();
        QRect whole = screen->geometry();
        context.desktopWidth = work.width();
        context.desktopHeight = work.height();
        context.screenWidth = whole.width();
        context.screenHeight = whole.height();
    }
    nv::SettingsLocation location = nv::FindSettingsLocation(nv::SettingsLocationInputs::FromEnvironment());
    nv::SettingsFile file(location.iniPath(), context);
    nv::Settings settings = file.read();
    // A problem reading the settings is only reported: the program goes on with what was read.
    if (!file.readProblem().empty())
        QMessageBox::warning(nullptr, QStringLiteral("Notavel 5"),
                             QString::fromStdString(file.readProblem()));

    // mid(1) drops the program's own name, so the window gets only the user's arguments.
    nv::MainWindow window(file, settings, location, app.arguments().mid(1));
    window.show();
    return app.exec();
}
