// The device directory's files: pasteboard, opened URLs, the refusal switch, and where the
// user defaults and the keychain live.
#include "device/DeviceDirectory.h"

#include "platform/base/PlatformError.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace Device {

namespace fs = std::filesystem;

namespace {

constexpr const char* DefaultsName = "defaults";
constexpr const char* KeychainName = "keychain";
constexpr const char* ClaimName = "device.lock";
constexpr const char* PasteboardName = "pasteboard";
constexpr const char* OpenedUrlsName = "opened-urls";
constexpr const char* RefuseUrlsName = "refuse-urls";
constexpr const char* DeviceSubpath = "pool-monitor/device";
constexpr const char* DataHomeSubpath = ".local/share";
constexpr mode_t OwnerOnlyDirectory = 0700;
constexpr mode_t OwnerOnlyFile = 0600;

Platform::PlatformError Failure(const fs::path& file, const std::string& what, int error)
{
    return Platform::PlatformError(Platform::ErrorKind::Runtime,
                                   "the device cannot " + what + " " + file.string() + " (" + std::strerror(error) + ")");
}

void WriteAll(int fd, std::string_view bytes, const fs::path& file, const std::string& what)
{
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int error = errno;
            ::close(fd);
            throw Failure(file, what, error);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Readers see the old text or the new, never half of one.
void ReplaceFile(const fs::path& file, std::string_view bytes)
{
    fs::path temporary = file;
    temporary += ".new";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, OwnerOnlyFile);
    if (fd < 0) throw Failure(temporary, "write", errno);
    WriteAll(fd, bytes, temporary, "write");
    if (::fsync(fd) != 0 || ::close(fd) != 0) throw Failure(temporary, "write", errno);
    if (::rename(temporary.c_str(), file.c_str()) != 0) throw Failure(file, "replace", errno);
}

std::optional<std::string> ReadFile(const fs::path& file)
{
    std::error_code error;
    if (!fs::exists(file, error)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) throw Failure(file, "read", errno ? errno : EIO);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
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

}  // namespace

DeviceDirectory::DeviceDirectory(fs::path root) : root_(fs::absolute(std::move(root)).lexically_normal())
{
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
    // Kept open (and locked) until the process ends; the kernel lets go of it even after SIGKILL.
    int fd = ::open((root_ / ClaimName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (fd >= 0) ::close(fd);
        return false;
    }
    // GNUstep's defaults lock is a directory under .lck; a live holder would hold the claim too.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(DefaultsDirectory() / ".lck", error)) {
        std::error_code ignored;
        if (entry.path().extension() == ".lck") fs::remove_all(entry.path(), ignored);
    }
    return true;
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
    fs::path file = root_ / OpenedUrlsName;
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, OwnerOnlyFile);
    if (fd < 0) throw Failure(file, "record an opened URL in", errno);
    WriteAll(fd, OneLine(url) + "\n", file, "record an opened URL in");
    if (::close(fd) != 0) throw Failure(file, "record an opened URL in", errno);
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
    std::error_code error;
    return fs::exists(root_ / RefuseUrlsName, error);
}

void DeviceDirectory::SetRefuseUrls(bool refuse)
{
    if (refuse) ReplaceFile(root_ / RefuseUrlsName, {});
    else Remove(root_ / RefuseUrlsName);
}

void DeviceDirectory::Clear()
{
    for (const char* name : {KeychainName, PasteboardName, OpenedUrlsName, RefuseUrlsName}) Remove(root_ / name);
}

}  // namespace Device
