// Native exceptions at the boundary. GNUstep raises through libobjc's objc_exception_throw; a
// C++ catch (...) stops it, but std::current_exception() is empty for it, so the raised object
// is read from the foreign exception's record.
#include "platform/objc/NativeFailure.h"

#include "platform/base/ForeignException.h"
#include "platform/base/PlatformError.h"
#include "platform/objc/NativeString.h"
#include "platform/objc/Registration.h"
#include "platform/objc/TypedSends.h"

#include <algorithm>
#include <vector>

#include <exception>

namespace ObjCRuntime {

namespace {

constexpr std::string_view ObjCExceptionClass = "GNUCOBJC";

// The object the platform raised, when the exception being handled is one of libobjc's.
Handle HandledNativeException()
{
    std::optional<Platform::ForeignException> handled = Platform::HandledForeignException();
    if (!handled || Platform::ExceptionClassName(handled->exceptionClass) != ObjCExceptionClass) return nullptr;
    return *static_cast<Handle*>(handled->payload);  // libobjc keeps the raised object there
}

// Sends made inside the handler of a foreign exception must not raise again (the C++ runtime
// cannot hold two foreign exceptions), so only plain getters are sent here.
std::string TextOfMember(Handle object, const char* getter)
{
    try {
        return TextOfNativeString(Send<Handle>(object, Sel(getter))).value_or("(none)");
    } catch (const Platform::PlatformError&) {
        return "(not readable as UTF-8)";
    }
}

struct NativeDescription {
    std::string name;
    std::string reason;
};

NativeDescription Describe(Handle raised)
{
    static const ClassHandle exceptionClass = GetClass("NSException");
    if (!exceptionClass || !IsSubclassOf(ClassOf(raised), exceptionClass))
        return {ClassName(ClassOf(raised)), "an object that is not an NSException was raised"};
    return {TextOfMember(raised, "name"), TextOfMember(raised, "reason")};
}

// A C++ failure travels through native frames as an NSException of this class, which keeps the
// failure in its own variable: each failure has its own carrier, alive as long as anyone holds it.
constexpr const char* CarrierClassName = "PlatformCppFailure";
constexpr const char* CarrierVariable = "_platformFailure";

std::exception_ptr* CarriedBy(Handle carrier)
{
    void* raw = nullptr;
    GetInstanceVariable(carrier, CarrierVariable, &raw);
    return static_cast<std::exception_ptr*>(raw);
}

void CarrierDealloc(Handle self, Selector selector)
{
    delete CarriedBy(self);
    SetInstanceVariable(self, CarrierVariable, nullptr);
    SuperRecord record{self, GetClass("NSException")};
    SendSuper<void>(&record, selector);
}

ClassHandle CarrierClass()
{
    static const ClassHandle cls = [] {
        RegisterClasses({{CarrierClassName,
                          "NSException",
                          {VariableOf<const void*>(CarrierVariable)},
                          {InstanceMethod<&CarrierDealloc>("dealloc")}}});
        return GetClass(CarrierClassName);
    }();
    return cls;
}

// The carriers raised on this thread and not yet taken back, each held once more so that a pool
// drained while it unwinds does not end it. The next failure lets go of the older ones: a
// native handler still using one holds it from the pool it was raised in.
thread_local std::vector<Handle> t_inFlight;

void LetGoOf(std::vector<Handle>& carriers)
{
    static const Selector releaseSel = Sel("release");
    std::vector<Handle> released;
    released.swap(carriers);
    for (Handle carrier : released) Send<void>(carrier, releaseSel);
}

}  // namespace

void RethrowAtSend()
{
    Handle raised = HandledNativeException();
    if (!raised) throw;  // C++ exceptions, and foreign ones that are not the platform's, go on
    if (ClassHandle carrier = GetClass(CarrierClassName); carrier && IsSubclassOf(ClassOf(raised), carrier)) {
        const std::exception_ptr* carried = CarriedBy(raised);
        std::exception_ptr failure = carried ? *carried : nullptr;
        if (auto at = std::find(t_inFlight.begin(), t_inFlight.end(), raised); at != t_inFlight.end()) {
            t_inFlight.erase(at);
            static const Selector releaseSel = Sel("release");
            Send<void>(raised, releaseSel);
        }
        if (failure) std::rethrow_exception(failure);
    }
    NativeDescription d = Describe(raised);
    throw Platform::PlatformError(Platform::ErrorKind::NativeException, d.name + ": " + d.reason);
}

void RaiseNativeException(const char* name, const std::string& reason)
{
    static const Selector allocSel = Sel("alloc");
    static const Selector initSel = Sel("initWithName:reason:userInfo:");
    static const Selector autoreleaseSel = Sel("autorelease");
    static const Selector raiseSel = Sel("raise");
    static const Selector releaseSel = Sel("release");
    Handle nameText = NewNativeString(name);
    Handle reasonText = NewNativeString(reason);
    Handle raised = Send<Handle>(Send<Handle>(GetClass("NSException"), allocSel), initSel, nameText, reasonText, Handle{});
    Send<void>(nameText, releaseSel);
    Send<void>(reasonText, releaseSel);
    Send<Handle>(raised, autoreleaseSel);  // as the platform's own exceptions are
    // Raised straight through the method: a send here would take it back at once.
    reinterpret_cast<void (*)(Handle, Selector)>(LookupMethod(raised, raiseSel))(raised, raiseSel);
    std::terminate();  // raise does not return
}

void RaiseFromMethod()
{
    if (HandledNativeException()) throw;  // the platform's own: native frames know it already
    std::exception_ptr failure = std::current_exception();
    if (!failure) throw;  // foreign and not the platform's, such as a thread's cancellation
    std::string reason = Platform::DescribeFailure(failure);
    static const Selector allocSel = Sel("alloc");
    static const Selector initSel = Sel("initWithName:reason:userInfo:");
    static const Selector raiseSel = Sel("raise");
    static const Selector releaseSel = Sel("release");
    Handle name = NewNativeString(CppFailureExceptionName);
    Handle text = nullptr;
    try {
        text = NewNativeString(reason);
    } catch (const Platform::PlatformError&) {
        text = NewNativeString("a C++ failure whose description is not UTF-8 text");
    }
    Handle raised = Send<Handle>(Send<Handle>(CarrierClass(), allocSel), initSel, name, text, Handle{});
    Send<void>(name, releaseSel);
    Send<void>(text, releaseSel);
    SetInstanceVariable(raised, CarrierVariable, new std::exception_ptr(failure));
    // One hold for the pool, as the platform's exceptions have, and one until a send takes it back.
    static const Selector retainSel = Sel("retain");
    static const Selector autoreleaseSel = Sel("autorelease");
    Send<Handle>(Send<Handle>(raised, retainSel), autoreleaseSel);
    LetGoOf(t_inFlight);
    t_inFlight.push_back(raised);
    // Raised straight through the method: a send here would take it back at once.
    reinterpret_cast<void (*)(Handle, Selector)>(LookupMethod(raised, raiseSel))(raised, raiseSel);
    std::terminate();  // raise does not return
}

}  // namespace ObjCRuntime
