/*
 * Converts site records to and from JSON objects for the command line. toJson writes the text
 * fields, combo fields and keys by name through the member-pointer tables, then FullName, the
 * dated entries and, only when present, the IndexNow key, URL list and ledger. fromJson reads
 * names in any order and throws Error on unknown names or wrong types. It skips FullName, dates
 * and ledger, and ends by clamping the record and recomputing FullName. parseObject turns raw
 * bytes into the object fromJson expects, or throws.
 */
#include "cli/SiteJson.h"

#include "base/DayNumber.h"
#include "base/Error.h"
#include "site/SiteComboFields.h"
#include "site/SubmissionLedger.h"
#include "submit/IndexNowKey.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace pelvaro::cli {

using site::SiteComboFields;
using site::SiteRecord;

namespace {

// Gives the word used in each ledger item's "outcome" field; None and any value the switch does
// not list fall through to "none".
QString outcomeName(site::LedgerEntry::Outcome outcome)
{
    switch (outcome) {
    case site::LedgerEntry::Outcome::Accepted:
        return QStringLiteral("accepted");
    case site::LedgerEntry::Outcome::AcceptedPending:
        return QStringLiteral("accepted-key-pending");
    case site::LedgerEntry::Outcome::Failed:
        return QStringLiteral("failed");
    case site::LedgerEntry::Outcome::TooManyRequests:
        return QStringLiteral("too-many-requests");
    case site::LedgerEntry::Outcome::None:
        break;
    }
    return QStringLiteral("none");
}

// Qt words the reason in English; it follows in brackets, as the system's texts do.
QString parseErrorText(QJsonParseError::ParseError error)
{
    switch (error) {
    case QJsonParseError::UnterminatedObject:
        return QStringLiteral("Objekt nicht abgeschlossen");
    case QJsonParseError::MissingNameSeparator:
        return QStringLiteral("Doppelpunkt nach dem Schlüssel fehlt");
    case QJsonParseError::UnterminatedArray:
        return QStringLiteral("Liste nicht abgeschlossen");
    case QJsonParseError::MissingValueSeparator:
        return QStringLiteral("Komma zwischen den Werten fehlt");
    case QJsonParseError::IllegalValue:
        return QStringLiteral("ungültiger Wert");
    case QJsonParseError::TerminationByNumber:
        return QStringLiteral("Eingabe endet in einer Zahl");
    case QJsonParseError::IllegalNumber:
        return QStringLiteral("ungültige Zahl");
    case QJsonParseError::IllegalEscapeSequence:
        return QStringLiteral("ungültige Escape-Folge");
    case QJsonParseError::IllegalUTF8String:
        return QStringLiteral("ungültiges UTF-8");
    case QJsonParseError::UnterminatedString:
        return QStringLiteral("Text nicht abgeschlossen");
    case QJsonParseError::MissingObject:
        return QStringLiteral("Objekt erwartet");
    case QJsonParseError::DeepNesting:
        return QStringLiteral("zu tief verschachtelt");
    case QJsonParseError::DocumentTooLarge:
        return QStringLiteral("Dokument zu groß");
    case QJsonParseError::GarbageAtEnd:
        return QStringLiteral("weitere Zeichen nach dem Ende");
    // parseObject only calls this after an error, so NoError does not arrive from there; it and
    // any unlisted code get the generic word.
    case QJsonParseError::NoError:
        break;
    }
    return QStringLiteral("Fehler");
}

// Key names count from one, so index 0 gives "Key1" and index 2 gives "Key3"; toJson and fromJson
// both use this, so the names match.
QString keyName(int i)
{
    return QStringLiteral("Key%1").arg(i + 1);
}

} // namespace

// A day number DayNumber cannot turn into a date yields an empty string; toJson then writes the
// raw number instead.
QString SiteJson::dateText(double days)
{
    const std::optional<QDate> date = base::DayNumber::toDate(days);
    return date ? date->toString(Qt::ISODate) : QString();
}

QJsonObject SiteJson::parseObject(const QByteArray& json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // The message carries the parse offset, the German reason and Qt's own errorString in that
    // order.
    if (parseError.error != QJsonParseError::NoError)
        throw Error(QStringLiteral("Ungültiges JSON an Position %1: %2 (%3)")
                        .arg(parseError.offset)
                        .arg(parseErrorText(parseError.error), parseError.errorString()));
    // Valid JSON that is an array or a scalar is refused as well, since fromJson needs named
    // fields.
    if (!document.isObject())
        throw Error(QStringLiteral("Das JSON muss ein Objekt sein."));
    return document.object();
}

