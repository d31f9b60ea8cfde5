/*
 * Checks the certificates that other tests rely on: a test authority and the leaf certificates it
 * issues for host names. The openssl tool judges the chain and the name, so it must be installed
 * and on the path. The second test compares the authority's file with the one in memory and checks
 * that leaves are kept per host.
 */
#include "support/test_pki.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using kestrune::test::TestPki;

namespace {

// The leaf verifies against the CA by the openssl command line, not by our own code.
QString openssl_verify(const QString& host, const QStringList& extra) {
    const auto& pki = TestPki::instance();
    QTemporaryDir dir;
    const QString leaf = dir.filePath("leaf.pem");
    QFile f(leaf);
    f.open(QIODevice::WriteOnly);
    f.write(pki.leaf_for(host).cert.toPem());
    // Closing flushes the leaf to disk before openssl opens it by name.
    f.close();
    QProcess p;
    // Errors land in the same text as the result, so a failed check shows as output without the
    // ending ": OK".
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("openssl", QStringList{"verify", "-CAfile", pki.ca_pem_path()} + extra + QStringList{leaf});
    // The folder goes away with dir on return, so the process has to finish first.
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAll()).trimmed();
}

} // namespace

TEST(TestPki, LeafVerifiesAgainstCaForItsHostOnly) {
    EXPECT_TRUE(openssl_verify("localhost", {"-verify_hostname", "localhost"}).endsWith(": OK"));
    EXPECT_TRUE(openssl_verify("localhost", {"-verify_ip", "127.0.0.1"}).endsWith(": OK"));
    EXPECT_TRUE(openssl_verify("other.example", {"-verify_hostname", "other.example"}).endsWith(": OK"));
    // The authority is the right one here; only the host name differs.
    EXPECT_FALSE(openssl_verify("other.example", {"-verify_hostname", "localhost"}).endsWith(": OK"));
}

TEST(TestPki, CaFileAndCachedLeaves) {
    const auto& pki = TestPki::instance();
    const auto from_file = QSslCertificate::fromPath(pki.ca_pem_path());
    ASSERT_EQ(from_file.size(), 1);
    EXPECT_EQ(from_file.first(), pki.ca());
    // Equal certificates on two calls mean the leaf was not issued anew.
    EXPECT_EQ(pki.leaf_for("localhost").cert, pki.leaf_for("localhost").cert);
    EXPECT_NE(pki.leaf_for("localhost").cert, pki.leaf_for("elsewhere").cert);
    EXPECT_EQ(pki.leaf_for("localhost").cert.issuerInfo(QSslCertificate::CommonName),
              pki.ca().subjectInfo(QSslCertificate::CommonName));
}
