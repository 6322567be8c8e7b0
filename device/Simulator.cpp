// The simulated device: its set-up, the user's actions on the front screen, and the command
// session that the pool-device program and scripted tests run.
#include "device/Simulator.h"

#include "device/Commands.h"
#include "device/ScreenText.h"
#include "device/sample-service/DocumentShape.h"
#include "device/sample-service/DeviceService.h"
#include "platform/base/Console.h"
#include "platform/foundation/AutoreleasePool.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/TextBridge.h"
#include "platform/keychain/Keychain.h"
#include "platform/locale/DeviceLocale.h"
#include "platform/net/HttpClient.h"
#include "platform/objc/Runtime.h"
#include "platform/uikit/Platform.h"

#include <atomic>
#include <chrono>
#include <sstream>
#include <system_error>

namespace Device {

namespace fs = std::filesystem;
namespace Inspection = UIKit::Inspection;
using Inspection::ViewNode;

namespace {

constexpr const char* LoopbackAddress = "127.0.0.1";
// The constructor accepts 0 to this; 0 means no port, and then no host is routed.
constexpr int HighestPort = 65535;
// An in-process sample service lasts as long as any interactive session.
constexpr std::chrono::hours SampleServiceLifetime{24 * 30};

// MainBundle looks for this name beside the running program and accepts it only when its
// Info.plist is present.
constexpr const char* BundleName = "PoolMonitor.app";
constexpr const char* BundlePropertyList = "Info.plist";
// mkdtemp replaces the six trailing X's in place with a unique suffix.
constexpr const char* TemporaryPattern = "pool-device-XXXXXX";

constexpr std::string_view ConsolePrefix = "console: ";
constexpr std::string_view ErrorPrefix = "error: ";
constexpr std::string_view EchoPrefix = "> ";
constexpr std::string_view DeviceLinePrefix = "device: ";
// RequireRunning throws this and Execute returns it both before any launch and after Quit.
constexpr std::string_view NotRunning = "the application is not running (launch it first; after quit it stays ended)";

// Only one device at a time: the UIKit hooks, routes and console sink are process-wide.
std::atomic<bool> g_deviceActive{false};
// A second launch in one process first has UIKit forget the first application.
bool g_launchedBefore = false;

// A found view and whether a user can reach it.
struct Found {
    const ViewNode* node = nullptr;
    // True when the node or any of its ancestors is hidden.
    bool hidden = false;
};

// The whole tree is searched depth-first, and the ids of visible views are collected for the error
// message. The first visible match wins; a hidden match is kept only until a visible view with the
// same id turns up, so a duplicate id resolves to the first reachable view.
void Find(const ViewNode& node, const std::string& id, bool hiddenAbove, Found& found, std::vector<std::string>& ids)
{
    bool hidden = hiddenAbove || node.hidden;
    if (!node.identifier.empty()) {
        if (!hidden) ids.push_back(node.identifier);
        if (node.identifier == id && (!found.node || (found.hidden && !hidden))) found = {&node, hidden};
    }
    for (const ViewNode& child : node.subviews) Find(child, id, hidden, found, ids);
}

// Entries are joined with ", ", and an empty list gives none, for the no-such-control message.
std::string Joined(const std::vector<std::string>& words)
{
    std::string out;
    for (const std::string& word : words) out += (out.empty() ? "" : ", ") + word;
    return out.empty() ? "none" : out;
}

// The front screen's view of a command's target, checked to be of the class the command needs.
class Target {
public:
    // The checks run in order: no screen, no such id, hidden, then wrong class. node_ points into
    // the snapshot held in screen_, so the node stays valid only as long as this Target does.
    Target(std::string_view verb, const std::string& id, const char* requiredClass)
    {
        screen_ = Inspection::FrontScreen();
        if (!screen_) throw CommandError(std::string(verb) + ": the application shows no screen");
        Found found;
        std::vector<std::string> ids;
        Find(*screen_, id, false, found, ids);
        if (!found.node)
            throw CommandError(std::string(verb) + ": no control '" + id + "' on the screen (its ids: " + Joined(ids) + ")");
        if (found.hidden) throw CommandError(std::string(verb) + ": '" + id + "' is hidden");
        node_ = found.node;
        ObjCRuntime::ClassHandle required = ObjCRuntime::GetClass(requiredClass);
        // The class test uses the native object's runtime class, so a node without a handle, or a
        // required class the runtime does not know, is refused as the wrong class.
        if (!node_->handle || !required || !ObjCRuntime::IsSubclassOf(ObjCRuntime::ClassOf(node_->handle), required))
            throw CommandError(std::string(verb) + ": '" + id + "' is a " + node_->className + ", not a " + requiredClass);
    }

