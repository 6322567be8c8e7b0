// The banner view wrapper: its statics, constructors and members.
#include "adbinding/AdBannerView.h"

#include "adbinding/Messaging.h"
#include "adbinding/NativeNames.h"

namespace Plessa {

using namespace ObjCRuntime;

namespace {

// Looked up once, before the class is first used; never changed.
struct Statics {
    Selector selUnitIdentifier = Sel(NativeNames::UnitIdentifier.data());
    Selector selSetUnitIdentifier = Sel(NativeNames::SetUnitIdentifier.data());
    Selector selHostController = Sel(NativeNames::HostController.data());
    Selector selSetHostController = Sel(NativeNames::SetHostController.data());
    Selector selLoadAd = Sel(NativeNames::LoadAd.data());
    // Not tested: an unknown class name leaves the null handle.
    ClassHandle nativeClass = GetClass(NativeNames::BannerClass.data());
    // The platform's initialiser selectors (registered with the runtime long before).
    Selector selInit = Sel(NativeNames::Init.data());
    Selector selInitWithCoder = Sel(NativeNames::InitWithCoder.data());
};

// A function-local static is built on the first call, so the registrar below and every member can
// call S() regardless of the order in which files are statically initialised.
const Statics& S()
{
    static const Statics statics;
    return statics;
}

const struct Registrar {
    Registrar()
    {
        // Forces the selector and class lookups at load time, before ClassMap can make any wrapper
        // that would send these messages.
        S();
        // Maps the native banner class name to AdBannerView, so the wrapper lookup builds this
        // type (through the handle constructor) for banners created natively.
        ClassMap::Add<AdBannerView>(NativeNames::BannerClass.data());
    }
} registrar;

}  // namespace

AdBannerView::AdBannerView() : UIView(Foundation::AllocOnlyFlag)
{
    // Compares the module that declares the most-derived constructed class with the binding's own
    // module; a subclass declared elsewhere gets false, so each of its sends goes through the
    // super record to the library class's implementation.
    SetSendDirect(ConstructedModule() == Messaging::BindingModule());
    Initialise(S().selInit);
}

AdBannerView::AdBannerView(const Foundation::NSCoderRef& coder) : UIView(Foundation::AllocOnlyFlag)
{
    SetSendDirect(ConstructedModule() == Messaging::BindingModule());
    // Fails here, before any initialiser; the base gives the allocated object up again.
    if (!coder) throw Platform::ArgumentNullError(Messaging::CoderArgumentName);
    // The coder's native handle is passed as the argument of initWithCoder:, and only after the
    // null check has passed.
    Initialise(S().selInitWithCoder, coder->GetHandle());
}

AdBannerView::AdBannerView(Foundation::AllocOnlyMarker flag) : UIView(flag) {}

AdBannerView::AdBannerView(Handle handle) : UIView(handle) {}

AdBannerView::~AdBannerView() = default;

ClassHandle AdBannerView::NativeClassHandle() const { return S().nativeClass; }

void AdBannerView::SetHostController(const UIKit::UIViewControllerRef& controller)
{
    if (!controller) throw Platform::ArgumentNullError(ValueArgumentName);
    Selector sel = S().selSetHostController;
    // The direct branch sends to the native object itself; the other branch sends through
    // GetSuperRecord so the library class's own implementation answers.
    if (SendDirect()) void_objc_msgSend_IntPtr(GetHandle(), sel, controller->GetHandle());
    else void_objc_msgSendSuper_IntPtr(GetSuperRecord(), sel, controller->GetHandle());
    // Recorded only after the native setter has been sent; being weak, it never keeps the
    // controller alive.
    hostControllerRef = controller;
}

UIKit::UIViewControllerRef AdBannerView::HostController()
{
    Selector sel = S().selHostController;
    Handle result =
        SendDirect() ? IntPtr_objc_msgSend(GetHandle(), sel) : IntPtr_objc_msgSendSuper(GetSuperRecord(), sel);
    // Reuses or builds a UIViewController wrapper for the returned handle; a nil answer gives an
    // empty reference, which also clears hostControllerRef.
    auto controller = GetWrapper<UIKit::UIViewController>(result, NativeNames::ViewControllerClass.data());
    hostControllerRef = controller;
    return controller;
}

void AdBannerView::SetUnitIdentifier(std::optional<std::string_view> value)
{
    // Only a missing value is rejected; an empty string_view passes and is sent as an empty native
    // string.
    if (!value) throw Platform::ArgumentNullError(ValueArgumentName);
    Selector sel = S().selSetUnitIdentifier;
    auto text = Foundation::NSString::FromText(*value);
    if (SendDirect()) void_objc_msgSend_IntPtr(GetHandle(), sel, text->GetHandle());
    else void_objc_msgSendSuper_IntPtr(GetSuperRecord(), sel, text->GetHandle());
    // The temporary native string is released once the send returns; the binding keeps no
    // reference to it.
    text->Release();
}

std::optional<std::string> AdBannerView::UnitIdentifier()
{
    Selector sel = S().selUnitIdentifier;
    Handle result =
        SendDirect() ? IntPtr_objc_msgSend(GetHandle(), sel) : IntPtr_objc_msgSendSuper(GetSuperRecord(), sel);
    // A nil answer comes back as nullopt rather than as empty text.
    return Foundation::NSString::TextFrom(result);
}

void AdBannerView::LoadAd(const AdRequestRef& request)
{
    // A null request is rejected before any message is sent.
    if (!request) throw Platform::ArgumentNullError(RequestArgumentName);
    Selector sel = S().selLoadAd;
    if (SendDirect()) void_objc_msgSend_IntPtr(GetHandle(), sel, request->GetHandle());
    else void_objc_msgSendSuper_IntPtr(GetSuperRecord(), sel, request->GetHandle());
}

}  // namespace Plessa
