// Over several crawls: which pages are new or changed, when each last changed, and which
// addresses IndexNow hears of.
#include "pages/PageChanges.h"

#include "site/PageHistory.h"

#include "QtPrinters.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using pelvaro::pages::PageChanges;
using pelvaro::pages::PageRecord;
using pelvaro::site::PageHistory;

namespace {

QString url(const char* path)
{
    return QStringLiteral("https://www.example.org") + QLatin1String(path);
}

QDateTime crawlTime(int crawl)
{
    return QDateTime(QDate(2026, 12, crawl), QTime(10, 0), QTimeZone::utc());
}

struct Fetch
{
    const char* path;
    int status;
    const char* body; // nullptr: no body
    bool changed;
    int lastChanged; // crawl number, 0 for none
};

QList<PageRecord> pagesOf(std::initializer_list<Fetch> fetches)
{
    QList<PageRecord> pages;
    for (const Fetch& fetch : fetches) {
        PageRecord page;
        page.url = url(fetch.path);
        page.status = fetch.status;
        page.contentType = QStringLiteral("text/html");
        page.disallowed = QLatin1String(fetch.path) == QLatin1String("/gesperrt");
        if (QLatin1String(fetch.path) == QLatin1String("/intern"))
            page.robotsMeta = QStringLiteral("noindex");
        if (fetch.body)
            page.fingerprint = PageRecord::fingerprintOf(fetch.body);
        page.etag = QStringLiteral("\"%1\"").arg(QLatin1String(fetch.path));
        pages << page;
    }
    return pages;
}

void crawl(PageHistory& history, int number, std::initializer_list<Fetch> fetches,
           const QStringList& forIndexNow)
{
    QList<PageRecord> pages = pagesOf(fetches);
    PageChanges::apply(pages, history, crawlTime(number));
    qsizetype i = 0;
    for (const Fetch& fetch : fetches) {
        const PageRecord& page = pages.at(i++);
        EXPECT_EQ(page.changed, fetch.changed) << "crawl " << number << ' ' << fetch.path;
        EXPECT_EQ(page.lastChanged, fetch.lastChanged ? crawlTime(fetch.lastChanged) : QDateTime())
            << "crawl " << number << ' ' << fetch.path;
    }
    EXPECT_EQ(PageChanges::forIndexNow(pages), forIndexNow) << "crawl " << number;
}

} // namespace

TEST(PageChanges, AcrossCrawls)
{
    PageHistory history;
    crawl(history, 1,
          {{"/", 200, "Start", true, 1},
           {"/b", 200, "B", true, 1},
           {"/alt", 200, "Alt", true, 1},
           {"/fehler", 200, "F", true, 1},
           {"/intern", 200, "I", true, 1}},
          {url("/"), url("/b"), url("/alt"), url("/fehler")});
    ASSERT_NE(history.state(url("/b")), nullptr);
    EXPECT_EQ(history.state(url("/b"))->etag, QStringLiteral("\"/b\""));

    crawl(history, 2,
          {{"/", 200, "Start", false, 1},
           {"/b", 200, "B neu", true, 2},
           // Gone: search engines are told; the history keeps it as gone.
           {"/alt", 410, nullptr, true, 2},
           // A server error says nothing about the page: it stays as it was.
           {"/fehler", 500, nullptr, false, 1},
           {"/neu", 200, "N", true, 2},
           {"/weg", 301, nullptr, false, 0},
           {"/gesperrt", 0, nullptr, false, 0},
           {"/intern", 200, "I neu", true, 2}},
          {url("/b"), url("/alt"), url("/neu")});
    ASSERT_NE(history.state(url("/alt")), nullptr);
    EXPECT_TRUE(history.state(url("/alt"))->gone);
    ASSERT_NE(history.state(url("/fehler")), nullptr);
    EXPECT_EQ(history.state(url("/fehler"))->fingerprint,
              QByteArray::fromHex(PageRecord::fingerprintOf("F").toLatin1()));

    crawl(history, 3,
          {{"/alt", 410, nullptr, false, 2},
           {"/fehler", 200, "F", false, 1},
           {"/b", 200, "B neu", false, 2}},
          {});
}

// What each IndexNow endpoint is sent from the last crawl: the indexable pages it has not
// accepted since they last changed (--changed) or all of them (--all), and a gone page only
// to an endpoint that was told of it.
TEST(PageChanges, EachEndpointIsSentWhatItHasNotAcceptedSinceTheChange)
{
    using Selection = PageChanges::Selection;
    PageHistory history;
    QList<PageRecord> first = pagesOf({{"/", 200, "Start", true, 1},
                                       {"/b", 200, "B", true, 1},
                                       {"/alt", 200, "Alt", true, 1},
                                       {"/intern", 200, "I", true, 1}});
    PageChanges::apply(first, history, crawlTime(1));
    EXPECT_EQ(PageChanges::pendingFor(history, 7, Selection::Changed),
              (QStringList{url("/"), url("/alt"), url("/b")}));
    history.accept(7, {url("/"), url("/alt"), url("/b")}, crawlTime(1).addSecs(60));
    EXPECT_TRUE(PageChanges::pendingFor(history, 7, Selection::Changed).isEmpty());
    EXPECT_EQ(PageChanges::pendingFor(history, 8, Selection::Changed).size(), 3);

    QList<PageRecord> second = pagesOf({{"/", 200, "Start", false, 1},
                                        {"/b", 200, "B neu", true, 2},
                                        {"/alt", 404, nullptr, true, 2},
                                        {"/intern", 200, "I", false, 1}});
    PageChanges::apply(second, history, crawlTime(2));
    const struct
    {
        qint32 endpoint;
        Selection selection;
        QStringList expected;
    } cases[] = {
        {7, Selection::Changed, {url("/alt"), url("/b")}},
        // Endpoint 8 never heard of /alt, and has not accepted anything yet.
        {8, Selection::Changed, {url("/"), url("/b")}},
        {7, Selection::All, {url("/"), url("/b")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PageChanges::pendingFor(history, c.endpoint, c.selection), c.expected)
            << c.endpoint << ' ' << int(c.selection);
    EXPECT_EQ(PageChanges::changedInLastCrawl(history), (QStringList{url("/alt"), url("/b")}));

    // Pages the last crawl did not reach are not sent, whatever they were.
    QList<PageRecord> third = pagesOf({{"/", 200, "Start", false, 1}});
    PageChanges::apply(third, history, crawlTime(3));
    EXPECT_EQ(PageChanges::pendingFor(history, 8, Selection::Changed), QStringList{url("/")});
}
