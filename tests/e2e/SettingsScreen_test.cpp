// The settings screen on the device: what its appearance loads and logs for each state of the
// stored settings, the slider, the switches, paste, and what done stores in every case.
#include "tests/e2e/AppDevice.h"

#include "monitor/StoredSettings.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/keychain/Keychain.h"
#include "platform/uikit/Platform.h"
#include "platform/uikit/UIThread.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace E2e {
namespace {

using Foundation::NSNumber;
using Foundation::NSString;
using PoolMonitor::ApiKeySetting;
using PoolMonitor::CheckIntervalSetting;
using PoolMonitor::DowntimeNotificationsSetting;
using PoolMonitor::IntervalLoadFailedLogLine;
using PoolMonitor::KeyLoadFailedLogLine;
using PoolMonitor::KeyStoreFailedLogLine;
using PoolMonitor::PayoutNotificationsSetting;
using PoolMonitor::SwitchesLoadFailedLogLine;
using PoolMonitor::SwitchOffValue;
using PoolMonitor::SwitchOnValue;
namespace StoredSettings = PoolMonitor::StoredSettings;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;

std::string IntervalLabel(int minutes) { return std::to_string(minutes) + std::string(PoolMonitor::IntervalSuffix); }

void PutText(std::string_view key, std::string_view text) { PutDefault(key, NSString::FromText(text)); }
void PutSwitch(std::string_view key, bool on) { PutText(key, on ? SwitchOnValue : SwitchOffValue); }

// A launched device without a key; the tests set the stored settings behind the screen and
// open the settings screen.
class SettingsScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        device_ = std::make_unique<Device::Simulator>(WithSampleService());
        device_->Launch();
    }

    // Taps the info button; gives the console lines the screen's appearance wrote.
    std::vector<std::string> Open()
    {
        std::size_t before = device_->ConsoleLines().size();
        device_->Tap("infoButton");
        EXPECT_TRUE(PresentedSettings());
        return LinesFrom(*device_, before);
    }

    bool OnSettingsScreen() const { return FrontRoot() && FrontRoot()->className == "FlipsideView"; }
    bool OnMainScreen() const { return FrontRoot() && FrontRoot()->className == "MainView"; }

    std::unique_ptr<Device::Simulator> device_;
};

TEST_F(SettingsScreen, AFreshInstallationLogsTheThreeGroupsAndLeavesTheInterfaceFilesControls)
{
    EXPECT_THAT(Open(), ElementsAre(KeyLoadFailedLogLine, IntervalLoadFailedLogLine, SwitchesLoadFailedLogLine));
    EXPECT_EQ(Control("root").backgroundColor, "flipside");
    EXPECT_EQ(TextOf("apiKey"), "");
    EXPECT_EQ(Control("interval").value, IntervalFromInterfaceFile);
    EXPECT_EQ(TextOf("intervalLabel"), IntervalLabelFromInterfaceFile);
    EXPECT_FALSE(Control("payout").on);
    EXPECT_FALSE(Control("downtime").on);
    // Appearing stores nothing.
    EXPECT_FALSE(StoredSettings::HasApiKey());
    EXPECT_EQ(Default(CheckIntervalSetting), nullptr);
    EXPECT_EQ(Default(PayoutNotificationsSetting), nullptr);
    EXPECT_EQ(Default(DowntimeNotificationsSetting), nullptr);
}

