// NSArray and NSMutableArray wrappers.
#include "platform/foundation/NSArray.h"

namespace Foundation {

using namespace ObjCRuntime;

namespace {
// Runs once during static initialization and pairs each wrapper type with the native class name it
// stands for, so the bridge can know both array classes before any array is wrapped.
const struct Registrar {
    Registrar()
    {
        ClassMap::Add<NSArray>("NSArray");
        ClassMap::Add<NSMutableArray>("NSMutableArray");
    }
} registrar;
}  // namespace

NSArray::~NSArray() = default;
NSMutableArray::~NSMutableArray() = default;

// Copies each wrapper's native handle into a contiguous vector in the same order, a null reference
// giving a null handle, and sends its data pointer with its size; three objects make a count of 3.
std::shared_ptr<NSArray> NSArray::FromObjects(const std::vector<NSObjectRef>& objects)
{
    std::vector<Handle> handles;
    handles.reserve(objects.size());
    for (const NSObjectRef& o : objects) handles.push_back(o ? o->GetHandle() : nullptr);
    // Selector and class are resolved on the first call only; static locals are initialized once,
    // even with threads.
    static Selector sel = Sel("arrayWithObjects:count:");
    static ClassHandle cls = GetClass("NSArray");
    return GetWrapper<NSArray>(Send<Handle>(cls, sel, handles.data(), static_cast<unsigned long>(handles.size())), "NSArray");
}

std::size_t NSArray::Count() const
{
    static Selector sel = Sel("count");
    return Send<unsigned long>(GetHandle(), sel);
}

NSObjectRef NSArray::ObjectAt(std::size_t index) const
{
    static Selector sel = Sel("objectAtIndex:");
    // The index is widened to unsigned long for the message, and the returned handle is mapped
    // back to its wrapper through the bridge.
    return ObjectBridge::Lookup(Send<Handle>(GetHandle(), sel, static_cast<unsigned long>(index)));
}

void NSMutableArray::Add(const NSObjectRef& object)
{
    static Selector sel = Sel("addObject:");
    // A null reference sends nil.
    Send<void>(GetHandle(), sel, object ? object->GetHandle() : nullptr);
}

void NSMutableArray::RemoveAll()
{
    static Selector sel = Sel("removeAllObjects");
    Send<void>(GetHandle(), sel);
}

}  // namespace Foundation
