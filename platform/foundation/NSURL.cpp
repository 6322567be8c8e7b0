// NSURL wrapper.
#include "platform/foundation/NSURL.h"

#include "platform/foundation/NSString.h"

namespace Foundation {

using namespace ObjCRuntime;

namespace {
// Registers NSURL by native class name during static initialization.
const struct Registrar {
    Registrar() { ClassMap::Add<NSURL>("NSURL"); }
} registrar;
}  // namespace

// The text becomes a native string first, so bytes that are not UTF-8 fail before initWithString:;
// its answer replaces the allocated handle.
NSURL::NSURL(std::string_view text) : NSObject(AllocOnlyFlag)
{
    static Selector sel = Sel("initWithString:");
    auto native = NSString::FromText(text);
    SetHandle(Send<Handle>(GetHandle(), sel, native->GetHandle()));
}

NSURL::~NSURL() = default;

std::string NSURL::AbsoluteString() const
{
    static Selector sel = Sel("absoluteString");
    // Empty when the platform answers nil.
    return NSString::TextFrom(Send<Handle>(GetHandle(), sel)).value_or("");
}

}  // namespace Foundation
