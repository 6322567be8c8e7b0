// The crossing of text between C++ and native strings: UTF-8 bytes, by length, both ways. A U+0000
// inside and a leading U+FEFF cross whole; bytes that are not UTF-8 are a failure.
#pragma once

#include "platform/base/PlatformError.h"
#include "platform/objc/Runtime.h"

#include <optional>
#include <string>
#include <string_view>

namespace ObjCRuntime {

// A new native string of exactly these UTF-8 bytes, owned by the caller. Bytes that are not
// UTF-8 raise the InvalidText failure; nothing is made.
Handle NewNativeString(std::string_view text);
// Initialises an allocated string (alloc's result, consumed as init consumes it) the same way.
Handle InitNativeString(Handle allocated, std::string_view text);
// The whole UTF-8 text of a native string; none for nil. A string with no UTF-8 form (a lone
// surrogate) raises the InvalidText failure.
std::optional<std::string> TextOfNativeString(Handle string);

// The InvalidText failure for bytes that are not UTF-8.
Platform::PlatformError NotUtf8Error(std::string_view text);

}  // namespace ObjCRuntime
