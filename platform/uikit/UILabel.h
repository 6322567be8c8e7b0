// Wrapper of the UIKit stand-in's UILabel.
#pragma once

#include "platform/uikit/UIView.h"

#include <optional>
#include <string>
#include <string_view>

namespace UIKit {

class UILabel : public UIView {
public:
    using UIView::UIView;
    ~UILabel() override;

    std::optional<std::string> Text() const;
    void SetText(std::string_view text);
};

using UILabelRef = std::shared_ptr<UILabel>;

}  // namespace UIKit
