// Thin wrappers over GNU libobjc; the one place that includes the runtime's headers.
#include "platform/objc/Runtime.h"

#include <objc/message.h>
#include <objc/runtime.h>

#include <cstdlib>

namespace ObjCRuntime {

// LookupSuperMethod reinterprets a SuperRecord as objc_super, so the build stops if their sizes
// differ; field order is kept by the declarations, not checked.
static_assert(sizeof(SuperRecord) == sizeof(objc_super), "SuperRecord must match objc_super");
// Runtime.h names these types without the runtime's headers, so these checks stop the build if
// they ever differ from BOOL and SEL.
static_assert(std::is_same_v<Bool, BOOL>, "Bool must be the runtime's BOOL");
static_assert(std::is_same_v<Selector, SEL>, "Selector must be the runtime's SEL");

Selector Sel(const char* name) { return sel_registerName(name); }

// A null selector gives "" without calling sel_getName.
const char* SelectorName(Selector selector) { return selector ? sel_getName(selector) : ""; }

// A null name gives null without asking the runtime, so a ClassSpec with a null superclass gets a
// null superclass here.
ClassHandle GetClass(const char* name) { return name ? objc_getClass(name) : nullptr; }

ClassHandle ClassOf(Handle object) { return object ? object_getClass(static_cast<id>(object)) : nullptr; }

ClassHandle Superclass(ClassHandle cls) { return cls ? class_getSuperclass(static_cast<Class>(cls)) : nullptr; }

// A class's metaclass is the class of the class object, so object_getClass on the class gives it.
ClassHandle MetaclassOf(ClassHandle cls) { return cls ? object_getClass(static_cast<id>(cls)) : nullptr; }

std::string ClassName(ClassHandle cls) { return cls ? class_getName(static_cast<Class>(cls)) : ""; }

bool IsSubclassOf(ClassHandle cls, ClassHandle ancestor)
{
    // The walk starts at cls itself, so a class counts as its own subclass; a null cls, or
    // reaching the root without a match, gives false.
    for (Class c = static_cast<Class>(cls); c; c = class_getSuperclass(c))
        if (c == ancestor) return true;
    return false;
}

bool RespondsTo(Handle object, Selector selector)
{
    // A null object answers false before its class is asked.
    return object && class_respondsToSelector(object_getClass(static_cast<id>(object)), selector);
}

Imp LookupMethod(Handle receiver, Selector selector)
{
    // The result is called straight away by Send, which has already answered a null receiver
    // itself.
    return reinterpret_cast<Imp>(objc_msg_lookup(static_cast<id>(receiver), selector));
}

Imp LookupSuperMethod(SuperRecord* record, Selector selector)
{
    return reinterpret_cast<Imp>(objc_msg_lookup_super(reinterpret_cast<objc_super*>(record), selector));
}

bool GetInstanceVariable(Handle object, const char* name, void** value)
{
    *value = nullptr;
    // value is cleared first so that a null object or a missing variable leaves it null; the
    // runtime returns the Ivar, which is null when none is found.
    return object && object_getInstanceVariable(static_cast<id>(object), name, value) != nullptr;
}

bool SetInstanceVariable(Handle object, const char* name, void* value)
{
    // A null object or an unknown name gives false.
    return object && object_setInstanceVariable(static_cast<id>(object), name, value) != nullptr;
}

std::vector<IvarInfo> CopyIvarList(ClassHandle cls)
{
    std::vector<IvarInfo> result;
    unsigned int count = 0;
    // The array is allocated for the caller and is released with free below; an empty class leaves
    // count at zero, so the loop does nothing.
    Ivar* list = class_copyIvarList(static_cast<Class>(cls), &count);
    for (unsigned int i = 0; i < count; ++i)
        result.push_back({ivar_getName(list[i]), ivar_getTypeEncoding(list[i]), ivar_getOffset(list[i])});
    std::free(list);
    return result;
}

std::vector<MethodInfo> CopyMethodList(ClassHandle cls)
{
    std::vector<MethodInfo> result;
    unsigned int count = 0;
    Method* list = class_copyMethodList(static_cast<Class>(cls), &count);
    for (unsigned int i = 0; i < count; ++i) {
        const char* types = method_getTypeEncoding(list[i]);
        // A method with no encoding gets "", because a std::string cannot be built from null.
        result.push_back({sel_getName(method_getName(list[i])), types ? types : ""});
    }
    std::free(list);
    return result;
}

ClassHandle AllocateClassPair(ClassHandle superclass, const char* name)
{
    // Zero extra bytes: instances carry only their declared variables.
    return objc_allocateClassPair(static_cast<Class>(superclass), name, 0);
}

bool AddIvar(ClassHandle cls, const char* name, std::size_t size, std::uint8_t alignmentLog2, const char* encoding)
{
    // The alignment is given as a power of two, so 3 means 8 bytes.
    return class_addIvar(static_cast<Class>(cls), name, size, alignmentLog2, encoding);
}

bool AddMethod(ClassHandle cls, Selector selector, Imp imp, const char* encoding)
{
    return class_addMethod(static_cast<Class>(cls), selector, reinterpret_cast<IMP>(imp), encoding);
}

// After registration the class can be instantiated, and its variables can no longer change.
void RegisterClassPair(ClassHandle cls) { objc_registerClassPair(static_cast<Class>(cls)); }

}  // namespace ObjCRuntime

namespace ObjCRuntime {
bool HasInstanceVariable(ClassHandle cls, const char* name)
{
    // A null class answers false without asking the runtime.
    return cls && class_getInstanceVariable(static_cast<Class>(cls), name) != nullptr;
}
}  // namespace ObjCRuntime
