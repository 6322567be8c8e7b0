// The device directory's files: pasteboard, opened URLs, the refusal switch, and where the
// user defaults and the keychain live.
#include "device/DeviceDirectory.h"

#include "platform/base/PlatformError.h"
#include "platform/base/SafeFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <utility>

namespace Device {

namespace fs = std::filesystem;

namespace {

constexpr const char* DefaultsName = "defaults";
constexpr const char* DefaultsLocks = ".lck";
constexpr const char* KeychainName = "keychain";
constexpr const char* ClaimName = "device.lock";
constexpr const char* PasteboardName = "pasteboard";
constexpr const char* OpenedUrlsName = "opened-urls";
constexpr const char* RefuseUrlsName = "refuse-urls";
constexpr const char* DeviceSubpath = "pool-monitor/device";
constexpr const char* DataHomeSubpath = ".local/share";
constexpr mode_t OwnerOnlyDirectory = 0700;
constexpr mode_t OwnerOnlyFile = 0600;

Platform::PlatformError Failure(const fs::path& file, const std::string& what, const std::string& reason)
{
    return Platform::PlatformError(Platform::ErrorKind::Runtime,
                                   "the device cannot " + what + " " + file.string() + " (" + reason + ")");
}

Platform::PlatformError Failure(const fs::path& file, const std::string& what, int error)
{
    return Failure(file, what, std::strerror(error));
}

Platform::PlatformError Failure(const fs::path& file, const std::string& what, const Platform::SafeFile::Failure& e)
{
    return Failure(file, what, e.what());
}

// Closes its descriptor on every path, failures included.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    int Close() { return ::close(std::exchange(fd_, -1)); }
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// Every file the device writes goes through these: none is written or read through a link.
void ReplaceFile(const fs::path& file, std::string_view bytes)
{
    try {
        Platform::SafeFile::Replace(file, bytes, OwnerOnlyFile);
    } catch (const Platform::SafeFile::Failure& e) {
        throw Failure(file, "write", e);
    }
}

std::optional<std::string> ReadFile(const fs::path& file)
{
    try {
        return Platform::SafeFile::Read(file);
    } catch (const Platform::SafeFile::Failure& e) {
        throw Failure(file, "read", e);
    }
}

void Remove(const fs::path& file)
{
    std::error_code error;
    fs::remove(file, error);
    if (error) throw Failure(file, "remove", error.value());
}

// A line break inside a URL would split its record in two.
std::string OneLine(const std::string& url)
{
    std::string line;
    for (char c : url) {
        if (c == '\n') line += "%0A";
        else if (c == '\r') line += "%0D";
        else line += c;
    }
    return line;
}

// The claims this process holds, by directory: another claim here on a claimed directory shares
// the lock, since a second lock of the same file would be refused even within one process.
std::mutex& ClaimsMutex()
{
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

std::map<fs::path, std::weak_ptr<DeviceDirectory::Claim>>& Claims()
{
    static auto* claims = new std::map<fs::path, std::weak_ptr<DeviceDirectory::Claim>>;
    return *claims;
}

}  // namespace

// The locked claim file, open for as long as the claim lasts.
// A child forked from this process copies it without holding the claim in its own right.
class DeviceDirectory::Claim {
public:
    explicit Claim(int fd) : fd_(fd), owner_(::getpid()) {}
    ~Claim() { ::close(fd_); }
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;
    bool HeldHere() const { return owner_ == ::getpid(); }

private:
    int fd_;
    pid_t owner_;
};

DeviceDirectory::DeviceDirectory(fs::path root) : root_(fs::absolute(std::move(root)).lexically_normal())
{
    // A missing directory is made owner-only; an existing one is left as it is until this device
    // holds its claim: a refused device changes nothing, its mode included.
    std::error_code error;
    if (!fs::is_directory(root_, error)) {
        fs::create_directories(root_.parent_path(), error);
        if (::mkdir(root_.c_str(), OwnerOnlyDirectory) != 0 && errno != EEXIST) throw Failure(root_, "create", errno);
    }
    if (!fs::is_directory(root_, error))
        throw Platform::PlatformError(Platform::ErrorKind::Runtime,
                                      "the device directory " + root_.string() + " is not a directory");
}

fs::path DeviceDirectory::DefaultRoot()
{
    // The XDG rules ignore a relative data home.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && fs::path(dataHome).is_absolute()) return fs::path(dataHome) / DeviceSubpath;
    const char* home = std::getenv("HOME");
    if (!home || !*home)
        throw Platform::PlatformError(Platform::ErrorKind::Runtime,
                                      "neither XDG_DATA_HOME nor HOME is set: choose a device directory with --device DIR");
    return fs::path(home) / DataHomeSubpath / DeviceSubpath;
}

fs::path DeviceDirectory::DefaultsDirectory() const { return root_ / DefaultsName; }

bool DeviceDirectory::ClaimForThisProcess()
{
    if (claim_ && claim_->HeldHere()) return true;
    std::lock_guard lock(ClaimsMutex());
    std::weak_ptr<Claim>& held = Claims()[root_];
    claim_ = held.lock();
    if (claim_ && claim_->HeldHere()) return true;
    claim_.reset();

    // Held until the last claim of this process on the directory ends; the kernel lets go of it
    // even after SIGKILL.
    const fs::path file = root_ / ClaimName;
    Descriptor fd(::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, OwnerOnlyFile));
    if (fd.Get() < 0) {
        const int reason = errno;
        if (reason == ELOOP || reason == EISDIR) Platform::SafeFile::RequireKind(file, Platform::SafeFile::Kind::File);
        throw Failure(file, "claim the device directory with", reason);
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) throw Failure(file, "claim the device directory with", errno);
    if (!S_ISREG(info.st_mode)) Platform::SafeFile::RequireKind(file, Platform::SafeFile::Kind::File);
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return false;
        throw Failure(file, "claim the device directory with", errno);
    }
    // The device writes into these and follows no link in their place: one that stands there, or
    // an entry of the wrong kind, stops the launch before anything is changed. Refusing rather
    // than replacing keeps what the entry held or pointed to for its owner to decide about.
    using Platform::SafeFile::Kind;
    for (const char* name : {KeychainName, PasteboardName, OpenedUrlsName, RefuseUrlsName})
        Platform::SafeFile::RequireKind(root_ / name, Kind::File);
    Platform::SafeFile::RequireKind(DefaultsDirectory(), Kind::Folder);
    Platform::SafeFile::RequireKind(DefaultsDirectory() / DefaultsLocks, Kind::Folder);

