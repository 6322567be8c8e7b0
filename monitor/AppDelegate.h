// The application's delegate: at launch it creates the main screen and shows the window.
#pragma once

#include "monitor/AccountStats.h"
#include "monitor/MainViewController.h"
#include "platform/uikit/UIWindow.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace PoolMonitor {

class AppDelegate : public Foundation::NSObject {
public:
    // The main interface file creates the delegate natively; its init binds this wrapper.
    explicit AppDelegate(Foundation::Handle handle);
    ~AppDelegate() override;

    // application:didFinishLaunchingWithOptions:
    bool ApplicationDidFinishLaunching(const Foundation::NSObjectRef& application, const Foundation::NSObjectRef& options);
    // applicationDidBecomeActive:
    void ApplicationDidBecomeActive(const Foundation::NSObjectRef& application);

    // Schedules a local notification 5 seconds ahead; nothing in the application calls it.
    static void ScheduleNotification(std::string_view alertBody, std::string_view alertAction, std::int32_t badgeNumber);
    // Downloads and reads the account document into a record of its own, letting every
    // failure out; nothing in the application calls it.
    static AccountStats DownloadStats(const std::string& apiKey);

    // Outlet accessors.
    UIKit::UIWindowRef window();
    void setWindow(const UIKit::UIWindowRef& value);

    const std::shared_ptr<MainViewController>& GetMainViewController() const { return mainViewController_; }

private:
    std::shared_ptr<MainViewController> mainViewController_;
    UIKit::UIWindowRef windowRef_;
};

}  // namespace PoolMonitor
