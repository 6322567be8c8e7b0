// UIPasteboard: the general pasteboard's text, kept by the device's system services; other
// pasteboards and other kinds of content are not provided.
#include "platform/uikit/UIPasteboard.h"

#include "platform/foundation/TextBridge.h"

#include "platform/uikit/internal/ClassSpecs.h"
#include "platform/uikit/internal/DeviceConfig.h"
#include "platform/uikit/internal/NativeState.h"
#include "platform/uikit/internal/Text.h"

namespace UIKit {

using namespace ObjCRuntime;

namespace internal {
namespace {

constexpr const char* UIPasteboardClassName = "UIPasteboard";

Handle GeneralPasteboard(Handle, Selector)
{
    static Handle pasteboard = [] {
        static Selector allocSel = Sel("alloc");
        static Selector initSel = Sel("init");
        return Send<Handle>(Send<Handle>(GetClass(UIPasteboardClassName), allocSel), initSel);
    }();
    return pasteboard;
}

// A new autoreleased string each time, or nil when the pasteboard holds no text (as on the
// phone, bytes that are not UTF-8 are no text).
Handle String(Handle, Selector)
{
    std::optional<std::string> text = Services().readPasteboard();
    if (!text || Foundation::Utf8ValidPrefix(*text) != text->size()) return nullptr;
    return AutoreleasedString(*text);
}

void SetString(Handle, Selector, Handle text) { Services().writePasteboard(TextOf(text, "-[UIPasteboard setString:]")); }

}  // namespace

ClassSpec UIPasteboardClass()
{
    return {UIPasteboardClassName,
            "NSObject",
            {},
            {
                ClassMethod<&GeneralPasteboard>("generalPasteboard"),
                InstanceMethod<&String>("string"),
                InstanceMethod<&SetString>("setString:"),
            }};
}

}  // namespace internal

namespace {
const struct Registrar {
    Registrar() { ClassMap::Add<UIPasteboard>(internal::UIPasteboardClassName); }
} registrar;
}  // namespace

UIPasteboard::~UIPasteboard() = default;

std::shared_ptr<UIPasteboard> UIPasteboard::GeneralPasteboard()
{
    static Selector sel = Sel("generalPasteboard");
    return GetWrapper<UIPasteboard>(Send<Handle>(GetClass(internal::UIPasteboardClassName), sel), "UIPasteboard");
}

std::optional<std::string> UIPasteboard::String() const
{
    static Selector sel = Sel("string");
    return internal::TextOf(Send<Handle>(GetHandle(), sel), "-[UIPasteboard string]");
}

void UIPasteboard::SetString(std::optional<std::string_view> text)
{
    static Selector sel = Sel("setString:");
    internal::Retained native = text ? internal::NewString(*text) : internal::Retained{};
    SendMessage<void>(sel, native.Get());
}

}  // namespace UIKit
