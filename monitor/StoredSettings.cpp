// Stored settings over the platform's secure store and user-defaults store.
#include "monitor/StoredSettings.h"

#include "platform/base/PlatformError.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/keychain/Keychain.h"

namespace PoolMonitor::StoredSettings {
namespace {

using Foundation::NSNumber;
using Foundation::NSString;
using Foundation::NSUserDefaults;
using Platform::ErrorKind;
using Platform::PlatformError;

// Any switch other than Payout maps to the downtime key, so each enum value has exactly one
// user-defaults entry.
std::string_view SwitchKey(NotificationSwitch which)
{
    return which == NotificationSwitch::Payout ? PayoutNotificationsSetting : DowntimeNotificationsSetting;
}

// A text as it stands, a number as its decimal text, anything else as its description.
std::string TextForm(const Foundation::NSObjectRef& value)
{
    // A string whose text cannot be read gives an empty text here rather than falling through to
    // its description.
    if (NSString::IsString(value->GetHandle())) return NSString::TextFrom(value->GetHandle()).value_or("");
    if (auto number = std::dynamic_pointer_cast<NSNumber>(value)) return number->StringValue();
    return value->Description();
}

// Only builds the error; callers throw it. For "API key" the message reads "no API key is stored".
PlatformError Absent(std::string_view what)
{
    return PlatformError(ErrorKind::SettingAbsent, "no " + std::string(what) + " is stored");
}

}  // namespace

std::string ReadApiKey()
{
    auto& keychain = Platform::Keychain::Default();
    // The secure store wins. The user-defaults entry is read only when the secure store has no
    // item, and it may hold any kind of object.
    if (auto key = keychain.Read(ApiKeyItemService, ApiKeyItemAccount)) return *key;
    if (auto value = NSUserDefaults::StandardUserDefaults()->ObjectForKey(ApiKeySetting)) return TextForm(value);
    throw Absent("API key");
}

bool HasApiKey()
{
    // Each store is tried under its own guard, so a failing secure store still lets the user
    // defaults answer.
    try {
        if (Platform::Keychain::Default().Contains(ApiKeyItemService, ApiKeyItemAccount)) return true;
    } catch (const std::exception&) {
        // An unreadable secure store holds no key that could be used; the user defaults may.
    }
    try {
        return NSUserDefaults::StandardUserDefaults()->ObjectForKey(ApiKeySetting) != nullptr;
    } catch (const std::exception&) {
        return false;
    }
}

void StoreApiKey(std::string_view key)
{
    // The secure store is written before the defaults entry is removed. If writing throws, the old
    // entry stays readable.
    Platform::Keychain::Default().AddOrReplace(ApiKeyItemService, ApiKeyItemAccount, key);
    auto defaults = NSUserDefaults::StandardUserDefaults();
    if (defaults->ObjectForKey(ApiKeySetting)) defaults->RemoveObjectForKey(ApiKeySetting);
}

float ReadCheckInterval()
{
    auto value = NSUserDefaults::StandardUserDefaults()->ObjectForKey(CheckIntervalSetting);
    if (!value) throw Absent("check interval");
    // A number stored as text is not parsed; it fails as the wrong kind.
    auto number = std::dynamic_pointer_cast<NSNumber>(value);
    if (!number)
        throw PlatformError(ErrorKind::SettingWrongKind,
                            "the stored check interval is a " + value->NativeClassName() + ", not a number");
    // StoreCheckInterval writes an integer, so 30 reads back as 30.0f.
    return number->FloatValue();
}

void StoreCheckInterval(std::int32_t interval)
{
    NSUserDefaults::StandardUserDefaults()->SetObjectForKey(NSNumber::FromInt(interval), CheckIntervalSetting);
}

bool ReadSwitch(NotificationSwitch which)
{
    auto value = NSUserDefaults::StandardUserDefaults()->ObjectForKey(SwitchKey(which));
    if (!value) throw Absent(which == NotificationSwitch::Payout ? "payout switch" : "downtime switch");
    // This compares text forms. A stored number 1 gives "1", which is off.
    return TextForm(value) == SwitchOnValue;
}

void StoreSwitch(NotificationSwitch which, bool on)
{
    // Switches are stored as the two texts, not as booleans, which is why ReadSwitch compares
    // text.
    NSUserDefaults::StandardUserDefaults()->SetObjectForKey(NSString::FromText(on ? SwitchOnValue : SwitchOffValue),
                                                            SwitchKey(which));
}

}  // namespace PoolMonitor::StoredSettings
