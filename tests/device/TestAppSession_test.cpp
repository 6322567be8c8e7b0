// Device sessions on the tests' own small application: launch, act on every kind of control,
// read the screen, and the run loop fed from a script.
#include "tests/device/TestApp.h"

#include "device/Simulator.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/keychain/Keychain.h"
#include "platform/locale/DeviceLocale.h"
#include "platform/net/HttpClient.h"
#include "platform/uikit/Platform.h"
#include "tests/device/ClaimElsewhere.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>

namespace Device {
namespace {

using DeviceTest::TestApplication;
using DeviceTest::TestBundle;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Each test gets its own simulator on the test bundle, already launched, and destroys it
// afterwards so the next test can make one.
class TestAppSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        Simulator::Options options;
        options.bundle = TestBundle();
        // Only the bundle is set, so the device makes and later removes its own temporary
        // directory.
        device_ = std::make_unique<Simulator>(options);
        device_->Launch(TestApplication());
    }

    std::unique_ptr<Simulator> device_;
};

TEST_F(TestAppSession, LaunchShowsTheWindowWithItsControlsAndPage)
{
    // UIApplicationMain makes the application active once it has launched.
    EXPECT_THAT(device_->ConsoleLines(), ElementsAre("launched", "active"));
    // Render returns the whole screen as text; indentation shows nesting, the window at two spaces
    // and its views at four.
    std::string screen = device_->Render();
    EXPECT_THAT(screen, HasSubstr("screen:\n  [window] UIWindow (0,0 320x480) background white\n"));
    EXPECT_THAT(screen, HasSubstr("    [greeting] UILabel (10,30 300x30) text \"Hello\"\n"));
    EXPECT_THAT(screen, HasSubstr("    [pressButton] UIButton (10,70 90x30) title \"Press\"\n"));
    EXPECT_THAT(screen, HasSubstr("    [chooser] UISegmentedControl (10,190 300x30) segments: One (selected) | Two\n"));
    EXPECT_THAT(screen, HasSubstr("    [level] UISlider (10,230 300x23) value 5 (range 0 to 10)\n"));
    EXPECT_THAT(screen, HasSubstr("    [sound] UISwitch (10,260 94x27) off\n"));
    EXPECT_THAT(screen, HasSubstr("    [stats] UIWebView (0,300 320x180) page (base http://pool.test/):\n"
                                  "      | Two rows:\n"
                                  "      | a | 1\n"
                                  "      | b | 2\n"));
    // The bundle's control with id secret is hidden, so the render leaves it out, and the page's
    // script text is not shown either.
    EXPECT_THAT(screen, Not(HasSubstr("secret")));  // hidden
    EXPECT_THAT(screen, Not(HasSubstr("hidden = 1")));  // the page's script
    EXPECT_THAT(screen, HasSubstr("alerts: none\n"));
    // Html returns the page exactly as loaded, script included.
    EXPECT_EQ(device_->Html(), DeviceTest::TestPage);
}

TEST_F(TestAppSession, ATapReachesTheActionAndTheScreenShowsIt)
{
    // Execute returns what a command produced, each console line of the action prefixed "console:
    // ".
    EXPECT_EQ(device_->Execute("tap pressButton"), "console: pressed 1\n");
    // Tap returns nothing; its effect shows up in the render and the console record.
    device_->Tap("pressButton");
    EXPECT_THAT(device_->Render(), HasSubstr("[greeting] UILabel (10,30 300x30) text \"Pressed 2\""));
    // The action command runs the same action, so the count goes on to 3.
    EXPECT_EQ(device_->Execute("action pressButton"), "console: pressed 3\n");
    EXPECT_THAT(device_->ConsoleLines(), ElementsAre("launched", "active", "pressed 1", "pressed 2", "pressed 3"));
}

