// Start-up on the device: what the first refresh leaves on the screen for each kind of stored
// key and service, the main view's single load and frame, the banner, and the console order.
#include "tests/e2e/AppDevice.h"

#include "monitor/RefreshTexts.h"
#include "monitor/StoredSettings.h"
#include "platform/adsdk/AdSdkInspection.h"
#include "platform/base/Console.h"
#include "platform/uikit/Platform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace E2e {
namespace {

using PoolMonitor::AdLogAfter;
using PoolMonitor::AdLogBefore;
using PoolMonitor::LoadFailedLogLine;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;

// A key that reaches no account, distinctive enough to be found wherever it leaks.
constexpr std::string_view UnknownKey = "hidden-key-7f3a9c";

// What a first launch shows, by stored key and service.
struct LaunchCase {
    const char* name;
    bool service;                    // the sample service runs
    std::optional<std::string> key;  // the stored key; none: no key stored
    bool alert;                      // the alert of a failed download is up
    bool noKeyPage;                  // else the page for a failed download
};

void PrintTo(const LaunchCase& c, std::ostream* os) { *os << c.name; }

class FirstLaunch : public ::testing::TestWithParam<LaunchCase> {};

TEST_P(FirstLaunch, CompletesWithTheRateZeroTheCountsUntouchedAndTheErrorPage)
{
    const LaunchCase& c = GetParam();
    Device::Simulator device(c.service ? WithSampleService() : WithoutService());
    if (c.key) PoolMonitor::StoredSettings::StoreApiKey(*c.key);
    device.Launch();

    // The window is shown with the main screen, whatever the refresh met.
    ASSERT_TRUE(FrontRoot());
    EXPECT_EQ(FrontRoot()->className, "MainView");
    EXPECT_EQ(TextOf("rateLabel"), RateText("0"));
    EXPECT_EQ(TextOf("runningLabel"), RunningLabelFromInterfaceFile);
    EXPECT_EQ(TextOf("idleLabel"), IdleLabelFromInterfaceFile);
    EXPECT_EQ(device.Html(), c.noKeyPage ? NoKeyPage() : FetchFailedPage());
    EXPECT_EQ(Control("stats").baseUrl, PoolMonitor::PageBaseUrl);

    std::vector<UIKit::Inspection::Alert> alerts = device.Alerts();
    if (c.alert) {
        ASSERT_THAT(alerts, SizeIs(1));
        EXPECT_EQ(alerts[0].title, PoolMonitor::FetchFailedAlertTitle);
        EXPECT_EQ(alerts[0].message, PoolMonitor::FetchFailedAlertMessage);
        EXPECT_EQ(alerts[0].cancelButtonTitle, PoolMonitor::AlertButtonTitle);
    } else {
        EXPECT_THAT(alerts, IsEmpty());
    }

    std::vector<std::string> console = device.ConsoleLines();
    ASSERT_THAT(console, SizeIs(3));
    EXPECT_EQ(console[0], AdLogBefore);
    EXPECT_EQ(console[1], AdLogAfter);
    if (c.key) {
        // The failure's description, which never carries the key.
        EXPECT_NE(console[2], LoadFailedLogLine);
        EXPECT_FALSE(console[2].empty());
        if (!c.key->empty()) {
            EXPECT_THAT(console[2], Not(HasSubstr(*c.key)));
        }
    } else {
        EXPECT_EQ(console[2], LoadFailedLogLine);  // no key: no download at all
    }
    if (c.key && !c.key->empty()) {
        EXPECT_THAT(device.Render(), Not(HasSubstr(*c.key)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    KeysAndServices, FirstLaunch,
    ::testing::Values(LaunchCase{"NoKeyStored", true, std::nullopt, false, true},
                      LaunchCase{"NoKeyStoredAndNoService", false, std::nullopt, false, true},
                      LaunchCase{"KeyStoredAndServiceDown", false, std::string(UnknownKey), true, false},
                      LaunchCase{"KeyStoredAndServiceFailing", true, "fault-500", true, false},
                      LaunchCase{"KeyTheServiceDoesNotKnow", true, std::string(UnknownKey), true, false},
                      // Presence, not content: the empty key counts as stored.
                      LaunchCase{"EmptyKeyStored", true, "", true, false}),
    [](const ::testing::TestParamInfo<LaunchCase>& info) { return std::string(info.param.name); });

TEST(FirstLaunchWithoutKey, EverySegmentShowsTheNoKeyPageUntilARefreshSucceeds)
{
    Device::Simulator device(WithSampleService());
    device.Launch();
    for (int segment : {1, -1, 0, 1}) {
        device.Select("chooser", segment);
        EXPECT_EQ(device.Html(), NoKeyPage()) << "segment " << segment;
    }
    // A refresh that still finds no key changes nothing.
    device.Tap("refreshButton");
    EXPECT_EQ(device.Html(), NoKeyPage());
    EXPECT_EQ(TextOf("runningLabel"), RunningLabelFromInterfaceFile);
    EXPECT_THAT(device.Alerts(), IsEmpty());
}

TEST(MainViewAtLaunch, LoadsOnceThoughReadTwiceAndTakesTheApplicationFrame)
{
    Device::Simulator device(WithSampleService());
    device.Launch();

    std::vector<std::string> console = device.ConsoleLines();
    EXPECT_EQ(Occurrences(console, AdLogBefore), 1u);
    EXPECT_EQ(Occurrences(console, AdLogAfter), 1u);
    EXPECT_EQ(Occurrences(console, LoadFailedLogLine), 1u);  // one refresh

    std::optional<ViewNode> root = FrontRoot();
    ASSERT_TRUE(root);
    // The application frame: below the 20-point status bar, not the screen's bounds.
    EXPECT_EQ(root->frame.x, 0);
    EXPECT_EQ(root->frame.y, 20);
    EXPECT_EQ(root->frame.width, 320);
    EXPECT_EQ(root->frame.height, 460);

    // One banner, in front of every view the interface file placed.
    auto banner = MainController()->AdBanner();
    ASSERT_TRUE(banner);
    EXPECT_EQ(BannersIn(*root), 1);
    ASSERT_FALSE(root->subviews.empty());
    const ViewNode& front = root->subviews.back();
    EXPECT_EQ(front.handle, banner->GetHandle());
    EXPECT_EQ(front.frame.x, 0);
    EXPECT_EQ(front.frame.y, 0);
    EXPECT_EQ(front.frame.width, 320);
    EXPECT_EQ(front.frame.height, 50);

    std::optional<AdSdk::Inspection::BannerRecord> record = AdSdk::Inspection::Banner(banner->GetHandle());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->unitIdentifier, PoolMonitor::BannerUnitId);
    EXPECT_EQ(record->hostController, MainController()->GetHandle());
    EXPECT_EQ(record->loadCount, 1);
    EXPECT_NE(record->lastRequest, nullptr);
}

// The frame follows the screen; the banner keeps its fixed place and size.
struct ScreenCase {
    const char* name;
    UIKit::Device::ScreenGeometry geometry;
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class MainViewOnScreen : public ::testing::TestWithParam<ScreenCase> {
protected:
    void TearDown() override { UIKit::Device::SetScreenGeometry({}); }
};

TEST_P(MainViewOnScreen, TheViewFillsTheApplicationFrameAndTheBannerStaysAtTheTop)
{
    const UIKit::Device::ScreenGeometry& g = GetParam().geometry;
    UIKit::Device::SetScreenGeometry(g);
    Device::Simulator device(WithSampleService());
    device.Launch();
    std::optional<ViewNode> root = FrontRoot();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->frame.x, 0);
    EXPECT_EQ(root->frame.y, g.statusBarHeight);
    EXPECT_EQ(root->frame.width, g.width);
    EXPECT_EQ(root->frame.height, g.height - g.statusBarHeight);
    const ViewNode& front = root->subviews.back();
    EXPECT_EQ(front.handle, MainController()->AdBanner()->GetHandle());
    EXPECT_EQ(front.frame.x, 0);
    EXPECT_EQ(front.frame.y, 0);
    EXPECT_EQ(front.frame.width, 320);
    EXPECT_EQ(front.frame.height, 50);
}

INSTANTIATE_TEST_SUITE_P(Geometries, MainViewOnScreen,
                         ::testing::Values(ScreenCase{"Phone", {320, 480, 20}}, ScreenCase{"Tablet", {768, 1024, 20}},
                                           ScreenCase{"NoStatusBar", {320, 480, 0}}),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

// At every console line of the launch: how often the banner was asked to load, and the rate
// label's text, so the order of the lines, the load request and the refresh shows.
struct LineMoment {
    std::string line;
    int bannerLoads = -1;
    std::string rateLabel;

    bool operator==(const LineMoment&) const = default;
};

void PrintTo(const LineMoment& m, std::ostream* os) { *os << "{" << m.line << ", " << m.bannerLoads << ", " << m.rateLabel << "}"; }

TEST(MainViewAtLaunch, AdLinesSurroundTheLoadRequestAndTheRefreshFollowsThem)
{
    Device::Simulator device(WithSampleService());
    std::vector<LineMoment> moments;
    Platform::Console::Sink deviceSink;
    deviceSink = Platform::Console::SetSink([&](std::string_view line) {
        LineMoment moment{std::string(line), -1, "<none>"};
        if (auto main = MainController()) {
            if (auto banner = main->AdBanner())
                if (auto record = AdSdk::Inspection::Banner(banner->GetHandle())) moment.bannerLoads = record->loadCount;
            if (auto label = main->lblTotalRate()) moment.rateLabel = label->Text().value_or("<nil>");
        }
        moments.push_back(moment);
        deviceSink(line);
    });
    device.Launch();
    Platform::Console::SetSink(deviceSink);

    EXPECT_THAT(moments, ElementsAre(LineMoment{std::string(AdLogBefore), 0, "-"},
                                     LineMoment{std::string(AdLogAfter), 1, "-"},
                                     LineMoment{std::string(LoadFailedLogLine), 1, "-"}));
    EXPECT_EQ(TextOf("rateLabel"), RateText("0"));  // the refresh ran after both lines
}

// What must leave the main screen as the last refresh left it, with a changed key in the
// store so that any hidden refresh would show.
struct StillCase {
    const char* name;
    std::function<void(Device::Simulator&)> act;
};

void PrintTo(const StillCase& c, std::ostream* os) { *os << c.name; }

class NothingRefreshes : public ::testing::TestWithParam<StillCase> {};

TEST_P(NothingRefreshes, TheFiguresStayThoseOfTheLastRefresh)
{
    Device::Simulator device(WithSampleService());
    PoolMonitor::StoredSettings::StoreApiKey("demo");
    device.Launch();
    ASSERT_EQ(TextOf("rateLabel"), RateText("1487.25"));
    std::string screen = device.Render();
    Foundation::Handle banner = MainController()->AdBanner()->GetHandle();
    PoolMonitor::StoredSettings::StoreApiKey("empty-workers");
    std::size_t before = device.ConsoleLines().size();

    GetParam().act(device);

    EXPECT_EQ(device.Render(), screen);
    EXPECT_EQ(MainController()->AdBanner()->GetHandle(), banner);
    EXPECT_EQ(MainController()->CurrentStats().TotalRate, 1487.25);
    std::vector<std::string> later = LinesFrom(device, before);
    EXPECT_EQ(Occurrences(later, AdLogBefore), 0u);
    EXPECT_EQ(Occurrences(later, LoadFailedLogLine), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Events, NothingRefreshes,
    ::testing::Values(StillCase{"BecomingActive", [](Device::Simulator& d) { d.Foreground(); }},
                      StillCase{"BackgroundAndBack",
                                [](Device::Simulator& d) {
                                    d.Background();
                                    d.Foreground();
                                }},
                      StillCase{"MemoryWarningOnTheMainScreen", [](Device::Simulator& d) { d.MemoryWarning(); }},
                      StillCase{"SettingsOpenedAndClosed",
                                [](Device::Simulator& d) {
                                    d.Tap("infoButton");
                                    d.Tap("doneButton");
                                }},
                      StillCase{"SwitchingPagesBackAndForth",
                                [](Device::Simulator& d) {
                                    d.Select("chooser", 1);
                                    d.Select("chooser", 0);
                                }}),
    [](const ::testing::TestParamInfo<StillCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace E2e
