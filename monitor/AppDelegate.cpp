// The application delegate.
#include "monitor/AppDelegate.h"

#include "monitor/AccountDocument.h"
#include "monitor/Outlets.h"
#include "monitor/Required.h"
#include "platform/foundation/NSDate.h"
#include "platform/json/JsonReader.h"
#include "platform/net/HttpClient.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UILocalNotification.h"
#include "platform/uikit/UIScreen.h"

namespace PoolMonitor {

using ObjCRuntime::New;

AppDelegate::AppDelegate(Foundation::Handle handle) : NSObject(handle) {}

AppDelegate::~AppDelegate() = default;

bool AppDelegate::ApplicationDidFinishLaunching(const Foundation::NSObjectRef&, const Foundation::NSObjectRef&)
{
    // This only creates the controller; its view is not loaded until the first call to View()
    // below.
    mainViewController_ = New<MainViewController>(MainNibName, nullptr);
    // The first read loads the view: viewDidLoad builds the banner and runs the first refresh.
    UIKit::UIViewRef view = mainViewController_->View();
    // The view gets the screen's application frame before it goes into the window.
    view->SetFrame(UIKit::UIScreen::MainScreen()->ApplicationFrame());
    // The window comes from the "window" outlet that the main interface file connects; Required is
    // given the outlet's name.
    UIKit::UIWindowRef mainWindow = Required(window(), "window");
    mainWindow->AddSubview(mainViewController_->View());
    mainWindow->MakeKeyAndVisible();
    return true;
}

// Becoming active again changes nothing: the figures stay those of the last refresh.
void AppDelegate::ApplicationDidBecomeActive(const Foundation::NSObjectRef&) {}

void AppDelegate::ScheduleNotification(std::string_view alertBody, std::string_view alertAction, std::int32_t badgeNumber)
{
    auto notification = New<UIKit::UILocalNotification>();
    // The notification fires five seconds after this call, with its date taken in the default time
    // zone.
    notification->SetFireDate(Foundation::NSDate::Now()->AddingSeconds(5.0));
    notification->SetTimeZone(Foundation::NSTimeZone::DefaultTimeZone());
    notification->SetAlertBody(alertBody);
    notification->SetAlertAction(alertAction);
    notification->SetApplicationIconBadgeNumber(badgeNumber);
    notification->SetSoundName(UIKit::UILocalNotification::DefaultSoundName());
    // The shared application takes the notification and queues it; the object built here only
    // describes it.
    UIKit::UIApplication::SharedApplication()->ScheduleLocalNotification(notification);
}

AccountStats AppDelegate::DownloadStats(const std::string& apiKey)
{
    // Each call makes its own client, and the body is moved into the parser, so nothing is kept
    // from one call to the next.
    Platform::Net::HttpClient client;
    std::string body = client.GetText(StatsUrl(apiKey));
    Platform::Json::Document document = ParseAccountDocument(std::move(body));
    AccountStats record;
    // If the parse or the reading fails, the exception leaves before the return, so a partly
    // filled record never reaches the caller.
    ReadAccountStats(document, record);
    return record;
}

// Both accessors go through the outlet named "window", the object variable that AppDelegateEntry
// declares, with windowRef_ passed alongside.
UIKit::UIWindowRef AppDelegate::window() { return GetOutlet(*this, "window", "UIWindow", windowRef_); }
void AppDelegate::setWindow(const UIKit::UIWindowRef& value) { SetOutlet(*this, "window", windowRef_, value); }

}  // namespace PoolMonitor
