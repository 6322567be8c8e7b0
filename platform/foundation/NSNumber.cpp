// NSNumber wrapper.
#include "platform/foundation/NSNumber.h"

#include "platform/foundation/NSString.h"

namespace Foundation {

using namespace ObjCRuntime;

namespace {
// Registers NSNumber by native class name during static initialization.
const struct Registrar {
    Registrar() { ClassMap::Add<NSNumber>("NSNumber"); }
} registrar;

// The class is looked up once and shared by both factories and IsNumber.
ClassHandle NumberClass()
{
    static ClassHandle cls = GetClass("NSNumber");
    return cls;
}
}  // namespace

NSNumber::~NSNumber() = default;

std::shared_ptr<NSNumber> NSNumber::FromInt(int value)
{
    static Selector sel = Sel("numberWithInt:");
    // The class factory's handle is handed to New<NSNumber> to become the wrapper.
    return New<NSNumber>(Send<Handle>(NumberClass(), sel, value));
}

std::shared_ptr<NSNumber> NSNumber::FromDouble(double value)
{
    static Selector sel = Sel("numberWithDouble:");
    return New<NSNumber>(Send<Handle>(NumberClass(), sel, value));
}

// A null handle answers false without asking its class; otherwise the class hierarchy decides, so
// subclasses count.
bool NSNumber::IsNumber(Handle handle) { return handle && IsSubclassOf(ClassOf(handle), NumberClass()); }

int NSNumber::IntValue() const
{
    static Selector sel = Sel("intValue");
    return Send<int>(GetHandle(), sel);
}

// The platform does the conversion, so a stored double comes back rounded to float precision.
float NSNumber::FloatValue() const
{
    static Selector sel = Sel("floatValue");
    return Send<float>(GetHandle(), sel);
}

double NSNumber::DoubleValue() const
{
    static Selector sel = Sel("doubleValue");
    return Send<double>(GetHandle(), sel);
}

std::string NSNumber::StringValue() const
{
    static Selector sel = Sel("stringValue");
    // A nil answer becomes an empty string.
    return NSString::TextFrom(Send<Handle>(GetHandle(), sel)).value_or("");
}

}  // namespace Foundation
