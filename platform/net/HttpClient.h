// The HTTP client and the device network: GET a URL as text, host routing, loopback-only mode,
// the certificates trusted for https.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace Platform::Net {

// Downloads resources with GET. Failures are PlatformError(RequestFailed); their messages may
// name the host and the status or kind of failure, never the URL's path or query.
class HttpClient {
public:
    // Does not fail: the transfer library is loaded and started at the first request, and its
    // absence fails that request.
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The whole body, its bytes as they came (read as UTF-8; a declared charset is not consulted).
    // The URL's bytes are sent as they stand, except the control characters and the space, which
    // have no meaning in a URL and are sent percent-encoded.
    // The request may be http or https; redirects are followed over https only, so a redirect to
    // any other scheme fails before anything is sent. Fails on a malformed URL, no connection, an
    // unreachable host, an HTTP status of 400 or more, a redirect status without an address, an
    // answer that is not HTTP, a response header over 100 KiB, a body (or a declared length)
    // over 256 MiB, two Content-Length headers that differ, a time-out, a body cut short,
    // libcurl missing or lacking an entry point or option the client needs, and,
    // for https, a server whose certificate is not trusted or does not name the URL's host
    // (checks that are never off).
    std::string GetText(const std::string& url);
    // The same, the body put in `body` in place of what it held, in its buffer when that is large
    // enough; on a failure `body` holds nothing of the answer.
    void GetText(const std::string& url, std::string& body);

private:
    void* handle_;  // the transfer library's handle, reused so connections can be kept
};

// The whole-request time-out of every client, 60 s unless set; connecting alone may take at
// most 10 s of it. Process-wide, so that tests can shorten it.
void SetDefaultTimeout(std::chrono::milliseconds timeout);
std::chrono::milliseconds DefaultTimeout();

// Like a hosts file, but for one scheme ("http" or "https"): connections to host:port over that
// scheme go to toAddress:toPort instead; the other scheme is not routed. Process-wide.
void RouteHost(std::string scheme, std::string host, int port, std::string toAddress, int toPort);
void ClearRoutes();

// When on, a request (or a redirect's hop) that is neither routed, for its scheme, to a loopback
// address nor made to a loopback address fails before anything is sent, and proxies are not
// used: nothing leaves this machine.
void SetLoopbackOnly(bool on);

// The certificates that https servers are checked against: the PEM file's alone, like a test
// profile installed on the device, or the system's store when the path is empty (the default).
// A routed host is still checked under its own name. Process-wide; the file is read when a
// connection is made. Fails with Runtime, keeping the certificates trusted before, when the
// file cannot be read.
void SetTrustedCertificates(std::filesystem::path pemFile);

}  // namespace Platform::Net
