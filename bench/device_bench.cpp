// The device where the user is: pool-device, driven command by command, against the sample service's
// own program, each a process apart from the suite and under its own heap settings (none of the
// suite's mallopt, and no GLIBC_TUNABLES).
#include "bench/BenchSupport.h"
#include "bench/ChildModes.h"
#include "bench/CurlPeer.h"
#include "bench/HtmlParsePeer.h"

#include "device/sample-service/DocumentShape.h"
#include "monitor/AccountDocument.h"
#include "monitor/StatsPages.h"
#include "platform/json/JsonReader.h"

#include <curl/curl.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace Shape = Device::Shape;
using Clock = std::chrono::steady_clock;

constexpr char kLoopback[] = "127.0.0.1";
constexpr char kKeyPrefix[] = "gen-";
constexpr char kTempPattern[] = "pool-bench-device-XXXXXX";
constexpr std::string_view kTunables = "GLIBC_TUNABLES=";
// The service ends by itself should the suite die before it ends the service.
constexpr char kServiceSeconds[] = "1800";
// What the device echoes before it carries out a command.
constexpr std::string_view kEchoPrefix = "> ";
// What starts a line the application writes to its console.
constexpr std::string_view kConsolePrefix = "console: ";
constexpr std::string_view kHighWaterField = "VmHWM:";
constexpr std::string_view kResidentField = "VmRSS:";
// The peak's session: refreshes and switches of the page after the launch.
constexpr int kPeakRefreshes = 3;
// The warm refreshes after a device's first, of which the best is taken.
constexpr int kWarmRefreshes = 3;
// The sizes the device is measured at: the last two are the table's, all four go into the plot.
constexpr std::int64_t kDeviceWorkerCounts[] = {1'000, 10'000, 100'000, 1'000'000};

// A program started by the suite, with its standard output (and, if asked, input) on pipes; its
// errors are dropped. Ended with SIGKILL and waited for, unless it ended before.
class Child {
public:
    Child(const std::vector<std::string>& arguments, bool withInput)
    {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry; ++entry)
            if (!std::string_view(*entry).starts_with(kTunables)) environment.emplace_back(*entry);
        std::vector<char*> argv, envp;
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);

        int out[2], in[2] = {-1, -1};
        if (pipe2(out, O_CLOEXEC) != 0 || (withInput && pipe2(in, O_CLOEXEC) != 0))
            throw std::runtime_error("cannot make a pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        if (withInput) posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        output_ = out[0];
        if (withInput) {
            close(in[0]);
            input_ = in[1];
        }
        if (spawned != 0) {
            pid_ = -1;
            Close();
            throw std::runtime_error("cannot start " + arguments[0] + ": " + std::strerror(spawned));
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child()
    {
        Close();
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            Wait();
        }
    }

    pid_t Pid() const { return pid_; }

    void Write(std::string_view text)
    {
        while (!text.empty()) {
            const ssize_t put = write(input_, text.data(), text.size());
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) throw std::runtime_error("the device stopped reading its commands");
            text.remove_prefix(static_cast<std::size_t>(put));
        }
    }

    // The next line of its output; throws at its end.
    std::string ReadLine()
    {
        for (;;) {
            const std::size_t end = buffer_.find('\n', start_);
            if (end != std::string::npos) {
                std::string line = buffer_.substr(start_, end - start_);
                start_ = end + 1;
                return line;
            }
            buffer_.erase(0, start_);
            start_ = 0;
            ReadMore();
        }
    }

    // Reads past the next line that is `line`, keeping nothing of what comes before it, which may
    // be a page of a hundred megabytes on one line; gives the number of bytes passed over. The
    // output is taken to stand at the start of a line.
    std::size_t SkipPast(std::string_view line)
    {
        std::string wanted(1, '\n');
        (wanted += line) += '\n';
        std::size_t skipped = 0;
        for (;;) {
            const std::string_view data(buffer_.data() + start_, buffer_.size() - start_);
            if (skipped == 0 && data.starts_with(wanted.substr(1))) {
                start_ += wanted.size() - 1;
                return 0;
            }
            if (const std::size_t at = data.find(wanted); at != std::string_view::npos) {
                start_ += at + wanted.size();
                return skipped + at + 1;
            }
            // Kept: what could be the start of the wanted line.
            const std::size_t keep = std::min(data.size(), wanted.size() - 1);
            skipped += data.size() - keep;
            buffer_.erase(0, buffer_.size() - keep);
            start_ = 0;
            ReadMore();
        }
    }

    // Closes its input and waits for it to end; its exit status, -1 if it did not exit.
    int Wait()
    {
        if (input_ >= 0) close(input_);
        input_ = -1;
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    // Appends the next piece of its output to the buffer; throws at its end.
    void ReadMore()
    {
        char chunk[1 << 16];
        ssize_t got;
        do {
            got = read(output_, chunk, sizeof chunk);
        } while (got < 0 && errno == EINTR);
        if (got <= 0) throw std::runtime_error("the program ended its output early");
        buffer_.append(chunk, static_cast<std::size_t>(got));
    }

    void Close()
    {
        if (input_ >= 0) close(input_);
        if (output_ >= 0) close(output_);
        input_ = output_ = -1;
    }

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string buffer_;
    std::size_t start_ = 0;
};

// The sample service's own program, started once for the run, and libcurl's route to it.
class ServiceProcess {
public:
    static ServiceProcess& Get()
    {
        static ServiceProcess service;
        return service;
    }
    int Port() const { return port_; }
    const std::string& Certificate() const { return certificate_; }
    curl_slist* ConnectTo() const { return connectTo_.get(); }
    const std::string& Route() const { return route_; }
    const fs::path& Folder() const { return folder_; }

    ~ServiceProcess()
    {
        process_.reset();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

private:
    // Every size's document is made once, before the service listens, and served from memory:
    // generated for each request, it would sit on both sides of every ratio.
    static std::vector<std::string> ServiceArguments()
    {
        std::vector<std::string> arguments{POOL_SAMPLE_SERVICE_PROGRAM, "--max-seconds", kServiceSeconds};
        for (std::int64_t n : kDeviceWorkerCounts) {
            arguments.emplace_back("--static-workers");
            arguments.push_back(std::to_string(n));
        }
        return arguments;
    }

    ServiceProcess() : folder_(Bench::MakeTemporaryFolder(kTempPattern))
    {
        // A child that ends early must fail its benchmark, not end the suite with SIGPIPE.
        signal(SIGPIPE, SIG_IGN);
        process_ = std::make_unique<Child>(
            ServiceArguments(), false);
        port_ = std::stoi(process_->ReadLine());
        certificate_ = process_->ReadLine();
        curl_global_init(CURL_GLOBAL_DEFAULT);
        route_ = std::string(Shape::kStatsHost) + ":" + std::to_string(Shape::kStatsPort) + ":" + kLoopback + ":" +
                 std::to_string(port_);
        connectTo_.reset(curl_slist_append(nullptr, route_.c_str()));
    }

    struct ListFree {
        void operator()(curl_slist* list) const { curl_slist_free_all(list); }
    };
    fs::path folder_;
    std::unique_ptr<Child> process_;
    int port_ = 0;
    std::string certificate_;
    std::string route_;
    std::unique_ptr<curl_slist, ListFree> connectTo_;
};

std::string CurlGet(const std::string& url)
{
    const ServiceProcess& service = ServiceProcess::Get();
    return Bench::CurlFetch(url, service.ConnectTo(), service.Certificate());
}

// pool-device on a fresh device of its own, talking to the service, with the account's key stored
// through the settings screen as a user stores it. Commands go in one at a time.
class DeviceSession {
public:
    explicit DeviceSession(std::size_t workers)
    {
        const ServiceProcess& service = ServiceProcess::Get();
        const fs::path directory = service.Folder() / ("device-" + std::to_string(workers) + "-" + std::to_string(++made_));
        device_ = std::make_unique<Child>(
            std::vector<std::string>{POOL_DEVICE_PROGRAM, "--fresh", "--device", directory.string(), "--service-port",
                                     std::to_string(service.Port()), "--service-certificate", service.Certificate()},
            true);
        Run("tap infoButton");
        Run("type apiKey " + std::string(kKeyPrefix) + std::to_string(workers));
        Run("tap doneButton");
    }
    ~DeviceSession()
    {
        if (!device_) return;
        try {
            device_->Write("quit\n");
            device_->Wait();
        } catch (const std::exception&) {
        }
    }

    // Carries out one command and gives its seconds, from the device's echo of it (when it starts
    // on it) to the line of a mark that follows it (when it is done), with the lines between.
    double Run(const std::string& command, std::vector<std::string>* lines = nullptr)
    {
        const std::string mark = Start(command);
        const auto start = Clock::now();
        for (std::string line; (line = device_->ReadLine()) != mark;)
            if (lines) lines->push_back(std::move(line));
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    // Carries out a command whose output may be long, timed as Run times it, without keeping its
    // output; gives the seconds and the bytes it wrote.
    std::pair<double, std::size_t> RunLong(const std::string& command)
    {
        const std::string mark = Start(command);
        const auto start = Clock::now();
        const std::size_t bytes = device_->SkipPast(mark);
        return {std::chrono::duration<double>(Clock::now() - start).count(), bytes};
    }

    // Starts the peak resident set anew from the resident set now (Linux's clear_refs).
    void ResetPeak() const
    {
        std::ofstream("/proc/" + std::to_string(device_->Pid()) + "/clear_refs") << "5";
    }

    // Taps refresh and gives its seconds; throws when the refresh failed, which the application
    // tells on its console (a success says nothing there).
    double Refresh()
    {
        std::vector<std::string> lines;
        const double seconds = Run("tap refreshButton", &lines);
        for (const std::string& line : lines)
            if (line.starts_with(kConsolePrefix)) throw std::runtime_error("the device's refresh failed: " + line);
        return seconds;
    }

    // The device process's peak resident set so far, in bytes.
    double PeakBytes() const { return StatusBytes(kHighWaterField); }
    // Its resident set now, in bytes.
    double ResidentBytes() const { return StatusBytes(kResidentField); }

private:
    // Sends the command and a mark after it, and reads up to the device's echo of the command;
    // gives the mark, whose line says that the command is done.
    std::string Start(const std::string& command)
    {
        std::string mark = "bench-mark-" + std::to_string(++marks_);
        device_->Write(command + "\necho " + mark + "\n");
        const std::string echo = std::string(kEchoPrefix) + command;
        while (device_->ReadLine() != echo) {
        }
        return mark;
    }

    double StatusBytes(std::string_view field) const
    {
        std::ifstream status("/proc/" + std::to_string(device_->Pid()) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with(field)) return std::atof(line.c_str() + field.size()) * 1024;
        throw std::runtime_error("the device's " + std::string(field) + " could not be read");
    }

    std::unique_ptr<Child> device_;
    int marks_ = 0;
    static inline int made_ = 0;
};

using Bench::SameDocument;

// One session per size for the whole run, so that repetitions reuse the launched device.
DeviceSession& SessionFor(std::size_t workers)
{
    static std::map<std::size_t, std::unique_ptr<DeviceSession>> sessions;
    auto& session = sessions[workers];
    if (!session) session = std::make_unique<DeviceSession>(workers);
    return *session;
}

// One fetch of the document by libcurl in the suite's process, timed.
// libcurl fetching the URL `count` times in a process of its own, under glibc's defaults as the
// device runs: the seconds of each fetch, the first paying what a process's first fetch pays.
std::vector<double> CurlInItsOwnProcess(const std::string& url, std::size_t bytes, int count)
{
    const ServiceProcess& service = ServiceProcess::Get();
    Bench::ChildOptions options;
    options.captureOutput = true;
    const Bench::ChildResult child = Bench::RunProcess(
        {Bench::SelfPath(), std::string(Bench::kCurlChildOption), service.Route(), service.Certificate(), url,
         std::to_string(count)},
        options);
    if (child.status != 0) throw std::runtime_error("the curl peer's process failed");
    std::vector<double> seconds;
    std::istringstream lines(child.output);
    double fetch = 0;
    std::size_t size = 0;
    while (lines >> fetch >> size) {
        if (size != bytes) throw std::runtime_error("the curl peer's process fetched another document");
        seconds.push_back(fetch);
    }
    if (seconds.size() != static_cast<std::size_t>(count)) throw std::runtime_error("the curl peer's process said too little");
    return seconds;
}

// The refresh button on a newly launched device (the launch excluded), its first refresh and
// then its warm ones, against libcurl fetching the same document in a process of its own, its
// first fetch and then its warm ones; then the
// page chooser switched to the summary and back, each switch timed. A repetition launches a
// device of its own, so that each has a first refresh. The benchmark's own time is the best
// warm refresh.
void DeviceRefresh(benchmark::State& state)
{
    Bench::Guarded(state, [&] {
        const std::size_t workers = static_cast<std::size_t>(state.range(0));
        const std::string url = PoolMonitor::StatsUrl(kKeyPrefix + std::to_string(workers));
        if (!SameDocument(state, CurlGet(url), workers)) return;

        const std::size_t bytes = Bench::AccountText(workers).size();
        double first = 0, warm = 0, curlFirst = 0, curl = 0, switches = 0;
        for (auto _ : state) {
            const std::vector<double> peer = CurlInItsOwnProcess(url, bytes, 1 + kWarmRefreshes);
            DeviceSession device(workers);
            const double firstRefresh = device.Refresh();
            double bestWarm = std::numeric_limits<double>::infinity();
            for (int i = 0; i < kWarmRefreshes; ++i) bestWarm = std::min(bestWarm, device.Refresh());
            switches += device.Run("select chooser 1") + device.Run("select chooser 0");
            first += firstRefresh;
            warm += bestWarm;
            curlFirst += peer.front();
            curl += *std::min_element(peer.begin() + 1, peer.end());
            state.SetIterationTime(bestWarm);
        }
        const double n = static_cast<double>(state.iterations());
        state.counters["first_ms"] = first / n * 1e3;
        state.counters["device_ms"] = warm / n * 1e3;
        state.counters["curl_first_ms"] = curlFirst / n * 1e3;
        state.counters["curl_ms"] = curl / n * 1e3;
        state.counters["switch_ms"] = switches / (2 * n) * 1e3;
        state.counters["first_per_curl"] = first / curlFirst;
        state.counters["device_per_curl"] = warm / curl;
        state.counters["switch_per_refresh"] = switches / 2 / warm;
        Bench::ReportPerWorker(state, workers, Bench::AccountText(workers).size());
    });
}

// The peak resident set of a device of its own: launched with the key stored, refreshed a few
// times, the page switched to the summary and back, and the peak read before it is switched off.
// The steady state's peak is that of the last refresh and the switches alone: the peak is set
// back to the resident set before them, which holds what the refreshes before have kept.
void DevicePeak(benchmark::State& state)
{
    Bench::Guarded(state, [&] {
        const std::size_t workers = static_cast<std::size_t>(state.range(0));
        double peak = 0, steadyPeak = 0, launched = 0;
        for (auto _ : state) {
            DeviceSession device(workers);
            // Launched, its first screen shown and the key stored, before any document.
            launched = device.ResidentBytes();
            const auto start = Clock::now();
            for (int i = 0; i + 1 < kPeakRefreshes; ++i) device.Refresh();
            const double before = device.PeakBytes();
            device.ResetPeak();
            device.Refresh();
            device.Run("select chooser 1");
            device.Run("select chooser 0");
            state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
            steadyPeak = device.PeakBytes();
            peak = std::max(before, steadyPeak);
        }
        const double document = static_cast<double>(Bench::AccountText(workers).size());
        state.counters["peak_bytes"] = peak;
        state.counters["document_bytes"] = document;
        state.counters["peak_per_document"] = peak / document;
        state.counters["steady_peak_bytes"] = steadyPeak;
        state.counters["steady_peak_per_document"] = steadyPeak / document;
        state.counters["launched_bytes"] = launched;
        state.counters["above_launch_per_document"] = (peak - launched) / document;
    });
}

// The web view's page rendered by the device: `show` (the screen as text, the workers page's text
// in it) and `html` (the page as it stands), each timed in turns with one bare libxml2 parse of the
// same page in the suite's process, and measured for what it adds to the device's resident set at
// its peak. The page is built here as the device builds it, and checked to be as long as the one
// `html` writes.
void DeviceRender(benchmark::State& state)
{
    Bench::Guarded(state, [&] {
        const std::size_t workers = static_cast<std::size_t>(state.range(0));
        DeviceSession& device = SessionFor(workers);
        // Once a size: the device's page after a refresh, and the same page built here.
        static std::map<std::size_t, std::string> pages;
        if (!pages.contains(workers)) {
            device.Refresh();
            PoolMonitor::AccountStats stats;
            PoolMonitor::ReadAccountStats(PoolMonitor::ParseAccountDocument(Bench::Body(Bench::AccountText(workers))),
                                          stats);
            pages[workers] = PoolMonitor::BuildWorkersPage(stats, Platform::NumberSymbols());
        }
        const std::string& page = pages[workers];

        enum Reader { kShow, kHtml, kParse, kReaders };
        double showAdds = 0, htmlAdds = 0;
        const std::vector<double> total = Bench::RunInTurns(state, kReaders, kShow, [&](std::size_t reader) {
            if (reader == kParse) return Bench::BareHtmlParse(page);
            device.ResetPeak();
            const double before = device.ResidentBytes();
            const auto [seconds, bytes] = device.RunLong(reader == kShow ? "show" : "html");
            double& adds = reader == kShow ? showAdds : htmlAdds;
            adds = std::max(adds, device.PeakBytes() - before);
            // `html` writes the page and a line break.
            if (reader == kHtml && bytes != page.size() + 1)
                throw std::runtime_error("the device's html wrote " + std::to_string(bytes) +
                                         " bytes, the suite's page and a line break are " +
                                         std::to_string(page.size() + 1));
            return seconds;
        });
        const double n = static_cast<double>(state.iterations());
        const double size = static_cast<double>(page.size());
        state.counters["show_per_parse"] = total[kShow] / total[kParse];
        state.counters["html_per_parse"] = total[kHtml] / total[kParse];
        state.counters["show_ms"] = total[kShow] / n * 1e3;
        state.counters["html_ms"] = total[kHtml] / n * 1e3;
        state.counters["parse_ms"] = total[kParse] / n * 1e3;
        state.counters["page_bytes"] = size;
        state.counters["show_adds_per_page"] = showAdds / size;
        state.counters["html_adds_per_page"] = htmlAdds / size;
    });
}

void DeviceShape(benchmark::internal::Benchmark* b)
{
    for (std::int64_t n : kDeviceWorkerCounts) b->Arg(n);
    b->Unit(benchmark::kMillisecond)->UseManualTime();
}

BENCHMARK(DeviceRefresh)->Apply(DeviceShape)->Apply([](auto* b) { Bench::Repeated(b->Iterations(1)); });
BENCHMARK(DeviceRender)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Apply([](auto* b) { Bench::Repeated(b->Iterations(1)); });
BENCHMARK(DevicePeak)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace
