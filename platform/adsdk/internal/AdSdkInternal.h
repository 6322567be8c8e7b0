// The ad library stand-in's own names, class entries and helpers, shared by its sources.
#pragma once

#include "platform/adsdk/AdSdkInspection.h"
#include "platform/objc/Registration.h"
#include "platform/objc/TypeEncoding.h"
#include "platform/objc/TypedSends.h"

#include <string_view>

namespace AdSdk {

using ObjCRuntime::ClassHandle;
using ObjCRuntime::Handle;
using ObjCRuntime::Selector;

// The library's published names.
namespace Names {
inline constexpr const char* BannerClass = "PLSBannerView";
inline constexpr const char* UnitIdentifier = "unitName";
inline constexpr const char* SetUnitIdentifier = "setUnitName:";
inline constexpr const char* HostController = "hostViewController";
inline constexpr const char* SetHostController = "setHostViewController:";
inline constexpr const char* LoadAd = "serveAdWith:";

inline constexpr const char* RequestClass = "PLSRequest";
inline constexpr const char* TestDevices = "trialPhones";
inline constexpr const char* SetTestDevices = "setTrialPhones:";
inline constexpr const char* GenderCode = "sexTag";
inline constexpr const char* SetGenderCode = "setSexTag:";
inline constexpr const char* Version = "libVersion";
inline constexpr const char* DefaultRequest = "generic";
inline constexpr const char* SetBirthDate = "setUserBornInMonth:onDay:year:";
inline constexpr const char* SetCoordinates = "setViewerPositionLatitude:longitude:radius:";
inline constexpr const char* SetLocationText = "setViewerPositionFromWords:";
inline constexpr const char* AddKeyword = "appendTerm:";

inline constexpr const char* RequestErrorClass = "PLSRequestError";
inline constexpr const char* ErrorDomain = "PLSAdLibraryErrorDomain";
}  // namespace Names

// Error codes of the library's request errors.
enum RequestErrorCode : long {
    NoRequestErrorCode = 1,
};

ObjCRuntime::ClassSpec RequestClassEntry();
ObjCRuntime::ClassSpec RequestErrorClassEntry();
ObjCRuntime::ClassSpec BannerClassEntry();

// The instance variable that holds an object's C++ state, as an untyped pointer.
inline ObjCRuntime::IvarSpec StateVariableSpec(const char* name) { return ObjCRuntime::VariableOf<void*>(name); }

// A new autoreleased request error of the given code.
Handle NewRequestError(long code);

// Replaces a retained reference: retains the new object, releases the old one.
void Replace(Handle& slot, Handle object);
// Retained and autoreleased: handed out as a factory method hands out its result.
Handle Autoreleased(Handle object);
// A new autoreleased native string of UTF-8 text.
Handle NewString(std::string_view text);
// The text of a native string; none for nil.
std::optional<std::string> TextOf(Handle string);

}  // namespace AdSdk
