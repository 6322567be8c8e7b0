// The banner binding: its members' sends, checks and kept controller, against the library.
#include "AdTestSupport.h"

#include "platform/uikit/UILabel.h"

using namespace AdTest;
using namespace ObjCRuntime;
using Plessa::AdBannerView;
using Plessa::AdRequest;
using Platform::ErrorKind;

namespace {

// Shows the kept controller; declared here, so it sends through the superclass record,
// which for the library's own class reaches the same implementation.
class InspectableBanner : public AdBannerView {
public:
    using AdBannerView::AdBannerView;
    ~InspectableBanner() override;
    // hostControllerRef is a weak reference. Locking it gives the controller while some other
    // owner keeps it alive, and null once that owner has let it go.
    UIKit::UIViewControllerRef KeptController() const { return hostControllerRef.lock(); }
    // False both before any controller was kept and after the kept controller has ended, so the
    // tests can tell an empty field from a live one without locking it.
    bool KeepsAController() const { return !hostControllerRef.expired(); }
};
// The destructor is declared in the class and defaulted here, outside it.
InspectableBanner::~InspectableBanner() = default;

// Native subclasses of the library's classes that count their deallocations.
int requestDeallocs = 0;
// Both counters are globals that keep their values from one test to the next, so a test that reads
// them resets them first.
int bannerDeallocs = 0;
constexpr const char* CountedRequestClass = "CountedRequestKind";
// These are the native names under which RegisterCountedClasses registers the two counting
// subclasses.
constexpr const char* CountedBannerClass = "CountedBannerKind";

// The counter and the superclass name are template arguments, so each class gets its own
// instantiation and a distinct function for InstanceMethod. The name is passed through the address
// of a const char* const variable with linkage rather than as a string.
template <int* Counter, const char* const* Superclass>
void CountedDealloc(Handle self, Selector selector)
{
    // The count rises before the superclass's dealloc runs. After that send the body no longer
    // touches self.
    ++*Counter;
    // The lookup starts at the library's class, so the library's own dealloc still runs and ends
    // the object after it has been counted.
    SuperRecord record{self, GetClass(*Superclass)};
    SendSuper<void>(&record, selector);
}
// These are the library's class names as C strings. CountedDealloc reads them through their
// addresses when it is instantiated further down.
const char* const requestSuperclass = Plessa::NativeNames::RequestClass.data();
const char* const bannerSuperclass = Plessa::NativeNames::BannerClass.data();

void RegisterCountedClasses()
{
    // Each entry gives the new class name, its library superclass, an empty ivar list, and only a
    // dealloc override.
    RegisterClasses(
        {{CountedRequestClass, requestSuperclass, {},
          {InstanceMethod<&CountedDealloc<&requestDeallocs, &requestSuperclass>>("dealloc")}},
         {CountedBannerClass, bannerSuperclass, {},
          {InstanceMethod<&CountedDealloc<&bannerDeallocs, &bannerSuperclass>>("dealloc")}}});
}

// Each call makes a fresh controller wrapper that only the returned shared pointer owns.
UIKit::UIViewControllerRef NewController() { return New<UIKit::UIViewController>(std::nullopt, nullptr); }

class AdBannerViewTest : public AdFixture {
protected:
    // Runs before each test, so every test sees InspectableBanner entered in the class map under
    // the library's banner class name.
    void SetUp() override { ClassMap::AddAllocationOnly<InspectableBanner>(Plessa::NativeNames::BannerClass.data()); }
};

TEST_F(AdBannerViewTest, MainScreenFlowShowsAPlaceholderForTheDefaultRequest)
{
    auto controller = NewController();
    auto banner = New<AdBannerView>();
    // The banner sits at the origin, so its frame and bounds are both {0, 0, 320, 50}. The label
    // check further down therefore holds for either of the two.
    banner->SetFrame({0, 0, 320, 50});
    banner->SetUnitIdentifier("unit-42");
    banner->SetHostController(controller);
    auto request = AdRequest::CreateDefault();
    ASSERT_NE(request, nullptr);
    banner->LoadAd(request);

    auto record = BannerRecordOf(banner);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->loadCount, 1);
    // The library records the native handle it was sent, so the record is compared with the
    // wrapper's handle and not with the wrapper.
    EXPECT_EQ(record->lastRequest, request->GetHandle());
    EXPECT_EQ(record->lastError, nullptr);
    EXPECT_EQ(record->hostController, controller->GetHandle());
    EXPECT_NE(record->placeholder.find("unit-42"), std::string::npos) << record->placeholder;

