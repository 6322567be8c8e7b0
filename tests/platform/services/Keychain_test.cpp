// The secure store: owner-only file, round trips of any bytes, refused and interrupted writes, damage.
#include "platform/keychain/Keychain.h"

#include "platform/base/PlatformError.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using Platform::ErrorKind;
using Platform::PlatformError;
using Platform::Keychain::Keychain;
using Platform::Keychain::WriteFault;

// The service and account name the item in most tests, and the two secrets are the strings
// FailureOf searches every error message for, so a failing write must use them to show that
// neither secret leaks.
constexpr char kService[] = "pool-monitor";
constexpr char kAccount[] = "api-key";
constexpr char kOldSecret[] = "old-secret-0001";
constexpr char kNewSecret[] = "new-secret-0002";

// Each test gets its own empty directory under the system temp path, with the store at `keychain`
// inside it; nothing else is put there, so counting entries reveals leftover temporaries and
// damaged copies.
class KeychainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "keychain-test-XXXXXX").string();
        // mkdtemp overwrites the XXXXXX inside the string's own buffer, so afterwards pattern
        // names the created directory; a null result ends the test before dir_ is set.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        file_ = dir_ / "keychain";
    }
    void TearDown() override
    {
        // The write fault is set through a free function rather than on a store, so it is cleared
        // here, or a test that ends before its faulted write would pass the fault on to the next
        // test.
        Platform::Keychain::SetNextWriteFaultForTesting(WriteFault::None);
        fs::remove_all(dir_);
    }

    std::string FileBytes() const
    {
        // Reads in binary mode so bytes compare exactly; an absent file gives an empty string.
        std::ifstream in(file_, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void WriteFileBytes(const std::string& bytes) const
    {
        // Writes straight to the file, around Keychain, so tests can plant content the store never
        // wrote.
        std::ofstream(file_, std::ios::binary | std::ios::trunc) << bytes;
    }
    std::size_t EntriesInDirectory() const
    {
        // Counts only the direct entries of dir_; a value of 1 means the store file alone.
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    }

    // Runs f, which must fail with the given kind; the message must not hold either secret.
    template <typename F>
    std::string FailureOf(ErrorKind kind, F&& f)
    {
        try {
            f();
        } catch (const PlatformError& e) {
            // A wrong kind is recorded but does not stop the message checks that follow.
            EXPECT_EQ(e.Kind(), kind) << e.what();
            std::string message = e.what();
            EXPECT_EQ(message.find(kOldSecret), std::string::npos) << message;
            EXPECT_EQ(message.find(kNewSecret), std::string::npos) << message;
            return message;
        }
        // Reached only when f returned normally; the empty string it then returns also makes
        // callers' find and equality checks fail.
        ADD_FAILURE() << "no failure";
        return {};
    }

    fs::path dir_;
    fs::path file_;
};

TEST_F(KeychainTest, AbsentFileHoldsNothing)
{
    // Opening a store on an absent path creates nothing, and reads report absence instead of
    // throwing.
    Keychain store(file_);
    EXPECT_EQ(store.Read(kService, kAccount), std::nullopt);
    EXPECT_FALSE(store.Contains(kService, kAccount));
}

TEST_F(KeychainTest, RoundTripInAnOwnerOnlyFile)
{
    Keychain store(file_);
    store.AddOrReplace(kService, kAccount, kOldSecret);
    EXPECT_EQ(store.Read(kService, kAccount), kOldSecret);
    EXPECT_TRUE(store.Contains(kService, kAccount));
    // Masking with perms::all keeps only the permission bits, so the file must be exactly owner
    // read and write.
    EXPECT_EQ(fs::status(file_).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    // Replacing keeps the mode even when an earlier file was readable by others.
    fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    store.AddOrReplace(kService, kAccount, kNewSecret);
    EXPECT_EQ(fs::status(file_).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // A fresh Keychain on the same path reads the file itself, so this proves the new secret
    // reached disk and not just the state of store.
    EXPECT_EQ(Keychain(file_).Read(kService, kAccount), kNewSecret);
    EXPECT_EQ(EntriesInDirectory(), 1u);  // no temporary file left behind
}

TEST_F(KeychainTest, ItemsAreKeptApartAndAnyBytesSurvive)
{
    // The explicit length 8 keeps the embedded NUL; with the newline, colon, digits and 0xff byte,
    // the string is used as service, account and secret at once to show that no byte runs into the
    // next field or item.
    const std::string odd = std::string("a\0b\n12:x", 8) + "\xff";
    Keychain store(file_);
    // This item starts with an empty secret and is replaced on the last write, so the reread shows
    // a replacement leaves the other items intact.
    store.AddOrReplace(kService, kAccount, "");
    store.AddOrReplace(kService, "other", kOldSecret);
    store.AddOrReplace(odd, odd, odd);
    store.AddOrReplace(kService, kAccount, kNewSecret);

    Keychain reread(file_);
    EXPECT_EQ(reread.Read(kService, kAccount), kNewSecret);
    EXPECT_EQ(reread.Read(kService, "other"), kOldSecret);
    EXPECT_EQ(reread.Read(odd, odd), odd);
    // An item is keyed by the service and account pair, so swapping them matches nothing.
    EXPECT_FALSE(reread.Contains("other", kAccount));
}

TEST_F(KeychainTest, EmptySecretIsAnItem)
{
    Keychain store(file_);
    // An empty secret is a stored item, told apart from an absent one, which Read reports as
    // nullopt.
    store.AddOrReplace(kService, kAccount, "");
    EXPECT_TRUE(store.Contains(kService, kAccount));
    EXPECT_EQ(store.Read(kService, kAccount), "");
}

TEST_F(KeychainTest, RefusedWriteKeepsTheOldItem)
{
    Keychain store(file_);
    store.AddOrReplace(kService, kAccount, kOldSecret);
    // The raw bytes are kept so the refused write can be shown to leave the file itself untouched,
    // not only what store reports.
    const std::string before = FileBytes();

    Platform::Keychain::SetNextWriteFaultForTesting(WriteFault::Refuse);
    FailureOf(ErrorKind::StoreRefused, [&] { store.AddOrReplace(kService, kAccount, kNewSecret); });
    EXPECT_EQ(store.Read(kService, kAccount), kOldSecret);
    EXPECT_EQ(FileBytes(), before);

    // The fault is for one write only.
    store.AddOrReplace(kService, kAccount, kNewSecret);
    EXPECT_EQ(store.Read(kService, kAccount), kNewSecret);
}

TEST_F(KeychainTest, WriteInterruptedBeforeRenameKeepsTheOldItem)
{
    Keychain store(file_);
    store.AddOrReplace(kService, kAccount, kOldSecret);

    // StopBeforeRename fails after the new file is written but before it takes the store's place,
    // which leaves that file behind in the directory.
    Platform::Keychain::SetNextWriteFaultForTesting(WriteFault::StopBeforeRename);
    FailureOf(ErrorKind::StoreRefused, [&] { store.AddOrReplace(kService, kAccount, kNewSecret); });
    // A new Keychain reads the file, so the old secret here proves the store file was not
    // replaced.
    EXPECT_EQ(Keychain(file_).Read(kService, kAccount), kOldSecret);

    // What an interruption leaves behind is owner-only too, and does not stop the next write.
    for (const auto& entry : fs::directory_iterator(dir_))
        EXPECT_EQ(entry.status().permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
            << entry.path();
    // The next write succeeds despite the leftover.
    store.AddOrReplace(kService, kAccount, kNewSecret);
    EXPECT_EQ(Keychain(file_).Read(kService, kAccount), kNewSecret);
    // The leftover held the superseded store: the successful write removed it.
    EXPECT_EQ(EntriesInDirectory(), 1u);
}

// A real refusal that holds even for root: the file-size limit makes the temporary file's write fail.
TEST_F(KeychainTest, FailedWriteOfTheNewFileKeepsTheOldItemAndLeavesNoTemporary)
{
    Keychain store(file_);
    store.AddOrReplace(kService, kAccount, kOldSecret);

    rlimit saved{};
    // The current limit is saved so both the limit and the signal handler can be restored
    // afterwards.
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process; ignoring it
    // turns the oversized write into an ordinary write error.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // No file may now grow past 64 bytes, far short of the 4096-byte secret, so writing the new
    // file fails.
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // FailureOf catches the error instead of letting it escape, so the limit and the handler are
    // always restored on the following lines.
    std::string message = FailureOf(ErrorKind::StoreRefused,
                                     [&] { store.AddOrReplace(kService, kAccount, std::string(4096, 'k')); });
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    // The message must tell the reader that the store still holds its earlier contents.
    EXPECT_NE(message.find("it keeps what it held"), std::string::npos) << message;
    EXPECT_EQ(store.Read(kService, kAccount), kOldSecret);
    // Only the store remains: the partly written temporary was removed.
    EXPECT_EQ(EntriesInDirectory(), 1u);
}

TEST_F(KeychainTest, MissingDirectoryRefusesTheWrite)
{
    // The parent directory does not exist, so the file cannot be created.
    Keychain store(dir_ / "no-such-dir" / "keychain");
    FailureOf(ErrorKind::StoreRefused, [&] { store.AddOrReplace(kService, kAccount, kNewSecret); });
    // Contains on a store whose file was never written reports false rather than throwing.
    EXPECT_FALSE(store.Contains(kService, kAccount));
}

// A damaged file reads as a clear error; the next write keeps it aside, whole and owner-only,
// under a name of its own (an earlier damaged copy is not overwritten), and starts a new store.
TEST_F(KeychainTest, DamagedFileIsAClearErrorAndTheNextWriteKeepsItAside)
{
    // Each entry breaks the layout differently: an empty file, a missing header, a length longer
    // than the bytes left, items missing fields, a missing or wrong item terminator, a non-numeric
    // length, an oversized length, and a length without its colon.
    const std::string header = "pool-keychain 1\n";
    const std::string damaged[] = {
        "",
        "not a keychain at all",
        header + "5:abc",
        header + "3:abc3:def",
        header + "3:abc3:def3:ghi",      // no item terminator
        header + "3:abc3:def3:ghiX",
        header + "x:abc3:def3:ghi\n",
        header + "99999999999:abc3:def3:ghi\n",
        header + "3abc3:def3:ghi\n",
    };
    // One store serves every case while its file is rewritten underneath it, so each call must
    // judge the file as it now is.
    Keychain store(file_);
    // Counts the damaged copies set aside: the first is keychain.damaged, later ones
    // keychain.damaged-2, keychain.damaged-3 and so on.
    int copy = 0;
    for (const std::string& bytes : damaged) {
        SCOPED_TRACE(bytes);
        WriteFileBytes(bytes);
        // Damage is reported as ErrorKind::Runtime, unlike refused writes, and the message names
        // the file the damaged bytes will be moved to.
        std::string message = FailureOf(ErrorKind::Runtime, [&] { store.Read(kService, kAccount); });
        EXPECT_NE(message.find("is damaged"), std::string::npos) << message;
        EXPECT_NE(message.find("keychain.damaged"), std::string::npos) << message;
        FailureOf(ErrorKind::Runtime, [&] { store.Contains(kService, kAccount); });
        // Check must give the very message Read gave.
        EXPECT_EQ(FailureOf(ErrorKind::Runtime, [&] { store.Check(); }), message);

        // A write over a damaged file succeeds, moving the damaged file aside and starting a new
        // store that holds only this item.
        store.AddOrReplace(kService, kAccount, kNewSecret);
        EXPECT_EQ(store.Read(kService, kAccount), kNewSecret);
        // No item from the damaged file carries over.
        EXPECT_FALSE(store.Contains(kService, "other"));
        EXPECT_NO_THROW(store.Check());
        ++copy;
        // For example, copy 1 gives keychain.damaged and copy 3 gives keychain.damaged-3.
        fs::path aside = dir_ / ("keychain.damaged" + (copy == 1 ? std::string() : "-" + std::to_string(copy)));
        std::ifstream in(aside, std::ios::binary);
        std::ostringstream kept;
        kept << in.rdbuf();
        // The copy keeps the bytes exactly, including the empty file of the first case.
        EXPECT_EQ(kept.str(), bytes) << aside;
        EXPECT_EQ(fs::status(aside).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    }
    EXPECT_EQ(EntriesInDirectory(), 1u + copy);  // the store and each damaged copy, no temporary
}

// Unreadable is not damaged: nothing is known of what it holds, so a write fails and keeps it.
TEST_F(KeychainTest, AFileThatCannotBeReadStaysAndRefusesTheWrite)
{
    // A directory at the store's path exists but cannot be read as a store.
    fs::create_directory(file_);
    Keychain store(file_);
    // Check fails, but not as damage, so nothing is moved aside.
    EXPECT_EQ(FailureOf(ErrorKind::Runtime, [&] { store.Check(); }).find("is damaged"), std::string::npos);
    FailureOf(ErrorKind::Runtime, [&] { store.AddOrReplace(kService, kAccount, kNewSecret); });
    EXPECT_TRUE(fs::is_directory(file_));
    // Neither a damaged copy nor a temporary appears; the directory is the only entry.
    EXPECT_EQ(EntriesInDirectory(), 1u);
    EXPECT_NO_THROW(Keychain(dir_ / "absent").Check());  // no file: an empty store
}

// What stands where the store or its damaged copy belongs is never followed: the file a link
// points to keeps its bytes and its mode.
TEST_F(KeychainTest, ALinkInThePlaceOfTheStoreIsNeverFollowed)
{
    // The outside file is never at the store's path; its bytes and its group- and others-readable
    // mode must survive every case.
    const fs::path outside = dir_ / "outside";
    struct Case {
        const char* name;
        const char* link;  // the entry planted as a link to the outside file
        const char* outsideBytes;
        bool refused;      // the write fails; else it replaces the store
    };
    const std::string damaged = "not a keychain at all";
    // In the first two cases the store path itself is a link, so Check and the write fail; in the
    // last two a name the write may use is a link, and the write still succeeds.
    const Case cases[] = {
        {"the store a link to a store", "keychain", "pool-keychain 1\n3:svc3:acc3:old\n", true},
        {"the store a link to a damaged file", "keychain", "not a keychain at all", true},
        {"the damaged copy's name a link", "keychain.damaged", "pool-keychain 1\n", false},
        {"a new file's name a link", ".keychain.tmp-crashed", "pool-keychain 1\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty directory so earlier links and copies are gone.
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        std::ofstream(outside, std::ios::binary) << c.outsideBytes;
        fs::permissions(outside, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                     fs::perms::others_read);
        // When the link stands elsewhere, a damaged store is planted so the write must move it
        // aside, past the linked name in the third case.
        if (std::string(c.link) != "keychain") WriteFileBytes(damaged);
        fs::create_symlink(outside, dir_ / c.link);

        Keychain store(file_);
        if (c.refused) {
            const std::string message = FailureOf(ErrorKind::Runtime, [&] { store.Check(); });
            EXPECT_NE(message.find("symbolic link"), std::string::npos) << message;
            FailureOf(ErrorKind::Runtime, [&] { store.AddOrReplace(kService, kAccount, kNewSecret); });
            // The link stays a link; it is not replaced by a regular file.
            EXPECT_TRUE(fs::is_symlink(file_));
        } else {
            store.AddOrReplace(kService, kAccount, kNewSecret);
            // A fresh Keychain reads the new secret, so the write reached the store's own path.
            EXPECT_EQ(Keychain(file_).Read(kService, kAccount), kNewSecret);
        }
        std::ifstream in(outside, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        // The outside file still holds exactly its bytes.
        EXPECT_EQ(bytes.str(), c.outsideBytes);
        EXPECT_EQ(fs::status(outside).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    }
}

TEST_F(KeychainTest, DefaultStoreIsSetOnce)
{
    Platform::Keychain::SetDefaultFile({});
    try {
        Platform::Keychain::Default();
        ADD_FAILURE() << "no failure";
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.Kind(), ErrorKind::NotProvided);
    }
    Platform::Keychain::SetDefaultFile(file_);
    Keychain& store = Platform::Keychain::Default();
    store.AddOrReplace(kService, kAccount, kOldSecret);
    EXPECT_EQ(Keychain(file_).Read(kService, kAccount), kOldSecret);
    EXPECT_EQ(&Platform::Keychain::Default(), &store);

    Platform::Keychain::SetDefaultFile(dir_ / "second");
    EXPECT_FALSE(Platform::Keychain::Default().Contains(kService, kAccount));
    EXPECT_EQ(store.Read(kService, kAccount), kOldSecret);  // an earlier reference stays usable
    Platform::Keychain::SetDefaultFile({});
}

}  // namespace
