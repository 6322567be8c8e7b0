// The refresh cycle on the device: each kind of failure after a good refresh as the screen
// shows it, the counts, the rate's text, the page chooser, and the site button.
#include "tests/e2e/AppDevice.h"

#include "monitor/RefreshTexts.h"
#include "monitor/StatsPages.h"
#include "monitor/StoredSettings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace E2e {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;

// A device whose first good refresh has shown the demo account.
class AfterGoodRefresh : public ::testing::Test {
protected:
    void SetUp() override
    {
        device_ = std::make_unique<Device::Simulator>(WithSampleService());
        PoolMonitor::StoredSettings::StoreApiKey("demo");
        device_->Launch();
        ASSERT_EQ(TextOf("rateLabel"), RateText("1487.25"));
        ASSERT_EQ(TextOf("runningLabel"), CountText(4));
        ASSERT_EQ(TextOf("idleLabel"), CountText(2));
        demoPage_ = device_->Html();
        ASSERT_THAT(demoPage_, HasSubstr("rig-07.ams"));
    }

    // The next refresh goes to the account of this key.
    void RefreshWith(const std::string& key)
    {
        PoolMonitor::StoredSettings::StoreApiKey(key);
        device_->Tap("refreshButton");
    }

    std::unique_ptr<Device::Simulator> device_;
    std::string demoPage_;
};

// What one refresh after the good one leaves, by the layer that met the failure.
struct NextRefresh {
    const char* key;
    bool alert;
    const char* rate;      // the rate label's number
    int running, idle;     // -1: the demo's counts stay
    const char* page;      // "demo": the demo's page again; "error": the page for a failed
                           // download; else a text the rebuilt workers page holds
};

void PrintTo(const NextRefresh& c, std::ostream* os) { *os << c.key; }

class RefreshAfterGoodOne : public AfterGoodRefresh, public ::testing::WithParamInterface<NextRefresh> {};

TEST_P(RefreshAfterGoodOne, ShowsWhatTheFailingLayerLeft)
{
    const NextRefresh& c = GetParam();
    std::size_t before = device_->ConsoleLines().size();
    RefreshWith(c.key);

    // Only a failed download writes a line (its description); the refresh's own guard writes none.
    EXPECT_THAT(LinesFrom(*device_, before), SizeIs(c.alert ? 1 : 0));

    EXPECT_THAT(device_->Alerts(), SizeIs(c.alert ? 1 : 0));
    EXPECT_EQ(TextOf("rateLabel"), RateText(c.rate));
    EXPECT_EQ(TextOf("runningLabel"), CountText(c.running < 0 ? 4 : c.running));
    EXPECT_EQ(TextOf("idleLabel"), CountText(c.idle < 0 ? 2 : c.idle));
    std::string page = device_->Html();
    if (std::string_view(c.page) == "demo") {
        EXPECT_EQ(page, demoPage_);
    } else if (std::string_view(c.page) == "error") {
        EXPECT_EQ(page, FetchFailedPage());
        EXPECT_EQ(MainController()->SummaryPage(), FetchFailedPage());  // both pages
    } else {
        EXPECT_NE(page, FetchFailedPage());
        EXPECT_THAT(page, HasSubstr(c.page));
    }
    for (const std::string& line : device_->ConsoleLines()) EXPECT_THAT(line, Not(HasSubstr("demo")));
}

