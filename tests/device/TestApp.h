// A small application of the device tests' own: one window of controls and a delegate that
// answers each of them with a console line, so a session can be checked without the pool monitor.
#pragma once

#include "device/Simulator.h"

#include <filesystem>

namespace DeviceTest {

// Registers the delegate class and runs UIApplicationMain on the test bundle.
Device::ApplicationEntry TestApplication();
std::filesystem::path TestBundle();

// The page the delegate loads into the web view at launch.
inline constexpr const char* TestPage =
    "<html><head><style>p{}</style></head><body><p>Two rows:</p>"
    "<table><tr><td>a</td><td>1</td></tr><tr><td>b</td><td>2</td></tr></table>"
    "<script>var hidden = 1;</script></body></html>";

}  // namespace DeviceTest
