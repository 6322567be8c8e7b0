// The three interface files connect every outlet and action they must, by name, to an owner.
#include "monitor/AppDelegate.h"
#include "monitor/Application.h"
#include "monitor/FlipsideViewController.h"
#include "monitor/MainViewController.h"
#include "platform/objc/BridgeEntries.h"
#include "platform/uikit/NibLoader.h"
#include "platform/uikit/Platform.h"
#include "platform/uikit/UIControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace ObjCRuntime;

// Received: one action call seen by the probe owner, with the selector name and the sender (null
// for selectors that take no argument).
struct Received {
    std::string selector;
    Handle sender;
};
// Shared by both recording methods and cleared before each send, so it holds only the calls from
// that send.
std::vector<Received> received;

// The receiver is ignored; only the selector and the sender are kept.
void Record(Handle, Selector selector, Handle sender) { received.push_back({SelectorName(selector), sender}); }
void RecordWithoutSender(Handle, Selector selector) { received.push_back({SelectorName(selector), nullptr}); }

// Covers every outlet across the three interface files, so any one of them can be loaded with the
// probe as owner; "delegate" serves MainWindow.
const char* const kOutlets[] = {"view", "lblTotalRate", "lblMinersRunning", "lblMinersIdle", "wvwStats",
                                "segStatsChooser", "txtApiKey", "lblCheckInterval", "tglPayoutNotifications",
                                "tglDowntimeNotifications", "sldInterval", "delegate"};
// Selectors ending in a colon take a sender; "showInfo" and "done" take none, and
// SelectorArgumentCount picks the matching implementation.
const char* const kActions[] = {"refreshNow:", "changeStatsBox:", "visitPoolSite:", "showInfo",
                                "onSlide:", "pasteKey:", "toggleButton:", "done"};

// An owner with every outlet and action of the application's files, that records what it gets.
Handle NewProbeOwner()
{
    // The static initializer registers the class once per process, however many tests create
    // probes.
    static bool registered = [] {
        std::vector<IvarSpec> ivars;
        for (const char* o : kOutlets) ivars.push_back(ObjectVariable(o));
        std::vector<MethodSpec> methods;
        for (const char* a : kActions)
            methods.push_back(SelectorArgumentCount(a) ? InstanceMethod<&Record>(a) : InstanceMethod<&RecordWithoutSender>(a));
        RegisterClasses({{"InterfaceProbeOwner", "NSObject", ivars, methods}});
        return true;
    }();
    (void)registered;
    // The caller owns the reference from alloc/init and releases it at the end of each test.
    return Send<Handle>(Send<Handle>(GetClass("InterfaceProbeOwner"), Sel("alloc")), Sel("init"));
}

// Reads the instance variable directly, with no retain; an unconnected outlet gives null.
Handle Outlet(Handle owner, const char* name)
{
    void* value = nullptr;
    GetInstanceVariable(owner, name, &value);
    return value;
}

class InterfaceFiles : public ::testing::Test {
protected:
    // Registering the application classes lets the interface files create them, and the bundle
    // path lets Nib::Load find each file by name.
    void SetUp() override
    {
        PoolMonitor::RegisterApplicationClasses();
        UIKit::Device::SetMainBundlePath(std::string(POOL_SOURCE_DIR) + "/monitor/resources");
        received.clear();
    }
};

struct Connection {
    const char* outlet;
    const char* className;
};
struct ActionCase {
    const char* outlet;  // the control, found through its outlet or through the root's subviews
    const char* selector;
    UIKit::ControlEvents event;
};

void ExpectOutlets(Handle owner, const std::vector<Connection>& connections)
{
    for (const Connection& c : connections) {
        Handle value = Outlet(owner, c.outlet);
        ASSERT_NE(value, nullptr) << c.outlet;
        // A subclass also passes, as when "view" holds a MainView.
        EXPECT_TRUE(IsSubclassOf(ClassOf(value), GetClass(c.className)))
            << c.outlet << " holds a " << ClassName(ClassOf(value));
    }
}

// Sends each control's event and expects exactly its action, with the control as sender when
// the selector takes one.
void ExpectActions(const std::vector<std::pair<Handle, ActionCase>>& controls)
{
    for (const auto& [control, c] : controls) {
        // Clearing per control makes the size check catch a control that sends more than one
        // action for the event.
        received.clear();
        auto wrapper = GetWrapper<UIKit::UIControl>(control, "UIControl");
        wrapper->SendActionsForControlEvents(c.event);
        ASSERT_EQ(received.size(), 1u) << c.selector;
        EXPECT_EQ(received[0].selector, c.selector);
        // A one-argument selector must receive the control itself, and a selector without an
        // argument must receive null.
        EXPECT_EQ(received[0].sender, SelectorArgumentCount(c.selector) ? control : nullptr)
            << c.selector << " gets the control that sent it";
    }
}

