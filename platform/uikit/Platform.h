// What the simulated device supplies to the UIKit stand-in: the main bundle, the event
// source of the run loop, and the system services behind the pasteboard and the browser.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace UIKit::Device {

// The directory holding the application's property list (Info.plist) and interface files.
void SetMainBundlePath(const std::filesystem::path& path);
std::filesystem::path MainBundlePath();

// The run loop pulls events from here, one at a time, each run inside its own autorelease
// pool on the UI thread (UIThread.h). No event (nullopt) ends the loop and UIApplicationMain
// returns; in-process tests then send events with RunEvent, on the same thread.
using Event = std::function<void()>;
void SetEventSource(std::function<std::optional<Event>()> source);
// Runs one event as the run loop does (pool, then the after-event hook).
void RunEvent(const Event& event);
// Called after every event (the device writes its user defaults out here).
void SetAfterEventHook(std::function<void()> hook);

struct SystemServices {
    // Hands a URL to the system browser; false when the system refuses it.
    std::function<bool(const std::string& url)> openUrl;
    std::function<std::optional<std::string>()> readPasteboard;
    std::function<void(const std::optional<std::string>&)> writePasteboard;
};
// Replaces the services; the defaults keep everything in memory and accept every URL.
void SetSystemServices(SystemServices services);

// Screen geometry: a 320 by 480 point screen with a 20 point status bar.
struct ScreenGeometry {
    float width = 320;
    float height = 480;
    float statusBarHeight = 20;
};
void SetScreenGeometry(ScreenGeometry geometry);

// Forgets the application, its windows, alerts and controllers: a process-wide reset for
// in-process tests that launch the application more than once.
void ResetForTesting();

}  // namespace UIKit::Device