    // The placeholder is a label inside the banner, so the screen shows it like any label.
    auto subviews = banner->Subviews();
    // Exactly one subview exists after one load: the placeholder label.
    ASSERT_EQ(subviews.size(), 1u);
    // Subviews hands back wrappers. The cast succeeding shows that the wrapper made for the
    // placeholder is a UILabel.
    auto label = std::dynamic_pointer_cast<UIKit::UILabel>(subviews[0]);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Text(), record->placeholder);
    EXPECT_EQ(label->Frame(), (RectangleF{0, 0, 320, 50}));
}

TEST_F(AdBannerViewTest, MissingRequiredArgumentsRaiseArgumentNullAndSendNothing)
{
    auto controller = NewController();
    auto banner = New<InspectableBanner>();
    banner->SetUnitIdentifier("kept");
    banner->SetHostController(controller);

    // A null request names RequestArgumentName. Both setters name ValueArgumentName instead.
    ExpectPlatformError([&] { banner->LoadAd(nullptr); }, ErrorKind::ArgumentNull, AdBannerView::RequestArgumentName);
    ExpectPlatformError([&] { banner->SetUnitIdentifier(std::nullopt); }, ErrorKind::ArgumentNull,
                        AdBannerView::ValueArgumentName);
    ExpectPlatformError([&] { banner->SetHostController(nullptr); }, ErrorKind::ArgumentNull,
                        AdBannerView::ValueArgumentName);

    auto record = BannerRecordOf(banner);
    ASSERT_TRUE(record);
    // None of the rejected calls reached the library. There is no load, and the values set earlier
    // are still in the record.
    EXPECT_EQ(record->loadCount, 0);
    EXPECT_EQ(record->unitIdentifier, "kept");
    EXPECT_EQ(record->hostController, controller->GetHandle());
    // The rejected SetHostController left the kept weak reference on the earlier controller.
    EXPECT_EQ(banner->KeptController(), controller);
}

TEST_F(AdBannerViewTest, UnitIdentifierCrossesAsUtf8BothWays)
{
    const std::string unit = "Gr\xC3\xB6\xC3\x9F" "e-\xE6\x97\xA5\xE6\x9C\xAC-\xF0\x9F\x9A\x80";  // Größe-日本-🚀
    // Runs once for the binding's own wrapper, which sends directly, and once for the lookup's
    // wrapper, which sends through the superclass record. SCOPED_TRACE labels each failure with
    // the way it took.
    for (auto banner : {New<AdBannerView>(), LookedUp<AdBannerView>(Plessa::NativeNames::BannerClass)}) {
        SCOPED_TRACE(banner->SendDirect() ? "direct" : "through the superclass record");
        // A nil answer from the library comes back as std::nullopt. This is distinct from the
        // empty text checked at the end of the loop.
        EXPECT_EQ(banner->UnitIdentifier(), std::nullopt) << "none before any is set";

        banner->SetUnitIdentifier(unit);
        EXPECT_EQ(BannerRecordOf(banner)->unitIdentifier, unit);
        EXPECT_EQ(banner->UnitIdentifier(), unit);

        // Set natively from UTF-8, read through the binding.
        auto native = Foundation::NSString::FromText(unit + "-native");
        // The library's setter is sent directly, without the binding, so the getter's conversion
        // from a native string is tested on its own.
        Send<void>(banner->GetHandle(), Sel(Plessa::NativeNames::SetUnitIdentifier), native->GetHandle());
        EXPECT_EQ(banner->UnitIdentifier(), unit + "-native");

        // An empty text is passed on and not rejected. Only std::nullopt raises ArgumentNull.
        banner->SetUnitIdentifier("");
        EXPECT_EQ(banner->UnitIdentifier(), "") << "an empty text is a text";
    }
}

