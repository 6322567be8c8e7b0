// Reading account documents of 1k, 100k and 1M workers: the cost per worker must stay flat.
#include "device/sample-service/AccountGenerator.h"
#include "device/sample-service/DocumentShape.h"
#include "platform/json/JsonReader.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cstdint>
#include <map>
#include <string>

namespace {

namespace Shape = Device::Shape;
using Platform::Json::Document;

const std::string& Account(std::size_t workers)
{
    static std::map<std::size_t, std::string> cache;
    auto found = cache.find(workers);
    if (found == cache.end()) found = cache.emplace(workers, Device::GenerateAccount(workers)).first;
    return found->second;
}

// A fresh body for each read, as a download hands it over, made outside the measured time.
std::string Body(const std::string& text)
{
    std::string body;
    body.reserve(text.size() + 4096);
    body = text;
    return body;
}

void Report(benchmark::State& state, std::size_t workers, std::size_t bytes)
{
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * workers));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["per_worker"] = benchmark::Counter(static_cast<double>(state.iterations() * workers),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// What the application does with a document: parse, read the root, enumerate the workers and
// look each one up, converting its three members. One read before the loop stands for the
// previous refresh, so the reader's kept buffers are warm as in a running application.
void ReadAccount(benchmark::State& state)
{
    const std::size_t workers = static_cast<std::size_t>(state.range(0));
    const std::string& text = Account(workers);
    Document::Parse(Body(text));
    for (auto _ : state) {
        state.PauseTiming();
        std::string body = Body(text);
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
    Report(state, workers, text.size());
}

// The peer: simdjson alone walking the same document in the same order, without the reader's
// duplicate rule or its index. Its growth from 1k to 1M is the machine's memory hierarchy.
void ReadAccountWithSimdjsonAlone(benchmark::State& state)
{
    const std::size_t workers = static_cast<std::size_t>(state.range(0));
    const simdjson::padded_string text(Account(workers));
    simdjson::dom::parser parser;
    (void)parser.parse(text);
    for (auto _ : state) {
        simdjson::dom::element doc = parser.parse(text).value_unsafe();
        simdjson::dom::object root = doc.get_object().value_unsafe();
        double sum = root.at_key(Shape::kSummaryA).get_double().value_unsafe() +
                     root.at_key(Shape::kTotalRate).get_double().value_unsafe() +
                     root.at_key(Shape::kSummaryB).get_double().value_unsafe();
        simdjson::dom::object list = root.at_key(Shape::kWorkers).get_object().value_unsafe();
        std::int64_t counters = 0;
        std::size_t running = 0;
        for (simdjson::dom::key_value_pair member : list) {
            simdjson::dom::object worker = member.value.get_object().value_unsafe();
            running += worker.at_key(Shape::kRunning).get_bool().value_unsafe();
            counters += worker.at_key(Shape::kCounterA).get_int64().value_unsafe() +
                        worker.at_key(Shape::kCounterB).get_int64().value_unsafe();
            benchmark::DoNotOptimize(member.key);
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(counters);
        benchmark::DoNotOptimize(running);
    }
    Report(state, workers, text.size());
}

// One object of n members, every member looked up once by name: linear, not quadratic, in n.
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
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK(ReadAccount)->Arg(1'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadAccountWithSimdjsonAlone)->Arg(1'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(LookUpEveryMember)->Arg(1'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
