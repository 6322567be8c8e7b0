// The product's refresh pipeline and its nlohmann peer, kept apart so both are measured as called.
#include "bench/Pipeline.h"

#include "monitor/AccountDocument.h"
#include "monitor/StatsPages.h"
#include "platform/json/JsonReader.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace Bench {

// The body is moved into the parser, so the document owns it and no copy is made.
Pages RunPipeline(std::string body, const Platform::NumberSymbols& symbols)
{
    PoolMonitor::AccountStats record;
    {
        const Platform::Json::Document document = PoolMonitor::ParseAccountDocument(std::move(body));
        PoolMonitor::ReadAccountStats(document, record);
    }
    return Pages{PoolMonitor::BuildWorkersPage(record, symbols), PoolMonitor::BuildSummaryPage(record, symbols)};
}

namespace {

// Written as a typical implementer would: parse, then at() and get<>() for each member.
template <typename Json>
PoolMonitor::AccountStats ReadWithNlohmann(const std::string& body)
{
    using PoolMonitor::JsonKeyCounterA, PoolMonitor::JsonKeyCounterB, PoolMonitor::JsonKeyRunning;
    // A malformed body throws from parse, a missing member throws from at(), and a member of the
    // wrong type throws from get_to.
    const Json document = Json::parse(body);
    PoolMonitor::AccountStats record;
    document.at(PoolMonitor::JsonKeySummaryA).get_to(record.SummaryValueA);
    document.at(PoolMonitor::JsonKeyTotalRate).get_to(record.TotalRate);
    document.at(PoolMonitor::JsonKeySummaryB).get_to(record.SummaryValueB);
    const Json& workers = document.at(PoolMonitor::JsonKeyWorkers);
    // The list is reserved to the number of members, so push_back never has to grow it.
    std::vector<PoolMonitor::Worker>& list = record.Workers.emplace();
    list.reserve(workers.size());
    // The order follows the Json type: ordered_json gives document order, while json gives key
    // order.
    for (const auto& item : workers.items()) {
        const Json& fields = item.value();
        PoolMonitor::Worker worker;
        // The worker's name is its member's key in the workers object.
        worker.WorkerName = item.key();
        fields.at(JsonKeyRunning).get_to(worker.IsRunning);
        fields.at(JsonKeyCounterA).get_to(worker.CounterA);
        fields.at(JsonKeyCounterB).get_to(worker.CounterB);
        list.push_back(std::move(worker));
    }
    return record;
}

template <typename Json>
Pages NlohmannPipeline(const std::string& body, const Platform::NumberSymbols& symbols)
{
    const PoolMonitor::AccountStats record = ReadWithNlohmann<Json>(body);
    return Pages{PoolMonitor::BuildWorkersPage(record, symbols), PoolMonitor::BuildSummaryPage(record, symbols)};
}

}  // namespace

Pages RunNlohmannPipeline(const std::string& body, const Platform::NumberSymbols& symbols)
{
    // ordered_json keeps document order, so this workers page matches RunPipeline's.
    return NlohmannPipeline<nlohmann::ordered_json>(body, symbols);
}

Pages RunNlohmannSortedPipeline(const std::string& body, const Platform::NumberSymbols& symbols)
{
    return NlohmannPipeline<nlohmann::json>(body, symbols);
}

}  // namespace Bench
