// Reaching the pool monitor's controllers and front screen on the in-process device.
#include "tests/e2e/AppDevice.h"

#include "monitor/AppDelegate.h"
#include "monitor/RefreshTexts.h"
#include "monitor/StatsPages.h"
#include "platform/adsdk/AdSdkInspection.h"
#include "platform/foundation/AutoreleasePool.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIApplication.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace E2e {

namespace {

// Depth-first search in preorder: the node itself is checked before its subviews, and subviews in
// order, so when several views share an id the first one met wins; nullptr when none matches.
const ViewNode* Find(const ViewNode& node, std::string_view id)
{
    if (node.identifier == id) return &node;
    for (const ViewNode& child : node.subviews)
        if (const ViewNode* found = Find(child, id)) return found;
    return nullptr;
}

}  // namespace

Device::Simulator::Options WithSampleService()
{
    Device::Simulator::Options options;
    options.sampleService = true;
    // Both option sets fix the locale to en_US, so the rate's decimal separator in the expected
    // texts stays stable; WithoutService differs only in not setting sampleService.
    options.locale = "en_US";
    return options;
}

Device::Simulator::Options WithoutService()
{
    Device::Simulator::Options options;
    options.locale = "en_US";
    return options;
}

std::shared_ptr<PoolMonitor::MainViewController> MainController()
{
    auto application = UIKit::UIApplication::SharedApplication();
    // Before launch there is no application, and a delegate of another class also yields none.
    if (!application) return nullptr;
    auto delegate = ObjCRuntime::TryCast<PoolMonitor::AppDelegate>(application->Delegate());
    return delegate ? delegate->GetMainViewController() : nullptr;
}

std::shared_ptr<PoolMonitor::FlipsideViewController> PresentedSettings()
{
    auto main = MainController();
    if (!main) return nullptr;
    // The cast gives null both when nothing is presented and when the presented controller is of
    // another class.
    return std::dynamic_pointer_cast<PoolMonitor::FlipsideViewController>(main->ModalViewController());
}

std::optional<ViewNode> Node(std::string_view id)
{
    Foundation::AutoreleasePool pool;
    std::optional<ViewNode> screen = UIKit::Inspection::FrontScreen();
    if (!screen) return std::nullopt;
    // found points into the local snapshot, so the node is copied out before screen is destroyed
    // on return.
    const ViewNode* found = Find(*screen, id);
    if (!found) return std::nullopt;
    return *found;
}

ViewNode Control(std::string_view id)
{
    std::optional<ViewNode> node = Node(id);
    if (!node) {
        ADD_FAILURE() << "no view '" << id << "' on the front screen";
        // ADD_FAILURE does not stop the test, so an empty default node is returned for the caller
        // to keep going with.
        return {};
    }
    return *node;
}

std::string TextOf(std::string_view id)
{
    std::optional<ViewNode> node = Node(id);
    // Keeps an absent view apart from a view that has no text.
    if (!node) return "<no view>";
    return node->text.value_or("<nil>");
}

std::optional<ViewNode> FrontRoot() { return Node("root"); }

int BannersIn(const ViewNode& view)
{
    int banners = 0;
    // Only direct children are counted; a banner nested deeper is not.
    for (const ViewNode& child : view.subviews) banners += AdSdk::Inspection::Banner(child.handle) ? 1 : 0;
    return banners;
}

std::string RateText(std::string_view number) { return std::string(number) + std::string(PoolMonitor::RateSuffix); }

std::string CountText(int count)
{
    std::string text(PoolMonitor::CountFormat);
    // Only the first "{0}" is replaced, by plain decimal digits from std::to_string with no
    // grouping: a count of 1694 gives "1694" in any locale.
    return text.replace(text.find("{0}"), 3, std::to_string(count));
}

std::string NoKeyPage() { return PoolMonitor::FillTemplate(PoolMonitor::NoKeyMessage); }
std::string FetchFailedPage() { return PoolMonitor::FillTemplate(PoolMonitor::FetchFailedMessage); }

std::vector<std::string> LinesFrom(const Device::Simulator& device, std::size_t from)
{
    std::vector<std::string> lines = device.ConsoleLines();
    // A start at or past the end, such as 3 with three lines, gives an empty list rather than an
    // iterator beyond end().
    if (from >= lines.size()) return {};
    return {lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end()};
}

std::size_t Occurrences(const std::vector<std::string>& lines, std::string_view line)
{
    // Counts whole lines that are exactly equal, not lines that merely contain the text.
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

void PutDefault(std::string_view key, const Foundation::NSObjectRef& value)
{
    Foundation::NSUserDefaults::StandardUserDefaults()->SetObjectForKey(value, key);
}

Foundation::NSObjectRef Default(std::string_view key)
{
    return Foundation::NSUserDefaults::StandardUserDefaults()->ObjectForKey(key);
}

std::optional<std::string> DefaultText(std::string_view key)
{
    Foundation::NSObjectRef value = Default(key);
    if (!value) return std::nullopt;
    // The order matters: strings are recognised by handle first, then numbers use their
    // StringValue, and any other object falls back to Description.
    if (Foundation::NSString::IsString(value->GetHandle())) return Foundation::NSString::TextFrom(value->GetHandle());
    if (auto number = std::dynamic_pointer_cast<Foundation::NSNumber>(value)) return number->StringValue();
    return value->Description();
}

}  // namespace E2e
