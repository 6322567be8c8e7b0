// NSUserDefaults wrapper and the placement of its file.
#include "platform/foundation/NSUserDefaults.h"

#include "platform/base/SafeFile.h"
#include "platform/foundation/AutoreleasePool.h"
#include "platform/foundation/NSString.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

extern char** environ;

namespace Foundation {

using namespace ObjCRuntime;

namespace {
const struct Registrar {
    Registrar() { ClassMap::Add<NSUserDefaults>("NSUserDefaults"); }
} registrar;

constexpr const char* ConfigVariable = "GNUSTEP_CONFIG_FILE";
constexpr const char* DirectoryVariable = "POOL_USER_DEFAULTS_DIR";
constexpr const char* ConfigName = "GNUstep.conf";
constexpr const char* LocksName = ".lck";
constexpr const char* ConfigUserFileKey = "GNUSTEP_USER_CONFIG_FILE";
constexpr const char* ConfigDefaultsDirKey = "GNUSTEP_USER_DEFAULTS_DIR";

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

namespace {

// Sets variables and puts back what they held (or their absence) unless Keep() was called.
class EnvironmentChange {
public:
    void Set(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (setenv(name, value, 1) != 0) throw std::system_error(errno, std::generic_category(), name);
    }
    void Keep() { saved_.clear(); }
    ~EnvironmentChange()
    {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) setenv(it->first, it->second->c_str(), 1);
            else unsetenv(it->first);
        }
    }

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// GNUstep's configuration: the folder as a double-quoted value, and no per-user configuration file
// (~/.GNUstep.conf) that could move the defaults again. A backslash or a line break cannot be
// carried in it.
std::string ConfigurationFor(const std::filesystem::path& dir)
{
    std::string quoted;
    for (char c : dir.string()) {
        if (c == '\\' || c == '\n' || c == '\r')
            throw Platform::PlatformError(Platform::ErrorKind::Runtime,
                                          "the user defaults cannot be placed in " + dir.string() +
                                              ": GNUstep takes no folder whose path holds a backslash or a line break");
        if (c == '"') quoted += '\\';
        quoted += c;
    }
    return std::string(ConfigUserFileKey) + "=\n" + ConfigDefaultsDirKey + "=\"" + quoted + "\"\n";
}

}  // namespace

void PlaceUserDefaults(const std::filesystem::path& directory, char** argv)
{
    namespace fs = std::filesystem;
    using Platform::SafeFile::Kind;
    const fs::path dir = fs::absolute(directory).lexically_normal();
    const fs::path config = dir / ConfigName;
    const std::string wanted = ConfigurationFor(dir);

    // The folder and what GNUstep keeps in it are never reached through a link: GNUstep follows
    // one wherever it points. A new folder is the owner's alone.
    fs::create_directories(dir.parent_path());
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        throw Platform::PlatformError(Platform::ErrorKind::Runtime, "the user-defaults folder " + dir.string() +
                                                                        " cannot be made (" + std::strerror(errno) + ")");
    Platform::SafeFile::RequireKind(dir, Kind::Folder);
    Platform::SafeFile::RequireKind(config, Kind::File);
    Platform::SafeFile::RequireKind(dir / LocksName, Kind::Folder);
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, error))
        if (entry.is_symlink(error)) Platform::SafeFile::RequireKind(entry.path(), Kind::File);

    // Checked at every launch, whatever GNUSTEP_CONFIG_FILE the process inherited: a copied
    // device directory holds the configuration of the one it was copied from. Written only when
    // it differs: a launch need not wait on the disk for what it holds already.
    try {
        if (Platform::SafeFile::Read(config) != wanted) Platform::SafeFile::Replace(config, wanted, 0600);
    } catch (const Platform::SafeFile::Failure& e) {
        throw Platform::PlatformError(Platform::ErrorKind::Runtime,
                                      "cannot write the user-defaults configuration " + config.string() + " (" +
                                          e.what() + ")");
    }

    // On failure the environment is put back as it was.
    EnvironmentChange environment;
    environment.Set(ConfigVariable, config.c_str());
    environment.Set(DirectoryVariable, dir.c_str());
    // GNUstep copies the environment when it loads but reads its configuration only when first
    // asked for a path; handing it the environment again before that is enough.
    AutoreleasePool pool;
    int argc = 0;
    while (argv[argc]) ++argc;
    CallNative([&] { GSInitializeProcess(argc, argv, environ); });

    // Asking for the defaults' folder reads the configuration now: one read before this one (a
    // path asked for earlier in the process) would leave the defaults in the user's home.
    const std::optional<std::string> root = NSString::TextFrom(CallNative([] { return GSDefaultsRootForUser(NSUserName()); }));
    if (!root || fs::path(*root).lexically_normal() != dir)
        throw Platform::PlatformError(Platform::ErrorKind::Runtime,
                                      "the user defaults could not be placed in " + dir.string() +
                                          ": GNUstep had read its configuration already");
    environment.Keep();
}

std::filesystem::path UserDefaultsDirectory()
{
    const char* dir = std::getenv(DirectoryVariable);
    return dir ? std::filesystem::path(dir) : std::filesystem::path();
}

}  // namespace Foundation
