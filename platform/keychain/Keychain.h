// The secure credential store: items (service, account, secret) in one owner-only file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Platform::Keychain {

// Every write replaces the whole file atomically, so a reader sees the old items or the new
// ones, never a mix. A refused write is PlatformError(StoreRefused) and keeps the old items;
// reading a file that cannot be read or is not a store is PlatformError(Runtime). Secrets
// never enter a message. The file is one process's at a time (the device claims its directory).
class Keychain {
public:
    explicit Keychain(std::filesystem::path file);

    std::optional<std::string> Read(std::string_view service, std::string_view account) const;
    bool Contains(std::string_view service, std::string_view account) const;
    // A damaged file is no refusal: it is kept aside, under its name with ".damaged" (and a
    // number when that is taken), and the new store holds this item alone. A file that cannot
    // be read fails as Read does, and stays as it is.
    void AddOrReplace(std::string_view service, std::string_view account, std::string_view secret);
    // Fails as Read does when the file cannot be read or is damaged; no file is an empty store.
    void Check() const;

    const std::filesystem::path& File() const { return file_; }

private:
    std::filesystem::path file_;
};

// Where a test makes the next write stop: refused before anything is written, or interrupted
// after the new file is complete but before it replaces the old one (as a crash would leave it).
// The file is never written
// through a link that stands in its place; a link there is replaced by the write, and reading
// through one fails.
enum class WriteFault { None, Refuse, StopBeforeRename };
void SetNextWriteFaultForTesting(WriteFault fault);

// The platform's store, as the application reaches it without knowing the device directory.
// Set at start-up; an empty path unsets it. Default() fails with NotProvided while unset.
void SetDefaultFile(std::filesystem::path file);
Keychain& Default();

}  // namespace Platform::Keychain
