// The secure credential store's file: its format, its atomic replacement and the default store.
#include "platform/keychain/Keychain.h"

#include "platform/base/PlatformError.h"
#include "platform/base/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace Platform::Keychain {

namespace {

// The file: this header line, then per item three fields "<decimal length>:<bytes>" and a
// newline. Lengths make any byte, a newline or a NUL included, safe in every field.
constexpr std::string_view kHeader = "pool-keychain 1\n";
constexpr std::size_t kMaxLengthDigits = 10;
constexpr mode_t kOwnerOnly = 0600;

struct Item {
    std::string service;
    std::string account;
    std::string secret;
};

std::mutex g_fileMutex;  // one read-modify-write at a time within the process
WriteFault g_nextFault = WriteFault::None;

std::string SystemReason(int error) { return std::strerror(error); }

PlatformError Refused(const std::filesystem::path& file, const std::string& reason)
{
    return PlatformError(ErrorKind::StoreRefused,
                         "the secure store " + file.string() + " could not be written (" + reason +
                             "); it keeps what it held");
}

constexpr std::string_view kDamagedSuffix = ".damaged";
constexpr int kMostDamagedCopies = 1000;

// A file that is not a store, as opposed to one that cannot be read at all: the first can be
// kept aside and replaced, the second may hold items that a later read finds.
class DamagedStore : public PlatformError {
public:
    DamagedStore(const std::filesystem::path& file, const std::string& what)
        : PlatformError(ErrorKind::Runtime, "the secure store " + file.string() + " is damaged (" + what +
                                                "): its items cannot be read; storing an item moves it aside to " +
                                                file.filename().string() + std::string(kDamagedSuffix) +
                                                " (numbered when taken) and starts a new store")
    {
    }
};

DamagedStore Damaged(const std::filesystem::path& file, const std::string& what) { return DamagedStore(file, what); }

class Parser {
public:
    Parser(std::string_view text, const std::filesystem::path& file) : text_(text), file_(file) {}

    std::vector<Item> Items()
    {
        if (text_.substr(0, kHeader.size()) != kHeader) throw Damaged(file_, "it does not begin like a store");
        pos_ = kHeader.size();
        std::vector<Item> items;
        while (pos_ < text_.size()) {
            Item item;
            item.service = Field();
            item.account = Field();
            item.secret = Field();
            if (pos_ >= text_.size() || text_[pos_] != '\n') throw Damaged(file_, "an item is not terminated");
            ++pos_;
            items.push_back(std::move(item));
        }
        return items;
    }

private:
    std::string Field()
    {
        std::size_t length = 0;
        std::size_t digits = 0;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9' && digits < kMaxLengthDigits) {
            length = length * 10 + static_cast<std::size_t>(text_[pos_] - '0');
            ++pos_;
            ++digits;
        }
        if (digits == 0 || pos_ >= text_.size() || text_[pos_] != ':')
            throw Damaged(file_, "a field's length is malformed");
        ++pos_;
        if (length > text_.size() - pos_) throw Damaged(file_, "the file ends inside an item");
        std::string field(text_.substr(pos_, length));
        pos_ += length;
        return field;
    }

    std::string_view text_;
    const std::filesystem::path& file_;
    std::size_t pos_ = 0;
};

void AppendField(std::string& out, std::string_view field)
{
    out += std::to_string(field.size());
    out += ':';
    out += field;
}

std::string Serialise(const std::vector<Item>& items)
{
    std::string out(kHeader);
    for (const Item& item : items) {
        AppendField(out, item.service);
        AppendField(out, item.account);
        AppendField(out, item.secret);
        out += '\n';
    }
    return out;
}

std::vector<Item> Load(const std::filesystem::path& file)
{
    std::optional<std::string> text;
    try {
        text = SafeFile::Read(file);
    } catch (const SafeFile::Failure& e) {
        throw PlatformError(ErrorKind::Runtime, "the secure store " + file.string() + " could not be read (" +
                                                    e.what() + ")");
    }
    if (!text) return {};
    return Parser(*text, file).Items();
}

