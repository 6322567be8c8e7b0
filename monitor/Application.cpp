// The entry point and the registration of the application's classes with the runtime.
#include "monitor/Application.h"

#include "adbinding/Plessa.h"
#include "monitor/AppDelegate.h"
#include "monitor/FlipsideView.h"
#include "monitor/FlipsideViewController.h"
#include "monitor/MainView.h"
#include "monitor/MainViewController.h"
#include "platform/objc/BridgeEntries.h"
#include "platform/uikit/UIApplication.h"

#include <mutex>

namespace PoolMonitor {
namespace {

using namespace ObjCRuntime;
using ObjCRuntime::Entries::BoolObjectObject;
using ObjCRuntime::Entries::Void;
using ObjCRuntime::Entries::VoidBool;
using ObjCRuntime::Entries::VoidObject;
using ObjCRuntime::Entries::VoidRectangle;

ClassSpec AppDelegateEntry()
{
    using T = AppDelegate;
    // Each entry gives the class name, its native superclass, its instance variables and its
    // methods. BridgeVariable comes first, then one object variable for each outlet, named as the
    // accessors look it up. "init" is bound so that the delegate the main interface file creates
    // natively gets its wrapper.
    return {"AppDelegate", "NSObject",
            {BridgeVariable(), ObjectVariable("window")},
            {ReleaseMethod(), RetainMethod(),
             InstanceMethod<&Entries::Init<T>>("init"),
             InstanceMethod<&BoolObjectObject<T, &T::ApplicationDidFinishLaunching>>("application:didFinishLaunchingWithOptions:"),
             InstanceMethod<&VoidObject<T, &T::ApplicationDidBecomeActive>>("applicationDidBecomeActive:")}};
}

ClassSpec MainViewControllerEntry()
{
    using T = MainViewController;
    // A selector ending in a colon is bound through VoidObject and passes its one argument, the
    // sender; one without a colon goes through Void. Each string must match the native message
    // exactly, colon included.
    return {"MainViewController", "UIViewController",
            {BridgeVariable(), ObjectVariable("view"), ObjectVariable("lblTotalRate"), ObjectVariable("lblMinersRunning"),
             ObjectVariable("lblMinersIdle"), ObjectVariable("wvwStats"), ObjectVariable("segStatsChooser")},
            {ReleaseMethod(), RetainMethod(),
             InstanceMethod<&Void<T, &T::ViewDidLoad>>("viewDidLoad"),
             InstanceMethod<&Void<T, &T::ShowInfo>>("showInfo"),
             InstanceMethod<&Void<T, &T::DidReceiveMemoryWarning>>("didReceiveMemoryWarning"),
             InstanceMethod<&Void<T, &T::ViewDidUnload>>("viewDidUnload"),
             InstanceMethod<&VoidObject<T, &T::ChangeStatsBox>>("changeStatsBox:"),
             InstanceMethod<&VoidObject<T, &T::VisitPoolSite>>("visitPoolSite:"),
             InstanceMethod<&VoidObject<T, &T::RefreshNow>>("refreshNow:")}};
}

// Both view classes have the same shape: only drawRect: is forwarded, to the wrapper's DrawRect,
// so one template serves FlipsideView and MainView.
template <class T>
ClassSpec ViewEntry(const char* name)
{
    return {name, "UIView",
            {BridgeVariable()},
            {ReleaseMethod(), RetainMethod(),
             InstanceMethod<&VoidRectangle<T, &T::DrawRect>>("drawRect:")}};
}

ClassSpec FlipsideViewControllerEntry()
{
    using T = FlipsideViewController;
    // viewWillAppear: carries one boolean argument (the animated flag), so it is bound through
    // VoidBool rather than Void.
    return {"FlipsideViewController", "UIViewController",
            {BridgeVariable(), ObjectVariable("view"), ObjectVariable("txtApiKey"), ObjectVariable("lblCheckInterval"),
             ObjectVariable("tglPayoutNotifications"), ObjectVariable("tglDowntimeNotifications"),
             ObjectVariable("sldInterval")},
            {ReleaseMethod(), RetainMethod(),
             InstanceMethod<&Void<T, &T::ViewDidLoad>>("viewDidLoad"),
             InstanceMethod<&Void<T, &T::DidReceiveMemoryWarning>>("didReceiveMemoryWarning"),
             InstanceMethod<&Void<T, &T::ViewDidUnload>>("viewDidUnload"),
             InstanceMethod<&VoidObject<T, &T::OnSlide>>("onSlide:"),
             InstanceMethod<&VoidObject<T, &T::PasteKey>>("pasteKey:"),
             InstanceMethod<&VoidObject<T, &T::ToggleButton>>("toggleButton:"),
             InstanceMethod<&Void<T, &T::Done>>("done"),
             InstanceMethod<&VoidBool<T, &T::ViewWillAppear>>("viewWillAppear:")}};
}

}  // namespace

std::vector<ClassSpec> ApplicationRegistrationTable()
{
    // The three ad entries are taken by index in the order the comment gives; at() throws
    // std::out_of_range if fewer than three come back.
    std::vector<ClassSpec> ads = Plessa::RegistrationEntries();  // request, request error, banner view
    // RegisterClasses receives the entries in exactly this order, with the ad entries interleaved
    // among the application's own.
    return {ads.at(0),
            AppDelegateEntry(),
            ads.at(1),
            MainViewControllerEntry(),
            ViewEntry<FlipsideView>("FlipsideView"),
            ads.at(2),
            ViewEntry<MainView>("MainView"),
            FlipsideViewControllerEntry()};
}

void RegisterApplicationClasses()
{
    // call_once runs the registration once per process. A later call, or a call from another
    // thread, waits until the first has finished and then returns.
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterClasses(ApplicationRegistrationTable());
        // Each wrapper type is mapped under the same name its ClassSpec registered natively, so
        // the two lists must be kept in step.
        ClassMap::Add<AppDelegate>("AppDelegate");
        ClassMap::Add<MainViewController>("MainViewController");
        ClassMap::Add<FlipsideView>("FlipsideView");
        ClassMap::Add<MainView>("MainView");
        ClassMap::Add<FlipsideViewController>("FlipsideViewController");
    });
}

void Application::Main(const std::vector<std::string>& arguments)
{
    // UIApplicationMain takes a C-style argv that ends in a null pointer. The pointers borrow the
    // buffers of the caller's strings, which stay alive for the whole call.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // With no principal class and no delegate class named, UIKit uses UIApplication and takes the
    // delegate from the main interface file.
    UIKit::UIApplicationMain(static_cast<int>(arguments.size()), argv.data(), nullptr, nullptr);
}

}  // namespace PoolMonitor
