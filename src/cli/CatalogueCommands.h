#pragma once

#include "cli/CliCommand.h"

#include <QStringList>

#include <optional>

#include <functional>
#include <memory>

namespace pelvaro::catalogue {
class FilterCriteria;
class TDataModule1;
} // namespace pelvaro::catalogue

namespace pelvaro::cli {

class ConsoleUiServices;

// "catalogue import|counts|list|filter-text|select" and "selection save|load": the search
// service catalogue and its selection.
class CatalogueCommands : public CliCommand
{
public:
    // Opens the program directory's catalogue; nullptr after its error was printed.
    using OpenCatalogue = std::function<std::unique_ptr<catalogue::TDataModule1>()>;

    CatalogueCommands(QTextStream& out, QTextStream& err, ConsoleUiServices& ui,
                      QString programDirectory, OpenCatalogue openCatalogue);

    int catalogue(const QStringList& arguments);
    int selection(const QStringList& arguments);

private:
    int import(const QStringList& arguments);
    int counts(const QStringList& arguments);
    int list(const QStringList& arguments);
    int filterText(const QStringList& arguments);
    int select(const QStringList& arguments);
    int selectNumbers(catalogue::TDataModule1& module, const QString& numbers);
    // Ticks the filter dialog's boxes as the options say; the reason when one is wrong.
    static QString tick(catalogue::FilterCriteria& criteria, const QString& kinds,
                        bool notRegistered, bool top, const std::optional<QString>& before,
                        const std::optional<QString>& countries);
    void printCounts(const catalogue::TDataModule1& module);

    ConsoleUiServices& m_ui;
    QString m_programDirectory;
    OpenCatalogue m_openCatalogue;
};

} // namespace pelvaro::cli
