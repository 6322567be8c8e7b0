// The sample service's key and self-signed certificate, made with OpenSSL at start-up.
#include "device/sample-service/ServiceIdentity.h"

#include "device/sample-service/DocumentShape.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace Device {

namespace {

// The named curve that EVP_EC_gen makes the key on.
constexpr char kCurve[] = "P-256";
constexpr char kLoopbackAddress[] = "127.0.0.1";
constexpr int kSerialBytes = 16;
// Allows for a clock that steps back a little while the service runs.
constexpr long kBackdateSeconds = 60;
constexpr char kTemporarySuffix[] = ".partial";

// Every failure becomes a std::runtime_error with this prefix, which the constructor passes on to
// the caller.
[[noreturn]] void Fail(const std::string& what)
{
    throw std::runtime_error("the sample service could not make its certificate: " + what);
}

void Check(bool ok, const char* what)
{
    if (!ok) Fail(what);
}

void AddExtension(X509* certificate, int nid, const std::string& value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate is both subject and issuer here, and the extensions read its public key from
    // it, so X509_set_pubkey has to come before "hash" is added.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    Check(extension != nullptr, "an extension was refused");
    // An index of -1 appends. X509_add_ext stores its own copy, which is why the extension is
    // freed here either way.
    const int added = X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
    Check(added == 1, "an extension could not be added");
}

void SetRandomSerial(X509* certificate)
{
    unsigned char bytes[kSerialBytes];
    Check(RAND_bytes(bytes, sizeof bytes) == 1, "no random serial number");
    // Clearing the top bit keeps the DER integer positive, which leaves 127 random bits out of the
    // 16 bytes.
    bytes[0] &= 0x7f;  // serial numbers are positive
    BIGNUM* number = BN_bin2bn(bytes, sizeof bytes, nullptr);
    Check(number != nullptr, "out of memory");
    // Converts into the certificate's own serial object, so the result needs no freeing; only the
    // BIGNUM does.
    ASN1_INTEGER* serial = BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate));
    BN_free(number);
    Check(serial != nullptr, "the serial number could not be set");
}

}  // namespace

void ServiceIdentity::Free::operator()(X509* certificate) const { X509_free(certificate); }
void ServiceIdentity::Free::operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }

ServiceIdentity::ServiceIdentity(std::chrono::seconds validity)
{
    key_.reset(EVP_EC_gen(kCurve));
    Check(key_ != nullptr, "no key");
    certificate_.reset(X509_new());
    X509* certificate = certificate_.get();
    Check(certificate != nullptr, "out of memory");

    Check(X509_set_version(certificate, X509_VERSION_3) == 1, "the version could not be set");
    SetRandomSerial(certificate);
    // notBefore is now minus 60 s and notAfter is now plus validity; with 4200 s the certificate
    // lasts 71 minutes, counting the backdating.
    Check(X509_gmtime_adj(X509_getm_notBefore(certificate), -kBackdateSeconds) != nullptr &&
              X509_gmtime_adj(X509_getm_notAfter(certificate), static_cast<long>(validity.count())) != nullptr,
          "the validity could not be set");

    const std::string host(Shape::kStatsHost);
    X509_NAME* name = X509_get_subject_name(certificate);
    Check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(host.c_str()),
                                     -1, -1, 0) == 1,
          "the name could not be set");
    // Issuer equal to subject, and signed with its own key below, is what makes the certificate
    // self-signed.
    Check(X509_set_issuer_name(certificate, name) == 1, "the issuer could not be set");
    Check(X509_set_pubkey(certificate, key_.get()) == 1, "the key could not be set");

    // Clients check the subjectAltName, not the common name: the host and the loopback address.
    AddExtension(certificate, NID_subject_alt_name, "DNS:" + host + ",IP:" + kLoopbackAddress);
    AddExtension(certificate, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(certificate, NID_ext_key_usage, "serverAuth");
    AddExtension(certificate, NID_subject_key_identifier, "hash");

    // Signed last, because any change to the certificate after this would make the signature
    // invalid.
    Check(X509_sign(certificate, key_.get(), EVP_sha256()) > 0, "it could not be signed");
}

ServiceIdentity::~ServiceIdentity() = default;

std::string ServiceIdentity::CertificatePem() const
{
    // The PEM text lives in the BIO's own buffer, so it is copied into text before BIO_free.
    BIO* memory = BIO_new(BIO_s_mem());
    Check(memory != nullptr, "out of memory");
    std::string text;
    if (PEM_write_bio_X509(memory, certificate_.get()) == 1) {
        char* data = nullptr;
        const long size = BIO_get_mem_data(memory, &data);
        if (size > 0) text.assign(data, static_cast<std::size_t>(size));
    }
    BIO_free(memory);
    // An empty result, whether the write failed or produced nothing, is treated as a failure.
    Check(!text.empty(), "it could not be written as PEM");
    return text;
}

void WriteFileAtomically(const std::filesystem::path& path, const std::string& text)
{
    // For example certificate.pem.partial, in the same folder, so the rename below stays on one
    // file system.
    std::filesystem::path partial = path;
    partial += kTemporarySuffix;
    const std::string failure = "the sample service could not write its certificate to " + path.string();
    // Whatever stands under the partial name (a link a crash or someone else left) is removed, not
    // written through: O_EXCL makes a file of this call's own. The same steps as the device's own
    // files, which this library does not link.
    if (::unlink(partial.c_str()) != 0 && errno != ENOENT) throw std::runtime_error(failure);
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error(failure);
    bool written = true;
    // Handles short writes: an EINTR is retried, and a result of 0 or any other error stops the
    // loop and counts as a failure.
    for (std::size_t done = 0; written && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        if (written) done += static_cast<std::size_t>(n);
    }
    // The data reaches the disk before the name changes, and errors from fsync and close count as
    // failures too.
    written = ::fsync(fd) == 0 && written;
    written = ::close(fd) == 0 && written;
    // Within one file system, rename swaps in the finished file in one step, so a reader sees
    // either the old file or the whole new one, never a part.
    if (!written || ::rename(partial.c_str(), path.c_str()) != 0) {
        ::unlink(partial.c_str());
        throw std::runtime_error(failure);
    }
}

}  // namespace Device
