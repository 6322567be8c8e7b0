// The simulated device as a C++ API: launch the application, act on its screen as a user
// would, read the screen back. The pool-device program and in-process tests both use it.
#pragma once

#include "device/DeviceDirectory.h"
#include "monitor/Application.h"
#include "platform/base/PlatformError.h"
#include "platform/foundation/TextBridge.h"
#include "platform/uikit/Inspection.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace Device {

class DeviceService;
struct Command;

// What the device runs: the application's class registration and its entry point.
struct ApplicationEntry {
    std::function<void()> registerClasses;
    std::function<void(const std::vector<std::string>&)> main;
};

// The pool monitor. Inline, so that only code that runs the pool monitor links it.
inline ApplicationEntry PoolMonitorEntry()
{
    return {&PoolMonitor::RegisterApplicationClasses, &PoolMonitor::Application::Main};
}

// A device command that cannot be carried out: no such control on the screen, a control of
// another kind, no alert to dismiss, the application not running. The session goes on.
class CommandError : public Platform::PlatformError {
public:
    explicit CommandError(const std::string& message);
};

class Simulator {
public:
    struct Options {
        // The device directory; empty: a new temporary one, removed with the simulator.
        std::filesystem::path directory;
        // Starts as a new installation: the user defaults emptied and the device's files removed.
        bool freshInstall = true;
        // The service's host (pool.test, https) goes to 127.0.0.1 at this port (the sample
        // service run apart), its certificate trusted when given...
        int servicePort = 0;
        std::filesystem::path serviceCertificate;
        // ...or to a sample service started in this process on a free port, and trusted.
        bool sampleService = false;
        // The device's locale (such as "de_DE"); empty: as the environment says.
        std::string locale;
        // The pasteboard's text at start; none: as the directory holds it.
        std::optional<std::string> pasteboard;
        // The refusal switch at start; none: as the directory holds it.
        std::optional<bool> refuseUrls;
        // The application's bundle; empty: the pool monitor's resources (MainBundle()).
        std::filesystem::path bundle;
        // The arguments the entry point receives.
        std::vector<std::string> arguments{"pool-device"};
    };

    // Sets up the device: directory, keychain, network, system services, console capture.
    // One simulator at a time per process; a directory that another process's device holds
    // is a PlatformError(Runtime) naming it, before anything in it is touched. Every setting
    // made here is undone by the destructor.
    explicit Simulator(Options options);
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // The pool monitor's bundle: PoolMonitor.app beside the running program when it holds an
    // Info.plist, else the resources in the source tree.
    static std::filesystem::path MainBundle();

    // Registers the application's classes, sets the UIKit device hooks and calls the entry
    // point with an event source that has no event, so UIApplicationMain returns once
    // launching has finished; the caller then drives the application. A keychain that cannot
    // be read is first reported in one console line of the device's own ("device: ...").
    void Launch() { Launch(PoolMonitorEntry()); }
    void Launch(const ApplicationEntry& application);

    // The application's own run loop fed with command lines: each line is read when the run
    // loop asks for its next event, and each command runs as one event. Mistakes and failed
    // commands print one "error:" line and the session goes on; it ends at quit or when
    // `next` has no more lines. With echo, each command is printed as "> command" first.
    using LineSource = std::function<std::optional<std::string>()>;
    void Run(const ApplicationEntry& application, LineSource next, std::ostream& out, bool echo);
    void Run(LineSource next, std::ostream& out, bool echo) { Run(PoolMonitorEntry(), std::move(next), out, echo); }

    // A user's actions, each one device event (an autorelease pool, then the user defaults
    // written out). Ids are the interface files' ids of views on the front screen.
    void Tap(const std::string& id);
    void Select(const std::string& id, int index);  // -1: no segment
    void Type(const std::string& id, const std::string& text);
    void Slide(const std::string& id, float value);
    void Toggle(const std::string& id);
    void DismissAlert();
    void MemoryWarning();
    void Background();
    void Foreground();  // applicationDidBecomeActive:

    // The system's side.
    void SetPasteboard(const std::optional<std::string>& text);
    std::optional<std::string> Pasteboard() const;
    void SetRefuseUrls(bool refuse);
    std::vector<std::string> OpenedUrls() const;

    // What the screen shows.
    std::string Render() const;  // the front screen and the alerts as text
    std::string Html() const;    // the web view's page as it stands; CommandError without a web view
    Foundation::SharedTextRef HtmlPage() const;  // the same, the web view's own buffer (null: no page)
    std::vector<UIKit::Inspection::Alert> Alerts() const;
    std::vector<std::string> ConsoleLines() const;  // every console line since the simulator began

    // One command line as a session runs it; gives what the session printed.
    std::string Execute(std::string_view line);

    // Writes the user defaults out and forgets the application (UIKit's reset for testing).
    void Quit();
    bool Running() const { return running_; }

    DeviceDirectory& Directory() { return *directory_; }
    int ServicePort() const { return servicePort_; }
    // The sample service started in this process, or null when it runs apart.
    const DeviceService* Service() const { return service_.get(); }

private:
    template <class Action>
    void DeviceEvent(Action&& action);
    void Prepare(const ApplicationEntry& application);
    void RequireRunning() const;
    // Carries out one parsed command inside the running event; a CommandError prints a line.
    void Perform(const Command& command, std::ostream& out);
    void ConsoleLine(std::string_view line);
    void ReportUnreadableKeychain();
    void ResetHooks();

    Options options_;
    std::filesystem::path temporary_;  // the directory made for this simulator, if any
    std::unique_ptr<DeviceDirectory> directory_;
    std::unique_ptr<DeviceService> service_;
    int servicePort_ = 0;
    bool running_ = false;

    mutable std::mutex consoleMutex_;
    std::vector<std::string> console_;
    std::ostream* consoleOut_ = nullptr;  // where console lines are printed during a session
    bool printConsole_ = true;
    std::function<void(std::string_view)> previousSink_;
};

}  // namespace Device
