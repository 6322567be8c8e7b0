// Generated accounts: realistic worker names, mostly busy workers with some idle, root figures to match.
#include "device/sample-service/AccountGenerator.h"

#include "device/sample-service/DocumentShape.h"

#include <array>
#include <charconv>
#include <cstdint>

namespace Device {

namespace {

// Patterns that end in a site take one of these six, chosen by Mix(i) modulo six, so a given index
// always carries the same site.
constexpr std::array<std::string_view, 6> kSites = {"ams", "fra", "hel", "yyz", "sjc", "sgp"};
constexpr std::string_view kInvalidUtf8 = "\xff\xfe";
// A worker is alive when its mixed value modulo 100 falls below this, so 0 to 84 of the 100
// outcomes give a live worker.
constexpr unsigned kAlivePercent = 85;

// Wrong kinds that no column of the conversion table accepts.
constexpr std::string_view kWrongNumber = R"({"value":1.5})";
// Goes where the workers object belongs: an array in place of an object of named workers.
constexpr std::string_view kWrongWorkers = R"([{"alive":true,"shares":1,"stales":0}])";
constexpr std::string_view kWrongRunning = "[true]";
constexpr std::string_view kWrongCounter = R"({"count":12})";

// splitmix64: a fixed stream of numbers per worker index.
std::uint64_t Mix(std::uint64_t x)
{
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

void AppendNumber(std::string& out, std::uint64_t n) { out += std::to_string(n); }

// Zeros go in front up to the width, and longer numbers stay whole: 7 at width 3 gives "007",
// while 1234 gives "1234".
void AppendPadded(std::string& out, std::uint64_t n, std::size_t width)
{
    std::string digits = std::to_string(n);
    if (digits.size() < width) out.append(width - digits.size(), '0');
    out += digits;
}

void AppendDouble(std::string& out, double d)
{
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
    // to_chars writes the shortest form that reads back to the same double, so 3.0 comes out as
    // "3" and gains ".0", while "0.5" and "1e+20" are left as they are.
    out.append(buffer, result.ptr);
    // Keep root figures doubles in the document even when they happen to be whole.
    if (std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)).find_first_of(".e") ==
        std::string_view::npos)
        out += ".0";
}

// Unique across indexes: each pattern has its own prefix, and its number is the index's quotient.
void AppendWorkerName(std::string& out, std::size_t i)
{
    // For i = 12, n is 2 and case 2 gives "s19-002"; for i = 3, n is 0 and case 3 gives
    // "farm1.rack00". In case 3, n % 9 and n / 9 together still give back n.
    const std::uint64_t n = i / 5;
    const std::string_view site = kSites[Mix(i) % kSites.size()];
    switch (i % 5) {
    case 0: out += "rig-"; AppendPadded(out, n, 2); out += '.'; out += site; break;
    case 1: out += "gpu-box-"; AppendNumber(out, n); break;
    case 2: out += "s19-"; AppendPadded(out, n, 3); break;
    case 3: out += "farm"; AppendNumber(out, n % 9 + 1); out += ".rack"; AppendPadded(out, n / 9, 2); break;
    default: out += "miner-"; AppendNumber(out, n); out += '-'; out += site; break;
    }
}

struct WorkerFigures {
    bool alive;
    std::uint64_t shares;
    std::uint64_t stales;
    double rate;
};

WorkerFigures Figures(std::size_t i)
{
    // The index is mixed with an offset, so the figures come from a different value than the site
    // choice, which uses Mix(i).
    const std::uint64_t r = Mix(i ^ 0x5151);
    WorkerFigures f{};
    f.alive = r % 100 < kAlivePercent;
    // Each figure reads its own bits of r. A live worker has 500 to 250499 shares and an idle one
    // 0 to 39. Stales are shares divided by 50 to 249, at most 2 percent. Rate runs from 40.00 to
    // 159.99 when alive, 0 when idle.
    f.shares = f.alive ? 500 + (r >> 8) % 250000 : (r >> 8) % 40;
    f.stales = f.shares / (50 + (r >> 32) % 200);
    f.rate = f.alive ? 40.0 + static_cast<double>((r >> 40) % 12000) / 100.0 : 0.0;
    return f;
}

void AppendMember(std::string& out, std::string_view name)
{
    out += '"';
    out += name;
    out += "\":";
}

void AppendWorker(std::string& out, std::size_t i, const AccountOptions& options, const WorkerFigures& f)
{
    // Only index 1 is spoiled, so worker 0 always reads; the bytes that are not UTF-8 go after the
    // whole name.
    const bool second = i == 1;
    out += '"';
    AppendWorkerName(out, i);
    if (second && options.invalidUtf8Name) out += kInvalidUtf8;
    out += "\":{";
    AppendMember(out, Shape::kRunning);
    if (second && options.wrongKindMember == Shape::kRunning) out += kWrongRunning;
    else out += f.alive ? "true" : "false";
    out += ',';
    AppendMember(out, Shape::kCounterA);
    if (second && options.wrongKindMember == Shape::kCounterA) out += kWrongCounter;
    else AppendNumber(out, f.shares);
    out += ',';
    AppendMember(out, Shape::kCounterB);
    if (second && options.wrongKindMember == Shape::kCounterB) out += kWrongCounter;
    else AppendNumber(out, f.stales);
    out += '}';
}

void AppendRootNumber(std::string& out, std::string_view name, double value, const AccountOptions& options)
{
    AppendMember(out, name);
    if (options.wrongKindMember == name) out += kWrongNumber;
    else AppendDouble(out, value);
    out += ',';
}

}  // namespace

std::string GenerateAccount(const AccountOptions& options)
{
    std::string workers;
    // Room for about 56 bytes a worker, plus minBytes when a size is asked for.
    workers.reserve(options.workers * 56 + options.minBytes);
    double rate = 0;
    std::uint64_t shares = 0;
    // Workers are added until both the count and the size are reached; with 0 and 0 the workers
    // object is an empty "{\n\n}".
    for (std::size_t i = 0; i < options.workers || workers.size() < options.minBytes; ++i) {
        // The separator goes before every worker but the first, so none trails.
        if (i > 0) workers += ",\n";
        const WorkerFigures f = Figures(i);
        AppendWorker(workers, i, options, f);
        // Totals cover every worker made, including those added for minBytes; idle workers add no
        // rate.
        rate += f.rate;
        shares += f.shares;
    }

    std::string out;
    out.reserve(workers.size() + 160);
    out += '{';
    // Root figures follow the totals: 1e9 shares give 1.5, and a total rate of 1000 gives 0.0275
    // for the second summary.
    AppendRootNumber(out, Shape::kSummaryA, static_cast<double>(shares) * 1.5e-9, options);
    AppendRootNumber(out, Shape::kTotalRate, rate, options);
    AppendRootNumber(out, Shape::kSummaryB, rate * 2.75e-5, options);
    // Each root number leaves a comma behind it, so the workers member follows the third without a
    // stray one.
    AppendMember(out, Shape::kWorkers);
    if (options.wrongKindMember == Shape::kWorkers) {
        out += kWrongWorkers;
    } else {
        out += "{\n";
        out += workers;
        out += "\n}";
    }
    out += "}\n";
    return out;
}

}  // namespace Device