TEST_F(TestAppSession, MistakesGiveOneLineAndTheSessionGoesOn)
{
    struct Case {
        const char* line;
        const char* error;
    };
    // Every bad line must give one line starting with its error; after "frobnicate" only the start
    // is checked, not the list of commands that follows.
    for (const Case& c : {
             Case{"tap nothing", "error: tap: no control 'nothing' on the screen (its ids: window, greeting, pressButton, "
                                 "pasteButton, visitButton, warnButton, name, chooser, level, sound, stats)\n"},
             Case{"tap secret", "error: tap: 'secret' is hidden\n"},
             Case{"tap greeting", "error: tap: 'greeting' is a UILabel, not a UIControl\n"},
             Case{"type pressButton hi", "error: type: 'pressButton' is a UIButton, not a UITextField\n"},
             Case{"select chooser 2",
                  "error: select: 'chooser' has 2 segments (0 to 1, or -1 for none); 2 is not one of them\n"},
             Case{"toggle level", "error: toggle: 'level' is a UISlider, not a UISwitch\n"},
             Case{"dismiss", "error: dismiss: no alert is showing\n"},
             Case{"frobnicate", "error: unknown command 'frobnicate'; the commands are: "},
         }) {
        std::string out = device_->Execute(c.line);
        EXPECT_THAT(out, ::testing::StartsWith(c.error)) << c.line;
        // The error stays on one line even when it lists every id on the screen.
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    }
    // Nothing was done, and the session still answers.
    EXPECT_THAT(device_->ConsoleLines(), ElementsAre("launched", "active"));
    // No action ran during the errors, so this first press still prints 1.
    EXPECT_EQ(device_->Execute("tap pressButton"), "console: pressed 1\n");
    // Where Execute returns an error line, the direct call throws CommandError.
    EXPECT_THROW(device_->Tap("nothing"), CommandError);
}

TEST_F(TestAppSession, EachKindOfControlSendsItsAction)
{
    EXPECT_EQ(device_->Execute("select chooser 1"), "console: chose 1\n");
    // The spaces between the id and the text are dropped, while the double space inside the text
    // is kept: the field holds "hello  world".
    EXPECT_EQ(device_->Execute("type name  hello  world"), "console: edited hello  world\n");
    // The slider's range is 0 to 10, so 99 is clamped and Slid prints 10.
    EXPECT_EQ(device_->Execute("slide level 99"), "console: slid 10\n");  // clamped
    EXPECT_EQ(device_->Execute("toggle sound"), "console: toggled on\n");
    std::string screen = device_->Render();
    EXPECT_THAT(screen, HasSubstr("segments: One | Two (selected)\n"));
    EXPECT_THAT(screen, HasSubstr("[name] UITextField (10,150 300x30) text \"hello  world\"\n"));
    EXPECT_THAT(screen, HasSubstr("value 10 (range 0 to 10)\n"));
    EXPECT_THAT(screen, HasSubstr("[sound] UISwitch (10,260 94x27) on\n"));
    // An index of -1 selects no segment, which the render reports as "none selected".
    device_->Select("chooser", -1);
    EXPECT_THAT(device_->Render(), HasSubstr("segments: One | Two (none selected)\n"));
}

// Show numbers alerts from the oldest and marks the newest as the top; dismiss removes the top one
// and prints nothing.
TEST_F(TestAppSession, AlertsStackAndDismissFromTheTop)
{
    device_->Tap("warnButton");
    device_->Tap("warnButton");
    ASSERT_EQ(device_->Alerts().size(), 2u);
    std::string shown = device_->Execute("show");
    EXPECT_THAT(shown, HasSubstr("alert 1 of 2:\n  title: Careful\n  message: Something to know\n  button: OK\n"));
    EXPECT_THAT(shown, HasSubstr("alert 2 of 2 (top):\n"));
    EXPECT_EQ(device_->Execute("dismiss"), "");
    EXPECT_EQ(device_->Alerts().size(), 1u);
    device_->DismissAlert();
    EXPECT_THAT(device_->Alerts(), IsEmpty());
    // Dismissing with no alert showing throws.
    EXPECT_THROW(device_->DismissAlert(), CommandError);
}

