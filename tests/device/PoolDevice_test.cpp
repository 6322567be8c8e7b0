// The pool-device program as a person runs it: the demo script on a new device, commands
// piped in, and mistakes in its arguments.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
    Outcome Run(const std::string& arguments, const std::string& input = "")
    {
        fs::path in = scratch_ / "stdin", err = scratch_ / "stderr";
        std::ofstream(in) << input;
        std::string command = std::string(POOL_BINARY_DIR) + "/device/pool-device " + arguments + " <" + in.string() +
                              " 2>" + err.string();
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

}  // namespace
