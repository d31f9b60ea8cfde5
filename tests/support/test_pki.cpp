/*
 * Makes EC keys and X.509 certificates with OpenSSL and hands them to Qt as PEM text. The first
 * use of the singleton builds a self-signed CA and writes it to a file; after that, a host name
 * not seen before gets a leaf signed with the CA's key, kept in a map under a mutex. A failed
 * check surfaces as an exception. The raw CA key and certificate live as long as the singleton,
 * whose destructor also deletes the folder.
 */
#include "support/test_pki.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace kestrune::test {
namespace {

void check(bool ok, const char* what) {
    if (!ok)
        throw std::runtime_error(std::string("test PKI: ") + what);
}

EVP_PKEY* new_ec_key() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    check(key != nullptr, "EC key generation");
    return key;
}

// Builds the extension from OpenSSL's textual form. Identifiers of the signer are read from
// `issuer`, so a self-signed certificate passes itself. X509_add_ext stores a copy, hence the
// free.
void add_ext(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    check(ext != nullptr, "extension");
    check(X509_add_ext(cert, ext, -1) == 1, "add extension");
    X509_EXTENSION_free(ext);
}

void set_serial(X509* cert) {
    unsigned char bytes[16];
    check(RAND_bytes(bytes, sizeof bytes) == 1, "serial");
    // Clears the sign bit so that the 16 bytes stay a positive DER integer without a leading zero
    // byte: 0xA3 becomes 0x23.
    bytes[0] &= 0x7f;
    BIGNUM* bn = BN_bin2bn(bytes, sizeof bytes, nullptr);
    check(bn && BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert)), "serial");
    BN_free(bn);
}

X509* new_cert(EVP_PKEY* key, const QString& cn) {
    X509* cert = X509_new();
    check(cert != nullptr, "X509_new");
    // The field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert, 2);
    set_serial(cert);
    X509_gmtime_adj(X509_getm_notBefore(cert), -24L * 3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 29L * 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    const QByteArray cn8 = cn.toUtf8();
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn8.constData()), -1, -1, 0);
    return cert;
}

QByteArray cert_pem(X509* cert) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    // The bytes belong to the BIO, so they are copied before it is freed.
    QByteArray out(data, static_cast<qsizetype>(n));
    BIO_free(bio);
    return out;
}

QByteArray key_pem(EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    // No cipher is given, so the key is unencrypted and QSslKey needs no passphrase.
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    QByteArray out(data, static_cast<qsizetype>(n));
    BIO_free(bio);
    return out;
}

} // namespace

const TestPki& TestPki::instance() {
    static TestPki pki;
    return pki;
}

TestPki::TestPki() {
    EVP_PKEY* key = new_ec_key();
    X509* cert = new_cert(key, QStringLiteral("Kestrune Test CA"));
    X509_set_issuer_name(cert, X509_get_subject_name(cert));
    add_ext(cert, cert, NID_basic_constraints, "critical,CA:TRUE");
    add_ext(cert, cert, NID_key_usage, "critical,keyCertSign,cRLSign");
    // Hashes the public key set in new_cert(); the "keyid" extension of each leaf takes its value
    // from here.
    add_ext(cert, cert, NID_subject_key_identifier, "hash");
    // Signed last, because the signature covers the names and extensions above.
    check(X509_sign(cert, key, EVP_sha256()) > 0, "CA signature");
    ca_key_ = key;
    ca_x509_ = cert;
    const QByteArray pem = cert_pem(cert);
    ca_cert_ = QSslCertificate(pem, QSsl::Pem);

    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kestrune-pki-XXXXXX"));
    // `dir` is a local and would delete the folder when the constructor returns; the destructor
    // removes it instead.
    dir.setAutoRemove(false);
    check(dir.isValid(), "temporary folder");
    ca_dir_ = dir.path();
    ca_pem_path_ = ca_dir_ + QStringLiteral("/ca.pem");
    QFile f(ca_pem_path_);
    check(f.open(QIODevice::WriteOnly) && f.write(pem) == pem.size(), "CA file");
}

TestPki::~TestPki() {
    if (!ca_dir_.isEmpty())
        QDir(ca_dir_).removeRecursively();
    X509_free(static_cast<X509*>(ca_x509_));
    EVP_PKEY_free(static_cast<EVP_PKEY*>(ca_key_));
}

TestPki::Leaf TestPki::leaf_for(const QString& host) const {
    // Held while a leaf is made too, so threads asking for the same host share one certificate.
    std::lock_guard lock(mutex_);
    if (auto it = leaves_.find(host); it != leaves_.end())
        return it->second;

    auto* ca = static_cast<X509*>(ca_x509_);
    EVP_PKEY* key = new_ec_key();
    X509* cert = new_cert(key, host);
    X509_set_issuer_name(cert, X509_get_subject_name(ca));
    add_ext(cert, ca, NID_basic_constraints, "critical,CA:FALSE");
    add_ext(cert, ca, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    add_ext(cert, ca, NID_ext_key_usage, "serverAuth");
    add_ext(cert, ca, NID_authority_key_identifier, "keyid");
    QByteArray san = "DNS:" + host.toUtf8();
    if (host == QLatin1String("localhost"))
        san += ",IP:127.0.0.1";
    add_ext(cert, ca, NID_subject_alt_name, san.constData());
    check(X509_sign(cert, static_cast<EVP_PKEY*>(ca_key_), EVP_sha256()) > 0, "leaf signature");

    Leaf leaf{QSslCertificate(cert_pem(cert), QSsl::Pem), QSslKey(key_pem(key), QSsl::Ec, QSsl::Pem)};
    X509_free(cert);
    EVP_PKEY_free(key);
    check(!leaf.cert.isNull() && !leaf.key.isNull(), "leaf conversion");
    leaves_.emplace(host, leaf);
    return leaf;
}

} // namespace kestrune::test
