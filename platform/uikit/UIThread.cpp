// The recorded UI thread. The record itself is read from any thread, so it is atomic.
#include "platform/uikit/UIThread.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace UIKit::UIThread {
namespace {

std::atomic<std::thread::id> g_uiThread{};

}  // namespace

void Record() { g_uiThread.store(std::this_thread::get_id()); }

bool IsCurrent()
{
    const std::thread::id self = std::this_thread::get_id();
    std::thread::id recorded{};
    if (g_uiThread.compare_exchange_strong(recorded, self)) return true;
    return recorded == self;
}

void Fail(const char* entryPoint)
{
    std::fprintf(stderr, "%s was called off the UI thread; the application runs on one UI thread only\n",
                 entryPoint);
    std::fflush(stderr);
    std::abort();
}

void Forget() { g_uiThread.store(std::thread::id{}); }

}  // namespace UIKit::UIThread
