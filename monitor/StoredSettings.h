// The four stored settings: the API key in the secure store (with the user-defaults entry
// still read), the check interval and the two notification switches in the user defaults.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace PoolMonitor {

inline constexpr std::string_view ApiKeySetting = "apiKey";
inline constexpr std::string_view CheckIntervalSetting = "checkInterval";
inline constexpr std::string_view PayoutNotificationsSetting = "notifyOnPayout";
inline constexpr std::string_view DowntimeNotificationsSetting = "notifyOnDown";
inline constexpr std::string_view SwitchOnValue = "yes";
inline constexpr std::string_view SwitchOffValue = "no";

// The secure store's one item: the API key, under this identity.
inline constexpr std::string_view ApiKeyItemService = "pool-monitor";
inline constexpr std::string_view ApiKeyItemAccount = "api-key";

enum class NotificationSwitch { Payout, Downtime };

// Reading fails with SettingAbsent or SettingWrongKind (Platform::PlatformError); no
// default is ever put in place of a setting that cannot be read.
namespace StoredSettings {

// The secure store's key, else the user-defaults entry's text form; SettingAbsent without either.
std::string ReadApiKey();
// Presence, not content: an empty key counts. Never fails.
bool HasApiKey();
// Writes the secure store's item, then removes the user-defaults entry. A refusal of the
// secure store (StoreRefused) leaves both stores as they were.
void StoreApiKey(std::string_view key);

// The stored number's float value; SettingWrongKind when the entry is not a number.
float ReadCheckInterval();
void StoreCheckInterval(std::int32_t interval);

// On exactly when the entry's text form equals SwitchOnValue.
bool ReadSwitch(NotificationSwitch which);
void StoreSwitch(NotificationSwitch which, bool on);

}  // namespace StoredSettings
}  // namespace PoolMonitor
