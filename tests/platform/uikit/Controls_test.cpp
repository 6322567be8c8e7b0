// Controls and services: slider range, pasteboard, alerts, openURL:, screen geometry.
#include "TestClasses.h"

#include "platform/objc/Registration.h"
#include "platform/uikit/Inspection.h"

#include <cmath>

namespace UIKitTest {
namespace {

using namespace ObjCRuntime;

class ControlsTest : public UIKitFixture {};

TEST_F(ControlsTest, TheSliderHoldsItsValueWithinItsRange)
{
    struct Case {
        float minimum, maximum, set, expected;
    };
    // Each case is clamped into minimum..maximum. For 1..60, setting 100 gives 60 and setting 0
    // gives 1, and NaN also ends at the minimum, 1.
    const Case cases[] = {
        {0, 1, 0.5f, 0.5f}, {0, 1, 2, 1}, {0, 1, -1, 0}, {1, 60, 15, 15},
        {1, 60, 100, 60},   {1, 60, 0, 1}, {1, 60, std::nanf(""), 1},
    };
    for (const Case& c : cases) {
        auto slider = New<UIKit::UISlider>(RectangleF{});
        // The range is set through raw selectors, so the native setters are the ones exercised.
        Send<void>(slider->GetHandle(), Sel("setMaximumValue:"), c.maximum);
        Send<void>(slider->GetHandle(), Sel("setMinimumValue:"), c.minimum);
        slider->SetValue(c.set, false);
        EXPECT_EQ(slider->Value(), c.expected) << c.minimum << ".." << c.maximum << " set " << c.set;
        // The user's slide takes the same clamp as a programmatic set.
        UIKit::Inspection::Slide(slider->GetHandle(), c.set);
        EXPECT_EQ(slider->Value(), c.expected) << "a user's slide too";
    }
    auto slider = New<UIKit::UISlider>(RectangleF{});
    slider->SetValue(0.75f, true);
    // With a value of 0.75, lowering the maximum to 0.5 must pull the stored value down to 0.5.
    Send<void>(slider->GetHandle(), Sel("setMaximumValue:"), 0.5f);
    EXPECT_EQ(slider->Value(), 0.5f) << "a narrowed range takes the value with it";
}

TEST_F(ControlsTest, SwitchesAndSegmentsKeepTheirState)
{
    auto toggle = New<UIKit::UISwitch>(RectangleF{});
    EXPECT_FALSE(toggle->On());
    UIKit::Inspection::Toggle(toggle->GetHandle());
    EXPECT_TRUE(toggle->On());
    toggle->SetOn(false, true);
    EXPECT_FALSE(toggle->On());

    auto chooser = New<UIKit::UISegmentedControl>(RectangleF{});
    EXPECT_EQ(chooser->SelectedSegmentIndex(), -1) << "none selected at first";
    // No segments exist yet, so index 0 is out of range and the setter throws instead of selecting
    // it.
    EXPECT_THROW(chooser->SetSelectedSegmentIndex(0), Platform::PlatformError) << "no segment 0 yet";
    // Toggle only accepts a switch, and a segmented control handle makes it throw.
    EXPECT_THROW(UIKit::Inspection::Toggle(chooser->GetHandle()), Platform::PlatformError) << "not a switch";
}

TEST_F(ControlsTest, AnEmptyPasteboardGivesNone)
{
    std::optional<std::string> held;
    // The first service slot is left empty. The pasteboard reads come from held and the writes go
    // into it.
    UIKit::Device::SetSystemServices({nullptr, [&] { return held; },
                                      [&](const std::optional<std::string>& text) { held = text; }});
    auto board = UIKit::UIPasteboard::GeneralPasteboard();
    EXPECT_EQ(board->String(), std::nullopt);
    board->SetString("pasted key");
    EXPECT_EQ(held, "pasted key");
    EXPECT_EQ(board->String(), "pasted key");
    // An empty string is a held text, not an absence, so String gives "" and not nullopt.
    held = "";
    EXPECT_EQ(board->String(), "") << "an empty text is a text";
    // Setting nullopt clears the pasteboard through the write service.
    board->SetString(std::nullopt);
    EXPECT_EQ(held, std::nullopt);
}

TEST_F(ControlsTest, AlertsStackAndTheTopOneGoesFirst)
{
    namespace I = UIKit::Inspection;
    // Show returns at once, so both alerts are on screen together, in the order they were shown.
    for (const char* title : {"First", "Second"}) {
        auto alert = New<UIKit::UIAlertView>(title, "message", nullptr, "OK");
        alert->Show();  // returns at once; the application holds the alert
    }
    auto alerts = I::Alerts();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].title, "First");
    EXPECT_EQ(alerts[1].title, "Second");
    EXPECT_EQ(alerts[1].message, "message");
    EXPECT_EQ(alerts[1].cancelButtonTitle, "OK");
    // The dismissal removes the most recent alert, "Second", and leaves "First" below it.
    I::DismissTopAlert();
    ASSERT_EQ(I::Alerts().size(), 1u);
    EXPECT_EQ(I::Alerts()[0].title, "First");
    I::DismissTopAlert();
    I::DismissTopAlert();  // none left: nothing happens
    EXPECT_TRUE(I::Alerts().empty());
}

