// The ad library's published class and message names, as this binding is built against them.
#pragma once

#include <string_view>

namespace Plessa::NativeNames {

// Banner view class and its messages.
inline constexpr std::string_view BannerClass = "PLSBannerView";
inline constexpr std::string_view UnitIdentifier = "unitName";
inline constexpr std::string_view SetUnitIdentifier = "setUnitName:";
inline constexpr std::string_view HostController = "hostViewController";
inline constexpr std::string_view SetHostController = "setHostViewController:";
inline constexpr std::string_view LoadAd = "serveAdWith:";

// Ad request class and its messages (LibraryVersion and CreateDefault are class messages).
inline constexpr std::string_view RequestClass = "PLSRequest";
inline constexpr std::string_view TestDeviceList = "trialPhones";
inline constexpr std::string_view SetTestDeviceList = "setTrialPhones:";
inline constexpr std::string_view GenderCode = "sexTag";
inline constexpr std::string_view SetGenderCode = "setSexTag:";
inline constexpr std::string_view LibraryVersion = "libVersion";
inline constexpr std::string_view CreateDefault = "generic";
inline constexpr std::string_view SetBirthDate = "setUserBornInMonth:onDay:year:";
inline constexpr std::string_view SetCoordinates = "setViewerPositionLatitude:longitude:radius:";
inline constexpr std::string_view SetLocationText = "setViewerPositionFromWords:";
inline constexpr std::string_view AppendKeyword = "appendTerm:";

// Request error class.
inline constexpr std::string_view RequestErrorClass = "PLSRequestError";

// Platform classes and initialisers the binding names.
inline constexpr std::string_view ObjectClass = "NSObject";
inline constexpr std::string_view ErrorClass = "NSError";
inline constexpr std::string_view ViewClass = "UIView";
inline constexpr std::string_view StringClass = "NSString";
inline constexpr std::string_view ArrayClass = "NSArray";
inline constexpr std::string_view ViewControllerClass = "UIViewController";
inline constexpr std::string_view Init = "init";
inline constexpr std::string_view InitWithCoder = "initWithCoder:";

}  // namespace Plessa::NativeNames
