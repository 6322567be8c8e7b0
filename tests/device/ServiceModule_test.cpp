// The device program's loader and the sample service's module each define StartDeviceService.
// The module exports its entry point alone: were the module's own StartDeviceService exported
// too, its entry point would call the loader's in a program that exports its symbols (as this
// one does), and that one the entry point again, until the stack ran out.
#include "device/sample-service/DeviceService.h"

#include <gtest/gtest.h>

#include <chrono>

TEST(ServiceModule, StartsTheServiceInAProgramThatExportsItsSymbols)
{
    std::unique_ptr<Device::DeviceService> service =
        Device::StartDeviceService(POOL_SOURCE_DIR "/tests/fixtures", std::chrono::seconds(60));
    ASSERT_TRUE(service);
    EXPECT_GT(service->Port(), 0);
    service->Stop();
}
