// NSUserDefaults wrapper and the placement of its file.
#include "platform/foundation/NSUserDefaults.h"

#include "platform/foundation/NSString.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>

namespace Foundation {

using namespace ObjCRuntime;

namespace {
const struct Registrar {
    Registrar() { ClassMap::Add<NSUserDefaults>("NSUserDefaults"); }
} registrar;

constexpr const char* ConfigVariable = "GNUSTEP_CONFIG_FILE";
constexpr const char* DirectoryVariable = "POOL_USER_DEFAULTS_DIR";
}  // namespace

NSUserDefaults::~NSUserDefaults() = default;

std::shared_ptr<NSUserDefaults> NSUserDefaults::StandardUserDefaults()
{
    static Selector sel = Sel("standardUserDefaults");
    return GetWrapper<NSUserDefaults>(Send<Handle>(GetClass("NSUserDefaults"), sel), "NSUserDefaults");
}

NSObjectRef NSUserDefaults::ObjectForKey(std::string_view key) const
{
    static Selector sel = Sel("objectForKey:");
    auto nativeKey = NSString::FromText(key);
    return ObjectBridge::Lookup(Send<Handle>(GetHandle(), sel, nativeKey->GetHandle()));
}

void NSUserDefaults::SetObjectForKey(const NSObjectRef& value, std::string_view key)
{
    static Selector sel = Sel("setObject:forKey:");
    auto nativeKey = NSString::FromText(key);
    Send<void>(GetHandle(), sel, value ? value->GetHandle() : nullptr, nativeKey->GetHandle());
}

void NSUserDefaults::RemoveObjectForKey(std::string_view key)
{
    static Selector sel = Sel("removeObjectForKey:");
    auto nativeKey = NSString::FromText(key);
    Send<void>(GetHandle(), sel, nativeKey->GetHandle());
}

bool NSUserDefaults::Synchronize()
{
    static Selector sel = Sel("synchronize");
    return Send<Bool>(GetHandle(), sel) != 0;
}

void NSUserDefaults::ResetStandardForTesting()
{
    static Selector processInfoSel = Sel("processInfo");
    static Selector nameSel = Sel("processName");
    static Selector removeSel = Sel("removePersistentDomainForName:");
    Handle info = Send<Handle>(GetClass("NSProcessInfo"), processInfoSel);
    Handle name = Send<Handle>(info, nameSel);
    auto defaults = StandardUserDefaults();
    Send<void>(defaults->GetHandle(), removeSel, name);
    defaults->Synchronize();
}

void PlaceUserDefaults(const std::filesystem::path& directory, char** argv)
{
    std::filesystem::create_directories(directory);
    std::filesystem::path dir = std::filesystem::absolute(directory).lexically_normal();
    std::filesystem::path config = dir / "GNUstep.conf";
    const char* current = std::getenv(ConfigVariable);
    if (current && config == current) return;

    {
        std::ofstream out(config, std::ios::trunc);
        out << "GNUSTEP_USER_DEFAULTS_DIR=" << dir.string() << "\n";
        if (!out)
            throw Platform::PlatformError(Platform::ErrorKind::Runtime,
                                          "cannot write the user-defaults configuration in " + dir.string());
    }
    setenv(ConfigVariable, config.c_str(), 1);
    setenv(DirectoryVariable, dir.c_str(), 1);
    execv("/proc/self/exe", argv);
    throw Platform::PlatformError(Platform::ErrorKind::Runtime,
                                  std::string("cannot restart the process to place its user defaults: ") + std::strerror(errno));
}

std::filesystem::path UserDefaultsDirectory()
{
    const char* dir = std::getenv(DirectoryVariable);
    return dir ? std::filesystem::path(dir) : std::filesystem::path();
}

}  // namespace Foundation
