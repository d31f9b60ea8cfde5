/*
 * Runs openssl as a blocking child process, and helps with reading its hex output and writing its
 * input files.
 */
#include "support/openssl_cli.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace kestrune::test {

CliResult run_openssl(const QStringList& args, const QByteArray& input) {
    QProcess proc;
    proc.start(QStringLiteral("openssl"), args);
    CliResult r;
    if (!proc.waitForStarted(-1))
        return r;
    if (!input.isEmpty())
        proc.write(input);
    // Ends the child's standard input; a command that reads to the end would otherwise keep the
    // unlimited wait below from returning.
    proc.closeWriteChannel();
    proc.waitForFinished(-1);
    r.out = proc.readAllStandardOutput();
    r.err = proc.readAllStandardError();
    // A crash gives -1, the same as a failed start.
    r.exit_code = proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
    return r;
}

// "X(stdin)= AB:CD" becomes the two bytes AB CD.
QByteArray hex_from_openssl(const QByteArray& out) {
    QByteArray text = out.trimmed();
    const qsizetype eq = text.lastIndexOf("= ");
    if (eq >= 0)
        text = text.mid(eq + 2);
    text.replace(':', "");
    return QByteArray::fromHex(text.trimmed());
}

QString write_file(const QString& path, const QByteArray& data) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    EXPECT_EQ(f.write(data), data.size());
    return path;
}

} // namespace kestrune::test