    const ViewNode& Node() const { return *node_; }
    ObjCRuntime::Handle Handle() const { return node_->handle; }

private:
    std::optional<ViewNode> screen_;
    const ViewNode* node_ = nullptr;
};

// The user's actions on the front screen, inside an event that is already running.
void TapControl(const std::string& id) { Inspection::Tap(Target("tap", id, "UIControl").Handle()); }

void SelectSegment(const std::string& id, int index)
{
    Target target("select", id, "UISegmentedControl");
    int count = static_cast<int>(target.Node().segments.size());
    // -1 is accepted as no selection, so a three-segment control takes -1 to 2; 3 gets the error
    // naming 0 to 2.
    if (index < -1 || index >= count)
        throw CommandError("select: '" + id + "' has " + std::to_string(count) + " segments (0 to " +
                           std::to_string(count - 1) + ", or -1 for none); " + std::to_string(index) +
                           " is not one of them");
    Inspection::SelectSegment(target.Handle(), index);
}

// Text a command hands to the platform: a native string holds UTF-8 only, so other bytes are
// refused before anything changes.
void RequireUtf8(std::string_view verb, const std::string& text, std::string_view keeps)
{
    // An empty message means the text is valid UTF-8.
    std::string message = Foundation::NotUtf8Message("the text", text);
    if (message.empty()) return;
    throw CommandError(std::string(verb) + ": " + message + "; " + std::string(keeps));
}

void TypeInto(const std::string& id, const std::string& text)
{
    // The check runs before the target lookup, so the UTF-8 error is given even when the id does
    // not exist.
    RequireUtf8("type", text, "the field keeps its text");
    Inspection::TypeText(Target("type", id, "UITextField").Handle(), text);
}

void SlideTo(const std::string& id, float value) { Inspection::Slide(Target("slide", id, "UISlider").Handle(), value); }
void ToggleSwitch(const std::string& id) { Inspection::Toggle(Target("toggle", id, "UISwitch").Handle()); }

void DismissTop()
{
    // An empty alert stack is refused before the platform is asked to dismiss anything.
    if (Inspection::Alerts().empty()) throw CommandError("dismiss: no alert is showing");
    Inspection::DismissTopAlert();
}

fs::path NewTemporaryDirectory()
{
    // The pattern string doubles as mkdtemp's writable buffer, so afterwards it holds the created
    // directory's real name.
    std::string pattern = (fs::temp_directory_path() / TemporaryPattern).string();
    if (!mkdtemp(pattern.data()))
        throw Platform::PlatformError(Platform::ErrorKind::Runtime,
                                      "cannot make a temporary device directory in " + fs::temp_directory_path().string());
    return pattern;
}

std::string_view Trimmed(std::string_view line)
{
    // Leading spaces and tabs are dropped, and trailing spaces, tabs, CR and LF; "  tap ok\r\n"
    // gives "tap ok", and an all-blank line gives an empty view.
    std::size_t start = line.find_first_not_of(" \t");
    std::size_t end = line.find_last_not_of(" \t\r\n");
    return start == std::string_view::npos ? std::string_view() : line.substr(start, end - start + 1);
}

void WriteDefaults()
{
    // This runs as the after-event hook and again from Quit; a failed write is only reported on
    // the console, never thrown.
    if (!Foundation::NSUserDefaults::StandardUserDefaults()->Synchronize())
        Platform::Console::WriteLine("device: the user defaults could not be written out");
}

}  // namespace

CommandError::CommandError(const std::string& message) : PlatformError(Platform::ErrorKind::Runtime, message) {}

Simulator::Simulator(Options options) : options_(std::move(options))
{
    // The process-wide flag is claimed first. Every later failure goes through the catch below,
    // which undoes the hooks and releases the flag, so the next construction can try again.
    if (g_deviceActive.exchange(true))
        throw Platform::PlatformError(Platform::ErrorKind::Runtime, "one simulated device at a time: end the other first");
    try {
        // The sample service brings its own port and certificate, so giving either alongside it is
        // refused.
        if (options_.sampleService && (options_.servicePort != 0 || !options_.serviceCertificate.empty()))
            throw Platform::PlatformError(Platform::ErrorKind::Runtime,
                                          "choose either a service port or the in-process sample service, not both");
        if (options_.servicePort < 0 || options_.servicePort > HighestPort)
            throw Platform::PlatformError(Platform::ErrorKind::Runtime,
                                          "the service port " + std::to_string(options_.servicePort) + " is not 1 to 65535");

        fs::path root = options_.directory;
        // Without a given directory a temporary one is made and remembered in temporary_, which
        // the destructor removes.
        if (root.empty()) root = temporary_ = NewTemporaryDirectory();
        directory_ = std::make_unique<DeviceDirectory>(root);
        // Another device's directory is not touched, a fresh start least of all.
        if (!directory_->ClaimForThisProcess())
            throw Platform::PlatformError(Platform::ErrorKind::Runtime, directory_->InUseMessage());
        // The directory is cleared only after it is claimed, so another process's directory is
        // never wiped.
        if (options_.freshInstall) {
            directory_->Clear();
            Foundation::NSUserDefaults::ResetStandardForTesting();
        }
        if (options_.pasteboard) {
            // Non-UTF-8 text fails construction before the directory's pasteboard is written.
            RequireUtf8("pasteboard", *options_.pasteboard, "the pasteboard is left as it was");
            directory_->SetPasteboard(*options_.pasteboard);
        }
        if (options_.refuseUrls) directory_->SetRefuseUrls(*options_.refuseUrls);
        Platform::Keychain::SetDefaultFile(directory_->KeychainFile());
        if (!options_.locale.empty()) Platform::DeviceLocale::SetCurrentIdentifier(options_.locale);

        // Nothing leaves this machine: the service's host goes to the loopback service.
        // Its certificate is trusted as a test profile installed on the device would be.
        servicePort_ = options_.servicePort;
        fs::path certificate = options_.serviceCertificate;
        // The service's own port and certificate replace the options' values, which the check
        // above requires to be unset.
        if (options_.sampleService) {
            service_ = StartDeviceService(POOL_DEVICE_FIXTURES_DIR, SampleServiceLifetime);
            servicePort_ = service_->Port();
            certificate = service_->CertificateFile();
        }
        Platform::Net::SetLoopbackOnly(true);
        // The stats host is routed only for a positive port; with port 0 it gets no route.
        if (servicePort_ > 0)
            Platform::Net::RouteHost(std::string(Shape::kStatsScheme), std::string(Shape::kStatsHost),
                                     Shape::kStatsPort, LoopbackAddress, servicePort_);
        if (!certificate.empty()) Platform::Net::SetTrustedCertificates(certificate);

        UIKit::Device::SetMainBundlePath(options_.bundle.empty() ? MainBundle() : options_.bundle);
        // The service callbacks capture this raw pointer; the destructor clears them in ResetHooks
        // before directory_ is destroyed with the object.
        DeviceDirectory* directory = directory_.get();
        UIKit::Device::SystemServices services;
        services.openUrl = [directory](const std::string& url) { return directory->OpenUrl(url); };
        services.readPasteboard = [directory] { return directory->Pasteboard(); };
        services.writePasteboard = [directory](const std::optional<std::string>& text) { directory->SetPasteboard(text); };
        UIKit::Device::SetSystemServices(std::move(services));
        UIKit::Device::SetAfterEventHook(&WriteDefaults);
        // There is no event source until Run installs one.
        UIKit::Device::SetEventSource(nullptr);

        // The previous sink is kept so the destructor can restore it; this sink records every
        // console line and may also echo it to the session output.
        previousSink_ = Platform::Console::SetSink([this](std::string_view line) { ConsoleLine(line); });
    } catch (...) {
        ResetHooks();
        g_deviceActive = false;
        throw;
    }
}

Simulator::~Simulator()
{
    try {
        // Quit's failure is reported on the console instead of thrown, because it happens in a
        // destructor.
        if (running_) Quit();
    } catch (const std::exception& e) {
        Platform::Console::WriteLine(std::string("device: ending the application failed: ") + Platform::MessageOf(e));
    }
    // The sink goes back first, then the hooks, the service and the temporary directory (errors
    // ignored); the device flag is released last.
    Platform::Console::SetSink(std::move(previousSink_));
    ResetHooks();
    if (service_) service_->Stop();
    service_.reset();
    if (!temporary_.empty()) {
        std::error_code ignored;
        fs::remove_all(temporary_, ignored);
    }
    g_deviceActive = false;
}

// Everything the constructor set goes back, so that the next device in this process starts as
// the first did.
void Simulator::ResetHooks()
{
    // This undoes everything the constructor installs except the console sink, which the
    // destructor restores on its own.
    UIKit::Device::SetEventSource(nullptr);
    UIKit::Device::SetAfterEventHook(nullptr);
    UIKit::Device::SetSystemServices({});
    UIKit::Device::SetMainBundlePath({});
    Platform::Keychain::SetDefaultFile({});
    Platform::Net::ClearRoutes();
    Platform::Net::SetTrustedCertificates({});
    Platform::Net::SetLoopbackOnly(false);
    Platform::DeviceLocale::SetCurrentIdentifier({});
}

fs::path Simulator::MainBundle()
{
    std::error_code error;
    // Any error reading /proc/self/exe or checking for Info.plist falls back to the build's
    // resources directory.
    fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        fs::path beside = program.parent_path() / BundleName;
        if (fs::exists(beside / BundlePropertyList, error)) return beside;
    }
    return POOL_APP_RESOURCES_DIR;
}

