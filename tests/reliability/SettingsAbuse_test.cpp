// Settings under abuse: the pool-device program killed with SIGKILL right after a settings change
// keeps it on relaunch, a burst of changes cut by a kill leaves a readable store, and a keychain
// write interrupted before its rename keeps the old key and does not stop the next write.
#include "tests/reliability/Session.h"

#include "monitor/FlipsideViewController.h"
#include "monitor/StoredSettings.h"
#include "platform/keychain/Keychain.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace Reliability {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using namespace std::chrono_literals;

constexpr auto OutputWait = 60s;
constexpr std::string_view RanMark = "ran-";

fs::path Program() { return fs::path(POOL_BINARY_DIR) / "device/pool-device"; }

// The pool-device program with its standard input and output on pipes.
class DeviceProcess {
public:
    explicit DeviceProcess(const std::vector<std::string>& arguments)
    {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("no pipes");
        std::vector<std::string> argv{Program().string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            ::dup2(out[1], STDERR_FILENO);
            std::vector<char*> raw;
            for (std::string& arg : argv) raw.push_back(arg.data());
            raw.push_back(nullptr);
            ::execv(raw[0], raw.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        in_ = in[1];
        out_ = out[0];
    }
    ~DeviceProcess()
    {
        if (in_ >= 0) ::close(in_);
        ::close(out_);
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    void Send(std::string_view line)
    {
        std::string text = std::string(line) + "\n";
        if (::write(in_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            throw std::runtime_error("the device does not read its input");
    }

    // Reads until the output holds the text; false when the program ends or the wait runs out first.
    bool WaitFor(std::string_view text)
    {
        const auto deadline = std::chrono::steady_clock::now() + OutputWait;
        while (output_.find(text) == std::string::npos) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left <= 0ms) return false;
            pollfd ready{out_, POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
            char buffer[4096];
            ssize_t got = ::read(out_, buffer, sizeof buffer);
            if (got <= 0) return false;
            output_.append(buffer, static_cast<std::size_t>(got));
        }
        return true;
    }

    // SIGKILL: no exit handler, no last write of the user defaults.
    void Kill()
    {
        ASSERT_EQ(::kill(pid_, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid_, &status, 0), pid_);
        reaped_ = true;
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the device ended before the kill";
    }

    // Ends the input, reads the rest of the output and waits for the program; its exit status.
    int Finish()
    {
        ::close(in_);
        in_ = -1;
        char buffer[4096];
        for (ssize_t got; (got = ::read(out_, buffer, sizeof buffer)) != 0;) {
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) break;
            output_.append(buffer, static_cast<std::size_t>(got));
        }
        int status = 0;
        ::waitpid(pid_, &status, 0);
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    const std::string& Output() const { return output_; }

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    bool reaped_ = false;
    std::string output_;
};

class KilledDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "pool-killed-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        scratch_ = pattern;
    }
    void TearDown() override { fs::remove_all(scratch_); }

    fs::path DeviceDir() const { return scratch_ / "device"; }

    // Runs the commands on the device, waits until the last has run, and kills the program.
    void RunAndKill(const std::vector<std::string>& commands, bool fresh)
    {
        std::vector<std::string> arguments{"--device", DeviceDir().string(), "--with-sample-service", "--locale", "en_US"};
        if (fresh) arguments.push_back("--fresh");
        DeviceProcess device(arguments);
        for (const std::string& command : commands) device.Send(command);
        // An echo is an event of its own: once it prints, the change before it and the device's
        // write of the user defaults after that event are done.
        const std::string mark = std::string(RanMark) + std::to_string(++marks_);
        device.Send("echo " + mark);
        ASSERT_TRUE(device.WaitFor(mark + "\n")) << device.Output();
        device.Kill();
    }

    // Relaunches on the same directory with a script that shows the settings screen.
    std::string SettingsAfterRelaunch() { return Relaunch("tap infoButton\nshow\nquit\n"); }

    std::string Relaunch(std::string_view commands)
    {
        fs::path script = scratch_ / "relaunch.script";
        std::ofstream(script) << commands;
        DeviceProcess device({"--device", DeviceDir().string(), "--with-sample-service", "--locale", "en_US",
                              "--script", script.string()});
        EXPECT_EQ(device.Finish(), 0) << device.Output();
        return device.Output();
    }

    fs::path scratch_;
    int marks_ = 0;
};

// The screen's line of the control with this id.
std::string LineOf(const std::string& screen, std::string_view id)
{
    const std::string tag = "[" + std::string(id) + "] ";
    std::istringstream lines(screen);
    for (std::string line; std::getline(lines, line);)
        if (line.find(tag) != std::string::npos) return line;
    return "<no " + std::string(id) + " on the screen>";
}

struct SettingsChange {
    const char* name;
    std::vector<std::string> commands;  // after the settings screen is open
    std::vector<std::pair<const char*, std::string>> shown;  // control id, the end of its line
};

void PrintTo(const SettingsChange& change, std::ostream* os) { *os << change.name; }

class EachSettingsChange : public KilledDevice, public ::testing::WithParamInterface<SettingsChange> {};

TEST_P(EachSettingsChange, SurvivesAKillRightAfterIt)
{
    const SettingsChange& change = GetParam();
    std::vector<std::string> commands{"tap infoButton"};
    commands.insert(commands.end(), change.commands.begin(), change.commands.end());
    RunAndKill(commands, true);

    const std::string relaunched = SettingsAfterRelaunch();
    for (const auto& [id, ending] : change.shown)
        EXPECT_THAT(LineOf(relaunched, id), ::testing::EndsWith(ending)) << relaunched;
    // The loaded groups read cleanly: a lost or damaged setting would write its group's line.
    EXPECT_THAT(relaunched, Not(HasSubstr(std::string(PoolMonitor::IntervalLoadFailedLogLine)))) << relaunched;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, EachSettingsChange,
    ::testing::Values(
        SettingsChange{"Slider", {"slide interval 37"}, {{"intervalLabel", "text \"37 min.\""}, {"interval", "value 37 (range 1 to 60)"}}},
        SettingsChange{"Switch", {"slide interval 20", "toggle downtime"}, {{"downtime", " on"}, {"payout", " off"}}},
        SettingsChange{"Done",
                       {"slide interval 20", "toggle payout", "type apiKey " + std::string(SecretKey), "tap doneButton"},
                       {{"apiKey", "text \"" + std::string(SecretKey) + "\""}, {"payout", " on"}}}),
    [](const ::testing::TestParamInfo<SettingsChange>& info) { return std::string(info.param.name); });

TEST_F(KilledDevice, AfterDoneTheKeyIsInTheOwnerOnlyKeychainAloneAndTheAccountLoads)
{
    RunAndKill({"tap infoButton", "type apiKey " + std::string(SecretKey), "tap doneButton"}, true);
    const fs::path keychain = DeviceDir() / KeychainFileName;
    EXPECT_THAT(FilesHolding(DeviceDir(), SecretKey), ElementsAre(keychain));
    EXPECT_EQ(fs::status(keychain).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // The relaunch's first refresh uses the key: the good account's workers are on the page.
    EXPECT_THAT(Relaunch("show\nquit\n"), HasSubstr("| - Worker: north-rig\n"));
}

// Kills land in the middle of a burst of changes, wherever the device is in its work: each time
// the store reads back whole, with one of the values sent.
TEST_F(KilledDevice, KillsInsideABurstOfChangesLeaveAReadableStore)
{
    constexpr int Rounds = 5;
    constexpr int Lowest = 2, Highest = 59;
    for (int round = 0; round < Rounds; ++round) {
        std::vector<std::string> arguments{"--device", DeviceDir().string(), "--with-sample-service", "--locale", "en_US"};
        if (round == 0) arguments.push_back("--fresh");
        DeviceProcess device(arguments);
        device.Send("tap infoButton");
        for (int value = Lowest; value <= Highest; ++value) {
            device.Send("slide interval " + std::to_string(value));
            device.Send("toggle payout");
        }
        // Somewhere inside the burst, later in each round.
        const std::string cut = "> slide interval " + std::to_string(Lowest + 5 + round * 10) + "\n";
        ASSERT_TRUE(device.WaitFor(cut)) << device.Output();
        device.Kill();

        const std::string relaunched = SettingsAfterRelaunch();
        EXPECT_THAT(relaunched, Not(HasSubstr(std::string(PoolMonitor::IntervalLoadFailedLogLine)))) << relaunched;
        EXPECT_THAT(relaunched, Not(HasSubstr(std::string(PoolMonitor::SwitchesLoadFailedLogLine)))) << relaunched;
        const std::string label = LineOf(relaunched, "intervalLabel");
        const std::size_t quote = label.rfind("text \"");
        ASSERT_NE(quote, std::string::npos) << relaunched;
        const int shown = std::atoi(label.c_str() + quote + 6);
        EXPECT_GE(shown, Lowest) << label;
        EXPECT_LE(shown, Highest) << label;
    }
}

// Every file under the directory with its bytes.
std::map<fs::path, std::string> Snapshot(const fs::path& root)
{
    std::map<fs::path, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path()] = std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    return files;
}

std::string FileBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

using SharedDirectory = KilledDevice;

// A second device on a directory that a running one holds refuses at once, a fresh start
// included, and the first goes on with its key and settings.
TEST_F(SharedDirectory, ASecondDeviceRefusesAndTheFirstKeepsItsKeyAndSettings)
{
    DeviceProcess first({"--device", DeviceDir().string(), "--with-sample-service", "--locale", "en_US", "--fresh"});
    for (const std::string& command :
         {std::string("tap infoButton"), std::string("slide interval 37"), std::string("toggle payout"),
          "type apiKey " + std::string(SecretKey), std::string("tap doneButton"), std::string("echo ran-1")})
        first.Send(command);
    ASSERT_TRUE(first.WaitFor("ran-1\n")) << first.Output();
    const auto before = Snapshot(DeviceDir());
    ASSERT_TRUE(before.count(DeviceDir() / KeychainFileName));

    for (const std::vector<std::string>& extra : {std::vector<std::string>{"--fresh"}, std::vector<std::string>{}}) {
        std::vector<std::string> arguments{"--device", DeviceDir().string(), "--with-sample-service"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        DeviceProcess second(arguments);
        second.Send("tap infoButton");
        second.Send("type apiKey demo");
        second.Send("tap doneButton");
        EXPECT_EQ(second.Finish(), 1) << second.Output();
        EXPECT_THAT(second.Output(), HasSubstr("pool-device: the device directory " + DeviceDir().string() +
                                               " is in use by another device (process "));
        EXPECT_THAT(second.Output(), Not(HasSubstr("> tap")));  // nothing ran
        EXPECT_EQ(Snapshot(DeviceDir()), before);
    }

    first.Send("tap refreshButton");
    first.Send("show");
    first.Send("tap infoButton");
    first.Send("show");
    first.Send("echo ran-2");
    ASSERT_TRUE(first.WaitFor("ran-2\n")) << first.Output();
    const std::string after = first.Output().substr(first.Output().find("ran-1\n"));
    EXPECT_THAT(after, HasSubstr("| - Worker: north-rig\n"));
    EXPECT_THAT(after, Not(HasSubstr("alert 1 of 1")));
    EXPECT_THAT(LineOf(after, "apiKey"), HasSubstr("text \"" + std::string(SecretKey) + "\""));
    EXPECT_THAT(LineOf(after, "intervalLabel"), ::testing::EndsWith("text \"37 min.\""));
    EXPECT_THAT(LineOf(after, "payout"), ::testing::EndsWith(" on"));
    EXPECT_EQ(first.Finish(), 0) << first.Output();
}

using DamagedKeychain = KilledDevice;

// The device says once at launch what is wrong; Done keeps the damaged file and stores the key
// the user types again, and the account loads with it.
TEST_F(DamagedKeychain, TheLaunchLineThenDoneStoresANewKeyAndKeepsTheDamagedFile)
{
    const std::string damaged = "pool-keychain 1\n6:servic";
    fs::create_directories(DeviceDir());
    std::ofstream(DeviceDir() / KeychainFileName, std::ios::binary) << damaged;

    const std::string run = Relaunch("tap infoButton\ntype apiKey " + std::string(SecretKey) +
                                     "\ntap doneButton\ntap refreshButton\nshow\nquit\n");
    const std::string line = "console: device: the secure store " + (DeviceDir() / KeychainFileName).string() + " is damaged (";
    EXPECT_THAT(run, ::testing::StartsWith(line)) << run;
    EXPECT_EQ(run.find("is damaged", line.size()), std::string::npos) << run;  // once
    EXPECT_THAT(run, Not(HasSubstr(std::string(PoolMonitor::KeyStoreFailedLogLine))));
    EXPECT_THAT(run, HasSubstr("| - Worker: north-rig\n"));
    EXPECT_THAT(run, Not(HasSubstr("alert 1 of 1")));

    EXPECT_EQ(FileBytes(DeviceDir() / (std::string(KeychainFileName) + ".damaged")), damaged);
    EXPECT_THAT(FilesHolding(DeviceDir(), SecretKey), ElementsAre(DeviceDir() / KeychainFileName));
    // The new store reads cleanly: no line about it on the next launch.
    EXPECT_THAT(Relaunch("show\nquit\n"), Not(HasSubstr("damaged")));
}

// Through the application: Done stores the key; a write interrupted after the new file is
// complete, before it replaces the old one, is what a crash at that moment leaves.
TEST(InterruptedKeychainWrite, KeepsTheOldKeyAndTheNextWriteSucceeds)
{
    const std::string oldKey = "demo";
    const std::string newKey(SecretKey);
    {
        Session session;
        session.StoreKey(oldKey);
        session.Device().Tap("infoButton");
        session.Device().Type("apiKey", newKey);
        Platform::Keychain::SetNextWriteFaultForTesting(Platform::Keychain::WriteFault::StopBeforeRename);
        const std::size_t mark = session.ConsoleMark();
        session.Device().Tap("doneButton");
        EXPECT_THAT(session.ConsoleSince(mark), ElementsAre(std::string(PoolMonitor::KeyStoreFailedLogLine)));
        // The screen stays, with the typed key, and the application still reads the old one.
        EXPECT_THAT(session.Device().Render(), HasSubstr("[apiKey] UITextField (10,72 230x31) text \"" + newKey + "\""));
        EXPECT_EQ(PoolMonitor::StoredSettings::ReadApiKey(), oldKey);
        session.Device().Quit();  // the crash
    }
    std::vector<fs::path> strays;
    for (const auto& entry : fs::directory_iterator(DeviceRoot()))
        if (entry.path().filename().string().starts_with("." + std::string(KeychainFileName))) strays.push_back(entry.path());
    ASSERT_FALSE(strays.empty()) << "the interruption left no temporary file, so the next write meets none";
    for (const fs::path& stray : strays)
        EXPECT_EQ(fs::status(stray).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    Device::Simulator::Options relaunch = SessionOptions();
    relaunch.freshInstall = false;
    Session session(relaunch);
    EXPECT_EQ(PoolMonitor::StoredSettings::ReadApiKey(), oldKey);
    session.Device().Tap("infoButton");
    EXPECT_THAT(session.Device().Render(), HasSubstr("[apiKey] UITextField (10,72 230x31) text \"" + oldKey + "\""));
    session.Device().Type("apiKey", newKey);
    session.Device().Tap("doneButton");
    EXPECT_EQ(PoolMonitor::StoredSettings::ReadApiKey(), newKey);
    session.Refresh();
    EXPECT_THAT(session.Device().Alerts(), IsEmpty());
    EXPECT_THAT(session.Stats().Workers, ::testing::Optional(::testing::SizeIs(3)));
}

}  // namespace
}  // namespace Reliability
