// UIResponder: the common superclass of views, controllers and the application. The
// responder chain is not provided (actions need an explicit target).
#include "platform/uikit/internal/ClassSpecs.h"

namespace UIKit::internal {

ObjCRuntime::ClassSpec UIResponderClass() { return {"UIResponder", "NSObject", {}, {}}; }

}  // namespace UIKit::internal