TEST_F(TestAppSession, TheSystemBrowserRecordsOrRefuses)
{
    // While URLs are refused, openURL: answers false and nothing is recorded.
    EXPECT_EQ(device_->Execute("refuse-urls on"), "");
    EXPECT_EQ(device_->Execute("tap visitButton"), "console: refused\n");
    EXPECT_THAT(device_->OpenedUrls(), IsEmpty());
    device_->SetRefuseUrls(false);
    EXPECT_EQ(device_->Execute("tap visitButton"), "console: opened\n");
    // An accepted URL is recorded as the delegate passed it.
    EXPECT_THAT(device_->OpenedUrls(), ElementsAre("http://pool.test/site"));
}

TEST_F(TestAppSession, ThePasteboardIsTheDevicesFile)
{
    EXPECT_EQ(device_->Execute("tap pasteButton"), "console: pasted none\n");
    // The spaces after the command are dropped but the trailing space is kept: the pasteboard
    // holds "fault-500 ".
    EXPECT_EQ(device_->Execute("paste-board  fault-500 "), "");
    EXPECT_EQ(device_->Pasteboard(), "fault-500 ");
    EXPECT_EQ(device_->Execute("tap pasteButton"), "console: pasted fault-500 \n");
    EXPECT_THAT(device_->Render(), HasSubstr("[name] UITextField (10,150 300x30) text \"fault-500 \""));
    // The --clear option empties the pasteboard rather than storing that text.
    device_->Execute("paste-board --clear");
    EXPECT_EQ(device_->Pasteboard(), std::nullopt);
}

TEST_F(TestAppSession, StateChangesReachTheDelegate)
{
    EXPECT_EQ(device_->Execute("background"), "console: background\n");
    EXPECT_EQ(device_->Execute("foreground"), "console: active\n");
    // The delegate registers no memory-warning handler, so nothing is printed; echo prints its
    // text bare, without the console prefix.
    EXPECT_EQ(device_->Execute("memory-warning"), "");
    EXPECT_EQ(device_->Execute("echo Step two"), "Step two\n");
    EXPECT_EQ(device_->Execute("console off"), "");
    // With the console off, Execute no longer returns console lines, yet ConsoleLines still
    // records them.
    EXPECT_EQ(device_->Execute("tap pressButton"), "");  // still captured, no longer printed
    EXPECT_EQ(device_->ConsoleLines().back(), "pressed 1");
}

TEST_F(TestAppSession, TheUserDefaultsAreWrittenOutAfterEveryEvent)
{
    device_->Tap("pressButton");
    // What is on disk, read apart from this process's cached store.
    std::filesystem::path dir = Foundation::UserDefaultsDirectory();
    ASSERT_FALSE(dir.empty());
    std::string onDisk;
    // Every regular file under the directory is joined, so the test does not depend on how the
    // store names or nests its files.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        onDisk += text.str();
    }
    EXPECT_THAT(onDisk, HasSubstr("devicePresses"));
}

TEST_F(TestAppSession, QuitEndsTheApplication)
{
    EXPECT_EQ(device_->Execute("quit"), "");
    EXPECT_FALSE(device_->Running());
    // Once the application has quit, commands give an error line and direct calls throw.
    EXPECT_THAT(device_->Execute("tap pressButton"), HasSubstr("error: the application is not running"));
    EXPECT_THROW(device_->Tap("pressButton"), CommandError);
}

