// Autorelease pool scope over NSAutoreleasePool.
#include "platform/objc/AutoreleasePool.h"

#include "platform/objc/TypedSends.h"

namespace ObjCRuntime {

// Sends alloc then init to NSAutoreleasePool; the selectors are looked up once, at first
// construction.
AutoreleasePool::AutoreleasePool()
{
    static Selector allocSel = Sel("alloc");
    static Selector initSel = Sel("init");
    pool_ = Send<Handle>(Send<Handle>(GetClass("NSAutoreleasePool"), allocSel), initSel);
}

AutoreleasePool::~AutoreleasePool()
{
    static Selector drainSel = Sel("drain");
    // Draining releases what was autoreleased inside and ends the pool.
    Send<void>(pool_, drainSel);
}

}  // namespace ObjCRuntime
