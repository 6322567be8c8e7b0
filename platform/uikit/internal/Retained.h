// An owning handle of a native object: one reference, given up when the handle ends.
#pragma once

#include "platform/objc/TypedSends.h"

#include <utility>

namespace UIKit::internal {

using ObjCRuntime::Handle;

class Retained {
public:
    Retained() = default;
    // Takes a new reference (for objects obtained from getters).
    static Retained Retain(Handle handle)
    {
        static ObjCRuntime::Selector sel = ObjCRuntime::Sel("retain");
        ObjCRuntime::Send<Handle>(handle, sel);
        return Retained(handle);
    }
    // Takes over a reference the caller holds already (alloc/init, copy, new).
    static Retained Adopt(Handle handle) { return Retained(handle); }

    Retained(const Retained& other) : Retained(Retain(other.handle_)) {}
    Retained(Retained&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Retained& operator=(Retained other) noexcept
    {
        std::swap(handle_, other.handle_);
        return *this;
    }
    ~Retained() { Clear(); }

    Handle Get() const noexcept { return handle_; }
    explicit operator bool() const noexcept { return handle_ != nullptr; }

    // Gives up the reference. The field is cleared first: the release may end the object,
    // and whatever its dealloc reaches must not find it here.
    void Clear()
    {
        Handle old = std::exchange(handle_, nullptr);
        static ObjCRuntime::Selector sel = ObjCRuntime::Sel("release");
        ObjCRuntime::Send<void>(old, sel);
    }
    // Hands the reference to the current autorelease pool and forgets the object.
    Handle Autorelease()
    {
        Handle old = std::exchange(handle_, nullptr);
        static ObjCRuntime::Selector sel = ObjCRuntime::Sel("autorelease");
        return ObjCRuntime::Send<Handle>(old, sel);
    }

private:
    explicit Retained(Handle handle) : handle_(handle) {}
    Handle handle_ = nullptr;
};

}  // namespace UIKit::internal
