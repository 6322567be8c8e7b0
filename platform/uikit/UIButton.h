// Wrapper of the UIKit stand-in's UIButton.
#pragma once

#include "platform/uikit/UIControl.h"

#include <string>

namespace UIKit {

class UIButton : public UIControl {
public:
    using UIControl::UIControl;
    ~UIButton() override;

    std::string Title() const;
    void SetTitle(std::string_view title);
};

}  // namespace UIKit
