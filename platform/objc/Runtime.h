// The Objective-C runtime as the rest of the system sees it: opaque handles and the few
// runtime calls that code above the bridge needs. Only platform/objc includes <objc/*.h>.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct objc_selector;

namespace ObjCRuntime {

using Handle = void*;       // an object (id)
using ClassHandle = void*;  // a class (Class)
// A registered message name (SEL): a type of its own, so that a signature tells it from an object.
using Selector = const objc_selector*;
using Imp = void (*)();     // a method implementation, cast to its exact signature before a call
using Bool = unsigned char; // the runtime's BOOL
using NSInteger = long;     // pointer-sized, as on the 64-bit phone

// A rectangle passed by value as four 32-bit floats: {RectangleF=ffff}.
struct RectangleF {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    friend bool operator==(const RectangleF&, const RectangleF&) = default;
};

// The superclass record of a send to a superclass implementation: receiver, then the
// class whose implementation the lookup starts at. Laid out as the runtime's objc_super.
struct SuperRecord {
    Handle receiver = nullptr;
    ClassHandle cls = nullptr;
};

Selector Sel(const char* name);                 // sel_registerName
const char* SelectorName(Selector selector);
ClassHandle GetClass(const char* name);          // objc_getClass; null when the runtime has no such class
ClassHandle ClassOf(Handle object);              // object_getClass
ClassHandle Superclass(ClassHandle cls);
ClassHandle MetaclassOf(ClassHandle cls);
std::string ClassName(ClassHandle cls);          // "" for null
bool IsSubclassOf(ClassHandle cls, ClassHandle ancestor);  // reflexive
bool RespondsTo(Handle object, Selector selector);

// Method lookup for the typed sends; never called with a null receiver.
Imp LookupMethod(Handle receiver, Selector selector);
Imp LookupSuperMethod(SuperRecord* record, Selector selector);

// Instance variables by name; false when the object's class has no such variable.
bool GetInstanceVariable(Handle object, const char* name, void** value);
bool SetInstanceVariable(Handle object, const char* name, void* value);

struct IvarInfo {
    std::string name;
    std::string encoding;
    std::ptrdiff_t offset;
};
struct MethodInfo {
    std::string selector;
    std::string encoding;
};
std::vector<IvarInfo> CopyIvarList(ClassHandle cls);      // the class's own variables, in order
std::vector<MethodInfo> CopyMethodList(ClassHandle cls);  // the class's own methods (metaclass for class methods)

// Creating classes at run time (the registration and the platform stand-ins use these).
ClassHandle AllocateClassPair(ClassHandle superclass, const char* name);
bool AddIvar(ClassHandle cls, const char* name, std::size_t size, std::uint8_t alignmentLog2, const char* encoding);
bool AddMethod(ClassHandle cls, Selector selector, Imp imp, const char* encoding);
void RegisterClassPair(ClassHandle cls);

// Pointer size and alignment: object instance variables on this platform.
inline constexpr std::size_t PointerSize = sizeof(void*);
inline constexpr std::uint8_t PointerAlignmentLog2 = sizeof(void*) == 8 ? 3 : 2;

}  // namespace ObjCRuntime

namespace ObjCRuntime {
bool HasInstanceVariable(ClassHandle cls, const char* name);
}  // namespace ObjCRuntime
