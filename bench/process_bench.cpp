// Whole processes: start-up to the first rendered screen, and the peak resident set for a large document.
#include "bench/BenchSupport.h"
#include "bench/ChildModes.h"
#include "bench/Pipeline.h"

#include "device/sample-service/AccountGenerator.h"

#include <simdjson.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>

namespace {

namespace fs = std::filesystem;

constexpr char kTempPattern[] = "pool-bench-XXXXXX";
// A launch without a stored key: the first screen is rendered, then the device is switched off.
constexpr char kStartupScript[] = "show\nquit\n";
// What the rendered screen starts with, to check that the launch did render it.
constexpr char kScreenMark[] = "screen:";
// The console line of the launch's refresh when no key is stored.
constexpr char kNoKeyLine[] = "console: Stats were not read";
constexpr char kTrueProgram[] = "/bin/true";
constexpr int kLaunchesPerRepetition = 4;
// About 100 MiB, like the sample service's fault-big-100.
constexpr std::size_t kPeakDocumentBytes = 100u << 20;
// What a download appends at a time (libcurl's largest write).
constexpr std::size_t kDownloadChunk = 16 * 1024;
// The peak resident set in /proc/self/status, in KiB.
constexpr std::string_view kHighWaterField = "VmHWM:";

// A temporary folder that goes with the process.
class Scratch {
public:
    static Scratch& Get()
    {
        static Scratch scratch;
        return scratch;
    }
    const fs::path& Folder() const { return folder_; }
    ~Scratch()
    {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

private:
    Scratch() : folder_(Bench::MakeTemporaryFolder(kTempPattern)) {}
    fs::path folder_;
};

// The device program launched with no key stored, to its first rendered screen and out: on a device
// that has been used (the application as it starts day to day), and on one made new by --fresh (the
// simulator wiping the installation first). Timed in turns with the floor program and a process
// that does nothing, so that all met the same machine. The benchmark's own time is the first.
void Startup(benchmark::State& state)
{
    Bench::Guarded(state, [&] {
        const fs::path folder = Scratch::Get().Folder();
        const fs::path script = folder / "startup.script";
        std::ofstream(script) << kStartupScript;
        const std::vector<std::string> fresh = {POOL_DEVICE_PROGRAM, "--fresh", "--device",
                                                (folder / "device").string(), "--script", script.string()};
        const std::vector<std::string> launch = {POOL_DEVICE_PROGRAM, "--device", (folder / "device").string(),
                                                 "--script", script.string()};
        Bench::ChildOptions check;
        check.captureOutput = true;
        check.dropErrors = true;
        for (const auto& arguments : {fresh, launch}) {
            const Bench::ChildResult first = Bench::RunProcess(arguments, check);
            if (first.status != 0 || first.output.find(kScreenMark) == std::string::npos ||
                first.output.find(kNoKeyLine) == std::string::npos) {
                state.SkipWithError("pool-device did not render its first screen without a key");
                return;
            }
        }
        if (Bench::RunProcess({POOL_FLOOR_PROGRAM}).status != 0) {
            state.SkipWithError("the floor program failed");
            return;
        }
        Bench::ChildOptions quiet;
        quiet.dropErrors = true;
        enum Launch { kDevice, kFresh, kFloor, kEmpty, kLaunches };
        const std::vector<double> total = Bench::RunInTurns(state, kLaunches, kDevice, [&](std::size_t which) {
            const Bench::ChildResult run = which == kDevice  ? Bench::RunProcess(launch, quiet)
                                           : which == kFresh ? Bench::RunProcess(fresh, quiet)
                                           : which == kFloor ? Bench::RunProcess({POOL_FLOOR_PROGRAM}, quiet)
                                                             : Bench::RunProcess({kTrueProgram}, quiet);
            if (run.status != 0) throw std::runtime_error("a launch failed");
            return run.seconds;
        });
        const double n = static_cast<double>(state.iterations());
        state.counters["device_ms"] = total[kDevice] / n * 1e3;
        state.counters["fresh_ms"] = total[kFresh] / n * 1e3;
        state.counters["floor_ms"] = total[kFloor] / n * 1e3;
        state.counters["empty_ms"] = total[kEmpty] / n * 1e3;
        state.counters["startup_per_floor"] = total[kDevice] / total[kFloor];
        state.counters["fresh_per_floor"] = total[kFresh] / total[kFloor];
    });
}

// The large document, written once to a file that the children read.
const fs::path& PeakDocument()
{
    static const fs::path file = [] {
        Device::AccountOptions options;
        options.minBytes = kPeakDocumentBytes;
        const std::string text = Device::GenerateAccount(options);
        fs::path path = Scratch::Get().Folder() / "peak.json";
        std::ofstream out(path, std::ios::binary);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (!out) throw std::runtime_error("cannot write " + path.string());
        return path;
    }();
    return file;
}

// The peak resident set of a child that reads the document and does what the mode names.
void PeakMemory(benchmark::State& state, const std::string& mode)
{
    Bench::Guarded(state, [&] {
        const fs::path& file = PeakDocument();
        const double documentBytes = static_cast<double>(fs::file_size(file));
        Bench::ChildOptions options;
        options.captureOutput = true;
        Bench::ChildResult child;
        for (auto _ : state) {
            child = Bench::RunProcess({Bench::SelfPath(), std::string(Bench::kPeakChildOption) + mode + ":" + file.string()},
                                      options);
            state.SetIterationTime(child.seconds);
        }
        const double peakBytes = std::atof(child.output.c_str());
        if (child.status != 0 || peakBytes <= 0) {
            state.SkipWithError("the peak memory child failed");
            return;
        }
        state.counters["peak_bytes"] = peakBytes;
        state.counters["document_bytes"] = documentBytes;
        state.counters["peak_per_document"] = peakBytes / documentBytes;
    });
}

BENCHMARK(Startup)->Apply([](auto* b) { Bench::Repeated(b->Unit(benchmark::kMillisecond)->UseManualTime()); })
    ->Iterations(kLaunchesPerRepetition);

// Modes in the order of what they add: the process alone, the body as downloaded, simdjson's
// parse of it, the whole pipeline.
const bool kPeakRegistered = [] {
    for (const char* mode : {"start", "body", "simdjson", "pipeline"})
        benchmark::RegisterBenchmark((std::string("PeakMemory/") + mode).c_str(),
                                     [mode](benchmark::State& state) { PeakMemory(state, mode); })
            ->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
    return true;
}();

}  // namespace

namespace Bench {

namespace {

int DoPeakMode(const std::string& mode, const std::string& file)
{
    if (mode == "start") return 0;

    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) return 2;
    // Reserved from the length, as the download reserves the declared length.
    std::string body;
    body.reserve(static_cast<std::size_t>(std::filesystem::file_size(file)) + simdjson::SIMDJSON_PADDING);
    char chunk[kDownloadChunk];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;) body.append(chunk, got);
    std::fclose(in);

