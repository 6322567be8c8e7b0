// Helpers shared by the native classes: class checks and native strings.
#include "platform/foundation/NSString.h"
#include "platform/uikit/internal/NativeState.h"
#include "platform/uikit/internal/Text.h"

namespace UIKit::internal {

using namespace ObjCRuntime;

bool IsKindOf(Handle object, const char* className)
{
    ClassHandle cls = GetClass(className);
    return object && cls && IsSubclassOf(ClassOf(object), cls);
}

void RequireKind(Handle object, const char* className, const char* use)
{
    if (IsKindOf(object, className)) return;
    std::string found = object ? ClassName(ClassOf(object)) : std::string("nil");
    throw Platform::PlatformError(Platform::ErrorKind::InvalidCast,
                                  std::string(use) + ": an object of class " + found + " is not a " + className);
}

Retained NewString(std::string_view text)
{
    static Selector allocSel = Sel("alloc");
    static Selector initSel = Sel("initWithBytes:length:encoding:");
    constexpr unsigned long utf8Encoding = 4;  // NSUTF8StringEncoding
    Handle string = Send<Handle>(GetClass("NSString"), allocSel);
    return Retained::Adopt(Send<Handle>(string, initSel, static_cast<const void*>(text.data()),
                                        static_cast<unsigned long>(text.size()), utf8Encoding));
}

Handle AutoreleasedString(std::string_view text) { return NewString(text).Autorelease(); }

std::optional<std::string> TextOf(Handle string, const char* use)
{
    if (!string) return std::nullopt;
    if (!Foundation::NSString::IsString(string)) RequireKind(string, "NSString", use);
    return Foundation::NSString::TextFrom(string);
}

Retained CopyText(Handle string, const char* use)
{
    if (!string) return {};
    if (!Foundation::NSString::IsString(string)) RequireKind(string, "NSString", use);
    static Selector copySel = Sel("copy");
    return Retained::Adopt(Send<Handle>(string, copySel));
}

}  // namespace UIKit::internal
