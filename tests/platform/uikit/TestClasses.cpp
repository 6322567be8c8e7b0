// The registered test classes and the shared fixture.
#include "TestClasses.h"

#include "platform/objc/BridgeEntries.h"
#include "platform/uikit/Inspection.h"

namespace UIKitTest {

using namespace ObjCRuntime;

TestScreen::~TestScreen() = default;
TestRootView::~TestRootView() = default;
TestDelegate::~TestDelegate() = default;

void TestScreen::ViewDidLoad()
{
    // The load is counted before the base class runs, so the count is in place whatever the base
    // does.
    ++loads;
    UIViewController::ViewDidLoad();
}

void TestScreen::ViewDidUnload() { ++unloads; }

void TestScreen::ViewWillAppear(bool animated)
{
    // The base runs first. Then the record notes whether the view was already in a tree, and which
    // view the front screen showed first at that moment, or null if it showed none.
    UIViewController::ViewWillAppear(animated);
    Appearance a{animated, View()->Superview() != nullptr, nullptr};
    if (auto front = UIKit::Inspection::FrontScreen(); front && !front->subviews.empty())
        a.frontSubview = front->subviews.front().handle;
    appearances.push_back(a);
}

// This reads the instance variable named like the outlet. An unknown name fails the current test
// and yields nullptr.
Handle TestScreen::Outlet(const char* name) const
{
    void* value = nullptr;
    EXPECT_TRUE(GetInstanceVariable(GetHandle(), name, &value)) << name;
    return value;
}

bool TestDelegate::Launched(const Foundation::NSObjectRef& application, const Foundation::NSObjectRef& options)
{
    ++launches;
    // The handle is kept because the test compares it with the shared application's handle.
    launchedApplication = application ? application->GetHandle() : nullptr;
    launchedWithOptions = options != nullptr;
    void* window = nullptr;
    // The window outlet stays null if the main interface file did not connect it, and then nothing
    // is made key.
    GetInstanceVariable(GetHandle(), "window", &window);
    if (auto w = GetWrapper<UIKit::UIWindow>(window, "UIWindow")) w->MakeKeyAndVisible();
    // Answering true reports a successful launch to the platform.
    return true;
}

void RegisterTestClasses()
{
    // The static lambda runs only once, so every SetUp can call this function while the classes
    // are registered a single time.
    static bool done = [] {
        // The platform's native classes are ensured first, because the test classes name
        // UIViewController, UIView, UILabel and NSObject as their superclasses.
        UIKit::EnsureNativeClasses();
        RegisterClasses({
            {"TestScreenController", "UIViewController",
             {BridgeVariable(), ObjectVariable("view"), ObjectVariable("label"), ObjectVariable("chooser"),
              ObjectVariable("slider"), ObjectVariable("toggle"), ObjectVariable("field"), ObjectVariable("page")},
             {ReleaseMethod(), RetainMethod(),
              InstanceMethod<&Entries::Void<TestScreen, &TestScreen::ViewDidLoad>>("viewDidLoad"),
              InstanceMethod<&Entries::Void<TestScreen, &TestScreen::ViewDidUnload>>("viewDidUnload"),
              InstanceMethod<&Entries::VoidBool<TestScreen, &TestScreen::ViewWillAppear>>("viewWillAppear:"),
              InstanceMethod<&Entries::VoidObject<TestScreen, &TestScreen::Tapped>>("tapped:"),
              InstanceMethod<&Entries::Void<TestScreen, &TestScreen::Done>>("done"),
              InstanceMethod<&Entries::VoidObject<TestScreen, &TestScreen::Changed>>("changed:")}},
            {"TestRootView", "UIView", {BridgeVariable()}, {ReleaseMethod(), RetainMethod()}},
            {"TestFancyLabel", "UILabel", {}, {}},
            {"TestAppDelegate", "NSObject", {BridgeVariable(), ObjectVariable("window")},
             {ReleaseMethod(), RetainMethod(),
              InstanceMethod<&Entries::Init<TestDelegate>>("init"),
              InstanceMethod<&Entries::BoolObjectObject<TestDelegate, &TestDelegate::Launched>>("application:didFinishLaunchingWithOptions:"),
              InstanceMethod<&Entries::VoidObject<TestDelegate, &TestDelegate::BecameActive>>("applicationDidBecomeActive:")}},
        });
        // These mappings let the platform wrap instances of the registered classes in the test's
        // C++ types. The Application test's dynamic_pointer_cast depends on this.
        ClassMap::Add<TestScreen>("TestScreenController");
        ClassMap::Add<TestRootView>("TestRootView");
        ClassMap::Add<TestDelegate>("TestAppDelegate");
        return true;
    }();
    (void)done;
}

// POOL_SOURCE_DIR is a build-time macro. The fixtures, including the interface files, live under
// the source tree.
std::string FixturesDirectory() { return std::string(POOL_SOURCE_DIR) + "/tests/platform/uikit/fixtures"; }

void UIKitFixture::SetUp()
{
    RegisterTestClasses();
    // The reset comes before the settings below, so each setting applies to a forgotten
    // application and any service, geometry, source or hook left by an earlier test is replaced.
    UIKit::Device::ResetForTesting();
    UIKit::Device::SetMainBundlePath(FixturesDirectory());
    UIKit::Device::SetSystemServices({});
    UIKit::Device::SetScreenGeometry({});
    UIKit::Device::SetEventSource(nullptr);
    UIKit::Device::SetAfterEventHook(nullptr);
}

// Resetting on teardown frees the application, its delegate and its alerts before the next test
// starts.
void UIKitFixture::TearDown() { UIKit::Device::ResetForTesting(); }

UIKit::UIWindowRef UIKitFixture::MakeKeyWindow()
{
    // The window takes the main screen's bounds, which follow the geometry set for the test.
    auto window = New<UIKit::UIWindow>(UIKit::UIScreen::MainScreen()->Bounds());
    window->MakeKeyAndVisible();
    return window;
}

std::vector<Handle> UIKitFixture::FrontSubviews()
{
    std::vector<Handle> handles;
    // With no front screen the list is empty.
    if (auto front = UIKit::Inspection::FrontScreen())
        for (const auto& node : front->subviews) handles.push_back(node.handle);
    return handles;
}

}  // namespace UIKitTest
