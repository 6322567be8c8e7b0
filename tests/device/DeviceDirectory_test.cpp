// The device directory's files: pasteboard, opened URLs, the refusal switch, a fresh start.
#include "device/DeviceDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

namespace Device {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class DeviceDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "device-dir-test-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        scratch_ = pattern;
    }
    void TearDown() override { fs::remove_all(scratch_); }

    fs::path scratch_;
};

TEST_F(DeviceDirectoryTest, IsMadeForTheOwnerOnly)
{
    DeviceDirectory dir(scratch_ / "nested" / "device");
    struct stat info {};
    ASSERT_EQ(stat(dir.Root().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(dir.KeychainFile(), dir.Root() / "keychain");
    EXPECT_EQ(dir.DefaultsDirectory(), dir.Root() / "defaults");
}

TEST_F(DeviceDirectoryTest, AFileInTheWayIsAClearError)
{
    std::ofstream(scratch_ / "file") << "x";
    EXPECT_THROW(DeviceDirectory(scratch_ / "file"), std::exception);
}

TEST_F(DeviceDirectoryTest, PasteboardRoundTripsTextAndNone)
{
    DeviceDirectory dir(scratch_);
    EXPECT_EQ(dir.Pasteboard(), std::nullopt);
    const std::string awkward = std::string("two\nlines\0and a nul ", 20) + "\xc3\xa4";
    dir.SetPasteboard(awkward);
    EXPECT_EQ(dir.Pasteboard(), awkward);
    // An empty text is text, unlike none.
    dir.SetPasteboard(std::string());
    EXPECT_EQ(dir.Pasteboard(), std::string());
    dir.SetPasteboard(std::nullopt);
    EXPECT_EQ(dir.Pasteboard(), std::nullopt);
    dir.SetPasteboard(std::nullopt);  // clearing an empty pasteboard is fine
    // Another session on the same directory reads what this one left.
    dir.SetPasteboard("demo");
    EXPECT_EQ(DeviceDirectory(scratch_).Pasteboard(), "demo");
}

TEST_F(DeviceDirectoryTest, OpenedUrlsAreRecordedOnePerLine)
{
    DeviceDirectory dir(scratch_);
    EXPECT_THAT(dir.OpenedUrls(), IsEmpty());
    EXPECT_TRUE(dir.OpenUrl("http://pool.test/"));
    EXPECT_TRUE(dir.OpenUrl("http://pool.test/a\nb"));  // a line break cannot split a record
    EXPECT_THAT(dir.OpenedUrls(), ElementsAre("http://pool.test/", "http://pool.test/a%0Ab"));
    EXPECT_THAT(DeviceDirectory(scratch_).OpenedUrls(), ElementsAre("http://pool.test/", "http://pool.test/a%0Ab"));
}

TEST_F(DeviceDirectoryTest, TheRefusalSwitchRefusesAndRecordsNothing)
{
    DeviceDirectory dir(scratch_);
    EXPECT_FALSE(dir.RefusesUrls());
    dir.SetRefuseUrls(true);
    EXPECT_TRUE(fs::exists(scratch_ / "refuse-urls"));
    EXPECT_TRUE(dir.RefusesUrls());
    EXPECT_FALSE(dir.OpenUrl("http://pool.test/"));
    EXPECT_THAT(dir.OpenedUrls(), IsEmpty());
    dir.SetRefuseUrls(false);
    EXPECT_FALSE(dir.RefusesUrls());
    EXPECT_TRUE(dir.OpenUrl("http://pool.test/"));
    EXPECT_THAT(dir.OpenedUrls(), ElementsAre("http://pool.test/"));
}

TEST_F(DeviceDirectoryTest, ClearRemovesOnlyTheDevicesOwnFiles)
{
    DeviceDirectory dir(scratch_);
    dir.SetPasteboard("text");
    dir.OpenUrl("http://pool.test/");
    dir.SetRefuseUrls(true);
    std::ofstream(dir.KeychainFile()) << "items";
    std::ofstream(scratch_ / "notes.txt") << "the user's own file";
    dir.Clear();
    EXPECT_EQ(dir.Pasteboard(), std::nullopt);
    EXPECT_THAT(dir.OpenedUrls(), IsEmpty());
    EXPECT_FALSE(dir.RefusesUrls());
    EXPECT_FALSE(fs::exists(dir.KeychainFile()));
    EXPECT_TRUE(fs::exists(scratch_ / "notes.txt"));
}

// Puts an environment variable back as it was.
TEST_F(DeviceDirectoryTest, AClaimRemovesDefaultsLocksOnlyWhenNoOtherProcessHoldsTheDirectory)
{
    DeviceDirectory dir(scratch_ / "device");
    // What a killed device leaves: Foundation's lock on its defaults, which it would wait out.
    fs::path stale = dir.DefaultsDirectory() / ".lck" / ".GNUstepDefaults.lck";
    fs::create_directories(stale);
    ASSERT_TRUE(dir.ClaimForThisProcess());
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(dir.DefaultsDirectory() / ".lck"));

    // While the directory is claimed, a second claim (another device) breaks no lock.
    fs::create_directories(stale);
    DeviceDirectory second(scratch_ / "device");
    EXPECT_FALSE(second.ClaimForThisProcess());
    EXPECT_TRUE(fs::exists(stale));
}

class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedVariable()
    {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(DeviceDirectoryDefault, FollowsTheDataHomeAndIgnoresARelativeOne)
{
    ScopedVariable home("HOME", "/home/someone");
    {
        ScopedVariable data("XDG_DATA_HOME", "/data");
        EXPECT_EQ(DeviceDirectory::DefaultRoot(), fs::path("/data/pool-monitor/device"));
    }
    {
        ScopedVariable data("XDG_DATA_HOME", "relative/data");
        EXPECT_EQ(DeviceDirectory::DefaultRoot(), fs::path("/home/someone/.local/share/pool-monitor/device"));
    }
    {
        ScopedVariable data("XDG_DATA_HOME", nullptr);
        EXPECT_EQ(DeviceDirectory::DefaultRoot(), fs::path("/home/someone/.local/share/pool-monitor/device"));
        ScopedVariable noHome("HOME", nullptr);
        EXPECT_THROW(DeviceDirectory::DefaultRoot(), std::exception);
    }
}

}  // namespace
}  // namespace Device
