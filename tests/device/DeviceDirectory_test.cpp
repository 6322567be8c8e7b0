// The device directory's files: pasteboard, opened URLs, the refusal switch, a fresh start.
#include "device/DeviceDirectory.h"

#include "tests/device/ClaimElsewhere.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>

namespace Device {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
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

    // An existing directory that others may enter is tightened, its files kept.
    const fs::path open = scratch_ / "open";
    fs::create_directory(open);
    std::ofstream(open / "keychain") << "items";
    ASSERT_EQ(chmod(open.c_str(), 0755), 0);
    DeviceDirectory existing(open);
    ASSERT_EQ(stat(open.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(fs::exists(open / "keychain"));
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
    std::ofstream(scratch_ / "keychain.damaged") << "old items";
    std::ofstream(scratch_ / "keychain.damaged-2") << "older items";
    std::ofstream(scratch_ / "notes.txt") << "the user's own file";
    dir.Clear();
    EXPECT_FALSE(fs::exists(scratch_ / "keychain.damaged"));
    EXPECT_FALSE(fs::exists(scratch_ / "keychain.damaged-2"));
    EXPECT_EQ(dir.Pasteboard(), std::nullopt);
    EXPECT_THAT(dir.OpenedUrls(), IsEmpty());
    EXPECT_FALSE(dir.RefusesUrls());
    EXPECT_FALSE(fs::exists(dir.KeychainFile()));
    EXPECT_TRUE(fs::exists(scratch_ / "notes.txt"));
}

TEST_F(DeviceDirectoryTest, AClaimRemovesDefaultsLocksOnlyWhenNoOtherProcessHoldsTheDirectory)
{
    const fs::path root = scratch_ / "device";
    // What a killed device leaves: Foundation's lock on its defaults, which it would wait out.
    const fs::path stale = root / "defaults" / ".lck" / ".GNUstepDefaults.lck";
    fs::create_directories(stale);
    {
        DeviceDirectory dir(root);
        ASSERT_TRUE(dir.ClaimForThisProcess());
        EXPECT_FALSE(fs::exists(stale));
        EXPECT_TRUE(fs::exists(dir.DefaultsDirectory() / ".lck"));

        // Another device in another process is refused and breaks no lock; the refusal names
        // the directory and the process that holds it.
        fs::create_directories(stale);
        DeviceTest::ClaimElsewhere other(root);
        EXPECT_FALSE(other.Claimed());
        EXPECT_TRUE(fs::exists(stale));
        const std::string message = DeviceDirectory(root).InUseMessage();
        EXPECT_THAT(message, HasSubstr(root.string() + " is in use by another device (process " +
                                       std::to_string(getpid()) + ")"));

        // Within this process the claim is shared, and a shared claim breaks no lock either.
        DeviceDirectory again(root);
        EXPECT_TRUE(again.ClaimForThisProcess());
        EXPECT_TRUE(fs::exists(stale));
    }
    // Once this process's last claim has ended, the directory is free for another device.
    fs::remove_all(stale);
    DeviceTest::ClaimElsewhere other(root);
    EXPECT_TRUE(other.Claimed());
    DeviceDirectory here(root);
    EXPECT_FALSE(here.ClaimForThisProcess());
    EXPECT_THAT(here.InUseMessage(), HasSubstr("(process " + std::to_string(other.Pid()) + ")"));
}

// What stands where the next file is written does not take the write elsewhere.
TEST_F(DeviceDirectoryTest, AReplacedFileIsWrittenAnewWhateverStoodInItsPlace)
{
    const fs::path outside = scratch_ / "outside";
    struct Case {
        const char* name;
        void (*plant)(const fs::path& temporary, const fs::path& outside);
    };
    const Case cases[] = {
        {"a temporary file a crash left", [](const fs::path& t, const fs::path&) { std::ofstream(t) << "half"; }},
        {"a link to a file elsewhere", [](const fs::path& t, const fs::path& o) { fs::create_symlink(o, t); }},
        {"a dangling link", [](const fs::path& t, const fs::path&) { fs::create_symlink("/nonexistent/x", t); }},
    };
    DeviceDirectory dir(scratch_ / "device");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(outside, std::ios::trunc) << "not the device's";
        const fs::path temporary = dir.Root() / "pasteboard.new";
        c.plant(temporary, outside);
        dir.SetPasteboard("fresh text");
        EXPECT_EQ(dir.Pasteboard(), "fresh text");
        EXPECT_FALSE(fs::exists(fs::symlink_status(temporary)));
        std::ifstream in(outside);
        std::string text;
        std::getline(in, text);
        EXPECT_EQ(text, "not the device's");
        EXPECT_EQ(fs::status(dir.Root() / "pasteboard").permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
    }
}

std::size_t OpenDescriptors()
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// A real failure that holds even for root: the file-size limit makes the write fail.
TEST_F(DeviceDirectoryTest, AFailedWriteKeepsTheOldTextAndLeavesNoFileOrDescriptorBehind)
{
    DeviceDirectory dir(scratch_ / "device");
    dir.SetPasteboard("old");
    const std::size_t before = OpenDescriptors();

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_THROW(dir.SetPasteboard(std::string(4096, 'p')), std::exception);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(dir.Pasteboard(), "old");
    EXPECT_FALSE(fs::exists(dir.Root() / "pasteboard.new"));
    EXPECT_EQ(OpenDescriptors(), before);
}

// Puts an environment variable back as it was.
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
