// Classes made at run time from a table: name, superclass, instance variables and methods.
#pragma once

#include "platform/objc/Runtime.h"

#include <cstdint>
#include <vector>

namespace ObjCRuntime {

// The pointer-sized variable in which the object bridge finds an object's wrapper.
inline constexpr const char* BridgeVariableName = "_bridgeWrapper";

struct IvarSpec {
    const char* name;
    const char* encoding;
    std::size_t size;
    std::uint8_t alignmentLog2;
};

struct MethodSpec {
    const char* selector;
    const char* encoding;
    bool isClassMethod;
    Imp imp;
};

struct ClassSpec {
    const char* name;
    const char* superclass;
    std::vector<IvarSpec> ivars;
    std::vector<MethodSpec> methods;
};

// The bridge variable, first in every registered class.
IvarSpec BridgeVariable();
// An object-typed variable (an outlet), pointer-sized on this platform.
IvarSpec ObjectVariable(const char* name);

// Registers each entry in order. An entry whose class name the runtime knows already is
// skipped whole, without a message; the results of the additions are not checked.
void RegisterClasses(const std::vector<ClassSpec>& table);

// True for a class that carries the bridge variable (its retain and release are the bridge's).
bool IsBridgeClass(ClassHandle cls);

}  // namespace ObjCRuntime
