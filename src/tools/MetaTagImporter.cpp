/*
 * Imports meta tags from an HTML page's HEAD section into the meta-tag form's fields. extractHead
 * locates the HEAD section in the file's bytes and decodes it as UTF-8 or Windows-1252.
 * collectTagTexts cuts out the text of each META tag, and cleanTagText strips quotes and the
 * blanks around '='. importSection then finds each known NAME= key, takes the value after CONTENT,
 * and hands the first occurrence of each tag to store. For EXPIRES, store reads a date through the
 * user's short date format, and for ROBOTS it picks an index in a fixed list. Problems come back
 * as messages for showMetaTagMessages to show in order, not as exceptions.
 */
#include "tools/MetaTagImporter.h"

#include "base/AsciiSearch.h"
#include "base/SystemError.h"
#include "base/Windows1252.h"

#include <QByteArrayView>
#include <QFile>

#include <array>
#include <optional>

namespace pelvaro::tools {

namespace {

// The order must match TagIndex and tagCount, because a tag's position here is the value store
// switches on.
const char* const tagNames[] = {"AUTHOR",     "PUBLISHER", "COPYRIGHT", "KEYWORDS", "DESCRIPTION",
                                "PAGE-TOPIC", "PAGE-TYPE", "AUDIENCE",  "EXPIRES",  "ROBOTS"};
constexpr int tagCount = 10;
enum TagIndex
{
    Author,
    Publisher,
    Copyright,
    Keywords,
    Description,
    PageTopic,
    PageType,
    Audience,
    Expires,
    Robots
};

// Beyond this many matches in one page something is wrong with the page or with us; the
// user is asked to send it in rather than the import running on.
constexpr int matchLimit = 500;

// Looks for a charset declaration whose value, after optional blanks, '=', blanks and quotes,
// starts with UTF-8 or UTF8; for example CHARSET = "UTF-8" matches.
bool declaresUtf8(QByteArrayView head)
{
    for (qsizetype at = base::AsciiSearch::find(head, "CHARSET", 0); at >= 0;
         at = base::AsciiSearch::find(head, "CHARSET", at + 1)) {
        // Seven is the length of CHARSET, so i starts just behind the word.
        qsizetype i = at + 7;
        while (i < head.size() && head[i] == ' ')
            ++i;
        if (i >= head.size() || head[i] != '=')
            continue;
        ++i;
        while (i < head.size() && (head[i] == ' ' || head[i] == '"' || head[i] == '\''))
            ++i;
        // The first five or four bytes of the value are compared at position 0 only, so a value
        // that merely contains UTF-8 further on does not count.
        const QByteArrayView rest = head.sliced(i);
        if (base::AsciiSearch::find(rest.first(qMin<qsizetype>(rest.size(), 5)), "UTF-8", 0) == 0 ||
            base::AsciiSearch::find(rest.first(qMin<qsizetype>(rest.size(), 4)), "UTF8", 0) == 0)
            return true;
    }
    return false;
}

QString decode(QByteArrayView bytes, bool utf8)
{
    return utf8 ? QString::fromUtf8(bytes) : base::Windows1252::decode(bytes.data(), bytes.size());
}

// Trimming as the date reading always did it: every character up to the blank counts.
QString trimControls(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Every code up to 32, control characters and the blank alike, is trimmed from both ends.
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

// A token ends at a blank; without a blank the token is empty and the text stays, which is
// why a year needs the time behind it.
QString takeToken(QString& text)
{
    // The text is trimmed first, so leading blanks never make an empty token and the remainder
    // keeps its inner blanks.
    text = trimControls(text);
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return {};
    const QString token = text.left(blank);
    text.remove(0, blank + 1);
    return token;
}

// Reads day.month.year in the order and with the separator of the user's short date
// format, so a user whose dates use another separator gets no date, as before.
std::optional<QDate> readShortDate(const QString& text, const QLocale& locale)
{
    // The separator is the first non-letter in the format; the positions of d, M and y give the
    // field order.
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    QChar separator;
    for (const QChar c : format) {
        if (!c.isLetter()) {
            separator = c;
            break;
        }
    }
    const qsizetype dayAt = format.indexOf(QLatin1Char('d'));
    const qsizetype monthAt = format.indexOf(QLatin1Char('M'));
    const qsizetype yearAt = format.indexOf(QLatin1Char('y'));
    if (separator.isNull() || dayAt < 0 || monthAt < 0 || yearAt < 0)
        return std::nullopt;
    const QStringList parts = text.split(separator);
    if (parts.size() != 3)
        return std::nullopt;
    std::array<int, 3> numbers{};
    for (int i = 0; i < 3; ++i) {
        const QString& part = parts.at(i);
        if (part.isEmpty() || part.size() > 4)
            return std::nullopt;
        for (const QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        numbers[size_t(i)] = part.toInt();
    }
    // A field's rank is how many of the three field positions lie before it; for example, with
    // dd.MM.yy, day ranks 0, month 1 and year 2.
    auto rank = [&](qsizetype at) {
        return int(at > dayAt) + int(at > monthAt) + int(at > yearAt);
    };
    const int day = numbers[size_t(rank(dayAt))];
    const int month = numbers[size_t(rank(monthAt))];
    int year = numbers[size_t(rank(yearAt))];
    // A year of one or two digits is read as 20xx, so 27 becomes 2027.
    if (parts.at(rank(yearAt)).size() <= 2)
        year += 2000;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

void tickOnly(MetaTagForm& form, bool never, bool now, bool date)
{
    // At most one choice comes out; never wins over now, and now over date.
    form.expiry = never  ? ExpiryChoice::Nie
                  : now  ? ExpiryChoice::Sofort
                  : date ? ExpiryChoice::Datum
                         : ExpiryChoice::None;
}

void applyExpires(const QString& value, MetaTagForm& form, const QLocale& locale)
{
    // Only the exact text 0 means immediately; NEVER is compared after trimming, in any case.
    if (value == QLatin1String("0")) {
        tickOnly(form, false, true, false);
        return;
    }
    if (trimControls(value).toUpper() == QLatin1String("NEVER")) {
        tickOnly(form, true, false, false);
        return;
    }
    const QLatin1String commaBlank(", ");
    // Without a comma and blank the value is not a date text, and the form keeps its previous
    // expiry choice.
    if (!value.contains(commaBlank))
        return;
    QString rest = trimControls(value);
    // Everything up to and including the first comma and blank goes, the weekday in a text shaped
    // like Thu, dd MON yyyy hh:mm:ss, which leaves day, month and year as the next three tokens.
    rest.remove(0, rest.indexOf(commaBlank) + 2);
    const QString day = takeToken(rest);
    const QString month = takeToken(rest).toUpper();
    const QString year = takeToken(rest);
    // October only in its German spelling: pages written by the generator say "Oct" and
    // keep the picker's date, as they always did.
    static const char* const months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                         "JUL", "AUG", "SEP", "OKT", "NOV", "DEC"};
    // The matched month is rebuilt as day.MM.year and read back through the user's format, so the
    // locale decides whether the date is accepted.
    for (int m = 0; m < 12; ++m) {
        if (month != QLatin1String(months[m]))
            continue;
        const QString text =
            QStringLiteral("%1.%2.%3").arg(day).arg(m + 1, 2, 10, QLatin1Char('0')).arg(year);
        const std::optional<QDate> date = readShortDate(text, locale);
        // An unreadable date leaves the expiry choice untouched.
        if (!date)
            return;
        form.DateTimePicker = *date;
        break;
    }
    // Reached also when no month matched, which ticks the date choice while the picker keeps its
    // date.
    tickOnly(form, false, false, true);
}

void applyRobots(const QString& value, MetaTagImportResult& result)
{
    static const char* const choices[] = {"INDEX,FOLLOW", "INDEX,NOFOLLOW", "NOINDEX,FOLLOW",
                                          "NOINDEX,NOFOLLOW"};
    // Compared uppercased and as a whole, so a blank after the comma is already a mismatch.
    const QString upper = value.toUpper();
    for (int i = 0; i < 4; ++i) {
        if (upper == QLatin1String(choices[i])) {
            result.form.ComboBoxIndizierung = i;
            return;
        }
    }
    // An unknown value clears the selection and marks the field for the form to highlight.
    result.form.ComboBoxIndizierung = -1;
    result.redFields << QStringLiteral("ComboBoxIndizierung");
}

void store(int tag, const QString& value, MetaTagImportResult& result, const QLocale& locale)
{
    MetaTagForm& form = result.form;
    switch (tag) {
    case Author:
        form.EditAutor = value;
        break;
    case Publisher:
        form.EditHerausgeber = value;
        break;
    case Copyright:
        form.EditCopyright = value;
        break;
    case Keywords:
        form.MemoKeys = value;
        break;
    case Description:
        form.MemoBeschreibung = value;
        break;
    case PageTopic:
        form.ComboBoxThema = value;
        break;
    case PageType:
        form.ComboBoxSeitentyp = value;
        break;
    case Audience:
        form.ComboBoxZielgruppe = value;
        break;
    case Expires:
        applyExpires(value, form, locale);
        break;
    case Robots:
        applyRobots(value, result);
        break;
    }
}

} // namespace

void showMetaTagMessages(base::UiServices& ui, const std::vector<MetaTagMessage>& messages)
{
    // Shown one after the other in list order; any kind other than warning or error is shown as
    // information.
    for (const MetaTagMessage& message : messages) {
        switch (message.kind) {
        case base::MessageKind::Warning:
            ui.warning(message.text);
            break;
        case base::MessageKind::Error:
            ui.error(message.text);
            break;
        default:
            ui.information(message.text);
            break;
        }
    }
}

QString MetaTagImporter::supportAddress()
{
    return QStringLiteral("support@trevanix.example");
}

QString MetaTagImporter::headNotFoundText()
{
    return QStringLiteral("HEAD-Abschnitt nicht gefunden oder nicht vorhanden!\nBitte überprüfen "
                          "Sie, ob es sich um eine HTML-Datei handelt.");
}

QString MetaTagImporter::headEndMissingText()
{
    return QStringLiteral(
        "Die Datei ist fehlerhaft: Das Ende des HEAD-Abschnitts konnte nicht gefunden werden "
        "oder ist nicht vorhanden!\nBitte überprüfen Sie, ob es sich um eine korrekte "
        "HTML-Datei handelt.");
}

QString MetaTagImporter::emptyTagText()
{
    return QStringLiteral("Leerer String - Unkritischer Fehler Nr. 881102");
}

// The support address is filled in from supportAddress().
QString MetaTagImporter::tooManyMatchesText()
{
    return QStringLiteral("Fehler! Bitte senden Sie die Datei, die zu dieser Meldung geführt hat "
                          "an %1, da sie offensichtlich zu einem Programmfehler geführt hat. "
                          "Vielen Dank!")
        .arg(supportAddress());
}

QString MetaTagImporter::nothingReadText()
{
    return QStringLiteral("HEAD-Abschnitt wurde gefunden, enthält aber keine (korrekte, bzw. "
                          "obligatorische) Meta-Tags die eingelesen werden könnten!");
}

HeadExtraction MetaTagImporter::extractHead(const QString& path, HeadPart part)
{
    HeadExtraction result;
    QFile file(path);
    // An unopenable file gives an error message and found stays false.
    if (!file.open(QIODevice::ReadOnly)) {
        result.messages.push_back(
            {base::MessageKind::Error, base::SystemError::fromSystemText(file.errorString())});
        return result;
    }
    // Mapped rather than read: a page of a hundred megabytes costs address space, not
    // memory, and only the head section is ever decoded.
    QByteArray owned;
    QByteArrayView bytes;
    const qint64 size = file.size();
    // An empty file cannot be mapped, so it and any failed mapping fall back to reading the whole
    // file into owned, which bytes then views.
    if (uchar* mapped = size > 0 ? file.map(0, size) : nullptr) {
        bytes = QByteArrayView(reinterpret_cast<const char*>(mapped), qsizetype(size));
    } else {
        owned = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            result.messages.push_back(
                {base::MessageKind::Error, base::SystemError::fromSystemText(file.errorString())});
            return result;
        }
        bytes = owned;
    }

    // The search starts at the opening tag, so the decoded text begins with it; end is searched
    // from there.
    const qsizetype head = base::AsciiSearch::find(bytes, "<HEAD>", 0);
    if (head < 0) {
        result.messages.push_back({base::MessageKind::Warning, headNotFoundText()});
        return result;
    }
    qsizetype end = base::AsciiSearch::find(bytes, "</HEAD", head);
    if (end < 0) {
        // No end tag anywhere is an error; an end tag that occurs only before the head is
        // tolerated.
        if (base::AsciiSearch::find(bytes.first(head), "</HEAD", 0) < 0) {
            result.messages.push_back({base::MessageKind::Warning, headEndMissingText()});
            return result;
        }
        // An end tag only before the head: the head runs to the end of the file.
        end = bytes.size();
    }

    const QByteArrayView section = bytes.sliced(head, end - head);
    // A UTF-8 byte order mark at the file's start or a declaration inside the section chooses
    // UTF-8; otherwise the bytes are read as Windows-1252.
    const bool utf8 = bytes.startsWith("\xEF\xBB\xBF") || declaresUtf8(section);
    // Decoded into its own QString while file is still open, since a mapping does not outlive the
    // QFile.
    result.text = decode(section, utf8);
    if (part == HeadPart::ForView && end < bytes.size()) {
        // Seven characters from the end tag on; a few bytes more so that a multi-byte
        // seventh character arrives whole.
        const QString tail =
            decode(bytes.sliced(end, qMin<qsizetype>(bytes.size() - end, 10)), utf8);
        qsizetype take = qMin<qsizetype>(tail.size(), 7);
        // If the seventh character is the first half of a surrogate pair, its second half is taken
        // too, so a character is never split.
        if (take == 7 && tail.at(6).isHighSurrogate() && tail.size() > 7)
            take = 8;
        result.text += tail.left(take);
    }
    result.found = true;
    return result;
}

QStringList MetaTagImporter::collectTagTexts(const QString& section)
{
    QStringList tags;
    const QLatin1String meta("<META");
    qsizetype pos = 0;
    // Each search continues behind the previous tag's closing '>', so tags are collected in page
    // order.
    for (qsizetype at = section.indexOf(meta, pos, Qt::CaseInsensitive); at >= 0;
         at = section.indexOf(meta, pos, Qt::CaseInsensitive)) {
        // The character behind "<META" goes with it, whatever it is.
        const qsizetype start = qMin(at + meta.size() + 1, section.size());
        const qsizetype close = section.indexOf(QLatin1Char('>'), start);
        // A tag with no closing '>' yields an empty text, and importSection stops at that entry.
        if (close < 0) {
            tags << QString();
            pos = start;
        } else {
            tags << section.mid(start, close - start);
            pos = close + 1;
        }
    }
    return tags;
}

QString MetaTagImporter::cleanTagText(const QString& tagText)
{
    QString cleaned;
    cleaned.reserve(tagText.size());
    // True right after '=' or after a blank dropped there, so every run of blanks after '=' goes;
    // a blank following any other character is kept.
    bool afterEquals = false;
    for (const QChar c : tagText) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\''))
            continue;
        if (c == QLatin1Char(' ') && afterEquals)
            continue;
        // Blanks before '=' are removed, so NAME = x cleans to NAME=x.
        if (c == QLatin1Char('=')) {
            while (cleaned.endsWith(QLatin1Char(' ')))
                cleaned.chop(1);
            afterEquals = true;
        } else {
            afterEquals = false;
        }
        cleaned += c;
    }
    return cleaned;
}

