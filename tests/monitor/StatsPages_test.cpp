// The statistics pages: the page frame, HTML text, both pages and the lengths of their texts.
#include "monitor/StatsPages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "monitor/NumberText.h"
#include "platform/base/PlatformError.h"

namespace PoolMonitor {
namespace {

// Appends the pieces in order into one string. Views need no terminators, so pieces may be
// substrings.
std::string Concat(std::initializer_list<std::string_view> pieces)
{
    std::string out;
    for (std::string_view piece : pieces) out.append(piece);
    return out;
}

// The template split at its placeholder, found independently of FillTemplate.
std::string Framed(std::string_view body)
{
    const std::size_t at = PageTemplate.find(PagePlaceholder);
    return Concat({PageTemplate.substr(0, at), body, PageTemplate.substr(at + PagePlaceholder.size())});
}

struct LiteralLength {
    const char* name;
    std::string_view text;
    std::size_t length;
};

TEST(PageLiterals, HaveTheirLengthsAndAreAscii)
{
    // The lengths are byte counts, so any change to a literal's text must change its number here
    // too.
    const LiteralLength literals[] = {
        {"PageTemplate", PageTemplate, 159},
        {"PagePlaceholder", PagePlaceholder, 10},
        {"WorkersTableHead", WorkersTableHead, 4},
        {"NoWorkersText", NoWorkersText, 38},
        {"WorkerRowPart1", WorkerRowPart1, 15},
        {"WorkerRowPart2", WorkerRowPart2, 22},
        {"WorkerRowPart3", WorkerRowPart3, 18},
        {"WorkerRowPart4", WorkerRowPart4, 6},
        {"RunningCell", RunningCell, 58},
        {"IdleCell", IdleCell, 57},
        {"WorkerRowPart5", WorkerRowPart5, 6},
        {"WorkersTableTail", WorkersTableTail, 5},
        {"SummaryHead1", SummaryHead1, 18},
        {"SummaryHead2", SummaryHead2, 81},
        {"SummaryPart1", SummaryPart1, 8},
        {"SummaryPart2", SummaryPart2, 9},
        {"SummaryPart3", SummaryPart3, 10},
        {"SummaryTail1", SummaryTail1, 8},
        {"SummaryTail2", SummaryTail2, 29},
    };
    for (const LiteralLength& literal : literals) {
        EXPECT_EQ(literal.text.size(), literal.length) << literal.name;
        // 0x7F itself is excluded, so only space through '~' pass.
        for (char c : literal.text)
            EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F)
                << literal.name << " holds a character outside printable ASCII";
    }
}

TEST(PageLiterals, TemplateHoldsThePlaceholderOnce)
{
    // The second search starts one byte after the first match, so even an overlapping second copy
    // of the placeholder would be found.
    const std::size_t first = PageTemplate.find(PagePlaceholder);
    ASSERT_NE(first, std::string_view::npos);
    EXPECT_EQ(PageTemplate.find(PagePlaceholder, first + 1), std::string_view::npos);
}

TEST(FillTemplate, PutsTheBodyWhereThePlaceholderIs)
{
    EXPECT_EQ(FillTemplate("<p>x</p>"), Framed("<p>x</p>"));
    // An empty body leaves the template with only the placeholder removed.
    EXPECT_EQ(FillTemplate(""), Framed(""));
}

TEST(FillTemplate, DoesNotSearchTheInsertedBody)
{
    // The body holds the placeholder twice. FillTemplate must insert the body verbatim, with no
    // second substitution inside it, so the result equals the plain split-and-join.
    const std::string body = Concat({"a", PagePlaceholder, PagePlaceholder, "b"});
    EXPECT_EQ(FillTemplate(body), Framed(body));
}

struct HtmlCase {
    const char* text;
    const char* html;
};

// Names the case by its text, not by the bytes of its pointers.
void PrintTo(const HtmlCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

class HtmlTextCases : public testing::TestWithParam<HtmlCase> {};

TEST_P(HtmlTextCases, EscapesMarkupOnly)
{
    // HtmlText replaces &, <, >, " and ' with references and leaves every other byte as it is.
    EXPECT_EQ(HtmlText(GetParam().text), GetParam().html);
}

// The "a&amp;b" case shows an existing reference is escaped again, not kept. The last case shows
// bytes above 0x7F pass through unchanged.
INSTANTIATE_TEST_SUITE_P(Texts, HtmlTextCases, testing::Values(
    HtmlCase{"", ""},
    HtmlCase{"rig-01 main", "rig-01 main"},
    HtmlCase{"<b>&\"'", "&lt;b&gt;&amp;&quot;&#39;"},
    HtmlCase{"a&amp;b", "a&amp;amp;b"},
    HtmlCase{"caf\xC3\xA9 #1", "caf\xC3\xA9 #1"}));

Worker MakeWorker(std::string name, bool running, std::int64_t a, std::int64_t b)
{
    Worker worker;
    worker.WorkerName = std::move(name);
    worker.IsRunning = running;
    worker.CounterA = a;
    worker.CounterB = b;
    return worker;
}

class StatsPagesTest : public testing::Test {
protected:
    // ',' is the decimal separator, which the summary test relies on when it expects "1234,5".
    Platform::NumberSymbols symbols{",", "+", "-", "NaN", "Infinity", "-Infinity"};
    AccountStats stats;
};

TEST_F(StatsPagesTest, EmptyListGivesTheNoWorkersText)
{
    stats.Workers.emplace();
    EXPECT_EQ(BuildWorkersPage(stats, symbols), Framed(Concat({WorkersTableHead, NoWorkersText, WorkersTableTail})));
}

// A default AccountStats has no worker list, so BuildWorkersPage must throw ArgumentNull with
// "worker list" in its message instead of returning a page.
TEST_F(StatsPagesTest, NoListFails)
{
    try {
        BuildWorkersPage(stats, symbols);
        // FAIL returns from the test, so this line runs only when no exception was thrown.
        FAIL() << "a record without a worker list gave a page";
    } catch (const Platform::PlatformError& e) {
        EXPECT_EQ(e.Kind(), Platform::ErrorKind::ArgumentNull);
        EXPECT_NE(std::string(e.what()).find("worker list"), std::string::npos) << e.what();
    }
}

TEST_F(StatsPagesTest, WorkersInListOrderWithTheirStateCells)
{
    // Counters are expected as plain digits with no grouping, so 1200 stays "1200". The state cell
    // follows IsRunning.
    stats.Workers = {MakeWorker("alpha", true, 1200, 3), MakeWorker("beta", false, -4, 0)};
    const std::string body = Concat({
        WorkersTableHead,
        WorkerRowPart1, "alpha", WorkerRowPart2, "1200", WorkerRowPart3, "3", WorkerRowPart4, RunningCell, WorkerRowPart5,
        WorkerRowPart1, "beta", WorkerRowPart2, "-4", WorkerRowPart3, "0", WorkerRowPart4, IdleCell, WorkerRowPart5,
        WorkersTableTail});
    EXPECT_EQ(BuildWorkersPage(stats, symbols), Framed(body));
}

TEST_F(StatsPagesTest, CountersShowAllTheirDigits)
{
    // The two extremes check that every digit is printed, including the minimum, whose magnitude
    // has no positive int64 counterpart.
    stats.Workers = {MakeWorker("w", true, std::numeric_limits<std::int64_t>::min(),
                                std::numeric_limits<std::int64_t>::max())};
    const std::string page = BuildWorkersPage(stats, symbols);
    EXPECT_NE(page.find(Concat({WorkerRowPart2, "-9223372036854775808", WorkerRowPart3, "9223372036854775807",
                                WorkerRowPart4})),
              std::string::npos);
}

// The page written the plain way, piece after piece, from the functions the pages are made of.
std::string PlainWorkersPage(const std::vector<Worker>& workers, const Platform::NumberSymbols& symbols)
{
    std::string body(WorkersTableHead);
    for (const Worker& w : workers)
        body += Concat({WorkerRowPart1, HtmlText(w.WorkerName), WorkerRowPart2, NumberText(w.CounterA, symbols),
                        WorkerRowPart3, NumberText(w.CounterB, symbols), WorkerRowPart4,
                        w.IsRunning ? RunningCell : IdleCell, WorkerRowPart5});
    if (workers.empty()) body += NoWorkersText;
    body += WorkersTableTail;
    return Framed(body);
}

// Long lists are written in blocks, names of every length and state cells of two sizes meet at
// each block's end, and the page is sized before it is written: the page must be the plain one,
// and no larger buffer than the page may have been taken for it.
TEST_F(StatsPagesTest, LongListsAreThePlainPageInABufferOfTheirSize)
{
    // A case builds count workers by calling worker with each index, starting at 0.
    struct ListCase {
        const char* name;
        std::function<Worker(std::size_t)> worker;
        std::size_t count;
    };
    // 23005 bytes, with all five escaped characters in the middle, so the escapes fall well inside
    // one oversized name.
    const std::string longName = std::string(20000, 'x') + "&<>\"'" + std::string(3000, 'y');
    const ListCase cases[] = {
        {"names of 0 to 24 bytes",
         [](std::size_t i) { return MakeWorker(std::string(i % 25, static_cast<char>('a' + i % 26)), i % 3 != 0,
                                               static_cast<std::int64_t>(i * 7919), static_cast<std::int64_t>(i % 13)); },
         5000},
        {"names that need references, and negative counters",
         [](std::size_t i) { return MakeWorker("r&d <" + std::to_string(i) + "> 'x'", i % 2 == 0,
                                               -static_cast<std::int64_t>(i), std::numeric_limits<std::int64_t>::min()); },
         3000},
        {"one name longer than a block among short ones",
         [&](std::size_t i) { return MakeWorker(i == 40 ? longName : "w" + std::to_string(i), true, 1, 2); },
         100},
        {"one worker", [](std::size_t) { return MakeWorker("solo", false, 0, 0); }, 1},
        {"no worker", [](std::size_t) { return Worker{}; }, 0},
    };
    // A second symbol set whose plus and minus texts are several bytes each, so number texts
    // change length with the locale.
    const Platform::NumberSymbols typographic{",", "\xEF\xB9\xA2", "\xE2\x88\x92", "n/a", "+inf", "-inf"};
    for (const Platform::NumberSymbols& locale : {symbols, typographic}) {
        for (const ListCase& c : cases) {
            std::vector<Worker> workers;
            for (std::size_t i = 0; i < c.count; ++i) workers.push_back(c.worker(i));
            stats.Workers = workers;
            const std::string page = BuildWorkersPage(stats, locale);
            // EXPECT_TRUE on == avoids printing two pages of megabytes when they differ.
            EXPECT_TRUE(page == PlainWorkersPage(workers, locale)) << c.name;
            // Capacity equal to size shows the page's buffer holds no spare bytes beyond the page.
            EXPECT_EQ(page.capacity(), page.size()) << c.name;
        }
    }
}

TEST_F(StatsPagesTest, NameIsShownAsText)
{
    stats.Workers = {MakeWorker("<i>a&b</i> \"x\" 'y'", false, 1, 2)};
    const std::string page = BuildWorkersPage(stats, symbols);
    EXPECT_NE(page.find(Concat({WorkerRowPart1, "&lt;i&gt;a&amp;b&lt;/i&gt; &quot;x&quot; &#39;y&#39;", WorkerRowPart2})),
              std::string::npos);
    // No raw "<i>" may survive anywhere in the page, not just in the name's cell.
    EXPECT_EQ(page.find("<i>"), std::string::npos);
}

TEST_F(StatsPagesTest, NameHoldingThePlaceholderKeepsIt)
{
    const std::string name = Concat({"rig", PagePlaceholder});
    stats.Workers = {MakeWorker(name, true, 1, 1)};
    // The name appears unchanged, so the placeholder holds nothing HtmlText escapes, and
    // FillTemplate must not substitute into the body again.
    const std::string body = Concat({WorkersTableHead, WorkerRowPart1, name, WorkerRowPart2, "1", WorkerRowPart3, "1",
                                     WorkerRowPart4, RunningCell, WorkerRowPart5, WorkersTableTail});
    EXPECT_EQ(BuildWorkersPage(stats, symbols), Framed(body));
}

TEST_F(StatsPagesTest, SummaryShowsBothFigures)
{
    stats.SummaryValueA = 1234.5;
    stats.SummaryValueB = 0.00001;
    // With ',' as the separator, 1234.5 becomes "1234,5", and 0.00001 becomes "1E-05" in exponent
    // form.
    const std::string body = Concat({SummaryHead1, SummaryHead2, SummaryPart1, "1234,5", SummaryPart2, "1E-05",
                                     SummaryPart3, SummaryTail1, SummaryTail2});
    EXPECT_EQ(BuildSummaryPage(stats, symbols), Framed(body));
}

TEST_F(StatsPagesTest, SummaryNeedsNoWorkerList)
{
    stats.SummaryValueA = std::numeric_limits<double>::quiet_NaN();
    const std::string page = BuildSummaryPage(stats, symbols);
    // NaN is written with the symbols' NaN text, and the untouched second figure appears as "0".
    // The page is built without any worker list.
    EXPECT_NE(page.find(Concat({SummaryPart1, "NaN", SummaryPart2, "0", SummaryPart3})), std::string::npos);
}

TEST_F(StatsPagesTest, TwoBuildsGiveTheSamePages)
{
    // Values with long binary expansions check that repeated builds format them identically.
    stats.SummaryValueA = 2.0 / 3;
    stats.SummaryValueB = 1e17 / 3;
    stats.Workers = {MakeWorker("a", true, 1, 2), MakeWorker("b", false, 3, 4)};
    const std::string workers = BuildWorkersPage(stats, symbols);
    const std::string summary = BuildSummaryPage(stats, symbols);
    EXPECT_EQ(BuildWorkersPage(stats, symbols), workers);
    EXPECT_EQ(BuildSummaryPage(stats, symbols), summary);
}

}  // namespace
}  // namespace PoolMonitor
