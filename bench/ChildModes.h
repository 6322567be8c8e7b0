// The suite's child modes: measurements that need a process of their own, started by the suite itself.
#pragma once

#include <string_view>

namespace Bench {

// The option that selects a child mode, each followed by its argument.
inline constexpr std::string_view kPipelineChildOption = "--pipeline-child=";
inline constexpr std::string_view kPeakChildOption = "--peak-child=";
// Followed by four arguments of its own: the route, the trusted certificate, the URL, the count.
inline constexpr std::string_view kCurlChildOption = "--curl-child";

// "WORKERS:RUNS": one warm refresh pipeline, then RUNS measured ones under the allocator's
// settings of the process; prints "seconds minor-faults" per run. Returns the exit status.
int PipelineChild(std::string_view argument);

// "MODE:FILE": reads the document file as a download would, then does what MODE names (body,
// simdjson, pipeline) and exits; the parent reads the peak resident set. Returns the exit status.
int PeakChild(std::string_view argument);

// ROUTE CERTIFICATE URL COUNT: COUNT fetches of the URL by libcurl alone, a new handle each into
// one body kept across them, in a process of its own under glibc's defaults, as the device runs; prints "seconds
// bytes" per fetch. The first pays what a process's first fetch pays (libcurl's global set-up, the
// TLS context, the certificate). Returns the exit status.
int CurlChild(char** arguments);

}  // namespace Bench
