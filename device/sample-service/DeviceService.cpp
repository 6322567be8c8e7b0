// The device's sample service, started directly, for programs that link the service.
#include "device/sample-service/DeviceService.h"

#include "device/sample-service/SampleService.h"

namespace Device {

namespace {

// Forwards each call to the SampleService it owns; the service is built with this object and lives
// as long as it does.
class InProcessService final : public DeviceService {
public:
    explicit InProcessService(SampleService::Options options) : service_(std::move(options)) {}
    int Port() const override { return service_.Port(); }
    std::filesystem::path CertificateFile() const override { return service_.CertificateFile(); }
    std::size_t ClearTextRequests() const override { return service_.ClearTextRequests(); }
    void Stop() override { service_.Stop(); }

private:
    SampleService service_;
};

}  // namespace

// Only fixtures and the maximum duration are set, and the other service options keep their
// defaults; a failure in the service's constructor leaves nothing returned.
std::unique_ptr<DeviceService> StartDeviceService(const std::filesystem::path& fixtures, std::chrono::seconds lifetime)
{
    SampleService::Options options;
    options.fixtures = fixtures;
    options.maxDuration = lifetime;
    return std::make_unique<InProcessService>(std::move(options));
}

}  // namespace Device
