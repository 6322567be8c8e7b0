// The sample service's loadable module: its one exported entry point starts a device's service.
#include "device/sample-service/DeviceService.h"
#include "device/sample-service/ServiceModule.h"

extern "C" [[gnu::visibility("default")]] Device::DeviceService* pool_start_device_service(
    const std::filesystem::path& fixtures, std::chrono::seconds lifetime)
{
    return Device::StartDeviceService(fixtures, lifetime).release();
}
