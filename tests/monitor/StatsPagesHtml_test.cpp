// The built pages read as well-formed HTML, with one list entry per worker and names as text.
#include "monitor/StatsPages.h"
#include "support/ParsedHtml.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace PoolMonitor {
namespace {

using ParsedPage = ParsedHtml;

// Used only to print the parser's diagnostics in a failure message.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines) out += line;
    return out;
}

// Each test starts with default number symbols and an AccountStats that has no worker list until a
// test sets one.
class StatsPagesHtml : public testing::Test {
protected:
    Platform::NumberSymbols symbols;
    AccountStats stats;
};

TEST_F(StatsPagesHtml, WorkersPageHasOneEntryPerWorker)
{
    // The second name holds each character that HTML escapes. The page must parse cleanly and give
    // that name back as literal text.
    stats.Workers = std::vector<Worker>{{"alpha", true, 10, 1}, {"<b>&\"'", false, -2, 0}, {"gamma", true, 0, 0}};
    const ParsedPage page(BuildWorkersPage(stats, symbols));
    ASSERT_TRUE(page.Parsed());
    EXPECT_TRUE(page.Diagnostics().empty()) << Joined(page.Diagnostics());

    const std::vector<std::string> entries = page.Texts("/html/body/ul/li");
    ASSERT_EQ(entries.size(), 3u);
    // The expected strings run labels and values together without separators, matching the text
    // read from each li.
    EXPECT_EQ(entries[0], "Worker: alphaValid shares: 10Stale shares: 1 (now running)");
    EXPECT_EQ(entries[1], "Worker: <b>&\"'Valid shares: -2Stale shares: 0 (now idle)");
    // The second b element reads back as the raw characters, which shows the name became text, not
    // markup.
    EXPECT_EQ(page.Texts("//li/b").at(1), "<b>&\"'");
    EXPECT_EQ(page.Texts("//meta[@name='viewport']/@content").at(0), "width=320");
}

TEST_F(StatsPagesHtml, EmptyWorkersPageIsWellFormed)
{
    // emplace makes an empty list, which is different from having no list. The page still holds
    // one li, for the no-workers text.
    stats.Workers.emplace();
    const ParsedPage page(BuildWorkersPage(stats, symbols));
    ASSERT_TRUE(page.Parsed());
    EXPECT_TRUE(page.Diagnostics().empty()) << Joined(page.Diagnostics());
    EXPECT_EQ(page.Texts("/html/body/ul/li").size(), 1u);
}

TEST_F(StatsPagesHtml, SummaryPageIsATableOfTheTwoFigures)
{
    stats.SummaryValueA = 1234.5;
    stats.SummaryValueB = 1e15;
    const ParsedPage page(BuildSummaryPage(stats, symbols));
    ASSERT_TRUE(page.Parsed());
    EXPECT_TRUE(page.Diagnostics().empty()) << Joined(page.Diagnostics());
    EXPECT_EQ(page.Texts("/html/body/table//th").size(), 2u);
    const std::vector<std::string> cells = page.Texts("/html/body/table//td");
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0], "1234.5");
    // 1e15 is expected in exponent form, "1E+15", not as sixteen digits.
    EXPECT_EQ(cells[1], "1E+15");
}

}  // namespace
}  // namespace PoolMonitor
