// The main screen controller: its view's life, the banner, and the flip to the settings screen.
#include "monitor/MainViewController.h"

#include "adbinding/AdRequest.h"
#include "monitor/Outlets.h"
#include "monitor/Required.h"
#include "platform/base/Console.h"

namespace PoolMonitor {

using Foundation::NSObjectRef;
using ObjCRuntime::New;

// Builds the controller from a nib name and a bundle. The banner and the statistics are set up
// later, in ViewDidLoad.
MainViewController::MainViewController(std::optional<std::string_view> nibName, const NSObjectRef& bundle)
    : UIViewController(nibName, bundle)
{
}

MainViewController::MainViewController(Foundation::Handle handle) : UIViewController(handle) {}

MainViewController::~MainViewController() = default;

void MainViewController::ViewDidLoad()
{
    // The record is emptied before anything is loaded. A refresh that fails before reading a new
    // record therefore finds no earlier view's data.
    currentStats_ = AccountStats{};
    UIViewController::ViewDidLoad();

    // The banner is created here, not in a constructor, so it exists only once the view has loaded
    // and can be added to it.
    adBanner_ = New<Plessa::AdBannerView>();
    // The frame is 320 by 50 points at the view's top-left corner.
    adBanner_->SetFrame({0, 0, 320, 50});
    adBanner_->SetUnitIdentifier(BannerUnitId);
    // The ad library is given this controller, as its base type, to host what the banner presents.
    adBanner_->SetHostController(std::static_pointer_cast<UIKit::UIViewController>(shared_from_this()));
    Required(View(), "view")->AddSubview(adBanner_);
    Platform::Console::WriteLine(AdLogBefore);
    // The two log lines bracket the request. The second shows that LoadAd returned, not that an ad
    // arrived.
    adBanner_->LoadAd(Plessa::AdRequest::CreateDefault());
    Platform::Console::WriteLine(AdLogAfter);

    // The statistics are loaded last. The banner is already in place even when the refresh ends on
    // the error page.
    ReloadStats();
}

void MainViewController::DidReceiveMemoryWarning()
{
    UIViewController::DidReceiveMemoryWarning();
    // The download buffer is kept only to spare the next refresh its page faults.
    std::string().swap(body_);
}

// The fields, the outlets and the banner stay as they are while the view is unloaded.
void MainViewController::ViewDidUnload() {}

void MainViewController::ShowInfo()
{
    // The settings screen loads from its own nib. The null bundle is handed on as it stands.
    auto settings = New<FlipsideViewController>(FlipsideNibName, nullptr);
    // A weak reference is captured because the settings controller owns its handler list. If this
    // controller is gone when Finished fires, the lambda does nothing.
    std::weak_ptr<MainViewController> self = std::static_pointer_cast<MainViewController>(shared_from_this());
    settings->SubscribeFinished([self](const NSObjectRef& sender, const EventArgs& args) {
        if (auto controller = self.lock()) controller->OnSettingsFinished(sender, args);
    });
    // The horizontal flip is set before presenting, so the presentation itself uses it.
    settings->SetModalTransitionStyle(UIKit::ModalTransitionStyleFlipHorizontal);
    PresentModalViewController(settings, true);
}

void MainViewController::OnSettingsFinished(const NSObjectRef&, const EventArgs&)
{
    // Called through the lambda subscribed in ShowInfo when Done succeeds. It dismisses the
    // presented settings screen with animation.
    DismissModalViewControllerAnimated(true);
}

std::shared_ptr<MainView> MainViewController::view() { return GetOutlet(*this, "view", "MainView", viewRef_); }
void MainViewController::setView(const std::shared_ptr<MainView>& value) { SetOutlet(*this, "view", viewRef_, value); }

UIKit::UILabelRef MainViewController::lblTotalRate()
{
    return GetOutlet(*this, "lblTotalRate", "UILabel", lblTotalRateRef_);
}
void MainViewController::setLblTotalRate(const UIKit::UILabelRef& value)
{
    SetOutlet(*this, "lblTotalRate", lblTotalRateRef_, value);
}

UIKit::UILabelRef MainViewController::lblMinersRunning()
{
    return GetOutlet(*this, "lblMinersRunning", "UILabel", lblMinersRunningRef_);
}
void MainViewController::setLblMinersRunning(const UIKit::UILabelRef& value)
{
    SetOutlet(*this, "lblMinersRunning", lblMinersRunningRef_, value);
}

UIKit::UILabelRef MainViewController::lblMinersIdle()
{
    return GetOutlet(*this, "lblMinersIdle", "UILabel", lblMinersIdleRef_);
}
void MainViewController::setLblMinersIdle(const UIKit::UILabelRef& value)
{
    SetOutlet(*this, "lblMinersIdle", lblMinersIdleRef_, value);
}

UIKit::UIWebViewRef MainViewController::wvwStats() { return GetOutlet(*this, "wvwStats", "UIWebView", wvwStatsRef_); }
void MainViewController::setWvwStats(const UIKit::UIWebViewRef& value) { SetOutlet(*this, "wvwStats", wvwStatsRef_, value); }

UIKit::UISegmentedControlRef MainViewController::segStatsChooser()
{
    return GetOutlet(*this, "segStatsChooser", "UISegmentedControl", segStatsChooserRef_);
}
void MainViewController::setSegStatsChooser(const UIKit::UISegmentedControlRef& value)
{
    SetOutlet(*this, "segStatsChooser", segStatsChooserRef_, value);
}

}  // namespace PoolMonitor