TEST_F(AdBannerViewTest, HostControllerComesBackAsTheSameWrapperAndIsKeptWeakly)
{
    auto banner = New<InspectableBanner>();
    EXPECT_FALSE(banner->KeepsAController()) << "none until the first set or get";
    // The get reads the library's nil and stores none, so the weak reference stays empty
    // afterwards.
    EXPECT_EQ(banner->HostController(), nullptr) << "the library has none yet";

    std::weak_ptr<UIKit::UIViewController> watch;
    {
        auto controller = NewController();
        watch = controller;
        banner->SetHostController(controller);
        // Looking up the native handle finds the live registered wrapper, so the same shared
        // pointer comes back and not a new one.
        EXPECT_EQ(banner->HostController(), controller) << "the wrapper lookup finds the live wrapper";
        EXPECT_EQ(banner->KeptController(), controller);
    }
    // Neither the binding nor the library owns the controller: no cycle with its banner.
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(banner->KeepsAController());
}

TEST_F(AdBannerViewTest, ControllerOfAnotherClassRaisesInvalidCastAndKeepsTheField)
{
    auto controller = NewController();
    auto banner = New<InspectableBanner>();
    banner->SetHostController(controller);

    auto notAController = Foundation::NSString::FromText("not a controller");
    // The native setter takes any object, so a string reaches the library's field and bypasses the
    // binding's type.
    Send<void>(banner->GetHandle(), Sel(Plessa::NativeNames::SetHostController), notAController->GetHandle());
    // The read raises InvalidCast naming UIViewController, and the field is left as it was before
    // the failed read.
    ExpectPlatformError([&] { banner->HostController(); }, ErrorKind::InvalidCast, "UIViewController");
    EXPECT_EQ(banner->KeptController(), controller);

    // A null answer is stored as none.
    Send<void>(banner->GetHandle(), Sel(Plessa::NativeNames::SetHostController), Handle{});
    EXPECT_EQ(banner->HostController(), nullptr);
    EXPECT_FALSE(banner->KeepsAController());
}

TEST_F(AdBannerViewTest, BannerKeepsItsLastRequestUntilItEnds)
{
    RegisterCountedClasses();
    // The counters are reset after registration and before any object of the counted classes is
    // made.
    requestDeallocs = bannerDeallocs = 0;
    {
        // The pool is declared first, so it is destroyed last. The wrappers give up their
        // references first, and then the pool drains whatever was autoreleased, all before the
        // counts are read.
        Foundation::AutoreleasePool pool;
        auto request = LookedUp<AdRequest>(CountedRequestClass);
        auto banner = LookedUp<AdBannerView>(CountedBannerClass);
        banner->SetFrame({0, 0, 320, 50});
        banner->LoadAd(request);
        // The same request is loaded twice, so the banner's last request is still this one.
        banner->LoadAd(request);
        // LookedUp's wrapper was the request's only owner. Without the banner's hold, the dealloc
        // would be counted here.
        request.reset();
        EXPECT_EQ(requestDeallocs, 0) << "the banner holds the request of its last load";
    }
    EXPECT_EQ(bannerDeallocs, 1);
    // Exactly one dealloc each: the two loads of the same request did not leave an extra hold once
    // the banner ended.
    EXPECT_EQ(requestDeallocs, 1);
}

TEST_F(AdBannerViewTest, LoadWithoutARequestNativelyFailsWithARequestError)
{
    auto banner = New<AdBannerView>();
    // A nil request sent natively still counts as a load. The library answers it with an error and
    // not with a request.
    Send<void>(banner->GetHandle(), Sel(Plessa::NativeNames::LoadAd), Handle{});
    auto record = BannerRecordOf(banner);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->loadCount, 1);
    EXPECT_EQ(record->lastRequest, nullptr);
    // Looking up the error's handle gives the wrapper the bridge chooses for the library's error
    // class.
    auto error = ObjectBridge::Lookup(record->lastError);
    EXPECT_NE(std::dynamic_pointer_cast<Plessa::AdRequestError>(error), nullptr);
}

}  // namespace
