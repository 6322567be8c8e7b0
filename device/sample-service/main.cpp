// The sample service as a program: serves until its time or request limit, or until interrupted.
#include "device/sample-service/SampleService.h"

#include <pthread.h>
#include <signal.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <thread>

namespace {

constexpr char kUsage[] =
    "usage: sample-service [--port N] [--fixtures DIR] [--max-seconds S] [--max-requests N]\n"
    "                      [--certificate-out FILE] [--static-workers N]...\n"
    "Serves account documents over HTTPS on 127.0.0.1 with a certificate made at start-up.\n"
    "--static-workers N makes the document of gen-N once, before the service listens, and\n"
    "serves it from memory (for a benchmark, whose peer must not pay the generation).\n"
    "Prints the port (a free one without --port), then the certificate's PEM file (a temporary\n"
    "one, removed at exit, without --certificate-out), each on a line of its own.\n";

// Told apart from a real SIGINT or SIGTERM: the service ended by its own limits.
constexpr int kEndedSignal = SIGUSR1;

bool ParseCount(const char* text, long long min, long long max, long long& out)
{
    std::string_view view(text);
    auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), out);
    return error == std::errc() && end == view.data() + view.size() && out >= min && out <= max;
}

}  // namespace

int main(int argc, char** argv)
{
    Device::SampleService::Options options;
    options.fixtures = POOL_FIXTURES_DIR;
    // Every option but --help takes a value: the options go two words at a time.
    for (int i = 1; i < argc; i += 2) {
        std::string_view arg = argv[i];
        long long n = 0;
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--port" && value && ParseCount(value, 1, 65535, n)) {
            options.port = static_cast<int>(n);
        } else if (arg == "--fixtures" && value) {
            options.fixtures = value;
        } else if (arg == "--max-seconds" && value && ParseCount(value, 1, 86400, n)) {
            options.maxDuration = std::chrono::seconds(n);
        } else if (arg == "--certificate-out" && value && *value) {
            options.certificateFile = value;
        } else if (arg == "--static-workers" && value && ParseCount(value, 0, 2'000'000, n)) {
            options.staticWorkers.push_back(static_cast<std::size_t>(n));
        } else if (arg == "--max-requests" && value && ParseCount(value, 1, 1'000'000'000, n)) {
            options.maxRequests = static_cast<std::size_t>(n);
        } else {
            std::fprintf(stderr, "sample-service: unknown or incomplete option %s\n%s", argv[i], kUsage);
            return 2;
        }
    }

    // Interrupts are taken by sigwait below rather than ending the process at once, so that the
    // service stops and its temporary certificate folder goes.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, kEndedSignal);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // before any thread starts, so all inherit it

    try {
        Device::SampleService service(options);
        std::printf("%d\n%s\n", service.Port(), service.CertificateFile().c_str());
        std::fflush(stdout);
        const pthread_t mainThread = pthread_self();
        std::thread ended([&] {
            service.Wait();
            pthread_kill(mainThread, kEndedSignal);
        });
        int received = 0;
        sigwait(&signals, &received);
        service.Stop();
        ended.join();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sample-service: %s\n", e.what());
        return 1;
    }
    return 0;
}
