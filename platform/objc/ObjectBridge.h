// The object bridge: the table of live wrappers, the wrapper lookup, the class map and the
// factory that creates wrappers knowing their complete type.
#pragma once

#include "platform/base/PlatformError.h"
#include "platform/objc/NSObject.h"

#include <memory>
#include <typeindex>
#include <typeinfo>
#include <utility>

namespace ObjCRuntime {

using Foundation::NSObject;
using Foundation::NSObjectRef;

namespace detail {
// What a base constructor learns of the object being constructed.
struct Construction {
    const std::type_info* type;
    Module module;
};
class ConstructionScope {
public:
    explicit ConstructionScope(const std::type_info& type);
    ~ConstructionScope();
    ConstructionScope(const ConstructionScope&) = delete;
    ConstructionScope& operator=(const ConstructionScope&) = delete;
};
// The innermost construction under way on this thread; fails loudly when there is none.
const Construction& CurrentConstruction();
// Makes the new wrapper the one the table hands out, unless another live wrapper already
// stands for its native object: that one is answered, and the new one is not entered.
NSObjectRef Adopted(const NSObjectRef& wrapper);
[[noreturn]] void ThrowOtherWrapper(const NSObjectRef& existing, const std::type_info& wanted);
}  // namespace detail

// Creates a wrapper of type T: the only way to make one. A native object has one wrapper at
// most: when the object that T ends up with already has a live wrapper (a cached number, a
// shared constant, an initialiser that answers an existing object), that wrapper is answered
// and the one made here goes again, giving up its own native reference.
template <class T, class... A>
std::shared_ptr<T> New(A&&... args)
{
    static_assert(std::is_base_of_v<NSObject, T>, "wrappers derive from Foundation::NSObject");
    std::shared_ptr<T> wrapper;
    {
        detail::ConstructionScope scope(typeid(T));
        wrapper.reset(new T(std::forward<A>(args)...));
    }
    if (NSObjectRef existing = detail::Adopted(wrapper)) {
        if (auto same = std::dynamic_pointer_cast<T>(existing)) return same;
        detail::ThrowOtherWrapper(existing, typeid(T));
    }
    return wrapper;
}

class ObjectBridge {
public:
    // The wrapper lookup: none for null; else the live wrapper; else a new wrapper of the class
    // that the class map gives for the object's class or its nearest mapped superclass.
    static NSObjectRef Lookup(Handle handle);
    // The live wrapper only, or none.
    static NSObjectRef Find(Handle handle);
    // True while a wrapper stands for the handle, one under construction included.
    static bool HasWrapper(Handle handle);
    // Number of live entries (for lifetime tests).
    static std::size_t LiveCount();

    // Entry points used by the wrapper base; not for application code.
    static void Enter(Handle handle, NSObject* wrapper);
    static void Remove(Handle handle, NSObject* wrapper);
    static void Move(Handle from, Handle to, NSObject* wrapper);
    // Re-reads the native retain count and keeps the wrapper strongly while others own the object.
    static void Reevaluate(Handle handle);
    // Called by the release hook when the native object is about to end.
    static void NativeEnding(Handle handle);
};

class ClassMap {
public:
    using Factory = NSObjectRef (*)(Handle);

    // Pairs a native class name with wrapper class T, both ways.
    template <class T>
    static void Add(const char* nativeClassName)
    {
        AddEntry(nativeClassName, typeid(T), &Make<T>, true);
    }
    // Names the native class to allocate for T, without making T the wrapper of that class.
    template <class T>
    static void AddAllocationOnly(const char* nativeClassName)
    {
        AddEntry(nativeClassName, typeid(T), &Make<T>, false);
    }
    // The factory for a native class or its nearest mapped superclass; null when none is mapped.
    static Factory FactoryFor(ClassHandle cls);
    // The native class paired with a wrapper type; null when unmapped or not in the runtime.
    static ClassHandle NativeClassFor(const std::type_info& type);
    static std::string NativeClassNameFor(const std::type_info& type);

private:
    template <class T>
    static NSObjectRef Make(Handle handle)
    {
        return New<T>(handle);
    }
    static void AddEntry(const char* name, const std::type_info& type, Factory factory, bool wrapsNative);
};

// A checked cast: none stays none; a wrapper of another class raises the invalid-cast error.
template <class T>
std::shared_ptr<T> CastTo(const NSObjectRef& wrapper, const char* wanted)
{
    if (!wrapper) return nullptr;
    if (auto cast = std::dynamic_pointer_cast<T>(wrapper)) return cast;
    throw Platform::InvalidCastError(wrapper->NativeClassName(), wanted);
}

// The lookup followed by the checked cast.
template <class T>
std::shared_ptr<T> GetWrapper(Handle handle, const char* wanted)
{
    return CastTo<T>(ObjectBridge::Lookup(handle), wanted);
}

// A cast that answers none on a class mismatch.
template <class T>
std::shared_ptr<T> TryCast(const NSObjectRef& wrapper)
{
    return std::dynamic_pointer_cast<T>(wrapper);
}

}  // namespace ObjCRuntime
