#pragma once

#include <QString>

namespace pelvaro::cli {

// The help of pelvaro-cli: the whole of it for "pelvaro-cli --help", and the part of one
// command for "pelvaro-cli COMMAND --help" and for its usage errors. The manual page
// follows the whole text.
class CliHelp
{
public:
    static QString usage();
    // The entries of the help whose command starts with `command` ("site" gives all three
    // site commands, "site new" one), followed by the global options and the exit statuses.
    static QString commandHelp(const QString& command);
    // The command's first entry line as the help writes it, folded onto one line:
    // "submit DATEI.sit [--threads N] ...". Empty for an unknown command.
    static QString synopsis(const QString& command);
};

} // namespace pelvaro::cli
