// The registration entries of the library classes, the class map and the slot orders.
#include "AdTestSupport.h"

#include "platform/foundation/NSArray.h"

#include <cstring>

using namespace AdTest;
using namespace ObjCRuntime;
using Plessa::AdBannerView;
using Plessa::AdRequest;
namespace N = Plessa::NativeNames;

namespace {

// One expected method: its selector, its type encoding, and whether it belongs to the class or to
// instances.
struct Method {
    std::string_view selector;
    const char* encoding;
    bool isClassMethod;
};
struct Entry {
    std::string_view name;
    std::string_view superclass;
    std::vector<Method> methods;
};

// Built once and compared index by index, so the order counts. The request class comes first, then
// the error class, then the banner class.
const std::vector<Entry>& ExpectedEntries()
{
    // The encodings read return type, self and _cmd, then the arguments. For example, "v@:iii" is
    // a void method taking three ints, and "i@:" returns an int.
    static const std::vector<Entry> entries = {
        {N::RequestClass, "NSObject",
         {{"release", "v@:", false}, {"retain", "@@:", false}, {"init", "@@:", false},
          {"initWithCoder:", "@@:@", false}, {N::LibraryVersion, "@@:", true}, {N::CreateDefault, "@@:", true},
          {N::SetBirthDate, "v@:iii", false}, {N::SetCoordinates, "v@:fff", false},
          {N::SetLocationText, "v@:@", false}, {N::AppendKeyword, "v@:@", false},
          {N::TestDeviceList, "@@:", false}, {N::SetTestDeviceList, "v@:@", false},
          {N::GenderCode, "i@:", false}, {N::SetGenderCode, "v@:i", false}}},
        {N::RequestErrorClass, "NSError",
         {{"release", "v@:", false}, {"retain", "@@:", false}, {"init", "@@:", false},
          {"initWithCoder:", "@@:@", false}}},
        {N::BannerClass, "UIView",
         {{"release", "v@:", false}, {"retain", "@@:", false}, {"init", "@@:", false},
          {"initWithCoder:", "@@:@", false}, {N::LoadAd, "v@:@", false}, {N::UnitIdentifier, "@@:", false},
          {N::SetUnitIdentifier, "v@:@", false}, {N::HostController, "@@:", false},
          {N::SetHostController, "v@:@", false}}},
    };
    return entries;
}

class RegistrationTest : public AdFixture {};

TEST_F(RegistrationTest, EntriesListTheLibraryClassesAsTheApplicationStatesThem)
{
    std::vector<ClassSpec> entries = Plessa::RegistrationEntries();
    ASSERT_EQ(entries.size(), ExpectedEntries().size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ClassSpec& got = entries[i];
        const Entry& want = ExpectedEntries()[i];
        SCOPED_TRACE(want.name);
        EXPECT_EQ(got.name, want.name);
        EXPECT_EQ(got.superclass, want.superclass);
        // Every class carries exactly one ivar, the bridge variable, and it is pointer-sized.
        ASSERT_EQ(got.ivars.size(), 1u);
        EXPECT_STREQ(got.ivars[0].name, BridgeVariable().name);
        EXPECT_EQ(got.ivars[0].size, PointerSize);
        ASSERT_EQ(got.methods.size(), want.methods.size());
        for (std::size_t m = 0; m < want.methods.size(); ++m) {
            SCOPED_TRACE(want.methods[m].selector);
            EXPECT_EQ(got.methods[m].selector, want.methods[m].selector);
            EXPECT_STREQ(got.methods[m].encoding, want.methods[m].encoding);
            EXPECT_EQ(got.methods[m].isClassMethod, want.methods[m].isClassMethod);
            // Every listed method comes with an implementation.
            EXPECT_NE(got.methods[m].imp, nullptr);
        }
    }
}

// The binding's copies of the names agree with the library: every listed message reaches an
// implementation of the library's class, and registering the entries changes nothing there.
TEST_F(RegistrationTest, LibraryDefinesEveryListedClassAndMessageAndRegistrationSkipsThem)
{
    std::vector<std::vector<MethodInfo>> before;
    // The method lists are taken before registering, so the counts can be compared afterwards.
    for (const Entry& e : ExpectedEntries()) before.push_back(CopyMethodList(GetClass(e.name.data())));

    RegisterClasses(Plessa::RegistrationEntries());

    for (std::size_t i = 0; i < ExpectedEntries().size(); ++i) {
        const Entry& e = ExpectedEntries()[i];
        SCOPED_TRACE(e.name);
        ClassHandle cls = GetClass(e.name.data());
        ASSERT_NE(cls, nullptr);
        EXPECT_EQ(ClassName(Superclass(cls)), e.superclass);
        // The library already defines these classes. Registering the entries must leave them as
        // the library's classes, not turn them into bridge classes.
        EXPECT_FALSE(IsBridgeClass(cls)) << "the registration added nothing";
        EXPECT_EQ(CopyMethodList(cls).size(), before[i].size());
        Handle instance = NewNative(e.name);
        for (const Method& m : e.methods)
            EXPECT_TRUE(RespondsTo(m.isClassMethod ? cls : instance, Sel(m.selector))) << m.selector;
        ReleaseNative(instance);
    }
}

// The entries' bridge entries reach the binding's operations with their arguments converted.
// Registered under other names as native subclasses of the library's classes, as an
// application subclass would be; the wrappers that serve them send on to the library class.
class EntryProbeTest : public AdFixture {
protected:
    // Runs once for the suite. It reuses the request entry (index 0) and the banner entry (index
    // 2) under new names, as subclasses of the library's classes. The error entry is not
    // registered.
    static void SetUpTestSuite()
    {
        std::vector<ClassSpec> entries = Plessa::RegistrationEntries();
        entries[0].name = ProbeRequest;
        entries[0].superclass = N::RequestClass.data();
        entries[2].name = ProbeBanner;
        entries[2].superclass = N::BannerClass.data();
        RegisterClasses({entries[0], entries[2]});
    }
    static constexpr const char* ProbeRequest = "EntryProbeRequest";
    static constexpr const char* ProbeBanner = "EntryProbeBanner";
};

TEST_F(EntryProbeTest, RequestEntriesRunTheRequestsOperations)
{
    // alloc and init on the probe class. The init entry binds a wrapper, which Find then returns.
    Handle native = NewNative(ProbeRequest);
    auto wrapper = std::dynamic_pointer_cast<AdRequest>(ObjectBridge::Find(native));
    ASSERT_NE(wrapper, nullptr) << "the init entry binds a wrapper";

    // The argument is typed as int32_t to match the i in the entry's encoding. Likewise, the f
    // suffixes on the coordinate literals make them float.
    Send<void>(native, Sel(N::SetGenderCode), std::int32_t{-7});
    EXPECT_EQ(Send<std::int32_t>(native, Sel(N::GenderCode)), -7);
    Send<void>(native, Sel(N::SetBirthDate), std::int32_t{3}, std::int32_t{14}, std::int32_t{1970});
    Send<void>(native, Sel(N::SetCoordinates), 1.5f, -2.25f, 8.0f);
    auto text = Foundation::NSString::FromText("words");
    Send<void>(native, Sel(N::SetLocationText), text->GetHandle());
    Send<void>(native, Sel(N::AppendKeyword), text->GetHandle());
    auto devices = Foundation::NSArray::FromObjects({text});
    Send<void>(native, Sel(N::SetTestDeviceList), devices->GetHandle());
    EXPECT_EQ(Send<Handle>(native, Sel(N::TestDeviceList)), devices->GetHandle());

    // The library's record for the native object shows that each entry passed its converted
    // argument on to the library's class.
    auto record = AdSdk::Inspection::Request(native);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->genderCode, -7);
    ASSERT_TRUE(record->birthDate);
    EXPECT_EQ(record->birthDate->day, 14);
    ASSERT_TRUE(record->coordinates);
    EXPECT_EQ(record->coordinates->longitude, -2.25f);
    EXPECT_EQ(record->locationText, "words");
    EXPECT_EQ(record->keywords, std::vector<std::string>{"words"});
    EXPECT_EQ(record->testDevices, devices->GetHandle());

