// libcurl alone, as the refresh benchmarks' peer.
#include "bench/CurlPeer.h"

#include "bench/BenchSupport.h"
#include "bench/ChildModes.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace Bench {

namespace {

// libcurl's write callback: appends the size * count bytes it is handed to the std::string given
// as CURLOPT_WRITEDATA, and gives back that same count, which tells libcurl that all of them were
// taken.
size_t Append(char* data, size_t size, size_t count, void* body)
{
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

}  // namespace

std::string CurlFetch(const std::string& url, curl_slist* connectTo, const std::string& certificate)
{
    std::string body;
    CurlFetchInto(url, connectTo, certificate, body);
    return body;
}

void CurlFetchInto(const std::string& url, curl_slist* connectTo, const std::string& certificate, std::string& body)
{
    // Each call makes and frees a handle of its own, so no connection or TLS session is reused
    // from one fetch to the next.
    CURL* curl = curl_easy_init();
    if (!curl) throw std::runtime_error("curl_easy_init failed");
    // Emptied here, so a failed fetch never leaves the previous document in `body`.
    body.clear();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECT_TO, connectTo);
    // An empty proxy keeps any proxy named in the environment out of the measurement.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_CAINFO, certificate.c_str());
    // With no CA path, the certificate file in CURLOPT_CAINFO is the only one the peer checks
    // against.
    curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    // Read before cleanup, while the handle still exists; a transfer that got no answer leaves it
    // at 0.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    // A 404 over a sound transfer also throws here, but its message names CURLE_OK, because only
    // the transport's code is given.
    if (code != CURLE_OK || status != 200)
        throw std::runtime_error(std::string("curl fetch failed: ") + curl_easy_strerror(code));
}

bool SameDocument(benchmark::State& state, const std::string& body, std::size_t workers)
{
    if (body == AccountText(workers)) return true;
    state.SkipWithError("the service answered another document than the generated account");
    return false;
}

int CurlChild(char** arguments)
{
    try {
        // The list is freed on every way out of the try, the throw included.
        const std::unique_ptr<curl_slist, void (*)(curl_slist*)> route(curl_slist_append(nullptr, arguments[0]),
                                                                      &curl_slist_free_all);
        const std::string certificate = arguments[1], url = arguments[2];
        // A count that atoi cannot read gives 0, so no fetch is made and nothing is printed.
        const int count = std::atoi(arguments[3]);
        // One body kept across the fetches, as the device keeps its buffers: otherwise each fetch
        // would fault in fresh memory that no download needs, and the peer would flatter the device.
        std::string body;
        for (int i = 0; i < count; ++i) {
            const auto start = std::chrono::steady_clock::now();
            CurlFetchInto(url, route.get(), certificate, body);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // One line per fetch, read back by the parent as a pair of seconds and size.
            std::printf("%.9f %zu\n", seconds, body.size());
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "curl child: %s\n", e.what());
        return 1;
    }
}

}  // namespace Bench
