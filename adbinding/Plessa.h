// The ad banner binding: the three wrapper classes, Messaging, and their registration entries.
#pragma once

#include "adbinding/AdBannerView.h"
#include "adbinding/AdRequest.h"
#include "adbinding/AdRequestError.h"
#include "adbinding/Messaging.h"
#include "adbinding/NativeNames.h"
#include "platform/objc/Registration.h"

#include <vector>

namespace Plessa {

// The registration-table entries of the three library classes, in this order: the request,
// the request error, the banner view. Registration skips them where the library defines its
// classes itself.
std::vector<ObjCRuntime::ClassSpec> RegistrationEntries();

}  // namespace Plessa
