// Test main: every test process gets its own user-defaults directory and an autorelease pool.
#include "platform/foundation/AutoreleasePool.h"
#include "platform/foundation/NSUserDefaults.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    std::filesystem::path dir = Foundation::UserDefaultsDirectory();
    if (dir.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "pool-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return 2;
        dir = pattern;
    }
    Foundation::PlaceUserDefaults(dir, argv);
    // Only the process that runs the tests gets here; it removes its directory at exit.
    static std::filesystem::path cleanup = dir;
    std::atexit([] { std::error_code ignored; std::filesystem::remove_all(cleanup, ignored); });

    Foundation::AutoreleasePool pool;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
