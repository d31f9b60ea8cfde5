// Shared pieces of the key and cipher service's tests: fixed keys from tests/data/e2e, and
// a service over a temporary data folder.
#pragma once

#include "platform/frame_loop.h"
#include "shell/e2e.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>

namespace kestrune::test {

inline QByteArray data_file(const QString& name) {
    QFile f(QStringLiteral(KESTRUNE_TEST_DATA "/e2e/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

// Permission bits of a path, as stat(2) gives them.
inline int mode_of(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

// Steps frames until the identity that the service makes on its worker is stored (a real
// thread: bounded real time), and gives its public key; empty when none came.
inline QByteArray made_identity(FrameLoop& loop, E2E& e2e) {
    QByteArray pub = e2e.ensure_identity(); // begins it when missing
    QElapsedTimer t;
    t.start();
    while (pub.isEmpty() && e2e.identity_state() == E2E::IdentityState::being_made && t.elapsed() < 60000) {
        QThread::msleep(2);
        loop.tick(1);
        pub = e2e.ensure_identity();
    }
    return pub;
}

// A service over its own temporary data folder, with the account chosen.
struct Device {
    QTemporaryDir dir;
    FrameLoop loop;
    std::unique_ptr<E2E> e2e;

    explicit Device(const QString& account = QStringLiteral("alice")) {
        EXPECT_TRUE(dir.isValid());
        e2e = std::make_unique<E2E>(loop, dir.path());
        EXPECT_TRUE(e2e->set_account(account));
    }

    QString account_dir() const { return e2e->key_store().account_dir(); }
    QString path(const QString& file) const { return account_dir() + QLatin1Char('/') + file; }

    // Gives the account a fixed identity, so that tests need not generate one.
    void use_identity(const QString& pem_file) {
        const QByteArray pem = data_file(pem_file);
        QFile f(path(KeyStore::IDENTITY_FILE));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pem);
    }
};

} // namespace kestrune::test
