// The one crossing of text between C++ and native strings: UTF-8 bytes, by length, both ways.
// A U+0000 inside and a leading U+FEFF cross whole; bytes that are not UTF-8 are a failure.
#pragma once

#include "platform/objc/Runtime.h"

#include <optional>
#include <string>
#include <string_view>

namespace Foundation {

// A new native string of exactly these UTF-8 bytes, owned by the caller. Bytes that are not
// UTF-8 raise the InvalidText failure; nothing is made.
ObjCRuntime::Handle NewNativeString(std::string_view text);
// Initialises an allocated string (alloc's result, consumed as init consumes it) the same way.
ObjCRuntime::Handle InitNativeString(ObjCRuntime::Handle allocated, std::string_view text);
// The whole UTF-8 text of a native string; none for nil. A string with no UTF-8 form (a lone
// surrogate) raises the InvalidText failure.
std::optional<std::string> NativeStringText(ObjCRuntime::Handle string);

// Where the bytes stop being UTF-8 (their length when they are UTF-8).
std::size_t Utf8ValidPrefix(std::string_view text);

}  // namespace Foundation
