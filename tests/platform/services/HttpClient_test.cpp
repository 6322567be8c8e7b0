// The HTTP client against the sample service: answers, failures, routing, redirects, loopback-only,
// certificate checks.
#include "platform/net/HttpClient.h"

#include "device/sample-service/DocumentShape.h"
#include "device/sample-service/SampleService.h"
#include "device/sample-service/ServiceIdentity.h"
#include "platform/base/PlatformError.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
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
const std::string kHttps(Device::Shape::kStatsScheme);
constexpr int kHttpsPort = Device::Shape::kStatsPort;
const std::string kFixtures = std::string(POOL_SOURCE_DIR) + "/tests/fixtures";
constexpr char kSecret[] = "S3CR3T";

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Fixture(const std::string& name) { return ReadText(kFixtures + "/" + name); }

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
        Net::RouteHost(kHttps, kHost, kHttpsPort, "127.0.0.1", service_->Port());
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

// The body into the caller's buffer: what it held before is gone, a failure leaves it empty.
TEST_F(HttpClientTest, BodyReplacesWhatTheBufferHeld)
{
    Net::HttpClient client;
    std::string body(Fixture("demo.json").size() * 3, 'x');
    client.GetText(kPrefix + "demo", body);
    EXPECT_EQ(body, Fixture("demo.json"));
    client.GetText(kPrefix + "empty-workers", body);
    EXPECT_EQ(body, Fixture("empty-workers.json")) << "a shorter body after a longer one";
    EXPECT_THROW(client.GetText(kPrefix + "fault-500", body), Platform::PlatformError);
    EXPECT_TRUE(body.empty());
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

// Each failure says what happened, naming the host and never the key.
TEST_F(HttpClientTest, FailedAnswersSayWhatHappened)
{
    const struct {
        const char* key;
        const char* message;
    } cases[] = {
        {"fault-404", "the server at pool.test answered with HTTP status 404"},
        {"fault-500", "the server at pool.test answered with HTTP status 500"},
        {"no-such-account", "the server at pool.test answered with HTTP status 404"},
        // A redirect with nowhere to go is not the resource, whatever its body holds.
        {"fault-302", "the server at pool.test answered with HTTP status 302 and no address to follow"},
        // One header line longer than libcurl holds.
        {"fault-bigheader", "the response header from the server at pool.test is too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(FailureOf(kPrefix + c.key), c.message);
    }
    // Redirected to a second port, which does not speak HTTP: the message names where it failed.
    const std::string notHttp = FailureOf(kPrefix + "fault-nothttp");
    EXPECT_THAT(notHttp, ::testing::StartsWith("the answer from the server at 127.0.0.1 port "));
    EXPECT_THAT(notHttp, ::testing::EndsWith(" (reached by a redirect from pool.test) is not HTTP"));
}

TEST_F(HttpClientTest, RefusedPortFails)
{
    Net::RouteHost(kHttps, kHost, kHttpsPort, "127.0.0.1", RefusedPort());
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
    // A space has no meaning in a URL: it is sent percent-encoded, and this account does not exist.
    EXPECT_EQ(FailureOf(kPrefix + "a key with spaces"), "the server at pool.test answered with HTTP status 404");
    EXPECT_EQ(FailureOf("pool.test/acct/demo"), "the address is not a valid URL");
    EXPECT_EQ(FailureOf("file:///etc/passwd"), "the address is not an http or https URL");
}

TEST_F(HttpClientTest, LoopbackOnlyRefusesOtherHosts)
{
    std::string message = FailureOf("http://example.com/acct/demo");
    EXPECT_EQ(message, "the device reaches only this machine, and example.com port 80 over http is not routed to it");
    // A route to an address off this machine does not count either.
    Net::RouteHost("http", "example.com", 80, "192.0.2.1", 80);
    EXPECT_EQ(FailureOf("http://example.com/acct/demo"), message);
    // The route is per scheme and port: https's route carries neither plain http, even to https's
    // own port, nor another port.
    EXPECT_EQ(FailureOf("http://pool.test/acct/demo"),
              "the device reaches only this machine, and pool.test port 80 over http is not routed to it");
    EXPECT_EQ(FailureOf("http://pool.test:443/acct/demo"),
              "the device reaches only this machine, and pool.test port 443 over http is not routed to it");
    EXPECT_NE(FailureOf("https://pool.test:8080/acct/demo").find("is not routed"), std::string::npos);
    EXPECT_EQ(service_->ClearTextRequests(), 0u);
}

// A redirect may not move the request, and the key in its path, into clear text: neither to the
// service's clear-text port nor to the https port over http. Nothing is sent.
TEST_F(HttpClientTest, RedirectsToPlainHttpAreRefused)
{
    for (const char* key : {"fault-redirect-http", "fault-redirect-http-443"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(FailureOf(kPrefix + key), "the server at pool.test redirected to an address that is not https: "
                                            "the device follows redirects over https only");
    }
    // Not even when the device routes plain http to the service's ports.
    Net::RouteHost("http", kHost, kHttpsPort, "127.0.0.1", service_->Port());
    EXPECT_THAT(FailureOf(kPrefix + "fault-redirect-http-443"), ::testing::HasSubstr("is not https"));
    EXPECT_EQ(service_->ClearTextRequests(), 0u);
}

// Failures never show any part of the URL's path or query, where the API key rides.
TEST_F(HttpClientTest, FailuresNeverShowTheKey)
{
    const std::string keys[] = {
        std::string("fault-404?k=") + kSecret,    std::string("fault-500#") + kSecret,
        std::string("fault-cut?") + kSecret,      std::string("fault-slow?") + kSecret,
        std::string(kSecret),                     std::string("fault-404/") + kSecret,
        std::string(kSecret) + " with a space",   std::string("%zz") + kSecret,
        std::string("fault-302?") + kSecret,      std::string("fault-nothttp?") + kSecret,
        std::string("fault-bigheader?") + kSecret, std::string("fault-redirect-http?") + kSecret,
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
    Net::RouteHost(kHttps, kHost, kHttpsPort, "127.0.0.1", RefusedPort());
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
    Net::RouteHost(kHttps, "other.test", kHttpsPort, "127.0.0.1", service_->Port());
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

// Two more servers that redirect, to check that each hop is routed and checked: one over https
// on 127.0.0.1 (which its certificate names), trusted beside the service, and one in clear text,
// reached as redirector.test.
class RedirectTest : public HttpClientTest {
protected:
    void SetUp() override
    {
        HttpClientTest::SetUp();
        const std::string toDemo = kPrefix + "demo";
        secure_.Get("/to-demo", [toDemo](const httplib::Request&, httplib::Response& res) { res.set_redirect(toDemo); });
        secure_.Get("/relative", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/to-demo", 307);
        });
        // To https on a host that the service's certificate does not name.
        secure_.Get("/to-misnamed", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("https://redirector.test/acct/demo");
        });
        secure_.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
        secure_.Get("/away", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("https://example.com/acct/" + std::string(kSecret));
        });
        secure_.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file:///etc/passwd", 307);
        });
        secure_.Get("/to-clear", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("http://redirector.test/acct/" + std::string(kSecret));
        });
        clear_.Get("/to-demo", [this, toDemo](const httplib::Request&, httplib::Response& res) {
            ++clearRequests_;
            res.set_redirect(toDemo);
        });
        clear_.Get("/plain-hop", [this](const httplib::Request&, httplib::Response& res) {
            ++clearRequests_;
            res.set_redirect("/acct/" + std::string(kSecret));
        });
        clear_.Get(".*", [this](const httplib::Request&, httplib::Response& res) {
            ++clearRequests_;
            res.set_content("{}", "application/json");
        });
        securePort_ = Start(secure_, secureThread_);
        clearPort_ = Start(clear_, clearThread_);
        Net::RouteHost("http", "redirector.test", 80, "127.0.0.1", clearPort_);
        Net::RouteHost(kHttps, "redirector.test", kHttpsPort, "127.0.0.1", service_->Port());

        trusted_ = service_->CertificateFile().parent_path() / "trusted.pem";
        std::ofstream(trusted_) << ReadText(service_->CertificateFile()) << identity_.CertificatePem();
        Net::SetTrustedCertificates(trusted_);
    }

    void TearDown() override
    {
        secure_.stop();
        clear_.stop();
        secureThread_.join();
        clearThread_.join();
        HttpClientTest::TearDown();
        std::filesystem::remove(trusted_);
    }

    static int Start(httplib::Server& server, std::thread& thread)
    {
        const int port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([&server] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(1ms);
        return port;
    }

    std::string Secure(const std::string& path) const
    {
        return "https://127.0.0.1:" + std::to_string(securePort_) + path;
    }

    Device::ServiceIdentity identity_{std::chrono::hours(1)};
    httplib::SSLServer secure_{identity_.Certificate(), identity_.Key()};
    httplib::Server clear_;
    std::atomic<int> clearRequests_{0};
    int securePort_ = 0;
    int clearPort_ = 0;
    std::thread secureThread_;
    std::thread clearThread_;
    std::filesystem::path trusted_;
};