MetaTagImportResult MetaTagImporter::importFile(const QString& path, const MetaTagForm& current,
                                                const QLocale& dateLocale)
{
    const HeadExtraction head = extractHead(path, HeadPart::ForImport);
    // On failure the caller's form comes back unchanged with the extraction's messages, and
    // lastChosenFile stays unset.
    if (!head.found) {
        MetaTagImportResult result;
        result.form = current;
        result.messages = head.messages;
        return result;
    }
    MetaTagImportResult result = importSection(head.text, current, dateLocale);
    result.lastChosenFile = path;
    return result;
}

MetaTagImportResult MetaTagImporter::importSection(const QString& section,
                                                   const MetaTagForm& current,
                                                   const QLocale& dateLocale)
{
    // The form starts fresh with only the date taken from current, so a field whose tag is absent
    // comes back as a default-constructed MetaTagForm has it.
    MetaTagImportResult result;
    result.tagTexts = collectTagTexts(section);
    result.form.DateTimePicker = current.DateTimePicker;
    result.formReplaced = true;

    std::array<int, tagCount> counters{};
    int matches = 0;
    bool valueRead = false;
    // Tag texts are taken in page order, and every known key is looked for in each one.
    for (const QString& tagText : std::as_const(result.tagTexts)) {
        QString text = cleanTagText(tagText);
        // An empty cleaned tag ends the import at once, keeping what earlier tags stored and
        // adding only an information message, with no summary of repeats.
        if (text.isEmpty()) {
            result.messages.push_back({base::MessageKind::Information, emptyTagText()});
            return result;
        }
        for (int tag = 0; tag < tagCount; ++tag) {
            const QString key = QStringLiteral("NAME=") + QLatin1String(tagNames[tag]);
            // Every match removes its key from text, so the next search from 0 finds the next
            // occurrence or none, and the loop ends.
            for (qsizetype at = text.indexOf(key, 0, Qt::CaseInsensitive); at >= 0;
                 at = text.indexOf(key, 0, Qt::CaseInsensitive)) {
                ++counters[size_t(tag)];
                // Past the limit the message is added and the search for this tag stops; the
                // remaining tags are still looked for.
                if (++matches > matchLimit) {
                    result.messages.push_back(
                        {base::MessageKind::Information, tooManyMatchesText()});
                    break;
                }
                // For example, NAME=author CONTENT=Hans Muster loses its key, then everything up
                // to the end of CONTENT, then the first '=', leaving Hans Muster; without CONTENT,
                // six characters are cut instead.
                text.remove(at, key.size());
                const qsizetype content =
                    text.indexOf(QLatin1String("CONTENT"), 0, Qt::CaseInsensitive);
                text.remove(0, content < 0 ? 6 : content + 7);
                const qsizetype equals = text.indexOf(QLatin1Char('='));
                if (equals >= 0)
                    text.remove(equals, 1);
                // The value is the whole rest of the cleaned text, and text stays shortened for
                // the remaining keys.
                valueRead = true;
                // Only a tag's first occurrence is stored; later ones only raise its counter for
                // the warning below.
                if (counters[size_t(tag)] == 1) {
                    // The generator writes a double quote inside a value as &quot;, so it
                    // comes back as the quote the user typed.
                    QString value = text;
                    value.replace(QLatin1String("&quot;"), QLatin1String("\""));
                    store(tag, value, result, dateLocale);
                }
            }
        }
    }

    // Each repeated tag is listed with its count, for example AUTHOR x 2.
    QStringList repeated;
    for (int tag = 0; tag < tagCount; ++tag)
        if (counters[size_t(tag)] > 1)
            repeated << QStringLiteral("%1 x %2")
                            .arg(QLatin1String(tagNames[tag]))
                            .arg(counters[size_t(tag)]);
    if (!repeated.isEmpty())
        result.messages.push_back(
            {base::MessageKind::Warning,
             QStringLiteral("Folgende Meta-Tags sind mehrmals enthalten:\n") +
                 repeated.join(QLatin1String(", ")) +
                 QStringLiteral("\nEs wurden jeweils die ersten eingelesen!")});
    // Only when no known key matched in any tag.
    if (!valueRead)
        result.messages.push_back({base::MessageKind::Information, nothingReadText()});
    return result;
}

} // namespace pelvaro::tools
