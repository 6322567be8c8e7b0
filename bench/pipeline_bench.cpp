// The refresh pipeline without network: its scaling, its limits (simdjson alone, a plain copy) and its peers.
#include "bench/BenchSupport.h"
#include "bench/Pipeline.h"

#include "device/sample-service/DocumentShape.h"
#include "monitor/AccountDocument.h"
#include "monitor/StatsPages.h"
#include "platform/json/JsonReader.h"

#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

namespace Shape = Device::Shape;

// The peers take seconds a refresh at their largest sizes; fewer repetitions keep the run short.
constexpr int kSlowPeerRepetitions = 3;
// Rounds of PipelineScaling in each repetition.
constexpr int kScalingRounds = 2;

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// One refresh's pipeline on a fresh copy of the text, the copy made outside the measured time as
// the download made it; freeing the body, the document, the record and the pages is measured.
double TimedPipeline(const std::string& text, const Platform::NumberSymbols& symbols)
{
    std::string body = Bench::Body(text);
    const Clock::time_point start = Clock::now();
    {
        Bench::Pages pages = Bench::RunPipeline(std::move(body), symbols);
        benchmark::DoNotOptimize(pages.workers.data());
        benchmark::DoNotOptimize(pages.summary.data());
    }
    return SecondsSince(start);
}

