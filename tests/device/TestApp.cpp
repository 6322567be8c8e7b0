// The device tests' application: a native delegate class made through the runtime, whose
// methods write what happened to the console.
#include "tests/device/TestApp.h"

#include "platform/base/Console.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/objc/Registration.h"
#include "platform/objc/TypedSends.h"
#include "platform/uikit/UIApplication.h"

#include <string>
#include <vector>

namespace DeviceTest {

namespace {

using namespace ObjCRuntime;

// Sends stringWithUTF8String: to the NSString class with the string's own bytes, so the
// std::string only has to live until the call returns.
Handle Text(const std::string& text)
{
    return Send<Handle>(GetClass("NSString"), Sel("stringWithUTF8String:"), text.c_str());
}

// A null handle reads as "none" rather than "", which is how Paste and Edited report an empty
// pasteboard or field, as in the console line "pasted none".
std::string Read(Handle text)
{
    if (!text) return "none";
    const char* bytes = Send<const char*>(text, Sel("UTF8String"));
    // A non-null string whose UTF8String answers null reads as empty.
    return bytes ? bytes : "";
}

// Reads one of the object variables that RegisterDelegate declares on the delegate class; value
// starts null, so a call that writes nothing yields a null handle.
Handle Outlet(Handle self, const char* name)
{
    void* value = nullptr;
    GetInstanceVariable(self, name, &value);
    return value;
}

// One press count for the whole process, shared by every delegate instance; DidFinishLaunching
// resets it so each launch counts from 1.
int g_presses = 0;

// The handler's parameters are self, the selector, then the message's two arguments, the
// application and the launch options, which go unused.
bool DidFinishLaunching(Handle self, Selector, Handle, Handle)
{
    g_presses = 0;
    Send<void>(Outlet(self, "window"), Sel("makeKeyAndVisible"));
    // The base URL is what the rendered web view reports as its page's base.
    Send<void>(Outlet(self, "stats"), Sel("loadHTMLString:baseURL:"), Text(TestPage),
               Send<Handle>(GetClass("NSURL"), Sel("URLWithString:"), Text("http://pool.test/")));
    // Written before UIApplicationMain makes the application active, so "launched" comes ahead of
    // "active" on the console.
    Platform::Console::WriteLine("launched");
    return true;
}

void Pressed(Handle self, Selector, Handle)
{
    ++g_presses;
    // With two earlier presses this press sets the label to "Pressed 3".
    Send<void>(Outlet(self, "greeting"), Sel("setText:"), Text("Pressed " + std::to_string(g_presses)));
    // The device writes the user defaults out after the event.
    Foundation::NSUserDefaults::StandardUserDefaults()->SetObjectForKey(
        Foundation::NSString::FromText(std::to_string(g_presses)), "devicePresses");
    // The console line comes after the label and the defaults are updated, so a caller that sees
    // the line also sees both changes.
    Platform::Console::WriteLine("pressed " + std::to_string(g_presses));
}

void Paste(Handle self, Selector, Handle)
{
    // The pasteboard's string is null when nothing was put on it; the name field is then left as
    // it was.
    Handle text = Send<Handle>(Send<Handle>(GetClass("UIPasteboard"), Sel("generalPasteboard")), Sel("string"));
    if (text) Send<void>(Outlet(self, "name"), Sel("setText:"), text);
    Platform::Console::WriteLine("pasted " + Read(text));
}

void Visit(Handle, Selector, Handle)
{
    Handle url = Send<Handle>(GetClass("NSURL"), Sel("URLWithString:"), Text("http://pool.test/site"));
    Handle app = Send<Handle>(GetClass("UIApplication"), Sel("sharedApplication"));
    // The console line reports openURL:'s answer, so a device that refuses URLs prints "refused".
    Platform::Console::WriteLine(Send<bool>(app, Sel("openURL:"), url) ? "opened" : "refused");
}

void Warn(Handle, Selector, Handle)
{
    Handle alert = Send<Handle>(GetClass("UIAlertView"), Sel("alloc"));
    // The trailing null handle ends the variadic list of other button titles, leaving OK as the
    // only button; the alert gets no delegate.
    alert = Send<Handle>(alert, Sel("initWithTitle:message:delegate:cancelButtonTitle:otherButtonTitles:"),
                         Text("Careful"), Text("Something to know"), Handle{}, Text("OK"), Handle{});
    Send<void>(alert, Sel("show"));
    // This balances the alloc; the device keeps showing the alert afterwards, so alerts still
    // stack until dismissed.
    Send<void>(alert, Sel("release"));
}

void Chose(Handle, Selector, Handle sender)
{
    // The index is -1 when no segment is selected.
    Platform::Console::WriteLine("chose " + std::to_string(Send<int>(sender, Sel("selectedSegmentIndex"))));
}

void Slid(Handle, Selector, Handle sender)
{
    // The float value is truncated toward zero, so 9.7 would print "slid 9"; a value clamped to
    // the top of the range prints "slid 10".
    Platform::Console::WriteLine("slid " + std::to_string(static_cast<int>(Send<float>(sender, Sel("value")))));
}

void Toggled(Handle, Selector, Handle sender)
{
    Platform::Console::WriteLine(std::string("toggled ") + (Send<bool>(sender, Sel("isOn")) ? "on" : "off"));
}

void Edited(Handle, Selector, Handle sender)
{
    Platform::Console::WriteLine("edited " + Read(Send<Handle>(sender, Sel("text"))));
}

void BecameActive(Handle, Selector, Handle) { Platform::Console::WriteLine("active"); }
void EnteredBackground(Handle, Selector, Handle) { Platform::Console::WriteLine("background"); }

void RegisterDelegate()
{
    // The delegate class derives from NSObject and carries the four object variables Outlet reads;
    // each selector string is the message a control or UIApplication sends, so a misspelt one
    // leaves that message with no handler here.
    RegisterClasses({{"DeviceTestDelegate", "NSObject",
                      {ObjectVariable("window"), ObjectVariable("greeting"), ObjectVariable("name"), ObjectVariable("stats")},
                      {InstanceMethod<&DidFinishLaunching>("application:didFinishLaunchingWithOptions:"),
                       InstanceMethod<&Pressed>("pressed:"),
                       InstanceMethod<&Paste>("paste:"),
                       InstanceMethod<&Visit>("visit:"),
                       InstanceMethod<&Warn>("warn:"),
                       InstanceMethod<&Chose>("chose:"),
                       InstanceMethod<&Slid>("slid:"),
                       InstanceMethod<&Toggled>("toggled:"),
                       InstanceMethod<&Edited>("edited:"),
                       InstanceMethod<&BecameActive>("applicationDidBecomeActive:"),
                       InstanceMethod<&EnteredBackground>("applicationDidEnterBackground:")}}});
}

// Builds a C-style argv whose pointers go into arguments' own strings, so arguments must outlive
// the call; argc counts the strings without the null terminator.
void Main(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    UIKit::UIApplicationMain(static_cast<int>(arguments.size()), argv.data(), nullptr, nullptr);
}

}  // namespace

// Pairs class registration with the main routine for the simulator's Launch and Run to call.
Device::ApplicationEntry TestApplication() { return {&RegisterDelegate, &Main}; }

std::filesystem::path TestBundle() { return std::filesystem::path(POOL_SOURCE_DIR) / "tests/device/bundle"; }

}  // namespace DeviceTest
