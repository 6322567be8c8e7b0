// The request error wrapper: its one static and its constructors.
#include "adbinding/AdRequestError.h"

#include "adbinding/Messaging.h"
#include "adbinding/NativeNames.h"

namespace Plessa {

using namespace ObjCRuntime;

namespace {

// Looked up once, before the class is first used; never changed.
struct Statics {
    // Not tested: an unknown class name leaves the null handle.
    ClassHandle nativeClass = GetClass(NativeNames::RequestErrorClass.data());
    // The platform's initialiser selectors (registered with the runtime long before).
    Selector selInit = Sel(NativeNames::Init.data());
    Selector selInitWithCoder = Sel(NativeNames::InitWithCoder.data());
};

const Statics& S()
{
    static const Statics statics;
    return statics;
}

const struct Registrar {
    Registrar()
    {
        S();
        ClassMap::Add<AdRequestError>(NativeNames::RequestErrorClass.data());
    }
} registrar;

}  // namespace

AdRequestError::AdRequestError() : NSError(Foundation::AllocOnlyFlag)
{
    SetSendDirect(ConstructedModule() == Messaging::BindingModule());
    Initialise(S().selInit);
}

AdRequestError::AdRequestError(const Foundation::NSCoderRef& coder) : NSError(Foundation::AllocOnlyFlag)
{
    SetSendDirect(ConstructedModule() == Messaging::BindingModule());
    // Fails here, before any initialiser; the base gives the allocated object up again.
    if (!coder) throw Platform::ArgumentNullError(Messaging::CoderArgumentName);
    Initialise(S().selInitWithCoder, coder->GetHandle());
}

AdRequestError::AdRequestError(Foundation::AllocOnlyMarker flag) : NSError(flag) {}

AdRequestError::AdRequestError(Handle handle) : NSError(handle) {}

AdRequestError::~AdRequestError() = default;

ClassHandle AdRequestError::NativeClassHandle() const { return S().nativeClass; }

}  // namespace Plessa
