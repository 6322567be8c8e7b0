// The sample service's routes, fault modes, limits and certificate, on cpp-httplib's TLS server.
#include "device/sample-service/SampleService.h"

#include "device/sample-service/AccountGenerator.h"
#include "device/sample-service/DocumentShape.h"
#include "device/sample-service/RawTlsPeer.h"
#include "device/sample-service/ServiceIdentity.h"

#include <httplib.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Device {

namespace {

constexpr char kLoopback[] = "127.0.0.1";
constexpr char kJson[] = "application/json";
constexpr char kHtml[] = "text/html";
constexpr char kFixtureSuffix[] = ".json";
// Longest key that IsFixtureName accepts as a file name.
constexpr std::size_t kMaxKeyLength = 128;
// Upper bound both for gen-<N> and for each of Options::staticWorkers.
constexpr std::size_t kMaxGeneratedWorkers = 2'000'000;
// Upper bound for fault-big-<MB>; with kMegabyte the largest request is 256 MiB.
constexpr std::size_t kMaxBigMegabytes = 256;
constexpr std::size_t kDemoWorkers = 5;
constexpr std::size_t kCutWorkers = 50;
constexpr std::size_t kMegabyte = 1024 * 1024;
// A static document goes out in pieces of at most this much.
constexpr std::size_t kStaticPieceBytes = kMegabyte;
constexpr char kTempPattern[] = "sample-service-XXXXXX";
constexpr char kCertificateName[] = "certificate.pem";
// The certificate outlives the service's longest run by this much.
constexpr std::chrono::seconds kValidityMargin{3600};

constexpr std::string_view kGenPrefix = "gen-";
constexpr std::string_view kBigPrefix = "fault-big-";
constexpr std::string_view kKindPrefix = "fault-kind-";
constexpr std::string_view kFault404 = "fault-404";
constexpr std::string_view kFault500 = "fault-500";
constexpr std::string_view kFaultSlow = "fault-slow";
constexpr std::string_view kFaultCut = "fault-cut";
constexpr std::string_view kFaultNotJson = "fault-notjson";
constexpr std::string_view kFaultArray = "fault-array";
constexpr std::string_view kFaultNotUtf8 = "fault-notutf8";
constexpr std::string_view kFault302 = "fault-302";
constexpr std::string_view kFaultRedirectHttp = "fault-redirect-http";
constexpr std::string_view kFaultRedirectHttp443 = "fault-redirect-http-443";
constexpr std::string_view kFaultNotHttp = "fault-nothttp";
constexpr std::string_view kFaultBigHeader = "fault-bigheader";

constexpr int kRedirectStatus = 302;
constexpr std::size_t kBigHeaderBytes = 200 * 1024;
constexpr char kBigHeaderName[] = "X-Padding";
// What the second TLS port answers: another protocol's greeting, not an HTTP response.
constexpr char kNotHttpAnswer[] = "220 pool.test service ready\r\n";

constexpr char kUnknownKeyBody[] = R"({"error":"no account is known under this key"})";
constexpr char kNotFoundBody[] = R"({"error":"not found"})";
constexpr char kServerErrorBody[] = R"({"error":"internal server error"})";
constexpr char kStoppingBody[] = R"({"error":"the sample service is stopping"})";
constexpr char kLimitBody[] = R"({"error":"the sample service has served its request limit"})";
constexpr char kNotJsonBody[] =
    "<html><head><title>Maintenance</title></head><body>The pool is under maintenance.</body></html>\n";

// Accepts only plain decimal digits that fill the whole text; "12x" stops early and "-1" cannot
// parse into an unsigned type, and both give nullopt. An empty text, a value that overflows
// std::size_t and any value above max give nullopt too. Leading zeros pass, so "007" gives 7.
std::optional<std::size_t> WholeNumber(std::string_view text, std::size_t max)
{
    std::size_t n = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || n > max) return std::nullopt;
    return n;
}

// A fixture key names a file only when it cannot leave the fixtures folder.
bool IsFixtureName(std::string_view key)
{
    // Without '/' or '.', the key + ".json" under the fixtures folder cannot name a parent folder
    // or a path elsewhere; the empty key is refused as well.
    return !key.empty() && key.size() <= kMaxKeyLength &&
           std::all_of(key.begin(), key.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '_';
           });
}

