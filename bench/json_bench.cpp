// The JSON reader alone on account documents: its walk, and look-ups in one large object.
#include "bench/BenchSupport.h"

#include "device/sample-service/DocumentShape.h"
#include "platform/json/JsonReader.h"

#include <cstdint>
#include <string>

namespace {

namespace Shape = Device::Shape;
using Platform::Json::Document;

// What the application asks of the reader: parse, read the root, enumerate the workers and
// look each one up, converting its three members, without building the record. One read before
// the loop stands for the previous refresh, so the reader's kept buffers are warm.
void ReaderWalk(benchmark::State& state)
{
    const std::size_t workers = static_cast<std::size_t>(state.range(0));
    const std::string& text = Bench::AccountText(workers);
    Document::Parse(Bench::Body(text));
    for (auto _ : state) {
        state.PauseTiming();
        std::string body = Bench::Body(text);
        state.ResumeTiming();
        Document doc = Document::Parse(std::move(body));
        auto root = doc.Root().AsObject();
        double sum = root.Member(Shape::kSummaryA).ToDouble() + root.Member(Shape::kTotalRate).ToDouble() +
                     root.Member(Shape::kSummaryB).ToDouble();
        auto list = root.Member(Shape::kWorkers).AsObject();
        std::int64_t counters = 0;
        std::size_t running = 0;
        for (std::string_view name : list.Names()) {
            auto worker = list.Member(name).AsObject();
            running += worker.Member(Shape::kRunning).ToBoolean();
            counters += worker.Member(Shape::kCounterA).ToInt64() + worker.Member(Shape::kCounterB).ToInt64();
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(counters);
        benchmark::DoNotOptimize(running);
    }
    Bench::ReportPerWorker(state, workers, text.size());
}

// One object of n members, every member looked up once by name in document order.
void LookUpEveryMember(benchmark::State& state)
{
    const std::size_t members = static_cast<std::size_t>(state.range(0));
    std::string text = "{";
    for (std::size_t i = 0; i < members; ++i)
        text += (i ? ",\"m" : "\"m") + std::to_string(i) + "\":" + std::to_string(i);
    text += "}";
    Document doc = Document::Parse(text);
    for (auto _ : state) {
        auto object = doc.Root().AsObject();
        std::int64_t sum = 0;
        for (std::string_view name : object.Names()) sum += object.Member(name).ToInt64();
        benchmark::DoNotOptimize(sum);
    }
    Bench::ReportPerWorker(state, members, text.size());
}

BENCHMARK(ReaderWalk)->Apply([](auto* b) { Bench::PerWorker(b); });
BENCHMARK(LookUpEveryMember)->Apply([](auto* b) { Bench::PerWorker(b); });

}  // namespace
