/*
 * Checks how the runtime configuration is built from environment variables and how the TLS
 * settings follow from it. The first tests pass from_environment a made-up environment, so the
 * variables of the real process play no part. The last one changes the shared instance, since
 * client_tls_configuration takes no argument and reads its extra authorities there, and puts the
 * old values back at the end. Captured warnings show that a bad value was noticed and not just
 * replaced.
 */
#include "platform/runtime_config.h"

#include "support/message_capture.h"
#include "support/test_pki.h"

#include <gtest/gtest.h>

using namespace kestrune;

namespace {
QProcessEnvironment env(std::initializer_list<std::pair<const char*, const char*>> vars) {
    QProcessEnvironment e;
    for (auto [k, v] : vars)
        e.insert(k, v);
    return e;
}
} // namespace

TEST(RuntimeConfig, BuiltInValuesAndEnvironmentOverrides) {
    const RuntimeConfig d = RuntimeConfig::from_environment(QProcessEnvironment());
    EXPECT_EQ(d.server_host, "play.kestrune.net");
    EXPECT_EQ(d.server_port, 443);
    EXPECT_TRUE(d.extra_ca_files.isEmpty());
    EXPECT_EQ(d.update_manifest, "https://updates.kestrune.net/latest.json");
    EXPECT_EQ(d.update_host, "updates.kestrune.net");

    // Each variable replaces one field. The update host is set by its own variable here, beside
    // the address in the manifest.
    const RuntimeConfig o = RuntimeConfig::from_environment(env({
        {"KESTRUNE_SERVER_HOST", "localhost"},
        {"KESTRUNE_SERVER_PORT", "8443"},
        {"KESTRUNE_CA_FILE", "/tmp/ca.pem"},
        {"KESTRUNE_UPDATE_MANIFEST", "https://127.0.0.1:9443/latest.json"},
        {"KESTRUNE_UPDATE_HOST", "127.0.0.1"},
    }));
    EXPECT_EQ(o.server_host, "localhost");
    EXPECT_EQ(o.server_port, 8443);
    EXPECT_EQ(o.extra_ca_files, QStringList{"/tmp/ca.pem"});
    EXPECT_EQ(o.update_manifest, "https://127.0.0.1:9443/latest.json");
    EXPECT_EQ(o.update_host, "127.0.0.1");
}

TEST(RuntimeConfig, BadPortsAreIgnored) {
    // 0 and 65536 lie just outside the valid range of 1 to 65535. For "443x" the port alone proves
    // nothing, as 443 is also the built-in value; the warning shows that the text was refused.
    for (const char* port : {"0", "65536", "-1", "abc", "443x", "99999999999"}) {
        SCOPED_TRACE(port);
        test::MessageCapture capture;
        EXPECT_EQ(RuntimeConfig::from_environment(env({{"KESTRUNE_SERVER_PORT", port}})).server_port, 443);
        EXPECT_EQ(capture.warnings().size(), 1);
    }
    EXPECT_EQ(RuntimeConfig::from_environment(env({{"KESTRUNE_SERVER_PORT", "65535"}})).server_port, 65535);
    // A host of blanks counts as not set.
    EXPECT_EQ(RuntimeConfig::from_environment(env({{"KESTRUNE_SERVER_HOST", "  "}})).server_host, "play.kestrune.net");
}

TEST(RuntimeConfig, TlsTrustsSystemAndExtraAuthoritiesAndAlwaysVerifies) {
    auto& config = RuntimeConfig::instance();
    // A copy, while config refers to the shared instance. The checks below are EXPECT, which carry
    // on after a failure; an ASSERT would return before the values are restored.
    const RuntimeConfig saved = config;
    const auto system = QSslConfiguration::systemCaCertificates();
    const QSslCertificate test_ca = test::TestPki::instance().ca();

    config.extra_ca_files = {test::TestPki::instance().ca_pem_path()};
    QSslConfiguration with = client_tls_configuration();
    EXPECT_EQ(with.peerVerifyMode(), QSslSocket::VerifyPeer);
    EXPECT_TRUE(with.caCertificates().contains(test_ca));
    EXPECT_EQ(with.caCertificates().size(), system.size() + 1);

    {
        test::MessageCapture capture;
        config.extra_ca_files = {"/nonexistent/ca.pem"};
        QSslConfiguration without = client_tls_configuration();
        EXPECT_EQ(without.peerVerifyMode(), QSslSocket::VerifyPeer);
        EXPECT_FALSE(without.caCertificates().contains(test_ca));
        // A file that can't be read adds nothing and leaves the system's authorities in place,
        // with one warning.
        EXPECT_EQ(without.caCertificates().size(), system.size());
        EXPECT_EQ(capture.warnings().size(), 1);
    }
    config = saved;
}
