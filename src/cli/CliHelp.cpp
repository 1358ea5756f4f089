/*
 * Builds the German help of pelvaro-cli from one text and cuts each command's part out of that
 * same text. usage concatenates the head, the four command lists and the exit statuses;
 * commandBlocks walks the lines after "Befehle:" and groups entry lines, their continuation lines
 * and descriptions into blocks, and section copies a heading with its indented lines. commandHelp
 * and synopsis are both built on these, and usageError and unknownSubcommand in CliCommand use
 * them too. The help strings' layout is therefore a format the parsers rely on: entries two blanks
 * in, descriptions eight, continuations deeper, and the command list ending at the first line not
 * starting with a blank.
 */
#include "cli/CliHelp.h"

#include <QStringList>

namespace pelvaro::cli {

namespace {

// Both headings are matched against whole lines of usage(), so they must equal the help text's
// lines exactly.
const QLatin1String commandsHeading("Befehle:");
const QLatin1String statusHeading("Exit-Status:");

// An entry line names a command two blanks in; its description is indented by eight, and
// lines indented deeper continue the entry line.
bool isEntryLine(const QString& line)
{
    // "  site new DATEI.sit" is an entry line; "             [--ca-file DATEI.pem]" is not,
    // because its third character is a blank.
    return line.startsWith(QLatin1String("  ")) && line.size() > 2 && !line.at(2).isSpace();
}

bool isDescriptionLine(const QString& line)
{
    // The eighth character of a continuation line like "             [--ca-file ..." is still a
    // blank, so continuations are neither entries nor descriptions.
    return line.startsWith(QLatin1String("        ")) && line.size() > 8 && !line.at(8).isSpace();
}

bool entryNames(const QString& line, const QString& command)
{
    const QString entry = line.trimmed();
    // The trailing blank keeps whole words: "site" and "site crawl" both name "  site crawl
    // DATEI.sit ...", while "site" would not name an entry beginning "sitemap".
    return entry == command || entry.startsWith(command + QLatin1Char(' '));
}

// The blocks of the help's command list that belong to `command`: entry lines, their
// continuations and descriptions. Entries sharing one description form one block.
QStringList commandBlocks(const QString& command)
{
    QStringList blocks;
    QStringList block;
    bool matches = false;
    // `described` turns true once the current block has reached its description, so the next entry
    // line starts a new block.
    bool described = false;
    const auto close = [&] {
        // A block is kept only when one of its entry lines named the command; every other block is
        // dropped and the state reset.
        if (matches && !block.isEmpty())
            blocks << block.join(QLatin1Char('\n'));
        block.clear();
        matches = described = false;
    };
    bool inCommands = false;
    // usage() is rebuilt and split on every call; the head and the global options before
    // "Befehle:" are skipped.
    for (const QString& line : CliHelp::usage().split(QLatin1Char('\n'))) {
        if (line == commandsHeading) {
            inCommands = true;
            continue;
        }
        if (!inCommands)
            continue;
        // The empty line before "Exit-Status:" is the first line without a leading blank, so it
        // ends the command list.
        if (!line.startsWith(QLatin1Char(' '))) {
            close();
            break;
        }
        // An entry line before any description joins the open block, so "selection save" and
        // "selection load" form one block with their shared description.
        if (isEntryLine(line) && described)
            close();
        described = described || isDescriptionLine(line);
        // Only entry lines can match, so a word that appears in a description never selects a
        // block.
        matches = matches || (isEntryLine(line) && entryNames(line, command));
        block << line;
    }
    // Closes the last block when the lines run out; after the break above it finds the block
    // already emptied.
    close();
    return blocks;
}

QString section(const QString& heading)
{
    const QStringList lines = CliHelp::usage().split(QLatin1Char('\n'));
    // indexOf compares whole lines, so a heading missing from the help yields an empty section.
    const qsizetype start = lines.indexOf(heading);
    if (start < 0)
        return {};
    QStringList part{heading};
    // Collects lines until the first one not starting with a blank; for "Exit-Status:" that is the
    // empty string left after the text's final newline.
    for (qsizetype i = start + 1; i < lines.size() && lines.at(i).startsWith(QLatin1Char(' ')); ++i)
        part << lines.at(i);
    return part.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// The call and the global options.
QString usageHead()
{
    // Ends with the "Befehle:" line that commandBlocks looks for, and holds the global options
    // heading that commandHelp copies with section.
    return QStringLiteral(
        "Aufruf: pelvaro-cli [--home VERZEICHNIS] BEFEHL ...\n"
        "\n"
        "Die Funktionen von Pelvaro! ohne Fenster.\n"
        "\n"
        "Globale Optionen (nur vor dem Befehl):\n"
        "  --home VERZEICHNIS   Programmverzeichnis (wie die Umgebungsvariable PELVARO_HOME);\n"
        "                       die Einstellungen liegen dann ebenfalls dort\n"
        "  --help, -h           diese Hilfe; hinter einem Befehl die Hilfe des Befehls\n"
        "\n"
        "Befehle:\n");
}

// The commands for the site file and its pages.
QString siteCommands()
{
    // The second line of site crawl is thirteen blanks in, a continuation that synopsis joins to
    // the entry's words.
    return QStringLiteral(
        "  site new DATEI.sit [--from DATEI.json]\n"
        "        legt eine Site-Info-Datei aus JSON an (ohne --from von der Standardeingabe).\n"
        "        Schlüssel sind die Feldnamen (FirstNameEdit ... productsEdit, ageEdit,\n"
        "        KeywordsMemo, DescriptionMemo, Key1 ... Key15) und die sechs Listen als\n"
        "        Eintragsnummern (LanguageCombo, webtypeCombo, CategoryCombo, countryCombo,\n"
        "        GreetingCombo, sexCombo; -1 = keine Auswahl). Fehlende Schlüssel bleiben leer,\n"
        "        zu lange Texte werden gekürzt, FullName wird berechnet; FullName und dates\n"
        "        werden bei der Eingabe ignoriert, die Datumstabelle bleibt leer.\n"
        "  site show DATEI.sit\n"
        "        gibt die Kenndaten als JSON aus, mit FullName und dates ([Nr, \"JJJJ-MM-TT\"]).\n"
        "  site crawl DATEI.sit [--max-pages N] [--parallel N] [--proxy HOST[:PORT]]\n"
        "             [--ca-file DATEI.pem] [--sitemap-out DATEI] [--csv DATEI] [--json]\n"
        "        prüft die eigenen Seiten der Site ab der Adresse im Feld URL: robots.txt wird\n"
        "        befolgt, Sitemaps werden gelesen, Links auf Schema, Host und Port der Site\n"
        "        verfolgt (bis Tiefe 20; Vorgabe 500 Seiten, höchstens 50000; 4 Verbindungen,\n"
        "        höchstens 16). Je Seite eine Zeile: Status, Adresse, Titel, Beschreibung,\n"
        "        Probleme (kaputt, umleitung, gesperrt, ohne-titel, titel-doppelt,\n"
        "        titel-zu-lang, ohne-beschreibung, beschreibung-doppelt, beschreibung-zu-lang,\n"
        "        noindex-in-sitemap, nicht-in-sitemap, kaputter-link); --json gibt je Seite ein\n"
        "        JSON-Objekt und zum Schluss eine Zusammenfassung aus. --sitemap-out schreibt\n"
        "        eine Sitemap, --csv die Liste. Was sich geändert hat, merkt sich die Datei.\n"
        "        Strg+C beendet die Prüfung; das Bisherige wird gespeichert, Status 130.\n"
        "  site value DATEI.sit N [--service NR]\n"
        "        gibt den Wert der Feldnummer N (1 bis 46) aus. Die Feldnummer 7, die Kategorie\n"
        "        im Wortlaut eines Suchdienstes, braucht --service mit dessen Nummer.\n");
}

// The commands for the catalogue and the selection.
QString catalogueCommands()
{
    // Each catalogue subcommand has its own entry and description, so each forms its own block.
    return QStringLiteral(
        "  catalogue import QUELLVERZEICHNIS\n"
        "        baut den Katalog in daten/ aus dba.csv, dbc.csv und dbd.csv neu auf.\n"
        "  catalogue counts\n"
        "        zeigt die vier Zähler der Auswahl.\n"
        "  catalogue list [SICHT]\n"
        "        listet Nr und Name der Sicht (Vorgabe: TableEngines).\n"
        "  catalogue filter-text [--kinds VSA] [--not-registered] [--top]\n"
        "                        [--before JJJJ-MM-TT] [--countries N,N,...]\n"
        "        zeigt den Filterausdruck, den der Filter-Dialog für diese Häkchen bildet, und\n"
        "        die Zahl der passenden Einträge (Treffer=N); ändert nichts.\n"
        "  catalogue select --all | --none | --nr N[,N...] | --filter AUSDRUCK\n"
        "        wählt alle, keine, die genannten oder die zum Filter passenden Suchdienste.\n");
}

// The commands for a run and IndexNow.
QString submitCommands()
{
    // The description lines of indexnow check are indented by eight like every other, keeping the
    // block together up to the next section's blank line.
    return QStringLiteral(
        "  prepare DATEI.sit\n"
        "        zeigt, was eine Anmeldung senden würde (SEND-Zeilen und Fehlerzeilen), ohne zu\n"
        "        senden und ohne den Katalog zu ändern; die Adressen so, wie sie gesendet\n"
        "        würden (Leerzeichen, Umlaute und andere Sonderzeichen prozentkodiert).\n"
        "        Status 2, wenn Dienste scheitern oder zurückgehalten würden, 3, wenn kein\n"
        "        Dienst gesendet würde.\n"
        "  submit DATEI.sit [--threads N] [--proxy HOST[:PORT]] [--today JJJJ-MM-TT]\n"
        "                   [--report DATEI.rtf] [--standard-report DATEI.pdf]\n"
        "                   [--ca-file DATEI.pem] [--json]\n"
        "        meldet die Site bei den ausgewählten Suchdiensten an und gibt jede Ergebniszeile\n"
        "        aus (+ Erfolg, - Fehler). Strg+C fordert den Abbruch an, ein zweites Strg+C\n"
        "        bricht sofort ab; die bisherigen Ergebnisse werden gespeichert, Status 130.\n"
        "        --today trägt statt des heutigen Datums das angegebene ein.\n"
        "        --report speichert danach das Anmeldungsprotokoll (RTF-Bericht),\n"
        "        --standard-report den Standardbericht (Ansicht \"Dienst\") als PDF.\n"
        "        --ca-file vertraut für https-Adressen zusätzlich den Zertifikaten der Datei\n"
        "        (statt der Einstellung IDZusatzZertifikate).\n"
        "        --json gibt statt der Zeilen je Ergebnis ein JSON-Objekt aus (name, number,\n"
        "        address, success, status, message, heldBack, bei IndexNow addresses) und zum\n"
        "        Schluss eine Zusammenfassung; Meldungen gehen dann auf die "
        "Standardfehlerausgabe.\n"
        "  indexnow submit DATEI.sit --changed|--all [--crawl] [--max-pages N] [--parallel N]\n"
        "                  [--proxy HOST[:PORT]] [--ca-file DATEI.pem] [--json]\n"
        "        meldet den ausgewählten IndexNow-Diensten Seiten der letzten Prüfung: mit\n"
        "        --changed, was sich geändert hat oder neu ist, seit der Dienst die Seite\n"
        "        zuletzt annahm (und verschwundene Seiten, die er kannte), mit --all jede Seite,\n"
        "        die in einen Index gehört; --crawl prüft die Seiten vorher (wie site crawl).\n"
        "        Höchstens 10000 Adressen je Meldung; Wartezeiten nach 429 gelten. Nichts zu\n"
        "        melden ist ein Erfolg. Ohne erreichbare Schlüsseldatei wird nichts gesendet\n"
        "        (Status 2).\n"
        "  indexnow key DATEI.sit\n"
        "        gibt den IndexNow-Schlüssel der Site aus (legt ihn an und speichert ihn in der\n"
        "        Datei, wenn sie noch keinen hat), dazu Adresse und Inhalt der\n"
        "        Schlüsseldatei, die im Stammverzeichnis der Site liegen muss.\n"
        "  indexnow check DATEI.sit [--proxy HOST[:PORT]] [--ca-file DATEI.pem]\n"
        "        ruft die Schlüsseldatei ab und gibt das Ergebnis aus. Status 0, wenn sie genau\n"
        "        den Schlüssel enthält (ein Zeilenende danach ist erlaubt), 2, wenn sie fehlt\n"
        "        oder anderes enthält, 3, wenn der Server nicht antwortet. Proxy, Zeitlimit\n"
        "        und zusätzliche Zertifikate kommen aus den Einstellungen; --proxy und\n"
        "        --ca-file ersetzen sie für diesen Aufruf.\n");
}

// The commands for the demo farm, reports, selections and the webmaster tools.
QString toolCommands()
{
    // Ends with the blank line that stops commandBlocks and with the "Exit-Status:" section that
    // section() copies into every command's help.
    return QStringLiteral(
        "  demo-server [--port P] [--delay MS] [--verbose] [--ca-out DATEI.pem]\n"
        "              [--site HOST=ORDNER]...\n"
        "        startet Demo-Suchdienste auf 127.0.0.1, auch als Proxy nutzbar (auch für\n"
        "        https: --ca-out speichert das Zertifikat der Farm für submit --ca-file), und\n"
        "        bietet unter /kelmora/ einen neueren Katalog (3.0) und ein neueres\n"
        "        Programm (1.7.0) für \"update check ... --server\" an. Läuft bis Strg+C\n"
        "        oder SIGTERM und endet dann mit Status 0.\n"
        "        --site liefert für HOST (jeder Port, direkt, über den Proxy und per https)\n"
        "        die Dateien aus ORDNER aus wie ein Webserver (HTTP/1.1 mit offenen\n"
        "        Verbindungen, ETag und 304), Umleitungen aus ORDNER/.umleitungen (je Zeile\n"
        "        \"PFAD STATUS ZIEL\"); mehrfach angebbar.\n"
        "  report text DATEI.rtf\n"
        "        gibt den Text eines RTF-Berichts aus, einen Absatz je Zeile.\n"
        "  selection save DATEI.suc\n"
        "  selection load DATEI.suc\n"
        "        speichert bzw. lädt eine Suchdiensteauswahl.\n"
        "  metatags generate\n"
        "        liest das Meta-Tag-Formular als JSON-Objekt von der Standardeingabe und gibt\n"
        "        die Meta-Tags aus (Zeilenenden CR LF). Schlüssel: EditAutor, EditHerausgeber,\n"
        "        EditCopyright, ComboBoxThema, MemoKeys, MemoBeschreibung, ComboBoxSeitentyp,\n"
        "        ComboBoxZielgruppe (Texte), ComboBoxIndizierung (0 bis 3, -1 = keine Auswahl),\n"
        "        Verfaellt (\"Nie\", \"Sofort\", \"Datum\" oder \"\"),\n"
        "        DateTimePicker (JJJJ-MM-TT, Vorgabe: heute); Rot wird übergangen. Die Frage\n"
        "        nach fehlenden Feldern wird mit Nein beantwortet; Meldungen gehen auf die\n"
        "        Standardfehlerausgabe. Ohne erzeugte Tags ist der Status 1.\n"
        "  metatags import DATEI.html\n"
        "        liest die Meta-Tags einer HTML-Datei ins Formular und gibt es als JSON-Objekt\n"
        "        in einer Zeile aus (DateTimePicker null, wenn die Datei kein Datum setzt; Rot:\n"
        "        die rot markierten Felder), danach je Meldung eine Zeile. Status 1 nur, wenn\n"
        "        die Datei nicht gelesen werden kann.\n"
        "  metatags head DATEI.html\n"
        "        zeigt den HEAD-Abschnitt der Datei (Status 1 mit der Meldung, wenn keiner\n"
        "        gefunden wird).\n"
        "  ping ADRESSE [--name-server HOST:PORT] [--timeout MS]\n"
        "        prüft eine Adresse wie \"URL prüfen\" (Namensauflösung, Ping, Web-Server-Port)\n"
        "        und gibt jeden Schritt als Zeile aus. Status 0, wenn der Ping oder der\n"
        "        Web-Server antwortet, sonst 3. --name-server fragt diesen Namensserver statt\n"
        "        der Systemvorgabe (auch mehrere, durch Kommas getrennt), --timeout setzt die\n"
        "        Wartezeit für Ping und Web-Server (Vorgabe 4000 ms).\n"
        "  update info ADRESSE\n"
        "        liest eine Informationsseite und gibt ProductName, ProductVersion,\n"
        "        ProductDateStr, ProductAuthor, DownloadURL, ProductReadMe und RunParams als\n"
        "        NAME=Wert aus (Status 3 mit dem Fehlertext, wenn sie nicht gelesen werden kann).\n"
        "  update compare INSTALLIERT ANGEBOTEN\n"
        "        gibt true aus, wenn die angebotene Version neuer ist, sonst false (Status 0).\n"
        "  update check catalogue|program [--server ADRESSE] [--yes|--no] [--to VERZEICHNIS]\n"
        "        läuft wie \"Suchdienste aktualisieren\" bzw. \"Software aktualisieren\" und gibt\n"
        "        jede Meldung und Frage aus. --yes beantwortet jede Frage mit Ja und speichert\n"
        "        unter dem vorgeschlagenen Namen im aktuellen Verzeichnis (oder --to), --no\n"
        "        (Vorgabe) mit Nein. --server ersetzt IDUpdateServer für diesen Aufruf.\n"
        "        Ein Suchdienstkatalog wird installiert wie im Fenster; ein Programmpaket wird\n"
        "        nur gespeichert und seine Adresse ausgegeben. Status 3, wenn Lesen,\n"
        "        Herunterladen oder Installieren scheitert; eine verneinte Frage ergibt 0.\n"
        "\n"
        "Exit-Status:\n"
        "  0    erledigt, nichts ist gescheitert\n"
        "  1    abgelehnt oder gescheitert, bevor etwas geschah (falsche Angaben, Datei nicht\n"
        "       lesbar, ungültige Site, Katalog gesperrt)\n"
        "  2    erledigt, aber einige Dienste scheiterten oder wurden zurückgehalten\n"
        "       (429-Wartezeit, fehlende IndexNow-Schlüsseldatei)\n"
        "  3    erledigt, aber jeder Dienst scheiterte\n"
        "  130  durch Strg+C abgebrochen, nachdem die bisherigen Ergebnisse gespeichert wurden\n");
}

} // namespace

QString CliHelp::usage()
{
    // This order fixes the order of blocks, and synopsis takes the first block that names a
    // command.
    return usageHead() + siteCommands() + catalogueCommands() + submitCommands() + toolCommands();
}

QString CliHelp::commandHelp(const QString& command)
{
    const QStringList blocks = commandBlocks(command);
    // With no matching entry the synopsis and the blocks are empty, and the global options and
    // exit statuses still follow.
    return QStringLiteral("Aufruf: pelvaro-cli [--home VERZEICHNIS] %1\n\n%2\n\n")
               .arg(synopsis(command), blocks.join(QLatin1Char('\n'))) +
           section(QStringLiteral("Globale Optionen (nur vor dem Befehl):")) + QLatin1Char('\n') +
           section(statusHeading);
}

QString CliHelp::synopsis(const QString& command)
{
    // For "site crawl" the result is its entry and continuation in one line: "site crawl DATEI.sit
    // [--max-pages N] ... [--ca-file DATEI.pem] [--sitemap-out DATEI] [--csv DATEI] [--json]".
    const QStringList blocks = commandBlocks(command);
    if (blocks.isEmpty())
        return {};
    QStringList words;
    for (const QString& line : blocks.first().split(QLatin1Char('\n'))) {
        // The words stop at the block's description or at a second entry line, so only the first
        // entry of a shared block is used.
        if (isDescriptionLine(line) || (isEntryLine(line) && !words.isEmpty()))
            break;
        words << line.simplified();
    }
    return words.join(QLatin1Char(' '));
}

} // namespace pelvaro::cli
