// The fixed keys of tests/data/e2e, and one player's client without widgets (its own data
// folder, keys, session and chat services) for the end-to-end tests on the local server.
#pragma once

#include "shell/e2e.h"
#include "shell/key_store.h"
#include "shell/net.h"
#include "shell/session.h"
#include "chat/chat_services.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kestrune::test {

inline QByteArray fixed_key(const char* name) {
    QFile f(QStringLiteral(KESTRUNE_TEST_DATA "/e2e/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// A fixed identity for `account`, so that no RSA identity is made during a test.
inline void use_fixed_identity(E2E& e2e, const QString& account, const char* pem) {
    ASSERT_TRUE(e2e.set_account(account));
    QFile id(e2e.key_store().account_dir() + u'/' + KeyStore::IDENTITY_FILE);
    ASSERT_TRUE(id.open(QIODevice::WriteOnly));
    id.write(fixed_key(pem));
}

struct ChatClient {
    explicit ChatClient(FrameLoop& l) : loop(l) { session.net_log().set_echo(false); }

    void use_identity(const QString& account, const char* pem) { use_fixed_identity(e2e, account, pem); }
    static QStringList lines_of(const social::ChatMessageModel& model) {
        QStringList out;
        for (const auto& row : model.rows())
            out << social::ChatMessageModel::line(row);
        return out;
    }
    QStringList lines() { return lines_of(chats.messages()); }
    QStringList group_lines() { return lines_of(groups.messages()); }

    FrameLoop& loop;
    QTemporaryDir dir;
    Net net{loop};
    E2E e2e{loop, dir.path()};
    Session session{loop, net, e2e};
    social::ChatServices services{loop, session, e2e};
    social::DirectChats& chats = services.chats;
    social::GroupChats& groups = services.groups;
};

} // namespace kestrune::test