// The defaulted equality lets EXPECT_EQ compare whole vectors of recorded calls.
struct AlertCall {
    std::string selector;
    Handle alert;
    NSInteger index;
    friend bool operator==(const AlertCall&, const AlertCall&) = default;
};
// The calls are kept at file scope because the registered functions are plain functions with no
// captures.
std::vector<AlertCall> alertCalls;

void HeardOfButton(Handle, Selector selector, Handle alert, NSInteger index)
{
    // Both delegate selectors share this function, so the selector name recorded is what tells the
    // two calls apart.
    alertCalls.push_back({SelectorName(selector), alert, index});
}

// The delegate's methods take the button index as an NSInteger; the dismissal sends one.
TEST_F(ControlsTest, TheAlertsDelegateHearsOfTheCancelButtonByItsIndex)
{
    // This registers a native class whose two delegate methods record the selector, the alert and
    // the button index.
    RegisterClasses({{"AlertProbeDelegate", "NSObject", {},
                      {InstanceMethod<&HeardOfButton>("alertView:clickedButtonAtIndex:"),
                       InstanceMethod<&HeardOfButton>("alertView:didDismissWithButtonIndex:")}}});
    // The new instance is owned by the test and released at the end, after the alert's scope has
    // closed.
    Handle native = Send<Handle>(GetClass("AlertProbeDelegate"), Sel("new"));
    alertCalls.clear();
    {
        auto alert = New<UIKit::UIAlertView>("Title", "message", ObjectBridge::Lookup(native), "OK");
        alert->Show();
        UIKit::Inspection::DismissTopAlert();
        // Dismissing with the cancel button sends the click first and then the dismissal, both
        // with index 0.
        EXPECT_EQ(alertCalls, (std::vector<AlertCall>{{"alertView:clickedButtonAtIndex:", alert->GetHandle(), 0},
                                                      {"alertView:didDismissWithButtonIndex:", alert->GetHandle(), 0}}));
    }
    Send<void>(native, Sel("release"));
}

std::vector<std::pair<std::string, Handle>> actionCalls;
void ActionWithoutSender(Handle, Selector selector) { actionCalls.emplace_back(SelectorName(selector), nullptr); }
void ActionWithSender(Handle, Selector selector, Handle sender) { actionCalls.emplace_back(SelectorName(selector), sender); }
// This signature also takes the event argument, so it is the one kind of action the button must
// refuse.
void ActionWithEvent(Handle, Selector selector, Handle sender, Handle) { actionCalls.emplace_back(SelectorName(selector), sender); }

