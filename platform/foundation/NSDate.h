// Wrappers of NSDate and NSTimeZone.
#pragma once

#include "platform/objc/ObjectBridge.h"

#include <string>

namespace Foundation {

// Wraps a native date; values never change, so every offset yields a new wrapper.
class NSDate : public NSObject {
public:
    using NSObject::NSObject;
    ~NSDate() override;

    static std::shared_ptr<NSDate> Now();
    // A new date that many seconds later, or earlier when negative.
    std::shared_ptr<NSDate> AddingSeconds(double seconds) const;
    double SecondsSince1970() const;
};

class NSTimeZone : public NSObject {
public:
    using NSObject::NSObject;
    ~NSTimeZone() override;

    // The process's default zone, as the platform answers.
    static std::shared_ptr<NSTimeZone> DefaultTimeZone();
    // Its identifier, empty when none comes back.
    std::string Name() const;
};

using NSDateRef = std::shared_ptr<NSDate>;
using NSTimeZoneRef = std::shared_ptr<NSTimeZone>;

}  // namespace Foundation
