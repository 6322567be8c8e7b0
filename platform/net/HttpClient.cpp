// The HTTP client over libcurl, and the device network's routes, loopback-only rule and trust store.
#include "platform/net/HttpClient.h"

#include "platform/base/PlatformError.h"
#include "platform/net/CurlLibrary.h"

#include <curl/curl.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

namespace Platform::Net {

namespace {

using namespace std::chrono_literals;

// A phone platform's default request time-out is 60 s for the whole request; the application
// sets none of its own. Connecting is given at most 10 s of it, so that a dead address fails
// well before the request as a whole would.
constexpr std::chrono::milliseconds kDefaultTimeout = 60s;
constexpr std::chrono::milliseconds kConnectTimeout = 10s;
constexpr int kMaxRedirects = 10;
constexpr char kHttp[] = "http";
constexpr char kHttps[] = "https";
// A request may be made over either; a redirect is followed over https alone, so that an
// answer cannot move the request, and the key in its path, into clear text.
constexpr char kRequestProtocols[] = "http,https";
constexpr char kRedirectProtocols[] = "https";
constexpr char kLocalhost[] = "localhost";
// A response header larger than this is refused: libcurl holds one line of at most this much,
// so the same bound on the whole header gives one failure for both.
constexpr std::size_t kMaxHeaderBytes = 100 * 1024;
// The largest body the device takes: a server that never ends its body, or declares more, is
// refused here rather than taking the device's memory.
constexpr std::size_t kMaxBodyBytes = std::size_t{256} << 20;
constexpr char kMaxBodyText[] = "256 MiB";

std::atomic<long long> g_timeoutMs{kDefaultTimeout.count()};
std::atomic<bool> g_loopbackOnly{false};

struct Route {
    std::string scheme;  // lower case; a route carries one scheme only
    std::string host;    // lower case: host names compare without case
    int port;
    std::string address;
    int toPort;
};
std::mutex g_routesMutex;
std::vector<Route> g_routes;
std::filesystem::path g_trustedCertificates;  // empty: the system's store; under g_routesMutex

std::vector<Route> CurrentRoutes()
{
    std::lock_guard lock(g_routesMutex);
    return g_routes;
}

std::filesystem::path CurrentTrustedCertificates()
{
    std::lock_guard lock(g_routesMutex);
    return g_trustedCertificates;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return text;
}

PlatformError Failed(const std::string& message) { return PlatformError(ErrorKind::RequestFailed, message); }

void EnsureGlobalInit()
{
    if (const std::string& failure = Curl::LoadFailure(); !failure.empty())
        throw Failed("the HTTP client could not be started: " + failure);
    static const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (code != CURLE_OK)
        throw Failed(std::string("the HTTP client could not be started: ") + curl_easy_strerror(code));
}

bool IsLoopbackAddress(std::string host)
{
    host = Lower(std::move(host));
    if (host == kLocalhost) return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    in6_addr v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
        if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
        return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
    }
    return false;
}

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using ListHandle = std::unique_ptr<curl_slist, ListDeleter>;

std::optional<std::string> UrlPart(CURLU* url, CURLUPart part, unsigned flags = 0)
{
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr) return std::nullopt;
    std::string result(text);
    curl_free(text);
    return result;
}

// One hop's address, parsed once so that the checks and the transfer see the same URL.
struct Target {
    UrlHandle url;
    std::string scheme;  // lower case
    std::string host;
    int port = 0;
};

enum class UrlFault { None, Malformed, NotHttp, NoHost };

// The address as libcurl takes it, a C string: a NUL would cut it (and ask for another resource),
// and the other control characters and the space, which have no meaning in a URL, would be
// refused. They are percent-encoded; every other byte keeps its meaning ('?', '#' and '/' too).
std::string TransportForm(std::string_view text)
{
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string form;
    form.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) {
            form += '%';
            form += kHex[byte >> 4];
            form += kHex[byte & 0xF];
        } else {
            form += c;
        }
    }
    return form;
}

