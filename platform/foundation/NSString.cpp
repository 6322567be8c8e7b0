// NSString wrapper.
#include "platform/foundation/NSString.h"

#include "platform/foundation/TextBridge.h"

namespace Foundation {

using namespace ObjCRuntime;

namespace {
// Registers NSString by native class name during static initialization.
const struct Registrar {
    Registrar() { ClassMap::Add<NSString>("NSString"); }
} registrar;
}  // namespace

// The base only allocates; the initialized handle then replaces the allocated one, since an init
// may answer a different object.
NSString::NSString(std::string_view text) : NSObject(AllocOnlyFlag)
{
    SetHandle(InitNativeString(GetHandle(), text));
}

NSString::~NSString() = default;

std::shared_ptr<NSString> NSString::FromText(std::string_view text) { return New<NSString>(text); }

std::optional<std::string> NSString::TextFrom(Handle handle)
{
    return NativeStringText(handle);
}

bool NSString::IsString(Handle handle)
{
    static ClassHandle cls = GetClass("NSString");
    // A null handle is false without a class query.
    return handle && IsSubclassOf(ClassOf(handle), cls);
}

// A null handle reads as empty text.
std::string NSString::Text() const { return TextFrom(GetHandle()).value_or(""); }

}  // namespace Foundation
