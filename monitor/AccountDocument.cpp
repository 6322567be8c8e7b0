// Reading the account statistics document into its records.
#include "monitor/AccountDocument.h"

#include "platform/base/PlatformError.h"
#include "platform/json/JsonReader.h"

namespace PoolMonitor {

std::string StatsUrl(std::string_view apiKey)
{
    std::string url;
    // Reserving the prefix's length plus the key's lets both appends fill the string without
    // growing it again; an empty key gives the prefix alone.
    url.reserve(StatsUrlPrefix.size() + apiKey.size());
    url.append(StatsUrlPrefix).append(apiKey);
    return url;
}

namespace {

Platform::Json::Document RequireObject(Platform::Json::Document document)
{
    // A root that is an array, a number or a string is turned into a DocumentUnreadable, the same
    // kind as the reader's own failures, so callers have one kind of failure to catch.
    if (!document.Root().IsObject())
        throw Platform::PlatformError(Platform::ErrorKind::DocumentUnreadable,
                                      "the statistics document is not a JSON object");
    return document;
}

}  // namespace

Platform::Json::Document ParseAccountDocument(std::string body)
{
    return RequireObject(Platform::Json::Document::Parse(std::move(body)));
}

Platform::Json::Document ParseAccountDocumentInPlace(std::string& body)
{
    return RequireObject(Platform::Json::Document::ParseInPlace(body));
}

void ReadAccountStats(const Platform::Json::Document& document, AccountStats& record)
{
    const Platform::Json::Object root = document.Root().AsObject();
    // Each figure is stored as soon as it converts, so if the rate fails, SummaryValueA already
    // holds its new value and the later members keep whatever the record held before.
    record.SummaryValueA = root.Member(JsonKeySummaryA).ToDouble();
    record.TotalRate = root.Member(JsonKeyTotalRate).ToDouble();
    record.SummaryValueB = root.Member(JsonKeySummaryB).ToDouble();

    const Platform::Json::Object workers = root.Member(JsonKeyWorkers).AsObject();
    // emplace attaches an empty list before any worker is read, so a failure at the first worker
    // still leaves a list, unlike the zeroed record, which has none.
    std::vector<Worker>& list = record.Workers.emplace();
    list.reserve(workers.Size());
    // A worker is pushed only after its three fields have all converted, so a failure partway
    // through a worker drops that worker and keeps the ones before it, in the order Names gives.
    for (std::string_view name : workers.Names()) {
        Worker worker;
        worker.WorkerName = std::string(name);
        const Platform::Json::Object fields = workers.Member(name).AsObject();
        worker.IsRunning = fields.Member(JsonKeyRunning).ToBoolean();
        worker.CounterA = fields.Member(JsonKeyCounterA).ToInt64();
        worker.CounterB = fields.Member(JsonKeyCounterB).ToInt64();
        list.push_back(std::move(worker));
    }
}

}  // namespace PoolMonitor
