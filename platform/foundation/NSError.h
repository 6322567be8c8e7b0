// Wrappers of NSError and NSCoder.
#pragma once

#include "platform/objc/ObjectBridge.h"

#include <string>

namespace Foundation {

class NSError : public NSObject {
public:
    using NSObject::NSObject;
    ~NSError() override;

    static std::shared_ptr<NSError> FromDomain(std::string_view domain, long code);
    std::string Domain() const;
    long Code() const;
    std::string LocalizedDescription() const;
};

// Enough of NSCoder for the archive constructors, which hand its native handle on.
class NSCoder : public NSObject {
public:
    using NSObject::NSObject;
    ~NSCoder() override;

    // A keyed archiver writing into fresh data: a real coder to hand to initWithCoder:.
    static std::shared_ptr<NSCoder> NewArchiver();
};

using NSErrorRef = std::shared_ptr<NSError>;
using NSCoderRef = std::shared_ptr<NSCoder>;

}  // namespace Foundation
