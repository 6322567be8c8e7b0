// A larger account end to end: what the refresh shows, as text and as the page, stays exactly
// what the screen showed before the refresh's road was made lean (checksums taken then).
#include "tests/e2e/AppDevice.h"

#include "monitor/StatsPages.h"
#include "monitor/StoredSettings.h"
#include "platform/locale/DeviceLocale.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace E2e {
namespace {

// FNV-1a, 64 bits: enough to tell a changed text from the one recorded.
std::uint64_t Checksum(std::string_view text)
{
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (unsigned char c : text) hash = (hash ^ c) * 0x100000001b3u;
    return hash;
}

struct Recorded {
    std::size_t size;
    std::uint64_t checksum;
};

void ExpectRecorded(std::string_view what, std::string_view text, Recorded recorded)
{
    EXPECT_EQ(text.size(), recorded.size) << what;
    EXPECT_EQ(Checksum(text), recorded.checksum) << what << " (size " << text.size() << ", checksum 0x" << std::hex
                                                 << Checksum(text) << ")";
}

TEST(LargeAccount, ShowsTheSameLabelsPagesAndScreenAsBefore)
{
    Device::Simulator device(WithSampleService());
    PoolMonitor::StoredSettings::StoreApiKey("gen-2000");
    device.Launch();
    EXPECT_EQ(TextOf("rateLabel"), RateText("168863.81"));
    EXPECT_EQ(TextOf("runningLabel"), CountText(1694));
    EXPECT_EQ(TextOf("idleLabel"), CountText(306));

    auto main = MainController();
    ASSERT_TRUE(main);
    ASSERT_TRUE(main->CurrentStats().Workers);
    EXPECT_EQ(main->CurrentStats().Workers->size(), 2000u);
    // The page on the screen is the page the controller holds, as the page builder makes it.
    const Platform::NumberSymbols& symbols = Platform::DeviceLocale::CurrentNumberSymbols();
    EXPECT_EQ(std::string_view(main->WorkersPage()), PoolMonitor::BuildWorkersPage(main->CurrentStats(), symbols));
    EXPECT_EQ(std::string_view(main->SummaryPage()), PoolMonitor::BuildSummaryPage(main->CurrentStats(), symbols));
    EXPECT_EQ(device.Html(), std::string_view(main->WorkersPage()));

    ExpectRecorded("workers page", device.Html(), {287090, 0x49c9973ed48c3246u});
    ExpectRecorded("screen with the workers page", device.Render(), {215183, 0x0e0e7a0acc72b5b6u});
    device.Select("chooser", 1);
    ExpectRecorded("summary page", device.Html(), {340, 0xbdeedde5d8d2821bu});
    ExpectRecorded("screen with the summary page", device.Render(), {998, 0x1da5c59cdd448b23u});
}

// A built page exists once: the controller's field, the web view's state and what the device
// reads are one buffer, before and after segment switches and a refresh.
TEST(LargeAccount, APageExistsOnceWhereverItIsShown)
{
    Device::Simulator device(WithSampleService());
    PoolMonitor::StoredSettings::StoreApiKey("gen-2000");
    device.Launch();
    auto main = MainController();
    ASSERT_TRUE(main);
    struct Step {
        const char* what;
        int segment;  // -2: tap refresh instead
        bool workers;
    };
    for (Step step : {Step{"first load", 0, true}, Step{"to the summary", 1, false}, Step{"back", 0, true},
                      Step{"refresh", -2, true}, Step{"none selected", -1, false}}) {
        SCOPED_TRACE(step.what);
        if (step.segment == -2) device.Tap("refreshButton");
        else device.Select("chooser", step.segment);
        const std::string& field = step.workers ? main->WorkersPage() : main->SummaryPage();
        Foundation::SharedTextRef shown = Control("stats").html;
        ASSERT_TRUE(shown);
        EXPECT_EQ(&shown->Text(), &field);
        EXPECT_EQ(device.HtmlPage(), shown);
    }
}

}  // namespace
}  // namespace E2e
