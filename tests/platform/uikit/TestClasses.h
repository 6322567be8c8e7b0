// Classes the UIKit tests register as the application would, and the fixture they share.
#pragma once

#include "platform/foundation/AutoreleasePool.h"
#include "platform/uikit/NativeClasses.h"
#include "platform/uikit/Platform.h"
#include "platform/uikit/UIKit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace UIKitTest {

using ObjCRuntime::Handle;

// A screen controller: outlets as instance variables named like them (view, label, chooser,
// slider, toggle, field, page), counters for the platform's callbacks and the actions.
class TestScreen : public UIKit::UIViewController {
public:
    using UIViewController::UIViewController;
    ~TestScreen() override;

    void ViewDidLoad() override;
    void ViewDidUnload() override;
    void ViewWillAppear(bool animated) override;
    void Tapped(const Foundation::NSObjectRef& sender) { Record("tapped:", sender); }
    void Done() { Record("done", nullptr); }
    void Changed(const Foundation::NSObjectRef& sender) { Record("changed:", sender); }

    // The object an outlet variable holds.
    Handle Outlet(const char* name) const;

    struct Appearance {
        bool animated;
        bool hadSuperview;      // the own view was on the screen already
        Handle frontSubview;    // what the window showed at that moment
    };
    int loads = 0;
    int unloads = 0;
    std::vector<Appearance> appearances;
    std::vector<std::pair<std::string, Handle>> actions;  // action, sender

private:
    void Record(const char* action, const Foundation::NSObjectRef& sender)
    {
        actions.emplace_back(action, sender ? sender->GetHandle() : nullptr);
    }
};

// A root view class of the application's kind (registered, with drawRect:).
class TestRootView : public UIKit::UIView {
public:
    using UIView::UIView;
    ~TestRootView() override;
};

// An application delegate made by the main interface file through init.
class TestDelegate : public Foundation::NSObject {
public:
    using NSObject::NSObject;
    ~TestDelegate() override;
    bool Launched(const Foundation::NSObjectRef& application, const Foundation::NSObjectRef& options);
    void BecameActive(const Foundation::NSObjectRef&) { ++activations; }

    static inline int launches = 0;
    static inline Handle launchedApplication = nullptr;
    static inline bool launchedWithOptions = false;
    int activations = 0;
};

// Registers TestScreenController, TestRootView, TestFancyLabel (a bare UILabel subclass)
// and TestAppDelegate once.
void RegisterTestClasses();

std::string FixturesDirectory();

// Every test starts from a forgotten application, the fixtures as main bundle, default
// services, and its own pool.
class UIKitFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A key window of the screen's size.
    UIKit::UIWindowRef MakeKeyWindow();
    // The handles of the key window's subviews, back to front.
    std::vector<Handle> FrontSubviews();

    Foundation::AutoreleasePool pool_;
};

}  // namespace UIKitTest
