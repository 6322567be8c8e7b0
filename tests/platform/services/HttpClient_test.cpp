// The HTTP client against the sample service: answers, failures, routing, redirects, loopback-only,
// certificate checks.
#include "platform/net/HttpClient.h"

#include "device/sample-service/DocumentShape.h"
#include "device/sample-service/SampleService.h"
#include "platform/base/PlatformError.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Platform::ErrorKind;
using Platform::PlatformError;
namespace Net = Platform::Net;

const std::string kPrefix(Device::Shape::kStatsUrlPrefix);
const std::string kHost(Device::Shape::kStatsHost);
const std::string kPath(Device::Shape::kStatsPath);
constexpr int kHttpsPort = Device::Shape::kStatsPort;
const std::string kFixtures = std::string(POOL_SOURCE_DIR) + "/tests/fixtures";
constexpr char kSecret[] = "S3CR3T";

std::string Fixture(const std::string& name)
{
    std::ifstream in(kFixtures + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A loopback port that nothing listens on: bound once, then released.
int RefusedPort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ::close(fd);
    return ntohs(address.sin_port);
}

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Device::SampleService::Options options;
        options.fixtures = kFixtures;
        options.maxDuration = 120s;
        service_ = std::make_unique<Device::SampleService>(options);
        Net::SetLoopbackOnly(true);
        Net::ClearRoutes();
        Net::RouteHost(kHost, kHttpsPort, "127.0.0.1", service_->Port());
        Net::SetTrustedCertificates(service_->CertificateFile());
    }

    void TearDown() override
    {
        Net::ClearRoutes();
        Net::SetDefaultTimeout(60s);
        Net::SetTrustedCertificates({});
    }

    // Runs a request that must fail; returns the message after checking the kind.
    std::string FailureOf(const std::string& url)
    {
        try {
            Net::HttpClient client;
            client.GetText(url);
        } catch (const PlatformError& e) {
            EXPECT_EQ(e.Kind(), ErrorKind::RequestFailed) << e.what();
            return e.what();
        }
        ADD_FAILURE() << "the request succeeded";
        return {};
    }

    std::unique_ptr<Device::SampleService> service_;
};

TEST_F(HttpClientTest, ReturnsTheWholeBodyThroughTheRoute)
{
    Net::HttpClient client;
    EXPECT_EQ(client.GetText(kPrefix + "demo"), Fixture("demo.json"));
    // Host names compare without case, as in a hosts file; the client can be used again.
    EXPECT_EQ(client.GetText("https://POOL.Test" + kPath + "empty-workers"), Fixture("empty-workers.json"));
}

TEST_F(HttpClientTest, ReachesLoopbackAddressesWithoutARoute)
{
    Net::ClearRoutes();
    Net::HttpClient client;
    // The certificate names the loopback address too.
    std::string url = "https://127.0.0.1:" + std::to_string(service_->Port()) + kPath + "demo";
    EXPECT_EQ(client.GetText(url), Fixture("demo.json"));
}

TEST_F(HttpClientTest, PassesBytesAsTheyCame)
{
    Net::HttpClient client;
    EXPECT_NE(client.GetText(kPrefix + "fault-notutf8").find("\xff\xfe"), std::string::npos);
}

TEST_F(HttpClientTest, ErrorStatusesFailNamingHostAndStatus)
{
    EXPECT_EQ(FailureOf(kPrefix + "fault-404"), "the server at pool.test answered with HTTP status 404");
    EXPECT_EQ(FailureOf(kPrefix + "fault-500"), "the server at pool.test answered with HTTP status 500");
    EXPECT_EQ(FailureOf(kPrefix + "no-such-account"), "the server at pool.test answered with HTTP status 404");
}

TEST_F(HttpClientTest, RefusedPortFails)
{
    Net::RouteHost(kHost, kHttpsPort, "127.0.0.1", RefusedPort());
    EXPECT_EQ(FailureOf(kPrefix + "demo"), "could not connect to pool.test: nothing answers at its address and port");
}

