// Reading the foreign exception being handled. The C++ runtime records a caught foreign
// exception through a header placed so that it ends where the unwinder's header ends, the way
// it places its own exceptions' headers before the thrown object; one thrown C++ object
// measures that distance.
#include "platform/base/ForeignException.h"

#include <cxxabi.h>
#include <unwind.h>

#include <cstddef>
#include <exception>

namespace Platform {

namespace {

// The C++ runtime's per-thread record, as the Itanium C++ ABI lays it out.
struct HandlerRecord {
    void* caughtExceptions;
    unsigned int uncaughtExceptions;
};

HandlerRecord* Record() { return reinterpret_cast<HandlerRecord*>(abi::__cxa_get_globals()); }

std::ptrdiff_t MeasureThrownObjectOffset()
{
    struct Probe {
        int unused;
    };
    try {
        throw Probe{};
    } catch (Probe& probe) {
        return reinterpret_cast<char*>(&probe) - static_cast<char*>(Record()->caughtExceptions);
    }
    return 0;
}

// Measured at load, not first inside the handler of a foreign exception.
const std::ptrdiff_t g_thrownObjectOffset = MeasureThrownObjectOffset();

}  // namespace

std::optional<ForeignException> HandledForeignException()
{
    if (std::current_exception()) return std::nullopt;  // a C++ exception is being handled
    HandlerRecord* record = Record();
    if (!record || !record->caughtExceptions || g_thrownObjectOffset <= 0) return std::nullopt;
    char* payload = static_cast<char*>(record->caughtExceptions) + g_thrownObjectOffset;
    auto* header = reinterpret_cast<_Unwind_Exception*>(payload) - 1;
    return ForeignException{header->exception_class, payload};
}

std::string ExceptionClassName(std::uint64_t exceptionClass)
{
    std::string name;
    for (int shift = 56; shift >= 0; shift -= 8) {
        char c = static_cast<char>(exceptionClass >> shift & 0xFF);
        name += c >= 0x20 && c < 0x7F ? c : '?';
    }
    return name;
}

}  // namespace Platform
