// Wrapper of NSString: native strings made from and read as UTF-8 text.
#pragma once

#include "platform/objc/ObjectBridge.h"

#include <optional>
#include <string>
#include <string_view>

namespace Foundation {

class NSString : public NSObject {
public:
    using NSObject::NSObject;
    // A new native string of the text's UTF-8 bytes; bytes that are not UTF-8 raise InvalidText.
    explicit NSString(std::string_view text);
    ~NSString() override;

    static std::shared_ptr<NSString> FromText(std::string_view text);
    // The whole text of a native string, or none for a null handle.
    static std::optional<std::string> TextFrom(Handle handle);
    static bool IsString(Handle handle);

    std::string Text() const;
};

using NSStringRef = std::shared_ptr<NSString>;

}  // namespace Foundation