// The stored settings at the screen's appearance, and what its three groups make of them.
struct LoadCase {
    const char* name;
    std::function<void()> store;
    std::vector<std::string_view> lines;
    const char* key;
    float slider;
    int label;  // the interval label's minutes
    bool payout;
    bool downtime;
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class SettingsLoad : public SettingsScreen, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(SettingsLoad, EachGroupLoadsOrLogsOnItsOwn)
{
    const LoadCase& c = GetParam();
    c.store();
    EXPECT_THAT(Open(), ElementsAreArray(c.lines));
    EXPECT_EQ(TextOf("apiKey"), c.key);
    EXPECT_FLOAT_EQ(Control("interval").value, c.slider);
    EXPECT_EQ(TextOf("intervalLabel"), IntervalLabel(c.label));
    EXPECT_EQ(Control("payout").on, c.payout);
    EXPECT_EQ(Control("downtime").on, c.downtime);
}

void AllStored(int interval)
{
    StoredSettings::StoreApiKey("key-all-stored");
    PutDefault(CheckIntervalSetting, NSNumber::FromInt(interval));
    PutSwitch(PayoutNotificationsSetting, true);
    PutSwitch(DowntimeNotificationsSetting, false);
}

INSTANTIATE_TEST_SUITE_P(
    StoredStates, SettingsLoad,
    ::testing::Values(
        LoadCase{"EverythingStored", [] { AllStored(30); }, {}, "key-all-stored", 30, 30, true, false},
        LoadCase{"IntervalStoredAsText",
                 [] {
                     AllStored(30);
                     PutText(CheckIntervalSetting, "20");
                     PutSwitch(DowntimeNotificationsSetting, true);
                 },
                 {IntervalLoadFailedLogLine}, "key-all-stored", IntervalFromInterfaceFile, 15, true, true},
        LoadCase{"PayoutMissingDowntimeStored",
                 [] {
                     AllStored(30);
                     PutSwitch(DowntimeNotificationsSetting, true);
                     Foundation::NSUserDefaults::StandardUserDefaults()->RemoveObjectForKey(PayoutNotificationsSetting);
                 },
                 {SwitchesLoadFailedLogLine}, "key-all-stored", 30, 30, false, false},
        LoadCase{"PayoutStoredDowntimeMissing",
                 [] {
                     AllStored(30);
                     Foundation::NSUserDefaults::StandardUserDefaults()->RemoveObjectForKey(DowntimeNotificationsSetting);
                 },
                 {SwitchesLoadFailedLogLine}, "key-all-stored", 30, 30, true, false},
        // The label follows the slider, which holds the value within its range.
        LoadCase{"IntervalAboveTheMaximum", [] { AllStored(90); }, {}, "key-all-stored", IntervalMaximum, 60, true, false},
        LoadCase{"IntervalWithAFraction",
                 [] {
                     AllStored(0);
                     PutDefault(CheckIntervalSetting, NSNumber::FromDouble(7.9));
                 },
                 {}, "key-all-stored", 7.9f, 7, true, false},
        // A key still in the user defaults from before the secure store, and one of another kind.
        LoadCase{"KeyOnlyInTheUserDefaults", [] { PutText(ApiKeySetting, "legacy-key"); },
                 {IntervalLoadFailedLogLine, SwitchesLoadFailedLogLine}, "legacy-key", IntervalFromInterfaceFile, 15,
                 false, false},
        LoadCase{"KeyStoredAsANumber", [] { PutDefault(ApiKeySetting, NSNumber::FromInt(40417)); },
                 {IntervalLoadFailedLogLine, SwitchesLoadFailedLogLine}, "40417", IntervalFromInterfaceFile, 15, false,
                 false}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

TEST_F(SettingsScreen, AStoredIntervalAboveTheMaximumIsRewrittenOnlyWhenTheSliderMoves)
{
    AllStored(90);
    Open();
    ASSERT_EQ(Control("interval").value, IntervalMaximum);
    EXPECT_EQ(DefaultText(CheckIntervalSetting), "90");
    device_->Tap("doneButton");
    EXPECT_EQ(DefaultText(CheckIntervalSetting), "90");

    Open();
    device_->Slide("interval", IntervalMaximum);
    EXPECT_EQ(DefaultText(CheckIntervalSetting), "60");
}

// A slider position, the label it gives and the whole minutes it stores at once.
struct SlideCase {
    float value;
    int minutes;
};

void PrintTo(const SlideCase& c, std::ostream* os) { *os << c.value << " gives " << c.minutes; }

class SettingsSlide : public SettingsScreen, public ::testing::WithParamInterface<SlideCase> {};

TEST_P(SettingsSlide, TheLabelShowsTheFlooredValueAndTheIntervalIsStoredAtOnce)
{
    Open();
    device_->Slide("interval", GetParam().value);
    EXPECT_EQ(TextOf("intervalLabel"), IntervalLabel(GetParam().minutes));
    // Stored as a whole number, before and whether or not done follows.
    EXPECT_EQ(DefaultText(CheckIntervalSetting), std::to_string(GetParam().minutes));
    EXPECT_EQ(StoredSettings::ReadCheckInterval(), GetParam().minutes);
    EXPECT_FALSE(StoredSettings::HasApiKey());
    EXPECT_EQ(Default(PayoutNotificationsSetting), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Values, SettingsSlide,
                         ::testing::Values(SlideCase{7.9f, 7}, SlideCase{59.99f, 59}, SlideCase{1, 1},
                                           SlideCase{75, 60},  // held at the maximum
                                           SlideCase{0.2f, 1}),
                         [](const ::testing::TestParamInfo<SlideCase>& info) {
                             return "Slot" + std::to_string(info.index) + "Gives" + std::to_string(info.param.minutes);
                         });

// One switch toggled on a fresh installation: both entries are written from their switches.
struct ToggleCase {
    const char* toggled;
    bool payout;
    bool downtime;
};

void PrintTo(const ToggleCase& c, std::ostream* os) { *os << c.toggled; }

class SettingsToggle : public SettingsScreen, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(SettingsToggle, ChangingOneSwitchStoresBoth)
{
    const ToggleCase& c = GetParam();
    Open();
    device_->Toggle(c.toggled);
    EXPECT_EQ(DefaultText(PayoutNotificationsSetting), c.payout ? SwitchOnValue : SwitchOffValue);
    EXPECT_EQ(DefaultText(DowntimeNotificationsSetting), c.downtime ? SwitchOnValue : SwitchOffValue);
    EXPECT_EQ(Default(CheckIntervalSetting), nullptr);
    EXPECT_FALSE(StoredSettings::HasApiKey());

    // Stored at once: leaving with done changes nothing, and the next visit loads them.
    device_->Tap("doneButton");
    EXPECT_THAT(Open(), ElementsAre(IntervalLoadFailedLogLine));
    EXPECT_EQ(Control("payout").on, c.payout);
    EXPECT_EQ(Control("downtime").on, c.downtime);
}

INSTANTIATE_TEST_SUITE_P(Switches, SettingsToggle,
                         ::testing::Values(ToggleCase{"payout", true, false}, ToggleCase{"downtime", false, true}),
                         [](const ::testing::TestParamInfo<ToggleCase>& info) { return std::string(info.param.toggled); });

// Done without touching the field stores what the screen loaded (the interface file's empty
// text when no key was stored) and nothing else.
class SettingsDoneUntouched : public SettingsScreen, public ::testing::WithParamInterface<std::optional<std::string>> {};

TEST_P(SettingsDoneUntouched, StoresTheLoadedKeyAndNothingElse)
{
    const std::optional<std::string>& stored = GetParam();
    if (stored) StoredSettings::StoreApiKey(*stored);
    Open();
    device_->Tap("doneButton");
    EXPECT_TRUE(OnMainScreen());
    EXPECT_TRUE(StoredSettings::HasApiKey());
    EXPECT_EQ(StoredSettings::ReadApiKey(), stored.value_or(""));
    EXPECT_EQ(Default(ApiKeySetting), nullptr);
    EXPECT_EQ(Default(CheckIntervalSetting), nullptr);
    EXPECT_EQ(Default(PayoutNotificationsSetting), nullptr);
    EXPECT_EQ(Default(DowntimeNotificationsSetting), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Keys, SettingsDoneUntouched,
                         ::testing::Values(std::optional<std::string>("key-left-alone"), std::optional<std::string>()),
                         [](const ::testing::TestParamInfo<std::optional<std::string>>& info) {
                             return std::string(info.param ? "KeyStored" : "NoKeyStored");
                         });

// An empty key from the field counts as stored: a failed refresh then shows the page for a
// failed download, no longer the page for a missing key.
class SettingsEmptyKey : public SettingsScreen, public ::testing::WithParamInterface<bool> {};

TEST_P(SettingsEmptyKey, CountsAsStored)
{
    ASSERT_EQ(device_->Html(), NoKeyPage());
    Open();
    if (GetParam()) {
        device_->Type("apiKey", "typed-then-removed");
        device_->Type("apiKey", "");
    }
    device_->Tap("doneButton");
    EXPECT_TRUE(StoredSettings::HasApiKey());
    EXPECT_EQ(StoredSettings::ReadApiKey(), "");
    EXPECT_EQ(device_->Html(), NoKeyPage());  // done alone refreshes nothing

    device_->Tap("refreshButton");
    EXPECT_THAT(device_->Alerts(), SizeIs(1));
    EXPECT_EQ(device_->Html(), FetchFailedPage());
    device_->Select("chooser", 1);
    EXPECT_EQ(device_->Html(), FetchFailedPage());
}

INSTANTIATE_TEST_SUITE_P(Fields, SettingsEmptyKey, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "TypedThenEmptied" : "AsTheInterfaceFileLeftIt");
});

TEST_F(SettingsScreen, PasteTakesThePasteboardsTextOrEmptiesTheFieldAndStoresNothing)
{
    struct Case {
        std::optional<std::string> pasteboard;
        const char* field;
    };
    for (const Case& c : {Case{std::nullopt, ""}, Case{"pasted-key-1", "pasted-key-1"}, Case{std::nullopt, ""}}) {
        StoredSettings::StoreApiKey("key-before-paste");
        device_->SetPasteboard(c.pasteboard);
        Open();
        ASSERT_EQ(TextOf("apiKey"), "key-before-paste");
        device_->Tap("pasteButton");
        EXPECT_EQ(TextOf("apiKey"), c.field);
        EXPECT_EQ(StoredSettings::ReadApiKey(), "key-before-paste");  // only done stores
        EXPECT_EQ(device_->Pasteboard(), c.pasteboard);              // paste reads, never writes
        device_->Tap("doneButton");
        EXPECT_EQ(StoredSettings::ReadApiKey(), c.field);
    }
}

TEST_F(SettingsScreen, BytesThatAreNotUtf8NeverReplaceTheStoredKey)
{
    const std::string latin1 = "caf\xE9";
    StoredSettings::StoreApiKey("demo");
    Open();

    // Typed or put on the pasteboard through the device: refused, nothing changes.
    EXPECT_THAT(device_->Execute("type apiKey " + latin1),
                HasSubstr("error: type: the text is not UTF-8 (byte 4 of 4 starts no UTF-8 sequence)"));
    EXPECT_THROW(device_->Type("apiKey", latin1), Device::CommandError);
    EXPECT_EQ(TextOf("apiKey"), "demo");
    EXPECT_THAT(device_->Execute("paste-board " + latin1), HasSubstr("error: paste-board: the text is not UTF-8"));
    EXPECT_EQ(device_->Pasteboard(), std::nullopt);
    device_->Tap("doneButton");
    EXPECT_EQ(StoredSettings::ReadApiKey(), "demo");

    // A pasteboard that holds such bytes holds no text: paste empties the field, as it says.
    device_->Directory().SetPasteboard(latin1);
    Open();
    device_->Tap("pasteButton");
    EXPECT_EQ(TextOf("apiKey"), "");
    EXPECT_EQ(StoredSettings::ReadApiKey(), "demo");
}

// A settings controller of the test's own, presented from the main screen.
std::shared_ptr<PoolMonitor::FlipsideViewController> PresentOwnSettings()
{
    auto settings = ObjCRuntime::New<PoolMonitor::FlipsideViewController>(PoolMonitor::FlipsideNibName, nullptr);
    UIKit::Device::RunEvent([&] { MainController()->PresentModalViewController(settings, false); });
    return settings;
}

TEST_F(SettingsScreen, DoneWithNoSubscriberStoresTheKeyAndTheScreenStays)
{
    for (bool unsubscribed : {false, true}) {
        SCOPED_TRACE(unsubscribed ? "subscriber removed" : "never subscribed");
        auto settings = PresentOwnSettings();
        bool called = false;
        if (unsubscribed) settings->UnsubscribeFinished(settings->SubscribeFinished([&](auto&&...) { called = true; }));
        std::string key = unsubscribed ? "key-after-unsubscribe" : "key-no-subscriber";
        device_->Type("apiKey", key);
        device_->Tap("doneButton");
        EXPECT_EQ(StoredSettings::ReadApiKey(), key);
        EXPECT_TRUE(OnSettingsScreen());
        EXPECT_EQ(PresentedSettings(), settings);
        EXPECT_FALSE(called);
        UIKit::Device::RunEvent([] { MainController()->DismissModalViewControllerAnimated(false); });
    }
}

TEST_F(SettingsScreen, DoneRaisesFinishedToEverySubscriberInOrderWithTheControllerAsSender)
{
    auto settings = PresentOwnSettings();
    std::vector<std::pair<int, Foundation::Handle>> calls;
    for (int n : {1, 2, 3})
        settings->SubscribeFinished([&calls, n](const Foundation::NSObjectRef& sender, const PoolMonitor::EventArgs&) {
            calls.emplace_back(n, sender ? sender->GetHandle() : nullptr);
        });
    device_->Type("apiKey", "key-with-listeners");
    device_->Tap("doneButton");
    Foundation::Handle self = settings->GetHandle();
    EXPECT_THAT(calls, ElementsAre(std::pair(1, self), std::pair(2, self), std::pair(3, self)));
    EXPECT_EQ(StoredSettings::ReadApiKey(), "key-with-listeners");
    EXPECT_TRUE(OnSettingsScreen());  // only the main screen's own handler dismisses
}

// The controller and the run loop are used on the UI thread only; debug builds stop a call
// from any other thread at once instead of letting it race the UI thread.
TEST_F(SettingsScreen, EntryPointsStopWhenCalledOffTheUiThread)
{
#if POOL_DEBUG_CHECKS
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto settings = PresentOwnSettings();
    const struct {
        const char* name;
        std::function<void()> call;
    } cases[] = {
        {"subscribe", [&] { settings->SubscribeFinished([](auto&&...) {}); }},
        {"unsubscribe", [&] { settings->UnsubscribeFinished(1); }},
        {"done", [&] { settings->Done(); }},
        {"event", [] { UIKit::Device::RunEvent([] {}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(std::thread(c.call).join(), "off the UI thread");
    }
    settings->SubscribeFinished([](auto&&...) {});  // the UI thread itself passes
#else
    GTEST_SKIP() << "the UI thread is checked in builds with debug checks";
#endif
}

// The secure store refuses the key: the typed key stays in the field, the screen stays for
// another try, the old key stays stored, and a console line says so.
struct RefusedCase {
    const char* name;
    bool oldKeyInUserDefaults;  // else in the secure store
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class SettingsKeyRefused : public SettingsScreen, public ::testing::WithParamInterface<RefusedCase> {
protected:
    void TearDown() override { Platform::Keychain::SetNextWriteFaultForTesting(Platform::Keychain::WriteFault::None); }
};

TEST_P(SettingsKeyRefused, DoneKeepsTheTypedKeyOnTheScreenAndTheOldKeyStored)
{
    const std::string oldKey = "key-stored-before";
    const std::string typed = "key-typed-9b2e";
    if (GetParam().oldKeyInUserDefaults)
        PutText(ApiKeySetting, oldKey);
    else
        StoredSettings::StoreApiKey(oldKey);
    Open();
    device_->Type("apiKey", typed);
    std::size_t before = device_->ConsoleLines().size();
    Platform::Keychain::SetNextWriteFaultForTesting(Platform::Keychain::WriteFault::Refuse);
    device_->Tap("doneButton");

    EXPECT_THAT(LinesFrom(*device_, before), ElementsAre(KeyStoreFailedLogLine));
    EXPECT_TRUE(OnSettingsScreen());
    EXPECT_EQ(TextOf("apiKey"), typed);
    EXPECT_EQ(StoredSettings::ReadApiKey(), oldKey);
    EXPECT_EQ(DefaultText(ApiKeySetting), GetParam().oldKeyInUserDefaults ? std::optional(oldKey) : std::nullopt);
    EXPECT_THAT(device_->Alerts(), IsEmpty());
    for (const std::string& line : device_->ConsoleLines()) EXPECT_THAT(line, Not(HasSubstr(typed)));

    // The store takes it the next time, and the screen flips back.
    device_->Tap("doneButton");
    EXPECT_EQ(StoredSettings::ReadApiKey(), typed);
    EXPECT_EQ(Default(ApiKeySetting), nullptr);
    EXPECT_TRUE(OnMainScreen());
}

INSTANTIATE_TEST_SUITE_P(OldKeyPlaces, SettingsKeyRefused,
                         ::testing::Values(RefusedCase{"InTheSecureStore", false}, RefusedCase{"InTheUserDefaults", true}),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST_F(SettingsScreen, AFieldWithNoTextAtAllStoresTheEmptyKey)
{
    StoredSettings::StoreApiKey("key-before-nil");
    Open();
    auto field = PresentedSettings()->txtApiKey();
    ASSERT_TRUE(field);
    field->SetText(std::nullopt);
    ASSERT_EQ(field->Text(), std::nullopt);
    std::size_t before = device_->ConsoleLines().size();
    device_->Tap("doneButton");
    EXPECT_THAT(LinesFrom(*device_, before), IsEmpty());
    EXPECT_TRUE(OnMainScreen());
    EXPECT_TRUE(StoredSettings::HasApiKey());
    EXPECT_EQ(StoredSettings::ReadApiKey(), "");
}

}  // namespace
}  // namespace E2e
