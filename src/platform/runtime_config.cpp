/*
 * Built-in values, overridden by environment variables, sit in one process-wide object, and the
 * TLS settings are assembled with the CA files it lists. The environment is read once, on first
 * use, but those files are read again on every call for a TLS configuration, so a change to them
 * or to the list shows in the next call. An unusable port or CA file is logged and otherwise
 * leaves the result as it was.
 */
#include "platform/runtime_config.h"

#include <QDebug>
#include <QFile>
#include <QSslCertificate>

namespace kestrune {
namespace {

// A CA bundle is a few hundred kilobytes at most; a larger file is not read.
constexpr qint64 MAX_CA_FILE_BYTES = 4 * 1024 * 1024;

QList<QSslCertificate> read_ca_file(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "RuntimeConfig: cannot read CA file" << path;
        return {};
    }
    // One byte past the limit is asked for, so a file of exactly 4194304 bytes passes and a longer
    // one is detected without reading it whole.
    const QByteArray pem = f.read(MAX_CA_FILE_BYTES + 1);
    if (pem.size() > MAX_CA_FILE_BYTES) {
        qWarning().noquote() << "RuntimeConfig: CA file too large, ignored:" << path;
        return {};
    }
    QList<QSslCertificate> certs = QSslCertificate::fromData(pem, QSsl::Pem);
    if (certs.isEmpty())
        qWarning().noquote() << "RuntimeConfig: no certificate in CA file" << path;
    return certs;
}

} // namespace

RuntimeConfig& RuntimeConfig::instance() {
    static RuntimeConfig config = from_environment(QProcessEnvironment::systemEnvironment());
    return config;
}

RuntimeConfig RuntimeConfig::from_environment(const QProcessEnvironment& env) {
    RuntimeConfig c;
    // Trimming makes a blank variable count as unset.
    auto text = [&env](const char* name) { return env.value(QString::fromLatin1(name)).trimmed(); };
    if (const QString host = text("KESTRUNE_SERVER_HOST"); !host.isEmpty())
        c.server_host = host;
    if (const QString port = text("KESTRUNE_SERVER_PORT"); !port.isEmpty()) {
        bool ok = false;
        const uint value = port.toUInt(&ok);
        // The range is checked before the narrowing cast, which would turn 65536 into port 0. Text
        // such as "abc" leaves ok false.
        if (ok && value >= 1 && value <= 65535)
            c.server_port = static_cast<quint16>(value);
        else
            qWarning().noquote() << "RuntimeConfig: KESTRUNE_SERVER_PORT ignored:" << port;
    }
    if (const QString ca = text("KESTRUNE_CA_FILE"); !ca.isEmpty())
        c.extra_ca_files << ca;
    if (const QString manifest = text("KESTRUNE_UPDATE_MANIFEST"); !manifest.isEmpty())
        c.update_manifest = manifest;
    if (const QString host = text("KESTRUNE_UPDATE_HOST"); !host.isEmpty())
        c.update_host = host;
    return c;
}

QSslConfiguration client_tls_configuration() {
    // The system store is parsed once; it does not change while the program runs.
    static const QList<QSslCertificate> system_cas = QSslConfiguration::systemCaCertificates();
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    // A separate list, so that the extra certificates do not pile up in the static one from call
    // to call.
    QList<QSslCertificate> cas = system_cas;
    for (const QString& path : RuntimeConfig::instance().extra_ca_files)
        cas += read_ca_file(path);
    conf.setCaCertificates(cas);
    conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
    conf.setProtocol(QSsl::TlsV1_2OrLater);
    return conf;
}

} // namespace kestrune
