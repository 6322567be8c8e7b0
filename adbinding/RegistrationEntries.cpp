// The registration-table entries of the library classes, each method served by a bridge
// entry that runs the binding's operation.
#include "adbinding/BindingEntries.h"
#include "adbinding/Plessa.h"

namespace Plessa {

using namespace ObjCRuntime;

// Retain followed by autorelease leaves the net ownership unchanged but keeps the object alive
// until the current autorelease pool drains, past the wrapper that held it.
Handle Entries::Autoreleased(Handle object)
{
    // Both selectors are resolved on the first call and reused afterwards.
    static const Selector retainSel = Sel("retain");
    static const Selector autoreleaseSel = Sel("autorelease");
    // Nil is returned unchanged, with no message sent.
    if (!object) return nullptr;
    Send<Handle>(object, retainSel);
    return Send<Handle>(object, autoreleaseSel);
}

namespace {

// Plain init uses the platform's generic bridge entry; only initWithCoder: needs the binding's own
// entry.
template <class T>
MethodSpec InitMethod()
{
    return InstanceMethod<&ObjCRuntime::Entries::Init<T>>(NativeNames::Init.data());
}

template <class T>
MethodSpec InitWithCoderMethod()
{
    return InstanceMethod<&Entries::InitWithCoder<T>>(NativeNames::InitWithCoder.data());
}

ClassSpec RequestEntry()
{
    using T = AdRequest;
    using Foundation::NSArray;
    // Each spec gives the native class name, its superclass, one bridge variable and the methods;
    // release and retain come first, then the initialisers, then the class messages and the
    // setters and getters.
    return {NativeNames::RequestClass.data(), NativeNames::ObjectClass.data(), {BridgeVariable()},
            {ReleaseMethod(), RetainMethod(),
             InitMethod<T>(),
             InitWithCoderMethod<T>(),
             ClassMethod<&Entries::ClassObject<&T::LibraryVersion>>(NativeNames::LibraryVersion.data()),
             ClassMethod<&Entries::ClassObject<&T::CreateDefault>>(NativeNames::CreateDefault.data()),
             InstanceMethod<&Entries::VoidIntIntInt<T, &T::SetBirthDate>>(NativeNames::SetBirthDate.data()),
             InstanceMethod<&Entries::VoidFloatFloatFloat<T, &T::SetCoordinates>>(NativeNames::SetCoordinates.data()),
             InstanceMethod<&Entries::VoidText<T, &T::SetLocationText>>(NativeNames::SetLocationText.data()),
             InstanceMethod<&Entries::VoidText<T, &T::AppendKeyword>>(NativeNames::AppendKeyword.data()),
             InstanceMethod<&Entries::Object<T, &T::TestDeviceList>>(NativeNames::TestDeviceList.data()),
             InstanceMethod<&Entries::VoidTyped<T, NSArray, &T::SetTestDeviceList>>(NativeNames::SetTestDeviceList.data()),
             InstanceMethod<&Entries::Int<T, &T::GenderCode>>(NativeNames::GenderCode.data()),
             InstanceMethod<&Entries::VoidInt<T, &T::SetGenderCode>>(NativeNames::SetGenderCode.data())}};
}

// The request error has no operations of its own, so only the lifetime methods and the two
// initialisers are bridged.
ClassSpec RequestErrorEntry()
{
    using T = AdRequestError;
    return {NativeNames::RequestErrorClass.data(), NativeNames::ErrorClass.data(), {BridgeVariable()},
            {ReleaseMethod(), RetainMethod(),
             InitMethod<T>(),
             InitWithCoderMethod<T>()}};
}

ClassSpec BannerEntry()
{
    using T = AdBannerView;
    using UIKit::UIViewController;
    // The banner derives from UIView; LoadAd and SetHostController convert their native argument
    // to the matching wrapper type before calling the operation.
    return {NativeNames::BannerClass.data(), NativeNames::ViewClass.data(), {BridgeVariable()},
            {ReleaseMethod(), RetainMethod(),
             InitMethod<T>(),
             InitWithCoderMethod<T>(),
             InstanceMethod<&Entries::VoidTyped<T, AdRequest, &T::LoadAd>>(NativeNames::LoadAd.data()),
             InstanceMethod<&Entries::Text<T, &T::UnitIdentifier>>(NativeNames::UnitIdentifier.data()),
             InstanceMethod<&Entries::VoidText<T, &T::SetUnitIdentifier>>(NativeNames::SetUnitIdentifier.data()),
             InstanceMethod<&Entries::Object<T, &T::HostController>>(NativeNames::HostController.data()),
             InstanceMethod<&Entries::VoidTyped<T, UIViewController, &T::SetHostController>>(NativeNames::SetHostController.data())}};
}

}  // namespace

// The order matches the one documented in Plessa.h: request, request error, banner.
std::vector<ClassSpec> RegistrationEntries() { return {RequestEntry(), RequestErrorEntry(), BannerEntry()}; }

}  // namespace Plessa
