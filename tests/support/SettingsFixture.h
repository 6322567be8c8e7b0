// A fresh installation for one test: empty user defaults and a new keychain file.
#pragma once

#include "platform/foundation/NSUserDefaults.h"
#include "platform/keychain/Keychain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// Gives each test its own new temporary directory, points the default keychain file into it and
// resets the standard user defaults. TearDown clears both settings again and deletes the
// directory.
class FreshInstallation : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "pool-keychain-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory_ = pattern;
        // The directory was just created empty, so each test starts with no stored key.
        Platform::Keychain::SetDefaultFile(directory_ / "keychain");
        Foundation::NSUserDefaults::ResetStandardForTesting();
    }
    void TearDown() override
    {
        Platform::Keychain::SetDefaultFile({});
        Foundation::NSUserDefaults::ResetStandardForTesting();
        // Removal errors are ignored, so a failed cleanup does not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
    const std::filesystem::path& Directory() const { return directory_; }

private:
    std::filesystem::path directory_;
};
