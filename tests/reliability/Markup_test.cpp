// Worker names that hold markup, rendered by a real browser: the workers page the application
// builds from such a document shows every name as text and runs none of its scripts, read from
// the DOM that headless Chromium leaves after loading the page. A page that puts the same names in
// unescaped shows that the check would see a script that ran.
#include "monitor/StatsPages.h"
#include "tests/reliability/Session.h"
#include "tests/support/ParsedHtml.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <memory>

namespace Reliability {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr const char* Chromium = "/usr/bin/chromium";
constexpr const char* MarkupAccount = "markup-names";
// Every script in the names marks the body with this attribute (and one also sets the title).
constexpr const char* RanMarker = "data-ran";
constexpr const char* ScriptTitle = "ran-script";

// The browser's DOM after the page has loaded and its load-time events have fired.
std::string RenderedDom(const fs::path& page, const fs::path& scratch)
{
    const fs::path profile = scratch / ("profile-" + page.stem().string());
    fs::create_directories(profile);
    // No network: the page is a local file that names nothing remote, and every background
    // service that would reach out is off.
    const std::string command = std::string("timeout 120 ") + Chromium +
                                " --headless --no-sandbox --disable-gpu --disable-quic --no-first-run"
                                " --disable-background-networking --disable-component-update --disable-sync"
                                " --disable-extensions --virtual-time-budget=3000 --user-data-dir=" +
                                profile.string() + " --dump-dom file://" + page.string() + " 2>" +
                                (scratch / (page.stem().string() + ".log")).string();
    std::string dom;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return dom;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) dom.append(buffer, n);
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "chromium failed on " << page;
    return dom;
}

using Dom = ParsedHtml;

std::vector<std::string> NamesInFixture()
{
    std::ifstream in(fs::path(POOL_SOURCE_DIR) / "tests/fixtures" / (std::string(MarkupAccount) + ".json"));
    const auto document = nlohmann::ordered_json::parse(in);
    std::vector<std::string> names;
    for (const auto& [name, fields] : document.at("workers").items()) names.push_back(name);
    return names;
}

class MarkupInBrowser : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(Chromium)) GTEST_SKIP() << Chromium << " is not installed (scripts/install-deps installs it)";
        std::string pattern = (fs::temp_directory_path() / "pool-markup-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        scratch_ = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        if (!scratch_.empty()) fs::remove_all(scratch_, ignored);
    }

    fs::path Write(const std::string& name, const std::string& html)
    {
        fs::path page = scratch_ / name;
        std::ofstream(page, std::ios::binary) << html;
        return page;
    }

    fs::path scratch_;
};

TEST_F(MarkupInBrowser, TheWorkersPageShowsMarkupNamesAsTextAndRunsNoScript)
{
    const std::vector<std::string> names = NamesInFixture();
    std::string page;
    {
        Session session;
        session.StoreKey(MarkupAccount);
        session.Refresh();
        ASSERT_THAT(session.Device().Alerts(), IsEmpty());
        page = session.Device().Html();
    }

    // Control: the same names put in unescaped run their scripts, and this check sees that.
    std::string unescaped = "<ul>";
    for (const std::string& name : names) unescaped += "<li><b>" + name + "</b></li>";
    const Dom control(RenderedDom(Write("control.html", PoolMonitor::FillTemplate(unescaped + "</ul>")), scratch_));
    ASSERT_TRUE(control.Parsed());
    ASSERT_THAT(control.Texts("/html/head/title"), ::testing::Contains(ScriptTitle))
        << "the browser ran no script even where one was meant to run: the check below would prove nothing";
    ASSERT_THAT(control.Texts((std::string("/html/body/@") + RanMarker).c_str()), Not(IsEmpty()));

    const Dom rendered(RenderedDom(Write("workers.html", page), scratch_));
    ASSERT_TRUE(rendered.Parsed());
    EXPECT_THAT(rendered.Texts("//li/b"), ElementsAreArray(names));
    EXPECT_THAT(rendered.Texts((std::string("//@") + RanMarker).c_str()), IsEmpty());
    EXPECT_THAT(rendered.Texts("/html/head/title"), Not(::testing::Contains(ScriptTitle)));
    EXPECT_THAT(rendered.Texts("//script | //img | //svg | //iframe"), IsEmpty());
    EXPECT_THAT(rendered.Texts("//@*[starts-with(name(), 'on')]"), IsEmpty());
}

}  // namespace
}  // namespace Reliability
