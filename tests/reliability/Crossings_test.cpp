// Values crossing the platform's boundaries as a hostile user sends them: a key with a NUL, a
// body without end, a locale in LANG's form, a missing libcurl, a working directory that is not
// UTF-8, and the smaller crossings of text and failures. One row per crossing; each says what
// the sound behaviour is.
#include "tests/reliability/Session.h"

#include "device/sample-service/DocumentShape.h"
#include "device/sample-service/SampleService.h"
#include "platform/base/ForeignException.h"
#include "platform/base/PlatformError.h"
#include "platform/foundation/AutoreleasePool.h"
#include "platform/foundation/TextBridge.h"
#include "platform/locale/DeviceLocale.h"
#include "platform/net/HttpClient.h"
#include "platform/objc/Registration.h"
#include "platform/objc/TypedSends.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace Reliability {
namespace {

namespace fs = std::filesystem;
namespace Net = Platform::Net;
using namespace ObjCRuntime;
using Platform::ErrorKind;
using Platform::PlatformError;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;
using namespace std::chrono_literals;

// 1 << 20 is 1048576 bytes, which is 0x100000. That matches the hexadecimal chunk size "100000"
// written by the endless-body row.
constexpr std::size_t Megabyte = std::size_t{1} << 20;
// This is only the text expected inside failure messages; no test here enforces the limit itself.
constexpr char BodyLimit[] = "256 MiB";
// This script is fed to the device on standard input, one command per line. It enters the key
// "demo", refreshes, prints the screen and quits.
constexpr char RefreshSteps[] = "tap infoButton\ntype apiKey demo\ntap doneButton\ntap refreshButton\nshow\nquit\n";

// ---- A plain HTTP peer on loopback that answers one request with whatever a row writes.

class RawPeer {
public:
    using Answer = std::function<void(int fd)>;

    // The zeroed address asks for port 0, so the kernel picks a free loopback port, and
    // getsockname reads that port back. A backlog of 1 is enough because the peer accepts exactly
    // one connection. Any failing step throws before the thread starts.
    explicit RawPeer(Answer answer) : listener_(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("no loopback port could be listened on");
        port_ = ntohs(address.sin_port);
        // The thread serves a single request: it accepts, reads up to the end of the headers, then
        // hands the socket to the row's answer. The request text is read only to get past the
        // headers and is never inspected.
        thread_ = std::thread([this, answer = std::move(answer)] {
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) return;
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                // A client that closes before finishing its headers still gets the answer written
                // to it; the write then fails inside Send.
                if (n <= 0) break;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            answer(fd);
            ::close(fd);
        });
    }
    // Shutting the listener down before the join releases a thread still blocked in accept when no
    // client ever connected. That thread sees fd < 0 and returns.
    ~RawPeer()
    {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
    }

    // The path is fixed but never checked, because the peer ignores the request.
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/acct/k"; }

