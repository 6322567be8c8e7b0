// The pool-device program run twice on one device directory: what the settings screen stored
// in the first run is what the application finds after it was quit and launched again.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// The second run's script echoes this mark before opening the settings screen, so LineOf reads
// only the controls rendered after it and never the main screen's earlier lines.
constexpr std::string_view SettingsMark = "--- settings after relaunch";

struct Outcome {
    // Stays -1 when popen fails or the program did not exit normally, which fails the ASSERT_EQ
    // against 0.
    int status = -1;
    std::string out;
    std::string err;
};

class RelaunchedDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp swaps the trailing XXXXXX in place, so it needs the string's writable buffer;
        // both runs of one test share the directory that results, and that is how the second run
        // sees the first run's stored settings.
        std::string pattern = (fs::temp_directory_path() / "pool-e2e-relaunch-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        scratch_ = pattern;
    }
    void TearDown() override
    {
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::error_code ignored;
        fs::remove_all(scratch_, ignored);
    }

    // Runs pool-device on the scratch device with the sample service and this script.
    Outcome RunScript(const std::string& name, const std::string& script)
    {
        // Each run gets its own script and stderr file, so "first" and "second" never overwrite
        // each other.
        fs::path file = scratch_ / (name + ".script"), err = scratch_ / (name + ".stderr");
        std::ofstream(file) << script;
        // popen captures stdout only, so the shell redirect sends stderr to a file that is read
        // after pclose.
        std::string command = std::string(POOL_BINARY_DIR) + "/device/pool-device --device " + (scratch_ / "device").string() +
                              " --with-sample-service --locale en_US --script " + file.string() + " 2>" + err.string();
        Outcome run;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return run;
        char buffer[4096];
        for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
        int status = pclose(pipe);
        // WEXITSTATUS is meaningful only after WIFEXITED; a run ended by a signal counts as -1.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::stringstream text;
        text << std::ifstream(err).rdbuf();
        run.err = text.str();
        return run;
    }

    // The rendered line of the control with this id, after the mark in the output.
    static std::string LineOf(const std::string& out, std::string_view id)
    {
        std::size_t from = out.find(SettingsMark);
        if (from == std::string::npos) return "<no mark>";
        // For id "interval" this finds "[interval] " and never "[intervalLabel] ".
        std::size_t at = out.find("[" + std::string(id) + "] ", from);
        if (at == std::string::npos) return "<no " + std::string(id) + ">";
        // With no newline after the match, find gives npos and substr takes the rest of the
        // output.
        return out.substr(at, out.find('\n', at) - at);
    }

    static std::string Relaunch()
    {
        // Opens the settings screen and renders it after the mark, so its loaded values are what
        // gets checked.
        return "echo " + std::string(SettingsMark) + "\ntap infoButton\nshow\nquit\n";
    }

    fs::path scratch_;
};

TEST_F(RelaunchedDevice, SettingsStoredOnTheScreenSurviveQuittingAndRelaunching)
{
    Outcome first = RunScript("first", "tap infoButton\n"
                                   "type apiKey demo\n"
                                   "slide interval 42.5\n"
                                   "toggle payout\n"
                                   "tap doneButton\n"
                                   "quit\n");
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_THAT(first.out, Not(HasSubstr("error:")));

    // The "show" before the mark renders the main screen, which is where the rateLabel line comes
    // from.
    Outcome second = RunScript("second", "show\n" + Relaunch());
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_THAT(second.out, Not(HasSubstr("error:")));
    // The stored key: the launch's refresh fetched the demo account.
    EXPECT_THAT(second.out, HasSubstr("[rateLabel] UILabel (10,56 300x30) text \"1487.25 MH/s\""));
    // Every group loaded, so none logged.
    EXPECT_THAT(second.out, Not(HasSubstr("unread")));
    EXPECT_THAT(LineOf(second.out, "apiKey"), HasSubstr("text \"demo\""));
    // The slider stored whole minutes (42.5 floored to 42), so the reload sets it to 42.
    EXPECT_THAT(LineOf(second.out, "interval"), HasSubstr("value 42 "));
    EXPECT_THAT(LineOf(second.out, "intervalLabel"), HasSubstr("text \"42 min.\""));
    EXPECT_THAT(LineOf(second.out, "payout"), ::testing::EndsWith(" on"));
    // Toggling payout stored both switches, so downtime is loaded as off, not left unread.
    EXPECT_THAT(LineOf(second.out, "downtime"), ::testing::EndsWith(" off"));
}

TEST_F(RelaunchedDevice, WithoutDoneTheSliderAndSwitchesSurviveButTheTypedKeyDoesNot)
{
    Outcome first = RunScript("first", "tap infoButton\n"
                                   "type apiKey never-stored\n"
                                   "slide interval 30\n"
                                   "toggle downtime\n"
                                   "quit\n");
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_THAT(first.out, Not(HasSubstr("error:")));

    Outcome second = RunScript("second", Relaunch());
    ASSERT_EQ(second.status, 0) << second.err;
    // If the mark is missing, std::min turns npos into size(), and substr returns "" instead of
    // throwing.
    std::string afterMark = second.out.substr(std::min(second.out.find(SettingsMark), second.out.size()));
    EXPECT_THAT(afterMark, HasSubstr("console: API key unread\n"));
    EXPECT_THAT(afterMark, Not(HasSubstr("Interval unread.")));
    EXPECT_THAT(afterMark, Not(HasSubstr("Switches unread.")));
    EXPECT_THAT(LineOf(second.out, "apiKey"), HasSubstr("text \"\""));
    EXPECT_THAT(LineOf(second.out, "intervalLabel"), HasSubstr("text \"30 min.\""));
    EXPECT_THAT(LineOf(second.out, "payout"), ::testing::EndsWith(" off"));
    EXPECT_THAT(LineOf(second.out, "downtime"), ::testing::EndsWith(" on"));
    // The unstored key must appear in neither stdout nor stderr.
    EXPECT_THAT(second.out + second.err, Not(HasSubstr("never-stored")));
}

}  // namespace
