// Wrapper of the ad library's banner view: a view that shows the ads of one ad unit.
#pragma once

#include "adbinding/AdRequest.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Plessa {

class AdBannerView : public UIKit::UIView {
public:
    // Argument names carried by the argument-null error.
    static constexpr std::string_view RequestArgumentName = "request";
    static constexpr std::string_view ValueArgumentName = "value";

    // init; sends directly when the most-derived class is declared in the binding's module.
    AdBannerView();
    // initWithCoder:, with the same decision; a missing coder raises the argument-null error.
    explicit AdBannerView(const Foundation::NSCoderRef& coder);
    // Allocated only: no message is sent.
    explicit AdBannerView(Foundation::AllocOnlyMarker flag);
    // Adopts an existing native banner (the wrapper lookup makes wrappers this way).
    explicit AdBannerView(ObjCRuntime::Handle handle);
    ~AdBannerView() override;

    ObjCRuntime::ClassHandle NativeClassHandle() const override;

    // Own virtual operations, in slot order.
    virtual void SetHostController(const UIKit::UIViewControllerRef& controller);
    virtual UIKit::UIViewControllerRef HostController();
    virtual void SetUnitIdentifier(std::optional<std::string_view> value);
    virtual std::optional<std::string> UnitIdentifier();
    virtual void LoadAd(const AdRequestRef& request);

protected:
    // The controller last set or got. Weak: the controller holds its banner, and the library
    // does not own its host controller either.
    std::weak_ptr<UIKit::UIViewController> hostControllerRef;
};

using AdBannerViewRef = std::shared_ptr<AdBannerView>;

}  // namespace Plessa
