// The wrapper base: allocation, adoption, the class handle, the superclass record, release.
#include "platform/objc/NSObject.h"

#include "platform/objc/NativeString.h"
#include "platform/objc/ObjectBridge.h"

namespace Foundation {

using namespace ObjCRuntime;

namespace {
// Maps the wrapper type NSObject to the native class NSObject when this static object is
// initialised.
const struct Registrar {
    Registrar() { ClassMap::Add<NSObject>("NSObject"); }
} registrar;
}  // namespace

// The module anchored on NSObject's type name, found once; wrappers constructed in it send
// directly rather than through the superclass record.
const Module& NSObject::PlatformModule()
{
    static const Module module = Module::Declaring(typeid(NSObject));
    return module;
}

// Allocates without initialising: the native class comes from the type being constructed, which
// must be mapped, and the bridge learns the new handle at once.
NSObject::NSObject(AllocOnlyMarker)
{
    const detail::Construction& construction = detail::CurrentConstruction();
    constructedModule_ = construction.module;
    constructedType_ = construction.type;
    ClassHandle cls = ClassMap::NativeClassFor(*construction.type);
    if (!cls)
        throw Platform::PlatformError(Platform::ErrorKind::Runtime,
                                      std::string("no native class is mapped for wrapper type ") + construction.type->name());
    static Selector allocSel = Sel("alloc");
    handle_ = Send<Handle>(cls, allocSel);
    ObjectBridge::Enter(handle_, this);
    // Wrappers whose type was constructed in another module send their initialisers through the
    // superclass record instead.
    sendDirect_ = constructedModule_ == PlatformModule();
}

NSObject::NSObject() : NSObject(AllocOnlyFlag)
{
    static Selector initSel = Sel("init");
    Initialise(initSel);
}

// init may return a different object, so its result replaces the handle and the bridge entry moves
// with it.
void NSObject::Initialise(Selector initialiser)
{
    SetHandle(sendDirect_ ? IntPtr_objc_msgSend(handle_, initialiser)
                          : IntPtr_objc_msgSendSuper(GetSuperRecord(), initialiser));
}

void NSObject::Initialise(Selector initialiser, Handle argument)
{
    SetHandle(sendDirect_ ? IntPtr_objc_msgSend_IntPtr(handle_, initialiser, argument)
                          : IntPtr_objc_msgSendSuper_IntPtr(GetSuperRecord(), initialiser, argument));
}

// Adopts an existing native object: retains it so the wrapper is an owner; a null handle is kept
// without entering the bridge.
NSObject::NSObject(Handle handle)
{
    const detail::Construction& construction = detail::CurrentConstruction();
    constructedModule_ = construction.module;
    constructedType_ = construction.type;
    handle_ = handle;
    if (handle_) {
        static Selector retainSel = Sel("retain");
        Send<Handle>(handle_, retainSel);
        ObjectBridge::Enter(handle_, this);
    }
    sendDirect_ = constructedModule_ == PlatformModule();
}

NSObject::~NSObject() { Release(); }

// The handle is cleared before release is sent, so a second call or the destructor does nothing;
// the bridge entry is removed first.
void NSObject::Release()
{
    Handle handle = handle_;
    if (!handle) return;
    handle_ = nullptr;
    ObjectBridge::Remove(handle, this);
    static Selector releaseSel = Sel("release");
    Send<void>(handle, releaseSel);
}

void NSObject::SetHandle(Handle handle)
{
    if (handle == handle_) return;
    Handle old = handle_;
    handle_ = handle;
    ObjectBridge::Move(old, handle, this);
}

ClassHandle NSObject::NativeClassHandle() const
{
    // The constructed type, not typeid(*this): this may run inside a base constructor.
    if (constructedType_)
        if (ClassHandle mapped = ClassMap::NativeClassFor(*constructedType_)) return mapped;
    return ClassOf(handle_);
}

ClassHandle NSObject::GetClassHandle() const
{
    // Computed on first use and cached thereafter.
    if (!classHandle_) classHandle_ = NativeClassHandle();
    return classHandle_;
}

SuperRecord* NSObject::GetSuperRecord()
{
    superRecord_.receiver = handle_;
    superRecord_.cls = GetClassHandle();
    return &superRecord_;
}

std::string NSObject::NativeClassName() const { return ClassName(ClassOf(handle_)); }

std::string NSObject::Description() const
{
    static Selector descriptionSel = Sel("description");
    // A description that cannot be read as text yields the empty string.
    return TextOfNativeString(Send<Handle>(handle_, descriptionSel)).value_or("");
}

}  // namespace Foundation
