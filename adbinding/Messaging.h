// The binding's module identity and the message sends with three number arguments that the
// platform's typed sends lack.
#pragma once

#include "platform/objc/Module.h"
#include "platform/objc/TypedSends.h"

#include <cstdint>
#include <string_view>

namespace Plessa {

using ObjCRuntime::Handle;
using ObjCRuntime::Selector;
using ObjCRuntime::SuperRecord;

class Messaging {
public:
    Messaging() {}

    // The module that declares Messaging: the application's own. Wrappers whose most-derived
    // class is declared here send to their native object; all others send to the library
    // class's implementation.
    static const ObjCRuntime::Module& BindingModule();

    // The argument name that the archive constructors' argument-null error carries.
    static constexpr std::string_view CoderArgumentName = "coder";

    // Direct calls of the runtime with exactly these argument types; nothing of their own.
    static void void_objc_msgSend_int_int_int(Handle receiver, Selector selector, std::int32_t a, std::int32_t b,
                                              std::int32_t c)
    {
        ObjCRuntime::Send<void>(receiver, selector, a, b, c);
    }
    static void void_objc_msgSendSuper_int_int_int(SuperRecord* record, Selector selector, std::int32_t a,
                                                   std::int32_t b, std::int32_t c)
    {
        ObjCRuntime::SendSuper<void>(record, selector, a, b, c);
    }
    static void void_objc_msgSend_float_float_float(Handle receiver, Selector selector, float a, float b, float c)
    {
        ObjCRuntime::Send<void>(receiver, selector, a, b, c);
    }
    static void void_objc_msgSendSuper_float_float_float(SuperRecord* record, Selector selector, float a, float b,
                                                         float c)
    {
        ObjCRuntime::SendSuper<void>(record, selector, a, b, c);
    }
};

}  // namespace Plessa
