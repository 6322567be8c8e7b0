// Bridge entries for the signatures of the library classes that the platform's set lacks,
// built like the platform's: find the receiver's wrapper, convert, run the operation, convert
// the result back. Object results are handed back autoreleased, as native getters do.
#pragma once

#include "platform/foundation/NSString.h"
#include "platform/objc/BridgeEntries.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>

namespace Plessa::Entries {

using ObjCRuntime::Handle;
using ObjCRuntime::Selector;

// Retained and autoreleased, so it outlives the wrapper that held it.
Handle Autoreleased(Handle object);

// @@:@ as initWithCoder:: binds a new wrapper of T to a natively created receiver.
template <class T>
Handle InitWithCoder(Handle self, Selector selector, Handle coder)
{
    using namespace ObjCRuntime;
    SuperRecord record{self, NearestNativeAncestor(ClassOf(self))};
    Handle result = SendSuper<Handle>(&record, selector, coder);
    if (result && !ObjectBridge::HasWrapper(result)) New<T>(result);
    return result;
}

// @@: as a class message.
template <auto Function>
Handle ClassObject(Handle, Selector)
{
    auto result = Function();
    return Autoreleased(result ? result->GetHandle() : nullptr);
}

// @@: returning an object.
template <class T, auto Operation>
Handle Object(Handle self, Selector)
{
    auto result = (*ObjCRuntime::Receiver<T>(self).*Operation)();
    return Autoreleased(result ? result->GetHandle() : nullptr);
}

// @@: returning text.
template <class T, auto Operation>
Handle Text(Handle self, Selector)
{
    std::optional<std::string> result = (*ObjCRuntime::Receiver<T>(self).*Operation)();
    if (!result) return nullptr;
    auto text = Foundation::NSString::FromText(*result);
    return Autoreleased(text->GetHandle());
}

// v@:@ taking an object of wrapper class A (nil arrives as none).
template <class T, class A, auto Operation>
void VoidTyped(Handle self, Selector, Handle argument)
{
    auto typed = ObjCRuntime::GetWrapper<A>(argument, typeid(A).name());
    (*ObjCRuntime::Receiver<T>(self).*Operation)(typed);
}

// v@:@ taking text (nil arrives as none).
template <class T, auto Operation>
void VoidText(Handle self, Selector, Handle argument)
{
    std::optional<std::string> text = Foundation::NSString::TextFrom(argument);
    std::optional<std::string_view> view;
    if (text) view = *text;
    (*ObjCRuntime::Receiver<T>(self).*Operation)(view);
}

// i@:
template <class T, auto Operation>
std::int32_t Int(Handle self, Selector)
{
    return (*ObjCRuntime::Receiver<T>(self).*Operation)();
}

// v@:i
template <class T, auto Operation>
void VoidInt(Handle self, Selector, std::int32_t value)
{
    (*ObjCRuntime::Receiver<T>(self).*Operation)(value);
}

// v@:iii
template <class T, auto Operation>
void VoidIntIntInt(Handle self, Selector, std::int32_t a, std::int32_t b, std::int32_t c)
{
    (*ObjCRuntime::Receiver<T>(self).*Operation)(a, b, c);
}

// v@:fff
template <class T, auto Operation>
void VoidFloatFloatFloat(Handle self, Selector, float a, float b, float c)
{
    (*ObjCRuntime::Receiver<T>(self).*Operation)(a, b, c);
}

}  // namespace Plessa::Entries
