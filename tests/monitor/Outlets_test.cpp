// Outlet accessors: read through the runtime on every call, checked against the outlet's class.
#include "monitor/Application.h"
#include "monitor/MainViewController.h"
#include "platform/objc/Registration.h"
#include "platform/uikit/Platform.h"

#include <gtest/gtest.h>

namespace {

using namespace ObjCRuntime;
using PoolMonitor::MainViewController;

Handle NewNative(const char* className)
{
    // Returns an object from alloc/init whose single reference belongs to the caller.
    return Send<Handle>(Send<Handle>(GetClass(className), Sel("alloc")), Sel("init"));
}

unsigned long RetainCount(Handle h) { return Send<unsigned long>(h, Sel("retainCount")); }

class Outlets : public ::testing::Test {
protected:
    void SetUp() override
    {
        PoolMonitor::RegisterApplicationClasses();
        UIKit::Device::SetMainBundlePath(std::string(POOL_SOURCE_DIR) + "/monitor/resources");
        // The controller is created with the main interface file's name, but its view is not
        // loaded, so every outlet starts empty.
        controller = New<MainViewController>(PoolMonitor::MainNibName, nullptr);
    }
    // As the interface loader connects: the variable holds one reference.
    void Connect(const char* outlet, Handle control)
    {
        // Retaining the new control before releasing the old one keeps the count above zero when
        // the same control is connected again.
        Send<Handle>(control, Sel("retain"));
        void* old = nullptr;
        GetInstanceVariable(controller->GetHandle(), outlet, &old);
        SetInstanceVariable(controller->GetHandle(), outlet, control);
        if (old) Send<void>(old, Sel("release"));
    }
    std::shared_ptr<MainViewController> controller;
};

TEST_F(Outlets, BeforeTheInterfaceFileLoadsEveryGetterGivesNone)
{
    EXPECT_FALSE(controller->IsViewLoaded());
    // Asking twice shows that an empty outlet stays null on a repeated get.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(controller->lblTotalRate(), nullptr);
        EXPECT_EQ(controller->wvwStats(), nullptr);
        EXPECT_EQ(controller->segStatsChooser(), nullptr);
        EXPECT_EQ(controller->view(), nullptr);
    }
}

TEST_F(Outlets, TwoGetsGiveOneWrapperAndASubclassPasses)
{
    // A subclass of UILabel with no variables or methods of its own, used to show that the
    // getter's class check accepts subclasses.
    RegisterClasses({{"FancyLabel", "UILabel", {}, {}}});
    Handle fancy = NewNative("FancyLabel");
    Connect("lblTotalRate", fancy);
    // After this release, the instance variable holds the only reference.
    Send<void>(fancy, Sel("release"));

    auto first = controller->lblTotalRate();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetHandle(), fancy);
    // A second get gives back the same wrapper object.
    EXPECT_EQ(controller->lblTotalRate(), first);
}

TEST_F(Outlets, AnUnrelatedControlRaisesInvalidCastAndKeepsTheField)
{
    Handle web = NewNative("UIWebView");
    Connect("wvwStats", web);
    Send<void>(web, Sel("release"));
    // A weak pointer observes the wrapper's lifetime without keeping it alive.
    std::weak_ptr<UIKit::UIWebView> kept = controller->wvwStats();
    ASSERT_FALSE(kept.expired());

    Handle label = NewNative("UILabel");
    Connect("wvwStats", label);  // gives up the variable's reference to the web view
    Send<void>(label, Sel("release"));
    // The getter must throw InvalidCast when the variable holds a UILabel instead of a web view.
    try {
        controller->wvwStats();
        FAIL() << "expected an invalid cast";
    } catch (const Platform::PlatformError& e) {
        EXPECT_EQ(e.Kind(), Platform::ErrorKind::InvalidCast);
    }
    EXPECT_FALSE(kept.expired()) << "the reference field still holds the web view's wrapper";
}

TEST_F(Outlets, SettersWriteTheVariableAndTakeTheirReference)
{
    auto label = New<UIKit::UILabel>();
    Handle handle = label->GetHandle();
    // The baseline includes the reference held by the wrapper from New.
    unsigned long before = RetainCount(handle);
    controller->setLblMinersIdle(label);
    EXPECT_EQ(RetainCount(handle), before + 1);
    EXPECT_EQ(controller->lblMinersIdle(), label);

    controller->setLblMinersIdle(nullptr);
    EXPECT_EQ(RetainCount(handle), before);
    // The value starts non-null so the check shows the read really wrote null into it.
    void* value = reinterpret_cast<void*>(1);
    GetInstanceVariable(controller->GetHandle(), "lblMinersIdle", &value);
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(controller->lblMinersIdle(), nullptr);
}

TEST_F(Outlets, TheOwnersEndGivesUpWhatItsOutletsHold)
{
    auto label = New<UIKit::UILabel>();
    Handle handle = label->GetHandle();
    unsigned long before = RetainCount(handle);
    controller->setLblTotalRate(label);
    controller->setLblTotalRate(label);  // the same control again takes no second reference
    EXPECT_EQ(RetainCount(handle), before + 1);
    // Dropping the test's pointer ends the controller, which must release what its outlet holds
    // and bring the count back to the baseline.
    controller.reset();
    EXPECT_EQ(RetainCount(handle), before);
}

}  // namespace
