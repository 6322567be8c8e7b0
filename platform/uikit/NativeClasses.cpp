// Registers the native classes once, at library load or at the first explicit call.
#include "platform/uikit/NativeClasses.h"

#include "platform/uikit/internal/ClassSpecs.h"

#include <mutex>

namespace UIKit {

void EnsureNativeClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        using namespace internal;
        // Superclasses before their subclasses.
        ObjCRuntime::RegisterClasses({
            UIResponderClass(), UIViewClass(), UIControlClass(), UILabelClass(), UIButtonClass(),
            UISegmentedControlClass(), UITextFieldClass(), UISliderClass(), UISwitchClass(), UIWebViewClass(),
            UIAlertViewClass(), UIWindowClass(), UIViewControllerClass(), UIApplicationClass(), UIScreenClass(),
            UIColorClass(), UIPasteboardClass(), UILocalNotificationClass(),
        });
    });
}

namespace {
const struct LoadTimeRegistration {
    LoadTimeRegistration() { EnsureNativeClasses(); }
} loadTimeRegistration;
}  // namespace

}  // namespace UIKit
