// The account statistics document: its address, its members, and the reading steps that the
// main screen's download and the delegate's download share.
#pragma once

#include "monitor/AccountStats.h"

#include <string>
#include <string_view>

namespace Platform::Json {
class Document;
}

namespace PoolMonitor {

// The fixed beginning of the document's URL; the API key follows it unchanged.
inline constexpr std::string_view StatsUrlPrefix = "https://pool.test/acct/";

inline constexpr std::string_view JsonKeySummaryA = "confirmed_reward";
inline constexpr std::string_view JsonKeyTotalRate = "hashrate";
inline constexpr std::string_view JsonKeySummaryB = "estimated_gain";
inline constexpr std::string_view JsonKeyWorkers = "workers";
inline constexpr std::string_view JsonKeyRunning = "alive";
inline constexpr std::string_view JsonKeyCounterA = "shares";
inline constexpr std::string_view JsonKeyCounterB = "stales";

// The prefix followed by the key as it stands: nothing is trimmed, escaped or put between.
std::string StatsUrl(std::string_view apiKey);

// Parses the body; fails unless it is exactly one JSON value whose root is an object.
Platform::Json::Document ParseAccountDocument(std::string body);
// The same, leaving the body's buffer with the caller for the next download.
Platform::Json::Document ParseAccountDocumentInPlace(std::string& body);

// Reads the root's members into `record` one after another, as far as they go: each figure
// is stored as soon as it is read, the worker list is attached empty and receives complete
// workers in document order. A failure leaves the record as far as it was filled.
void ReadAccountStats(const Platform::Json::Document& document, AccountStats& record);

}  // namespace PoolMonitor