void Simulator::Prepare(const ApplicationEntry& application)
{
    // A start is refused while the application is running. From the second launch in this process
    // on, UIKit forgets the previous application before the classes are registered again.
    if (running_) throw CommandError("the application is running already");
    if (g_launchedBefore) UIKit::Device::ResetForTesting();
    g_launchedBefore = true;
    application.registerClasses();
}

// The application sees an unreadable keychain only as a key it cannot read or store; the
// device says once, at launch, what is wrong with the file and how the user gets past it.
void Simulator::ReportUnreadableKeychain()
{
    try {
        Platform::Keychain::Default().Check();
    } catch (const std::exception& e) {
        Platform::Console::WriteLine(std::string(DeviceLinePrefix) + Platform::MessageOf(e));
    }
}

void Simulator::Launch(const ApplicationEntry& application)
{
    Prepare(application);
    UIKit::Device::SetEventSource(nullptr);
    ReportUnreadableKeychain();
    // running_ is set before main and stays set after main returns, so later actions and Execute
    // work; only an exception from main clears it.
    running_ = true;
    try {
        application.main(options_.arguments);
    } catch (...) {
        running_ = false;
        throw;
    }
}

// Each command line becomes one UIKit event, until the source runs dry or a quit command comes.
// consoleOut_ points at out for the whole session so console lines are echoed there, and every
// exit path clears it.
void Simulator::Run(const ApplicationEntry& application, LineSource next, std::ostream& out, bool echo)
{
    Prepare(application);
    {
        std::lock_guard lock(consoleMutex_);
        consoleOut_ = &out;
    }
    UIKit::Device::SetEventSource([&]() -> std::optional<UIKit::Device::Event> {
        for (;;) {
            std::optional<std::string> line = next();
            if (!line) return std::nullopt;
            ParsedLine parsed = ParseCommand(*line);
            // Parse errors, and lines that parse to no command, are answered here and the next
            // line read, so they never become events.
            if (!parsed.error.empty()) {
                out << ErrorPrefix << parsed.error << std::endl;
                continue;
            }
            if (!parsed.command) continue;
            Command command = *parsed.command;
            // Echo commands are not echoed, since they print their own text.
            if (echo && command.kind != CommandKind::Echo) out << EchoPrefix << Trimmed(*line) << std::endl;
            // Quit yields no event, the same as the end of input.
            if (command.kind == CommandKind::Quit) return std::nullopt;
            // The command is captured by value because this loop's locals are gone before the
            // event runs.
            return UIKit::Device::Event([this, command, &out] { Perform(command, out); });
        }
    });
    ReportUnreadableKeychain();
    running_ = true;
    try {
        application.main(options_.arguments);
    } catch (...) {
        std::lock_guard lock(consoleMutex_);
        consoleOut_ = nullptr;
        running_ = false;
        throw;
    }
    // The event source is cleared before Quit so that no later event reads from next.
    UIKit::Device::SetEventSource(nullptr);
    {
        std::lock_guard lock(consoleMutex_);
        consoleOut_ = nullptr;
    }
    Quit();
}

