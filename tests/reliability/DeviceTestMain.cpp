// Test main for device sessions: the process's user defaults live inside its device directory,
// as they do for the pool-device program, so a scan of that directory sees every file the device keeps.
#include "device/DeviceDirectory.h"
#include "platform/foundation/AutoreleasePool.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/reliability/Session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Carries the directory to a child that runs this program again (a death test, for one).
constexpr const char* RootVariable = "POOL_RELIABILITY_DEVICE_ROOT";

}  // namespace

namespace Reliability {

std::filesystem::path DeviceRoot()
{
    const char* root = std::getenv(RootVariable);
    return root ? std::filesystem::path(root) : std::filesystem::path();
}

}  // namespace Reliability

int main(int argc, char** argv)
{
    std::filesystem::path root = Reliability::DeviceRoot();
    if (root.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "pool-reliability-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return 2;
        root = pattern;
        setenv(RootVariable, root.c_str(), 1);
    }
    Device::DeviceDirectory directory(root);
    Foundation::PlaceUserDefaults(directory.DefaultsDirectory(), argv);
    // Only the process that runs the tests gets here; it removes the directory at exit.
    static std::filesystem::path cleanup = root;
    std::atexit([] { std::error_code ignored; std::filesystem::remove_all(cleanup, ignored); });

    Foundation::AutoreleasePool pool;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
