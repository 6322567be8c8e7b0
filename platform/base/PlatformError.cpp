// Platform failures and their descriptions.
#include "platform/base/PlatformError.h"

#include "platform/base/ForeignException.h"

namespace Platform {

std::string_view KindName(ErrorKind kind)
{
    // No default case, so a compiler can warn when a kind is added; a value outside the
    // enumeration falls through to Unknown.
    switch (kind) {
    case ErrorKind::ArgumentNull: return "ArgumentNull";
    case ErrorKind::InvalidCast: return "InvalidCast";
    case ErrorKind::SettingAbsent: return "SettingAbsent";
    case ErrorKind::SettingWrongKind: return "SettingWrongKind";
    case ErrorKind::RequestFailed: return "RequestFailed";
    case ErrorKind::DocumentUnreadable: return "DocumentUnreadable";
    case ErrorKind::StoreRefused: return "StoreRefused";
    case ErrorKind::Runtime: return "Runtime";
    case ErrorKind::NotProvided: return "NotProvided";
    case ErrorKind::InvalidText: return "InvalidText";
    case ErrorKind::NativeException: return "NativeException";
    }
    return "Unknown";
}

PlatformError::PlatformError(ErrorKind kind, const std::string& message)
    : std::runtime_error(message), kind_(kind), message_(message)
{
}

std::string PlatformError::Description() const
{
    // For example ArgumentNullError("key") describes as "ArgumentNull: Value cannot be null.
    // Parameter name: key".
    return std::string(KindName(kind_)) + ": " + message_;
}

std::string MessageOf(const std::exception& failure)
{
    // A PlatformError's message is read by length, keeping text past any NUL that what() would cut
    // off.
    if (const auto* platform = dynamic_cast<const PlatformError*>(&failure)) return platform->Message();
    return failure.what();
}

PlatformError ArgumentNullError(std::string_view argumentName)
{
    return PlatformError(ErrorKind::ArgumentNull,
                         "Value cannot be null. Parameter name: " + std::string(argumentName));
}

PlatformError InvalidCastError(std::string_view found, std::string_view wanted)
{
    return PlatformError(ErrorKind::InvalidCast,
                         "an object of class " + std::string(found) + " is not a " + std::string(wanted));
}

std::string DescribeFailure(std::exception_ptr failure)
{
    // A null pointer is what std::current_exception gives inside catch (...) of a foreign
    // exception, so the handler's own record is read instead.
    if (!failure) {
        // Only the class is read: the raised object may have ended with the pools unwound on the way.
        std::optional<ForeignException> handled = HandledForeignException();
        if (!handled) return "Unknown: the failure carried no exception to describe";
        std::string foreign = ExceptionClassName(handled->exceptionClass);
        // libobjc throws with class GNUCOBJC; other runtimes' classes are named with each
        // non-printable letter shown as ?.
        if (foreign == "GNUCOBJC")
            return std::string(KindName(ErrorKind::NativeException)) +
                   ": an Objective-C exception that no send turned into a platform error";
        return "Exception: a foreign exception of class " + foreign;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const PlatformError& e) {
        return e.Description();
    } catch (const std::exception& e) {
        return std::string("Exception: ") + e.what();
    } catch (...) {
        // Any other thrown type, such as an int, ends here.
        return "Exception: a failure of unknown kind";
    }
}

}  // namespace Platform
