// A scope with a native autorelease pool, as Foundation's wrappers name it; the object bridge
// below keeps the class.
#pragma once

#include "platform/objc/AutoreleasePool.h"

namespace Foundation {

using ObjCRuntime::AutoreleasePool;

}  // namespace Foundation
