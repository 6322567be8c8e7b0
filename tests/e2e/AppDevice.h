// The pool monitor on an in-process simulated device, as the end-to-end tests drive it: the
// device's set-up, the application's controllers, and the front screen read by control id.
#pragma once

#include "device/Simulator.h"
#include "monitor/FlipsideViewController.h"
#include "monitor/MainViewController.h"
#include "platform/uikit/Inspection.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace E2e {

using UIKit::Inspection::ViewNode;

// The count labels' texts as the main screen's interface file sets them.
inline constexpr std::string_view RunningLabelFromInterfaceFile = "-";
inline constexpr std::string_view IdleLabelFromInterfaceFile = "-";
// The settings screen's interval controls as its interface file sets them.
inline constexpr float IntervalFromInterfaceFile = 15;
inline constexpr std::string_view IntervalLabelFromInterfaceFile = "15 min.";
inline constexpr float IntervalMaximum = 60;

// A new device in a temporary directory, en_US, with the sample service in this process.
Device::Simulator::Options WithSampleService();
// The same without any account service: every download fails to connect.
Device::Simulator::Options WithoutService();

// The application's main screen controller, through the delegate; none before launch.
std::shared_ptr<PoolMonitor::MainViewController> MainController();
// The settings controller that the main screen presents; none when it presents nothing.
std::shared_ptr<PoolMonitor::FlipsideViewController> PresentedSettings();

// The front screen's view with this interface-file id; none when it is not on the screen.
std::optional<ViewNode> Node(std::string_view id);
// The same view, or an empty one and a test failure when it is not on the screen.
ViewNode Control(std::string_view id);
// The label, button or text field's text of that view ("<no view>" when absent, "<nil>" for no text).
std::string TextOf(std::string_view id);
// The front screen's root view (id "root" in both interface files).
std::optional<ViewNode> FrontRoot();
// How many of the view's direct subviews are ad banners.
int BannersIn(const ViewNode& view);

// What the labels and the web view should show.
std::string RateText(std::string_view number);
std::string CountText(int count);
std::string NoKeyPage();
std::string FetchFailedPage();

// Console lines from the index on, and how often a line occurs.
std::vector<std::string> LinesFrom(const Device::Simulator& device, std::size_t from);
std::size_t Occurrences(const std::vector<std::string>& lines, std::string_view line);

// Stored settings as the tests set and read them behind the screen.
void PutDefault(std::string_view key, const Foundation::NSObjectRef& value);
Foundation::NSObjectRef Default(std::string_view key);
std::optional<std::string> DefaultText(std::string_view key);  // the entry's text form; none when absent

}  // namespace E2e
