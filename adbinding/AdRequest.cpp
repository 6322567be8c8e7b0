// The ad request wrapper: its statics, constructors and members.
#include "adbinding/AdRequest.h"

#include "adbinding/Messaging.h"
#include "adbinding/NativeNames.h"

namespace Plessa {

using namespace ObjCRuntime;

namespace {

// Looked up once, before the class is first used; never changed.
struct Statics {
    Selector selTestDeviceList = Sel(NativeNames::TestDeviceList.data());
    Selector selSetTestDeviceList = Sel(NativeNames::SetTestDeviceList.data());
    Selector selGenderCode = Sel(NativeNames::GenderCode.data());
    Selector selSetGenderCode = Sel(NativeNames::SetGenderCode.data());
    Selector selLibraryVersion = Sel(NativeNames::LibraryVersion.data());
    Selector selCreateDefault = Sel(NativeNames::CreateDefault.data());
    Selector selSetBirthDate = Sel(NativeNames::SetBirthDate.data());
    Selector selSetCoordinates = Sel(NativeNames::SetCoordinates.data());
    Selector selSetLocationText = Sel(NativeNames::SetLocationText.data());
    Selector selAppendKeyword = Sel(NativeNames::AppendKeyword.data());
    // Not tested: an unknown class name leaves the null handle.
    ClassHandle nativeClass = GetClass(NativeNames::RequestClass.data());
    // The platform's initialiser selectors (registered with the runtime long before).
    Selector selInit = Sel(NativeNames::Init.data());
    Selector selInitWithCoder = Sel(NativeNames::InitWithCoder.data());
};

// Same lazily built statics as the other wrappers, safe to reach from the registrar during static
// initialisation.
const Statics& S()
{
    static const Statics statics;
    return statics;
}

const struct Registrar {
    Registrar()
    {
        // Forces the lookups before ClassMap may make an AdRequest wrapper for a natively created
        // request.
        S();
        ClassMap::Add<AdRequest>(NativeNames::RequestClass.data());
    }
} registrar;

}  // namespace

AdRequest::AdRequest() : NSObject(Foundation::AllocOnlyFlag)
{
    // Direct sends only for AdRequest itself or subclasses declared in the binding's module; other
    // subclasses reach the library's implementation through the super record.
    SetSendDirect(ConstructedModule() == Messaging::BindingModule());
    Initialise(S().selInit);
}

AdRequest::AdRequest(const Foundation::NSCoderRef& coder) : NSObject(Foundation::AllocOnlyFlag)
{
    SetSendDirect(ConstructedModule() == Messaging::BindingModule());
    // Fails here, before any initialiser; the base gives the allocated object up again.
    if (!coder) throw Platform::ArgumentNullError(Messaging::CoderArgumentName);
    Initialise(S().selInitWithCoder, coder->GetHandle());
}

AdRequest::AdRequest(Foundation::AllocOnlyMarker flag) : NSObject(flag) {}

AdRequest::AdRequest(Handle handle) : NSObject(handle) {}

AdRequest::~AdRequest() = default;

ClassHandle AdRequest::NativeClassHandle() const { return S().nativeClass; }

Foundation::NSStringRef AdRequest::LibraryVersion()
{
    // A class message has no instance and so no super record: it is always sent straight to the
    // native class object, whatever SendDirect would say.
    Handle result = IntPtr_objc_msgSend(S().nativeClass, S().selLibraryVersion);
    return GetWrapper<Foundation::NSString>(result, NativeNames::StringClass.data());
}

std::shared_ptr<AdRequest> AdRequest::CreateDefault()
{
    Handle result = IntPtr_objc_msgSend(S().nativeClass, S().selCreateDefault);
    // The returned request is looked up as PLSRequest, so callers get an AdRequest wrapper or none
    // on nil.
    return GetWrapper<AdRequest>(result, NativeNames::RequestClass.data());
}

void AdRequest::SetGenderCode(std::int32_t value)
{
    Selector sel = S().selSetGenderCode;
    // The int is passed by value; this wrapper does no range check, so any int32 reaches the
    // library unchanged.
    if (SendDirect()) void_objc_msgSend_int(GetHandle(), sel, value);
    else void_objc_msgSendSuper_int(GetSuperRecord(), sel, value);
}

std::int32_t AdRequest::GenderCode()
{
    Selector sel = S().selGenderCode;
    return SendDirect() ? int_objc_msgSend(GetHandle(), sel) : int_objc_msgSendSuper(GetSuperRecord(), sel);
}

void AdRequest::SetTestDeviceList(const Foundation::NSArrayRef& value)
{
    Selector sel = S().selSetTestDeviceList;
    // None is passed on as the null handle instead of being rejected, unlike the text setters.
    Handle array = value ? value->GetHandle() : nullptr;
    if (SendDirect()) void_objc_msgSend_IntPtr(GetHandle(), sel, array);
    else void_objc_msgSendSuper_IntPtr(GetSuperRecord(), sel, array);
    // Keeps the wrapper of the array held by the request after the send; passing none clears it.
    testDeviceListRef = value;
}

Foundation::NSArrayRef AdRequest::TestDeviceList()
{
    Selector sel = S().selTestDeviceList;
    Handle result =
        SendDirect() ? IntPtr_objc_msgSend(GetHandle(), sel) : IntPtr_objc_msgSendSuper(GetSuperRecord(), sel);
    Foundation::NSArrayRef array = GetWrapper<Foundation::NSArray>(result, NativeNames::ArrayClass.data());
    // The getter also refreshes the held reference, so it always matches the last array seen in
    // either direction.
    testDeviceListRef = array;
    return array;
}

void AdRequest::AppendKeyword(std::optional<std::string_view> keyword)
{
    // A missing keyword is rejected; each accepted keyword is appended in a separate send.
    if (!keyword) throw Platform::ArgumentNullError(KeywordArgumentName);
    Selector sel = S().selAppendKeyword;
    auto text = Foundation::NSString::FromText(*keyword);
    if (SendDirect()) void_objc_msgSend_IntPtr(GetHandle(), sel, text->GetHandle());
    else void_objc_msgSendSuper_IntPtr(GetSuperRecord(), sel, text->GetHandle());
    // Released after the send; the request keeps no reference to the temporary string.
    text->Release();
}

void AdRequest::SetLocationText(std::optional<std::string_view> description)
{
    // Only a missing description is rejected; empty text is still sent.
    if (!description) throw Platform::ArgumentNullError(LocationArgumentName);
    Selector sel = S().selSetLocationText;
    auto text = Foundation::NSString::FromText(*description);
    if (SendDirect()) void_objc_msgSend_IntPtr(GetHandle(), sel, text->GetHandle());
    else void_objc_msgSendSuper_IntPtr(GetSuperRecord(), sel, text->GetHandle());
    text->Release();
}

void AdRequest::SetCoordinates(float latitude, float longitude, float accuracy)
{
    Selector sel = S().selSetCoordinates;
    // Uses Messaging's three-float sends, which the platform's typed sends lack; the arguments go
    // out in selector order: latitude, longitude, then radius.
    if (SendDirect()) Messaging::void_objc_msgSend_float_float_float(GetHandle(), sel, latitude, longitude, accuracy);
    else Messaging::void_objc_msgSendSuper_float_float_float(GetSuperRecord(), sel, latitude, longitude, accuracy);
}

void AdRequest::SetBirthDate(std::int32_t month, std::int32_t day, std::int32_t year)
{
    Selector sel = S().selSetBirthDate;
    // Arguments follow the selector's order, month first, then day, then year; no range check is
    // made here.
    if (SendDirect()) Messaging::void_objc_msgSend_int_int_int(GetHandle(), sel, month, day, year);
    else Messaging::void_objc_msgSendSuper_int_int_int(GetSuperRecord(), sel, month, day, year);
}

}  // namespace Plessa
