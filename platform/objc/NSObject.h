// The root of every wrapper: a C++ object that stands for one native Objective-C object.
#pragma once

#include "platform/objc/Module.h"
#include "platform/objc/Runtime.h"
#include "platform/objc/TypedSends.h"

#include <memory>
#include <string>

namespace Foundation {

using ObjCRuntime::ClassHandle;
using ObjCRuntime::Handle;
using ObjCRuntime::Selector;
using ObjCRuntime::SuperRecord;

// Marker of the allocate-only constructor form: the native object is allocated, not initialised.
struct AllocOnlyMarker {
    explicit constexpr AllocOnlyMarker() = default;
};
inline constexpr AllocOnlyMarker AllocOnlyFlag{};

// Wrappers are reference-counted (std::shared_ptr) and are created only through
// ObjCRuntime::New<T>(...), which tells the base the complete type before the first send.
// Each wrapper holds one reference to its native object.
class NSObject : public std::enable_shared_from_this<NSObject> {
public:
    // Default form: allocate, decide sendDirect, send init, adopt the result.
    NSObject();
    // Flag form: allocate the native object of the class that the class map pairs with the
    // type being constructed; no message is sent.
    explicit NSObject(AllocOnlyMarker);
    // Handle form: adopt an existing native object, taking one reference to it.
    explicit NSObject(Handle handle);
    virtual ~NSObject();

    NSObject(const NSObject&) = delete;
    NSObject& operator=(const NSObject&) = delete;

    Handle GetHandle() const noexcept { return handle_; }
    // Replaces the native handle; the object bridge moves the wrapper's entry.
    void SetHandle(Handle handle);

    // The class-handle operation: the native class this wrapper class stands for; by default
    // the one the class map pairs with the most-derived wrapper class.
    virtual ClassHandle NativeClassHandle() const;
    // The wrapper's class handle, taken from NativeClassHandle on first request.
    ClassHandle GetClassHandle() const;
    // The superclass record {native handle, class handle}, made on first request.
    SuperRecord* GetSuperRecord();
    bool SendDirect() const noexcept { return sendDirect_; }

    // Removes the wrapper from the object bridge, sends the native release and clears the handle.
    void Release();

    // The name of the native object's class ("" without one).
    std::string NativeClassName() const;
    // The native description text (the description message), for diagnostics.
    std::string Description() const;

    // Sends to the native object, or to the class handle's implementation when sendDirect is clear.
    template <class R, class... A>
    R SendMessage(Selector selector, A... args)
    {
        if (sendDirect_) return ObjCRuntime::Send<R>(handle_, selector, args...);
        return ObjCRuntime::SendSuper<R>(GetSuperRecord(), selector, args...);
    }

    // The module that declares this (the platform's) NSObject wrapper.
    static const ObjCRuntime::Module& PlatformModule();

protected:
    void SetSendDirect(bool value) noexcept { sendDirect_ = value; }
    // Sends an initialiser (with no argument, or one object such as a coder) to the native
    // object or, when sendDirect is clear, through the superclass record, and adopts the
    // object it answers as the wrapper's native handle.
    void Initialise(Selector initialiser);
    void Initialise(Selector initialiser, Handle argument);
    // The module that declares the most-derived class being constructed.
    const ObjCRuntime::Module& ConstructedModule() const noexcept { return constructedModule_; }

private:
    Handle handle_ = nullptr;
    mutable ClassHandle classHandle_ = nullptr;
    SuperRecord superRecord_{};
    bool sendDirect_ = false;
    ObjCRuntime::Module constructedModule_;
    const std::type_info* constructedType_ = nullptr;
};

using NSObjectRef = std::shared_ptr<NSObject>;

}  // namespace Foundation
