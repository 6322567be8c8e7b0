// The interface-file loader: objects, properties, trees, outlets and actions by name, and
// failures that name the file and the item.
#include "TestClasses.h"

#include "platform/uikit/Inspection.h"
#include "platform/uikit/NibLoader.h"

namespace UIKitTest {
namespace {

using namespace ObjCRuntime;

class NibLoaderTest : public UIKitFixture {};

TEST_F(NibLoaderTest, ConnectsOutletsByNameAndSetsProperties)
{
    // The controller loads the "Screen" interface file from the fixtures directory that SetUp sets
    // as the main bundle.
    auto screen = New<TestScreen>("Screen", nullptr);
    auto root = screen->View();
    EXPECT_EQ(root->Frame(), (RectangleF{0, 0, 320, 460}));
    EXPECT_EQ(root->BackgroundColor()->Name(), "white");
    EXPECT_EQ(root->Subviews().size(), 8u);

    Handle label = screen->Outlet("label");
    EXPECT_EQ(ClassName(ClassOf(label)), "TestFancyLabel");
    // The label outlet holds a TestFancyLabel, and GetWrapper accepts it as a UILabel because it
    // is a subclass.
    auto labelWrapper = GetWrapper<UIKit::UILabel>(label, "UILabel");  // a subclass passes as its outlet's class
    EXPECT_EQ(labelWrapper->Text(), "-");
    EXPECT_EQ(labelWrapper->Superview()->GetHandle(), root->GetHandle());

    auto chooser = GetWrapper<UIKit::UISegmentedControl>(screen->Outlet("chooser"), "UISegmentedControl");
    EXPECT_EQ(chooser->NumberOfSegments(), 2);
    EXPECT_EQ(chooser->SelectedSegmentIndex(), 0);
    auto slider = GetWrapper<UIKit::UISlider>(screen->Outlet("slider"), "UISlider");
    EXPECT_EQ(slider->MinimumValue(), 1.0f);
    EXPECT_EQ(slider->MaximumValue(), 60.0f);
    // The value 15 survives because the 1..60 range is applied first. With the default range it
    // would have been clamped.
    EXPECT_EQ(slider->Value(), 15.0f) << "the range is set before the value, whatever the file's order";
    EXPECT_TRUE(GetWrapper<UIKit::UISwitch>(screen->Outlet("toggle"), "UISwitch")->On());
    // The text field has no text set, so it reads as nullopt rather than an empty string.
    EXPECT_EQ(GetWrapper<UIKit::UITextField>(screen->Outlet("field"), "UITextField")->Text(), std::nullopt);
    EXPECT_EQ(ClassName(ClassOf(screen->Outlet("page"))), "UIWebView");
}

TEST_F(NibLoaderTest, OutletsHoldTheirObjectsAfterTheLoadersPoolDrains)
{
    // The controller is made without a file, so the load below is the only thing that fills its
    // outlets.
    auto screen = New<TestScreen>(std::nullopt, nullptr);
    std::vector<Handle> topLevel;
    {
        // The pool ends before any check, so the objects survive only if the outlets and the view
        // tree hold them.
        Foundation::AutoreleasePool pool;
        topLevel = UIKit::Nib::Load("Screen", screen->GetHandle());
    }
    // Everything except the root view sits inside the root's tree, so the loader returns only that
    // one top-level object.
    ASSERT_EQ(topLevel.size(), 1u) << "only the root stands outside a view tree";
    EXPECT_EQ(topLevel[0], screen->Outlet("view"));
    auto label = GetWrapper<UIKit::UILabel>(screen->Outlet("label"), "UILabel");
    EXPECT_EQ(label->Text(), "-") << "the label lives on in its tree and its outlet";
}

TEST_F(NibLoaderTest, ControlActionsReachTheTargetThroughTheRuntimeWithTheControlAsSender)
{
    auto window = MakeKeyWindow();
    auto screen = New<TestScreen>("Screen", nullptr);
    window->AddSubview(screen->View());
    namespace I = UIKit::Inspection;

    Handle refresh = I::FindControl("refresh");
    Handle done = I::FindControl("done");
    Handle chooser = I::FindControl("chooser");
    Handle field = I::FindControl("field");
    ASSERT_TRUE(refresh && done && chooser && field);

    I::Tap(refresh);
    // "done" has no colon, so its action is recorded with a null sender.
    I::Tap(done);  // a selector without a colon takes no sender
    I::SelectSegment(chooser, 1);
    // Selecting segment 1 a second time changes nothing and sends no action, so only one
    // "changed:" comes from the chooser.
    I::SelectSegment(chooser, 1);  // the selected segment again: no change, no action
    I::TypeText(field, "key");
    using Sent = std::vector<std::pair<std::string, Handle>>;
    // The actions arrive in the order the controls were used, and each sender is the control's own
    // handle.
    EXPECT_EQ(screen->actions,
              (Sent{{"tapped:", refresh}, {"done", nullptr}, {"changed:", chooser}, {"changed:", field}}));
    EXPECT_EQ(GetWrapper<UIKit::UITextField>(field, "UITextField")->Text(), "key");

    auto button = GetWrapper<UIKit::UIButton>(refresh, "UIButton");
    // The button has no action registered for ValueChanged, so the count stays at 4.
    button->SendActionsForControlEvents(UIKit::ControlEventValueChanged);
    EXPECT_EQ(screen->actions.size(), 4u) << "only the actions of the events sent";
}

struct BadFile {
    const char* name;
    std::vector<const char*> mentions;
};

TEST_F(NibLoaderTest, BadFilesFailNamingTheFileAndTheItemAndConnectNothing)
{
    // Each case names a fixture file and the parts its error message must contain: the file name,
    // the item, and what was wrong with it.
    const BadFile cases[] = {
        {"UnknownClass", {"UnknownClass.nib.plist", "object \"ghost\"", "NoSuchClass"}},
        {"UnknownOutlet", {"UnknownOutlet.nib.plist", "outlet \"missingOutlet\"", "TestScreenController"}},
        {"UnknownAction", {"UnknownAction.nib.plist", "action \"noSuchAction:\""}},
        {"NotAControl", {"NotAControl.nib.plist", "action \"tapped:\"", "not a control"}},
        {"UnknownProperty", {"UnknownProperty.nib.plist", "object \"label\"", "\"txet\""}},
        {"SetterRefuses", {"SetterRefuses.nib.plist", "outlet \"view\"", "setView:"}},
        {"Missing", {"Missing.nib.plist", "no such file"}},
    };
    for (const BadFile& c : cases) {
        // A fresh controller for each case keeps one case's outlets from leaking into the next
        // case's check.
        auto owner = New<TestScreen>(std::nullopt, nullptr);
        try {
            // Every fixture must throw. Reaching the next line means a bad file loaded.
            UIKit::Nib::Load(c.name, owner->GetHandle());
            ADD_FAILURE() << c.name << " loaded";
        } catch (const Platform::PlatformError& e) {
            for (const char* mention : c.mentions)
                EXPECT_NE(std::string(e.what()).find(mention), std::string::npos) << c.name << ": " << e.what();
        }
        // Even files that fail late, such as a refused setter on "view", leave the label outlet
        // unset, so no outlet is connected from a failed load.
        EXPECT_EQ(owner->Outlet("label"), nullptr) << c.name << ": no outlet is connected from a bad file";
    }
}

}  // namespace
}  // namespace UIKitTest
