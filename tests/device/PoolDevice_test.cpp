// The pool-device program as a person runs it: the demo script on a new device, commands
// piped in, mistakes in its arguments, and a device directory that is in use, copied or planted
// with links.
#include "tests/device/ClaimElsewhere.h"
#include "tests/device/FileSnapshot.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

class PoolDeviceProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "pool-device-test-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        scratch_ = pattern;
    }
    void TearDown() override { fs::remove_all(scratch_); }

    // Runs the program with the arguments (paths here hold no characters the shell treats
    // specially) and the text on its standard input.
    // `environment` goes before the command, as NAME=value words.
    Outcome Run(const std::string& arguments, const std::string& input = "", const std::string& environment = "")
    {
        fs::path in = scratch_ / "stdin", err = scratch_ / "stderr";
        std::ofstream(in) << input;
        std::string command = environment + " " + std::string(POOL_BINARY_DIR) + "/device/pool-device " + arguments +
                              " <" + in.string() + " 2>" + err.string();
        Outcome outcome;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return outcome;
        char buffer[4096];
        for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) outcome.out.append(buffer, n);
        int status = pclose(pipe);
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream errors(err);
        std::stringstream text;
        text << errors.rdbuf();
        outcome.err = text.str();
        return outcome;
    }

    std::string Device() const { return (scratch_ / "device").string(); }

    fs::path scratch_;
};

TEST_F(PoolDeviceProgram, TheDemoScriptRunsOnANewDeviceAndEndsWell)
{
    Outcome run = Run("--device " + Device() + " --with-sample-service --locale en_US --script " +
                      std::string(POOL_SOURCE_DIR) + "/device/demo.script");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, Not(HasSubstr("error:")));
    // No key yet: the no-key page; then the settings screen.
    EXPECT_THAT(run.out, HasSubstr("[rateLabel] UILabel (10,56 300x30) text \"0"));
    EXPECT_THAT(run.out, HasSubstr("> tap infoButton\n"));
    EXPECT_THAT(run.out, HasSubstr("[apiKey] UITextField"));
    // The demo account: the workers page, then the summary page.
    EXPECT_THAT(run.out, HasSubstr("| - Worker: rig-07.ams\n"));
    EXPECT_THAT(run.out, HasSubstr("segments: Workers | Summary (selected)\n"));
    EXPECT_THAT(run.out, HasSubstr("| Confirmed | Estimated\n"));
    // The failing account: an alert, and the summary of the earlier refresh still shown.
    std::size_t failed = run.out.find("> tap refreshButton", run.out.find("> type apiKey fault-500"));
    ASSERT_NE(failed, std::string::npos);
    std::string after = run.out.substr(failed);
    EXPECT_THAT(after, HasSubstr("alert 1 of 1 (top):\n"));
    EXPECT_THAT(after, HasSubstr("| 0.04182736 | 0.00291044\n"));
    EXPECT_THAT(run.out, ::testing::EndsWith("alerts: none\n> quit\n"));
    // The device's files: the key went to the owner-only keychain, not the defaults.
    EXPECT_EQ(fs::status(fs::path(Device()) / "keychain").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(PoolDeviceProgram, PipedCommandsRunAndTheDeviceKeepsItsState)
{
    Outcome first = Run("--device " + Device(), "paste-board kept\ntap nowhere\nshow\n");
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_THAT(first.err, HasSubstr("no account service is set"));
    EXPECT_THAT(first.out, HasSubstr("> tap nowhere\nerror: tap: no control 'nowhere' on the screen"));
    EXPECT_THAT(first.out, HasSubstr("> show\nscreen:\n"));

    std::ifstream pasteboard(fs::path(Device()) / "pasteboard");
    std::string text;
    std::getline(pasteboard, text);
    EXPECT_EQ(text, "kept");
    // --fresh is a new installation on the same directory.
    Outcome fresh = Run("--device " + Device() + " --fresh", "quit\n");
    ASSERT_EQ(fresh.status, 0) << fresh.err;
    EXPECT_FALSE(fs::exists(fs::path(Device()) / "pasteboard"));
}

TEST_F(PoolDeviceProgram, AServiceRunApartIsReachedWithItsCertificate)
{
    // A link where its certificate's new file is made is not written through.
    std::ofstream(scratch_ / "outside") << "not the service's";
    fs::create_symlink(scratch_ / "outside", scratch_ / "service.pem.partial");
    // The service serves one request, then ends by itself.
    std::string command = std::string(POOL_BINARY_DIR) +
                          "/device/sample-service/sample-service --max-requests 1 --max-seconds 60 --certificate-out " +
                          (scratch_ / "service.pem").string();
    FILE* service = popen(command.c_str(), "r");
    ASSERT_TRUE(service);
    char line[512] = {};
    ASSERT_TRUE(fgets(line, sizeof line, service));
    std::string port = std::to_string(std::stoi(line));
    ASSERT_TRUE(fgets(line, sizeof line, service));  // the certificate's file, as asked

    Outcome run = Run("--device " + Device() + " --locale en_US --service-port " + port + " --service-certificate " +
                          (scratch_ / "service.pem").string(),
                      "tap infoButton\ntype apiKey demo\ntap doneButton\ntap refreshButton\nshow\n");
    pclose(service);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("[rateLabel] UILabel (10,56 300x30) text \"1487.25"));
    EXPECT_THAT(run.out, HasSubstr("| - Worker: rig-07.ams\n"));
    std::ifstream outside(scratch_ / "outside");
    std::string text;
    std::getline(outside, text);
    EXPECT_EQ(text, "not the service's");
}