TEST_F(HttpClientTest, SlowAnswerTimesOut)
{
    Net::SetDefaultTimeout(300ms);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(FailureOf(kPrefix + "fault-slow"), "the request to pool.test timed out after 300 ms");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
}

TEST_F(HttpClientTest, BodyCutShortFails)
{
    EXPECT_EQ(FailureOf(kPrefix + "fault-cut"), "the response from pool.test ended before its whole body arrived");
}

TEST_F(HttpClientTest, MalformedUrlFails)
{
    EXPECT_EQ(FailureOf(kPrefix + "a key with spaces"), "the address is not a valid URL");
    EXPECT_EQ(FailureOf("pool.test/acct/demo"), "the address is not a valid URL");
    EXPECT_EQ(FailureOf("file:///etc/passwd"), "the address is not an http or https URL");
}

TEST_F(HttpClientTest, LoopbackOnlyRefusesOtherHosts)
{
    std::string message = FailureOf("http://example.com/acct/demo");
    EXPECT_EQ(message, "the device reaches only this machine, and example.com port 80 is not routed to it");
    // A route to an address off this machine does not count either.
    Net::RouteHost("example.com", 80, "192.0.2.1", 80);
    EXPECT_EQ(FailureOf("http://example.com/acct/demo"), message);
    // The route is per port: https's route does not carry plain http, nor another port.
    EXPECT_EQ(FailureOf("http://pool.test/acct/demo"),
              "the device reaches only this machine, and pool.test port 80 is not routed to it");
    EXPECT_NE(FailureOf("https://pool.test:8080/acct/demo").find("is not routed"), std::string::npos);
}

// Failures never show any part of the URL's path or query, where the API key rides.
TEST_F(HttpClientTest, FailuresNeverShowTheKey)
{
    const std::string keys[] = {
        std::string("fault-404?k=") + kSecret,    std::string("fault-500#") + kSecret,
        std::string("fault-cut?") + kSecret,      std::string("fault-slow?") + kSecret,
        std::string(kSecret),                     std::string("fault-404/") + kSecret,
        std::string(kSecret) + " with a space",   std::string("%zz") + kSecret,
    };
    Net::SetDefaultTimeout(300ms);
    for (const std::string& key : keys) {
        SCOPED_TRACE(key);
        std::string message = FailureOf(kPrefix + key);
        EXPECT_EQ(message.find(kSecret), std::string::npos) << message;
        EXPECT_EQ(message.find("fault"), std::string::npos) << message;
        EXPECT_EQ(message.find("acct"), std::string::npos) << message;
    }
    Net::SetTrustedCertificates({});  // the certificate check fails before the path is sent
    std::string message = FailureOf(kPrefix + kSecret);
    EXPECT_EQ(message.find(kSecret), std::string::npos) << message;
    Net::RouteHost(kHost, kHttpsPort, "127.0.0.1", RefusedPort());
    message = FailureOf(kPrefix + kSecret);
    EXPECT_EQ(message.find(kSecret), std::string::npos) << message;
}

const char kNotVerified[] =
    "the identity of pool.test could not be verified: the device does not trust its certificate, or the "
    "certificate does not name it";

