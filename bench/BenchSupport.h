// What the benchmark files share: the generated documents, the worker counts, the per-worker report
// and the child processes that some measurements need.
#pragma once

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace Bench {

// The worker counts every per-worker series runs at.
inline constexpr std::int64_t kWorkerCounts[] = {1'000, 10'000, 100'000, 1'000'000};

// Repetitions of each measurement, interleaved at random with the others' so that a spell of load
// from elsewhere touches all alike. The report reads their median, and shows the fastest (the
// "min" statistic) beside it.
inline constexpr int kRepetitions = 9;
// The least time a repetition runs for, when its iterations are not fixed.
inline constexpr double kMinSeconds = 0.2;

// The generated account of that many workers (realistic names and numbers), made once per process.
const std::string& AccountText(std::size_t workers);

// A copy of the text as a download hands it over: its own buffer, with the room a reader pads into.
std::string Body(const std::string& text);

// Items and bytes per iteration, and the worker count for the report.
void ReportPerWorker(benchmark::State& state, std::size_t workers, std::size_t bytes);

// Repeated and interleaved as above, with the "min" statistic; only aggregates are reported.
benchmark::internal::Benchmark* Repeated(benchmark::internal::Benchmark* b, int repetitions = kRepetitions);

// The common shape of a per-worker series: every worker count, repeated, in milliseconds of real
// time (or of the time the benchmark sets itself).
benchmark::internal::Benchmark* PerWorker(benchmark::internal::Benchmark* b, bool manualTime = false);

// A finished child process.
struct ChildResult {
    int status = -1;      // the exit status; -1 if it did not exit normally
    double seconds = 0;   // wall time from spawn to exit
    rusage usage{};       // its own resource use, as wait4 reports it
    std::string output;   // its standard output, when captured
};

// How a child's output is handled.
struct ChildOptions {
    std::vector<std::string> environment;  // "NAME=value" entries added to this process's
    bool captureOutput = false;            // else standard output is dropped
    bool dropErrors = false;               // else standard error is this process's
};

// Runs a program with this process's environment less GLIBC_TUNABLES, plus the options' entries.
// Throws std::runtime_error when it cannot start.
ChildResult RunProcess(const std::vector<std::string>& arguments, const ChildOptions& options = {});

// This benchmark program, for running one of its child modes.
std::string SelfPath();

// Runs each of `variants` once per iteration, each iteration starting one further on, so that a
// spell of load from elsewhere touches all of them alike. `run(i)` measures variant i and gives
// its seconds; the iteration's time is the `timed` variant's. Gives each variant's total seconds.
template <typename Run>
std::vector<double> RunInTurns(benchmark::State& state, std::size_t variants, std::size_t timed, Run run)
{
    std::vector<double> total(variants, 0.0);
    std::size_t turn = 0;
    for (auto _ : state) {
        double own = 0;
        for (std::size_t k = 0; k < variants; ++k) {
            const std::size_t variant = (turn + k) % variants;
            const double seconds = run(variant);
            total[variant] += seconds;
            if (variant == timed) own = seconds;
        }
        ++turn;
        state.SetIterationTime(own);
    }
    return total;
}

// Runs fn, turning a failure into a skipped benchmark that names it instead of ending the run.
template <typename Fn>
void Guarded(benchmark::State& state, Fn fn)
{
    try {
        fn();
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
    }
}

// A new folder under the system's temporary folder, named from the pattern (ending in XXXXXX).
// Throws std::runtime_error when it cannot be made.
std::filesystem::path MakeTemporaryFolder(const char* pattern);

}  // namespace Bench