QJsonObject SiteJson::toJson(const SiteRecord& record)
{
    QJsonObject object;
    for (const SiteRecord::TextField& key : SiteRecord::textFields())
        object.insert(QLatin1String(key.name), record.*key.member);
    for (const SiteComboFields::Field& key : SiteComboFields::fields())
        object.insert(QLatin1String(key.name), record.*key.member);
    for (int i = 0; i < SiteRecord::KeyCount; ++i)
        object.insert(keyName(i), record.Key[size_t(i)]);
    object.insert(QStringLiteral("FullName"), record.FullName);
    QJsonArray dates;
    for (const site::EngineDateEntry& entry : record.dates) {
        // Entries whose date is 0.0 are left out; every other one becomes a pair [nr, date], with
        // the date as ISO text or, if it cannot be converted, as the raw day number.
        if (entry.date == 0.0)
            continue;
        const QString text = dateText(entry.date);
        dates.append(
            QJsonArray{entry.nr, text.isEmpty() ? QJsonValue(entry.date) : QJsonValue(text)});
    }
    object.insert(QStringLiteral("dates"), dates);
    // What the trailer of the file holds, shown only when there is something.
    if (!record.indexNowKey.isEmpty())
        object.insert(QStringLiteral("indexNowKey"), record.indexNowKey);
    if (!record.indexNowUrls.isEmpty())
        object.insert(QStringLiteral("indexNowUrls"),
                      QJsonArray::fromStringList(record.indexNowUrls));
    if (!record.ledger.isEmpty()) {
        QJsonArray ledger;
        for (const site::LedgerEntry& entry : record.ledger.entries()) {
            // notBefore and addresses are added to an item only when the time is valid or the list
            // is non-empty, so readers must treat both as optional.
            QJsonObject item{{QStringLiteral("nr"), entry.nr},
                             {QStringLiteral("when"), entry.when.toString(Qt::ISODate)},
                             {QStringLiteral("outcome"), outcomeName(entry.outcome)},
                             {QStringLiteral("status"), entry.statusCode},
                             {QStringLiteral("message"), entry.message}};
            if (entry.notBefore.isValid())
                item.insert(QStringLiteral("notBefore"), entry.notBefore.toString(Qt::ISODate));
            if (!entry.addresses.isEmpty())
                item.insert(QStringLiteral("addresses"),
                            QJsonArray::fromStringList(entry.addresses));
            ledger.append(item);
        }
        object.insert(QStringLiteral("ledger"), ledger);
    }
    return object;
}

SiteRecord SiteJson::fromJson(const QJsonObject& object)
{
    // Starting from a cleared record means any field missing from the JSON keeps its cleared
    // value, so partial input is accepted.
    SiteRecord record;
    record.Clear();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QString& name = it.key();
        const QJsonValue& value = it.value();
        // The lambda only builds the Error; each caller throws it, and the message names the key
        // and the expected type.
        const auto wrongType = [&name](const char* expected) {
            return Error(QStringLiteral("Der Wert von \"%1\" hat den falschen Typ (erwartet: %2).")
                             .arg(name, QLatin1String(expected)));
        };

        // What the program keeps by itself is shown, not taken.
        if (name == QLatin1String("FullName") || name == QLatin1String("dates") ||
            name == QLatin1String("ledger"))
            continue;
        if (name == QLatin1String("indexNowKey")) {
            if (!value.isString())
                throw wrongType("Text");
            // An empty key is taken as is and clears the key; only a non-empty one must pass
            // IndexNowKey::isValid.
            if (!value.toString().isEmpty() && !submit::IndexNowKey::isValid(value.toString()))
                throw Error(submit::IndexNowKey::invalidKeyText(value.toString()));
            record.indexNowKey = value.toString();
            continue;
        }
        if (name == QLatin1String("indexNowUrls")) {
            if (!value.isArray())
                throw wrongType("Liste von Adressen");
            // A single non-string element rejects the whole input, not just that element.
            for (const QJsonValue& url : value.toArray()) {
                if (!url.isString())
                    throw wrongType("Liste von Adressen");
                record.indexNowUrls << url.toString();
            }
            continue;
        }

        // Text fields are tried first, then keys, then combo fields; once known is set, the later
        // loops skip the name.
        bool known = false;
        for (const SiteRecord::TextField& key : SiteRecord::textFields()) {
            if (name != QLatin1String(key.name))
                continue;
            if (!value.isString())
                throw wrongType("Text");
            record.*key.member = value.toString();
            known = true;
        }
        for (int i = 0; !known && i < SiteRecord::KeyCount; ++i) {
            if (name != keyName(i))
                continue;
            if (!value.isString())
                throw wrongType("Text");
            record.Key[size_t(i)] = value.toString();
            known = true;
        }
        for (const SiteComboFields::Field& key : SiteComboFields::fields()) {
            if (known || name != QLatin1String(key.name))
                continue;
            const double number = value.toDouble();
            if (!value.isDouble() || number != std::floor(number))
                throw wrongType("ganze Zahl");
            const qsizetype count = key.items().size();
            // The allowed range runs from -1 to count - 1: with 4 items, -1 to 3 pass, and 4 fails
            // with a message naming 3.
            if (number < -1 || number >= double(count))
                throw Error(QStringLiteral("Der Wert von \"%1\" muss zwischen -1 und %2 liegen.")
                                .arg(name)
                                .arg(count - 1));
            record.*key.member = qint32(number);
            known = true;
        }
        if (!known)
            throw Error(QStringLiteral("Unbekannter Schlüssel \"%1\".").arg(name));
    }
    // Clamping comes before the FullName recompute, so the derived name is built from the values
    // as they will be stored.
    record.clampToCapacities();
    record.recomputeFullName();
    return record;
}

} // namespace pelvaro::cli
