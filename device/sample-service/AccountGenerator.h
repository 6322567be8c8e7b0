// Deterministic account documents of any size, for the sample service and the benchmarks.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Device {

struct AccountOptions {
    std::size_t workers = 0;
    // Keep adding workers until the body holds at least this many bytes.
    std::size_t minBytes = 0;
    // One of the seven member names: that member gets a value of the wrong kind (a worker member
    // in the second worker only, so that the first one reads).
    std::string_view wrongKindMember;
    // The second worker's name holds bytes that are not UTF-8.
    bool invalidUtf8Name = false;
};

// The same options always give the same bytes; worker i's name and numbers do not depend on the count.
std::string GenerateAccount(const AccountOptions& options);
inline std::string GenerateAccount(std::size_t workers)
{
    AccountOptions options;
    options.workers = workers;
    return GenerateAccount(options);
}

}  // namespace Device
