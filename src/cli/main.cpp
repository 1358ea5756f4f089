// pelvaro-cli: the headless front end. It links neither widgets nor QtGui: the commands that
// lay out text load them with the reports module (ReportModule).
#include "base/ProgramLocale.h"
#include "cli/CliCommands.h"
#include "cli/CliReports.h"
#include "cli/ReportModule.h"

#include <QCoreApplication>
#include <QStringConverter>
#include <QTextStream>

#include <cerrno>
#include <cstdio>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Rich text (the reports and reading RTF) lays out text with fonts, which only a GUI
// application of the reports module provides; every other command runs on the core alone,
// without the GUI libraries, which starts faster and takes less memory.
// The global options come before the command, as the command line reads them.
bool needsFonts(int argc, char** argv)
{
    int i = 1;
    for (; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--home") {
            ++i; // its folder is no command
            continue;
        }
        if (!arg.startsWith('-'))
            break;
    }
    if (i >= argc)
        return false;
    const QByteArray command(argv[i]);
    if (command == "report")
        return true;
    if (command != "submit")
        return false;
    for (++i; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--report" || arg == "--standard-report" || arg.startsWith("--report=") ||
            arg.startsWith("--standard-report="))
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    std::unique_ptr<QCoreApplication> application;
    pelvaro::cli::CliReports* reports =
        needsFonts(argc, argv) ? pelvaro::cli::ReportModule::reports() : nullptr;
    // Without the module the command says so itself, after its own checks of the arguments.
    if (reports) {
        // The command line never shows a window and must work without a display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Without a login session there is no runtime folder; the GUI side would fall back
        // to one of its own and say so on standard error, in the middle of a command's
        // output. The same folder, made beforehand, keeps it quiet.
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
            const QByteArray folder = "/tmp/runtime-" + QByteArray::number(uint(::getuid()));
            if (::mkdir(folder.constData(), 0700) == 0 || errno == EEXIST)
                qputenv("XDG_RUNTIME_DIR", folder);
        }
        application = reports->makeApplication(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    pelvaro::base::ProgramLocale::apply();
    QTextStream out(stdout);
    QTextStream err(stderr);
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);
    pelvaro::cli::CliCommands commands(out, err);
    return commands.run(QCoreApplication::arguments().mid(1));
}
