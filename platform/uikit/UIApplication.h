// Wrapper of the UIKit stand-in's UIApplication, and the application main.
#pragma once

#include "platform/foundation/NSURL.h"
#include "platform/uikit/UILocalNotification.h"

namespace UIKit {

class UIApplication : public Foundation::NSObject {
public:
    using NSObject::NSObject;
    ~UIApplication() override;

    static std::shared_ptr<UIApplication> SharedApplication();
    Foundation::NSObjectRef Delegate() const;
    // Hands the URL to the system browser; the answer says whether the system took it.
    bool OpenUrl(const Foundation::NSURLRef& url);
    void ScheduleLocalNotification(const UILocalNotificationRef& notification);
};

// Creates the application (principal class name, or UIApplication when null), loads the
// main interface file named in the main bundle's property list, which supplies the
// delegate when no delegate class name is given, tells the delegate that launching has
// finished, and runs the run loop until the event source has no more events.
int UIApplicationMain(int argc, char** argv, const char* principalClassName, const char* delegateClassName);

}  // namespace UIKit
