// The texts of the main screen's refresh: the labels' suffix and count format, the pool's site,
// the web view's base URL and the two bodies of the error page.
#pragma once

#include <string_view>

namespace PoolMonitor {

// Follows the total rate's number directly on its label.
inline constexpr std::string_view RateSuffix = " MH/s";
// The running and idle labels; {0} takes the count as plain decimal digits.
inline constexpr std::string_view CountFormat = "{0} miners";
// Opened in the system browser by the site button; the host the statistics come from.
inline constexpr std::string_view PoolSiteUrl = "https://pool.test/";
// Base URL of every page put into the web view: the pages are self-contained and load nothing.
inline constexpr std::string_view PageBaseUrl = "about:blank";

// Error-page bodies for PageTemplate, shown in place of both pages when a refresh fails.
// With no API key stored: what the app does and how to find, enter and store the key.
extern const std::string_view NoKeyMessage;
// With a key stored (an empty one too): what can have gone wrong and what to try.
extern const std::string_view FetchFailedMessage;

}  // namespace PoolMonitor
