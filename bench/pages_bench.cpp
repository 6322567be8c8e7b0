// Building the statistics pages from a record as the worker list grows.
#include "bench/BenchSupport.h"

#include "monitor/AccountDocument.h"
#include "monitor/StatsPages.h"
#include "platform/json/JsonReader.h"

#include <string>

namespace {

// Both pages, as one refresh builds them, from the record of the generated account.
void StatsPages(benchmark::State& state)
{
    const std::size_t workers = static_cast<std::size_t>(state.range(0));
    const std::string& text = Bench::AccountText(workers);
    PoolMonitor::AccountStats stats;
    PoolMonitor::ReadAccountStats(PoolMonitor::ParseAccountDocument(Bench::Body(text)), stats);
    const Platform::NumberSymbols symbols;
    std::size_t pageBytes = 0;
    for (auto _ : state) {
        std::string workersPage = PoolMonitor::BuildWorkersPage(stats, symbols);
        std::string summaryPage = PoolMonitor::BuildSummaryPage(stats, symbols);
        pageBytes = workersPage.size() + summaryPage.size();
        benchmark::DoNotOptimize(workersPage.data());
        benchmark::DoNotOptimize(summaryPage.data());
    }
    Bench::ReportPerWorker(state, workers, text.size());
    state.counters["page_bytes"] = static_cast<double>(pageBytes);
}

// The summary alone: its cost does not depend on the list, only on the two figures.
void SummaryPage(benchmark::State& state)
{
    PoolMonitor::AccountStats stats;
    stats.SummaryValueA = 0.12345678901234;
    stats.SummaryValueB = 2.0 / 3;
    const Platform::NumberSymbols symbols;
    for (auto _ : state) {
        std::string page = PoolMonitor::BuildSummaryPage(stats, symbols);
        benchmark::DoNotOptimize(page.data());
    }
}

BENCHMARK(StatsPages)->Apply([](auto* b) { Bench::PerWorker(b); });
BENCHMARK(SummaryPage)->Apply([](auto* b) { Bench::Repeated(b->MinTime(Bench::kMinSeconds)); });

}  // namespace
