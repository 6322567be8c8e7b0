// A whole refresh over loopback from the sample service, against libcurl alone fetching the same document.
#include "bench/BenchSupport.h"
#include "bench/CurlPeer.h"
#include "bench/Pipeline.h"

#include "device/sample-service/DocumentShape.h"
#include "device/sample-service/SampleService.h"
#include "monitor/AccountDocument.h"
#include "platform/net/HttpClient.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;
namespace Shape = Device::Shape;

constexpr char kLoopback[] = "127.0.0.1";
constexpr char kKeyPrefix[] = "bench-";
constexpr char kFixtureSuffix[] = ".json";
constexpr char kTempPattern[] = "pool-bench-XXXXXX";
constexpr std::chrono::seconds kServiceLifetime{3600};

// One service for the whole run, serving the generated documents as fixture files, so that a
// request costs the service a file read rather than a fresh generation.
class LoopbackService {
public:
    static LoopbackService& Get()
    {
        static LoopbackService service;
        return service;
    }

    // The document's URL, as the application forms it from the key.
    std::string UrlFor(std::size_t workers)
    {
        const std::string key = kKeyPrefix + std::to_string(workers);
        const fs::path file = folder_ / (key + kFixtureSuffix);
        if (!fs::exists(file)) {
            std::ofstream out(file, std::ios::binary);
            const std::string& text = Bench::AccountText(workers);
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
            if (!out) throw std::runtime_error("cannot write " + file.string());
        }
        return PoolMonitor::StatsUrl(key);
    }

    const std::string& Certificate() const { return certificate_; }
    curl_slist* ConnectTo() const { return connectTo_.get(); }

    ~LoopbackService()
    {
        service_.reset();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

private:
    LoopbackService()
    {
        folder_ = Bench::MakeTemporaryFolder(kTempPattern);
        Device::SampleService::Options options;
        options.fixtures = folder_;
        options.maxDuration = kServiceLifetime;
        service_ = std::make_unique<Device::SampleService>(options);
        certificate_ = service_->CertificateFile().string();

        // The device's network, as the simulated device sets it up.
        Platform::Net::SetLoopbackOnly(true);
        Platform::Net::RouteHost(std::string(Shape::kStatsScheme), std::string(Shape::kStatsHost), Shape::kStatsPort,
                                 kLoopback, service_->Port());
        Platform::Net::SetTrustedCertificates(certificate_);

        curl_global_init(CURL_GLOBAL_DEFAULT);
        const std::string route = std::string(Shape::kStatsHost) + ":" + std::to_string(Shape::kStatsPort) + ":" +
                                  kLoopback + ":" + std::to_string(service_->Port());
        connectTo_.reset(curl_slist_append(nullptr, route.c_str()));
    }

    struct ListFree {
        void operator()(curl_slist* list) const { curl_slist_free_all(list); }
    };
    fs::path folder_;
    std::unique_ptr<Device::SampleService> service_;
    std::string certificate_;
    std::unique_ptr<curl_slist, ListFree> connectTo_;
};

std::string CurlGet(const std::string& url, const LoopbackService& service)
{
    return Bench::CurlFetch(url, service.ConnectTo(), service.Certificate());
}

using Bench::SameDocument;

// Three fetchers of the same document, timed in turns within each iteration, so that each pair
// compared met the same machine: what the refresh button does (a new client, the download, the
// document read, both pages built), the product's download alone, and libcurl alone. Their order
// rotates from one iteration to the next. The benchmark's own time is the refresh's.
void Refresh(benchmark::State& state)
{
    Bench::Guarded(state, [&] {
        const std::size_t workers = static_cast<std::size_t>(state.range(0));
        LoopbackService& service = LoopbackService::Get();
        const std::string url = service.UrlFor(workers);
        const Platform::NumberSymbols symbols;
        if (!SameDocument(state, Platform::Net::HttpClient().GetText(url), workers) ||
            !SameDocument(state, CurlGet(url, service), workers))
            return;

        enum Fetcher { kRefresh, kDownload, kCurl, kFetchers };
        const auto timed = [&](Fetcher fetcher) {
            const auto start = std::chrono::steady_clock::now();
            if (fetcher == kRefresh) {
                Platform::Net::HttpClient client;
                Bench::Pages pages = Bench::RunPipeline(client.GetText(url), symbols);
                benchmark::DoNotOptimize(pages.workers.data());
            } else if (fetcher == kDownload) {
                Platform::Net::HttpClient client;
                std::string body = client.GetText(url);
                benchmark::DoNotOptimize(body.data());
            } else {
                std::string body = CurlGet(url, service);
                benchmark::DoNotOptimize(body.data());
            }
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
        const std::vector<double> total = Bench::RunInTurns(
            state, kFetchers, kRefresh, [&](std::size_t fetcher) { return timed(static_cast<Fetcher>(fetcher)); });
        const double n = static_cast<double>(state.iterations());
        state.counters["refresh_ms"] = total[kRefresh] / n * 1e3;
        state.counters["download_ms"] = total[kDownload] / n * 1e3;
        state.counters["curl_ms"] = total[kCurl] / n * 1e3;
        state.counters["refresh_per_curl"] = total[kRefresh] / total[kCurl];
        state.counters["download_per_curl"] = total[kDownload] / total[kCurl];
        Bench::ReportPerWorker(state, workers, Bench::AccountText(workers).size());
    });
}

BENCHMARK(Refresh)->Apply([](auto* b) { Bench::PerWorker(b, true); });

}  // namespace
