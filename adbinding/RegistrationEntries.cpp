// The registration-table entries of the library classes, each method served by a bridge
// entry that runs the binding's operation.
#include "adbinding/BindingEntries.h"
#include "adbinding/Plessa.h"

namespace Plessa {

using namespace ObjCRuntime;

Handle Entries::Autoreleased(Handle object)
{
    static const Selector retainSel = Sel("retain");
    static const Selector autoreleaseSel = Sel("autorelease");
    if (!object) return nullptr;
    Send<Handle>(object, retainSel);
    return Send<Handle>(object, autoreleaseSel);
}

namespace {

MethodSpec InitMethod(Imp imp) { return {NativeNames::Init.data(), "@@:", false, imp}; }
MethodSpec InitWithCoderMethod(Imp imp) { return {NativeNames::InitWithCoder.data(), "@@:@", false, imp}; }

ClassSpec RequestEntry()
{
    using T = AdRequest;
    using Foundation::NSArray;
    return {NativeNames::RequestClass.data(), NativeNames::ObjectClass.data(), {BridgeVariable()},
            {ReleaseMethod(), RetainMethod(),
             InitMethod(AsImp<&ObjCRuntime::Entries::Init<T>>()),
             InitWithCoderMethod(AsImp<&Entries::InitWithCoder<T>>()),
             {NativeNames::LibraryVersion.data(), "@@:", true, AsImp<&Entries::ClassObject<&T::LibraryVersion>>()},
             {NativeNames::CreateDefault.data(), "@@:", true, AsImp<&Entries::ClassObject<&T::CreateDefault>>()},
             {NativeNames::SetBirthDate.data(), "v@:iii", false, AsImp<&Entries::VoidIntIntInt<T, &T::SetBirthDate>>()},
             {NativeNames::SetCoordinates.data(), "v@:fff", false,
              AsImp<&Entries::VoidFloatFloatFloat<T, &T::SetCoordinates>>()},
             {NativeNames::SetLocationText.data(), "v@:@", false, AsImp<&Entries::VoidText<T, &T::SetLocationText>>()},
             {NativeNames::AppendKeyword.data(), "v@:@", false, AsImp<&Entries::VoidText<T, &T::AppendKeyword>>()},
             {NativeNames::TestDeviceList.data(), "@@:", false, AsImp<&Entries::Object<T, &T::TestDeviceList>>()},
             {NativeNames::SetTestDeviceList.data(), "v@:@", false,
              AsImp<&Entries::VoidTyped<T, NSArray, &T::SetTestDeviceList>>()},
             {NativeNames::GenderCode.data(), "i@:", false, AsImp<&Entries::Int<T, &T::GenderCode>>()},
             {NativeNames::SetGenderCode.data(), "v@:i", false, AsImp<&Entries::VoidInt<T, &T::SetGenderCode>>()}}};
}

ClassSpec RequestErrorEntry()
{
    using T = AdRequestError;
    return {NativeNames::RequestErrorClass.data(), NativeNames::ErrorClass.data(), {BridgeVariable()},
            {ReleaseMethod(), RetainMethod(),
             InitMethod(AsImp<&ObjCRuntime::Entries::Init<T>>()),
             InitWithCoderMethod(AsImp<&Entries::InitWithCoder<T>>())}};
}

ClassSpec BannerEntry()
{
    using T = AdBannerView;
    using UIKit::UIViewController;
    return {NativeNames::BannerClass.data(), NativeNames::ViewClass.data(), {BridgeVariable()},
            {ReleaseMethod(), RetainMethod(),
             InitMethod(AsImp<&ObjCRuntime::Entries::Init<T>>()),
             InitWithCoderMethod(AsImp<&Entries::InitWithCoder<T>>()),
             {NativeNames::LoadAd.data(), "v@:@", false, AsImp<&Entries::VoidTyped<T, AdRequest, &T::LoadAd>>()},
             {NativeNames::UnitIdentifier.data(), "@@:", false, AsImp<&Entries::Text<T, &T::UnitIdentifier>>()},
             {NativeNames::SetUnitIdentifier.data(), "v@:@", false,
              AsImp<&Entries::VoidText<T, &T::SetUnitIdentifier>>()},
             {NativeNames::HostController.data(), "@@:", false, AsImp<&Entries::Object<T, &T::HostController>>()},
             {NativeNames::SetHostController.data(), "v@:@", false,
              AsImp<&Entries::VoidTyped<T, UIViewController, &T::SetHostController>>()}}};
}

}  // namespace

std::vector<ClassSpec> RegistrationEntries() { return {RequestEntry(), RequestErrorEntry(), BannerEntry()}; }

}  // namespace Plessa
