// View controllers: loading on first read, unloading under memory pressure, modal presentation.
#include "TestClasses.h"

#include "platform/uikit/Inspection.h"

namespace UIKitTest {
namespace {

using ObjCRuntime::New;

// Fixture with no members of its own, so each test below runs with exactly the setup and teardown
// that UIKitFixture gives.
class ViewControllerTest : public UIKitFixture {};

// The first View() call creates the view and the second returns the same one, so the load counter
// stays at one. The handle read back through the "view" outlet matches the one View() returns.
TEST_F(ViewControllerTest, AViewReadTwiceLoadsOnce)
{
    auto screen = New<TestScreen>("Screen", nullptr);
    EXPECT_FALSE(screen->IsViewLoaded()) << "the constructor loads nothing";
    EXPECT_EQ(screen->loads, 0);
    auto first = screen->View();
    auto second = screen->View();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetHandle(), second->GetHandle());
    EXPECT_EQ(screen->loads, 1);
    EXPECT_TRUE(screen->IsViewLoaded());
    EXPECT_NE(std::dynamic_pointer_cast<TestRootView>(first), nullptr) << "the root view comes back as its own wrapper";
    EXPECT_EQ(first->GetHandle(), screen->Outlet("view"));
}

TEST_F(ViewControllerTest, AnEndingControllerTakesItsViewWithIt)
{
    // A weak pointer lets the test watch the view's lifetime without keeping it alive itself.
    std::weak_ptr<UIKit::UIView> root;
    {
        // When this scope closes, the controller and every autoreleased reference go away
        // together. The expired check after the block shows that nothing else was holding the
        // view.
        Foundation::AutoreleasePool pool;  // the loader's own references go with it
        auto screen = New<TestScreen>("Screen", nullptr);
        root = screen->View();
        ASSERT_FALSE(root.expired()) << "the controller holds its view";
    }
    EXPECT_TRUE(root.expired());
}

// "PlainScreen" is loaded into a plain UIViewController, yet its root view still comes back with
// the native class TestRootView. That class comes from the interface file, not from the
// controller.
TEST_F(ViewControllerTest, AControllerWithoutAViewVariableGetsItsViewThroughSetView)
{
    auto plain = New<UIKit::UIViewController>("PlainScreen", nullptr);
    EXPECT_EQ(plain->View()->NativeClassName(), "TestRootView");

    // With no file name there is nothing to load, so the controller builds a plain view sized to
    // the screen's application frame.
    auto bare = New<UIKit::UIViewController>(std::nullopt, nullptr);
    EXPECT_EQ(bare->View()->Frame(), UIKit::UIScreen::MainScreen()->ApplicationFrame()) << "no file: a plain view";
}

// The error must name the file with its ".nib.plist" suffix and mention the outlet. The failed
// load must leave the controller unloaded, with loads still at 0.
TEST_F(ViewControllerTest, AnInterfaceFileThatLeavesTheViewOutletEmptyFailsNamingTheFile)
{
    auto screen = New<TestScreen>("NoViewOutlet", nullptr);
    try {
        screen->View();
        FAIL() << "expected a failure";
    } catch (const Platform::PlatformError& e) {
        EXPECT_NE(std::string(e.what()).find("NoViewOutlet.nib.plist"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("view outlet"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(screen->IsViewLoaded());
    EXPECT_EQ(screen->loads, 0);
}

// There are three cases: a view inside the window, a view never attached, and a view nested under
// a parent that has no window. Only the first survives the warning. Each of the other two unloads
// once and counts a second load when it is read again.
TEST_F(ViewControllerTest, AMemoryWarningUnloadsOnlyViewsOutOfTheWindow)
{
    auto window = MakeKeyWindow();
    auto shown = New<TestScreen>("Screen", nullptr);
    auto loose = New<TestScreen>("Screen", nullptr);
    auto nested = New<TestScreen>("Screen", nullptr);
    window->AddSubview(shown->View());
    loose->View();
    auto detached = New<UIKit::UIView>(ObjCRuntime::RectangleF{});
    detached->AddSubview(nested->View());  // in a view tree, but no window above it

    UIKit::Inspection::MemoryWarning();

    EXPECT_TRUE(shown->IsViewLoaded());
    EXPECT_EQ(shown->unloads, 0);
    for (auto* screen : {loose.get(), nested.get()}) {
        EXPECT_FALSE(screen->IsViewLoaded());
        EXPECT_EQ(screen->unloads, 1);
        screen->View();
        EXPECT_EQ(screen->loads, 2) << "the next read runs viewDidLoad again";
    }
}

// The first appearance record is taken at viewWillAppear:, before the presented view is attached,
// while the presenter's view is still the front subview. The presenter's view is then covered and
// drops out of the window.
TEST_F(ViewControllerTest, PresentThenDismissRestoresThePresenter)
{
    auto window = MakeKeyWindow();
    auto main = New<TestScreen>("Screen", nullptr);
    window->AddSubview(main->View());
    std::weak_ptr<TestScreen> watch;
    {
        Foundation::AutoreleasePool pool;
        auto settings = New<TestScreen>("PlainScreen", nullptr);
        watch = settings;
        main->PresentModalViewController(settings, true);

        ASSERT_EQ(settings->appearances.size(), 1u);
        EXPECT_TRUE(settings->appearances[0].animated);
        EXPECT_FALSE(settings->appearances[0].hadSuperview) << "viewWillAppear: comes before the screen shows";
        EXPECT_EQ(settings->appearances[0].frontSubview, main->Outlet("view"));
        EXPECT_EQ(FrontSubviews(), std::vector<Handle>{settings->View()->GetHandle()});
        EXPECT_EQ(settings->View()->Frame(), UIKit::UIScreen::MainScreen()->ApplicationFrame());
        EXPECT_EQ(main->ModalViewController(), settings);

        // Because the presenter's view has left the window, the warning unloads it while the
        // presented view stays loaded.
        UIKit::Inspection::MemoryWarning();  // the covered main screen is out of the window
        EXPECT_FALSE(main->IsViewLoaded());
        EXPECT_TRUE(settings->IsViewLoaded());

        main->DismissModalViewControllerAnimated(true);
        EXPECT_EQ(main->loads, 2) << "dismissal reads the view again, which reloads it";
        EXPECT_EQ(FrontSubviews(), std::vector<Handle>{main->View()->GetHandle()});
        EXPECT_EQ(main->ModalViewController(), nullptr);
        // This is the presenter's first appearance record: it got none when it was added to the
        // window directly.
        EXPECT_EQ(main->appearances.size(), 1u) << "the presenter is told that it appears again";
        EXPECT_EQ(settings->View()->Superview(), nullptr);
    }
    // The pool has drained and the local strong pointer is gone, so expiry means the presentation
    // itself kept no reference.
    EXPECT_TRUE(watch.expired()) << "the presentation let go of the presented controller";
}

// Dismissal is sent to the presented controller rather than to its presenter, with no animation.
// It still has to clear the presenter's modal reference and bring the presenter's view back to the
// front.
TEST_F(ViewControllerTest, ADismissalSentToThePresentedControllerReachesItsPresenter)
{
    auto window = MakeKeyWindow();
    auto main = New<TestScreen>("PlainScreen", nullptr);
    window->AddSubview(main->View());
    auto settings = New<TestScreen>("PlainScreen", nullptr);
    main->PresentModalViewController(settings, false);
    settings->DismissModalViewControllerAnimated(false);
    EXPECT_EQ(FrontSubviews(), std::vector<Handle>{main->View()->GetHandle()});
    EXPECT_EQ(main->ModalViewController(), nullptr);
}

}  // namespace
}  // namespace UIKitTest
