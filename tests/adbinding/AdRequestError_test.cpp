// The request error binding: the wrapper lookup represents the library's errors as such.
#include "AdTestSupport.h"

using namespace AdTest;
using namespace ObjCRuntime;
using Plessa::AdRequestError;

namespace {

class AdRequestErrorTest : public AdFixture {};

TEST_F(AdRequestErrorTest, NativeRequestErrorComesBackFromTheLookupAsARequestError)
{
    auto domain = Foundation::NSString::FromText("probe.domain");
    // The library's error class receives NSError's factory message: domain "probe.domain", code 7
    // passed as a long, and nil user info.
    Handle native = Send<Handle>(GetClass(Plessa::NativeNames::RequestErrorClass.data()),
                                 Sel("errorWithDomain:code:userInfo:"), domain->GetHandle(), 7L, Handle{});
    auto wrapper = ObjectBridge::Lookup(native);
    auto error = std::dynamic_pointer_cast<AdRequestError>(wrapper);
    ASSERT_NE(error, nullptr) << "not a plain NSError";
    // The error was made natively and wrapped by the lookup, so it sends through the superclass
    // record and not directly.
    EXPECT_FALSE(error->SendDirect());
    EXPECT_EQ(error->Domain(), "probe.domain");
    EXPECT_EQ(error->Code(), 7);
}

TEST_F(AdRequestErrorTest, DefaultConstructorInitialisesAnErrorOfTheLibrarysClass)
{
    auto error = New<AdRequestError>();
    ASSERT_NE(error->GetHandle(), nullptr);
    // The object's class is the one the wrapper reports, and the wrapper reports the library's
    // request error class by name.
    EXPECT_EQ(ClassOf(error->GetHandle()), error->NativeClassHandle());
    EXPECT_EQ(ClassName(error->NativeClassHandle()), Plessa::NativeNames::RequestErrorClass);
    // Even with no domain given, init leaves a non-empty domain.
    EXPECT_FALSE(error->Domain().empty());
    // The constructor registers its wrapper, so looking up its own handle finds this same shared
    // pointer.
    EXPECT_EQ(ObjectBridge::Find(error->GetHandle()), error);
}

}  // namespace
