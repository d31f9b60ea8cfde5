// A throw-away certificate authority for the loopback TLS tests: one CA per test process,
// and leaf certificates signed by it, made on demand and cached per host name.
#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>

#include <map>
#include <mutex>

namespace kestrune::test {

class TestPki {
public:
    static const TestPki& instance();

    QSslCertificate ca() const { return ca_cert_; }
    // The CA certificate as a PEM file, written once per test process in a temporary folder.
    QString ca_pem_path() const { return ca_pem_path_; }

    struct Leaf {
        QSslCertificate cert;
        QSslKey key;
    };
    // A server certificate for `host` (subjectAltName DNS:host; also IP:127.0.0.1 for
    // "localhost"), signed by the CA, valid from a day ago for 30 days.
    Leaf leaf_for(const QString& host) const;

    TestPki(const TestPki&) = delete;
    TestPki& operator=(const TestPki&) = delete;

private:
    TestPki();
    ~TestPki();

    void* ca_key_ = nullptr;  // EVP_PKEY*
    void* ca_x509_ = nullptr; // X509*
    QSslCertificate ca_cert_;
    QString ca_dir_;
    QString ca_pem_path_;
    mutable std::mutex mutex_;
    mutable std::map<QString, Leaf> leaves_;
};

} // namespace kestrune::test
