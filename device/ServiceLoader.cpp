// The device program's sample service: loaded from the service's module when a session first asks
// for it, so that a device without it loads no HTTP server or TLS library.
#include "device/sample-service/DeviceService.h"
#include "device/sample-service/ServiceModule.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace Device {

namespace {

ServiceModule::Entry* LoadEntry()
{
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
    const std::filesystem::path file = program.parent_path() / ServiceModule::kFileName;
    // Never unloaded: a service's code must outlive it.
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = dlerror();
        throw std::runtime_error("the sample service could not be loaded: " + std::string(why ? why : file.string()));
    }
    void* entry = dlsym(module, ServiceModule::kEntryName);
    if (!entry) throw std::runtime_error("the sample service module " + file.string() + " has no entry point");
    return reinterpret_cast<ServiceModule::Entry*>(entry);
}

}  // namespace

std::unique_ptr<DeviceService> StartDeviceService(const std::filesystem::path& fixtures, std::chrono::seconds lifetime)
{
    static ServiceModule::Entry* const start = LoadEntry();
    return std::unique_ptr<DeviceService>(start(fixtures, lifetime));
}

}  // namespace Device
