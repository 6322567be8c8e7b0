// The failure rules on the device, one row per fault of the network or the document: after a
// good refresh, the faulty one gives exactly the download alert, the failure's description as its
// only console line and the record that the rules leave; the application then answers events,
// the next good refresh works, nothing went out in clear text, and the key shows nowhere.
#include "tests/reliability/Session.h"

#include "device/sample-service/AccountGenerator.h"
#include "device/sample-service/DeviceService.h"
#include "device/sample-service/DocumentShape.h"
#include "device/sample-service/SampleService.h"
#include "monitor/MainViewController.h"
#include "platform/net/HttpClient.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

namespace Reliability {
namespace {

namespace fs = std::filesystem;
namespace Shape = Device::Shape;
using PoolMonitor::AccountStats;
using PoolMonitor::Worker;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;
using namespace std::chrono_literals;

constexpr auto ShortTimeout = 1500ms;
constexpr std::size_t BigBodyMegabytes = 100;
constexpr std::size_t MillionWorkers = 1'000'000;
constexpr std::size_t WrongKindWorkers = 3;

// A loopback port that refuses connections: bound, so no one else takes it, but not listening.
class ClosedPort {
public:
    ClosedPort() : fd_(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("no loopback port could be reserved");
        port_ = ntohs(address.sin_port);
    }
    ~ClosedPort() { ::close(fd_); }
    int Port() const { return port_; }

private:
    int fd_;
    int port_ = 0;
};

// The record a whole document gives, read with another JSON reader than the application's.
AccountStats RecordOf(const std::string& body, std::string_view stopAt = {})
{
    const nlohmann::ordered_json document = nlohmann::ordered_json::parse(body);
    AccountStats record;
    auto number = [&](std::string_view member, double& field) {
        if (member == stopAt) return false;
        field = document.at(std::string(member)).get<double>();
        return true;
    };
    if (!number(Shape::kSummaryA, record.SummaryValueA) || !number(Shape::kTotalRate, record.TotalRate) ||
        !number(Shape::kSummaryB, record.SummaryValueB) || stopAt == Shape::kWorkers)
        return record;
    record.Workers.emplace();
    for (const auto& [name, fields] : document.at(std::string(Shape::kWorkers)).items()) {
        // The generator gives the wrong kind to the second worker only: reading stops there.
        if (!fields.at(std::string(Shape::kRunning)).is_boolean() ||
            !fields.at(std::string(Shape::kCounterA)).is_number_integer() ||
            !fields.at(std::string(Shape::kCounterB)).is_number_integer())
            break;
        record.Workers->push_back(Worker{name, fields.at(std::string(Shape::kRunning)).get<bool>(),
                                         fields.at(std::string(Shape::kCounterA)).get<std::int64_t>(),
                                         fields.at(std::string(Shape::kCounterB)).get<std::int64_t>()});
    }
    return record;
}

std::string GoodDocument()
{
    std::ifstream in(fs::path(POOL_SOURCE_DIR) / "tests/fixtures" / (std::string(SecretKey) + ".json"));
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A large account the application must read whole: the worker count and the ends of the list.
struct LargeAccount {
    std::size_t workers = 0;
    std::string first, last;
};

LargeAccount Measure(const Device::AccountOptions& options)
{
    const std::string body = Device::GenerateAccount(options);
    const std::string entry = "\":{\"" + std::string(Shape::kRunning) + "\":";
    LargeAccount account;
    for (std::size_t at = body.find(entry); at != std::string::npos; at = body.find(entry, at + 1)) {
        const std::size_t start = body.rfind('"', at - 1) + 1;
        if (account.workers++ == 0) account.first = body.substr(start, at - start);
        account.last = body.substr(start, at - start);
    }
    return account;
}

enum class Leaves { Unchanged, Partial, Whole };
enum class Network { AsRouted, ClosedPort, ShortTimeout };

struct FaultRow {
    const char* name;
    std::string key;  // the account asked for in the faulty refresh
    Network network;
    const char* kind;    // the description's kind; nullptr when the refresh succeeds
    const char* detail;  // a piece of the description that names this failure
    Leaves leaves;
    std::string_view member;         // Partial: the member of the wrong kind
    Device::AccountOptions account;  // Whole: the document the service sends
};

void PrintTo(const FaultRow& row, std::ostream* os) { *os << row.name; }

FaultRow Request(const char* name, std::string key, const char* detail, Network network = Network::AsRouted)
{
    return {name, std::move(key), network, "RequestFailed", detail, Leaves::Unchanged, {}, {}};
}

FaultRow Unreadable(const char* name, std::string key, const char* detail)
{
    return {name, std::move(key), Network::AsRouted, "DocumentUnreadable", detail, Leaves::Unchanged, {}, {}};
}

FaultRow WrongKind(const char* name, std::string_view member)
{
    return {name, "fault-kind-" + std::string(member), Network::AsRouted, "DocumentUnreadable", nullptr,
            Leaves::Partial, member, {}};
}

FaultRow Large(const char* name, std::string key, Device::AccountOptions account)
{
    return {name, std::move(key), Network::AsRouted, nullptr, nullptr, Leaves::Whole, {}, account};
}

Device::AccountOptions OfBytes(std::size_t bytes)
{
    Device::AccountOptions options;
    options.minBytes = bytes;
    return options;
}

Device::AccountOptions OfWorkers(std::size_t workers)
{
    Device::AccountOptions options;
    options.workers = workers;
    return options;
}

class FaultTable : public ::testing::TestWithParam<FaultRow> {};

TEST_P(FaultTable, GivesTheRulesAlertAndRecordAndTheApplicationGoesOn)
{
    const FaultRow& row = GetParam();
    const AccountStats good = RecordOf(GoodDocument());
    Session session;
    session.StoreKey(std::string(SecretKey));
    session.Refresh();
    ASSERT_THAT(session.Device().Alerts(), IsEmpty());
    ASSERT_TRUE(SameRecord(session.Stats(), good)) << Describe(session.Stats());

    session.StoreKey(row.key);
    std::optional<ClosedPort> closed;
    if (row.network == Network::ClosedPort) {
        closed.emplace();
        Platform::Net::RouteHost(std::string(Shape::kStatsScheme), std::string(Shape::kStatsHost), Shape::kStatsPort,
                                 "127.0.0.1", closed->Port());
    }
    const std::chrono::milliseconds timeout = Platform::Net::DefaultTimeout();
    if (row.network == Network::ShortTimeout) Platform::Net::SetDefaultTimeout(ShortTimeout);
    const bool large = row.leaves == Leaves::Whole;
    session.SetRendering(!large);
    const std::size_t mark = session.ConsoleMark();
    session.Refresh();
    const std::vector<std::string> lines = session.ConsoleSince(mark);
    const AccountStats after = session.Stats();
    Platform::Net::SetDefaultTimeout(timeout);
    Platform::Net::RouteHost(std::string(Shape::kStatsScheme), std::string(Shape::kStatsHost), Shape::kStatsPort,
                             "127.0.0.1", session.Device().ServicePort());

    if (row.kind) {
        ASSERT_THAT(session.Device().Alerts(), SizeIs(1));
        const auto alert = session.Device().Alerts().front();
        EXPECT_EQ(alert.title, PoolMonitor::FetchFailedAlertTitle);
        EXPECT_EQ(alert.message, PoolMonitor::FetchFailedAlertMessage);
        EXPECT_EQ(alert.cancelButtonTitle, PoolMonitor::AlertButtonTitle);
        ASSERT_THAT(lines, SizeIs(1));
        EXPECT_THAT(lines[0], ::testing::StartsWith(std::string(row.kind) + ": "));
        if (row.detail) {
            EXPECT_THAT(lines[0], HasSubstr(row.detail));
        }
        if (row.leaves == Leaves::Partial) {
            EXPECT_THAT(lines[0], HasSubstr("\"" + std::string(row.member) + "\""));
        }
    } else {
        EXPECT_THAT(session.Device().Alerts(), IsEmpty());
        EXPECT_THAT(lines, IsEmpty());
    }

    switch (row.leaves) {
    case Leaves::Unchanged:
        EXPECT_TRUE(SameRecord(after, good)) << "the previous document's record should stay: " << Describe(after);
        break;
    case Leaves::Partial: {
        Device::AccountOptions options;
        options.workers = WrongKindWorkers;
        options.wrongKindMember = row.member;
        const AccountStats expected = RecordOf(Device::GenerateAccount(options), row.member);
        EXPECT_TRUE(SameRecord(after, expected))
            << "expected " << Describe(expected) << ", the record is " << Describe(after);
        break;
    }
    case Leaves::Whole: {
        const LargeAccount account = Measure(row.account);
        ASSERT_TRUE(after.Workers.has_value());
        ASSERT_EQ(after.Workers->size(), account.workers);
        EXPECT_EQ(after.Workers->front().WorkerName, account.first);
        EXPECT_EQ(after.Workers->back().WorkerName, account.last);
        EXPECT_THAT(session.MainController()->WorkersPage(), HasSubstr("<b>" + account.last + "</b>"));
        break;
    }
    }

    // The application goes on: the alert closes, the page chooser answers, a good refresh works.
    if (row.kind) session.Device().DismissAlert();
    session.Device().Select("chooser", 1);
    session.Device().Select("chooser", 0);
    session.StoreKey(std::string(SecretKey));
    session.SetRendering(true);
    const std::size_t beforeGood = session.ConsoleMark();
    session.Refresh();
    EXPECT_THAT(session.Device().Alerts(), IsEmpty());
    EXPECT_THAT(session.ConsoleSince(beforeGood), IsEmpty());
    EXPECT_TRUE(SameRecord(session.Stats(), good)) << Describe(session.Stats());
    EXPECT_THAT(session.Show(), HasSubstr("north-rig"));

    // Not one request went out in clear text, to either of the service's ports.
    ASSERT_NE(session.Device().Service(), nullptr);
    EXPECT_EQ(session.Device().Service()->ClearTextRequests(), 0u);

    // No key in anything the session showed, nor in any file but the keychain.
    for (const std::string& text : session.Shown()) {
        EXPECT_THAT(text, Not(HasSubstr(std::string(SecretKey))));
        EXPECT_THAT(text, Not(HasSubstr(row.key)));
    }
    session.Device().Quit();
    const fs::path keychain = DeviceRoot() / KeychainFileName;
    EXPECT_THAT(FilesHolding(DeviceRoot(), SecretKey), ::testing::ElementsAre(keychain));
    if (row.key != SecretKey) {
        EXPECT_THAT(FilesHolding(DeviceRoot(), row.key), IsEmpty());
    }
    EXPECT_EQ(fs::status(keychain).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultTable,
    ::testing::Values(
        // The request fails: the previous document's record stays.
        Request("ConnectionRefused", std::string(SecretKey), "could not connect to pool.test", Network::ClosedPort),
        Request("Status404", "fault-404", "HTTP status 404"),
        Request("Status500", "fault-500", "HTTP status 500"),
        Request("TimeOut", "fault-slow", "timed out", Network::ShortTimeout),
        Request("BodyCutShort", "fault-cut", "ended before its whole body arrived"),
        // The answer is not the document, whatever its body: the previous record stays.
        Request("RedirectWithoutLocation", "fault-302", "HTTP status 302 and no address to follow"),
        Request("NotHttp", "fault-nothttp", "is not HTTP"),
        Request("HeaderTooLarge", "fault-bigheader", "response header from the server at pool.test is too large"),
        // A redirect to plain http is refused before anything is sent.
        Request("RedirectToPlainHttp", "fault-redirect-http", "redirected to an address that is not https"),
        Request("RedirectToPlainHttpOnHttpsPort", "fault-redirect-http-443",
                "redirected to an address that is not https"),
        // The document cannot be parsed: the previous record stays.
        Unreadable("NotUtf8", "fault-notutf8", "UTF-8"),
        Unreadable("NotJson", "fault-notjson", "JSON value"),
        Unreadable("RootArray", "fault-array", "not a JSON object"),
        // A member of the wrong kind: the record as far as it was filled.
        WrongKind("WrongKindSummaryA", Shape::kSummaryA),
        WrongKind("WrongKindTotalRate", Shape::kTotalRate),
        WrongKind("WrongKindSummaryB", Shape::kSummaryB),
        WrongKind("WrongKindWorkers", Shape::kWorkers),
        WrongKind("WrongKindRunning", Shape::kRunning),
        WrongKind("WrongKindCounterA", Shape::kCounterA),
        WrongKind("WrongKindCounterB", Shape::kCounterB),
        // Large but sound documents are read whole.
        Large("Body100MB", "fault-big-" + std::to_string(BigBodyMegabytes), OfBytes(BigBodyMegabytes << 20)),
        Large("MillionWorkers", "gen-" + std::to_string(MillionWorkers), OfWorkers(MillionWorkers))),
    [](const ::testing::TestParamInfo<FaultRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Reliability
