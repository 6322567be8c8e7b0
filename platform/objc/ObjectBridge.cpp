// The table of live wrappers, the class map and the construction context.
#include "platform/objc/ObjectBridge.h"

#include "platform/objc/Registration.h"

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace ObjCRuntime {
namespace {

// One entry per native handle. The raw wrapper pointer says which wrapper owns the entry, and
// Remove and Adopted compare against it. The weak pointer answers lookups. The strong pointer is
// filled by Reevaluate to keep the wrapper alive. The bridged flag records whether the object's
// class is a bridge class.
struct Entry {
    NSObject* wrapper = nullptr;
    std::weak_ptr<NSObject> weak;
    NSObjectRef strong;  // held only while the native object has owners besides the wrapper
    bool bridged = false;
};

struct Table {
    std::mutex mutex;
    std::unordered_map<Handle, Entry> entries;
};

Table& LiveTable()
{
    static Table* table = new Table;  // never destroyed: wrappers may end during exit
    return *table;
}

// byNativeName gets only the entries added with wrapsNative set, so it drives Lookup.
// byWrapperType gets every entry, allocation-only ones included.
struct ClassMapData {
    std::mutex mutex;
    std::unordered_map<std::string, ClassMap::Factory> byNativeName;
    std::unordered_map<std::type_index, std::string> byWrapperType;
};

ClassMapData& MapData()
{
    static ClassMapData* data = new ClassMapData;
    return *data;
}

// A stack per thread, so a wrapper constructor that itself calls New<T> pushes an inner
// construction, and CurrentConstruction answers the innermost one.
thread_local std::vector<detail::Construction> constructions;

void SetBridgeVariable(Handle handle, NSObject* wrapper)
{
    SetInstanceVariable(handle, BridgeVariableName, wrapper);
}

NSObject* ReadBridgeVariable(Handle handle)
{
    void* value = nullptr;
    GetInstanceVariable(handle, BridgeVariableName, &value);
    return static_cast<NSObject*>(value);
}

unsigned long RetainCount(Handle handle)
{
    static Selector sel = Sel("retainCount");
    return Send<unsigned long>(handle, sel);
}

}  // namespace

namespace detail {

ConstructionScope::ConstructionScope(const std::type_info& type)
{
    // The scope object pops in its destructor, so the stack stays balanced even when T's
    // constructor throws.
    constructions.push_back({&type, Module::Declaring(type)});
}

ConstructionScope::~ConstructionScope() { constructions.pop_back(); }

const Construction& CurrentConstruction()
{
    if (constructions.empty())
        throw Platform::PlatformError(Platform::ErrorKind::Runtime,
                                      "a wrapper was constructed outside ObjCRuntime::New<T>()");
    return constructions.back();
}

// Answers null when the handle is null or has no entry, and the caller then keeps the new wrapper.
// Answers the other wrapper when the entry belongs to one.
NSObjectRef Adopted(const NSObjectRef& wrapper)
{
    Handle handle = wrapper->GetHandle();
    if (!handle) return nullptr;
    Table& t = LiveTable();
    {
        std::lock_guard lock(t.mutex);
        auto it = t.entries.find(handle);
        if (it == t.entries.end()) return nullptr;
        if (it->second.wrapper != wrapper.get()) return it->second.weak.lock();
        // Enter stores an empty weak pointer; the entry first gets a usable one here, once a
        // shared_ptr exists.
        it->second.weak = wrapper;
    }
    // Called after the block because Reevaluate locks the same mutex, and std::mutex is not
    // recursive.
    ObjectBridge::Reevaluate(handle);
    return nullptr;
}

void ThrowOtherWrapper(const NSObjectRef& existing, const std::type_info& wanted)
{
    std::string name = ClassMap::NativeClassNameFor(wanted);
    // Falls back to the implementation-defined type_info name when the wanted type is not in the
    // class map.
    throw Platform::InvalidCastError(existing->NativeClassName(), name.empty() ? wanted.name() : name);
}

}  // namespace detail

NSObjectRef ObjectBridge::Find(Handle handle)
{
    if (!handle) return nullptr;
    Table& t = LiveTable();
    std::lock_guard lock(t.mutex);
    auto it = t.entries.find(handle);
    // lock() answers null when the wrapper is already ending, so a dying wrapper is never handed
    // out.
    return it == t.entries.end() ? nullptr : it->second.weak.lock();
}

bool ObjectBridge::HasWrapper(Handle handle)
{
    if (!handle) return false;
    Table& t = LiveTable();
    std::lock_guard lock(t.mutex);
    auto it = t.entries.find(handle);
    // Tests the raw pointer rather than the weak one, so it is true even before Adopted has filled
    // the weak pointer.
    return it != t.entries.end() && it->second.wrapper != nullptr;
}

NSObjectRef ObjectBridge::Lookup(Handle handle)
{
    if (!handle) return nullptr;
    if (NSObjectRef live = Find(handle)) return live;
    static Selector classSel = Sel("class");
    ClassHandle cls = Send<Handle>(handle, classSel);
    // For an object whose own class is unmapped, the nearest mapped superclass's wrapper type is
    // made, through its handle-form constructor.
    ClassMap::Factory factory = ClassMap::FactoryFor(cls);
    if (!factory)
        throw Platform::PlatformError(Platform::ErrorKind::Runtime,
                                      "no wrapper class is mapped for native class " + ClassName(cls));
    return factory(handle);
}

std::size_t ObjectBridge::LiveCount()
{
    Table& t = LiveTable();
    std::lock_guard lock(t.mutex);
    return t.entries.size();
}

void ObjectBridge::Enter(Handle handle, NSObject* wrapper)
{
    if (!handle) return;
    // Class queries are made before the lock is taken.
    bool bridged = IsBridgeClass(ClassOf(handle));
    NSObjectRef displaced;
    NSObjectRef live;  // released after the lock, like displaced
    {
        Table& t = LiveTable();
        std::lock_guard lock(t.mutex);
        Entry& e = t.entries[handle];
        // A live wrapper keeps its entry and the bridge variable; New<T> answers it instead.
        if (e.wrapper && e.wrapper != wrapper && (live = e.weak.lock())) return;
        // Moved out so that releasing the old strong reference, which may end that wrapper,
        // happens only after the lock is dropped.
        displaced = std::move(e.strong);  // an entry whose wrapper is ending gives way
        e = Entry{wrapper, {}, nullptr, bridged};
    }
    if (bridged) SetBridgeVariable(handle, wrapper);
}

void ObjectBridge::Remove(Handle handle, NSObject* wrapper)
{
    if (!handle) return;
    NSObjectRef strong;
    bool clearVariable = false;
    {
        Table& t = LiveTable();
        std::lock_guard lock(t.mutex);
        auto it = t.entries.find(handle);
        // Only the owning wrapper removes an entry, so a wrapper that lost to a live one in Enter
        // cannot erase that one's entry.
        if (it == t.entries.end() || it->second.wrapper != wrapper) return;
        strong = std::move(it->second.strong);
        clearVariable = it->second.bridged;
        t.entries.erase(it);
    }
    // Cleared only if the variable still names this wrapper.
    if (clearVariable && ReadBridgeVariable(handle) == wrapper) SetBridgeVariable(handle, nullptr);
}

void ObjectBridge::Move(Handle from, Handle to, NSObject* wrapper)
{
    // Enter may still keep a live wrapper that is already at the destination.
    Remove(from, wrapper);
    Enter(to, wrapper);
}

void ObjectBridge::Reevaluate(Handle handle)
{
    if (!handle) return;
    NSObjectRef dropped;  // released after the lock: the wrapper may end with it
    Table& t = LiveTable();
    std::lock_guard lock(t.mutex);
    auto it = t.entries.find(handle);
    // Entries for non-bridge classes never hold a strong reference.
    if (it == t.entries.end() || !it->second.bridged) return;
    // Read under the lock, so the decision rests on the count of the entry it changes.
    Entry& e = it->second;
    // Worked case: a count of 2 means the wrapper's own reference plus one other owner, so the
    // wrapper is held. At a count of 1 only the wrapper owns the object, and the strong hold is
    // given up.
    if (RetainCount(handle) > 1) {
        if (!e.strong) e.strong = e.weak.lock();
    } else {
        // Locals are destroyed in reverse order, so the lock_guard unlocks before dropped is
        // destroyed.
        dropped = std::move(e.strong);
    }
}

void ObjectBridge::NativeEnding(Handle handle)
{
    // The wrapper (if any) is ending or gone: forget the entry so nothing finds a dead object.
    NSObjectRef strong;
    {
        Table& t = LiveTable();
        std::lock_guard lock(t.mutex);
        auto it = t.entries.find(handle);
        if (it != t.entries.end()) {
            strong = std::move(it->second.strong);
            t.entries.erase(it);
        }
    }
    SetBridgeVariable(handle, nullptr);
    // Give up the objects that the registered classes' object variables (outlets) hold.
    static Selector releaseSel = Sel("release");
    // Walks from the object's class up through bridge classes only. Each object-typed ("@") ivar
    // is set to nil before it is released, so nothing reads a released pointer through it.
    for (ClassHandle cls = ClassOf(handle); cls && IsBridgeClass(cls); cls = Superclass(cls)) {
        for (const IvarInfo& ivar : CopyIvarList(cls)) {
            if (ivar.encoding != "@") continue;
            void* value = nullptr;
            GetInstanceVariable(handle, ivar.name.c_str(), &value);
            if (value) {
                SetInstanceVariable(handle, ivar.name.c_str(), nullptr);
                Send<void>(value, releaseSel);
            }
        }
    }
    // Reset explicitly last: the wrapper may end here, after its outlets are already given up.
    strong.reset();
}

void ClassMap::AddEntry(const char* name, const std::type_info& type, Factory factory, bool wrapsNative)
{
    ClassMapData& d = MapData();
    std::lock_guard lock(d.mutex);
    // Allocation-only entries land only in byWrapperType, so NativeClassFor sees them but
    // FactoryFor never does.
    if (wrapsNative) d.byNativeName[name] = factory;
    d.byWrapperType[std::type_index(type)] = name;
}

ClassMap::Factory ClassMap::FactoryFor(ClassHandle cls)
{
    ClassMapData& d = MapData();
    // The lock is taken per step, with ClassName called outside it. The first name found while
    // climbing wins.
    for (; cls; cls = Superclass(cls)) {
        std::string name = ClassName(cls);
        std::lock_guard lock(d.mutex);
        auto it = d.byNativeName.find(name);
        if (it != d.byNativeName.end()) return it->second;
    }
    return nullptr;
}

std::string ClassMap::NativeClassNameFor(const std::type_info& type)
{
    ClassMapData& d = MapData();
    std::lock_guard lock(d.mutex);
    auto it = d.byWrapperType.find(std::type_index(type));
    return it == d.byWrapperType.end() ? std::string() : it->second;
}

ClassHandle ClassMap::NativeClassFor(const std::type_info& type)
{
    std::string name = NativeClassNameFor(type);
    return name.empty() ? nullptr : GetClass(name.c_str());
}

}  // namespace ObjCRuntime
