// The default number text: how every number on every screen of the monitor is written.
#pragma once

#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/locale/NumberSymbols.h"

namespace PoolMonitor {

// Plain decimal digits, the locale's minus sign when negative; never a plus sign, no grouping.
std::string NumberText(std::int64_t value, const Platform::NumberSymbols& symbols);

// General form with 15 significant digits, a half rounding away from zero on the exact
// value: fixed form for decimal exponents -4 to 14, else d.dddE+XX with the locale's signs.
std::string NumberText(double value, const Platform::NumberSymbols& symbols);

// An int or a long long argument would match both forms equally well; it is a 64-bit integer.
template <std::signed_integral T>
    requires(!std::same_as<T, std::int64_t>)
std::string NumberText(T value, const Platform::NumberSymbols& symbols)
{
    return NumberText(static_cast<std::int64_t>(value), symbols);
}

// The same texts appended to a buffer, for callers that join many of them.
void AppendNumberText(std::string& out, std::int64_t value, const Platform::NumberSymbols& symbols);
void AppendNumberText(std::string& out, double value, const Platform::NumberSymbols& symbols);

// What the in-place integer text below is made of; inline, as a long page writes two numbers
// for every worker.
namespace NumberTextDetail {

// A 64-bit magnitude has at most 20 digits.
inline constexpr std::size_t MaxIntegerDigits = 20;

// The magnitude as unsigned, so the smallest value needs no special case.
inline std::uint64_t Magnitude(std::int64_t value)
{
    const auto bits = static_cast<std::uint64_t>(value);
    return value < 0 ? 0 - bits : bits;
}

constexpr std::array<std::uint64_t, MaxIntegerDigits> PowersOfTen()
{
    std::array<std::uint64_t, MaxIntegerDigits> powers{};
    std::uint64_t power = 1;
    for (std::size_t i = 0; i < powers.size(); ++i, power *= 10) powers[i] = power;
    return powers;
}
inline constexpr std::array<std::uint64_t, MaxIntegerDigits> TenToThe = PowersOfTen();

inline std::size_t DigitCount(std::uint64_t n)
{
    // From the bit length, t = floor(bits * log10 2) (1233 / 4096 stands for log10 2): the count
    // is t + 1, or t when n lies below 10^t. Zero counts as one, as does 1.
    const std::uint64_t m = n | 1;
    const auto bits = static_cast<std::size_t>(64 - std::countl_zero(m));
    const std::size_t t = (bits * 1233) >> 12;
    return t + 1 - (m < TenToThe[t] ? 1 : 0);
}

constexpr std::array<char, 200> DigitPairs()
{
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}
inline constexpr std::array<char, 200> Pairs = DigitPairs();

// Writes the digits of n backwards, ending just before end, two at a time.
inline void WriteDigits(char* end, std::uint64_t n)
{
    while (n >= 100) {
        const std::uint64_t pair = n % 100;
        n /= 100;
        end -= 2;
        std::memcpy(end, Pairs.data() + 2 * pair, 2);
    }
    if (n >= 10) {
        end -= 2;
        std::memcpy(end, Pairs.data() + 2 * n, 2);
    } else {
        *--end = static_cast<char>('0' + n);
    }
}

}  // namespace NumberTextDetail

// The integer's text written in place, for callers that size their buffer first: its length,
// then the text itself at out (exactly that many bytes), returning the end.
inline std::size_t NumberTextSize(std::int64_t value, const Platform::NumberSymbols& symbols)
{
    using namespace NumberTextDetail;
    const std::size_t digits = DigitCount(Magnitude(value));
    return value < 0 ? symbols.minusSign.size() + digits : digits;
}

inline char* WriteNumberText(char* out, std::int64_t value, const Platform::NumberSymbols& symbols)
{
    using namespace NumberTextDetail;
    if (value < 0) {
        std::memcpy(out, symbols.minusSign.data(), symbols.minusSign.size());
        out += symbols.minusSign.size();
    }
    const std::uint64_t magnitude = Magnitude(value);
    char* end = out + DigitCount(magnitude);
    WriteDigits(end, magnitude);
    return end;
}

}  // namespace PoolMonitor
