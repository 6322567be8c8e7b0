// Registration of classes from a table.
#include "platform/objc/Registration.h"

namespace ObjCRuntime {

IvarSpec BridgeVariable() { return {BridgeVariableName, "l", sizeof(std::intptr_t), PointerAlignmentLog2}; }

IvarSpec ObjectVariable(const char* name) { return {name, "@", PointerSize, PointerAlignmentLog2}; }

void RegisterClasses(const std::vector<ClassSpec>& table)
{
    for (const ClassSpec& entry : table) {
        if (GetClass(entry.name)) continue;
        ClassHandle superclass = GetClass(entry.superclass);
        ClassHandle cls = AllocateClassPair(superclass, entry.name);
        if (!cls) continue;
        for (const IvarSpec& ivar : entry.ivars)
            AddIvar(cls, ivar.name, ivar.size, ivar.alignmentLog2, ivar.encoding);
        for (const MethodSpec& method : entry.methods)
            AddMethod(method.isClassMethod ? MetaclassOf(cls) : cls, Sel(method.selector), method.imp, method.encoding);
        RegisterClassPair(cls);
    }
}

bool IsBridgeClass(ClassHandle cls) { return HasInstanceVariable(cls, BridgeVariableName); }

}  // namespace ObjCRuntime
