// The application's registration table, read back from the runtime: the ad library's entries
// are skipped, every application class gets exactly its own variables and methods.
#include "adbinding/NativeNames.h"
#include "monitor/Application.h"
#include "platform/objc/Registration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

using namespace ObjCRuntime;

// Keeps the runtime's order, so comparing vectors checks the order of instance variables as well
// as their names and type encodings.
std::vector<std::string> IvarNames(ClassHandle cls)
{
    std::vector<std::string> names;
    for (const auto& i : CopyIvarList(cls)) names.push_back(i.name + " " + i.encoding);
    return names;
}

// Returns a set, so method order is ignored and only the selector-and-encoding pairs are compared.
std::set<std::string> Methods(ClassHandle cls)
{
    std::set<std::string> names;
    for (const auto& m : CopyMethodList(cls)) names.insert(m.selector + " " + m.encoding);
    return names;
}

TEST(ApplicationRegistration, TableHoldsEightEntriesInItsOrder)
{
    std::vector<std::string> names;
    for (const ClassSpec& entry : PoolMonitor::ApplicationRegistrationTable()) names.push_back(entry.name);
    using namespace Plessa::NativeNames;
    // The three ad-library names come from NativeNames, so this expectation follows that header.
    // The other five are literal class names, checked in table order.
    EXPECT_EQ(names, (std::vector<std::string>{std::string(RequestClass), "AppDelegate", std::string(RequestErrorClass),
                                                "MainViewController", "FlipsideView", std::string(BannerClass),
                                                "MainView", "FlipsideViewController"}));
}

TEST(ApplicationRegistration, EachClassGetsExactlyItsOwnVariablesAndMethods)
{
    // The ad library's classes as the library made them, before the application registers.
    std::map<std::string, std::set<std::string>> libraryMethods;
    // The snapshot is taken before registration, so any method the registration adds to or removes
    // from these classes shows up below.
    for (std::string_view name : {Plessa::NativeNames::RequestClass, Plessa::NativeNames::RequestErrorClass,
                                  Plessa::NativeNames::BannerClass})
        libraryMethods[std::string(name)] = Methods(GetClass(std::string(name).c_str()));

    // Calling twice means every expectation below must also hold after a repeat registration.
    PoolMonitor::RegisterApplicationClasses();
    PoolMonitor::RegisterApplicationClasses();  // a second call changes nothing

    for (const auto& [name, methods] : libraryMethods) {
        EXPECT_EQ(Methods(GetClass(name.c_str())), methods) << name << " is left as the library made it";
        // Ad-library classes must not carry the bridge variable that every application class gets.
        EXPECT_FALSE(HasInstanceVariable(GetClass(name.c_str()), BridgeVariableName)) << name;
    }

    const std::string bridge = std::string(BridgeVariableName) + " q";  // a 64-bit long, as the encoding rule says
    struct Case {
        const char* name;
        const char* superclass;
        std::vector<std::string> ivars;
        std::set<std::string> methods;
    };
    // Each case lists the superclass, the instance variables in runtime order with the bridge
    // variable first, and the exact method set. Only the five application classes are listed,
    // because the ad classes were checked above.
    const Case cases[] = {
        {"AppDelegate", "NSObject", {bridge, "window @"},
         {"release v@:", "retain @@:", "init @@:", "application:didFinishLaunchingWithOptions: B@:@@",
          "applicationDidBecomeActive: v@:@"}},
        {"MainViewController", "UIViewController",
         {bridge, "view @", "lblTotalRate @", "lblMinersRunning @", "lblMinersIdle @", "wvwStats @", "segStatsChooser @"},
         {"release v@:", "retain @@:", "viewDidLoad v@:", "showInfo v@:", "didReceiveMemoryWarning v@:",
          "viewDidUnload v@:", "changeStatsBox: v@:@", "visitPoolSite: v@:@", "refreshNow: v@:@"}},
        {"FlipsideView", "UIView", {bridge}, {"release v@:", "retain @@:", "drawRect: v@:{RectangleF=ffff}"}},
        {"MainView", "UIView", {bridge}, {"release v@:", "retain @@:", "drawRect: v@:{RectangleF=ffff}"}},
        {"FlipsideViewController", "UIViewController",
         {bridge, "view @", "txtApiKey @", "lblCheckInterval @", "tglPayoutNotifications @",
          "tglDowntimeNotifications @", "sldInterval @"},
         {"release v@:", "retain @@:", "viewDidLoad v@:", "didReceiveMemoryWarning v@:", "viewDidUnload v@:",
          "onSlide: v@:@", "pasteKey: v@:@", "toggleButton: v@:@", "done v@:", "viewWillAppear: v@:B"}},
    };
    for (const Case& c : cases) {
        ClassHandle cls = GetClass(c.name);
        ASSERT_NE(cls, nullptr) << c.name;
        // ClassName of the superclass must match exactly, so registering under a different parent
        // fails here.
        EXPECT_EQ(ClassName(Superclass(cls)), c.superclass) << c.name;
        EXPECT_EQ(IvarNames(cls), c.ivars) << c.name;
        EXPECT_EQ(Methods(cls), c.methods) << c.name;
        // An empty method list on the metaclass means nothing was registered as a class method.
        EXPECT_TRUE(Methods(MetaclassOf(cls)).empty()) << c.name << " has instance methods only";
        // Every instance variable's offset must be a multiple of the pointer size.
        for (const auto& ivar : CopyIvarList(cls)) EXPECT_EQ(ivar.offset % sizeof(void*), 0) << c.name << " " << ivar.name;
    }
}

}  // namespace
