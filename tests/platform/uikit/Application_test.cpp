// UIApplicationMain and the run loop, with a test delegate made by the main interface file.
#include "TestClasses.h"

#include "platform/uikit/Inspection.h"
#include "platform/uikit/UIThread.h"

#include <deque>
#include <thread>

namespace UIKitTest {
namespace {

using namespace ObjCRuntime;

class ApplicationTest : public UIKitFixture {};

TEST_F(ApplicationTest, MainLaunchesRunsTheEventsAndReturnsWhenTheSourceRunsDry)
{
    namespace I = UIKit::Inspection;
    // The counter is static and outlives each test, so it is zeroed here before the launch counts
    // it.
    TestDelegate::launches = 0;
    int hookRuns = 0;
    std::vector<std::string> seen;
    // The events run in order: the first records which screen is in front, the second makes the
    // application active, so the delegate hears of activation a second time.
    std::deque<UIKit::Device::Event> events = {
        [&] { seen.push_back(I::FrontScreen() ? I::FrontScreen()->className : "none"); },
        [&] { I::BecomeActive(); seen.push_back("active"); },
    };
    // The hook counts each pass through the run loop, so it shows whether the launch and each
    // event were followed by it.
    UIKit::Device::SetAfterEventHook([&] { ++hookRuns; });
    // Each call hands out the next event. An empty deque answers nullopt, which ends the run loop
    // and lets UIApplicationMain return.
    UIKit::Device::SetEventSource([&]() -> std::optional<UIKit::Device::Event> {
        if (events.empty()) return std::nullopt;
        UIKit::Device::Event next = events.front();
        events.pop_front();
        return next;
    });

    // A mutable array is used because a string literal cannot bind to the char* slots of argv in
    // C++.
    char name[] = "pool-test";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(UIKit::UIApplicationMain(1, argv, nullptr, nullptr), 0);

    auto app = UIKit::UIApplication::SharedApplication();
    EXPECT_EQ(TestDelegate::launches, 1);
    EXPECT_EQ(TestDelegate::launchedApplication, app->GetHandle());
    EXPECT_FALSE(TestDelegate::launchedWithOptions);
    auto delegate = std::dynamic_pointer_cast<TestDelegate>(app->Delegate());
    // The cast succeeds only if the platform made the delegate's wrapper as a TestDelegate, which
    // the ClassMap entry for TestAppDelegate provides.
    ASSERT_NE(delegate, nullptr) << "the main interface file made the delegate and connected it";
    EXPECT_EQ(delegate->activations, 2) << "once at launch, once by the event";
    // The first event finds a UIWindow in front, which shows that the launch callback made the
    // window outlet key before any event ran.
    EXPECT_EQ(seen, (std::vector<std::string>{"UIWindow", "active"}));
    // The count is 1 after the launch plus 1 for each of the two events, giving 3.
    EXPECT_EQ(hookRuns, 3) << "after the launch and after each event";
    ASSERT_NE(I::FindControl("go"), nullptr) << "the window outlet's tree is the screen";

    EXPECT_THROW(UIKit::UIApplicationMain(1, argv, nullptr, nullptr), Platform::PlatformError)
        << "one launch per process until the reset";

    // The local references are dropped before the reset, so only the platform's hold could keep
    // the delegate alive, and the weak pointer shows whether the reset let go of it.
    std::weak_ptr<TestDelegate> watch = delegate;
    delegate.reset();
    app.reset();
    UIKit::Device::ResetForTesting();
    EXPECT_TRUE(watch.expired()) << "the reset forgets the application and its delegate";
    EXPECT_FALSE(I::FrontScreen());
    EXPECT_EQ(UIKit::UIApplicationMain(1, argv, nullptr, nullptr), 0) << "and a new launch may follow";
    EXPECT_EQ(TestDelegate::launches, 2);
}

TEST_F(ApplicationTest, AFailedEventGoesToTheCallerAfterTheHook)
{
    int hookRuns = 0;
    UIKit::Device::SetAfterEventHook([&] { ++hookRuns; });
    // RunEvent must still run the hook when the event throws, and it passes the error on.
    // ArgumentNullError is caught as a PlatformError.
    EXPECT_THROW(UIKit::Device::RunEvent([] { throw Platform::ArgumentNullError("probe"); }), Platform::PlatformError);
    EXPECT_EQ(hookRuns, 1);
}

TEST_F(ApplicationTest, ScheduledNotificationsAreKeptWithTheApplication)
{
    auto notification = New<UIKit::UILocalNotification>();
    notification->SetFireDate(Foundation::NSDate::Now()->AddingSeconds(5.0));
    notification->SetTimeZone(Foundation::NSTimeZone::DefaultTimeZone());
    notification->SetAlertBody("payout arrived");
    notification->SetAlertAction("Open");
    notification->SetApplicationIconBadgeNumber(3);
    notification->SetSoundName(UIKit::UILocalNotification::DefaultSoundName());
    UIKit::UIApplication::SharedApplication()->ScheduleLocalNotification(notification);
    // The application keeps each scheduled notification, and Inspection lists them by alert body.
    EXPECT_EQ(UIKit::Inspection::ScheduledNotifications(), std::vector<std::string>{"payout arrived"});
    UIKit::Device::ResetForTesting();
    // The reset drops the scheduled notifications together with the application.
    EXPECT_TRUE(UIKit::Inspection::ScheduledNotifications().empty());
}

// The thread check rests on this record: the launching thread, or without a launch the
// first thread that asks, is the UI thread and no other is.
TEST_F(ApplicationTest, OneThreadIsTheUiThread)
{
    namespace T = UIKit::UIThread;
    auto onAnotherThread = [] {
        bool current = false;
        std::thread([&] { current = T::IsCurrent(); }).join();
        return current;
    };
    // Recording marks the calling thread as the UI thread, so a fresh thread is not taken for it.
    T::Record();
    EXPECT_TRUE(T::IsCurrent());
    EXPECT_FALSE(onAnotherThread());

    T::Forget();
    // After Forget, the spawned thread asks first and so becomes the UI thread, and the test
    // thread is then refused.
    EXPECT_TRUE(onAnotherThread()) << "without a record the first thread that asks is taken";
    EXPECT_FALSE(T::IsCurrent());
    T::Record();
    EXPECT_TRUE(T::IsCurrent()) << "a launch records its own thread";
}

}  // namespace
}  // namespace UIKitTest
