// Native strings from UTF-8 and back, by length.
#include "platform/objc/NativeString.h"

#include "platform/base/Utf8.h"
#include "platform/objc/AutoreleasePool.h"
#include "platform/objc/TypedSends.h"

namespace ObjCRuntime {

namespace {

constexpr unsigned long Utf8Encoding = 4;  // NSUTF8StringEncoding
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
// Any one ASCII character: put before a leading U+FEFF, which the platform's initialisers drop.
constexpr char Shield = ' ';

struct Range {
    unsigned long location;
    unsigned long length;
};

}  // namespace

Platform::PlatformError NotUtf8Error(std::string_view text)
{
    std::string message = Platform::NotUtf8Message("the text", text);
    // Bytes that are UTF-8 and still refused: a platform limit, named as such.
    if (message.empty()) message = "the text is not UTF-8 (the platform refused it)";
    return Platform::PlatformError(Platform::ErrorKind::InvalidText, message);
}

Handle InitNativeString(Handle allocated, std::string_view text)
{
    static const Selector initBytesSel = Sel("initWithBytes:length:encoding:");
    if (!text.starts_with(ByteOrderMark)) {
        Handle made = Send<Handle>(allocated, initBytesSel, static_cast<const void*>(text.data()),
                                   static_cast<unsigned long>(text.size()), Utf8Encoding);
        if (!made) throw NotUtf8Error(text);
        return made;
    }
    // Initialisers drop every leading U+FEFF, a mutable string's deletion does not.
    static const Selector allocSel = Sel("alloc");
    static const Selector deleteSel = Sel("deleteCharactersInRange:");
    static const Selector initStringSel = Sel("initWithString:");
    static const Selector releaseSel = Sel("release");
    std::string shielded;
    shielded.reserve(text.size() + 1);
    shielded += Shield;
    shielded += text;
    Handle mutableText = Send<Handle>(Send<Handle>(GetClass("NSMutableString"), allocSel), initBytesSel,
                                      static_cast<const void*>(shielded.data()),
                                      static_cast<unsigned long>(shielded.size()), Utf8Encoding);
    if (!mutableText) {
        Send<void>(allocated, releaseSel);
        throw NotUtf8Error(text);
    }
    Handle made = nullptr;
    try {
        Send<void>(mutableText, deleteSel, Range{0, 1});
        made = Send<Handle>(allocated, initStringSel, mutableText);
    } catch (...) {
        Send<void>(mutableText, releaseSel);
        throw;
    }
    Send<void>(mutableText, releaseSel);
    return made;
}

Handle NewNativeString(std::string_view text)
{
    static const Selector allocSel = Sel("alloc");
    return InitNativeString(Send<Handle>(GetClass("NSString"), allocSel), text);
}

std::optional<std::string> TextOfNativeString(Handle string)
{
    if (!string) return std::nullopt;
    static const Selector dataSel = Sel("dataUsingEncoding:");
    static const Selector bytesSel = Sel("bytes");
    static const Selector lengthSel = Sel("length");
    // The data is the pool's: a long-lived outer pool would keep every read's copy.
    AutoreleasePool pool;
    Handle data = Send<Handle>(string, dataSel, Utf8Encoding);
    if (!data)
        throw Platform::PlatformError(Platform::ErrorKind::InvalidText,
                                      "a native string has no UTF-8 form (it holds a lone surrogate)");
    const char* bytes = Send<const char*>(data, bytesSel);
    unsigned long length = Send<unsigned long>(data, lengthSel);
    return length ? std::string(bytes, length) : std::string();
}

}  // namespace ObjCRuntime