// Index of the service in the TLS context's data, and of the mark on a connection already counted.
int ServiceIndex()
{
    // A function-local static, so the index is allocated once per process even with several
    // services, and the same index is used for setting and reading.
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

int CountedIndex()
{
    static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

std::optional<std::string> ReadFile(const std::filesystem::path& path)
{
    std::error_code error;
    // The error_code overload does not throw; a missing file or a folder gives nullopt, which the
    // caller turns into the unknown-key 404.
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return std::move(text).str();
}

// The certificate file: in a temporary folder of its own, removed with it, unless the caller chose a path.
class CertificatePlace {
public:
    explicit CertificatePlace(const std::filesystem::path& chosen)
    {
        if (!chosen.empty()) {
            file_ = chosen;
            return;
        }
        // mkdtemp replaces the six X's in place, which is why the pattern is a mutable std::string
        // whose data() is passed.
        std::string pattern = (std::filesystem::temp_directory_path() / kTempPattern).string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("the sample service could not make a temporary folder for its certificate");
        ownedFolder_ = pattern;
        file_ = ownedFolder_ / kCertificateName;
    }
    ~CertificatePlace()
    {
        std::error_code ignored;
        // Only a folder this object made is removed; a file at a path the caller chose is left in
        // place.
        if (!ownedFolder_.empty()) std::filesystem::remove_all(ownedFolder_, ignored);
    }
    CertificatePlace(const CertificatePlace&) = delete;
    CertificatePlace& operator=(const CertificatePlace&) = delete;

    const std::filesystem::path& File() const { return file_; }

private:
    std::filesystem::path ownedFolder_;
    std::filesystem::path file_;
};

}  // namespace

struct SampleService::Server {
    // Members are built in declaration order: identity first, so the certificate and key exist
    // before both TLS listeners take them. The certificate's validity is maxDuration plus an hour;
    // the default 600 s gives 4200 s.
    explicit Server(SampleService& owner)
        : owner(owner),
          identity(owner.options_.maxDuration + kValidityMargin),
          certificate(owner.options_.certificateFile),
          http(identity.Certificate(), identity.Key()),
          notHttp(identity.Certificate(), identity.Key(), kNotHttpAnswer)
    {
        if (!http.is_valid()) throw std::runtime_error("the sample service could not set up TLS");
        for (std::size_t workers : owner.options_.staticWorkers) {
            if (workers > kMaxGeneratedWorkers)
                throw std::runtime_error("the sample service generates at most " +
                                         std::to_string(kMaxGeneratedWorkers) + " workers");
            // try_emplace keeps the first document for a count listed twice, so each count is
            // generated once.
            staticDocuments.try_emplace(workers, std::make_shared<const std::string>(GenerateAccount(workers)));
        }
        // Written after every static document is ready, so a client that waits for this file does
        // not start during generation.
        WriteFileAtomically(certificate.File(), identity.CertificatePem());
        SSL_CTX* context = http.ssl_context();
        // Stores the owner in the context, as the static callback has no other way to reach the
        // counter.
        SSL_CTX_set_ex_data(context, ServiceIndex(), &owner);
        SSL_CTX_set_info_callback(context, &NoteHandshakeEnd);
        // Every clear-text request is counted, whatever its path, before it is answered with an
        // account.
        clearText.Get(".*", [this](const httplib::Request&, httplib::Response& res) {
            ++this->owner.clearTextRequests_;
            Json(res, GenerateAccount(kDemoWorkers));
        });
    }

    void Handle(const std::string& key, httplib::Response& res)
    {
        // Counting comes first, so every key, fault modes included, uses up the request limit;
        // when Count refuses, the 503 is already set.
        if (!Count(res)) return;
        // A valid number is handled inside this branch; otherwise control leaves the chain and
        // ends in the 404 below. For example "gen-12" leaves "12", which gives 12 workers, while
        // "gen-x" gives 404. A key with this prefix never reaches the fixture files.
        if (auto n = Prefixed(key, kGenPrefix)) {
            if (auto workers = WholeNumber(*n, kMaxGeneratedWorkers)) {
                if (auto found = staticDocuments.find(*workers); found != staticDocuments.end())
                    return Static(res, found->second);
                return Json(res, GenerateAccount(*workers));
            }
        } else if (auto mb = Prefixed(key, kBigPrefix)) {
            // "fault-big-3" asks for a minimum of 3 × 1048576 = 3145728 bytes; "fault-big-0" and
            // "fault-big-300" both fall through to 404.
            if (auto size = WholeNumber(*mb, kMaxBigMegabytes); size && *size > 0) {
                AccountOptions account;
                account.minBytes = *size * kMegabyte;
                return Json(res, GenerateAccount(account));
            }
        } else if (auto member = Prefixed(key, kKindPrefix)) {
            // The member must match one of the seven names exactly, as in "fault-kind-hashrate";
            // any other text gives 404.
            if (std::find(Shape::kMembers.begin(), Shape::kMembers.end(), *member) != Shape::kMembers.end()) {
                AccountOptions account;
                account.workers = 3;
                account.wrongKindMember = *member;
                return Json(res, GenerateAccount(account));
            }
        } else if (key == kFault404) {
            return Json(res, kNotFoundBody, 404);
        } else if (key == kFault500) {
            return Json(res, kServerErrorBody, 500);
        } else if (key == kFaultSlow) {
            return Slow(res);
        } else if (key == kFaultCut) {
            return Cut(res);
        } else if (key == kFaultNotJson) {
            res.set_content(kNotJsonBody, kHtml);
            return;
        } else if (key == kFaultArray) {
            // Appended rather than joined with +, which GCC 12 misreads as an overlapping copy.
            std::string array = "[";
            array.append(GenerateAccount(3)).append("]");
            return Json(res, array);
        } else if (key == kFaultNotUtf8) {
            AccountOptions account;
            account.workers = 3;
            account.invalidUtf8Name = true;
            return Json(res, GenerateAccount(account));
        } else if (key == kFault302) {
            // The status is 302, but no Location header is set.
            return Json(res, GenerateAccount(kDemoWorkers), kRedirectStatus);
        } else if (key == kFaultRedirectHttp) {
            return res.set_redirect("http://" + std::string(kLoopback) + ":" + std::to_string(owner.clearTextPort_) +
                                        std::string(Shape::kStatsPath) + key,
                                    kRedirectStatus);
        } else if (key == kFaultRedirectHttp443) {
            return res.set_redirect("http://" + std::string(Shape::kStatsHost) + ":" +
                                        std::to_string(Shape::kStatsPort) + std::string(Shape::kStatsPath) + key,
                                    kRedirectStatus);
        } else if (key == kFaultNotHttp) {
            // Sends the client to the RawTlsPeer, whose answer is not HTTP.
            return res.set_redirect("https://" + std::string(kLoopback) + ":" + std::to_string(notHttp.Port()) +
                                        std::string(Shape::kStatsPath) + key,
                                    kRedirectStatus);
        } else if (key == kFaultBigHeader) {
            // 200 × 1024 = 204800 'p' bytes in a single header value.
            res.set_header(kBigHeaderName, std::string(kBigHeaderBytes, 'p'));
            return Json(res, GenerateAccount(kDemoWorkers));
        } else if (IsFixtureName(key)) {
            if (auto text = ReadFile(owner.options_.fixtures / (key + kFixtureSuffix))) return Json(res, *text);
        }
        Json(res, kUnknownKeyBody, 404);
    }

    void NotFound(httplib::Response& res)
    {
        // For paths outside Shape::kStatsPath; these are also counted.
        if (Count(res)) Json(res, kUnknownKeyBody, 404);
    }

    SampleService& owner;
    ServiceIdentity identity;
    CertificatePlace certificate;
    httplib::SSLServer http;
    httplib::Server clearText;
    RawTlsPeer notHttp;
    // The documents made at start-up, by worker count; read-only once the service listens.
    std::map<std::size_t, std::shared_ptr<const std::string>> staticDocuments;

private:
    // A handshake that ends because the client spoke plain HTTP to the TLS port counts as a
    // clear-text request, once per connection.
    static void NoteHandshakeEnd(const SSL* ssl, int where, int result)
    {
        // Only the end of a handshake step that did not succeed is looked at; a completed step
        // returns here.
        if (!(where & SSL_CB_EXIT) || result > 0) return;
        const unsigned long error = ERR_peek_last_error();
        if (ERR_GET_LIB(error) != ERR_LIB_SSL || ERR_GET_REASON(error) != SSL_R_HTTP_REQUEST) return;
        SSL* connection = const_cast<SSL*>(ssl);
        // The mark is the connection's own pointer, used only as a non-null flag, so a second
        // failing step on the same connection is not counted again.
        if (SSL_get_ex_data(connection, CountedIndex()) != nullptr) return;
        SSL_set_ex_data(connection, CountedIndex(), connection);
        // Null when the context was not marked, and then nothing is counted.
        auto* service = static_cast<SampleService*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), ServiceIndex()));
        if (service != nullptr) ++service->clearTextRequests_;
    }

    static std::optional<std::string_view> Prefixed(std::string_view key, std::string_view prefix)
    {
        // substr(0, n) on a shorter key returns the whole key, which cannot match, so there is no
        // out-of-range case.
        if (key.substr(0, prefix.size()) != prefix) return std::nullopt;
        return key.substr(prefix.size());
    }

    static void Json(httplib::Response& res, const std::string& body, int status = 200)
    {
        res.status = status;
        res.set_content(body, kJson);
    }

    // The document as it stands, sent from where it lies rather than copied into the response.
    static void Static(httplib::Response& res, std::shared_ptr<const std::string> document)
    {
        res.status = 200;
        const std::size_t size = document->size();
        // The shared_ptr is captured by value, so the document stays alive for as long as the
        // library keeps the provider. Each call writes at most 1 MiB starting at offset; for
        // example, a 3 MiB document goes out as three writes when each call starts where the last
        // one ended.
        res.set_content_provider(size, kJson,
                                 [document = std::move(document)](std::size_t offset, std::size_t length,
                                                                  httplib::DataSink& sink) {
                                     return sink.write(document->data() + offset, std::min(length, kStaticPieceBytes));
                                 });
    }

    // Counts the request; false (and a 503) once the request limit is spent.
    bool Count(httplib::Response& res)
    {
        // A limit of 0 means there is no limit, and then neither flag is ever set.
        std::size_t limit = owner.options_.maxRequests;
        bool over = false;
        bool reached = false;
        {
            std::lock_guard lock(owner.mutex_);
            ++owner.requests_;
            // Both flags come from the same locked increment, so exactly one request sees the
            // limit reached. With a limit of 3, requests 1 to 3 are served, the third wakes the
            // watchdog, and the fourth and later get 503.
            over = limit > 0 && owner.requests_ > limit;
            reached = limit > 0 && owner.requests_ == limit;
        }
        // Wakes Watch(), which then stops the TLS server.
        if (reached) owner.changed_.notify_all();
        if (over) Json(res, kLimitBody, 503);
        return !over;
    }

    // Waits beyond any sensible client time-out, but gives up at once when the service stops.
    void Slow(httplib::Response& res)
    {
        std::unique_lock lock(owner.mutex_);
        // With a predicate, wait_for returns whether stopping_ became true; false means slowDelay
        // ran out first. Stop() and Watch() both set stopping_ and notify, which ends the wait
        // early.
        bool stopping = owner.changed_.wait_for(lock, owner.options_.slowDelay, [&] { return owner.stopping_; });
        // Released before the account is generated, so other requests, Count() and Stop() are not
        // held up.
        lock.unlock();
        if (stopping) return Json(res, kStoppingBody, 503);
        Json(res, GenerateAccount(kDemoWorkers));
    }

    // Declares the whole body's length, sends half of it, then gives up: the connection closes.
    static void Cut(httplib::Response& res)
    {
        // Shared because the provider is copied into the response, and every copy must see the
        // same body.
        auto body = std::make_shared<std::string>(GenerateAccount(kCutWorkers));
        res.set_content_provider(body->size(), kJson,
                                 [body](std::size_t, std::size_t, httplib::DataSink& sink) {
                                     // Sends the first half on the first call; returning false
                                     // then ends the response, so a 10000-byte body declared in
                                     // full arrives as 5000 bytes.
                                     sink.write(body->data(), body->size() / 2);
                                     return false;
                                 });
    }
};

