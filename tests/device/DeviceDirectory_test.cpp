// The device directory's files: pasteboard, opened URLs, the refusal switch, a fresh start.
#include "device/DeviceDirectory.h"

#include "tests/device/ClaimElsewhere.h"
#include "tests/device/FileSnapshot.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace Device {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Each test gets its own scratch folder under the system temp directory, removed with its contents
// afterwards.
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

// A new directory and its missing parents are created with mode 0700, and the keychain file and
// defaults folder sit directly inside it.
TEST_F(DeviceDirectoryTest, IsMadeForTheOwnerOnly)
{
    DeviceDirectory dir(scratch_ / "nested" / "device");
    struct stat info {};
    ASSERT_EQ(stat(dir.Root().c_str(), &info), 0);
    // Masking with 0777 drops the file-type bits, leaving only the permission bits.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(dir.KeychainFile(), dir.Root() / "keychain");
    EXPECT_EQ(dir.DefaultsDirectory(), dir.Root() / "defaults");

    // An existing directory that others may enter is tightened by the device that claims it, its
    // files kept; not before.
    const fs::path open = scratch_ / "open";
    fs::create_directory(open);
    std::ofstream(open / "keychain") << "items";
    // Opens the folder to group and others; merely constructing a DeviceDirectory on it must leave
    // that mode alone.
    ASSERT_EQ(chmod(open.c_str(), 0755), 0);
    DeviceDirectory existing(open);
    ASSERT_EQ(stat(open.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    // Only the claim tightens the mode to 0700, and the keychain file already there survives it.
    ASSERT_TRUE(existing.ClaimForThisProcess());
    ASSERT_EQ(stat(open.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(fs::exists(open / "keychain"));
}

TEST_F(DeviceDirectoryTest, AFileInTheWayIsAClearError)
{
    std::ofstream(scratch_ / "file") << "x";
    // A regular file at the root path makes the constructor throw rather than treat it as a
    // directory.
    EXPECT_THROW(DeviceDirectory(scratch_ / "file"), std::exception);
}

TEST_F(DeviceDirectoryTest, PasteboardRoundTripsTextAndNone)
{
    DeviceDirectory dir(scratch_);
    EXPECT_EQ(dir.Pasteboard(), std::nullopt);
    // The explicit length 20 covers the whole literal, including its embedded nul, which
    // construction from the char pointer alone would stop at; two non-ASCII bytes follow, so the
    // round trip must keep line breaks, a nul and raw bytes.
    const std::string awkward = std::string("two\nlines\0and a nul ", 20) + "\xc3\xa4";
    dir.SetPasteboard(awkward);
    EXPECT_EQ(dir.Pasteboard(), awkward);
    // An empty text is text, unlike none.
    dir.SetPasteboard(std::string());
    // An empty string reads back as empty text, distinct from nullopt.
    EXPECT_EQ(dir.Pasteboard(), std::string());
    dir.SetPasteboard(std::nullopt);
    EXPECT_EQ(dir.Pasteboard(), std::nullopt);
    // Clearing when nothing is stored must not throw.
    dir.SetPasteboard(std::nullopt);  // clearing an empty pasteboard is fine
    // Another session on the same directory reads what this one left.
    dir.SetPasteboard("demo");
    // A second object on the same root reads what the first wrote, so the pasteboard lives in the
    // directory, not in the object.
    EXPECT_EQ(DeviceDirectory(scratch_).Pasteboard(), "demo");
}

TEST_F(DeviceDirectoryTest, OpenedUrlsAreRecordedOnePerLine)
{
    DeviceDirectory dir(scratch_);
    EXPECT_THAT(dir.OpenedUrls(), IsEmpty());
    EXPECT_TRUE(dir.OpenUrl("http://pool.test/"));
    // Stored percent-encoded as %0A, so reading back gives two records, not three lines.
    EXPECT_TRUE(dir.OpenUrl("http://pool.test/a\nb"));  // a line break cannot split a record
    EXPECT_THAT(dir.OpenedUrls(), ElementsAre("http://pool.test/", "http://pool.test/a%0Ab"));
    EXPECT_THAT(DeviceDirectory(scratch_).OpenedUrls(), ElementsAre("http://pool.test/", "http://pool.test/a%0Ab"));
}

// With the switch on, a refuse-urls marker file exists, OpenUrl returns false and records nothing;
// turning it off removes the refusal and recording starts again.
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
    // create_directories makes the lock path as a folder, creating defaults and .lck on the way,
    // as a killed device would leave it.
    fs::create_directories(stale);
    {
        DeviceDirectory dir(root);
        // The first claim in this process, with no other holder, removes the stale lock but keeps
        // the .lck folder.
        ASSERT_TRUE(dir.ClaimForThisProcess());
        EXPECT_FALSE(fs::exists(stale));
        EXPECT_TRUE(fs::exists(dir.DefaultsDirectory() / ".lck"));

        // Another device in another process is refused and breaks no lock; the refusal names
        // the directory and the process that holds it.
        fs::create_directories(stale);
        // ClaimElsewhere forks a child that tries to claim the same root; it is refused because
        // this process holds the directory.
        DeviceTest::ClaimElsewhere other(root);
        EXPECT_FALSE(other.Claimed());
        EXPECT_TRUE(fs::exists(stale));
        // A fresh, unclaimed object reads who holds the directory: this process, by its process
        // id.
        const std::string message = DeviceDirectory(root).InUseMessage();
        EXPECT_THAT(message, HasSubstr(root.string() + " is in use by another device (process " +
                                       std::to_string(getpid()) + ")"));

        // Within this process the claim is shared, and a shared claim breaks no lock either.
        DeviceDirectory again(root);
        // A second claim in the same process succeeds while the first is still live.
        EXPECT_TRUE(again.ClaimForThisProcess());
        EXPECT_TRUE(fs::exists(stale));
    }
    // Once this process's last claim has ended, the directory is free for another device.
    fs::remove_all(stale);
    // Both claims in this process ended with the block; the child now claims the root and holds it
    // until `other` is destroyed at the end of the test.
    DeviceTest::ClaimElsewhere other(root);
    EXPECT_TRUE(other.Claimed());
    DeviceDirectory here(root);
    // With the child holding the directory, this process is refused, and the message names the
    // child's process id.
    EXPECT_FALSE(here.ClaimForThisProcess());
    EXPECT_THAT(here.InUseMessage(), HasSubstr("(process " + std::to_string(other.Pid()) + ")"));
}

using DeviceTest::Snapshot;

// After launch, what stands where the next file is written does not take the write elsewhere: a
// replaced file replaces what stood there, and an append through a link fails.
TEST_F(DeviceDirectoryTest, WritesAfterLaunchNeverReachWhatALinkPointsTo)
{
    // Each case claims a fresh root, plants something at one entry and then writes: whole-file
    // writes succeed and leave a regular owner-only file, appends to the opened-URLs record fail
    // with a message naming the entry, and the outside folder never changes.
    const fs::path outside = scratch_ / "outside";
    struct Case {
        const char* name;
        const char* entry;
        void (*plant)(const fs::path& entry, const fs::path& outside);
        void (*write)(DeviceDirectory& dir);
        bool fails;
    };
    // link points the entry at a file outside, linkToFolder at the outside folder itself, and
    // leftover leaves a plain half-written file.
    auto link = [](const fs::path& e, const fs::path& o) { fs::create_symlink(o / "file", e); };
    auto linkToFolder = [](const fs::path& e, const fs::path& o) { fs::create_symlink(o, e); };
    auto leftover = [](const fs::path& e, const fs::path&) { std::ofstream(e) << "half"; };
    auto paste = [](DeviceDirectory& d) { d.SetPasteboard("fresh text"); };
    const Case cases[] = {
        {"a new file a crash left", ".pasteboard.tmp-crashed", leftover, paste, false},
        {"a leftover name linked elsewhere", ".pasteboard.tmp-crashed", link, paste, false},
        {"a link at the pasteboard", "pasteboard", link, paste, false},
        {"a link to a folder at the pasteboard", "pasteboard", linkToFolder, paste, false},
        {"a link at the refusal switch", "refuse-urls", link, [](DeviceDirectory& d) { d.SetRefuseUrls(true); }, false},
        {"a link at the opened URLs", "opened-urls", link, [](DeviceDirectory& d) { d.OpenUrl("https://pool.test/"); },
         true},
        {"a dangling link at the opened URLs", "opened-urls",
         [](const fs::path& e, const fs::path& o) { fs::create_symlink(o / "absent", e); },
         [](DeviceDirectory& d) { d.OpenUrl("https://pool.test/"); }, true},
        {"a pipe at the opened URLs", "opened-urls",
         [](const fs::path& e, const fs::path&) { ASSERT_EQ(mkfifo(e.c_str(), 0600), 0); },
         [](DeviceDirectory& d) { d.OpenUrl("https://pool.test/"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(outside);
        fs::create_directory(outside);
        std::ofstream(outside / "file") << "not the device's";
        fs::permissions(outside / "file", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                              fs::perms::others_read);
        // Taken before the device exists and compared after the write, so any change reached
        // outside through the planted entry shows.
        const std::map<std::string, std::string> before = Snapshot(outside);

        const fs::path root = scratch_ / "device";
        fs::remove_all(root);
        DeviceDirectory dir(root);
        // The claim comes before planting, because the claim itself refuses such entries, as the
        // next test shows; these cases test writes made after launch.
        ASSERT_TRUE(dir.ClaimForThisProcess());
        c.plant(root / c.entry, outside);
        if (c.fails) {
            try {
                c.write(dir);
                ADD_FAILURE() << "written";
            } catch (const std::exception& e) {
                EXPECT_THAT(e.what(), HasSubstr((root / c.entry).string())) << e.what();
            }
        } else {
            c.write(dir);
            // The entry is the device's own file now, owner-only; no new file is left beside it.
            const fs::path written = std::string(c.entry).find(".tmp-") != std::string::npos ? root / "pasteboard" : root / c.entry;
            // symlink_status inspects the entry without following a link, so a link left in place
            // fails this check.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(written)));
            // Masking with perms::all keeps only the permission bits, which must be owner read and
            // write.
            EXPECT_EQ(fs::symlink_status(written).permissions() & fs::perms::all,
                      fs::perms::owner_read | fs::perms::owner_write);
            // No .pasteboard.tmp- file, including the planted leftover, may remain after the
            // write.
            for (const auto& entry : fs::directory_iterator(root))
                EXPECT_EQ(entry.path().filename().string().find(".pasteboard.tmp-"), std::string::npos) << entry.path();
        }
        EXPECT_EQ(Snapshot(outside), before);
    }
}

// At launch, a link or an entry of the wrong kind where the device keeps a file or a folder stops
// the claim with a line naming it and what to do, and the directory stays as it was.
TEST_F(DeviceDirectoryTest, AClaimRefusesLinksAndEntriesOfTheWrongKindAndChangesNothing)
{
    // Each case plants a link or an entry of the wrong kind at one of the device's names; the
    // claim must throw one line naming the entry and ending in advice, and neither the outside
    // folder nor the root may change apart from the claim's lock file.
    const fs::path outside = scratch_ / "outside";
    struct Case {
        const char* entry;
        enum { Link, Folder, File, Pipe } plant;
    };
    const Case cases[] = {
        {"keychain", Case::Link},      {"pasteboard", Case::Link},      {"opened-urls", Case::Link},
        {"refuse-urls", Case::Link},   {"device.lock", Case::Link},     {"defaults", Case::Link},
        {"defaults/.lck", Case::Link}, {"keychain", Case::Folder},      {"pasteboard", Case::Folder},
        {"opened-urls", Case::Pipe},   {"device.lock", Case::Folder},   {"device.lock", Case::Pipe},
        {"defaults", Case::File},      {"defaults/.lck", Case::File},
    };
    for (const Case& c : cases) {
        // The enum prints as its number, which with the entry name identifies the case.
        SCOPED_TRACE(std::string(c.entry) + " " + std::to_string(c.plant));
        fs::remove_all(outside);
        fs::create_directories(outside / "folder");
        std::ofstream(outside / "file") << "not the device's";
        fs::permissions(outside, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
        const fs::path root = scratch_ / "device";
        fs::remove_all(root);
        // The root gets a defaults folder beforehand, so the defaults/.lck cases have a parent to
        // plant in.
        fs::create_directories(root / "defaults");
        const fs::path entry = root / c.entry;
        // Clears whatever stands at the entry, for example the defaults folder just made, before
        // planting.
        fs::remove_all(entry);
        // Folder entries get a link to the outside folder and file entries a link to the outside
        // file, so each link points at the kind the device expects there.
        const bool folder = std::string(c.entry) == "defaults" || std::string(c.entry) == "defaults/.lck";
        switch (c.plant) {
        case Case::Link: fs::create_symlink(outside / (folder ? "folder" : "file"), entry); break;
        case Case::Folder: fs::create_directory(entry); break;
        case Case::File: std::ofstream(entry) << "x"; break;
        case Case::Pipe: ASSERT_EQ(mkfifo(entry.c_str(), 0600), 0); break;
        }
        // Opens the root to group and others, the mode a successful claim would tighten to 0700,
        // as the first test shows; a refused claim must leave it.
        ASSERT_EQ(chmod(root.c_str(), 0755), 0);
        const std::map<std::string, std::string> outsideBefore = Snapshot(outside);
        const std::map<std::string, std::string> before = Snapshot(root);

        DeviceDirectory dir(root);
        try {
            dir.ClaimForThisProcess();
            ADD_FAILURE() << "claimed";
        } catch (const std::exception& e) {
            EXPECT_THAT(e.what(), HasSubstr(entry.string() + " is ")) << e.what();
            EXPECT_THAT(e.what(), HasSubstr(", then start again")) << e.what();
            EXPECT_THAT(e.what(), Not(HasSubstr("\n")));
        }
        EXPECT_EQ(Snapshot(outside), outsideBefore);
        std::map<std::string, std::string> after = Snapshot(root);
        // The claim may create an empty device.lock where none stood, so that name is left out of
        // both sides of the comparison.
        after.erase("device.lock");  // the claim's own file, made empty where none stood
        std::map<std::string, std::string> expected = before;
        expected.erase("device.lock");
        EXPECT_EQ(after, expected);
    }
}

// Counts entries in /proc/self/fd, this process's open descriptors; the iterator's own descriptor
// is open during both counts, so they compare evenly.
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

    // The current limits are saved so they can be restored right after the failing write.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
    // process.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // A 64-byte soft limit, which the 4096-byte text below exceeds.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_THROW(dir.SetPasteboard(std::string(4096, 'p')), std::exception);
    // Limit and handler are restored before anything else writes files.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    // The failed write kept the earlier text and left no entry but the pasteboard file in the
    // directory.
    EXPECT_EQ(dir.Pasteboard(), "old");
    for (const auto& entry : fs::directory_iterator(dir.Root())) EXPECT_EQ(entry.path().filename(), "pasteboard");
    // The same descriptor count as before shows the failing write closed everything it opened.
    EXPECT_EQ(OpenDescriptors(), before);
}

// Puts an environment variable back as it was.
class ScopedVariable {
public:
    // Saves any old value, then sets the new one, or unsets the variable when value is null.
    ScopedVariable(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedVariable()
    {
        // Restores the saved value, or unsets the variable if there was none.
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The default root is pool-monitor/device under XDG_DATA_HOME when that is absolute, under HOME's
// .local/share when it is relative or unset, and DefaultRoot throws when both are unset.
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
        // Declared after data, so it is destroyed first and HOME is restored before XDG_DATA_HOME.
        ScopedVariable noHome("HOME", nullptr);
        EXPECT_THROW(DeviceDirectory::DefaultRoot(), std::exception);
    }
}

}  // namespace
}  // namespace Device