void Simulator::RequireRunning() const
{
    if (!running_) throw CommandError(std::string(NotRunning));
}

template <class Action>
void Simulator::DeviceEvent(Action&& action)
{
    RequireRunning();
    UIKit::Device::RunEvent(std::forward<Action>(action));
}

void Simulator::Tap(const std::string& id) { DeviceEvent([&] { TapControl(id); }); }
void Simulator::Select(const std::string& id, int index) { DeviceEvent([&] { SelectSegment(id, index); }); }
void Simulator::Type(const std::string& id, const std::string& text) { DeviceEvent([&] { TypeInto(id, text); }); }
void Simulator::Slide(const std::string& id, float value) { DeviceEvent([&] { SlideTo(id, value); }); }
void Simulator::Toggle(const std::string& id) { DeviceEvent([&] { ToggleSwitch(id); }); }
void Simulator::DismissAlert() { DeviceEvent([] { DismissTop(); }); }
void Simulator::MemoryWarning() { DeviceEvent([] { Inspection::MemoryWarning(); }); }
void Simulator::Background() { DeviceEvent([] { Inspection::EnterBackground(); }); }
void Simulator::Foreground() { DeviceEvent([] { Inspection::BecomeActive(); }); }

void Simulator::SetPasteboard(const std::optional<std::string>& text)
{
    // A null text is passed on without the UTF-8 check.
    if (text) RequireUtf8("paste-board", *text, "the pasteboard keeps what it held");
    directory_->SetPasteboard(text);
}
std::optional<std::string> Simulator::Pasteboard() const { return directory_->Pasteboard(); }
void Simulator::SetRefuseUrls(bool refuse) { directory_->SetRefuseUrls(refuse); }
std::vector<std::string> Simulator::OpenedUrls() const { return directory_->OpenedUrls(); }

