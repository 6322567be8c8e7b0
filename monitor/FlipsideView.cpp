// The settings screen's root view.
#include "monitor/FlipsideView.h"

namespace PoolMonitor {

FlipsideView::FlipsideView(Foundation::Handle handle) : UIView(handle) {}

FlipsideView::~FlipsideView() = default;

void FlipsideView::DrawRect(UIKit::RectangleF) {}

}  // namespace PoolMonitor