UrlFault ParseInto(Target& target, std::string_view text)
{
    if (curl_url_set(target.url.get(), CURLUPART_URL, TransportForm(text).c_str(), 0) != CURLUE_OK)
        return UrlFault::Malformed;
    auto scheme = UrlPart(target.url.get(), CURLUPART_SCHEME);
    if (!scheme || (Lower(*scheme) != kHttp && Lower(*scheme) != kHttps)) return UrlFault::NotHttp;
    auto host = UrlPart(target.url.get(), CURLUPART_HOST);
    auto port = UrlPart(target.url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!host || host->empty() || !port) return UrlFault::NoHost;
    target.scheme = Lower(*scheme);
    target.host = *host;
    target.port = std::atoi(port->c_str());
    return UrlFault::None;
}

Target NewTarget()
{
    Target target{UrlHandle(curl_url()), {}, {}, 0};
    if (!target.url) throw Failed("the HTTP client is out of memory");
    return target;
}

// The caller's own address.
Target ParseTarget(std::string_view text)
{
    Target target = NewTarget();
    switch (ParseInto(target, text)) {
    case UrlFault::None: return target;
    case UrlFault::Malformed: throw Failed("the address is not a valid URL");
    case UrlFault::NotHttp: throw Failed("the address is not an http or https URL");
    case UrlFault::NoHost: throw Failed("the address is not a valid URL: it names no host");
    }
    throw Failed("the address is not a valid URL");
}

// An address that the server at `from` redirected to: followed over https only. The address
// itself is never named, as the server chose it and it may carry the key.
Target ParseRedirect(const std::string& text, const std::string& from)
{
    Target target = NewTarget();
    const UrlFault fault = ParseInto(target, text);
    if (fault == UrlFault::Malformed || fault == UrlFault::NoHost)
        throw Failed("the server at " + from + " redirected to an address that is not a valid URL");
    if (fault == UrlFault::NotHttp || target.scheme != kHttps)
        throw Failed("the server at " + from +
                     " redirected to an address that is not https: the device follows redirects over https only");
    return target;
}

bool RouteServes(const Route& route, const Target& target)
{
    return route.scheme == target.scheme && route.host == Lower(target.host) && route.port == target.port;
}

// `from` is the server that sent the request here (the request's own host for the first hop); a
// redirect's target is not named, as the server chose it.
void CheckLoopbackOnly(const Target& target, const std::vector<Route>& routes, const std::string& from,
                       bool redirected)
{
    if (!g_loopbackOnly.load()) return;
    for (const Route& route : routes)
        if (RouteServes(route, target) && IsLoopbackAddress(route.address)) return;
    if (IsLoopbackAddress(target.host)) return;
    if (redirected)
        throw Failed("the server at " + from +
                     " redirected to a host that the device cannot reach: it reaches only this machine");
    throw Failed("the device reaches only this machine, and " + target.host + " port " +
                 std::to_string(target.port) + " over " + target.scheme + " is not routed to it");
}

// libcurl's routes apply to a host and port whatever the scheme, so each hop gets only the
// routes of its own scheme.
ListHandle ConnectTo(const std::vector<Route>& routes, const Target& target)
{
    curl_slist* list = nullptr;
    for (const Route& route : routes) {
        if (!RouteServes(route, target)) continue;
        std::string entry = route.host + ":" + std::to_string(route.port) + ":" + route.address + ":" +
                            std::to_string(route.toPort);
        curl_slist* grown = curl_slist_append(list, entry.c_str());
        if (grown == nullptr) {
            curl_slist_free_all(list);
            throw Failed("the HTTP client is out of memory");
        }
        list = grown;
    }
    return ListHandle(list);
}

// What one hop's transfer received, so that its failures can be told apart.
struct Received {
    CURL* curl = nullptr;
    std::string body;
    bool reserved = false;  // the body's declared length has been looked at
    std::size_t headerBytes = 0;
    bool statusLine = false;      // a response has begun
    bool headerComplete = false;  // its header ended with the empty line
    bool headerTooLarge = false;
    bool bodyTooLarge = false;    // it could not be held in memory
    bool bodyOverBound = false;   // declared or grown past kMaxBodyBytes
    bool lengthsDiffer = false;   // two Content-Length headers that differ
    std::optional<std::string> declaredLength;  // this response's Content-Length, as it stands
};

std::string Duration(std::chrono::milliseconds duration)
{
    if (duration.count() % 1000 == 0) return std::to_string(duration.count() / 1000) + " s";
    return std::to_string(duration.count()) + " ms";
}

