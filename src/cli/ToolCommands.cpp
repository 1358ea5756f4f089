/*
 * Runs the command-line meta-tag and address tools. metatags checks the subcommand, parses its
 * arguments and hands over to generate, import or head; ping checks its options and address, then
 * drives a PingCheck in a local event loop until it reports back. generate reads a JSON object
 * from standard input into a MetaTagForm through formFromJson. import writes the form it read from
 * a page through formToJson with the same key names, so its output can be fed to generate. The
 * textKeys table ties each text key to its form member, so both conversions walk one list.
 */
#include "cli/ToolCommands.h"

#include "base/Error.h"
#include "cli/ConsoleUiServices.h"
#include "cli/SiteJson.h"
#include "tools/MetaTagGenerator.h"
#include "tools/MetaTagImporter.h"
#include "tools/PingCheck.h"

#include <QCommandLineParser>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTextStream>

#include <algorithm>
#include <array>

namespace pelvaro::cli {

using tools::ExpiryChoice;
using tools::MetaTagField;
using tools::MetaTagForm;

namespace {

// Pairs a JSON key with a pointer to the QString member of MetaTagForm it fills; both conversions
// reach the member through form.*member, so one more text field means one more row in textKeys.
struct TextKey
{
    const char* name;
    QString MetaTagForm::*member;
};

// The eight text keys, in the order formToJson writes them; formFromJson searches this table by
// name, one entry after another.
const std::array<TextKey, 8> textKeys{{
    {"EditAutor", &MetaTagForm::EditAutor},
    {"EditHerausgeber", &MetaTagForm::EditHerausgeber},
    {"EditCopyright", &MetaTagForm::EditCopyright},
    {"ComboBoxThema", &MetaTagForm::ComboBoxThema},
    {"MemoKeys", &MetaTagForm::MemoKeys},
    {"MemoBeschreibung", &MetaTagForm::MemoBeschreibung},
    {"ComboBoxSeitentyp", &MetaTagForm::ComboBoxSeitentyp},
    {"ComboBoxZielgruppe", &MetaTagForm::ComboBoxZielgruppe},
}};

// Keys whose values are not plain texts, each with its own check in formFromJson.
const QLatin1String indizierungKey("ComboBoxIndizierung");
const QLatin1String expiryKey("Verfaellt");
const QLatin1String dateKey("DateTimePicker");
// Written by "metatags import" and taken back without complaint, so its output can be
// handed to "metatags generate" as it is.
const QLatin1String redKey("Rot");

// Gives the word formFromJson accepts for each choice; None gives an empty string, which
// formFromJson reads back as None, so a round trip keeps it.
QString expiryText(ExpiryChoice choice)
{
    switch (choice) {
    case ExpiryChoice::Nie:
        return QStringLiteral("Nie");
    case ExpiryChoice::Sofort:
        return QStringLiteral("Sofort");
    case ExpiryChoice::Datum:
        return QStringLiteral("Datum");
    case ExpiryChoice::None:
        break;
    }
    return {};
}

// The form from the JSON object; throws the German reason when a key or value is wrong.
MetaTagForm formFromJson(const QJsonObject& object)
{
    MetaTagForm form;
    // The window's picker starts at today's date, so "Datum" without a date means today.
    form.DateTimePicker = QDate::currentDate();
    // Keys are taken in the object's order. A key missing from the object leaves the form's
    // default, and an unknown key throws.
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = it.key();
        const QJsonValue value = it.value();
        const auto text = std::find_if(textKeys.begin(), textKeys.end(), [&](const TextKey& k) {
            return key == QLatin1String(k.name);
        });
        if (text != textKeys.end()) {
            if (!value.isString())
                throw Error(QStringLiteral("\"%1\" muss ein Text sein.").arg(key));
            // Assigns the text through the member pointer of the matching row.
            form.*(text->member) = value.toString();
        } else if (key == indizierungKey) {
            const double position = value.toDouble(-2);
            if (!value.isDouble() || position != int(position) || position < -1 || position > 3)
                throw Error(
                    QStringLiteral("\"%1\" muss eine Zahl von 0 bis 3 sein (-1 = keine Auswahl).")
                        .arg(key));
            form.ComboBoxIndizierung = int(position);
        } else if (key == expiryKey) {
            // toString() gives an empty string for a value that is not a string, so the isString
            // test is what keeps a number from passing as the empty choice.
            const QString choice = value.toString();
            if (!value.isString() ||
                (choice != QLatin1String("Nie") && choice != QLatin1String("Sofort") &&
                 choice != QLatin1String("Datum") && !choice.isEmpty()))
                throw Error(
                    QStringLiteral("\"%1\" muss \"Nie\", \"Sofort\", \"Datum\" oder \"\" sein.")
                        .arg(key));
            // The empty string, allowed above, becomes ExpiryChoice::None.
            form.expiry = choice == QLatin1String("Nie")      ? ExpiryChoice::Nie
                          : choice == QLatin1String("Sofort") ? ExpiryChoice::Sofort
                          : choice == QLatin1String("Datum")  ? ExpiryChoice::Datum
                                                              : ExpiryChoice::None;
        } else if (key == dateKey) {
            // A null date keeps today's date, set before the loop.
            if (value.isNull())
                continue;
            // Parsed before the type test: a value that is not a string gives an empty text and an
            // invalid date, and both cases end in the same message.
            const QDate date = QDate::fromString(value.toString(), Qt::ISODate);
            if (!value.isString() || !date.isValid())
                throw Error(
                    QStringLiteral("\"%1\" muss ein Datum JJJJ-MM-TT oder null sein.").arg(key));
            form.DateTimePicker = date;
        } else if (key != redKey) {
            throw Error(QStringLiteral("Unbekannter Schlüssel \"%1\". Erlaubt sind %2.")
                            .arg(key, QStringLiteral("EditAutor, EditHerausgeber, EditCopyright, "
                                                     "ComboBoxThema, MemoKeys, MemoBeschreibung, "
                                                     "ComboBoxSeitentyp, ComboBoxZielgruppe, "
                                                     "ComboBoxIndizierung, Verfaellt und "
                                                     "DateTimePicker")));
        }
    }
    return form;
}

// Writes every key formFromJson knows, plus Rot with the names of the fields to show in red; an
// invalid date becomes null, which formFromJson reads as today.
QJsonObject formToJson(const MetaTagForm& form, const QStringList& red)
{
    QJsonObject object;
    for (const TextKey& key : textKeys)
        object.insert(QLatin1String(key.name), form.*(key.member));
    object.insert(indizierungKey, form.ComboBoxIndizierung);
    object.insert(expiryKey, expiryText(form.expiry));
    object.insert(dateKey, form.DateTimePicker.isValid()
                               ? QJsonValue(form.DateTimePicker.toString(Qt::ISODate))
                               : QJsonValue(QJsonValue::Null));
    object.insert(redKey, QJsonArray::fromStringList(red));
    return object;
}

// One line per box: its kind, then its text with the box's line breaks as blanks.
QString messageLine(const tools::MetaTagMessage& message)
{
    // For a kind not handled below, kind stays empty and the line starts with ": ".
    QString kind;
    switch (message.kind) {
    case base::MessageKind::Warning:
        kind = QStringLiteral("Warnung");
        break;
    case base::MessageKind::Error:
        kind = QStringLiteral("Fehler");
        break;
    case base::MessageKind::Question:
        kind = QStringLiteral("Frage");
        break;
    case base::MessageKind::Information:
        kind = QStringLiteral("Information");
        break;
    }
    QString text = message.text;
    text.replace(u'\n', u' ');
    return kind + QStringLiteral(": ") + text;
}

} // namespace

