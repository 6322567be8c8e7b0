// The settings screen controller: loads the four settings into its controls, stores the
// interval and the switches as they change and the API key when the user is done.
#include "monitor/FlipsideViewController.h"

#include "monitor/NumberText.h"
#include "monitor/Outlets.h"
#include "monitor/Required.h"
#include "monitor/StoredSettings.h"
#include "platform/base/Console.h"
#include "platform/locale/DeviceLocale.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UIThread.h"

#include <cmath>
#include <limits>

namespace PoolMonitor {

using Foundation::NSObjectRef;

namespace {

// Floors the slider value. Both the label text and the stored interval go through this one step,
// so they always agree: 7.9 shows "7 min." and stores 7.
double FlooredValue(float sliderValue) { return std::floor(static_cast<double>(sliderValue)); }

// A floored slider value as a 32-bit integer, held within its range.
std::int32_t IntervalFrom(float sliderValue)
{
    double floored = FlooredValue(sliderValue);
    // A NaN slider value has no integer to become, so it is stored as 0.
    if (std::isnan(floored)) return 0;
    // Values beyond the 32-bit range are clamped to its ends rather than cast, because the cast
    // would be undefined there. For example, 3e9 stores 2147483647.
    if (floored <= std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    if (floored >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(floored);
}

}  // namespace

// Formats the floored value with the device's number symbols, then appends IntervalSuffix. For
// example, 12.6 floors to 12.0 and becomes "12 min.".
std::string IntervalLabelText(float sliderValue)
{
    return NumberText(FlooredValue(sliderValue), Platform::DeviceLocale::CurrentNumberSymbols()) +
           std::string(IntervalSuffix);
}

// Starts with an empty, non-null handler list, so SubscribeFinished can copy it and Done can read
// it without a null check.
FlipsideViewController::FlipsideViewController(std::optional<std::string_view> nibName, const NSObjectRef& bundle)
    : UIViewController(nibName, bundle), finishedHandlers_(std::make_shared<const HandlerList>())
{
}

// Starts with the same empty list as the other constructor, for a controller that adopts an
// existing platform object.
FlipsideViewController::FlipsideViewController(Foundation::Handle handle)
    : UIViewController(handle), finishedHandlers_(std::make_shared<const HandlerList>())
{
}

FlipsideViewController::~FlipsideViewController() = default;

FlipsideViewController::SubscriptionId FlipsideViewController::SubscribeFinished(FinishedHandler handler)
{
    CHECK_ON_UI_THREAD();
    // Copies the current list instead of changing it in place. A Done loop that is already running
    // keeps iterating its own snapshot.
    auto list = std::make_shared<HandlerList>(*finishedHandlers_);
    // Ids start at 1 and only increase, so each subscription gets a new id. The first one returns
    // 1, the next 2.
    SubscriptionId id = nextSubscription_++;
    list->push_back({id, std::move(handler)});
    finishedHandlers_ = std::move(list);
    return id;
}

// Removes every entry with this id. An unknown or already removed id leaves the contents
// unchanged, though the list is still replaced by a copy.
void FlipsideViewController::UnsubscribeFinished(SubscriptionId id)
{
    CHECK_ON_UI_THREAD();
    auto list = std::make_shared<HandlerList>(*finishedHandlers_);
    std::erase_if(*list, [id](const Subscription& s) { return s.id == id; });
    finishedHandlers_ = std::move(list);
}

void FlipsideViewController::ViewDidLoad()
{
    UIViewController::ViewDidLoad();
    Required(View(), "view")->SetBackgroundColor(UIKit::UIColor::ViewFlipsideBackgroundColor());
}

void FlipsideViewController::DidReceiveMemoryWarning() { UIViewController::DidReceiveMemoryWarning(); }

// The outlets stay connected.
void FlipsideViewController::ViewDidUnload() {}

void FlipsideViewController::ViewWillAppear(bool animated)
{
    UIViewController::ViewWillAppear(animated);
    // Each setting is loaded in its own guard. A failure to read the key leaves the interval and
    // the switches still loaded, and each failure logs only its own line.
    try {
        auto field = Required(txtApiKey(), "txtApiKey");
        field->SetText(StoredSettings::ReadApiKey());
    } catch (...) {
        Platform::Console::WriteLine(KeyLoadFailedLogLine);
    }
    try {
        float interval = StoredSettings::ReadCheckInterval();
        auto slider = Required(sldInterval(), "sldInterval");
        // The slider is set without animation. The label is then built from the slider's own value
        // rather than the stored one, so it shows whatever value the slider actually holds.
        slider->SetValue(interval, false);
        Required(lblCheckInterval(), "lblCheckInterval")->SetText(IntervalLabelText(slider->Value()));
    } catch (...) {
        Platform::Console::WriteLine(IntervalLoadFailedLogLine);
    }
    try {
        // Both switch values are read and applied in order inside one guard. If the payout read
        // fails, the downtime switch is not touched either.
        bool payout = StoredSettings::ReadSwitch(NotificationSwitch::Payout);
        Required(tglPayoutNotifications(), "tglPayoutNotifications")->SetOn(payout, false);
        bool downtime = StoredSettings::ReadSwitch(NotificationSwitch::Downtime);
        Required(tglDowntimeNotifications(), "tglDowntimeNotifications")->SetOn(downtime, false);
    } catch (...) {
        Platform::Console::WriteLine(SwitchesLoadFailedLogLine);
    }
}

void FlipsideViewController::OnSlide(const NSObjectRef&)
{
    // The label and the stored interval both come from the slider's current value. The store uses
    // IntervalFrom's floored, clamped integer, so each slider change writes storage immediately.
    Required(lblCheckInterval(), "lblCheckInterval")->SetText(IntervalLabelText(Required(sldInterval(), "sldInterval")->Value()));
    StoredSettings::StoreCheckInterval(IntervalFrom(Required(sldInterval(), "sldInterval")->Value()));
}

void FlipsideViewController::PasteKey(const NSObjectRef&)
{
    // The general pasteboard may hold no text. In that case the field is set to the empty string,
    // so an earlier key is replaced, not kept.
    std::optional<std::string> text = UIKit::UIPasteboard::GeneralPasteboard()->String();
    Required(txtApiKey(), "txtApiKey")->SetText(text ? std::optional<std::string_view>(*text) : std::optional<std::string_view>(""));
}

void FlipsideViewController::ToggleButton(const NSObjectRef&)
{
    // One action serves both switches, so both current states are stored on every toggle,
    // whichever switch changed.
    StoredSettings::StoreSwitch(NotificationSwitch::Payout, Required(tglPayoutNotifications(), "tglPayoutNotifications")->On());
    StoredSettings::StoreSwitch(NotificationSwitch::Downtime, Required(tglDowntimeNotifications(), "tglDowntimeNotifications")->On());
}

void FlipsideViewController::Done()
{
    CHECK_ON_UI_THREAD();
    // A field with no text at all holds no key the user typed: it is stored as the empty key.
    std::string key = Required(txtApiKey(), "txtApiKey")->Text().value_or("");
    // The key is stored before any handler runs. On failure the method returns early, no Finished
    // handler is called, and the screen stays up with the typed text.
    try {
        StoredSettings::StoreApiKey(key);
    } catch (...) {
        // The typed key must not be lost: say so, and stay on the screen so the user can retry.
        Platform::Console::WriteLine(KeyStoreFailedLogLine);
        return;
    }
    // Holding this shared pointer keeps the list of this moment alive even if a handler subscribes
    // or unsubscribes, which replaces finishedHandlers_ during the loop.
    std::shared_ptr<const HandlerList> handlers = finishedHandlers_;  // the list of this moment
    // With no subscribers, nothing more is done, and no sender reference is made.
    if (handlers->empty()) return;
    // The sender passed to every handler is this controller. The handlers are called in
    // subscription order.
    NSObjectRef sender = shared_from_this();
    for (const Subscription& s : *handlers) s.handler(sender, EventArgs{});
}

// Each outlet accessor passes the outlet's name, the expected class name and its cached field to
// the shared GetOutlet helper. Each setter passes the name and field to SetOutlet.
std::shared_ptr<FlipsideView> FlipsideViewController::view()
{
    return GetOutlet(*this, "view", "FlipsideView", viewRef_);
}
void FlipsideViewController::setView(const std::shared_ptr<FlipsideView>& value) { SetOutlet(*this, "view", viewRef_, value); }

UIKit::UITextFieldRef FlipsideViewController::txtApiKey()
{
    return GetOutlet(*this, "txtApiKey", "UITextField", txtApiKeyRef_);
}
void FlipsideViewController::setTxtApiKey(const UIKit::UITextFieldRef& value)
{
    SetOutlet(*this, "txtApiKey", txtApiKeyRef_, value);
}

UIKit::UILabelRef FlipsideViewController::lblCheckInterval()
{
    return GetOutlet(*this, "lblCheckInterval", "UILabel", lblCheckIntervalRef_);
}
void FlipsideViewController::setLblCheckInterval(const UIKit::UILabelRef& value)
{
    SetOutlet(*this, "lblCheckInterval", lblCheckIntervalRef_, value);
}

UIKit::UISwitchRef FlipsideViewController::tglPayoutNotifications()
{
    return GetOutlet(*this, "tglPayoutNotifications", "UISwitch", tglPayoutNotificationsRef_);
}
void FlipsideViewController::setTglPayoutNotifications(const UIKit::UISwitchRef& value)
{
    SetOutlet(*this, "tglPayoutNotifications", tglPayoutNotificationsRef_, value);
}

UIKit::UISwitchRef FlipsideViewController::tglDowntimeNotifications()
{
    return GetOutlet(*this, "tglDowntimeNotifications", "UISwitch", tglDowntimeNotificationsRef_);
}
void FlipsideViewController::setTglDowntimeNotifications(const UIKit::UISwitchRef& value)
{
    SetOutlet(*this, "tglDowntimeNotifications", tglDowntimeNotificationsRef_, value);
}

UIKit::UISliderRef FlipsideViewController::sldInterval()
{
    return GetOutlet(*this, "sldInterval", "UISlider", sldIntervalRef_);
}
void FlipsideViewController::setSldInterval(const UIKit::UISliderRef& value)
{
    SetOutlet(*this, "sldInterval", sldIntervalRef_, value);
}

}  // namespace PoolMonitor
