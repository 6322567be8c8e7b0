// The peer that every refresh is compared with: libcurl alone, fetching the same document.
#pragma once

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstddef>
#include <string>

namespace Bench {

// A new handle per fetch, as the application makes a new client per refresh, with the route to
// the service and the trusted certificate the product uses, and the same checks. Throws
// std::runtime_error unless the answer is a 200 that arrived whole.
std::string CurlFetch(const std::string& url, curl_slist* connectTo, const std::string& certificate);
// The same into `body`, whose memory is kept from the fetch before.
void CurlFetchInto(const std::string& url, curl_slist* connectTo, const std::string& certificate, std::string& body);

// Both fetchers must bring the very document that the pipeline series read; else the benchmark
// stops with an error.
bool SameDocument(benchmark::State& state, const std::string& body, std::size_t workers);

}  // namespace Bench
