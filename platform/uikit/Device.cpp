// The device's hooks into the stand-in: main bundle, event source, system services, screen.
#include "platform/foundation/AutoreleasePool.h"
#include "platform/uikit/NativeClasses.h"
#include "platform/uikit/Platform.h"
#include "platform/uikit/UIThread.h"
#include "platform/uikit/internal/Application.h"
#include "platform/uikit/internal/DeviceConfig.h"

#include <memory>

namespace UIKit {
namespace {

struct DeviceConfig {
    std::filesystem::path bundle;
    std::function<std::optional<Device::Event>()> source;
    std::function<void()> afterEvent;
    Device::SystemServices services;
    Device::ScreenGeometry geometry;
    std::optional<std::string> pasteboard;  // behind the default pasteboard services
};

DeviceConfig& Config()
{
    static DeviceConfig* config = new DeviceConfig;  // never destroyed: objects may end during exit
    return *config;
}

// The defaults keep the pasteboard in memory and accept every URL; a service left empty
// in a replacement gets its default.
void FillDefaults(Device::SystemServices& services)
{
    if (!services.openUrl) services.openUrl = [](const std::string&) { return true; };
    if (!services.readPasteboard) services.readPasteboard = [] { return Config().pasteboard; };
    if (!services.writePasteboard)
        services.writePasteboard = [](const std::optional<std::string>& text) { Config().pasteboard = text; };
}

}  // namespace

namespace Device {

void SetMainBundlePath(const std::filesystem::path& path) { Config().bundle = path; }

std::filesystem::path MainBundlePath() { return Config().bundle; }

void SetEventSource(std::function<std::optional<Event>()> source) { Config().source = std::move(source); }

void RunEvent(const Event& event)
{
    CHECK_ON_UI_THREAD();
    // The hook runs after a failed event too (the user defaults are written after every
    // event); the failure then goes on to the caller.
    try {
        Foundation::AutoreleasePool pool;
        event();
    } catch (...) {
        if (Config().afterEvent) Config().afterEvent();
        throw;
    }
    if (Config().afterEvent) Config().afterEvent();
}

void SetAfterEventHook(std::function<void()> hook) { Config().afterEvent = std::move(hook); }

void SetSystemServices(SystemServices services)
{
    FillDefaults(services);
    Config().services = std::move(services);
}

void SetScreenGeometry(ScreenGeometry geometry) { Config().geometry = geometry; }

void ResetForTesting()
{
    Foundation::AutoreleasePool pool;
    internal::ForgetViewControllers();
    internal::ForgetApplication();
    UIThread::Forget();
}

}  // namespace Device

namespace internal {

const Device::SystemServices& Services()
{
    Device::SystemServices& services = Config().services;
    FillDefaults(services);
    return services;
}

const Device::ScreenGeometry& Geometry() { return Config().geometry; }

ObjCRuntime::RectangleF ScreenBounds()
{
    const auto& g = Geometry();
    return {0, 0, g.width, g.height};
}

ObjCRuntime::RectangleF ApplicationFrame()
{
    const auto& g = Geometry();
    return {0, g.statusBarHeight, g.width, g.height - g.statusBarHeight};
}

std::optional<Device::Event> NextEvent()
{
    if (!Config().source) return std::nullopt;
    return Config().source();
}

}  // namespace internal
}  // namespace UIKit
