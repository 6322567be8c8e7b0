// Helpers shared by the native classes: class checks and native strings.
#include "platform/foundation/NSString.h"
#include "platform/foundation/TextBridge.h"
#include "platform/uikit/internal/NativeState.h"
#include "platform/uikit/internal/Text.h"

namespace UIKit::internal {

using namespace ObjCRuntime;

// False for a nil object or for a class name the runtime does not know; otherwise true for the
// class and its subclasses.
bool IsKindOf(Handle object, const char* className)
{
    ClassHandle cls = GetClass(className);
    return object && cls && IsSubclassOf(ClassOf(object), cls);
}

// The message names the use and the class found, or "nil" for a nil object.
void RequireKind(Handle object, const char* className, const char* use)
{
    if (IsKindOf(object, className)) return;
    std::string found = object ? ClassName(ClassOf(object)) : std::string("nil");
    throw Platform::PlatformError(Platform::ErrorKind::InvalidCast,
                                  std::string(use) + ": an object of class " + found + " is not a " + className);
}

// Adopt, because the new string's one reference passes to the handle.
Retained NewString(std::string_view text)
{
    return Retained::Adopt(Foundation::NewNativeString(text));
}

// The temporary handle gives its reference to the autorelease pool, so the string lives until the
// pool drains.
Handle AutoreleasedString(std::string_view text) { return NewString(text).Autorelease(); }

std::optional<std::string> TextOf(Handle string, const char* use)
{
    if (!string) return std::nullopt;
    // Nil gives no text rather than an error. IsString is tried first; RequireKind then lets any
    // other NSString kind through and throws for the rest.
    if (!Foundation::NSString::IsString(string)) RequireKind(string, "NSString", use);
    return Foundation::NativeStringText(string);
}

// copy returns a reference the caller owns, hence Adopt; nil gives an empty handle.
Retained CopyText(Handle string, const char* use)
{
    if (!string) return {};
    if (!Foundation::NSString::IsString(string)) RequireKind(string, "NSString", use);
    static Selector copySel = Sel("copy");
    return Retained::Adopt(Send<Handle>(string, copySel));
}

}  // namespace UIKit::internal
