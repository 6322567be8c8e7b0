// The device locale's number symbols, as the default number text needs them.
#pragma once

#include <string>

namespace Platform {

struct NumberSymbols {
    std::string decimalSeparator = ".";
    std::string plusSign = "+";
    std::string minusSign = "-";
    std::string notANumber = "NaN";
    std::string positiveInfinity = "Infinity";
    std::string negativeInfinity = "-Infinity";
};

}  // namespace Platform
