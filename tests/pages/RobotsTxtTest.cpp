// Which of the site's pages the crawler may fetch, how long it waits between them and where
// the sitemaps are, as the site's robots.txt says.
#include "pages/RobotsTxt.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using pelvaro::pages::RobotsTxt;

namespace {

// One row of the parameterized allow test: the robots.txt text, the path asked about and the
// answer expected from allowed(). The name only labels the case in the test output.
struct AllowCase
{
    const char* name;
    const char* robots;
    const char* path;
    bool allowed;
};

// gtest prints a parameter through PrintTo when a case fails. Printing only the name keeps the
// whole robots text out of the failure message.
void PrintTo(const AllowCase& c, std::ostream* out)
{
    *out << c.name;
}

class RobotsAllow : public testing::TestWithParam<AllowCase>
{
};

// Four groups. By the expectations below, "PELVARO/1.6" and "pelvaro" both name our crawler, so
// case and a "/version" suffix are ignored, and their rules add up. "Pelvaro-Bot" is a different
// token, so its /fremd rule is not ours. Once a group names us, the "*" group no longer applies,
// so /alle stays allowed.
const char groups[] = "User-agent: *\n"
                      "Disallow: /alle\n"
                      "\n"
                      "User-agent: OtherBot\n"
                      "User-agent: PELVARO/1.6\n"
                      "Disallow: /wir\n"
                      "\n"
                      "User-agent: Pelvaro-Bot\n"
                      "Disallow: /fremd\n"
                      "\n"
                      "User-agent: pelvaro\n"
                      "Disallow: /auch-wir\n";

// Worked through the cases: "/" is disallowed by the 1-character rule "/". "/shop/schuhe" is
// allowed because "/shop" (5 characters) is longer. "/shop/intern/a" is disallowed again by the
// 12-character rule. "/gleich" matches both 7-character rules, and the tie goes to Allow.
const char longest[] = "User-agent: *\n"
                       "Disallow: /\n"
                       "Allow: /shop\n"
                       "Disallow: /shop/intern\n"
                       "Disallow: /gleich\n"
                       "Allow: /gleich\n";

// Here '*' matches any run of characters, including one that crosses '?' into the query. A
// trailing '$' makes the rule match only up to the end of the path, so "/genau$" blocks "/genau"
// but not "/genauer".
const char patterns[] = "User-agent: *\n"
                        "Disallow: /*.pdf$\n"
                        "Disallow: /*?sort=\n"
                        "Disallow: /tmp*\n"
                        "Disallow: /genau$\n";

// Rules and paths are compared after one normalization. An escaped unreserved character such as
// %7e is decoded, and either hex case matches. A raw non-ASCII character equals its UTF-8 percent
// escape. A blank equals %20. An escaped reserved character such as %2f stays escaped, so it does
// not match a literal '/'.
const char encoded[] = "User-agent: *\n"
                       "Disallow: /%7ehome\n"
                       "Disallow: /ツ\n"
                       "Disallow: /a%2fb\n"
                       "Disallow: /raum frei\n";

} // namespace

TEST_P(RobotsAllow, Path)
{
    const AllowCase& c = GetParam();
    // The path is converted from UTF-8, so the raw "ツ" case reaches allowed() as a non-ASCII
    // QString rather than as escaped bytes.
    EXPECT_EQ(RobotsTxt::parse(c.robots).allowed(QString::fromUtf8(c.path)), c.allowed);
}

// Notable rows: rules before the first User-agent line belong to no group and are ignored. An
// empty Disallow forbids nothing. /robots.txt stays fetchable even under "Disallow: /". A lone CR
// also ends a line. '#' starts a comment, so "/x # y" is the rule "/x", and as a prefix it still
// blocks "/x%20".
INSTANTIATE_TEST_SUITE_P(
    Rules, RobotsAllow,
    testing::Values(
        // Our group replaces the one for everybody; every group naming us counts.
        AllowCase{"star group not ours", groups, "/alle", true},
        AllowCase{"our group, token with version", groups, "/wir", false},
        AllowCase{"second group naming us", groups, "/auch-wir", false},
        AllowCase{"longer token is another crawler", groups, "/fremd", true},
        AllowCase{"star group when none names us", "User-agent: *\nDisallow: /x\n", "/x/y", false},
        AllowCase{"no group for us", "User-agent: OtherBot\nDisallow: /\n", "/x", true},
        AllowCase{"rules before any user agent", "Disallow: /\nUser-agent: *\nAllow: /\n", "/x",
                  true},
        AllowCase{"empty disallow", "User-agent: *\nDisallow:\n", "/x", true},
        AllowCase{"robots.txt itself", "User-agent: *\nDisallow: /\n", "/robots.txt", true},
        AllowCase{"comments and CR line ends", "User-agent: * # all\rDisallow: /x # secret\r", "/x",
                  false},
        AllowCase{"comment is not part of the rule", "User-agent: *\r\nDisallow: /x # y\r\n",
                  "/x%20", false},
        // Longest match wins, Allow on a tie.
        AllowCase{"root disallowed", longest, "/", false},
        AllowCase{"longer allow", longest, "/shop/schuhe", true},
        AllowCase{"longer disallow again", longest, "/shop/intern/a", false},
        AllowCase{"tie goes to allow", longest, "/gleich", true},
        // Wildcards and end anchors.
        AllowCase{"star and anchor", patterns, "/docs/preise.pdf", false},
        AllowCase{"anchor stops longer paths", patterns, "/docs/preise.pdf?x=1", true},
        AllowCase{"star in query", patterns, "/liste?sort=preis&seite=2", false},
        AllowCase{"trailing star is a prefix", patterns, "/tmpdatei", false},
        AllowCase{"anchored exact", patterns, "/genau", false},
        AllowCase{"anchored longer", patterns, "/genauer", true},
        // Percent-encoding compared in one form.
        AllowCase{"unreserved escape decoded", encoded, "/~home", false},
        AllowCase{"lower-case escape in path", encoded, "/%7Ehome/x", false},
        AllowCase{"non-ASCII rule, escaped path", encoded, "/%E3%83%84/seite", false},
        AllowCase{"non-ASCII rule, raw path", encoded, "/ツ", false},
        AllowCase{"reserved escape stays escaped", encoded, "/a/b", true},
        AllowCase{"reserved escape, other case", encoded, "/a%2Fb", false},
        AllowCase{"blank in rule", encoded, "/raum%20frei", false}));

