// The device's current locale: its number symbols, read through NSNumberFormatter and NSLocale.
#pragma once

#include "platform/locale/NumberSymbols.h"

#include <string>
#include <string_view>

namespace Platform::DeviceLocale {

// The locale an identifier names, in the platform's form: a codeset and a modifier, as LANG
// writes them ("de_DE.UTF-8", "fr_FR.UTF-8@euro"), are dropped; "C" and "POSIX" are
// "en_US_POSIX".
std::string LocaleNamed(std::string_view identifier);
// Whether the platform has locale data for the identifier (in the platform's form): for any
// other, its number symbols are not the locale's.
bool HasLocaleData(const std::string& identifier);

// The current locale's identifier (such as "de_DE"); taken from LC_ALL, LC_NUMERIC or LANG
// until set, "en_US_POSIX" when none names a locale.
std::string CurrentIdentifier();
// Chooses the device's locale (the device and tests do this), in any form LocaleNamed takes;
// the symbols are read anew. An empty identifier goes back to the environment's.
void SetCurrentIdentifier(const std::string& identifier);
// The current locale's number symbols; read once per locale and kept. A copy: a later change of
// locale leaves what a caller holds as it was.
NumberSymbols CurrentNumberSymbols();

}  // namespace Platform::DeviceLocale
