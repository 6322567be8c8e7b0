// NSUserDefaults wrapper and the placement of its file.
#include "platform/foundation/NSUserDefaults.h"

#include "platform/foundation/AutoreleasePool.h"
#include "platform/foundation/NSString.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <unistd.h>

extern char** environ;

namespace Foundation {

using namespace ObjCRuntime;

namespace {
const struct Registrar {
    Registrar() { ClassMap::Add<NSUserDefaults>("NSUserDefaults"); }
} registrar;

constexpr const char* ConfigVariable = "GNUSTEP_CONFIG_FILE";
constexpr const char* DirectoryVariable = "POOL_USER_DEFAULTS_DIR";

// Whether this process changed the store since it was last written out. The device writes after
// every event; with nothing changed GNUstep would still take its lock directory and look at the
// file each time, which one device per directory makes needless.
std::atomic<bool> g_changed{false};
}  // namespace

extern "C" {
// GNUstep Base's own entry points (declared here: its headers are Objective-C).
void GSInitializeProcess(int argc, char** argv, char** envp);
ObjCRuntime::Handle NSUserName();
ObjCRuntime::Handle GSDefaultsRootForUser(ObjCRuntime::Handle userName);
}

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
    g_changed = true;
    Send<void>(GetHandle(), sel, value ? value->GetHandle() : nullptr, nativeKey->GetHandle());
}

void NSUserDefaults::RemoveObjectForKey(std::string_view key)
{
    static Selector sel = Sel("removeObjectForKey:");
    auto nativeKey = NSString::FromText(key);
    g_changed = true;
    Send<void>(GetHandle(), sel, nativeKey->GetHandle());
}

bool NSUserDefaults::Synchronize()
{
    static Selector sel = Sel("synchronize");
    // Cleared before the write: a change made meanwhile is written by the next call. A failed
    // write stays to be tried again.
    if (!g_changed.exchange(false)) return true;
    if (Send<Bool>(GetHandle(), sel) != 0) return true;
    g_changed = true;
    return false;
}

void NSUserDefaults::ResetStandardForTesting()
{
    static Selector processInfoSel = Sel("processInfo");
    static Selector nameSel = Sel("processName");
    static Selector removeSel = Sel("removePersistentDomainForName:");
    Handle info = Send<Handle>(GetClass("NSProcessInfo"), processInfoSel);
    Handle name = Send<Handle>(info, nameSel);
    auto defaults = StandardUserDefaults();
    g_changed = true;
    Send<void>(defaults->GetHandle(), removeSel, name);
    defaults->Synchronize();
}

void PlaceUserDefaults(const std::filesystem::path& directory, char** argv)
{
    std::filesystem::create_directories(directory);
    std::filesystem::path dir = std::filesystem::absolute(directory).lexically_normal();
    std::filesystem::path config = dir / "GNUstep.conf";
    // A process started with the configuration in place (a test's child, for one) has it already.
    const char* current = std::getenv(ConfigVariable);
    if (current && config == current) return;

    // Written only when it differs: a launch need not wait on the disk for what it holds already.
    const std::string wanted = "GNUSTEP_USER_DEFAULTS_DIR=" + dir.string() + "\n";
    std::string held;
    if (std::ifstream in{config, std::ios::binary}) held.assign(std::istreambuf_iterator<char>(in), {});
    if (held != wanted) {
        std::ofstream out(config, std::ios::trunc);
        out << wanted;
        if (!out)
            throw Platform::PlatformError(Platform::ErrorKind::Runtime,
                                          "cannot write the user-defaults configuration in " + dir.string());
    }
    setenv(ConfigVariable, config.c_str(), 1);
    setenv(DirectoryVariable, dir.c_str(), 1);
    // GNUstep copies the environment when it loads but reads its configuration only when first
    // asked for a path; handing it the environment again before that is enough.
    AutoreleasePool pool;
    int argc = 0;
    while (argv[argc]) ++argc;
    CallNative([&] { GSInitializeProcess(argc, argv, environ); });

    // Asking for the defaults' folder reads the configuration now: one read before this one (a
    // path asked for earlier in the process) would leave the defaults in the user's home.
    const std::optional<std::string> root = NSString::TextFrom(CallNative([] { return GSDefaultsRootForUser(NSUserName()); }));
    if (!root || std::filesystem::path(*root).lexically_normal() != dir)
        throw Platform::PlatformError(Platform::ErrorKind::Runtime,
                                      "the user defaults could not be placed in " + dir.string() +
                                          ": GNUstep had read its configuration already");
}

std::filesystem::path UserDefaultsDirectory()
{
    const char* dir = std::getenv(DirectoryVariable);
    return dir ? std::filesystem::path(dir) : std::filesystem::path();
}

}  // namespace Foundation
