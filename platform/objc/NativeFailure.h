// The failure barrier between C++ and native code. An exception the platform raises (an
// NSException, which C++ sees only as a foreign exception) becomes a PlatformError carrying its
// name and reason where it reaches a send; a C++ failure leaving a method implementation
// travels through native frames as an NSException and is thrown again, unchanged, at the send
// that started it.
#pragma once

#include <string>
#include <utility>

namespace ObjCRuntime {

// Inside catch (...) around a send: a C++ exception goes on as it is; the platform's exception
// becomes PlatformError(NativeException, "name: reason"), or the C++ failure it carried.
[[noreturn]] void RethrowAtSend();
// Inside catch (...) in a method implementation: the failure leaves as an NSException, the form
// native frames above it are made to unwind with.
[[noreturn]] void RaiseFromMethod();

// Inside a method implementation: raises an NSException of that name and reason, as the
// platform's own methods raise them (NSRangeException, say), for native callers to catch.
[[noreturn]] void RaiseNativeException(const char* name, const std::string& reason);

// A direct call of a native function rather than a send (GNUstep's start-up, say): an exception
// it raises becomes the PlatformError that a send makes of it, here, while the raised object
// still lives; a caller further up would find it released with the pools it unwound.
template <class Call>
decltype(auto) CallNative(Call&& call)
{
    try {
        return std::forward<Call>(call)();
    } catch (...) {
        RethrowAtSend();
    }
}

// The name given to the NSException that carries a C++ failure through native frames.
inline constexpr const char* CppFailureExceptionName = "CppFailure";

}  // namespace ObjCRuntime
