// retain and release of registered classes, and the receiver lookup of method entries.
#include "platform/objc/BridgeEntries.h"

namespace ObjCRuntime {
namespace {

unsigned long RetainCount(Handle self)
{
    static Selector sel = Sel("retainCount");
    return Send<unsigned long>(self, sel);
}

// Forwards retain to the nearest native ancestor, then has the bridge re-evaluate whether to keep
// the wrapper alive.
Handle RetainImp(Handle self, Selector selector)
{
    SuperRecord record{self, NearestNativeAncestor(ClassOf(self))};
    Handle result = SendSuper<Handle>(&record, selector);
    ObjectBridge::Reevaluate(self);
    return result;
}

void ReleaseImp(Handle self, Selector selector)
{
    // The count is read before releasing: at one or less the object is about to end, so the bridge
    // hears of it while it still exists; otherwise it re-evaluates afterwards.
    unsigned long before = RetainCount(self);
    if (before <= 1) ObjectBridge::NativeEnding(self);
    SuperRecord record{self, NearestNativeAncestor(ClassOf(self))};
    SendSuper<void>(&record, selector);
    if (before > 1) ObjectBridge::Reevaluate(self);
}

}  // namespace

MethodSpec RetainMethod() { return InstanceMethod<&RetainImp>("retain"); }

MethodSpec ReleaseMethod() { return InstanceMethod<&ReleaseImp>("release"); }

// Climbs past bridge-made classes; the result is null if none remains.
ClassHandle NearestNativeAncestor(ClassHandle cls)
{
    while (cls && IsBridgeClass(cls)) cls = Superclass(cls);
    return cls;
}

NSObjectRef ReceiverWrapper(Handle self)
{
    // The bridge variable's pointer counts only while its wrapper still has an owner; otherwise
    // the bridge's lookup decides.
    void* raw = nullptr;
    GetInstanceVariable(self, BridgeVariableName, &raw);
    if (raw) {
        if (NSObjectRef live = static_cast<NSObject*>(raw)->weak_from_this().lock()) return live;
    }
    NSObjectRef found = ObjectBridge::Lookup(self);
    if (!found)
        throw Platform::PlatformError(Platform::ErrorKind::Runtime, "a message reached a nil receiver's bridge entry");
    return found;
}

}  // namespace ObjCRuntime
