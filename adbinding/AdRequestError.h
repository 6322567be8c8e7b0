// Wrapper of the ad library's request error, so that the wrapper lookup represents one as
// such rather than as a plain NSError; and the library's two enumerations and marker class.
#pragma once

#include "platform/foundation/NSError.h"

#include <cstdint>

namespace Plessa {

class AdRequestError : public Foundation::NSError {
public:
    // init; sends directly when the most-derived class is declared in the binding's module.
    AdRequestError();
    // initWithCoder:, with the same decision; a missing coder raises the argument-null error.
    explicit AdRequestError(const Foundation::NSCoderRef& coder);
    // Allocated only: no message is sent.
    explicit AdRequestError(Foundation::AllocOnlyMarker flag);
    // Adopts an existing native error (the wrapper lookup makes wrappers this way).
    explicit AdRequestError(ObjCRuntime::Handle handle);
    ~AdRequestError() override;

    ObjCRuntime::ClassHandle NativeClassHandle() const override;
};

using AdRequestErrorRef = std::shared_ptr<AdRequestError>;

// Declared with the library's interface; nothing uses them.
enum class AdGender : std::int32_t {
    Unknown = 0,
    Male = 1,
    Female = 2,
};

enum class AdRequestErrorCode : std::int32_t {
    InvalidRequest = 0,
    NoFill = 1,
    NetworkFailed = 2,
    ServerFailed = 3,
    Unsupported = 4,
    TimedOut = 5,
};

// A marker without fields; its constructor does nothing.
class AdLinkMarker {
public:
    AdLinkMarker() {}
};

}  // namespace Plessa
