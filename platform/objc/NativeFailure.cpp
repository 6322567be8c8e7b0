// Native exceptions at the boundary. GNUstep raises through libobjc's objc_exception_throw; a
// C++ catch (...) stops it, but std::current_exception() is empty for it, so the raised object
// is read from the foreign exception's record.
#include "platform/objc/NativeFailure.h"

#include "platform/base/ForeignException.h"
#include "platform/base/PlatformError.h"
#include "platform/foundation/TextBridge.h"
#include "platform/objc/TypedSends.h"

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
        return Foundation::NativeStringText(Send<Handle>(object, Sel(getter))).value_or("(none)");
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

// The C++ failure travelling as an NSException, until a send takes it back.
struct Carried {
    Handle nativeException = nullptr;  // retained
    std::exception_ptr failure;
};
thread_local Carried t_carried;

void ForgetCarried()
{
    static const Selector releaseSel = Sel("release");
    if (t_carried.nativeException) Send<void>(t_carried.nativeException, releaseSel);
    t_carried = {};
}

}  // namespace

void RethrowAtSend()
{
    Handle raised = HandledNativeException();
    if (!raised) throw;  // C++ exceptions, and foreign ones that are not the platform's, go on
    if (raised == t_carried.nativeException) {
        std::exception_ptr failure = t_carried.failure;
        ForgetCarried();
        std::rethrow_exception(failure);
    }
    NativeDescription d = Describe(raised);
    throw Platform::PlatformError(Platform::ErrorKind::NativeException, d.name + ": " + d.reason);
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
    Handle name = Foundation::NewNativeString(CppFailureExceptionName);
    Handle text = nullptr;
    try {
        text = Foundation::NewNativeString(reason);
    } catch (const Platform::PlatformError&) {
        text = Foundation::NewNativeString("a C++ failure whose description is not UTF-8 text");
    }
    Handle raised = Send<Handle>(Send<Handle>(GetClass("NSException"), allocSel), initSel, name, text, Handle{});
    Send<void>(name, releaseSel);
    Send<void>(text, releaseSel);
    ForgetCarried();
    t_carried = {raised, failure};
    // Raised straight through the method: a send here would take it back at once.
    reinterpret_cast<void (*)(Handle, Selector)>(LookupMethod(raised, raiseSel))(raised, raiseSel);
    std::terminate();  // raise does not return
}

}  // namespace ObjCRuntime
