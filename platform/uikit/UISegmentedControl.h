// Wrapper of the UIKit stand-in's UISegmentedControl.
#pragma once

#include "platform/uikit/UIControl.h"

namespace UIKit {

class UISegmentedControl : public UIControl {
public:
    using UIControl::UIControl;
    ~UISegmentedControl() override;

    // The selected segment, or -1 when none is selected.
    int SelectedSegmentIndex() const;
    void SetSelectedSegmentIndex(int index);
    int NumberOfSegments() const;
};

using UISegmentedControlRef = std::shared_ptr<UISegmentedControl>;

}  // namespace UIKit
