// Wrapper of the UIKit stand-in's UIAlertView.
#pragma once

#include "platform/uikit/UIView.h"

#include <optional>
#include <string_view>

namespace UIKit {

class UIAlertView : public UIView {
public:
    using UIView::UIView;
    // initWithTitle:message:delegate:cancelButtonTitle:otherButtonTitles: with no other buttons.
    UIAlertView(std::string_view title, std::string_view message, const Foundation::NSObjectRef& delegate,
                std::string_view cancelButtonTitle);
    ~UIAlertView() override;

    // Puts the alert on the screen and returns at once; it stays until the user dismisses it.
    void Show();
};

using UIAlertViewRef = std::shared_ptr<UIAlertView>;

}  // namespace UIKit
