// UISwitch: on or off (off by default), as on the phone; animation is not provided.
#include "platform/uikit/UISwitch.h"

#include "platform/uikit/internal/ClassSpecs.h"
#include "platform/uikit/internal/Views.h"

namespace UIKit {

using namespace ObjCRuntime;

namespace internal {
namespace {

Bool IsOn(Handle self, Selector) { return StateOf<SwitchState>(self).on ? 1 : 0; }

void SetOnAnimated(Handle self, Selector, Bool on, Bool) { StateOf<SwitchState>(self).on = on != 0; }

void SetOn(Handle self, Selector selector, Bool on) { SetOnAnimated(self, selector, on, 0); }

}  // namespace

ClassSpec UISwitchClass()
{
    return {UISwitchClassName,
            UIControlClassName,
            {StateVariable<SwitchState>()},
            {
                DeallocMethod<SwitchState>(),
                {"isOn", "B@:", false, ImpOf(&IsOn)},
                {"on", "B@:", false, ImpOf(&IsOn)},
                {"setOn:", "v@:B", false, ImpOf(&SetOn)},
                {"setOn:animated:", "v@:BB", false, ImpOf(&SetOnAnimated)},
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
    static Selector sel = Sel("isOn");
    return Send<Bool>(GetHandle(), sel) != 0;
}

void UISwitch::SetOn(bool on, bool animated)
{
    static Selector sel = Sel("setOn:animated:");
    SendMessage<void>(sel, static_cast<Bool>(on ? 1 : 0), static_cast<Bool>(animated ? 1 : 0));
}

}  // namespace UIKit
