// Stored settings: where each lives, what a fresh installation reads, and kinds that surprise.
#include "monitor/StoredSettings.h"
#include "platform/base/PlatformError.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "support/SettingsFixture.h"

namespace {

using namespace PoolMonitor;
using Foundation::NSNumber;
using Foundation::NSString;
using Foundation::NSUserDefaults;
using Platform::ErrorKind;

// Runs f and returns the kind of the PlatformError it throws. If nothing is thrown, it records a
// test failure and returns Runtime so the caller's comparison still runs.
template <class F>
ErrorKind FailureOf(F&& f)
{
    try {
        f();
    } catch (const Platform::PlatformError& e) {
        return e.Kind();
    }
    ADD_FAILURE() << "expected a failure";
    return ErrorKind::Runtime;
}

// Writes straight into the standard user defaults, bypassing StoredSettings, to set up entries it
// did not write itself.
void PutDefault(std::string_view key, const Foundation::NSObjectRef& value)
{
    NSUserDefaults::StandardUserDefaults()->SetObjectForKey(value, key);
}

class StoredSettingsTest : public FreshInstallation {};

TEST_F(StoredSettingsTest, FreshInstallationHoldsNothing)
{
    // Each reader throws SettingAbsent when nothing is stored, while HasApiKey answers false
    // without throwing.
    EXPECT_EQ(FailureOf([] { StoredSettings::ReadApiKey(); }), ErrorKind::SettingAbsent);
    EXPECT_FALSE(StoredSettings::HasApiKey());
    EXPECT_EQ(FailureOf([] { StoredSettings::ReadCheckInterval(); }), ErrorKind::SettingAbsent);
    EXPECT_EQ(FailureOf([] { StoredSettings::ReadSwitch(NotificationSwitch::Payout); }), ErrorKind::SettingAbsent);
    EXPECT_EQ(FailureOf([] { StoredSettings::ReadSwitch(NotificationSwitch::Downtime); }), ErrorKind::SettingAbsent);
}

TEST_F(StoredSettingsTest, KeyInUserDefaultsIsReadThenMovedToTheSecureStore)
{
    // A key held only in user defaults is still found and read.
    PutDefault(ApiKeySetting, NSString::FromText("old-key"));
    EXPECT_TRUE(StoredSettings::HasApiKey());
    EXPECT_EQ(StoredSettings::ReadApiKey(), "old-key");

    StoredSettings::StoreApiKey("new key?#");
    EXPECT_EQ(StoredSettings::ReadApiKey(), "new key?#");
    // After StoreApiKey, the user-defaults entry is gone and the secure store holds the new key.
    EXPECT_EQ(NSUserDefaults::StandardUserDefaults()->ObjectForKey(ApiKeySetting), nullptr);
    EXPECT_EQ(Platform::Keychain::Default().Read(ApiKeyItemService, ApiKeyItemAccount), "new key?#");
}

TEST_F(StoredSettingsTest, SecureStoreWinsOverUserDefaults)
{
    StoredSettings::StoreApiKey("secure");
    // A defaults entry added after the secure store holds a key is ignored on read.
    PutDefault(ApiKeySetting, NSString::FromText("stale"));
    EXPECT_EQ(StoredSettings::ReadApiKey(), "secure");
}

TEST_F(StoredSettingsTest, EmptyKeyIsAStoredKey)
{
    // An empty string is still a stored key, not an absent one.
    StoredSettings::StoreApiKey("");
    EXPECT_TRUE(StoredSettings::HasApiKey());
    EXPECT_EQ(StoredSettings::ReadApiKey(), "");
}

TEST_F(StoredSettingsTest, NumberUnderTheKeyIsReadAsItsDecimalText)
{
    // A number stored under the key is read back as its decimal text.
    PutDefault(ApiKeySetting, NSNumber::FromInt(4711));
    EXPECT_TRUE(StoredSettings::HasApiKey());
    EXPECT_EQ(StoredSettings::ReadApiKey(), "4711");
}

TEST_F(StoredSettingsTest, RefusedSecureStoreWriteKeepsBothStores)
{
    StoredSettings::StoreApiKey("kept");
    PutDefault(ApiKeySetting, NSString::FromText("also kept"));
    // The fault applies to the next secure-store write, so the StoreApiKey call below is refused.
    // Neither store may lose what it held.
    Platform::Keychain::SetNextWriteFaultForTesting(Platform::Keychain::WriteFault::Refuse);
    EXPECT_EQ(FailureOf([] { StoredSettings::StoreApiKey("lost?"); }), ErrorKind::StoreRefused);
    EXPECT_EQ(StoredSettings::ReadApiKey(), "kept");
    EXPECT_NE(NSUserDefaults::StandardUserDefaults()->ObjectForKey(ApiKeySetting), nullptr);
}

TEST_F(StoredSettingsTest, SwitchTextsAreComparedExactly)
{
    struct Case {
        Foundation::NSObjectRef stored;
        bool on;
    };
    // Only the exact SwitchOnValue text reads as on. A trailing space, other words, or a number
    // all read as off without failing.
    const Case cases[] = {
        {NSString::FromText(SwitchOnValue), true},
        {NSString::FromText(SwitchOffValue), false},
        {NSString::FromText("YES"), false},
        {NSString::FromText(std::string(SwitchOnValue) + " "), false},
        {NSString::FromText("true"), false},
        {NSNumber::FromInt(1), false},
    };
    for (const Case& c : cases) {
        // Every case overwrites the same key, so each read sees only that case's value.
        PutDefault(PayoutNotificationsSetting, c.stored);
        EXPECT_EQ(StoredSettings::ReadSwitch(NotificationSwitch::Payout), c.on) << c.stored->Description();
    }
}

TEST_F(StoredSettingsTest, SwitchesRoundTripUnderTheirOwnKeys)
{
    StoredSettings::StoreSwitch(NotificationSwitch::Payout, true);
    StoredSettings::StoreSwitch(NotificationSwitch::Downtime, false);
    EXPECT_TRUE(StoredSettings::ReadSwitch(NotificationSwitch::Payout));
    EXPECT_FALSE(StoredSettings::ReadSwitch(NotificationSwitch::Downtime));
    auto stored = NSUserDefaults::StandardUserDefaults()->ObjectForKey(DowntimeNotificationsSetting);
    // An off switch is stored as the SwitchOffValue text, not as a number.
    EXPECT_EQ(std::dynamic_pointer_cast<NSString>(stored)->Text(), SwitchOffValue);
}

TEST_F(StoredSettingsTest, IntervalIsAWholeNumberAndATextIsTheWrongKind)
{
    StoredSettings::StoreCheckInterval(12);
    // The whole number 12 reads back as 12.0f.
    EXPECT_EQ(StoredSettings::ReadCheckInterval(), 12.0f);

    PutDefault(CheckIntervalSetting, NSString::FromText("12"));
    // A text under the interval key fails as the wrong kind, with no attempt to parse it.
    EXPECT_EQ(FailureOf([] { StoredSettings::ReadCheckInterval(); }), ErrorKind::SettingWrongKind);
    auto left = NSUserDefaults::StandardUserDefaults()->ObjectForKey(CheckIntervalSetting);
    EXPECT_EQ(std::dynamic_pointer_cast<NSString>(left)->Text(), "12") << "the entry is left untouched";

    PutDefault(CheckIntervalSetting, NSNumber::FromDouble(99.5));
    EXPECT_EQ(StoredSettings::ReadCheckInterval(), 99.5f) << "another writer's number comes back unchanged";
}

}  // namespace
