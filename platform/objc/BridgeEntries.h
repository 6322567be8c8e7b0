// Bridge entries: the method implementations through which native messages reach C++
// operations. Each finds the receiver's wrapper, converts the arguments as the type encoding
// says (objects to their wrappers), runs the operation and converts its result back.
#pragma once

#include "platform/objc/ObjectBridge.h"
#include "platform/objc/Registration.h"

#include <typeinfo>

namespace ObjCRuntime {

// retain ("@@:") and release ("v@:") of every registered class: the object bridge keeps the
// receiver's wrapper alive while the native object has owners besides it.
MethodSpec RetainMethod();
MethodSpec ReleaseMethod();

// The nearest superclass of a registered class that the bridge did not make.
ClassHandle NearestNativeAncestor(ClassHandle cls);

// The receiver's wrapper: through the bridge variable, else through the wrapper lookup.
NSObjectRef ReceiverWrapper(Handle self);

// Held for the length of the operation, so the wrapper cannot end while it runs.
template <class T>
std::shared_ptr<T> Receiver(Handle self)
{
    std::shared_ptr<T> typed = std::dynamic_pointer_cast<T>(ReceiverWrapper(self));
    if (!typed) throw Platform::InvalidCastError(ClassName(ClassOf(self)), typeid(T).name());
    return typed;
}

namespace Entries {

// v@:
template <class T, auto Operation>
void Void(Handle self, Selector)
{
    (*Receiver<T>(self).*Operation)();
}

// v@:@
template <class T, auto Operation>
void VoidObject(Handle self, Selector, Handle argument)
{
    NSObjectRef wrapped = ObjectBridge::Lookup(argument);
    (*Receiver<T>(self).*Operation)(wrapped);
}

// B@:@@
template <class T, auto Operation>
bool BoolObjectObject(Handle self, Selector, Handle first, Handle second)
{
    NSObjectRef a = ObjectBridge::Lookup(first);
    NSObjectRef b = ObjectBridge::Lookup(second);
    return (*Receiver<T>(self).*Operation)(a, b);
}

// v@:B
template <class T, auto Operation>
void VoidBool(Handle self, Selector, bool argument)
{
    (*Receiver<T>(self).*Operation)(argument);
}

// v@:{RectangleF=ffff}
template <class T, auto Operation>
void VoidRectangle(Handle self, Selector, RectangleF rect)
{
    (*Receiver<T>(self).*Operation)(rect);
}

// @@: as init: binds a new wrapper of T to a natively created receiver, unless it has one.
template <class T>
Handle Init(Handle self, Selector selector)
{
    SuperRecord record{self, NearestNativeAncestor(ClassOf(self))};
    Handle result = SendSuper<Handle>(&record, selector);
    if (result && !ObjectBridge::HasWrapper(result)) New<T>(result);
    return result;
}

}  // namespace Entries

}  // namespace ObjCRuntime
