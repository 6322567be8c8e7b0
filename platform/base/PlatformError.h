// The platform's failures: one exception type with a kind and a message a user can act on.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace Platform {

enum class ErrorKind {
    ArgumentNull,      // a required argument was missing; the message names it
    InvalidCast,       // an object is not of the class the caller needs
    SettingAbsent,     // nothing is stored under a setting
    SettingWrongKind,  // the stored value has a form the caller cannot use
    RequestFailed,     // an HTTP request failed: no connection, unreachable host, error status
    DocumentUnreadable,// a document is not the JSON the reader was asked for
    StoreRefused,      // a store refused a write; what it held before is kept
    Runtime,           // the Objective-C runtime or a stand-in could not do what was asked
    NotProvided,       // a platform feature the stand-in does not provide
    InvalidText,       // bytes that are not UTF-8, where the platform takes text
    NativeException,   // the platform raised an exception; the message has its name and reason
};

// Short, stable name of a kind, for console lines.
std::string_view KindName(ErrorKind kind);

class PlatformError : public std::runtime_error {
public:
    PlatformError(ErrorKind kind, const std::string& message);

    ErrorKind Kind() const noexcept { return kind_; }
    // The whole message, by length: what() ends at a NUL that a quoted text may hold.
    const std::string& Message() const noexcept { return message_; }
    // "Kind: message", the form a console line takes.
    std::string Description() const;

private:
    ErrorKind kind_;
    std::string message_;
};

// The whole message of any failure: a PlatformError's by length, another's what().
std::string MessageOf(const std::exception& failure);

// The argument-null error, carrying the argument's name.
PlatformError ArgumentNullError(std::string_view argumentName);
// The invalid-cast error, naming what was found and what was wanted.
PlatformError InvalidCastError(std::string_view found, std::string_view wanted);

// The full description of any caught failure: kind and message where known. Inside a
// catch (...) of a foreign exception (for which std::current_exception() is empty) it names
// that exception's kind; sends turn the platform's exceptions into PlatformErrors before that.
std::string DescribeFailure(std::exception_ptr failure);

}  // namespace Platform
