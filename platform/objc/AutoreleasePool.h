// A scope with a native autorelease pool: objects autoreleased inside are released at its end.
#pragma once

#include "platform/objc/Runtime.h"

namespace ObjCRuntime {

class AutoreleasePool {
public:
    AutoreleasePool();
    ~AutoreleasePool();
    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

private:
    Handle pool_;
};

}  // namespace ObjCRuntime
