// The interface-file loader. Connections are data: the file is read and checked in full
// (objects, properties, trees, outlets, actions) before any outlet or action is connected;
// only a setter refusing its object can fail a load after that.
#include "platform/uikit/NibLoader.h"

#include "platform/uikit/NativeClasses.h"
#include "platform/uikit/Platform.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/internal/PropertyList.h"
#include "platform/uikit/internal/Text.h"
#include "platform/uikit/internal/Views.h"

#include <charconv>
#include <functional>
#include <map>
#include <sstream>

namespace UIKit::Nib {

using namespace ObjCRuntime;
using internal::IsKindOf;
using internal::PlistValue;
using internal::Retained;

namespace {

// Keys of the file.
constexpr const char* ObjectsKey = "objects";
// The three root keys; Run refuses any other key at the root, and each one names an array whose
// entries must be dictionaries.
constexpr const char* OutletsKey = "outlets";
constexpr const char* ActionsKey = "actions";
// Every object entry must carry a non-empty id and class; SetProperties skips these two keys when
// it looks for unknown properties.
constexpr const char* IdKey = "id";
constexpr const char* ClassKey = "class";
constexpr const char* FrameKey = "frame";
constexpr const char* SubviewsKey = "subviews";
// Outlets and actions both name their first object with source; outlets add destination and name,
// and actions add target, selector and event.
constexpr const char* SourceKey = "source";
constexpr const char* DestinationKey = "destination";
constexpr const char* NameKey = "name";
constexpr const char* TargetKey = "target";
constexpr const char* SelectorKey = "selector";
constexpr const char* EventKey = "event";

// ResolveAction matches the file's event word against this table exactly, so each action connects
// exactly one event.
struct EventName {
    const char* name;
    ControlEvents events;
};
constexpr EventName EventNames[] = {
    {"touchUpInside", ControlEventTouchUpInside},
    {"valueChanged", ControlEventValueChanged},
    {"editingChanged", ControlEventEditingChanged},
};

// Thrown by the value checks with a message that has no context; Checked and SetProperties catch
// it and pass it to Fail, which adds the file path and the item.
class LoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// from_chars must consume the whole text, so "1.5x", "" and " 2" give nullopt, and so does a value
// outside float's range.
std::optional<float> ParseFloat(const std::string& text)
{
    float value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// Same rule for whole numbers: "3.0" stops at the dot and gives nullopt, as does anything outside
// int's range.
std::optional<int> ParseInt(const std::string& text)
{
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// Case-sensitive: "yes" or "True" gives nullopt.
std::optional<bool> ParseBool(const std::string& text)
{
    if (text == "YES" || text == "true" || text == "1") return true;
    if (text == "NO" || text == "false" || text == "0") return false;
    return std::nullopt;
}

// Splits on whitespace, so "20 60 280 30" gives x 20, y 60, width 280, height 30; "20,60,280,30"
// is one word that fails ParseFloat, and three or five numbers also fail.
std::optional<RectangleF> ParseFrame(const std::string& text)
{
    std::istringstream in(text);
    std::vector<float> numbers;
    std::string word;
    while (in >> word) {
        auto n = ParseFloat(word);
        if (!n) return std::nullopt;
        numbers.push_back(*n);
    }
    if (numbers.size() != 4) return std::nullopt;
    return RectangleF{numbers[0], numbers[1], numbers[2], numbers[3]};
}

// What a property asks of its value; each throws LoadError with a message about the value.
const std::string& Text(const PlistValue& value)
{
    // Float, Int and Boolean go through this, so a dictionary given where a number is expected
    // reports "must be a text".
    if (const std::string* text = value.AsText()) return *text;
    throw LoadError("must be a text");
}

float Float(const PlistValue& value)
{
    if (auto n = ParseFloat(Text(value))) return *n;
    throw LoadError("must be a number, not " + Quoted(Text(value)));
}

int Int(const PlistValue& value)
{
    if (auto n = ParseInt(Text(value))) return *n;
    throw LoadError("must be a whole number, not " + Quoted(Text(value)));
}

bool Boolean(const PlistValue& value)
{
    if (auto b = ParseBool(Text(value))) return *b;
    throw LoadError("must be YES or NO, not " + Quoted(Text(value)));
}

const PlistValue::Array& Array(const PlistValue& value)
{
    if (const auto* array = value.AsArray()) return *array;
    throw LoadError("must be an array");
}

const PlistValue::Dictionary& Dictionary(const PlistValue& value)
{
    if (const auto* dictionary = value.AsDictionary()) return *dictionary;
    throw LoadError("must be a dictionary");
}

// The native string is held only for the length of the call.
void SendText(Handle object, const char* selector, const std::string& text)
{
    Retained native = internal::NewString(text);
    Send<void>(object, Sel(selector), native.Get());
}

// The properties, in the order they are applied (a slider's range before its value).
struct Property {
    // Compared with the file's key; the classes are tested with IsKindOf, so subclasses of a
    // listed class take the property too.
    const char* key;
    std::vector<const char*> classes;  // the property applies to objects of these classes
    // Null for frame and subviews: SetProperties accepts those keys but does not apply them,
    // because Create and AddSubviews handle them.
    std::function<void(Handle, const PlistValue&)> apply;
};

// Built once. The vector's order, not the file's key order, decides the order of the setters, so a
// slider's value is set after minimumValue and maximumValue even when it comes first in the file.
const std::vector<Property>& Properties()
{
    static const std::vector<Property> properties = {
        {FrameKey, {internal::UIViewClassName}, nullptr},  // given to initWithFrame:
        {"hidden", {internal::UIViewClassName},
         [](Handle o, const PlistValue& v) { Send<void>(o, Sel("setHidden:"), Boolean(v)); }},
        {"backgroundColor", {internal::UIViewClassName},
         [](Handle o, const PlistValue& v) {
             Handle color = internal::ColorNamed(Text(v));
             if (!color) throw LoadError("names no colour the stand-in knows: " + Quoted(Text(v)));
             Send<void>(o, Sel("setBackgroundColor:"), color);
         }},
        {"text", {internal::UILabelClassName, internal::UITextFieldClassName},
         [](Handle o, const PlistValue& v) { SendText(o, "setText:", Text(v)); }},
        {"title", {internal::UIButtonClassName},
         [](Handle o, const PlistValue& v) {
             Retained native = internal::NewString(Text(v));
             // 0 is the normal control state, so only the normal-state title is set.
             Send<void>(o, Sel("setTitle:forState:"), native.Get(), 0ul);
         }},
        {"segments", {internal::UISegmentedControlClassName},
         [](Handle o, const PlistValue& v) {
             static Selector countSel = Sel("numberOfSegments");
             static Selector insertSel = Sel("insertSegmentWithTitle:atIndex:animated:");
             for (const PlistValue& item : Array(v)) {
                 Retained native = internal::NewString(Text(item));
                 // Each title is inserted at the current count, so the segments keep the file's
                 // order: ("A", "B") puts A at 0 and B at 1, after any segments the control
                 // already has.
                 Send<void>(o, insertSel, native.Get(), Send<int>(o, countSel), false);
             }
         }},
        {"selectedSegmentIndex", {internal::UISegmentedControlClassName},
         [](Handle o, const PlistValue& v) { Send<void>(o, Sel("setSelectedSegmentIndex:"), Int(v)); }},
        {"minimumValue", {internal::UISliderClassName},
         [](Handle o, const PlistValue& v) { Send<void>(o, Sel("setMinimumValue:"), Float(v)); }},
        {"maximumValue", {internal::UISliderClassName},
         [](Handle o, const PlistValue& v) { Send<void>(o, Sel("setMaximumValue:"), Float(v)); }},
        {"value", {internal::UISliderClassName},
         [](Handle o, const PlistValue& v) { Send<void>(o, Sel("setValue:"), Float(v)); }},
        {"on", {internal::UISwitchClassName},
         [](Handle o, const PlistValue& v) { Send<void>(o, Sel("setOn:"), Boolean(v)); }},
        {SubviewsKey, {internal::UIViewClassName}, nullptr},  // after every object exists
    };
    return properties;
}

// The object-typed instance variable named like an outlet, in the class or an ancestor.
std::optional<std::string> OutletVariableEncoding(ClassHandle cls, const std::string& name)
{
    // Walks from the class up through its ancestors, so a variable in a subclass hides one of the
    // same name in an ancestor.
    for (; cls; cls = Superclass(cls))
        for (const IvarInfo& ivar : CopyIvarList(cls))
            if (ivar.name == name) return ivar.encoding;
    return std::nullopt;
}

std::string SetterName(const std::string& outlet)
{
    // "rateLabel" becomes "setRateLabel:"; the outlet's first character is uppercased, and outlet
    // names are never empty because RequiredText refuses them.
    std::string setter = "set" + outlet + ":";
    setter[3] = static_cast<char>(std::toupper(static_cast<unsigned char>(setter[3])));
    return setter;
}

// A fully checked outlet; throughVariable chooses between storing into the instance variable and
// calling the setter.
struct Outlet {
    Handle source;
    Handle destination;
    std::string name;
    bool throughVariable;
};

struct Action {
    Handle control;
    Handle target;
    std::string selector;
    ControlEvents events;
};

class Loader {
public:
    // The owner may be null; then only an entry that names File's Owner fails.
    Loader(std::filesystem::path path, Handle owner) : path_(std::move(path)), owner_(owner) {}

    std::vector<Handle> Run()
    {
        PlistValue::Dictionary root = internal::ReadPropertyListFile(path_);
        for (const auto& [key, value] : root)
            if (key != ObjectsKey && key != OutletsKey && key != ActionsKey)
                Fail("unknown key " + Quoted(key) + " (the file holds objects, outlets and actions)");

        // Three passes over every object: create, set properties, add subviews. A subview id may
        // therefore name an object later in the file, and every property is set before any view
        // joins a tree.
        if (auto it = root.find(ObjectsKey); it != root.end()) {
            const auto& entries = Checked(it->second, ObjectsKey, Array);
            for (const PlistValue& entry : entries) Create(Checked(entry, "an entry of objects", Dictionary));
            for (Made& made : made_) SetProperties(made);
            for (Made& made : made_) AddSubviews(made);
        }
        // Every outlet and action is resolved and checked before anything is connected, so a bad
        // entry fails the load with nothing connected.
        std::vector<Outlet> outlets;
        if (auto it = root.find(OutletsKey); it != root.end())
            for (const PlistValue& entry : Checked(it->second, OutletsKey, Array))
                outlets.push_back(ResolveOutlet(Checked(entry, "an entry of outlets", Dictionary)));
        std::vector<Action> actions;
        if (auto it = root.find(ActionsKey); it != root.end())
            for (const PlistValue& entry : Checked(it->second, ActionsKey, Array))
                actions.push_back(ResolveAction(Checked(entry, "an entry of actions", Dictionary)));

        // A setter may refuse its object, which no check beforehand can tell; the setter outlets
        // go first, so that a refusal leaves every variable outlet and action unconnected.
        for (bool throughVariable : {false, true}) {
            // Setter outlets (false) go in the first pass and variable outlets in the second.
            for (const Outlet& outlet : outlets) {
                if (outlet.throughVariable != throughVariable) continue;
                try {
                    Connect(outlet);
                } catch (const Platform::PlatformError& e) {
                    Fail("outlet " + Quoted(outlet.name) + ": " + Platform::MessageOf(e));
                }
            }
        }
        // Actions are added only after every outlet has connected.
        static Selector addTargetSel = Sel("addTarget:action:forControlEvents:");
        for (const Action& action : actions)
            Send<void>(action.control, addTargetSel, action.target, Sel(action.selector.c_str()),
                       static_cast<unsigned long>(action.events));

        // The top-level objects are the non-views and the views without a superview: for a window
        // holding a label, only the window is returned.
        std::vector<Handle> topLevel;
        for (Made& made : made_) {
            bool inTree = IsKindOf(made.object.Get(), internal::UIViewClassName) &&
                          internal::StateOf<internal::ViewState>(made.object.Get()).superview;
            // Every object, in a tree or not, hands the loader's reference to the autorelease
            // pool; whatever else holds it keeps it alive.
            Handle object = made.object.Autorelease();
            if (!inTree) topLevel.push_back(object);
        }
        return topLevel;
    }

private:
    // entry points into Run's root dictionary and is read only while Run is running; byId_ maps
    // the same ids to the same objects without owning them.
    struct Made {
        std::string id;
        Retained object;
        const PlistValue::Dictionary* entry;
    };

    // Every failure becomes a Runtime PlatformError, such as: interface file Main.nib.plist:
    // object "x": unknown class "UILable".
    [[noreturn]] void Fail(const std::string& what) const
    {
        throw Platform::PlatformError(Platform::ErrorKind::Runtime, "interface file " + path_.string() + ": " + what);
    }

    // Turns a LoadError from Text, Array or Dictionary into Fail: a text given for objects gives
    // "objects must be an array".
    template <class T>
    const T& Checked(const PlistValue& value, const std::string& what, const T& (*check)(const PlistValue&)) const
    {
        try {
            return check(value);
        } catch (const LoadError& e) {
            Fail(what + " " + Platform::MessageOf(e));
        }
    }

    // A missing key, a value that is not text and an empty text each fail, with the item and the
    // key named.
    const std::string& RequiredText(const PlistValue::Dictionary& entry, const char* key, const std::string& item) const
    {
        auto it = entry.find(key);
        if (it == entry.end()) Fail(item + " has no " + key);
        const std::string& text = Checked(it->second, item + ": " + key, Text);
        if (text.empty()) Fail(item + ": " + key + " is empty");
        return text;
    }

    void Create(const PlistValue::Dictionary& entry)
    {
        std::string id = RequiredText(entry, IdKey, "an object");
        std::string item = "object " + Quoted(id);
        // The owner's name is reserved so that Resolve can tell the owner from the file's objects.
        if (id == FilesOwner) Fail(item + ": the name is kept for the owner");
        if (byId_.count(id)) Fail(item + " is named twice");
        const std::string& className = RequiredText(entry, ClassKey, item);
        ClassHandle cls = GetClass(className.c_str());
        if (!cls) Fail(item + ": unknown class " + Quoted(className));

        static Selector allocSel = Sel("alloc");
        static Selector initSel = Sel("init");
        static Selector initWithFrameSel = Sel("initWithFrame:");
        // Only views read a frame here; a frame on a non-view is left for SetProperties, which
        // refuses it as an unknown property because frame applies to UIView only.
        bool isView = IsSubclassOf(cls, GetClass(internal::UIViewClassName));
        RectangleF frame{};
        if (auto it = entry.find(FrameKey); it != entry.end() && isView) {
            auto parsed = ParseFrame(Checked(it->second, item + ": frame", Text));
            if (!parsed) Fail(item + ": frame must be four numbers \"x y width height\"");
            frame = *parsed;
        }
        Handle object = nullptr;
        // alloc or the initialiser may raise a PlatformError; it is reported with the object and
        // its class.
        try {
            Handle allocated = Send<Handle>(cls, allocSel);
            object = isView ? Send<Handle>(allocated, initWithFrameSel, frame) : Send<Handle>(allocated, initSel);
        } catch (const Platform::PlatformError& e) {
            Fail(item + " (" + className + "): " + Platform::MessageOf(e));
        }
        if (!object) Fail(item + " (" + className + "): its initialiser answered nil");
        // The reference from alloc and init is adopted here, and Run later hands it to the
        // autorelease pool.
        made_.push_back({id, Retained::Adopt(object), &entry});
        byId_[id] = object;
        // Views keep their file id, which the inspection side reports and searches by.
        if (isView) internal::StateOf<internal::ViewState>(object).identifier = id;
    }

    void SetProperties(Made& made)
    {
        Handle object = made.object.Get();
        std::string item = "object " + Quoted(made.id) + " (" + ClassName(ClassOf(object)) + ")";
        const auto& properties = Properties();
        // Checks every key before any setter runs, so an unknown key on an object fails before
        // that object gets any property.
        for (const auto& [key, value] : *made.entry) {
            if (key == IdKey || key == ClassKey) continue;
            // A named capture: a structured binding itself cannot be captured by every compiler.
            auto p = std::find_if(properties.begin(), properties.end(),
                                  [&name = key](const Property& p) { return name == p.key; });
            bool applies = p != properties.end() &&
                           std::any_of(p->classes.begin(), p->classes.end(), [&](const char* c) { return IsKindOf(object, c); });
            if (!applies) Fail(item + ": unknown property " + Quoted(key));
        }
        for (const Property& p : properties) {
            auto it = made.entry->find(p.key);
            if (it == made.entry->end() || !p.apply) continue;
            try {
                p.apply(object, it->second);
            } catch (const LoadError& e) {
                Fail(item + ": " + p.key + " " + Platform::MessageOf(e));
            } catch (const Platform::PlatformError& e) {
                Fail(item + ": " + p.key + ": " + Platform::MessageOf(e));
            }
        }
    }

    void AddSubviews(Made& made)
    {
        auto it = made.entry->find(SubviewsKey);
        if (it == made.entry->end()) return;
        std::string item = "object " + Quoted(made.id);
        static Selector addSel = Sel("addSubview:");
        // Subviews are added in array order, the first at the back.
        for (const PlistValue& child : Checked(it->second, item + ": subviews", Array)) {
            const std::string& childId = Checked(child, item + ": an entry of subviews", Text);
            auto found = byId_.find(childId);
            // Only objects of the file can be subviews; File's Owner is not in byId_, so naming it
            // here fails.
            if (found == byId_.end()) Fail(item + ": subview " + Quoted(childId) + " is no object of the file");
            if (!IsKindOf(found->second, internal::UIViewClassName))
                Fail(item + ": subview " + Quoted(childId) + " is not a view");
            try {
                Send<void>(made.object.Get(), addSel, found->second);
            } catch (const Platform::PlatformError& e) {
                Fail(item + ": subview " + Quoted(childId) + ": " + Platform::MessageOf(e));
            }
        }
    }

    Handle Resolve(const std::string& id, const std::string& item, const char* role) const
    {
        if (id == FilesOwner) {
            // A null owner makes any reference to File's Owner fail, not just connect nil.
            if (!owner_) Fail(item + ": " + role + " is the File's Owner, and the file was loaded without one");
            return owner_;
        }
        auto found = byId_.find(id);
        if (found == byId_.end()) Fail(item + ": " + role + " " + Quoted(id) + " is no object of the file");
        return found->second;
    }

    Outlet ResolveOutlet(const PlistValue::Dictionary& entry) const
    {
        const std::string& name = RequiredText(entry, NameKey, "an outlet");
        std::string item = "outlet " + Quoted(name);
        Handle source = Resolve(RequiredText(entry, SourceKey, item), item, SourceKey);
        Handle destination = Resolve(RequiredText(entry, DestinationKey, item), item, DestinationKey);
        std::string cls = ClassName(ClassOf(source));
        // An instance variable wins over a setter when the class has both; a type encoding
        // starting with '@' marks an object.
        if (auto encoding = OutletVariableEncoding(ClassOf(source), name)) {
            // Only object variables are outlets (never the bridge's or the stand-in's own).
            if (encoding->empty() || encoding->front() != '@')
                Fail(item + ": the instance variable of " + cls + " of that name holds no object");
            return {source, destination, name, true};
        }
        // With no variable of that name, the source must answer to set<Name>:.
        if (RespondsTo(source, Sel(SetterName(name).c_str()))) return {source, destination, name, false};
        Fail(item + ": " + cls + " has no instance variable and no setter of that name");
    }

    Action ResolveAction(const PlistValue::Dictionary& entry) const
    {
        const std::string& selector = RequiredText(entry, SelectorKey, "an action");
        std::string item = "action " + Quoted(selector);
        Handle control = Resolve(RequiredText(entry, SourceKey, item), item, SourceKey);
        // The source must be a UIControl, because only controls take
        // addTarget:action:forControlEvents:.
        if (!IsKindOf(control, internal::UIControlClassName))
            Fail(item + ": the source, of class " + ClassName(ClassOf(control)) + ", is not a control");
        Handle target = Resolve(RequiredText(entry, TargetKey, item), item, TargetKey);
        // The target must already answer to the selector when the file loads.
        if (!RespondsTo(target, Sel(selector.c_str())))
            Fail(item + ": the target's class " + ClassName(ClassOf(target)) + " has no method of that name");
        const std::string& event = RequiredText(entry, EventKey, item);
        for (const EventName& e : EventNames)
            if (event == e.name) return {control, target, selector, e.events};
        // The event is checked last, after both objects have resolved.
        Fail(item + ": unknown event " + Quoted(event) + " (touchUpInside, valueChanged or editingChanged)");
    }

    // As on the phone: a variable outlet takes a reference (the owner's end gives it up), a
    // setter does what the setter does.
    void Connect(const Outlet& outlet) const
    {
        if (outlet.throughVariable) {
            static Selector retainSel = Sel("retain");
            // The destination is retained before the old value is released, so reconnecting the
            // object already stored never drops it to zero.
            Send<Handle>(outlet.destination, retainSel);
            void* old = nullptr;
            GetInstanceVariable(outlet.source, outlet.name.c_str(), &old);
            SetInstanceVariable(outlet.source, outlet.name.c_str(), outlet.destination);
            // The reference the variable held before is given up.
            Retained::Adopt(old).Clear();
            return;
        }
        // Whether the destination is retained is up to the setter.
        Send<void>(outlet.source, Sel(SetterName(outlet.name).c_str()), outlet.destination);
    }

    std::filesystem::path path_;
    Handle owner_;
    std::vector<Made> made_;
    std::map<std::string, Handle> byId_;
};

}  // namespace

// Registering the classes first lets a load that runs before static initialisation has reached
// this library still find UIView and the other classes. "Main" loads directory/Main.nib.plist.
std::vector<Handle> Load(const std::string& name, Handle owner, const std::filesystem::path& directory)
{
    EnsureNativeClasses();
    return Loader(directory / (name + FileSuffix), owner).Run();
}

// Reads from the main bundle's directory as set by the device.
std::vector<Handle> Load(const std::string& name, Handle owner) { return Load(name, owner, Device::MainBundlePath()); }

}  // namespace UIKit::Nib
