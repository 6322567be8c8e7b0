// The one crossing of text between C++ and native strings: UTF-8 bytes, by length, both ways.
// A U+0000 inside and a leading U+FEFF cross whole; bytes that are not UTF-8 are a failure.
#pragma once

#include "platform/base/Utf8.h"
#include "platform/objc/NativeString.h"
#include "platform/objc/Runtime.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Foundation {

using ObjCRuntime::InitNativeString;
using ObjCRuntime::NewNativeString;
// The whole UTF-8 text of a native string; none for nil. A string with no UTF-8 form (a lone
// surrogate) raises the InvalidText failure. A shared string's bytes are taken as they are.
std::optional<std::string> NativeStringText(ObjCRuntime::Handle string);

using Platform::Utf8ValidPrefix;
using Platform::NotUtf8Message;

// An immutable UTF-8 text, checked once when it is made, that C++ and native strings share: the
// zero-copy form of the crossing above, for texts too long to copy at every use (a page).
class SharedText {
public:
    // Takes the bytes over; bytes that are not UTF-8 raise InvalidText, as NewNativeString does.
    static std::shared_ptr<const SharedText> Make(std::string text);

    const std::string& Text() const { return text_; }

private:
    explicit SharedText(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

using SharedTextRef = std::shared_ptr<const SharedText>;

// A new native string whose characters are the shared bytes, not a copy of them: the string
// keeps the text alive. Owned by the caller. Null text gives nil.
ObjCRuntime::Handle NewSharedNativeString(const SharedTextRef& text);
// The shared text behind a string that NewSharedNativeString made; null for any other object.
SharedTextRef SharedTextOf(ObjCRuntime::Handle string);

}  // namespace Foundation