// Names the host only: the path and the query may carry the API key.
PlatformError TransferFailure(CURLcode code, const std::string& host, std::chrono::milliseconds timeout,
                              const Received& received = {})
{
    const std::string headerTooLarge = "the response header from the server at " + host + " is too large";
    const std::string bodyTooLarge =
        received.bodyOverBound
            ? "the response from " + host + " is larger than " + kMaxBodyText + ", the most the device takes"
        : received.lengthsDiffer ? "the response from " + host + " declares two different lengths for its body"
                                 : "the response from " + host + " is too large to hold in memory";
    switch (code) {
    case CURLE_URL_MALFORMAT: return Failed("the address is not a valid URL");
    // Every address's scheme is checked before libcurl sees it, so this is libcurl's answer to a
    // response that does not begin as HTTP does.
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_WEIRD_SERVER_REPLY: return Failed("the answer from the server at " + host + " is not HTTP");
    case CURLE_COULDNT_RESOLVE_HOST: return Failed("the host " + host + " could not be found");
    case CURLE_COULDNT_RESOLVE_PROXY: return Failed("the proxy for " + host + " could not be found");
    case CURLE_COULDNT_CONNECT:
        return Failed("could not connect to " + host + ": nothing answers at its address and port");
    case CURLE_OPERATION_TIMEDOUT:
        return Failed("the request to " + host + " timed out after " + Duration(timeout));
    case CURLE_PARTIAL_FILE:
        return Failed("the response from " + host + " ended before its whole body arrived");
    case CURLE_GOT_NOTHING: return Failed(host + " closed the connection without answering");
    case CURLE_PEER_FAILED_VERIFICATION:
        return Failed("the identity of " + host +
                      " could not be verified: the device does not trust its certificate, or the certificate "
                      "does not name it");
    case CURLE_SSL_CONNECT_ERROR: return Failed("a secure connection to " + host + " could not be set up");
    case CURLE_SSL_CACERT_BADFILE:
        return Failed("the certificates that the device trusts could not be read, so " + host +
                      " could not be checked");
    case CURLE_WRITE_ERROR:
    case CURLE_FILESIZE_EXCEEDED: return Failed(received.headerTooLarge ? headerTooLarge : bodyTooLarge);
    // libcurl refuses a header line longer than it holds as if it were out of memory.
    case CURLE_OUT_OF_MEMORY:
        return Failed(received.statusLine && !received.headerComplete ? headerTooLarge : bodyTooLarge);
#if LIBCURL_VERSION_NUM >= 0x080600
    case CURLE_TOO_LARGE: return Failed(received.headerComplete ? bodyTooLarge : headerTooLarge);
#endif
    case CURLE_RECV_ERROR: return Failed("the connection to " + host + " failed while its answer arrived");
    case CURLE_SEND_ERROR: return Failed("the connection to " + host + " failed while the request was sent");
    default:
        // curl_easy_strerror's texts are fixed sentences: they never quote the URL.
        return Failed("the request to " + host + " failed: " + curl_easy_strerror(code));
    }
}

// Room behind the body, so that a reader that pads the text (the JSON reader does) need not copy it.
constexpr std::size_t kReserveSlack = 64;

size_t AppendBody(char* data, size_t size, size_t count, void* userdata)
{
    auto* received = static_cast<Received*>(userdata);
    try {
        if (!received->reserved) {
            received->reserved = true;
            curl_off_t declared = -1;
            if (Curl::GetInfo(received->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared) == CURLE_OK &&
                declared > 0 && static_cast<std::uint64_t>(declared) <= kMaxBodyBytes)
                received->body.reserve(static_cast<std::size_t>(declared) + kReserveSlack);
        }
        if (size * count > kMaxBodyBytes - received->body.size()) {
            received->bodyOverBound = true;
            return 0;  // aborts the transfer with CURLE_WRITE_ERROR
        }
        received->body.append(data, size * count);
        return size * count;
    } catch (const std::bad_alloc&) {
        received->bodyTooLarge = true;
        return 0;  // aborts the transfer with CURLE_WRITE_ERROR
    }
}

// The value of a Content-Length header line, without the white space around it.
std::optional<std::string_view> ContentLength(std::string_view line)
{
    constexpr std::string_view name = "content-length:";
    if (line.size() < name.size() || Lower(std::string(line.substr(0, name.size()))) != name) return std::nullopt;
    std::string_view value = line.substr(name.size());
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r' ||
                              value.back() == '\n'))
        value.remove_suffix(1);
    return value;
}

