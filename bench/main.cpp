// The suite's entry point: a child mode when asked for one, else every benchmark under a heap that
// keeps what it frees.
#include "bench/ChildModes.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <climits>
#include <string_view>

int main(int argc, char** argv)
{
    if (argc == 2) {
        const std::string_view option = argv[1];
        if (option.starts_with(Bench::kPipelineChildOption))
            return Bench::PipelineChild(option.substr(Bench::kPipelineChildOption.size()));
        if (option.starts_with(Bench::kPeakChildOption))
            return Bench::PeakChild(option.substr(Bench::kPeakChildOption.size()));
    }
    if (argc == 6 && argv[1] == Bench::kCurlChildOption) return Bench::CurlChild(argv + 2);

    // The steady state of repeated refreshes: freed buffers stay in the heap and are reused. By
    // default glibc maps every block above 32 MiB afresh and trims its heap after large frees, so
    // each refresh faults its memory in again, which on a virtual machine can cost more than the
    // work itself. This process only; the glibc defaults are measured in child processes.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
