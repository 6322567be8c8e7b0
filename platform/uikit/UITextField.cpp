// UITextField: its text (a copy; nil until set, as on the phone); editing, the keyboard and
// placeholders are not provided (the device types through the inspection).
#include "platform/uikit/UITextField.h"

#include "platform/uikit/internal/ClassSpecs.h"
#include "platform/uikit/internal/Text.h"
#include "platform/uikit/internal/Views.h"

namespace UIKit {

using namespace ObjCRuntime;

namespace internal {
namespace {

Handle Text(Handle self, Selector) { return StateOf<TextFieldState>(self).text.Get(); }

void SetText(Handle self, Selector, Handle text)
{
    StateOf<TextFieldState>(self).text = CopyText(text, "-[UITextField setText:]");
}

}  // namespace

ClassSpec UITextFieldClass()
{
    return {UITextFieldClassName,
            UIControlClassName,
            {StateVariable<TextFieldState>()},
            {
                DeallocMethod<TextFieldState>(),
                InstanceMethod<&Text>("text"),
                InstanceMethod<&SetText>("setText:"),
            }};
}

}  // namespace internal

namespace {
const struct Registrar {
    Registrar() { ClassMap::Add<UITextField>(internal::UITextFieldClassName); }
} registrar;
}  // namespace

UITextField::~UITextField() = default;

std::optional<std::string> UITextField::Text() const
{
    static Selector sel = Sel("text");
    return internal::TextOf(Send<Handle>(GetHandle(), sel), "-[UITextField text]");
}

void UITextField::SetText(std::optional<std::string_view> text)
{
    static Selector sel = Sel("setText:");
    internal::Retained native = text ? internal::NewString(*text) : internal::Retained{};
    SendMessage<void>(sel, native.Get());
}

}  // namespace UIKit