    // Who holds it, for the message of a device that is refused. Written over the last holder's
    // and then cut to length: emptying the file first would free its block, a wait on a busy disk.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::pwrite(fd.Get(), pid.data(), pid.size(), 0) < 0 || ::ftruncate(fd.Get(), static_cast<off_t>(pid.size())) != 0)
        throw Failure(file, "claim the device directory with", errno);

    // It holds the keychain: a directory that others may enter is made owner-only, by its holder.
    try {
        Platform::SafeFile::MakeDirectoryOwnerOnly(root_);
    } catch (const Platform::SafeFile::Failure& e) {
        throw Platform::PlatformError(Platform::ErrorKind::Runtime, "the device directory " + root_.string() +
                                                                        " cannot be made owner-only (" + e.what() + ")");
    }

    // GNUstep's defaults lock is a directory under .lck; a live holder would hold the claim too.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(DefaultsDirectory() / DefaultsLocks, error)) {
        std::error_code ignored;
        if (entry.path().extension() == ".lck") fs::remove_all(entry.path(), ignored);
    }
    claim_ = std::make_shared<Claim>(fd.Release());
    held = claim_;
    return true;
}

std::string DeviceDirectory::InUseMessage() const
{
    std::string message = "the device directory " + root_.string() + " is in use by another device";
    std::string holder;
    Descriptor fd(::open((root_ / ClaimName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    char text[32] = {};
    if (fd.Get() >= 0 && ::read(fd.Get(), text, sizeof text - 1) > 0) {
        for (const char* c = text; *c >= '0' && *c <= '9'; ++c) holder += *c;
    }
    if (!holder.empty()) message += " (process " + holder + ")";
    return message + ": end that device first, or choose another directory";
}

fs::path DeviceDirectory::KeychainFile() const { return root_ / KeychainName; }

std::optional<std::string> DeviceDirectory::Pasteboard() const { return ReadFile(root_ / PasteboardName); }

void DeviceDirectory::SetPasteboard(const std::optional<std::string>& text)
{
    if (text) ReplaceFile(root_ / PasteboardName, *text);
    else Remove(root_ / PasteboardName);
}

bool DeviceDirectory::OpenUrl(const std::string& url)
{
    if (RefusesUrls()) return false;
    const fs::path file = root_ / OpenedUrlsName;
    try {
        Platform::SafeFile::Append(file, OneLine(url) + "\n", OwnerOnlyFile);
    } catch (const Platform::SafeFile::Failure& e) {
        throw Failure(file, "record an opened URL in", e);
    }
    return true;
}

std::vector<std::string> DeviceDirectory::OpenedUrls() const
{
    std::vector<std::string> urls;
    std::optional<std::string> text = ReadFile(root_ / OpenedUrlsName);
    if (!text) return urls;
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) urls.push_back(line);
    return urls;
}

bool DeviceDirectory::RefusesUrls() const
{
    // Whatever stands there is the switch; a link is not followed to find out.
    std::error_code error;
    return fs::exists(fs::symlink_status(root_ / RefuseUrlsName, error));
}

void DeviceDirectory::SetRefuseUrls(bool refuse)
{
    if (refuse) ReplaceFile(root_ / RefuseUrlsName, {});
    else Remove(root_ / RefuseUrlsName);
}

void DeviceDirectory::Clear()
{
    for (const char* name : {KeychainName, PasteboardName, OpenedUrlsName, RefuseUrlsName}) Remove(root_ / name);
    // The keychain's damaged copies may still hold old secrets: a fresh installation keeps none.
    const std::string damagedPrefix = std::string(KeychainName) + ".damaged";
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(root_, error)) {
        if (entry.path().filename().string().rfind(damagedPrefix, 0) == 0) Remove(entry.path());
    }
}

}  // namespace Device
