// The foreign exception being handled (thrown by another language's runtime, such as
// libobjc's), which C++ can catch with catch (...) but std::current_exception() cannot hold.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Platform {

struct ForeignException {
    std::uint64_t exceptionClass;  // the unwinder's eight-letter class, first letter highest
    void* payload;                 // what the throwing runtime keeps just past the unwinder's header
};

// Inside catch (...) of a foreign exception: that exception. None inside the handler of a C++
// exception and outside any handler.
std::optional<ForeignException> HandledForeignException();

// The class as its eight letters ("GNUCOBJC" for libobjc's).
std::string ExceptionClassName(std::uint64_t exceptionClass);

}  // namespace Platform
