// UTF-8 checks, and the one form of the message for bytes that are not UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Platform {

// Where the bytes stop being UTF-8 (their length when they are UTF-8).
std::size_t Utf8ValidPrefix(std::string_view text);

// Empty when the text is UTF-8; else "<what> is not UTF-8 (byte N of M starts no UTF-8
// sequence)", naming the first byte that is not. The bytes themselves are not quoted.
std::string NotUtf8Message(std::string_view what, std::string_view text);

}  // namespace Platform
