// Wrapper of the UIKit stand-in's UIColor: named colours only.
#pragma once

#include "platform/objc/ObjectBridge.h"

#include <string>

namespace UIKit {

class UIColor : public Foundation::NSObject {
public:
    using NSObject::NSObject;
    ~UIColor() override;

    // The standard background of the flip side of a flipped view (a class colour).
    static std::shared_ptr<UIColor> ViewFlipsideBackgroundColor();
    static std::shared_ptr<UIColor> WhiteColor();
    // The colour's name, as the device renders it.
    std::string Name() const;
};

using UIColorRef = std::shared_ptr<UIColor>;

}  // namespace UIKit