// options_ is declared before server_, so Server's constructor sees the options already moved in.
SampleService::SampleService(Options options) : options_(std::move(options)), server_(std::make_unique<Server>(*this))
{
    httplib::SSLServer& http = server_->http;
    // One request per connection: an idle kept-alive connection would hold up Stop() for seconds.
    http.set_keep_alive_max_count(1);
    // Gives "/acct/(.*)", whose first capture is the key; "/acct/gen-5" gives "gen-5", and
    // "/acct/" gives an empty key, which ends in 404.
    const std::string route = std::string(Shape::kStatsPath) + "(.*)";
    http.Get(route, [this](const httplib::Request& req, httplib::Response& res) {
        server_->Handle(req.matches[1].str(), res);
    });
    // Registered after the stats route, so that route is tried first and this one takes every
    // other path.
    http.Get(".*", [this](const httplib::Request&, httplib::Response& res) { server_->NotFound(res); });

    if (options_.port == 0) {
        // bind_to_any_port returns the chosen port, or -1 on failure.
        port_ = http.bind_to_any_port(kLoopback);
    } else if (http.bind_to_port(kLoopback, options_.port)) {
        port_ = options_.port;
    } else {
        // Marks the failure for the single check below.
        port_ = -1;
    }
    if (port_ <= 0)
        throw std::runtime_error("the sample service could not listen on " + std::string(kLoopback) +
                                 (options_.port ? " port " + std::to_string(options_.port) : std::string()));

    httplib::Server& clearText = server_->clearText;
    clearText.set_keep_alive_max_count(1);
    clearTextPort_ = clearText.bind_to_any_port(kLoopback);
    if (clearTextPort_ <= 0)
        throw std::runtime_error("the sample service could not listen for clear text on " + std::string(kLoopback));

    // Returns once http.stop() has been called; stopped_ then wakes Wait() and Watch().
    listener_ = std::thread([this] {
        server_->http.listen_after_bind();
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        changed_.notify_all();
    });
    // stop() is ignored until the server runs, so wait for that before anyone may call it.
    for (;;) {
        bool ended = false;
        {
            std::lock_guard lock(mutex_);
            ended = stopped_;
        }
        // The listener ended before it was running; the thread is joined before throwing, because
        // a joinable std::thread destroyed during the throw would end the process.
        if (ended) {
            listener_.join();
            throw std::runtime_error("the sample service stopped as soon as it started");
        }
        if (http.is_running()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Started last, as nothing after it throws; stop() is ignored until it runs, as above.
    clearTextListener_ = std::thread([this] { server_->clearText.listen_after_bind(); });
    while (!clearText.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Started last, so every thread it may stop is already running.
    watchdog_ = std::thread([this] { Watch(); });
}

// Stop() runs even when Wait() was never called, so no thread is still joinable when its
// std::thread is destroyed.
SampleService::~SampleService() { Stop(); }

const std::filesystem::path& SampleService::CertificateFile() const { return server_->certificate.File(); }

void SampleService::Watch()
{
    // The time limit counts from when the watchdog starts, that is, once both listeners run.
    const auto deadline = std::chrono::steady_clock::now() + options_.maxDuration;
    {
        std::unique_lock lock(mutex_);
        changed_.wait_until(lock, deadline, [&] {
            // Wakes on Stop(), on the listener ending, on the request limit being reached, or at
            // the deadline, whichever comes first.
            return stopping_ || stopped_ || (options_.maxRequests > 0 && requests_ >= options_.maxRequests);
        });
        // Set on every way out, so waiting fault-slow handlers give up at once.
        stopping_ = true;
    }
    changed_.notify_all();
    // Stopping from here makes the TLS listener return, which sets stopped_.
    server_->http.stop();
}

void SampleService::Wait()
{
    std::unique_lock lock(mutex_);
    // Returns once the TLS listener has returned; the clear-text listener keeps running until
    // Stop().
    changed_.wait(lock, [&] { return stopped_; });
}

void SampleService::Stop()
{
    {
        std::lock_guard lock(mutex_);
        // The watchdog wakes on this, stops the TLS server, and so makes the listener thread end.
        stopping_ = true;
    }
    changed_.notify_all();
    // The watchdog is joined first because it is the one that stops the TLS server the listener is
    // waiting on. The joinable checks let a second Stop() skip threads that were already joined.
    if (watchdog_.joinable()) watchdog_.join();
    if (listener_.joinable()) listener_.join();
    server_->clearText.stop();
    if (clearTextListener_.joinable()) clearTextListener_.join();
}

}  // namespace Device
