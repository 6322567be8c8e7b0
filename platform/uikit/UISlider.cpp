// UISlider: a value held within [minimumValue, maximumValue] (0 to 1 by default), as on the
// phone; animation and images are not provided.
#include "platform/uikit/UISlider.h"

#include "platform/uikit/internal/ClassSpecs.h"
#include "platform/uikit/internal/Views.h"

#include <algorithm>
#include <cmath>

namespace UIKit {

using namespace ObjCRuntime;

namespace internal {

float ClampToRange(const SliderState& state, float value)
{
    // A value that is no number is not within the range either: it takes the minimum.
    if (std::isnan(value)) return state.minimum;
    return std::clamp(value, state.minimum, state.maximum);
}

namespace {

float Value(Handle self, Selector) { return StateOf<SliderState>(self).value; }

void SetValueAnimated(Handle self, Selector, float value, bool)
{
    auto& state = StateOf<SliderState>(self);
    state.value = ClampToRange(state, value);
}

void SetValue(Handle self, Selector selector, float value) { SetValueAnimated(self, selector, value, 0); }

float MinimumValue(Handle self, Selector) { return StateOf<SliderState>(self).minimum; }

float MaximumValue(Handle self, Selector) { return StateOf<SliderState>(self).maximum; }

// A new bound moves the other one when they would cross, and the value follows, as on the phone.
void SetMinimumValue(Handle self, Selector, float minimum)
{
    auto& state = StateOf<SliderState>(self);
    state.minimum = minimum;
    state.maximum = std::max(state.maximum, minimum);
    state.value = ClampToRange(state, state.value);
}

void SetMaximumValue(Handle self, Selector, float maximum)
{
    auto& state = StateOf<SliderState>(self);
    state.maximum = maximum;
    state.minimum = std::min(state.minimum, maximum);
    state.value = ClampToRange(state, state.value);
}

}  // namespace

ClassSpec UISliderClass()
{
    return {UISliderClassName,
            UIControlClassName,
            {StateVariable<SliderState>()},
            {
                DeallocMethod<SliderState>(),
                InstanceMethod<&Value>("value"),
                InstanceMethod<&SetValue>("setValue:"),
                InstanceMethod<&SetValueAnimated>("setValue:animated:"),
                InstanceMethod<&MinimumValue>("minimumValue"),
                InstanceMethod<&MaximumValue>("maximumValue"),
                InstanceMethod<&SetMinimumValue>("setMinimumValue:"),
                InstanceMethod<&SetMaximumValue>("setMaximumValue:"),
            }};
}

}  // namespace internal

namespace {
const struct Registrar {
    Registrar() { ClassMap::Add<UISlider>(internal::UISliderClassName); }
} registrar;
}  // namespace

UISlider::~UISlider() = default;

float UISlider::Value() const
{
    static Selector sel = Sel("value");
    return Send<float>(GetHandle(), sel);
}

void UISlider::SetValue(float value, bool animated)
{
    static Selector sel = Sel("setValue:animated:");
    SendMessage<void>(sel, value, animated);
}

float UISlider::MinimumValue() const
{
    static Selector sel = Sel("minimumValue");
    return Send<float>(GetHandle(), sel);
}

float UISlider::MaximumValue() const
{
    static Selector sel = Sel("maximumValue");
    return Send<float>(GetHandle(), sel);
}

}  // namespace UIKit