// A second name for the damaged file, never one that is taken: the file stays where it is until
// the new store replaces it, and an earlier damaged copy is not overwritten. Load read it as a
// regular file, not through a link; link() names that file itself.
void KeepAside(const std::filesystem::path& file)
{
    for (int copy = 1; copy <= kMostDamagedCopies; ++copy) {
        std::filesystem::path aside = file;
        // Appended rather than joined with +, which GCC 12 misreads as an overlapping copy.
        std::string suffix(kDamagedSuffix);
        if (copy > 1) suffix.append("-").append(std::to_string(copy));
        aside += suffix;
        if (::link(file.c_str(), aside.c_str()) == 0) {
            // It may still hold secrets: owner-only, through a descriptor of our own.
            const int fd = ::open(aside.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            const int error = fd < 0 || ::fchmod(fd, kOwnerOnly) != 0 ? errno : 0;
            if (fd >= 0) ::close(fd);
            if (error == 0) return;
            ::unlink(aside.c_str());
            throw Refused(file, "the damaged file could not be kept aside: " + SystemReason(error));
        }
        if (errno != EEXIST) throw Refused(file, "the damaged file could not be kept aside: " + SystemReason(errno));
    }
    throw Refused(file, "the damaged file could not be kept aside: too many damaged copies beside it");
}

// A reader, or the next start after a crash, finds either the old file or the new one. With
// keepOld, the old file keeps a name of its own first. A new file that a crash left behind holds
// a store that the renamed one supersedes: no copy of a replaced secret outlives a write.
void Replace(const std::filesystem::path& file, std::string_view content, bool keepOld)
{
    const WriteFault fault = std::exchange(g_nextFault, WriteFault::None);
    if (fault == WriteFault::Refuse) throw Refused(file, "the write was refused");
    bool replaced = false;
    try {
        replaced = SafeFile::Replace(file, content, kOwnerOnly, [&] {
            if (fault == WriteFault::StopBeforeRename) return false;
            if (keepOld) KeepAside(file);
            return true;
        });
    } catch (const SafeFile::Failure& e) {
        throw Refused(file, e.what());
    }
    if (!replaced) throw Refused(file, "the write was interrupted");
}

std::mutex g_defaultMutex;
// Stores once set stay alive, so a reference from Default() never dangles after a new SetDefaultFile.
std::vector<std::unique_ptr<Keychain>> g_defaults;
Keychain* g_default = nullptr;

constexpr char kNoDefaultStore[] = "no secure store is set up on this device";

}  // namespace

Keychain::Keychain(std::filesystem::path file) : file_(std::move(file)) {}

std::optional<std::string> Keychain::Read(std::string_view service, std::string_view account) const
{
    std::lock_guard lock(g_fileMutex);
    for (Item& item : Load(file_))
        if (item.service == service && item.account == account) return std::move(item.secret);
    return std::nullopt;
}

bool Keychain::Contains(std::string_view service, std::string_view account) const
{
    return Read(service, account).has_value();
}

void Keychain::AddOrReplace(std::string_view service, std::string_view account, std::string_view secret)
{
    std::lock_guard lock(g_fileMutex);
    // A file that cannot be read fails here, before anything is written: its items are not lost.
    // A damaged one is kept aside with what it may still hold, and the new item starts a new store.
    std::vector<Item> items;
    bool damaged = false;
    try {
        items = Load(file_);
    } catch (const DamagedStore&) {
        damaged = true;
    }
    bool replaced = false;
    for (Item& item : items) {
        if (item.service == service && item.account == account) {
            item.secret = secret;
            replaced = true;
        }
    }
    if (!replaced) items.push_back(Item{std::string(service), std::string(account), std::string(secret)});
    Replace(file_, Serialise(items), damaged);
}

void Keychain::Check() const
{
    std::lock_guard lock(g_fileMutex);
    Load(file_);
}

void SetNextWriteFaultForTesting(WriteFault fault)
{
    std::lock_guard lock(g_fileMutex);
    g_nextFault = fault;
}

void SetDefaultFile(std::filesystem::path file)
{
    std::lock_guard lock(g_defaultMutex);
    if (file.empty()) {
        g_default = nullptr;
        return;
    }
    g_defaults.push_back(std::make_unique<Keychain>(std::move(file)));
    g_default = g_defaults.back().get();
}

Keychain& Default()
{
    std::lock_guard lock(g_defaultMutex);
    if (g_default == nullptr) throw PlatformError(ErrorKind::NotProvided, kNoDefaultStore);
    return *g_default;
}

}  // namespace Platform::Keychain