INSTANTIATE_TEST_SUITE_P(
    Layers, RefreshAfterGoodOne,
    ::testing::Values(
        // The request or the parse failed: the earlier record, figures and pages stay.
        NextRefresh{"fault-500", true, "1487.25", -1, -1, "demo"},
        NextRefresh{"fault-404", true, "1487.25", -1, -1, "demo"},
        NextRefresh{"fault-cut", true, "1487.25", -1, -1, "demo"},
        NextRefresh{"fault-notjson", true, "1487.25", -1, -1, "demo"},
        NextRefresh{"fault-array", true, "1487.25", -1, -1, "demo"},
        NextRefresh{"trailing-characters", true, "1487.25", -1, -1, "demo"},
        NextRefresh{"fault-notutf8", true, "1487.25", -1, -1, "demo"},
        // Reading stopped before the worker list: the labels fail after the rate, the counts
        // stay, and the error page takes both pages.
        NextRefresh{"missing-summary-a", true, "0", -1, -1, "error"},
        NextRefresh{"workers-null", true, "50", -1, -1, "error"},
        NextRefresh{"fault-kind-hashrate", true, "0", -1, -1, "error"},
        // Reading stopped inside the list: the workers read so far are shown.
        NextRefresh{"three-workers-second-missing-counterb", true, "310.5", 1, 0, "rig-01.fra"},
        // No failure: an empty list counts zero of each.
        NextRefresh{"empty-workers", false, "0", 0, 0, "The account shows no workers."},
        NextRefresh{"two-of-three-running", false, "720", 2, 1, "rig-c"}),
    [](const ::testing::TestParamInfo<NextRefresh>& info) {
        std::string name;
        for (char ch : std::string_view(info.param.key)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

TEST_F(AfterGoodRefresh, TheFailedDownloadsAlertHasTheAppsTextsAndTheConsoleTheFailureWithoutTheKey)
{
    // An unknown key (the service answers 404), and one that makes no valid address at all.
    for (std::string key : {"acct-4d1f0c-not-known", "acct 4d1f0c?#x"}) {
        SCOPED_TRACE(key);
        std::size_t before = device_->ConsoleLines().size();
        RefreshWith(key);
        std::vector<UIKit::Inspection::Alert> alerts = device_->Alerts();
        ASSERT_THAT(alerts, SizeIs(1));
        EXPECT_EQ(alerts[0].title, PoolMonitor::FetchFailedAlertTitle);
        EXPECT_EQ(alerts[0].message, PoolMonitor::FetchFailedAlertMessage);
        EXPECT_EQ(alerts[0].cancelButtonTitle, PoolMonitor::AlertButtonTitle);
        std::vector<std::string> lines = LinesFrom(*device_, before);
        ASSERT_THAT(lines, SizeIs(1));
        EXPECT_FALSE(lines[0].empty());
        EXPECT_THAT(lines[0], Not(HasSubstr("4d1f0c")));
        EXPECT_THAT(device_->Render(), Not(HasSubstr("4d1f0c")));

        // Dismissing the alert closes it and changes nothing else.
        std::string page = device_->Html();
        device_->DismissAlert();
        EXPECT_THAT(device_->Alerts(), IsEmpty());
        EXPECT_EQ(device_->Html(), page);
    }
}

TEST_F(AfterGoodRefresh, TwoOfThreeRunningSetsIdleBeforeRunning)
{
    RefreshWith("two-of-three-running");
    EXPECT_EQ(TextOf("idleLabel"), CountText(1));
    EXPECT_EQ(TextOf("runningLabel"), CountText(2));

    // The order shows with one label disconnected: the idle count is written first, so it
    // is in place when the running label is found missing, and not the other way round.
    auto main = MainController();
    auto runningLabel = main->lblMinersRunning();
    main->setLblMinersRunning(nullptr);
    RefreshWith("empty-workers");
    EXPECT_EQ(TextOf("idleLabel"), CountText(0));
    EXPECT_EQ(TextOf("runningLabel"), CountText(2));
    EXPECT_EQ(device_->Html(), FetchFailedPage());

    main->setLblMinersRunning(runningLabel);
    auto idleLabel = main->lblMinersIdle();
    main->setLblMinersIdle(nullptr);
    RefreshWith("demo");
    EXPECT_EQ(TextOf("idleLabel"), CountText(0));
    EXPECT_EQ(TextOf("runningLabel"), CountText(2));  // never reached
    main->setLblMinersIdle(idleLabel);
}

TEST_F(AfterGoodRefresh, AWorkerNameHoldingUPlus0000LeavesTheWorkersPageWhole)
{
    RefreshWith("nul-in-worker-name");
    EXPECT_THAT(device_->Alerts(), IsEmpty());
    EXPECT_EQ(TextOf("runningLabel"), CountText(3));
    std::string page = device_->Html();
    EXPECT_EQ(page, MainController()->WorkersPage()) << "the web view holds the page as it was built";
    EXPECT_THAT(page, HasSubstr(std::string(PoolMonitor::WorkerRowPart1) + "rig" + std::string(1, '\0') + "evil"));
    EXPECT_THAT(page, HasSubstr(std::string(PoolMonitor::WorkerRowPart1) + "third"));
    std::size_t entries = 0;
    for (std::size_t at = page.find(PoolMonitor::WorkerRowPart1); at != std::string::npos;
         at = page.find(PoolMonitor::WorkerRowPart1, at + 1))
        ++entries;
    EXPECT_EQ(entries, 3u);
    EXPECT_TRUE(page.ends_with(std::string(PoolMonitor::WorkersTableTail) + "</body></html>")) << page;
}

TEST_F(AfterGoodRefresh, TheChooserShowsThePagesAlreadyBuiltWithoutDownloading)
{
    auto main = MainController();
    ASSERT_NE(main->WorkersPage(), main->SummaryPage());
    // A download now would fail with an alert: none may come.
    PoolMonitor::StoredSettings::StoreApiKey("fault-500");
    struct Case {
        int segment;
        bool workers;
    };
    for (Case c : {Case{1, false}, Case{0, true}, Case{-1, false}, Case{0, true}}) {
        device_->Select("chooser", c.segment);
        EXPECT_EQ(Control("chooser").selectedSegment, c.segment);
        std::string page = device_->Html();
        EXPECT_EQ(page, c.workers ? main->WorkersPage() : main->SummaryPage()) << "segment " << c.segment;
        EXPECT_THAT(page, HasSubstr(c.workers ? "rig-07.ams" : "Rewards up to now")) << "segment " << c.segment;
        EXPECT_EQ(Control("stats").baseUrl, PoolMonitor::PageBaseUrl);
    }
    EXPECT_THAT(device_->Alerts(), IsEmpty());
}

TEST_F(AfterGoodRefresh, ARefreshShowsTheSegmentThatIsSelected)
{
    device_->Select("chooser", -1);
    RefreshWith("two-of-three-running");
    EXPECT_EQ(device_->Html(), MainController()->SummaryPage());
    EXPECT_THAT(device_->Html(), HasSubstr("0.25"));
}

TEST(RateText, TheRateLabelWritesTheNumberInTheDefaultFormThenTheSuffix)
{
    struct Case {
        const char* key;
        const char* text;
    };
    Device::Simulator device(WithSampleService());
    device.Launch();
    for (Case c : {Case{"rate-0", "0"}, Case{"rate-1234-5", "1234.5"}, Case{"rate-1e-05", "1E-05"},
                   Case{"rate-1e15", "1E+15"}, Case{"empty-workers", "0"}}) {
        PoolMonitor::StoredSettings::StoreApiKey(c.key);
        device.Tap("refreshButton");
        EXPECT_THAT(device.Alerts(), IsEmpty()) << c.key;
        EXPECT_EQ(TextOf("rateLabel"), RateText(c.text)) << c.key;
    }
}

// The device's locale reaches the rate's decimal separator; counts are plain digits in any locale.
TEST(NumbersOnTheScreen, FollowTheDeviceLocaleAndCountsHaveNoGrouping)
{
    struct Case {
        const char* locale;
        const char* rate;
    };
    for (Case c : {Case{"en_US", "1234.5"}, Case{"de_DE", "1234,5"}}) {
        SCOPED_TRACE(c.locale);
        Device::Simulator::Options options = WithSampleService();
        options.locale = c.locale;
        Device::Simulator device(options);
        PoolMonitor::StoredSettings::StoreApiKey("rate-1234-5");
        device.Launch();
        EXPECT_EQ(TextOf("rateLabel"), RateText(c.rate));

        PoolMonitor::StoredSettings::StoreApiKey("gen-3000");
        device.Tap("refreshButton");
        ASSERT_TRUE(MainController()->CurrentStats().Workers);
        int running = 0;
        for (const PoolMonitor::Worker& worker : *MainController()->CurrentStats().Workers) running += worker.IsRunning;
        ASSERT_GE(running, 1000);  // large enough that a grouping would show
        EXPECT_EQ(TextOf("runningLabel"), CountText(running));
        EXPECT_EQ(TextOf("idleLabel"), CountText(3000 - running));
    }
}

TEST(SiteButton, ARefusedAddressChangesNothingOnTheScreen)
{
    Device::Simulator::Options options = WithSampleService();
    options.refuseUrls = true;
    Device::Simulator device(options);
    PoolMonitor::StoredSettings::StoreApiKey("demo");
    device.Launch();
    std::string screen = device.Render();
    std::size_t lines = device.ConsoleLines().size();
    device.Tap("siteButton");
    EXPECT_EQ(device.Render(), screen);
    EXPECT_THAT(device.Alerts(), IsEmpty());
    EXPECT_EQ(device.ConsoleLines().size(), lines);
    EXPECT_THAT(device.OpenedUrls(), IsEmpty());
    // Nothing of the account goes to the browser either.
    device.SetRefuseUrls(false);
    device.Tap("siteButton");
    ASSERT_THAT(device.OpenedUrls(), SizeIs(1));
    EXPECT_EQ(device.OpenedUrls()[0], PoolMonitor::PoolSiteUrl);
    EXPECT_EQ(device.Render(), screen);
}

}  // namespace
}  // namespace E2e
