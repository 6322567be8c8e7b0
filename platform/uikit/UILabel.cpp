// UILabel: its text (a copy, nil until set), as on the phone; fonts and layout not provided.
#include "platform/uikit/UILabel.h"

#include "platform/uikit/internal/ClassSpecs.h"
#include "platform/uikit/internal/Text.h"
#include "platform/uikit/internal/Views.h"

namespace UIKit {

using namespace ObjCRuntime;

namespace internal {
namespace {

// Answers the stored handle itself, which stays nil until setText: runs.
Handle Text(Handle self, Selector) { return StateOf<LabelState>(self).text.Get(); }

// Each call replaces the stored text with what CopyText answers for the argument.
void SetText(Handle self, Selector, Handle text) { StateOf<LabelState>(self).text = CopyText(text, "-[UILabel setText:]"); }

}  // namespace

ClassSpec UILabelClass()
{
    return {UILabelClassName,
            UIViewClassName,
            {StateVariable<LabelState>()},
            {
                DeallocMethod<LabelState>(),
                InstanceMethod<&Text>("text"),
                InstanceMethod<&SetText>("setText:"),
            }};
}

}  // namespace internal

namespace {
const struct Registrar {
    Registrar() { ClassMap::Add<UILabel>(internal::UILabelClassName); }
} registrar;
}  // namespace

UILabel::~UILabel() = default;

std::optional<std::string> UILabel::Text() const
{
    static Selector sel = Sel("text");
    // Nil text comes back as no value, unlike UIButton::Title, which gives an empty string.
    return internal::TextOf(Send<Handle>(GetHandle(), sel), "-[UILabel text]");
}

void UILabel::SetText(std::string_view text)
{
    static Selector sel = Sel("setText:");
    // The new string is released by Retained when this method returns, after setText: has kept
    // what it needs.
    internal::Retained native = internal::NewString(text);
    SendMessage<void>(sel, native.Get());
}

}  // namespace UIKit
