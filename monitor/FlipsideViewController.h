// The settings screen: the API key with a paste button, the check interval on a slider with
// its label, and the two notification switches.
#pragma once

#include "monitor/FlipsideView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UISlider.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace PoolMonitor {

inline constexpr std::string_view FlipsideNibName = "FlipsideView";
inline constexpr std::string_view IntervalSuffix = " min.";
inline constexpr std::string_view KeyLoadFailedLogLine = "API key unread";
inline constexpr std::string_view IntervalLoadFailedLogLine = "Interval unread.";
inline constexpr std::string_view SwitchesLoadFailedLogLine = "Switches unread.";
inline constexpr std::string_view KeyStoreFailedLogLine = "The API key could not be stored; it is still in the field.";

// Empty event arguments.
struct EventArgs {};

// The interval label's text of a slider value: the value floored, then IntervalSuffix.
std::string IntervalLabelText(float sliderValue);

class FlipsideViewController : public UIKit::UIViewController {
public:
    using FinishedHandler = std::function<void(const Foundation::NSObjectRef& sender, const EventArgs&)>;
    using SubscriptionId = std::uint64_t;

    FlipsideViewController(std::optional<std::string_view> nibName, const Foundation::NSObjectRef& bundle);
    explicit FlipsideViewController(Foundation::Handle handle);
    ~FlipsideViewController() override;

    // The Finished event. Like everything the controller does, subscribing and unsubscribing
    // run on the UI thread (checked in debug builds), so the list needs no lock.
    SubscriptionId SubscribeFinished(FinishedHandler handler);
    void UnsubscribeFinished(SubscriptionId id);

    // Overrides, in the platform's slot order.
    void DidReceiveMemoryWarning() override;
    void ViewWillAppear(bool animated) override;
    void ViewDidUnload() override;
    void ViewDidLoad() override;

    // Actions; the sender is not read, and done (no colon) carries none.
    void OnSlide(const Foundation::NSObjectRef& sender);
    void PasteKey(const Foundation::NSObjectRef& sender);
    void ToggleButton(const Foundation::NSObjectRef& sender);
    void Done();

    // Outlet accessors.
    std::shared_ptr<FlipsideView> view();
    void setView(const std::shared_ptr<FlipsideView>& value);
    UIKit::UITextFieldRef txtApiKey();
    void setTxtApiKey(const UIKit::UITextFieldRef& value);
    UIKit::UILabelRef lblCheckInterval();
    void setLblCheckInterval(const UIKit::UILabelRef& value);
    UIKit::UISwitchRef tglPayoutNotifications();
    void setTglPayoutNotifications(const UIKit::UISwitchRef& value);
    UIKit::UISwitchRef tglDowntimeNotifications();
    void setTglDowntimeNotifications(const UIKit::UISwitchRef& value);
    UIKit::UISliderRef sldInterval();
    void setSldInterval(const UIKit::UISliderRef& value);

private:
    struct Subscription {
        SubscriptionId id;
        FinishedHandler handler;
    };
    using HandlerList = std::vector<Subscription>;

    std::shared_ptr<FlipsideView> viewRef_;
    UIKit::UITextFieldRef txtApiKeyRef_;
    UIKit::UILabelRef lblCheckIntervalRef_;
    UIKit::UISwitchRef tglPayoutNotificationsRef_;
    UIKit::UISwitchRef tglDowntimeNotificationsRef_;
    UIKit::UISliderRef sldIntervalRef_;
    // Replaced whole on every change, so a handler that subscribes or unsubscribes while the
    // event is raised leaves the list being called as it was.
    std::shared_ptr<const HandlerList> finishedHandlers_;

    SubscriptionId nextSubscription_ = 1;
};

}  // namespace PoolMonitor
