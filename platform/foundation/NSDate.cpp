// NSDate and NSTimeZone wrappers.
#include "platform/foundation/NSDate.h"

#include "platform/foundation/NSString.h"

namespace Foundation {

using namespace ObjCRuntime;

namespace {
// Registers both wrappers by native class name during static initialization.
const struct Registrar {
    Registrar()
    {
        ClassMap::Add<NSDate>("NSDate");
        ClassMap::Add<NSTimeZone>("NSTimeZone");
    }
} registrar;
}  // namespace

NSDate::~NSDate() = default;
NSTimeZone::~NSTimeZone() = default;

std::shared_ptr<NSDate> NSDate::Now()
{
    static Selector sel = Sel("date");
    return GetWrapper<NSDate>(Send<Handle>(GetClass("NSDate"), sel), "NSDate");
}

// Asks the receiver for a new date; the receiver stays unchanged, and a negative count, such as
// -60, gives a date one minute earlier.
std::shared_ptr<NSDate> NSDate::AddingSeconds(double seconds) const
{
    static Selector sel = Sel("dateByAddingTimeInterval:");
    return GetWrapper<NSDate>(Send<Handle>(GetHandle(), sel, seconds), "NSDate");
}

double NSDate::SecondsSince1970() const
{
    static Selector sel = Sel("timeIntervalSince1970");
    // Fractional seconds since the Unix epoch, as the platform answers them.
    return Send<double>(GetHandle(), sel);
}

std::shared_ptr<NSTimeZone> NSTimeZone::DefaultTimeZone()
{
    static Selector sel = Sel("defaultTimeZone");
    return GetWrapper<NSTimeZone>(Send<Handle>(GetClass("NSTimeZone"), sel), "NSTimeZone");
}

std::string NSTimeZone::Name() const
{
    static Selector sel = Sel("name");
    // A nil name becomes an empty string, so empty cannot be told from missing.
    return NSString::TextFrom(Send<Handle>(GetHandle(), sel)).value_or("");
}

}  // namespace Foundation
