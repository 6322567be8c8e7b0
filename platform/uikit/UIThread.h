// The UI thread: the stand-in and the application run on one thread, which nothing here makes
// safe for others by locking. The contract is checked instead: in builds with debug checks an
// entry point that must run on the UI thread stops the process when called from another.
#pragma once

// On in debug builds; a build can turn it on in any type (the sanitizer build does).
#ifndef POOL_DEBUG_CHECKS
#ifdef NDEBUG
#define POOL_DEBUG_CHECKS 0
#else
#define POOL_DEBUG_CHECKS 1
#endif
#endif

namespace UIKit::UIThread {

// Makes the calling thread the UI thread (UIApplicationMain does, before its first event).
void Record();
// True on the UI thread. Code that runs without a launch (tests, tools) has its first caller
// recorded as the UI thread.
bool IsCurrent();
// Writes which entry point ran off the UI thread to standard error and aborts.
[[noreturn]] void Fail(const char* entryPoint);
// Forgets the UI thread, for a process that launches the application more than once.
void Forget();

}  // namespace UIKit::UIThread

#if POOL_DEBUG_CHECKS
#define CHECK_ON_UI_THREAD() (::UIKit::UIThread::IsCurrent() ? (void)0 : ::UIKit::UIThread::Fail(__PRETTY_FUNCTION__))
#else
#define CHECK_ON_UI_THREAD() ((void)0)
#endif
