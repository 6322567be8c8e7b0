// UIApplication and UIApplicationMain: the shared application, its delegate, the key window,
// the alert stack, scheduled notifications, openURL: through the device, and the run loop.
#include "platform/uikit/UIApplication.h"

#include "platform/foundation/AutoreleasePool.h"
#include "platform/uikit/NativeClasses.h"
#include "platform/uikit/NibLoader.h"
#include "platform/uikit/Platform.h"
#include "platform/uikit/UIThread.h"
#include "platform/uikit/internal/Application.h"
#include "platform/uikit/internal/ClassSpecs.h"
#include "platform/uikit/internal/DeviceConfig.h"
#include "platform/uikit/internal/PropertyList.h"
#include "platform/uikit/internal/Text.h"

namespace UIKit {

using namespace ObjCRuntime;

namespace internal {
namespace {

// Joined to the main bundle's directory by Launch, which reads this property list on every launch.
constexpr const char* InfoPlistName = "Info.plist";
// When this key is missing, no interface file is loaded. When it is present, its value must be
// non-empty text, or Launch throws.
constexpr const char* MainNibFileKey = "NSMainNibFile";
constexpr const char* LaunchedSelector = "application:didFinishLaunchingWithOptions:";
constexpr const char* BecameActiveSelector = "applicationDidBecomeActive:";

// The single slot for the current application handle. It holds the one reference that alloc/init
// answered in MakeApplication, and ForgetApplication gives that reference back, so the slot must
// not simply be overwritten while it is set.
Handle& Shared()
{
    static Handle shared = nullptr;  // one reference, the stand-in's
    return shared;
}

// Allocates and initialises an instance of cls. Init below runs unless a subclass overrides it, so
// this throws when an application already exists. A nil answer from init throws before the slot is
// touched; otherwise the slot is set before returning.
Handle MakeApplication(ClassHandle cls)
{
    static Selector allocSel = Sel("alloc");
    static Selector initSel = Sel("init");
    Handle app = Send<Handle>(Send<Handle>(cls, allocSel), initSel);
    if (!app)
        throw Platform::PlatformError(Platform::ErrorKind::Runtime, "the application's initialiser answered nil");
    Shared() = app;
    return app;
}

// As on the phone there is one application; a second one is refused.
Handle Init(Handle self, Selector)
{
    // Checked before the superclass's init runs, so a refused instance is not initialised any
    // further.
    if (Shared())
        throw Platform::PlatformError(Platform::ErrorKind::Runtime,
                                      "there is an application already: use +[UIApplication sharedApplication]");
    static Selector initSel = Sel("init");
    return SendToSuperclassOf<Handle>(UIApplicationClassName, self, initSel);
}

// Class method that makes a plain application on first use instead of answering nil.
Handle SharedApplicationImp(Handle, Selector) { return SharedApplicationMakingOne(); }

Handle Delegate(Handle self, Selector) { return StateOf<ApplicationState>(self).delegate.Get(); }

void SetDelegate(Handle self, Selector, Handle delegate)
{
    // The state keeps its own reference to the delegate, replacing the one it held before.
    StateOf<ApplicationState>(self).delegate = Retained::Retain(delegate);
}

bool OpenUrl(Handle, Selector, Handle url)
{
    // A nil URL answers false before the kind check, so only a non-nil argument has to be an
    // NSURL.
    if (!url) return false;
    RequireKind(url, "NSURL", "openURL:");
    static Selector absoluteSel = Sel("absoluteString");
    // When the absolute string gives no text, an empty string is still handed to the device's
    // openUrl service, whose answer is returned.
    std::string text = TextOf(Send<Handle>(url, absoluteSel), "-[NSURL absoluteString]").value_or("");
    return Services().openUrl(text);
}

// Simplified: the phone copies the notification and delivers it at its fire date; here it
// is only kept.
void ScheduleLocalNotification(Handle self, Selector, Handle notification)
{
    // Nil throws, and anything other than a UILocalNotification is rejected. Each accepted
    // notification is retained and appended, so scheduling the same one twice keeps two entries.
    if (!notification) throw Platform::ArgumentNullError("notification");
    RequireKind(notification, "UILocalNotification", "scheduleLocalNotification:");
    StateOf<ApplicationState>(self).notifications.push_back(Retained::Retain(notification));
}

// Sends an optional one-argument delegate message with the application as its argument, only when
// the delegate responds to it.
void TellDelegate(Handle app, const char* selector)
{
    Handle delegate = StateOf<ApplicationState>(app).delegate.Get();
    Selector sel = Sel(selector);
    if (RespondsTo(delegate, sel)) Send<void>(delegate, sel, app);
}

// Runs as the first event of UIApplicationMain. It loads the main interface file, then creates the
// named delegate class if one is given, which replaces any delegate set so far. It then sends the
// launched message and then the became-active message, in that order.
void Launch(Handle app, const char* delegateClassName)
{
    std::filesystem::path infoPath = Device::MainBundlePath() / InfoPlistName;
    PlistValue::Dictionary info = ReadPropertyListFile(infoPath);
    if (auto it = info.find(MainNibFileKey); it != info.end()) {
        const std::string* name = it->second.AsText();
        if (!name || name->empty())
            throw Platform::PlatformError(Platform::ErrorKind::Runtime, "property list " + infoPath.string() + ": " +
                                                                            MainNibFileKey + " must name an interface file");
        Nib::Load(*name, app);
    }
    if (delegateClassName) {
        ClassHandle cls = GetClass(delegateClassName);
        if (!cls)
            throw Platform::PlatformError(Platform::ErrorKind::Runtime,
                                          std::string("UIApplicationMain: unknown delegate class ") + delegateClassName);
        static Selector allocSel = Sel("alloc");
        static Selector initSel = Sel("init");
        // Adopt rather than Retain: alloc/init already answered one reference, and the state now
        // holds it.
        Retained delegate = Retained::Adopt(Send<Handle>(Send<Handle>(cls, allocSel), initSel));
        StateOf<ApplicationState>(app).delegate = delegate;
    }
    Handle delegate = StateOf<ApplicationState>(app).delegate.Get();
    static Selector launchedSel = Sel(LaunchedSelector);
    // The launched message gets nil launch options, and its bool answer is ignored.
    if (RespondsTo(delegate, launchedSel)) Send<bool>(delegate, launchedSel, app, Handle{});
    TellDelegate(app, BecameActiveSelector);
}

}  // namespace

// Answers the current application, or nil, without creating one.
Handle SharedApplication() { return Shared(); }

Handle SharedApplicationMakingOne()
{
    // Simplified: before UIApplicationMain the phone answers nil; here code and tests that
    // run without a launch get a plain application.
    if (!Shared()) {
        // Native classes are set up first so that the class lookup below finds UIApplication.
        EnsureNativeClasses();
        MakeApplication(GetClass(UIApplicationClassName));
    }
    return Shared();
}

ApplicationState& SharedApplicationState() { return StateOf<ApplicationState>(SharedApplicationMakingOne()); }

// A second launch in one process throws. An application made earlier through sharedApplication is
// reused when its class matches; otherwise it is forgotten and replaced. For example, a test that
// called sharedApplication (a plain UIApplication) and then UIApplicationMain with a subclass gets
// a fresh subclass instance.
Handle LaunchApplication(ClassHandle cls)
{
    if (Handle existing = Shared()) {
        if (StateOf<ApplicationState>(existing).launched)
            throw Platform::PlatformError(Platform::ErrorKind::Runtime,
                                          "UIApplicationMain runs once per process (Device::ResetForTesting between launches)");
        if (ClassOf(existing) != cls) ForgetApplication();
    }
    Handle app = Shared() ? Shared() : MakeApplication(cls);
    // Once this is set, a later call throws until ForgetApplication empties the slot and a new
    // application is made.
    StateOf<ApplicationState>(app).launched = true;
    return app;
}

void ForgetApplication()
{
    Handle app = Shared();
    if (!app) return;
    // PeekState rather than StateOf, so an application without state is released without its state
    // being touched.
    if (ApplicationState* state = PeekState<ApplicationState>(app)) {
        // Moved out first: whatever the releases end must not find them in the state.
        std::vector<Retained> alerts = std::move(state->alerts);
        std::vector<Retained> notifications = std::move(state->notifications);
        Retained window = std::move(state->keyWindow);
        Retained delegate = std::move(state->delegate);
        alerts.clear();
        notifications.clear();
        window.Clear();
        delegate.Clear();
    }
    // Emptied before the reference is given back, so anything the final release runs finds no
    // current application.
    Shared() = nullptr;
    Retained::Adopt(app).Clear();
}

// Makes a plain application when none exists yet, then forwards to TellDelegate.
void NotifyDelegate(const char* selector) { TellDelegate(SharedApplicationMakingOne(), selector); }

ClassSpec UIApplicationClass()
{
    // A UIResponder subclass carrying ApplicationState; sharedApplication is its one class method.
    return {UIApplicationClassName,
            "UIResponder",
            {StateVariable<ApplicationState>()},
            {
                DeallocMethod<ApplicationState>(),
                InstanceMethod<&Init>("init"),
                ClassMethod<&SharedApplicationImp>("sharedApplication"),
                InstanceMethod<&Delegate>("delegate"),
                InstanceMethod<&SetDelegate>("setDelegate:"),
                InstanceMethod<&OpenUrl>("openURL:"),
                InstanceMethod<&ScheduleLocalNotification>("scheduleLocalNotification:"),
            }};
}

}  // namespace internal

namespace {
const struct Registrar {
    // Runs at static initialisation and ties this runtime class name to the UIApplication wrapper
    // type.
    Registrar() { ClassMap::Add<UIApplication>(internal::UIApplicationClassName); }
} registrar;
}  // namespace

UIApplication::~UIApplication() = default;

std::shared_ptr<UIApplication> UIApplication::SharedApplication()
{
    // Goes through the runtime's sharedApplication message, so before UIApplicationMain it makes a
    // plain application.
    EnsureNativeClasses();
    static Selector sel = Sel("sharedApplication");
    return GetWrapper<UIApplication>(Send<Handle>(GetClass(internal::UIApplicationClassName), sel), "UIApplication");
}

Foundation::NSObjectRef UIApplication::Delegate() const
{
    static Selector sel = Sel("delegate");
    return ObjectBridge::Lookup(Send<Handle>(GetHandle(), sel));
}

bool UIApplication::OpenUrl(const Foundation::NSURLRef& url)
{
    static Selector sel = Sel("openURL:");
    // A null URL is sent as nil, which the runtime method answers with false.
    return SendMessage<bool>(sel, url ? url->GetHandle() : Handle{});
}

void UIApplication::ScheduleLocalNotification(const UILocalNotificationRef& notification)
{
    static Selector sel = Sel("scheduleLocalNotification:");
    // A null notification is sent as nil, which the runtime method rejects with ArgumentNullError.
    SendMessage<void>(sel, notification ? notification->GetHandle() : Handle{});
}

int UIApplicationMain(int, char**, const char* principalClassName, const char* delegateClassName)
{
    UIThread::Record();
    EnsureNativeClasses();
    const char* className = principalClassName ? principalClassName : internal::UIApplicationClassName;
    ClassHandle cls = GetClass(className);
    // The principal class must be known to the runtime and pass IsSubclassOf against
    // UIApplication; otherwise this throws before anything is created.
    if (!cls || !IsSubclassOf(cls, GetClass(internal::UIApplicationClassName)))
        throw Platform::PlatformError(Platform::ErrorKind::Runtime,
                                      std::string("UIApplicationMain: ") + className +
                                          " is no application class the runtime knows");
    Handle app = nullptr;
    {
        // The pool drains when this block ends, so objects autoreleased while the application is
        // created are freed before the first event runs.
        Foundation::AutoreleasePool pool;
        app = internal::LaunchApplication(cls);
    }
    // Launch runs as an event through Device::RunEvent, like every later event. The loop ends when
    // NextEvent gives no event, and the function then answers 0.
    Device::RunEvent([&] { internal::Launch(app, delegateClassName); });
    while (std::optional<Device::Event> event = internal::NextEvent()) Device::RunEvent(*event);
    return 0;
}

}  // namespace UIKit
