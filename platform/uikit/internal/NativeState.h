// The per-class C++ state of the stand-in's native objects, kept in one pointer-sized
// instance variable per class level, and what every native class is built from.
#pragma once

#include "platform/base/PlatformError.h"
#include "platform/objc/Registration.h"
#include "platform/objc/TypeEncoding.h"
#include "platform/objc/TypedSends.h"

#include <string>

namespace UIKit::internal {

using ObjCRuntime::ClassHandle;
using ObjCRuntime::Handle;
using ObjCRuntime::Selector;

// A state type names its class and its variable:
//   static constexpr const char* ClassName = "UILabel";
//   static constexpr const char* IvarName = "_uiLabelState";
// Variable names carry the prefix so that no application subclass (which adds ivars named
// like its outlets) can collide with them: GNU libobjc refuses a name an ancestor has.
// The variable holds the state as an untyped pointer.
template <class State>
ObjCRuntime::IvarSpec StateVariable()
{
    return ObjCRuntime::VariableOf<void*>(State::IvarName);
}

// The object's state of that class level, or null before the first use or for an object of
// another class.
template <class State>
State* PeekState(Handle self)
{
    void* raw = nullptr;
    ObjCRuntime::GetInstanceVariable(self, State::IvarName, &raw);
    return static_cast<State*>(raw);
}

// The object's state, made on first use (an object initialised through any initialiser, or
// only allocated, gets the defaults). Fails loudly for an object of another class.
template <class State>
State& StateOf(Handle self)
{
    if (State* state = PeekState<State>(self)) return *state;
    if (!self || !ObjCRuntime::HasInstanceVariable(ObjCRuntime::ClassOf(self), State::IvarName))
        throw Platform::PlatformError(Platform::ErrorKind::InvalidCast,
                                      "an object of class " + ObjCRuntime::ClassName(ObjCRuntime::ClassOf(self)) +
                                          " is not a " + State::ClassName);
    auto* state = new State;
    ObjCRuntime::SetInstanceVariable(self, State::IvarName, state);
    return *state;
}

// Sends a message to the implementation of the class above the named native class.
template <class R, class... A>
R SendToSuperclassOf(const char* className, Handle self, Selector selector, A... args)
{
    ObjCRuntime::SuperRecord record{self, ObjCRuntime::Superclass(ObjCRuntime::GetClass(className))};
    return ObjCRuntime::SendSuper<R>(&record, selector, args...);
}

// dealloc of a class level: its state goes (releasing what it holds), then the superclass's.
template <class State>
void DeallocImp(Handle self, Selector selector)
{
    if (State* state = PeekState<State>(self)) {
        ObjCRuntime::SetInstanceVariable(self, State::IvarName, nullptr);
        delete state;
    }
    SendToSuperclassOf<void>(State::ClassName, self, selector);
}

template <class State>
ObjCRuntime::MethodSpec DeallocMethod()
{
    return ObjCRuntime::InstanceMethod<&DeallocImp<State>>("dealloc");
}

// True when the object is of the named native class or of a subclass of it.
bool IsKindOf(Handle object, const char* className);

// Throws the invalid-cast error unless the object is of the named class; names the use.
void RequireKind(Handle object, const char* className, const char* use);

}  // namespace UIKit::internal
