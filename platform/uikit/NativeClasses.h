// Registers the UIKit stand-in's native Objective-C classes with the runtime.
#pragma once

namespace UIKit {

// Creates the native classes (UIResponder, UIView, UIViewController, UIApplication...) and
// maps their wrappers; safe to call any number of times. Library load calls it, and so does
// any code that needs the classes before static initialisation has reached this library.
void EnsureNativeClasses();

}  // namespace UIKit
