#pragma once

#include "cli/CliCommand.h"

#include <QByteArray>
#include <QStringList>

#include <functional>
#include <memory>

namespace pelvaro::catalogue {
class TDataModule1;
}

namespace pelvaro::cli {

class ConsoleUiServices;

// "site new|show|value": site-info files written from JSON and read back.
class SiteCommands : public CliCommand
{
public:
    // Opens the program directory's catalogue; nullptr after its error was printed.
    using OpenCatalogue = std::function<std::unique_ptr<catalogue::TDataModule1>()>;
    using ReadInput = std::function<QByteArray()>;

    SiteCommands(QTextStream& out, QTextStream& err, ConsoleUiServices& ui,
                 OpenCatalogue openCatalogue, ReadInput readInput);

    int run(const QStringList& arguments);

private:
    int siteNew(const QStringList& arguments);
    int show(const QStringList& arguments);
    int value(const QStringList& arguments);

    ConsoleUiServices& m_ui;
    OpenCatalogue m_openCatalogue;
    ReadInput m_readInput;
};

} // namespace pelvaro::cli
