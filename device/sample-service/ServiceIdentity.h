// The sample service's TLS identity: a fresh key and a self-signed certificate made at start-up.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

namespace Device {

// A P-256 key that lives only in this process's memory, and a certificate for it that names
// Shape::kStatsHost and 127.0.0.1, valid from a minute ago for `validity` more.
class ServiceIdentity {
public:
    // Throws std::runtime_error when the key or the certificate cannot be made.
    explicit ServiceIdentity(std::chrono::seconds validity);
    ~ServiceIdentity();
    ServiceIdentity(const ServiceIdentity&) = delete;
    ServiceIdentity& operator=(const ServiceIdentity&) = delete;

    X509* Certificate() const { return certificate_.get(); }
    EVP_PKEY* Key() const { return key_.get(); }

    // The certificate alone (never the key), PEM-encoded.
    std::string CertificatePem() const;

private:
    struct Free {
        void operator()(X509* certificate) const;
        void operator()(EVP_PKEY* key) const;
    };
    std::unique_ptr<EVP_PKEY, Free> key_;
    std::unique_ptr<X509, Free> certificate_;
};

// Writes `text` to `path` through a temporary file beside it, so that a reader never sees half
// a certificate. Throws std::runtime_error naming the path when it cannot.
void WriteFileAtomically(const std::filesystem::path& path, const std::string& text);

}  // namespace Device
