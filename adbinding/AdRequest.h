// Wrapper of the ad library's request: the default request, the library's version, and what
// a request may say about its viewer.
#pragma once

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSString.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace Plessa {

class AdRequest : public Foundation::NSObject {
public:
    // Argument names carried by the argument-null error.
    static constexpr std::string_view LocationArgumentName = "description";
    static constexpr std::string_view KeywordArgumentName = "keyword";

    // init; sends directly when the most-derived class is declared in the binding's module.
    AdRequest();
    // initWithCoder:, with the same decision; a missing coder raises the argument-null error.
    explicit AdRequest(const Foundation::NSCoderRef& coder);
    // Allocated only: no message is sent.
    explicit AdRequest(Foundation::AllocOnlyMarker flag);
    // Adopts an existing native request (the wrapper lookup makes wrappers this way).
    explicit AdRequest(ObjCRuntime::Handle handle);
    ~AdRequest() override;

    ObjCRuntime::ClassHandle NativeClassHandle() const override;

    // The library's version string as a native string; none when the library answers nil.
    static Foundation::NSStringRef LibraryVersion();
    // The library's default request; none when the library answers nil.
    static std::shared_ptr<AdRequest> CreateDefault();

    // Own virtual operations, in slot order.
    virtual void SetGenderCode(std::int32_t value);
    virtual std::int32_t GenderCode();
    // None sends the null handle.
    virtual void SetTestDeviceList(const Foundation::NSArrayRef& value);
    virtual Foundation::NSArrayRef TestDeviceList();
    virtual void AppendKeyword(std::optional<std::string_view> keyword);
    virtual void SetLocationText(std::optional<std::string_view> description);
    virtual void SetCoordinates(float latitude, float longitude, float accuracy);
    virtual void SetBirthDate(std::int32_t month, std::int32_t day, std::int32_t year);

protected:
    // The array last passed to the setter or returned by the getter.
    Foundation::NSArrayRef testDeviceListRef;
};

using AdRequestRef = std::shared_ptr<AdRequest>;

}  // namespace Plessa
