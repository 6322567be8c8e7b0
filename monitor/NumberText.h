// The default number text: how every number on every screen of the monitor is written.
#pragma once

#include <concepts>
#include <cstdint>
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

}  // namespace PoolMonitor
