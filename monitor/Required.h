// A control that a step needs: a missing one fails the step like any other failure.
#pragma once

#include "platform/base/PlatformError.h"

#include <memory>
#include <string>

namespace PoolMonitor {

template <class T>
std::shared_ptr<T> Required(std::shared_ptr<T> control, const char* outlet)
{
    if (!control)
        throw Platform::PlatformError(Platform::ErrorKind::Runtime,
                                      std::string("the interface file connected nothing to ") + outlet);
    return control;
}

}  // namespace PoolMonitor
