// Wrapper of the UIKit stand-in's UIPasteboard.
#pragma once

#include "platform/objc/ObjectBridge.h"

#include <optional>
#include <string>
#include <string_view>

namespace UIKit {

class UIPasteboard : public Foundation::NSObject {
public:
    using NSObject::NSObject;
    ~UIPasteboard() override;

    static std::shared_ptr<UIPasteboard> GeneralPasteboard();
    // The pasteboard's text, or none when it holds no text.
    std::optional<std::string> String() const;
    void SetString(std::optional<std::string_view> text);
};

}  // namespace UIKit