// The limit: simdjson's DOM parser alone on the same text, reused between parses as the reader
// keeps its own, walking every member in document order and reading every value.
void WalkWithSimdjson(simdjson::dom::parser& parser, const simdjson::padded_string& text)
{
    simdjson::dom::element doc = parser.parse(text).value_unsafe();
    simdjson::dom::object root = doc.get_object().value_unsafe();
    double sum = root.at_key(Shape::kSummaryA).get_double().value_unsafe() +
                 root.at_key(Shape::kTotalRate).get_double().value_unsafe() +
                 root.at_key(Shape::kSummaryB).get_double().value_unsafe();
    simdjson::dom::object list = root.at_key(Shape::kWorkers).get_object().value_unsafe();
    std::int64_t counters = 0;
    std::size_t running = 0;
    for (simdjson::dom::key_value_pair member : list) {
        benchmark::DoNotOptimize(member.key.data());
        const simdjson::dom::object fields = member.value.get_object().value_unsafe();
        for (simdjson::dom::key_value_pair field : fields) {
            benchmark::DoNotOptimize(field.key.data());
            if (field.value.is_bool()) running += field.value.get_bool().value_unsafe();
            else counters += field.value.get_int64().value_unsafe();
        }
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(counters);
    benchmark::DoNotOptimize(running);
}

// The pipeline, its two parts and its limits on one document, timed in turns within each iteration,
// their order rotating, so that each ratio compares runs that met the same machine: the pipeline;
// the document read into a record; both pages built from a record read beforehand; simdjson alone;
// and a plain copy of the text into a buffer already in use (memory bandwidth). One run of each
// before the loop stands for the previous refresh. The benchmark's own time is the pipeline's.
void PipelineLimits(benchmark::State& state)
{
    const std::size_t workers = static_cast<std::size_t>(state.range(0));
    const std::string& text = Bench::AccountText(workers);
    const Platform::NumberSymbols symbols;
    const simdjson::padded_string padded(text);
    simdjson::dom::parser parser;
    std::vector<char> copy(text.size());
    PoolMonitor::AccountStats read;
    PoolMonitor::ReadAccountStats(PoolMonitor::ParseAccountDocument(Bench::Body(text)), read);

    enum Runner { kPipeline, kRecord, kPages, kSimdjson, kCopy, kRunners };
    const auto run = [&](Runner runner) {
        if (runner == kPipeline) return TimedPipeline(text, symbols);
        std::string body = runner == kRecord ? Bench::Body(text) : std::string();
        const Clock::time_point start = Clock::now();
        if (runner == kRecord) {
            PoolMonitor::AccountStats record;
            PoolMonitor::ReadAccountStats(PoolMonitor::ParseAccountDocument(std::move(body)), record);
            benchmark::DoNotOptimize(record.Workers->data());
        } else if (runner == kPages) {
            std::string workersPage = PoolMonitor::BuildWorkersPage(read, symbols);
            std::string summaryPage = PoolMonitor::BuildSummaryPage(read, symbols);
            benchmark::DoNotOptimize(workersPage.data());
            benchmark::DoNotOptimize(summaryPage.data());
        } else if (runner == kSimdjson) {
            WalkWithSimdjson(parser, padded);
        } else {
            std::memcpy(copy.data(), text.data(), text.size());
            benchmark::DoNotOptimize(copy.data());
            benchmark::ClobberMemory();
        }
        return SecondsSince(start);
    };
    for (int r = 0; r < kRunners; ++r) run(static_cast<Runner>(r));

    const std::vector<double> total = Bench::RunInTurns(
        state, kRunners, kPipeline, [&](std::size_t runner) { return run(static_cast<Runner>(runner)); });
    const double perWorker = 1e9 / (static_cast<double>(state.iterations()) * static_cast<double>(workers));
    state.counters["pipeline_ns"] = total[kPipeline] * perWorker;
    state.counters["record_ns"] = total[kRecord] * perWorker;
    state.counters["pages_ns"] = total[kPages] * perWorker;
    state.counters["simdjson_ns"] = total[kSimdjson] * perWorker;
    state.counters["copy_ns"] = total[kCopy] * perWorker;
    state.counters["pipeline_per_simdjson"] = total[kPipeline] / total[kSimdjson];
    state.counters["pipeline_per_copy"] = total[kPipeline] / total[kCopy];
    Bench::ReportPerWorker(state, workers, text.size());
}

// The pipeline at every size in one round, the sizes in rotating order, each size run as many times
// as makes it the same number of workers (a thousand 1k documents, one 1M document), so that the
// four per-worker costs of a round met the same machine. This is what the scaling goal is judged on.
void PipelineScaling(benchmark::State& state)
{
    constexpr std::size_t kSizes = std::size(Bench::kWorkerCounts);
    const std::size_t largest = static_cast<std::size_t>(Bench::kWorkerCounts[kSizes - 1]);
    const Platform::NumberSymbols symbols;
    double total[kSizes] = {};
    for (std::size_t s = 0; s < kSizes; ++s)
        TimedPipeline(Bench::AccountText(static_cast<std::size_t>(Bench::kWorkerCounts[s])), symbols);

    std::size_t turn = 0;
    for (auto _ : state) {
        double round = 0;
        for (std::size_t k = 0; k < kSizes; ++k) {
            const std::size_t s = (turn + k) % kSizes;
            const std::size_t workers = static_cast<std::size_t>(Bench::kWorkerCounts[s]);
            const std::string& text = Bench::AccountText(workers);
            for (std::size_t run = 0; run < largest / workers; ++run) {
                const double seconds = TimedPipeline(text, symbols);
                total[s] += seconds;
                round += seconds;
            }
        }
        ++turn;
        state.SetIterationTime(round);
    }
    double lowest = 0, highest = 0;
    for (std::size_t s = 0; s < kSizes; ++s) {
        const double ns = total[s] * 1e9 / (static_cast<double>(state.iterations()) * static_cast<double>(largest));
        state.counters["ns_" + std::to_string(Bench::kWorkerCounts[s])] = ns;
        lowest = s == 0 ? ns : std::min(lowest, ns);
        highest = std::max(highest, ns);
    }
    state.counters["spread"] = highest / lowest - 1;
}

// The peer on nlohmann::ordered_json, with the same pages from the same page builders.
void NlohmannPipeline(benchmark::State& state)
{
    const std::size_t workers = static_cast<std::size_t>(state.range(0));
    const std::string& text = Bench::AccountText(workers);
    const Platform::NumberSymbols symbols;
    const Bench::Pages ours = Bench::RunPipeline(Bench::Body(text), symbols);
    const Bench::Pages theirs = Bench::RunNlohmannPipeline(text, symbols);
    if (ours.workers != theirs.workers || ours.summary != theirs.summary) {
        state.SkipWithError("the nlohmann pipeline builds other pages than the product's");
        return;
    }
    for (auto _ : state) {
        Bench::Pages pages = Bench::RunNlohmannPipeline(text, symbols);
        benchmark::DoNotOptimize(pages.workers.data());
        benchmark::DoNotOptimize(pages.summary.data());
    }
    Bench::ReportPerWorker(state, workers, text.size());
}

// The sorted-map peer on the same text (its workers page lists them in name order).
void NlohmannSortedPipeline(benchmark::State& state)
{
    const std::size_t workers = static_cast<std::size_t>(state.range(0));
    const std::string& text = Bench::AccountText(workers);
    const Platform::NumberSymbols symbols;
    for (auto _ : state) {
        Bench::Pages pages = Bench::RunNlohmannSortedPipeline(text, symbols);
        benchmark::DoNotOptimize(pages.workers.data());
        benchmark::DoNotOptimize(pages.summary.data());
    }
    Bench::ReportPerWorker(state, workers, text.size());
}

void Measured(benchmark::internal::Benchmark* b)
{
    Bench::Repeated(b->Unit(benchmark::kMillisecond)->MinTime(Bench::kMinSeconds)->UseRealTime());
}

void SlowMeasured(benchmark::internal::Benchmark* b)
{
    Bench::Repeated(b->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime(), kSlowPeerRepetitions);
}

BENCHMARK(PipelineLimits)->Apply([](auto* b) { Bench::PerWorker(b, true); });
BENCHMARK(PipelineScaling)->Apply([](auto* b) {
    Bench::Repeated(b->Unit(benchmark::kMillisecond)->Iterations(kScalingRounds)->UseManualTime());
});

// ordered_json finds each member by a linear search, so reading an object of n members costs
// n^2/2 name comparisons: seconds at 100k workers, some 100 times that at 1M, which is left out.
BENCHMARK(NlohmannPipeline)->Arg(1'000)->Arg(10'000)->Apply(Measured);
BENCHMARK(NlohmannPipeline)->Arg(100'000)->Apply(SlowMeasured);
BENCHMARK(NlohmannSortedPipeline)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Apply(Measured);
BENCHMARK(NlohmannSortedPipeline)->Arg(1'000'000)->Apply(SlowMeasured);

}  // namespace
