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
    return {"AppDelegate", "NSObject",
            {BridgeVariable(), ObjectVariable("window")},
            {ReleaseMethod(), RetainMethod(),
             {"init", "@@:", false, AsImp<&Entries::Init<T>>()},
             {"application:didFinishLaunchingWithOptions:", "B@:@@", false,
              AsImp<&BoolObjectObject<T, &T::ApplicationDidFinishLaunching>>()},
             {"applicationDidBecomeActive:", "v@:@", false, AsImp<&VoidObject<T, &T::ApplicationDidBecomeActive>>()}}};
}

ClassSpec MainViewControllerEntry()
{
    using T = MainViewController;
    return {"MainViewController", "UIViewController",
            {BridgeVariable(), ObjectVariable("view"), ObjectVariable("lblTotalRate"), ObjectVariable("lblMinersRunning"),
             ObjectVariable("lblMinersIdle"), ObjectVariable("wvwStats"), ObjectVariable("segStatsChooser")},
            {ReleaseMethod(), RetainMethod(),
             {"viewDidLoad", "v@:", false, AsImp<&Void<T, &T::ViewDidLoad>>()},
             {"showInfo", "v@:@", false, AsImp<&VoidObject<T, &T::ShowInfo>>()},
             {"didReceiveMemoryWarning", "v@:", false, AsImp<&Void<T, &T::DidReceiveMemoryWarning>>()},
             {"viewDidUnload", "v@:", false, AsImp<&Void<T, &T::ViewDidUnload>>()},
             {"changeStatsBox:", "v@:@", false, AsImp<&VoidObject<T, &T::ChangeStatsBox>>()},
             {"visitPoolSite:", "v@:@", false, AsImp<&VoidObject<T, &T::VisitPoolSite>>()},
             {"refreshNow:", "v@:@", false, AsImp<&VoidObject<T, &T::RefreshNow>>()}}};
}

template <class T>
ClassSpec ViewEntry(const char* name)
{
    return {name, "UIView",
            {BridgeVariable()},
            {ReleaseMethod(), RetainMethod(),
             {"drawRect:", "v@:{RectangleF=ffff}", false, AsImp<&VoidRectangle<T, &T::DrawRect>>()}}};
}

ClassSpec FlipsideViewControllerEntry()
{
    using T = FlipsideViewController;
    return {"FlipsideViewController", "UIViewController",
            {BridgeVariable(), ObjectVariable("view"), ObjectVariable("txtApiKey"), ObjectVariable("lblCheckInterval"),
             ObjectVariable("tglPayoutNotifications"), ObjectVariable("tglDowntimeNotifications"),
             ObjectVariable("sldInterval")},
            {ReleaseMethod(), RetainMethod(),
             {"viewDidLoad", "v@:", false, AsImp<&Void<T, &T::ViewDidLoad>>()},
             {"didReceiveMemoryWarning", "v@:", false, AsImp<&Void<T, &T::DidReceiveMemoryWarning>>()},
             {"viewDidUnload", "v@:", false, AsImp<&Void<T, &T::ViewDidUnload>>()},
             {"onSlide:", "v@:@", false, AsImp<&VoidObject<T, &T::OnSlide>>()},
             {"pasteKey:", "v@:@", false, AsImp<&VoidObject<T, &T::PasteKey>>()},
             {"toggleButton:", "v@:@", false, AsImp<&VoidObject<T, &T::ToggleButton>>()},
             {"done", "v@:@", false, AsImp<&VoidObject<T, &T::Done>>()},
             {"viewWillAppear:", "v@:B", false, AsImp<&VoidBool<T, &T::ViewWillAppear>>()}}};
}

}  // namespace

std::vector<ClassSpec> ApplicationRegistrationTable()
{
    std::vector<ClassSpec> ads = Plessa::RegistrationEntries();  // request, request error, banner view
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
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterClasses(ApplicationRegistrationTable());
        ClassMap::Add<AppDelegate>("AppDelegate");
        ClassMap::Add<MainViewController>("MainViewController");
        ClassMap::Add<FlipsideView>("FlipsideView");
        ClassMap::Add<MainView>("MainView");
        ClassMap::Add<FlipsideViewController>("FlipsideViewController");
    });
}

void Application::Main(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    UIKit::UIApplicationMain(static_cast<int>(arguments.size()), argv.data(), nullptr, nullptr);
}

}  // namespace PoolMonitor
