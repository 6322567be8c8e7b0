// The account statistics document's shape and address, shared by the sample service and its tests.
#pragma once

#include <array>
#include <string_view>

namespace Device::Shape {

// Root members.
constexpr std::string_view kSummaryA = "confirmed_reward";
constexpr std::string_view kTotalRate = "hashrate";
constexpr std::string_view kSummaryB = "estimated_gain";
constexpr std::string_view kWorkers = "workers";
// Members of each worker object.
constexpr std::string_view kRunning = "alive";
constexpr std::string_view kCounterA = "shares";
constexpr std::string_view kCounterB = "stales";

constexpr std::array<std::string_view, 7> kMembers = {kSummaryA, kTotalRate, kSummaryB, kWorkers,
                                                      kRunning, kCounterA, kCounterB};

// The document of API key K is at kStatsUrlPrefix + K; the service answers kStatsPath + K.
constexpr std::string_view kStatsScheme = "https";
constexpr std::string_view kStatsHost = "pool.test";
constexpr std::string_view kStatsPath = "/acct/";
constexpr std::string_view kStatsUrlPrefix = "https://pool.test/acct/";
// The prefix names no port: https's own, which a device routes to the service.
constexpr int kStatsPort = 443;

static_assert(kSummaryA.size() == 16 && kTotalRate.size() == 8 && kSummaryB.size() == 14 &&
              kWorkers.size() == 7 && kRunning.size() == 5 && kCounterA.size() == 6 && kCounterB.size() == 6);
static_assert(kStatsUrlPrefix.size() == 23);
static_assert(kStatsUrlPrefix.starts_with(kStatsScheme) && kStatsUrlPrefix.substr(kStatsScheme.size(), 3) == "://" &&
              kStatsUrlPrefix.ends_with(kStatsPath));

}  // namespace Device::Shape
