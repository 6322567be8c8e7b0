// Placing the user defaults in a folder: what stands in the folder's place is not followed, and
// a placement that fails leaves the process's environment as it was.
#include "platform/base/PlatformError.h"
#include "platform/foundation/NSUserDefaults.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Tells an unset variable (nullopt) from one set to an empty string, so before-and-after
// comparisons catch a variable that was removed as well as one that was changed.
std::optional<std::string> Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// Each test gets its own scratch folder under the system temp directory, removed with its contents
// afterwards.
class DefaultsPlacement : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "defaults-placement-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in the buffer and creates the folder; it returns
        // null on failure, which the ASSERT turns into a failed setup.
        ASSERT_TRUE(mkdtemp(pattern.data()));
        scratch_ = pattern;
    }
    void TearDown() override { fs::remove_all(scratch_); }

    // The failure's message; the environment and the outside folder are checked to be unchanged.
    std::string FailureOf(const fs::path& folder)
    {
        // Both variables a placement could set are recorded first, so FailureOf can check that a
        // failed placement left them as they were.
        const auto config = Variable("GNUSTEP_CONFIG_FILE");
        const auto dir = Variable("POOL_USER_DEFAULTS_DIR");
        // A null-terminated argument vector with one program name; the store file checked in the
        // link case below carries this same name.
        char* argv[] = {const_cast<char*>("device_text_test"), nullptr};
        // Stays "placed" when nothing throws, so a placement that unexpectedly succeeds fails the
        // substring checks in the callers.
        std::string message = "placed";
        try {
            Foundation::PlaceUserDefaults(folder, argv);
        } catch (const Platform::PlatformError& e) {
            message = e.what();
        }
        EXPECT_EQ(Variable("GNUSTEP_CONFIG_FILE"), config);
        EXPECT_EQ(Variable("POOL_USER_DEFAULTS_DIR"), dir);
        return message;
    }

    fs::path scratch_;
};

// Even a fresh folder inside the scratch folder is refused, and FailureOf checks that the
// environment is unchanged afterwards.
TEST_F(DefaultsPlacement, AFailedPlacementLeavesTheEnvironmentAsItWas)
{
    // This process placed its defaults before the tests began: another place is refused.
    EXPECT_THAT(FailureOf(scratch_ / "late"), HasSubstr("GNUstep had read its configuration already"));
}

// Each case plants a link or a file at the folder's place, or a link at one of the files inside
// it, and expects a refusal naming it, with the outside folder left holding its one unchanged
// file.
TEST_F(DefaultsPlacement, WhatStandsInTheFoldersPlaceIsNotFollowed)
{
    const fs::path outside = scratch_ / "outside";
    fs::create_directory(outside);
    // A file with known content; its first line is read back after each case to show nothing was
    // written through a link.
    std::ofstream(outside / "GNUstep.conf") << "the user's own\n";
    struct Case {
        const char* name;
        void (*plant)(const fs::path& folder, const fs::path& outside);
        const char* says;
    };
    const Case cases[] = {
        {"a link as the folder", [](const fs::path& f, const fs::path& o) { fs::create_symlink(o, f); },
         " is a symbolic link"},
        {"a file as the folder", [](const fs::path& f, const fs::path&) { std::ofstream(f) << "x"; },
         " is not a folder"},
        {"a link as the configuration",
         [](const fs::path& f, const fs::path& o) {
             fs::create_directory(f);
             fs::create_symlink(o / "GNUstep.conf", f / "GNUstep.conf");
         },
         "GNUstep.conf is a symbolic link"},
        {"a link as the store",
         [](const fs::path& f, const fs::path& o) {
             fs::create_directory(f);
             fs::create_symlink(o / "GNUstep.conf", f / "device_text_test.plist");
         },
         "device_text_test.plist is a symbolic link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same folder path is cleared and planted again for each case, so no case sees
        // another's leftovers.
        const fs::path folder = scratch_ / "defaults";
        fs::remove_all(folder);
        c.plant(folder, outside);
        EXPECT_THAT(FailureOf(folder), HasSubstr(c.says));
        std::ifstream in(outside / "GNUstep.conf");
        std::string text;
        std::getline(in, text);
        EXPECT_EQ(text, "the user's own");
        // Exactly one entry remains outside, so no new file was created through a link.
        EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
    }
}

// GNUstep's configuration cannot carry these in a folder's path.
TEST_F(DefaultsPlacement, AFolderGNUstepCannotBeToldOfIsNamed)
{
    // Both names give the message below even though this process has already placed its defaults,
    // so the name check comes before the already-read refusal, and no configuration file is
    // written there.
    for (const char* name : {"back\\slash", "line\nbreak"}) {
        const fs::path folder = scratch_ / name;
        EXPECT_THAT(FailureOf(folder), HasSubstr("holds a backslash or a line break"));
        EXPECT_FALSE(fs::exists(folder / "GNUstep.conf"));
    }
}

}  // namespace
