// The front screen as text: each visible view with its id, class, frame and state, the alert
// stack, and the web view's page as readable text.
#pragma once

#include "platform/uikit/Inspection.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace Device {

// One line per visible view, indented by depth, back to front; a hidden view hides its
// subviews too. A web view's page follows its line as text lines marked "| ".
std::string RenderViews(const UIKit::Inspection::ViewNode& root);

// The alerts bottom to top, the top one marked; "alerts: none" when there are none.
std::string RenderAlerts(const std::vector<UIKit::Inspection::Alert>& alerts);

// The whole front screen: its views (or a line saying there is no screen), then the alerts.
std::string RenderScreen(const std::optional<UIKit::Inspection::ViewNode>& screen,
                         const std::vector<UIKit::Inspection::Alert>& alerts);
// The same written to `out` as it is made, so that a long page is never held as text.
void RenderScreen(const std::optional<UIKit::Inspection::ViewNode>& screen,
                  const std::vector<UIKit::Inspection::Alert>& alerts, std::ostream& out);

// The UIKit class a view is drawn as: the nearest of the stand-in's classes in its class
// chain (an application's subclass of UIView draws as a UIView); the node's class name for
// a node without a native object.
std::string DrawnClass(const UIKit::Inspection::ViewNode& node);

}  // namespace Device
