// The account as one statistics document gave it: plain value records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace PoolMonitor {

struct Worker {
    std::string WorkerName;
    bool IsRunning = false;
    std::int64_t CounterA = 0;
    std::int64_t CounterB = 0;
};

// The zeroed record has no worker list, which differs from an empty list.
struct AccountStats {
    double SummaryValueA = 0;
    double TotalRate = 0;
    double SummaryValueB = 0;
    std::optional<std::vector<Worker>> Workers;
};

}  // namespace PoolMonitor
