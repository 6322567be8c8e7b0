// NSString wrapper.
#include "platform/foundation/NSString.h"

namespace Foundation {

using namespace ObjCRuntime;

namespace {
const struct Registrar {
    Registrar() { ClassMap::Add<NSString>("NSString"); }
} registrar;
}  // namespace

NSString::NSString(std::string_view text) : NSObject(AllocOnlyFlag)
{
    static Selector sel = Sel("initWithUTF8String:");
    std::string bytes(text);
    SetHandle(Send<Handle>(GetHandle(), sel, bytes.c_str()));
}

NSString::~NSString() = default;

std::shared_ptr<NSString> NSString::FromText(std::string_view text) { return New<NSString>(text); }

std::optional<std::string> NSString::TextFrom(Handle handle)
{
    if (!handle) return std::nullopt;
    static Selector sel = Sel("UTF8String");
    const char* bytes = Send<const char*>(handle, sel);
    return std::string(bytes ? bytes : "");
}

bool NSString::IsString(Handle handle)
{
    static ClassHandle cls = GetClass("NSString");
    return handle && IsSubclassOf(ClassOf(handle), cls);
}

std::string NSString::Text() const { return TextFrom(GetHandle()).value_or(""); }

}  // namespace Foundation
