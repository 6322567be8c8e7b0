// The pool monitor on the device API, as the end-to-end tests drive it: launch, settings,
// refresh against the in-process sample service, a failing account, the site button.
#include "device/Simulator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Device {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

Simulator::Options WithSampleService()
{
    Simulator::Options options;
    options.sampleService = true;
    options.locale = "en_US";
    return options;
}

TEST(AppSession, TheDemoRoadOnTheDeviceApi)
{
    Simulator device(WithSampleService());
    device.Launch();
    EXPECT_THAT(device.Render(), HasSubstr("[rateLabel] UILabel (10,56 300x30) text \"0"));

    device.Tap("infoButton");
    EXPECT_THAT(device.Render(), HasSubstr("[apiKey] UITextField"));
    device.Type("apiKey", "demo");
    device.Tap("doneButton");
    device.Tap("refreshButton");
    std::string refreshed = device.Render();
    EXPECT_THAT(refreshed, HasSubstr("text \"1487.25"));
    EXPECT_THAT(refreshed, HasSubstr("| - Worker: rig-07.ams\n"));
    EXPECT_THAT(device.Html(), HasSubstr("rig-07.ams"));

    device.Select("chooser", 1);
    EXPECT_THAT(device.Render(), HasSubstr("| 0.04182736 | 0.00291044\n"));

    device.Tap("infoButton");
    device.Type("apiKey", "fault-500");
    device.Tap("doneButton");
    device.Tap("refreshButton");
    ASSERT_EQ(device.Alerts().size(), 1u);
    EXPECT_THAT(device.Render(), HasSubstr("| 0.04182736 | 0.00291044\n"));  // the earlier figures stay
    device.DismissAlert();
    EXPECT_THAT(device.Alerts(), IsEmpty());
    // The key never reaches the console.
    for (const std::string& line : device.ConsoleLines()) EXPECT_THAT(line, ::testing::Not(HasSubstr("demo")));
    device.Quit();
}

TEST(AppSession, TheSiteButtonHandsTheSiteToTheBrowserUnlessRefused)
{
    Simulator::Options options = WithSampleService();
    options.refuseUrls = true;
    Simulator device(options);
    device.Launch();
    device.Tap("siteButton");
    EXPECT_THAT(device.OpenedUrls(), IsEmpty());
    device.SetRefuseUrls(false);
    device.Tap("siteButton");
    EXPECT_THAT(device.OpenedUrls(), ElementsAre("https://pool.test/"));
}

}  // namespace
}  // namespace Device
