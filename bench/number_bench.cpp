// The default number text against std::to_chars, on the same numbers the pages show.
#include "bench/BenchSupport.h"

#include "monitor/NumberText.h"

#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kNumbers = 4096;
constexpr int kGeneralDigits = 15;

std::uint64_t Mix(std::uint64_t x)
{
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// Figures like an account's: rewards with many digits, hash rates in hundredths, whole amounts held
// as doubles, and a few very small or very large ones that take the exponent form.
const std::vector<double>& Doubles()
{
    static const std::vector<double> numbers = [] {
        std::vector<double> out;
        out.reserve(kNumbers);
        for (std::uint64_t i = 0; i < kNumbers; ++i) {
            const std::uint64_t r = Mix(i);
            const double unit = static_cast<double>(r >> 11) * 0x1p-53;
            switch (i % 10) {
            case 0: case 1: case 2: case 3: out.push_back(static_cast<double>(r % 100'000'000'000) * 1.5e-9); break;
            case 4: case 5: case 6: out.push_back(static_cast<double>(r % 12'000'000) / 100.0); break;
            case 7: case 8: out.push_back(static_cast<double>(r % 1'000'000'000)); break;
            default: out.push_back(unit * std::pow(10.0, (r & 1) ? 17.0 : -8.0)); break;
            }
        }
        return out;
    }();
    return numbers;
}

// Counters as the workers page shows them.
const std::vector<std::int64_t>& Counters()
{
    static const std::vector<std::int64_t> numbers = [] {
        std::vector<std::int64_t> out;
        out.reserve(kNumbers);
        for (std::uint64_t i = 0; i < kNumbers; ++i) out.push_back(static_cast<std::int64_t>(Mix(i) % 250'000));
        return out;
    }();
    return numbers;
}

// The writers compared, each appending every number's text to one reused buffer, as the page
// builders do.
template <typename Number, typename Write>
double Pass(std::string& out, const std::vector<Number>& numbers, Write write)
{
    const auto start = std::chrono::steady_clock::now();
    out.clear();
    for (Number n : numbers) write(out, n);
    benchmark::DoNotOptimize(out.data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// All writers timed in turns within each iteration, their order rotating, so that each pair compared
// met the same machine. The benchmark's own time is the default number text's on the doubles.
void NumberTexts(benchmark::State& state)
{
    const Platform::NumberSymbols symbols;
    const std::vector<double>& doubles = Doubles();
    const std::vector<std::int64_t>& counters = Counters();
    std::string out;
    out.reserve(kNumbers * 32);

    enum Writer { kTextDouble, kShortest, kGeneral15, kTextInt64, kToCharsInt64, kWriters };
    const auto run = [&](Writer writer) {
        switch (writer) {
        case kTextDouble:
            return Pass(out, doubles, [&](std::string& o, double d) { PoolMonitor::AppendNumberText(o, d, symbols); });
        case kShortest:
            return Pass(out, doubles, [](std::string& o, double d) {
                std::array<char, 32> buffer;
                o.append(buffer.data(), std::to_chars(buffer.data(), buffer.data() + buffer.size(), d).ptr);
            });
        case kGeneral15:
            return Pass(out, doubles, [](std::string& o, double d) {
                std::array<char, 32> buffer;
                o.append(buffer.data(), std::to_chars(buffer.data(), buffer.data() + buffer.size(), d,
                                                      std::chars_format::general, kGeneralDigits).ptr);
            });
        case kTextInt64:
            return Pass(out, counters, [&](std::string& o, std::int64_t n) { PoolMonitor::AppendNumberText(o, n, symbols); });
        default:
            return Pass(out, counters, [](std::string& o, std::int64_t n) {
                std::array<char, 24> buffer;
                o.append(buffer.data(), std::to_chars(buffer.data(), buffer.data() + buffer.size(), n).ptr);
            });
        }
    };
    const std::vector<double> total = Bench::RunInTurns(
        state, kWriters, kTextDouble, [&](std::size_t writer) { return run(static_cast<Writer>(writer)); });
    const double perNumber = 1e9 / (static_cast<double>(state.iterations()) * kNumbers);
    state.counters["text_double_ns"] = total[kTextDouble] * perNumber;
    state.counters["to_chars_double_ns"] = total[kShortest] * perNumber;
    state.counters["to_chars_general15_ns"] = total[kGeneral15] * perNumber;
    state.counters["text_int64_ns"] = total[kTextInt64] * perNumber;
    state.counters["to_chars_int64_ns"] = total[kToCharsInt64] * perNumber;
    state.counters["text_per_to_chars_double"] = total[kTextDouble] / total[kShortest];
    state.counters["text_per_general15_double"] = total[kTextDouble] / total[kGeneral15];
    state.counters["text_per_to_chars_int64"] = total[kTextInt64] / total[kToCharsInt64];
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kNumbers));
}

BENCHMARK(NumberTexts)->Apply([](auto* b) {
    Bench::Repeated(b->Unit(benchmark::kMicrosecond)->MinTime(Bench::kMinSeconds)->UseManualTime());
});

}  // namespace