// Every option is checked: one that libcurl refuses (an older libcurl, or one built without a
// feature) would otherwise leave a check off without a word.
template <typename Value>
void SetOption(CURL* curl, CURLoption option, Value value)
{
    const CURLcode code = Curl::SetOption(curl, option, value);
    if (code != CURLE_OK)
        throw Failed("libcurl refused option " + std::to_string(static_cast<int>(option)) +
                     " that the HTTP client needs: " + curl_easy_strerror(code));
}

// Called once for each whole header line, the status line and the empty last line included.
size_t TakeHeaderLine(char* data, size_t size, size_t count, void* userdata)
{
    auto* received = static_cast<Received*>(userdata);
    const std::string_view line(data, size * count);
    received->headerBytes += line.size();
    if (received->headerBytes > kMaxHeaderBytes) {
        received->headerTooLarge = true;
        return 0;  // aborts the transfer with CURLE_WRITE_ERROR
    }
    if (line.starts_with("HTTP/")) {  // a new response, after an interim one perhaps
        received->statusLine = true;
        received->headerComplete = false;
        received->declaredLength.reset();
    } else if (line == "\r\n" || line == "\n") {
        received->headerComplete = true;
    } else if (std::optional<std::string_view> length = ContentLength(line)) {
        // Two lengths that differ leave the body's end unknown; a length past the bound is
        // refused before any of the body is read.
        if (received->declaredLength && *received->declaredLength != *length) {
            received->lengthsDiffer = true;
            return 0;
        }
        received->declaredLength = std::string(*length);
        const bool digits = !length->empty() &&
                            std::all_of(length->begin(), length->end(), [](char c) { return c >= '0' && c <= '9'; });
        if (digits && (length->size() > std::to_string(kMaxBodyBytes).size() ||
                       std::stoull(std::string(*length)) > kMaxBodyBytes)) {
            received->bodyOverBound = true;
            return 0;
        }
    }
    return line.size();
}

}  // namespace

// Nothing is loaded or made until the first request, so that a missing libcurl is a failed
// request, like any other, and not a client that cannot be made.
HttpClient::HttpClient() : handle_(nullptr) {}

HttpClient::~HttpClient()
{
    if (handle_) curl_easy_cleanup(static_cast<CURL*>(handle_));
}

std::string HttpClient::GetText(const std::string& url)
{
    std::string body;
    GetText(url, body);
    return body;
}

