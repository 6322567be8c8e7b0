// Wrapper of NSURL.
#pragma once

#include "platform/objc/ObjectBridge.h"

#include <string>
#include <string_view>

namespace Foundation {

class NSURL : public NSObject {
public:
    using NSObject::NSObject;
    // initWithString:; a text that is no URL leaves a null handle, as the platform answers nil.
    explicit NSURL(std::string_view text);
    ~NSURL() override;

    std::string AbsoluteString() const;
};

using NSURLRef = std::shared_ptr<NSURL>;

}  // namespace Foundation
