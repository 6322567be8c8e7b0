// UTF-8 checks.
#include "platform/base/Utf8.h"

#include <cstdint>
#include <cstring>

namespace Platform {

std::size_t Utf8ValidPrefix(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t size = text.size();
    std::size_t i = 0;
    constexpr std::uint64_t HighBits = 0x8080808080808080u;
    constexpr std::size_t BlockWords = 8;
    constexpr std::size_t BlockSize = BlockWords * sizeof(std::uint64_t);
    while (i < size) {
        // Runs of ASCII, the bulk of a page, are passed over a block of eight words at a time
        // (one test for the block, so the compiler may use vector loads), then a word at a time.
        while (size - i >= BlockSize) {
            std::uint64_t any = 0;
            for (std::size_t k = 0; k < BlockWords; ++k) {
                std::uint64_t word;
                std::memcpy(&word, bytes + i + k * sizeof word, sizeof word);
                any |= word;
            }
            if (any & HighBits) break;
            i += BlockSize;
        }
        std::uint64_t word;
        while (size - i >= sizeof word) {
            std::memcpy(&word, bytes + i, sizeof word);
            if (word & HighBits) break;
            i += sizeof word;
        }
        if (i == size) break;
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

std::string NotUtf8Message(std::string_view what, std::string_view text)
{
    const std::size_t valid = Utf8ValidPrefix(text);
    if (valid == text.size()) return {};
    return std::string(what) + " is not UTF-8 (byte " + std::to_string(valid + 1) + " of " +
           std::to_string(text.size()) + " starts no UTF-8 sequence)";
}

}  // namespace Platform
