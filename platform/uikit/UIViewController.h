// Wrapper of the UIKit stand-in's UIViewController. The virtual operations are the ones a
// registered subclass exports; their base forms send the message to the native superclass.
#pragma once

#include "platform/uikit/UIView.h"

#include <optional>
#include <string_view>

namespace UIKit {

enum ModalTransitionStyle : int {
    ModalTransitionStyleCoverVertical = 0,
    ModalTransitionStyleFlipHorizontal = 1,
};

class UIViewController : public Foundation::NSObject {
public:
    using NSObject::NSObject;
    // Flag form, then initWithNibName:bundle: (no bundle: the application's main bundle).
    UIViewController(std::optional<std::string_view> nibName, const Foundation::NSObjectRef& bundle);
    ~UIViewController() override;

    // The platform's view property: the first read loads the view from the interface file
    // (the controller as its owner) and runs viewDidLoad; later reads load nothing.
    UIViewRef View();
    bool IsViewLoaded() const;

    // In the platform's slot order.
    virtual void DidReceiveMemoryWarning();
    virtual void ViewWillAppear(bool animated);
    virtual void ViewDidUnload();
    virtual void ViewDidLoad();

    void SetModalTransitionStyle(int style);
    int ModalTransitionStyle() const;
    // Loads the presented controller's view, sends it viewWillAppear: and puts it in front.
    void PresentModalViewController(const std::shared_ptr<UIViewController>& controller, bool animated);
    void DismissModalViewControllerAnimated(bool animated);
    std::shared_ptr<UIViewController> ModalViewController() const;
};

using UIViewControllerRef = std::shared_ptr<UIViewController>;

}  // namespace UIKit
