// Wrapper of the UIKit stand-in's UISwitch.
#pragma once

#include "platform/uikit/UIControl.h"

namespace UIKit {

class UISwitch : public UIControl {
public:
    using UIControl::UIControl;
    ~UISwitch() override;

    bool On() const;
    void SetOn(bool on, bool animated);
};

using UISwitchRef = std::shared_ptr<UISwitch>;

}  // namespace UIKit
