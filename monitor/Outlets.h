// Outlet accessors: an object-typed instance variable named like the outlet, read and written
// through the runtime, and the wrapper last handed out kept in a reference field.
#pragma once

#include "platform/objc/ObjectBridge.h"

#include <memory>

namespace PoolMonitor {

// Nil gives none and clears the field; a control of another class raises the invalid-cast
// error and leaves the field as it was. Nothing is cached: each call reads the variable anew.
template <class T>
std::shared_ptr<T> GetOutlet(const Foundation::NSObject& owner, const char* outlet, const char* className,
                             std::shared_ptr<T>& field)
{
    void* value = nullptr;
    ObjCRuntime::GetInstanceVariable(owner.GetHandle(), outlet, &value);
    std::shared_ptr<T> result = value ? ObjCRuntime::GetWrapper<T>(value, className) : nullptr;
    field = result;
    return field;
}

// The variable holds one reference to its control, which the owner's end gives up, so the
// setter takes one for the new control and gives up the one of the control it replaces.
template <class T>
void SetOutlet(const Foundation::NSObject& owner, const char* outlet, std::shared_ptr<T>& field,
               const std::shared_ptr<T>& value)
{
    static const ObjCRuntime::Selector retainSel = ObjCRuntime::Sel("retain");
    static const ObjCRuntime::Selector releaseSel = ObjCRuntime::Sel("release");
    field = value;
    void* old = nullptr;
    ObjCRuntime::GetInstanceVariable(owner.GetHandle(), outlet, &old);
    ObjCRuntime::Handle handle = value ? value->GetHandle() : nullptr;
    if (handle == old) return;
    if (handle) ObjCRuntime::Send<ObjCRuntime::Handle>(handle, retainSel);
    ObjCRuntime::SetInstanceVariable(owner.GetHandle(), outlet, handle);
    if (old) ObjCRuntime::Send<void>(old, releaseSel);
}

}  // namespace PoolMonitor
