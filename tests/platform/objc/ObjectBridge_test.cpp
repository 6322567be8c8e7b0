// The object bridge: wrapper identity, the class map, lifetimes, casts and module identity.
#include "othermodule/OtherModule.h"
#include "platform/foundation/AutoreleasePool.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/objc/BridgeEntries.h"

#include <gtest/gtest.h>

using namespace ObjCRuntime;
using Foundation::NSObject;

namespace {

// A wrapper with C++ state that counts its constructions and destructions.
class Counted : public NSObject {
public:
    using NSObject::NSObject;
    // Defined out of line below, this is the class's first non-inline virtual function, so it
    // anchors Counted's type information in this test's module;
    // ModulesCompareEqualWithinAModuleOnly depends on that.
    ~Counted() override;
    // Counts Counted wrappers currently alive; only the destructor lowers it.
    static inline int alive = 0;
    // Counts every construction and is never decremented, so it shows how many wrappers a test
    // made in total.
    static inline int made = 0;
    // Both constructors raise the counters. The Handle one replaces the inherited constructor with
    // the same signature.
    Counted() : NSObject() { ++alive; ++made; }
    explicit Counted(Handle h) : NSObject(h) { ++alive; ++made; }
    void Poke() { ++pokes; }
    // Stores the sender's wrapper so the test can compare it by pointer with the one it passed.
    void PokeWith(const Foundation::NSObjectRef& sender) { lastSender = sender; }
    int pokes = 0;
    Foundation::NSObjectRef lastSender;
};
Counted::~Counted() { --alive; }

// Sends retainCount straight to the native object, so the tests can see wrappers take and give
// back native references.
unsigned long RetainCountOf(Handle h) { return Send<unsigned long>(h, Sel("retainCount")); }

void RegisterCounted()
{
    // The static local's initializer runs only once, so the class and its mapping are registered a
    // single time across all tests in the process.
    static bool done = [] {
        // CountedObject gets the bridge variable and one object outlet, the retain and release
        // entries, and init, poke and pokeWith: entries that reach the Counted wrapper.
        RegisterClasses({{"CountedObject", "NSObject",
                          {BridgeVariable(), ObjectVariable("outletA")},
                          {ReleaseMethod(), RetainMethod(),
                           InstanceMethod<&Entries::Init<Counted>>("init"),
                           InstanceMethod<&Entries::Void<Counted, &Counted::Poke>>("poke"),
                           InstanceMethod<&Entries::VoidObject<Counted, &Counted::PokeWith>>("pokeWith:")}}});
        // Maps the native class to Counted, so the bridge makes Counted wrappers for CountedObject
        // instances.
        ClassMap::Add<Counted>("CountedObject");
        return true;
    }();
    (void)done;
}

class ObjectBridgeTest : public ::testing::Test {
protected:
    // Registration happens once, but the static counters outlive each test, so they are reset here
    // before every test.
    void SetUp() override
    {
        RegisterCounted();
        Counted::alive = 0;
        Counted::made = 0;
    }
};

TEST_F(ObjectBridgeTest, TwoLookupsOfOneObjectGiveOneWrapper)
{
    auto text = Foundation::NSString::FromText("same");
    // A lookup of an object that already has a wrapper must answer that same shared_ptr, and a
    // lookup of null must answer null.
    EXPECT_EQ(ObjectBridge::Lookup(text->GetHandle()), text);
    EXPECT_EQ(ObjectBridge::Lookup(text->GetHandle()), ObjectBridge::Lookup(text->GetHandle()));
    EXPECT_EQ(ObjectBridge::Lookup(nullptr), nullptr);
}

// GNUstep hands out one native object for every request of a small number; each request
// made through the factory must still answer that object's one wrapper.
TEST_F(ObjectBridgeTest, CachedNumbersKeepOneWrapperAndBalancedCounts)
{
    for (int value : {0, 1, -1, 12}) {
        SCOPED_TRACE(value);
        // A pool for each value, so autoreleased objects made in one iteration end within that
        // iteration.
        Foundation::AutoreleasePool pool;
        auto first = Foundation::NSNumber::FromInt(value);
        Handle h = first->GetHandle();
        // Both counts are taken before the second request, so any extra wrapper or unreturned
        // reference that request leaves behind would show.
        std::size_t live = ObjectBridge::LiveCount();
        unsigned long count = RetainCountOf(h);
        {
            auto second = Foundation::NSNumber::FromInt(value);
            // ASSERT ends this iteration if a distinct object came back, because the checks after
            // it assume one shared object.
            ASSERT_EQ(second->GetHandle(), h) << "GNUstep no longer caches this number";
            EXPECT_EQ(second.get(), first.get());
            EXPECT_EQ(ObjectBridge::Lookup(h).get(), first.get());
            EXPECT_EQ(ObjectBridge::LiveCount(), live);
        }
        // Once second is gone, the object's retain count must be back at its snapshot.
        EXPECT_EQ(RetainCountOf(h), count) << "the wrapper made and dropped gave its reference back";
        // first still holds the wrapper, so Find keeps answering it.
        EXPECT_EQ(ObjectBridge::Find(h).get(), first.get());
    }
}

TEST_F(ObjectBridgeTest, FactoryOnAWrappedObjectAnswersItsWrapper)
{
    Handle handle = nullptr;
    {
        auto counted = New<Counted>();
        handle = counted->GetHandle();
        counted->pokes = 3;
        // Asks for a new Counted on a handle that is already wrapped, and must receive the
        // existing wrapper instead.
        auto again = New<Counted>(handle);
        EXPECT_EQ(again.get(), counted.get());
        EXPECT_EQ(Counted::alive, 1) << "the second wrapper went again at once";
        // Only the one surviving wrapper holds a reference to the native object.
        EXPECT_EQ(RetainCountOf(handle), 1u);
        // The native poke reaches the first wrapper, raising its pokes from 3 to 4.
        Send<void>(handle, Sel("poke"));
        EXPECT_EQ(counted->pokes, 4) << "the bridge variable still names the first wrapper";

        auto text = Foundation::NSString::FromText("taken");
        // The handle is already bound to an NSString wrapper, so wrapping it as Counted throws.
        // The existing binding stays in place, and no Counted is left alive.
        EXPECT_THROW(New<Counted>(text->GetHandle()), Platform::PlatformError);
        EXPECT_EQ(ObjectBridge::Find(text->GetHandle()).get(), text.get());
        EXPECT_EQ(Counted::alive, 1);
    }
    // Dropping the last shared_ptr ends the wrapper, and its handle leaves the bridge.
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_EQ(ObjectBridge::Find(handle), nullptr);
}

TEST_F(ObjectBridgeTest, UnmappedNativeSubclassComesBackAsNearestMappedWrapper)
{
    // Neither native class is given to ClassMap, so lookups must fall back on a mapped ancestor.
    RegisterClasses({{"UnmappedErrorKind", "NSError", {}, {}}, {"UnmappedPlainKind", "NSObject", {}, {}}});
    Foundation::AutoreleasePool pool;
    Handle error = Send<Handle>(GetClass("UnmappedErrorKind"), Sel("errorWithDomain:code:userInfo:"),
                                Foundation::NSString::FromText("probe")->GetHandle(), 3L, Handle{});
    auto wrapped = ObjectBridge::Lookup(error);
    ASSERT_NE(wrapped, nullptr);
    // The wrapper is an NSError, the nearest mapped ancestor, while NativeClassName still reports
    // the real native class.
    EXPECT_NE(std::dynamic_pointer_cast<Foundation::NSError>(wrapped), nullptr);
    EXPECT_EQ(wrapped->NativeClassName(), "UnmappedErrorKind");

    Handle plain = Send<Handle>(Send<Handle>(GetClass("UnmappedPlainKind"), Sel("alloc")), Sel("init"));
    auto plainWrapper = ObjectBridge::Lookup(plain);
    const NSObject& plainObject = *plainWrapper;
    // typeid of the dereferenced wrapper gives its dynamic type, which must be exactly NSObject
    // for a plain NSObject subclass.
    EXPECT_EQ(typeid(plainObject), typeid(NSObject));
    // Balances the reference that alloc and init gave.
    Send<void>(plain, Sel("release"));
}

TEST_F(ObjectBridgeTest, WrapperLivesWhileANativeArrayHoldsItsObject)
{
    auto array = ObjCRuntime::New<Foundation::NSMutableArray>();
    std::weak_ptr<Counted> watch;
    Handle handle = nullptr;
    {
        auto counted = New<Counted>();
        watch = counted;
        handle = counted->GetHandle();
        EXPECT_EQ(RetainCountOf(handle), 1u);
        array->Add(counted);
        // Adding the object to the array takes a second native reference.
        EXPECT_EQ(RetainCountOf(handle), 2u);
        counted->pokes = 7;
    }
    // The C++ owner is gone, but the array's reference must keep the wrapper alive.
    ASSERT_FALSE(watch.expired()) << "the array still owns the native object";
    EXPECT_EQ(ObjectBridge::Find(handle), watch.lock());
    // The element's wrapper is cast to Counted because it is the same wrapper as before, and pokes
    // is still 7.
    EXPECT_EQ(std::static_pointer_cast<Counted>(array->ObjectAt(0))->pokes, 7) << "same wrapper, state kept";
    // Removing the element drops the last native reference, which ends the object and its wrapper
    // together.
    array->RemoveAll();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_EQ(ObjectBridge::Find(handle), nullptr);
}

TEST_F(ObjectBridgeTest, WrapperWithoutOtherOwnersEndsWithItsNativeObject)
{
    std::weak_ptr<Counted> watch;
    {
        auto counted = New<Counted>();
        watch = counted;
    }
    // With no other owners, leaving the scope ends the wrapper along with its native object.
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(Counted::alive, 0);
}

TEST_F(ObjectBridgeTest, NativeInitBindsOneWrapperAndMethodEntriesReachIt)
{
    // Created entirely from the native side. The init entry must construct and bind exactly one
    // Counted, as made == 1 checks.
    Handle native = Send<Handle>(Send<Handle>(GetClass("CountedObject"), Sel("alloc")), Sel("init"));
    ASSERT_EQ(Counted::made, 1);
    auto wrapper = std::dynamic_pointer_cast<Counted>(ObjectBridge::Find(native));
    ASSERT_NE(wrapper, nullptr);
    Send<void>(native, Sel("poke"));
    Send<void>(native, Sel("poke"));
    EXPECT_EQ(wrapper->pokes, 2);

    auto sender = Foundation::NSString::FromText("sender");
    // The Handle argument is converted to its wrapper before PokeWith runs, so lastSender equals
    // sender by pointer.
    Send<void>(native, Sel("pokeWith:"), sender->GetHandle());
    EXPECT_EQ(wrapper->lastSender, sender) << "an object argument arrives as its wrapper";

    // Dropping the C++ reference leaves the wrapper alive while the native reference from alloc
    // and init remains. The release that follows ends both.
    wrapper.reset();
    EXPECT_EQ(Counted::alive, 1) << "native code still owns the object";
    Send<void>(native, Sel("release"));
    EXPECT_EQ(Counted::alive, 0);
}

TEST_F(ObjectBridgeTest, EndingNativeObjectGivesUpItsOutlets)
{
    auto outlet = Foundation::NSString::FromText("held by an outlet");
    Handle outletHandle = outlet->GetHandle();
    unsigned long before = RetainCountOf(outletHandle);
    {
        auto owner = New<Counted>();
        // Retaining before setting the outlet mirrors a connected outlet's +1. Ending the owner
        // must release outletA, returning the count to before.
        Send<Handle>(outletHandle, Sel("retain"));  // as the interface loader does when it connects
        SetInstanceVariable(owner->GetHandle(), "outletA", outletHandle);
        EXPECT_EQ(RetainCountOf(outletHandle), before + 1);
    }
    EXPECT_EQ(RetainCountOf(outletHandle), before);
}

TEST_F(ObjectBridgeTest, CastsAndErrorsCarryWhatTheyMust)
{
    auto text = Foundation::NSString::FromText("x");
    // A cast to a matching class returns the same pointer, and a null input passes through as
    // null.
    EXPECT_EQ(CastTo<Foundation::NSString>(text, "NSString"), text);
    EXPECT_EQ(CastTo<Foundation::NSError>(nullptr, "NSError"), nullptr);
    try {
        CastTo<Foundation::NSError>(text, "NSError");
        FAIL() << "expected an invalid cast";
    } catch (const Platform::PlatformError& e) {
        EXPECT_EQ(e.Kind(), Platform::ErrorKind::InvalidCast);
        // A failed cast is InvalidCast, and its text names the target class.
        EXPECT_NE(std::string(e.what()).find("NSError"), std::string::npos);
    }
    auto nullError = Platform::ArgumentNullError("request");
    EXPECT_EQ(nullError.Kind(), Platform::ErrorKind::ArgumentNull);
    // The ArgumentNull error's text names the argument it was given.
    EXPECT_NE(std::string(nullError.what()).find("request"), std::string::npos);
}

TEST_F(ObjectBridgeTest, ModulesCompareEqualWithinAModuleOnly)
{
    // Types declared in the platform library report the platform module. Counted reports the
    // module that holds RegisterCounted's code, and OtherModuleObject reports one that matches
    // neither of them.
    EXPECT_EQ(Module::Declaring(typeid(Foundation::NSString)), NSObject::PlatformModule());
    EXPECT_FALSE(Module::Declaring(typeid(Counted)) == NSObject::PlatformModule());
    EXPECT_EQ(Module::Declaring(typeid(Counted)), Module::Containing(reinterpret_cast<const void*>(&RegisterCounted)));
    EXPECT_FALSE(Module::Declaring(typeid(OtherModuleObject)) == Module::Declaring(typeid(Counted)));
    EXPECT_FALSE(Module::Declaring(typeid(OtherModuleObject)) == NSObject::PlatformModule());
}

TEST_F(ObjectBridgeTest, PlatformBaseSendsDirectOnlyForItsOwnModule)
{
    // The three cases expect true for a platform class, and false both for a class from this
    // test's module and for one from the other module.
    EXPECT_TRUE(Foundation::NSString::FromText("p")->SendDirect());
    EXPECT_FALSE(New<Counted>()->SendDirect());
    EXPECT_FALSE(NewOtherModuleObject()->SendDirect());
}

TEST_F(ObjectBridgeTest, ReleaseLeavesTheBridgeAndClearsTheHandle)
{
    auto text = Foundation::NSString::FromText("released");
    Handle h = text->GetHandle();
    // The extra retain keeps the native object alive after Release, so h can still be given to
    // Find. The send at the end balances it.
    Send<Handle>(h, Sel("retain"));
    text->Release();
    EXPECT_EQ(text->GetHandle(), nullptr);
    EXPECT_EQ(ObjectBridge::Find(h), nullptr);
    Send<void>(h, Sel("release"));
}

TEST_F(ObjectBridgeTest, ConstructionOutsideTheFactoryFailsLoudly)
{
    // A wrapper constructed directly, not through a factory, must throw rather than produce an
    // unbound object.
    EXPECT_THROW(Foundation::NSString("no factory"), Platform::PlatformError);
}

}  // namespace
