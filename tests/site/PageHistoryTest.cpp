// The page history tells new and changed pages from those a crawl saw before unchanged, and
// keeps what the site file has room for.
#include "site/PageHistory.h"

#include "QtPrinters.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using pelvaro::site::PageHistory;
using pelvaro::site::PageState;

namespace {

// Every step falls on the same day and hour in UTC and differs only by minute, so at(5) and at(10)
// lie five minutes apart and lastChanged can be checked against a step's minute.
QDateTime at(int minute)
{
    return QDateTime(QDate(2026, 12, 1), QTime(10, minute), QTimeZone::utc());
}

const QString page = QStringLiteral("https://www.example.org/a");

} // namespace

TEST(PageHistory, NewAndChangedPages)
{
    PageHistory history;
    // Each step records the page once: changed is what record() must return and lastChanged the
    // minute the history must then report. Going back at minute 20 to the body first seen at
    // minute 0 is expected to count as a change, as a comparison with the last fingerprint alone
    // gives.
    const struct
    {
        const char* step;
        const char* fingerprint;
        int minute;
        bool changed;
        int lastChanged;
    } steps[] = {
        {"first seen", "eins", 0, true, 0},
        {"same body", "eins", 5, false, 0},
        {"new body", "zwei", 10, true, 10},
        {"same again", "zwei", 15, false, 10},
        {"back to the old body", "eins", 20, true, 20},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(history.record(page, s.fingerprint, QStringLiteral("\"e\""),
                                 QStringLiteral("Tue, 01 Dec 2026 09:00:00 GMT"), at(s.minute)),
                  s.changed)
            << s.step;
        const PageState* state = history.state(page);
        ASSERT_NE(state, nullptr) << s.step;
        EXPECT_EQ(state->lastChanged, at(s.lastChanged)) << s.step;
        EXPECT_EQ(state->lastSeen, at(s.minute)) << s.step;
    }
    EXPECT_EQ(history.size(), 1);
    history.remove(page);
    EXPECT_TRUE(history.isEmpty());
}

TEST(PageHistory, KeepsOnlyWhatTheFileHasRoomFor)
{
    PageHistory history;
    // The prefix plus MaxAddressLength characters puts the address over the limit. Both calls
    // report a change and state() finds nothing, so an address too long is never stored.
    const QString longAddress = QStringLiteral("https://www.example.org/") +
                                QString(PageHistory::MaxAddressLength, QLatin1Char('x'));
    EXPECT_TRUE(history.record(longAddress, "f", {}, {}, at(0)));
    EXPECT_TRUE(history.record(longAddress, "f", {}, {}, at(1)));
    EXPECT_EQ(history.state(longAddress), nullptr);

    // An etag one character over MaxValidatorLength is dropped on its own; the Last-Modified value
    // of the same call is kept.
    history.record(page, "f", QString(PageHistory::MaxValidatorLength + 1, QLatin1Char('e')),
                   QStringLiteral("gestern"), at(0));
    EXPECT_TRUE(history.state(page)->etag.isEmpty());
    EXPECT_EQ(history.state(page)->lastModified, QStringLiteral("gestern"));

    // More pages than the file keeps: the most recently seen stay, newest first.
    for (int i = 0; i < PageHistory::MaxPages; ++i)
        history.record(QStringLiteral("https://www.example.org/p%1").arg(i), "f", {}, {},
                       at(i % 50 + 1));
    // MaxPages new addresses plus page make MaxPages + 1 entries. The history holds them all in
    // memory, and only kept() trims them to what the file takes.
    ASSERT_EQ(history.size(), PageHistory::MaxPages + 1);
    const QList<PageState> kept = history.kept();
    ASSERT_EQ(kept.size(), PageHistory::MaxPages);
    // The minutes run i % 50 + 1, from 1 to 50, so the newest kept page was seen at minute 50;
    // page, last seen at minute 0, is the oldest and the one left out.
    EXPECT_EQ(kept.first().lastSeen, at(50));
    for (const PageState& state : kept)
        ASSERT_NE(state.url, page);

    PageHistory restored;
    for (const PageState& state : history.kept())
        restored.restore(state);
    // restored already holds MaxPages after the loop, so one more restored page is expected to be
    // refused rather than push another out.
    restored.restore({page, "f", {}, {}, at(0), at(0), true, false, {}});
    EXPECT_EQ(restored.size(), PageHistory::MaxPages);
    EXPECT_EQ(restored.state(page), nullptr);
}
