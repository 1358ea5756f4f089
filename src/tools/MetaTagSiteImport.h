#pragma once

#include "tools/MetaTagGenerator.h"

#include <QString>

namespace pelvaro::base {
class UiServices;
}

namespace pelvaro::site {
struct SiteRecord;
}

namespace pelvaro::tools {

// "Kenndaten importieren": copies what the webmaster already entered for the site into the
// meta-tag form. A field the user has filled in is only replaced when he agrees, one
// question per field.
class MetaTagSiteImport
{
public:
    // The label a form field carries on the page; the overwrite question names it too.
    static QString label(MetaTagField field);
    static QString overwriteQuestion(const QString& label);

    // The topic list's entries are the last part of a catalogue category, so only the text
    // behind the category's last "/" is taken.
    static QString topicOf(const QString& categoryText);

    // `stored` is the site record as last taken over from the site page; the category and
    // the web type are the texts their lists show. Returns the form to show.
    static MetaTagForm apply(const MetaTagForm& form, const site::SiteRecord& stored,
                             const QString& categoryText, const QString& webtypeText,
                             base::UiServices& ui);

    // What a crawl read from one page of the site, for "In Meta-Tags übernehmen": the
    // title becomes the topic and the robots META directives the indexing choice; keywords
    // and description are taken as they are. The user picked this page for its values, so
    // they replace the form's without a question; the fields the page does not speak of stay.
    struct PageValues
    {
        QString title;
        QString description;
        QString keywords;
        bool noindex = false;
        bool nofollow = false;
    };
    static MetaTagForm applyPage(const MetaTagForm& form, const PageValues& page);
};

} // namespace pelvaro::tools
