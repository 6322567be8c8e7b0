// Wrapper of the UIKit stand-in's UISlider.
#pragma once

#include "platform/uikit/UIControl.h"

namespace UIKit {

class UISlider : public UIControl {
public:
    using UIControl::UIControl;
    ~UISlider() override;

    float Value() const;
    // Holds the value within the slider's range.
    void SetValue(float value, bool animated);
    float MinimumValue() const;
    float MaximumValue() const;
};

using UISliderRef = std::shared_ptr<UISlider>;

}  // namespace UIKit
