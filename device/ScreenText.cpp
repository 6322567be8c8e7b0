// Rendering the inspected screen as text for a person or a test to read.
#include "device/ScreenText.h"

#include "device/PageText.h"
#include "platform/objc/Runtime.h"

#include <array>
#include <cstdio>
#include <sstream>

namespace Device {

using UIKit::Inspection::Alert;
using UIKit::Inspection::ViewNode;

namespace {

// Each level of depth adds one copy of this; Render starts at depth 1, so the top view's line is
// indented two spaces.
constexpr std::string_view Indent = "  ";
// Page lines get this mark after an indent one level deeper than the web view's own line.
constexpr std::string_view PageMark = "| ";
constexpr std::string_view NoScreen = "screen: none (the application shows no window)\n";
constexpr std::string_view ScreenHeading = "screen:\n";
constexpr std::string_view NoAlerts = "alerts: none\n";
constexpr std::string_view MessageLabel = "message: ";

// The stand-in's classes that draw differently, most derived first where they are related.
constexpr std::array DrawnClasses{
    "UILabel", "UIButton", "UITextField", "UISegmentedControl", "UISlider", "UISwitch",
    "UIWebView", "UIAlertView", "UIWindow", "UIControl", "UIView"};

// %g drops trailing zeros and keeps at most six significant digits, so 320.0 prints as 320, 0.5 as
// 0.5 and 1234567 as 1.23457e+06.
std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

// Quote, backslash, newline, carriage return and tab get short escapes, and every other byte below
// 0x20, or 0x7f, becomes \xNN (byte 0x01 gives \x01). Bytes from 0x80 up pass through unchanged,
// so UTF-8 text stays readable.
std::string Quoted(std::string_view text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7f) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
                out += escaped;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

// An absent text shows as the bare word none, while an empty one shows as "", so the two stay
// distinct.
std::string OptionalText(const std::optional<std::string>& text)
{
    return text ? Quoted(*text) : std::string("none");
}

// Segment titles are written unquoted. An out-of-range selection, including -1, adds (none
// selected) after the list, so a control with no segments reads "segments: none (none selected)".
std::string Segments(const ViewNode& node)
{
    std::string out = "segments: ";
    for (std::size_t i = 0; i < node.segments.size(); ++i) {
        if (i) out += " | ";
        out += node.segments[i];
        if (static_cast<int>(i) == node.selectedSegment) out += " (selected)";
    }
    if (node.segments.empty()) out += "none";
    if (node.selectedSegment < 0 || node.selectedSegment >= static_cast<int>(node.segments.size()))
        out += " (none selected)";
    return out;
}

// The state is chosen by the drawn class, not the node's own class name, so an application's
// subclass of UILabel still shows its text.
std::string State(const ViewNode& node, const std::string& drawn)
{
    if (drawn == "UILabel" || drawn == "UITextField") return "text " + OptionalText(node.text);
    if (drawn == "UIButton") return "title " + OptionalText(node.text);
    if (drawn == "UISegmentedControl") return Segments(node);
    if (drawn == "UISlider")
        return "value " + Number(node.value) + " (range " + Number(node.minimum) + " to " + Number(node.maximum) + ")";
    if (drawn == "UISwitch") return node.on ? "on" : "off";
    if (drawn == "UIWebView") {
        // The trailing colon announces the page lines that Render writes next; with no page, or an
        // empty one, the line has no colon.
        if (!node.html || node.html->Text().empty()) return "page none";
        return node.baseUrl.empty() ? "page:" : "page (base " + node.baseUrl + "):";
    }
    // Plain views, the window and views the stand-in does not know (the ad banner's placeholder).
    std::string state;
    // For any other class both parts are optional and are joined by one space; a view with neither
    // gets an empty state, and Render then adds nothing after the frame.
    if (node.text) state = "text " + Quoted(*node.text);
    if (!node.backgroundColor.empty()) state += (state.empty() ? "" : " ") + ("background " + node.backgroundColor);
    return state;
}

// A hidden node returns before writing anything, so its whole subtree is skipped. At depth 2, id
// ok, a UIButton at 10,20 sized 100x44 titled OK gives `    [ok] UIButton (10,20 100x44) title
// "OK"`.
void Render(const ViewNode& node, std::size_t depth, std::ostream& out)
{
    if (node.hidden) return;
    std::string indent;
    for (std::size_t i = 0; i < depth; ++i) indent += Indent;

    std::string drawn = DrawnClass(node);
    std::string line = indent;
    if (!node.identifier.empty()) line += "[" + node.identifier + "] ";
    line += node.className;
    line += " (" + Number(node.frame.x) + "," + Number(node.frame.y) + " " + Number(node.frame.width) + "x" +
            Number(node.frame.height) + ")";
    std::string state = State(node, drawn);
    if (!state.empty()) line += " " + state;
    out << line << '\n';

    // Page lines go straight to out, so the page's text is never gathered into a string here.
    if (drawn == "UIWebView" && node.html)
        WritePageLines(node.html->Text(), indent + std::string(Indent) + std::string(PageMark), out);
    // Subviews are visited in vector order, so the first subview is written first.
    for (const ViewNode& child : node.subviews) Render(child, depth + 1, out);
}

}  // namespace

// The walk goes from the object's runtime class up through its superclasses and returns the first
// name in DrawnClasses, so the nearest listed ancestor wins. A class with no listed ancestor, or a
// node without a handle, falls back to the recorded class name.
std::string DrawnClass(const ViewNode& node)
{
    if (!node.handle) return node.className;
    for (ObjCRuntime::ClassHandle cls = ObjCRuntime::ClassOf(node.handle); cls; cls = ObjCRuntime::Superclass(cls)) {
        std::string name = ObjCRuntime::ClassName(cls);
        for (std::string_view known : DrawnClasses)
            if (name == known) return name;
    }
    return node.className;
}

std::string RenderViews(const ViewNode& root)
{
    std::ostringstream out;
    // Depth 1 matches the indentation RenderScreen uses under its heading.
    Render(root, 1, out);
    return std::move(out).str();
}

// Alerts are numbered from 1 in vector order, and the last one is marked: with two alerts the
// headings are "alert 1 of 2:" and "alert 2 of 2 (top):".
std::string RenderAlerts(const std::vector<Alert>& alerts)
{
    if (alerts.empty()) return std::string(NoAlerts);
    std::string out;
    for (std::size_t i = 0; i < alerts.size(); ++i) {
        const Alert& alert = alerts[i];
        out += "alert " + std::to_string(i + 1) + " of " + std::to_string(alerts.size());
        out += i + 1 == alerts.size() ? " (top):\n" : ":\n";
        out += std::string(Indent) + "title: " + alert.title + "\n";
        // A long message keeps its own line breaks, each continuation indented under it.
        std::string indented;
        for (char c : alert.message) {
            indented += c;
            // The pad is the indent plus "message: " (2 + 9 = 11 spaces), so each continuation
            // starts under the first character of the message.
            if (c == '\n') indented += std::string(Indent.size() + MessageLabel.size(), ' ');
        }
        out += std::string(Indent) + std::string(MessageLabel) + indented + "\n";
        out += std::string(Indent) + "button: " + alert.cancelButtonTitle + "\n";
    }
    return out;
}

// The views are streamed to out as they are rendered, so a web page's text is never held; the
// alerts are built as one string first.
void RenderScreen(const std::optional<ViewNode>& screen, const std::vector<Alert>& alerts, std::ostream& out)
{
    if (screen) {
        out << ScreenHeading;
        Render(*screen, 1, out);
    } else {
        out << NoScreen;
    }
    out << RenderAlerts(alerts);
}

// The text is built in memory through the streaming overload, so both overloads give the same
// output.
std::string RenderScreen(const std::optional<ViewNode>& screen, const std::vector<Alert>& alerts)
{
    std::ostringstream out;
    RenderScreen(screen, alerts, out);
    return std::move(out).str();
}

}  // namespace Device