// The root view's subview whose action set holds the selector, found by sending each event.
Handle ControlSending(Handle root, const char* selector, UIKit::ControlEvents event)
{
    // Only direct subviews of the root are searched, and the first control whose event sends the
    // selector wins; null means none does. This leaves calls in received, which ExpectActions
    // clears.
    auto view = GetWrapper<UIKit::UIView>(root, "UIView");
    for (const auto& sub : view->Subviews()) {
        auto control = std::dynamic_pointer_cast<UIKit::UIControl>(sub);
        if (!control) continue;
        received.clear();
        control->SendActionsForControlEvents(event);
        for (const Received& r : received)
            if (r.selector == selector) return control->GetHandle();
    }
    return nullptr;
}

TEST_F(InterfaceFiles, MainScreenConnectsItsOutletsAndActions)
{
    Handle owner = NewProbeOwner();
    UIKit::Nib::Load(std::string(PoolMonitor::MainNibName), owner);
    ExpectOutlets(owner, {{"view", "MainView"},
                          {"lblTotalRate", "UILabel"},
                          {"lblMinersRunning", "UILabel"},
                          {"lblMinersIdle", "UILabel"},
                          {"wvwStats", "UIWebView"},
                          {"segStatsChooser", "UISegmentedControl"}});
    auto chooser = GetWrapper<UIKit::UISegmentedControl>(Outlet(owner, "segStatsChooser"), "UISegmentedControl");
    // The chooser is expected to have two segments with the first one selected.
    EXPECT_EQ(chooser->NumberOfSegments(), 2);
    EXPECT_EQ(chooser->SelectedSegmentIndex(), 0);

    Handle root = Outlet(owner, "view");
    std::vector<std::pair<Handle, ActionCase>> controls;
    // The chooser is reached through its outlet; the three buttons have no outlet here and are
    // found by the selector they send.
    controls.push_back({Outlet(owner, "segStatsChooser"), {"segStatsChooser", "changeStatsBox:", UIKit::ControlEventValueChanged}});
    for (const char* selector : {"refreshNow:", "visitPoolSite:", "showInfo"}) {
        Handle control = ControlSending(root, selector, UIKit::ControlEventTouchUpInside);
        ASSERT_NE(control, nullptr) << "no control sends " << selector;
        controls.push_back({control, {"", selector, UIKit::ControlEventTouchUpInside}});
    }
    ExpectActions(controls);
    // Balances the alloc in NewProbeOwner.
    Send<void>(owner, Sel("release"));
}

TEST_F(InterfaceFiles, SettingsScreenConnectsItsOutletsAndActions)
{
    Handle owner = NewProbeOwner();
    UIKit::Nib::Load(std::string(PoolMonitor::FlipsideNibName), owner);
    ExpectOutlets(owner, {{"view", "FlipsideView"},
                          {"txtApiKey", "UITextField"},
                          {"lblCheckInterval", "UILabel"},
                          {"tglPayoutNotifications", "UISwitch"},
                          {"tglDowntimeNotifications", "UISwitch"},
                          {"sldInterval", "UISlider"}});
    Handle root = Outlet(owner, "view");
    std::vector<std::pair<Handle, ActionCase>> controls = {
        {Outlet(owner, "tglPayoutNotifications"), {"", "toggleButton:", UIKit::ControlEventValueChanged}},
        {Outlet(owner, "tglDowntimeNotifications"), {"", "toggleButton:", UIKit::ControlEventValueChanged}},
        {Outlet(owner, "sldInterval"), {"", "onSlide:", UIKit::ControlEventValueChanged}},
    };
    for (const char* selector : {"pasteKey:", "done"}) {
        Handle control = ControlSending(root, selector, UIKit::ControlEventTouchUpInside);
        ASSERT_NE(control, nullptr) << "no control sends " << selector;
        controls.push_back({control, {"", selector, UIKit::ControlEventTouchUpInside}});
    }
    ExpectActions(controls);
    Send<void>(owner, Sel("release"));
}

TEST_F(InterfaceFiles, MainWindowCreatesTheDelegateAndConnectsItsWindow)
{
    Handle owner = NewProbeOwner();
    // This file is loaded by a literal name, while the other two use the application's name
    // constants.
    UIKit::Nib::Load("MainWindow", owner);
    Handle delegate = Outlet(owner, "delegate");
    ASSERT_NE(delegate, nullptr);
    EXPECT_EQ(ClassName(ClassOf(delegate)), "AppDelegate");
    // Find gives the C++ object bound to the native delegate, and the cast checks that it is an
    // AppDelegate.
    EXPECT_NE(std::dynamic_pointer_cast<PoolMonitor::AppDelegate>(ObjectBridge::Find(delegate)), nullptr)
        << "the delegate's init bound its wrapper";
    // The window is read from the delegate's own instance variable, not from the probe's.
    Handle window = Outlet(delegate, "window");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(ClassName(ClassOf(window)), "UIWindow");
    Send<void>(owner, Sel("release"));
}

}  // namespace