TEST(TestAppRunLoop, ScriptLinesBecomeEventsOfTheRunLoopUntilQuit)
{
    Simulator::Options options;
    options.bundle = TestBundle();
    Simulator device(options);
    // Comments and blank lines are skipped, and an echo line is not repeated with "> ";
    // surrounding spaces are trimmed and inner ones kept, so "  tap  pressButton  " is shown as ">
    // tap  pressButton".
    std::istringstream script(
        "# a comment, then a blank line\n"
        "\n"
        "echo Pressing twice\n"
        "tap pressButton\n"
        "  tap  pressButton  \n"
        "tap nothing\n"
        "frobnicate\n"
        "show\n"
        "quit\n"
        "tap pressButton\n");
    std::ostringstream out;
    // The callback supplies one line per call and returns nullopt at the end of the script; the
    // last argument, true here, repeats each command with "> " in the output.
    device.Run(TestApplication(), [&]() -> std::optional<std::string> {
        std::string line;
        if (!std::getline(script, line)) return std::nullopt;
        return line;
    }, out, true);
    std::string transcript = out.str();
    EXPECT_THAT(transcript, ::testing::StartsWith("console: launched\n"
                                                  "console: active\n"
                                                  "Pressing twice\n"
                                                  "> tap pressButton\n"
                                                  "console: pressed 1\n"
                                                  "> tap  pressButton\n"
                                                  "console: pressed 2\n"
                                                  "> tap nothing\n"
                                                  "error: tap: no control 'nothing' on the screen"));
    EXPECT_THAT(transcript, HasSubstr("\nerror: unknown command 'frobnicate'"));
    EXPECT_THAT(transcript, HasSubstr("> show\nscreen:\n"));
    EXPECT_THAT(transcript, HasSubstr("text \"Pressed 2\""));
    // The script's last line is never read, since the session ends at quit.
    EXPECT_THAT(transcript, ::testing::EndsWith("alerts: none\n> quit\n"));  // nothing runs after quit
    EXPECT_FALSE(device.Running());
}

TEST(TestAppRunLoop, TheSessionEndsAtTheEndOfTheScript)
{
    Simulator::Options options;
    options.bundle = TestBundle();
    Simulator device(options);
    std::ostringstream out;
    bool given = false;
    // A single command and then nullopt: the end of input ends the application as quit would.
    device.Run(TestApplication(), [&]() -> std::optional<std::string> {
        if (given) return std::nullopt;
        given = true;
        return "tap pressButton";
    }, out, false);
    // With false, commands are not repeated with "> ", so only console lines appear.
    EXPECT_EQ(out.str(), "console: launched\nconsole: active\nconsole: pressed 1\n");
    EXPECT_FALSE(device.Running());
}

TEST(TestAppDevice, AFreshInstallForgetsWhatTheLastOneLeft)
{
    std::filesystem::path dir;
    {
        Simulator::Options options;
        options.bundle = TestBundle();
        Simulator device(options);
        device.Launch(TestApplication());
        device.Tap("pressButton");
        device.SetPasteboard("left over");
        // The root is taken while the device lives so that its removal can be checked afterwards.
        dir = device.Directory().Root();
        EXPECT_TRUE(Foundation::NSUserDefaults::StandardUserDefaults()->ObjectForKey("devicePresses"));
    }
    EXPECT_FALSE(std::filesystem::exists(dir));  // the temporary directory went with the device

    Simulator::Options options;
    options.bundle = TestBundle();
    Simulator device(options);
    // The new device starts with neither the defaults nor the pasteboard the last one left.
    EXPECT_FALSE(Foundation::NSUserDefaults::StandardUserDefaults()->ObjectForKey("devicePresses"));
    EXPECT_EQ(device.Pasteboard(), std::nullopt);
    // While one device lives, making another in the process throws PlatformError.
    EXPECT_THROW(Simulator{options}, Platform::PlatformError);  // one device at a time
}

