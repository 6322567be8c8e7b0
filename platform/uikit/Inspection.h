// What the simulated device reads of the screen and does to it, as a user would: the
// stand-in's own state, apart from the application's view of it.
#pragma once

#include "platform/foundation/TextBridge.h"
#include "platform/objc/Runtime.h"

#include <optional>
#include <string>
#include <vector>

namespace UIKit::Inspection {

using ObjCRuntime::Handle;
using ObjCRuntime::RectangleF;

// One view of the front screen, with its subviews in back-to-front order.
struct ViewNode {
    Handle handle = nullptr;
    std::string className;
    std::string identifier;  // the interface file's id of the object, "" if none
    RectangleF frame;
    bool hidden = false;
    std::string backgroundColor;
    // Per kind: label text, button title, text field text, segment titles and index,
    // slider value and range, switch state, web view page and base URL.
    std::optional<std::string> text;
    std::vector<std::string> segments;
    int selectedSegment = -1;
    float value = 0, minimum = 0, maximum = 0;
    bool on = false;
    Foundation::SharedTextRef html;  // the web view's own page, shared, not copied (null: none)
    std::string baseUrl;
    std::vector<ViewNode> subviews;
};

struct Alert {
    std::string title;
    std::string message;
    std::string cancelButtonTitle;
};

// The key window's tree as it shows now (the presented screen in front), or none.
std::optional<ViewNode> FrontScreen();
std::vector<Alert> Alerts();  // bottom to top
void DismissTopAlert();       // no alert: nothing happens

// Finds a view of the front screen by its interface-file id; null when none.
Handle FindControl(const std::string& identifier);
// Finds the first web view of the front screen; null when none.
Handle FindWebView();

// User actions; each sends the control's actions as the real control would.
void Tap(Handle control);                      // touch up inside
void SelectSegment(Handle control, int index); // value changed
void TypeText(Handle field, const std::string& text);  // replaces the text; editing changed
void Slide(Handle slider, float value);        // clamps; value changed
void Toggle(Handle control);                   // flips; value changed

void MemoryWarning();     // didReceiveMemoryWarning to every live view controller
void EnterBackground();   // applicationDidEnterBackground: where the delegate has it
void BecomeActive();      // applicationDidBecomeActive:

// Local notifications scheduled so far (their alert bodies).
std::vector<std::string> ScheduledNotifications();

}  // namespace UIKit::Inspection
