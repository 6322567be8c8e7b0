// What the device set through Platform.h, as the native classes read it.
#pragma once

#include "platform/objc/Runtime.h"
#include "platform/uikit/Platform.h"

namespace UIKit::internal {

const Device::SystemServices& Services();
const Device::ScreenGeometry& Geometry();
ObjCRuntime::RectangleF ScreenBounds();
// The screen without the status bar.
ObjCRuntime::RectangleF ApplicationFrame();

// Pulls the next event; none when no source is set or the source has run dry.
std::optional<Device::Event> NextEvent();

}  // namespace UIKit::internal
