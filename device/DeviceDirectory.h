// The device directory: what survives between sessions of one simulated device. Deleting
// the directory is a fresh installation.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Device {

class DeviceDirectory {
public:
    // Creates the directory (owner only) when it is missing, and changes nothing in an existing
    // one; fails with PlatformError(Runtime) naming the directory when it cannot.
    explicit DeviceDirectory(std::filesystem::path root);

    // $XDG_DATA_HOME/pool-monitor/device, or ~/.local/share/pool-monitor/device.
    static std::filesystem::path DefaultRoot();

    const std::filesystem::path& Root() const { return root_; }
    std::filesystem::path DefaultsDirectory() const;  // the user-defaults store
    std::filesystem::path KeychainFile() const;       // the secure credential store

    // The pasteboard's text; none when it holds no text (no file).
    std::optional<std::string> Pasteboard() const;
    void SetPasteboard(const std::optional<std::string>& text);

    // The system browser: records the URL and says yes, unless the refusal switch is on.
    bool OpenUrl(const std::string& url);
    std::vector<std::string> OpenedUrls() const;  // oldest first
    bool RefusesUrls() const;
    void SetRefuseUrls(bool refuse);

    // Claims the directory for this process while this object, or another one on the same
    // directory in this process, holds the claim: one device at a time writes its files. False,
    // touching nothing, when another process holds it (InUseMessage() says which). On the
    // process's first claim the directory is made owner-only, and locks left in the user-defaults
    // store by a process that was killed are stale and are removed, so that Foundation does not
    // wait for them to time out: claim before the user defaults are first used. Fails with
    // PlatformError(Runtime) when the claim cannot be tried at all, and, changing nothing, when a
    // link or an entry of the wrong kind stands where one of the device's files or folders
    // belongs (the message names it and says what to do).
    bool ClaimForThisProcess();
    // Names the directory and the process that holds it, for a device that was refused.
    std::string InUseMessage() const;

    // A fresh installation in place: removes the device's own files and nothing else that
    // may live in the directory. The user defaults are open in Foundation by then, so the
    // caller empties them there (NSUserDefaults::ResetStandardForTesting).
    void Clear();

    class Claim;

private:
    std::filesystem::path root_;
    std::shared_ptr<Claim> claim_;
};

}  // namespace Device