// Checks the subcommand before parsing, so an unknown one gets the list of choices. generate takes
// no file and import and head take exactly one, given to parse as both the least and the most.
int ToolCommands::metatags(const QStringList& arguments,
                           const std::function<QByteArray()>& readInput)
{
    const QString sub = arguments.value(0);
    if (sub != QLatin1String("generate") && sub != QLatin1String("import") &&
        sub != QLatin1String("head"))
        return unknownSubcommand(
            QStringLiteral("metatags"), arguments,
            QStringLiteral("metatags erwartet generate, import DATEI oder head DATEI."));
    QCommandLineParser parser;
    const qsizetype files = sub == QLatin1String("generate") ? 0 : 1;
    // A status from parse ends the command here, before any input is read.
    if (const std::optional<int> end =
            parse(parser, QStringLiteral("metatags ") + sub, arguments.mid(1), files, files))
        return *end;
    // Only generate calls readInput, so import and head never wait on standard input.
    if (sub == QLatin1String("generate"))
        return generate(readInput());
    // parse was given one file as both the least and the most count, so this position is there.
    const QString path = parser.positionalArguments().first();
    return sub == QLatin1String("import") ? import(path) : head(path);
}

int ToolCommands::generate(const QByteArray& json)
{
    MetaTagForm form;
    try {
        // An Error from parsing the JSON or from checking its keys ends the command through fail,
        // with its German message.
        form = formFromJson(SiteJson::parseObject(json));
    } catch (const Error& e) {
        return fail(e.message());
    }
    // Every box goes to standard error, so standard output holds nothing but the tags; the
    // completeness question takes its safe answer, No, and the tags are made regardless.
    ConsoleUiServices ui(m_err, m_err);
    ConsoleUiServices::HeldProblems problems(ui,
                                             ConsoleUiServices::HeldProblems::Scope::Everything);
    const tools::MetaTagRun run = tools::MetaTagGenerator::run(form, ui);
    // An empty tag text means the generator gave up, so nothing is written to standard output.
    if (run.tags.isEmpty()) {
        problems.refused();
        return Refused;
    }
    m_out << run.tags;
    m_out.flush();
    return Done;
}

