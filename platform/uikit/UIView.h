// Wrapper of the UIKit stand-in's UIView.
#pragma once

#include "platform/objc/ObjectBridge.h"
#include "platform/uikit/UIColor.h"

#include <vector>

namespace UIKit {

using ObjCRuntime::RectangleF;

class UIView : public Foundation::NSObject {
public:
    using NSObject::NSObject;
    // initWithFrame:
    explicit UIView(RectangleF frame);
    ~UIView() override;

    RectangleF Frame() const;
    void SetFrame(RectangleF frame);
    // Adds the view last, in front of the existing subviews; the superview retains it.
    void AddSubview(const std::shared_ptr<UIView>& view);
    void RemoveFromSuperview();
    std::shared_ptr<UIView> Superview() const;
    std::vector<std::shared_ptr<UIView>> Subviews() const;
    void SetBackgroundColor(const UIColorRef& color);
    UIColorRef BackgroundColor() const;
    bool Hidden() const;
    void SetHidden(bool hidden);

    // drawRect: as the platform calls it; the base draws nothing.
    virtual void DrawRect(RectangleF rect);
};

using UIViewRef = std::shared_ptr<UIView>;

}  // namespace UIKit
