// The API key in a settings session: a key left in the user defaults by an older version is
// used, moved to the keychain at Done and gone from the defaults file; through every screen,
// page, alert and console line of the session it shows only in the settings screen's key field.
#include "tests/reliability/Session.h"

#include "monitor/StoredSettings.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Reliability {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

TEST(Secrets, TheKeyStaysInTheKeychainFileAloneAndShowsOnlyInItsField)
{
    Session session(SessionOptions(), false);
    auto defaults = Foundation::NSUserDefaults::StandardUserDefaults();
    defaults->SetObjectForKey(Foundation::NSString::FromText(SecretKey), PoolMonitor::ApiKeySetting);
    ASSERT_TRUE(defaults->Synchronize());
    // The scan sees the defaults file: before Done the key stands in it.
    ASSERT_THAT(FilesHolding(DeviceRoot(), SecretKey),
                Contains(::testing::Truly([](const fs::path& path) { return path.extension() == ".plist"; })));

    session.Launch();  // the first refresh downloads with the key from the defaults
    EXPECT_THAT(session.Stats().Workers, ::testing::Optional(::testing::SizeIs(3)));

    session.Device().Tap("infoButton");
    EXPECT_THAT(session.Device().Render(), HasSubstr("[apiKey] UITextField (10,72 230x31) text \"" +
                                                     std::string(SecretKey) + "\""));
    session.Show();
    session.Device().Slide("interval", 42);
    session.Device().Toggle("payout");
    session.Show();
    session.Device().Tap("doneButton");
    session.Show();
    EXPECT_EQ(defaults->ObjectForKey(PoolMonitor::ApiKeySetting), nullptr) << "Done left the key in the user defaults";

    session.Refresh();
    session.Device().Select("chooser", 1);
    session.Show();
    session.Device().MemoryWarning();
    session.Device().Background();
    session.Device().Foreground();
    session.Show();
    session.StoreKey(std::string(SecretKey));  // Done once more, with the key already in the keychain
    session.Refresh();
    EXPECT_THAT(session.Device().Alerts(), IsEmpty());

    for (const std::string& text : session.Shown()) EXPECT_THAT(text, Not(HasSubstr(std::string(SecretKey))));
    session.Device().Quit();
    const fs::path keychain = DeviceRoot() / KeychainFileName;
    EXPECT_THAT(FilesHolding(DeviceRoot(), SecretKey), ElementsAre(keychain));
    EXPECT_EQ(fs::status(keychain).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
}  // namespace Reliability
