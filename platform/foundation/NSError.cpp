// NSError and NSCoder wrappers.
#include "platform/foundation/NSError.h"

#include "platform/foundation/NSString.h"

namespace Foundation {

using namespace ObjCRuntime;

namespace {
// Registers NSError and NSCoder by native class name during static initialization.
const struct Registrar {
    Registrar()
    {
        ClassMap::Add<NSError>("NSError");
        ClassMap::Add<NSCoder>("NSCoder");
    }
} registrar;
}  // namespace

NSError::~NSError() = default;
NSCoder::~NSCoder() = default;

// The domain becomes a native string first, so bytes that are not UTF-8 fail before any error is
// made; `text` stays alive across the send, and the null user-info handle gives an error without
// extra information.
std::shared_ptr<NSError> NSError::FromDomain(std::string_view domain, long code)
{
    static Selector sel = Sel("errorWithDomain:code:userInfo:");
    static ClassHandle cls = GetClass("NSError");
    auto text = NSString::FromText(domain);
    return GetWrapper<NSError>(Send<Handle>(cls, sel, text->GetHandle(), code, Handle{}), "NSError");
}

std::string NSError::Domain() const
{
    static Selector sel = Sel("domain");
    // Domain, like the description, comes back empty when the platform answers nil.
    return NSString::TextFrom(Send<Handle>(GetHandle(), sel)).value_or("");
}

long NSError::Code() const
{
    static Selector sel = Sel("code");
    return Send<long>(GetHandle(), sel);
}

std::string NSError::LocalizedDescription() const
{
    static Selector sel = Sel("localizedDescription");
    return NSString::TextFrom(Send<Handle>(GetHandle(), sel)).value_or("");
}

// A fresh mutable data object from its class, then alloc and initForWritingWithMutableData: on the
// archiver class, which leaves one owned reference from alloc.
std::shared_ptr<NSCoder> NSCoder::NewArchiver()
{
    static Selector dataSel = Sel("data");
    static Selector initSel = Sel("initForWritingWithMutableData:");
    static Selector allocSel = Sel("alloc");
    static Selector releaseSel = Sel("release");
    Handle data = Send<Handle>(GetClass("NSMutableData"), dataSel);
    Handle archiver = Send<Handle>(Send<Handle>(GetClass("NSKeyedArchiver"), allocSel), initSel, data);
    // Wrapped before the release below: releasing first could free the archiver before the wrapper
    // takes its reference.
    auto wrapper = GetWrapper<NSCoder>(archiver, "NSCoder");
    Send<void>(archiver, releaseSel);  // the wrapper holds its own reference
    return wrapper;
}

}  // namespace Foundation
