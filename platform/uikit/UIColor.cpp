// UIColor: named class colours only, one shared object per name; colours by components
// are not provided. colorName is the stand-in's own message (the device renders the name).
#include "platform/uikit/UIColor.h"

#include "platform/uikit/internal/ClassSpecs.h"
#include "platform/uikit/internal/Text.h"
#include "platform/uikit/internal/Views.h"

#include <map>

namespace UIKit {

using namespace ObjCRuntime;

namespace internal {
namespace {

constexpr const char* UIColorClassName = "UIColor";
constexpr const char* WhiteColorName = "white";
constexpr const char* BlackColorName = "black";
constexpr const char* ClearColorName = "clear";
constexpr const char* FlipsideColorName = "flipside";

// Per-object state kept in the ivar named below; the name is the only content a colour has.
struct ColorState {
    static constexpr const char* ClassName = UIColorClassName;
    static constexpr const char* IvarName = "_uiColorState";
    std::string name;
};

// Each known name gets one colour object, made on first request and kept in the map, so repeated
// whiteColor messages answer the same handle. The map holds the reference from alloc/init and
// never releases it.
Handle NamedColor(const char* name)
{
    // Allocated with new and never deleted, so the map is not destroyed at static destruction
    // while handles may still be asked for.
    static auto* colors = new std::map<std::string, Handle>;  // kept for the process
    auto it = colors->find(name);
    if (it != colors->end()) return it->second;
    static Selector allocSel = Sel("alloc");
    static Selector initSel = Sel("init");
    Handle color = Send<Handle>(Send<Handle>(GetClass(UIColorClassName), allocSel), initSel);
    StateOf<ColorState>(color).name = name;
    (*colors)[name] = color;
    return color;
}

Handle WhiteColor(Handle, Selector) { return NamedColor(WhiteColorName); }
Handle BlackColor(Handle, Selector) { return NamedColor(BlackColorName); }
Handle ClearColor(Handle, Selector) { return NamedColor(ClearColorName); }
Handle FlipsideColor(Handle, Selector) { return NamedColor(FlipsideColorName); }

// Answers a new autoreleased string on each call.
Handle ColorNameImp(Handle self, Selector) { return AutoreleasedString(StateOf<ColorState>(self).name); }

}  // namespace

// A nil colour gives the empty string rather than an error.
std::string ColorName(Handle color) { return color ? StateOf<ColorState>(color).name : std::string(); }

// Maps a name back to its shared colour object. Only the four known names match: for example,
// white gives the same object as whiteColor, and any other name gives nil.
Handle ColorNamed(const std::string& name)
{
    for (const char* known : {WhiteColorName, BlackColorName, ClearColorName, FlipsideColorName})
        if (name == known) return NamedColor(known);
    return nullptr;
}

ClassSpec UIColorClass()
{
    // viewFlipsideBackgroundColor is backed by the colour named flipside.
    return {UIColorClassName,
            "NSObject",
            {StateVariable<ColorState>()},
            {
                DeallocMethod<ColorState>(),
                ClassMethod<&WhiteColor>("whiteColor"),
                ClassMethod<&BlackColor>("blackColor"),
                ClassMethod<&ClearColor>("clearColor"),
                ClassMethod<&FlipsideColor>("viewFlipsideBackgroundColor"),
                InstanceMethod<&ColorNameImp>("colorName"),
            }};
}

}  // namespace internal

namespace {
const struct Registrar {
    Registrar() { ClassMap::Add<UIColor>(internal::UIColorClassName); }
} registrar;

// Sends the class message named by selector to UIColor and wraps the handle it answers.
std::shared_ptr<UIColor> ClassColor(const char* selector)
{
    return GetWrapper<UIColor>(Send<Handle>(GetClass(internal::UIColorClassName), Sel(selector)), "UIColor");
}
}  // namespace

UIColor::~UIColor() = default;

std::shared_ptr<UIColor> UIColor::ViewFlipsideBackgroundColor() { return ClassColor("viewFlipsideBackgroundColor"); }

std::shared_ptr<UIColor> UIColor::WhiteColor() { return ClassColor("whiteColor"); }

std::string UIColor::Name() const
{
    static Selector sel = Sel("colorName");
    return internal::TextOf(Send<Handle>(GetHandle(), sel), "-[UIColor colorName]").value_or("");
}

}  // namespace UIKit