TEST_F(RedirectTest, FollowsRedirectsOverHttpsThroughRoutes)
{
    Net::HttpClient client;
    EXPECT_EQ(client.GetText(Secure("/to-demo")), Fixture("demo.json"));
    EXPECT_EQ(client.GetText(Secure("/relative")), Fixture("demo.json"));
    // A request made in clear text may be sent on to https.
    EXPECT_EQ(client.GetText("http://redirector.test/to-demo"), Fixture("demo.json"));
    EXPECT_EQ(clearRequests_, 1);
}

// Refused hops send nothing; a message names the server that refused or failed, and after a
// redirect also the first host.
TEST_F(RedirectTest, RefusedHopsFailNamingTheFirstHost)
{
    const std::string notHttps = " redirected to an address that is not https: the device follows redirects over "
                                 "https only";
    const struct {
        const char* name;
        std::string url;
        std::string message;
    } cases[] = {
        {"to plain http", Secure("/to-clear"), "the server at 127.0.0.1" + notHttps},
        {"to another scheme", Secure("/to-file"), "the server at 127.0.0.1" + notHttps},
        {"plain http on to plain http", "http://redirector.test/plain-hop", "the server at redirector.test" + notHttps},
        {"off the machine", Secure("/away"),
         "the server at 127.0.0.1 redirected to a host that the device cannot reach: it reaches only this machine"},
        {"endlessly", Secure("/loop"),
         "the server at 127.0.0.1 port " + std::to_string(securePort_) +
             " (reached by a redirect from 127.0.0.1) redirected more than 10 times"},
        // An https hop is verified like a first request.
        {"to a host its certificate does not name", Secure("/to-misnamed"),
         "the identity of redirector.test port 443 (reached by a redirect from 127.0.0.1) could not be verified: "
         "the device does not trust its certificate, or the certificate does not name it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FailureOf(c.url), c.message);
    }
    EXPECT_EQ(clearRequests_, 1) << "only the first request of the plain http case";
}

// A header that is too large in all, though no line of it is longer than libcurl holds.
TEST_F(RedirectTest, HeaderOfManyLinesIsTooLarge)
{
    secure_.Get("/many-headers", [](const httplib::Request&, httplib::Response& res) {
        for (int i = 0; i < 150; ++i) res.set_header("X-Padding-" + std::to_string(i), std::string(1000, 'p'));
        res.set_content("{}", "application/json");
    });
    EXPECT_EQ(FailureOf(Secure("/many-headers")), "the response header from the server at 127.0.0.1 is too large");
}

TEST(HttpRoutes, RejectsIncompleteRoutes)
{
    EXPECT_THROW(Net::RouteHost("http", "", 80, "127.0.0.1", 8080), PlatformError);
    EXPECT_THROW(Net::RouteHost("http", "pool.test", 0, "127.0.0.1", 8080), PlatformError);
    EXPECT_THROW(Net::RouteHost("http", "pool.test", 80, "127.0.0.1", 70000), PlatformError);
    EXPECT_THROW(Net::RouteHost("http", "pool.test:80", 80, "127.0.0.1", 8080), PlatformError);
    EXPECT_THROW(Net::RouteHost("ftp", "pool.test", 21, "127.0.0.1", 8080), PlatformError);
    EXPECT_THROW(Net::RouteHost("", "pool.test", 80, "127.0.0.1", 8080), PlatformError);
}

}  // namespace