// Crawl-delay comes from our group (0.5) and not the "*" group (10). Sitemap lines count wherever
// they appear and in any keyword case. The relative one is dropped, the repeated address is kept
// once, and first-seen order is preserved. None of this produces a note.
TEST(RobotsTxt, CrawlDelayAndSitemaps)
{
    const RobotsTxt robots = RobotsTxt::parse("Sitemap: https://www.example.org/sitemap.xml\n"
                                              "User-agent: *\n"
                                              "Crawl-delay: 10\n"
                                              "\n"
                                              "User-agent: Pelvaro\n"
                                              "Crawl-delay: 0.5\n"
                                              "Disallow: /x\n"
                                              "Sitemap: /relativ.xml\n"
                                              "sitemap: http://www.example.org/news.xml\n"
                                              "Sitemap: https://www.example.org/sitemap.xml\n");
    ASSERT_TRUE(robots.crawlDelay());
    EXPECT_DOUBLE_EQ(*robots.crawlDelay(), 0.5);
    EXPECT_EQ(robots.sitemaps(), QStringList({QStringLiteral("https://www.example.org/sitemap.xml"),
                                              QStringLiteral("http://www.example.org/news.xml")}));
    EXPECT_TRUE(robots.notes().isEmpty());

    // No delay results from a value that is not a number, from a negative value, or from a delay
    // found only in a group that names another crawler.
    for (const char* text :
         {"User-agent: *\nCrawl-delay: bald\n", "User-agent: *\nCrawl-delay: -1\n",
          "User-agent: other\nCrawl-delay: 3\n"})
        EXPECT_FALSE(RobotsTxt::parse(text).crawlDelay()) << text;
}

// Everything past the byte cap is ignored. The partial line the cap cuts through is dropped rather
// than parsed, so a truncated rule cannot widen what is forbidden. Rules before the cap still
// apply, and exactly one note says the cap was hit.
TEST(RobotsTxt, ReadsOnlyUpToTheCapAndDropsTheCutLine)
{
    QByteArray text("User-agent: *\nDisallow: /frueh\n");
    const QByteArray cutLine("Disallow: /p-ist-laenger\n");
    // The cap falls inside cutLine: read whole it would only forbid /p-ist-laenger, cut it
    // would forbid everything under /p.
    text.append(QByteArray(RobotsTxt::MaxBytes - text.size() - 5, '#'));
    text.append('\n');
    text.append(cutLine);
    text.append("Disallow: /spaet\n");
    // This tail makes the text far longer than the cap, so parse() has to stop reading rather than
    // cut the text at the last newline it finds.
    text.append(QByteArray(1024 * 1024, '#'));

    const RobotsTxt robots = RobotsTxt::parse(text);
    EXPECT_FALSE(robots.allowed(QStringLiteral("/frueh")));
    EXPECT_TRUE(robots.allowed(QStringLiteral("/p")));
    EXPECT_TRUE(robots.allowed(QStringLiteral("/spaet")));
    ASSERT_EQ(robots.notes().size(), 1);
    EXPECT_TRUE(robots.notes().first().contains(QStringLiteral("512 KiB")));
}

// The pattern is 200 "*a" pairs followed by "b". A path of 4000 'a' has no 'b', so every way of
// splitting it among the stars fails. A matcher that retried each split would take exponential
// time, while the expected answers need only one linear pass.
TEST(RobotsTxt, ManyStarsCostNoBacktrackingExplosion)
{
    // Exponential backtracking would not finish this before the watchdog.
    const QByteArray rule = "User-agent: *\nDisallow: /" + QByteArray("*a").repeated(200) + "b\n";
    const QString path = QLatin1Char('/') + QString(4000, QLatin1Char('a'));
    const RobotsTxt robots = RobotsTxt::parse(rule);
    EXPECT_TRUE(robots.allowed(path));
    EXPECT_FALSE(robots.allowed(path + QLatin1Char('b')));
}

// fromAnswer() chooses by HTTP status. With 200 the body's rules apply. 404, 410 and 301 are
// treated as having no rules, so everything is allowed. 503 and status 0, which means no answer,
// block every page. Every non-200 case leaves a note, and /robots.txt itself is allowed in every
// case.
TEST(RobotsTxt, AnswerWithoutRules)
{
    const struct
    {
        int status;
        bool allowed;
        bool noted;
    } cases[] = {{200, false, false}, {404, true, true},  {410, true, true},
                 {301, true, true},   {503, false, true}, {0, false, true}};
    for (const auto& c : cases) {
        const RobotsTxt robots = RobotsTxt::fromAnswer(c.status, "User-agent: *\nDisallow: /\n");
        EXPECT_EQ(robots.allowed(QStringLiteral("/seite")), c.allowed) << c.status;
        EXPECT_TRUE(robots.allowed(QStringLiteral("/robots.txt"))) << c.status;
        EXPECT_EQ(robots.notes().isEmpty(), !c.noted) << c.status;
    }
}
