// Writing, appending and reading a file of our own without following what stands in its place.
#include "platform/base/SafeFile.h"

#include "platform/base/PlatformError.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace Platform::SafeFile {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view TemporaryInfix = ".tmp-";
constexpr int MostTemporaryNames = 100;
constexpr std::string_view NameLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t NameLength = 8;

std::string Reason(int error)
{
    if (error == ELOOP) return "a symbolic link stands there, and none is followed";
    if (error == EISDIR) return "a folder stands there";
    return std::strerror(error);
}

Failure SystemFailure(int error) { return Failure(error, Reason(error)); }

Failure NotAFile() { return Failure(EINVAL, "something other than a regular file stands there"); }

// Closes its descriptor on every path, failures included.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int Get() const { return fd_; }
    int Close() { return ::close(std::exchange(fd_, -1)); }

private:
    int fd_;
};

void WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw SystemFailure(errno);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void RequireRegular(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0) throw SystemFailure(errno);
    if (!S_ISREG(info.st_mode)) throw NotAFile();
}

fs::path DirectoryOf(const fs::path& file)
{
    fs::path directory = file.parent_path();
    return directory.empty() ? fs::path(".") : directory;
}

// After a rename or a creation, its directory entry. A file system that cannot sync a directory
// is no failure: the new file is in place for every reader by then, and a failure would say wrongly
// that the old bytes stayed.
void SyncDirectory(const fs::path& directory)
{
    Descriptor fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0) ::fsync(fd.Get());
}

std::string TemporaryPrefix(const fs::path& file) { return "." + file.filename().string() + std::string(TemporaryInfix); }

std::string RandomName()
{
    unsigned char bytes[NameLength] = {};
    std::size_t got = 0;
    while (got < sizeof bytes) {
        ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw SystemFailure(errno);
        got += static_cast<std::size_t>(n);
    }
    std::string name;
    for (unsigned char b : bytes) name += NameLetters[b % NameLetters.size()];
    return name;
}

// A new file of this call's own: O_EXCL makes it, never an entry that stood there (a link included).
Descriptor CreateTemporary(const fs::path& file, fs::path& temporary)
{
    const fs::path directory = DirectoryOf(file);
    for (int attempt = 0; attempt < MostTemporaryNames; ++attempt) {
        temporary = directory / (TemporaryPrefix(file) + RandomName());
        Descriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.Get() >= 0) return fd;
        if (errno != EEXIST) throw SystemFailure(errno);
    }
    throw Failure(EEXIST, "no free name for a new file beside it");
}

void RemoveLeftovers(const fs::path& file)
{
    const std::string prefix = TemporaryPrefix(file);
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(DirectoryOf(file), error)) {
        // unlink removes a link or a file, never what a link points to, and no folder.
        if (entry.path().filename().string().rfind(prefix, 0) == 0) ::unlink(entry.path().c_str());
    }
}

}  // namespace

Failure::Failure(int error, const std::string& reason) : std::runtime_error(reason), error_(error) {}

bool Replace(const fs::path& file, std::string_view bytes, mode_t mode, const std::function<bool()>& beforeRename)
{
    fs::path temporary;
    Descriptor fd = CreateTemporary(file, temporary);
    try {
        // The mode is the caller's, whatever the umask.
        if (::fchmod(fd.Get(), mode) != 0) throw SystemFailure(errno);
        WriteAll(fd.Get(), bytes);
        if (::fsync(fd.Get()) != 0) throw SystemFailure(errno);
        if (fd.Close() != 0) throw SystemFailure(errno);
        if (beforeRename && !beforeRename()) return false;
        if (::rename(temporary.c_str(), file.c_str()) != 0) throw SystemFailure(errno);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    SyncDirectory(DirectoryOf(file));
    RemoveLeftovers(file);
    return true;
}

void Append(const fs::path& file, std::string_view bytes, mode_t mode)
{
    // O_EXCL tells a file made here from one that stood; O_NOFOLLOW refuses a link either way, and
    // O_NONBLOCK keeps a pipe put in its place from stopping the process before it is refused.
    constexpr int Flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    Descriptor fd(::open(file.c_str(), Flags | O_CREAT | O_EXCL, mode));
    const bool created = fd.Get() >= 0;
    if (!created && errno == EEXIST) fd = Descriptor(::open(file.c_str(), Flags));
    if (fd.Get() < 0) throw SystemFailure(errno);
    RequireRegular(fd.Get());
    if (created && ::fchmod(fd.Get(), mode) != 0) throw SystemFailure(errno);
    WriteAll(fd.Get(), bytes);
    if (::fsync(fd.Get()) != 0) throw SystemFailure(errno);
    if (fd.Close() != 0) throw SystemFailure(errno);
    if (created) SyncDirectory(DirectoryOf(file));
}

std::optional<std::string> Read(const fs::path& file)
{
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0) {
        if (errno == ENOENT) return std::nullopt;
        throw SystemFailure(errno);
    }
    RequireRegular(fd.Get());
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw SystemFailure(errno);
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

void MakeDirectoryOwnerOnly(const fs::path& directory)
{
    Descriptor fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat info {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &info) != 0) throw SystemFailure(errno);
    if ((info.st_mode & 077) != 0 && ::fchmod(fd.Get(), 0700) != 0) throw SystemFailure(errno);
}

void RequireKind(const fs::path& entry, Kind kind)
{
    struct stat info {};
    if (::lstat(entry.c_str(), &info) != 0) {
        if (errno == ENOENT) return;
        throw PlatformError(ErrorKind::Runtime, entry.string() + " cannot be looked at (" + std::strerror(errno) + ")");
    }
    std::string what;
    if (S_ISLNK(info.st_mode))
        what = " is a symbolic link, and links there are not followed: remove it, or put what it points to in its place";
    else if (kind == Kind::File && S_ISDIR(info.st_mode))
        what = " is a folder where a file belongs: move it away";
    else if (kind == Kind::File && !S_ISREG(info.st_mode))
        what = " is not a regular file, which belongs there: move it away";
    else if (kind == Kind::Folder && !S_ISDIR(info.st_mode))
        what = " is not a folder, which belongs there: move it away";
    if (!what.empty()) throw PlatformError(ErrorKind::Runtime, entry.string() + what + ", then start again");
}

}  // namespace Platform::SafeFile
