// The sample service that a simulated device starts in its own process, seen through what the
// device needs of it.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>

namespace Device {

class DeviceService {
public:
    virtual ~DeviceService() = default;
    virtual int Port() const = 0;
    // The PEM file of the service's certificate, for the device to trust.
    virtual std::filesystem::path CertificateFile() const = 0;
    // Plain HTTP requests that reached the service so far.
    virtual std::size_t ClearTextRequests() const = 0;
    virtual void Stop() = 0;
};

// Starts a sample service on a free loopback port, serving `fixtures` for at most `lifetime`;
// throws as SampleService does when it cannot. Defined twice: beside the service (for programs
// that link it), and in the device program, which loads the service's module only when a session
// asks for it, so that a launch without it loads no HTTP server or TLS library.
std::unique_ptr<DeviceService> StartDeviceService(const std::filesystem::path& fixtures, std::chrono::seconds lifetime);

}  // namespace Device
