// Reading the account statistics document into its records.
#include "monitor/AccountDocument.h"

#include "platform/base/PlatformError.h"
#include "platform/json/JsonReader.h"

#include <iterator>

namespace PoolMonitor {

std::string StatsUrl(std::string_view apiKey)
{
    std::string url;
    url.reserve(StatsUrlPrefix.size() + apiKey.size());
    url.append(StatsUrlPrefix).append(apiKey);
    return url;
}

Platform::Json::Document ParseAccountDocument(std::string body)
{
    Platform::Json::Document document = Platform::Json::Document::Parse(std::move(body));
    if (!document.Root().IsObject())
        throw Platform::PlatformError(Platform::ErrorKind::DocumentUnreadable,
                                      "the statistics document is not a JSON object");
    return document;
}

void ReadAccountStats(const Platform::Json::Document& document, AccountStats& record, std::vector<Worker> storage)
{
    const Platform::Json::Object root = document.Root().AsObject();
    record.SummaryValueA = root.Member(JsonKeySummaryA).ToDouble();
    record.TotalRate = root.Member(JsonKeyTotalRate).ToDouble();
    record.SummaryValueB = root.Member(JsonKeySummaryB).ToDouble();

    const Platform::Json::Object workers = root.Member(JsonKeyWorkers).AsObject();
    const std::size_t count = workers.SizeAtMost();
    storage.clear();
    // Storage far larger than this document needs would only hold memory.
    if (storage.capacity() > 2 * count) std::vector<Worker>().swap(storage);
    std::vector<Worker>& list = record.Workers.emplace(std::move(storage));
    list.reserve(count);

    static constexpr std::string_view kFields[] = {JsonKeyRunning, JsonKeyCounterA, JsonKeyCounterB};
    workers.ForEachMember(
        [&list](std::string_view name, const Platform::Json::Value& value) {
            Worker worker;
            worker.WorkerName = std::string(name);
            const Platform::Json::Object fields = value.AsObject();
            Platform::Json::Value found[std::size(kFields)];
            const std::uint64_t present = fields.FindMembers(kFields, found);
            // A missing member fails through Member, with its own message, in the order of the reads.
            const auto field = [&](std::size_t i) { return present >> i & 1 ? found[i] : fields.Member(kFields[i]); };
            worker.IsRunning = field(0).ToBoolean();
            worker.CounterA = field(1).ToInt64();
            worker.CounterB = field(2).ToInt64();
            list.push_back(std::move(worker));
        },
        [&list] { list.clear(); });
}

}  // namespace PoolMonitor
