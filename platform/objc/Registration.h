// Classes made at run time from a table: name, superclass, instance variables and methods.
#pragma once

#include "platform/objc/NativeFailure.h"
#include "platform/objc/Runtime.h"
#include "platform/objc/TypeEncoding.h"

#include <bit>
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

// A method and the function that serves it. Made only by InstanceMethod and ClassMethod, which take
// the type encoding and the argument count from the function's own signature.
class MethodSpec {
public:
    const char* selector;
    const char* encoding;
    std::size_t argumentCount;  // after the receiver and the selector
    bool isClassMethod;
    Imp imp;

private:
    MethodSpec(const char* s, std::string_view e, std::size_t n, bool c, Imp i)
        : selector(s), encoding(e.data()), argumentCount(n), isClassMethod(c), imp(i)
    {
    }
    template <auto Function>
    friend MethodSpec InstanceMethod(const char* selector);
    template <auto Function>
    friend MethodSpec ClassMethod(const char* selector);
};

namespace detail {

// The function as the runtime calls it. Native frames may stand between it and the send that
// started the message (GNUstep calling back, performSelector:), and they are made to unwind
// with NSExceptions: a C++ failure leaves as one and is thrown again, unchanged, at that send.
template <auto Function, class F = decltype(Function)>
struct Guarded {
    static constexpr auto Call = Function;  // noexcept: nothing leaves it
};

template <auto Function, class R, class... A>
struct Guarded<Function, R (*)(Handle, Selector, A...)> {
    static R Call(Handle self, Selector selector, A... args)
    {
        try {
            return Function(self, selector, args...);
        } catch (...) {
            RaiseFromMethod();
        }
    }
};

}  // namespace detail

template <auto Function>
MethodSpec InstanceMethod(const char* selector)
{
    using S = Encoding::Signature<decltype(Function)>;
    return {selector, S::value, S::argumentCount, false, reinterpret_cast<Imp>(detail::Guarded<Function>::Call)};
}

// Served on the metaclass; the function's receiver is the class.
template <auto Function>
MethodSpec ClassMethod(const char* selector)
{
    using S = Encoding::Signature<decltype(Function)>;
    return {selector, S::value, S::argumentCount, true, reinterpret_cast<Imp>(detail::Guarded<Function>::Call)};
}

struct ClassSpec {
    const char* name;
    const char* superclass;
    std::vector<IvarSpec> ivars;
    std::vector<MethodSpec> methods;
};

// A variable of type T: its encoding by the same rule as a method's, its size and alignment T's.
template <class T>
IvarSpec VariableOf(const char* name)
{
    return {name, Encoding::Of<T>::value.data(), sizeof(T), static_cast<std::uint8_t>(std::countr_zero(alignof(T)))};
}

// The bridge variable, first in every registered class.
IvarSpec BridgeVariable();
// An object-typed variable (an outlet), pointer-sized on this platform.
IvarSpec ObjectVariable(const char* name);

// Registers each entry in order. An entry whose class name the runtime knows already is
// skipped whole, without a message; the results of the additions are not checked. A method
// whose selector's colons do not match its function's arguments stops the whole table before
// anything is registered (a PlatformError naming it like -[Class selector]).
void RegisterClasses(const std::vector<ClassSpec>& table);

// The number of arguments a selector takes: its colons.
std::size_t SelectorArgumentCount(std::string_view selector);

// True for a class that carries the bridge variable (its retain and release are the bridge's).
bool IsBridgeClass(ClassHandle cls);

}  // namespace ObjCRuntime
