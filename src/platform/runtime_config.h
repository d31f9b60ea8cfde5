// Where the client connects, and which certificate authorities it trusts besides the
// system's. The built-in values are the deployment's; a local test server is reached by
// setting environment variables, without rebuilding:
//   KESTRUNE_SERVER_HOST      game server host name (also the name its certificate must carry)
//   KESTRUNE_SERVER_PORT      game server TCP port
//   KESTRUNE_CA_FILE          PEM file of extra trusted CA certificates (may hold several)
//   KESTRUNE_UPDATE_MANIFEST  HTTPS address of the default update manifest
//   KESTRUNE_UPDATE_HOST      the only host that update manifests may be fetched from
// Certificate verification itself cannot be turned off by any of them.
#pragma once

#include <QProcessEnvironment>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>

namespace kestrune {

namespace defaults {
inline constexpr char SERVER_HOST[] = "play.kestrune.net";
inline constexpr quint16 SERVER_PORT = 443;
inline constexpr char UPDATE_HOST[] = "updates.kestrune.net";
inline constexpr char UPDATE_MANIFEST[] = "https://updates.kestrune.net/latest.json";
} // namespace defaults

struct RuntimeConfig {
    QString server_host = QString::fromLatin1(defaults::SERVER_HOST);
    quint16 server_port = defaults::SERVER_PORT;
    QStringList extra_ca_files;
    QString update_manifest = QString::fromLatin1(defaults::UPDATE_MANIFEST);
    QString update_host = QString::fromLatin1(defaults::UPDATE_HOST);

    // The program's configuration: the built-in values with the environment's overrides,
    // read on first use. Tests assign its fields directly.
    static RuntimeConfig& instance();

    // The built-in values with the overrides found in `env`. A port that is not a number
    // from 1 to 65535, or an empty value, is ignored with a warning.
    static RuntimeConfig from_environment(const QProcessEnvironment& env);
};

// The TLS settings of every client connection: the system's trusted CA certificates plus
// those of RuntimeConfig::extra_ca_files, the peer always verified, TLS 1.2 or later.
// Unreadable or empty extra files add nothing (with a warning); they never loosen anything.
QSslConfiguration client_tls_configuration();

} // namespace kestrune
