// Cost of building the statistics pages as the worker list grows; per-worker time should stay flat.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <utility>

#include "monitor/StatsPages.h"

namespace {

PoolMonitor::AccountStats MakeAccount(std::int64_t workers)
{
    PoolMonitor::AccountStats stats;
    stats.SummaryValueA = 0.12345678901234;
    stats.SummaryValueB = 2.0 / 3;
    stats.Workers.emplace();
    stats.Workers->reserve(static_cast<std::size_t>(workers));
    for (std::int64_t i = 0; i < workers; ++i) {
        PoolMonitor::Worker worker;
        // Every tenth name needs escaping, as user-chosen names sometimes do.
        worker.WorkerName = (i % 10 == 0 ? "rig<" : "rig-") + std::to_string(i);
        worker.IsRunning = i % 3 != 0;
        worker.CounterA = i * 7919;
        worker.CounterB = i % 97;
        stats.Workers->push_back(std::move(worker));
    }
    return stats;
}

// Both pages, as one refresh builds them: the workers page first, then the summary.
// Past about 32 MB (some 200k workers) glibc maps every page buffer afresh, so the largest
// size also pays the first touch of each memory page; with the mapping disabled
// (mallopt(M_MMAP_MAX, 0)) it runs at the smaller sizes' rate per worker.
void BM_StatsPages(benchmark::State& state)
{
    const PoolMonitor::AccountStats stats = MakeAccount(state.range(0));
    const Platform::NumberSymbols symbols;
    for (auto _ : state) {
        std::string workersPage = PoolMonitor::BuildWorkersPage(stats, symbols);
        std::string summaryPage = PoolMonitor::BuildSummaryPage(stats, symbols);
        benchmark::DoNotOptimize(workersPage.data());
        benchmark::DoNotOptimize(summaryPage.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StatsPages)->Arg(1'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

// The summary alone: its cost does not depend on the list, only on the two figures.
void BM_SummaryPage(benchmark::State& state)
{
    const PoolMonitor::AccountStats stats = MakeAccount(0);
    const Platform::NumberSymbols symbols;
    for (auto _ : state) {
        std::string page = PoolMonitor::BuildSummaryPage(stats, symbols);
        benchmark::DoNotOptimize(page.data());
    }
}
BENCHMARK(BM_SummaryPage);

}  // namespace

BENCHMARK_MAIN();
