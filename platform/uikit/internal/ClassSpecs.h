// The registration entries of the stand-in's native classes, one per class file.
#pragma once

#include "platform/objc/Registration.h"

namespace UIKit::internal {

// Each returns its class's entry: the class name, its superclass's name, its state variables and
// its methods. A class that holds state lists StateVariable and DeallocMethod of its state type,
// as UIWebViewClass does.
ObjCRuntime::ClassSpec UIResponderClass();
ObjCRuntime::ClassSpec UIViewClass();
ObjCRuntime::ClassSpec UIControlClass();
ObjCRuntime::ClassSpec UILabelClass();
ObjCRuntime::ClassSpec UIButtonClass();
ObjCRuntime::ClassSpec UISegmentedControlClass();
ObjCRuntime::ClassSpec UITextFieldClass();
ObjCRuntime::ClassSpec UISliderClass();
ObjCRuntime::ClassSpec UISwitchClass();
ObjCRuntime::ClassSpec UIWebViewClass();
ObjCRuntime::ClassSpec UIAlertViewClass();
// UIWindowClass adds no variable; it keeps hidden in UIView's ViewState.
ObjCRuntime::ClassSpec UIWindowClass();
ObjCRuntime::ClassSpec UIViewControllerClass();
ObjCRuntime::ClassSpec UIApplicationClass();
ObjCRuntime::ClassSpec UIScreenClass();
ObjCRuntime::ClassSpec UIColorClass();
ObjCRuntime::ClassSpec UIPasteboardClass();
ObjCRuntime::ClassSpec UILocalNotificationClass();

}  // namespace UIKit::internal
