// Runs the `openssl` command line, the independent reference that the crypto tests check
// the client's own code against.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kestrune::test {

struct CliResult {
    int exit_code = -1;
    QByteArray out;
    QByteArray err;

    bool ok() const { return exit_code == 0; }
};

// Runs `openssl args...` with `input` on its standard input; waits for its end.
CliResult run_openssl(const QStringList& args, const QByteArray& input = {});

// The hex digits of a line such as "AB:CD:..." or "HMAC-SHA256(stdin)= abcd...", decoded.
QByteArray hex_from_openssl(const QByteArray& out);

// Writes a file for the command line to read; fails the test when it cannot.
QString write_file(const QString& path, const QByteArray& data);

} // namespace kestrune::test
