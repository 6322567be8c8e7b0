// The main screen: the account's rate and miner counts, the statistics pages in a web view,
// the ad banner at the top, and the flip to the settings screen.
#pragma once

#include "adbinding/AdBannerView.h"
#include "monitor/AccountStats.h"
#include "monitor/FlipsideViewController.h"
#include "monitor/MainView.h"
#include "platform/foundation/TextBridge.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UISegmentedControl.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWebView.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace PoolMonitor {

inline constexpr std::string_view MainNibName = "MainView";
inline constexpr std::string_view BannerUnitId = "pls-unit-000042";
inline constexpr std::string_view AdLogBefore = "Ad request.";
inline constexpr std::string_view AdLogAfter = "Ad sent.";
inline constexpr std::string_view FetchFailedAlertMessage =
    "The statistics could not be loaded. Check the connection.";
inline constexpr std::string_view FetchFailedAlertTitle = "Error";
inline constexpr std::string_view AlertButtonTitle = "OK";
inline constexpr std::string_view LoadFailedLogLine = "Stats were not read";

class MainViewController : public UIKit::UIViewController {
public:
    MainViewController(std::optional<std::string_view> nibName, const Foundation::NSObjectRef& bundle);
    explicit MainViewController(Foundation::Handle handle);
    ~MainViewController() override;

    // Overrides, in the platform's slot order.
    void DidReceiveMemoryWarning() override;
    void ViewDidUnload() override;
    void ViewDidLoad() override;

    // Actions; the sender is not read, and showInfo (no colon) carries none.
    void ShowInfo();
    void RefreshNow(const Foundation::NSObjectRef& sender);
    void ChangeStatsBox(const Foundation::NSObjectRef& sender);
    void VisitPoolSite(const Foundation::NSObjectRef& sender);
    // Handler of the settings screen's Finished event.
    void OnSettingsFinished(const Foundation::NSObjectRef& sender, const EventArgs& args);

    // Outlet accessors.
    std::shared_ptr<MainView> view();
    void setView(const std::shared_ptr<MainView>& value);
    UIKit::UILabelRef lblTotalRate();
    void setLblTotalRate(const UIKit::UILabelRef& value);
    UIKit::UILabelRef lblMinersRunning();
    void setLblMinersRunning(const UIKit::UILabelRef& value);
    UIKit::UILabelRef lblMinersIdle();
    void setLblMinersIdle(const UIKit::UILabelRef& value);
    UIKit::UIWebViewRef wvwStats();
    void setWvwStats(const UIKit::UIWebViewRef& value);
    UIKit::UISegmentedControlRef segStatsChooser();
    void setSegStatsChooser(const UIKit::UISegmentedControlRef& value);

    // What the screen holds, for the device and tests to read.
    const AccountStats& CurrentStats() const { return currentStats_; }
    const std::string& WorkersPage() const { return PageText(workersPage_); }
    const std::string& SummaryPage() const { return PageText(summaryPage_); }
    const std::shared_ptr<Plessa::AdBannerView>& AdBanner() const { return adBanner_; }

protected:
    // The refresh and its steps; called only by the class itself (and its tests' subclass).
    void ReloadStats();
    void LoadStats();
    void FetchStats(const std::string& apiKey);
    void ReleaseSmallBody();
    void ShowAlert(std::string_view message, std::string_view title);
    void UpdateLabels();
    void BuildStatsPages();
    void ShowStatsBox();

private:
    static const std::string& PageText(const Foundation::SharedTextRef& page);

    AccountStats currentStats_;
    // The last download's buffer, which the next one reuses when it is large.
    std::string body_;
    // Each built page exists once: the web view's native string and its state share this buffer.
    Foundation::SharedTextRef workersPage_;
    Foundation::SharedTextRef summaryPage_;
    std::shared_ptr<Plessa::AdBannerView> adBanner_;
    std::shared_ptr<MainView> viewRef_;
    UIKit::UILabelRef lblTotalRateRef_;
    UIKit::UILabelRef lblMinersRunningRef_;
    UIKit::UILabelRef lblMinersIdleRef_;
    UIKit::UIWebViewRef wvwStatsRef_;
    UIKit::UISegmentedControlRef segStatsChooserRef_;
};

}  // namespace PoolMonitor
