// A loopback TLS listener that answers every request with the same bytes, for answers that the
// HTTP server library will not send (one that is not HTTP at all).
#pragma once

#include <atomic>
#include <string>
#include <thread>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;
typedef struct ssl_ctx_st SSL_CTX;

namespace Device {

class RawTlsPeer {
public:
    // Binds 127.0.0.1 on a free port and serves one connection at a time from a thread of its own:
    // the TLS handshake with this identity, the request's header read, then `answer` and a close.
    // Throws std::runtime_error when it cannot set up TLS or bind.
    RawTlsPeer(X509* certificate, EVP_PKEY* key, std::string answer);
    ~RawTlsPeer();
    RawTlsPeer(const RawTlsPeer&) = delete;
    RawTlsPeer& operator=(const RawTlsPeer&) = delete;

    int Port() const { return port_; }

private:
    void Serve();
    void Answer(int connection);

    std::string answer_;
    SSL_CTX* context_ = nullptr;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace Device
