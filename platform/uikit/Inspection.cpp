// The device's view of the screen and its user actions, read from and done to the stand-in's
// own state; the actions reach the application through the runtime as a real control's do.
#include "platform/uikit/Inspection.h"

#include "platform/uikit/UIControl.h"
#include "platform/uikit/internal/Application.h"
#include "platform/uikit/internal/Text.h"
#include "platform/uikit/internal/Views.h"

#include <functional>

namespace UIKit::Inspection {

using namespace ObjCRuntime;
using namespace UIKit::internal;

namespace {

// Send passes each argument as its C++ type, so a plain 0 would go as an int where the delegate's
// index is an NSInteger.
constexpr NSInteger CancelButtonIndex = 0;  // the index argument is an NSInteger

Handle KeyWindow()
{
    // Before the application exists there is no key window.
    return SharedApplication() ? SharedApplicationState().keyWindow.Get() : nullptr;
}

// Builds a snapshot of a view and, recursively, of all its subviews, in subview order.
ViewNode Node(Handle view)
{
    // Registered once and kept for every later call.
    static Selector titleSel = Sel("titleForState:");
    ViewNode node;
    const ViewState& state = StateOf<ViewState>(view);
    node.handle = view;
    node.className = ClassName(ClassOf(view));
    node.identifier = state.identifier;
    node.frame = state.frame;
    node.hidden = state.hidden;
    node.backgroundColor = ColorName(state.backgroundColor.Get());
    // Only the first kind in this chain that matches fills its fields, so a node carries at most
    // one kind of content.
    if (IsKindOf(view, UILabelClassName)) {
        node.text = TextOf(StateOf<LabelState>(view).text.Get(), "label text");
    } else if (IsKindOf(view, UIButtonClassName)) {
        // The title is asked for through the runtime, passing the state as an unsigned long.
        node.text = TextOf(Send<Handle>(view, titleSel, 0ul), "button title");
    } else if (IsKindOf(view, UITextFieldClassName)) {
        node.text = TextOf(StateOf<TextFieldState>(view).text.Get(), "text field text");
    } else if (IsKindOf(view, UISegmentedControlClassName)) {
        const auto& s = StateOf<SegmentedControlState>(view);
        node.segments = s.titles;
        node.selectedSegment = s.selected;
    } else if (IsKindOf(view, UISliderClassName)) {
        const auto& s = StateOf<SliderState>(view);
        node.value = s.value;
        node.minimum = s.minimum;
        node.maximum = s.maximum;
    } else if (IsKindOf(view, UISwitchClassName)) {
        node.on = StateOf<SwitchState>(view).on;
    } else if (IsKindOf(view, UIWebViewClassName)) {
        const auto& s = StateOf<WebViewState>(view);
        node.html = s.html;
        node.baseUrl = s.baseUrl;
    }
    for (const Retained& child : state.subviews) node.subviews.push_back(Node(child.Get()));
    return node;
}

// The first view of the front screen, back to front and depth first, that matches.
Handle FindInFront(const std::function<bool(Handle)>& matches)
{
    // A std::function lets the lambda call itself through the captured reference.
    std::function<Handle(Handle)> search = [&](Handle view) -> Handle {
        // A view is tested before its children, so a matching container wins over a matching
        // child.
        if (matches(view)) return view;
        for (const Retained& child : StateOf<ViewState>(view).subviews)
            if (Handle found = search(child.Get())) return found;
        return nullptr;
    };
    Handle window = KeyWindow();
    return window ? search(window) : nullptr;
}

void Require(Handle control, const char* className, const char* use)
{
    // A null control throws before its kind is checked.
    if (!control) throw Platform::ArgumentNullError("control");
    RequireKind(control, className, use);
}

}  // namespace

std::optional<ViewNode> FrontScreen()
{
    Handle window = KeyWindow();
    if (!window) return std::nullopt;
    return Node(window);
}

std::vector<Alert> Alerts()
{
    std::vector<Alert> result;
    if (!SharedApplication()) return result;
    // Alerts are listed in the order they are stored, with the top alert last.
    for (const Retained& alert : SharedApplicationState().alerts) {
        const auto& s = StateOf<AlertViewState>(alert.Get());
        result.push_back({s.title, s.message, s.cancelButtonTitle});
    }
    return result;
}

// The only button is the cancel button; its delegate hears of it as on the phone.
void DismissTopAlert()
{
    if (!SharedApplication()) return;
    auto& alerts = SharedApplicationState().alerts;
    if (alerts.empty()) return;
    // The alert is taken off the list before its delegate is told, so the delegate sees it gone;
    // the local Retained keeps it alive through both calls.
    Retained alert = std::move(alerts.back());
    alerts.pop_back();
    Handle delegate = StateOf<AlertViewState>(alert.Get()).delegate.Get();
    // Both messages go in this order, each only if the delegate answers it; a null delegate
    // answers neither.
    for (const char* selector : {"alertView:clickedButtonAtIndex:", "alertView:didDismissWithButtonIndex:"}) {
        Selector sel = Sel(selector);
        if (RespondsTo(delegate, sel)) Send<void>(delegate, sel, alert.Get(), CancelButtonIndex);
    }
}

Handle FindControl(const std::string& identifier)
{
    // An empty identifier matches nothing, so views without one are never found.
    if (identifier.empty()) return nullptr;
    return FindInFront([&](Handle v) { return StateOf<ViewState>(v).identifier == identifier; });
}

Handle FindWebView()
{
    return FindInFront([](Handle v) { return IsKindOf(v, UIWebViewClassName); });
}

void Tap(Handle control)
{
    Require(control, UIControlClassName, "Tap");
    SendControlActions(control, ControlEventTouchUpInside);
}

// As on the phone, touching the segment that is selected already changes nothing.
void SelectSegment(Handle control, int index)
{
    Require(control, UISegmentedControlClassName, "SelectSegment");
    static Selector getSel = Sel("selectedSegmentIndex");
    static Selector setSel = Sel("setSelectedSegmentIndex:");
    // An index that is already selected sets nothing and sends no actions.
    if (Send<int>(control, getSel) == index) return;
    Send<void>(control, setSel, index);
    SendControlActions(control, ControlEventValueChanged);
}

void TypeText(Handle field, const std::string& text)
{
    Require(field, UITextFieldClassName, "TypeText");
    static Selector setSel = Sel("setText:");
    // The native string stays retained until setText: has returned.
    Retained native = NewString(text);
    Send<void>(field, setSel, native.Get());
    SendControlActions(field, ControlEventEditingChanged);
}

// One drag that ends at the value (held within the range), reported once.
void Slide(Handle slider, float value)
{
    Require(slider, UISliderClassName, "Slide");
    static Selector setSel = Sel("setValue:");
    Send<void>(slider, setSel, value);
    // The event is sent even when the value did not change.
    SendControlActions(slider, ControlEventValueChanged);
}

void Toggle(Handle control)
{
    Require(control, UISwitchClassName, "Toggle");
    static Selector getSel = Sel("isOn");
    static Selector setSel = Sel("setOn:");
    // The switch is set to the opposite of what it reports, and then its actions are sent.
    Send<void>(control, setSel, !Send<bool>(control, getSel));
    SendControlActions(control, ControlEventValueChanged);
}

void MemoryWarning()
{
    static Selector sel = Sel("didReceiveMemoryWarning");
    // The loop runs over a list taken once, before any controller is told.
    for (Handle controller : LiveViewControllers()) {
        // A controller that an earlier one's handling ended is skipped.
        std::vector<Handle> live = LiveViewControllers();
        if (std::find(live.begin(), live.end(), controller) == live.end()) continue;
        // The retain keeps the controller alive through its own handling.
        Retained keep = Retained::Retain(controller);
        Send<void>(controller, sel);
    }
    // The application's delegate hears after every controller has been told.
    NotifyDelegate("applicationDidReceiveMemoryWarning:");
}

void EnterBackground() { NotifyDelegate("applicationDidEnterBackground:"); }

void BecomeActive() { NotifyDelegate("applicationDidBecomeActive:"); }

std::vector<std::string> ScheduledNotifications()
{
    std::vector<std::string> result;
    // Before the application exists the list is empty.
    if (!SharedApplication()) return result;
    for (const Retained& n : SharedApplicationState().notifications) result.push_back(AlertBodyOf(n.Get()));
    return result;
}

}  // namespace UIKit::Inspection
