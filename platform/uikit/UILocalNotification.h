// Wrapper of the UIKit stand-in's UILocalNotification.
#pragma once

#include "platform/foundation/NSDate.h"
#include "platform/objc/ObjectBridge.h"

#include <string>
#include <string_view>

namespace UIKit {

class UILocalNotification : public Foundation::NSObject {
public:
    using NSObject::NSObject;
    ~UILocalNotification() override;

    // The platform's default sound name for local notifications.
    static std::string DefaultSoundName();

    void SetFireDate(const Foundation::NSDateRef& date);
    void SetTimeZone(const Foundation::NSTimeZoneRef& zone);
    void SetAlertBody(std::string_view text);
    void SetAlertAction(std::string_view text);
    void SetApplicationIconBadgeNumber(int number);
    void SetSoundName(std::string_view name);
};

using UILocalNotificationRef = std::shared_ptr<UILocalNotification>;

}  // namespace UIKit
