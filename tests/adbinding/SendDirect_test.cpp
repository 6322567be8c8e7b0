// Where a wrapper's messages go: to its native object, or to the library class's
// implementation through the superclass record, decided by the module of its class.
#include "AdTestSupport.h"
#include "othermodule/OtherModuleBanner.h"

#include "platform/foundation/NSError.h"

using namespace AdTest;
using namespace ObjCRuntime;
using Plessa::AdBannerView;
using Plessa::AdRequest;
using Plessa::AdRequestError;

namespace {

// A native subclass of the library's banner that overrides init and the unit getter.
constexpr const char* ProbeBannerClass = "ProbeBannerKind";
// The text the overriding unit getter returns; the last test compares a direct send's result with
// it to show the send reached the override.
constexpr const char* OverriddenUnit = "overridden";
// Counts calls to ProbeInit; SetUp resets it, and the tests read it to tell whether init reached
// the native override or went past it.
int probeInits = 0;

// Native init override for the probe class: it counts the call, then forwards init to the
// library's banner class so the object still gets the library's own initialisation.
Handle ProbeInit(Handle self, Selector selector)
{
    ++probeInits;
    // The record pairs the receiver with the library's banner class, so lookup starts there rather
    // than at the probe class, where it would find this same override again.
    SuperRecord record{self, GetClass(Plessa::NativeNames::BannerClass.data())};
    return SendSuper<Handle>(&record, selector);
}

// Native unit getter override; it ignores receiver and selector and returns a new string built
// from OverriddenUnit.
Handle ProbeUnitName(Handle, Selector)
{
    return Send<Handle>(GetClass("NSString"), Sel("stringWithUTF8String:"), OverriddenUnit);
}

// Registers the probe class as a native subclass of the library's banner class, with init bound to
// ProbeInit and the unit-identifier selector bound to ProbeUnitName.
void RegisterProbeBanner()
{
    RegisterClasses({{ProbeBannerClass, Plessa::NativeNames::BannerClass.data(), {},
                      {InstanceMethod<&ProbeInit>("init"),
                       InstanceMethod<&ProbeUnitName>(Plessa::NativeNames::UnitIdentifier.data())}}});
}

// A banner subclass declared in the test executable: a module other than the binding's.
class ExeBanner : public AdBannerView {
public:
    using AdBannerView::AdBannerView;
    // Defined out of line below, this destructor is the key function, so the type information is
    // emitted in the test executable and Module::Declaring reports this module, not the binding's.
    ~ExeBanner() override;
};
ExeBanner::~ExeBanner() = default;

// Request counterpart of ExeBanner, declared in this module so its wrapper is expected not to send
// directly.
class ExeRequest : public AdRequest {
public:
    using AdRequest::AdRequest;
    ~ExeRequest() override;
};
ExeRequest::~ExeRequest() = default;

// Error counterpart of ExeBanner, declared in this module for the same check.
class ExeRequestError : public AdRequestError {
public:
    using AdRequestError::AdRequestError;
    ~ExeRequestError() override;
};
ExeRequestError::~ExeRequestError() = default;

class SendDirectTest : public AdFixture {
protected:
    // Registers the probe class before every test, because the superclass-record and look-up tests
    // allocate it by name.
    void SetUp() override
    {
        RegisterProbeBanner();
        // Reset after registering, so a count seen in a test comes only from that test's sends.
        probeInits = 0;
    }
};

// Each binding class is declared in the binding module, and both its default constructor and its
// constructor from a coder report SendDirect true.
TEST_F(SendDirectTest, OwnClassesSendDirectlyFromTheirDefaultAndArchiveConstructors)
{
    // These establish the premise: AdBannerView's type information belongs to the binding module,
    // and that module differs from the platform's, so the true results come from the binding and
    // are not inherited from the platform base.
    EXPECT_EQ(Module::Declaring(typeid(AdBannerView)), Plessa::Messaging::BindingModule());
    EXPECT_FALSE(Plessa::Messaging::BindingModule() == Foundation::NSObject::PlatformModule());

    EXPECT_TRUE(New<AdBannerView>()->SendDirect());
    EXPECT_TRUE(New<AdRequest>()->SendDirect());
    EXPECT_TRUE(New<AdRequestError>()->SendDirect());
    // One archiver is shared by the three archive constructors below.
    auto coder = Foundation::NSCoder::NewArchiver();
    EXPECT_TRUE(New<AdBannerView>(coder)->SendDirect());
    EXPECT_TRUE(New<AdRequest>(coder)->SendDirect());
    EXPECT_TRUE(New<AdRequestError>(coder)->SendDirect());
}

// Wrappers made from the allocation-only flag, or looked up by native class name, report false,
// unlike the default and archive constructors above.
TEST_F(SendDirectTest, FlagAndHandleFormsKeepThePlatformBasesValue)
{
    auto allocated = New<AdRequest>(Foundation::AllocOnlyFlag);
    // The native object is still allocated, so the false below does not come from a missing
    // handle.
    EXPECT_NE(allocated->GetHandle(), nullptr);
    EXPECT_FALSE(allocated->SendDirect());

    EXPECT_FALSE(LookedUp<AdRequest>(Plessa::NativeNames::RequestClass)->SendDirect());
    EXPECT_FALSE(LookedUp<AdBannerView>(Plessa::NativeNames::BannerClass)->SendDirect());
}

// Wrappers whose class is declared outside the binding module report false and are initialised
// through the superclass record, which starts at the library class and so passes over the probe
// class's init override.
TEST_F(SendDirectTest, SubclassesOfOtherModulesInitialiseThroughTheSuperclassRecord)
{
    // Maps ExeBanner to the probe class for allocation, so the wrapper's native object is a
    // ProbeBannerKind instance.
    ClassMap::AddAllocationOnly<ExeBanner>(ProbeBannerClass);
    auto exe = New<ExeBanner>();
    EXPECT_FALSE(exe->SendDirect());
    // The same check for a subclass declared in a third module and created from inside that
    // module.
    auto other = NewOtherModuleBanner(ProbeBannerClass);
    EXPECT_FALSE(other->SendDirect());

    // Both native objects really are the probe class, so the zero count below means init skipped
    // the override rather than never meeting it.
    EXPECT_EQ(ClassName(ClassOf(exe->GetHandle())), ProbeBannerClass);
    EXPECT_EQ(ClassName(ClassOf(other->GetHandle())), ProbeBannerClass);
    EXPECT_EQ(probeInits, 0) << "init went to the library class, past the native override";

    // Control case: creating the native class directly sends init to the probe class itself, and
    // the override runs once.
    Handle direct = NewNative(ProbeBannerClass);
    EXPECT_EQ(probeInits, 1) << "the override is there for a direct send";
    ReleaseNative(direct);

    // Maps request and error subclasses to the library's own native classes; with no override to
    // observe, these cases check only the handle and the false result.
    ClassMap::AddAllocationOnly<ExeRequest>(Plessa::NativeNames::RequestClass.data());
    ClassMap::AddAllocationOnly<ExeRequestError>(Plessa::NativeNames::RequestErrorClass.data());
    auto coder = Foundation::NSCoder::NewArchiver();
    // Covers both constructors for requests and errors, and the archive constructor for the
    // banner, whose default constructor was checked above.
    for (const Foundation::NSObjectRef& wrapper :
         {Foundation::NSObjectRef(New<ExeRequest>()), Foundation::NSObjectRef(New<ExeRequest>(coder)),
          Foundation::NSObjectRef(New<ExeRequestError>()), Foundation::NSObjectRef(New<ExeRequestError>(coder)),
          Foundation::NSObjectRef(New<ExeBanner>(coder))}) {
        EXPECT_NE(wrapper->GetHandle(), nullptr) << wrapper->NativeClassName();
        EXPECT_FALSE(wrapper->SendDirect()) << wrapper->NativeClassName();
    }
}

// A wrapper looked up for a probe-class object reports false, so its getter and setter reach the
// library's implementation while a plain send reaches the probe's override.
TEST_F(SendDirectTest, LookedUpWrapperSkipsANativeSubclassesOverride)
{
    auto banner = LookedUp<AdBannerView>(ProbeBannerClass);
    ASSERT_NE(banner, nullptr);
    EXPECT_FALSE(banner->SendDirect());

    // The value set comes back instead of OverriddenUnit, so the wrapper's getter bypassed
    // ProbeUnitName.
    banner->SetUnitIdentifier("the library's own");
    EXPECT_EQ(banner->UnitIdentifier(), "the library's own");
    // A plain send on the same handle starts lookup at the probe class and meets ProbeUnitName.
    Handle direct = Send<Handle>(banner->GetHandle(), Sel(Plessa::NativeNames::UnitIdentifier));
    EXPECT_EQ(Foundation::NSString::TextFrom(direct), OverriddenUnit) << "a direct send meets the override";
}

// For each of the three classes, the archive constructor given an empty coder reference throws an
// argument-null error naming the coder argument.
TEST_F(SendDirectTest, ArchiveConstructorWithoutACoderFailsAndLeavesNothingBehind)
{
    // Taken first, so the final comparison shows that no object from the failed constructions
    // stays counted by the bridge.
    std::size_t before = ObjectBridge::LiveCount();
    Foundation::NSCoderRef none;
    ExpectPlatformError([&] { New<AdRequest>(none); }, Platform::ErrorKind::ArgumentNull,
                        Plessa::Messaging::CoderArgumentName);
    ExpectPlatformError([&] { New<AdBannerView>(none); }, Platform::ErrorKind::ArgumentNull,
                        Plessa::Messaging::CoderArgumentName);
    ExpectPlatformError([&] { New<AdRequestError>(none); }, Platform::ErrorKind::ArgumentNull,
                        Plessa::Messaging::CoderArgumentName);
    EXPECT_EQ(ObjectBridge::LiveCount(), before);
}

}  // namespace