void HttpClient::GetText(const std::string& url, std::string& body)
{
    body.clear();
    if (!handle_) {
        EnsureGlobalInit();
        handle_ = curl_easy_init();
        if (handle_ == nullptr) throw Failed("the HTTP client could not be created");
    }
    CURL* curl = static_cast<CURL*>(handle_);
    const std::vector<Route> routes = CurrentRoutes();
    const std::string trusted = CurrentTrustedCertificates().string();
    const std::chrono::milliseconds timeout = DefaultTimeout();
    const auto deadline = std::chrono::steady_clock::now() + timeout;

    Target target = ParseTarget(url);
    const std::string firstHost = target.host;
    std::string redirector;  // the server that sent the request to the current hop
    ListHandle connectTo;    // the current hop's routes
    // The handle keeps pointers to the URL and the route list: drop them before those go.
    struct ResetOnExit {
        CURL* curl;
        ~ResetOnExit() { curl_easy_reset(curl); }
    } resetOnExit{curl};

    // Redirects are followed here rather than by libcurl so that every hop passes the https-only
    // and loopback-only checks before anything, a name look-up included, leaves the process.
    for (int hop = 0;; ++hop) {
        // The server that a message names: the hop's, and after a redirect also where the request
        // began. Never the path or the query, which may carry the key.
        const std::string host = hop == 0 ? firstHost
                                          : target.host + " port " + std::to_string(target.port) +
                                                " (reached by a redirect from " + firstHost + ")";
        CheckLoopbackOnly(target, routes, hop == 0 ? firstHost : redirector, hop > 0);

        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= 0ms) throw TransferFailure(CURLE_OPERATION_TIMEDOUT, host, timeout);

        Received received;
        received.curl = curl;
        received.body.swap(body);  // the caller's buffer, empty
        curl_easy_reset(curl);
        connectTo = ConnectTo(routes, target);
        SetOption(curl, CURLOPT_CURLU, static_cast<void*>(target.url.get()));
        SetOption(curl, CURLOPT_NOSIGNAL, 1L);
        SetOption(curl, CURLOPT_PROTOCOLS_STR, hop == 0 ? kRequestProtocols : kRedirectProtocols);
        SetOption(curl, CURLOPT_REDIR_PROTOCOLS_STR, kRedirectProtocols);
        SetOption(curl, CURLOPT_FOLLOWLOCATION, 0L);
        SetOption(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
        SetOption(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::min(left, kConnectTimeout).count()));
        SetOption(curl, CURLOPT_WRITEFUNCTION, &AppendBody);
        SetOption(curl, CURLOPT_WRITEDATA, static_cast<void*>(&received));
        SetOption(curl, CURLOPT_HEADERFUNCTION, &TakeHeaderLine);
        SetOption(curl, CURLOPT_HEADERDATA, static_cast<void*>(&received));
        if (connectTo) SetOption(curl, CURLOPT_CONNECT_TO, static_cast<void*>(connectTo.get()));
        if (g_loopbackOnly.load()) SetOption(curl, CURLOPT_PROXY, "");
        // The peer's chain and its name, always; through a route the name checked is still the URL's host.
        SetOption(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        SetOption(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!trusted.empty()) {
            SetOption(curl, CURLOPT_CAINFO, trusted.c_str());
            // The file alone, not the system's folder beside it.
            SetOption(curl, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
        }

        CURLcode code = curl_easy_perform(curl);
        if (code != CURLE_OK) throw TransferFailure(code, host, timeout, received);

        long status = 0;
        char* location = nullptr;
        if (Curl::GetInfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK ||
            Curl::GetInfo(curl, CURLINFO_REDIRECT_URL, &location) != CURLE_OK)
            throw Failed("the answer from the server at " + host + " could not be read");
        if (status >= 300 && status < 400) {
            // A redirect that says not where to go is no answer: its body is not the resource.
            if (location == nullptr)
                throw Failed("the server at " + host + " answered with HTTP status " + std::to_string(status) +
                             " and no address to follow");
            if (hop >= kMaxRedirects)
                throw Failed("the server at " + host + " redirected more than " + std::to_string(kMaxRedirects) +
                             " times");
            target = ParseRedirect(location, host);
            received.body.clear();
            body.swap(received.body);
            redirector = host;
            continue;
        }
        if (status >= 400)
            throw Failed("the server at " + host + " answered with HTTP status " + std::to_string(status));
        body.swap(received.body);
        return;
    }
}

void SetDefaultTimeout(std::chrono::milliseconds timeout)
{
    g_timeoutMs.store(std::max<long long>(timeout.count(), 1));
}

std::chrono::milliseconds DefaultTimeout() { return std::chrono::milliseconds(g_timeoutMs.load()); }

void RouteHost(std::string scheme, std::string host, int port, std::string toAddress, int toPort)
{
    auto validPort = [](int p) { return p > 0 && p <= 65535; };
    scheme = Lower(std::move(scheme));
    if ((scheme != kHttp && scheme != kHttps) || host.empty() || toAddress.empty() || !validPort(port) ||
        !validPort(toPort) || host.find(':') != std::string::npos)
        throw PlatformError(ErrorKind::Runtime,
                            "a route needs http or https, a host name, an address and ports from 1 to 65535");
    host = Lower(std::move(host));
    std::lock_guard lock(g_routesMutex);
    std::erase_if(g_routes, [&](const Route& r) { return r.scheme == scheme && r.host == host && r.port == port; });
    g_routes.push_back(Route{std::move(scheme), std::move(host), port, std::move(toAddress), toPort});
}

void ClearRoutes()
{
    std::lock_guard lock(g_routesMutex);
    g_routes.clear();
}

void SetLoopbackOnly(bool on) { g_loopbackOnly.store(on); }

void SetTrustedCertificates(std::filesystem::path pemFile)
{
    if (!pemFile.empty()) {
        std::error_code error;
        pemFile = std::filesystem::absolute(pemFile, error);
        if (error || !std::filesystem::is_regular_file(pemFile, error) || !std::ifstream(pemFile))
            throw PlatformError(ErrorKind::Runtime,
                                "the trusted certificates file " + pemFile.string() + " cannot be read");
    }
    std::lock_guard lock(g_routesMutex);
    g_trustedCertificates = std::move(pemFile);
}

}  // namespace Platform::Net
