// The default number text: forms, rounding on the exact value, and the locale's symbols.
#include "monitor/NumberText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace PoolMonitor {
namespace {

Platform::NumberSymbols PointLocale()
{
    return {".", "+", "-", "NaN", "Infinity", "-Infinity"};
}

Platform::NumberSymbols CommaLocale()
{
    return {",", "+", "-", "NaN", "\xE2\x88\x9E", "-\xE2\x88\x9E"};
}

// Signs of more than one byte show that every sign comes from the locale.
Platform::NumberSymbols TypographicLocale()
{
    return {",", "\xEF\xB9\xA2", "\xE2\x88\x92", "n/a", "+inf", "-inf"};
}

struct DoubleCase {
    double value;
    const char* text;
};

// Names a case by the text it expects, not by its bytes.
void PrintTo(const DoubleCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

class DoubleText : public testing::TestWithParam<DoubleCase> {};

TEST_P(DoubleText, InPointLocale)
{
    EXPECT_EQ(NumberText(GetParam().value, PointLocale()), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Values, DoubleText, testing::Values(
    DoubleCase{1234.5, "1234.5"},
    DoubleCase{-1234.5, "-1234.5"},
    DoubleCase{0.0001, "0.0001"},
    DoubleCase{0.00001, "1E-05"},
    DoubleCase{-0.00000015, "-1.5E-07"},
    DoubleCase{1e14, "100000000000000"},
    DoubleCase{1e15, "1E+15"},
    DoubleCase{1e17 / 3, "3.33333333333333E+16"},
    DoubleCase{2.0 / 3, "0.666666666666667"},
    DoubleCase{0.1 + 0.2, "0.3"},
    DoubleCase{5.0, "5"},
    DoubleCase{0.0, "0"},
    DoubleCase{-0.0, "0"},
    // Exactly halfway at the 15th digit: away from zero, where halves-to-even would keep the 0 or 4.
    DoubleCase{1000000000000005.0, "1.00000000000001E+15"},
    DoubleCase{123456789012344.5, "123456789012345"},
    DoubleCase{-123456789012344.5, "-123456789012345"},
    // Written as a half, stored just below it: the stored value decides.
    DoubleCase{0.1234567890123455, "0.123456789012345"},
    // Rounding carries into the exponent, across the boundary of the fixed form either way.
    DoubleCase{999999999999999.5, "1E+15"},
    DoubleCase{9.999999999999995e-05, "0.0001"},
    DoubleCase{100.0, "100"},
    DoubleCase{123456789012345678.0, "1.23456789012346E+17"},
    DoubleCase{std::numeric_limits<double>::max(), "1.79769313486232E+308"},
    DoubleCase{std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
    DoubleCase{1e100, "1E+100"}));

TEST(NumberText, DoubleUsesTheCommaLocalesSeparator)
{
    EXPECT_EQ(NumberText(1234.5, CommaLocale()), "1234,5");
    EXPECT_EQ(NumberText(-0.00000015, CommaLocale()), "-1,5E-07");
    EXPECT_EQ(NumberText(2.0 / 3, CommaLocale()), "0,666666666666667");
    EXPECT_EQ(NumberText(1e15, CommaLocale()), "1E+15");
}

TEST(NumberText, SignsComeFromTheLocale)
{
    const Platform::NumberSymbols symbols = TypographicLocale();
    EXPECT_EQ(NumberText(-1.5, symbols), "\xE2\x88\x92" "1,5");
    EXPECT_EQ(NumberText(-0.00000015, symbols), "\xE2\x88\x92" "1,5E\xE2\x88\x92" "07");
    EXPECT_EQ(NumberText(2e20, symbols), "2E\xEF\xB9\xA2" "20");
    EXPECT_EQ(NumberText(std::int64_t{-7}, symbols), "\xE2\x88\x92" "7");
}

TEST(NumberText, NotANumberAndInfinitiesUseTheLocalesSymbols)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(NumberText(nan, PointLocale()), "NaN");
    EXPECT_EQ(NumberText(-nan, PointLocale()), "NaN");
    EXPECT_EQ(NumberText(inf, PointLocale()), "Infinity");
    EXPECT_EQ(NumberText(-inf, PointLocale()), "-Infinity");
    EXPECT_EQ(NumberText(inf, CommaLocale()), "\xE2\x88\x9E");
    EXPECT_EQ(NumberText(-inf, CommaLocale()), "-\xE2\x88\x9E");
    EXPECT_EQ(NumberText(nan, TypographicLocale()), "n/a");
}

struct IntegerCase {
    std::int64_t value;
    const char* text;
};

void PrintTo(const IntegerCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

class IntegerText : public testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerText, InPointLocale)
{
    EXPECT_EQ(NumberText(GetParam().value, PointLocale()), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Values, IntegerText, testing::Values(
    IntegerCase{0, "0"},
    IntegerCase{5, "5"},
    IntegerCase{-42, "-42"},
    IntegerCase{1234567, "1234567"},
    IntegerCase{std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
    IntegerCase{std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"}));

TEST(NumberText, IntAndLongLongArgumentsAreIntegers)
{
    EXPECT_EQ(NumberText(12, PointLocale()), "12");
    EXPECT_EQ(NumberText(-3LL, PointLocale()), "-3");
}

// The in-place text must be the same text and fill exactly the room it asked for, at every
// change of digit count and with a sign of more than one byte.
TEST(NumberText, InPlaceTextIsTheSameAndFillsItsRoomExactly)
{
    std::vector<std::int64_t> values = {0, std::numeric_limits<std::int64_t>::min(),
                                        std::numeric_limits<std::int64_t>::max()};
    for (std::int64_t power = 1; power <= std::numeric_limits<std::int64_t>::max() / 10; power *= 10) {
        for (std::int64_t v : {power - 1, power, power + 1, 10 * power - 1}) {
            values.push_back(v);
            values.push_back(-v);
        }
    }
    values.push_back(std::numeric_limits<std::int64_t>::min() + 1);
    for (const Platform::NumberSymbols& symbols : {PointLocale(), TypographicLocale()}) {
        for (std::int64_t value : values) {
            const std::string expected = NumberText(value, symbols);
            const std::size_t size = NumberTextSize(value, symbols);
            EXPECT_EQ(size, expected.size()) << value;
            std::string room(size + 1, '#');
            char* end = WriteNumberText(room.data(), value, symbols);
            EXPECT_EQ(end - room.data(), static_cast<std::ptrdiff_t>(size)) << value;
            EXPECT_EQ(room, expected + "#") << value;
        }
    }
}

TEST(NumberText, AppendKeepsWhatTheBufferHeld)
{
    std::string out = "rate ";
    AppendNumberText(out, 1234.5, CommaLocale());
    AppendNumberText(out, std::int64_t{-1}, CommaLocale());
    EXPECT_EQ(out, "rate 1234,5-1");
}

}  // namespace
}  // namespace PoolMonitor
