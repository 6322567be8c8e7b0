// Wrapper of the UIKit stand-in's UITextField.
#pragma once

#include "platform/uikit/UIControl.h"

#include <optional>
#include <string>
#include <string_view>

namespace UIKit {

class UITextField : public UIControl {
public:
    using UIControl::UIControl;
    ~UITextField() override;

    // The field's text; none when the field holds no text object at all.
    std::optional<std::string> Text() const;
    // Sets the text; none stores nil.
    void SetText(std::optional<std::string_view> text);
};

using UITextFieldRef = std::shared_ptr<UITextField>;

}  // namespace UIKit