TEST_F(PoolDeviceProgram, MistakesInTheArgumentsStopBeforeAnythingRuns)
{
    struct Case {
        std::string arguments;
        const char* says;
    };
    for (const Case& c : {Case{"--bogus", "unknown option --bogus"},
                          Case{"--device", "--device needs a value"},
                          Case{"--service-port 0", "the service port '0' is not 1 to 65535"},
                          Case{"--service-port 80x", "is not 1 to 65535"},
                          Case{"--service-port 5000 --with-sample-service", "not both"},
                          Case{"--service-certificate x.pem", "--service-certificate goes with --service-port"},
                          Case{"--script " + (scratch_ / "missing.script").string(), "cannot read the script"},
                          // Names the platform cannot take: refused before the platform starts.
                          Case{"--fresh --device " + Device() + "-caf\xE9", "the value of --device is not UTF-8"},
                          Case{"--fresh --locale \xFF", "the value of --locale is not UTF-8 (byte 1 of 1 starts no UTF-8 sequence)"}}) {
        Outcome run = Run("--device " + Device() + " " + c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments;
        EXPECT_THAT(run.err, HasSubstr(c.says)) << c.arguments;
        EXPECT_EQ(run.out, "") << c.arguments;
    }
    EXPECT_FALSE(fs::exists(fs::path(Device()) / "defaults"));
}

TEST_F(PoolDeviceProgram, ADefaultDirectoryThatIsNotUtf8IsNamedAndNothingRuns)
{
    std::string dataHome = (scratch_ / "data-caf\xE9").string();
    const char* before = std::getenv("XDG_DATA_HOME");
    std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    Outcome run = Run("--fresh");
    if (saved) setenv("XDG_DATA_HOME", saved->c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr("the default device directory (from $XDG_DATA_HOME or $HOME) is not UTF-8"));
    EXPECT_FALSE(fs::exists(dataHome));
}

using DeviceTest::Snapshot;

// A session that writes every file the device keeps: a key stored in the keychain, a switch in
// the user defaults, the pasteboard, and the pool site handed to the browser.
constexpr const char* WritingSession = "tap infoButton\n"
                                       "type apiKey planted-key-0042\n"
                                       "toggle payout\n"
                                       "tap doneButton\n"
                                       "paste-board copied\n"
                                       "tap siteButton\n"
                                       "quit\n";

// Each link or entry of the wrong kind where the device keeps a file or a folder: the device is
// refused at launch with one line naming the entry, and nothing outside the directory changes,
// by content or mode; the planted entry stays as it was.
TEST_F(PoolDeviceProgram, ALinkOrAWrongEntryInTheDirectoryStopsTheLaunchAndNothingOutsideChanges)
{
    enum Plant { LinkToFile, LinkToFolder, DanglingLink, Folder, File, Pipe };
    struct Case {
        const char* entry;
        Plant plant;
    };
    const Case cases[] = {
        {"defaults/GNUstep.conf", LinkToFile},
        {"defaults", LinkToFolder},
        {"opened-urls", LinkToFile},
        {"keychain", LinkToFile},
        {"keychain", DanglingLink},
        {"pasteboard", LinkToFile},
        {"refuse-urls", LinkToFile},
        {"device.lock", LinkToFile},
        {"defaults/.lck", LinkToFolder},
        {"defaults/pool-device.plist", LinkToFile},
        {"defaults/GNUstep.conf", Folder},
        {"keychain", Folder},
        {"pasteboard", Folder},
        {"opened-urls", Pipe},
        {"defaults", File},
    };
    const fs::path outside = scratch_ / "outside";
    const fs::path root = Device();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + " plant " + std::to_string(c.plant));
        fs::remove_all(outside);
        fs::remove_all(root);
        fs::create_directories(outside / "folder");
        std::ofstream(outside / "file") << "GNUSTEP_USER_DEFAULTS_DIR=/elsewhere\n";
        std::ofstream(outside / "folder" / "kept") << "the user's own";
        fs::permissions(outside / "file", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                              fs::perms::others_read);
        fs::permissions(outside / "folder", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                fs::perms::others_read | fs::perms::others_exec);
        fs::create_directories(fs::path(root) / "defaults");
        const fs::path entry = fs::path(root) / c.entry;
        fs::remove_all(entry);
        switch (c.plant) {
        case LinkToFile: fs::create_symlink(outside / "file", entry); break;
        case LinkToFolder: fs::create_symlink(outside / "folder", entry); break;
        case DanglingLink: fs::create_symlink(outside / "absent", entry); break;
        case Folder: fs::create_directory(entry); break;
        case File: std::ofstream(entry) << "x"; break;
        case Pipe: ASSERT_EQ(mkfifo(entry.c_str(), 0600), 0); break;
        }
        const std::map<std::string, std::string> outsideBefore = Snapshot(outside);
        const std::string plantedBefore = Snapshot(entry)["."];

        Outcome run = Run("--device " + root.string() + " --with-sample-service", WritingSession);
        EXPECT_NE(run.status, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_THAT(run.err, HasSubstr(entry.string() + " is "));
        EXPECT_THAT(run.err, HasSubstr(", then start again\n"));
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(Snapshot(outside), outsideBefore);
        EXPECT_EQ(Snapshot(entry)["."], plantedBefore);
    }
}

