// Wrapper of the UIKit stand-in's UIControl: target-action through the runtime.
#pragma once

#include "platform/uikit/UIView.h"

namespace UIKit {

enum ControlEvents : unsigned long {
    ControlEventTouchUpInside = 1ul << 6,
    ControlEventValueChanged = 1ul << 12,
    ControlEventEditingChanged = 1ul << 17,
};

class UIControl : public UIView {
public:
    using UIView::UIView;
    ~UIControl() override;

    // addTarget:action:forControlEvents:; the control keeps no reference to the target.
    void AddTarget(const Foundation::NSObjectRef& target, const char* action, ControlEvents events);
    // Sends every action registered for the events, with the control as sender.
    void SendActionsForControlEvents(ControlEvents events);
};

}  // namespace UIKit
