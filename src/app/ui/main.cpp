// The pelvaro executable: start-up, event loop, shutdown.
#include "app/DisplayProbe.h"
#include "app/ui/ProgramLook.h"
#include "app/ui/QtUiServices.h"
#include "app/ui/Screenshots.h"
#include "app/ui/StartupSequence.h"
#include "app/ui/THauptFormular.h"
#include "base/AppInfo.h"
#include "base/ProgramLocale.h"
#include "base/ui/ProgramIcons.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QProcessEnvironment>
#include <QTextStream>
#include <QTimer>
#include <QTranslator>

#include <cstring>

using namespace pelvaro;
using namespace pelvaro::app;
using namespace pelvaro::app::ui;

namespace {

// A platform named on the command line, which Qt prefers to QT_QPA_PLATFORM.
QString platformArgument(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return QString::fromLocal8Bit(argv[i + 1]);
    return {};
}

// What the command line asks for.
struct CommandLine
{
    bool exitAfterStart = false;
    bool screenshots = false;
    QString screenshotDirectory;
    // Absolute: a file handed to a running instance is opened from its folder.
    QString startFile;
};

CommandLine parseCommandLine(const QApplication& application)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Pelvaro! – Web-Site-Anmeldung bei Suchdiensten"));
    parser.addHelpOption();
    const QCommandLineOption exitAfterStart(
        QStringLiteral("exit-after-start"),
        QStringLiteral("Startet normal und beendet sich, sobald das Hauptfenster bereit ist. "
                       "Meldungen gehen dabei auf die Standardfehlerausgabe und werden mit "
                       "ihrer Vorgabe beantwortet."));
    const QCommandLineOption screenshots(
        QStringLiteral("screenshots"),
        QStringLiteral("Speichert Bilder aller Seiten und Fenster im Ordner DIR und beendet sich."),
        QStringLiteral("DIR"));
    parser.addOption(exitAfterStart);
    parser.addOption(screenshots);
    parser.addPositionalArgument(
        QStringLiteral("datei"),
        QStringLiteral("Optional: eine Site-Info-Datei (.sit) oder Auswahldatei (.suc) zum "
                       "Öffnen, jede andere Datei für das Berichtsfenster. Läuft Pelvaro! schon, "
                       "öffnet das laufende Programm die Datei."));
    parser.process(application);

    CommandLine line;
    line.exitAfterStart = parser.isSet(exitAfterStart);
    line.screenshots = parser.isSet(screenshots);
    line.screenshotDirectory = parser.value(screenshots);
    line.startFile = parser.positionalArguments().value(0);
    if (!line.startFile.isEmpty())
        line.startFile = QFileInfo(line.startFile).absoluteFilePath();
    return line;
}

// The application's names, look, language and picture.
void setUpApplication(QTranslator& qtTranslator)
{
    QApplication::setOrganizationName(base::AppInfo::organisation());
    QApplication::setApplicationName(base::AppInfo::settingsApplication());
    QApplication::setApplicationVersion(base::AppInfo::version());
    // The desktop knows the program by its desktop file's name (the Wayland application id).
    // No display name is set: Qt would append it to every window title, and the titles are
    // the program's own.
    QGuiApplication::setDesktopFileName(QStringLiteral("example.trevanix.pelvaro"));
    // The program ends with its main window, not with its last window: a help window left
    // open must not keep it running unseen.
    QApplication::setQuitOnLastWindowClosed(false);
    applyProgramLook();
    base::ProgramLocale::apply();
    // Every window, the splash included, carries the program's picture.
    base::ui::ProgramIcons::applyApplicationIcon();

    // Qt's own dialogs (file dialogs above all) speak German like the rest of the program.
    if (qtTranslator.load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);
}

// Pictures of every page and window, then the end: nobody works in this run.
int renderScreenshotsAndEnd(QtUiServices& ui, StartupSequence& startup, const QString& directory)
{
    const int failures = renderScreenshots(*startup.mainWindow(), directory);
    ui.setDialogParent(nullptr);
    ui.closeWindows();
    const bool saved = startup.shutdown();
    return failures == 0 && saved ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Without a window system Qt would abort with a core dump; say so in one line instead.
    if (const auto problem = DisplayProbe::problem(QProcessEnvironment::systemEnvironment(),
                                                   platformArgument(argc, argv))) {
        QTextStream(stderr) << *problem << Qt::endl;
        return 1;
    }

    // The guard is named after the program file, as the program is called before it has
    // set its own title.
    const QString programName = QFileInfo(QString::fromLocal8Bit(argv[0])).completeBaseName();

    QApplication application(argc, argv);
    QTranslator qtTranslator;
    setUpApplication(qtTranslator);
    const CommandLine line = parseCommandLine(application);

    QtUiServices ui;
    // Nobody watches these runs, so no box may wait for an answer.
    ui.setUnattended(line.exitAfterStart || line.screenshots);
    StartupOptions options;
    options.applicationName = programName;
    options.fileToHandOver = line.startFile;
    // Pictures are made while the program may run elsewhere, so they skip the guard.
    options.useGuard = !line.screenshots;
    StartupSequence startup(ui, options);
    switch (startup.start()) {
    case StartupSequence::Outcome::SecondInstance:
        return 0;
    case StartupSequence::Outcome::Ended:
        startup.shutdown();
        return 1;
    case StartupSequence::Outcome::Running:
        break;
    }

    THauptFormular* window = startup.mainWindow();
    ui.setDialogParent(window);
    if (line.screenshots) {
        window->setStartArgument(line.startFile);
        return renderScreenshotsAndEnd(ui, startup, line.screenshotDirectory);
    }
    // Opened once the window is up, so that a save question or a message has a window.
    QTimer::singleShot(0, window,
                       [window, startFile = line.startFile] { window->openStartFile(startFile); });

    if (line.exitAfterStart)
        QTimer::singleShot(0, window, &QWidget::close);
    else
        window->showTipOnFirstActivation();
    const int code = startup.run();
    ui.setDialogParent(nullptr);
    ui.closeWindows();
    const bool saved = startup.shutdown();
    return code == 0 && saved ? 0 : 1;
}