// A second device on a directory that one holds is refused, and leaves every byte and mode in the
// directory as it was, the directory's own mode included.
TEST_F(PoolDeviceProgram, ARefusedDeviceLeavesTheDirectoryByteAndModeIdentical)
{
    Outcome first = Run("--device " + Device() + " --with-sample-service", WritingSession);
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_TRUE(fs::exists(fs::path(Device()) / "keychain"));
    ASSERT_TRUE(fs::exists(fs::path(Device()) / "opened-urls"));

    DeviceTest::ClaimElsewhere holder(Device());
    ASSERT_TRUE(holder.Claimed());
    // Its owner opened it to others; only the device that holds the claim may tighten it.
    ASSERT_EQ(chmod(Device().c_str(), 0755), 0);
    const std::map<std::string, std::string> before = Snapshot(Device());

    Outcome second = Run("--device " + Device() + " --with-sample-service --fresh", WritingSession);
    EXPECT_EQ(second.status, 1);
    EXPECT_THAT(second.err, HasSubstr("is in use by another device (process " + std::to_string(holder.Pid()) + ")"));
    EXPECT_EQ(Snapshot(Device()), before);
}

// A copy of a device directory is a device of its own, even when the copy is started with the
// configuration of the original's defaults inherited in GNUSTEP_CONFIG_FILE.
TEST_F(PoolDeviceProgram, ACopiedDirectoryKeepsItsSettingsToItself)
{
    const fs::path original = Device();
    Outcome first = Run("--device " + original.string(), "tap infoButton\ntoggle payout\ntap doneButton\nquit\n");
    ASSERT_EQ(first.status, 0) << first.err;
    const fs::path copy = scratch_ / "copy";
    fs::copy(original, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    const std::map<std::string, std::string> originalBefore = Snapshot(original);

    const std::string inherited = "GNUSTEP_CONFIG_FILE=" + (copy / "defaults" / "GNUstep.conf").string();
    Outcome second =
        Run("--device " + copy.string(), "tap infoButton\ntoggle downtime\ntap doneButton\nquit\n", inherited);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(Snapshot(original), originalBefore);

    // The copy holds both switches; the original only the first.
    const std::string show = "tap infoButton\nshow\nquit\n";
    Outcome copied = Run("--device " + copy.string(), show, inherited);
    ASSERT_EQ(copied.status, 0) << copied.err;
    EXPECT_THAT(copied.out, HasSubstr("[payout] UISwitch"));
    EXPECT_THAT(copied.out, ::testing::ContainsRegex("\\[payout\\] UISwitch[^\n]* on\n"));
    EXPECT_THAT(copied.out, ::testing::ContainsRegex("\\[downtime\\] UISwitch[^\n]* on\n"));
    Outcome kept = Run("--device " + original.string(), show);
    ASSERT_EQ(kept.status, 0) << kept.err;
    EXPECT_THAT(kept.out, ::testing::ContainsRegex("\\[payout\\] UISwitch[^\n]* on\n"));
    EXPECT_THAT(kept.out, ::testing::ContainsRegex("\\[downtime\\] UISwitch[^\n]* off\n"));
}

// The defaults go inside the device directory whatever its name holds that GNUstep's
// configuration reads specially.
TEST_F(PoolDeviceProgram, TheDefaultsStayInsideADirectoryWithSpacesAndQuotesInItsName)
{
    const fs::path device = scratch_ / "my device \"#1\"=x";
    Outcome run = Run("--device '" + device.string() + "'", "tap infoButton\ntoggle payout\ntap doneButton\nquit\n");
    ASSERT_EQ(run.status, 0) << run.err;
    std::ifstream in(device / "defaults" / "pool-device.plist");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_THAT(text.str(), HasSubstr("notifyOnPayout"));
    EXPECT_FALSE(fs::exists(scratch_ / "my"));
}

}  // namespace
