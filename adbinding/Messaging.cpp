// The binding's module identity.
#include "adbinding/Messaging.h"

namespace Plessa {
namespace {
// Anchors the module: internal linkage, so no other module can hold a copy of it.
const char moduleAnchor = 0;
}  // namespace

const ObjCRuntime::Module& Messaging::BindingModule()
{
    static const ObjCRuntime::Module module = ObjCRuntime::Module::Containing(&moduleAnchor);
    return module;
}

}  // namespace Plessa
