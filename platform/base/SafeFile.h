// Files that the platform and the device keep in a directory of their own: written, appended and
// read without ever following a link that stands in their place.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Platform::SafeFile {

// A step on a file that failed. what() is the reason, fit for a message in parentheses: the
// system's, or what stood at the entry ("a symbolic link stands there, and none is followed").
class Failure : public std::runtime_error {
public:
    Failure(int error, const std::string& reason);
    int Error() const noexcept { return error_; }

private:
    int error_;
};

// Replaces the entry `file` with `bytes`, so that a reader (or the next start after a crash) finds
// the old bytes or the new: a new file beside it, created with O_EXCL and O_NOFOLLOW and given
// `mode` on its own descriptor, is written and synced, renamed over the entry, and the directory is
// synced. A link at `file` is replaced, never followed. `beforeRename` runs once the new file is
// complete: whatever it throws abandons the new file and reaches the caller, and false stops there
// as a crash would, leaving the new file (Replace then answers false). Once the new file is in
// place, new files that interrupted replacements of this entry left behind are removed: one
// writer per file is assumed.
bool Replace(const std::filesystem::path& file, std::string_view bytes, mode_t mode,
             const std::function<bool()>& beforeRename = {});

// Appends `bytes` to the regular file `file` (made with `mode` when missing) and syncs it; a link
// or anything but a regular file at `file` fails.
void Append(const std::filesystem::path& file, std::string_view bytes, mode_t mode);

// The bytes of the regular file `file`; none when nothing stands there. A link or anything but a
// regular file fails.
std::optional<std::string> Read(const std::filesystem::path& file);

// Makes the directory `directory` owner-only (0700) when others may enter it, through a descriptor
// of its own.
void MakeDirectoryOwnerOnly(const std::filesystem::path& directory);

enum class Kind { File, Folder };

// Fails with PlatformError(Runtime), naming the entry and what to do, when a link (to anything) or
// something other than `kind` stands at `entry`; no entry at all is fine.
void RequireKind(const std::filesystem::path& entry, Kind kind);

}  // namespace Platform::SafeFile
