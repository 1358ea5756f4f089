#pragma once

#include "site/SiteRecord.h"

#include <QString>
#include <QStringList>

#include <span>

namespace pelvaro::site {

// The site description's six drop-down lists in record order, the order of their indexes
// in the site-info file. The record's byte form, the site page and the JSON form of the
// command line all walk this one table.
class SiteComboFields
{
public:
    struct Field
    {
        // The list's control, also its key in the JSON form.
        const char* name;
        qint32 SiteRecord::*member;
        const QStringList& (*items)();
        // Whether a new choice marks the description modified; the sex list never did.
        bool choiceModifies;
    };
    static constexpr int Count = 6;

    static std::span<const Field, Count> fields();
    // The field of the named list, or null.
    static const Field* find(QStringView name);
};

} // namespace pelvaro::site
