// UILocalNotification: the fields of a notification; scheduling keeps it with the
// application (nothing is ever delivered), which the inspection reads back.
#include "platform/uikit/UILocalNotification.h"

#include "platform/uikit/internal/Application.h"
#include "platform/uikit/internal/ClassSpecs.h"
#include "platform/uikit/internal/Text.h"

namespace UIKit {

using namespace ObjCRuntime;

namespace internal {
namespace {

constexpr const char* UILocalNotificationClassName = "UILocalNotification";
// The default sound's name; its wording is ours.
constexpr const char* DefaultSoundNameText = "default";

// Per-notification fields. The handles are references the state holds, and badgeNumber starts at
// 0.
struct NotificationState {
    static constexpr const char* ClassName = UILocalNotificationClassName;
    static constexpr const char* IvarName = "_uiNotificationState";
    Retained fireDate;
    Retained timeZone;
    Retained alertBody;
    Retained alertAction;
    Retained soundName;
    int badgeNumber = 0;
};

// Shorthand that every accessor below uses.
NotificationState& State(Handle self) { return StateOf<NotificationState>(self); }

void SetFireDate(Handle self, Selector, Handle date)
{
    // Nil is accepted and clears the fire date; any other object must be an NSDate, or RequireKind
    // rejects it.
    if (date) RequireKind(date, "NSDate", "-[UILocalNotification setFireDate:]");
    State(self).fireDate = Retained::Retain(date);
}
Handle FireDate(Handle self, Selector) { return State(self).fireDate.Get(); }

void SetTimeZone(Handle self, Selector, Handle zone)
{
    // Same rule as the fire date: nil clears it, and anything else must be an NSTimeZone.
    if (zone) RequireKind(zone, "NSTimeZone", "-[UILocalNotification setTimeZone:]");
    State(self).timeZone = Retained::Retain(zone);
}
Handle TimeZone(Handle self, Selector) { return State(self).timeZone.Get(); }

void SetAlertBody(Handle self, Selector, Handle text)
{
    // The text fields go through CopyText, which is given the method's name for its error message.
    State(self).alertBody = CopyText(text, "-[UILocalNotification setAlertBody:]");
}
Handle AlertBody(Handle self, Selector) { return State(self).alertBody.Get(); }

void SetAlertAction(Handle self, Selector, Handle text)
{
    State(self).alertAction = CopyText(text, "-[UILocalNotification setAlertAction:]");
}
Handle AlertAction(Handle self, Selector) { return State(self).alertAction.Get(); }

void SetSoundName(Handle self, Selector, Handle text)
{
    State(self).soundName = CopyText(text, "-[UILocalNotification setSoundName:]");
}
Handle SoundName(Handle self, Selector) { return State(self).soundName.Get(); }

// Any int is kept as given, including 0 and negative numbers; there is no range check.
void SetBadgeNumber(Handle self, Selector, int number) { State(self).badgeNumber = number; }
int BadgeNumber(Handle self, Selector) { return State(self).badgeNumber; }

}  // namespace

// Reads the stored body for the application's inspection; a notification with no body gives the
// empty string.
std::string AlertBodyOf(Handle notification)
{
    return TextOf(State(notification).alertBody.Get(), "alert body").value_or("");
}

// The badge number is reached through setApplicationIconBadgeNumber: and
// applicationIconBadgeNumber, the same names the wrapper's setter sends.
ClassSpec UILocalNotificationClass()
{
    return {UILocalNotificationClassName,
            "NSObject",
            {StateVariable<NotificationState>()},
            {
                DeallocMethod<NotificationState>(),
                InstanceMethod<&SetFireDate>("setFireDate:"),
                InstanceMethod<&FireDate>("fireDate"),
                InstanceMethod<&SetTimeZone>("setTimeZone:"),
                InstanceMethod<&TimeZone>("timeZone"),
                InstanceMethod<&SetAlertBody>("setAlertBody:"),
                InstanceMethod<&AlertBody>("alertBody"),
                InstanceMethod<&SetAlertAction>("setAlertAction:"),
                InstanceMethod<&AlertAction>("alertAction"),
                InstanceMethod<&SetSoundName>("setSoundName:"),
                InstanceMethod<&SoundName>("soundName"),
                InstanceMethod<&SetBadgeNumber>("setApplicationIconBadgeNumber:"),
                InstanceMethod<&BadgeNumber>("applicationIconBadgeNumber"),
            }};
}

}  // namespace internal

namespace {
const struct Registrar {
    Registrar() { ClassMap::Add<UILocalNotification>(internal::UILocalNotificationClassName); }
} registrar;

// Sends one text setter. The string is made for the call and released by Retained when it returns.
void SendText(UILocalNotification& notification, const char* selector, std::string_view text)
{
    internal::Retained native = internal::NewString(text);
    notification.SendMessage<void>(Sel(selector), native.Get());
}
}  // namespace

UILocalNotification::~UILocalNotification() = default;

// Answers the fixed text above without going through the runtime.
std::string UILocalNotification::DefaultSoundName() { return internal::DefaultSoundNameText; }

void UILocalNotification::SetFireDate(const Foundation::NSDateRef& date)
{
    static Selector sel = Sel("setFireDate:");
    // A null date is sent as nil, which the setter accepts and which clears the stored date.
    SendMessage<void>(sel, date ? date->GetHandle() : Handle{});
}

void UILocalNotification::SetTimeZone(const Foundation::NSTimeZoneRef& zone)
{
    static Selector sel = Sel("setTimeZone:");
    // A null zone is sent as nil, which the setter accepts and which clears the stored zone.
    SendMessage<void>(sel, zone ? zone->GetHandle() : Handle{});
}

void UILocalNotification::SetAlertBody(std::string_view text) { SendText(*this, "setAlertBody:", text); }

void UILocalNotification::SetAlertAction(std::string_view text) { SendText(*this, "setAlertAction:", text); }

void UILocalNotification::SetApplicationIconBadgeNumber(int number)
{
    static Selector sel = Sel("setApplicationIconBadgeNumber:");
    // Sent as an int, matching the int parameter of the runtime method.
    SendMessage<void>(sel, number);
}

void UILocalNotification::SetSoundName(std::string_view name) { SendText(*this, "setSoundName:", name); }

}  // namespace UIKit
