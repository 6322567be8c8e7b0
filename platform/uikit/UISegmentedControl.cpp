// UISegmentedControl: titled segments and the selected index (-1 for none), as on the phone;
// images, widths and the momentary style are not provided.
#include "platform/uikit/UISegmentedControl.h"

#include "platform/uikit/internal/ClassSpecs.h"
#include "platform/uikit/internal/Text.h"
#include "platform/uikit/internal/Views.h"

#include <algorithm>

namespace UIKit {

using namespace ObjCRuntime;

namespace internal {
namespace {

// The lowest index the setter accepts; any value from it up to the segment count minus one is
// valid.
constexpr int NoSegment = -1;

int SelectedSegmentIndex(Handle self, Selector) { return StateOf<SegmentedControlState>(self).selected; }

// The phone raises a range exception for an index that names no segment.
void SetSelectedSegmentIndex(Handle self, Selector, int index)
{
    auto& state = StateOf<SegmentedControlState>(self);
    // With 3 segments the accepted indices are -1, 0, 1 and 2; 3 or -2 throw and leave the
    // selection unchanged.
    if (index < NoSegment || index >= static_cast<int>(state.titles.size()))
        throw Platform::PlatformError(Platform::ErrorKind::Runtime,
                                      "setSelectedSegmentIndex: index " + std::to_string(index) + " is out of range (" +
                                          std::to_string(state.titles.size()) + " segments)");
    state.selected = index;
}

int NumberOfSegments(Handle self, Selector) { return static_cast<int>(StateOf<SegmentedControlState>(self).titles.size()); }

void InsertSegment(Handle self, Selector, Handle title, int index, bool)
{
    auto& state = StateOf<SegmentedControlState>(self);
    // A nil title becomes an empty segment title; the selector string is passed to TextOf for its
    // error messages.
    std::string text = TextOf(title, "insertSegmentWithTitle:atIndex:animated:").value_or("");
    // Out-of-range positions are clamped instead of rejected: with 2 segments, index 9 appends at
    // 2 and index -5 inserts at 0.
    int at = std::clamp(index, 0, static_cast<int>(state.titles.size()));
    state.titles.insert(state.titles.begin() + at, std::move(text));
    // Keeps the selection on the same title. With selected 1 and an insert at 0 it becomes 2. When
    // nothing is selected (-1) it stays -1, since at is never negative.
    if (state.selected >= at) ++state.selected;
}

Handle TitleForSegmentAtIndex(Handle self, Selector, int index)
{
    const auto& titles = StateOf<SegmentedControlState>(self).titles;
    // Unlike the setter, this getter answers nil for an index that names no segment instead of
    // throwing.
    if (index < 0 || index >= static_cast<int>(titles.size())) return nullptr;
    // The caller does not own the returned string; it lives until the current autorelease pool
    // drains.
    return AutoreleasedString(titles[static_cast<std::size_t>(index)]);
}

}  // namespace

ClassSpec UISegmentedControlClass()
{
    // Subclass of UIControl; StateVariable gives each instance its own SegmentedControlState, and
    // DeallocMethod frees it when the object goes.
    return {UISegmentedControlClassName,
            UIControlClassName,
            {StateVariable<SegmentedControlState>()},
            {
                DeallocMethod<SegmentedControlState>(),
                InstanceMethod<&SelectedSegmentIndex>("selectedSegmentIndex"),
                InstanceMethod<&SetSelectedSegmentIndex>("setSelectedSegmentIndex:"),
                InstanceMethod<&NumberOfSegments>("numberOfSegments"),
                InstanceMethod<&InsertSegment>("insertSegmentWithTitle:atIndex:animated:"),
                InstanceMethod<&TitleForSegmentAtIndex>("titleForSegmentAtIndex:"),
            }};
}

}  // namespace internal

namespace {
const struct Registrar {
    Registrar() { ClassMap::Add<UISegmentedControl>(internal::UISegmentedControlClassName); }
} registrar;
}  // namespace

UISegmentedControl::~UISegmentedControl() = default;

int UISegmentedControl::SelectedSegmentIndex() const
{
    static Selector sel = Sel("selectedSegmentIndex");
    return Send<int>(GetHandle(), sel);
}

void UISegmentedControl::SetSelectedSegmentIndex(int index)
{
    static Selector sel = Sel("setSelectedSegmentIndex:");
    // Sent through the runtime, so the range check of the native setter applies and an invalid
    // index throws here.
    SendMessage<void>(sel, index);
}

int UISegmentedControl::NumberOfSegments() const
{
    static Selector sel = Sel("numberOfSegments");
    return Send<int>(GetHandle(), sel);
}

}  // namespace UIKit
