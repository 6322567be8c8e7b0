// A banner subclass declared in a module of its own, for the send-direct decision.
#pragma once

#include "adbinding/AdBannerView.h"

class OtherModuleBanner : public Plessa::AdBannerView {
public:
    using AdBannerView::AdBannerView;
    ~OtherModuleBanner() override;
};

// Creates one through the default constructor from inside the other module, allocated as
// the given native class (the library's banner class or a native subclass of it).
std::shared_ptr<OtherModuleBanner> NewOtherModuleBanner(const char* nativeClassName);
