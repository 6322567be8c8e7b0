// The refresh pipeline under glibc's default heap, in a child process, and the price of first-touching memory.
#include "bench/BenchSupport.h"
#include "bench/ChildModes.h"
#include "bench/Pipeline.h"

#include <sys/mman.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <map>
#include <sstream>
#include <utility>

namespace {

// Makes glibc ask for transparent huge pages on its heap and its mappings: a fault then brings
// in 2 MiB instead of 4 KiB.
constexpr char kHugePagesTunable[] = "GLIBC_TUNABLES=glibc.malloc.hugetlb=1";
constexpr std::size_t kTouchBytes = 64u << 20;
constexpr std::size_t kPageBytes = 4096;

long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

struct ChildRuns {
    std::vector<double> seconds;
    std::vector<double> faults;
    std::size_t next = 0;
};

// The child's runs are made once per series and size, then handed out one per repetition, so
// that they interleave with the other measurements like every repetition does.
void ChildSeries(benchmark::State& state, const std::string& series, const std::vector<std::string>& environment)
{
    const std::size_t workers = static_cast<std::size_t>(state.range(0));
    static std::map<std::pair<std::string, std::size_t>, ChildRuns> cache;
    ChildRuns& runs = cache[{series, workers}];
    if (runs.seconds.empty()) {
        const std::string argument = std::string(Bench::kPipelineChildOption) + std::to_string(workers) + ":" +
                                     std::to_string(Bench::kRepetitions);
        Bench::ChildOptions options;
        options.environment = environment;
        options.captureOutput = true;
        const Bench::ChildResult child = Bench::RunProcess({Bench::SelfPath(), argument}, options);
        std::istringstream lines(child.output);
        double seconds = 0, faults = 0;
        while (lines >> seconds >> faults) {
            runs.seconds.push_back(seconds);
            runs.faults.push_back(faults);
        }
        if (child.status != 0 || runs.seconds.empty()) {
            state.SkipWithError("the pipeline child process failed");
            return;
        }
    }
    const std::size_t run = runs.next++ % runs.seconds.size();
    for (auto _ : state) state.SetIterationTime(runs.seconds[run]);
    state.counters["faults"] = runs.faults[run];
    Bench::ReportPerWorker(state, workers, Bench::AccountText(workers).size());
}

// The pipeline as the product runs on this system: glibc's default heap.
void PipelineDefaultHeap(benchmark::State& state) { ChildSeries(state, "default", {}); }

// The same with glibc asked for transparent huge pages.
void PipelineHugePages(benchmark::State& state) { ChildSeries(state, "huge", {kHugePagesTunable}); }

// What one first touch of a fresh 4 KiB page costs here: memory mapped, written once a page, given back.
void FirstTouch(benchmark::State& state)
{
    const bool huge = state.range(0) != 0;
    for (auto _ : state) {
        void* memory = mmap(nullptr, kTouchBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) {
            state.SkipWithError("mmap failed");
            return;
        }
        if (huge) madvise(memory, kTouchBytes, MADV_HUGEPAGE);
        char* bytes = static_cast<char*>(memory);
        for (std::size_t at = 0; at < kTouchBytes; at += kPageBytes) bytes[at] = 1;
        benchmark::ClobberMemory();
        munmap(memory, kTouchBytes);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * (kTouchBytes / kPageBytes)));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTouchBytes));
}

void ChildShape(benchmark::internal::Benchmark* b)
{
    for (std::int64_t n : Bench::kWorkerCounts) b->Arg(n);
    Bench::Repeated(b->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime());
}

BENCHMARK(PipelineDefaultHeap)->Apply(ChildShape);
BENCHMARK(PipelineHugePages)->Apply(ChildShape);
BENCHMARK(FirstTouch)->ArgName("huge")->Arg(0)->Arg(1)->Apply([](auto* b) {
    Bench::Repeated(b->Unit(benchmark::kMillisecond)->MinTime(Bench::kMinSeconds)->UseRealTime());
});

}  // namespace

namespace Bench {

int PipelineChild(std::string_view argument)
{
    std::size_t workers = 0, runs = 0;
    const std::size_t colon = argument.find(':');
    if (colon == std::string_view::npos) return 2;
    std::from_chars(argument.data(), argument.data() + colon, workers);
    std::from_chars(argument.data() + colon + 1, argument.data() + argument.size(), runs);
    if (workers == 0 || runs == 0) return 2;

    const std::string& text = AccountText(workers);
    const Platform::NumberSymbols symbols;
    // The previous refresh, as in the in-process series.
    benchmark::DoNotOptimize(RunPipeline(Body(text), symbols));
    for (std::size_t i = 0; i < runs; ++i) {
        std::string body = Body(text);
        const long faultsBefore = MinorFaults();
        const auto start = std::chrono::steady_clock::now();
        {
            Pages pages = RunPipeline(std::move(body), symbols);
            benchmark::DoNotOptimize(pages.workers.data());
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%.9f %ld\n", seconds, MinorFaults() - faultsBefore);
    }
    return 0;
}

}  // namespace Bench