// Whatever one device set for the process (locale, network, keychain, bundle) is gone for the next.
TEST(TestAppDevice, TheNextDeviceInTheProcessFindsNothingTheLastOneSet)
{
    // Read before any device sets a locale, to check that it is restored afterwards.
    const std::string environmentLocale = Platform::DeviceLocale::CurrentIdentifier();
    const std::string unroutedHost = "http://0.0.0.0:1/";  // refused here, reaching nothing beyond
    const std::string loopbackOnly = "reaches only this machine";
    // Returns the message of whatever the request throws, or "no failure" when it succeeds.
    auto failureOf = [](const std::string& url) {
        try {
            Platform::Net::HttpClient().GetText(url);
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string("no failure");
    };
    {
        Simulator::Options options;
        options.bundle = TestBundle();
        options.locale = "de_DE";
        options.servicePort = 1;
        Simulator device(options);
        ASSERT_EQ(Platform::DeviceLocale::CurrentIdentifier(), "de_DE");
        // While the device lives, a request beyond this machine fails with the loopback-only
        // message.
        ASSERT_THAT(failureOf(unroutedHost), HasSubstr(loopbackOnly));
        ASSERT_NO_THROW(Platform::Keychain::Default());
    }
    EXPECT_EQ(Platform::DeviceLocale::CurrentIdentifier(), environmentLocale);
    EXPECT_THAT(failureOf(unroutedHost), Not(HasSubstr(loopbackOnly)));
    // With no device alive, the default keychain cannot be had and throws PlatformError.
    EXPECT_THROW(Platform::Keychain::Default(), Platform::PlatformError);
    // The main bundle path is back to an empty path.
    EXPECT_EQ(UIKit::Device::MainBundlePath(), std::filesystem::path());
}

class TestAppDirectory : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "test-app-dir-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place, which is why the string's writable buffer is
        // passed; a null result means no directory was made.
        ASSERT_TRUE(mkdtemp(pattern.data()));
        root_ = pattern;
    }
    // remove_all also removes whatever files a test left in the directory.
    void TearDown() override { std::filesystem::remove_all(root_); }

    // Options for a device on this test's directory; fresh sets freshInstall.
    Simulator::Options OnTheDirectory(bool fresh) const
    {
        Simulator::Options options;
        options.bundle = TestBundle();
        options.directory = root_;
        options.freshInstall = fresh;
        return options;
    }

    std::filesystem::path root_;
};

TEST_F(TestAppDirectory, ADirectoryAnotherDeviceHoldsIsRefusedAndLeftAlone)
{
    std::ofstream(root_ / "keychain") << "the other device's";
    std::ofstream(root_ / "pasteboard") << "theirs";
    // ClaimElsewhere holds the directory as another device would, before this test's device tries
    // it.
    DeviceTest::ClaimElsewhere other(root_);
    ASSERT_TRUE(other.Claimed());
    try {
        Simulator device(OnTheDirectory(true));
        ADD_FAILURE() << "a second device started on a held directory";
    } catch (const Platform::PlatformError& e) {
        EXPECT_THAT(e.what(), HasSubstr(root_.string() + " is in use by another device"));
    }
    // Even with freshInstall set, the refused device removed none of the files the other device
    // holds.
    EXPECT_TRUE(std::filesystem::exists(root_ / "keychain"));
    EXPECT_TRUE(std::filesystem::exists(root_ / "pasteboard"));
    // The refusal set nothing up: a device on another directory starts.
    Simulator::Options elsewhere;
    elsewhere.bundle = TestBundle();
    // The refusal left no device behind, so a device on its own temporary directory still starts.
    EXPECT_NO_THROW(Simulator{elsewhere});
}

TEST_F(TestAppDirectory, ADamagedKeychainIsTheDevicesOwnLineOnceAtLaunch)
{
    const std::string damaged = "pool-keychain 1\n3:abc";
    std::ofstream(root_ / "keychain", std::ios::binary) << damaged;
    // freshInstall is false, so the existing keychain file is read instead of discarded.
    Simulator device(OnTheDirectory(false));
    device.Launch(TestApplication());
    std::vector<std::string> lines = device.ConsoleLines();
    ASSERT_FALSE(lines.empty());
    // The report names the keychain file and comes first, before "launched" and "active".
    EXPECT_THAT(lines[0], ::testing::StartsWith("device: the secure store " + (root_ / "keychain").string() +
                                                " is damaged ("));
    // The damage is reported once, not each time the keychain is used.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("damaged") != std::string::npos; }), 1);
    EXPECT_THAT(std::vector<std::string>(lines.begin() + 1, lines.end()), ElementsAre("launched", "active"));

    // A good keychain says nothing.
    device.Quit();
    // After Quit the same device launches again; adding an entry here leaves a keychain the next
    // launch reads without complaint.
    Platform::Keychain::Default().AddOrReplace("service", "account", "secret");
    device.Launch(TestApplication());
    lines = device.ConsoleLines();
    // Console lines build up across launches, so the first launch's three lines are skipped and
    // only this launch's lines are compared.
    EXPECT_THAT(std::vector<std::string>(lines.begin() + 3, lines.end()), ElementsAre("launched", "active"));
}

}  // namespace
}  // namespace Device
