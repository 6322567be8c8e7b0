// Registers the ad library stand-in's native Objective-C classes with the runtime.
#pragma once

namespace AdSdk {

// Creates the request, request error and banner view classes (after UIKit's, since the banner
// is a UIView); safe to call any number of times. Library load calls it.
void EnsureNativeClasses();

}  // namespace AdSdk
