// The default number text of 64-bit integers and doubles.
#include "monitor/NumberText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/base/PlatformError.h"

namespace PoolMonitor {
namespace {

// Values are printed with 15 significant digits at most. Decimal exponents from -4 to 14 are
// written in fixed notation, and all others in E notation.
constexpr int SignificantDigits = 15;
constexpr int LowestFixedExponent = -4;
constexpr int HighestFixedExponent = 14;

// Every finite double has at most 767 significant decimal digits, so this precision makes
// the scientific text exact: rounding happens here, never inside the formatter.
constexpr int ExactPrecision = 766;
// "d." + digits + "e-324"
constexpr std::size_t ExactBufferSize = 2 + ExactPrecision + 8;

// The magnitude rounded to 15 significant digits, trailing zeros dropped: d1.d2...dn x 10^exponent.
struct RoundedDigits {
    std::array<char, SignificantDigits> digits{};
    int count = 0;
    int exponent = 0;
};

RoundedDigits RoundMagnitude(double magnitude)
{
    std::array<char, ExactBufferSize> text;
    const auto result = std::to_chars(text.data(), text.data() + text.size(), magnitude,
                                      std::chars_format::scientific, ExactPrecision);
    // The buffer fits the longest exact text; a failure here would be a formatter fault.
    if (result.ec != std::errc{})
        throw Platform::PlatformError(Platform::ErrorKind::Runtime,
                                      "the number formatter could not write a finite double");

    // text: d '.' ddd... 'e' sign exponent
    RoundedDigits rounded;
    // The exact text starts with one digit and the point, so the fraction starts two characters
    // in. The first 15 digits are copied, and the 16th is kept to decide the rounding.
    const char* fraction = text.data() + 2;
    rounded.digits[0] = text[0];
    for (int i = 1; i < SignificantDigits; ++i) rounded.digits[i] = fraction[i - 1];
    const char next = fraction[SignificantDigits - 1];

    // With a fixed precision, the 'e' always sits right after the 766 fraction digits, so its
    // position needs no search.
    const char* e = fraction + ExactPrecision;  // at 'e'
    int exponent = 0;
    // A leading '+' is skipped because from_chars does not accept it for integers, while a '-' is
    // parsed as the sign.
    std::from_chars(e[1] == '+' ? e + 2 : e + 1, result.ptr, exponent);
    rounded.exponent = exponent;

    // The digits are exact, so the 16th digit alone decides: 5 or more (a half included) rounds up.
    if (next >= '5') {
        // Rounding up carries through trailing nines. If all 15 digits were nines, they become "1"
        // with the exponent one higher. For example, 999999999999999 followed by a 7 becomes 1
        // times ten to the next power.
        int i = SignificantDigits - 1;
        while (i >= 0 && rounded.digits[i] == '9') rounded.digits[i--] = '0';
        if (i >= 0) {
            ++rounded.digits[i];
        } else {
            rounded.digits[0] = '1';
            ++rounded.exponent;
        }
    }

    // Trailing zeros are dropped, but at least one digit stays. For 0.1, the digits
    // "100000000000000" shrink to a count of 1 with exponent -1.
    int count = SignificantDigits;
    while (count > 1 && rounded.digits[count - 1] == '0') --count;
    rounded.count = count;
    return rounded;
}

// Writes fixed notation. For 123.45, the exponent is 2, so 3 whole digits give "123", then the
// separator and "45". For 1.5e14, "15" is followed by 13 zeros and no separator.
void AppendFixed(std::string& out, const RoundedDigits& r, const Platform::NumberSymbols& symbols)
{
    const char* digits = r.digits.data();
    if (r.exponent >= 0) {
        const int whole = r.exponent + 1;
        if (r.count >= whole) {
            out.append(digits, whole);
            if (r.count > whole) {
                out += symbols.decimalSeparator;
                out.append(digits + whole, r.count - whole);
            }
        } else {
            out.append(digits, r.count);
            out.append(whole - r.count, '0');
        }
    } else {
        // For a negative exponent, zeros fill the gap after "0" and the separator. With exponent
        // -3 and digits "25", the text is "0.0025".
        out += '0';
        out += symbols.decimalSeparator;
        out.append(-r.exponent - 1, '0');
        out.append(digits, r.count);
    }
}

// Writes a mantissa, then 'E', the sign symbol and at least two exponent digits. For example, 1e-5
// becomes "1E-05" and 2.5e20 becomes "2.5E+20".
void AppendExponent(std::string& out, const RoundedDigits& r, const Platform::NumberSymbols& symbols)
{
    out += r.digits[0];
    if (r.count > 1) {
        out += symbols.decimalSeparator;
        out.append(r.digits.data() + 1, r.count - 1);
    }
    out += 'E';
    out += r.exponent >= 0 ? symbols.plusSign : symbols.minusSign;
    const int magnitude = std::abs(r.exponent);
    // A one-digit exponent gets a leading zero, so the exponent always has at least two digits.
    if (magnitude < 10) out += '0';
    std::array<char, 8> exponentDigits;
    const auto end = std::to_chars(exponentDigits.data(), exponentDigits.data() + exponentDigits.size(),
                                   magnitude).ptr;
    out.append(exponentDigits.data(), end);
}

}  // namespace

void AppendNumberText(std::string& out, std::int64_t value, const Platform::NumberSymbols& symbols)
{
    using namespace NumberTextDetail;
    std::array<char, MaxIntegerDigits> digits;
    // The magnitude is taken as an unsigned 64-bit value, and the sign is written separately from
    // the value itself. The digits are written into the buffer ending at the count, then appended
    // after any minus sign.
    const std::uint64_t magnitude = Magnitude(value);
    const std::size_t count = DigitCount(magnitude);
    WriteDigits(digits.data() + count, magnitude);
    if (value < 0) out += symbols.minusSign;
    out.append(digits.data(), count);
}

void AppendNumberText(std::string& out, double value, const Platform::NumberSymbols& symbols)
{
    // NaN and the infinities use the locale's own symbols and never reach the digit rounding.
    if (std::isnan(value)) {
        out += symbols.notANumber;
        return;
    }
    if (std::isinf(value)) {
        out += value > 0 ? symbols.positiveInfinity : symbols.negativeInfinity;
        return;
    }
    // Both zeros compare equal to 0, so negative zero also prints as "0", with no minus sign.
    if (value == 0) {
        out += '0';
        return;
    }
    if (value < 0) out += symbols.minusSign;
    // Only the magnitude is rounded. The minus sign has already been written, so the digits and
    // exponent are the same for a value and its negation.
    const RoundedDigits rounded = RoundMagnitude(std::fabs(value));
    if (rounded.exponent >= LowestFixedExponent && rounded.exponent <= HighestFixedExponent) {
        AppendFixed(out, rounded, symbols);
    } else {
        AppendExponent(out, rounded, symbols);
    }
}

// Both NumberText overloads build a fresh string through the matching append function, so they
// format exactly as AppendNumberText does.
std::string NumberText(std::int64_t value, const Platform::NumberSymbols& symbols)
{
    std::string text;
    AppendNumberText(text, value, symbols);
    return text;
}

std::string NumberText(double value, const Platform::NumberSymbols& symbols)
{
    std::string text;
    AppendNumberText(text, value, symbols);
    return text;
}

}  // namespace PoolMonitor
