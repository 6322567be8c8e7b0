// Shared pieces of the binding tests: a fixture with its own autorelease pool, and wrappers
// made the way the wrapper lookup makes them (from natively created objects).
#pragma once

#include "adbinding/Plessa.h"
#include "platform/adsdk/AdSdkInspection.h"
#include "platform/foundation/AutoreleasePool.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace AdTest {

using ObjCRuntime::Handle;

inline ObjCRuntime::Selector Sel(std::string_view name) { return ObjCRuntime::Sel(name.data()); }

// A new native object of the named class (alloc, init), owned by the caller.
inline Handle NewNative(std::string_view className)
{
    using ObjCRuntime::Send;
    return Send<Handle>(Send<Handle>(ObjCRuntime::GetClass(className.data()), Sel("alloc")), Sel("init"));
}

inline void ReleaseNative(Handle object) { ObjCRuntime::Send<void>(object, Sel("release")); }

// The wrapper lookup's wrapper of a natively created object, which then owns it alone.
template <class T>
std::shared_ptr<T> LookedUp(std::string_view className)
{
    Handle native = NewNative(className);
    auto wrapper = ObjCRuntime::GetWrapper<T>(native, className.data());
    ReleaseNative(native);
    return wrapper;
}

inline std::optional<AdSdk::Inspection::RequestRecord> RequestRecordOf(const Foundation::NSObjectRef& request)
{
    return AdSdk::Inspection::Request(request->GetHandle());
}

inline std::optional<AdSdk::Inspection::BannerRecord> BannerRecordOf(const Foundation::NSObjectRef& banner)
{
    return AdSdk::Inspection::Banner(banner->GetHandle());
}

// Asserts that a call raises the platform error of the given kind whose message names `text`.
template <class F>
void ExpectPlatformError(F&& call, Platform::ErrorKind kind, std::string_view text)
{
    try {
        call();
        ADD_FAILURE() << "expected a platform error naming " << text;
    } catch (const Platform::PlatformError& e) {
        EXPECT_EQ(e.Kind(), kind) << e.what();
        EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
    }
}

class AdFixture : public ::testing::Test {
protected:
    void TearDown() override { AdSdk::Inspection::AnswerDefaultRequestNormally(); }

    Foundation::AutoreleasePool pool_;
};

}  // namespace AdTest
