// Wrapper of the UIKit stand-in's UIScreen.
#pragma once

#include "platform/objc/ObjectBridge.h"

namespace UIKit {

using ObjCRuntime::RectangleF;

class UIScreen : public Foundation::NSObject {
public:
    using NSObject::NSObject;
    ~UIScreen() override;

    static std::shared_ptr<UIScreen> MainScreen();
    RectangleF Bounds() const;
    // The part of the screen the application may use: the status bar left out.
    RectangleF ApplicationFrame() const;
};

using UIScreenRef = std::shared_ptr<UIScreen>;

}  // namespace UIKit
