// Native strings as the stand-in keeps and hands them out.
#pragma once

#include "platform/uikit/internal/Retained.h"

#include <optional>
#include <string>
#include <string_view>

namespace UIKit::internal {

// A new native string holding the text's UTF-8 bytes, owned by the caller.
Retained NewString(std::string_view text);
// The same, handed to the current autorelease pool.
Handle AutoreleasedString(std::string_view text);
// The text of a native string; none for nil. Anything but a string raises the invalid-cast error.
std::optional<std::string> TextOf(Handle string, const char* use);
// An immutable copy of a text argument (the phone's copy properties); nil stays nil.
Retained CopyText(Handle string, const char* use);

}  // namespace UIKit::internal
