// The loopback sample service: account documents by API key over HTTPS, with fault modes, on 127.0.0.1.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Device {

// Keys, answered at Shape::kStatsPath + key:
//   <fixture>       tests/fixtures/<fixture>.json (letters, digits, '-' and '_' only)
//   gen-<N>         a generated account of N workers: generated for each request, unless N is
//                   one of Options::staticWorkers, whose documents are generated once, at start-up,
//                   and served from memory
//   fault-404, fault-500        that status with a short JSON error body
//   fault-slow      answers only after slowDelay (or not at all once stopping)
//   fault-cut       declares a longer body than it sends, then closes
//   fault-notjson   an HTML page with status 200
//   fault-array     a root that is an array
//   fault-notutf8   a worker name with bytes that are not UTF-8
//   fault-big-<MB>  an account of about MB megabytes
//   fault-kind-<member>  that member (one of the seven) of a kind no conversion accepts
//   fault-302       status 302 with an account as its body but no Location
//   fault-redirect-http      302 to the same path over plain http at the service's clear-text port
//   fault-redirect-http-443  302 to the same path over plain http at Shape::kStatsHost, https's port
//   fault-nothttp   302 to the same path over https at a second TLS port, which answers with
//                   bytes that are not HTTP
//   fault-bigheader an account with a 200 KB response header
// Anything else is 404 with a short JSON error body.
//
// Clear text is counted, so that a test can tell that nothing was sent in it: every request to
// the clear-text port (which answers any path with an account, as a hostile server would), and
// every plain HTTP request that arrives on the TLS port.
class SampleService {
public:
    struct Options {
        std::filesystem::path fixtures;
        int port = 0;  // 0: any free port
        std::chrono::seconds maxDuration{600};
        std::size_t maxRequests = 0;  // 0: no limit
        std::chrono::milliseconds slowDelay{30000};
        // Where the certificate is written (and left); empty: a temporary folder that the
        // service makes and removes when it is destroyed.
        std::filesystem::path certificateFile;
        // Worker counts whose gen-<N> documents are made before the service listens and then
        // served as they stand, so that a client timed against the service is not timed against
        // the generator too (as a benchmark's peer must not be).
        std::vector<std::size_t> staticWorkers;
    };

    // Makes a new key and certificate, binds 127.0.0.1 and serves TLS from a background thread;
    // throws std::runtime_error if it cannot make the certificate, write it or bind.
    explicit SampleService(Options options);
    ~SampleService();
    SampleService(const SampleService&) = delete;
    SampleService& operator=(const SampleService&) = delete;

    int Port() const { return port_; }
    // The plain-HTTP port on 127.0.0.1.
    int ClearTextPort() const { return clearTextPort_; }
    // Plain HTTP requests received so far, on either port.
    std::size_t ClearTextRequests() const { return clearTextRequests_.load(); }
    // The PEM file of the service's self-signed certificate, for clients to trust; it names
    // Shape::kStatsHost and 127.0.0.1 and is valid as long as the service may run.
    const std::filesystem::path& CertificateFile() const;
    // Blocks until the service has stopped: by Stop(), or at its time or request limit.
    void Wait();
    void Stop();

private:
    struct Server;
    void Watch();

    Options options_;
    std::unique_ptr<Server> server_;
    int port_ = 0;
    int clearTextPort_ = 0;
    std::atomic<std::size_t> clearTextRequests_{0};
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    bool stopped_ = false;
    std::size_t requests_ = 0;
    std::thread listener_;
    std::thread clearTextListener_;
    std::thread watchdog_;
};

}  // namespace Device