// The certificate must chain to what the device trusts: the service's own, not the system's store,
// nor another service's (each makes a key of its own).
TEST_F(HttpClientTest, UntrustedCertificateFails)
{
    Device::SampleService::Options otherOptions;
    otherOptions.maxDuration = 60s;
    Device::SampleService other(otherOptions);
    const struct {
        const char* name;
        std::filesystem::path trusted;
    } cases[] = {{"the system's store", {}}, {"another service's certificate", other.CertificateFile()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Net::SetTrustedCertificates(c.trusted);
        std::string message = FailureOf(kPrefix + kSecret);
        EXPECT_EQ(message, kNotVerified);
    }
    Net::SetTrustedCertificates(service_->CertificateFile());
    Net::HttpClient client;
    EXPECT_EQ(client.GetText(kPrefix + "demo"), Fixture("demo.json"));
}

// A route changes where the connection goes, not the name the certificate must carry.
TEST_F(HttpClientTest, RoutedHostIsVerifiedUnderItsOwnName)
{
    Net::RouteHost("other.test", kHttpsPort, "127.0.0.1", service_->Port());
    EXPECT_EQ(FailureOf("https://other.test" + kPath + "demo"),
              "the identity of other.test could not be verified: the device does not trust its certificate, or "
              "the certificate does not name it");
}

TEST_F(HttpClientTest, TrustedCertificatesMustBeReadable)
{
    const std::filesystem::path missing = service_->CertificateFile().parent_path() / "none.pem";
    try {
        Net::SetTrustedCertificates(missing);
        ADD_FAILURE() << "a missing file was accepted";
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.Kind(), ErrorKind::Runtime);
        EXPECT_EQ(std::string(e.what()), "the trusted certificates file " + missing.string() + " cannot be read");
    }
    EXPECT_THROW(Net::SetTrustedCertificates(missing.parent_path()), PlatformError);
    // A refused file leaves the certificates trusted before.
    Net::HttpClient client;
    EXPECT_EQ(client.GetText(kPrefix + "demo"), Fixture("demo.json"));

    // A file that goes away later fails the request, not the process, and is never replaced by the system's store.
    const std::filesystem::path copy = missing.parent_path() / "copy.pem";
    std::filesystem::copy_file(service_->CertificateFile(), copy);
    Net::SetTrustedCertificates(copy);
    std::filesystem::remove(copy);
    EXPECT_EQ(FailureOf(kPrefix + "demo"),
              "the certificates that the device trusts could not be read, so pool.test could not be checked");
}

// A second server that redirects, to check that each hop is routed and checked.
class RedirectTest : public HttpClientTest {
protected:
    void SetUp() override
    {
        HttpClientTest::SetUp();
        server_.Get("/to-demo", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(std::string(Device::Shape::kStatsUrlPrefix) + "demo");
        });
        server_.Get("/relative", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/to-demo", 307);
        });
        // To https on a host that the service's certificate does not name.
        server_.Get("/to-misnamed", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("https://redirector.test/acct/demo");
        });
        server_.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
        server_.Get("/away", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("http://example.com/acct/" + std::string(kSecret));
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(1ms);
        Net::RouteHost("redirector.test", 80, "127.0.0.1", port_);
        Net::RouteHost("redirector.test", kHttpsPort, "127.0.0.1", service_->Port());
    }

    void TearDown() override
    {
        server_.stop();
        thread_.join();
        HttpClientTest::TearDown();
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

TEST_F(RedirectTest, FollowsRedirectsThroughRoutes)
{
    Net::HttpClient client;
    EXPECT_EQ(client.GetText("http://redirector.test/to-demo"), Fixture("demo.json"));
    EXPECT_EQ(client.GetText("http://redirector.test/relative"), Fixture("demo.json"));
}

TEST_F(RedirectTest, HttpsHopsAreVerifiedLikeFirstRequests)
{
    // The failure names the first host, as every redirect failure does.
    EXPECT_EQ(FailureOf("http://redirector.test/to-misnamed"),
              "the identity of redirector.test could not be verified: the device does not trust its certificate, "
              "or the certificate does not name it");
}

TEST_F(RedirectTest, EndlessRedirectsFail)
{
    EXPECT_EQ(FailureOf("http://redirector.test/loop"), "the server at redirector.test redirected more than 10 times");
}

TEST_F(RedirectTest, RedirectOffTheMachineIsRefused)
{
    std::string message = FailureOf("http://redirector.test/away");
    EXPECT_EQ(message, "the server at redirector.test redirected to a host that the device cannot reach: "
                       "it reaches only this machine");
}

TEST(HttpRoutes, RejectsIncompleteRoutes)
{
    EXPECT_THROW(Net::RouteHost("", 80, "127.0.0.1", 8080), PlatformError);
    EXPECT_THROW(Net::RouteHost("pool.test", 0, "127.0.0.1", 8080), PlatformError);
    EXPECT_THROW(Net::RouteHost("pool.test", 80, "127.0.0.1", 70000), PlatformError);
    EXPECT_THROW(Net::RouteHost("pool.test:80", 80, "127.0.0.1", 8080), PlatformError);
}

}  // namespace
