// Registration of classes from a table.
#include "platform/objc/Registration.h"

#include "platform/base/PlatformError.h"

#include <algorithm>
#include <string>

namespace ObjCRuntime {
namespace {

// A selector names how many arguments its message carries; a function taking another number
// would read what the caller never passed, or drop what it did.
void CheckArguments(const ClassSpec& entry)
{
    for (const MethodSpec& method : entry.methods) {
        // The count is the selector's colons, so "alertView:clickedButtonAtIndex:" needs a
        // function with two arguments after the receiver and the selector.
        std::size_t colons = SelectorArgumentCount(method.selector);
        if (colons == method.argumentCount) continue;
        // The message reads, for example, "-[Name setValue:]: the selector takes 1 arguments, its
        // function 0 (v@:)".
        throw Platform::PlatformError(Platform::ErrorKind::Runtime,
                                      std::string(method.isClassMethod ? "+[" : "-[") + entry.name + " " +
                                          method.selector + "]: the selector takes " + std::to_string(colons) +
                                          " arguments, its function " + std::to_string(method.argumentCount) +
                                          " (" + method.encoding + ")");
    }
}

}  // namespace

// The size, alignment and encoding all come from std::intptr_t.
IvarSpec BridgeVariable() { return VariableOf<std::intptr_t>(BridgeVariableName); }

// Of<Handle> gives "@", and the size and alignment are those of void*.
IvarSpec ObjectVariable(const char* name) { return VariableOf<Handle>(name); }

std::size_t SelectorArgumentCount(std::string_view selector)
{
    return static_cast<std::size_t>(std::count(selector.begin(), selector.end(), ':'));
}

void RegisterClasses(const std::vector<ClassSpec>& table)
{
    // Every entry is checked before any class is allocated, so one bad method throws with nothing
    // registered.
    for (const ClassSpec& entry : table) CheckArguments(entry);
    for (const ClassSpec& entry : table) {
        // A second entry with the same name, or a second run of the same table, finds the class
        // and is skipped.
        if (GetClass(entry.name)) continue;
        ClassHandle superclass = GetClass(entry.superclass);
        ClassHandle cls = AllocateClassPair(superclass, entry.name);
        // A failed allocation skips the entry without a message.
        if (!cls) continue;
        // Variables can only be added between allocation and registration; the pair is not yet
        // registered here.
        for (const IvarSpec& ivar : entry.ivars)
            AddIvar(cls, ivar.name, ivar.size, ivar.alignmentLog2, ivar.encoding);
        // A class method goes on the metaclass, where messages to the class itself are looked up.
        for (const MethodSpec& method : entry.methods)
            AddMethod(method.isClassMethod ? MetaclassOf(cls) : cls, Sel(method.selector), method.imp, method.encoding);
        RegisterClassPair(cls);
    }
}

bool IsBridgeClass(ClassHandle cls) { return HasInstanceVariable(cls, BridgeVariableName); }

}  // namespace ObjCRuntime
