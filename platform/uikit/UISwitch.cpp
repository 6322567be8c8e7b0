// UISwitch: on or off (off by default), as on the phone; animation is not provided.
#include "platform/uikit/UISwitch.h"

#include "platform/uikit/internal/ClassSpecs.h"
#include "platform/uikit/internal/Views.h"

namespace UIKit {

using namespace ObjCRuntime;

namespace internal {
namespace {

bool IsOn(Handle self, Selector) { return StateOf<SwitchState>(self).on; }

// The animated flag is ignored: the state changes at once.
void SetOnAnimated(Handle self, Selector, bool on, bool) { StateOf<SwitchState>(self).on = on; }

// Calls the animated form directly as a plain function, with animation off.
void SetOn(Handle self, Selector selector, bool on) { SetOnAnimated(self, selector, on, false); }

}  // namespace

ClassSpec UISwitchClass()
{
    // isOn and on are both bound to IsOn, so the getter name and the property name read the same
    // flag.
    return {UISwitchClassName,
            UIControlClassName,
            {StateVariable<SwitchState>()},
            {
                DeallocMethod<SwitchState>(),
                InstanceMethod<&IsOn>("isOn"),
                InstanceMethod<&IsOn>("on"),
                InstanceMethod<&SetOn>("setOn:"),
                InstanceMethod<&SetOnAnimated>("setOn:animated:"),
            }};
}

}  // namespace internal

namespace {
const struct Registrar {
    Registrar() { ClassMap::Add<UISwitch>(internal::UISwitchClassName); }
} registrar;
}  // namespace

UISwitch::~UISwitch() = default;

bool UISwitch::On() const
{
    // isOn is one of the two selectors bound to the same implementation.
    static Selector sel = Sel("isOn");
    return Send<bool>(GetHandle(), sel);
}

void UISwitch::SetOn(bool on, bool animated)
{
    static Selector sel = Sel("setOn:animated:");
    SendMessage<void>(sel, on, animated);
}

}  // namespace UIKit