std::string Simulator::Render() const
{
    // The pool releases native objects made while the screen is inspected before the text is
    // returned.
    Foundation::AutoreleasePool pool;
    return RenderScreen(Inspection::FrontScreen(), Inspection::Alerts());
}

std::string Simulator::Html() const
{
    Foundation::SharedTextRef page = HtmlPage();
    // A web view without a page gives an empty string; no screen or no web view throws from
    // HtmlPage.
    return page ? page->Text() : std::string();
}

// Children are pushed onto the stack in reverse, so the first subview is visited first, the same
// order Render uses. Hidden views are not skipped, and the first web view found is returned even
// when its page is null.
Foundation::SharedTextRef Simulator::HtmlPage() const
{
    Foundation::AutoreleasePool pool;
    std::optional<ViewNode> screen = Inspection::FrontScreen();
    if (!screen) throw CommandError("html: the application shows no screen");
    std::vector<const ViewNode*> pending{&*screen};
    while (!pending.empty()) {
        const ViewNode* node = pending.back();
        pending.pop_back();
        if (DrawnClass(*node) == "UIWebView") return node->html;
        for (auto child = node->subviews.rbegin(); child != node->subviews.rend(); ++child) pending.push_back(&*child);
    }
    throw CommandError("html: the screen has no web view");
}