    // Writes all of the text; false once the client has gone.
    static bool Send(int fd, std::string_view text)
    {
        while (!text.empty()) {
            const ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            text.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

private:
    int listener_;
    int port_ = 0;
    std::thread thread_;
};

// The request's failure message; empty when it succeeded.
std::string FailureOf(const std::string& url)
{
    // Only PlatformError is caught, and its kind must be RequestFailed. Any other exception
    // escapes to the calling row. A request that succeeds returns an empty string.
    try {
        Net::HttpClient client;
        client.GetText(url);
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.Kind(), ErrorKind::RequestFailed) << e.Message();
        return e.Message();
    }
    return {};
}

// ---- The pool-device program, started as a person would start it.

struct Outcome {
    // This stays -1 when fork or waitpid fails, or when the child ends by a signal instead of
    // exiting.
    int status = -1;
    std::string out;
    std::string err;
};

std::string ReadAll(const fs::path& file)
{
    // Reads the whole file in binary mode. A file that cannot be opened gives an empty string.
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// mkdtemp replaces XXXXXX with a unique name and creates the folder. The destructor removes the
// folder and everything in it, ignoring errors.
class Scratch {
public:
    Scratch()
    {
        std::string pattern = (fs::temp_directory_path() / "crossings-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("no scratch folder");
        root_ = pattern;
    }
    ~Scratch()
    {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    const fs::path& Root() const { return root_; }

private:
    fs::path root_;
};

// Runs pool-device in the folder, with these variables added to the environment, the text on
// its standard input, and a new device in the scratch folder.
Outcome RunDevice(const Scratch& scratch, std::vector<std::string> arguments, const std::string& input,
                  const fs::path& folder, std::vector<std::string> environment = {})
{
    // The three files are fixed names in the scratch root, so each run in the same Scratch
    // overwrites the previous run's input and output.
    const fs::path in = scratch.Root() / "stdin", out = scratch.Root() / "stdout", err = scratch.Root() / "stderr";
    std::ofstream(in) << input;
    const std::string program = std::string(POOL_BINARY_DIR) + "/device/pool-device";
    // The program path becomes argv[0], followed by the device folder and --fresh, so a row's own
    // arguments always come after these.
    arguments.insert(arguments.begin(), {program, "--device", (scratch.Root() / "device").string(), "--fresh"});
    // argv and envp hold pointers into arguments and variables, which stay alive until execve runs
    // in the child.
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    for (char** e = environ; *e; ++e) variables.emplace_back(*e);
    // Each override's name is kept up to and including '=', so "LANG=" removes every inherited
    // LANG entry before the new one is added. "LC_ALL=" therefore sets an empty value rather than
    // deleting the variable.
    for (std::string& v : environment) {
        const std::string name = v.substr(0, v.find('=') + 1);
        std::erase_if(variables, [&](const std::string& kept) { return kept.starts_with(name); });
        variables.push_back(v);
    }
    std::vector<char*> envp;
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);

    // The child only opens files, changes folder, redirects and execs. On any failure it leaves
    // through _exit(127), so it never returns into the test runner or runs the parent's exit
    // handlers.
    const pid_t child = ::fork();
    if (child == 0) {
        const int input = ::open(in.c_str(), O_RDONLY);
        const int output = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int errors = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (input < 0 || output < 0 || errors < 0 || ::chdir(folder.c_str()) != 0) ::_exit(127);
        ::dup2(input, 0);
        ::dup2(output, 1);
        ::dup2(errors, 2);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    Outcome outcome;
    int status = 0;
    // When the child could not be started or waited for, the outcome keeps status -1 and empty
    // output.
    if (child < 0 || ::waitpid(child, &status, 0) != child) return outcome;
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.out = ReadAll(out);
    outcome.err = ReadAll(err);
    return outcome;
}

// Returns the text from "[rateLabel]" to the end of its line. If no newline follows, find gives
// npos, and npos - start is larger than what remains, so substr takes the rest of the screen.
std::string RateLine(const std::string& screen)
{
    const std::size_t start = screen.find("[rateLabel]");
    if (start == std::string::npos) return "(no rate label)";
    return screen.substr(start, screen.find('\n', start) - start);
}

// ---- The rows

struct Crossing {
    // The name is also the gtest parameter name, so it must be unique and made only of letters,
    // digits and underscores.
    const char* name;
    std::function<void()> check;
};

// gtest uses this overload to print a row as its name when a test fails.
void PrintTo(const Crossing& row, std::ostream* os) { *os << row.name; }

class SampleServiceFixture {
public:
    // Starts the sample service on its fixtures with a 120-second limit. The stats scheme, host
    // and port are then routed to the service's loopback port, and the client trusts the service's
    // certificate, so stats URLs reach the local service.
    SampleServiceFixture()
    {
        Device::SampleService::Options options;
        options.fixtures = fs::path(POOL_SOURCE_DIR) / "tests/fixtures";
        options.maxDuration = 120s;
        service_ = std::make_unique<Device::SampleService>(options);
        Net::SetLoopbackOnly(true);
        Net::ClearRoutes();
        Net::RouteHost(std::string(Device::Shape::kStatsScheme), std::string(Device::Shape::kStatsHost),
                       Device::Shape::kStatsPort, "127.0.0.1", service_->Port());
        Net::SetTrustedCertificates(service_->CertificateFile());
    }
    // Routes and trusted certificates are cleared in the body, before service_ is destroyed as a
    // member.
    ~SampleServiceFixture()
    {
        Net::ClearRoutes();
        Net::SetTrustedCertificates({});
    }

private:
    std::unique_ptr<Device::SampleService> service_;
};

// Each row appends its key to this prefix raw, so any encoding has to be done by the client.
const std::string StatsPrefix(Device::Shape::kStatsUrlPrefix);

// 1. The key's bytes reach the service as they stand.
void KeyWithNulAsksForNoOtherAccount()
{
    Session session;
    // The pointer-and-length constructor keeps the NUL byte; a plain literal would end at it.
    session.StoreKey(std::string(SecretKey) + std::string("\0x", 2));
    session.Refresh();
    // The account "k3y-SECRET-9f7c%00x" does not exist: the download fails, and the figures of
    // the account before the NUL are not shown as the user's.
    EXPECT_THAT(session.Device().Alerts(), SizeIs(1));
    EXPECT_FALSE(session.Stats().Workers.has_value());
    EXPECT_EQ(session.Stats().TotalRate, 0.0);
}

void ControlCharactersAndSpacesReachTheServiceEncoded()
{
    SampleServiceFixture service;
    // Each key carries one byte that cannot stand in a URL as it is. "demo\0" needs its length of
    // 5 to keep the NUL. A 404 for every key shows the request reached the service whole, as one
    // unknown account.
    for (std::string key : {std::string("demo\0", 5), std::string("demo x"), std::string("demo\t"),
                            std::string("demo\x7f"), std::string("demo\r\nX-Injected: 1")}) {
        SCOPED_TRACE(key);
        // Sent, and answered by the service as an account it does not know.
        EXPECT_EQ(FailureOf(StatsPrefix + key), "the server at pool.test answered with HTTP status 404");
    }
}

// 2. The body is bounded.
void EndlessBodyStopsAtTheBound()
{
    // The peer announces a chunked body and then writes 1 MiB chunks until a write fails. The row
    // therefore finishes only if the client stops reading at its bound.
    RawPeer peer([](int fd) {
        if (!RawPeer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"))
            return;
        const std::string chunk = "100000\r\n" + std::string(Megabyte, ' ') + "\r\n";
        while (RawPeer::Send(fd, chunk)) {
        }
    });
    EXPECT_EQ(FailureOf(peer.Url()), std::string("the response from 127.0.0.1 is larger than ") + BodyLimit +
                                         ", the most the device takes");
}

void DeclaredLengthPastTheBoundIsRefusedBeforeTheBody()
{
    RawPeer peer([](int fd) {
        // 300000000000 bytes is about 279 GiB, far past 256 MiB. Only "{" follows before the peer
        // closes 200 ms later, so the size refusal has to come from the header, not from a short
        // body.
        RawPeer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 300000000000\r\n\r\n{");
        std::this_thread::sleep_for(200ms);  // then the connection ends, short of the length
    });
    EXPECT_EQ(FailureOf(peer.Url()), std::string("the response from 127.0.0.1 is larger than ") + BodyLimit +
                                         ", the most the device takes");
}

void TwoLengthsThatDifferFail()
{
    // Each RawPeer answers only one connection, so the matching-length case needs a second peer.
    // There the header names differ in case and the body "{}" comes through.
    RawPeer peer([](int fd) { RawPeer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n{}"); });
    EXPECT_EQ(FailureOf(peer.Url()), "the response from 127.0.0.1 declares two different lengths for its body");
    // The same length twice says one thing.
    RawPeer same([](int fd) { RawPeer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\ncontent-length: 2\r\n\r\n{}"); });
    EXPECT_EQ(Net::HttpClient().GetText(same.Url()), "{}");
}

// 3. Locales in LANG's form name the locale; one without data is refused at launch.
void LocaleInLangFormIsTheLocaleItNames()
{
    // These are three LANG shapes: codeset only, codeset with a modifier, and modifier only. Each
    // must resolve to a locale that writes the rate with a comma.
    for (const char* locale : {"de_DE.UTF-8", "fr_FR.UTF-8@euro", "de_DE@euro"}) {
        SCOPED_TRACE(locale);
        Device::Simulator::Options options = SessionOptions();
        options.locale = locale;
        Session session(options);
        session.StoreKey(std::string(SecretKey));
        session.Refresh();
        EXPECT_THAT(session.Device().Alerts(), IsEmpty());
        const std::string rate = RateLine(session.Show());
        EXPECT_THAT(rate, HasSubstr(",")) << rate;
        EXPECT_THAT(rate, HasSubstr(" MH/s")) << rate;
    }
}

void LocaleWithoutDataIsRefusedAtLaunch()
{
    Scratch scratch;
    // One scratch folder serves all three runs; --fresh and the truncated output files keep the
    // runs apart. Exit status 2 is the launch refusal.
    Outcome named = RunDevice(scratch, {"--with-sample-service", "--locale", "xx_NONSENSE"}, "quit\n", scratch.Root());
    EXPECT_EQ(named.status, 2) << named.err;
    EXPECT_THAT(named.err, HasSubstr("the locale 'xx_NONSENSE' is not one the device has data for"));
    // LC_ALL and LC_NUMERIC are set to empty so that LANG decides. The refusal names the locale
    // without its ".UTF-8" part and says where it came from.
    Outcome fromEnvironment = RunDevice(scratch, {"--with-sample-service"}, "quit\n", scratch.Root(),
                                        {"LC_ALL=", "LC_NUMERIC=", "LANG=xx_NONSENSE.UTF-8"});
    EXPECT_EQ(fromEnvironment.status, 2) << fromEnvironment.err;
    EXPECT_THAT(fromEnvironment.err, HasSubstr("the locale 'xx_NONSENSE' (from LC_ALL, LC_NUMERIC or LANG)"));
    Outcome fromLang = RunDevice(scratch, {"--with-sample-service"}, RefreshSteps, scratch.Root(),
                                 {"LC_ALL=", "LC_NUMERIC=", "LANG=de_DE.UTF-8"});
    EXPECT_EQ(fromLang.status, 0) << fromLang.err;
    EXPECT_THAT(RateLine(fromLang.out), HasSubstr("1487,25 MH/s"));
}

// 4. A missing or wrong libcurl is a failed download that says why.
void MissingOrWrongLibcurlFailsTheDownloadSayingWhy()
{
    Scratch scratch;
    const fs::path junk = scratch.Root() / "junk", wrong = scratch.Root() / "wrong";
    fs::create_directories(junk);
    fs::create_directories(wrong);
    // This file has the library's name but is not a loadable object, so loading fails with the
    // loader's own message. That is why that case's reason ends at ": ".
    std::ofstream(junk / "libcurl.so.4") << "not a library\n";
    // A real library, but not libcurl (the C library's mathematics): none of its entry points are there.
    Dl_info mathematics{};
    // dladdr on cbrt finds the file of the C mathematics library. The copy, renamed libcurl.so.4,
    // loads but lacks curl_global_init.
    double (*root)(double) = &::cbrt;
    ASSERT_NE(dladdr(reinterpret_cast<void*>(root), &mathematics), 0);
    fs::copy_file(mathematics.dli_fname, wrong / "libcurl.so.4");
    const struct {
        fs::path folder;
        const char* reason;
    } cases[] = {
        {junk, "libcurl could not be loaded: "},
        {wrong, "libcurl (libcurl.so.4) cannot be used: it has no entry point curl_global_init"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.filename().string());
        // LD_LIBRARY_PATH makes the child's loader look in the case's folder first. Exit status 0
        // shows the device keeps running and reports the failure as its single alert.
        Outcome run = RunDevice(scratch, {"--with-sample-service"}, RefreshSteps, scratch.Root(),
                                {"LD_LIBRARY_PATH=" + c.folder.string()});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_THAT(run.out, HasSubstr("alert 1 of 1"));
        EXPECT_THAT(run.out, HasSubstr("console: RequestFailed: the HTTP client could not be started: " +
                                       std::string(c.reason)));
        // The output must not contain "Stats were not read" directly followed by a console line
        // that begins "API key".
        EXPECT_THAT(run.out, Not(HasSubstr("Stats were not read\nconsole: API key")));
    }
}

// 5. A working directory whose name is not UTF-8 is not needed once paths are absolute.
void WorkingDirectoryThatIsNotUtf8IsNotNeeded()
{
    Scratch scratch;
    // A lone \xE9 byte is not a valid UTF-8 sequence, so the folder's name is not UTF-8.
    const fs::path folder = scratch.Root() / "caf\xE9";
    fs::create_directories(folder);
    // PWD and OLDPWD are overridden to the same folder so that inherited values name no other
    // directory.
    Outcome run = RunDevice(scratch, {"--with-sample-service"}, RefreshSteps, folder,
                            {"PWD=" + folder.string(), "OLDPWD=" + folder.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(RateLine(run.out), HasSubstr("1487.25 MH/s"));
    EXPECT_THAT(run.out, Not(HasSubstr("alert 1 of 1")));
    EXPECT_THAT(run.err, Not(HasSubstr("the device stopped")));
}

// A native call that raises, not made through a send (GNUstep's start-up is one): the exception
// is named where it is raised, and not left unnamed for the top.
void NativeExceptionOutsideASendIsNamed()
{
    Foundation::AutoreleasePool pool;
    // The empty array comes from a class message and is autoreleased into the pool above.
    Handle array = Send<Handle>(GetClass("NSArray"), Sel("array"));
    static const Selector at = Sel("objectAtIndex:");
    // Calling the method's implementation directly skips Send. The exception is then raised
    // outside any send, and only CallNative can name it.
    auto objectAt = reinterpret_cast<Handle (*)(Handle, Selector, unsigned long)>(LookupMethod(array, at));
    try {
        // Index 7 on an empty array raises NSRangeException. CallNative must turn it into a
        // NativeException PlatformError whose message starts with the exception's name.
        CallNative([&] { return objectAt(array, at, 7); });
        ADD_FAILURE() << "no exception";
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.Kind(), ErrorKind::NativeException);
        EXPECT_THAT(e.Message(), ::testing::StartsWith("NSRangeException: "));
    }
}

// 6. The smaller crossings.
void RedirectedFailureNamesWhereItFailed()
{
    SampleServiceFixture service;
    const std::string message = FailureOf(StatsPrefix + "fault-nothttp");
    EXPECT_THAT(message, ::testing::StartsWith("the answer from the server at 127.0.0.1 port "));
    EXPECT_THAT(message, HasSubstr("(reached by a redirect from pool.test) is not HTTP"));
}

void NulInAScriptLineStaysInItsMessage()
{
    Session session;
    using namespace std::string_literals;
    // The s suffix keeps the embedded NUL, so the script line is 11 bytes long rather than ending
    // at "tap foo".
    const std::string line = session.Device().Execute("tap foo\0bar"s);
    EXPECT_THAT(line, HasSubstr("no control 'foo\0bar' on the screen"s));
}

Handle SharedString(std::string text)
{
    // The caller owns the returned string and sends release when done.
    return Foundation::NewSharedNativeString(Foundation::SharedText::Make(std::move(text)));
}

void SharedStringIsMeasuredOnceForEveryThread()
{
    Foundation::AutoreleasePool pool;
    const std::string text = [] {
        std::string t;
        // 200000 two-byte sequences make 400000 bytes but 200000 UTF-16 units, so the byte count
        // and the length differ and the text must really be measured.
        for (int i = 0; i < 200000; ++i) t += "\xC3\xA9";  // é: not ASCII, so it is measured in full
        return t;
    }();
    static const Selector lengthSel = Sel("length");
    // The other thread spins until go, then both threads ask for the length at once. Twenty fresh
    // strings give the race twenty chances, and every answer must still be 200000.
    for (int round = 0; round < 20; ++round) {
        Handle string = SharedString(text);
        std::atomic<bool> go{false};
        std::atomic<unsigned long> seen{0};
        std::thread other([&] {
            while (!go) {
            }
            seen = Send<unsigned long>(string, lengthSel);
        });
        go = true;
        const unsigned long here = Send<unsigned long>(string, lengthSel);
        other.join();
        EXPECT_EQ(here, 200000u);
        EXPECT_EQ(seen.load(), 200000u);
        Send<void>(string, Sel("release"));
    }
}

void SharedStringAnswersAsAnImmutableString()
{
    Foundation::AutoreleasePool pool;
    Handle string = SharedString("abc");
    try {
        // "abc" has three characters, so index 3 is one past the end. Index 2 must still answer
        // 'c'.
        Send<unsigned short>(string, Sel("characterAtIndex:"), 3ul);
        ADD_FAILURE() << "an index past the end answered";
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.Kind(), ErrorKind::NativeException);
        EXPECT_THAT(e.Message(), ::testing::StartsWith("NSRangeException: "));
    }
    EXPECT_EQ(Send<unsigned short>(string, Sel("characterAtIndex:"), 2ul), 'c');
    // A copy of an immutable string comes back as the same handle with an extra retain. The two
    // releases balance that retain and the creation.
    Handle copy = Send<Handle>(string, Sel("copyWithZone:"), static_cast<const void*>(nullptr));
    EXPECT_EQ(copy, string);
    Send<void>(copy, Sel("release"));
    Send<void>(string, Sel("release"));
}

// A class whose two methods fail in C++, each with its own failure.
struct FirstFailure : std::runtime_error {
    FirstFailure() : std::runtime_error("the first") {}
};

// Both functions have the receiver-and-selector shape of a method implementation and only throw.
void FailFirst(Handle, Selector) { throw FirstFailure(); }
void FailSecond(Handle, Selector) { throw PlatformError(ErrorKind::Runtime, "the second"); }

void EachFailureKeepsItsOwnException()
{
    // Registers an NSObject subclass with an empty third entry and the two throwing methods.
    RegisterClasses({{"CrossingsTwoFailures",
                      "NSObject",
                      {},
                      {InstanceMethod<&FailFirst>("failFirst"), InstanceMethod<&FailSecond>("failSecond")}}});
    Foundation::AutoreleasePool pool;
    Handle object = Send<Handle>(Send<Handle>(GetClass("CrossingsTwoFailures"), Sel("alloc")), Sel("init"));
    static const Selector first = Sel("failFirst"), retainSel = Sel("retain"), raiseSel = Sel("raise");
    // Called as native code calls it, so the first failure leaves as an NSException that a
    // native handler holds on to, while the second fails on the same thread.
    Handle held = nullptr;
    try {
        // The implementation is called directly, as native code would call it, so the C++
        // exception leaves as a native exception. The handler then reads it through
        // HandledForeignException.
        reinterpret_cast<void (*)(Handle, Selector)>(LookupMethod(object, first))(object, first);
    } catch (...) {
        std::optional<Platform::ForeignException> raised = Platform::HandledForeignException();
        ASSERT_TRUE(raised);
        // The payload is read as a Handle to the NSException and retained, so the object outlives
        // the handler.
        held = Send<Handle>(*static_cast<Handle*>(raised->payload), retainSel);
    }
    ASSERT_NE(held, nullptr);
    // The second failure, on the same thread, must not replace the exception already held.
    EXPECT_THROW(Send<void>(object, Sel("failSecond")), PlatformError);
    // The handler raises the first again, and the send that started it gets the first failure.
    EXPECT_THROW(
        {
            try {
                reinterpret_cast<void (*)(Handle, Selector)>(LookupMethod(held, raiseSel))(held, raiseSel);
            } catch (...) {
                // Raising the held exception again and rethrowing at this point must bring back
                // the original C++ FirstFailure, not the later PlatformError.
                RethrowAtSend();
            }
        },
        FirstFailure);
    // These releases balance the retain taken in the handler and the alloc.
    Send<void>(held, Sel("release"));
    Send<void>(object, Sel("release"));
}

// The layers point down: the object bridge includes nothing of Foundation's wrappers above it,
// and the base includes neither.
void LayersOnlyPointDown()
{
    const struct {
        const char* folder;
        std::vector<std::string> above;
    } layers[] = {
        {"platform/objc", {"platform/foundation/", "platform/uikit/"}},
        {"platform/base", {"platform/objc/", "platform/foundation/", "platform/uikit/"}},
    };
    // Each layer's folder is scanned one level deep, without subfolders. Only quoted includes of a
    // higher layer's path count.
    for (const auto& layer : layers)
        for (const auto& file : fs::directory_iterator(fs::path(POOL_SOURCE_DIR) / layer.folder)) {
            const std::string text = ReadAll(file.path());
            for (const std::string& above : layer.above)
                EXPECT_EQ(text.find("#include \"" + above), std::string::npos) << file.path() << " includes " << above;
        }
}

// The row order here is the order of the test instances, and each name must match its function for
// the trace to read right.
const Crossing Crossings[] = {
    {"KeyWithNulAsksForNoOtherAccount", KeyWithNulAsksForNoOtherAccount},
    {"ControlCharactersAndSpacesReachTheServiceEncoded", ControlCharactersAndSpacesReachTheServiceEncoded},
    {"EndlessBodyStopsAtTheBound", EndlessBodyStopsAtTheBound},
    {"DeclaredLengthPastTheBoundIsRefusedBeforeTheBody", DeclaredLengthPastTheBoundIsRefusedBeforeTheBody},
    {"TwoLengthsThatDifferFail", TwoLengthsThatDifferFail},
    {"LocaleInLangFormIsTheLocaleItNames", LocaleInLangFormIsTheLocaleItNames},
    {"LocaleWithoutDataIsRefusedAtLaunch", LocaleWithoutDataIsRefusedAtLaunch},
    {"MissingOrWrongLibcurlFailsTheDownloadSayingWhy", MissingOrWrongLibcurlFailsTheDownloadSayingWhy},
    {"WorkingDirectoryThatIsNotUtf8IsNotNeeded", WorkingDirectoryThatIsNotUtf8IsNotNeeded},
    {"NativeExceptionOutsideASendIsNamed", NativeExceptionOutsideASendIsNamed},
    {"RedirectedFailureNamesWhereItFailed", RedirectedFailureNamesWhereItFailed},
    {"NulInAScriptLineStaysInItsMessage", NulInAScriptLineStaysInItsMessage},
    {"SharedStringIsMeasuredOnceForEveryThread", SharedStringIsMeasuredOnceForEveryThread},
    {"SharedStringAnswersAsAnImmutableString", SharedStringAnswersAsAnImmutableString},
    {"EachFailureKeepsItsOwnException", EachFailureKeepsItsOwnException},
    {"LayersOnlyPointDown", LayersOnlyPointDown},
};

class CrossingTable : public ::testing::TestWithParam<Crossing> {};

// A row's EXPECT failures are reported against this single test instance.
TEST_P(CrossingTable, HoldsItsSoundBehaviour) { GetParam().check(); }

// The row's name becomes the test's name, so each row shows up on its own in gtest output.
INSTANTIATE_TEST_SUITE_P(Crossings, CrossingTable, ::testing::ValuesIn(Crossings),
                         [](const ::testing::TestParamInfo<Crossing>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Reliability
