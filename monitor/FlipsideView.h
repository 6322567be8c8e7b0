// The settings screen's root view: made only by the interface file, it draws nothing itself.
#pragma once

#include "platform/uikit/UIView.h"

namespace PoolMonitor {

class FlipsideView : public UIKit::UIView {
public:
    explicit FlipsideView(Foundation::Handle handle);
    ~FlipsideView() override;

    void DrawRect(UIKit::RectangleF rect) override;
};

}  // namespace PoolMonitor
