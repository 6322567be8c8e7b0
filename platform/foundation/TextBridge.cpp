// Native strings from UTF-8 and back, by length.
#include "platform/foundation/TextBridge.h"

#include "platform/base/PlatformError.h"
#include "platform/objc/Registration.h"
#include "platform/objc/TypedSends.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace Foundation {

using namespace ObjCRuntime;

std::optional<std::string> NativeStringText(Handle string)
{
    if (SharedTextRef shared = SharedTextOf(string)) return shared->Text();
    return TextOfNativeString(string);
}

// ---- Shared texts

namespace {

// A native string class of the platform layer whose characters are a SharedText's bytes. It
// answers NSString's primitive methods, so every other NSString method works on it; the UTF-16
// form those need is made only when one of them is first used.
constexpr const char* SharedStringClassName = "PlatformSharedString";
constexpr const char* SharedStringVariable = "_platformSharedText";
constexpr const char* RangeExceptionName = "NSRangeException";

struct SharedStringState {
    SharedTextRef text;
    // Measured once, by whichever thread asks first; a failure (bad_alloc) leaves it unmeasured.
    std::once_flag measured;
    bool ascii = false;
    std::size_t length = 0;               // in UTF-16 units
    std::vector<unsigned short> units;    // only when the text is not all ASCII
};

SharedStringState* StateOf(Handle self)
{
    void* raw = nullptr;
    GetInstanceVariable(self, SharedStringVariable, &raw);
    return static_cast<SharedStringState*>(raw);
}

void Measure(SharedStringState& state)
{
    std::call_once(state.measured, [&state] {
        const std::string& text = state.text->Text();
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
        bool ascii = true;
        for (std::size_t i = 0; i < text.size(); ++i)
            if (bytes[i] >= 0x80) ascii = false;
        if (ascii) {
            state.ascii = true;
            state.length = text.size();
            return;
        }
        // The text was checked as UTF-8 when it was made, so each sequence is whole.
        std::vector<unsigned short> units;
        units.reserve(text.size());
        for (std::size_t i = 0; i < text.size();) {
            unsigned char lead = bytes[i];
            std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
            for (std::size_t k = 1; k < length; ++k) code = (code << 6) | (bytes[i + k] & 0x3F);
            if (code >= 0x10000) {
                code -= 0x10000;
                units.push_back(static_cast<unsigned short>(0xD800 + (code >> 10)));
                units.push_back(static_cast<unsigned short>(0xDC00 + (code & 0x3FF)));
            } else {
                units.push_back(static_cast<unsigned short>(code));
            }
            i += length;
        }
        state.length = units.size();
        state.units = std::move(units);
    });
}

unsigned long SharedLength(Handle self, Selector)
{
    SharedStringState* state = StateOf(self);
    if (!state || !state->text) return 0;
    Measure(*state);
    return state->length;
}

// Out of range raises NSRangeException, as the platform's own strings do.
unsigned short SharedCharacterAt(Handle self, Selector, unsigned long index)
{
    SharedStringState* state = StateOf(self);
    const std::size_t length = state && state->text ? (Measure(*state), state->length) : 0;
    if (index >= length)
        RaiseNativeException(RangeExceptionName, "-[" + std::string(SharedStringClassName) + " characterAtIndex:]: index " +
                                                     std::to_string(index) + " is out of range (length " +
                                                     std::to_string(length) + ")");
    return state->ascii ? static_cast<unsigned char>(state->text->Text()[index]) : state->units[index];
}

// Immutable: a copy is the string itself, as with the platform's own immutable strings.
Handle SharedCopy(Handle self, Selector)
{
    static const Selector retainSel = Sel("retain");
    return Send<Handle>(self, retainSel);
}

Handle SharedCopyWithZone(Handle self, Selector selector, const void*) { return SharedCopy(self, selector); }

void SharedDealloc(Handle self, Selector selector)
{
    if (SharedStringState* state = StateOf(self)) {
        SetInstanceVariable(self, SharedStringVariable, nullptr);
        delete state;
    }
    SuperRecord record{self, GetClass("NSString")};
    SendSuper<void>(&record, selector);
}

ClassHandle SharedStringClass()
{
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterClasses({{SharedStringClassName,
                          "NSString",
                          {VariableOf<const void*>(SharedStringVariable)},
                          {InstanceMethod<&SharedLength>("length"),
                           InstanceMethod<&SharedCharacterAt>("characterAtIndex:"),
                           InstanceMethod<&SharedCopy>("copy"),
                           InstanceMethod<&SharedCopyWithZone>("copyWithZone:"),
                           InstanceMethod<&SharedDealloc>("dealloc")}}});
    });
    static ClassHandle cls = GetClass(SharedStringClassName);
    if (!cls)
        throw Platform::PlatformError(Platform::ErrorKind::Runtime, "the shared native string class could not be made");
    return cls;
}

}  // namespace

std::shared_ptr<const SharedText> SharedText::Make(std::string text)
{
    if (Utf8ValidPrefix(text) != text.size()) throw NotUtf8Error(text);
    return std::shared_ptr<const SharedText>(new SharedText(std::move(text)));
}

Handle NewSharedNativeString(const SharedTextRef& text)
{
    if (!text) return nullptr;
    static const Selector allocSel = Sel("alloc");
    Handle string = Send<Handle>(SharedStringClass(), allocSel);
    if (!string) throw Platform::PlatformError(Platform::ErrorKind::Runtime, "a shared native string could not be allocated");
    auto* state = new SharedStringState;
    state->text = text;
    SetInstanceVariable(string, SharedStringVariable, state);
    return string;
}

SharedTextRef SharedTextOf(Handle string)
{
    if (!string) return nullptr;
    ClassHandle cls = GetClass(SharedStringClassName);
    if (!cls || !IsSubclassOf(ClassOf(string), cls)) return nullptr;
    SharedStringState* state = StateOf(string);
    return state ? state->text : nullptr;
}

}  // namespace Foundation