// An action gets what its selector takes; one that also takes the event is refused by name.
TEST_F(ControlsTest, AnActionGetsTheSenderOnlyWhenItsSelectorTakesOne)
{
    RegisterClasses({{"ActionProbeTarget", "NSObject", {},
                      {InstanceMethod<&ActionWithoutSender>("plain"), InstanceMethod<&ActionWithSender>("withSender:"),
                       InstanceMethod<&ActionWithEvent>("withSender:event:")}}});
    Handle native = Send<Handle>(GetClass("ActionProbeTarget"), Sel("new"));
    actionCalls.clear();
    {
        auto target = ObjectBridge::Lookup(native);
        auto button = New<UIKit::UIButton>(RectangleF{});
        button->AddTarget(target, "plain", UIKit::ControlEventTouchUpInside);
        button->AddTarget(target, "withSender:", UIKit::ControlEventTouchUpInside);
        button->SendActionsForControlEvents(UIKit::ControlEventTouchUpInside);
        using Calls = std::vector<std::pair<std::string, Handle>>;
        // The plain selector has no colon and gets no sender, so nullptr is recorded.
        // "withSender:" gets the button's handle.
        EXPECT_EQ(actionCalls, (Calls{{"plain", nullptr}, {"withSender:", button->GetHandle()}}));

        button->AddTarget(target, "withSender:event:", UIKit::ControlEventValueChanged);
        try {
            // The event-taking action is registered under ValueChanged, so only this send reaches
            // it and the earlier TouchUpInside send was unaffected.
            button->SendActionsForControlEvents(UIKit::ControlEventValueChanged);
            ADD_FAILURE() << "an action taking the event was sent";
        } catch (const Platform::PlatformError& e) {
            // The error is of the NotProvided kind and its message names the refused selector.
            EXPECT_EQ(e.Kind(), Platform::ErrorKind::NotProvided);
            EXPECT_NE(std::string(e.what()).find("withSender:event:"), std::string::npos) << e.what();
        }
        // The size is still 2, so nothing was recorded for the refused action.
        EXPECT_EQ(actionCalls.size(), 2u);
    }
    Send<void>(native, Sel("release"));
}

TEST_F(ControlsTest, ARefusedUrlAnswersNo)
{
    std::vector<std::string> handed;
    bool accept = false;
    UIKit::Device::SystemServices services;
    // The URL service records every URL handed to it and answers with the current value of accept.
    services.openUrl = [&](const std::string& url) {
        handed.push_back(url);
        return accept;
    };
    UIKit::Device::SetSystemServices(services);
    auto app = UIKit::UIApplication::SharedApplication();
    auto url = New<Foundation::NSURL>("http://pool.test/site");
    // The service refuses, so OpenUrl reports false while still handing the URL on.
    EXPECT_FALSE(app->OpenUrl(url));
    accept = true;
    EXPECT_TRUE(app->OpenUrl(url));
    EXPECT_EQ(handed, (std::vector<std::string>{"http://pool.test/site", "http://pool.test/site"}));
    // A null URL gives false before the service is reached, so the record stays at two entries.
    EXPECT_FALSE(app->OpenUrl(nullptr)) << "no URL, nothing handed on";
    EXPECT_EQ(handed.size(), 2u);
}

TEST_F(ControlsTest, TheScreenLeavesTheStatusBarOutOfTheApplicationFrame)
{
    // The geometry is width, height and status bar height. With 320 by 480 and a 20-point bar, the
    // application frame starts at y 20 and is 480 - 20 = 460 tall.
    UIKit::Device::SetScreenGeometry({320, 480, 20});
    auto screen = UIKit::UIScreen::MainScreen();
    EXPECT_EQ(screen->Bounds(), (RectangleF{0, 0, 320, 480}));
    EXPECT_EQ(screen->ApplicationFrame(), (RectangleF{0, 20, 320, 460}));
    // With no status bar, the application frame equals the whole 480 by 320 screen.
    UIKit::Device::SetScreenGeometry({480, 320, 0});
    EXPECT_EQ(screen->ApplicationFrame(), (RectangleF{0, 0, 480, 320}));
    // Two calls give equal colors, and the flipside color is named differently from white.
    EXPECT_EQ(UIKit::UIColor::ViewFlipsideBackgroundColor(), UIKit::UIColor::ViewFlipsideBackgroundColor());
    EXPECT_NE(UIKit::UIColor::ViewFlipsideBackgroundColor()->Name(), UIKit::UIColor::WhiteColor()->Name());
}

}  // namespace
}  // namespace UIKitTest
