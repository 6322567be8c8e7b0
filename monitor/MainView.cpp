// The main screen's root view.
#include "monitor/MainView.h"

namespace PoolMonitor {

MainView::MainView(Foundation::Handle handle) : UIView(handle) {}

MainView::~MainView() = default;

void MainView::DrawRect(UIKit::RectangleF) {}

}  // namespace PoolMonitor
