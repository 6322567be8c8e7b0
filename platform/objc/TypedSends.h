// The one typed send primitive and its named instances. A send looks the method up in the
// runtime and calls it through the exact signature; a nil receiver answers a zeroed result
// before any lookup (the runtime's nil method takes two arguments only). An exception the
// platform raises in the send arrives as a PlatformError.
#pragma once

#include "platform/objc/NativeFailure.h"
#include "platform/objc/Runtime.h"

#include <type_traits>

namespace ObjCRuntime {

template <class R, class... A>
R Send(Handle receiver, Selector selector, A... args)
{
    if (!receiver) {
        if constexpr (std::is_void_v<R>) return;
        else return R{};
    }
    try {
        // The lookup runs +initialize on a class's first message, which may raise too.
        auto imp = reinterpret_cast<R (*)(Handle, Selector, A...)>(LookupMethod(receiver, selector));
        return imp(receiver, selector, args...);
    } catch (...) {
        RethrowAtSend();
    }
}

template <class R, class... A>
R SendSuper(SuperRecord* record, Selector selector, A... args)
{
    if (!record || !record->receiver) {
        if constexpr (std::is_void_v<R>) return;
        else return R{};
    }
    try {
        auto imp = reinterpret_cast<R (*)(Handle, Selector, A...)>(LookupSuperMethod(record, selector));
        return imp(record->receiver, selector, args...);
    } catch (...) {
        RethrowAtSend();
    }
}

// Named entry points: the result type, the runtime function, then the argument types.
inline Handle IntPtr_objc_msgSend(Handle r, Selector s) { return Send<Handle>(r, s); }
inline Handle IntPtr_objc_msgSendSuper(SuperRecord* r, Selector s) { return SendSuper<Handle>(r, s); }
inline Handle IntPtr_objc_msgSend_IntPtr(Handle r, Selector s, Handle a) { return Send<Handle>(r, s, a); }
inline Handle IntPtr_objc_msgSendSuper_IntPtr(SuperRecord* r, Selector s, Handle a) { return SendSuper<Handle>(r, s, a); }
inline Handle IntPtr_objc_msgSend_IntPtr_IntPtr(Handle r, Selector s, Handle a, Handle b) { return Send<Handle>(r, s, a, b); }
inline Handle IntPtr_objc_msgSendSuper_IntPtr_IntPtr(SuperRecord* r, Selector s, Handle a, Handle b) { return SendSuper<Handle>(r, s, a, b); }
inline void void_objc_msgSend(Handle r, Selector s) { Send<void>(r, s); }
inline void void_objc_msgSendSuper(SuperRecord* r, Selector s) { SendSuper<void>(r, s); }
inline void void_objc_msgSend_IntPtr(Handle r, Selector s, Handle a) { Send<void>(r, s, a); }
inline void void_objc_msgSendSuper_IntPtr(SuperRecord* r, Selector s, Handle a) { SendSuper<void>(r, s, a); }
inline void void_objc_msgSend_IntPtr_IntPtr(Handle r, Selector s, Handle a, Handle b) { Send<void>(r, s, a, b); }
inline void void_objc_msgSendSuper_IntPtr_IntPtr(SuperRecord* r, Selector s, Handle a, Handle b) { SendSuper<void>(r, s, a, b); }
inline int int_objc_msgSend(Handle r, Selector s) { return Send<int>(r, s); }
inline int int_objc_msgSendSuper(SuperRecord* r, Selector s) { return SendSuper<int>(r, s); }
inline void void_objc_msgSend_int(Handle r, Selector s, int a) { Send<void>(r, s, a); }
inline void void_objc_msgSendSuper_int(SuperRecord* r, Selector s, int a) { SendSuper<void>(r, s, a); }
inline Bool bool_objc_msgSend(Handle r, Selector s) { return Send<Bool>(r, s); }
inline Bool bool_objc_msgSendSuper(SuperRecord* r, Selector s) { return SendSuper<Bool>(r, s); }
inline void void_objc_msgSend_bool(Handle r, Selector s, Bool a) { Send<void>(r, s, a); }
inline void void_objc_msgSendSuper_bool(SuperRecord* r, Selector s, Bool a) { SendSuper<void>(r, s, a); }
inline Bool bool_objc_msgSend_IntPtr(Handle r, Selector s, Handle a) { return Send<Bool>(r, s, a); }
inline float float_objc_msgSend(Handle r, Selector s) { return Send<float>(r, s); }
inline void void_objc_msgSend_float(Handle r, Selector s, float a) { Send<void>(r, s, a); }
inline void void_objc_msgSend_float_bool(Handle r, Selector s, float a, Bool b) { Send<void>(r, s, a, b); }
inline void void_objc_msgSend_RectangleF(Handle r, Selector s, RectangleF a) { Send<void>(r, s, a); }
inline void void_objc_msgSendSuper_RectangleF(SuperRecord* r, Selector s, RectangleF a) { SendSuper<void>(r, s, a); }
inline RectangleF RectangleF_objc_msgSend(Handle r, Selector s) { return Send<RectangleF>(r, s); }

}  // namespace ObjCRuntime
