// The library's request error: an NSError of the library's domain.
#include "platform/adsdk/internal/AdSdkInternal.h"

namespace AdSdk {

using namespace ObjCRuntime;

namespace {

ClassHandle RequestErrorClass()
{
    static const ClassHandle cls = GetClass(Names::RequestErrorClass);
    return cls;
}

// Simplified: an error of the library's domain with code 0 (GNUstep's NSError answers nil to
// a plain init, which has no domain).
Handle Init(Handle self, Selector)
{
    static const Selector initSel = Sel("initWithDomain:code:userInfo:");
    SuperRecord record{self, Superclass(RequestErrorClass())};
    Handle domain = NewString(Names::ErrorDomain);
    return SendSuper<Handle>(&record, initSel, domain, 0L, Handle{});
}

// Simplified: reads nothing from the coder; as init.
Handle InitWithCoder(Handle self, Selector selector, Handle) { return Init(self, selector); }

}  // namespace

ClassSpec RequestErrorClassEntry()
{
    return {Names::RequestErrorClass, "NSError", {},
            {InstanceMethod<&Init>("init"),
             InstanceMethod<&InitWithCoder>("initWithCoder:")}};
}

Handle NewRequestError(long code)
{
    static const Selector sel = Sel("errorWithDomain:code:userInfo:");
    return Send<Handle>(RequestErrorClass(), sel, NewString(Names::ErrorDomain), code, Handle{});
}

}  // namespace AdSdk
