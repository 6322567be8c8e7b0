// The application's way in: class registration, then the entry point.
#pragma once

#include "platform/objc/Registration.h"

#include <string>
#include <vector>

namespace PoolMonitor {

// Makes the application's classes known to the Objective-C runtime. Once per process,
// before Application::Main and before any interface file is loaded; later calls do nothing.
void RegisterApplicationClasses();

// The registration table, in its order: the ad library's three entries (skipped at start-up,
// the library defines those classes) among the application's five classes.
std::vector<ObjCRuntime::ClassSpec> ApplicationRegistrationTable();

class Application {
public:
    // The entry point: hands control to UIApplicationMain, which does not return while the
    // application runs.
    static void Main(const std::vector<std::string>& arguments);
};

}  // namespace PoolMonitor
