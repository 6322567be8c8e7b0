// Module identity through the dynamic linker.
#include "platform/objc/Module.h"

#include <dlfcn.h>

namespace ObjCRuntime {

Module Module::Containing(const void* address)
{
    Module m;
    Dl_info info{};
    if (dladdr(address, &info) != 0) {
        m.base_ = info.dli_fbase;
        m.path_ = info.dli_fname ? info.dli_fname : "";
    }
    return m;
}

}  // namespace ObjCRuntime
