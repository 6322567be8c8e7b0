// The sample service: generated accounts, fault modes as the reader sees them, key safety, limits,
// its certificate and the program.
#include "device/sample-service/SampleService.h"

#include "device/sample-service/AccountGenerator.h"
#include "device/sample-service/DocumentShape.h"
#include "platform/base/PlatformError.h"
#include "platform/json/JsonReader.h"
#include "platform/net/HttpClient.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

using namespace std::chrono_literals;
using Platform::ErrorKind;
using Platform::PlatformError;
using Platform::Json::Document;
namespace Net = Platform::Net;
namespace Shape = Device::Shape;
namespace fs = std::filesystem;

// Declared so posix_spawn can pass the test's own environment to the child.
extern "C" char** environ;

// Returns the whole file as bytes, or an empty string if it cannot be opened.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Seconds from now until the certificate in the PEM file stops being valid.
long long SecondsLeft(const fs::path& pem)
{
    // Returns -1 when the file cannot be opened or holds no PEM certificate.
    FILE* file = std::fopen(pem.c_str(), "r");
    if (file == nullptr) return -1;
    X509* certificate = PEM_read_X509(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    if (certificate == nullptr) return -1;
    int days = 0;
    int seconds = 0;
    // A null start time makes ASN1_TIME_diff measure from the current time to notAfter, in whole
    // days plus leftover seconds.
    ASN1_TIME_diff(&days, &seconds, nullptr, X509_get0_notAfter(certificate));
    X509_free(certificate);
    // For example, 1 day and 3600 seconds give 86400 + 3600 = 90000.
    return days * 86400LL + seconds;
}

// A folder of the test's own, removed with it.
struct Scratch {
    // If mkdtemp fails, path stays empty, which callers check before use, and the destructor
    // removes nothing.
    Scratch()
    {
        std::string pattern = (fs::temp_directory_path() / "service-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path = pattern;
    }
    ~Scratch()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
    }
    fs::path path;
};

std::string Url(const Device::SampleService& service, const std::string& key)
{
    // The key is appended as given, so the tests below can send encoded and dotted keys exactly as
    // written.
    return "https://127.0.0.1:" + std::to_string(service.Port()) + std::string(Shape::kStatsPath) + key;
}

class SampleServiceTest : public ::testing::Test {
protected:
    // Each test gets a fresh service that serves the repository's fixtures for at most 120 s.
    void SetUp() override
    {
        Device::SampleService::Options options;
        options.fixtures = std::string(POOL_SOURCE_DIR) + "/tests/fixtures";
        options.maxDuration = 120s;
        service_ = std::make_unique<Device::SampleService>(options);
        Net::SetLoopbackOnly(true);
        // The client trusts only this service's certificate file; TearDown clears it so no later
        // test inherits it.
        Net::SetTrustedCertificates(service_->CertificateFile());
    }

    void TearDown() override { Net::SetTrustedCertificates({}); }

    std::string Get(const std::string& key)
    {
        Net::HttpClient client;
        return client.GetText(Url(*service_, key));
    }

    std::unique_ptr<Device::SampleService> service_;
};

TEST(AccountGenerator, IsDeterministicWithUniqueWorkers)
{
    const std::string text = Device::GenerateAccount(2000);
    EXPECT_EQ(text, Device::GenerateAccount(2000));
    Document doc = Document::Parse(text);
    auto root = doc.Root().AsObject();
    // Each summary member must convert to a number; a conversion that fails throws and fails the
    // test.
    for (auto member : {Shape::kSummaryA, Shape::kTotalRate, Shape::kSummaryB}) root.Member(member).ToDouble();
    auto workers = root.Member(Shape::kWorkers).AsObject();
    ASSERT_EQ(workers.Size(), 2000u);
    // The set drops duplicates, so a size of 2000 proves every name is unique.
    std::set<std::string_view> names(workers.Names().begin(), workers.Names().end());
    EXPECT_EQ(names.size(), 2000u);
    EXPECT_EQ(workers.Names()[0], "rig-00.fra");
    // A worker's name and figures do not depend on how many workers there are.
    auto fewer = Document::Parse(Device::GenerateAccount(3));
    auto few = fewer.Root().AsObject().Member(Shape::kWorkers).AsObject();
    EXPECT_EQ(few.Names()[2], workers.Names()[2]);
    EXPECT_EQ(few.Member(few.Names()[2]).AsObject().Member(Shape::kCounterA).ToInt64(),
              workers.Member(workers.Names()[2]).AsObject().Member(Shape::kCounterA).ToInt64());
}

TEST_F(SampleServiceTest, ServesFixturesAndGeneratedAccounts)
{
    // demo comes from a fixture file, gen-N is generated with N workers, and fault-big-2 gives a
    // document between 2 and 3 MiB that still parses.
    EXPECT_EQ(Document::Parse(Get("demo")).Root().AsObject().Member(Shape::kTotalRate).ToDouble(), 1487.25);
    EXPECT_EQ(Get("gen-250"), Device::GenerateAccount(250));
    EXPECT_EQ(Document::Parse(Get("gen-0")).Root().AsObject().Member(Shape::kWorkers).AsObject().Size(), 0u);
    const std::string big = Get("fault-big-2");
    EXPECT_GE(big.size(), 2u * 1024 * 1024);
    EXPECT_LT(big.size(), 3u * 1024 * 1024);
    Document::Parse(big);
}

// A static document is made once and sent whole, over several pieces, as the generator makes it;
// other counts are still generated for each request.
TEST(SampleServiceStatic, ServesDocumentsMadeAtStartUp)
{
    Device::SampleService::Options options;
    options.maxDuration = 120s;
    // Both counts are made at start-up; 40,000 workers make a document of more than 2 MiB.
    options.staticWorkers = {40'000, 0};
    Device::SampleService service(options);
    Net::SetLoopbackOnly(true);
    Net::SetTrustedCertificates(service.CertificateFile());
    Net::HttpClient client;
    const std::string large = client.GetText(Url(service, "gen-40000"));
    // std::size_t{2} << 20 is 2 MiB.
    EXPECT_GT(large.size(), std::size_t{2} << 20) << "more than one piece";
    EXPECT_EQ(large, Device::GenerateAccount(40'000));
    EXPECT_EQ(client.GetText(Url(service, "gen-40000")), large) << "served again";
    EXPECT_EQ(client.GetText(Url(service, "gen-0")), Device::GenerateAccount(0));
    // 7 is not among the start-up counts, so it is generated for this request.
    EXPECT_EQ(client.GetText(Url(service, "gen-7")), Device::GenerateAccount(7));
    Net::SetTrustedCertificates({});
}

// Each fault-kind key breaks exactly its member; the first worker still reads.
TEST_F(SampleServiceTest, WrongKindFaultsFailTheirMemberOnly)
{
    // Each fault-kind key gives one member of kMembers the wrong JSON kind.
    for (std::string_view member : Shape::kMembers) {
        SCOPED_TRACE(member);
        Document doc = Document::Parse(Get("fault-kind-" + std::string(member)));
        auto root = doc.Root().AsObject();
        // Workers must be an object and the summaries numbers; converting a member of the wrong
        // kind throws.
        auto convertRoot = [&](std::string_view name) {
            if (name == Shape::kWorkers) root.Member(name).AsObject();
            else root.Member(name).ToDouble();
        };
        bool failed = false;
        for (std::string_view name : {Shape::kSummaryA, Shape::kTotalRate, Shape::kSummaryB, Shape::kWorkers}) {
            if (name == member) {
                EXPECT_THROW(convertRoot(name), PlatformError);
                failed = true;
            } else {
                convertRoot(name);
            }
        }
        // A broken root member is the whole fault, so the worker checks are skipped.
        if (failed) continue;
        auto workers = root.Member(Shape::kWorkers).AsObject();
        // The first worker must read fully; the second carries the broken member.
        auto first = workers.Member(workers.Names()[0]).AsObject();
        first.Member(Shape::kRunning).ToBoolean();
        first.Member(Shape::kCounterA).ToInt64();
        first.Member(Shape::kCounterB).ToInt64();
        auto second = workers.Member(workers.Names()[1]).AsObject();
        auto value = second.Member(member);
        // Running is read as a boolean, the other worker members as integers.
        if (member == Shape::kRunning) EXPECT_THROW(value.ToBoolean(), PlatformError);
        else EXPECT_THROW(value.ToInt64(), PlatformError);
    }
}

TEST_F(SampleServiceTest, DocumentFaultsAreUnreadableOrNotObjects)
{
    EXPECT_THROW(Document::Parse(Get("fault-notjson")), PlatformError);
    EXPECT_THROW(Document::Parse(Get("fault-notutf8")), PlatformError);
    // The array parses but its root is not an object.
    EXPECT_FALSE(Document::Parse(Get("fault-array")).Root().IsObject());
}

// The count that tests rely on to show that nothing went out in clear: plain HTTP to either port
// counts, TLS does not.
TEST_F(SampleServiceTest, CountsClearTextRequestsOnBothPorts)
{
    Net::HttpClient client;
    const std::string path = std::string(Shape::kStatsPath) + "demo";
    Get("demo");
    EXPECT_EQ(service_->ClearTextRequests(), 0u);
    // Plain HTTP on the clear-text port is answered and counted.
    EXPECT_NO_THROW(Document::Parse(client.GetText("http://127.0.0.1:" + std::to_string(service_->ClearTextPort()) +
                                                   path)));
    EXPECT_EQ(service_->ClearTextRequests(), 1u);
    // Plain HTTP to the TLS port fails at the client but is still counted.
    EXPECT_THROW(client.GetText("http://127.0.0.1:" + std::to_string(service_->Port()) + path), PlatformError);
    EXPECT_EQ(service_->ClearTextRequests(), 2u);
    Get("demo");
    // The TLS request leaves the count unchanged.
    EXPECT_EQ(service_->ClearTextRequests(), 2u);
}

TEST_F(SampleServiceTest, KeysCannotReachFilesOutsideTheFixtures)
{
    // The keys cover encoded and plain parent-directory steps, a name with its extension, a
    // refused worker count, a missing or non-numeric count, a zero-sized big fault and an unknown
    // member.
    for (std::string key : {"..%2FCMakeLists", "../CMakeLists", "%2E%2E/%2E%2E/CMakeLists.txt", "demo.json",
                            "gen-99999999", "gen-", "gen-1x", "fault-big-0", "fault-kind-Alive"}) {
        SCOPED_TRACE(key);
        try {
            Get(key);
            ADD_FAILURE() << "served";
        } catch (const PlatformError& e) {
            // Requiring 404 keeps other failures, such as a TLS error, from passing.
            EXPECT_NE(std::string(e.what()).find("404"), std::string::npos) << e.what();
        }
    }
}

TEST(SampleServiceLimits, StopsByItselfAtTheRequestLimit)
{
    Device::SampleService::Options options;
    options.maxRequests = 2;
    Device::SampleService service(options);
    Net::SetLoopbackOnly(true);
    Net::SetTrustedCertificates(service.CertificateFile());
    Net::HttpClient client;
    const std::string url = Url(service, "gen-1");
    client.GetText(url);
    client.GetText(url);
    // Wait returns once the service has stopped after its second request, so the third request
    // fails.
    service.Wait();
    EXPECT_THROW(client.GetText(url), PlatformError);
    Net::SetTrustedCertificates({});
}

TEST(SampleServiceLimits, StopsByItselfAtTheTimeLimit)
{
    Device::SampleService::Options options;
    // Wait must return once the one-second limit has passed.
    options.maxDuration = 1s;
    Device::SampleService service(options);
    service.Wait();
}

TEST(SampleServiceLimits, StopEndsASlowAnswerAtOnce)
{
    Device::SampleService::Options options;
    Device::SampleService service(options);
    // The 200 ms client timeout ends the request while the handler is still holding the slow
    // answer; 60 s is set again afterwards.
    Net::SetDefaultTimeout(200ms);
    Net::SetTrustedCertificates(service.CertificateFile());
    Net::HttpClient client;
    EXPECT_THROW(client.GetText(Url(service, "fault-slow")), PlatformError);
    Net::SetTrustedCertificates({});
    Net::SetDefaultTimeout(60s);
    // Stop wakes the handler that is still holding the slow answer back instead of waiting out its 30 s.
    auto start = std::chrono::steady_clock::now();
    service.Stop();
    // The 10 s bound is well short of the 30 s hold.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

}  // namespace

namespace {

// The certificate file carries the certificate alone, and it lasts about as long as the service may run.
TEST(SampleServiceCertificate, IsPublicAndShortLived)
{
    Device::SampleService::Options options;
    options.maxDuration = 120s;
    Device::SampleService service(options);
    const std::string pem = ReadText(service.CertificateFile());
    // rfind from position 0 checks that the file starts with the certificate marker.
    EXPECT_EQ(pem.rfind("-----BEGIN CERTIFICATE-----", 0), 0u) << pem;
    EXPECT_EQ(pem.find("PRIVATE KEY"), std::string::npos);
    const long long left = SecondsLeft(service.CertificateFile());
    // At least the 120 s the service may run, at most two hours.
    EXPECT_GE(left, 120);
    EXPECT_LE(left, 2 * 3600);
}

TEST(SampleServiceCertificate, TemporaryFolderGoesWithTheService)
{
    fs::path file;
    {
        // With default options and no certificateFile, the service writes its certificate into a
        // folder of its own.
        Device::SampleService service(Device::SampleService::Options{});
        file = service.CertificateFile();
        EXPECT_TRUE(fs::is_regular_file(file));
    }
    // The folder itself is gone, not just the file.
    EXPECT_FALSE(fs::exists(file.parent_path()));
}

// A chosen file is the caller's: written (replaced by the next service) and left in place.
TEST(SampleServiceCertificate, ChosenFileIsWrittenAndLeft)
{
    Scratch scratch;
    ASSERT_FALSE(scratch.path.empty());
    Device::SampleService::Options options;
    options.certificateFile = scratch.path / "pool.pem";
    std::string first;
    {
        Device::SampleService service(options);
        EXPECT_EQ(service.CertificateFile(), options.certificateFile);
        first = ReadText(options.certificateFile);
    }
    // The first service's destruction leaves the chosen file as it was.
    EXPECT_EQ(ReadText(options.certificateFile), first);
    Device::SampleService second(options);
    // A second service writes a new certificate over it.
    EXPECT_NE(ReadText(options.certificateFile), first);
    // Nothing else is written into the caller's folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path), fs::directory_iterator()), 1);

    options.certificateFile = scratch.path / "no-such-folder" / "pool.pem";
    // A chosen file whose folder is missing makes construction throw.
    EXPECT_THROW(Device::SampleService{options}, std::runtime_error);
}

// The program prints its port and certificate file, serves over TLS, and on SIGTERM stops and
// removes its temporary folder.
TEST(SampleServiceProgram, PrintsPortAndCertificateAndCleansUpWhenTerminated)
{
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output goes into the pipe, and the child closes its copy of the read
    // end.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string fixtures = std::string(POOL_SOURCE_DIR) + "/tests/fixtures";
    std::string program = SAMPLE_SERVICE_PROGRAM;
    std::vector<char*> argv = {program.data(),           const_cast<char*>("--max-seconds"),
                               const_cast<char*>("60"), const_cast<char*>("--fixtures"),
                               const_cast<char*>(fixtures.c_str()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);

    // The parent closed its write end, so the reads end at end-of-file once the child exits
    // instead of blocking.
    FILE* lines = ::fdopen(out[0], "r");
    char port[32] = {};
    char certificate[4096] = {};
    // The first line is the port and the second the certificate file; both must arrive before the
    // service is queried.
    const bool read = std::fgets(port, sizeof port, lines) && std::fgets(certificate, sizeof certificate, lines);
    std::string certificateFile(certificate);
    // fgets keeps the newline, which is stripped to leave the path.
    if (!certificateFile.empty() && certificateFile.back() == '\n') certificateFile.pop_back();
    // If either line is missing, the child is still terminated and reaped below before the test
    // fails.
    if (read) {
        Net::SetLoopbackOnly(true);
        Net::SetTrustedCertificates(certificateFile);
        Net::HttpClient client;
        const std::string url =
            "https://127.0.0.1:" + std::to_string(std::atoi(port)) + std::string(Shape::kStatsPath) + "demo";
        EXPECT_NO_THROW(client.GetText(url));
        Net::SetTrustedCertificates({});
    }
    ::kill(pid, SIGTERM);
    int status = 0;
    // The child is reaped after SIGTERM; a clean stop must exit with status 0.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    std::fclose(lines);
    ASSERT_TRUE(read) << "the program printed fewer than two lines";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The certificate's temporary folder must be gone after termination.
    EXPECT_FALSE(fs::exists(fs::path(certificateFile).parent_path())) << certificateFile;
}

}  // namespace