    // A nil keyword sent through the entry raises the binding's ArgumentNull, so the entries run
    // the binding's checks.
    ExpectPlatformError([&] { Send<void>(native, Sel(N::AppendKeyword), Handle{}); },
                        Platform::ErrorKind::ArgumentNull, AdRequest::KeywordArgumentName);

    // The class messages sent to the probe class reach the library's class methods.
    Handle version = Send<Handle>(GetClass(ProbeRequest), Sel(N::LibraryVersion));
    EXPECT_EQ(Foundation::NSString::TextFrom(version), AdSdk::Inspection::VersionText());
    Handle fresh = Send<Handle>(GetClass(ProbeRequest), Sel(N::CreateDefault));
    // The fresh object is one the library keeps a request record for.
    EXPECT_TRUE(AdSdk::Inspection::Request(fresh));

    wrapper.reset();
    ReleaseNative(native);
}

TEST_F(EntryProbeTest, BannerEntriesRunTheBannersOperations)
{
    Handle native = NewNative(ProbeBanner);
    ASSERT_NE(std::dynamic_pointer_cast<AdBannerView>(ObjectBridge::Find(native)), nullptr);

    auto unit = Foundation::NSString::FromText("probe-unit");
    Send<void>(native, Sel(N::SetUnitIdentifier), unit->GetHandle());
    EXPECT_EQ(Foundation::NSString::TextFrom(Send<Handle>(native, Sel(N::UnitIdentifier))), "probe-unit");

    auto controller = New<UIKit::UIViewController>(std::nullopt, nullptr);
    Send<void>(native, Sel(N::SetHostController), controller->GetHandle());
    // The getter returns the same controller handle that was set.
    EXPECT_EQ(Send<Handle>(native, Sel(N::HostController)), controller->GetHandle());

    auto request = New<AdRequest>();
    Send<void>(native, Sel(N::LoadAd), request->GetHandle());
    auto record = AdSdk::Inspection::Banner(native);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->lastRequest, request->GetHandle());
    EXPECT_EQ(record->unitIdentifier, "probe-unit");

    // A nil request through the entry is refused with the binding's argument name.
    ExpectPlatformError([&] { Send<void>(native, Sel(N::LoadAd), Handle{}); }, Platform::ErrorKind::ArgumentNull,
                        AdBannerView::RequestArgumentName);
    ReleaseNative(native);
}

