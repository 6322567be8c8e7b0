// The state of the application object, and of the view controllers it reaches.
#pragma once

#include "platform/uikit/internal/NativeState.h"
#include "platform/uikit/internal/Retained.h"

#include <optional>
#include <string>
#include <vector>

namespace UIKit::internal {

inline constexpr const char* UIApplicationClassName = "UIApplication";
inline constexpr const char* UIViewControllerClassName = "UIViewController";

struct ApplicationState {
    static constexpr const char* ClassName = UIApplicationClassName;
    static constexpr const char* IvarName = "_uiApplicationState";
    Retained delegate;                  // retained: the main interface file's delegate lives for the process
    Retained keyWindow;
    std::vector<Retained> alerts;       // bottom to top
    std::vector<Retained> notifications;
    bool launched = false;              // UIApplicationMain made it
};

struct ViewControllerState {
    static constexpr const char* ClassName = UIViewControllerClassName;
    static constexpr const char* IvarName = "_uiViewControllerState";
    std::optional<std::string> nibName;
    Retained bundle;
    Retained view;
    int modalTransitionStyle = 0;
    Retained modal;              // the controller this one presents
    Handle presenting = nullptr; // not owned: the presenter owns this one while it presents it
    Retained container;          // where the presenter's view stood, while presenting
    std::size_t containerIndex = 0;
};

// The shared application; null until something asks for it.
Handle SharedApplication();
// The shared application, made as a plain UIApplication when none exists yet.
Handle SharedApplicationMakingOne();
ApplicationState& SharedApplicationState();
// Makes the application of that class the shared one (UIApplicationMain).
Handle LaunchApplication(ClassHandle cls);
void ForgetApplication();
// Sends an application-state message (one argument, the application) to the delegate if it has it.
void NotifyDelegate(const char* selector);

// Live view controllers, in creation order (weak; a controller leaves in its dealloc).
std::vector<Handle> LiveViewControllers();
void ForgetViewControllers();

// The alert body of a local notification ("" when none).
std::string AlertBodyOf(Handle notification);

}  // namespace UIKit::internal
