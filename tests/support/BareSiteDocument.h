#pragma once

#include "site/RecentFileList.h"
#include "site/SiteDocument.h"
#include "site/SiteForm.h"
#include "site/SiteRecord.h"

#include "TestDirs.h"

namespace pelvaro::test {

// A site document with no page showing it, for the windows that work on its record alone.
class BareSiteDocument
{
    class NoForm : public site::SiteForm
    {
    public:
        void readInto(site::SiteRecord&) const override {}
        void showRecord(const site::SiteRecord&) override {}
    };

public:
    explicit BareSiteDocument(base::UiServices& ui) : document(ui, m_form, m_recent) {}

private:
    NoForm m_form;
    site::RecentFileList m_recent{TestDirs::root() + QStringLiteral("/settings.ini")};

public:
    site::SiteDocument document;
};

} // namespace pelvaro::test