    if (mode == "body") {
        benchmark::DoNotOptimize(body.data());
        return 0;
    }
    if (mode == "simdjson") {
        // Padded in place, as the reader does, so that no second copy of the text is made.
        const std::size_t length = body.size();
        body.resize(length + simdjson::SIMDJSON_PADDING, ' ');
        simdjson::dom::parser parser;
        return parser.parse(body.data(), length, false).error() ? 1 : 0;
    }
    if (mode == "pipeline") {
        const Pages pages = RunPipeline(std::move(body), Platform::NumberSymbols{});
        benchmark::DoNotOptimize(pages.workers.data());
        return 0;
    }
    return 2;
}

// The high-water mark of this process's own address space, in bytes. wait4's ru_maxrss would not
// do: a spawned child takes over, at exec, the resident set of the suite it was spawned from.
long long PeakResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(kHighWaterField)) return std::atoll(line.c_str() + kHighWaterField.size()) * 1024;
    return -1;
}

}  // namespace

int PeakChild(std::string_view argument)
{
    const std::size_t colon = argument.find(':');
    if (colon == std::string_view::npos) return 2;
    const int status = DoPeakMode(std::string(argument.substr(0, colon)), std::string(argument.substr(colon + 1)));
    std::printf("%lld\n", PeakResidentBytes());
    return status;
}

}  // namespace Bench
