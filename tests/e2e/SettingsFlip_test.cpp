// The flip to the settings screen and back: closing it refreshes nothing unless a memory
// warning unloaded the main view meanwhile, in which case the reload builds a new banner.
#include "tests/e2e/AppDevice.h"

#include "monitor/StoredSettings.h"
#include "platform/adsdk/AdSdkInspection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace E2e {
namespace {

using PoolMonitor::AdLogAfter;
using PoolMonitor::AdLogBefore;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

TEST(SettingsFlip, ClosingTheSettingsKeepsTheScreenAndTheNextRefreshUsesTheNewKey)
{
    Device::Simulator device(WithSampleService());
    PoolMonitor::StoredSettings::StoreApiKey("demo");
    device.Launch();
    std::string screen = device.Render();

    device.Tap("infoButton");
    auto settings = PresentedSettings();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->ModalTransitionStyle(), UIKit::ModalTransitionStyleFlipHorizontal);
    device.Type("apiKey", "empty-workers");
    std::size_t before = device.ConsoleLines().size();
    device.Tap("doneButton");

    EXPECT_EQ(device.Render(), screen);
    EXPECT_EQ(PresentedSettings(), nullptr);  // the main screen keeps no reference to it
    EXPECT_THAT(LinesFrom(device, before), IsEmpty());
    EXPECT_EQ(PoolMonitor::StoredSettings::ReadApiKey(), "empty-workers");

    device.Tap("refreshButton");
    EXPECT_EQ(TextOf("rateLabel"), RateText("0"));
    EXPECT_EQ(TextOf("runningLabel"), CountText(0));
    EXPECT_EQ(TextOf("idleLabel"), CountText(0));
}

TEST(SettingsFlip, EachVisitHasItsOwnControllerAndSubscription)
{
    Device::Simulator device(WithSampleService());
    device.Launch();
    device.Tap("infoButton");
    std::weak_ptr<PoolMonitor::FlipsideViewController> first = PresentedSettings();
    device.Tap("doneButton");
    EXPECT_TRUE(first.expired());  // it went away with its subscriber list
    device.Tap("infoButton");
    auto second = PresentedSettings();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first.lock());
    device.Tap("doneButton");  // the new controller's subscription dismisses it
    EXPECT_EQ(PresentedSettings(), nullptr);
    EXPECT_EQ(Control("root").className, "MainView");
}

TEST(SettingsFlip, AMemoryWarningWhileTheSettingsShowLetsDoneReloadTheMainView)
{
    Device::Simulator device(WithSampleService());
    device.Launch();  // no key yet: the no-key page
    auto main = MainController();
    Foundation::Handle firstBanner = main->AdBanner()->GetHandle();

    device.Tap("infoButton");
    device.Type("apiKey", "demo");
    device.MemoryWarning();
    EXPECT_FALSE(main->IsViewLoaded());  // out of the window, so the platform let it go
    EXPECT_EQ(main->AdBanner()->GetHandle(), firstBanner);  // the fields stay meanwhile
    device.Tap("doneButton");

    // The reload ran all of viewDidLoad: a second banner, two more lines, a second refresh.
    std::vector<std::string> console = device.ConsoleLines();
    EXPECT_EQ(Occurrences(console, AdLogBefore), 2u);
    EXPECT_EQ(Occurrences(console, AdLogAfter), 2u);
    std::optional<ViewNode> root = FrontRoot();
    ASSERT_TRUE(root);
    EXPECT_EQ(BannersIn(*root), 1);
    Foundation::Handle secondBanner = main->AdBanner()->GetHandle();
    EXPECT_NE(secondBanner, firstBanner);
    EXPECT_EQ(root->subviews.back().handle, secondBanner);
    std::optional<AdSdk::Inspection::BannerRecord> record = AdSdk::Inspection::Banner(secondBanner);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->loadCount, 1);
    EXPECT_EQ(root->frame.y, 20);
    EXPECT_EQ(root->frame.height, 460);

    EXPECT_EQ(TextOf("rateLabel"), RateText("1487.25"));
    EXPECT_EQ(TextOf("runningLabel"), CountText(4));
    EXPECT_EQ(TextOf("idleLabel"), CountText(2));
    EXPECT_THAT(device.Html(), HasSubstr("rig-07.ams"));
}

TEST(SettingsFlip, AReloadStartsFromTheZeroedRecordSoAFailedDownloadLeavesNoEarlierFigures)
{
    Device::Simulator device(WithSampleService());
    PoolMonitor::StoredSettings::StoreApiKey("demo");
    device.Launch();
    ASSERT_EQ(TextOf("rateLabel"), RateText("1487.25"));

    device.Tap("infoButton");
    device.Type("apiKey", "fault-500");
    device.MemoryWarning();
    device.Tap("doneButton");

    // Without the reset the demo's figures would stay, as after a plain failed refresh.
    EXPECT_THAT(device.Alerts(), ::testing::SizeIs(1));
    EXPECT_FALSE(MainController()->CurrentStats().Workers);
    EXPECT_EQ(TextOf("rateLabel"), RateText("0"));
    EXPECT_EQ(TextOf("runningLabel"), RunningLabelFromInterfaceFile);  // the new view's own
    EXPECT_EQ(TextOf("idleLabel"), IdleLabelFromInterfaceFile);
    EXPECT_EQ(device.Html(), FetchFailedPage());
}

}  // namespace
}  // namespace E2e
