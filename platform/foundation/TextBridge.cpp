// Native strings from UTF-8 and back, by length.
#include "platform/foundation/TextBridge.h"

#include "platform/base/PlatformError.h"
#include "platform/foundation/AutoreleasePool.h"
#include "platform/objc/TypedSends.h"

namespace Foundation {

using namespace ObjCRuntime;

namespace {

constexpr unsigned long Utf8Encoding = 4;  // NSUTF8StringEncoding
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
// Any one ASCII character: put before a leading U+FEFF, which the platform's initialisers drop.
constexpr char Shield = ' ';

struct Range {
    unsigned long location;
    unsigned long length;
};

Platform::PlatformError NotUtf8(std::string_view text)
{
    std::size_t at = Utf8ValidPrefix(text);
    std::string where = at < text.size() ? "byte " + std::to_string(at + 1) + " of " + std::to_string(text.size()) +
                                               " starts no UTF-8 sequence"
                                         : "the platform refused it";
    return Platform::PlatformError(Platform::ErrorKind::InvalidText, "the text is not UTF-8 (" + where + ")");
}

}  // namespace

std::size_t Utf8ValidPrefix(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        unsigned char lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        unsigned char low = 0x80, high = 0xBF;  // the second byte's range
        if (lead >= 0xC2 && lead <= 0xDF) length = 2;
        else if (lead == 0xE0) length = 3, low = 0xA0;
        else if (lead == 0xED) length = 3, high = 0x9F;  // no surrogates
        else if (lead >= 0xE1 && lead <= 0xEF) length = 3;
        else if (lead == 0xF0) length = 4, low = 0x90;
        else if (lead == 0xF4) length = 4, high = 0x8F;  // nothing past U+10FFFF
        else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
        else return i;
        if (size - i < length) return i;
        if (bytes[i + 1] < low || bytes[i + 1] > high) return i;
        for (std::size_t k = 2; k < length; ++k)
            if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF) return i;
        i += length;
    }
    return size;
}

Handle InitNativeString(Handle allocated, std::string_view text)
{
    static const Selector initBytesSel = Sel("initWithBytes:length:encoding:");
    if (!text.starts_with(ByteOrderMark)) {
        Handle made = Send<Handle>(allocated, initBytesSel, static_cast<const void*>(text.data()),
                                   static_cast<unsigned long>(text.size()), Utf8Encoding);
        if (!made) throw NotUtf8(text);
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
        throw NotUtf8(text);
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

std::optional<std::string> NativeStringText(Handle string)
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

}  // namespace Foundation
