// The main screen's root view: made only by the interface file, it draws nothing itself.
#pragma once

#include "platform/uikit/UIView.h"

namespace PoolMonitor {

class MainView : public UIKit::UIView {
public:
    // Adopts the platform's view object.
    explicit MainView(Foundation::Handle handle);
    ~MainView() override;

    void DrawRect(UIKit::RectangleF rect) override;
};

}  // namespace PoolMonitor
