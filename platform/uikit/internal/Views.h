// The state of the stand-in's views and controls, shared by their classes, the interface
// loader and the inspection of the screen.
#pragma once

#include "platform/foundation/TextBridge.h"
#include "platform/objc/Runtime.h"
#include "platform/uikit/internal/NativeState.h"
#include "platform/uikit/internal/Retained.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace UIKit::internal {

using ObjCRuntime::RectangleF;

inline constexpr const char* UIViewClassName = "UIView";
inline constexpr const char* UIWindowClassName = "UIWindow";
inline constexpr const char* UIControlClassName = "UIControl";
inline constexpr const char* UILabelClassName = "UILabel";
inline constexpr const char* UIButtonClassName = "UIButton";
inline constexpr const char* UISegmentedControlClassName = "UISegmentedControl";
inline constexpr const char* UITextFieldClassName = "UITextField";
inline constexpr const char* UISliderClassName = "UISlider";
inline constexpr const char* UISwitchClassName = "UISwitch";
inline constexpr const char* UIWebViewClassName = "UIWebView";
inline constexpr const char* UIAlertViewClassName = "UIAlertView";

struct ViewState {
    static constexpr const char* ClassName = UIViewClassName;
    static constexpr const char* IvarName = "_uiViewState";
    RectangleF frame;
    Handle superview = nullptr;       // not owned: the superview owns this view
    std::vector<Retained> subviews;   // back to front
    Retained backgroundColor;
    bool hidden = false;
    std::string identifier;           // the interface file's id, "" if none
};

struct ControlTarget {
    Handle target;  // not owned, as on the phone
    Selector action;
    unsigned long events;
};

struct ControlState {
    static constexpr const char* ClassName = UIControlClassName;
    static constexpr const char* IvarName = "_uiControlState";
    std::vector<ControlTarget> targets;
};

struct LabelState {
    static constexpr const char* ClassName = UILabelClassName;
    static constexpr const char* IvarName = "_uiLabelState";
    Retained text;
};

struct ButtonState {
    static constexpr const char* ClassName = UIButtonClassName;
    static constexpr const char* IvarName = "_uiButtonState";
    std::map<unsigned long, Retained> titles;  // by control state; 0 is the normal state
};

struct SegmentedControlState {
    static constexpr const char* ClassName = UISegmentedControlClassName;
    static constexpr const char* IvarName = "_uiSegmentedState";
    std::vector<std::string> titles;
    int selected = -1;
};

struct TextFieldState {
    static constexpr const char* ClassName = UITextFieldClassName;
    static constexpr const char* IvarName = "_uiTextFieldState";
    Retained text;
};

struct SliderState {
    static constexpr const char* ClassName = UISliderClassName;
    static constexpr const char* IvarName = "_uiSliderState";
    float value = 0;
    float minimum = 0;
    float maximum = 1;
};

struct SwitchState {
    static constexpr const char* ClassName = UISwitchClassName;
    static constexpr const char* IvarName = "_uiSwitchState";
    bool on = false;
};

struct WebViewState {
    static constexpr const char* ClassName = UIWebViewClassName;
    static constexpr const char* IvarName = "_uiWebViewState";
    Foundation::SharedTextRef html;
    std::string baseUrl;
};

struct AlertViewState {
    static constexpr const char* ClassName = UIAlertViewClassName;
    static constexpr const char* IvarName = "_uiAlertState";
    std::string title;
    std::string message;
    std::string cancelButtonTitle;
    Retained delegate;
};

// View tree operations, as addSubview: and removeFromSuperview do them.
void InsertSubview(Handle parent, Handle child, std::size_t index);
void RemoveFromSuperview(Handle view);
// The child's position among its superview's subviews; none without a superview.
std::optional<std::size_t> IndexInSuperview(Handle view);
// True when the view is a window or its superview chain reaches one.
bool IsInWindow(Handle view);

// Slider values are held within the range.
float ClampToRange(const SliderState& state, float value);
// Sends the control's actions for the events through the runtime, the control as sender.
void SendControlActions(Handle control, unsigned long events);

// The name under which a colour renders; "" for nil.
std::string ColorName(Handle color);
// The class colour of that name; null for a name the stand-in does not know.
Handle ColorNamed(const std::string& name);

}  // namespace UIKit::internal
