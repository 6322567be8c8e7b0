// Wrapper of the UIKit stand-in's UIWindow.
#pragma once

#include "platform/uikit/UIView.h"

namespace UIKit {

class UIWindow : public UIView {
public:
    using UIView::UIView;
    ~UIWindow() override;

    // Makes the window the application's key window and shows it.
    void MakeKeyAndVisible();
    bool IsKeyWindow() const;
};

using UIWindowRef = std::shared_ptr<UIWindow>;

}  // namespace UIKit
