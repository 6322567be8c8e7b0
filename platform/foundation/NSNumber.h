// Wrapper of NSNumber.
#pragma once

#include "platform/objc/ObjectBridge.h"

#include <string>

namespace Foundation {

// Wraps a native number; the value getters convert whatever it holds.
class NSNumber : public NSObject {
public:
    using NSObject::NSObject;
    ~NSNumber() override;

    // Boxes the value in a new native number.
    static std::shared_ptr<NSNumber> FromInt(int value);
    static std::shared_ptr<NSNumber> FromDouble(double value);
    // True only for a non-null handle whose class is NSNumber or derives from it.
    static bool IsNumber(Handle handle);

    int IntValue() const;
    float FloatValue() const;
    double DoubleValue() const;
    // The decimal text (stringValue).
    std::string StringValue() const;
};

using NSNumberRef = std::shared_ptr<NSNumber>;

}  // namespace Foundation
