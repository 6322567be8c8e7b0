// The reliability tests' device session and the scans they run over what it showed and kept.
#include "tests/reliability/Session.h"

#include "monitor/AppDelegate.h"
#include "platform/uikit/Inspection.h"
#include "platform/uikit/UIApplication.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace Reliability {

namespace fs = std::filesystem;

namespace {

// The settings screen's line for its key field, as the device renders it.
constexpr std::string_view KeyFieldLine = "[apiKey] UITextField ";

// Drops each line whose text after its leading spaces begins with the key field's line, so the
// screens the session keeps can be searched for the key even though the settings screen shows it
// in that field; every other line is kept and ends in a newline.
std::string WithoutKeyField(const std::string& screen)
{
    std::istringstream lines(screen);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        std::size_t start = line.find_first_not_of(' ');
        // Indented lines match too: "    [apiKey] UITextField (10,72 230x31)" has start 4 and is
        // dropped, while an empty or all-space line gives npos and is kept.
        if (start != std::string::npos && std::string_view(line).substr(start).starts_with(KeyFieldLine)) continue;
        kept += line + "\n";
    }
    return kept;
}

// Walks the front screen's view tree depth first and answers true as soon as any view is named
// "apiKey"; with no front screen it answers false.
bool OnSettingsScreen()
{
    std::optional<UIKit::Inspection::ViewNode> screen = UIKit::Inspection::FrontScreen();
    if (!screen) return false;
    std::vector<const UIKit::Inspection::ViewNode*> pending{&*screen};
    while (!pending.empty()) {
        const UIKit::Inspection::ViewNode* node = pending.back();
        pending.pop_back();
        if (node->identifier == "apiKey") return true;
        for (const auto& child : node->subviews) pending.push_back(&child);
    }
    return false;
}

}  // namespace

Device::Simulator::Options SessionOptions()
{
    // The session writes into DeviceRoot(), the same directory that FilesHolding scans, with a
    // fresh install, the sample service and a fixed locale.
    Device::Simulator::Options options;
    options.directory = DeviceRoot();
    options.freshInstall = true;
    options.sampleService = true;
    options.locale = "en_US";
    return options;
}

// Passing false leaves the device unlaunched, so a test can first put state in place (such as a
// key in the user defaults) and then call Launch itself.
Session::Session(Device::Simulator::Options options, bool launch)
    : device_(std::make_unique<Device::Simulator>(std::move(options)))
{
    if (launch) Launch();
}

void Session::Launch()
{
    device_->Launch();
    Show();
}

void Session::StoreKey(const std::string& key)
{
    device_->Tap("infoButton");
    // An ASSERT inside this helper ends only StoreKey, not the test; the test goes on with
    // whatever screen is up.
    ASSERT_TRUE(OnSettingsScreen()) << "the settings screen did not come up";
    device_->Type("apiKey", key);
    // Shown here, the settings screen is kept with its key field line removed.
    Show();
    device_->Tap("doneButton");
    ASSERT_FALSE(OnSettingsScreen()) << "Done did not close the settings screen";
    Show();
}

void Session::Refresh()
{
    device_->Tap("refreshButton");
    Show();
}

std::string Session::Show()
{
    // Every alert still on screen is recorded again at each call, so one alert can appear several
    // times in Shown().
    for (const auto& alert : device_->Alerts())
        alertTexts_.push_back(alert.title + "\n" + alert.message + "\n" + alert.cancelButtonTitle);
    // With rendering off, nothing is rendered or kept, so a large document's page is never built
    // here.
    if (!rendering_) return {};
    std::string screen = device_->Render();
    Keep(screen);
    // The page HTML is kept only when the settings screen is not in front.
    if (!OnSettingsScreen()) screens_.push_back(device_->Html());
    return screen;
}

void Session::Keep(const std::string& screen) { screens_.push_back(WithoutKeyField(screen)); }

std::shared_ptr<PoolMonitor::MainViewController> Session::MainController() const
{
    auto application = UIKit::UIApplication::SharedApplication();
    if (!application) return nullptr;
    auto delegate = ObjCRuntime::TryCast<PoolMonitor::AppDelegate>(application->Delegate());
    return delegate ? delegate->GetMainViewController() : nullptr;
}

PoolMonitor::AccountStats Session::Stats() const
{
    auto controller = MainController();
    if (!controller) {
        ADD_FAILURE() << "the application has no main screen controller";
        return {};
    }
    return controller->CurrentStats();
}

std::vector<std::string> Session::ConsoleSince(std::size_t mark) const
{
    std::vector<std::string> lines = device_->ConsoleLines();
    // A mark past the end is clamped: with 3 lines and mark 5 the result is empty.
    return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(std::min(mark, lines.size())), lines.end());
}

std::vector<std::string> Session::Shown() const
{
    // Console lines come first, then alert texts, then kept screens and pages.
    std::vector<std::string> shown = device_->ConsoleLines();
    shown.insert(shown.end(), alertTexts_.begin(), alertTexts_.end());
    shown.insert(shown.end(), screens_.begin(), screens_.end());
    return shown;
}

std::vector<fs::path> FilesHolding(const fs::path& root, std::string_view text)
{
    std::vector<fs::path> found;
    // Each regular file under root is read whole in binary; paths come in the order the iterator
    // gives them.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.find(text) != std::string::npos) found.push_back(entry.path());
    }
    return found;
}

std::string Describe(const PoolMonitor::AccountStats& stats)
{
    std::ostringstream out;
    out << "{" << stats.SummaryValueA << ", " << stats.TotalRate << ", " << stats.SummaryValueB << ", ";
    if (!stats.Workers) {
        out << "no list}";
        return out.str();
    }
    out << stats.Workers->size() << " workers:";
    std::size_t shown = 0;
    for (const PoolMonitor::Worker& w : *stats.Workers) {
        // At most four workers are listed; the fifth adds " ..." and ends the list.
        if (++shown > 4) {
            out << " ...";
            break;
        }
        out << " [" << w.WorkerName << " " << w.IsRunning << " " << w.CounterA << " " << w.CounterB << "]";
    }
    out << "}";
    return out.str();
}

bool SameRecord(const PoolMonitor::AccountStats& a, const PoolMonitor::AccountStats& b)
{
    auto sameWorker = [](const PoolMonitor::Worker& x, const PoolMonitor::Worker& y) {
        return x.WorkerName == y.WorkerName && x.IsRunning == y.IsRunning && x.CounterA == y.CounterA &&
               x.CounterB == y.CounterB;
    };
    // The three summary values are compared with exact equality, and a missing list equals only
    // another missing list.
    if (a.SummaryValueA != b.SummaryValueA || a.TotalRate != b.TotalRate || a.SummaryValueB != b.SummaryValueB ||
        a.Workers.has_value() != b.Workers.has_value())
        return false;
    if (!a.Workers) return true;
    // Worker lists must have the same length and match in order.
    return std::equal(a.Workers->begin(), a.Workers->end(), b.Workers->begin(), b.Workers->end(), sameWorker);
}

}  // namespace Reliability