std::vector<Inspection::Alert> Simulator::Alerts() const
{
    Foundation::AutoreleasePool pool;
    return Inspection::Alerts();
}

std::vector<std::string> Simulator::ConsoleLines() const
{
    // A copy is returned under the lock, so the caller never sees the list mid-append.
    std::lock_guard lock(consoleMutex_);
    return console_;
}

void Simulator::ConsoleLine(std::string_view line)
{
    // The same mutex guards consoleOut_ and printConsole_, so the echo target cannot change
    // between the check and the write.
    std::lock_guard lock(consoleMutex_);
    console_.emplace_back(line);
    if (consoleOut_ && printConsole_) *consoleOut_ << ConsolePrefix << line << std::endl;
}

void Simulator::Perform(const Command& command, std::ostream& out)
{
    // Only CommandError is caught and written as an error line, so the session carries on; any
    // other exception leaves Perform.
    try {
        switch (command.kind) {
        case CommandKind::Tap: TapControl(command.target); break;
        case CommandKind::Select: SelectSegment(command.target, command.index); break;
        // A type command without text types an empty string.
        case CommandKind::Type: TypeInto(command.target, command.text.value_or("")); break;
        case CommandKind::Pasteboard: SetPasteboard(command.text); break;
        case CommandKind::Slide: SlideTo(command.target, command.value); break;
        case CommandKind::Toggle: ToggleSwitch(command.target); break;
        case CommandKind::Dismiss: DismissTop(); break;
        case CommandKind::MemoryWarning: Inspection::MemoryWarning(); break;
        case CommandKind::Background: Inspection::EnterBackground(); break;
        case CommandKind::Foreground: Inspection::BecomeActive(); break;
        // The screen is streamed to out, so a long page is never held as one string.
        case CommandKind::Show: RenderScreen(Inspection::FrontScreen(), Inspection::Alerts(), out); break;
        case CommandKind::Html: {
            Foundation::SharedTextRef page = HtmlPage();
            if (page) out << page->Text();
            // A line break follows the page, or stands alone when the page is null.
            out << "\n";
            break;
        }
        case CommandKind::Console: {
            std::lock_guard lock(consoleMutex_);
            // Set under the mutex because ConsoleLine reads it.
            printConsole_ = command.on;
            break;
        }
        case CommandKind::RefuseUrls: directory_->SetRefuseUrls(command.on); break;
        case CommandKind::Echo: out << command.text.value_or("") << "\n"; break;
        case CommandKind::Quit: break;  // the session ends it before it becomes an event
        }
    } catch (const CommandError& e) {
        out << ErrorPrefix << Platform::MessageOf(e) << "\n";
    }
    // Flushing after each reply lets a reader of the session see the answer at once.
    out.flush();
}

std::string Simulator::Execute(std::string_view line)
{
    std::ostringstream out;
    ParsedLine parsed = ParseCommand(line);
    // Parse errors are answered before the running check, and a line with no command gives an
    // empty reply even when nothing runs.
    if (!parsed.error.empty()) return std::string(ErrorPrefix) + parsed.error + "\n";
    if (!parsed.command) return {};
    if (!running_) return std::string(ErrorPrefix) + std::string(NotRunning) + "\n";
    if (parsed.command->kind == CommandKind::Quit) {
        // Quit ends the application directly instead of running as an event.
        Quit();
        return {};
    }
    {
        std::lock_guard lock(consoleMutex_);
        // Console lines written during the event land in this reply.
        consoleOut_ = &out;
    }
    try {
        UIKit::Device::RunEvent([&] { Perform(*parsed.command, out); });
    } catch (...) {
        std::lock_guard lock(consoleMutex_);
        consoleOut_ = nullptr;
        throw;
    }
    std::lock_guard lock(consoleMutex_);
    consoleOut_ = nullptr;
    return out.str();
}

void Simulator::Quit()
{
    // A second call returns at once.
    if (!running_) return;
    // running_ is cleared before the defaults are saved and UIKit is reset, so the device counts
    // as ended even if either step throws.
    running_ = false;
    WriteDefaults();
    UIKit::Device::ResetForTesting();
}

}  // namespace Device
