// UIControl: target-action as on the phone, the action sent through the runtime with the
// control as its argument when its selector takes one; a nil target (the responder chain)
// and actions that take the event are not provided.
#include "platform/uikit/UIControl.h"

#include "platform/uikit/internal/ClassSpecs.h"
#include "platform/uikit/internal/Views.h"

namespace UIKit {

using namespace ObjCRuntime;

namespace internal {
namespace {

void AddTarget(Handle self, Selector, Handle target, Selector action, unsigned long events)
{
    if (!action) throw Platform::ArgumentNullError("action");
    auto& targets = StateOf<ControlState>(self).targets;
    for (ControlTarget& t : targets) {
        if (t.target == target && t.action == action) {
            t.events |= events;
            return;
        }
    }
    targets.push_back({target, action, events});
}

void SendActionsForControlEvents(Handle self, Selector, unsigned long events)
{
    static Selector sendSel = Sel("sendAction:to:forEvent:");
    Retained keep = Retained::Retain(self);
    // A copy: an action may add or remove targets of this control.
    std::vector<ControlTarget> targets = StateOf<ControlState>(self).targets;
    for (const ControlTarget& t : targets)
        if (t.events & events) Send<void>(self, sendSel, t.action, t.target, Handle{});
}

// The action gets what its selector takes: nothing, or the sender. The method's function has
// exactly that signature (registration holds the two together), so it is called through it.
void SendAction(Handle self, Selector, Selector action, Handle target, Handle)
{
    if (!target)
        throw Platform::PlatformError(Platform::ErrorKind::NotProvided,
                                      std::string("action ") + SelectorName(action) +
                                          ": a nil target (the responder chain) is not provided");
    if (!RespondsTo(target, action))
        throw Platform::PlatformError(Platform::ErrorKind::Runtime,
                                      std::string("action ") + SelectorName(action) + " is not a method of " +
                                          ClassName(ClassOf(target)));
    std::size_t arguments = SelectorArgumentCount(SelectorName(action));
    if (arguments > 1)
        throw Platform::PlatformError(Platform::ErrorKind::NotProvided,
                                      std::string("action ") + SelectorName(action) +
                                          ": an action that takes the event is not provided");
    Retained keepTarget = Retained::Retain(target);
    Retained keepSelf = Retained::Retain(self);
    if (arguments == 0) Send<void>(target, action);
    else Send<void>(target, action, self);
}

}  // namespace

void SendControlActions(Handle control, unsigned long events)
{
    static Selector sel = Sel("sendActionsForControlEvents:");
    Send<void>(control, sel, events);
}

ClassSpec UIControlClass()
{
    return {UIControlClassName,
            UIViewClassName,
            {StateVariable<ControlState>()},
            {
                DeallocMethod<ControlState>(),
                InstanceMethod<&AddTarget>("addTarget:action:forControlEvents:"),
                InstanceMethod<&SendActionsForControlEvents>("sendActionsForControlEvents:"),
                InstanceMethod<&SendAction>("sendAction:to:forEvent:"),
            }};
}

}  // namespace internal

namespace {
const struct Registrar {
    Registrar() { ClassMap::Add<UIControl>(internal::UIControlClassName); }
} registrar;
}  // namespace

UIControl::~UIControl() = default;

void UIControl::AddTarget(const Foundation::NSObjectRef& target, const char* action, ControlEvents events)
{
    if (!action) throw Platform::ArgumentNullError("action");
    static Selector sel = Sel("addTarget:action:forControlEvents:");
    SendMessage<void>(sel, target ? target->GetHandle() : Handle{}, Sel(action), static_cast<unsigned long>(events));
}

void UIControl::SendActionsForControlEvents(ControlEvents events)
{
    static Selector sel = Sel("sendActionsForControlEvents:");
    SendMessage<void>(sel, static_cast<unsigned long>(events));
}

}  // namespace UIKit
