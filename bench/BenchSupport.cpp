// The generated documents, the report helpers and the child processes that the benchmark files share.
#include "bench/BenchSupport.h"

#include "device/sample-service/AccountGenerator.h"

#include <simdjson.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string_view>

// The parent's environment, copied and filtered before it is handed to each child.
extern char** environ;

namespace Bench {

namespace {

// Variables with this prefix are dropped from the child's environment, so glibc tunables set for
// the benchmark do not change the child's allocator.
constexpr std::string_view kTunables = "GLIBC_TUNABLES=";
constexpr char kDevNull[] = "/dev/null";

}  // namespace

const std::string& AccountText(std::size_t workers)
{
    // The mutex guards the cache, so each worker count is generated once even when benchmarks run
    // concurrently.
    static std::mutex mutex;
    static std::map<std::size_t, std::string> cache;
    std::lock_guard lock(mutex);
    auto found = cache.find(workers);
    // Map nodes never move, so the returned reference stays valid after later insertions.
    if (found == cache.end()) found = cache.emplace(workers, Device::GenerateAccount(workers)).first;
    return found->second;
}

std::string Body(const std::string& text)
{
    std::string body;
    // Capacity is reserved before the copy, so the body keeps SIMDJSON_PADDING spare bytes past
    // its end for simdjson to read.
    body.reserve(text.size() + simdjson::SIMDJSON_PADDING);
    body = text;
    return body;
}

void ReportPerWorker(benchmark::State& state, std::size_t workers, std::size_t bytes)
{
    // Items count one per worker per iteration; for example, 10 iterations with 4 workers report
    // 40 items.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * workers));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["workers"] = static_cast<double>(workers);
    state.counters["bytes"] = static_cast<double>(bytes);
}

benchmark::internal::Benchmark* Repeated(benchmark::internal::Benchmark* b, int repetitions)
{
    // Only the aggregates are reported, with an extra "min" statistic across the repetitions.
    return b->Repetitions(repetitions)->ReportAggregatesOnly(true)->ComputeStatistics(
        "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

benchmark::internal::Benchmark* PerWorker(benchmark::internal::Benchmark* b, bool manualTime)
{
    // Registers one benchmark instance per entry of kWorkerCounts.
    for (std::int64_t n : kWorkerCounts) b->Arg(n);
    b->Unit(benchmark::kMillisecond)->MinTime(kMinSeconds);
    return Repeated(manualTime ? b->UseManualTime() : b->UseRealTime());
}

ChildResult RunProcess(const std::vector<std::string>& arguments, const ChildOptions& options)
{
    const bool captureOutput = options.captureOutput;
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry)
        if (!std::string_view(*entry).starts_with(kTunables)) environment.emplace_back(*entry);
    environment.insert(environment.end(), options.environment.begin(), options.environment.end());

    std::vector<char*> argv, envp;
    // posix_spawn takes non-const char pointers but does not write through them; the strings
    // outlive the call.
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    // O_CLOEXEC keeps both pipe ends out of the child; only the dup2 copy on stdout survives the
    // exec.
    if (captureOutput && pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (captureOutput) posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    else posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, kDevNull, O_WRONLY, 0);
    if (options.dropErrors) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, kDevNull, O_WRONLY, 0);

    // The clock starts before the spawn, so the measured seconds include process startup.
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    // argv[0] is used as the path without a PATH search, so it must name the executable itself.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end so that read sees end-of-file once the child exits.
    if (captureOutput) close(pipeFds[1]);
    if (spawned != 0) {
        if (captureOutput) close(pipeFds[0]);
        throw std::runtime_error("cannot start " + arguments[0] + ": " + std::strerror(spawned));
    }

    ChildResult result;
    if (captureOutput) {
        char buffer[1 << 16];
        for (;;) {
            // Reads until end-of-file; EINTR retries the read, and any other error ends the loop
            // with the output gathered so far.
            const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
            if (got > 0) result.output.append(buffer, static_cast<std::size_t>(got));
            else if (got == 0 || errno != EINTR) break;
        }
        close(pipeFds[0]);
    }
    int status = 0;
    // Retries on EINTR; the child's resource usage is filled into result.usage.
    while (wait4(pid, &status, 0, &result.usage) < 0 && errno == EINTR) {
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A child ended by a signal reports -1 instead of an exit code.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Resolves the running executable through Linux's /proc, so it works only where /proc is mounted.
std::string SelfPath() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

std::filesystem::path MakeTemporaryFolder(const char* pattern)
{
    std::string path = (std::filesystem::temp_directory_path() / pattern).string();
    // mkdtemp rewrites the trailing XXXXXX of the pattern in place, so the pattern must end with
    // them.
    if (!mkdtemp(path.data())) throw std::runtime_error("cannot make a temporary folder");
    return path;
}

}  // namespace Bench