// Virtual slots in the Itanium C++ ABI: a pointer to a virtual member holds 1 + the byte
// offset of its slot in the table.
template <class F>
std::ptrdiff_t SlotOf(F member)
{
    // Under this ABI, a pointer to a member function is two words: the function or slot word, then
    // the this adjustment.
    static_assert(sizeof(F) == 2 * sizeof(std::ptrdiff_t));
    std::ptrdiff_t raw = 0;
    // Only the first word is read.
    std::memcpy(&raw, &member, sizeof raw);
    // A virtual member's word is its slot's byte offset plus 1, and slot offsets are multiples of
    // the pointer size, so the remainder is 1. For example, slot 3 with 8-byte pointers is offset
    // 24, stored as 25; 25 % 8 = 1 and (25 - 1) / 8 = 3.
    EXPECT_EQ(raw % static_cast<std::ptrdiff_t>(sizeof(void*)), 1) << "not a virtual member";
    return (raw - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

TEST(SlotOrderTest, OwnOperationsFollowTheBaseInTheStatedOrder)
{
    std::ptrdiff_t object = SlotOf(&Foundation::NSObject::NativeClassHandle);
    // An override takes the slot of the member it overrides, so the base and all three subclasses
    // agree.
    EXPECT_EQ(SlotOf(&AdRequest::NativeClassHandle), object);
    EXPECT_EQ(SlotOf(&AdBannerView::NativeClassHandle), object);
    EXPECT_EQ(SlotOf(&Plessa::AdRequestError::NativeClassHandle), object);

    // The request's own virtuals must follow NativeClassHandle's slot directly, in the order the
    // request array lists them.
    std::ptrdiff_t next = object + 1;
    const std::ptrdiff_t request[] = {SlotOf(&AdRequest::SetGenderCode),     SlotOf(&AdRequest::GenderCode),
                                      SlotOf(&AdRequest::SetTestDeviceList), SlotOf(&AdRequest::TestDeviceList),
                                      SlotOf(&AdRequest::AppendKeyword),     SlotOf(&AdRequest::SetLocationText),
                                      SlotOf(&AdRequest::SetCoordinates),    SlotOf(&AdRequest::SetBirthDate)};
    for (std::ptrdiff_t slot : request) EXPECT_EQ(slot, next++);

    // The banner's own virtuals start right after UIView::DrawRect's slot.
    next = SlotOf(&UIKit::UIView::DrawRect) + 1;
    const std::ptrdiff_t banner[] = {SlotOf(&AdBannerView::SetHostController), SlotOf(&AdBannerView::HostController),
                                     SlotOf(&AdBannerView::SetUnitIdentifier), SlotOf(&AdBannerView::UnitIdentifier),
                                     SlotOf(&AdBannerView::LoadAd)};
    for (std::ptrdiff_t slot : banner) EXPECT_EQ(slot, next++);
}

}  // namespace
