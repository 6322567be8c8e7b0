// The device's current locale: its number symbols, read through NSNumberFormatter and NSLocale.
#pragma once

#include "platform/locale/NumberSymbols.h"

#include <string>

namespace Platform::DeviceLocale {

// The current locale's identifier (such as "de_DE"); taken from LC_ALL, LC_NUMERIC or LANG
// until set, "en_US_POSIX" when none names a locale.
std::string CurrentIdentifier();
// Chooses the device's locale (the device and tests do this); the symbols are read anew. An
// empty identifier goes back to the environment's.
void SetCurrentIdentifier(const std::string& identifier);
// The current locale's number symbols; read once per locale and kept. A copy: a later change of
// locale leaves what a caller holds as it was.
NumberSymbols CurrentNumberSymbols();

}  // namespace Platform::DeviceLocale
