// Wrapper of the UIKit stand-in's UIWebView: it keeps the page it was given and its base URL.
#pragma once

#include "platform/foundation/NSURL.h"
#include "platform/foundation/TextBridge.h"
#include "platform/uikit/UIView.h"

#include <string_view>

namespace UIKit {

class UIWebView : public UIView {
public:
    using UIView::UIView;
    ~UIWebView() override;

    // loadHTMLString:baseURL:
    void LoadHtmlString(std::string_view html, const Foundation::NSURLRef& baseUrl);
    // The same with a native string that shares the page's bytes: the web view keeps the very
    // buffer, so a load copies nothing.
    void LoadHtmlString(const Foundation::SharedTextRef& html, const Foundation::NSURLRef& baseUrl);
};

using UIWebViewRef = std::shared_ptr<UIWebView>;

}  // namespace UIKit
