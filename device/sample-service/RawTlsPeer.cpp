// The raw TLS listener: OpenSSL on a plain socket, one connection at a time.
#include "device/sample-service/RawTlsPeer.h"

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <stdexcept>
#include <string_view>

namespace Device {

namespace {

// Stop() waits for the serving thread to notice, so its join can take about this long, plus the
// time of any connection being answered.
constexpr int kPollMs = 50;           // how soon the thread sees that it should stop
// Bounds each blocked read and write on a connection, which bounds the handshake, the request read
// and the answer too, so one silent client cannot keep Serve() from seeing stopping_ for long.
constexpr int kIoTimeoutSeconds = 5;  // a client that stalls holds the listener no longer
constexpr std::size_t kMaxRequestBytes = 64 * 1024;
constexpr std::string_view kHeaderEnd = "\r\n\r\n";

}  // namespace

RawTlsPeer::RawTlsPeer(X509* certificate, EVP_PKEY* key, std::string answer) : answer_(std::move(answer))
{
    context_ = SSL_CTX_new(TLS_server_method());
    // SSL_CTX_free accepts a null context, so this one cleanup path covers a failed SSL_CTX_new as
    // well as a refused certificate or key.
    if (context_ == nullptr || SSL_CTX_use_certificate(context_, certificate) != 1 ||
        SSL_CTX_use_PrivateKey(context_, key) != 1) {
        SSL_CTX_free(context_);
        throw std::runtime_error("the sample service could not set up its raw TLS listener");
    }
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed address leaves the port at 0, so the kernel picks a free one; getsockname then
    // reads that port back into the same structure.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listener_ >= 0) ::close(listener_);
        SSL_CTX_free(context_);
        throw std::runtime_error("the sample service could not listen for its raw TLS answers");
    }
    port_ = ntohs(address.sin_port);
    // Started last, so none of the throws above leave a thread that would need joining.
    thread_ = std::thread([this] { Serve(); });
}

RawTlsPeer::~RawTlsPeer()
{
    // Atomic because Serve() reads it on the other thread; the join below can return only after
    // Serve() has seen it.
    stopping_ = true;
    thread_.join();
    ::close(listener_);
    SSL_CTX_free(context_);
}

void RawTlsPeer::Serve()
{
    // A client that has gone makes the answer's write raise SIGPIPE in this thread; blocked,
    // the write fails instead of ending the process.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    while (!stopping_) {
        pollfd ready{listener_, POLLIN, 0};
        // A time-out, an interrupted poll or an error all go back to check stopping_ rather than
        // block in accept.
        if (::poll(&ready, 1, kPollMs) <= 0) continue;
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        Answer(connection);
        ::close(connection);
    }
}

void RawTlsPeer::Answer(int connection)
{
    timeval timeout{kIoTimeoutSeconds, 0};
    ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    SSL* ssl = SSL_new(context_);
    if (ssl == nullptr) return;
    if (SSL_set_fd(ssl, connection) == 1 && SSL_accept(ssl) == 1) {
        std::string request;
        char buffer[4096];
        // Reads until the blank line that ends the header, 64 KiB, end of stream or an error; the
        // answer is sent whichever of these stopped the loop.
        while (request.find(kHeaderEnd) == std::string::npos && request.size() < kMaxRequestBytes) {
            const int n = SSL_read(ssl, buffer, sizeof buffer);
            if (n <= 0) break;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        SSL_write(ssl, answer_.data(), static_cast<int>(answer_.size()));
        SSL_shutdown(ssl);
    }
    // SSL_set_fd does not hand the socket to the SSL object, so Serve() still closes the
    // connection after this.
    SSL_free(ssl);
}

}  // namespace Device
