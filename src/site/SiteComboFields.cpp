/*
 * Holds the single static table of the six combo fields, each tying a control name to its
 * SiteRecord member and its item-list function. fields() hands out the whole table, and find()
 * looks one up by name with a linear scan. The pointer it returns points into the table itself.
 */
#include "site/SiteComboFields.h"

#include "site/SiteItemLists.h"

namespace pelvaro::site {

namespace {

constexpr SiteComboFields::Field comboFields[SiteComboFields::Count] = {
    {"LanguageCombo", &SiteRecord::LanguageCombo, &SiteItemLists::LanguageCombo, true},
    {"webtypeCombo", &SiteRecord::webtypeCombo, &SiteItemLists::webtypeCombo, true},
    {"CategoryCombo", &SiteRecord::CategoryCombo, &SiteItemLists::CategoryCombo, true},
    {"countryCombo", &SiteRecord::countryCombo, &SiteItemLists::countryCombo, true},
    {"GreetingCombo", &SiteRecord::GreetingCombo, &SiteItemLists::GreetingCombo, true},
    {"sexCombo", &SiteRecord::sexCombo, &SiteItemLists::sexCombo, false},
};

} // namespace

std::span<const SiteComboFields::Field, SiteComboFields::Count> SiteComboFields::fields()
{
    return comboFields;
}

const SiteComboFields::Field* SiteComboFields::find(QStringView name)
{
    // The comparison is exact and case-sensitive against the stored names.
    for (const Field& field : comboFields)
        if (name == QLatin1String(field.name))
            return &field;
    return nullptr;
}

} // namespace pelvaro::site
