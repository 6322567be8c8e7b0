// The sample service's loadable module, as the device program finds and calls it.
#pragma once

#include "device/sample-service/DeviceService.h"

namespace Device::ServiceModule {

// The module's file, in the device program's folder.
inline constexpr char kFileName[] = "libpool-sample-service.so";
// Its entry point: StartDeviceService, the ownership of the result passing to the caller.
inline constexpr char kEntryName[] = "pool_start_device_service";
using Entry = DeviceService*(const std::filesystem::path& fixtures, std::chrono::seconds lifetime);

}  // namespace Device::ServiceModule
