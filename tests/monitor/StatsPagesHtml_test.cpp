// The built pages read as well-formed HTML, with one list entry per worker and names as text.
#include "monitor/StatsPages.h"

#include <gtest/gtest.h>

#include <libxml/HTMLparser.h>
#include <libxml/xpath.h>

#include <memory>
#include <string>
#include <vector>

namespace PoolMonitor {
namespace {

// A page parsed by libxml2's HTML parser, with every diagnostic it gave.
class ParsedPage {
public:
    explicit ParsedPage(const std::string& html)
    {
        xmlSetStructuredErrorFunc(&diagnostics_, &ParsedPage::Collect);
        doc_.reset(htmlReadMemory(html.data(), static_cast<int>(html.size()), "page.html", "UTF-8",
                                  HTML_PARSE_NONET));
        xmlSetStructuredErrorFunc(nullptr, nullptr);
    }

    const std::vector<std::string>& Diagnostics() const { return diagnostics_; }
    bool Parsed() const { return doc_ != nullptr; }

    // The text content of every node the path selects.
    std::vector<std::string> Texts(const char* path) const
    {
        std::vector<std::string> texts;
        std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> context(xmlXPathNewContext(doc_.get()),
                                                                                 &xmlXPathFreeContext);
        std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> result(
            xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(path), context.get()), &xmlXPathFreeObject);
        if (!result || !result->nodesetval) return texts;
        for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
            xmlChar* content = xmlNodeGetContent(result->nodesetval->nodeTab[i]);
            texts.emplace_back(content ? reinterpret_cast<const char*>(content) : "");
            xmlFree(content);
        }
        return texts;
    }

private:
    static void Collect(void* sink, xmlErrorPtr error)
    {
        static_cast<std::vector<std::string>*>(sink)->push_back(error && error->message ? error->message : "?");
    }

    struct DocFree {
        void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
    };
    std::unique_ptr<xmlDoc, DocFree> doc_;
    std::vector<std::string> diagnostics_;
};

std::string Joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines) out += line;
    return out;
}

class StatsPagesHtml : public testing::Test {
protected:
    Platform::NumberSymbols symbols;
    AccountStats stats;
};

TEST_F(StatsPagesHtml, WorkersPageHasOneEntryPerWorker)
{
    stats.Workers = std::vector<Worker>{{"alpha", true, 10, 1}, {"<b>&\"'", false, -2, 0}, {"gamma", true, 0, 0}};
    const ParsedPage page(BuildWorkersPage(stats, symbols));
    ASSERT_TRUE(page.Parsed());
    EXPECT_TRUE(page.Diagnostics().empty()) << Joined(page.Diagnostics());

    const std::vector<std::string> entries = page.Texts("/html/body/ul/li");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], "Worker: alphaValid shares: 10Stale shares: 1 (now running)");
    EXPECT_EQ(entries[1], "Worker: <b>&\"'Valid shares: -2Stale shares: 0 (now idle)");
    EXPECT_EQ(page.Texts("//li/b").at(1), "<b>&\"'");
    EXPECT_EQ(page.Texts("//meta[@name='viewport']/@content").at(0), "width=320");
}

TEST_F(StatsPagesHtml, EmptyWorkersPageIsWellFormed)
{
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
    EXPECT_EQ(cells[1], "1E+15");
}

}  // namespace
}  // namespace PoolMonitor
