// UIButton: a title per control state, the normal state's standing in for the others, as on
// the phone; images, button types and +buttonWithType: are not provided.
#include "platform/uikit/UIButton.h"

#include "platform/uikit/internal/ClassSpecs.h"
#include "platform/uikit/internal/Text.h"
#include "platform/uikit/internal/Views.h"

namespace UIKit {

using namespace ObjCRuntime;

namespace internal {
namespace {

// Titles for other states fall back to this state's. It is also the only state that the wrapper's
// Title and SetTitle use.
constexpr unsigned long NormalState = 0;

void SetTitleForState(Handle self, Selector, Handle title, unsigned long state)
{
    // Each call replaces the entry for that state with what CopyText answers. An entry can end up
    // empty, which TitleForState treats like a missing one.
    StateOf<ButtonState>(self).titles[state] = CopyText(title, "-[UIButton setTitle:forState:]");
}

Handle TitleForState(Handle self, Selector, unsigned long state)
{
    auto& titles = StateOf<ButtonState>(self).titles;
    auto it = titles.find(state);
    // A missing or empty entry falls back to state 0. For example, with only state 0 set to OK,
    // titleForState: 1 answers OK; with nothing stored for state 0, it answers nil.
    if (it == titles.end() || !it->second) it = titles.find(NormalState);
    return it == titles.end() ? nullptr : it->second.Get();
}

}  // namespace

ClassSpec UIButtonClass()
{
    return {UIButtonClassName,
            UIControlClassName,
            {StateVariable<ButtonState>()},
            {
                DeallocMethod<ButtonState>(),
                InstanceMethod<&SetTitleForState>("setTitle:forState:"),
                InstanceMethod<&TitleForState>("titleForState:"),
            }};
}

}  // namespace internal

namespace {
const struct Registrar {
    Registrar() { ClassMap::Add<UIButton>(internal::UIButtonClassName); }
} registrar;
}  // namespace

UIButton::~UIButton() = default;

std::string UIButton::Title() const
{
    static Selector sel = Sel("titleForState:");
    return internal::TextOf(Send<Handle>(GetHandle(), sel, internal::NormalState), "-[UIButton titleForState:]")
        .value_or("");
}

void UIButton::SetTitle(std::string_view title)
{
    static Selector sel = Sel("setTitle:forState:");
    internal::Retained native = internal::NewString(title);
    SendMessage<void>(sel, native.Get(), internal::NormalState);
}

}  // namespace UIKit