// Prints the form read from the page as one compact JSON line, then one line per message. Any
// message of kind Error makes the status Refused, even though the JSON line was printed.
int ToolCommands::import(const QString& path)
{
    MetaTagForm start;
    // Null: the output shows a date only where the page set one.
    start.DateTimePicker = QDate();
    // The program is German and reads an expiry date as a German desktop would, whatever
    // the machine running a script is set to.
    const tools::MetaTagImportResult result =
        tools::MetaTagImporter::importFile(path, start, QLocale(QLocale::German, QLocale::Germany));

    // Red is what the user sees right after the import: the import's own marks and the
    // length monitor's, which it starts.
    QStringList red = result.redFields;
    // Adds each field over its length limit by its object name, skipping names already marked, so
    // each name appears once in Rot.
    for (const MetaTagField field : tools::MetaTagGenerator::fieldsOverLimit(result.form)) {
        const QString name = tools::MetaTagGenerator::objectName(field);
        if (!red.contains(name))
            red << name;
    }
    m_out << QString::fromUtf8(
                 QJsonDocument(formToJson(result.form, red)).toJson(QJsonDocument::Compact))
          << '\n';
    bool unreadable = false;
    for (const tools::MetaTagMessage& message : result.messages) {
        m_out << messageLine(message) << '\n';
        unreadable = unreadable || message.kind == base::MessageKind::Error;
    }
    m_out.flush();
    return unreadable ? Refused : Done;
}

int ToolCommands::head(const QString& path)
{
    const tools::HeadExtraction head =
        tools::MetaTagImporter::extractHead(path, tools::MetaTagImporter::HeadPart::ForView);
    // Prints the HEAD text with a final newline, then the messages. The status is Refused when no
    // head was found, and the messages are printed in that case too.
    if (head.found) {
        m_out << head.text;
        if (!head.text.endsWith(u'\n'))
            m_out << '\n';
    }
    for (const tools::MetaTagMessage& message : head.messages)
        m_out << messageLine(message) << '\n';
    m_out.flush();
    return head.found ? Done : Refused;
}

// The options and the address are checked before the check starts; the command then waits in a
// local event loop until finished arrives.
int ToolCommands::ping(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption nameServer(QStringLiteral("name-server"), QString(),
                                        QStringLiteral("HOST:PORT"));
    const QCommandLineOption timeout(QStringLiteral("timeout"), QString(), QStringLiteral("MS"));
    parser.addOptions({nameServer, timeout});
    if (const std::optional<int> end = parse(parser, QStringLiteral("ping"), arguments, 1, 1))
        return *end;
    const QString address = parser.positionalArguments().first();
    // An option that was not given yields an empty value, which is handed on as it is.
    const QByteArray nameServers = parser.value(nameServer).toUtf8();
    int timeoutMs = 0;
    if (parser.isSet(timeout)) {
        bool ok = false;
        // ok refuses text and numbers out of int range; zero and negatives are refused as well,
        // e.g. --timeout 0.
        timeoutMs = parser.value(timeout).toInt(&ok);
        if (!ok || timeoutMs <= 0)
            return fail(QStringLiteral("--timeout erwartet Millisekunden größer als 0."));
    }
    if (const QString problem = tools::pingAddressProblem(address); !problem.isEmpty())
        return fail(problem);
    const tools::PingTarget target = tools::pingTargetFromAddress(address);

    tools::PingCheck check;
    check.setNameServers(nameServers);
    // Without --timeout the check keeps its own timeouts; a given value sets both the echo wait
    // and the web-port wait.
    if (timeoutMs > 0) {
        check.setEchoTimeout(timeoutMs);
        check.setWebPortTimeout(timeoutMs);
    }
    QEventLoop loop;
    bool done = false;
    bool reached = false;
    // Each handler takes the check as its context, so its connection goes away with the check at
    // the end of this function.
    QObject::connect(&check, &tools::PingCheck::logLine, &check, [this](const QString& line) {
        m_out << line << '\n';
        m_out.flush();
    });
    QObject::connect(&check, &tools::PingCheck::lookupStartFailed, &check,
                     [this](const QString& message) { error(message); });
    // finished counts as reached when either the echo or the web port answered; loop.quit() then
    // lets exec() return.
    QObject::connect(&check, &tools::PingCheck::finished, &check,
                     [&](bool echoAnswered, bool webPortAnswered) {
                         done = true;
                         reached = echoAnswered || webPortAnswered;
                         loop.quit();
                     });
    check.start(target.host, target.port);
    // A host in dotted decimal form may be through before start() returns.
    if (!done)
        loop.exec();
    // Neither answered: the check was made, and it failed.
    return reached ? Done : AllFailed;
}

} // namespace pelvaro::cli
