// UIViewController: the view loaded on first read from the interface file (the controller
// as File's Owner), unloaded by a memory warning while out of the window (as the phone did
// then), and modal presentation that swaps the screens at once. Transitions are not
// animated; of the appearance callbacks only viewWillAppear: is sent.
#include "platform/uikit/UIViewController.h"

#include "platform/foundation/NSString.h"
#include "platform/objc/BridgeEntries.h"
#include "platform/uikit/NibLoader.h"
#include "platform/uikit/Platform.h"
#include "platform/uikit/internal/Application.h"
#include "platform/uikit/internal/ClassSpecs.h"
#include "platform/uikit/internal/DeviceConfig.h"
#include "platform/uikit/internal/Text.h"
#include "platform/uikit/internal/Views.h"

#include <algorithm>

namespace UIKit {

using namespace ObjCRuntime;

namespace internal {
namespace {

// The File's Owner outlet whose object becomes the controller's view.
constexpr const char* ViewOutletName = "view";

// Unretained handles of every initialised controller, so they do not keep the controllers alive.
// The vector is heap-allocated and never freed, so a controller that deallocates during static
// destruction can still erase itself.
std::vector<Handle>& Controllers()
{
    static auto* controllers = new std::vector<Handle>;
    return *controllers;
}

ViewControllerState& State(Handle self) { return StateOf<ViewControllerState>(self); }

// The selectors are looked up once and cached, for use by both the native methods and the wrapper.
Selector ViewSel() { static Selector sel = Sel("view"); return sel; }
Selector ViewWillAppearSel() { static Selector sel = Sel("viewWillAppear:"); return sel; }

// For example, "-[SettingsController loadView]" for a controller of that class.
std::string Describe(Handle self, const char* selector)
{
    return "-[" + ClassName(ClassOf(self)) + " " + selector + "]";
}

// The designated initialiser. Both init and initWithCoder: come here, with nil name and bundle. A
// nil name leaves nibName empty, which later makes loadView build a plain view.
Handle InitWithNibName(Handle self, Selector, Handle nibName, Handle bundle)
{
    static Selector initSel = Sel("init");
    Handle result = SendToSuperclassOf<Handle>(UIViewControllerClassName, self, initSel);
    if (!result) return result;
    auto& state = State(result);
    state.nibName = TextOf(nibName, "initWithNibName:bundle:");
    // Only an NSBundle, or nil for the main bundle, is accepted.
    if (bundle) RequireKind(bundle, "NSBundle", "initWithNibName:bundle:");
    state.bundle = Retained::Retain(bundle);
    auto& list = Controllers();
    // Adds the controller only once, even if this initialiser runs more than once on the same
    // object.
    if (std::find(list.begin(), list.end(), result) == list.end()) list.push_back(result);
    return result;
}

Handle Init(Handle self, Selector)
{
    static Selector sel = Sel("initWithNibName:bundle:");
    return Send<Handle>(self, sel, Handle{}, Handle{});
}

Handle InitWithCoder(Handle self, Selector selector, Handle) { return Init(self, selector); }

void Dealloc(Handle self, Selector selector)
{
    auto& list = Controllers();
    // Removed first, so LiveViewControllers never reports a controller being torn down.
    list.erase(std::remove(list.begin(), list.end(), self), list.end());
    // Clears the presented controller's back-pointer, so a later dismiss from it does not send to
    // a freed presenter.
    if (ViewControllerState* state = PeekState<ViewControllerState>(self))
        if (ViewControllerState* presented = PeekState<ViewControllerState>(state->modal.Get()))
            presented->presenting = nullptr;
    DeallocImp<ViewControllerState>(self, selector);
}

// Loads the view lazily on first read: loadView, then viewDidLoad. Once a view is set, later reads
// return it without loading again.
Handle View(Handle self, Selector)
{
    if (!State(self).view) {
        static Selector loadViewSel = Sel("loadView");
        static Selector viewDidLoadSel = Sel("viewDidLoad");
        // Keeps the controller alive while loadView and viewDidLoad run, since either may run
        // application code that releases it.
        Retained keep = Retained::Retain(self);
        // Through the runtime, so that a subclass's own loadView and viewDidLoad run.
        Send<void>(self, loadViewSel);
        // A loadView that sets no view throws here, and viewDidLoad is not sent.
        if (!State(self).view)
            throw Platform::PlatformError(Platform::ErrorKind::Runtime,
                                          Describe(self, "loadView") + " left the controller without a view");
        Send<void>(self, viewDidLoadSel);
    }
    return State(self).view.Get();
}

bool IsViewLoaded(Handle self, Selector) { return State(self).view.Get() != nullptr; }

std::filesystem::path BundleDirectory(Handle bundle)
{
    // A nil bundle means the main bundle. A bundle whose bundlePath is nil gives an empty path.
    if (!bundle) return Device::MainBundlePath();
    static Selector sel = Sel("bundlePath");
    return TextOf(Send<Handle>(bundle, sel), "-[NSBundle bundlePath]").value_or("");
}

void LoadView(Handle self, Selector)
{
    auto& state = State(self);
    // Without an interface file name, the view is a plain UIView sized to the application frame.
    if (!state.nibName) {
        // Simplified: the phone would look for an interface file named like the class first.
        static Selector allocSel = Sel("alloc");
        static Selector initSel = Sel("initWithFrame:");
        Handle view = Send<Handle>(Send<Handle>(GetClass(UIViewClassName), allocSel), initSel, ApplicationFrame());
        // Adopted rather than retained, since the alloc/init result already carries the reference
        // the controller keeps.
        state.view = Retained::Adopt(view);
        return;
    }
    std::string nibName = *state.nibName;
    std::filesystem::path directory = BundleDirectory(state.bundle.Get());
    // The controller is passed as the owner, so outlet connections in the file are made on it.
    Nib::Load(nibName, self, directory);
    std::string file = (directory / (nibName + Nib::FileSuffix)).string();
    // An owner with a variable named like the outlet got the view there; any other got setView:.
    if (HasInstanceVariable(ClassOf(self), ViewOutletName)) {
        void* view = nullptr;
        GetInstanceVariable(self, ViewOutletName, &view);
        State(self).view = Retained::Retain(static_cast<Handle>(view));
    }
    Handle view = State(self).view.Get();
    if (!view)
        throw Platform::PlatformError(Platform::ErrorKind::Runtime,
                                      "interface file " + file + ": the File's Owner's view outlet is not connected");
    // A wrong kind of object is cleared before throwing, so the state only ever holds a view; the
    // next read of view then tries loading again.
    if (!IsKindOf(view, UIViewClassName)) {
        State(self).view.Clear();
        throw Platform::PlatformError(Platform::ErrorKind::Runtime,
                                      "interface file " + file + ": the File's Owner's view outlet holds a " +
                                          ClassName(ClassOf(view)) + ", which is not a view");
    }
}

void SetView(Handle self, Selector, Handle view)
{
    // nil is accepted and drops the view; anything else must be a UIView.
    if (view) RequireKind(view, UIViewClassName, "setView:");
    State(self).view = Retained::Retain(view);
}

// The default implementation of both viewDidLoad and viewDidUnload, for subclasses to override.
void Nothing(Handle, Selector) {}

// The default viewWillAppear: does nothing; PresentModal and DismissModal send it through the
// runtime so overrides run.
void ViewWillAppear(Handle, Selector, bool) {}

void DidReceiveMemoryWarning(Handle self, Selector)
{
    auto& state = State(self);
    // Only a loaded view that is outside every window is unloaded; a visible view stays. The next
    // read of view reloads it.
    if (!state.view || IsInWindow(state.view.Get())) return;
    static Selector viewDidUnloadSel = Sel("viewDidUnload");
    // Keeps the controller alive across viewDidUnload, which may run application code.
    Retained keep = Retained::Retain(self);
    state.view.Clear();
    Send<void>(self, viewDidUnloadSel);
}

void SetModalTransitionStyle(Handle self, Selector, int style) { State(self).modalTransitionStyle = style; }

int ModalTransitionStyleImp(Handle self, Selector) { return State(self).modalTransitionStyle; }

Handle ModalViewController(Handle self, Selector) { return State(self).modal.Get(); }

// Only a view placed directly in a window is sized to the application frame; inside another view
// it keeps its own frame.
void FrameForContainer(Handle view, Handle container)
{
    static Selector setFrameSel = Sel("setFrame:");
    if (IsKindOf(container, UIWindowClassName)) Send<void>(view, setFrameSel, ApplicationFrame());
}

// Swaps the presenter's view for the presented controller's view in the same container and at the
// same position. Everything that can fail is checked before the screen changes.
void PresentModal(Handle self, Selector, Handle presented, bool animated)
{
    if (!presented) throw Platform::ArgumentNullError("modalViewController");
    RequireKind(presented, UIViewControllerClassName, "presentModalViewController:animated:");
    // Keeps the presenter alive for the whole swap, which runs application code.
    Retained keep = Retained::Retain(self);
    // A controller presents one controller at a time.
    if (State(self).modal)
        throw Platform::PlatformError(Platform::ErrorKind::Runtime,
                                      Describe(self, "presentModalViewController:animated:") +
                                          ": it presents a controller already");
    // A controller may not present itself, nor one that another controller presents already.
    if (presented == self || State(presented).presenting)
        throw Platform::PlatformError(Platform::ErrorKind::Runtime,
                                      Describe(presented, "presentModalViewController:animated:") +
                                          ": the controller is presented already");
    // Loaded first: a failure leaves the screen as it was.
    Handle presentedView = Send<Handle>(presented, ViewSel());
    // The presenter's view is read from the state without loading, so it may be nil.
    Handle presenterView = State(self).view.Get();
    Handle container = presenterView ? StateOf<ViewState>(presenterView).superview : nullptr;
    std::size_t index = 0;
    if (container) {
        // The presenter's view is a child of the container, so the index is always found here.
        index = *IndexInSuperview(presenterView);
    } else {
        // When the presenter's view is in no view, the presented view goes on top of the key
        // window, at the end of its subviews.
        container = SharedApplication() ? SharedApplicationState().keyWindow.Get() : nullptr;
        if (!container)
            throw Platform::PlatformError(Platform::ErrorKind::Runtime,
                                          Describe(self, "presentModalViewController:animated:") +
                                              ": there is no window to present in");
        index = StateOf<ViewState>(container).subviews.size();
    }

    // The modal links are recorded before viewWillAppear: is sent. If that callback throws, they
    // are all undone and the screen is left as it was.
    auto& state = State(self);
    state.modal = Retained::Retain(presented);
    state.container = Retained::Retain(container);
    state.containerIndex = index;
    State(presented).presenting = self;
    try {
        Send<void>(presented, ViewWillAppearSel(), animated);
    } catch (...) {
        State(presented).presenting = nullptr;
        State(self).container.Clear();
        State(self).modal.Clear();
        throw;
    }
    // For example, a presenter view at index 1 of a window with 3 subviews is removed, leaving 2;
    // the presented view is then inserted at 1, in the same place.
    if (presenterView) RemoveFromSuperview(presenterView);
    FrameForContainer(presentedView, container);
    InsertSubview(container, presentedView, index);
}

// Undoes PresentModal, putting the presenter's view back where the presented view is.
void DismissModal(Handle self, Selector selector, bool animated)
{
    Retained keep = Retained::Retain(self);
    Handle presented = State(self).modal.Get();
    // A controller that presents nothing but is itself presented forwards the request to its
    // presenter, which then dismisses it.
    if (!presented) {
        // As on the phone, a presented controller passes the request to its presenter.
        if (Handle presenter = State(self).presenting) Send<void>(presenter, selector, animated);
        return;
    }
    // A controller presented by the presented one is dismissed first, without animation, so a
    // stack of modals unwinds from the top.
    if (State(presented).modal) Send<void>(presented, selector, false);

    // Read through the runtime: this reloads the view that a memory warning unloaded, and
    // does so before the presented screen goes, so a failure leaves it in front.
    Handle view = Send<Handle>(self, ViewSel());
    Send<void>(self, ViewWillAppearSel(), animated);

    auto& state = State(self);
    Handle container = state.container.Get();
    std::size_t index = state.containerIndex;
    // If the presented view is still in the recorded container, its current position is used,
    // since other views may have moved it. Otherwise the saved index applies, clamped by
    // InsertSubview.
    if (Handle presentedView = State(presented).view.Get()) {
        if (StateOf<ViewState>(presentedView).superview == container) index = *IndexInSuperview(presentedView);
        RemoveFromSuperview(presentedView);
    }
    FrameForContainer(view, container);
    InsertSubview(container, view, index);

    // The links are cleared only after the views have been swapped.
    State(presented).presenting = nullptr;
    Retained gone = std::move(State(self).modal);
    State(self).container.Clear();
    // The presented controller may be running the action that asked for the dismissal: it
    // goes when the event's pool drains.
    gone.Autorelease();
}

}  // namespace

// A copy, so callers may iterate while controllers are created or deallocated.
std::vector<Handle> LiveViewControllers() { return Controllers(); }

// Forgets the handles without sending anything to the controllers.
void ForgetViewControllers() { Controllers().clear(); }

ClassSpec UIViewControllerClass()
{
    // UIViewController keeps its own Dealloc, because it must leave the registry and clear the
    // back-pointer first. viewDidLoad and viewDidUnload share the Nothing implementation.
    return {UIViewControllerClassName,
            "UIResponder",
            {StateVariable<ViewControllerState>()},
            {
                InstanceMethod<&InitWithNibName>("initWithNibName:bundle:"),
                InstanceMethod<&Init>("init"),
                InstanceMethod<&InitWithCoder>("initWithCoder:"),
                InstanceMethod<&Dealloc>("dealloc"),
                InstanceMethod<&View>("view"),
                InstanceMethod<&SetView>("setView:"),
                InstanceMethod<&IsViewLoaded>("isViewLoaded"),
                InstanceMethod<&LoadView>("loadView"),
                InstanceMethod<&Nothing>("viewDidLoad"),
                InstanceMethod<&Nothing>("viewDidUnload"),
                InstanceMethod<&ViewWillAppear>("viewWillAppear:"),
                InstanceMethod<&DidReceiveMemoryWarning>("didReceiveMemoryWarning"),
                InstanceMethod<&SetModalTransitionStyle>("setModalTransitionStyle:"),
                InstanceMethod<&ModalTransitionStyleImp>("modalTransitionStyle"),
                InstanceMethod<&PresentModal>("presentModalViewController:animated:"),
                InstanceMethod<&DismissModal>("dismissModalViewControllerAnimated:"),
                InstanceMethod<&ModalViewController>("modalViewController"),
            }};
}

}  // namespace internal

namespace {
// Maps the UIViewController wrapper to the class name during static initialisation.
const struct Registrar {
    Registrar() { ClassMap::Add<UIViewController>(internal::UIViewControllerClassName); }
} registrar;

// The base forms of the virtual operations: the native implementation of the nearest class
// that the bridge did not make, which is the platform's own.
template <class... A>
void SendToPlatform(Handle self, const char* selector, A... args)
{
    // The super send starts at the nearest native ancestor. A C++ override that calls its base
    // form reaches the platform's implementation instead of dispatching back into the override.
    SuperRecord record{self, NearestNativeAncestor(ClassOf(self))};
    SendSuper<void>(&record, Sel(selector), args...);
}
}  // namespace

UIViewController::UIViewController(std::optional<std::string_view> nibName, const Foundation::NSObjectRef& bundle)
    : NSObject(Foundation::AllocOnlyFlag)
{
    static Selector sel = Sel("initWithNibName:bundle:");
    // A missing name is sent as nil. The Retained keeps the new string alive until the initialiser
    // has copied what it needs.
    internal::Retained name = nibName ? internal::NewString(*nibName) : internal::Retained{};
    SetHandle(SendMessage<Handle>(sel, name.Get(), bundle ? bundle->GetHandle() : Handle{}));
}

UIViewController::~UIViewController() = default;

UIViewRef UIViewController::View()
{
    // Goes through the view selector, so reading the view loads it on first use.
    return GetWrapper<UIView>(SendMessage<Handle>(internal::ViewSel()), "UIView");
}

bool UIViewController::IsViewLoaded() const
{
    static Selector sel = Sel("isViewLoaded");
    return Send<bool>(GetHandle(), sel);
}

// The base forms of these wrappers run the native implementations: unloading an off-window view,
// or doing nothing for the callbacks.
void UIViewController::DidReceiveMemoryWarning() { SendToPlatform(GetHandle(), "didReceiveMemoryWarning"); }

void UIViewController::ViewWillAppear(bool animated)
{
    SendToPlatform(GetHandle(), "viewWillAppear:", animated);
}

void UIViewController::ViewDidUnload() { SendToPlatform(GetHandle(), "viewDidUnload"); }

void UIViewController::ViewDidLoad() { SendToPlatform(GetHandle(), "viewDidLoad"); }

void UIViewController::SetModalTransitionStyle(int style)
{
    static Selector sel = Sel("setModalTransitionStyle:");
    SendMessage<void>(sel, style);
}

int UIViewController::ModalTransitionStyle() const
{
    static Selector sel = Sel("modalTransitionStyle");
    return Send<int>(GetHandle(), sel);
}

void UIViewController::PresentModalViewController(const std::shared_ptr<UIViewController>& controller, bool animated)
{
    static Selector sel = Sel("presentModalViewController:animated:");
    // A null wrapper is sent as nil, which the native method rejects by throwing.
    SendMessage<void>(sel, controller ? controller->GetHandle() : Handle{}, animated);
}

void UIViewController::DismissModalViewControllerAnimated(bool animated)
{
    static Selector sel = Sel("dismissModalViewControllerAnimated:");
    // On a controller that presents nothing, the request is forwarded to the controller that
    // presents it.
    SendMessage<void>(sel, animated);
}

std::shared_ptr<UIViewController> UIViewController::ModalViewController() const
{
    static Selector sel = Sel("modalViewController");
    return GetWrapper<UIViewController>(Send<Handle>(GetHandle(), sel), "UIViewController");
}

}  // namespace UIKit
