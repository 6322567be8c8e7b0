// Console lines go to standard error unless a sink captures them.
#include "platform/base/Console.h"

#include <cstdio>
#include <mutex>

namespace Platform::Console {
namespace {
std::mutex& SinkMutex() { static std::mutex m; return m; }
Sink& CurrentSink() { static Sink s; return s; }
}  // namespace

void WriteLine(std::string_view line)
{
    Sink sink;
    {
        std::lock_guard lock(SinkMutex());
        // The sink is copied under the lock and called outside it, so a sink may call SetSink or
        // WriteLine without deadlocking, and a concurrent SetSink cannot destroy it mid-call.
        sink = CurrentSink();
    }
    if (sink) {
        sink(line);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    // Flushed so each line shows at once.
    std::fflush(stderr);
}

Sink SetSink(Sink sink)
{
    std::lock_guard lock(SinkMutex());
    Sink previous = std::move(CurrentSink());
    CurrentSink() = std::move(sink);
    return previous;
}

}  // namespace Platform::Console
